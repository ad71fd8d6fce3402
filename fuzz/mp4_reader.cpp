// The MP4 reader on any file: the top-level walk, the movie box and every table in it,
// then every sample in time order, key-frame seeks and the decoder information. A sample
// read must be what the look-ahead announced, and an H.264 sample comes back in Annex B.
#include "fuzz_util.h"
#include "mp4_file.h"
#include "orva/media/codec_ids.h"
#include "orva/media/media_log.h"
#include "orva/media/mp4_reader.h"
#include "orva/media/mp4_writer.h"

namespace {

void quiet(const char *) {}

// Reads at most `limit` samples; false when the reader stopped.
void read_samples(void *r, size_t file_size, int limit) {
  std::vector<uint8_t> buf;
  for (int i = 0; i < limit; ++i) {
    int codec = 0, key = 0;
    uint32_t t = 0, size = 0;
    const int la = MP4Reader_LookAhead(&codec, &t, &key, &size, r);
    if (la == MP4_ERR_NO_MORE) return;
    FUZZ_CHECK(la == MP4_OK);
    if (size > file_size) return;  // cannot be in the file; a caller's buffer would not grow for it
    buf.assign(size_t(size) + 1, 0);
    int codec2 = 0, key2 = 0;
    uint32_t t2 = 0, size2 = size;
    const int rc = MP4Reader_Read(&codec2, &t2, buf.data(), &size2, &key2, r);
    FUZZ_CHECK(codec2 == codec && t2 == t && key2 == key && size2 == size);
    if (rc == MP4_OK && codec == MEDIA_CODEC_H264 && size > 0)
      FUZZ_CHECK(size >= 4 && buf[0] == 0 && buf[1] == 0 && buf[2] == 0 && buf[3] == 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  orva_media_set_log(quiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  orva_media_set_log(quiet);
  const std::string path = orva::fuzz::scratch("in.mp4");
  FUZZ_CHECK(orva::fuzz::put_file(path, data, size));
  MP4FileInfo info;
  MP4Reader_Probe(path.c_str(), &info);
  void *r = nullptr;
  if (MP4Reader_BeginReading(path.c_str(), &r) != MP4_OK) return 0;
  FUZZ_CHECK(MP4Reader_GetFileInfo(&info, r) == MP4_OK && info.file_size == size);
  for (int kind : {MEDIA_CODEC_H264, MEDIA_CODEC_AAC}) {
    const uint8_t *dsi = nullptr;
    const int n = MP4ReaderGetAacDecDescr(kind, &dsi, r);
    if (n > 0) {
      FUZZ_CHECK(dsi != nullptr);
      volatile uint8_t sum = 0;
      for (int i = 0; i < n; ++i) sum = uint8_t(sum + dsi[i]);
    }
  }
  read_samples(r, size, 4096);
  for (uint32_t to : {0u, 40u, 1000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    MP4Reader_SeekKeyFrame(to, r);
    read_samples(r, size, 8);
  }
  MP4Reader_EndReading(r);
  return 0;
}

// What the MP4 writer reads inside device frames: the Annex B split of H.264 access units,
// the sequence parameter set (profile, chroma format, bit depths, cropped size) and the
// JPEG frame header, directly and through the writer (frames into an in-memory file). The
// first byte picks the path.
#include "bitstream.h"
#include "frames.h"
#include "fuzz_util.h"
#include "orva/media/media_log.h"
#include "orva/media/mp4_stream.h"
#include "orva/media/mp4_writer.h"

using namespace orva::media;

namespace {

void quiet(const char *) {}

void annexb(const std::vector<uint8_t> &d) {
  const std::vector<NalUnit> units = splitAnnexB(d.data(), d.size());
  const uint8_t *prev_end = d.data();
  for (const NalUnit &u : units) {
    FUZZ_CHECK(u.size > 0 && u.data >= prev_end && u.data + u.size <= d.data() + d.size());
    FUZZ_CHECK(u.type == (u.data[0] & 0x1F) && u.data[u.size - 1] != 0);
    prev_end = u.data + u.size;
    if (u.type == 7) {
      SpsInfo s;
      if (parseSps(u.data, u.size, &s)) {
        FUZZ_CHECK(s.width > 0 && s.height > 0 && s.width <= 16384 && s.height <= 32768);
        FUZZ_CHECK(s.chromaFormat >= 0 && s.chromaFormat <= 3 && s.bitDepthLuma >= 8 && s.bitDepthLuma <= 14);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  orva_media_set_log(quiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  orva_media_set_log(quiet);
  orva::fuzz::Input in(data, size);
  switch (in.u8() % 4) {
    case 0: annexb(in.rest()); break;
    case 1: {
      const std::vector<uint8_t> nal = in.rest();
      SpsInfo s;
      if (parseSps(nal.data(), nal.size(), &s)) FUZZ_CHECK(s.width > 0 && s.height > 0);
      break;
    }
    case 2: {
      const std::vector<uint8_t> jpeg = in.rest();
      int w = -1, h = -1;
      const bool found = jpegSize(jpeg.data(), jpeg.size(), &w, &h);
      FUZZ_CHECK(found == (w > 0 && h > 0) && w >= 0 && h >= 0 && w <= 65535 && h <= 65535);
      int w2 = -1, h2 = -1;
      extract_jpg_size(jpeg.data(), uint32_t(jpeg.size()), &w2, &h2);
      FUZZ_CHECK(w2 == w && h2 == h);
      break;
    }
    default: {
      const auto frames = orva::fuzz::read_frames(in);
      void *w = nullptr;
      FUZZ_CHECK(MP4Writer_BeginWritingTo(&memOps, nullptr, 0, &w) == MP4_OK);
      for (const auto &f : frames) {
        const int rc = MP4Writer_Write(f.codec, f.ts, f.data.data(), uint32_t(f.data.size()), f.key, w);
        FUZZ_CHECK(rc == MP4_OK || rc == MP4_ERR_FORMAT);
      }
      FUZZ_CHECK(MP4Writer_EndWriting(w) == MP4_OK);
      break;
    }
  }
  return 0;
}

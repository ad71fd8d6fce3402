// The recorder on device frames: video to the MP4 writer, A-law and PCM sound through the
// AAC conversion (any lengths, any timestamps: steps back, jumps, repeats), AAC as it
// comes. The input is a frame sequence (see frames.h): sound codecs go the sound way (an AAC
// frame with the key flag the video way, to try that too), the rest the video way. The
// finished file must read back.
#include <unistd.h>

#include "frames.h"
#include "fuzz_util.h"
#include "mp4_file.h"
#include "orva/media/media_log.h"
#include "orva/media/mp4_reader.h"
#include "orva/media/mp4_writer.h"
#include "orva/media/recorder.h"
#include "orva/video.h"

namespace {
void quiet(const char *) {}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  orva_media_set_log(quiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  orva_media_set_log(quiet);
  orva::fuzz::Input in(data, size);
  const auto frames = orva::fuzz::read_frames(in);
  const std::string path = orva::fuzz::scratch("rec.mp4");
  unlink(path.c_str());
  void *rec = OrvaStartRecord(path.c_str());
  FUZZ_CHECK(rec != nullptr);
  for (const auto &f : frames) {
    orva_av_data d{};
    d.codec_id = uint8_t(f.codec);
    d.keyframe = uint8_t(f.key);
    d.timestamp = f.ts;
    d.len = f.data.size();
    d.data = const_cast<uint8_t *>(f.data.data());
    const bool sound = f.codec >= 100 && !(f.codec == MEDIA_CODEC_AAC && f.key);
    FUZZ_CHECK((sound ? OrvaHandAudio(rec, &d) : OrvaHandVideo(rec, &d)) == 0);
  }
  FUZZ_CHECK(OrvaStopRecord(rec) == 0);
  void *r = nullptr;
  FUZZ_CHECK(MP4Reader_BeginReading(path.c_str(), &r) == MP4_OK);
  for (;;) {
    uint32_t n = 0;
    if (MP4Reader_LookAhead(nullptr, nullptr, nullptr, &n, r) == MP4_ERR_NO_MORE) break;
    std::vector<uint8_t> buf(n);
    int codec, key;
    uint32_t t;
    FUZZ_CHECK(MP4Reader_Read(&codec, &t, buf.data(), &n, &key, r) == MP4_OK);
  }
  MP4Reader_EndReading(r);
  return 0;
}

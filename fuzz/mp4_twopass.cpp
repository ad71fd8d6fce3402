// The MP4 writer's modes against each other: the same frames written in one pass (movie
// box last), through a temporary media file (mode 2) and as a dry run followed by the real
// pass (modes 1 and 3). Every frame must get the same result from every mode, the dry run
// and the real pass must agree on every sample (the mode-2 and mode-3 files are the same
// bytes), and the reader must find the same samples in the one-pass and two-pass files.
#include <cstdint>

#include "frames.h"
#include "fuzz_util.h"
#include "mp4_file.h"
#include "orva/media/media_log.h"
#include "orva/media/mp4_reader.h"
#include "orva/media/mp4_writer.h"

namespace {

void quiet(const char *) {}

struct Sample {
  int codec, key;
  uint32_t time;
  int rc;
  std::vector<uint8_t> data;
  bool operator==(const Sample &o) const {
    return codec == o.codec && key == o.key && time == o.time && rc == o.rc && data == o.data;
  }
};

std::vector<Sample> read_back(const std::string &path) {
  std::vector<Sample> out;
  void *r = nullptr;
  FUZZ_CHECK(MP4Reader_BeginReading(path.c_str(), &r) == MP4_OK);
  for (;;) {
    Sample s{};
    uint32_t size = 0;
    if (MP4Reader_LookAhead(nullptr, nullptr, nullptr, &size, r) == MP4_ERR_NO_MORE) break;
    s.data.resize(size);
    s.rc = MP4Reader_Read(&s.codec, &s.time, s.data.data(), &size, &s.key, r);
    FUZZ_CHECK(s.rc == MP4_OK && size == s.data.size());  // the writer's own files always read
    out.push_back(std::move(s));
  }
  MP4Reader_EndReading(r);
  return out;
}

uint32_t be32(const uint8_t *p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Clears the creation and modification times (taken from the clock when each pass began)
// of the movie, track and media headers, so two passes compare byte for byte.
void mask_times(std::vector<uint8_t> &f, size_t from, size_t to) {
  for (size_t pos = from; pos + 8 <= to;) {
    const size_t size = be32(&f[pos]);
    if (size < 8 || size > to - pos) return;
    const char *type = reinterpret_cast<const char *>(&f[pos + 4]);
    if (!std::memcmp(type, "moov", 4) || !std::memcmp(type, "trak", 4) || !std::memcmp(type, "mdia", 4))
      mask_times(f, pos + 8, pos + size);
    else if ((!std::memcmp(type, "mvhd", 4) || !std::memcmp(type, "tkhd", 4) || !std::memcmp(type, "mdhd", 4)) &&
             size >= 20)
      std::memset(&f[pos + 12], 0, 8);
    pos += size;
  }
}

std::vector<int> write_all(void *w, const std::vector<orva::fuzz::Frame> &frames) {
  std::vector<int> codes;
  for (const auto &f : frames)
    codes.push_back(MP4Writer_Write(f.codec, f.ts, f.data.data(), uint32_t(f.data.size()), f.key, w));
  return codes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  orva_media_set_log(quiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  orva_media_set_log(quiet);
  orva::fuzz::Input in(data, size);
  const auto frames = orva::fuzz::read_frames(in);
  const std::string p0 = orva::fuzz::scratch("one.mp4"), p2 = orva::fuzz::scratch("temp.mp4"),
                    p3 = orva::fuzz::scratch("two.mp4");

  void *w0 = nullptr;
  FUZZ_CHECK(MP4Writer_BeginWriting(p0.c_str(), 0, &w0) == MP4_OK);
  const std::vector<int> codes0 = write_all(w0, frames);
  FUZZ_CHECK(MP4Writer_EndWriting(w0) == MP4_OK);

  void *w2 = reinterpret_cast<void *>(uintptr_t(MP4_MODE_TEMP_FILE));
  FUZZ_CHECK(MP4Writer_BeginWriting(p2.c_str(), 0, &w2) == MP4_OK);
  const std::vector<int> codes2 = write_all(w2, frames);
  FUZZ_CHECK(MP4Writer_EndWriting(w2) == MP4_OK);

  void *dry = reinterpret_cast<void *>(uintptr_t(MP4_MODE_DRY_RUN));
  FUZZ_CHECK(MP4Writer_BeginWriting(nullptr, 0, &dry) == MP4_OK);
  const std::vector<int> codes1 = write_all(dry, frames);
  FUZZ_CHECK(MP4Writer_EndWriting(dry) == MP4_OK);
  void *second = dry;
  FUZZ_CHECK(MP4Writer_BeginWriting(p3.c_str(), 0, &second) == MP4_OK);
  const std::vector<int> codes3 = write_all(second, frames);
  FUZZ_CHECK(MP4Writer_EndWriting(second) == MP4_OK);

  FUZZ_CHECK(codes2 == codes0);
  FUZZ_CHECK(codes1 == codes0);
  FUZZ_CHECK(codes3 == codes1);
  std::vector<uint8_t> f0 = orva::fuzz::get_file(p0), f2 = orva::fuzz::get_file(p2), f3 = orva::fuzz::get_file(p3);
  mask_times(f2, 0, f2.size());
  mask_times(f3, 0, f3.size());
  FUZZ_CHECK(f2 == f3);
  const std::vector<Sample> s0 = read_back(p0), s3 = read_back(p3);
  FUZZ_CHECK(s0 == s3);
  // Without a sample the one-pass file has no media data box at all.
  if (!s0.empty()) FUZZ_CHECK(f0.size() == f3.size());
  return 0;
}

// The repair of a recording cut short, on any file and any sample index (both come from
// the disk): the top-level walk, the index header and records, the samples they point at
// fed again through the writer. The input is a 4-byte length, the index (after a side
// file's name of 8 bytes), then the file. A completed file must read back with the samples
// the repair counted and its index must be gone; anything else leaves both files as they
// were.
#include <unistd.h>

#include "fuzz_util.h"
#include "mp4_file.h"
#include "orva/media/media_log.h"
#include "orva/media/mp4_reader.h"
#include "orva/media/mp4_repair.h"
#include "orva/media/mp4_writer.h"

namespace {
void quiet(const char *) {}
const uint8_t kName[8] = {0, 0, 0, 4, 0, 'A', 0, 'B'};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  orva_media_set_log(quiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  orva_media_set_log(quiet);
  orva::fuzz::Input in(data, size);
  std::vector<uint8_t> index(kName, kName + sizeof kName);
  const std::vector<uint8_t> body = in.bytes(in.u32());
  index.insert(index.end(), body.begin(), body.end());
  const std::vector<uint8_t> file = in.rest();
  const std::string mp4 = orva::fuzz::scratch("cut.mp4"), side = orva::fuzz::scratch("cut");
  FUZZ_CHECK(orva::fuzz::put_file(mp4, file.data(), file.size()));
  FUZZ_CHECK(orva::fuzz::put_file(side, index.data(), index.size()));
  const int before = MP4_FileState(mp4.c_str());

  MP4RepairResult res{};
  const int rc = MP4Repair(mp4.c_str(), side.c_str(), sizeof kName, &res);
  FUZZ_CHECK(access((mp4 + ".repair").c_str(), F_OK) != 0);
  if (rc == MP4_REPAIR_DAMAGED || rc == MP4_REPAIR_FAILED) {
    FUZZ_CHECK(orva::fuzz::get_file(mp4) == file);
    FUZZ_CHECK(orva::fuzz::get_file(side) == index);
    return 0;
  }
  FUZZ_CHECK(MP4_FileState(mp4.c_str()) == MP4_FILE_COMPLETE);
  if (rc == MP4_REPAIR_WHOLE) {
    FUZZ_CHECK(before == MP4_FILE_COMPLETE && orva::fuzz::get_file(mp4) == file);
    return 0;
  }
  FUZZ_CHECK(before == MP4_FILE_UNFINISHED && res.video_samples > 0);
  FUZZ_CHECK(orva::fuzz::get_file(side) == std::vector<uint8_t>(kName, kName + sizeof kName));
  void *r = nullptr;
  FUZZ_CHECK(MP4Reader_BeginReading(mp4.c_str(), &r) == MP4_OK);
  uint32_t video = 0, audio = 0;
  std::vector<uint8_t> buf;
  for (;;) {
    uint32_t n = 0;
    if (MP4Reader_LookAhead(nullptr, nullptr, nullptr, &n, r) == MP4_ERR_NO_MORE) break;
    buf.resize(n);
    int codec = 0, key = 0;
    uint32_t t = 0;
    FUZZ_CHECK(MP4Reader_Read(&codec, &t, buf.data(), &n, &key, r) == MP4_OK);
    ++(codec < 100 ? video : audio);
  }
  MP4Reader_EndReading(r);
  // The reader leaves out sound it does not know (mu-law).
  FUZZ_CHECK(video == res.video_samples && audio <= res.audio_samples);
  return 0;
}

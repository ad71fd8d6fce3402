// Recordings cut short: the writer's sample index, the file completed from its media data
// and index when it is cut at every box and sample boundary and inside samples, what is
// left alone (no index, an index that does not describe the data, bytes that are not what
// the index says), and the real recorder killed in the middle of a recording.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ffmpeg_util.h"
#include "mp4_index.h"
#include "mp4_samples.h"
#include "orva/media/codec_ids.h"
#include "orva/media/mp4_reader.h"
#include "orva/media/mp4_repair.h"
#include "orva/media/mp4_writer.h"
#include "orva/media/recorder.h"
#include "orva/video.h"
#include "recordfeed.h"

using namespace mediatest;
namespace idx = orva::media::mp4index;

namespace {

// A stream back end that keeps the file in memory: what the writer handed over so far is
// what a kill leaves on the disk once the buffers are out.
struct Captured {
  std::vector<uint8_t> bytes;
  int64_t pos = 0;
};
Captured g_cap;
void *capOpen(const char *, int) {
  g_cap = Captured{};
  return &g_cap;
}
int capWrite(void *h, const void *d, uint32_t n) {
  auto *c = static_cast<Captured *>(h);
  if (size_t(c->pos) + n > c->bytes.size()) c->bytes.resize(size_t(c->pos) + n);
  memcpy(c->bytes.data() + c->pos, d, n);
  c->pos += n;
  return int(n);
}
int capRead(void *, void *, uint32_t) { return 0; }
int64_t capGetPos(void *h) { return static_cast<Captured *>(h)->pos; }
int64_t capSetPos(void *h, int64_t off, int whence) {
  auto *c = static_cast<Captured *>(h);
  const int64_t size = int64_t(c->bytes.size());
  c->pos = whence == 0 ? off : whence == 1 ? c->pos + off : size - off;
  return c->pos;
}
int capClose(void *) { return 0; }
const MP4StreamOps kCapOps = {capOpen, capWrite, capRead, capGetPos, capSetPos, capClose};

void writeBytes(const std::string &path, const uint8_t *p, size_t n) {
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  if (n) {
    ASSERT_EQ(fwrite(p, 1, n, f), n);
  }
  fclose(f);
}
void writeBytes(const std::string &path, const std::vector<uint8_t> &b) { writeBytes(path, b.data(), b.size()); }

// What a side file holds before its index: a device name as one QDataStream string.
const std::vector<uint8_t> kSideName = {0, 0, 0, 4, 0, 'A', 0, 'B'};

struct ReadSample {
  int codec;
  uint32_t time;
  int key;
  std::vector<uint8_t> data;
  bool operator==(const ReadSample &o) const {
    return codec == o.codec && time == o.time && key == o.key && data == o.data;
  }
};
struct Tracks {
  std::vector<ReadSample> video, audio;
};
Tracks readTracks(const std::string &path) {
  Tracks t;
  void *r = nullptr;
  EXPECT_EQ(MP4Reader_BeginReading(path.c_str(), &r), 0) << path;
  if (!r) return t;
  std::vector<uint8_t> buf(4 << 20);
  for (;;) {
    int codec = 0, key = 0;
    uint32_t time = 0, size = uint32_t(buf.size());
    if (MP4Reader_Read(&codec, &time, buf.data(), &size, &key, r) != 0) break;
    (mediaCodecIsVideo(codec) ? t.video : t.audio).push_back({codec, time, key, {buf.begin(), buf.begin() + size}});
  }
  MP4Reader_EndReading(r);
  return t;
}

// One recording written through the capturing back end with its index: its bytes before
// the end (the movie box not yet written), after it, and the index with its records.
struct Recording {
  std::vector<uint8_t> unfinished, finished, index;
  std::vector<idx::Record> records;
  Tracks whole;
  size_t mdatStart = 0;
};

const Recording &recording() {
  static Recording *rec = [] {
    auto *r = new Recording;
    const std::vector<Sample> samples = merge(smallHigh(30), MEDIA_CODEC_H264, true);
    void *w = nullptr;
    EXPECT_EQ(MP4Writer_BeginWritingTo(&kCapOps, "capture", MP4_OPEN_WRITE, &w), 0);
    const std::string indexPath = tempPath("build.idx");
    const int fd = ::open(indexPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(MP4Writer_SetIndex(w, fd), 0);
    EXPECT_EQ(writeAll(w, samples), 0);
    EXPECT_TRUE(MP4Writer_IndexIntact(w));
    r->unfinished = g_cap.bytes;
    EXPECT_EQ(MP4Writer_EndWriting(w), 0);
    r->finished = g_cap.bytes;
    ::close(fd);
    r->index = readFile(indexPath);
    idx::Header h;
    EXPECT_TRUE(r->index.size() >= idx::kHeaderSize && idx::decodeHeader(r->index.data(), &h));
    r->mdatStart = h.mdatStart;
    for (size_t at = idx::kHeaderSize; at + idx::kRecordSize <= r->index.size(); at += idx::kRecordSize) {
      idx::Record rec;
      idx::decodeRecord(r->index.data() + at, &rec);
      r->records.push_back(rec);
    }
    const std::string finished = tempPath("finished.mp4");
    writeBytes(finished, r->finished);
    r->whole = readTracks(finished);
    return r;
  }();
  return *rec;
}

size_t sampleEnd(const idx::Record &r) { return size_t(r.offset) + r.size; }

// One cut: the file as it lay on the disk (a prefix of the unfinished or finished bytes)
// with an index (a prefix of the whole index), and what the repair must make of it.
struct Cut {
  std::string what;
  bool fromFinished;
  size_t fileBytes;
  size_t indexBytes;
  int expect;          // MP4_REPAIR_*
  size_t samples = 0;  // whole samples kept (records, in file order), for DONE
};

std::vector<Cut> cuts() {
  const Recording &r = recording();
  const size_t all = r.index.size();
  const size_t mdat = r.mdatStart;
  std::vector<Cut> out = {
      {"empty file", false, 0, all, MP4_REPAIR_DAMAGED},
      {"inside the file type box", false, 8, all, MP4_REPAIR_DAMAGED},
      {"after the file type box", false, mdat, all, MP4_REPAIR_DAMAGED},
      {"inside the media data header", false, mdat + 4, all, MP4_REPAIR_DAMAGED},
      {"after the media data header", false, mdat + 8, all, MP4_REPAIR_DAMAGED},
  };
  for (size_t i = 0; i < r.records.size(); ++i) {
    const idx::Record &s = r.records[i];
    const std::string n = std::to_string(i + 1);
    out.push_back({"after the length of sample " + n, false, size_t(s.offset) + 4, all,
                   i == 0 ? MP4_REPAIR_DAMAGED : MP4_REPAIR_DONE, i});
    out.push_back({"in the middle of sample " + n, false, size_t(s.offset) + s.size / 2, all,
                   i == 0 ? MP4_REPAIR_DAMAGED : MP4_REPAIR_DONE, i});
    out.push_back({"one byte short of the end of sample " + n, false, sampleEnd(s) - 1, all,
                   i == 0 ? MP4_REPAIR_DAMAGED : MP4_REPAIR_DONE, i});
    out.push_back({"at the end of sample " + n, false, sampleEnd(s), all, MP4_REPAIR_DONE, i + 1});
  }
  const size_t n = r.records.size();
  const size_t mdatEnd = sampleEnd(r.records.back());
  const size_t moov = r.finished.size() - mdatEnd;
  out.push_back(
      {"the end under way: media data sized, movie box header only", true, mdatEnd + 8, all, MP4_REPAIR_DONE, n});
  out.push_back({"the end under way: half the movie box", true, mdatEnd + moov / 2, all, MP4_REPAIR_DONE, n});
  out.push_back({"finished, its index not yet cut off", true, r.finished.size(), all, MP4_REPAIR_WHOLE, n});
  // The index shorter than the media data on disk: nothing is cut off.
  const size_t half = idx::kHeaderSize + (n / 2) * idx::kRecordSize;
  out.push_back({"no index at all", false, r.unfinished.size(), 0, MP4_REPAIR_DAMAGED});
  out.push_back({"index cut inside its header", false, r.unfinished.size(), 20, MP4_REPAIR_DAMAGED});
  out.push_back({"index of the header only", false, r.unfinished.size(), idx::kHeaderSize, MP4_REPAIR_DAMAGED});
  out.push_back({"index of half the samples", false, r.unfinished.size(), half, MP4_REPAIR_DAMAGED});
  out.push_back({"index cut inside its last record", false, r.unfinished.size(), all - 5, MP4_REPAIR_DAMAGED});
  out.push_back({"index cut inside a record, the data cut before it", false, sampleEnd(r.records[n / 2 - 1]), half + 7,
                 MP4_REPAIR_DONE, n / 2});
  out.push_back(
      {"index and data cut at the same sample", false, sampleEnd(r.records[n / 2 - 1]), half, MP4_REPAIR_DONE, n / 2});
  return out;
}

// The samples of the first `records` records, per track.
void expectPrefix(const Tracks &got, size_t records) {
  const Recording &r = recording();
  size_t v = 0, a = 0;
  for (size_t i = 0; i < records; ++i) (mediaCodecIsVideo(r.records[i].codec) ? v : a)++;
  ASSERT_EQ(got.video.size(), v);
  ASSERT_EQ(got.audio.size(), a);
  for (size_t i = 0; i < v; ++i) EXPECT_TRUE(got.video[i] == r.whole.video[i]) << "video sample " << i;
  for (size_t i = 0; i < a; ++i) EXPECT_TRUE(got.audio[i] == r.whole.audio[i]) << "audio sample " << i;
}

}  // namespace

TEST(Mp4Repair, EveryCutOfARecordingIsCompletedOrLeftAsItWas) {
  const Recording &r = recording();
  ASSERT_GE(r.records.size(), 36u);
  EXPECT_EQ(r.unfinished.size(), sampleEnd(r.records.back())) << "every sample the file holds is in the index";
  const std::string mp4 = tempPath("cut.mp4"), side = tempPath("cut");
  for (const Cut &c : cuts()) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> &src = c.fromFinished ? r.finished : r.unfinished;
    ASSERT_LE(c.fileBytes, src.size());
    writeBytes(mp4, src.data(), c.fileBytes);
    std::vector<uint8_t> sideBytes = kSideName;
    sideBytes.insert(sideBytes.end(), r.index.begin(), r.index.begin() + long(c.indexBytes));
    writeBytes(side, sideBytes);

    MP4RepairResult res{};
    const int rc = MP4Repair(mp4.c_str(), side.c_str(), int64_t(kSideName.size()), &res);
    ASSERT_EQ(rc, c.expect);
    EXPECT_FALSE(access((mp4 + ".repair").c_str(), F_OK) == 0) << "nothing is left beside the recording";
    if (c.expect == MP4_REPAIR_DAMAGED) {
      EXPECT_EQ(readFile(mp4), std::vector<uint8_t>(src.begin(), src.begin() + long(c.fileBytes)));
      EXPECT_EQ(readFile(side), sideBytes);
      continue;
    }
    // Completed: the side file is what it was before the recording, the file plays.
    EXPECT_EQ(readFile(side), kSideName);
    EXPECT_EQ(MP4_FileState(mp4.c_str()), MP4_FILE_COMPLETE);
    expectPrefix(readTracks(mp4), c.samples);
    if (c.expect == MP4_REPAIR_DONE) {
      const size_t kept = c.samples ? sampleEnd(r.records[c.samples - 1]) : 0;
      const size_t dataEnd = c.fromFinished ? sampleEnd(r.records.back()) : c.fileBytes;
      EXPECT_EQ(res.dropped_bytes, dataEnd - kept);
      struct stat st;
      ASSERT_EQ(stat(mp4.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
  }
}

TEST(Mp4Repair, ARepairedRecordingPlaysWhole) {
  const Recording &r = recording();
  const std::string mp4 = tempPath("whole.mp4"), side = tempPath("whole");
  writeBytes(mp4, r.unfinished);
  writeBytes(side, r.index);
  // libavformat will not open what the program left.
  EXPECT_FALSE(probeFile(mp4).opened);
  EXPECT_EQ(MP4_FileState(mp4.c_str()), MP4_FILE_UNFINISHED);
  MP4RepairResult res{};
  ASSERT_EQ(MP4Repair(mp4.c_str(), side.c_str(), 0, &res), MP4_REPAIR_DONE);
  EXPECT_EQ(res.dropped_bytes, 0u);
  // The very tables of a clean end.
  EXPECT_EQ(withoutWallClock(readFile(mp4)), withoutWallClock(r.finished));
  const ProbeResult p = probeFile(mp4);
  ASSERT_TRUE(p.opened) << p.error;
  EXPECT_EQ(p.video.packets, int(r.whole.video.size()));
  EXPECT_EQ(p.video.decoded, p.video.packets);
  EXPECT_EQ(p.video.decodeErrors, 0);
  EXPECT_EQ(p.audio.packets, int(r.whole.audio.size()));
  EXPECT_EQ(p.audio.decodeErrors, 0);
  EXPECT_EQ(readFile(side).size(), 0u);
}

TEST(Mp4Repair, WhatCannotBeTrustedIsLeftAlone) {
  const Recording &r = recording();
  struct Case {
    const char *what;
    std::vector<uint8_t> file, index;
    int expect;
  };
  std::vector<uint8_t> lyingOffset = r.index, badLength = r.unfinished, notMp4 = r.unfinished;
  // The third record places its sample one byte off where the media data has it.
  const size_t third = idx::kHeaderSize + 2 * idx::kRecordSize + 8;
  lyingOffset[third + 3] ^= 1;
  // The first NAL unit's length of a sample in the middle runs past the sample.
  const idx::Record &mid = r.records[r.records.size() / 2];
  size_t at = mid.offset;
  if (!mediaCodecIsVideo(mid.codec)) at = r.records[r.records.size() / 2 + 1].offset;
  badLength[at] = 0x7F;
  memcpy(notMp4.data() + 4, "free", 4);
  const std::vector<Case> cases = {
      {"a record that misplaces its sample", r.unfinished, lyingOffset, MP4_REPAIR_DAMAGED},
      {"a picture whose units do not fill it", badLength, r.index, MP4_REPAIR_DAMAGED},
      {"no file type box", notMp4, r.index, MP4_REPAIR_DAMAGED},
      {"an index of another version", r.unfinished,
       [&] {
         std::vector<uint8_t> v = r.index;
         v[11] = 9;
         return v;
       }(),
       MP4_REPAIR_DAMAGED},
  };
  const std::string mp4 = tempPath("bad.mp4"), side = tempPath("bad");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    writeBytes(mp4, c.file);
    writeBytes(side, c.index);
    EXPECT_EQ(MP4Repair(mp4.c_str(), side.c_str(), 0, nullptr), c.expect);
    EXPECT_EQ(readFile(mp4), c.file);
    EXPECT_EQ(readFile(side), c.index);
  }
  // A left-over of an interrupted repair is replaced, a missing file is no repair.
  writeBytes(mp4, r.unfinished);
  writeBytes(side, r.index);
  writeBytes(mp4 + ".repair", std::vector<uint8_t>(100, 0xAB));
  EXPECT_EQ(MP4Repair(mp4.c_str(), side.c_str(), 0, nullptr), MP4_REPAIR_DONE);
  EXPECT_EQ(MP4_FileState(mp4.c_str()), MP4_FILE_COMPLETE);
  EXPECT_NE(access((mp4 + ".repair").c_str(), F_OK), 0);
  EXPECT_EQ(MP4Repair(tempPath("absent.mp4").c_str(), side.c_str(), 0, nullptr), MP4_REPAIR_FAILED);
  // While another repair of the file holds it (another process), this one waits its turn.
  writeBytes(mp4, r.unfinished);
  writeBytes(side, r.index);
  {
    const int held = ::open(mp4.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(MP4Repair(mp4.c_str(), side.c_str(), 0, nullptr) == MP4_REPAIR_FAILED ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(held);
  }
  EXPECT_EQ(readFile(mp4), r.unfinished);
  EXPECT_EQ(MP4Repair(mp4.c_str(), side.c_str(), 0, nullptr), MP4_REPAIR_DONE);
  EXPECT_EQ(MP4_FileState(tempPath("absent.mp4").c_str()), MP4_FILE_UNREADABLE);
}

namespace {

// Records video and A-law sound through the real recorder with its index in the side
// file; with kill, the recording process is killed (SIGKILL) before it stops recording.
void recordInChild(const std::string &mp4, const std::string &side, int frames, bool kill) {
  const Feed feed = makeFeed(frames, 5000);
  writeBytes(side, kSideName);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    void *h = OrvaStartRecordIndexed(mp4.c_str(), side.c_str());
    if (!h) _exit(3);
    feedAll(h, feed);
    if (kill) raise(SIGKILL);
    _exit(OrvaStopRecord(h) == 0 ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  if (kill) {
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  } else {
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

}  // namespace

TEST(Mp4Repair, TheRecorderKilledWhileRecordingLeavesAFileThatIsCompletedOnTheNextStart) {
  const std::string mp4 = tempPath("killed.mp4"), side = tempPath("killed");
  ASSERT_NO_FATAL_FAILURE(recordInChild(mp4, side, 150, true));
  EXPECT_EQ(MP4_FileState(mp4.c_str()), MP4_FILE_UNFINISHED);
  const ProbeResult before = probeFile(mp4);
  EXPECT_FALSE(before.opened);
  ASSERT_TRUE(MP4HasIndex(side.c_str(), int64_t(kSideName.size())));
  MP4RepairResult res{};
  ASSERT_EQ(MP4Repair(mp4.c_str(), side.c_str(), int64_t(kSideName.size()), &res), MP4_REPAIR_DONE);
  EXPECT_EQ(readFile(side), kSideName);
  const ProbeResult p = probeFile(mp4);
  ASSERT_TRUE(p.opened) << p.error;
  // Every picture that reached the disk plays: all but those the kill took from the
  // recorder's buffer.
  EXPECT_EQ(uint32_t(p.video.packets), res.video_samples);
  EXPECT_GT(p.video.packets, 50);
  EXPECT_EQ(p.video.decoded, p.video.packets);
  EXPECT_EQ(p.video.decodeErrors, 0);
  ASSERT_FALSE(p.video.keyIndexes.empty());
  EXPECT_EQ(p.video.keyIndexes.front(), 0);
  ASSERT_TRUE(p.hasAudio);
  EXPECT_EQ(p.audio.codec, "aac");
  EXPECT_EQ(uint32_t(p.audio.packets), res.audio_samples);
  EXPECT_EQ(p.audio.decodeErrors, 0);
  EXPECT_LE(p.audio.discarded, 1);
  // A second start finds nothing to do.
  EXPECT_EQ(MP4Repair(mp4.c_str(), side.c_str(), int64_t(kSideName.size()), nullptr), MP4_REPAIR_WHOLE);
}

TEST(Mp4Repair, AStoppedRecordingLeavesItsSideFileAsItWas) {
  const std::string mp4 = tempPath("stopped.mp4"), side = tempPath("stopped");
  ASSERT_NO_FATAL_FAILURE(recordInChild(mp4, side, 30, false));
  EXPECT_EQ(readFile(side), kSideName);
  EXPECT_EQ(MP4_FileState(mp4.c_str()), MP4_FILE_COMPLETE);
  EXPECT_FALSE(MP4HasIndex(side.c_str(), int64_t(kSideName.size())));
  const ProbeResult p = probeFile(mp4);
  ASSERT_TRUE(p.opened) << p.error;
  EXPECT_EQ(p.video.packets, 30);
  // An index that cannot be opened is no recording.
  EXPECT_EQ(OrvaStartRecordIndexed(tempPath("noindex.mp4").c_str(), tempPath("no/such/folder/x").c_str()), nullptr);
  EXPECT_NE(access(tempPath("noindex.mp4").c_str(), F_OK), 0);
  EXPECT_EQ(OrvaStartRecordIndexed(tempPath("noindex.mp4").c_str(), nullptr), nullptr);
}

// The writer's stream back ends (file, memory, position-only) and its movie-box-first
// modes: a temporary media file, and a dry run with a second pass.
#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ffmpeg_util.h"
#include "mp4_samples.h"
#include "orva/media/codec_ids.h"
#include "orva/media/mp4_reader.h"
#include "orva/media/mp4_writer.h"
#include "testsupport.h"

using namespace mediatest;

namespace {
// A memory back end whose stream outlives the writer, so the test can look at it.
MemStream *g_kept = nullptr;
int keepClose(void *h) {
  g_kept = static_cast<MemStream *>(h);
  return 0;
}
const MP4StreamOps keptMemOps = {MemStream_Open,   MemStream_Write,  MemStream_Read,
                                 MemStream_GetPos, MemStream_SetPos, keepClose};
int64_t g_nullSize = -1;
int nullKeepClose(void *h) {
  null_setpos(h, 0, 2);
  g_nullSize = null_getpos(h);
  return null_close(h);
}
const MP4StreamOps keptNullOps = {null_open, null_write, null_read, null_getpos, null_setpos, nullKeepClose};
}  // namespace

// The same recording through the file, memory and position-only back ends: the same
// bytes and the same positions.
TEST(Mp4Streams, BackEndsAgree) {
  const auto samples = merge(smallHigh(10), MEDIA_CODEC_H264, true, 20);
  const std::string path = tempPath("backend.mp4");
  int64_t sizes[3];
  const MP4StreamOps *ops[3] = {&c_ops, &keptMemOps, &keptNullOps};
  for (int i = 0; i < 3; ++i) {
    void *w = nullptr;
    ASSERT_EQ(MP4Writer_BeginWritingTo(ops[i], path.c_str(), MP4_OPEN_WRITE, &w), 0);
    ASSERT_EQ(writeAll(w, samples), 0);
    sizes[i] = MP4Writer_GetSize(w);
    ASSERT_EQ(MP4Writer_EndWriting(w), 0);
  }
  const auto file = readFile(path);
  EXPECT_GT(sizes[0], 0);
  EXPECT_EQ(sizes[1], sizes[0]);
  EXPECT_EQ(sizes[2], sizes[0]);
  ASSERT_NE(g_kept, nullptr);
  EXPECT_EQ(withoutWallClock(std::vector<uint8_t>(g_kept->data, g_kept->data + g_kept->size)), withoutWallClock(file));
  MemStream_Close(g_kept);
  EXPECT_EQ(g_nullSize, int64_t(file.size()));
}

TEST(Mp4Streams, SeeksBeyondTheNumberRangeAreClamped) {
  // Offsets whose sum with the position or the size leaves the 64-bit range end at an end
  // of the stream, as smaller ones do.
  MemStream m;
  ASSERT_EQ(InitMemStream(&m, 100, 100), 0);
  std::vector<uint8_t> data(50, 1);
  ASSERT_EQ(MemStream_Write(&m, data.data(), 50), 50);
  void *sink = null_open(nullptr, 0);
  ASSERT_EQ(null_write(sink, data.data(), 50), 0);
  struct Case {
    int64_t from, offset;
    int whence;
    int64_t want;
  } cases[] = {
      {10, INT64_MAX, 1, 50},
      {-1, INT64_MIN, 1, 0},  // from the end, then back past the start
      {10, INT64_MIN, 2, 50},
      {10, INT64_MAX, 2, 0},
  };
  for (const Case &c : cases) {
    const int64_t from = c.from < 0 ? 50 : c.from;
    MemStream_SetPos(&m, from, 0);
    EXPECT_EQ(MemStream_SetPos(&m, c.offset, c.whence), c.want) << c.offset << " whence " << c.whence;
    null_setpos(sink, from, 0);
    EXPECT_EQ(null_setpos(sink, c.offset, c.whence), c.want) << c.offset << " whence " << c.whence;
  }
  null_close(sink);
  UninitMemStream(&m);
}

TEST(Mp4Streams, OperationTables) {
  // Growth in steps, clamped positions, whence 2 counted back from the end.
  MemStream m;
  ASSERT_EQ(InitMemStream(&m, 1000, 1000), 0);
  std::vector<uint8_t> data(1500, 7);
  EXPECT_EQ(MemStream_Write(&m, data.data(), 1500), 1500);
  EXPECT_EQ(m.capacity, 2000u);
  EXPECT_EQ(MemStream_GetDataSize(&m), 1500u);
  EXPECT_EQ(MemStream_SetPos(&m, 0, 2), 1500);
  EXPECT_EQ(MemStream_SetPos(&m, 10, 2), 1490);
  EXPECT_EQ(MemStream_SetPos(&m, 5000, 0), 1500);
  EXPECT_EQ(MemStream_SetPos(&m, -5, 0), 0);
  EXPECT_EQ(MemStream_SetPos(&m, 1, 9), -1);
  uint8_t buf[20];
  MemStream_SetPos(&m, 1495, 0);
  EXPECT_EQ(MemStream_Read(&m, buf, 20), 5);
  UninitMemStream(&m);
  EXPECT_EQ(m.data, nullptr);

  void *sink = null_open(nullptr, 0);
  null_write(sink, data.data(), 8);
  EXPECT_EQ(null_setpos(sink, 4, 0), 4);
  null_write(sink, data.data(), 2);
  EXPECT_EQ(null_getpos(sink), 6);
  EXPECT_EQ(null_setpos(sink, 0, 2), 8);
  EXPECT_EQ(null_setpos(sink, 0, 7), -1);
  null_close(sink);

  // One sequence of operations on all three back ends: same positions, same bytes.
  const std::string path = tempPath("ops.bin");
  const MP4StreamOps *tables[3] = {&c_ops, &memOps, &null_ops};
  std::vector<int64_t> pos[3];
  std::vector<uint8_t> memBytes;
  for (int i = 0; i < 3; ++i) {
    void *h = tables[i]->open(path.c_str(), MP4_OPEN_WRITE);
    ASSERT_NE(h, nullptr);
    tables[i]->write(h, "0123456789", 10);
    pos[i].push_back(tables[i]->getpos(h));
    tables[i]->setpos(h, 3, 0);
    tables[i]->write(h, "ab", 2);
    pos[i].push_back(tables[i]->getpos(h));
    tables[i]->setpos(h, 0, 2);
    pos[i].push_back(tables[i]->getpos(h));
    tables[i]->write(h, "XYZ", 3);
    pos[i].push_back(tables[i]->getpos(h));
    if (tables[i] == &memOps) {
      MemStream *s = static_cast<MemStream *>(h);
      memBytes.assign(s->data, s->data + s->size);
    }
    EXPECT_EQ(tables[i]->close(h), 0);
  }
  EXPECT_EQ(pos[1], pos[0]);
  EXPECT_EQ(pos[2], pos[0]);
  EXPECT_EQ(memBytes, readFile(path));
  EXPECT_EQ(c_open(tempPath("missing/x").c_str(), MP4_OPEN_WRITE), nullptr);
  EXPECT_EQ(c_close(nullptr), -1);
}

// The movie-box-first modes: a temporary media file (mode 2) and a dry run with a second
// pass (modes 1 and 3) give the same file, which plays like the mode-0 one.
TEST(Mp4Streams, MovieBoxFirstModes) {
  const auto samples = merge(smallHigh(10), MEDIA_CODEC_H264, true, 20);
  const std::string p0 = tempPath("m0.mp4"), p2 = tempPath("m2.mp4"), p3 = tempPath("m13.mp4");
  writeFile(p0, samples);
  void *w = reinterpret_cast<void *>(uintptr_t(MP4_MODE_TEMP_FILE));
  ASSERT_EQ(MP4Writer_BeginWriting(p2.c_str(), 3, &w), 0);
  ASSERT_EQ(writeAll(w, samples), 0);
  ASSERT_EQ(MP4Writer_EndWriting(w), 0);
  void *dry = reinterpret_cast<void *>(uintptr_t(MP4_MODE_DRY_RUN));
  ASSERT_EQ(MP4Writer_BeginWriting(nullptr, 3, &dry), 0);
  ASSERT_EQ(writeAll(dry, samples), 0);
  ASSERT_EQ(MP4Writer_EndWriting(dry), 0);
  void *second = dry;
  ASSERT_EQ(MP4Writer_BeginWriting(p3.c_str(), 3, &second), 0);
  ASSERT_EQ(writeAll(second, samples), 0);
  ASSERT_EQ(MP4Writer_EndWriting(second), 0);

  const auto f2 = readFile(p2), f3 = readFile(p3), f0 = readFile(p0);
  EXPECT_EQ(withoutWallClock(f2), withoutWallClock(f3));
  EXPECT_EQ(f2.size(), f0.size());
  std::vector<std::string> top;
  for (const Box &b : walkBoxes(f2))
    if (b.path.find('/') == std::string::npos) top.push_back(b.path);
  EXPECT_EQ(top, (std::vector<std::string>{"ftyp", "moov", "mdat"}));
  const ProbeResult a = probeFile(p0, true), b = probeFile(p2, true);
  EXPECT_EQ(b.video.decodeErrors, 0);
  EXPECT_EQ(b.video.payloads, a.video.payloads);
  EXPECT_EQ(b.audio.payloads, a.audio.payloads);
  // No temporary file is left behind.
  int leftovers = 0;
  for (const auto &entry : {std::string("~mdat")}) {
    const std::string cmd = "ls -a '" + orvatest::privateHome() + "' | grep -c '^" + entry + "' || true";
    FILE *f = popen(cmd.c_str(), "r");
    if (f) {
      if (fscanf(f, "%d", &leftovers) != 1) leftovers = -1;
      pclose(f);
    }
  }
  EXPECT_EQ(leftovers, 0);
}

namespace {

struct ReadSample {
  int codec;
  uint32_t time;
  int key;
  std::vector<uint8_t> data;
  bool operator==(const ReadSample &o) const {
    return codec == o.codec && time == o.time && key == o.key && data == o.data;
  }
};

// Every sample of a file as the reader hands it out (-1 codec marks a sample it could not read).
std::vector<ReadSample> readAll(const std::string &path) {
  std::vector<ReadSample> out;
  void *r = nullptr;
  if (MP4Reader_BeginReading(path.c_str(), &r) != 0) return out;
  std::vector<uint8_t> buf(1 << 20);
  for (;;) {
    ReadSample s{};
    uint32_t size = uint32_t(buf.size());
    const int rc = MP4Reader_Read(&s.codec, &s.time, buf.data(), &size, &s.key, r);
    if (rc == MP4_ERR_NO_MORE) break;
    if (rc != 0) s.codec = -1;
    s.data.assign(buf.begin(), buf.begin() + (rc == 0 ? size : 0));
    out.push_back(std::move(s));
  }
  MP4Reader_EndReading(r);
  return out;
}

std::vector<int> writeCodes(void *w, const std::vector<Sample> &samples) {
  std::vector<int> codes;
  for (const Sample &s : samples)
    codes.push_back(MP4Writer_Write(unsigned(s.codec), s.ts, s.data.data(), uint32_t(s.data.size()), s.key, w));
  return codes;
}

}  // namespace

// The second pass takes and refuses exactly what its dry run did, so the movie box written
// first lists the very bytes that follow it: the one-pass file and the two-pass file hold
// the same samples. (A sample before the time base after its track started was counted by
// the dry run but dropped by the second pass; a codec change within a track was refused by
// the dry run but written by the second pass. Either moved every later sample's offset.)
TEST(Mp4Streams, SecondPassTakesWhatTheDryRunTook) {
  const auto video = smallHigh(8);  // from 777 ms, 40 ms apart
  const auto alaw = makeAlawTone(8, 0);
  const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0, 16, 0, 16, 1, 1, 0x11, 0, 0xFF, 0xD9};
  const std::vector<uint8_t> aac(200, 0x21);
  auto v = [&](size_t i, uint32_t ts) { return Sample{MEDIA_CODEC_H264, ts, video[i].data, video[i].key}; };
  auto a = [&](size_t i, uint32_t ts, int codec = MEDIA_CODEC_G711A) {
    return Sample{codec, ts, codec == MEDIA_CODEC_AAC ? aac : alaw[i].data, false};
  };
  struct Case {
    const char *name;
    std::vector<Sample> samples;
  };
  const Case cases[] = {
      {"video before the time base after its start",
       {v(0, 777), v(1, 817), v(2, 700), v(3, 857), v(4, 897), v(5, 937)}},
      {"audio before the time base after its start",
       {v(0, 777), a(0, 780), a(1, 800), a(2, 760), v(1, 817), a(3, 820), v(2, 857)}},
      {"codec change within the audio track",
       {v(0, 777), a(0, 780), a(1, 800, MEDIA_CODEC_AAC), v(1, 817), a(2, 820, MEDIA_CODEC_G711U), a(3, 840),
        v(2, 857)}},
      {"codec change within the video track",
       {v(0, 777), v(1, 817), Sample{MEDIA_CODEC_MJPEG, 857, jpeg, true}, v(2, 857), v(3, 897)}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string p0 = tempPath("onepass.mp4"), p3 = tempPath("twopass.mp4");
    void *w = nullptr;
    ASSERT_EQ(MP4Writer_BeginWriting(p0.c_str(), 3, &w), 0);
    const auto codes0 = writeCodes(w, c.samples);
    ASSERT_EQ(MP4Writer_EndWriting(w), 0);

    void *dry = reinterpret_cast<void *>(uintptr_t(MP4_MODE_DRY_RUN));
    ASSERT_EQ(MP4Writer_BeginWriting(nullptr, 3, &dry), 0);
    const auto codes1 = writeCodes(dry, c.samples);
    ASSERT_EQ(MP4Writer_EndWriting(dry), 0);
    void *second = dry;
    ASSERT_EQ(MP4Writer_BeginWriting(p3.c_str(), 3, &second), 0);
    const auto codes3 = writeCodes(second, c.samples);
    ASSERT_EQ(MP4Writer_EndWriting(second), 0);

    EXPECT_EQ(codes1, codes0);
    EXPECT_EQ(codes3, codes1);
    EXPECT_EQ(std::count(codes0.begin(), codes0.end(), MP4_ERR_FORMAT) > 0, std::string(c.name).find("codec") == 0);
    const auto one = readAll(p0), two = readAll(p3);
    EXPECT_GE(one.size(), 4u);
    EXPECT_EQ(two.size(), one.size());
    EXPECT_TRUE(one == two);
    EXPECT_EQ(readFile(p3).size(), readFile(p0).size());
  }
}

// The writer's bytes against checked-in files: fixed samples of every track kind the
// writer carries, in each of its output modes, must give exactly the golden file (with the
// wall-clock creation times zeroed). The samples are built here, not by an encoder, so the
// goldens do not move with a library version. After a deliberate change to the layout,
// ORVA_UPDATE_GOLDENS=1 rewrites tests/media/golden/ from the writer (then review the diff).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ffmpeg_util.h"
#include "mp4_samples.h"
#include "orva/media/codec_ids.h"
#include "orva/media/mp4_writer.h"
#include "testsupport.h"

using namespace mediatest;

namespace {

using Bytes = std::vector<uint8_t>;

// Parameter sets of a Baseline 176x144 and a High 854x478 (cropped, 4:2:0) stream.
const Bytes kBaselineSps = {0x67, 0x42, 0xc0, 0x0b, 0xd9, 0x02, 0xc4, 0xec, 0x04, 0x40, 0x00,
                            0x00, 0x03, 0x00, 0x40, 0x00, 0x00, 0x0c, 0x83, 0xc5, 0x0a, 0x92};
const Bytes kBaselinePps = {0x68, 0xcb, 0x83, 0xcb, 0x20};
const Bytes kHighSps = {0x67, 0x64, 0x00, 0x1e, 0xac, 0xd9, 0x40, 0xd8, 0x3d, 0xe6, 0xac, 0x04, 0x40,
                        0x00, 0x00, 0x03, 0x00, 0x40, 0x00, 0x00, 0x0c, 0x83, 0xc5, 0x8b, 0x65, 0x80};
const Bytes kHighPps = {0x68, 0xeb, 0xe3, 0xcb, 0x22, 0xc0};

// Payload bytes that differ by sample (no start code can form: every byte is above 3).
Bytes filler(size_t n, uint32_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(4 + (seed * 31 + i * 7) % 250);
  return b;
}

void appendNal(Bytes &au, const Bytes &nal) {
  static const uint8_t start[4] = {0, 0, 0, 1};
  au.insert(au.end(), start, start + 4);
  au.insert(au.end(), nal.begin(), nal.end());
}

// A key frame (parameter sets and an IDR slice) every five pictures, else one P slice.
Bytes h264Frame(int i, const Bytes &sps, const Bytes &pps) {
  Bytes au;
  Bytes slice = filler(40 + size_t(i % 7) * 13, uint32_t(i));
  if (i % 5 == 0) {
    appendNal(au, sps);
    appendNal(au, pps);
    slice.insert(slice.begin(), 0x65);
  } else {
    slice.insert(slice.begin(), 0x41);
  }
  appendNal(au, slice);
  return au;
}

// A JPEG picture's markers as far as the writer reads them (SOI, a frame header, EOI).
Bytes jpegFrame(int i) {
  Bytes p = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x78, 0x00, 0xA0, 0x03,
             0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xFF, 0xDA};
  const Bytes scan = filler(60 + size_t(i % 4) * 9, uint32_t(i) + 100);
  p.insert(p.end(), scan.begin(), scan.end());
  p.push_back(0xFF);
  p.push_back(0xD9);
  return p;
}

enum class Video { H264Baseline, H264High, Mjpeg };
enum class Audio { None, Aac, Alaw, Ulaw };
enum class Mode { File, TempFile, TwoPass };

struct GoldenCase {
  const char *name;
  Video video;
  Audio audio;
  int32_t audioStart;  // ms after the first picture (negative: before it)
  uint32_t priming;    // AAC priming declared to the writer (ms)
  Mode mode;
};

const GoldenCase kCases[] = {
    {"h264_baseline", Video::H264Baseline, Audio::None, 0, 0, Mode::File},
    {"h264_high_aac", Video::H264High, Audio::Aac, 60, 0, Mode::File},
    {"h264_high_aac_primed", Video::H264High, Audio::Aac, -100, 128, Mode::File},
    {"h264_baseline_alaw", Video::H264Baseline, Audio::Alaw, 20, 0, Mode::TempFile},
    {"mjpeg_ulaw", Video::Mjpeg, Audio::Ulaw, 0, 0, Mode::TwoPass},
    {"h264_high_alaw_two_pass", Video::H264High, Audio::Alaw, 30, 0, Mode::TwoPass},
};

// Twelve pictures 40 ms apart from 5000 ms (one late by 40 ms, one early by 10 ms, so the
// time table has several runs) and the sound from audioStart, in arrival order.
std::vector<Sample> samplesOf(const GoldenCase &c) {
  std::vector<Sample> video, audio;
  uint32_t ts = 5000;
  for (int i = 0; i < 12; ++i) {
    Sample s;
    s.ts = ts + (i == 7 ? 40 : 0) - (i == 9 ? 10 : 0);
    s.key = i % 5 == 0;
    if (c.video == Video::Mjpeg) {
      s.codec = MEDIA_CODEC_MJPEG;
      s.data = jpegFrame(i);
      s.key = true;
    } else {
      s.codec = MEDIA_CODEC_H264;
      s.data = c.video == Video::H264High ? h264Frame(i, kHighSps, kHighPps) : h264Frame(i, kBaselineSps, kBaselinePps);
    }
    video.push_back(s);
    ts += 40;
  }
  const uint32_t end = video.back().ts;
  if (c.audio == Audio::Aac) {
    for (uint32_t a = uint32_t(int32_t(5000) + c.audioStart), i = 0; a < end; a += 128, ++i)
      audio.push_back(Sample{MEDIA_CODEC_AAC, a, filler(20 + i % 5, 200 + i), false});
  } else if (c.audio != Audio::None) {
    const int codec = c.audio == Audio::Alaw ? MEDIA_CODEC_G711A : MEDIA_CODEC_G711U;
    for (uint32_t a = uint32_t(int32_t(5000) + c.audioStart), i = 0; a < end; a += 20, ++i)
      audio.push_back(Sample{codec, a, filler(160, 300 + i), false});
  }
  std::vector<Sample> out;
  size_t a = 0;
  for (const Sample &v : video) {
    while (a < audio.size() && audio[a].ts < v.ts) out.push_back(audio[a++]);
    out.push_back(v);
  }
  while (a < audio.size()) out.push_back(audio[a++]);
  return out;
}

bool writePass(void *w, const GoldenCase &c, const std::vector<Sample> &samples) {
  if (c.priming && MP4Writer_SetAudioPriming(w, c.priming) != 0) return false;
  return writeAll(w, samples) == 0;
}

// The case's file as the writer makes it, wall clock zeroed; empty on a failure.
Bytes write(const GoldenCase &c) {
  const std::string path = tempPath(std::string("golden_") + c.name + ".mp4");
  const std::vector<Sample> samples = samplesOf(c);
  void *w = reinterpret_cast<void *>(uintptr_t(c.mode == Mode::TempFile  ? MP4_MODE_TEMP_FILE
                                               : c.mode == Mode::TwoPass ? MP4_MODE_DRY_RUN
                                                                         : MP4_MODE_FILE));
  if (MP4Writer_BeginWriting(path.c_str(), 0, &w) != 0) return {};
  if (!writePass(w, c, samples)) return {};
  if (MP4Writer_EndWriting(w) != 0) return {};
  if (c.mode == Mode::TwoPass) {
    if (MP4Writer_BeginWriting(path.c_str(), 0, &w) != 0) return {};
    if (!writePass(w, c, samples)) return {};
    if (MP4Writer_EndWriting(w) != 0) return {};
  }
  return withoutWallClock(readFile(path));
}

std::string goldenPath(const GoldenCase &c) { return orvatest::sourceDir() + "/tests/media/golden/" + c.name + ".mp4"; }

// Where two files part, for the failure message.
std::string firstDifference(const Bytes &a, const Bytes &b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at byte " +
         std::to_string(i);
}

TEST(Mp4Golden, EveryTrackKindAndModeWritesTheGoldenBytes) {
  const bool update = std::getenv("ORVA_UPDATE_GOLDENS") != nullptr;
  for (const GoldenCase &c : kCases) {
    const Bytes got = write(c);
    ASSERT_FALSE(got.empty()) << c.name << ": the writer refused the samples";
    if (update) {
      std::ofstream out(goldenPath(c), std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char *>(got.data()), std::streamsize(got.size()));
      ASSERT_TRUE(out.good()) << goldenPath(c);
      continue;
    }
    const Bytes want = readFile(goldenPath(c));
    ASSERT_FALSE(want.empty()) << goldenPath(c) << " is missing";
    EXPECT_TRUE(got == want) << c.name << ": " << firstDifference(got, want);
  }
}

// The goldens are what they claim: each names the tracks and sample entries of its case.
TEST(Mp4Golden, GoldensCarryTheirCasesTracks) {
  for (const GoldenCase &c : kCases) {
    const Bytes f = readFile(goldenPath(c));
    ASSERT_FALSE(f.empty()) << goldenPath(c);
    const auto boxes = walkBoxes(f);
    const std::string entry = "moov/trak/mdia/minf/stbl/stsd/";
    EXPECT_NE(findBox(boxes, entry + (c.video == Video::Mjpeg ? "jpeg" : "avc1")), nullptr) << c.name;
    const char *sound = c.audio == Audio::Aac ? "mp4a" : c.audio == Audio::Alaw ? "alaw" : "ulaw";
    EXPECT_EQ(findBox(boxes, entry + sound) != nullptr, c.audio != Audio::None) << c.name;
    const Box *tkhd = findBox(boxes, "moov/trak/tkhd");
    ASSERT_NE(tkhd, nullptr) << c.name;
    const uint32_t width = c.video == Video::Mjpeg ? 160 : c.video == Video::H264High ? 854 : 176;
    EXPECT_EQ(be32At(f, tkhd->body + 76), width << 16) << c.name;
  }
}

}  // namespace

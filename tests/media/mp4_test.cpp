#include <gtest/gtest.h>
#include <math.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ffmpeg_util.h"
#include "orva/media/codec_ids.h"
#include "orva/media/mp4_reader.h"
#include "orva/media/mp4_writer.h"
#include "testsupport.h"

using namespace mediatest;

namespace {

std::string tempPath(const std::string &name) { return orvatest::privateHome() + "/" + name; }

std::vector<int16_t> tone(size_t n, double hz = 440) {
  std::vector<int16_t> pcm(n);
  for (size_t i = 0; i < n; ++i) pcm[i] = int16_t(8000 * sin(2 * M_PI * hz * double(i) / 8000));
  return pcm;
}

struct Sample {
  int codec;
  uint32_t ts;
  std::vector<uint8_t> data;
  bool key;
};

// Video frames and AAC packets (128 ms apart, starting audioDelay after the video)
// merged in time order, as a recording receives them.
std::vector<Sample> merge(const std::vector<VideoFrame> &video, int videoCodec, bool withAudio,
                          uint32_t audioDelay = 100) {
  std::vector<Sample> out;
  std::vector<Sample> audio;
  if (withAudio && !video.empty()) {
    const uint32_t span = video.back().ts - video.front().ts + 40;
    const auto pkts = ffEncodeAacPackets(tone(size_t(span) * 8));
    uint32_t ts = video.front().ts + audioDelay;
    for (const auto &p : pkts) {
      if (ts >= video.back().ts) break;
      audio.push_back(Sample{MEDIA_CODEC_AAC, ts, p, false});
      ts += 128;
    }
  }
  size_t a = 0;
  for (const VideoFrame &f : video) {
    while (a < audio.size() && audio[a].ts < f.ts) out.push_back(audio[a++]);
    out.push_back(Sample{videoCodec, f.ts, f.data, f.key});
  }
  while (a < audio.size()) out.push_back(audio[a++]);
  return out;
}

int writeAll(void *w, const std::vector<Sample> &samples) {
  int worst = 0;
  for (const Sample &s : samples) {
    const int rc = MP4Writer_Write(unsigned(s.codec), s.ts, s.data.data(), uint32_t(s.data.size()), s.key, w);
    if (rc) worst = rc;
  }
  return worst;
}

void writeFile(const std::string &path, const std::vector<Sample> &samples) {
  void *w = nullptr;
  ASSERT_EQ(MP4Writer_BeginWriting(path.c_str(), 3, &w), 0);
  EXPECT_EQ(writeAll(w, samples), 0);
  EXPECT_EQ(MP4Writer_EndWriting(w), 0);
}

std::map<std::string, std::string> ffprobeStreams(const std::string &path, int *status, std::string *raw) {
  // One line per field; with -v error anything else in the output is an error message.
  *raw = runFfprobe("-v error -count_frames -show_entries "
                    "stream=index,codec_name,width,height,nb_frames,nb_read_frames,sample_rate,channels "
                    "-of default=nw=1 '" + path + "'",
                    status);
  std::map<std::string, std::string> kv;
  std::istringstream in(*raw);
  std::string line;
  int index = -1;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
      kv["error"] += line + "\n";
      continue;
    }
    const std::string k = line.substr(0, eq), v = line.substr(eq + 1);
    if (k == "index") index = std::stoi(v);
    kv[std::to_string(index) + "." + k] = v;
  }
  return kv;
}

struct StreamCase {
  const char *name;
  bool mjpeg;
  int width, height;
  bool high;
  bool audio;
  int frames;
};

class Mp4Streams : public ::testing::TestWithParam<StreamCase> {};

}  // namespace

// Files written from real encoder output are what libavformat, ffprobe and our reader
// say they are, and decode without error.
TEST_P(Mp4Streams, ReadBackByLibavformatFfprobeAndReader) {
  const StreamCase c = GetParam();
  std::vector<VideoFrame> frames;
  if (c.mjpeg) {
    frames = makeMjpeg(c.width, c.height, c.frames, 25, 5000);
  } else {
    H264Options o;
    o.width = c.width;
    o.height = c.height;
    o.frames = c.frames;
    o.gop = 10;
    o.high = c.high;
    frames = makeH264(o, 5000);
  }
  ASSERT_EQ(int(frames.size()), c.frames);
  const int vcodec = c.mjpeg ? MEDIA_CODEC_MJPEG : MEDIA_CODEC_H264;
  const auto samples = merge(frames, vcodec, c.audio);
  const std::string path = tempPath(std::string(c.name) + ".mp4");
  writeFile(path, samples);

  std::vector<int> keys;
  for (size_t i = 0; i < frames.size(); ++i)
    if (frames[i].key) keys.push_back(int(i));
  int audioCount = 0;
  for (const Sample &s : samples) audioCount += s.codec == MEDIA_CODEC_AAC;

  const ProbeResult p = probeFile(path);
  ASSERT_TRUE(p.opened) << p.error;
  ASSERT_TRUE(p.hasVideo);
  EXPECT_EQ(p.video.codec, c.mjpeg ? "mjpeg" : "h264");
  EXPECT_EQ(p.video.width, c.width);
  EXPECT_EQ(p.video.height, c.height);
  EXPECT_EQ(p.video.packets, c.frames);
  EXPECT_EQ(p.video.decoded, c.frames);
  EXPECT_EQ(p.video.decodeErrors, 0);
  if (c.mjpeg)
    EXPECT_EQ(p.video.keyPackets, c.frames);
  else
    EXPECT_EQ(p.video.keyIndexes, keys);
  EXPECT_NEAR(p.video.duration, c.frames * 0.040, 0.0015);
  EXPECT_EQ(p.hasAudio, c.audio);
  if (c.audio) {
    EXPECT_EQ(p.audio.codec, "aac");
    EXPECT_EQ(p.audio.sampleRate, 8000);
    EXPECT_EQ(p.audio.channels, 1);
    EXPECT_EQ(p.audio.packets, audioCount);
    EXPECT_EQ(p.audio.decoded, audioCount);
    EXPECT_EQ(p.audio.decodeErrors, 0);
    EXPECT_NEAR(p.audio.startTime, 0.100, 0.0015);  // in step with the video
  }

  int status = -1;
  std::string raw;
  auto kv = ffprobeStreams(path, &status, &raw);
  EXPECT_EQ(status, 0) << raw;
  EXPECT_EQ(kv.count("error"), 0u) << raw;
  EXPECT_EQ(kv["0.codec_name"], c.mjpeg ? "mjpeg" : "h264") << raw;
  EXPECT_EQ(kv["0.width"], std::to_string(c.width));
  EXPECT_EQ(kv["0.height"], std::to_string(c.height));
  EXPECT_EQ(kv["0.nb_frames"], std::to_string(c.frames));
  EXPECT_EQ(kv["0.nb_read_frames"], std::to_string(c.frames));
  if (c.audio) {
    EXPECT_EQ(kv["1.codec_name"], "aac");
    EXPECT_EQ(kv["1.sample_rate"], "8000");
    EXPECT_EQ(kv["1.nb_frames"], std::to_string(audioCount));
  }

  // Our reader: every sample back, in order, video first on equal times.
  void *r = nullptr;
  ASSERT_EQ(MP4Reader_BeginReading(path.c_str(), &r), 0);
  size_t v = 0, a = 0;
  std::vector<uint8_t> buf;
  uint32_t lastTime = 0;
  for (;;) {
    int codec = 0, key = -1, key2 = -1;
    uint32_t t = 0, size = 0;
    const int la = MP4Reader_LookAhead(&codec, &t, &key, &size, r);
    if (la == MP4_ERR_NO_MORE) break;
    ASSERT_EQ(la, 0);
    buf.assign(size, 0);
    uint32_t got = size;
    ASSERT_EQ(MP4Reader_Read(&codec, &t, buf.data(), &got, &key2, r), 0);
    EXPECT_EQ(got, size);
    EXPECT_EQ(key, key2);
    EXPECT_GE(t, lastTime);
    lastTime = t;
    if (codec == vcodec) {
      ASSERT_LT(v, frames.size());
      const auto want = c.mjpeg ? frames[v].data : normaliseAnnexB(frames[v].data);
      EXPECT_EQ(buf, want) << "video sample " << v;
      EXPECT_EQ(key != 0, frames[v].key) << v;
      EXPECT_EQ(t, frames[v].ts - frames[0].ts);
      ++v;
    } else {
      ASSERT_EQ(codec, MEDIA_CODEC_AAC);
      ++a;
    }
  }
  EXPECT_EQ(v, frames.size());
  EXPECT_EQ(int(a), audioCount);
  const uint8_t *dsi = nullptr;
  if (c.audio) {
    ASSERT_EQ(MP4ReaderGetAacDecDescr(MEDIA_CODEC_AAC, &dsi, r), 2);
    EXPECT_EQ(dsi[0], 0x15);
    EXPECT_EQ(dsi[1], 0x88);
  } else {
    EXPECT_EQ(MP4ReaderGetAacDecDescr(MEDIA_CODEC_AAC, &dsi, r), -1);
  }
  MP4Reader_EndReading(r);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Mp4Streams,
    ::testing::Values(StreamCase{"h264_720p", false, 1280, 720, false, false, 30},
                      StreamCase{"h264_720p_aac", false, 1280, 720, false, true, 30},
                      StreamCase{"h264_1080p_high_aac", false, 1920, 1080, true, true, 20},
                      StreamCase{"h264_1080p_high", false, 1920, 1080, true, false, 20},
                      StreamCase{"h264_odd_crop_high_aac", false, 854, 478, true, true, 20},
                      StreamCase{"mjpeg_aac", true, 640, 480, false, true, 20}),
    [](const ::testing::TestParamInfo<StreamCase> &i) { return std::string(i.param.name); });

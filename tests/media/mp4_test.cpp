// MP4 files from the writer as libavformat, ffprobe and our reader see them, their box
// layout, and bad input to the writer and the reader.
#include <gtest/gtest.h>
#include <math.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <sstream>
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

std::map<std::string, std::string> ffprobeStreams(const std::string &path, int *status, std::string *raw) {
  // One line per field; with -v error anything else in the output is an error message.
  *raw = runFfprobe(
      "-v error -count_frames -show_entries "
      "stream=index,codec_name,width,height,nb_frames,nb_read_frames,sample_rate,channels "
      "-of default=nw=1 '" +
          path + "'",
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

INSTANTIATE_TEST_SUITE_P(Files, Mp4Streams,
                         ::testing::Values(StreamCase{"h264_720p", false, 1280, 720, false, false, 30},
                                           StreamCase{"h264_720p_aac", false, 1280, 720, false, true, 30},
                                           StreamCase{"h264_1080p_high_aac", false, 1920, 1080, true, true, 20},
                                           StreamCase{"h264_1080p_high", false, 1920, 1080, true, false, 20},
                                           StreamCase{"h264_odd_crop_high_aac", false, 854, 478, true, true, 20},
                                           StreamCase{"mjpeg_aac", true, 640, 480, false, true, 20}),
                         [](const ::testing::TestParamInfo<StreamCase> &i) { return std::string(i.param.name); });

// The box layout of a recording: fixed file type, movie box at the end, track IDs from
// the codec ids, tables that cover every sample, sync samples at the key frames.
TEST(Mp4Layout, BoxesAndTables) {
  const auto frames = smallHigh();
  const auto samples = merge(frames, MEDIA_CODEC_H264, true, 60);
  const std::string path = tempPath("layout.mp4");
  writeFile(path, samples);
  const auto d = readFile(path);
  const uint8_t ftyp[28] = {0, 0, 0,   0x1C, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm', 0,   0,
                            0, 0, 'm', 'p',  '4', '1', 'a', 'v', 'c', '1', 'q', 't', ' ', ' '};
  ASSERT_GT(d.size(), 28u);
  EXPECT_EQ(std::vector<uint8_t>(d.begin(), d.begin() + 28), std::vector<uint8_t>(ftyp, ftyp + 28));
  const auto boxes = walkBoxes(d);
  std::vector<std::string> top;
  for (const Box &b : boxes)
    if (b.path.find('/') == std::string::npos) top.push_back(b.path);
  EXPECT_EQ(top, (std::vector<std::string>{"ftyp", "mdat", "moov"}));

  const Box *mvhd = findBox(boxes, "moov/mvhd");
  ASSERT_NE(mvhd, nullptr);
  EXPECT_EQ(mvhd->size + 8, 108u);
  EXPECT_EQ(be32At(d, mvhd->body + 12), 1000u);
  EXPECT_EQ(be32At(d, mvhd->body + 96), 113u);  // next track ID after 112

  int audioSamples = 0;
  for (const Sample &s : samples) audioSamples += s.codec == MEDIA_CODEC_AAC;
  struct TrackWant {
    uint32_t id;
    uint16_t volume;
    uint32_t width, height;
    uint32_t samples;
  };
  const TrackWant want[2] = {{1, 0, 854, 478, uint32_t(frames.size())}, {112, 0x0100, 0, 0, uint32_t(audioSamples)}};
  for (int t = 0; t < 2; ++t) {
    const Box *tkhd = findBox(boxes, "moov/trak/tkhd", t);
    ASSERT_NE(tkhd, nullptr);
    EXPECT_EQ(tkhd->size + 8, 92u);
    EXPECT_EQ(be32At(d, tkhd->body + 12), want[t].id);
    EXPECT_EQ(uint16_t(d[tkhd->body + 36] << 8 | d[tkhd->body + 37]), want[t].volume);
    EXPECT_EQ(be32At(d, tkhd->body + 76), want[t].width << 16);
    EXPECT_EQ(be32At(d, tkhd->body + 80), want[t].height << 16);
    const Box *stsz = findBox(boxes, "moov/trak/mdia/minf/stbl/stsz", t);
    const Box *stts = findBox(boxes, "moov/trak/mdia/minf/stbl/stts", t);
    ASSERT_TRUE(stsz && stts);
    EXPECT_EQ(be32At(d, stsz->body + 8), want[t].samples);
    uint32_t covered = 0;
    for (uint32_t e = 0; e < be32At(d, stts->body + 4); ++e) {
      covered += be32At(d, stts->body + 8 + e * 8);
      EXPECT_GT(be32At(d, stts->body + 12 + e * 8), 0u);  // no zero durations
    }
    EXPECT_EQ(covered, want[t].samples) << "track " << t;
  }
  // Sync samples are the key frames.
  const Box *stss = findBox(boxes, "moov/trak/mdia/minf/stbl/stss");
  ASSERT_NE(stss, nullptr);
  std::vector<uint32_t> sync, keys;
  for (uint32_t e = 0; e < be32At(d, stss->body + 4); ++e) sync.push_back(be32At(d, stss->body + 8 + e * 4));
  for (size_t i = 0; i < frames.size(); ++i)
    if (frames[i].key) keys.push_back(uint32_t(i + 1));
  EXPECT_EQ(sync, keys);
  // avcC of a High profile stream carries the chroma and bit depth fields.
  const Box *avcc = findBox(boxes, "moov/trak/mdia/minf/stbl/stsd/avc1");
  ASSERT_NE(avcc, nullptr);
  const size_t c = avcc->body + 78 + 8;  // the avcC body after the 86-byte entry
  EXPECT_EQ(d[c], 1);
  EXPECT_EQ(d[c + 1], 100);  // High profile
  EXPECT_EQ(d[c + 5], 0xE1);
  const size_t spsLen = size_t(d[c + 6] << 8 | d[c + 7]);
  const size_t ppsAt = c + 8 + spsLen;
  EXPECT_EQ(d[ppsAt], 1);
  const size_t ext = ppsAt + 3 + size_t(d[ppsAt + 1] << 8 | d[ppsAt + 2]);
  EXPECT_EQ(d[ext], 0xFD);  // 4:2:0
  EXPECT_EQ(d[ext + 1], 0xF8);
  // The AAC sample entry: 8000 Hz and the fixed decoder description.
  const Box *mp4a = findBox(boxes, "moov/trak/mdia/minf/stbl/stsd/mp4a");
  ASSERT_NE(mp4a, nullptr);
  EXPECT_EQ(be32At(d, mp4a->body + 24), 8000u << 16);
  EXPECT_EQ(be32At(d, mp4a->body + 28), 51u);
  const uint8_t esds[] = {0x00, 0x00, 0x00, 0x00, 0x03, 0x80, 0x80, 0x80, 0x22, 0x00, 0x00, 0x00, 0x04, 0x80, 0x80,
                          0x80, 0x14, 0x40, 0x15, 0x00, 0x01, 0x53, 0x00, 0x00, 0x38, 0x48, 0x00, 0x00, 0x37, 0x81,
                          0x05, 0x80, 0x80, 0x80, 0x02, 0x15, 0x88, 0x06, 0x80, 0x80, 0x80, 0x01, 0x02};
  EXPECT_EQ(std::vector<uint8_t>(d.begin() + long(mp4a->body + 36), d.begin() + long(mp4a->body + 79)),
            std::vector<uint8_t>(esds, esds + 43));
  // The audio track starts 60 ms after the video: an empty edit of 60 ms.
  const Box *elst = findBox(boxes, "moov/trak/edts/elst", 1);
  ASSERT_NE(elst, nullptr);
  EXPECT_EQ(be32At(d, elst->body + 4), 2u);
  EXPECT_EQ(be32At(d, elst->body + 8), 60u);
  EXPECT_EQ(be32At(d, elst->body + 12), 0xFFFFFFFFu);
}

// A key frame that arrives as separate NAL units (SPS, PPS, IDR at one time) and a P
// frame 40 ms later make two samples: the parameter sets go in front of the picture.
TEST(Mp4Layout, ParameterSetsJoinTheNextPicture) {
  const auto frames = smallHigh(2);
  ASSERT_TRUE(frames[0].key);
  const uint8_t *d = frames[0].data.data();
  std::vector<std::vector<uint8_t>> units;
  std::vector<size_t> starts;
  for (size_t i = 0; i + 3 < frames[0].data.size(); ++i)
    if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1) starts.push_back(i >= 1 && d[i - 1] == 0 ? i - 1 : i);
  starts.push_back(frames[0].data.size());
  for (size_t k = 0; k + 1 < starts.size(); ++k) units.emplace_back(d + starts[k], d + starts[k + 1]);
  ASSERT_GE(units.size(), 3u);
  const std::string path = tempPath("split.mp4");
  void *w = nullptr;
  ASSERT_EQ(MP4Writer_BeginWriting(path.c_str(), 3, &w), 0);
  size_t total = 0;
  for (const auto &u : units) {
    ASSERT_EQ(MP4Writer_Write(MEDIA_CODEC_H264, 0, u.data(), uint32_t(u.size()), 1, w), 0);
    total += normaliseAnnexB(u).size();
  }
  ASSERT_EQ(MP4Writer_Write(MEDIA_CODEC_H264, 40, frames[1].data.data(), uint32_t(frames[1].data.size()), 0, w), 0);
  ASSERT_EQ(MP4Writer_EndWriting(w), 0);
  const auto f = readFile(path);
  const auto boxes = walkBoxes(f);
  const Box *stsz = findBox(boxes, "moov/trak/mdia/minf/stbl/stsz");
  const Box *stts = findBox(boxes, "moov/trak/mdia/minf/stbl/stts");
  const Box *stss = findBox(boxes, "moov/trak/mdia/minf/stbl/stss");
  ASSERT_TRUE(stsz && stts && stss);
  EXPECT_EQ(be32At(f, stsz->body + 8), 2u);
  EXPECT_EQ(be32At(f, stsz->body + 12), uint32_t(total));
  EXPECT_EQ(be32At(f, stts->body + 4), 1u);
  EXPECT_EQ(be32At(f, stts->body + 8), 2u);
  EXPECT_EQ(be32At(f, stts->body + 12), 40u);
  EXPECT_EQ(be32At(f, stss->body + 4), 1u);
  EXPECT_EQ(be32At(f, stss->body + 8), 1u);
  const ProbeResult p = probeFile(path);
  EXPECT_EQ(p.video.decoded, 2);
  EXPECT_EQ(p.video.decodeErrors, 0);
}

TEST(Mp4Layout, EdgeCasesOfTheFirstSamples) {
  const auto frames = smallHigh(6);
  const auto aac = ffEncodeAacPackets(tone(8000));
  // Nothing accepted: file type and a movie box with its header only.
  {
    const std::string path = tempPath("empty.mp4");
    void *w = nullptr;
    ASSERT_EQ(MP4Writer_BeginWriting(path.c_str(), 3, &w), 0);
    EXPECT_EQ(MP4Writer_Write(MEDIA_CODEC_AAC, 0, aac[1].data(), uint32_t(aac[1].size()), 0, w), 0);
    ASSERT_EQ(MP4Writer_EndWriting(w), 0);
    const auto d = readFile(path);
    EXPECT_EQ(d.size(), 28u + 8 + 108);
    EXPECT_EQ(be32At(d, 28), 116u);
    MP4FileInfo info;
    EXPECT_EQ(MP4Reader_Probe(path.c_str(), &info), 0);
    EXPECT_EQ(info.duration_ms, 0u);
  }
  // Audio before the first video frame is dropped; a first audio sample in a codec the
  // file cannot carry is refused and leaves no audio track; G.711 is carried as "alaw".
  struct Case {
    const char *name;
    int codec;
    bool before;
    int expectRc;
    const char *ffCodec;
  };
  const Case cases[] = {{"before", MEDIA_CODEC_AAC, true, 0, nullptr},
                        {"adpcm", MEDIA_CODEC_IMA_ADPCM, false, MP4_ERR_FORMAT, nullptr},
                        {"pcm", MEDIA_CODEC_PCM16, false, MP4_ERR_FORMAT, nullptr},
                        {"alaw", MEDIA_CODEC_G711A, false, 0, "pcm_alaw"},
                        {"ulaw", MEDIA_CODEC_G711U, false, 0, "pcm_mulaw"}};
  for (const Case &c : cases) {
    const std::string path = tempPath(std::string("first_") + c.name + ".mp4");
    void *w = nullptr;
    ASSERT_EQ(MP4Writer_BeginWriting(path.c_str(), 3, &w), 0);
    const std::vector<uint8_t> audio = c.codec == MEDIA_CODEC_AAC ? aac[1] : std::vector<uint8_t>(160, 0xD5);
    if (c.before) {
      EXPECT_EQ(MP4Writer_Write(unsigned(c.codec), 700, audio.data(), 160, 0, w), 0);
    }
    for (size_t i = 0; i < frames.size(); ++i) {
      ASSERT_EQ(MP4Writer_Write(MEDIA_CODEC_H264, frames[i].ts, frames[i].data.data(), uint32_t(frames[i].data.size()),
                                frames[i].key, w),
                0);
      if (!c.before && i >= 1) {
        const int rc = MP4Writer_Write(unsigned(c.codec), frames[i].ts + 5, audio.data(), uint32_t(audio.size()), 0, w);
        EXPECT_EQ(rc, c.expectRc) << c.name;
      }
    }
    ASSERT_EQ(MP4Writer_EndWriting(w), 0);
    const ProbeResult p = probeFile(path);
    EXPECT_EQ(p.video.decoded, 6) << c.name;
    EXPECT_EQ(p.hasAudio, c.ffCodec != nullptr) << c.name;
    if (c.ffCodec) {
      EXPECT_EQ(p.audio.codec, c.ffCodec);
    }
    const auto boxes = walkBoxes(readFile(path));
    const auto d = readFile(path);
    EXPECT_EQ(be32At(d, findBox(boxes, "moov/mvhd")->body + 96), c.ffCodec ? uint32_t(c.codec + 1) : 2u) << c.name;
  }
}

// Sound that starts with encoder priming: the priming frame stays in the file and the edit
// list skips exactly that frame; a frame from before the first picture is held and kept as
// the one that primes the decoder when it lies just before the first frame that can start
// the track; one from further back is dropped.
TEST(Mp4Layout, PrimedSoundKeepsTheFrameThatPrimesTheDecoder) {
  const auto frames = smallHigh(12);  // 480 ms from ts 777
  const auto aac = ffEncodeAacPackets(tone(8000));
  struct Case {
    const char *name;
    int firstAudio;        // ms after the first picture of the first AAC frame (128 ms apart)
    bool beforeVideo;      // that frame arrives before the first picture
    uint32_t wantSamples;  // AAC samples in the file
    uint32_t wantEmpty;    // ms of the empty edit (0: none)
  } cases[] = {
      {"priming frame after the first picture", 40, false, 4, 168},
      {"priming frame just before it", -118, false, 5, 10},
      {"priming frame before the first picture arrived", -118, true, 5, 10},
      {"a frame more than one frame before", -177, false, 3, 207},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path =
        tempPath(std::string("primed") + std::to_string(c.firstAudio + 1000) + (c.beforeVideo ? "b" : "") + ".mp4");
    void *w = nullptr;
    ASSERT_EQ(MP4Writer_BeginWriting(path.c_str(), 3, &w), 0);
    ASSERT_EQ(MP4Writer_SetAudioPriming(w, 128), 0);
    std::vector<uint32_t> times;
    for (uint32_t t = uint32_t(777 + c.firstAudio); t < 777 + 480 - 40; t += 128) times.push_back(t);
    if (c.firstAudio == -177) times.erase(times.begin() + 1);  // a gap: not the frame before
    size_t a = 0;
    auto put = [&](size_t i) {
      return MP4Writer_Write(MEDIA_CODEC_AAC, times[i], aac[i].data(), uint32_t(aac[i].size()), 0, w);
    };
    if (c.beforeVideo) {
      ASSERT_EQ(put(a++), 0);
    }
    for (const VideoFrame &f : frames) {
      while (a < times.size() && times[a] < f.ts) ASSERT_EQ(put(a++), 0);
      ASSERT_EQ(MP4Writer_Write(MEDIA_CODEC_H264, f.ts, f.data.data(), uint32_t(f.data.size()), f.key, w), 0);
      if (f.ts == 777) {
        EXPECT_EQ(MP4Writer_SetAudioPriming(w, 128), 0) << "no sound yet";
      }
    }
    while (a < times.size()) ASSERT_EQ(put(a++), 0);
    EXPECT_EQ(MP4Writer_SetAudioPriming(w, 128), MP4_ERR_FORMAT) << "the sound has started";
    ASSERT_EQ(MP4Writer_EndWriting(w), 0);

    const auto d = readFile(path);
    const auto boxes = walkBoxes(d);
    const Box *stsz = findBox(boxes, "moov/trak/mdia/minf/stbl/stsz", 1);
    const Box *elst = findBox(boxes, "moov/trak/edts/elst", 1);
    const Box *tkhd = findBox(boxes, "moov/trak/tkhd", 1);
    const Box *mdhd = findBox(boxes, "moov/trak/mdia/mdhd", 1);
    ASSERT_TRUE(stsz && elst && tkhd && mdhd);
    const uint32_t n = be32At(d, stsz->body + 8);
    EXPECT_EQ(n, c.wantSamples);
    const uint32_t media = be32At(d, mdhd->body + 16);
    EXPECT_EQ(media, n * 128);
    const bool empty = c.wantEmpty != 0;
    ASSERT_EQ(be32At(d, elst->body + 4), empty ? 2u : 1u);
    size_t e = elst->body + 8;
    if (empty) {
      EXPECT_EQ(be32At(d, e), c.wantEmpty);
      EXPECT_EQ(be32At(d, e + 4), 0xFFFFFFFFu);
      e += 12;
    }
    EXPECT_EQ(be32At(d, e), media - 128) << "every frame after the priming";
    EXPECT_EQ(be32At(d, e + 4), 128u) << "presentation starts after the priming frame";
    EXPECT_EQ(be32At(d, tkhd->body + 20), c.wantEmpty + media - 128);
    const ProbeResult p = probeFile(path);
    EXPECT_EQ(p.audio.packets, int(n));
    EXPECT_EQ(p.audio.discarded, 1);
    EXPECT_EQ(p.audio.decodeErrors, 0);
    EXPECT_NEAR(p.audio.pcmStart, c.wantEmpty / 1000.0, 0.0015);
  }
}

// Bad frames get an error or are held back; they never crash the writer or spoil the file.
TEST(Mp4Robustness, MalformedFramesAreRefused) {
  const auto frames = smallHigh(4);
  std::vector<std::vector<uint8_t>> bad = {
      {},
      {0x65, 0x88, 0x84},                                // no start code
      {0, 0, 0, 1},                                      // start code only
      {0, 0, 1},                                         // short start code only
      {0, 0, 0, 1, 0x67, 0x64},                          // SPS cut short
      {0, 0, 0, 1, 0x67, 0x64, 0x00, 0x1f, 0xff, 0xff},  // SPS with runaway exp-Golomb codes
      {0, 0, 0, 1, 0x68},                                // PPS alone
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
  };
  std::vector<uint8_t> junk(3000);
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = uint8_t(i * 2654435761u >> 13);
  bad.push_back(junk);
  const std::string path = tempPath("bad.mp4");
  void *w = nullptr;
  ASSERT_EQ(MP4Writer_BeginWriting(path.c_str(), 3, &w), 0);
  EXPECT_EQ(MP4Writer_Write(MEDIA_CODEC_H264, 0, nullptr, 10, 1, w), MP4_ERR_FORMAT);
  EXPECT_EQ(MP4Writer_Write(2, 0, frames[0].data.data(), 10, 1, w), MP4_ERR_FORMAT);
  EXPECT_EQ(MP4Writer_Write(55, 0, frames[0].data.data(), 10, 1, w), MP4_ERR_FORMAT);
  for (const auto &b : bad) {
    const int rc = MP4Writer_Write(MEDIA_CODEC_H264, 0, b.data(), uint32_t(b.size()), 1, w);
    EXPECT_TRUE(rc == 0 || rc == MP4_ERR_FORMAT) << rc;
  }
  for (const VideoFrame &f : frames)
    ASSERT_EQ(MP4Writer_Write(MEDIA_CODEC_H264, f.ts, f.data.data(), uint32_t(f.data.size()), f.key, w), 0);
  // A different video codec in the same file is refused.
  EXPECT_EQ(MP4Writer_Write(MEDIA_CODEC_MJPEG, 9999, frames[0].data.data(), 100, 1, w), MP4_ERR_FORMAT);
  ASSERT_EQ(MP4Writer_EndWriting(w), 0);
  const ProbeResult p = probeFile(path);
  EXPECT_EQ(p.video.width, 854);
  EXPECT_GE(p.video.decoded, 4);

  // JPEG headers: truncated, lengths running off the end, no frame header.
  struct J {
    std::vector<uint8_t> data;
    int w, h;
  };
  const J jpegs[] = {
      {{0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0xE0, 0x02, 0x80}, 640, 480},
      {{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xC2, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x20}, 32, 16},
      {{0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01}, 0, 0},
      {{0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xFF}, 0, 0},
      {{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00}, 0, 0},
      {{0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02}, 0, 0},
      {{0x00, 0x11}, 0, 0},
      {{}, 0, 0},
  };
  for (const J &j : jpegs) {
    int wd = -1, ht = -1;
    extract_jpg_size(j.data.data(), uint32_t(j.data.size()), &wd, &ht);
    EXPECT_EQ(wd, j.w);
    EXPECT_EQ(ht, j.h);
  }
}

namespace {
// Writes the bits of a parameter set, exp-Golomb codes included.
struct BitWriter {
  std::vector<uint8_t> bytes;
  int used = 8;
  void bit(uint32_t b) {
    if (used == 8) {
      bytes.push_back(0);
      used = 0;
    }
    if (b) bytes.back() |= uint8_t(0x80 >> used);
    ++used;
  }
  void bits(int n, uint64_t v) {
    for (int i = n - 1; i >= 0; --i) bit(uint32_t(v >> i) & 1);
  }
  void ue(uint64_t v) {
    int len = 0;
    while ((v + 1) >> (len + 1)) ++len;
    bits(len, 0);
    bits(len + 1, v + 1);
  }
};
}  // namespace

TEST(Mp4Robustness, ParameterSetCroppingPastThePictureIsNotTaken) {
  // A 320x240 baseline parameter set whose left and right crops (2^31 each) add up to a
  // number 32 bits cannot hold: it describes no picture and must not name the track.
  BitWriter b;
  b.bits(8, 0x67);
  b.bits(8, 66);  // profile
  b.bits(8, 0);
  b.bits(8, 30);  // level
  b.ue(0);        // set id
  b.ue(0);        // log2 of the frame number range, less 4
  b.ue(2);        // picture order type
  b.ue(1);        // reference frames
  b.bit(0);
  b.ue(19);  // width in macroblocks, less 1
  b.ue(14);  // height in map units, less 1
  b.bit(1);  // frames only
  b.bit(1);
  b.bit(1);  // cropping follows
  b.ue(1ull << 31);
  b.ue(1ull << 31);
  b.ue(0);
  b.ue(0);
  b.bit(0);  // no usability information
  b.bit(1);  // stop bit
  std::vector<uint8_t> sps = {0, 0, 0, 1};
  sps.insert(sps.end(), b.bytes.begin(), b.bytes.end());

  const auto frames = smallHigh(4);
  const std::string path = tempPath("badcrop.mp4");
  void *w = nullptr;
  ASSERT_EQ(MP4Writer_BeginWriting(path.c_str(), 3, &w), 0);
  EXPECT_EQ(MP4Writer_Write(MEDIA_CODEC_H264, frames[0].ts, sps.data(), uint32_t(sps.size()), 1, w), 0);
  for (const VideoFrame &f : frames)
    ASSERT_EQ(MP4Writer_Write(MEDIA_CODEC_H264, f.ts, f.data.data(), uint32_t(f.data.size()), f.key, w), 0);
  ASSERT_EQ(MP4Writer_EndWriting(w), 0);
  const auto boxes = walkBoxes(readFile(path));
  const Box *tkhd = findBox(boxes, "moov/trak/tkhd");
  ASSERT_NE(tkhd, nullptr);
  const auto d = readFile(path);
  EXPECT_EQ(be32At(d, tkhd->body + 76), 854u << 16)
      << "the track takes the first parameter set that describes a picture";
}

// Damaged files: every cut and a spread of flipped bytes give an error or readable
// samples, never a crash or an overrun (the sanitizers watch this).
TEST(Mp4Robustness, ReaderSurvivesDamagedFiles) {
  const auto samples = merge(smallHigh(8), MEDIA_CODEC_H264, true, 30);
  const std::string good = tempPath("good.mp4");
  writeFile(good, samples);
  const auto orig = readFile(good);
  auto tryRead = [&](const std::vector<uint8_t> &bytes) {
    const std::string p = tempPath("damaged.mp4");
    FILE *f = fopen(p.c_str(), "wb");
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    MP4FileInfo info;
    MP4Reader_Probe(p.c_str(), &info);
    void *r = nullptr;
    if (MP4Reader_BeginReading(p.c_str(), &r) != 0) return;
    std::vector<uint8_t> buf(1 << 20);
    for (int i = 0; i < 1000; ++i) {
      int codec, key;
      uint32_t t, size = uint32_t(buf.size());
      const int rc = MP4Reader_Read(&codec, &t, buf.data(), &size, &key, r);
      if (rc == MP4_ERR_NO_MORE) break;
      if (rc == MP4_ERR_FORMAT && size > buf.size()) break;  // absurd size: stop
    }
    MP4Reader_SeekKeyFrame(100, r);
    MP4Reader_EndReading(r);
  };
  for (size_t cut = 0; cut < orig.size(); cut += std::max<size_t>(1, orig.size() / 97))
    tryRead(std::vector<uint8_t>(orig.begin(), orig.begin() + long(cut)));
  const size_t moovAt = orig.size() - findBox(walkBoxes(orig), "moov")->size - 8;
  for (size_t at = moovAt; at < orig.size(); at += 7) {
    for (uint8_t v : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x7F)}) {
      auto bytes = orig;
      bytes[at] = v;
      tryRead(bytes);
    }
  }
}

namespace {
void put32(std::vector<uint8_t> *v, uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v->push_back(uint8_t(x >> s));
}
std::vector<uint8_t> box(const char *type, const std::vector<uint8_t> &body) {
  std::vector<uint8_t> b;
  put32(&b, uint32_t(8 + body.size()));
  b.insert(b.end(), type, type + 4);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}
std::vector<uint8_t> words(std::initializer_list<uint32_t> ws) {
  std::vector<uint8_t> v;
  for (uint32_t w : ws) put32(&v, w);
  return v;
}
std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> v;
  for (const auto &p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}
}  // namespace

TEST(Mp4Robustness, SampleCountOfACommonSizeIsBoundedByTheFile) {
  // A file of a few hundred bytes whose tables claim 2^24 one-byte A-law samples in a
  // single chunk: only as many as the file can hold are listed.
  const auto stbl =
      box("stbl", join({box("stsd", join({words({0, 1}), box("alaw", std::vector<uint8_t>(28))})),
                        box("stts", words({0, 1, 1u << 24, 1})), box("stsc", words({0, 1, 1, 1u << 24, 1})),
                        box("stsz", words({0, 1, 1u << 24})), box("stco", words({0, 1, 0}))}));
  const auto mdhd = box("mdhd", words({0, 0, 0, 8000, 0, 0}));
  const auto trak = box("trak", box("mdia", join({mdhd, box("minf", stbl)})));
  const auto moov = box("moov", join({box("mvhd", words({0, 0, 0, 1000, 0})), trak}));
  const auto file = join({box("ftyp", words({0x69736F6D, 0})), moov});
  const std::string path = tempPath("claims.mp4");
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(file.data(), 1, file.size(), f);
  fclose(f);
  void *r = nullptr;
  ASSERT_EQ(MP4Reader_BeginReading(path.c_str(), &r), 0);
  size_t listed = 0;
  uint8_t byte;
  for (; listed <= file.size(); ++listed) {
    int codec, key;
    uint32_t t, size = 1;
    if (MP4Reader_Read(&codec, &t, &byte, &size, &key, r) == MP4_ERR_NO_MORE) break;
    EXPECT_EQ(codec, MEDIA_CODEC_G711A);
  }
  EXPECT_EQ(listed, file.size());
  MP4Reader_EndReading(r);
}

// Seeking lands on the last key frame at or before the time; the audio follows.
TEST(Mp4Reader, SeekToKeyFrames) {
  const auto frames = smallHigh(12);  // key frames at 0, 5, 10 (40 ms apart)
  const std::string path = tempPath("seek.mp4");
  writeFile(path, merge(frames, MEDIA_CODEC_H264, true, 20));
  void *r = nullptr;
  ASSERT_EQ(MP4Reader_BeginReading(path.c_str(), &r), 0);
  struct S {
    uint32_t to, reached;
  };
  for (const S s : {S{0, 0}, S{150, 0}, S{200, 200}, S{399, 200}, S{400, 400}, S{5000, 400}}) {
    EXPECT_EQ(MP4Reader_SeekKeyFrame(s.to, r), s.reached) << s.to;
    // The audio sample whose span holds that time may come first; then the key frame.
    std::vector<uint8_t> buf(1 << 20);
    for (;;) {
      int codec, key;
      uint32_t t, size;
      ASSERT_EQ(MP4Reader_LookAhead(&codec, &t, &key, &size, r), 0);
      if (codec == MEDIA_CODEC_H264) {
        EXPECT_EQ(key, 1);
        EXPECT_EQ(t, s.reached);
        break;
      }
      EXPECT_LE(t, s.reached);
      EXPECT_GT(t + 128, s.reached);
      size = uint32_t(buf.size());
      ASSERT_EQ(MP4Reader_Read(&codec, &t, buf.data(), &size, &key, r), 0);
    }
  }
  MP4FileInfo info;
  ASSERT_EQ(MP4Reader_GetFileInfo(&info, r), 0);
  EXPECT_EQ(info.file_size, readFile(path).size());
  EXPECT_EQ(info.duration_ms, 0u);
  MP4Reader_EndReading(r);
  ASSERT_EQ(MP4Reader_Probe(path.c_str(), &info), 0);
  EXPECT_GE(info.duration_ms, 480u);  // the video; the sound may run one frame longer
  EXPECT_LE(info.duration_ms, 480u + 20 + 128);
  EXPECT_GT(info.start_time, 1600000000u);
  EXPECT_EQ(MP4Reader_Probe(tempPath("nope.mp4").c_str(), &info), MP4_ERR_OPEN);
  EXPECT_EQ(GetMP4Reader()->SeekKeyFrame, &MP4Reader_SeekKeyFrame);
  EXPECT_EQ(GetMP4Writer()->Write, &MP4Writer_Write);
}

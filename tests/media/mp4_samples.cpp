/*
 * Builds time-ordered sample lists for the MP4 tests and feeds them to the writer. merge encodes
 * an AAC tone long enough to cover the video and interleaves its packets with the frames by
 * timestamp. writeAll then hands each sample to MP4Writer_Write in that order. writeFile wraps
 * this with begin and end calls in mode 3.
 */
#include "mp4_samples.h"

#include <gtest/gtest.h>
#include <math.h>

#include "orva/media/codec_ids.h"
#include "orva/media/mp4_writer.h"
#include "testsupport.h"

namespace mediatest {

std::string tempPath(const std::string &name) { return orvatest::privateHome() + "/" + name; }

std::vector<int16_t> tone(size_t n, double hz) {
  std::vector<int16_t> pcm(n);
  // Amplitude 8000 at 8000 Hz: at 440 Hz, sample 20 has phase 2π·1.1, giving about 4702.
  for (size_t i = 0; i < n; ++i) pcm[i] = int16_t(8000 * sin(2 * M_PI * hz * double(i) / 8000));
  return pcm;
}

std::vector<Sample> merge(const std::vector<VideoFrame> &video, int videoCodec, bool withAudio, uint32_t audioDelay) {
  std::vector<Sample> out;
  std::vector<Sample> audio;
  if (withAudio && !video.empty()) {
    // The last frame counts 40 ms, and 8 samples per ms follow: 10 frames 40 ms apart give 400 ms,
    // or 3200 samples.
    const uint32_t span = video.back().ts - video.front().ts + 40;
    const auto pkts = ffEncodeAacPackets(tone(size_t(span) * 8));
    uint32_t ts = video.front().ts + audioDelay;
    for (const auto &p : pkts) {
      // No packet is kept at or after the last picture's time, however many the encoder returned.
      if (ts >= video.back().ts) break;
      audio.push_back(Sample{MEDIA_CODEC_AAC, ts, p, false});
      ts += 128;
    }
  }
  // A packet goes ahead of a frame only when strictly earlier, so on equal times the frame comes
  // first.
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

std::vector<VideoFrame> smallHigh(int frames) {
  H264Options o;
  o.width = 854;
  o.height = 478;
  o.frames = frames;
  o.gop = 5;
  o.high = true;
  return makeH264(o, 777);
}

}  // namespace mediatest

#include <gtest/gtest.h>
#include <math.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ffmpeg_util.h"
#include "orva/media/aac_conv.h"
#include "orva/media/audio_codec.h"
#include "orva/media/codec_ids.h"
#include "orva/media/mp4_reader.h"
#include "orva/media/mp4_stream.h"
#include "orva/media/mp4_writer.h"
#include "orva/media/recorder.h"
#include "orva/video.h"
#include "recordfeed.h"
#include "testsupport.h"

using namespace mediatest;

namespace {

std::string tempPath(const std::string &name) { return orvatest::privateHome() + "/" + name; }

void expectGoodFile(const std::string &path, int frames, bool audio = true) {
  const ProbeResult p = probeFile(path);
  ASSERT_TRUE(p.opened) << path;
  EXPECT_EQ(p.video.packets, frames) << path;
  EXPECT_EQ(p.video.decoded, frames) << path;
  EXPECT_EQ(p.video.decodeErrors, 0) << path;
  ASSERT_FALSE(p.video.keyIndexes.empty());
  EXPECT_EQ(p.video.keyIndexes.front(), 0);
  EXPECT_EQ(p.hasAudio, audio) << path;
  if (audio) {
    EXPECT_EQ(p.audio.codec, "aac");
    EXPECT_GT(p.audio.packets, 0);
    EXPECT_EQ(p.audio.decoded, p.audio.packets - p.audio.discarded);
    EXPECT_LE(p.audio.discarded, 1) << "at most the frame that primes the decoder";
    EXPECT_EQ(p.audio.decodeErrors, 0);
  }
}

}  // namespace

TEST(Recorder, SlotsAndRefusals) {
  std::vector<void *> h;
  for (int i = 0; i < 4; ++i) {
    h.push_back(OrvaStartRecord(tempPath("slot" + std::to_string(i) + ".mp4").c_str()));
    ASSERT_NE(h.back(), nullptr) << i;
  }
  EXPECT_EQ(OrvaStartRecord(tempPath("slot4.mp4").c_str()), nullptr);  // a fifth
  ASSERT_EQ(OrvaStopRecord(h[1]), 0);
  EXPECT_EQ(OrvaStartRecord(tempPath("slot0.mp4").c_str()), nullptr);  // recorded by slot 0 now
  void *again = OrvaStartRecord(tempPath("slot5.mp4").c_str());
  EXPECT_NE(again, nullptr);
  EXPECT_EQ(OrvaStopRecord(again), 0);
  // Unknown or finished handles do nothing.
  int dummy = 0;
  orva_av_data d{};
  EXPECT_EQ(OrvaHandVideo(&dummy, &d), 0);
  EXPECT_EQ(OrvaHandAudio(h[1], &d), 0);
  EXPECT_EQ(OrvaStopRecord(h[1]), 0);
  EXPECT_EQ(OrvaStopRecord(nullptr), 0);
  for (int i : {0, 2, 3}) EXPECT_EQ(OrvaStopRecord(h[size_t(i)]), 0);
}

TEST(Recorder, NeverReplacesAFileAndReportsUnopenablePaths) {
  const std::string existing = tempPath("existing.mp4");
  FILE *f = fopen(existing.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("earlier recording", f);
  fclose(f);
  EXPECT_EQ(OrvaStartRecord(existing.c_str()), nullptr);
  EXPECT_EQ(readFile(existing).size(), 17u);
  EXPECT_EQ(OrvaStartRecord(tempPath("no/such/folder/x.mp4").c_str()), nullptr);
  EXPECT_EQ(OrvaStartRecord(""), nullptr);
  // The refusals left every slot free.
  std::vector<void *> h;
  for (int i = 0; i < 4; ++i) h.push_back(OrvaStartRecord(tempPath("free" + std::to_string(i) + ".mp4").c_str()));
  for (void *x : h) {
    EXPECT_NE(x, nullptr);
    OrvaStopRecord(x);
  }
}

// Recordings are camera media: every file the writer opens for writing is the owner's
// alone (0600) whatever the umask, also one it writes over.
TEST(Recorder, RecordingsAreTheOwnersAlone) {
  const mode_t before = umask(022);
  auto modeOf = [](const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
  };
  const std::string over = tempPath("over.mp4");
  FILE *f = fopen(over.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fclose(f);
  chmod(over.c_str(), 0644);
  struct Case {
    const char *what;
    std::string path;
    std::function<bool(const std::string &)> write;
  } cases[] = {
      {"a recording", tempPath("owner.mp4"),
       [](const std::string &p) {
         void *h = OrvaStartRecord(p.c_str());
         return h && OrvaStopRecord(h) == 0;
       }},
      {"a new file", tempPath("new.mp4"),
       [](const std::string &p) {
         void *h = c_open(p.c_str(), MP4_OPEN_CREATE_NEW);
         return h && c_ops.close(h) == 0;
       }},
      {"a file written over", over,
       [](const std::string &p) {
         void *h = c_open(p.c_str(), MP4_OPEN_WRITE);
         return h && c_ops.close(h) == 0;
       }},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(c.write(c.path)) << c.what;
    EXPECT_EQ(modeOf(c.path), 0600) << c.what;
  }
  umask(before);
}

// A recording with A-law sound: the sound becomes an AAC track that lasts as long as the
// video, plays in step with it and decodes back to the tone.
TEST(Recorder, VideoWithAlawSound) {
  const Feed feed = makeFeed(75, 1000000);
  const std::string path = tempPath("av.mp4");
  void *h = OrvaStartRecord(path.c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(feedAll(h, feed), 0);
  EXPECT_GT(OrvaRecordSize(h), 0);
  EXPECT_EQ(OrvaStopRecord(h), 0);
  expectGoodFile(path, 75);
  const ProbeResult p = probeFile(path);
  EXPECT_NEAR(p.video.duration, 3.0, 0.002);
  // Every sample of sound made it (the converter is flushed at the stop).
  EXPECT_NEAR(p.audio.startTime + p.audio.duration, 3.0, 0.3);
  EXPECT_GE(p.audio.packets, 75 * 2 * 160 / 1024);
}

namespace {

double rms(const std::vector<float> &pcm, size_t from, size_t n) {
  double sum = 0;
  for (size_t i = from; i < from + n && i < pcm.size(); ++i) sum += double(pcm[i]) * pcm[i];
  return n ? sqrt(sum / double(n)) : 0;
}

// ffprobe's view of a file: the container's duration and each stream's start and duration.
struct FfprobeTimes {
  double format = -1;
  std::map<std::string, std::pair<double, double>> streams;  // codec_type -> start, duration
};
FfprobeTimes ffprobeTimes(const std::string &path) {
  int status = -1;
  const std::string raw = runFfprobe(
      "-v error -show_entries stream=codec_type,start_time,duration:format=duration "
      "-of default=nw=1 '" +
          path + "'",
      &status);
  EXPECT_EQ(status, 0) << raw;
  FfprobeTimes t;
  std::istringstream in(raw);
  std::string line, type;
  int field = 0;  // within a stream: codec_type, start_time, duration; then the format's duration
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string k = line.substr(0, eq), v = line.substr(eq + 1);
    if (k == "codec_type") {
      type = v;
      field = 1;
    } else if (k == "start_time" && field == 1) {
      t.streams[type].first = atof(v.c_str());
      field = 2;
    } else if (k == "duration" && field == 2) {
      t.streams[type].second = atof(v.c_str());
      field = 0;
    } else if (k == "duration") {
      t.format = atof(v.c_str());
    }
  }
  return t;
}

}  // namespace

// The sound of a recording starts whole: the AAC encoder's first frame (its priming, which
// the decoder needs before the first sound) stays in the file and the edit list skips it,
// wherever the sound starts against the first picture. A steady tone decodes at full level
// from its first 64 ms on, at the time it was heard, and ffprobe and libavformat agree on
// the durations.
TEST(Recorder, SoundStartsWholeWhereverItBegins) {
  struct Case {
    const char *name;
    int soundAt;  // ms after the first picture (negative: before it)
  } cases[] = {
      {"with the first picture", 0}, {"10 ms after (the usual case)", 10},
      {"60 ms after", 60},           {"127 ms after", 127},
      {"300 ms after", 300},         {"60 ms before", -60},
      {"a second before", -1000},
  };
  const uint32_t v0 = 2000000;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    H264Options o;
    o.width = 320;
    o.height = 240;
    o.frames = 75;  // 3 s
    const auto video = makeH264(o, v0);
    const uint32_t s0 = uint32_t(int64_t(v0) + c.soundAt);
    const auto sound = makeAlawTone((3000 - c.soundAt) / 20, s0);
    const std::string path = tempPath(std::string("start") + std::to_string(c.soundAt + 5000) + ".mp4");
    void *h = OrvaStartRecord(path.c_str());
    ASSERT_NE(h, nullptr);
    // Arrival in time order: sound heard before the first picture comes first.
    size_t a = 0;
    for (const VideoFrame &f : video) {
      while (a < sound.size() && sound[a].ts <= f.ts) {
        orva_av_data d = frameOf(MEDIA_CODEC_G711A, sound[a++]);
        ASSERT_EQ(OrvaHandAudio(h, &d), 0);
      }
      orva_av_data d = frameOf(MEDIA_CODEC_H264, f);
      ASSERT_EQ(OrvaHandVideo(h, &d), 0);
    }
    for (; a < sound.size(); ++a) {
      orva_av_data d = frameOf(MEDIA_CODEC_G711A, sound[a]);
      ASSERT_EQ(OrvaHandAudio(h, &d), 0);
    }
    ASSERT_EQ(OrvaStopRecord(h), 0);
    expectGoodFile(path, 75);
    const ProbeResult p = probeFile(path);
    ASSERT_GE(p.audio.pcm.size(), 8000u);
    const double steady = rms(p.audio.pcm, 4000, 4096);
    EXPECT_NEAR(steady, 8000 / sqrt(2.0), 600);
    EXPECT_GT(rms(p.audio.pcm, 0, 512), 0.9 * steady) << "the first 64 ms are damaged";
    if (c.soundAt >= 0) {
      EXPECT_NEAR(p.audio.pcmStart, c.soundAt / 1000.0, 0.0015) << "in step with the picture";
    } else {  // from the first frame boundary of the sound at or after the first picture
      EXPECT_GE(p.audio.pcmStart, 0.0);
      EXPECT_LT(p.audio.pcmStart, 0.128);
      EXPECT_NEAR(fmod(p.audio.pcmStart * 1000 - c.soundAt, 128.0), 0.0, 1.5);
    }

    // Durations: the pictures last 3 s and the sound ends with them (its last frame padded
    // to 1024 samples); the movie lasts as long as the longer of the two, and ffprobe and
    // the library agree on every figure.
    const FfprobeTimes t = ffprobeTimes(path);
    ASSERT_EQ(t.streams.count("audio"), 1u);
    ASSERT_EQ(t.streams.count("video"), 1u);
    EXPECT_NEAR(t.format, p.duration, 0.0015);
    EXPECT_NEAR(t.streams.at("audio").first, p.audio.startTime, 0.0015);
    EXPECT_NEAR(t.streams.at("audio").second, p.audio.duration, 0.0015);
    EXPECT_NEAR(t.streams.at("video").second, p.video.duration, 0.0015);
    EXPECT_NEAR(p.video.duration, 3.0, 0.0015);
    EXPECT_NEAR(p.audio.startTime, p.audio.pcmStart, 0.0015);
    const double heard = 3.0 - std::max(p.audio.pcmStart, 0.0);
    const double decoded = double(p.audio.pcm.size()) / 8000;
    EXPECT_GE(decoded, heard - 0.0015) << "every sound heard while recording";
    EXPECT_LE(decoded, heard + 0.128 + 0.0015);
    EXPECT_NEAR(t.format, std::max(3.0, p.audio.pcmStart + decoded), 0.0015);
  }
}

// The conversion: an AAC frame per 1024 samples, times that follow the input clock
// (starting 1024 samples early for the encoder's priming frame), a clock restart on a
// jump, nothing for codecs it cannot take.
TEST(AacConversion, FramesTimesAndJumps) {
  AacConvCtx *c = AacConvBegin(8000, 1, 0);
  ASSERT_NE(c, nullptr);
  const uint8_t *dsi = nullptr;
  ASSERT_EQ(AacConvDecoderInfo(c, &dsi), 5);
  EXPECT_EQ(dsi[0], 0x15);
  EXPECT_EQ(dsi[1], 0x88);
  const auto tone = makeAlawTone(128, 50000);  // 128 x 160 samples = 20 frames
  std::vector<uint32_t> times;
  for (const VideoFrame &f : tone) {
    const uint8_t *p = f.data.data();
    int left = 160;
    uint32_t ts = f.ts;
    while (left > 0 || AacConvPending(c)) {
      const int n = AacConv(MEDIA_CODEC_G711A, &p, &left, &ts, c);
      ASSERT_GE(n, 0);
      if (n > 0) times.push_back(AacConvOutputTime(c));
      if (n == 0 && left == 0) break;
    }
    EXPECT_EQ(ts, f.ts + 20);
  }
  // The priming frame comes first; the last input frame stays in the encoder until the
  // flush.
  EXPECT_EQ(times.size(), 19u);
  for (size_t i = 0; i < times.size(); ++i) EXPECT_EQ(times[i], 50000 - 128 + 128 * i) << i;

  // 2 s ahead: the partial frame (256 samples) is dropped, the clock restarts there.
  uint32_t ts = 50000 + 128 * 20 + 2000;
  const auto more = makeAlawTone(64, ts);
  times.clear();
  for (const VideoFrame &f : more) {
    const uint8_t *p = f.data.data();
    int left = 160;
    uint32_t t = f.ts;
    while (left > 0) {
      const int n = AacConv(MEDIA_CODEC_G711A, &p, &left, &t, c);
      if (n > 0) times.push_back(AacConvOutputTime(c));
    }
  }
  int n;
  while ((n = AacConv(MEDIA_CODEC_G711A, nullptr, nullptr, nullptr, c)) > 0) times.push_back(AacConvOutputTime(c));
  EXPECT_EQ(n, 0);
  ASSERT_GE(times.size(), 10u);
  // The last frames come from the restarted clock, 128 ms apart.
  EXPECT_EQ(times.back() - times[times.size() - 2], 128u);
  EXPECT_GE(times.back(), ts);
  EXPECT_LE(times.back(), ts + 64 * 20);

  // IMA ADPCM cannot be converted: nothing taken.
  const uint8_t adpcm[8] = {};
  const uint8_t *p = adpcm;
  int left = 8;
  uint32_t t = 0;
  EXPECT_EQ(AacConv(MEDIA_CODEC_IMA_ADPCM, &p, &left, &t, c), -1);
  EXPECT_EQ(left, 8);
  AacConvEnd(c);
  EXPECT_EQ(AacConvBegin(8000, 1, 7), nullptr);
}

// IMA ADPCM sound in a recording writes nothing and returns at once.
TEST(Recorder, UnconvertibleSoundIsSkipped) {
  const Feed feed = makeFeed(20, 0);
  const std::string path = tempPath("adpcm.mp4");
  void *h = OrvaStartRecord(path.c_str());
  ASSERT_NE(h, nullptr);
  for (size_t i = 0; i < feed.video.size(); ++i) {
    orva_av_data v = frameOf(MEDIA_CODEC_H264, feed.video[i]);
    ASSERT_EQ(OrvaHandVideo(h, &v), 0);
    VideoFrame a{std::vector<uint8_t>(80, 0x11), false, feed.video[i].ts + 5};
    orva_av_data d = frameOf(MEDIA_CODEC_IMA_ADPCM, a);
    ASSERT_EQ(OrvaHandAudio(h, &d), 0);
  }
  ASSERT_EQ(OrvaStopRecord(h), 0);
  expectGoodFile(path, 20, false);
}

// Four recordings at once from four threads, each with its own sound thread, and slot
// churn from more threads than there are slots: every file that opened is complete.
TEST(Recorder, FourSlotsFromFourThreads) {
  const Feed feed = makeFeed(40, 0);
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      const std::string path = tempPath("par" + std::to_string(t) + ".mp4");
      void *h = OrvaStartRecord(path.c_str());
      if (!h) {
        ++failures;
        return;
      }
      std::thread audio([&] {
        for (const VideoFrame &a : feed.audio) {
          orva_av_data d = frameOf(MEDIA_CODEC_G711A, a);
          if (OrvaHandAudio(h, &d)) ++failures;
        }
      });
      for (const VideoFrame &v : feed.video) {
        orva_av_data d = frameOf(MEDIA_CODEC_H264, v);
        if (OrvaHandVideo(h, &d)) ++failures;
      }
      audio.join();
      if (OrvaStopRecord(h)) ++failures;
    });
  }
  for (auto &th : threads) th.join();
  EXPECT_EQ(failures, 0);
  for (int t = 0; t < 4; ++t) expectGoodFile(tempPath("par" + std::to_string(t) + ".mp4"), 40);

  // Eight threads compete for four slots.
  threads.clear();
  std::atomic<int> opened{0};
  std::vector<std::string> made[8];
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 6; ++i) {
        const std::string path = tempPath("churn" + std::to_string(t) + "_" + std::to_string(i) + ".mp4");
        void *h = OrvaStartRecord(path.c_str());
        if (!h) continue;
        ++opened;
        feedAll(h, feed, 0, 10);
        if (OrvaStopRecord(h) == 0) made[t].push_back(path);
      }
    });
  }
  for (auto &th : threads) th.join();
  EXPECT_GE(opened.load(), 4);
  for (auto &list : made)
    for (const std::string &p : list) expectGoodFile(p, 10);
}

// Segments by size, the way the live view splits: at a key frame past the limit the file
// is finished and the next one opens with that key frame.
TEST(Recorder, SplitsBySizeAtKeyFrames) {
  const Feed feed = makeFeed(120, 3000, 10);
  const int64_t limit = 60 * 1024;
  std::vector<std::string> files;
  std::vector<int> counts;
  void *h = nullptr;
  size_t a = 0;
  for (size_t i = 0; i < feed.video.size(); ++i) {
    const VideoFrame &v = feed.video[i];
    if (v.key && h && OrvaRecordSize(h) >= limit) {
      ASSERT_EQ(OrvaStopRecord(h), 0);
      h = nullptr;
    }
    if (v.key && !h) {
      files.push_back(tempPath("seg" + std::to_string(files.size()) + ".mp4"));
      counts.push_back(0);
      h = OrvaStartRecord(files.back().c_str());
      ASSERT_NE(h, nullptr);
    }
    while (a < feed.audio.size() && feed.audio[a].ts < v.ts) {
      orva_av_data d = frameOf(MEDIA_CODEC_G711A, feed.audio[a++]);
      if (h) {
        ASSERT_EQ(OrvaHandAudio(h, &d), 0);
      }
    }
    orva_av_data d = frameOf(MEDIA_CODEC_H264, v);
    ASSERT_EQ(OrvaHandVideo(h, &d), 0);
    ++counts.back();
  }
  ASSERT_EQ(OrvaStopRecord(h), 0);
  ASSERT_GE(files.size(), 3u);
  int total = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    expectGoodFile(files[i], counts[i]);
    total += counts[i];
  }
  EXPECT_EQ(total, 120);
}

// Device clocks that step back or jump: every frame is kept, durations stay those of
// the frames, and the file plays.
TEST(Recorder, TimestampsThatGoBackOrJump) {
  Feed feed = makeFeed(80, 100000);
  auto shift = [](std::vector<VideoFrame> &v, uint32_t from, int64_t by) {
    for (VideoFrame &f : v)
      if (f.ts >= from) f.ts = uint32_t(int64_t(f.ts) + by);
  };
  // Back 3 s after 0.8 s, then 1 hour ahead after 2.0 s (same for sound).
  const uint32_t t1 = 100000 + 800, t2 = 100000 + 2000;
  shift(feed.video, t2, 3600000);
  shift(feed.audio, t2, 3600000);
  shift(feed.video, t1, -3000);
  shift(feed.audio, t1, -3000);
  const std::string path = tempPath("clock.mp4");
  void *h = OrvaStartRecord(path.c_str());
  ASSERT_NE(h, nullptr);
  // Feed in arrival order (the original order), not time order.
  size_t a = 0;
  for (size_t i = 0; i < feed.video.size(); ++i) {
    for (int k = 0; k < 2 && a < feed.audio.size(); ++k) {
      orva_av_data d = frameOf(MEDIA_CODEC_G711A, feed.audio[a++]);
      ASSERT_EQ(OrvaHandAudio(h, &d), 0);
    }
    orva_av_data d = frameOf(MEDIA_CODEC_H264, feed.video[i]);
    ASSERT_EQ(OrvaHandVideo(h, &d), 0);
  }
  ASSERT_EQ(OrvaStopRecord(h), 0);
  expectGoodFile(path, 80);
  const ProbeResult p = probeFile(path);
  EXPECT_NEAR(p.video.duration, 80 * 0.040, 0.002);
  EXPECT_LT(p.duration, 4.0);
  EXPECT_GT(p.audio.duration, 2.0);
}

// A disk that fills up (a file size limit here): the recording ends with an error at
// once instead of hanging, and the file keeps what reached the disk, playable.
TEST(Recorder, DiskFullEndsTheRecordingWithAnError) {
  const Feed feed = makeFeed(150, 0, 25, 640, 360);
  const std::string path = tempPath("full.mp4");
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  signal(SIGXFSZ, SIG_IGN);
  const rlim_t limit = 200 * 1024;
  struct rlimit lim = old;
  lim.rlim_cur = limit;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
  void *h = OrvaStartRecord(path.c_str());
  ASSERT_NE(h, nullptr);
  int firstError = -1;
  for (size_t i = 0; i < feed.video.size(); ++i) {
    const int rc = feedAll(h, feed, i, i + 1);
    if (rc) {
      EXPECT_EQ(rc, MP4_ERR_WRITE);
      if (firstError < 0) firstError = int(i);
    }
  }
  const int stop = OrvaStopRecord(h);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
  ASSERT_GE(firstError, 0) << "the limit was never reached";
  EXPECT_EQ(stop, MP4_ERR_WRITE);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_LE(st.st_size, off_t(limit));
  const ProbeResult p = probeFile(path);
  ASSERT_TRUE(p.opened) << "the file was not completed";
  EXPECT_GT(p.video.packets, 10);
  EXPECT_LT(p.video.packets, firstError + 1);
  EXPECT_EQ(p.video.decoded, p.video.packets);
  EXPECT_EQ(p.video.decodeErrors, 0);
  // The slot is free again.
  void *next = OrvaStartRecord(tempPath("after.mp4").c_str());
  EXPECT_NE(next, nullptr);
  OrvaStopRecord(next);
}

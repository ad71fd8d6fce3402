// The device session end to end against the simulated camera and recorder of orva-sim:
// LAN login, live H.264 that FFmpeg decodes, A-law sound, talkback checked by the camera,
// a four-channel recorder, the camera's faults, and the whole cycle a hundred times.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/sha.h>
}

#include "camworld.h"
#include "orva/config.h"
#include "orva/device_api.h"
#include "orva/protocol_constants.h"
#include "h264check.h"
#include "simprocess.h"
#include "testsupport.h"

using namespace std::chrono_literals;

namespace {

using namespace orvatest::camworld;  // kCam, kNvr, their ports, kHost, kUser, kPass

using orvatest::countEntries;

// Decodes G.711 A-law; the number of samples that came out.
long decodeAlaw(const orva_av_data *f) {
  const AVCodec *c = avcodec_find_decoder(AV_CODEC_ID_PCM_ALAW);
  AVCodecContext *ctx = avcodec_alloc_context3(c);
  ctx->sample_rate = 8000;
  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  av_channel_layout_copy(&ctx->ch_layout, &mono);
  long samples = -1;
  AVPacket *pkt = av_packet_alloc();
  AVFrame *frame = av_frame_alloc();
  if (avcodec_open2(ctx, c, nullptr) == 0) {
    pkt->data = f->data;
    pkt->size = int(f->len);
    if (avcodec_send_packet(ctx, pkt) == 0 && avcodec_receive_frame(ctx, frame) == 0) samples = frame->nb_samples;
  }
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&ctx);
  return samples;
}

std::string sha1Hex(const std::vector<uint8_t> &data) {
  struct AVSHA *sha = av_sha_alloc();
  av_sha_init(sha, 160);
  av_sha_update(sha, data.data(), unsigned(data.size()));
  uint8_t d[20];
  av_sha_final(sha, d);
  av_free(sha);
  static const char *hex = "0123456789abcdef";
  std::string s;
  for (uint8_t b : d) {
    s += hex[b >> 4];
    s += hex[b & 15];
  }
  return s;
}

struct Lost {
  std::mutex mu;
  std::condition_variable cv;
  int count = 0;
  static void on(void *u) {
    auto *l = static_cast<Lost *>(u);
    std::lock_guard<std::mutex> g(l->mu);
    l->count++;
    l->cv.notify_all();
  }
  bool wait() {
    std::unique_lock<std::mutex> g(mu);
    return cv.wait_for(g, orvatest::kHang, [&] { return count > 0; });
  }
};

std::unique_ptr<orvatest::SimProcess> startSim(std::vector<std::string> extra = {}) {
  orvatest::camworld::Options w;
  w.camera.fps = 100;
  w.extra = std::move(extra);
  auto sim = std::make_unique<orvatest::SimProcess>(orvatest::camworld::options(w));
  EXPECT_TRUE(sim->start()) << sim->error() << "\n" << sim->output();
  return sim;
}

class SimSession : public ::testing::Test {
 protected:
  void SetUp() override {
    sim = startSim();
    ASSERT_TRUE(sim->running());
    ASSERT_EQ(COrvaLIB_OrvaVideoInit(), 0);
  }
  void TearDown() override {
    if (v) COrvaClean(v);
    v = nullptr;
    COrvaLIB_OrvaVideoUnInit();
    orva_config("session.hb_interval_ms", nullptr);
  }

  orvavideo *login(const char *id, unsigned short port, uint32_t reply_timeout_us = orvatest::kHangUs) {
    orvavideo_callback cb{&Lost::on, nullptr};
    v = COrvaLocalInit(&lost, id, kUser, kPass, &cb, 0, reply_timeout_us);
    EXPECT_NE(v, nullptr);
    EXPECT_EQ(COrvaStartLocalConn(v, kHost, port), 0);
    return v;
  }

  // Reads n video frames (bounded wait), decoding each channel's stream on its own.
  bool readVideo(int n, std::map<int, H264Check> *decoders, std::chrono::milliseconds bound = orvatest::kHang) {
    auto until = std::chrono::steady_clock::now() + bound;
    int got = 0;
    while (got < n && std::chrono::steady_clock::now() < until) {
      orva_av_data *f = COrvaReadVideo_V2(v);
      if (!f) {
        std::this_thread::sleep_for(2ms);
        continue;
      }
      bool ok = (*decoders)[f->channel].feed(f);
      COrvaDestroyAVData_v2(f);
      if (!ok) return false;
      ++got;
    }
    return got == n;
  }

  std::vector<orva_av_data *> readAudio(int n) {
    std::vector<orva_av_data *> out;
    auto until = std::chrono::steady_clock::now() + orvatest::kHang;
    while (int(out.size()) < n && std::chrono::steady_clock::now() < until) {
      if (orva_av_data *f = COrvaReadAudio_v2(v))
        out.push_back(f);
      else
        std::this_thread::sleep_for(2ms);
    }
    return out;
  }

  orvatest::SimReply stats(const char *id) { return sim->call("camera.stats", std::string("{\"id\":\"") + id + "\"}"); }

  // Talkback: n packets of 320 bytes, then waits until the camera took them all.
  void talk(int n, const char *id) {
    orva_starttalkback_rsp tb;
    ASSERT_EQ(COrvaStartTalkback(v, 0, &tb), 0);
    std::vector<uint8_t> all;
    for (int i = 0; i < n; ++i) {
      std::vector<uint8_t> pkt(320);
      for (size_t j = 0; j < pkt.size(); ++j) pkt[j] = uint8_t((i * 31 + j * 7) ^ (j >> 3));
      ASSERT_EQ(OrvaWriteData(v, pkt.data(), int(pkt.size()), 1, 101, 1, 0, uint32_t(i * 40), 0, 0), 1);
      all.insert(all.end(), pkt.begin(), pkt.end());
    }
    auto until = std::chrono::steady_clock::now() + orvatest::kHang;
    while (stats(id).num("talk.packets") < n && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(5ms);
    auto st = stats(id);
    EXPECT_EQ(st.num("talk.packets"), n);
    EXPECT_EQ(st.num("talk.bad"), 0);
    EXPECT_EQ(st.num("talk.bytes"), double(all.size()));
    EXPECT_EQ(st.str("talk.sha1"), sha1Hex(all));
    ASSERT_EQ(COrvaStopTalkback(v, 0), 0);
    ASSERT_TRUE(sim->call("camera.talkback.reset", std::string("{\"id\":\"") + id + "\"}").ok);
  }

  std::unique_ptr<orvatest::SimProcess> sim;
  orvavideo *v = nullptr;
  Lost lost;
};

TEST_F(SimSession, LiveViewSoundAndTalkback) {
  login(kCam, kCamPort);
  orva_startvideo_rsp sv;
  ASSERT_EQ(COrvaStartVideo(v, 1, 3, 50, 0, &sv), 0);
  EXPECT_TRUE(sv.has_value);
  std::map<int, H264Check> dec;
  ASSERT_TRUE(readVideo(300, &dec));
  ASSERT_EQ(dec.size(), 1u);
  EXPECT_EQ(dec.begin()->first, 1);
  EXPECT_GE(dec[1].pictures, 299);  // the decoder may hold the last one back
  EXPECT_EQ(dec[1].width, 320);
  EXPECT_EQ(dec[1].height, 240);

  ASSERT_EQ(COrvaStartAudio(v, 0, 0), 0);
  auto audio = readAudio(10);
  ASSERT_EQ(audio.size(), 10u);
  for (auto *a : audio) {
    EXPECT_EQ(a->codec_id, 101);
    EXPECT_EQ(decodeAlaw(a), long(a->len));  // one sample per byte
    COrvaDestroyAVData_v2(a);
  }
  ASSERT_EQ(COrvaStopAudio(v, 0), 0);
  talk(25, kCam);

  EXPECT_EQ(COrvaPtzCtrl(v, 0, 103, 0, 0), 0);
  EXPECT_EQ(stats(kCam).num("ptz.ptz_cmd"), 103);
  ASSERT_EQ(COrvaStopVideo(v, 1), 0);
  orva_conn_state st;
  ASSERT_EQ(COrvaGetConnQuality(v, &st), 0);
  EXPECT_EQ(st.conn_type, 4u);
  EXPECT_GT(st.bytes_recv, 0u);
  COrvaClean(v);
  v = nullptr;
  EXPECT_EQ(lost.count, 0);
}

TEST_F(SimSession, RecorderStreamsFourChannelsThatDecodeApart) {
  login(kNvr, kNvrPort);
  const int32_t chans[4] = {1, 2, 3, 4};
  ASSERT_EQ(COrvaSetChan(v, 0, 4, chans), 0);
  orva_startvideo_rsp sv;
  ASSERT_EQ(COrvaStartVideo(v, 0, 3, 50, 0, &sv), 0);
  std::map<int, H264Check> dec;
  ASSERT_TRUE(readVideo(160, &dec));
  ASSERT_EQ(dec.size(), 4u);
  for (int c = 1; c <= 4; ++c) {
    EXPECT_GE(dec[c].pictures, 30) << c;
    EXPECT_EQ(dec[c].width, 160) << c;
  }
  // Two channels only.
  const int32_t two[2] = {2, 4};
  ASSERT_EQ(COrvaStopVideo(v, 0), 0);
  ASSERT_EQ(COrvaSetChan(v, 0, 2, two), 0);
  ASSERT_EQ(COrvaStartVideo(v, 0, 3, 50, 0, &sv), 0);
  std::map<int, H264Check> dec2;
  ASSERT_TRUE(readVideo(40, &dec2));
  EXPECT_EQ(dec2.size(), 2u);
  EXPECT_EQ(dec2.count(2) + dec2.count(4), 2u);
}

TEST_F(SimSession, FragmentedEncipheredMediaDecodes) {
  ASSERT_TRUE(sim->call("camera.set", std::string("{\"id\":\"") + kCam + "\",\"frag\":700,\"enc\":1}").ok);
  login(kCam, kCamPort);
  orva_startvideo_rsp sv;
  ASSERT_EQ(COrvaStartVideo(v, 1, 3, 50, 0, &sv), 0);
  std::map<int, H264Check> dec;
  ASSERT_TRUE(readVideo(60, &dec));
  EXPECT_GE(dec[1].pictures, 59);
  ASSERT_EQ(COrvaStartAudio(v, 0, 0), 0);
  auto audio = readAudio(3);
  ASSERT_EQ(audio.size(), 3u);
  for (auto *a : audio) {
    EXPECT_EQ(decodeAlaw(a), 320);
    COrvaDestroyAVData_v2(a);
  }
}

TEST_F(SimSession, AFullQueueRecoversAtTheNextKeyFrame) {
  login(kCam, kCamPort);
  orva_startvideo_rsp sv;
  ASSERT_EQ(COrvaStartVideo(v, 1, 3, 50, 0, &sv), 0);
  // Read nothing until the camera sent far more than the 64 queue slots.
  auto until = std::chrono::steady_clock::now() + orvatest::kHang;
  while (stats(kCam).num("frames") < 200 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
  std::map<int, H264Check> dec;
  ASSERT_TRUE(readVideo(150, &dec));  // the queued frames, a gap, then a key frame onwards
  EXPECT_GE(dec[1].pictures, 149);
}

TEST_F(SimSession, CommandResults) {
  login(kCam, kCamPort, 500000);
  const std::string id = std::string("\"id\":\"") + kCam + "\"";
  orva_setvideo_rsp rsp;
  ASSERT_EQ(COrvaSetVideo(v, 0, 65, &rsp), 0);
  EXPECT_EQ(rsp.value, 65u);
  ASSERT_TRUE(sim->call("camera.fault", "{" + id + ",\"fault\":\"cmd-code\",\"code\":5,\"method\":\"SetVideo\"}").ok);
  EXPECT_EQ(COrvaSetVideo(v, 0, 40, &rsp), 5);
  EXPECT_FALSE(rsp.has_value);
  ASSERT_TRUE(sim->call("camera.fault", "{" + id + ",\"fault\":\"cmd-empty\",\"method\":\"StartTalkback\"}").ok);
  orva_starttalkback_rsp tb;
  EXPECT_EQ(COrvaStartTalkback(v, 0, &tb), -1);  // an answer without its required value
  ASSERT_TRUE(sim->call("camera.fault", "{" + id + ",\"fault\":\"cmd-silent\"}").ok);
  EXPECT_EQ(COrvaStopVideo(v, 0), 3001);
  ASSERT_TRUE(sim->call("camera.fault", "{" + id + ",\"fault\":\"cmd-answer\"}").ok);

  // Two threads at once get their own answers (the camera echoes the quality).
  auto worker = [this](uint32_t q) {
    for (int i = 0; i < 20; ++i) {
      orva_setvideo_rsp r;
      if (COrvaSetVideo(v, 0, q, &r) != 0 || r.value != q) return false;
    }
    return true;
  };
  auto a = std::async(std::launch::async, worker, 30u);
  auto b = std::async(std::launch::async, worker, 70u);
  EXPECT_TRUE(a.get());
  EXPECT_TRUE(b.get());
}

TEST_F(SimSession, CleanDuringAWaitEndsItWith3001) {
  login(kCam, kCamPort, 600000000);
  ASSERT_TRUE(sim->call("camera.fault", std::string("{\"id\":\"") + kCam + "\",\"fault\":\"cmd-silent\"}").ok);
  auto r = std::async(std::launch::async, [this] { return COrvaStopVideo(v, 1); });
  auto until = std::chrono::steady_clock::now() + orvatest::kHang;
  while (stats(kCam).num("commands.StopVideo") < 1 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(5ms);
  COrvaClean(v);
  ASSERT_EQ(r.wait_for(orvatest::kHang), std::future_status::ready);
  EXPECT_EQ(r.get(), 3001);
  v = nullptr;
}

TEST_F(SimSession, SilentHeartbeatsGiveExactlyOneLossReport) {
  orva_config("session.hb_interval_ms", "100");
  ASSERT_TRUE(sim->call("camera.fault", std::string("{\"id\":\"") + kCam + "\",\"fault\":\"hb-silent\"}").ok);
  login(kCam, kCamPort);
  ASSERT_TRUE(lost.wait());
  COrvaClean(v);
  v = nullptr;
  EXPECT_EQ(lost.count, 1);
}

TEST_F(SimSession, AnsweredHeartbeatsKeepTheSession) {
  // Four unanswered beats end a session: at 300 ms a loaded machine (sanitizers, tests in
  // parallel) must stall 1.2 s to end it, while an answer that clears nothing still ends it
  // after five beats, well before the twelfth.
  orva_config("session.hb_interval_ms", "300");
  login(kCam, kCamPort);
  auto until = std::chrono::steady_clock::now() + orvatest::kHang;
  while (stats(kCam).num("heartbeats") < 12 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(10ms);
  EXPECT_GE(stats(kCam).num("heartbeats"), 12);
  EXPECT_EQ(lost.count, 0);
  orva_conn_state st;
  ASSERT_EQ(COrvaGetConnQuality(v, &st), 0);
  EXPECT_GT(st.hb_value2, 0u);
  EXPECT_EQ(st.hb_value3, 1u);  // the camera's channel count
}

TEST_F(SimSession, ByeByeEndsTheSessionWhileTheCallerPolls) {
  login(kCam, kCamPort);
  orva_startvideo_rsp sv;
  ASSERT_EQ(COrvaStartVideo(v, 1, 3, 50, 0, &sv), 0);
  std::atomic<bool> stop{false};
  std::thread pump([&] {
    while (!stop) {
      if (orva_av_data *f = COrvaReadVideo_V2(v))
        COrvaDestroyAVData_v2(f);
      else
        std::this_thread::sleep_for(1ms);
    }
  });
  ASSERT_EQ(sim->call("camera.fault", std::string("{\"id\":\"") + kCam + "\",\"fault\":\"byebye\"}").num("sessions"),
            1);
  // The session no longer takes commands once the device said goodbye.
  auto until = std::chrono::steady_clock::now() + orvatest::kHang;
  int r = 0;
  // (A command in flight when the goodbye arrives ends with 3001.)
  while ((r = COrvaStopVideo(v, 1)) != -1 && std::chrono::steady_clock::now() < until) {
    EXPECT_TRUE(r == 0 || r == 3001) << r;
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(r, -1);
  stop = true;
  pump.join();
  COrvaClean(v);
  v = nullptr;
  EXPECT_EQ(lost.count, 0);
}

TEST_F(SimSession, DroppedConnectionGivesOneLossReport) {
  login(kCam, kCamPort);
  ASSERT_EQ(sim->call("camera.fault", std::string("{\"id\":\"") + kCam + "\",\"fault\":\"drop\"}").num("sessions"), 1);
  ASSERT_TRUE(lost.wait());
  COrvaClean(v);
  v = nullptr;
  EXPECT_EQ(lost.count, 1);
}

TEST_F(SimSession, MalformedPacketsAreDroppedAndTheSessionCarriesOn) {
  login(kCam, kCamPort);
  const char *kinds[] = {"oversize-rpc", "no-header", "short-media",  "enc-zero",  "enc-ragged",
                         "enc-over",     "enc-flag",  "unknown-kind", "junk-word", "truncated",
                         "frag-over",    "unasked",   "audio-flood"};
  for (const char *kind : kinds) {
    const int count = std::strcmp(kind, "audio-flood") == 0 ? 2000 : (std::strcmp(kind, "unasked") == 0 ? 300 : 1);
    auto r = sim->call("camera.fault", std::string("{\"id\":\"") + kCam + "\",\"fault\":\"malformed\",\"kind\":\"" +
                                           kind + "\",\"count\":" + std::to_string(count) + "}");
    ASSERT_TRUE(r.ok) << kind << ": " << r.error;
    // A command round trip: the answer comes after the bad bytes on the stream.
    orva_setvideo_rsp rsp;
    ASSERT_EQ(COrvaSetVideo(v, 0, 55, &rsp), 0) << kind;
    while (orva_av_data *a = COrvaReadAudio_v2(v)) COrvaDestroyAVData_v2(a);
  }
  orva_startvideo_rsp sv;
  ASSERT_EQ(COrvaStartVideo(v, 1, 3, 50, 0, &sv), 0);
  std::map<int, H264Check> dec;
  EXPECT_TRUE(readVideo(30, &dec));
  EXPECT_EQ(lost.count, 0);
}

// Bad bytes in the middle of live video (and sound) cost only the packets they hit: the
// reader finds the stream again, commands are answered, and every frame that comes is one
// the camera sent whole.
TEST_F(SimSession, BadBytesInALiveStreamCostOnlyThePacketsTheyHit) {
  struct Fault {
    const char *kind;
    int seed;
  };
  struct Case {
    const char *name;
    std::vector<Fault> faults;
    bool sound;
  } cases[] = {
      {"a packet cut short, video only", {{"cut", 0}}, false},
      {"a packet cut short, video and sound", {{"cut", 0}}, true},
      {"a cut packet, then a message longer than its record", {{"cut", 0}, {"oversize-rpc", 0}}, true},
      {"noise between two packets", {{"random", 1}}, false},
      {"noise between two packets, other noise", {{"random", 7}}, true},
      {"noise, then a cut packet", {{"random", 3}, {"cut", 0}}, false},
  };
  const auto startsWithStartCode = [](const orva_av_data *f) {
    return f->len >= 4 && (std::memcmp(f->data, "\0\0\0\1", 4) == 0 || std::memcmp(f->data, "\0\0\1", 3) == 0);
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    login(kCam, kCamPort);
    orva_startvideo_rsp sv;
    ASSERT_EQ(COrvaStartVideo(v, 1, 3, 50, 0, &sv), 0);
    if (c.sound) {
      ASSERT_EQ(COrvaStartAudio(v, 0, 0), 0);
    }
    std::map<int, H264Check> before;
    ASSERT_TRUE(readVideo(10, &before));
    for (const Fault &f : c.faults) {
      auto r = sim->call("camera.fault", std::string("{\"id\":\"") + kCam + "\",\"fault\":\"malformed\",\"kind\":\"" +
                                             f.kind + "\",\"seed\":" + std::to_string(f.seed) + "}");
      ASSERT_TRUE(r.ok) << f.kind << ": " << r.error;
    }
    // Video goes on behind the bad bytes for a while before anything else may come: more
    // than a receive buffer of it. The word the reader takes behind a cut lies in the junk
    // and may give any length up to that buffer, which the reader trusts; an answer inside
    // such a length is gone, and only one behind it is certain to be found.
    const double sent = stats(kCam).num("frames"), bytes = stats(kCam).num("video_bytes");
    const auto streamed = std::chrono::steady_clock::now() + orvatest::kHang;
    while ((stats(kCam).num("frames") < sent + 30 ||
            stats(kCam).num("video_bytes") < bytes + 2.0 * ORVA_SESSION_MAX_PACKET) &&
           std::chrono::steady_clock::now() < streamed)
      std::this_thread::sleep_for(5ms);
    // The answer comes behind them.
    orva_setvideo_rsp rsp;
    ASSERT_EQ(COrvaSetVideo(v, 0, 55, &rsp), 0);
    // What came meanwhile: frames the camera sent, or nothing.
    while (orva_av_data *f = COrvaReadVideo_V2(v)) {
      EXPECT_EQ(f->codec_id, 1);
      EXPECT_TRUE(startsWithStartCode(f)) << "a frame of " << f->len << " bytes that the camera never sent";
      COrvaDestroyAVData_v2(f);
    }
    // From the next key frame on, the pictures decode one after another.
    H264Check after;
    int whole = 0, skipped = 0;
    const auto until = std::chrono::steady_clock::now() + orvatest::kHang;
    while (whole < 30 && std::chrono::steady_clock::now() < until) {
      orva_av_data *f = COrvaReadVideo_V2(v);
      if (!f) {
        std::this_thread::sleep_for(2ms);
        continue;
      }
      EXPECT_TRUE(startsWithStartCode(f));
      if (whole == 0 && !f->keyframe) {
        ++skipped;
      } else {
        EXPECT_TRUE(after.feed(f)) << "frame " << whole << " after the key frame";
        ++whole;
      }
      COrvaDestroyAVData_v2(f);
    }
    EXPECT_EQ(whole, 30) << skipped << " frames before the first key frame";
    if (c.sound) {
      int sound = 0;
      while (orva_av_data *a = COrvaReadAudio_v2(v)) {
        EXPECT_EQ(a->codec_id, 101);
        EXPECT_EQ(a->len, 320u) << "sound the camera never sent";
        COrvaDestroyAVData_v2(a);
        ++sound;
      }
      EXPECT_GT(sound, 0);
    }
    EXPECT_EQ(COrvaSetVideo(v, 0, 60, &rsp), 0);
    EXPECT_EQ(lost.count, 0);
    COrvaClean(v);
    v = nullptr;
  }
}

TEST_F(SimSession, FailedLoginsReportTheConnectionErrorAndFreeTheirRecords) {
  const int threads0 = countEntries("/proc/self/task"), fds0 = countEntries("/proc/self/fd");
  orvavideo_callback cb{&Lost::on, nullptr};
  struct Case {
    const char *name;
    const char *pass;
    unsigned short port;
    int result;
  } cases[] = {{"wrong password", "wrong", kCamPort, 8016}, {"nobody listening", kPass, 9199, 8005}};
  for (const auto &c : cases) {
    for (int i = 0; i < 20; ++i) {
      orvavideo *s = COrvaLocalInit(&lost, kCam, kUser, c.pass, &cb, 0, 1);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(COrvaStartLocalConn(s, kHost, c.port), c.result) << c.name;
      if (i == 0) {
        orva_startvideo_rsp sv;
        EXPECT_EQ(COrvaStartVideo(s, 1, 3, 50, 0, &sv), 3001) << c.name;  // nobody sends it
      }
      COrvaClean(s);
    }
  }
  COrvaLIB_OrvaVideoUnInit();  // frees the cleaned records now
  ASSERT_EQ(COrvaLIB_OrvaVideoInit(), 0);
  EXPECT_EQ(countEntries("/proc/self/task"), threads0);
  EXPECT_EQ(countEntries("/proc/self/fd"), fds0);
  EXPECT_EQ(lost.count, 0);
}

// The whole cycle many times: nothing may be left behind (threads, descriptors; leaks are
// the sanitizer build's to find).
TEST(SimSessionCycles, HundredLoginsLeaveNothingBehind) {
  // The camera of this test sends as fast as the simulator's timer allows, so each round
  // carries the full 300 frames without making the run long.
  auto sim = startSim({"--camera", std::string("id=") + kCam + ",width=160,height=120,fps=1000,gop=10"});
  ASSERT_TRUE(sim->running());
  int threads0 = -1, fds0 = -1;
  for (int cycle = 0; cycle < 100; ++cycle) {
    ASSERT_EQ(COrvaLIB_OrvaVideoInit(), 0);
    Lost lost;
    orvavideo_callback cb{&Lost::on, nullptr};
    orvavideo *v = COrvaLocalInit(&lost, kCam, kUser, kPass, &cb, 0, 3000000);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(COrvaStartLocalConn(v, kHost, kCamPort), 0) << cycle;
    orva_startvideo_rsp sv;
    ASSERT_EQ(COrvaStartVideo(v, 1, 3, 50, 0, &sv), 0);
    H264Check dec;
    int frames = 0;
    auto until = std::chrono::steady_clock::now() + orvatest::kHang;
    while (frames < 300 && std::chrono::steady_clock::now() < until) {
      if (orva_av_data *f = COrvaReadVideo_V2(v)) {
        ASSERT_TRUE(dec.feed(f)) << cycle;
        COrvaDestroyAVData_v2(f);
        ++frames;
      } else {
        std::this_thread::sleep_for(1ms);
      }
    }
    ASSERT_EQ(frames, 300) << cycle;
    EXPECT_GE(dec.pictures, 299) << cycle;  // the decoder may hold the last one back
    EXPECT_EQ(dec.width, 160) << cycle;
    EXPECT_EQ(dec.height, 120) << cycle;
    ASSERT_EQ(COrvaStartAudio(v, 0, 0), 0);
    orva_av_data *a = nullptr;
    until = std::chrono::steady_clock::now() + orvatest::kHang;
    while (!(a = COrvaReadAudio_v2(v)) && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(decodeAlaw(a), 320);
    COrvaDestroyAVData_v2(a);
    orva_starttalkback_rsp tb;
    ASSERT_EQ(COrvaStartTalkback(v, 0, &tb), 0);
    uint8_t talk[320] = {};
    ASSERT_EQ(OrvaWriteData(v, talk, 320, 1, 101, 1, 0, 0, 0, 0), 1);
    // Commands go out before queued media, and a clean drops what is still queued: wait
    // until the camera has the packet.
    until = std::chrono::steady_clock::now() + orvatest::kHang;
    while (sim->call("camera.stats", std::string("{\"id\":\"") + kCam + "\"}").num("talk.packets") < cycle + 1 &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(1ms);
    ASSERT_EQ(COrvaStopTalkback(v, 0), 0);
    ASSERT_EQ(COrvaStopAudio(v, 0), 0);
    ASSERT_EQ(COrvaStopVideo(v, 1), 0);
    COrvaClean(v);
    COrvaLIB_OrvaVideoUnInit();
    EXPECT_EQ(lost.count, 0);
    if (cycle == 0) {
      threads0 = countEntries("/proc/self/task");
      fds0 = countEntries("/proc/self/fd");
    }
  }
  EXPECT_EQ(countEntries("/proc/self/task"), threads0);
  EXPECT_EQ(countEntries("/proc/self/fd"), fds0);
  auto st = sim->call("camera.stats", std::string("{\"id\":\"") + kCam + "\"}");
  EXPECT_EQ(st.num("sessions"), 100);
  EXPECT_EQ(st.num("talk.packets"), 100);
  EXPECT_EQ(st.num("talk.bad"), 0);
}

}  // namespace

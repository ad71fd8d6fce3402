// The session fixture: a session on a socket pair to a scripted device (TestPeer), with
// the loss and extend-data callbacks counted and kept.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "orva/config.h"
#include "orva/device_api.h"
#include "session/session.h"
#include "testpeer.h"
#include "testsupport.h"

namespace sessiontest {

using namespace std::chrono_literals;

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    orva_config("session.hb_interval_ms", "600000");  // no heartbeat unless a test asks
    orva_config("session.read_slice_ms", nullptr);
    orva_config("session.max_frame_bytes", nullptr);
  }
  void TearDown() override {
    if (v) OrvaClean(v);
    v = nullptr;
    orva_config("session.hb_interval_ms", nullptr);
    orva_config("session.max_frame_bytes", nullptr);
  }

  orvavideo *start(TestPeer &peer, uint32_t reply_timeout_us = orvatest::kHangUs, bool with_extend = true) {
    return startOn(peer, peer.link(), reply_timeout_us, with_extend);
  }
  // The same over link, which reaches the peer's socket in its own way.
  orvavideo *startOn(TestPeer &peer, std::unique_ptr<orva::session::Link> link,
                     uint32_t reply_timeout_us = orvatest::kHangUs, bool with_extend = true) {
    orvavideo_callback cb{&Session::onLost, with_extend ? &Session::onExtend : nullptr};
    v = orva::session::session_create("test", this, "dev-0001", "admin", "secret", &cb, reply_timeout_us, 64);
    EXPECT_NE(v, nullptr);
    {
      std::lock_guard<std::mutex> l(v->life_mu);  // as a start does
      EXPECT_EQ(orva::session::session_start(v, std::move(link), "test"), 0);
    }
    peer.start();
    return v;
  }

  // A command round trip: once it returns, the session has handled everything the peer
  // sent before its answer.
  void sync(TestPeer &peer) { ASSERT_EQ(OrvaStopVideo(v, 0), 0); }

  std::vector<orva_av_data *> readVideo(size_t n, std::chrono::milliseconds bound = orvatest::kHang) {
    std::vector<orva_av_data *> out;
    auto until = std::chrono::steady_clock::now() + bound;
    while (out.size() < n && std::chrono::steady_clock::now() < until) {
      if (orva_av_data *f = OrvaReadVideo_v2(v))
        out.push_back(f);
      else
        std::this_thread::sleep_for(1ms);
    }
    return out;
  }
  // The stream carried on up to a last video frame: it came and no loss was reported. The
  // session is then cleaned, so that a table's next case starts its own.
  void expectOneFrameAndClean() {
    auto frames = readVideo(1);
    EXPECT_EQ(frames.size(), 1u);
    freeAll(frames);
    EXPECT_EQ(lost.load(), 0);
    OrvaClean(v);
    v = nullptr;
  }

  static void freeAll(std::vector<orva_av_data *> &fs) {
    for (auto *f : fs) OrvaDestroyAVData_v2(f);
    fs.clear();
  }

  static void onLost(void *u) {
    auto *s = static_cast<Session *>(u);
    std::lock_guard<std::mutex> l(s->ext_mu);
    s->lost++;
    s->ext_cv.notify_all();
  }
  bool waitLost() {
    std::unique_lock<std::mutex> l(ext_mu);
    return ext_cv.wait_for(l, orvatest::kHang, [&] { return lost.load() > 0; });
  }
  static void onExtend(void *u, const void *data, uint32_t len) {
    auto *s = static_cast<Session *>(u);
    std::lock_guard<std::mutex> l(s->ext_mu);
    s->ext.emplace_back(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + len);
    s->ext_cv.notify_all();
  }

  orvavideo *v = nullptr;
  std::atomic<int> lost{0};
  std::mutex ext_mu;
  std::condition_variable ext_cv;
  std::vector<std::vector<uint8_t>> ext;
};

}  // namespace sessiontest

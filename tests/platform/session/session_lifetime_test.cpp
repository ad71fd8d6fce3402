// The lifetime of a session record: a clean while a command waits, the release that
// waits for the record's users, the manager's frees, a clean from the loss callback, and
// creating and starting a session while another start or a clean runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include "conn/platmsg.h"
#include "conn/roads.h"
#include "orva/config.h"
#include "orva/device_api.h"
#include "runtime/sockets.h"
#include "session/devmsg.h"
#include "session/session.h"
#include "session/videolib.h"
#include "session_fixture.h"
#include "testpeer.h"

using namespace orva::session;
using namespace std::chrono_literals;
using sessiontest::Reply;
using sessiontest::Request;
using sessiontest::Session;
using sessiontest::TestPeer;

namespace {

TEST_F(Session, CleanDuringAWaitEndsIt) {
  TestPeer peer;
  peer.on_command = [](const Request &) {
    Reply r;
    r.send = false;
    return r;
  };
  start(peer, 600000000);
  auto result = std::async(std::launch::async, [this] {
    orva_starttalkback_rsp rsp;
    return OrvaStartTalkback(v, 0, &rsp);
  });
  ASSERT_TRUE(peer.waitFor([&] { return peer.requests.size() == 1; }));
  OrvaClean(v);
  v = nullptr;
  ASSERT_EQ(result.wait_for(orvatest::kHang), std::future_status::ready);  // far below the ten minutes it would wait
  EXPECT_EQ(result.get(), 3001);
}

// Keeps a waiting caller off the processor while a clean runs elsewhere: from hold() on, the
// caller runs at idle priority on one processor, where a busy thread spins (bounded) until
// the clean is over; then it runs as before. A free that does not wait for the caller then
// comes before the caller's wake-up almost every time, instead of once in a while. Only that
// window is at idle priority: on a loaded machine an idle thread may get no processor for
// many seconds, which would hold the call up before its request and after the clean.
class Starver {
 public:
  explicit Starver(int round) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    std::vector<int> cpus;
    for (int i = 0; i < CPU_SETSIZE; ++i)
      if (CPU_ISSET(i, &allowed)) cpus.push_back(i);
    if (!cpus.empty()) cpu_ = cpus[size_t(round) % cpus.size()];
  }
  ~Starver() { stop(); }
  // The caller's thread while it is in its call (hold() acts on it only in between, so never
  // on a thread that has ended).
  class Enlisted {
   public:
    explicit Enlisted(Starver &s) : s_(s) {
      std::lock_guard<std::mutex> l(s_.mu_);
      s_.caller_ = pthread_self();
      s_.enlisted_ = true;
    }
    ~Enlisted() {
      std::lock_guard<std::mutex> l(s_.mu_);
      s_.enlisted_ = false;
    }

   private:
    Starver &s_;
  };
  // Holds the enlisted caller (waiting in its call by now) at idle priority on the chosen
  // processor, where a busy thread spins until stop(), for at most `bound`.
  void hold(std::chrono::milliseconds bound) {
    if (cpu_ < 0) return;
    {
      std::lock_guard<std::mutex> l(mu_);
      if (!enlisted_ || pthread_getschedparam(caller_, &policy_, &param_) != 0 ||
          pthread_getaffinity_np(caller_, sizeof affinity_, &affinity_) != 0)
        return;
      held_ = true;
      pin(caller_);
      sched_param idle{};
      pthread_setschedparam(caller_, SCHED_IDLE, &idle);
    }
    hog_ = std::thread([this, bound] {
      pin(pthread_self());
      const auto until = std::chrono::steady_clock::now() + bound;
      while (!stop_.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < until) {
      }
      restore();
    });
  }
  void stop() {
    stop_ = true;
    if (hog_.joinable()) hog_.join();
  }

 private:
  void pin(pthread_t t) const {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu_, &one);
    pthread_setaffinity_np(t, sizeof one, &one);
  }
  // The caller runs as before the hold (if it is still in its call).
  void restore() {
    std::lock_guard<std::mutex> l(mu_);
    if (!held_ || !enlisted_) return;
    pthread_setschedparam(caller_, policy_, &param_);
    pthread_setaffinity_np(caller_, sizeof affinity_, &affinity_);
    held_ = false;
  }

  int cpu_ = -1;
  std::atomic<bool> stop_{false};
  std::thread hog_;
  std::mutex mu_;
  pthread_t caller_{};        // mu_
  bool enlisted_ = false;     // mu_
  bool held_ = false;         // mu_
  int policy_ = SCHED_OTHER;  // mu_: the caller's before the hold
  sched_param param_{};       // mu_
  cpu_set_t affinity_{};      // mu_
};

// A clean while a caller waits for the device ends the wait (3001, or a snapshot without a
// picture) at once, and the record is freed only after the caller let go: by the clean
// itself when no library runs, or by the library's manager (here with no delay). Repeated
// with the caller held off the processor during the clean, so a free that does not wait
// for it shows (AddressSanitizer reports the use after the free).
TEST_F(Session, CleanDuringAWaitFreesTheRecordOnlyAfterTheCallerLetGo) {
  enum class Call { Talkback, Snapshot };
  struct Case {
    const char *name;
    Call call;
    bool library;  // the video library runs: its manager frees cleaned records
    int rounds;
  } cases[] = {
      {"talkback, the clean frees (no library)", Call::Talkback, false, 30},
      {"talkback, the manager frees", Call::Talkback, true, 4},
      {"snapshot waiting for its picture, the manager frees", Call::Snapshot, true, 4},
  };
  // Undone also when an assertion ends the test early, so the library's threads do not run
  // on into the next test or the process's exit.
  struct NoFreeDelay {
    NoFreeDelay() { orva_config("session.free_delay_ms", "0"); }
    ~NoFreeDelay() { orva_config("session.free_delay_ms", nullptr); }
  } no_free_delay;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    struct Library {
      orvavideo *&v;
      bool on;
      ~Library() {
        if (!on) return;
        if (v) OrvaClean(v);  // a round cut short: the uninit would free it under TearDown
        v = nullptr;
        LIB_OrvaVideoUnInit();
      }
    } library{v, c.library && LIB_OrvaVideoInit() == 0};
    if (c.library) {
      ASSERT_TRUE(library.on);
    }
    for (int round = 0; round < c.rounds; ++round) {
      Starver starver(round);
      TestPeer peer;
      // The talkback is never answered; the snapshot is, but its picture never comes.
      peer.on_command = [](const Request &r) {
        Reply rep;
        rep.send = r.method != "StartTalkback";
        return rep;
      };
      const long records = session_records();
      start(peer, 600000000);
      orvavideo *rec = v;
      auto call = std::async(std::launch::async, [&starver, &c, rec] {
        Starver::Enlisted enlisted(starver);
        if (c.call == Call::Talkback) {
          orva_starttalkback_rsp rsp;
          return OrvaStartTalkback(rec, 0, &rsp) == 3001;
        }
        orva_screen_data *shot = OrvaGetScreen_v2(rec, 1);
        const bool empty = shot && shot->size == 0;
        if (shot) OrvaDestroyScreenData_v2(shot);
        return empty;
      });
      ASSERT_TRUE(peer.waitFor([&] { return peer.requests.size() == 1; }));
      if (c.call == Call::Snapshot) sync(peer);  // its answer was filed: it waits for the picture
      const uint64_t freed = registry_freed();
      // The manager frees on its next pass (300 ms apart): cover one.
      starver.hold(c.library ? 400ms : 2000ms);
      OrvaClean(v);
      v = nullptr;
      if (!c.library) starver.stop();
      ASSERT_EQ(call.wait_for(orvatest::kHang), std::future_status::ready) << "the clean must end the wait";
      EXPECT_TRUE(call.get());
      starver.stop();
      for (int i = 0; i < orvatest::kHangMs / 25 && registry_freed() == freed; ++i) std::this_thread::sleep_for(25ms);
      EXPECT_GT(registry_freed(), freed) << "freed once the caller let go";
      // Also when the caller was held off for longer than the release waits for it.
      for (int i = 0; i < orvatest::kHangMs / 25 && session_records() != records; ++i)
        std::this_thread::sleep_for(25ms);
      EXPECT_EQ(session_records(), records) << "not left allocated";
    }
  }
}

// A call still inside the record when the release stops waiting for it (its caller held off
// the processor for longer than that) frees the record as it lets go: it is neither freed
// under the call nor left allocated for good.
TEST_F(Session, ACallTheReleaseStopsWaitingForFreesTheRecordAsItLetsGo) {
  TestPeer peer;
  peer.on_command = [](const Request &) {
    Reply r;
    r.send = false;
    return r;
  };
  const long before = session_records();
  start(peer, 60000000);
  orvavideo *rec = v;
  auto call = std::async(std::launch::async, [rec] {
    orva_starttalkback_rsp rsp;
    return OrvaStartTalkback(rec, 0, &rsp);
  });
  ASSERT_TRUE(peer.waitFor([&] { return peer.requests.size() == 1; }));
  struct NoWait {
    std::chrono::milliseconds was = session_set_release_wait(0ms);
    ~NoWait() { session_set_release_wait(was); }
  } no_wait;
  {
    SessionUse late(rec);  // a call that lets go only after the release gave up waiting
    OrvaClean(v);          // no library: the clean releases the record itself
    v = nullptr;
    EXPECT_EQ(call.get(), 3001);  // the clean ended the command's wait
    EXPECT_EQ(session_records(), before + 1) << "still in use, not freed";
  }
  EXPECT_EQ(session_records(), before) << "freed by its last user";
}

TEST_F(Session, TheManagerFreesOnlyWhatTheCallerCleaned) {
  orva_config("session.free_delay_ms", "50");
  ASSERT_EQ(LIB_OrvaVideoInit(), 0);
  TestPeer peer;
  start(peer);
  const uint64_t freed0 = registry_freed();
  peer.sendRpc("ByeBye", 1, {}, 1);
  auto until = std::chrono::steady_clock::now() + orvatest::kHang;
  while (v->running.load() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
  ASSERT_FALSE(v->running.load());
  // Several manager passes well past the free delay: the record is still the caller's.
  const uint64_t passes = registry_manager_passes();
  while (registry_manager_passes() < passes + 3 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(registry_freed(), freed0);
  EXPECT_EQ(OrvaReadVideo_v2(v), nullptr);
  OrvaClean(v);
  v = nullptr;
  while (registry_freed() == freed0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(registry_freed(), freed0 + 1);
  LIB_OrvaVideoUnInit();
  orva_config("session.free_delay_ms", nullptr);
}

TEST_F(Session, UninitStopsAndFreesSessionsLeftRunning) {
  ASSERT_EQ(LIB_OrvaVideoInit(), 0);
  TestPeer peer;
  start(peer);
  LIB_OrvaVideoUnInit();
  v = nullptr;  // freed with its threads stopped
  EXPECT_EQ(registry_size(), 0u);
  EXPECT_EQ(lost.load(), 0);
}

TEST_F(Session, CleaningFromTheLossCallbackNeitherHangsNorFrees) {
  ASSERT_EQ(LIB_OrvaVideoInit(), 0);
  TestPeer peer;
  struct Holder {
    orvavideo *v = nullptr;
    std::atomic<bool> done{false};
  } h;
  orvavideo_callback cb{[](void *u) {
                          auto *hh = static_cast<Holder *>(u);
                          OrvaClean(hh->v);  // on the session's own thread
                          hh->done = true;
                        },
                        nullptr};
  h.v = session_create("test", &h, "dev-0002", "admin", "secret", &cb, 1000000, 64);
  ASSERT_NE(h.v, nullptr);
  {
    // As a start does: a clean from the loss callback waits until the start made every thread.
    std::lock_guard<std::mutex> l(h.v->life_mu);
    ASSERT_EQ(session_start(h.v, peer.link(), "test"), 0);
  }
  peer.start();
  peer.hangUp();
  auto until = std::chrono::steady_clock::now() + orvatest::kHang;
  while (!h.done && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(h.done.load());
  LIB_OrvaVideoUnInit();  // frees it once its threads are gone
}

// A LAN device on 127.0.0.1 that takes the login and holds its answer until the test lets
// it go; then it accepts, confirms with the notice and watches for the close.
class HeldLanDevice {
 public:
  HeldLanDevice() : lfd_(orvacreatetcpsrvsock(&port_)) {
    thread_ = std::thread([this] { run(); });
  }
  ~HeldLanDevice() {
    release();
    thread_.join();
    if (lfd_ >= 0) ::close(lfd_);
  }
  uint16_t port() const { return port_; }
  bool waitLogin() { return waitState(1); }
  bool waitClosed() { return waitState(3); }
  void release() {
    std::lock_guard<std::mutex> l(mu_);
    released_ = true;
    cv_.notify_all();
  }

 private:
  bool waitState(int s) {
    std::unique_lock<std::mutex> l(mu_);
    return cv_.wait_for(l, orvatest::kHang, [&] { return state_ >= s; });
  }
  void setState(int s) {
    std::lock_guard<std::mutex> l(mu_);
    state_ = s;
    cv_.notify_all();
  }
  static bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, orvatest::kHangMs) == 1;
  }
  void run() {
    if (lfd_ < 0 || !readable(lfd_)) return;
    const int fd = ::accept(lfd_, nullptr, nullptr);
    if (fd < 0) return;
    uint8_t in[ORVA_RPC_MSG_MAX];
    if (readable(fd) && orvarecvtcpmsg(fd, in, sizeof in) > 0) {
      setState(1);
      {
        std::unique_lock<std::mutex> l(mu_);
        cv_.wait(l, [&] { return released_; });
      }
      orva_rpc_bodybuf body{};
      orva_rpc_msgbuf msg{};
      if (LocalAuth_RpcResponse_encode(&body, 0, "held-device-key") &&
          orva_rpc_RpcHeader_encode(&msg, ORVA_RPC_VERSION, "LocalAuth", ORVA_RPC_RESPONSE, 0, "", &body, 7, 0) &&
          orvasendtcpmsg(fd, msg.buf, int(msg.len)) == 0 && readable(fd) &&
          orvarecvtcpmsg(fd, in, sizeof in) > 0) {  // the confirmation request
        setState(2);
        ::send(fd, ORVA_NOTICE_BYTES, ORVA_NOTICE_LEN, MSG_NOSIGNAL);
        while (readable(fd) && ::recv(fd, in, sizeof in, 0) > 0) {
        }
        setState(3);
      }
    }
    ::close(fd);
  }

  uint16_t port_ = 0;
  int lfd_;
  std::thread thread_;
  std::mutex mu_;
  std::condition_variable cv_;
  int state_ = 0;  // 1 login read, 2 confirmation read, 3 closed by the client
  bool released_ = false;
};

TEST(SessionLifecycle, ACleanWhileTheStartConnectsEndsThatStart) {
  orva_config("session.free_delay_ms", "0");
  ASSERT_EQ(LIB_OrvaVideoInit(), 0);
  HeldLanDevice dev;
  orvavideo_callback cb{};
  orvavideo *s = OrvaLocalInit(nullptr, "CAM-9", "admin", "secret", &cb, 0, 0, 0);
  ASSERT_NE(s, nullptr);
  const uint64_t freed0 = registry_freed();
  auto started = std::async(std::launch::async, [&] { return OrvaStartLocalConn(s, "127.0.0.1", dev.port()); });
  ASSERT_TRUE(dev.waitLogin());
  OrvaClean(s);  // the start still waits for the device's answer
  dev.release();
  EXPECT_NE(started.get(), 0) << "a start cleaned meanwhile reports no session";
  EXPECT_TRUE(dev.waitClosed()) << "and drops the connection it made";
  auto until = std::chrono::steady_clock::now() + orvatest::kHang;
  while (registry_freed() == freed0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(registry_freed(), freed0 + 1);
  LIB_OrvaVideoUnInit();
  orva_config("session.free_delay_ms", nullptr);
}

TEST(SessionLifecycle, TwoStartsAtOnceLeaveTheWinnersAddressOnTheRecord) {
  ASSERT_EQ(LIB_OrvaVideoInit(), 0);
  HeldLanDevice dev;
  uint16_t closed_port = 0;
  const int probe = orvacreatetcpsrvsock(&closed_port);
  ASSERT_GE(probe, 0);
  ::close(probe);  // nothing listens there any more
  orvavideo_callback cb{};
  orvavideo *s = OrvaLocalInit(nullptr, "CAM-9", "admin", "secret", &cb, 0, 0, 0);
  ASSERT_NE(s, nullptr);
  auto first = std::async(std::launch::async, [&] { return OrvaStartLocalConn(s, "127.0.0.1", dev.port()); });
  ASSERT_TRUE(dev.waitLogin());
  // A second start while the first still waits for the device: its connect is refused.
  EXPECT_NE(OrvaStartLocalConn(s, "127.0.0.1", closed_port), 0);
  dev.release();
  EXPECT_EQ(first.get(), 0);
  EXPECT_EQ(s->device_port, dev.port()) << "the failed start overwrote the address of the session";
  EXPECT_STREQ(s->device_ip, "127.0.0.1");
  OrvaClean(s);
  LIB_OrvaVideoUnInit();
}

TEST(SessionLifecycle, AnOverlongDeviceAddressIsRefusedNotCutShort) {
  orvavideo_callback cb{};
  orvavideo *s = OrvaLocalInit(nullptr, "CAM-9", "admin", "secret", &cb, 0, 0, 0);
  ASSERT_NE(s, nullptr);
  // Its first 15 characters would be an address of their own.
  EXPECT_EQ(OrvaStartLocalConn(s, "127.100.100.1000", 30001), 3000);
  EXPECT_EQ(OrvaStartLocalConn(s, nullptr, 30001), 3000);
  OrvaClean(s);
}

TEST(SessionLifecycle, CreationChecksAndDefaults) {
  orvavideo_callback cb{};
  EXPECT_EQ(OrvaInit(nullptr, "id", "u", nullptr, &cb, 0, 0, 0), nullptr);
  EXPECT_EQ(OrvaInit(nullptr, nullptr, "u", "p", &cb, 0, 0, 0), nullptr);
  EXPECT_EQ(OrvaLocalInit(nullptr, "id", nullptr, "p", &cb, 0, 0, 0), nullptr);
  EXPECT_EQ(OrvaLocalInit(nullptr, "id", "u", "p", nullptr, 0, 0, 0), nullptr);
  // An id one character over the longest is refused, not cut to another device's id.
  const std::string longest(ORVA_DEVICE_ID_MAX, 'D');
  EXPECT_EQ(OrvaInit(nullptr, (longest + "X").c_str(), "u", "p", &cb, 0, 0, 0), nullptr);
  orvavideo *whole = OrvaInit(nullptr, longest.c_str(), "u", "p", &cb, 0, 0, 0);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(std::string(whole->device_id), longest);
  OrvaClean(whole);
  struct Case {
    uint32_t capacity, slots, timeout, want_timeout;
  } cases[] = {{0, 64, 0, 3000000}, {100, 128, 8000000, 8000000}, {64, 64, 1, 1}};
  for (const auto &c : cases) {
    orvavideo *s = OrvaLocalInit(nullptr, "id", "u", "p", &cb, 0, c.timeout, c.capacity);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->video_q.capacity(), c.slots);
    EXPECT_EQ(s->reply_timeout_us, c.want_timeout);
    OrvaClean(s);
  }
  // A recorder of type 100 logs in with the credentials derived from its id.
  char du[33], dp[33];
  orva_lan_credentials("NVR-7", du, dp);
  orvavideo *n = OrvaLocalInit_v2(nullptr, 100, "NVR-7", "admin", "typed", &cb, 0, 0, 0);
  ASSERT_NE(n, nullptr);
  EXPECT_STREQ(n->user_name, du);
  EXPECT_STREQ(n->password, dp);
  OrvaClean(n);
  n = OrvaLocalInit_v2(nullptr, 1, "CAM-7", "admin", "typed", &cb, 0, 0, 0);
  ASSERT_NE(n, nullptr);
  EXPECT_STREQ(n->user_name, "admin");
  OrvaClean(n);
  // The three texts are checked first, whatever the type.
  EXPECT_EQ(OrvaLocalInit_v2(nullptr, 100, "NVR-7", nullptr, "typed", &cb, 0, 0, 0), nullptr);
  orvavideo *s = COrvaInit(nullptr, "id", "u", "p", &cb, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->reply_timeout_us, 8000000u);
  EXPECT_EQ(OrvaSetCallBack(s, nullptr), 3000);
  EXPECT_EQ(OrvaSetCallBack(nullptr, &cb), 3000);
  EXPECT_EQ(OrvaSetCallBack(s, &cb), 0);
  orva_conn_state st;
  EXPECT_EQ(OrvadetectionConnState(s, nullptr), 3000);
  EXPECT_EQ(OrvadetectionConnState(nullptr, &st), 3000);
  // A created, never started session: commands wait for an answer no writer sends.
  s->reply_timeout_us = 1;
  EXPECT_EQ(OrvaStopVideo(s, 0), 3001);
  // A time-out that one more poll step would carry past 32 bits gives up at once.
  s->reply_timeout_us = 4294767296u;
  EXPECT_EQ(OrvaStopVideo(s, 0), 3001);
  OrvaClean(s);  // frees it (no library running)
  OrvaClean(nullptr);
  EXPECT_EQ(COrvaDestroyAVData_v2(nullptr), 0);
  orva_av_data d;
  EXPECT_EQ(COrvaReadVideo(nullptr, &d), 0);
  EXPECT_EQ(COrvaNvrListDevs(nullptr), -2);
}

}  // namespace

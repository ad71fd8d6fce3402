// The media-server road against orva-sim's video-policy server (GetMsInfo), media server
// (MsInit) and a camera behind it: background lookups in batches, a start from the table,
// every way a lookup can fail, and starts that fail leaving nothing behind.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "h264check.h"
#include "orva/config.h"
#include "orva/device_api.h"
#include "session/mslive.h"
#include "session/videolib.h"
#include "simprocess.h"
#include "testsupport.h"

using namespace std::chrono_literals;

namespace {

constexpr const char *kCam = "MSCAM-1";

using orvatest::countEntries;

mslive_dev dev(const std::string &id, uint32_t flag, const std::string &user = "acct", const std::string &pass = "pw") {
  mslive_dev d{};
  std::snprintf(d.device_id, sizeof d.device_id, "%s", id.c_str());
  d.is_media = flag;
  std::snprintf(d.user_name, sizeof d.user_name, "%s", user.c_str());
  std::snprintf(d.user_pass, sizeof d.user_pass, "%s", pass.c_str());
  return d;
}

void onLost(void *) {}

class MsLive : public ::testing::Test {
 protected:
  void SetUp() override {
    orvatest::SimProcess::Options o;
    o.args = {"--no-cloud",        "--platform",
              "--platform-device", std::string("id=") + kCam,
              "--camera",          std::string("id=") + kCam + ",width=160,height=120,fps=50,gop=5"};
    sim = std::make_unique<orvatest::SimProcess>(o);
    ASSERT_TRUE(sim->start()) << sim->error() << "\n" << sim->output();
    ASSERT_EQ(COrvaLIB_OrvaVideoInit(), 0);
    ASSERT_EQ(COrvaLIB_OrvaVideo_SetVideoPolicy("127.0.0.11"), 0);
  }
  void TearDown() override {
    COrvaLIB_OrvaVideoUnInit();
    orva_config("session.ms_lookup_us", nullptr);
  }

  int requests() { return int(sim->call("vpolicy.requests").num("count")); }
  // Waits (bounded) until the pretreatment has the device in the table.
  bool known(const char *id, uint32_t port = 0) {
    auto until = std::chrono::steady_clock::now() + orvatest::kHang;
    while (std::chrono::steady_clock::now() < until) {
      MsInfo e;
      if (orva::session::mslive_entry(id, &e) && (!port || e.ms_port == port)) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  bool waitRequests(int n) {
    auto until = std::chrono::steady_clock::now() + orvatest::kHang;
    while (requests() < n && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
    return requests() >= n;
  }
  int start(const char *id, orvavideo_mslive *out) {
    orvavideo_callback cb{&onLost, nullptr};
    std::memset(out, 0, sizeof *out);
    return COrvaMsLiveStarConn(nullptr, id, "acct", "pw", &cb, 128, out);
  }

  std::unique_ptr<orvatest::SimProcess> sim;
};

TEST_F(MsLive, AnnouncedDevicesAreAskedForInBatchesOfFour) {
  std::vector<mslive_dev> devs;
  std::vector<std::string> media;
  for (int i = 0; i < 14; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "BATCH-%02d", i);
    const uint32_t flag = i % 4 == 3 ? 0 : 1;  // 3, 7 and 11 do not stream through a media server
    devs.push_back(dev(id, flag, "user-" + std::to_string(i), "pass-" + std::to_string(i)));
    if (flag) media.push_back(id);
  }
  ASSERT_EQ(media.size(), 11u);
  ASSERT_EQ(COrvaSetDeviceList(int(devs.size()), devs.data()), 0);
  ASSERT_TRUE(waitRequests(3));
  auto r = sim->call("vpolicy.requests");
  ASSERT_EQ(r.num("count"), 3);
  const size_t sizes[3] = {4, 4, 3};
  size_t next = 0;
  for (int b = 0; b < 3; ++b) {
    const orvatest::SimJson &req = r["requests." + std::to_string(b)];
    ASSERT_EQ(req["ids"].size(), sizes[b]) << b;
    // The credentials of the batch's first device.
    const int first = std::stoi(media[next].substr(6));
    EXPECT_EQ(req["user"].str(), "user-" + std::to_string(first)) << b;
    EXPECT_EQ(req["pass"].str(), "pass-" + std::to_string(first)) << b;
    for (size_t i = 0; i < sizes[b]; ++i) EXPECT_EQ(req["ids." + std::to_string(i)].str(), media[next++]) << b;
  }
  // Known devices (whatever their status) are not asked for again.
  for (const std::string &id : media) EXPECT_TRUE(known(id.c_str())) << id;
  ASSERT_EQ(COrvaSetDeviceList(int(devs.size()), devs.data()), 0);
  EXPECT_EQ(orva::session::mslive_pending(), 0u);
  EXPECT_EQ(COrvaSetDeviceList(1, nullptr), -1);
  EXPECT_EQ(COrvaSetDeviceList(-1, devs.data()), -1);
}

TEST_F(MsLive, AKnownDeviceStartsThroughItsMediaServer) {
  const mslive_dev d = dev(kCam, 1);
  ASSERT_EQ(COrvaSetDeviceList(1, &d), 0);
  ASSERT_TRUE(known(kCam));
  MsInfo e;
  ASSERT_TRUE(orva::session::mslive_entry(kCam, &e));
  EXPECT_EQ(e.ms_status, 1u);
  const int asked = requests();
  orvavideo_mslive res;
  ASSERT_EQ(start(kCam, &res), 0);
  EXPECT_EQ(res.status, 0u);
  ASSERT_NE(res.session, nullptr);
  EXPECT_EQ(requests(), asked);  // straight from the table
  orva_startvideo_rsp sv;
  ASSERT_EQ(COrvaStartVideo(res.session, 1, 3, 50, 0, &sv), 0);
  H264Check dec;
  int refused = 0;
  EXPECT_EQ(readDecoded(res.session, 30, dec, &refused), 30);
  EXPECT_EQ(refused, 0) << "frames that do not decode";
  EXPECT_EQ(dec.width, 160);
  orva_conn_state st;
  ASSERT_EQ(COrvaGetConnQuality(res.session, &st), 0);
  EXPECT_EQ(st.conn_type, 2u);  // through a server
  COrvaClean(res.session);
}

TEST_F(MsLive, ADeviceNotYetKnownIsAskedForAndEachFailureHasItsCode) {
  // Found by its own lookup.
  orvavideo_mslive res;
  ASSERT_EQ(start(kCam, &res), 0);
  ASSERT_NE(res.session, nullptr);
  COrvaClean(res.session);

  orva_config("session.ms_lookup_us", "400000");
  // Each case asks for a device the table does not know yet; all but the first are open
  // at the policy server unless its fault says otherwise.
  struct Case {
    const char *name, *fault;
    bool open;
    int result;
  } cases[] = {
      {"unknown to the platform: closed", "", false, 6002},
      {"the server says it is closed", "status0", true, 6002},
      {"answers only for other devices", "foreign", true, 6002},
      {"the server refuses", "code", true, 5005},
      {"an answer that does not decode", "garbage", true, 3002},
      {"an answer that is no message", "badheader", true, 3002},
      {"no answer", "silent", true, 6000},
      {"answers under another transaction", "transid", true, 6000},
      {"nobody listening", "closed", true, 8005},
      {"the connection is closed", "hangup", true, 8018},
      {"open, but the media server does not know the device", "", true, 4004},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = "MISS-" + std::to_string(++n);
    ASSERT_TRUE(sim->call("vpolicy.fault", std::string(R"({"mode":")") + c.fault + "\"}").ok);
    if (c.open) {
      ASSERT_TRUE(sim->call("vpolicy.set", R"({"id":")" + id + R"(","status":1})").ok);
    }
    const int threads = countEntries("/proc/self/task"), sessions = int(orva::session::registry_size());
    EXPECT_EQ(start(id.c_str(), &res), c.result);
    EXPECT_EQ(res.session, nullptr);
    EXPECT_EQ(int(orva::session::registry_size()), sessions);
    EXPECT_EQ(countEntries("/proc/self/task"), threads);
  }
  ASSERT_TRUE(sim->call("vpolicy.fault", R"({"mode":""})").ok);
  // Without the policy server's address nothing is sent to address 0.
  ASSERT_EQ(COrvaLIB_OrvaVideo_SetVideoPolicy("0.0.0.0"), 0);
  EXPECT_EQ(start("MISS-0", &res), 8005);
  ASSERT_EQ(COrvaLIB_OrvaVideo_SetVideoPolicy("127.0.0.11"), 0);
  // Arguments.
  orvavideo_callback cb{&onLost, nullptr};
  EXPECT_EQ(COrvaMsLiveStarConn(nullptr, kCam, "acct", "pw", &cb, 0, nullptr), 3000);
  EXPECT_EQ(COrvaMsLiveStarConn(nullptr, nullptr, "acct", "pw", &cb, 0, &res), 3000);
  EXPECT_EQ(COrvaMsLiveStarConn(nullptr, kCam, nullptr, "pw", &cb, 0, &res), 3000);
  EXPECT_EQ(COrvaMsLiveStarConn(nullptr, kCam, "acct", nullptr, &cb, 0, &res), 3000);
  EXPECT_EQ(COrvaMsLiveStarConn(nullptr, kCam, "acct", "pw", nullptr, 0, &res), 3000);
  EXPECT_EQ(COrvaMsLiveStarConn(nullptr, std::string(49, 'd').c_str(), "acct", "pw", &cb, 0, &res), 3000);
}

TEST_F(MsLive, AFailedStartFromTheTableLeavesNothingAndAsksAgain) {
  // The table will point at a media server port where nobody listens.
  ASSERT_TRUE(sim->call("vpolicy.set", std::string(R"({"id":")") + kCam + R"(","ms":"127.0.0.18:7199"})").ok);
  const mslive_dev d = dev(kCam, 1);
  ASSERT_EQ(COrvaSetDeviceList(1, &d), 0);
  ASSERT_TRUE(known(kCam, 7199));
  const int threads = countEntries("/proc/self/task"), fds = countEntries("/proc/self/fd");
  const size_t sessions = orva::session::registry_size();
  for (int i = 0; i < 10; ++i) {
    const int asked = requests();
    orvavideo_mslive res;
    ASSERT_EQ(start(kCam, &res), 8005) << i;
    EXPECT_EQ(res.session, nullptr);
    // Forgotten and queued again: the pretreatment asks afresh and the entry comes back.
    ASSERT_TRUE(waitRequests(asked + 1)) << i;
    ASSERT_TRUE(known(kCam, 7199)) << i;
  }
  // The device list's own look-ups hold a socket or a thread for a moment now and then,
  // also when the first count was taken; ten failed starts that each kept one never settle.
  auto settles = [](const char *dir, int n) {
    auto until = std::chrono::steady_clock::now() + orvatest::kHang;
    while (countEntries(dir) > n && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
    return countEntries(dir);
  };
  EXPECT_LE(settles("/proc/self/task", threads), threads);
  EXPECT_LE(settles("/proc/self/fd", fds), fds);
  EXPECT_EQ(orva::session::registry_size(), sessions);
  // Once the server answers with a working media server, the next start works.
  ASSERT_TRUE(sim->call("vpolicy.set", std::string(R"({"id":")") + kCam + R"(","ms":"127.0.0.18:7100"})").ok);
  orvavideo_mslive res;
  ASSERT_EQ(start(kCam, &res), 8005);  // the entry still held the old port: asked again
  ASSERT_TRUE(known(kCam, 7100));
  ASSERT_EQ(start(kCam, &res), 0);
  COrvaClean(res.session);
}

// A table entry is connected whatever status the server gave: a closed server fails the
// start with the connection's code, and the device is forgotten and asked for afresh.
TEST_F(MsLive, AKnownClosedServerFailsWithTheConnectionsCodeAndIsAskedAgain) {
  const mslive_dev d = dev("CLOSED-1", 1);
  ASSERT_EQ(COrvaSetDeviceList(1, &d), 0);
  ASSERT_TRUE(known("CLOSED-1"));
  MsInfo e;
  ASSERT_TRUE(orva::session::mslive_entry("CLOSED-1", &e));
  EXPECT_EQ(e.ms_status, 0u);
  const int asked = requests();
  const double connects = sim->call("platform.stats").num("ms");
  orvavideo_mslive res;
  const int r = start("CLOSED-1", &res);
  EXPECT_NE(r, 0);
  EXPECT_NE(r, 6002) << "not asked, connected";
  EXPECT_GT(sim->call("platform.stats").num("ms"), connects);
  EXPECT_TRUE(waitRequests(asked + 1)) << "asked for afresh";
}

}  // namespace

// The device list the program hands over at every login (COrvaSetDeviceList), against
// orva-sim's platform servers and a camera: each listed device reaches the connection
// library's pretreatment, whose knowledge the next connect takes straight (no platform
// lookup, no race of roads); the list follows the library's life; a stop does not sit out
// a pass that waits for the platform; and the connection library's refusal fails the call.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "conn/remote.h"
#include "h264check.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "orva/device_api.h"
#include "orva/protocol_constants.h"
#include "runtime/log.h"
#include "session/mslive.h"
#include "simprocess.h"
#include "testsupport.h"

using namespace std::chrono_literals;

namespace {

constexpr const char *kCam = "LISTCAM";  // a cloud camera behind our own outside address
constexpr const char *kMs = "LISTMS";    // a device that streams through a media server
constexpr const char *kUser = "acct-user";
constexpr const char *kPass = "acct-pass";

mslive_dev dev(const char *id, uint32_t media) {
  mslive_dev d{};
  std::snprintf(d.device_id, sizeof d.device_id, "%s", id);
  d.is_media = media;
  std::snprintf(d.user_name, sizeof d.user_name, "%s", kUser);
  std::snprintf(d.user_pass, sizeof d.user_pass, "%s", kPass);
  return d;
}

class DeviceList : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("ORVA_TEST_DEBUG")) dbg_on();
    orvatest::SimProcess::Options o;
    o.args = {"--no-cloud",
              "--platform",
              "--platform-nat-mode",
              "real",
              "--platform-device",
              std::string("id=") + kCam + ",lan=127.0.2.2:30102,outside=127.0.0.1,nat=4,p2p=1",
              "--platform-device",
              std::string("id=") + kMs + ",lan=127.0.2.3:30103,outside=127.0.2.3,nat=4,p2p=1",
              "--camera",
              std::string("id=") + kCam + ",width=160,height=120,fps=50,gop=5"};
    sim = std::make_unique<orvatest::SimProcess>(o);
    ASSERT_TRUE(sim->start()) << sim->error() << "\n" << sim->output();
    up();
  }
  void TearDown() override {
    if (sim && sim->running()) sim->call("platform.fault", R"({"server":"cpolicy","mode":""})");
    COrvaLIB_OrvaVideoUnInit();
    orva_config(ORVA_CFG_CONN_TIME_BUDGET_US, nullptr);
    orvaconn_pretreatment_fail_queuing(0);
  }
  void up() {
    ASSERT_EQ(COrvaLIB_OrvaVideoInit(), 0);
    ASSERT_EQ(COrvaLIB_OrvaVideo_SetConnPolicy("127.0.0.12"), 0);
    ASSERT_EQ(COrvaLIB_OrvaVideo_SetVideoPolicy("127.0.0.11"), 0);
    // Once the NAT check has its verdict, the connection-policy server hears only from the
    // pretreatment and the connects.
    ASSERT_TRUE(orvaconn_nat_wait_valid(orvatest::kHangMs)) << "no NAT verdict";
  }

  int batches() { return int(sim->call("platform.stats")["connHelpBatches"].size()); }
  double stat(const std::string &path) { return sim->call("platform.stats").num(path); }

  std::unique_ptr<orvatest::SimProcess> sim;
};

TEST_F(DeviceList, ListedDevicesReachThePretreatmentAndTheConnectTakesTheirRoad) {
  // As a login lists its device: one record. A cloud device goes to the connection
  // library alone; a media-server device to the video table as well.
  const int before = batches();
  const mslive_dev cam = dev(kCam, 0), ms = dev(kMs, 1);
  ASSERT_EQ(COrvaSetDeviceList(1, &cam), 0);
  ASSERT_TRUE(orvaconn_pretreatment_wait_idle(orvatest::kHangMs));
  ASSERT_EQ(COrvaSetDeviceList(1, &ms), 0);
  ASSERT_TRUE(orvaconn_pretreatment_wait_idle(orvatest::kHangMs));
  auto asked = sim->call("platform.stats")["connHelpBatches"];
  ASSERT_EQ(int(asked.size()), before + 2);
  EXPECT_EQ(asked.at(asked.size() - 2).integer(), 1);
  EXPECT_EQ(asked.at(asked.size() - 1).integer(), 1);

  orvaconnhelp h;
  ASSERT_TRUE(orvaconn_table_get(kCam, kUser, kPass, &h));
  EXPECT_EQ(h.local_usable, 1);  // behind our outside address: its LAN port was probed
  EXPECT_STREQ(h.info.local_ip, "127.0.2.2");
  ASSERT_TRUE(orvaconn_table_get(kMs, kUser, kPass, &h));  // every flag goes to the library
  EXPECT_EQ(h.local_usable, 0);                            // another outside address: no probe
  MsInfo e;
  for (int i = 0; i < orvatest::kHangMs / 10 && !orva::session::mslive_entry(kMs, &e); ++i)
    std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(orva::session::mslive_entry(kMs, &e));
  EXPECT_FALSE(orva::session::mslive_entry(kCam, &e));

  // Listed again (the next login): known devices are not asked about twice.
  ASSERT_EQ(COrvaSetDeviceList(1, &cam), 0);
  ASSERT_EQ(COrvaSetDeviceList(1, &ms), 0);
  ASSERT_TRUE(orvaconn_pretreatment_wait_idle(orvatest::kHangMs));
  EXPECT_EQ(batches(), before + 2);

  // The connect goes straight to the LAN road the pretreatment found: no lookup at the
  // connection-policy server, no P2P negotiation; the camera streams over it.
  const double lookups = stat("cpolicy"), inits = stat("p2p.inits");
  orvavideo_callback cb{nullptr, nullptr};
  orvavideo *v = COrvaInit(nullptr, kCam, kUser, kPass, &cb, 0);
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(COrvaStartConn(v), 0);
  orva_conn_state st;
  ASSERT_EQ(COrvaGetConnQuality(v, &st), 0);
  EXPECT_EQ(st.conn_type, uint32_t(ORVA_CONN_LAN));
  EXPECT_EQ(stat("cpolicy"), lookups);
  EXPECT_EQ(stat("p2p.inits"), inits);
  orva_startvideo_rsp sv;
  ASSERT_EQ(COrvaStartVideo(v, 1, 3, 50, 0, &sv), 0);
  H264Check dec;
  int refused = 0;
  EXPECT_EQ(readDecoded(v, 20, dec, &refused), 20);
  EXPECT_EQ(refused, 0) << "frames that do not decode";
  EXPECT_EQ(dec.width, 160);
  COrvaClean(v);
  // The connect found the device known: it queued nothing.
  ASSERT_TRUE(orvaconn_pretreatment_wait_idle(orvatest::kHangMs));
  EXPECT_EQ(batches(), before + 2);
}

TEST_F(DeviceList, ALoginsConnectQueuesItsDeviceAgainWhileThePassAsksAboutIt) {
  // As the program logs in to a cloud device: the list of one, then the connect, which
  // does not find the device in the table yet, waits for the pass under way that asks the
  // platform about it, and queues it once more. The platform hears of the device twice.
  COrvaLIB_OrvaVideoUnInit();
  orva_config(ORVA_CFG_CONN_TIME_BUDGET_US, "1000000");
  up();
  ASSERT_TRUE(sim->call("platform.fault", R"({"server":"cpolicy","mode":"helpsilent"})").ok);
  const int before = batches();
  const mslive_dev cam = dev(kCam, 0);
  ASSERT_EQ(COrvaSetDeviceList(1, &cam), 0);
  for (int i = 0; i < orvatest::kHangMs / 10 && batches() == before; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(batches(), before + 1) << "the pass never asked";
  orvavideo_callback cb{nullptr, nullptr};
  orvavideo *v = COrvaInit(nullptr, kCam, kUser, kPass, &cb, 0);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(COrvaStartConn(v), 0);
  COrvaClean(v);
  ASSERT_TRUE(orvaconn_pretreatment_wait_idle(orvatest::kHangMs));
  EXPECT_EQ(batches(), before + 2);
  // Asked about again and answered, the device is known.
  ASSERT_TRUE(sim->call("platform.fault", R"({"server":"cpolicy","mode":""})").ok);
  ASSERT_EQ(COrvaSetDeviceList(1, &cam), 0);
  ASSERT_TRUE(orvaconn_pretreatment_wait_idle(orvatest::kHangMs));
  EXPECT_EQ(batches(), before + 3);
  EXPECT_TRUE(orvaconn_table_get(kCam, kUser, kPass, nullptr));
}

TEST_F(DeviceList, AListFollowsTheLibrarysLife) {
  const mslive_dev cam = dev(kCam, 0);
  // Listed while the library is down: accepted, and nothing is kept for its next start.
  COrvaLIB_OrvaVideoUnInit();
  const int before = batches();
  ASSERT_EQ(COrvaSetDeviceList(1, &cam), 0);
  up();
  ASSERT_TRUE(orvaconn_pretreatment_wait_idle(orvatest::kHangMs));
  EXPECT_EQ(batches(), before);
  EXPECT_FALSE(orvaconn_table_get(kCam, kUser, kPass, nullptr));
  // What a life learnt goes with it: after a restart the device is asked about again.
  ASSERT_EQ(COrvaSetDeviceList(1, &cam), 0);
  ASSERT_TRUE(orvaconn_pretreatment_wait_idle(orvatest::kHangMs));
  ASSERT_TRUE(orvaconn_table_get(kCam, kUser, kPass, nullptr));
  COrvaLIB_OrvaVideoUnInit();
  up();
  EXPECT_FALSE(orvaconn_table_get(kCam, kUser, kPass, nullptr));
  ASSERT_EQ(COrvaSetDeviceList(1, &cam), 0);
  ASSERT_TRUE(orvaconn_pretreatment_wait_idle(orvatest::kHangMs));
  EXPECT_EQ(batches(), before + 2);
  EXPECT_TRUE(orvaconn_table_get(kCam, kUser, kPass, nullptr));
}

TEST_F(DeviceList, AStopDoesNotSitOutAPassThatWaitsForThePlatform) {
  // A budget far longer than any stop may take; the platform then keeps the lookup waiting.
  COrvaLIB_OrvaVideoUnInit();
  orva_config(ORVA_CFG_CONN_TIME_BUDGET_US, "600000000");
  up();
  ASSERT_TRUE(sim->call("platform.fault", R"({"server":"cpolicy","mode":"silent"})").ok);
  const double heard = stat("cpolicy");
  const mslive_dev cam = dev(kCam, 0);
  ASSERT_EQ(COrvaSetDeviceList(1, &cam), 0);
  for (int i = 0; i < orvatest::kHangMs / 10 && stat("cpolicy") == heard; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_GT(stat("cpolicy"), heard) << "the lookup never reached the platform";
  const auto t0 = std::chrono::steady_clock::now();
  COrvaLIB_OrvaVideoUnInit();
  const auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_LT(took, orvatest::kHang) << "the stop waited for the lookup's budget";
  EXPECT_FALSE(orvaconn_table_get(kCam, kUser, kPass, nullptr));
}

TEST_F(DeviceList, TheConnectionLibrarysRefusalFailsTheList) {
  const mslive_dev ms = dev(kMs, 1);
  orvaconn_pretreatment_fail_queuing(1);
  dbg_on();
  testing::internal::CaptureStdout();
  const int r = COrvaSetDeviceList(1, &ms);
  const std::string log = testing::internal::GetCapturedStdout();
  if (!std::getenv("ORVA_TEST_DEBUG")) dbg_off();
  EXPECT_EQ(r, -1);
  EXPECT_NE(log.find("OrvaSetDeviceList lib_orvaeucconn_setdevicelist failed\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("OrvaSetDeviceList orvavideosetdevicelist failed"), std::string::npos) << log;
  // The media-server step came first and stands; the connection library queued nothing.
  MsInfo e;
  for (int i = 0; i < orvatest::kHangMs / 10 && !orva::session::mslive_entry(kMs, &e); ++i)
    std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(orva::session::mslive_entry(kMs, &e));
  ASSERT_TRUE(orvaconn_pretreatment_wait_idle(orvatest::kHangMs));
  EXPECT_FALSE(orvaconn_table_get(kMs, kUser, kPass, nullptr));
  // Accepted the next time.
  const int before = batches();
  EXPECT_EQ(COrvaSetDeviceList(1, &ms), 0);
  ASSERT_TRUE(orvaconn_pretreatment_wait_idle(orvatest::kHangMs));
  EXPECT_EQ(batches(), before + 1);
  EXPECT_TRUE(orvaconn_table_get(kMs, kUser, kPass, nullptr));
}

}  // namespace

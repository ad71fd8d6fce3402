// A cloud device end to end through real NAT routers, as the program reaches it: the
// video library up, the connection-policy address set, COrvaInit and COrvaStartConn with
// the account's credentials, live H.264 that FFmpeg decodes, COrvaClean. The camera behind
// a cone NAT is punched and streams over reliable UDP; behind a symmetric NAT it comes
// through the relay. Then a push message reaches the program through the push server.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "conn/remote.h"
#include "h264check.h"
#include "natworld.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "orva/device_api.h"
#include "orva/protocol_constants.h"
#include "orva/push.h"
#include "runtime/log.h"
#include "simprocess.h"

using namespace std::chrono_literals;

namespace {

const char *kUser = "0123456789abcdef0123456789abcdef01234567";  // the account's user id
const char *kPass = "account-secret";

struct Pushes {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<orva_push_record> got;
  static void on(int cmd, void *user, void *data, int len) {
    auto *p = static_cast<Pushes *>(user);
    if (cmd != ORVA_PUSH_CB_MESSAGE || len != static_cast<int>(sizeof(orva_push_record))) return;
    std::lock_guard<std::mutex> l(p->mu);
    p->got.push_back(*static_cast<orva_push_record *>(data));
    p->cv.notify_all();
  }
};

class RemoteSession : public orvatest::NatWorldTest {
 protected:
  static void SetUpTestSuite() {
    if (std::getenv("ORVA_TEST_DEBUG")) dbg_on();
    orva_config(ORVA_CFG_CONN_TIME_BUDGET_US, "1500000");
    net_ = new orvatest::NatTopology;
    if (!net_->build({"home=cone", "cam=cone", "far=symmetric"})) return;
    auto dev = [&](const char *id, const std::string &site, int nat) {
      return std::string("id=") + id + ",lan=" + net_->addr(site) + ":9100,outside=" + net_->outside(site) +
             ",nat=" + std::to_string(nat) + ",p2p=1,netns=" + net_->ns(site);
    };
    orvatest::SimProcess::Options o;
    o.args = {"--no-cloud", "--platform-net", "198.18.0", "--platform-nat-mode", "real", "--platform-account",
              std::string(kUser) + ":" + kPass,
              // the library's public account: NAT server lookup, NAT report, connection hints
              "--platform-account", std::string(ORVA_CFG_CONN_PUBLIC_USER_DEF) + ":" + ORVA_CFG_CONN_PUBLIC_PASS_DEF,
              "--platform-device", dev("CONECAM", "CAM", ORVA_NAT_RESTRICTED_PORT_CONE), "--platform-device",
              dev("SYMCAM", "FAR", ORVA_NAT_SYMMETRIC), "--camera", "id=CONECAM,width=320,height=240,fps=60,gop=12",
              "--camera", "id=SYMCAM,width=320,height=240,fps=60,gop=12"};
    o.netns = net_->ns("WORLD");
    sim_ = new orvatest::SimProcess(o);
    EXPECT_TRUE(sim_->start()) << sim_->error() << "\n" << sim_->output();
  }

  // Logs in to the camera through the cloud road, streams frames and cleans up.
  static void liveView(const char *id, uint32_t want_type, int frames) {
    orvavideo_callback cb{nullptr, nullptr};
    orvavideo *v = COrvaInit(nullptr, id, kUser, kPass, &cb, 0);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(COrvaStartConn(v), 0) << id;
    orva_conn_state st;
    ASSERT_EQ(COrvaGetConnQuality(v, &st), 0);
    EXPECT_EQ(st.conn_type, want_type) << id;
    orva_startvideo_rsp sv;
    ASSERT_EQ(COrvaStartVideo(v, 1, 3, 50, 0, &sv), 0);
    H264Check dec;
    int got = 0;
    bool decoded = true;
    const auto until = std::chrono::steady_clock::now() + 90s;
    while (got < frames && decoded && std::chrono::steady_clock::now() < until) {
      orva_av_data *f = COrvaReadVideo_V2(v);
      if (!f) {
        std::this_thread::sleep_for(2ms);
        continue;
      }
      decoded = dec.feed(f);
      COrvaDestroyAVData_v2(f);
      ++got;
    }
    EXPECT_TRUE(decoded) << id << ": FFmpeg refused frame " << got;
    EXPECT_EQ(got, frames) << id;
    EXPECT_GE(dec.pictures, frames - 1) << id;  // the decoder may hold the last one back
    EXPECT_EQ(dec.width, 320);
    EXPECT_EQ(COrvaStopVideo(v, 1), 0);
    COrvaClean(v);
  }
};

TEST_F(RemoteSession, CloudDevicesStreamThroughTheNatsAndPushArrives) {
  orvatest::runInNetns(net_->ns("HOME"), [&] {
    ASSERT_EQ(COrvaLIB_OrvaVideoInit(), 0);
    ASSERT_EQ(COrvaLIB_OrvaVideo_SetConnPolicy("198.18.0.12"), 0);
    ASSERT_EQ(COrvaLIB_OrvaVideo_SetVideoPolicy("198.18.0.11"), 0);
    ASSERT_EQ(COrvaLIB_OrvaVideo_SetAccount(kUser, kPass), 0);
    ASSERT_TRUE(orvaconn_nat_wait_valid(orvatest::kHangMs)) << "no NAT verdict";
    EXPECT_EQ(orvaconn_nat_info().nat_type, ORVA_NAT_RESTRICTED_PORT_CONE);
    // The first connection hints of the library's life change its outside address from
    // none, and the NAT check tests again: the punch waits for that verdict.
    mslive_dev other{};
    std::strcpy(other.device_id, "NOTLISTED");
    ASSERT_EQ(COrvaSetDeviceList(1, &other), 0);
    ASSERT_TRUE(orvaconn_pretreatment_wait_idle(orvatest::kHangMs));
    ASSERT_TRUE(orvaconn_nat_wait_valid(orvatest::kHangMs)) << "no NAT verdict after the first hints";

    liveView("CONECAM", ORVA_CONN_P2P_OUTSIDE, 300);
    liveView("SYMCAM", ORVA_CONN_RELAY, 300);
    EXPECT_GE(sim_->call("camera.stats", R"({"id":"CONECAM"})").num("sessions"), 1);

    // The push client, through the same router to the push server.
    Pushes pushes;
    lib_eucpushsethbinterval(200000);
    ASSERT_EQ(lib_eucpushstart(&pushes, &Pushes::on), 0);
    auto until = std::chrono::steady_clock::now() + orvatest::kHang;
    while (sim_->call("push.stats").num("connected") < 1 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(20ms);
    ASSERT_EQ(sim_->call("push.send", R"({"count":1,"text":"someone at the door"})").num("clients"), 1);
    {
      std::unique_lock<std::mutex> l(pushes.mu);
      ASSERT_TRUE(pushes.cv.wait_for(l, orvatest::kHang, [&] { return !pushes.got.empty(); }));
      EXPECT_STREQ(pushes.got[0].arg5, "someone at the door");
      EXPECT_STREQ(pushes.got[0].arg3, "ORVC0001");
    }
    EXPECT_EQ(lib_eucpushstatus(), 0);
    lib_eucpushstop();
    COrvaLIB_OrvaVideoUnInit();
  });
  auto acks = sim_->call("push.stats")["acks"];
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(acks.at(0).str(), "P1");
}

}  // namespace

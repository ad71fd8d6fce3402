// A device's session over the cloud and media-server roads against orva-sim's demo world
// (every demo device a camera): a lost session is reported on every road as on the LAN
// one, the screens over a lost session stop reading and say so, and two logins of one
// media-server device at once make one session, every part of which is gone again once
// the device is (sessions, lanes, handle counts, records).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QSignalSpy>
#include <QWidget>
#include <cstring>
#include <memory>
#include <string>

#include "apptestutil.h"
#include "core/hub/camsdata.h"
#include "core/hub/globaldata.h"
#include "core/hub/orvadevice.h"
#include "core/hub/sessionlane.h"
#include "core/media/decodewidget.h"
#include "core/media/qh264decoder.h"
#include "live/playwidget.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "replay/cloudreplay.h"
#include "session/session.h"
#include "simprocess.h"

using apptest::waitFor;

namespace {

const char kDemo[] = "demo@orvane.test";

DevInf demoRecord(const char *id, int getType) {
  DevInf r{};
  std::strncpy(r.device_id, id, sizeof r.device_id - 1);
  std::strncpy(r.like_name, id, sizeof r.like_name - 1);
  r.get_type = getType;
  r.channel_num = 1;
  r.device_type = 1;
  r.online = 1;
  return r;
}

class DeviceSession : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { QH264decoder::init(); }

  void SetUp() override {
    orva_config(ORVA_CFG_TLS_CA_FILE, orvatest::testCaFile("ca.pem").c_str());
    orva_config(ORVA_CFG_CLOUD_EXCHANGE_BUDGET_US, "8000000");
    // A cleaned session's record goes soon, so the test sees it go.
    orva_config(ORVA_CFG_SESSION_FREE_DELAY_MS, "200");
    ASSERT_TRUE(sim.start()) << sim.error();
    hub = std::make_unique<camsData>(nullptr);
    QString error;
    ASSERT_TRUE(hub->login(QString::fromLatin1(kDemo), QStringLiteral("orva1234"), error, &window))
        << error.toStdString();
  }
  void TearDown() override {
    hub.reset();
    orva_config(ORVA_CFG_SESSION_FREE_DELAY_MS, nullptr);
  }

  orvatest::SimReply stats(const char *id) { return sim.call("camera.stats", std::string("{\"id\":\"") + id + "\"}"); }
  bool login(orvaDevice *d) { return d->login(hub->getUserId(), hub->getPassword(), &window, false); }

  orvatest::SimProcess sim{std::vector<std::string>{"--demo", "--camera-all", "--objstore"}};
  QWidget window;
  globalData handles;
  std::unique_ptr<camsData> hub;
};

// The cloud and media-server roads tell the program of a lost session, as the LAN road
// does: the device is logged out (its screens hear logined(false)) and may log in again.
TEST_F(DeviceSession, EveryRoadReportsItsLoss) {
  struct Case {
    const char *road;
    const char *id;
    int getType;
  } cases[] = {
      {"cloud", "ORVC0001", 1},
      {"media server", "ORVC0102", 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.road);
    orvaDevice *d = hub->getDevice(demoRecord(c.id, c.getType));
    ASSERT_TRUE(login(d)) << d->m_lastError;
    ASSERT_TRUE(waitFor([&] { return stats(c.id).num("open_sessions") == 1; }));
    QSignalSpy logins(d, &orvaDevice::logined);
    ASSERT_TRUE(sim.call("camera.fault", std::string("{\"id\":\"") + c.id + "\",\"fault\":\"drop\"}").ok);
    ASSERT_TRUE(waitFor([&] { return !d->m_connected; })) << "the loss reached the program";
    ASSERT_EQ(logins.count(), 1);
    EXPECT_FALSE(logins.at(0).at(0).toBool());
    EXPECT_EQ(d->m_handle, nullptr);
    EXPECT_TRUE(login(d)) << "and it logs in again";
    hub->freeDevice(d);
  }
}

// A camera of the account plays on a tile while its cloud recordings play in the cloud
// replay over it; its session drops. The tile stops reading before the session's record
// goes (freed soon here: nothing may read it afterwards) and says it lost the device; the
// replay, which reads the cloud, plays on. Run under ASan as well.
TEST_F(DeviceSession, ALostSessionUnderATileAndACloudReplay) {
  orva_config(ORVA_CFG_APP_CLOUDREC_ENDPOINT, "127.0.0.20");
  orvaDevice *d = hub->getDevice(demoRecord("ORVC0001", 1));
  const int dense = 0;
  playwidget tile(nullptr, 0, dense, nullptr, nullptr, nullptr);
  tile.resize(480, 360);
  tile.show();
  tile.startPlay(d, false, false);
  ASSERT_TRUE(waitFor([&] { return tile.isPlaying() && !tile.isStarting(); }));
  ASSERT_TRUE(waitFor([&] { return tile.surface()->stats().decoded > 2; }));
  cloudReplay replay(d, QDate::currentDate(), nullptr);
  replay.resize(1024, 700);
  replay.show();
  ASSERT_TRUE(waitFor([&] { return replay.loadsDone() > 0 && !QApplication::activeModalWidget(); }));
  ASSERT_TRUE(replay.isPlaying()) << replay.message().toStdString();

  ASSERT_TRUE(sim.call("camera.fault", R"({"id":"ORVC0001","fault":"drop"})").ok);
  ASSERT_TRUE(waitFor([&] { return !d->m_connected; }));
  EXPECT_TRUE(tile.reconnectPending());
  EXPECT_FALSE(tile.isPlaying());
  EXPECT_EQ(tile.surface()->status(), QStringLiteral("The connection has been disconnected"));
  EXPECT_EQ(d->m_frameThread, nullptr);
  EXPECT_TRUE(replay.message().isEmpty()) << replay.message().toStdString();
  // Well past the record's free: the cloud replay goes on from the store.
  const quint64 shown = replay.surface()->stats().decoded;
  EXPECT_TRUE(waitFor([&] { return replay.surface()->stats().decoded > shown + 5; }));
  EXPECT_TRUE(replay.isPlaying());
  replay.stopPartPlay();
  tile.closePlay(false);
  hub->freeDevice(d);
}

// The tile's background login and "Config Device" log a device shared over the media
// server in at the same time: one session; once the device goes, nothing of it is left.
TEST_F(DeviceSession, TwoLoginsOfOneMediaServerDeviceMakeOneSession) {
  const char *id = "ORVC0102";
  const double before = stats(id).num("sessions");
  orvaDevice *d = hub->getDevice(demoRecord(id, 2));
  QSignalSpy found(d, &orvaDevice::loginFinished);
  d->loginBackground(hub->getUserId(), hub->getPassword(), true);
  ASSERT_TRUE(d->loginRunning());
  EXPECT_TRUE(login(d)) << d->m_lastError;
  ASSERT_TRUE(waitFor([&] { return found.count() == 1; }));
  EXPECT_TRUE(found.at(0).at(0).toBool());
  EXPECT_TRUE(d->m_connected);
  waitFor([] { return false; }, 500);  // short: shows no second session comes
  EXPECT_EQ(stats(id).num("sessions") - before, 1) << "one session for both logins" << stats(id).raw;
  EXPECT_EQ(stats(id).num("open_sessions"), 1);

  hub->freeDevice(d);
  EXPECT_EQ(hub->deviceCount(), 0);
  EXPECT_TRUE(sessionLane::waitAll(orvatest::kHangMs)) << "the session was cleaned";
  EXPECT_EQ(handles.handleCount(), 0);
  EXPECT_TRUE(waitFor([&] { return stats(id).num("open_sessions") == 0; })) << "no session left at the device";
  EXPECT_TRUE(waitFor([] { return orva::session::session_records() == 0; })) << "no session record left";
}

}  // namespace

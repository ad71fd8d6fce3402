// The GUI thread never waits for a device or the cloud: the program's screens are driven
// against simulated cameras made silent (every command unanswered) or whose session is
// dropped, and against a silent object store, while every platform call that waits for a
// device or the network is watched (devicecalls.h). No step of the table makes such a call
// on the GUI thread, nor waits there for a thread inside one (the silent camera would hold
// it for its whole reply time-out of 8 s). The longest time the event loop did not run is
// printed for the log only: a busy machine stretches it. SD-card replay, cloud replay,
// live tiles and the work area with four tiles, offscreen, against orva-sim in the test's
// namespace.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apptestutil.h"
#include "core/hub/camsdata.h"
#include "core/hub/globaldata.h"
#include "core/hub/sessionlane.h"
#include "core/kit/loadingwidget.h"
#include "core/media/audioio.h"
#include "core/media/decodewidget.h"
#include "core/media/qh264decoder.h"
#include "core/startup/apprestart.h"
#include "core/startup/programend.h"
#include "devicecalls.h"
#include "live/playwidget.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "orva/device_api.h"
#include "replay/cloudreplay.h"
#include "replay/sdcardreplay.h"
#include "shell/workwindow.h"
#include "simprocess.h"
#include "silentaudio.h"

using apptest::waitFor;
using orvatest::jsonQuote;

namespace {

const char kUser[] = "stalls@orvane.test";
constexpr int kCameras = 4;
constexpr unsigned short kFirstPort = 9140;

std::string cameraId(int i) { return "CAM-S" + std::to_string(i + 1); }

using apptest::nullSink;

// One step of a table: the screen up and playing with its fault in place, the step whose
// stall is measured, what must hold afterwards.
struct stallCase {
  const char *name;
  std::function<void()> arrange;
  std::function<void()> act;
  std::function<void()> check;
};

class Stalls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { QH264decoder::init(); }

  void SetUp() override {
    orva_config(ORVA_CFG_TLS_CA_FILE, orvatest::testCaFile("ca.pem").c_str());
    orva_config(ORVA_CFG_APP_CLOUDREC_ENDPOINT, "127.0.0.20");
    orvatest::SimProcess::Options o;
    o.args = {"--objstore"};
    for (int i = 0; i < kCameras; ++i) {
      o.args.push_back("--platform-device");
      o.args.push_back("id=" + cameraId(i) + ",lan=127.0.0.1:" + std::to_string(kFirstPort + i) +
                       ",user=admin,pass=secret");
      o.args.push_back("--camera");
      o.args.push_back("id=" + cameraId(i) + ",width=160,height=96,fps=25,gop=5");
    }
    sim = std::make_unique<orvatest::SimProcess>(o);
    ASSERT_TRUE(sim->start()) << sim->error() << "\n" << sim->output();
    ok("cloud.add_account", std::string("{\"user\":\"") + kUser + "\",\"password\":\"secret12\"}");
    hub = std::make_unique<camsData>(nullptr);
    QString error;
    ASSERT_TRUE(hub->login(QString::fromLatin1(kUser), QStringLiteral("secret12"), error, &window))
        << error.toStdString();
    hub->m_picturePath = dir.filePath(QStringLiteral("pictures"));
    hub->m_videoPath = dir.filePath(QStringLiteral("videos"));
    audioDevices::setSinkFactory([](QObject *) { return std::unique_ptr<audioSink>(new nullSink); });
  }

  void TearDown() override {
    closeAll();
    audioDevices::setSinkFactory({});
    hub.reset();
    programEndReset();
  }

  // Everything of one case goes; the sessions are cleaned (a silent camera's waiting
  // commands end with the clean).
  void closeAll() {
    sdDialog.reset();
    cloudDialog.reset();
    work.reset();
    tiles.clear();
    // Logged out first: a start the screen let go, still waiting for a silent camera,
    // ends with the clean (it holds its device until then).
    for (orvaDevice *d : devices) {
      if (hub->deviceUseCount(d) == 0) continue;
      d->unLogin();
      hub->freeDevice(d);
    }
    devices.clear();
    EXPECT_TRUE(waitFor([&] { return hub->deviceCount() == 0; })) << "every device went";
    EXPECT_TRUE(sessionLane::waitAll(orvatest::kHangMs)) << "every session was cleaned";
    EXPECT_TRUE(cloudReplay::waitClosers(orvatest::kHangMs)) << "every cloud reader was closed";
    EXPECT_TRUE(waitFor([&] { return handles.handleCount() == 0; })) << "every worker let its handle go";
    for (int i = 0; i < kCameras; ++i) fault(i, "cmd-answer");
    sim->call("objstore.clear_faults");
  }

  orvatest::SimReply ok(const std::string &cmd, const std::string &args = "{}") {
    orvatest::SimReply r = sim->call(cmd, args);
    EXPECT_TRUE(r.ok) << cmd << " " << args << ": " << r.error;
    return r;
  }
  void fault(int camera, const char *what) {
    ok("camera.fault", "{\"id\":" + jsonQuote(cameraId(camera)) + ",\"fault\":" + jsonQuote(what) + "}");
  }
  void silence(int cameras) {
    for (int i = 0; i < cameras; ++i) fault(i, "cmd-silent");
  }
  // Drops the cameras' sessions and waits until every device heard of it.
  void drop(int cameras) {
    for (int i = 0; i < cameras; ++i) fault(i, "drop");
  }
  bool allLost(int cameras) {
    for (int i = 0; i < cameras && i < int(devices.size()); ++i)
      if (devices[size_t(i)]->m_connected) return false;
    return true;
  }

  // Yesterday as the binary started: a midnight during the run leaves the recordings and the
  // replays on one day.
  static QDate day() {
    static const QDate d = QDate::currentDate().addDays(-1);
    return d;
  }
  static qint64 at(int h, int m) { return QDateTime(day(), QTime(h, m)).toSecsSinceEpoch(); }

  // A logged-in LAN camera (by its own credentials), with two recordings on its card.
  orvaDevice *camera(int i) {
    orvaDevice *d = hub->getDevice(QString::fromStdString(cameraId(i)), QString(), 1, 1, QStringLiteral("127.0.0.1"),
                                   unsigned(kFirstPort + i));
    devices.push_back(d);
    EXPECT_TRUE(d->login(QStringLiteral("admin"), QStringLiteral("secret"), &window, false));
    QJsonArray segs;
    segs.append(QJsonObject{{"start", double(at(10, 0))}, {"length", 300}, {"type", 1}});
    segs.append(QJsonObject{{"start", double(at(10, 7))}, {"length", 300}, {"type", 1}});
    ok("camera.sd", QJsonDocument(QJsonObject{{"id", QString::fromStdString(cameraId(i))}, {"segments", segs}})
                        .toJson(QJsonDocument::Compact)
                        .toStdString());
    return d;
  }

  // An SD-card replay of camera 0 playing its first recording.
  SDCardReplay *sdPlaying() {
    orvaDevice *d = camera(0);
    sdDialog = std::make_unique<SDCardReplay>(d, day(), nullptr);
    sdDialog->resize(1024, 700);
    sdDialog->show();
    EXPECT_TRUE(waitFor([&] { return sdDialog->loadsDone() > 0 && sdDialog->recordList().size() == 2; }));
    emit sdDialog->timeline()->clicked(at(10, 1));
    EXPECT_TRUE(sdDialog->isPlaying()) << sdDialog->message().toStdString();
    EXPECT_TRUE(waitFor([&] { return sdDialog->surface()->stats().decoded > 2; }));
    return sdDialog.get();
  }

  // A cloud device of the account with one recording, and its replay playing.
  cloudReplay *cloudPlaying() {
    const std::string id = "CLD-STALL";
    ok("cloud.add_device", "{\"device_id\":" + jsonQuote(id) + ",\"owner_name\":" + jsonQuote(kUser) + "}");
    ok("cloud.add_cloud_records", "{\"device_id\":" + jsonQuote(id) + ",\"chan_no\":1,\"count\":1,\"start_time\":" +
                                      std::to_string(QDateTime(day(), QTime(1, 0)).toMSecsSinceEpoch()) +
                                      ",\"step_ms\":1200000,\"time_len\":600000,\"save_site\":5}");
    DevInf inf{};
    qstrncpy(inf.device_id, id.c_str(), sizeof inf.device_id);
    qstrncpy(inf.owner_name, kUser, sizeof inf.owner_name);
    inf.device_type = 1;
    inf.channel_num = 1;
    inf.online = 1;
    inf.get_type = 1;
    orvaDevice *d = hub->getDevice(inf);
    devices.push_back(d);
    cloudDialog = std::make_unique<cloudReplay>(d, day(), nullptr);
    cloudDialog->resize(1024, 700);
    cloudDialog->show();
    EXPECT_TRUE(waitFor([&] { return cloudDialog->loadsDone() > 0 && !QApplication::activeModalWidget(); }));
    EXPECT_TRUE(cloudDialog->isPlaying()) << cloudDialog->message().toStdString();
    return cloudDialog.get();
  }

  // Plays camera i on a tile (its LAN login typed into the credentials dialog).
  void playOn(playwidget *t, orvaDevice *d) {
    apptest::whenModal([](QWidget *w) {
      w->findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(QStringLiteral("admin"));
      w->findChild<QLineEdit *>(QStringLiteral("lineEdit_2"))->setText(QStringLiteral("secret"));
      static_cast<QDialog *>(w)->accept();
    });
    t->startPlay(d, false, false);
    EXPECT_TRUE(waitFor([&] { return t->isPlaying() && !t->isStarting(); }));
    EXPECT_TRUE(waitFor([&] { return t->surface()->stats().decoded > 2; }));
  }
  // One lone tile playing camera 0, with its sound on.
  playwidget *tilePlaying() {
    orvaDevice *d = camera(0);
    tiles.emplace_back(new playwidget(nullptr, 0, dense, nullptr, nullptr, nullptr));
    playwidget *t = tiles.back().get();
    t->resize(480, 360);
    t->show();
    playOn(t, d);
    t->findChild<QToolButton *>(QStringLiteral("toolButton_sound"))->click();
    EXPECT_TRUE(t->isSoundOn());
    return t;
  }
  // The work area with four tiles playing the four cameras, the first one recording.
  workwindow *workPlaying() {
    work = std::make_unique<workwindow>(camsData::m_currentData, nullptr);
    work->resize(1280, 720);
    for (int i = 0; i < kCameras; ++i) playOn(work->getView(unsigned(i)), camera(i));
    auto *record = work->getView(0)->findChild<QToolButton *>(QStringLiteral("toolButton_record"));
    record->click();
    EXPECT_TRUE(work->getView(0)->surface()->isRecording());
    return work.get();
  }

  void run(const std::vector<stallCase> &cases);

  // Closes the busy overlay that waits for a start, once one is up (the user or the
  // program gave up waiting).
  void cutTheWaitShort(int afterMs) {
    QTimer::singleShot(afterMs, [] {
      for (QWidget *w : QApplication::allWidgets())
        if (auto *overlay = qobject_cast<loadingWidget *>(w))
          if (overlay->isVisible()) overlay->close();
    });
  }

  QTemporaryDir dir;
  QWidget window;
  globalData handles;
  int dense = 0;
  std::unique_ptr<orvatest::SimProcess> sim;
  std::unique_ptr<camsData> hub;
  std::vector<orvaDevice *> devices;
  std::unique_ptr<SDCardReplay> sdDialog;
  std::unique_ptr<cloudReplay> cloudDialog;
  std::unique_ptr<workwindow> work;
  std::vector<std::unique_ptr<playwidget>> tiles;
};

void Stalls::run(const std::vector<stallCase> &cases) {
  apptest::guiWatchdog watchdog;
  const int watched = apptest::deviceCalls::total();
  for (const stallCase &c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    if (HasFatalFailure()) return;
    watchdog.start();
    apptest::deviceCalls::start();
    c.act();
    // What the step set going has its turn too (short: shows the GUI thread waits for no device).
    waitFor([] { return false; }, 300);
    EXPECT_EQ(apptest::deviceCalls::onGuiThread(), QStringList()) << "the GUI thread waited for a device";
    std::printf("stall %4lld ms: %s\n", static_cast<long long>(watchdog.longestStallMs()), c.name);
    if (c.check) c.check();
    closeAll();
    programEndReset();
  }
  EXPECT_GT(apptest::deviceCalls::total(), watched) << "the watch saw the steps' device calls";
}

TEST_F(Stalls, ReplaysNeverWaitForTheDeviceOrTheStore) {
  run({
      {"start an SD-card replay, camera silent",
       [&] {
         sdPlaying()->stopPartPlay();
         silence(1);
       },
       [&] {
         cutTheWaitShort(400);
         emit sdDialog->timeline()->clicked(at(10, 2));
       },
       [&] { EXPECT_FALSE(sdDialog->isPlaying()); }},
      {"stop an SD-card replay, camera silent", [&] { sdPlaying(), silence(1); },
       [&] { sdDialog->findChild<QToolButton *>(QStringLiteral("toolButton_stop"))->click(); },
       [&] { EXPECT_FALSE(sdDialog->isPlaying()); }},
      {"click the timeline across a gap, camera silent",
       [&] { sdPlaying(), silence(1); },
       [&] {
         cutTheWaitShort(400);
         emit sdDialog->timeline()->clicked(at(10, 6));
       },
       {}},
      {"the play clock crosses a gap, camera silent",
       [&] {
         sdPlaying();
         emit sdDialog->timeline()->clicked(at(10, 4) + 59);
         ASSERT_TRUE(sdDialog->isPlaying());
         silence(1);
       },
       [&] {
         cutTheWaitShort(400);
         sdDialog->advanceClock();
         sdDialog->advanceClock();
       },
       {}},
      {"change the day, camera silent", [&] { sdPlaying(), silence(1); },
       [&] {
         cutTheWaitShort(400);
         QMetaObject::invokeMethod(sdDialog.get(), "onSetDate", Q_ARG(QDate, day().addDays(-1)));
         waitFor([&] { return !sdDialog->isPlaying(); });
       },
       [&] { EXPECT_FALSE(sdDialog->isPlaying()); }},
      {"close the SD-card replay, camera silent", [&] { sdPlaying(), silence(1); }, [&] { sdDialog.reset(); }, {}},
      {"the session drops during an SD-card replay", [&] { sdPlaying(); },
       [&] {
         drop(1);
         ASSERT_TRUE(waitFor([&] { return allLost(1); }));
       },
       [&] {
         EXPECT_FALSE(sdDialog->isPlaying());
         EXPECT_FALSE(sdDialog->surface()->isPlaying());
         EXPECT_EQ(devices[0]->m_frameThread, nullptr);
       }},
      {"open and close a cloud replay, store silent",
       [&] { ok("objstore.fault", R"({"mode":"stall","after":0,"count":-1})"); },
       [&] {
         cloudPlaying();
         cloudDialog.reset();
       },
       {}},
  });
}

TEST_F(Stalls, TilesAndTheWorkAreaNeverWaitForTheDevices) {
  run({
      {"close a playing tile with sound, camera silent", [&] { tilePlaying(), silence(1); },
       [&] { tiles.front()->findChild<QToolButton *>(QStringLiteral("toolButton_stop"))->click(); },
       [&] { EXPECT_FALSE(tiles.front()->isPlaying()); }},
      {"destroy a playing tile with sound, camera silent",
       [&] { tilePlaying(), silence(1); },
       [&] { tiles.clear(); },
       {}},
      {"close the work area with four playing tiles, cameras silent",
       [&] { workPlaying(), silence(kCameras); },
       [&] { work.reset(); },
       {}},
      {"log out with four playing tiles, cameras silent",
       [&] { workPlaying(), silence(kCameras); },
       [&] {
         // As in the program: the logout ends the main loop, then the work area goes.
         QTimer::singleShot(0, [] { endProgram(6); });
         EXPECT_EQ(QApplication::exec(), 6);
         work.reset();
       },
       {}},
      {"the sessions drop under four playing tiles", [&] { workPlaying(); },
       [&] {
         drop(kCameras);
         ASSERT_TRUE(waitFor([&] { return allLost(kCameras); }));
       },
       [&] {
         for (int i = 0; i < kCameras; ++i) EXPECT_TRUE(work->getView(unsigned(i))->reconnectPending()) << i;
       }},
  });
}

}  // namespace

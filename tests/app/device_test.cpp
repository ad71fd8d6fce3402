// The device object: its fields and files, the LAN login against simulated devices in the
// LAN peer namespace, logout with the stops still owed, lost sessions, the frame pump and
// the stops recorded while disconnected, and a device let go while its login runs.
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QSignalSpy>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

#include "apptestutil.h"
#include "core/hub/camsdata.h"
#include "core/hub/devicethreads.h"
#include "core/hub/orvadevice.h"
#include "core/media/decodewidget.h"
#include "lanworld.h"
#include "orva/device_api.h"

namespace {

using orvatest::SimProcess;

DevInf record(const char *id, int getType, int channels = 1, int like = 0) {
  DevInf r{};
  std::strncpy(r.device_id, id, sizeof r.device_id - 1);
  std::strncpy(r.like_name, "Porch", sizeof r.like_name - 1);
  std::strncpy(r.sn, "SN-9", sizeof r.sn - 1);
  std::strncpy(r.location, "113.9,22.5", sizeof r.location - 1);
  std::strncpy(r.ipaddr, "203.0.113.7", sizeof r.ipaddr - 1);
  std::strncpy(r.owner_name, "ann@orvane.test", sizeof r.owner_name - 1);
  r.get_type = getType;
  r.channel_num = channels;
  r.is_like = like;
  r.online = 1;
  r.share_type = 2;
  r.device_type = 1;
  return r;
}

// ---- the object and its files ----

class DeviceObject : public ::testing::Test {
 protected:
  camsData hub{nullptr, false};
};

// The address is a record text: the object is only made, nothing connects to it.
TEST_F(DeviceObject, TheTwoKindsAndTheirFields) {
  orvaDevice *lan =
      hub.getDevice(QStringLiteral("LAN1"), QStringLiteral("SN-L"), 6, 0, QStringLiteral("10.0.0.5"), 8000);
  EXPECT_TRUE(lan->m_isLocal);
  EXPECT_EQ(lan->m_channelNum, 1) << "a LAN device has at least one channel";
  EXPECT_EQ(lan->m_likeName, QStringLiteral("10.0.0.5")) << "without a name file the address names it";
  EXPECT_EQ(lan->m_locationStr, QStringLiteral("10.0.0.5"));
  EXPECT_EQ(lan->m_getType, 0);
  EXPECT_FALSE(lan->isMyDevice());
  EXPECT_EQ(lan->m_callback.on_lost, &orvaDevice::lostfunc);

  orvaDevice *cloud = hub.getDevice(record("ORVC0007", 1, 0));
  EXPECT_FALSE(cloud->m_isLocal);
  EXPECT_EQ(cloud->m_channelNum, 0) << "a list record keeps its channel count";
  EXPECT_EQ(cloud->m_likeName, QStringLiteral("Porch"));
  EXPECT_EQ(cloud->m_location, QStringLiteral("113.9,22.5"));
  EXPECT_EQ(cloud->m_ipaddr, QStringLiteral("203.0.113.7"));
  EXPECT_EQ(cloud->m_ownerName, QStringLiteral("ann@orvane.test"));
  EXPECT_EQ(cloud->m_shareType, 2);
  EXPECT_TRUE(cloud->isMyDevice());
  EXPECT_TRUE(cloud->m_locationStr.isEmpty()) << "no location service is configured";
  EXPECT_FALSE(cloud->m_connected);
  EXPECT_EQ(cloud->m_handle, nullptr);
  EXPECT_EQ(cloud->m_lastError, 0);
}

TEST_F(DeviceObject, UpdateInfoSignals) {
  orvaDevice *d = hub.getDevice(record("ORVC0008", 1));
  QSignalSpy names(d, &orvaDevice::likeNameChanged);
  QSignalSpy likes(d, &orvaDevice::likeChanged);
  d->updateInfo(record("ORVC0008", 1));
  EXPECT_EQ(names.count(), 1) << "every refresh announces the name";
  EXPECT_EQ(likes.count(), 0) << "the collected flag did not change";
  d->updateInfo(record("ORVC0008", 1, 1, 1));
  ASSERT_EQ(likes.count(), 1);
  EXPECT_TRUE(likes.at(0).at(0).toBool());
  d->updateLikeName(QStringLiteral("Back door"));
  EXPECT_EQ(names.last().at(0).toString(), QStringLiteral("Back door"));
}

TEST_F(DeviceObject, NameFileAndPicture) {
  // A rename in the settings dialog writes info.text; a new object of the device reads it.
  orvaDevice *d = hub.getDevice(QStringLiteral("LAN2"), QString(), 1, 1, QStringLiteral("10.0.0.6"), 8000);
  ASSERT_TRUE(QDir().mkpath(d->deviceFolder()));
  {
    QFile f(d->deviceFolder() + QStringLiteral("/info.text"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QDataStream out(&f);
    out << QStringLiteral("Küche 厨房");
  }
  hub.freeDevice(d);
  d = hub.getDevice(QStringLiteral("LAN2"), QString(), 1, 1, QStringLiteral("10.0.0.6"), 8000);
  EXPECT_EQ(d->m_likeName, QStringLiteral("Küche 厨房"));

  // The picture: scaled to 400 x 300, saved, announced; read back by a new object.
  QSignalSpy pictures(d, &orvaDevice::pixmapUpdate);
  QImage frame(640, 360, QImage::Format_RGB32);
  frame.fill(Qt::darkCyan);
  d->setImage(frame);
  EXPECT_EQ(pictures.count(), 1);
  EXPECT_EQ(d->m_image.size(), QSize(400, 300));
  const QString shot = d->deviceFolder() + QStringLiteral("/shotcut.png");
  EXPECT_EQ(QImage(shot).size(), QSize(400, 300));
  hub.freeDevice(d);
  d = hub.getDevice(QStringLiteral("LAN2"), QString(), 1, 1, QStringLiteral("10.0.0.6"), 8000);
  EXPECT_EQ(d->m_image.size(), QSize(400, 300));

  // A picture file that is no PNG leaves the picture null.
  orvaDevice *e = hub.getDevice(QStringLiteral("LAN3"), QString(), 1, 1, QStringLiteral("10.0.0.7"), 8000);
  ASSERT_TRUE(QDir().mkpath(e->deviceFolder()));
  QFile junk(e->deviceFolder() + QStringLiteral("/shotcut.png"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a picture");
  junk.close();
  hub.freeDevice(e);
  e = hub.getDevice(QStringLiteral("LAN3"), QString(), 1, 1, QStringLiteral("10.0.0.7"), 8000);
  EXPECT_TRUE(e->m_image.isNull());

  // A device with an empty id announces its picture and writes nothing.
  orvaDevice *none = hub.getDevice(QString(), QString(), 1, 1, QStringLiteral("10.0.0.8"), 8000);
  QSignalSpy nonePictures(none, &orvaDevice::pixmapUpdate);
  none->setImage(frame);
  EXPECT_EQ(nonePictures.count(), 1);
  EXPECT_TRUE(none->deviceFolder().isEmpty());
}

TEST_F(DeviceObject, OutsideIdsStayInsideTheDataFolder) {
  const QString data = QDir(hub.getAppDataPath()).absolutePath();
  for (const QString &id :
       {QStringLiteral("../../evil"), QStringLiteral(".."), QStringLiteral("a/b\\c"), QStringLiteral("名字")}) {
    orvaDevice *d = hub.getDevice(id, QString(), 1, 1, QStringLiteral("10.0.0.9"), 8000);
    const QString folder = QDir(d->deviceFolder()).absolutePath();
    EXPECT_TRUE(folder.startsWith(data + QStringLiteral("/Devices/"))) << folder.toStdString();
    EXPECT_EQ(QDir(folder).dirName(), camsData::safePathComponent(id));
    QImage frame(8, 8, QImage::Format_RGB32);
    frame.fill(Qt::red);
    d->setImage(frame);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/shotcut.png"))) << id.toStdString();
  }
}

TEST_F(DeviceObject, StopsWithoutASessionAreRecordedAsOwed) {
  orvaDevice *d = hub.getDevice(record("ORVC0009", 1));
  bool flag = true;
  QString error;
  EXPECT_FALSE(
      d->startVideo(orvaDevice::ClientType_PC, orvaDevice::VQ_Normal, orvaDevice::VSTRM_Main, nullptr, flag, error));
  EXPECT_EQ(error, QStringLiteral("The device is not logined"));
  EXPECT_TRUE(flag) << "written on success only";
  EXPECT_FALSE(d->stopVideo()) << "no pump ran";
  EXPECT_FALSE(d->stopAudio(nullptr, true)) << "no audio pump: nothing happens";
  EXPECT_EQ(d->m_pendingStops, 0u);
  EXPECT_TRUE(d->stopTalk(nullptr));
  EXPECT_EQ(d->m_pendingStops, unsigned(orvaDevice::StopTalk));
  EXPECT_FALSE(d->startAudioPlay());
  EXPECT_TRUE(d->stopAudioPlay());
  // An empty id fails at once with a code of its own (not a stale or zero one).
  orvaDevice *noId = hub.getDevice(QString(), QString(), 1, 1, QStringLiteral("10.0.0.10"), 8000);
  noId->loginFun(QStringLiteral("admin"), QStringLiteral("x"));
  EXPECT_EQ(noId->m_lastError, 8000);
  EXPECT_FALSE(camsData::getErrorCode(noId->m_lastError).startsWith(QStringLiteral("Unknow")));
}

// ---- against the simulated LAN ----

class DeviceLan : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(orvatest::hasLanPeer()) << "run under scripts/netns-run --lan";
    ASSERT_TRUE(lan.start()) << lan.error();
    ASSERT_TRUE(hub.loadData());
  }
  orvaDevice *device(const char *id, int type = 1, int channels = 1) {
    const lanworld::device &d = lanworld::find(id);
    return hub.getDevice(QString::fromUtf8(d.id), QStringLiteral("SN"), type, channels,
                         QString::fromStdString(orvatest::peerAddr()), unsigned(d.port));
  }
  // Runs the login routine on its own thread, as connectThread does.
  static void loginOn(orvaDevice *d, const QString &user, const QString &password) {
    connectThread t(user, password, d, false, nullptr);
    t.start();
    t.wait();
  }
  orvatest::SimReply stats(const char *id) { return lan.call("camera.stats", std::string("{\"id\":\"") + id + "\"}"); }
  std::vector<std::string> commandLog(const char *id) {
    std::vector<std::string> out;
    const orvatest::SimReply r = stats(id);
    for (size_t i = 0; i < r["command_log"].size(); ++i) out.push_back(r["command_log"].at(i).str());
    return out;
  }

  SimProcess lan{lanworld::options()};
  camsData hub{nullptr, false};
};

TEST_F(DeviceLan, LanLoginOutcomes) {
  const QString ok = QStringLiteral("admin"), pw = QStringLiteral("secret");
  const QString tooLong = QString(60, QLatin1Char('p'));
  struct Case {
    const char *what;
    const char *id;
    QString user, password;
    bool connected;
    int error;  // expected m_lastError; -2: any non-zero code but 8000
  } cases[] = {
      {"right credentials (the attempt's -1 stays)", "LANCAM1", ok, pw, true, -1},
      {"wrong password", "LANCAM1", ok, QStringLiteral("nope"), false, -2},
      {"a device that refuses", "LANREFUSE", ok, pw, false, -2},
      {"credentials without a Latin-1 form are refused, not changed", "LANUTF8", QStringLiteral("管理员"),
       QStringLiteral("pässwörd密码"), false, 8000},
      {"a password longer than the field is refused, not cut", "LANCAM1", ok, tooLong, false, 8000},
  };
  for (const Case &c : cases) {
    orvaDevice *d = device(c.id);
    loginOn(d, c.user, c.password);
    EXPECT_EQ(d->m_connected, c.connected) << c.what;
    EXPECT_EQ(d->m_handle != nullptr, c.connected) << c.what << ": a failed road leaves no session";
    if (c.error == -2)
      EXPECT_TRUE(d->m_lastError != 0 && d->m_lastError != 8000) << c.what << ": " << d->m_lastError;
    else
      EXPECT_EQ(d->m_lastError, c.error) << c.what;
    if (d->m_connected) d->unLogin();
    hub.freeDevice(d);
  }
  // An id longer than a device id can be is refused before anything is sent.
  const int seen = int(lan.call("platform.device.info", R"({"id":"LANCAM1"})").num("authSeen"));
  orvaDevice *longId =
      hub.getDevice(QString(49, QLatin1Char('X')), QString(), 1, 1, QString::fromStdString(orvatest::peerAddr()), 9101);
  loginOn(longId, ok, pw);
  EXPECT_EQ(longId->m_lastError, 8000);
  EXPECT_EQ(int(lan.call("platform.device.info", R"({"id":"LANCAM1"})").num("authSeen")), seen);
}

TEST_F(DeviceLan, BlockingLoginShowsTheFailureAndBackgroundLoginReportsOnce) {
  QWidget parent;
  orvaDevice *d = device("LANREFUSE");
  QString shown;
  apptest::whenModal([&](QWidget *w) {
    auto *box = qobject_cast<QMessageBox *>(w);
    ASSERT_NE(box, nullptr);
    shown = box->windowTitle() + QLatin1Char('|') + box->text();
    box->button(QMessageBox::Ok)->click();
  });
  EXPECT_FALSE(d->login(QStringLiteral("admin"), QStringLiteral("secret"), &parent, true));
  EXPECT_TRUE(shown.endsWith(QLatin1Char('|') + camsData::getErrorCode(d->m_lastError))) << shown.toStdString();

  orvaDevice *cam = device("LANCAM1");
  QSignalSpy finished(cam, &orvaDevice::loginFinished);
  QSignalSpy logins(cam, &orvaDevice::logined);
  cam->loginBackground(QStringLiteral("admin"), QStringLiteral("secret"), true);
  cam->loginBackground(QStringLiteral("admin"), QStringLiteral("other"), true);  // ignored: one runs
  ASSERT_TRUE(apptest::waitFor([&] { return finished.count() == 1; }));
  apptest::waitFor([] { return false; }, 200);  // short: shows no second report comes
  EXPECT_EQ(finished.count(), 1);
  EXPECT_TRUE(finished.at(0).at(0).toBool());
  EXPECT_EQ(logins.count(), 0) << "the LAN road connects by itself: no logined(true)";
  EXPECT_TRUE(cam->login(QStringLiteral("admin"), QStringLiteral("secret"), &parent, true)) << "already connected";
  EXPECT_EQ(logins.count(), 0);
}

TEST_F(DeviceLan, LogoutSendsTheOwedStopsInOrderThenCleans) {
  struct Case {
    const char *what;
    bool stopInside;  // the receivers of logined(false) stop video, audio and talk
    bool waiting;     // a talk start waits for the device, which does not answer it
    std::vector<std::string> tail;
  } cases[] = {
      {"stops owed", true, false, {"StopTalkback", "StopAudio", "StopVideo"}},
      {"nothing owed", false, false, {"StartAudio"}},
      // The clean comes at once and ends that wait; the stops would only wait behind it.
      {"a command waits for the device", true, true, {"StartTalkback"}},
  };
  for (const Case &c : cases) {
    orvaDevice *d = device("LANCAM1");
    loginOn(d, QStringLiteral("admin"), QStringLiteral("secret"));
    ASSERT_TRUE(d->m_connected);
    decodeWidget surface(nullptr);
    bool flag = true;
    QString error;
    ASSERT_TRUE(
        d->startVideo(orvaDevice::ClientType_PC, orvaDevice::VQ_Normal, orvaDevice::VSTRM_Main, &surface, flag, error))
        << error.toStdString();
    EXPECT_FALSE(flag);
    ASSERT_TRUE(d->startAudio(&surface, true));
    ASSERT_TRUE(apptest::waitFor([&] { return surface.frames() > 0; })) << "frames reach the surface";
    QMetaObject::Connection inside;
    if (c.stopInside) {
      inside = QObject::connect(
          d, &orvaDevice::logined, d,
          [d](bool on) {
            if (on) return;
            EXPECT_TRUE(d->stopVideo());
            EXPECT_TRUE(d->stopAudio(nullptr, true));
            EXPECT_TRUE(d->stopTalk(nullptr));
          },
          Qt::DirectConnection);
    } else {
      d->stopReadVideoData();
      d->m_previewing = false;
      d->stopReadAudioData();
    }
    std::thread talk;
    int talkResult = 0;
    if (c.waiting) {
      ASSERT_TRUE(lan.call("camera.fault", R"({"id":"LANCAM1","fault":"cmd-silent","method":"StartTalkback"})").ok);
      talk = std::thread([d, &talkResult] { talkResult = d->startTalkback(); });
      ASSERT_TRUE(apptest::waitFor([&] { return commandLog("LANCAM1").back() == "StartTalkback"; })) << c.what;
    }
    d->unLogin();
    QObject::disconnect(inside);
    EXPECT_FALSE(d->m_connected);
    EXPECT_EQ(d->m_handle, nullptr);
    ASSERT_TRUE(apptest::waitFor([&] { return stats("LANCAM1").num("open_sessions") == 0; })) << c.what;
    if (talk.joinable()) {
      talk.join();
      EXPECT_NE(talkResult, 0) << c.what << ": the wait ended without an answer";
      ASSERT_TRUE(lan.call("camera.fault", R"({"id":"LANCAM1","fault":"cmd-answer"})").ok);
    }
    const std::vector<std::string> log = commandLog("LANCAM1");
    ASSERT_GE(log.size(), c.tail.size());
    EXPECT_EQ(std::vector<std::string>(log.end() - long(c.tail.size()), log.end()), c.tail) << c.what;
    hub.freeDevice(d);
  }
}

// The channels chosen before the start and the start's own channel, by device type; the
// flag is written on success unless a tile gave up on a start of this device.
TEST_F(DeviceLan, ChannelsSelectedByDeviceType) {
  struct Case {
    int type;
    std::vector<int> chans;  // empty: no channel selection
    int startChannel;
    bool abandoned;  // m_startAbandoned set before the start
  } cases[] = {
      {0, {}, 1, false},
      {1, {}, 1, false},
      {9, {}, 1, false},
      {100, {}, 1, false},  // a recorder found on the LAN plays its channel 1
      {6, {1, 2, 3, 4}, 0, false},
      {2, {1, 2, 3, 4}, 0, false},
      {4, {1}, 0, false},
      {5, {1}, 0, false},
      {1, {}, 1, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << (c.abandoned ? ", abandoned" : ""));
    orvaDevice *d = device("LANNVR1", c.type, 4);
    d->m_startAbandoned = c.abandoned;
    loginOn(d, QStringLiteral("admin"), QStringLiteral("secret"));
    ASSERT_TRUE(d->m_connected) << c.type;
    const int before = int(stats("LANNVR1")["commands"]["SetChan"].num());
    decodeWidget surface(nullptr);
    bool flag = true;
    QString error;
    ASSERT_TRUE(
        d->startVideo(orvaDevice::ClientType_PC, orvaDevice::VQ_Normal, orvaDevice::VSTRM_Main, &surface, flag, error))
        << error.toStdString();
    EXPECT_TRUE(d->m_previewing);
    EXPECT_EQ(flag, c.abandoned) << "false unless abandoned";
    flag = true;
    EXPECT_FALSE(
        d->startVideo(orvaDevice::ClientType_PC, orvaDevice::VQ_Normal, orvaDevice::VSTRM_Main, &surface, flag, error));
    EXPECT_EQ(error, QStringLiteral("The device has been in the preview."));
    EXPECT_TRUE(flag);
    const orvatest::SimReply st = stats("LANNVR1");
    EXPECT_EQ(int(st["commands"]["SetChan"].num()) - before, c.chans.empty() ? 0 : 1);
    if (!c.chans.empty()) {
      std::vector<int> got;
      for (size_t i = 0; i < st["chans"].size(); ++i) got.push_back(int(st["chans"].at(i).num()));
      EXPECT_EQ(got, c.chans);
    }
    const orvatest::SimReply req = lan.call("camera.requests", R"({"id":"LANNVR1"})");
    EXPECT_EQ(int(req["requests"]["StartVideo"]["1"].integer()), c.startChannel) << "the start's channel";
    EXPECT_TRUE(d->stopVideo());
    EXPECT_FALSE(d->m_previewing);
    d->unLogin();
    hub.freeDevice(d);
  }
}

TEST_F(DeviceLan, ALostSessionLogsTheDeviceOut) {
  orvaDevice *d = device("LANCAM1");
  loginOn(d, QStringLiteral("admin"), QStringLiteral("secret"));
  ASSERT_TRUE(d->m_connected);
  QSignalSpy logins(d, &orvaDevice::logined);
  ASSERT_TRUE(lan.call("camera.fault", R"({"id":"LANCAM1","fault":"drop"})").ok);
  ASSERT_TRUE(apptest::waitFor([&] { return !d->m_connected; })) << "the lost report logs out";
  ASSERT_EQ(logins.count(), 1);
  EXPECT_FALSE(logins.at(0).at(0).toBool());
}

// A replay's frame and sound pumps are the device's, whoever started them: a lost session
// stops both before its record goes to the clean (nothing reads a freed record), though
// nobody who started them heard of the loss.
TEST_F(DeviceLan, ALostSessionStopsEveryPumpBeforeTheClean) {
  orvaDevice *d = device("LANCAM1");
  loginOn(d, QStringLiteral("admin"), QStringLiteral("secret"));
  ASSERT_TRUE(d->m_connected);
  decodeWidget surface(nullptr);
  QString error;
  const qint64 yesterday = QDateTime(QDate::currentDate().addDays(-1), QTime(10, 0)).toSecsSinceEpoch();
  ASSERT_TRUE(d->startReplay(yesterday, 1, &surface, error)) << error.toStdString();
  ASSERT_TRUE(d->startAudio(&surface, false));
  ASSERT_TRUE(apptest::waitFor([&] { return surface.frames() > 0; })) << "the replay reaches the surface";
  ASSERT_TRUE(lan.call("camera.fault", R"({"id":"LANCAM1","fault":"drop"})").ok);
  ASSERT_TRUE(apptest::waitFor([&] { return !d->m_connected; }));
  EXPECT_EQ(d->m_frameThread, nullptr) << "the frame pump was stopped";
  EXPECT_EQ(d->m_audioThread, nullptr) << "the sound pump was stopped";
  EXPECT_FALSE(d->m_previewing);
  const quint64 frames = surface.frames();
  apptest::waitFor([] { return false; }, 300);  // short: shows no frame comes after
  EXPECT_EQ(surface.frames(), frames) << "nothing reads the session any more";
  hub.freeDevice(d);
}

TEST_F(DeviceLan, ALostReportAfterTheDeviceWentReachesNothing) {
  orvaDevice *d = device("LANCAM1");
  loginOn(d, QStringLiteral("admin"), QStringLiteral("secret"));
  ASSERT_TRUE(d->m_connected);
  QPointer<orvaDevice> watch(d);
  // The session outlives the device (it is cleaned on the logout thread); a drop now makes
  // the library report the loss for a device that is gone.
  hub.freeDevice(d);
  EXPECT_FALSE(watch);
  lan.call("camera.fault", R"({"id":"LANCAM1","fault":"drop"})");
  apptest::waitFor([] { return false; }, 500);  // short: room for the old report, which must do nothing
  // A new device of the same key must not be logged out by the old report.
  orvaDevice *next = device("LANCAM1");
  loginOn(next, QStringLiteral("admin"), QStringLiteral("secret"));
  ASSERT_TRUE(next->m_connected);
  apptest::waitFor([] { return false; }, 300);  // short: shows no logout comes
  EXPECT_TRUE(next->m_connected);
}

TEST_F(DeviceLan, ADeviceLetGoDuringItsLoginWaitsForItAndGoes) {
  // The silent device never answers the login: the login thread runs for its whole budget.
  orvaDevice *d = device("LANSILENT");
  QPointer<orvaDevice> watch(d);
  d->loginBackground(QStringLiteral("admin"), QStringLiteral("secret"), false);
  ASSERT_TRUE(d->loginRunning());
  hub.freeDevice(d);
  EXPECT_EQ(hub.deviceUseCount(d), 0) << "out of the registry at once";
  EXPECT_TRUE(watch) << "kept while its login runs";
  ASSERT_TRUE(apptest::waitFor([&] { return !watch; })) << "deleted once the login ended";

  // Deleted directly while a login runs: the destructor waits for it.
  auto *e = new orvaDevice(QStringLiteral("LANSILENT"), QString(), 1, 1, QString::fromStdString(orvatest::peerAddr()),
                           9105, nullptr);
  e->loginBackground(QStringLiteral("admin"), QStringLiteral("secret"), false);
  ASSERT_TRUE(e->loginRunning());
  delete e;
}

}  // namespace

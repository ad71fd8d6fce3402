// Both replay dialogs on a real X server in English and in Chinese, against orva-sim's
// camera, cloud and object store: SD-card replay playing a clicked time with the time
// bubble over the timeline, the day picker unfolded, cloud replay playing its first
// recording, and cloud replay ended by a store that refuses (its message over the video).
// Screenshots are kept under <build>/test-artifacts/replay; every text is drawn from real
// glyphs and fits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTranslator>
#include <memory>
#include <string>

#include "camworld.h"
#include "core/hub/camsdata.h"
#include "core/hub/globaldata.h"
#include "core/hub/orvadevice.h"
#include "core/media/decodewidget.h"
#include "core/media/qh264decoder.h"
#include "core/startup/appsettings.h"
#include "core/startup/appstartup.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "orva/device_api.h"
#include "replay/cloudreplay.h"
#include "replay/sdcardreplay.h"
#include "replay/selectdatewidget.h"
#include "screenshotkit.h"
#include "simprocess.h"
#include "testsupport.h"

using namespace screenshotkit;
using apptest::waitFor;
namespace camworld = orvatest::camworld;

namespace {

const char kUser[] = "viewer@orvane.test";

class ReplayScreens : public ::testing::TestWithParam<bool> {};

// A cloud camera of the account with twelve recordings of `day`, hourly from 08:00.
orvaDevice *cloudDevice(camsData &hub, orvatest::SimProcess &sim, const std::string &id, const QDate &day) {
  EXPECT_TRUE(sim.call("cloud.add_device",
                       "{\"device_id\":\"" + id + "\",\"owner_name\":\"" + kUser + "\",\"like_name\":\"Front Door\"}")
                  .ok);
  const qint64 first = QDateTime(day, QTime(8, 0)).toMSecsSinceEpoch();
  EXPECT_TRUE(
      sim.call("cloud.add_cloud_records", "{\"device_id\":\"" + id + "\",\"chan_no\":1,\"count\":12,\"start_time\":" +
                                              std::to_string(first) + ",\"step_ms\":3600000,\"time_len\":1200000}")
          .ok);
  DevInf inf{};
  qstrncpy(inf.device_id, id.c_str(), sizeof inf.device_id);
  qstrncpy(inf.like_name, "Front Door", sizeof inf.like_name);
  qstrncpy(inf.owner_name, kUser, sizeof inf.owner_name);
  inf.device_type = 1;
  inf.channel_num = 1;
  inf.online = 1;
  inf.get_type = 1;
  return hub.getDevice(inf);
}

TEST_P(ReplayScreens, BothDialogsInBothLanguages) {
  const bool chinese = GetParam();
  const QString lang = QLatin1String(chinese ? "zh" : "en");
  QTranslator app, qt;
  ASSERT_NO_FATAL_FAILURE(useLanguage(chinese, app, qt));
  const QDir out(QString::fromStdString(orvatest::artifactDir("replay")));

  orva_config(ORVA_CFG_TLS_CA_FILE, orvatest::testCaFile("ca.pem").c_str());
  orva_config(ORVA_CFG_APP_CLOUDREC_ENDPOINT, "127.0.0.20");
  // The LAN world's camera beside the cloud and its object store.
  camworld::Options world;
  world.camera = {640, 360, 25, 25};
  world.cloud = true;
  world.extra = {"--objstore"};
  orvatest::SimProcess sim(camworld::options(world));
  ASSERT_TRUE(sim.start()) << sim.error();
  ASSERT_TRUE(sim.call("cloud.add_account", std::string("{\"user\":\"") + kUser + "\",\"password\":\"secret12\"}").ok);
  ASSERT_EQ(COrvaLIB_OrvaVideoInit(), 0);
  QH264decoder::init();
  QTemporaryDir dir;
  QWidget window;
  globalData handles;
  camsData hub(nullptr);
  QString error;
  ASSERT_TRUE(hub.login(QString::fromLatin1(kUser), QStringLiteral("secret12"), error, &window)) << error.toStdString();
  hub.m_picturePath = dir.filePath(QStringLiteral("pictures"));
  const QDate day = QDate::currentDate().addDays(-1);

  {
    // SD-card replay: a recording of the camera's card played from a clicked time.
    orvaDevice *cam = hub.getDevice(QString::fromLatin1(camworld::kCam), QString(), 1, 1,
                                    QString::fromLatin1(camworld::kHost), camworld::kCamPort);
    ASSERT_TRUE(cam->login(QString::fromLatin1(camworld::kUser), QString::fromLatin1(camworld::kPass), &window, false));
    // The card's recordings, once the camera has its state (its first session makes it).
    QJsonArray segs;
    for (int h : {7, 9, 10, 13, 18})
      segs.append(QJsonObject{{"start", double(QDateTime(day, QTime(h, 0)).toSecsSinceEpoch())},
                              {"length", h == 9 ? 3000 : 1800},
                              {"type", h == 13 ? 2 : 1}});
    ASSERT_TRUE(sim.call("camera.sd", QJsonDocument(QJsonObject{{"id", camworld::kCam}, {"segments", segs}})
                                          .toJson(QJsonDocument::Compact)
                                          .toStdString())
                    .ok);
    {
      SDCardReplay dlg(cam, day, nullptr);
      dlg.setGeometry(20, 20, 1200, 740);
      dlg.show();
      ASSERT_TRUE(waitFor([&] { return dlg.loadsDone() > 0; }));
      ASSERT_EQ(dlg.recordList().size(), 5);
      emit dlg.timeline()->clicked(QDateTime(day, QTime(9, 12)).toSecsSinceEpoch());
      ASSERT_TRUE(dlg.isPlaying()) << dlg.message().toStdString();
      ASSERT_TRUE(waitFor([&] { return dlg.surface()->stats().displayed > 10; }));
      // The pointer over the timeline at 12:00 shows the bubble.
      replaySlider *t = dlg.timeline();
      apptest::mouse(t, QEvent::MouseMove, QPoint(15 + (t->width() - 30) / 2, 20), Qt::NoButton, Qt::NoButton);
      const QImage shot = shoot(&dlg);
      EXPECT_TRUE(shot.save(out.filePath(lang + QStringLiteral("_sdcard_playing.png"))));
      checkTexts(&dlg, shot, /*skipWindows=*/true);
      EXPECT_GT(inkPixels(shot, dlg.surface()->geometry()), 10000) << "a picture";

      auto *picker = dlg.findChild<selectDateWidget *>(QStringLiteral("selectDate"));
      ASSERT_TRUE(picker);
      picker->findChild<QToolButton *>(QStringLiteral("dayButton"))->click();
      ASSERT_TRUE(picker->isExpanded());
      const QImage cal = shoot(&dlg);
      EXPECT_TRUE(cal.save(out.filePath(lang + QStringLiteral("_sdcard_daypicker.png"))));
      EXPECT_GT(inkPixels(cal, picker->geometry()), 2000) << "the calendar";
      dlg.stopPartPlay();
    }
    hub.freeDevice(cam);
  }
  {
    // Cloud replay: the first recording of the day plays at once.
    orvaDevice *d = cloudDevice(hub, sim, "CLD-0001", day);
    {
      cloudReplay dlg(d, day, nullptr);
      dlg.setGeometry(20, 20, 1200, 740);
      dlg.show();
      ASSERT_TRUE(waitFor([&] { return dlg.loadsDone() > 0; }));
      ASSERT_TRUE(dlg.isPlaying()) << dlg.message().toStdString();
      ASSERT_TRUE(waitFor([&] { return dlg.surface()->stats().displayed > 20; }));
      const QImage shot = shoot(&dlg);
      EXPECT_TRUE(shot.save(out.filePath(lang + QStringLiteral("_cloud_playing.png"))));
      checkTexts(&dlg, shot, /*skipWindows=*/true);
      EXPECT_GT(inkPixels(shot, dlg.surface()->geometry()), 10000) << "a picture";
    }
    hub.freeDevice(d);
  }
  {
    // A store that refuses: the playback ends with its message over the video.
    orvaDevice *d = cloudDevice(hub, sim, "CLD-0002", day);
    ASSERT_TRUE(sim.call("objstore.fault", R"({"mode":"status","status":403})").ok);
    {
      cloudReplay dlg(d, day, nullptr);
      dlg.setGeometry(20, 20, 1200, 740);
      dlg.show();
      ASSERT_TRUE(waitFor([&] { return !dlg.message().isEmpty(); }));
      EXPECT_EQ(dlg.message(), chinese ? QString::fromUtf8("云存储拒绝了该录像请求")
                                       : QStringLiteral("The cloud storage refused the recording"));
      const QImage shot = shoot(&dlg);
      EXPECT_TRUE(shot.save(out.filePath(lang + QStringLiteral("_cloud_refused.png"))));
      checkTexts(&dlg, shot, /*skipWindows=*/true);
    }
    hub.freeDevice(d);
    sim.call("objstore.clear_faults");
  }
  QCoreApplication::removeTranslator(&app);
  QCoreApplication::removeTranslator(&qt);
  COrvaLIB_OrvaVideoUnInit();
}

INSTANTIATE_TEST_SUITE_P(Languages, ReplayScreens, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Chinese" : "English"; });

}  // namespace

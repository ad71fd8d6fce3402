// The live view on a real X server in English and in Chinese, against orva-sim's camera and
// recorder: a playing camera with the recording indicator, the recorder's grid with its
// channel badges and the channel picker, and the quality and flip popup. Screenshots are
// kept under <build>/test-artifacts/live; every text is drawn from real glyphs and fits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QDialog>
#include <QToolButton>
#include <QTranslator>
#include <memory>
#include <string>
#include <thread>

#include "camworld.h"
#include "core/hub/camsdata.h"
#include "core/media/decodewidget.h"
#include "core/startup/appsettings.h"
#include "core/startup/appstartup.h"
#include "live/playwidget.h"
#include "live/selectchannelwidget.h"
#include "live/videoflapsetting.h"
#include "orva/device_api.h"
#include "screenshotkit.h"
#include "simprocess.h"
#include "testsupport.h"

using namespace screenshotkit;

namespace {

// The parameter picks the language: false runs the test in English, true in Chinese.
class LiveScreens : public ::testing::TestWithParam<bool> {};

orvavideo *open(const char *id, unsigned short port, bool nvr) {
  orvavideo_callback cb{nullptr, nullptr};
  orvavideo *v = COrvaLocalInit(nullptr, id, "admin", "secret", &cb, 0, 3000000);
  if (!v || COrvaStartLocalConn(v, "127.0.0.1", port) != 0) return v;
  // A recorder session is given channels 1 to 4 before its video is started; a camera session
  // skips this.
  if (nvr) {
    const int32_t chans[4] = {1, 2, 3, 4};
    COrvaSetChan(v, 0, 4, chans);
  }
  orva_startvideo_rsp sv;
  COrvaStartVideo(v, nvr ? 0 : 1, 3, 50, 0, &sv);
  return v;
}

// Pumps a session's frames into a surface until destroyed.
struct pump {
  // A worker thread polls the session for frames and hands each one to the surface under the
  // frame's own channel. It frees each frame after use and sleeps 2 ms when none is waiting.
  pump(orvavideo *v, decodeWidget *s)
      : thread([this, v, s] {
          while (!stop) {
            if (orva_av_data *f = COrvaReadVideo_V2(v)) {
              s->receiceData(f, f->channel);
              COrvaDestroyAVData_v2(f);
            } else {
              std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
          }
        }) {}
  // Setting the flag and then joining ensures no frame reaches the surface after the pump is gone.
  // Each test declares its pump after the surface, so the pump is destroyed first.
  ~pump() {
    stop = true;
    thread.join();
  }
  // It is declared before the thread, so it is initialized before the thread's loop first reads
  // it.
  std::atomic<bool> stop{false};
  std::thread thread;
};

TEST_P(LiveScreens, PlayingTilesAndThePopup) {
  const bool chinese = GetParam();
  const QString lang = QLatin1String(chinese ? "zh" : "en");
  QTranslator app, qt;
  ASSERT_NO_FATAL_FAILURE(useLanguage(chinese, app, qt));
  const QDir out(QString::fromStdString(orvatest::artifactDir("live")));

  orvatest::camworld::Options world;
  world.camera = {640, 360, 25, 25};
  world.recorder = {320, 180, 25, 25, 8};
  world.recorderChannels = 8;
  orvatest::SimProcess sim(orvatest::camworld::options(world));
  ASSERT_TRUE(sim.start()) << sim.error();
  // The library stays initialized for the whole test and is shut down near the end.
  ASSERT_EQ(COrvaLIB_OrvaVideoInit(), 0);
  QH264decoder::init();
  QTemporaryDir dir;
  // Recordings and pictures go into the temporary folder, which is removed when the test ends.
  camsData hub(nullptr, false);
  hub.m_videoPath = dir.filePath(QStringLiteral("videos"));
  hub.m_picturePath = dir.filePath(QStringLiteral("pictures"));

  {
    // A camera, recording.
    orvavideo *v = open("CAM-0001", 9100, false);
    ASSERT_NE(v, nullptr);
    decodeWidget surface(nullptr);
    surface.setGeometry(20, 20, 640, 360);
    surface.show();
    decodeWidget::streamInfo info;
    info.handle = v;
    info.deviceId = QStringLiteral("CAM-0001");
    surface.startStream(info);
    pump p(v, &surface);
    // Recording starts only after more than 10 pictures have decoded, so the screenshot shows
    // video under the indicator.
    ASSERT_TRUE(apptest::waitFor([&] { return surface.stats().decoded > 10; }));
    QString why;
    ASSERT_TRUE(surface.startRecord(&why)) << why.toStdString();
    // Because the predicate is never true, this is simply a fixed wait of 1200.
    apptest::waitFor([] { return false; }, 1200);  // the indicator shows a second
    const QImage shot = shoot(&surface);
    EXPECT_TRUE(shot.save(out.filePath(lang + QStringLiteral("_camera_recording.png"))));
    // The top 300 rows must hold over 10000 inked pixels, which shows a picture was drawn.
    EXPECT_GT(inkPixels(shot, QRect(0, 0, 640, 300)), 10000) << "a picture";
    surface.stopRecord();
    surface.stopPlay();
    COrvaClean(v);
  }
  {
    // The recorder's grid with badges, and the channel picker at its left edge.
    orvavideo *v = open("NVR-0001", 9101, true);
    ASSERT_NE(v, nullptr);
    QWidget tile;
    tile.setGeometry(20, 20, 640, 360);
    decodeWidget surface(&tile);
    surface.setGeometry(tile.rect());
    // The picker is a 31-pixel strip on the tile's left edge, a sibling of the surface. It is
    // raised below so it draws on top of the video.
    selectChannelWidget picker(0, &tile);
    picker.setGeometry(0, 0, 31, 360);
    picker.setChannelNum(8);
    tile.show();
    decodeWidget::streamInfo info;
    info.deviceType = 6;
    info.channelNum = 8;
    info.handle = v;
    surface.startStream(info);
    surface.setChannelVisable(true);
    // The picker marks the channels the surface reports for this grid.
    picker.setSelectChannel(surface.channelList());
    picker.raise();
    pump p(v, &surface);
    ASSERT_TRUE(apptest::waitFor([&] { return surface.stats().decoded > 40; }));
    const QImage shot = shoot(&tile);
    EXPECT_TRUE(shot.save(out.filePath(lang + QStringLiteral("_recorder_grid.png"))));
    surface.stopPlay();
    COrvaClean(v);
  }
  {
    // A playing tile with the pointer over it: side buttons and toolbar over the video.
    orvaDevice *cam = hub.getDevice(QStringLiteral("CAM-0001"), QString(), 1, 1, QStringLiteral("127.0.0.1"), 9100);
    {
      const int dense = 0;
      playwidget tile(nullptr, 0, dense, nullptr, nullptr, nullptr);
      tile.setGeometry(20, 20, 640, 400);
      tile.show();
      // Answers the login dialog that playing may open by filling in both fields and accepting it,
      // so startPlay can go on.
      apptest::whenModal([](QWidget *w) {
        w->findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(QStringLiteral("admin"));
        w->findChild<QLineEdit *>(QStringLiteral("lineEdit_2"))->setText(QStringLiteral("secret"));
        static_cast<QDialog *>(w)->accept();
      });
      tile.startPlay(cam, false, false);
      ASSERT_TRUE(apptest::waitFor([&] { return tile.isPlaying() && !tile.isStarting(); }));
      ASSERT_TRUE(apptest::waitFor([&] { return tile.surface()->stats().displayed > 10; }));
      // Sending Enter directly brings up the toolbar without moving a real pointer.
      QEvent enter(QEvent::Enter);
      QApplication::sendEvent(&tile, &enter);
      auto *bar = tile.findChild<QWidget *>(QStringLiteral("playWidgetToolBar"));
      ASSERT_TRUE(bar && bar->isVisible());
      const QImage shot = shoot(&tile);
      EXPECT_TRUE(shot.save(out.filePath(lang + QStringLiteral("_tile_toolbar.png"))));
      const QRect barRect(bar->mapTo(&tile, QPoint(0, 0)), bar->size());
      // Each of the seven buttons must be visible and show more than 10 inked pixels in the
      // screenshot.
      for (const char *name : {"toolButton_stop", "toolButton_sound", "toolButton_talk", "toolButton_flip",
                               "toolButton_fullScreen", "toolButton_snapshot", "toolButton_record"}) {
        auto *b = tile.findChild<QToolButton *>(QLatin1String(name));
        ASSERT_TRUE(b) << name;
        EXPECT_TRUE(b->isVisible()) << name;
        EXPECT_GT(inkPixels(shot, QRect(b->mapTo(&tile, QPoint(0, 0)), b->size())), 10) << name;
      }
      EXPECT_GT(inkPixels(shot, barRect), 100);
      const QString tip = tile.findChild<QToolButton *>(QStringLiteral("toolButton_stop"))->toolTip();
      // The tooltip must be translated into the chosen language.
      EXPECT_EQ(tip, chinese ? QString::fromUtf8("停止播放") : QStringLiteral("Stop play"));
      tile.closePlay(true);
    }
    // The device is freed only after the inner scope has destroyed the tile that used it.
    hub.freeDevice(cam);
  }
  {
    videoFlapSetting popup(1, 51, nullptr);
    popup.setGeometry(QRect(QPoint(40, 40), popup.sizeHint()));
    popup.show();
    const QImage shot = shoot(&popup);
    EXPECT_TRUE(shot.save(out.filePath(lang + QStringLiteral("_quality_flip.png"))));
    // Checks the popup's visible texts against the screenshot.
    checkTexts(&popup, shot);
    QString all;
    for (auto &[widget, text] : visibleTexts(&popup)) all += text;
    // The Chinese title must appear exactly when Chinese is chosen, which shows the translator
    // took effect.
    EXPECT_EQ(all.contains(QString::fromUtf8("视频质量")), chinese) << all.toStdString();
    popup.hide();
  }
  COrvaLIB_OrvaVideoUnInit();
  // The translators are locals, so they are removed from the application before they are
  // destroyed.
  QCoreApplication::removeTranslator(&qt);
  QCoreApplication::removeTranslator(&app);
}

// The second argument names the two instances English and Chinese.
INSTANTIATE_TEST_SUITE_P(Languages, LiveScreens, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Chinese" : "English"; });

}  // namespace

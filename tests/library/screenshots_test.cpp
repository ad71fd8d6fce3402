// Every media page and window over a generated tree on a real X server, in English and
// in Chinese: a screenshot of each is kept under <build>/test-artifacts/library, every
// text is drawn from real glyphs, leaves ink and fits its widget.
#include <QApplication>
#include <QDir>
#include <QSlider>
#include <QTranslator>
#include <functional>
#include <memory>

#include "core/startup/appsettings.h"
#include "core/startup/appstartup.h"
#include "core/kit/mymessagebox.h"
#include "library/localpicturepage.h"
#include "library/localvideopage.h"
#include "library/mediapagekit.h"
#include "library/mediathumbs.h"
#include "library/picturemanage.h"
#include "library/videomanage.h"
#include "library/viewmp4dialog.h"
#include "library/viewpicturedialog.h"
#include "libraryfixture.h"
#include "screenshotkit.h"
#include "testsupport.h"

using namespace librarytest;
using namespace screenshotkit;

class LibraryScreenshots : public libraryTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LibraryScreenshots, EveryPageRendersAndFitsItsText) {
  const bool chinese = GetParam();
  const char *lang = chinese ? "zh" : "en";
  // The translators are on the stack for the whole test and are taken back out of the application
  // at its end, so the run for the other language starts without them.
  QTranslator app, qt;
  ASSERT_NO_FATAL_FAILURE(useLanguage(chinese, app, qt));
  // One file the record page cannot read, so its notice shows.
  writeBytes(vid(QStringLiteral("2024-03-05/Location/CAM-1/09_00_00")), "garbage");
  const QDir out(QString::fromStdString(orvatest::artifactDir("library")));

  struct Shot {
    const char *name;
    QSize size;
    std::function<QWidget *()> make;
    const char *probe;
  };
  // The same recording is played for the "player" shot and then offered for deletion at the end,
  // where it must still exist once the question is cancelled.
  const QString recording = vid(QStringLiteral("2024-03-05/Location/CAM-2/12_00_00.mp4"));
  // The dialog has no parent and is owned by the loop's unique_ptr. The zero-delay timer holds the
  // click until the event loop runs, which happens after show(). With pause set, a 20 ms poll
  // waits until the position reaches 600 ms, since QMediaPlayer counts in milliseconds, and then
  // pauses. The loop waits for PausedState, so the shot holds a still frame.
  auto playing = [](const QString &path, bool pause) {
    auto *p = new viewMp4Dialog(path, nullptr);
    QTimer::singleShot(0, p, [p, pause] {
      p->bigPlayButton()->click();
      if (!pause) return;
      // Show a picture of the recording: play a little, then pause.
      auto *watch = new QTimer(p);
      QObject::connect(watch, &QTimer::timeout, p, [p, watch] {
        if (p->player()->position() < 600) return;
        watch->stop();
        p->player()->pause();
      });
      watch->start(20);
    });
    return p;
  };
  // Each entry gives the artifact name, the window size, a factory that returns a new top-level
  // widget, and a probe text. The probe must be among the visible texts in the Chinese run and
  // absent from the English one.
  const Shot shots[] = {
      {"work_pictures",
       {1100, 640},
       [&] {
         auto *p = new localPicturePage(nullptr);
         p->openPage();
         return static_cast<QWidget *>(p);
       },
       "所有图片"},
      {"work_pictures_day",
       {1100, 640},
       [&] {
         auto *p = new localPicturePage(nullptr);
         p->openPage();
         p->PictureListShow(QStringLiteral("2024-03-06"));
         return static_cast<QWidget *>(p);
       },
       "我的图片"},
      {"work_videos",
       {1100, 640},
       [&] {
         auto *p = new localVideoPage(nullptr);
         p->openPage();
         return static_cast<QWidget *>(p);
       },
       "所有录像"},
      {"my_pictures", {850, 447}, [] { return static_cast<QWidget *>(new pictureManage(nullptr)); }, "我的图片"},
      {"record_file", {900, 500}, [] { return static_cast<QWidget *>(new videoManage(nullptr)); }, "按日期"},
      {"picture_viewer",
       {800, 571},
       [&] {
         return static_cast<QWidget *>(new viewPictureDialog(pic(QStringLiteral("2024-03-06/Location")), nullptr));
       },
       "图片查看"},
      {"player", {800, 560}, [&] { return static_cast<QWidget *>(playing(recording, true)); }, "本地回放"},
  };

  for (const Shot &k : shots) {
    SCOPED_TRACE(std::string(lang) + " " + k.name);
    // The widget is deleted at the end of each pass, so timers such as the player's poll die with
    // it.
    std::unique_ptr<QWidget> w(k.make());
    w->setGeometry(QRect(QPoint(20, 20), k.size));
    w->show();
    if (auto *player = qobject_cast<viewMp4Dialog *>(w.get())) {
      ASSERT_TRUE(apptest::waitFor([&] { return player->player()->state() == QMediaPlayer::PausedState; }));
    }
    // The tiles ask for their pictures when first painted, the viewer decodes its picture
    // on a worker; the shot waits until they came.
    if (auto *viewer = qobject_cast<viewPictureDialog *>(w.get())) {
      ASSERT_TRUE(apptest::waitFor([&] { return !viewer->isLoading(); }));
    }
    // Neither this wait nor the next is asserted. This one only gives the window time to be mapped
    // before it is grabbed.
    apptest::waitFor([&] { return w->windowHandle() && w->windowHandle()->isExposed(); });
    // The predicate is never true, so this returns after its 100 ms timeout.
    apptest::waitFor([] { return false; }, 100);  // a settle pause for the picture, nothing waits on it
    EXPECT_TRUE(mediaThumbnails::instance()->waitIdle(orvatest::kHangMs));
    QCoreApplication::processEvents();
    const QImage shot = shoot(w.get());
    ASSERT_FALSE(shot.isNull());
    // For example, the English player shot is saved as en_player.png.
    EXPECT_TRUE(shot.save(out.filePath(QStringLiteral("%1_%2.png").arg(QLatin1String(lang), QLatin1String(k.name)))));
    EXPECT_GT(inkPixels(shot, shot.rect()), 500) << "nothing drawn";
    QString all;
    for (auto &[widget, text] : visibleTexts(w.get())) {
      all += text + QLatin1Char('\n');
      EXPECT_EQ(missingGlyphs(text, widget->font()).toStdString(), "")
          << "empty boxes in \"" << text.toStdString() << "\"";
      // The widget's origin is mapped into the top-level window, so the rectangle counts ink only
      // inside that text's own area of the screenshot.
      const QRect r(widget->mapTo(w.get(), QPoint(0, 0)), widget->size());
      EXPECT_GT(inkPixels(shot, r), 3) << "no ink for \"" << text.toStdString() << "\"";
      EXPECT_EQ(clipped(widget).toStdString(), "") << "\"" << text.toStdString() << "\" does not fit";
    }
    // Texts the tiles paint themselves.
    for (auto *e : w->findChildren<mydevicelist *>())
      EXPECT_LE(e->fontMetrics().horizontalAdvance(e->text()), 196) << e->text().toStdString();
    // Comparing against the bool checks both directions: the Chinese probe must be shown in the
    // Chinese run and must not leak into the English one.
    EXPECT_EQ(all.contains(QString::fromUtf8(k.probe)), chinese) << all.toStdString();
    if (qobject_cast<viewMp4Dialog *>(w.get())) {
      // This rectangle lies inside the 800x560 player and checks that a frame of the video was
      // drawn, not only the controls.
      EXPECT_GT(inkPixels(shot, QRect(100, 100, 600, 300)), 1000) << "a picture of the recording is on show";
    }
  }

  // The question before a delete.
  apptest::whenModal([&](QWidget *box) {
    const QImage shot = shoot(box);
    shot.save(out.filePath(QStringLiteral("%1_delete_question.png").arg(QLatin1String(lang))));
    for (auto &[widget, text] : visibleTexts(box)) {
      EXPECT_EQ(missingGlyphs(text, widget->font()).toStdString(), "") << text.toStdString();
      EXPECT_EQ(clipped(widget).toStdString(), "") << "\"" << text.toStdString() << "\" does not fit";
    }
    static_cast<QMessageBox *>(box)->button(QMessageBox::Cancel)->click();
  });
  EXPECT_FALSE(mediaPages::confirmRemoveRecording(nullptr, recording));
  EXPECT_TRUE(QFileInfo::exists(recording));

  QCoreApplication::removeTranslator(&qt);
  QCoreApplication::removeTranslator(&app);
}

// The name generator makes the test names end in English or Chinese instead of the parameter
// index.
INSTANTIATE_TEST_SUITE_P(Languages, LibraryScreenshots, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Chinese" : "English"; });

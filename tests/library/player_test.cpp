// The recording player with a real recording (libx264 video and AAC sound through the
// project's MP4 writer), played by Qt Multimedia on GStreamer on a private X server: it
// waits for a play button, plays to the end and closes; pause, resume and seeking work;
// a damaged or missing file keeps the window open with the reason.
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include "core/kit/videoflaptoolbutton.h"
#include "library/videoplayer.h"
#include "library/viewmp4dialog.h"
#include "libraryfixture.h"

using namespace librarytest;

namespace {

class RecordingPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    recording = dir.filePath(QStringLiteral("09_30_05.mp4"));
    ASSERT_TRUE(writeBytes(recording, realRecording(50)));  // two seconds
  }
  QTemporaryDir dir;
  QString recording;
};

TEST_F(RecordingPlayer, PlaysToTheEndAndCloses) {
  viewMp4Dialog player(recording, nullptr);
  player.setGeometry(40, 40, 800, 560);
  QList<QMediaPlayer::State> states;
  qint64 lastPosition = 0;
  QObject::connect(player.player(), &QMediaPlayer::stateChanged, [&](QMediaPlayer::State s) { states << s; });
  QObject::connect(player.player(), &QMediaPlayer::positionChanged,
                   [&](qint64 p) { lastPosition = qMax(lastPosition, p); });
  bool checkedStart = false;
  QTimer::singleShot(0, &player, [&] {
    // Nothing plays by itself: the big play button waits in the middle.
    EXPECT_EQ(player.player()->state(), QMediaPlayer::StoppedState);
    EXPECT_TRUE(player.bigPlayButton()->isVisible());
    EXPECT_EQ(player.bigPlayButton()->geometry(), QRect(350, 230, 100, 100));
    EXPECT_EQ(player.playButton()->geometry(), QRect(9, 511, 48, 48));
    EXPECT_EQ(player.titleBar()->geometry(), QRect(0, 0, 800, 35));
    EXPECT_FALSE(player.errorLabel()->isVisible());
    checkedStart = true;
    player.bigPlayButton()->click();
  });
  // A bound for the whole run: a player that never ends fails here instead of hanging.
  QTimer::singleShot(orvatest::kHangMs, &player, [&] {
    ADD_FAILURE() << "the recording did not play to its end";
    player.done(-1);
  });
  const int result = player.exec();
  EXPECT_TRUE(checkedStart);
  EXPECT_EQ(result, QDialog::Rejected) << "closed by itself";
  ASSERT_TRUE(states.contains(QMediaPlayer::PlayingState));
  EXPECT_EQ(states.last(), QMediaPlayer::StoppedState);
  EXPECT_EQ(player.player()->mediaStatus(), QMediaPlayer::EndOfMedia);
  EXPECT_GE(player.positionSlider()->maximum(), 1900);
  EXPECT_GE(lastPosition, 1500);
  EXPECT_FALSE(player.failed());
}

TEST_F(RecordingPlayer, PausesResumesAndSeeks) {
  viewMp4Dialog player(recording, nullptr);
  player.resize(640, 480);
  player.show();
  QMediaPlayer *media = player.player();
  player.bigPlayButton()->click();
  ASSERT_TRUE(apptest::waitFor([&] { return media->state() == QMediaPlayer::PlayingState && media->position() > 0; }));
  ASSERT_TRUE(apptest::waitFor([&] { return player.positionSlider()->maximum() > 0; }));
  player.bigPlayButton()->click();
  ASSERT_TRUE(apptest::waitFor([&] { return media->state() == QMediaPlayer::PausedState; }));
  EXPECT_TRUE(player.isVisible()) << "a pause does not close";
  // The user drags the slider: the player seeks.
  emit player.positionSlider()->sliderMoved(1500);
  ASSERT_TRUE(apptest::waitFor([&] { return media->position() >= 1400; }));
  player.playButton()->click();
  ASSERT_TRUE(apptest::waitFor([&] { return media->state() == QMediaPlayer::PlayingState; }));
  EXPECT_DOUBLE_EQ(player.playbackRate(), 1.0);
  // Destroyed while playing: stopping reaches no half-destroyed window.
}

TEST_F(RecordingPlayer, ADamagedRecordingShowsWhyAndStaysOpen) {
  const QByteArray whole = realRecording(50);
  struct Case {
    const char *what;
    QByteArray bytes;
  } cases[] = {
      {"truncated", whole.left(whole.size() / 2)},
      {"garbage", QByteArray(4096, 'x')},
  };
  for (const Case &c : cases) {
    const QString path = dir.filePath(QStringLiteral("%1.mp4").arg(QLatin1String(c.what)));
    writeBytes(path, c.bytes);
    viewMp4Dialog player(path, nullptr);
    player.resize(640, 480);
    player.show();
    player.bigPlayButton()->click();
    ASSERT_TRUE(apptest::waitFor([&] { return player.failed(); })) << c.what;
    EXPECT_TRUE(player.errorLabel()->isVisible()) << c.what;
    EXPECT_FALSE(player.errorLabel()->text().isEmpty()) << c.what;
    apptest::waitFor([] { return false; }, 300);  // short: shows the window does not close
    EXPECT_TRUE(player.isVisible()) << c.what << ": the reason stays on show";
    EXPECT_FALSE(player.playButton()->isEnabled()) << c.what;
    player.closeButton()->click();
    EXPECT_FALSE(player.isVisible()) << c.what;
  }
  viewMp4Dialog missing(dir.filePath(QStringLiteral("gone.mp4")), nullptr);
  EXPECT_TRUE(missing.failed());
  EXPECT_TRUE(missing.errorLabel()->text().contains(QStringLiteral("gone.mp4")));
}

TEST_F(RecordingPlayer, TheTitleBarMovesTheWindow) {
  viewMp4Dialog player(recording, nullptr);
  player.setGeometry(100, 100, 640, 480);
  player.show();
  ASSERT_TRUE(apptest::waitFor([&] { return player.isVisible(); }));
  const QPoint before = player.pos();
  const QPoint below(300, 200);
  apptest::mouse(&player, QEvent::MouseButtonPress, below, Qt::LeftButton, Qt::LeftButton);
  apptest::mouse(&player, QEvent::MouseMove, below + QPoint(10, 10), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(player.pos(), before);
  const QPoint inTitle(300, 20);
  apptest::mouse(&player, QEvent::MouseButtonPress, inTitle, Qt::LeftButton, Qt::LeftButton);
  QMouseEvent move(QEvent::MouseMove, inTitle, player.mapToGlobal(inTitle) + QPoint(25, 15), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&player, &move);
  EXPECT_EQ(player.pos(), before + QPoint(25, 15));
  // The title fits its label in this language.
  EXPECT_LE(player.titleLabel()->sizeHint().width(), player.titleLabel()->width());
  EXPECT_LE(player.titleLabel()->sizeHint().height(), player.titleLabel()->height());
}

TEST_F(RecordingPlayer, ThePlainPlayerStartsAtOnceAndTellsErrors) {
  VideoPlayer plain(recording, nullptr);
  plain.resize(480, 360);
  plain.show();
  ASSERT_TRUE(apptest::waitFor([&] { return plain.player()->state() == QMediaPlayer::PlayingState; }));
  const QString bad = dir.filePath(QStringLiteral("bad.mp4"));
  writeBytes(bad, QByteArray(2048, 'z'));
  VideoPlayer broken(bad, nullptr);
  broken.show();
  ASSERT_TRUE(apptest::waitFor([&] { return !broken.errorLabel()->text().isEmpty(); }));
  EXPECT_TRUE(broken.errorLabel()->text().startsWith(QStringLiteral("Error: ")));
  EXPECT_FALSE(broken.playButton()->isEnabled());
}

}  // namespace

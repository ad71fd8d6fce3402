// The recording player with a real recording (libx264 video and AAC sound through the
// project's MP4 writer), played by Qt Multimedia on GStreamer on a private X server: it
// waits for a play button, plays to the end and closes; pause, resume and seeking work;
// a file that cannot be played shows no message; the window closes when the player stops
// or the user closes it.
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include "core/kit/videoflaptoolbutton.h"
#include "library/videoplayer.h"
#include "library/viewmp4dialog.h"
#include "libraryfixture.h"
#include "testsupport.h"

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

// Whether GStreamer reports a state change for a file it cannot open depends on how far
// it got; either way no message shows, and the window closes by itself on the stopped
// state or when the user closes it.
TEST_F(RecordingPlayer, AFileThatCannotPlayShowsNoMessage) {
  const QByteArray whole = realRecording(50);
  struct Case {
    const char *what;
    QByteArray bytes;  // null: no file
  } cases[] = {
      {"truncated", whole.left(whole.size() / 2)},
      {"garbage", QByteArray(4096, 'x')},
      {"gone", QByteArray()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = dir.filePath(QStringLiteral("%1.mp4").arg(QLatin1String(c.what)));
    if (!c.bytes.isNull()) writeBytes(path, c.bytes);
    viewMp4Dialog player(path, nullptr);
    player.resize(640, 480);
    QStringList texts;
    auto visibleTexts = [&] {
      for (QLabel *l : player.findChildren<QLabel *>())
        if (l != player.titleLabel() && l->isVisible()) texts << l->text();
    };
    QTimer::singleShot(0, &player, [&] {
      visibleTexts();
      player.bigPlayButton()->click();
      // Short on purpose: the player may never leave the stopped state for this file.
      apptest::waitFor([&] { return !player.isVisible(); }, 1500);
      if (player.isVisible()) {
        visibleTexts();
        player.closeButton()->click();
      }
    });
    QTimer::singleShot(orvatest::kHangMs, &player, [&] {
      ADD_FAILURE() << "the window stayed open";
      player.done(-1);
    });
    EXPECT_EQ(player.exec(), QDialog::Rejected);
    EXPECT_TRUE(texts.isEmpty()) << texts.join('|').toStdString();
  }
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

// Nothing shapes the window until DrawRoundWin rounds its top corners (arcs of radius 10);
// the bottom corners stay square.
TEST_F(RecordingPlayer, OnlyDrawRoundWinShapesTheWindow) {
  viewMp4Dialog player(recording, nullptr);
  player.setGeometry(100, 100, 640, 480);
  EXPECT_TRUE(player.mask().isEmpty());
  player.DrawRoundWin();
  const QRegion mask = player.mask();
  for (QPoint in : {QPoint(320, 240), QPoint(320, 0), QPoint(5, 5), QPoint(0, 479), QPoint(639, 479)})
    EXPECT_TRUE(mask.contains(in)) << in.x() << "," << in.y();
  for (QPoint out : {QPoint(1, 1), QPoint(638, 1)}) EXPECT_FALSE(mask.contains(out)) << out.x() << "," << out.y();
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

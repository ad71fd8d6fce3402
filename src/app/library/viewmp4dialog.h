// The "Local playback" window: one local MP4 recording through Qt Multimedia (QMediaPlayer
// on GStreamer, into a QVideoWidget), with play/pause, a position slider and a title bar
// to drag it by. Nothing plays until a play button is pressed; the window closes itself
// when the player stops (the recording played to its end, or it could not be played).
// Built on the caller's stack, run with exec(); GUI thread.
#pragma once

#include <QDialog>
#include <QMediaPlayer>
#include <QPoint>

class QFrame;
class QLabel;
class QSlider;
class QToolButton;
class QVideoWidget;
class videoFlapToolButton;

class viewMp4Dialog : public QDialog {
  Q_OBJECT
 public:
  viewMp4Dialog(const QString &path, QWidget *parent);
  ~viewMp4Dialog() override;

  // The close button's picture, crossed while the pointer is over it.
  void ctrlShowSet(bool hover);

  // Toggles play and pause like the play button.
  void startplay();
  // Rounds the window's top corners (its mask); the window is not shaped unless asked.
  void DrawRoundWin();

  QMediaPlayer *player() { return &m_player; }
  double playbackRate() const { return m_rates[m_rateIndex]; }
  videoFlapToolButton *playButton() const { return m_play; }
  QToolButton *bigPlayButton() const { return m_bigPlay; }
  QSlider *positionSlider() const { return m_slider; }
  QFrame *titleBar() const { return m_title; }
  QLabel *titleLabel() const { return m_titleLabel; }
  videoFlapToolButton *closeButton() const { return m_close; }

 public slots:
  void resizeEvent(QResizeEvent *event) override;

 private slots:
  void mediaStateChanged(QMediaPlayer::State state);
  void play();
  void onSlow();
  void onFast();
  void setPosition(int pos);
  void positionChanged(qlonglong position);
  void durationChanged(qlonglong duration);
  void playvideo();
  bool eventFilter(QObject *target, QEvent *event) override;

 protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;

 private:
  QPoint m_dragOffset;
  QMediaPlayer m_player;
  QVideoWidget *m_video;
  videoFlapToolButton *m_play;
  videoFlapToolButton *m_close;
  videoFlapToolButton *m_faster;
  videoFlapToolButton *m_slower;
  QSlider *m_slider;
  double m_rates[9] = {0.1, 0.2, 0.3, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0};
  QFrame *m_title;
  unsigned m_rateIndex = 4;
  QLabel *m_titleLabel;
  bool m_dragging = false;
  QToolButton *m_bigPlay;
};

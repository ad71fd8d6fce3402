// A plain player dialog: open a movie file, play/pause and seek, errors shown below.
// Nothing in the program opens it; it stays for whoever needs a simple player. GUI thread.
#pragma once

#include <QDialog>
#include <QMediaPlayer>

class QAbstractButton;
class QLabel;
class QPushButton;
class QSlider;
class QVideoWidget;

class VideoPlayer : public QDialog {
  Q_OBJECT
 public:
  // Starts playing `path` at once.
  VideoPlayer(const QString &path, QWidget *parent);
  ~VideoPlayer() override;

  QMediaPlayer *player() { return &m_player; }
  QPushButton *playButton() const { return m_playButton; }
  QSlider *positionSlider() const { return m_slider; }
  QLabel *errorLabel() const { return m_error; }

 public slots:
  void openFile();
  void play();

 private slots:
  void mediaStateChanged(QMediaPlayer::State state);
  void positionChanged(qlonglong position);
  void durationChanged(qlonglong duration);
  void setPosition(int position);
  void handleError();

 private:
  QMediaPlayer m_player;
  QPushButton *m_playButton;
  QSlider *m_slider;
  QLabel *m_error;
};

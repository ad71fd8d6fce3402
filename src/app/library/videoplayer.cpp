/*
 * A frameless dialog that plays one file with a QMediaPlayer member. An Open button swaps the
 * media, and a play button toggles play and pause and shows the matching icon. A slider follows
 * the position and duration and seeks when dragged, and an error label shows the player's error
 * text. The player starts on the given path at once, while the play button stays disabled until a
 * file is chosen through Open and is disabled again after any error.
 */
#include "library/videoplayer.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QVideoWidget>

VideoPlayer::VideoPlayer(const QString &path, QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint), m_player(nullptr, QMediaPlayer::VideoSurface) {
  auto *video = new QVideoWidget(this);
  auto *open = new QPushButton(tr("Open..."), this);
  open->setObjectName(QStringLiteral("pushButton_open"));
  connect(open, &QPushButton::clicked, this, &VideoPlayer::openFile);
  m_playButton = new QPushButton(this);
  m_playButton->setObjectName(QStringLiteral("pushButton_play"));
  m_playButton->setEnabled(false);
  m_playButton->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  connect(m_playButton, &QPushButton::clicked, this, &VideoPlayer::play);
  m_slider = new QSlider(Qt::Horizontal, this);
  // The range stays 0 to 0 until durationChanged reports a length.
  m_slider->setRange(0, 0);
  // sliderMoved fires only when the user drags, not on setValue, so position updates do not feed
  // back into seeks.
  connect(m_slider, &QSlider::sliderMoved, this, &VideoPlayer::setPosition);
  m_error = new QLabel(this);
  m_error->setObjectName(QStringLiteral("label_error"));
  m_error->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

  auto *row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(open);
  row->addWidget(m_playButton);
  row->addWidget(m_slider);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(video);
  layout->addLayout(row);
  layout->addWidget(m_error);

  m_player.setVideoOutput(video);
  connect(&m_player, &QMediaPlayer::stateChanged, this, &VideoPlayer::mediaStateChanged);
  connect(&m_player, &QMediaPlayer::positionChanged, this, &VideoPlayer::positionChanged);
  connect(&m_player, &QMediaPlayer::durationChanged, this, &VideoPlayer::durationChanged);
  connect(&m_player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this, &VideoPlayer::handleError);
  // A relative path is made absolute before it becomes a file URL.
  m_player.setMedia(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
  m_player.play();
}

VideoPlayer::~VideoPlayer() {
  // Disconnecting first means the state change that stop() causes no longer reaches this dialog's
  // slots.
  disconnect(&m_player, nullptr, this, nullptr);
  m_player.stop();
}

void VideoPlayer::openFile() {
  // Clears the previous error before a new file is chosen.
  m_error->setText(QString());
  const QString name = QFileDialog::getOpenFileName(this, tr("Open Movie"), QDir::homePath());
  if (name.isEmpty()) return;
  m_player.setMedia(QUrl::fromLocalFile(name));
  m_playButton->setEnabled(true);
}

void VideoPlayer::play() {
  if (m_player.state() == QMediaPlayer::PlayingState)
    m_player.pause();
  else
    m_player.play();
}

void VideoPlayer::mediaStateChanged(QMediaPlayer::State state) {
  m_playButton->setIcon(
      style()->standardIcon(state == QMediaPlayer::PlayingState ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
}

// Position and duration are in milliseconds, cast to the slider's int.
void VideoPlayer::positionChanged(qlonglong position) { m_slider->setValue(int(position)); }
void VideoPlayer::durationChanged(qlonglong duration) { m_slider->setRange(0, int(duration)); }
void VideoPlayer::setPosition(int position) { m_player.setPosition(position); }

// After an error, play stays disabled until another file is opened.
void VideoPlayer::handleError() {
  m_playButton->setEnabled(false);
  m_error->setText(tr("Error: ") + m_player.errorString());
}

/*
 * Plays one local movie file in a frameless dialog whose title bar, play button and position
 * slider are placed by hand over a QVideoWidget in resizeEvent. The QMediaPlayer member drives it
 * all: its stateChanged, positionChanged and durationChanged signals update the play icon, the
 * slider value and the slider range, and dragging the slider seeks through setPosition. Playback
 * begins only from play, playvideo or startplay. The dialog rejects itself once the player reaches
 * the stopped state, so the destructor must cut those signals before stopping. Mouse press and
 * move drag the dialog by its title frame.
 */
#include "library/viewmp4dialog.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QToolButton>

#include <QVideoWidget>

#include "core/kit/applog.h"
#include "core/kit/videoflaptoolbutton.h"
#include "core/kit/windowchrome.h"

namespace {
const char kStyle[] =
    "viewMp4Dialog{background-color:black;}QToolButton{background: none;border: none;padding: 0  0 0 "
    "0px;}QSlider::groove:horizontal {border: 1px solid #999999;height: 8px; background: "
    "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #B1B1B1, stop:1 #c4c4c4);margin: 2px "
    "0;}QSlider::handle:horizontal {background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #b4b4b4, "
    "stop:1 #8f8f8f);border: 1px solid #5c5c5c;width: 20px;margin: -8px 0;border-radius: 10px;}";
const char kTitleStyle[] =
    "QFrame{background-image: url(:/images/45_20.jpg); border: 1px solid #D1D1D1;  border-radius: 25px;}";
const char kTitleLabelStyle[] =
    "QLabel {font: 75 14pt \"微软雅黑\";color : rgb(120,120,120);border: 0px solid #D1D1D1;}";
}  // namespace

viewMp4Dialog::viewMp4Dialog(const QString &path, QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint), m_player(nullptr, QMediaPlayer::VideoSurface) {
  setContentsMargins(0, 0, 0, 0);

  m_slider = new QSlider(Qt::Horizontal, this);
  m_slider->setObjectName(QStringLiteral("slider_position"));
  // An empty range keeps the slider inert until durationChanged gives the length. Values are
  // milliseconds, so a page step moves one second.
  m_slider->setRange(0, 0);
  m_slider->setPageStep(1000);
  // sliderMoved fires only on a user drag, not on the setValue calls from positionChanged, so
  // playback progress never seeks back into the player.
  connect(m_slider, &QSlider::sliderMoved, this, &viewMp4Dialog::setPosition);
  setStyleSheet(QString::fromUtf8(kStyle));

  m_title = new QFrame(this);
  m_title->setObjectName(QStringLiteral("Title"));
  m_title->setStyleSheet(QString::fromLatin1(kTitleStyle));
  auto *titleLayout = new QHBoxLayout(m_title);
  titleLayout->setContentsMargins(9, 3, 3, 3);
  titleLayout->addStretch();
  m_titleLabel = new QLabel(tr("Local playback"), m_title);
  m_titleLabel->setObjectName(QStringLiteral("label_title"));
  m_titleLabel->setAlignment(Qt::AlignCenter);
  m_titleLabel->setStyleSheet(QString::fromUtf8(kTitleLabelStyle));

  auto makeButton = [](QWidget *parent, const char *icon, const char *name) {
    auto *b = new videoFlapToolButton(0.7, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(QIcon(QString::fromLatin1(icon)));
    b->setIconSize(QSize(32, 32));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return b;
  };
  // The play button is a child of the dialog, while the close button sits inside the title frame.
  m_play = makeButton(this, ":/images/GT_play.png", "toolButton_play");
  connect(m_play, &QToolButton::clicked, this, &viewMp4Dialog::play);
  m_close = makeButton(m_title, ":/images/45_10.png", "toolButton_close");
  connect(m_close, &QToolButton::clicked, this, &QDialog::reject);
  // The speed buttons are built and wired but start hidden; resizeEvent still places them.
  m_faster = makeButton(this, ":/images/GT_fast forward.png", "toolButton_faster");
  connect(m_faster, &QToolButton::clicked, this, &viewMp4Dialog::onFast);
  m_faster->hide();
  m_slower = makeButton(this, ":/images/GT_fast backward.png", "toolButton_slower");
  connect(m_slower, &QToolButton::clicked, this, &viewMp4Dialog::onSlow);
  m_slower->hide();
  m_bigPlay = new QToolButton(this);
  m_bigPlay->setObjectName(QStringLiteral("toolButton_bigPlay"));
  m_bigPlay->setIcon(QIcon(QStringLiteral(":/images/local_play_but.png")));
  m_bigPlay->setIconSize(QSize(100, 100));
  m_bigPlay->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // The large centred button goes through playvideo, which switches the small button to the pause
  // picture before toggling.
  connect(m_bigPlay, &QToolButton::clicked, this, &viewMp4Dialog::playvideo);

  m_video = new QVideoWidget(this);
  m_video->setObjectName(QStringLiteral("videoWidget"));
  connect(&m_player, &QMediaPlayer::stateChanged, this, &viewMp4Dialog::mediaStateChanged);
  connect(&m_player, &QMediaPlayer::positionChanged, this, &viewMp4Dialog::positionChanged);
  connect(&m_player, &QMediaPlayer::durationChanged, this, &viewMp4Dialog::durationChanged);

  // The controls lie over the video.
  for (QWidget *w :
       {static_cast<QWidget *>(m_slider), static_cast<QWidget *>(m_play), static_cast<QWidget *>(m_bigPlay)})
    w->raise();

  // The path is made absolute, so a relative one resolves against the current directory; setting
  // the media does not start playback.
  m_player.setMedia(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
  m_video->setAspectRatioMode(Qt::IgnoreAspectRatio);
  m_player.setVideoOutput(m_video);
  // The filter lets eventFilter swap the close icon as the pointer enters and leaves the button.
  m_close->installEventFilter(this);
}

viewMp4Dialog::~viewMp4Dialog() {
  // Stopping emits stateChanged: it must not reach a window being destroyed.
  disconnect(&m_player, nullptr, this, nullptr);
  m_player.stop();
}

// Sets the pause picture first. If the player was already playing, play pauses it and
// mediaStateChanged puts the play picture back.
void viewMp4Dialog::playvideo() {
  m_play->setIcon(QIcon(QStringLiteral(":/images/GT_pause.png")));
  play();
}

// A toggle: from the stopped or paused state it plays, and from the playing state it pauses.
void viewMp4Dialog::play() {
  if (m_player.state() == QMediaPlayer::PlayingState)
    m_player.pause();
  else
    m_player.play();
}

void viewMp4Dialog::startplay() { play(); }

// StoppedState closes the dialog with reject, so whenever the player stops, exec returns.
void viewMp4Dialog::mediaStateChanged(QMediaPlayer::State state) {
  switch (state) {
    case QMediaPlayer::StoppedState: reject(); break;
    case QMediaPlayer::PlayingState: m_play->setIcon(QIcon(QStringLiteral(":/images/GT_pause.png"))); break;
    case QMediaPlayer::PausedState: m_play->setIcon(QIcon(QStringLiteral(":/images/GT_play.png"))); break;
  }
}

// Steps one entry up m_rates, and the guard stops at index 8 (16x). From the starting index 4
// (1.0x), four presses give 2, 4, 8 and 16x.
void viewMp4Dialog::onFast() {
  if (m_rateIndex > 7) return;
  ++m_rateIndex;
  m_player.setPlaybackRate(m_rates[m_rateIndex]);
}

// Steps one entry down, but the guard returns once the index is below 4, so the slowest rate
// reached from here is index 3, 0.5x.
void viewMp4Dialog::onSlow() {
  if (m_rateIndex < 4) return;
  --m_rateIndex;
  m_player.setPlaybackRate(m_rates[m_rateIndex]);
}

// The slider value is in milliseconds, the same unit as QMediaPlayer positions, so it is passed
// through unchanged.
void viewMp4Dialog::setPosition(int pos) {
  // clang-format off
  qCDebug(lcLibrary).noquote()
      << "_____________________________________viewMp4Dialog::setPosition(int pos)__________________________________pos = "
      << pos;
  // clang-format on
  m_player.setPosition(pos);
}

// Positions and durations arrive as 64-bit milliseconds and are narrowed to int for the slider.
void viewMp4Dialog::positionChanged(qlonglong position) { m_slider->setValue(int(position)); }

// Once the length is known, the slider spans the whole file; a 90 s movie gives 0 to 90000.
void viewMp4Dialog::durationChanged(qlonglong duration) { m_slider->setRange(0, int(duration)); }

// Every child is placed from the dialog's size. For an 800 x 600 window, the title strip is 800 x
// 35 at the top and the video is 800 x 504 from y 48. The play button sits at (9, 551), the slider
// at (66, 563) and 728 wide, and the big play button at (350, 250).
void viewMp4Dialog::resizeEvent(QResizeEvent *event) {
  qCDebug(lcLibrary) << "resizeEvent" << size();
  QDialog::resizeEvent(event);
  const int w = width(), h = height();
  m_title->setGeometry(0, 0, w, 35);
  m_video->setGeometry(0, 48, w, h - 96);
  m_play->setGeometry(9, h - 49, 48, 48);
  m_faster->setGeometry(54, h - 49, 48, 48);
  m_slower->setGeometry(108, h - 49, 48, 48);
  m_slider->setGeometry(66, h - 37, w - 72, 24);
  // This rectangle is in title-frame coordinates, since the title frame is the close button's
  // parent.
  m_close->setGeometry(9, 9, 16, 16);
  // At least the classic 100 x 17, and as large as the title needs in either language.
  const QSize need = m_titleLabel->sizeHint();
  // A label hint of 120 x 20 gives 128 x 22, centred at x = w/2 - 64 and y = (35 - 22) / 2 = 6. A
  // tiny hint still gets 100 x 17 at y 9.
  const int lw = qMax(100, need.width() + 8), lh = qMax(17, need.height() + 2);
  m_titleLabel->setGeometry(w / 2 - lw / 2, qMax(0, (35 - lh) / 2), lw, lh);
  m_bigPlay->setGeometry(w / 2 - 50, h / 2 - 50, 100, 100);
}

void viewMp4Dialog::ctrlShowSet(bool hover) { m_close->setIcon(closeButtonPicture(hover)); }

void viewMp4Dialog::DrawRoundWin() { setMask(roundedMask(size(), 15, 15, 10)); }

// Only crossings on the close button are looked at; every event still goes on to QDialog, so
// nothing is swallowed.
bool viewMp4Dialog::eventFilter(QObject *target, QEvent *event) {
  bool entered;
  if (target == m_close && pointerCrossing(event, &entered)) ctrlShowSet(entered);
  return QDialog::eventFilter(target, event);
}

// titleDrag::start decides from the press and the title frame whether a drag begins. It stores the
// offset that mouseMoveEvent hands to titleDrag::follow together with m_dragging.
void viewMp4Dialog::mousePressEvent(QMouseEvent *event) {
  m_dragging = titleDrag::start(this, m_title, event, &m_dragOffset);
}

void viewMp4Dialog::mouseMoveEvent(QMouseEvent *event) { titleDrag::follow(this, event, m_dragOffset, m_dragging); }

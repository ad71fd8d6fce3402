/*
 * Implements the shared replay dialog: it builds the frameless form, loads a day's records through
 * the subclass's list thread behind a modal busy overlay, and plays them by walking a one-second
 * clock across the segments. updateList stops any playback, runs the thread, takes records as each
 * foundData arrives and once more after the thread ends, then calls afterLoad. startPartPlay picks
 * the record for a time and asks the subclass to start it; advanceClock moves the clock each tick,
 * jumps gaps and stops after the last record. Sound, snapshots, tips, day changes, full screen,
 * dragging and layout surround these, all on the GUI thread.
 */
#include "replay/replaydialog.h"

#include <QApplication>
#include <algorithm>
#include <QDateTime>
#include <QDesktopWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "core/hub/camsdata.h"
#include "core/hub/orvadevice.h"
#include "core/kit/applog.h"
#include "core/kit/loadingwidget.h"
#include "core/kit/waiting.h"
#include "core/media/decodewidget.h"
#include "core/media/mediastore.h"
#include "core/startup/programend.h"
#include "replay/selectdatewidget.h"

namespace {

// A borderless auto-raise button with a 48-pixel icon, used for the three buttons of the lower bar
// inside the timeline.
QToolButton *barButton(const char *name, const char *icon, QWidget *parent) {
  auto *b = new QToolButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setIcon(QIcon(QLatin1String(icon)));
  b->setIconSize(QSize(48, 48));
  b->setStyleSheet(QStringLiteral("QToolButton{border:none}"));
  b->setAutoRaise(true);
  return b;
}

}  // namespace

replayDialog::replayDialog(orvaDevice *device, const QDate &day, QWidget *parent, replaySlider *timeline,
                           qint64 unitsPerSecond)
    : QDialog(parent, Qt::FramelessWindowHint),
      m_device(device),
      m_day(day),
      m_timeline(timeline),
      m_hub(camsData::m_currentData),
      m_unitsPerSecond(unitsPerSecond) {
  // The program's end stops and closes every replay, before the tiles (a tile may wait
  // for its replay dialog to return).
  static const bool endStep = (onProgramEnd(1, &replayDialog::closeAll), true);
  // The comma expression runs the registration once per process, when the first dialog is built;
  // endStep exists only to hold it.
  Q_UNUSED(endStep);
  // The subclass builds the timeline and passes it in; parenting it here ties its lifetime to the
  // dialog.
  m_timeline->setParent(this);
  // Every screen of a device's media hears of its loss.
  if (m_device)
    connect(m_device, &orvaDevice::logined, this, [this](bool on) {
      // Only a logout (false) reaches onDeviceLost; a login is ignored.
      if (!on) onDeviceLost();
    });
}

void replayDialog::closeAll() {
  const QList<QWidget *> tops = QApplication::topLevelWidgets();
  for (QWidget *w : tops) {
    QPointer<replayDialog> replay = qobject_cast<replayDialog *>(w);
    // The QPointer turns null if the dialog is destroyed during stopPartPlay, so the check before
    // reject() never touches a freed dialog.
    if (!replay) continue;
    replay->stopPartPlay();
    if (replay) replay->reject();
  }
}

replayDialog::~replayDialog() = default;

void replayDialog::buildForm() {
  setStyleSheet(QStringLiteral("QDialog{background-color:#333333}"));
  m_surface = new decodeWidget(this);
  m_surface->setObjectName(QStringLiteral("surface"));
  m_timeline->setObjectName(QStringLiteral("timeline"));
  m_timeline->setDate(m_day);
  m_bubble = new recordIndexWidget(this);
  m_bubble->hide();
  m_datePicker = new selectDateWidget(m_day, this);
  m_datePicker->setObjectName(QStringLiteral("selectDate"));
  m_title = new headFrame(this);
  m_title->setObjectName(QStringLiteral("title"));
  m_title->setStyleSheet(
      QStringLiteral("QFrame#title{border-image:url(:/images/45_20.jpg);}"
                     "QLabel{color:rgb(120,120,120);font: 16pt \"Times\";min-width:150px;}"));

  // Title strip: name, date and time, the close button.
  m_nameLabel = new QLabel(m_title);
  m_nameLabel->setObjectName(QStringLiteral("label_name"));
  m_nameLabel->setTextFormat(Qt::PlainText);  // a device name is outside text
  m_nameLabel->setText(m_device ? m_device->m_likeName : QString());
  QFont nameFont(QStringLiteral("微软雅黑"), 18);
  nameFont.setWeight(75);
  m_nameLabel->setFont(nameFont);
  m_nameLabel->setStyleSheet(QStringLiteral("font: 75 18pt \"微软雅黑\"; color:rgb(120,120,120);"));
  m_dateLabel = new QLabel(m_day.toString(QStringLiteral("yyyy-MM-dd")), m_title);
  m_dateLabel->setObjectName(QStringLiteral("label_date"));
  m_timeLabel = new QLabel(m_title);
  m_timeLabel->setObjectName(QStringLiteral("label_time"));
  for (QLabel *l : {m_nameLabel, m_dateLabel, m_timeLabel}) l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  m_closeButton = new QToolButton(m_title);
  m_closeButton->setObjectName(QStringLiteral("toolButton_close"));
  m_closeButton->setIcon(QIcon(QStringLiteral(":/images/45_10.png")));
  m_closeButton->setIconSize(QSize(48, 48));
  m_closeButton->setStyleSheet(QStringLiteral("QToolButton{border:none}"));
  m_closeButton->setAutoRaise(true);
  // Lets eventFilter swap the close icon as the pointer enters and leaves the button.
  m_closeButton->installEventFilter(this);
  auto *titleLayout = new QVBoxLayout(m_title);
  titleLayout->setContentsMargins(9, 4, 6, 4);
  // The row holds only spacing and the time label; the name and date labels are placed by hand in
  // resizeEvent.
  auto *row = new QHBoxLayout;
  row->addSpacing(10);
  row->addSpacing(4);
  row->addStretch();
  row->addWidget(m_timeLabel);
  titleLayout->addLayout(row);
  titleLayout->addStretch();

  // Lower bar inside the timeline.
  m_stopButton = barButton("toolButton_stop", ":/images/stop.png", m_timeline);
  m_soundButton = barButton("toolButton_sound", ":/images/soundoff.png", m_timeline);
  m_fullButton = barButton("toolButton_full", ":/images/resize.png", m_timeline);
  auto *barLayout = new QVBoxLayout(m_timeline);
  barLayout->setContentsMargins(4, 4, 4, 4);
  barLayout->addStretch();
  auto *bar = new QHBoxLayout;
  bar->setSpacing(20);
  bar->addWidget(m_stopButton);
  bar->addWidget(m_soundButton);
  bar->addStretch();
  bar->addWidget(m_fullButton);
  barLayout->addLayout(bar);

  // The 80x80 round button sits in a holder that resizeEvent moves; it stays hidden until a
  // segment plays.
  m_snapshotHolder = new QWidget(this);
  m_snapshotButton = new QToolButton(m_snapshotHolder);
  m_snapshotButton->setObjectName(QStringLiteral("toolButton_snapshot"));
  m_snapshotButton->setGeometry(0, 0, 80, 80);
  m_snapshotButton->setIcon(QIcon(QStringLiteral(":/images/screenshoton.png")));
  m_snapshotButton->setIconSize(QSize(48, 48));
  m_snapshotButton->setStyleSheet(
      QStringLiteral("QToolButton{border:0px solid white;border-radius:40px;background-color:rgba(40, 40, 40, 200)}"));
  m_snapshotButton->setAutoRaise(true);
  m_snapshotButton->hide();

  // Lets the hub switch this dialog's sound off through stopSound.
  if (m_hub) connect(m_hub, &camsData::closeSounds, this, &replayDialog::stopSound);
  connect(m_timeline, &replaySlider::showText, this, qOverload<QString, int>(&replayDialog::onShowText));
  connect(m_timeline, &replaySlider::hideText, this, &replayDialog::onHideText);
  connect(m_timeline, &replaySlider::clicked, this, &replayDialog::onSliderClicked);
  connect(m_snapshotButton, &QToolButton::clicked, this, &replayDialog::getPixmap);
  connect(m_fullButton, &QToolButton::clicked, this, &replayDialog::onFullScreen);
  connect(m_stopButton, &QToolButton::clicked, this, &replayDialog::stopPartPlay);
  connect(m_soundButton, &QToolButton::clicked, this, &replayDialog::onSetAudio);
  connect(m_title, &headFrame::doubleClicked, this, &replayDialog::onFullScreen);
  connect(m_datePicker, &selectDateWidget::changeDate, this, &replayDialog::onSetDate);
}

qint64 replayDialog::dayStartUnits() const { return m_timeline->dayStart(); }

// ---- loading a day ----

void replayDialog::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Only the first show loads; the load is posted with a zero timer so the window can paint before
  // updateList blocks in the overlay's exec().
  if (m_shown) return;
  m_shown = true;
  QTimer::singleShot(0, this, &replayDialog::updateList);
}

void replayDialog::updateList() {
  // Guards re-entry: the overlay's exec() runs a nested event loop in which a day change could
  // post another updateList.
  if (m_loading) return;
  stopPartPlay();
  m_recordList.clear();
  m_timeline->clearInfoList();
  showMessage(QString());
  // A subclass that returns no thread leaves the dialog empty and not loading.
  recordListThread *thread = makeListThread();
  if (!thread) return;
  connect(thread, &recordListThread::foundData, this, &replayDialog::updateData);
  m_loading = true;
  {
    // exec() spins a nested loop until the thread's finished signal reaches the overlay, so queued
    // foundData signals are delivered into the list during the wait.
    loadingWidget overlay(this);
    overlay.setGeometry(contentsRect());
    connect(thread, &QThread::finished, &overlay, &loadingWidget::onThreadFinished);
    thread->start(QThread::InheritPriority);
    overlay.exec();
  }
  m_loading = false;
  if (!thread->isFinished()) {
    // The wait ended early (the program is closing): the thread goes when it is done.
    releaseWhenDone(thread, this);
    return;
  }
  thread->wait();
  // Records its last signal has not brought yet.
  thread->lock();
  if (!thread->m_found.isEmpty()) {
    m_recordList.append(thread->m_found);
    m_timeline->appendInfoList(thread->m_found);
    thread->m_found.clear();
  }
  thread->unlock();
  thread->deleteLater();
  // Counts only loads that ran to the end, whether or not they found records.
  ++m_loadsDone;
  // An empty day shows a tip and skips afterLoad, so the cloud dialog does not start playing.
  if (m_recordList.isEmpty()) {
    onShowText(tr("No record"));
    return;
  }
  afterLoad();
}

void replayDialog::updateData() {
  // Runs queued for each foundData; it takes what the thread has gathered and clears it under the
  // lock, so the final sweep in updateList never adds a record twice.
  auto *thread = qobject_cast<recordListThread *>(sender());
  if (!thread) return;
  thread->lock();
  m_recordList.append(thread->m_found);
  m_timeline->appendInfoList(thread->m_found);
  thread->m_found.clear();
  thread->unlock();
}

// ---- playing ----

void replayDialog::startPartPlay(qint64 time) {
  stopPartPlay();
  int index = -1;
  qint64 from = 0;
  // The first record that either starts after `time` or contains it wins: inside a record, play
  // starts at `time`; in a gap, at the next record's start. With records [100,+50] and [300,+20],
  // time 120 plays record 0 from 120, time 200 plays record 1 from 300, and time 400 finds
  // nothing.
  for (int i = 0; i < m_recordList.size(); ++i) {
    const recordInfo &r = m_recordList[i];
    if (r.start > time) {
      index = i;
      from = r.start;
      break;
    }
    if (r.start <= time && time <= r.start + r.length) {
      index = i;
      from = time;
      break;
    }
  }
  if (index < 0) return;
  // A failed start returns before m_playing is set, so no clock timer runs and the dialog stays
  // idle.
  if (!startSegment(from)) return;
  showMessage(QString());
  m_playing = true;
  m_snapshotButton->show();
  m_clockTimer = startTimer(1000);
  m_segmentIndex = index;
  m_playClock = from;
  m_timeline->setCurrentTime(from, true);
  updateTime();
  // Sound that was on carries into the new segment; if it cannot open, the flag and icon go off
  // and a tip says so.
  if (m_soundOn && !startSegmentSound()) {
    m_soundOn = false;
    m_soundButton->setIcon(QIcon(QStringLiteral(":/images/soundoff.png")));
    onShowText(tr("Failed to open sound"));
  }
}

void replayDialog::stopPartPlay() {
  // m_soundOn is left as it was, so the next startPartPlay reopens sound; segment sound is stopped
  // before the segment itself.
  if (!m_playing) return;
  if (m_soundOn) stopSegmentSound();
  stopSegment();
  m_playing = false;
  m_timeLabel->clear();
  m_snapshotButton->hide();
  m_timeline->setCurrentTime(0, false);
  if (m_clockTimer) killTimer(m_clockTimer);
  m_clockTimer = 0;
}

void replayDialog::timerEvent(QTimerEvent *event) {
  // Only the clock timer advances playback; any other timer goes on to QDialog.
  if (event->timerId() != m_clockTimer) {
    QDialog::timerEvent(event);
    return;
  }
  advanceClock();
}

void replayDialog::advanceClock() {
  if (!m_playing) return;
  // One tick adds one second in the dialog's units. The scan from the current record then decides:
  // clock 151 past record [100,+50] with [300,+20] next finds 300 > 151, a gap, and restarts at
  // 300; a record still covering the clock becomes current; past every record, playback stops.
  m_playClock += m_unitsPerSecond;
  updateTime();
  m_timeline->setCurrentTime(m_playClock, true);
  for (int i = m_segmentIndex; i < m_recordList.size(); ++i) {
    const recordInfo &r = m_recordList[i];
    if (r.start > m_playClock) {
      // A gap: on to the next recording.
      stopPartPlay();
      if (r.start > 0) startPartPlay(r.start);
      return;
    }
    if (r.start + r.length >= m_playClock) {
      m_segmentIndex = i;
      return;
    }
  }
  stopPartPlay();
}

void replayDialog::onSliderClicked(qlonglong time) { startPartPlay(time); }

void replayDialog::onTimeStampChange(qlonglong time) {
  // Moves the timeline only while playing; a late timestamp after a stop is ignored.
  if (m_playing) m_timeline->setCurrentTime(time, true);
}

void replayDialog::updateTime() {
  if (!m_playing) {
    m_timeLabel->clear();
    return;
  }
  // 1000 / units is 1000 for seconds and 1 for milliseconds, so both dialogs reach epoch
  // milliseconds, shown as local time.
  const qint64 ms = m_playClock * (1000 / m_unitsPerSecond);
  m_timeLabel->setText(QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("hh:mm:ss")));
}

// ---- sound ----

void replayDialog::onSetAudio() {
  if (m_soundOn)
    stopSound();
  else
    startSound();
}

void replayDialog::startSound() {
  if (m_soundOn) return;
  // The hub is asked for sound first; while not playing only the flag is set and startPartPlay
  // opens the segment's sound later. On failure the flag stays off.
  if (m_hub) m_hub->requestSound();
  if (m_playing && !startSegmentSound()) {
    onShowText(tr("Failed to open sound"));
    return;
  }
  m_soundOn = true;
  m_soundButton->setIcon(QIcon(QStringLiteral(":/images/soundopen.png")));
}

void replayDialog::stopSound() {
  if (!m_soundOn) return;
  if (m_playing) stopSegmentSound();
  m_soundOn = false;
  m_soundButton->setIcon(QIcon(QStringLiteral(":/images/soundoff.png")));
}

// ---- snapshot, tips, bubble ----

void replayDialog::getPixmap() {
  // A snapshot is taken only while playing; a failed grab or failed save leaves the path empty and
  // shows the failure tip.
  if (!m_playing || !m_hub) return;
  bool ok = false;
  const QImage image = m_surface->snapshotImage(&ok);
  QString error;
  const QString path =
      ok ? mediaStore::saveSnapshot(mediaPlace::forWriter(m_hub), image, QDateTime::currentDateTime(), false, &error)
         : QString();
  onShowText(path.isEmpty() ? tr("Failed to save picture!") : tr("Picture has been saved"));
}

QFont replayDialog::tipFont() const { return QToolTip::font(); }

void replayDialog::onShowText(const QString &text) {
  // The tip is centred horizontally on the dialog by its width in the subclass's font, 10 px left
  // and 30 px above the centre; the text is kept for lastTip().
  const QFontMetrics fm(tipFont());
  const QPoint centre = mapToGlobal(rect().center());
  QToolTip::showText(QPoint(centre.x() - fm.horizontalAdvance(text) / 2 - 10, centre.y() - 30), text, this);
  m_lastTip = text;
}

void replayDialog::showMessage(const QString &text) {
  // Empty text clears the surface status without a log or tip; other text is logged as a warning
  // and also shown as a tip.
  m_message = text;
  if (m_surface) m_surface->setStatus(text);
  if (!text.isEmpty()) {
    qCWarning(lcReplay) << "replay:" << text;
    onShowText(text);
  }
}

void replayDialog::onShowText(QString text, int index) {
  const QRect t = m_timeline->geometry();
  // The bubble is 40 px wide centred on pixel `index` of the timeline, from 30 px above the
  // timeline's top to 12 px below it.
  m_bubble->setGeometry(
      QRect(QPoint(t.left() + index - 20, t.top() - 30), QPoint(t.left() + index + 19, t.top() + 12)));
  m_bubble->setText(text);
  m_bubble->raise();
  m_bubble->show();
}

void replayDialog::onHideText() { m_bubble->hide(); }

void replayDialog::ctrlShowSet(bool hover) { m_closeButton->setIcon(closeButtonPicture(hover)); }

bool replayDialog::eventFilter(QObject *watched, QEvent *event) {
  bool entered;
  // The event always goes on to QDialog; the filter only watches the close button's pointer
  // crossings.
  if (watched == m_closeButton && pointerCrossing(event, &entered)) ctrlShowSet(entered);
  return QDialog::eventFilter(watched, event);
}

// ---- day, full screen, moving, close button ----

void replayDialog::onSetDate(QDate date) {
  // The same day is ignored; otherwise the reload is posted so it runs after this signal's handler
  // returns.
  if (date == m_day) return;
  m_day = date;
  m_timeline->setDate(date);
  m_dateLabel->setText(date.toString(QStringLiteral("yyyy-MM-dd")));
  QTimer::singleShot(0, this, &replayDialog::updateList);
}

void replayDialog::onFullScreen() {
  QScreen *screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect avail = screen->availableGeometry();
  // Toggles between the primary screen's available area and the geometry of the parent's window;
  // without a parent it stays full screen.
  if (geometry() == avail) {
    QWidget *top = parentWidget() ? parentWidget()->window() : nullptr;
    if (top) setGeometry(top->geometry());
  } else {
    setGeometry(avail);
  }
}

void replayDialog::mousePressEvent(QMouseEvent *event) {
  if (!m_drag.press(this, m_title, event)) QDialog::mousePressEvent(event);
}

void replayDialog::mouseMoveEvent(QMouseEvent *event) {
  if (!m_drag.move(this, event)) QDialog::mouseMoveEvent(event);
}

void replayDialog::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  const QRect c = contentsRect();
  const int x1 = c.left(), y1 = c.top(), x2 = c.right(), y2 = c.bottom();
  // h is the contents height minus 147: the video starts 60 px down and the timeline takes the
  // lowest 100 rows.
  const int w = x2 - x1 + 1, h = y2 - y1 - 146;
  m_timeline->setGeometry(QRect(QPoint(x1, y2 - 100), QPoint(x2, y2 - 1)));
  // The strip is 35 px high, or as high as its labels' fonts need (the video starts 60 px
  // down, so it has room).
  const int nameH = m_nameLabel->sizeHint().height(), dateH = m_dateLabel->sizeHint().height();
  // The strip is at least 35 px, grows to the taller label plus 4, and is capped at 58.
  const int titleH = std::min(58, std::max({35, nameH + 4, dateH + 4}));
  m_title->setGeometry(QRect(QPoint(x1, y1), QSize(w, titleH)));
  // The video keeps 16:9 at height h, centred when narrower than the dialog; otherwise it takes
  // the full width. With w 1280 and h 720, vw is 1280, so it fills the width.
  const int vw = h * 16 / 9;
  if (vw < w)
    m_surface->setGeometry(x1 + (w - vw) / 2, y1 + 60, vw, std::max(0, h));
  else
    m_surface->setGeometry(x1, y1 + 60, w, std::max(0, h));
  // The holder is 80x80, its left edge 120 px from the right and its top 20 px below the video's
  // middle.
  m_snapshotHolder->setGeometry(QRect(QPoint(w - 120, h / 2 + 20), QPoint(w - 41, h / 2 + 99)));
  m_datePicker->updateRect(c);
  m_closeButton->setGeometry(QRect(QPoint(9, 9), QPoint(24, 24)));
  // The labels keep their places but grow to their texts (names and translations vary).
  const int nw = std::max(70, m_nameLabel->sizeHint().width());
  // The name label's right edge stays at w/2 - 20 and it grows leftward; the date label keeps its
  // left edge at w/2 + 140 and grows rightward.
  m_nameLabel->setGeometry(w / 2 - 90 - std::max(0, nw - 70), std::max(0, (titleH - nameH) / 2), nw, nameH);
  const int dw = std::max(70, m_dateLabel->sizeHint().width());
  m_dateLabel->setGeometry(w / 2 + 140, std::max(0, (titleH - dateH) / 2), dw, dateH);
  m_datePicker->raise();
  m_snapshotHolder->raise();
}

/*
 * Counts the video and audio frames handed to a live tile's surface by pump threads, and paints
 * the device's name, a status text and the video count over a flat background. The counters are
 * atomics because the pumps write them off the GUI thread. A 250 ms timer compares the count with
 * the last painted one and repaints only on change.
 */
#include "live/decodewidget.h"

#include <QPainter>
#include <QTimerEvent>

#include "device/orvadevice.h"

decodeWidget::decodeWidget(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("decodeWidget"));
  // The paint fills the whole rectangle, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void decodeWidget::receiceData(orva_av_data *frame, int) {
  // Null or empty frames are not counted, and the channel argument is not used.
  if (frame && frame->data && frame->len > 0) m_frames.fetch_add(1);
}

void decodeWidget::receiveAudio(orva_av_data *frame) {
  if (frame && frame->data && frame->len > 0) m_audio.fetch_add(1);
}

void decodeWidget::startPlay(orvaDevice *device) {
  m_frames.store(0);
  m_audio.store(0);
  m_shownFrames = 0;
  m_name = device ? device->m_likeName : QString();
  // The count is repainted a few times a second, not once per frame.
  if (!m_timer) m_timer = startTimer(250);
  update();
}

void decodeWidget::stopPlay() {
  if (m_timer) killTimer(m_timer);
  m_timer = 0;
  m_name.clear();
  m_status.clear();
  update();
}

void decodeWidget::setStatus(const QString &text) {
  m_status = text;
  update();
}

void decodeWidget::timerEvent(QTimerEvent *event) {
  if (event->timerId() != m_timer) return;
  if (m_frames.load() != m_shownFrames) {
    m_shownFrames = m_frames.load();
    update();
  }
}

void decodeWidget::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), QColor(58, 63, 71));
  // With neither a name nor a status, as after stopPlay, only the background shows even if frames
  // were counted.
  if (m_name.isEmpty() && m_status.isEmpty()) return;
  p.setPen(Qt::white);
  QFont f = font();
  f.setPointSize(11);
  p.setFont(f);
  QString text = m_name;
  if (!m_status.isEmpty()) text += QLatin1Char('\n') + m_status;
  if (m_shownFrames > 0) text += QLatin1Char('\n') + tr("Frames received: %1").arg(m_shownFrames);
  p.drawText(rect().adjusted(6, 6, -6, -6), Qt::AlignCenter | Qt::TextWordWrap, text);
}

void QH264decoder::init() {}

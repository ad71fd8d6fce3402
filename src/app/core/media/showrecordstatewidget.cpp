/*
 * Draws the recording dot and elapsed time from a fixed start: the one-second timer only asks for
 * a repaint, and each paint recomputes the seconds from m_start, so timer delays never add up to a
 * wrong time.
 */
#include "core/media/showrecordstatewidget.h"

#include <QPainter>

showRecordStateWidget::showRecordStateWidget(const QDateTime &start, QWidget *parent)
    : QWidget(parent), m_start(start) {
  setObjectName(QStringLiteral("recordStateWidget"));
  // Clicks pass through to the surface beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  startTimer(1000, Qt::CoarseTimer);
}

QString showRecordStateWidget::elapsedText(qint64 s) {
  // Under an hour: 65 gives "1:05"; 3723 seconds take the long form, "1:02:03".
  if (s < 3600 && s > -3600) return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
  return QStringLiteral("%1:%2:%3")
      .arg(s / 3600)
      .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(s % 60, 2, 10, QLatin1Char('0'));
}

void showRecordStateWidget::timerEvent(QTimerEvent *) { update(); }

void showRecordStateWidget::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::red);
  p.setBrush(Qt::red);
  p.drawEllipse(QRect(0, 0, 15, 15));
  p.setPen(Qt::white);
  QFont f(QStringLiteral("华文细黑"));
  f.setPointSize(12);
  p.setFont(f);
  p.drawText(QRect(18, 0, 100, 16), Qt::AlignLeft | Qt::AlignVCenter,
             elapsedText(m_start.secsTo(QDateTime::currentDateTime())));
}

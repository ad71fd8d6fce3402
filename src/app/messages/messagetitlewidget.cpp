/*
 * Paints the day timeline that day groups and the sticky title share: two pale lines at x 129 and
 * 130, and a ring at x 121 with the day right-aligned in the 115 pixels left of it. The title
 * widget keeps the offset and the two day texts the list sends it, and paints from them on each
 * repaint.
 */
#include "messages/messagetitlewidget.h"

#include <QPainter>

namespace msgtimeline {

void paintLine(QPainter &p, int y0, int y1) {
  p.setPen(QColor(240, 240, 240));
  p.drawLine(130, y0, 130, y1);
  p.setPen(QColor(246, 246, 246));
  p.drawLine(129, y0, 129, y1);
}

void paintMark(QPainter &p, int y, const QString &day) {
  p.setPen(QPen(QColor(182, 182, 182), 3));
  p.setBrush(Qt::white);
  p.drawEllipse(QRect(121, y + 12, 16, 16));
  QFont f(QStringLiteral("Times"));
  f.setPointSize(14);
  f.setWeight(QFont::Normal);
  p.setFont(f);
  p.setPen(QPen(QColor(206, 206, 206), 1));
  p.setBrush(Qt::NoBrush);
  p.drawText(QRect(0, y, 115, 40), Qt::AlignRight | Qt::AlignVCenter, day);
}

}  // namespace msgtimeline

messageTitleWidget::messageTitleWidget(int, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("messageTitleWidget"));
  // Wheel turns and clicks go to the view underneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setGeometry(0, 0, 139, msgtimeline::kMarkHeight);
}

void messageTitleWidget::updateData(int offset, const QString &upper, const QString &lower) {
  // Scrolling inside one group sends the same values again; returning early skips the repaint and
  // leaves m_changes as it was.
  if (offset == m_offset && upper == m_upper && lower == m_lower) return;
  m_offset = offset;
  m_upper = upper;
  m_lower = lower;
  ++m_changes;
  update();
}

void messageTitleWidget::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int d = m_offset;
  if (d > 0) {
    p.fillRect(0, 0, width(), d, Qt::white);
    msgtimeline::paintLine(p, 0, d);
  }
  if (!m_upper.isEmpty()) {
    // The upper day stays at the top until the next day comes within 40 pixels and pushes it.
    const int e = d <= msgtimeline::kMarkHeight ? d - msgtimeline::kMarkHeight : 0;
    msgtimeline::paintMark(p, e, m_upper);
  }
  if (!m_lower.isEmpty()) {
    // The white band hides the entries scrolling under the lower mark.
    p.fillRect(0, d, width(), msgtimeline::kMarkHeight, Qt::white);
    msgtimeline::paintLine(p, d, d + msgtimeline::kMarkHeight);
    msgtimeline::paintMark(p, d, m_lower);
  }
}

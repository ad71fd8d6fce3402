/*
 * Implements the title-strip drag and the rounded-top mask. press() keeps the pointer's offset
 * from the window frame's top-left, and move() keeps that offset while the left button alone is
 * held. roundTopMask() paints black for the shown part on a white bitmap.
 */
#include "library/mediawindow.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

bool titleDrag::press(QWidget *window, const QRect &handle, QMouseEvent *event) {
  m_dragging = event->button() == Qt::LeftButton && handle.contains(event->pos());
  if (!m_dragging) return false;
  m_offset = event->globalPos() - window->frameGeometry().topLeft();
  event->accept();
  return true;
}

bool titleDrag::move(QWidget *window, QMouseEvent *event) {
  if (!m_dragging || event->buttons() != Qt::LeftButton) return false;
  window->move(event->globalPos() - m_offset);
  event->accept();
  return true;
}

QBitmap roundTopMask(const QSize &size, qreal rx, qreal ry, int arc) {
  const int w = size.width(), h = size.height(), d = 2 * arc;
  QBitmap mask(size);
  QPainter p(&mask);
  p.fillRect(mask.rect(), Qt::white);
  p.setBrush(Qt::black);
  // The rounded rectangle alone would round all four corners.
  p.drawRoundedRect(mask.rect(), rx, ry);
  QPainterPath path;
  path.moveTo(arc, 0);
  path.arcTo(QRectF(0, 0, d, d), 90, 90);
  path.lineTo(0, h);
  path.lineTo(w, h);
  path.lineTo(w, arc);
  path.arcTo(QRectF(w - d, 0, d, d), 0, 90);
  path.lineTo(arc, 0);
  // Filling the path over the rounded rectangle squares off the bottom corners, while the top
  // corners follow the arcs.
  p.fillPath(path, Qt::black);
  return mask;
}

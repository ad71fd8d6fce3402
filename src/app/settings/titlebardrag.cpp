/*
 * Tracks a press inside the title bar, starts a drag once the pointer has moved the platform's
 * drag distance with the left button held, and then moves the dialog by the pointer's offset from
 * the press point on each move and on release.
 */
#include "settings/titlebardrag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

void titleBarDrag::press(const QRect &bar, QMouseEvent *e) {
  if (!bar.contains(e->pos())) return;
  m_pressed = true;
  m_pressPoint = e->pos();
}

bool titleBarDrag::move(QWidget *dialog, QMouseEvent *e) {
  if (!m_pressed || !(e->buttons() & Qt::LeftButton)) return false;
  if (!m_dragging && (e->pos() - m_pressPoint).manhattanLength() >= QApplication::startDragDistance())
    m_dragging = true;
  if (!m_dragging) return false;
  // Moving the dialog by this offset keeps the press point under the cursor in dialog coordinates,
  // so the same offset works on every move.
  dialog->move(dialog->pos() + e->pos() - m_pressPoint);
  e->accept();
  return true;
}

bool titleBarDrag::release(QWidget *dialog, QMouseEvent *e) {
  m_pressed = false;
  if (!m_dragging) return false;
  m_dragging = false;
  dialog->move(dialog->pos() + e->pos() - m_pressPoint);
  e->accept();
  return true;
}

// Moving a frameless dialog by dragging inside its title bar: a press inside the bar, then a
// move of at least the platform's drag distance with the left button held.
#pragma once

#include <QPoint>
#include <QRect>

class QMouseEvent;
class QWidget;

class titleBarDrag {
public:
  // Each takes the dialog's own mouse event (dialog coordinates) and returns true when it
  // moved the dialog and accepted the event. GUI thread.
  void press(const QRect &bar, QMouseEvent *e);
  bool move(QWidget *dialog, QMouseEvent *e);
  bool release(QWidget *dialog, QMouseEvent *e);

private:
  bool m_pressed = false;
  QPoint m_pressPoint;
  bool m_dragging = false;
};

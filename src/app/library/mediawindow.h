// What the frameless media windows (picture viewer, player) share: moving the window by
// dragging its title strip, and the mask with rounded top corners. GUI thread only.
#pragma once

#include <QBitmap>
#include <QPoint>
#include <QRect>

class QMouseEvent;
class QWidget;

class titleDrag {
public:
  // A press: a left press inside `handle` (window coordinates) starts a drag and is
  // accepted (true); any other press ends one.
  bool press(QWidget *window, const QRect &handle, QMouseEvent *event);
  // While dragging with exactly the left button held, the window follows the pointer.
  bool move(QWidget *window, QMouseEvent *event);

private:
  QPoint m_offset;  // pointer minus the window frame's top-left at the press
  bool m_dragging = false;
};

// A window mask of `size`: a rounded rectangle (radii rx, ry) joined with a path whose top
// corners are quarter arcs of radius `arc` and whose bottom corners are square.
QBitmap roundTopMask(const QSize &size, qreal rx, qreal ry, int arc);

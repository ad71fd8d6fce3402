// The chrome of the program's frameless windows, one way for each part: bringing a window
// back and putting it away, moving it by its title strip (titleDrag), its rounded outline
// (roundedMask) and buttons that light up under the pointer (lightOnHover,
// closeButtonHover). GUI thread only.
#pragma once

#include <QBitmap>
#include <QPoint>
#include <functional>
#include <initializer_list>

class QAbstractButton;
class QMouseEvent;
class QSize;
class QSystemTrayIcon;
class QWidget;

// Shows the window (restoring it from minimised or hidden), raises and activates it.
void raiseWindow(QWidget *window);
// Hides the window to the tray when a tray icon is really shown; otherwise (no system
// tray on this desktop) minimises it normally, so it can never be lost.
// Returns true when it was hidden to the tray.
bool minimizeWindow(QWidget *window, QSystemTrayIcon *tray);

// Moving a frameless window by dragging its title strip. The window hands its own mouse
// events (window coordinates) on; each call returns true when it took the event and
// accepted it.
class titleDrag {
 public:
  // With afterDragDistance the window stays put until the pointer went the platform's drag
  // distance (Manhattan length) from the press; from then on it follows until the release.
  explicit titleDrag(bool afterDragDistance = false) : m_afterDragDistance(afterDragDistance) {}
  // A left press inside `handle` (the title strip, any widget of the window) starts a
  // drag; any other press ends one.
  bool press(QWidget *window, const QWidget *handle, QMouseEvent *event);
  // While the left button is held the window follows the pointer.
  bool move(QWidget *window, QMouseEvent *event);
  // The release ends the drag with the window where the pointer put it.
  bool release(QWidget *window, QMouseEvent *event);
  // Between a press that started a drag and the release (or the next press).
  bool pressed() const { return m_pressed; }

 private:
  bool m_afterDragDistance;
  QPoint m_pressAt;  // where the press was, on the screen
  QPoint m_offset;   // the press's place from the window frame's top-left
  bool m_pressed = false, m_moving = false;
};

// A window's outline: a rounded rectangle (radii rx, ry) joined, when topArc > 0, with a
// shape whose bottom corners are square and whose top ones are quarter arcs of radius
// topArc (of the two, the smaller cut shows at the top).
QBitmap roundedMask(const QSize &size, qreal rx, qreal ry, int topArc = 0);

// `lit(true)` when the pointer enters any of `buttons`, `lit(false)` when it leaves one
// (several window buttons light up together).
void lightOnHover(std::initializer_list<QWidget *> buttons, std::function<void(bool)> lit);
// A close button's picture follows the pointer: ":/images/45_16.png" over it,
// ":/images/45_10.png" otherwise.
void closeButtonHover(QAbstractButton *button);

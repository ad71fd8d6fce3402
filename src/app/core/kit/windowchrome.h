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
class QEvent;
class QIcon;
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
//
// The plain rule: a left press inside the strip starts a drag, any other press ends it;
// the window follows the pointer only while the left button alone is held, and the release
// does nothing (the next press decides again). Windows that keep their own drag offset and
// flag use the static start() and follow(); the others keep a titleDrag.
//
// After the drag distance (the settings dialogs): a press of any button inside the strip
// arms it; while the left button is among those held the window stays put until the
// pointer went the platform's drag distance (Manhattan length) from the press, then
// follows; the release ends the drag with a last move.
class titleDrag {
 public:
  explicit titleDrag(bool afterDragDistance = false) : m_afterDragDistance(afterDragDistance) {}
  bool press(QWidget *window, const QWidget *handle, QMouseEvent *event);
  bool move(QWidget *window, QMouseEvent *event);
  bool release(QWidget *window, QMouseEvent *event);
  // From a press that started (or armed) a drag to the next press; after the drag
  // distance, to the release.
  bool pressed() const { return m_pressed; }

  // A left press inside `handle` (the title strip, any widget of the window): *offset
  // becomes the press's global place less the window frame's top-left and the event is
  // accepted. False for any other press (*offset left alone).
  static bool start(QWidget *window, const QWidget *handle, QMouseEvent *event, QPoint *offset);
  // While `dragging`, with the left button alone held (or, without `leftAlone`, whatever
  // is held), the window goes to the pointer's global place less `offset`.
  static bool follow(QWidget *window, QMouseEvent *event, const QPoint &offset, bool dragging, bool leftAlone = true);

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

// For a window's own event filter: true for the pointer entering (*entered true) or
// leaving (*entered false) the watched object.
bool pointerCrossing(const QEvent *event, bool *entered);
// A close button's picture: ":/images/45_16.png" with the pointer over it,
// ":/images/45_10.png" otherwise.
QIcon closeButtonPicture(bool over);

// `lit(true)` when the pointer enters any of `buttons`, `lit(false)` when it leaves one
// (several window buttons light up together).
void lightOnHover(std::initializer_list<QWidget *> buttons, std::function<void(bool)> lit);
// A close button's picture follows the pointer (closeButtonPicture).
void closeButtonHover(QAbstractButton *button);

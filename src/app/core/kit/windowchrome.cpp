/*
 * Helpers for frameless windows: bringing them back and hiding them, moving them by a title strip,
 * cutting their rounded outline and lighting buttons under the pointer. titleDrag keeps press
 * state between press(), move() and release(), which the window calls from its own mouse handlers.
 * In the plain mode it defers to the static start() and follow(). Hover lighting rests on one
 * event filter that lightOnHover builds and parents to the first button.
 */
#include "core/kit/windowchrome.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBitmap>
#include <QEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSystemTrayIcon>
#include <QWidget>

void raiseWindow(QWidget *window) {
  if (!window) return;
  // Only the minimised bit is cleared, so other state bits such as maximised survive the restore.
  if (window->isMinimized()) window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  window->show();
  window->raise();
  window->activateWindow();
}

bool minimizeWindow(QWidget *window, QSystemTrayIcon *tray) {
  if (!window) return false;
  // All three must hold: an icon that is hidden, or a desktop without a tray, would leave a hidden
  // window with no way back.
  if (tray && tray->isVisible() && QSystemTrayIcon::isSystemTrayAvailable()) {
    window->hide();
    return true;
  }
  window->showMinimized();
  return false;
}

bool titleDrag::start(QWidget *window, const QWidget *handle, QMouseEvent *event, QPoint *offset) {
  const QRect strip(handle->mapTo(window, QPoint(0, 0)), handle->size());
  if (event->button() != Qt::LeftButton || !strip.contains(event->pos())) return false;
  *offset = event->globalPos() - window->frameGeometry().topLeft();
  event->accept();
  return true;
}

bool titleDrag::follow(QWidget *window, QMouseEvent *event, const QPoint &offset, bool dragging, bool leftAlone) {
  // With leftAlone, buttons() must be exactly LeftButton, so holding left and right together stops
  // the move.
  if (!dragging || (leftAlone && event->buttons() != Qt::LeftButton)) return false;
  window->move(event->globalPos() - offset);
  event->accept();
  return true;
}

bool titleDrag::press(QWidget *window, const QWidget *handle, QMouseEvent *event) {
  m_moving = false;
  if (!m_afterDragDistance) {
    m_pressed = start(window, handle, event, &m_offset);
    return m_pressed;
  }
  // Any button arms it; only a held left button moves the window later.
  const QRect strip(handle->mapTo(window, QPoint(0, 0)), handle->size());
  m_pressed = strip.contains(event->pos());
  if (!m_pressed) return false;
  m_pressAt = event->globalPos();
  m_offset = event->globalPos() - window->frameGeometry().topLeft();
  event->accept();
  return true;
}

bool titleDrag::move(QWidget *window, QMouseEvent *event) {
  if (!m_afterDragDistance) return follow(window, event, m_offset, m_pressed);
  if (!m_pressed || !(event->buttons() & Qt::LeftButton)) return false;
  // Example: with a drag distance of 10, a pointer 4 right and 5 down from the press (Manhattan
  // length 9) leaves the window put. Once m_moving is set, the threshold is no longer checked.
  if (!m_moving && (event->globalPos() - m_pressAt).manhattanLength() < QApplication::startDragDistance()) return false;
  m_moving = true;
  window->move(event->globalPos() - m_offset);
  event->accept();
  return true;
}

bool titleDrag::release(QWidget *window, QMouseEvent *event) {
  // In the plain mode the release is ignored and m_pressed stays as the press left it, until the
  // next press.
  if (!m_afterDragDistance) return false;
  m_pressed = false;
  if (!m_moving) return false;
  m_moving = false;
  window->move(event->globalPos() - m_offset);
  event->accept();
  return true;
}

QBitmap roundedMask(const QSize &size, qreal rx, qreal ry, int topArc) {
  const int w = size.width(), h = size.height(), d = 2 * topArc;
  QBitmap mask(size);
  QPainter p(&mask);
  // In a QBitmap mask, white pixels are cut away and black ones kept: the fill clears everything,
  // then the rounded rectangle is painted back.
  p.fillRect(mask.rect(), Qt::white);
  p.setBrush(Qt::black);
  p.drawRoundedRect(mask.rect(), rx, ry);
  if (topArc > 0) {
    QPainterPath path;
    path.moveTo(topArc, 0);
    // The top-left quarter arc runs from 90 to 180 degrees. The path then goes down, across the
    // bottom and up to the top-right arc, from 0 to 90 degrees.
    path.arcTo(QRectF(0, 0, d, d), 90, 90);
    path.lineTo(0, h);
    path.lineTo(w, h);
    path.lineTo(w, topArc);
    path.arcTo(QRectF(w - d, 0, d, d), 0, 90);
    path.lineTo(topArc, 0);
    // Filling black adds this shape to the rounded rectangle, so the union has square bottom
    // corners.
    p.fillPath(path, Qt::black);
  }
  return mask;
}

bool pointerCrossing(const QEvent *event, bool *entered) {
  if (event->type() != QEvent::Enter && event->type() != QEvent::Leave) return false;
  *entered = event->type() == QEvent::Enter;
  return true;
}

QIcon closeButtonPicture(bool over) {
  return QIcon(over ? QStringLiteral(":/images/45_16.png") : QStringLiteral(":/images/45_10.png"));
}

namespace {
// Watches the pointer entering and leaving its buttons; lives as long as the first one.
class hoverWatch : public QObject {
 public:
  hoverWatch(QObject *parent, std::function<void(bool)> lit) : QObject(parent), m_lit(std::move(lit)) {}

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    bool entered;
    if (pointerCrossing(event, &entered)) m_lit(entered);
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void(bool)> m_lit;
};
}  // namespace

void lightOnHover(std::initializer_list<QWidget *> buttons, std::function<void(bool)> lit) {
  if (buttons.size() == 0) return;
  // Parented to the first button, so the filter and its callback go when that button is deleted.
  auto *watch = new hoverWatch(*buttons.begin(), std::move(lit));
  for (QWidget *b : buttons) b->installEventFilter(watch);
}

void closeButtonHover(QAbstractButton *button) {
  lightOnHover({button}, [button](bool over) { button->setIcon(closeButtonPicture(over)); });
}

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
  if (window->isMinimized()) window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  window->show();
  window->raise();
  window->activateWindow();
}

bool minimizeWindow(QWidget *window, QSystemTrayIcon *tray) {
  if (!window) return false;
  if (tray && tray->isVisible() && QSystemTrayIcon::isSystemTrayAvailable()) {
    window->hide();
    return true;
  }
  window->showMinimized();
  return false;
}

bool titleDrag::press(QWidget *window, const QWidget *handle, QMouseEvent *event) {
  const QRect strip(handle->mapTo(window, QPoint(0, 0)), handle->size());
  m_moving = false;
  m_pressed = event->button() == Qt::LeftButton && strip.contains(event->pos());
  if (!m_pressed) return false;
  m_pressAt = event->globalPos();
  m_offset = event->globalPos() - window->frameGeometry().topLeft();
  event->accept();
  return true;
}

bool titleDrag::move(QWidget *window, QMouseEvent *event) {
  if (!m_pressed || !(event->buttons() & Qt::LeftButton)) return false;
  if (!m_moving && m_afterDragDistance &&
      (event->globalPos() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
    return false;
  m_moving = true;
  window->move(event->globalPos() - m_offset);
  event->accept();
  return true;
}

bool titleDrag::release(QWidget *window, QMouseEvent *event) {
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
  p.fillRect(mask.rect(), Qt::white);
  p.setBrush(Qt::black);
  p.drawRoundedRect(mask.rect(), rx, ry);
  if (topArc > 0) {
    QPainterPath path;
    path.moveTo(topArc, 0);
    path.arcTo(QRectF(0, 0, d, d), 90, 90);
    path.lineTo(0, h);
    path.lineTo(w, h);
    path.lineTo(w, topArc);
    path.arcTo(QRectF(w - d, 0, d, d), 0, 90);
    path.lineTo(topArc, 0);
    p.fillPath(path, Qt::black);
  }
  return mask;
}

namespace {
// Watches the pointer entering and leaving its buttons; lives as long as the first one.
class hoverWatch : public QObject {
 public:
  hoverWatch(QObject *parent, std::function<void(bool)> lit) : QObject(parent), m_lit(std::move(lit)) {}

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Enter)
      m_lit(true);
    else if (event->type() == QEvent::Leave)
      m_lit(false);
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void(bool)> m_lit;
};
}  // namespace

void lightOnHover(std::initializer_list<QWidget *> buttons, std::function<void(bool)> lit) {
  if (buttons.size() == 0) return;
  auto *watch = new hoverWatch(*buttons.begin(), std::move(lit));
  for (QWidget *b : buttons) b->installEventFilter(watch);
}

void closeButtonHover(QAbstractButton *button) {
  lightOnHover({button}, [button](bool over) {
    button->setIcon(QIcon(over ? QStringLiteral(":/images/45_16.png") : QStringLiteral(":/images/45_10.png")));
  });
}

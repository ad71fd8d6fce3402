#include "core/kit/windowchrome.h"

#include <QBitmap>
#include <QPainter>
#include <QPainterPath>
#include <QSystemTrayIcon>
#include <QWidget>

void raiseWindow(QWidget *window) {
  if (!window) return;
  if (window->isMinimized())
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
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

QBitmap roundWindowMask(const QSize &size, int rx, int ry) {
  const int w = size.width(), h = size.height();
  QBitmap mask(w, h);
  mask.fill(Qt::color0);
  QPainter p(&mask);
  p.setPen(Qt::color1);
  p.setBrush(Qt::color1);
  p.drawRoundedRect(0, 0, w, h, rx, ry, Qt::AbsoluteSize);
  QPainterPath path;
  path.moveTo(20, 0);
  path.arcTo(0, 0, 40, 40, 90, 90);
  path.lineTo(0, h);
  path.lineTo(w, h);
  path.lineTo(w, 20);
  path.arcTo(w - 40, 0, 40, 40, 0, 90);
  path.lineTo(20, 0);
  p.drawPath(path);
  p.fillPath(path, Qt::color1);
  p.end();
  return mask;
}

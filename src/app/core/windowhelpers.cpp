/*
 * Brings a window to the front, clearing any minimized state first, or hides it: into a visible
 * tray icon when a tray exists (true), else minimized (false).
 */
#include "core/windowhelpers.h"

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

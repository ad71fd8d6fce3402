// Bringing a top-level window back and putting it away.
#pragma once

class QBitmap;
class QSize;
class QWidget;
class QSystemTrayIcon;

// Shows the window (restoring it from minimised or hidden), raises and activates it.
void raiseWindow(QWidget *window);
// Hides the window to the tray when a tray icon is really shown; otherwise (no system
// tray on this desktop) minimises it normally, so it can never be lost.
// Returns true when it was hidden to the tray.
bool minimizeWindow(QWidget *window, QSystemTrayIcon *tray);

// The frameless windows' mask: a rounded rectangle (rx, ry) joined with 20-px round top
// corners over a square bottom.
QBitmap roundWindowMask(const QSize &size, int rx, int ry);

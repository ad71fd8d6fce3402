// Small pieces the user centre's cards and dialogs share. GUI thread only.
#pragma once

#include <QString>

class QLabel;
class QPoint;
class QWidget;
class orvaDevice;

namespace cardkit {
// A message-box text that holds outside text (a nickname, an account name): escaped, so
// the box shows it as written and never as markup.
QString boxText(const QString &text);
// The device's picture scaled to the label, when it has one; false when it has none.
bool showDevicePicture(QLabel *label, const orvaDevice *device);
// A tool tip at a point of a widget (widget coordinates).
void tip(QWidget *at, const QPoint &pos, const QString &text);
}  // namespace cardkit

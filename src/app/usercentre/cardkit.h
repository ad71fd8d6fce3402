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
// Shows outside text (a name, an owner, an address) in a label of a fixed-size card: cut
// with "…" to the label's width (again at every resize) instead of clipped; the whole text
// stays in the label's "fullText" property.
void setElidedText(QLabel *label, const QString &text);
// A tool tip at a point of a widget (widget coordinates).
void tip(QWidget *at, const QPoint &pos, const QString &text);
}  // namespace cardkit

#include "usercentre/cardkit.h"

#include <QLabel>
#include <QPixmap>
#include <QToolTip>

#include "device/orvadevice.h"

namespace cardkit {

QString boxText(const QString &text) {
  // A leading paragraph makes the box take the text as markup, so the escapes are read.
  return QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped());
}

bool showDevicePicture(QLabel *label, const orvaDevice *device) {
  if (!label || !device || device->m_image.isNull()) return false;
  label->setPixmap(QPixmap::fromImage(device->m_image.scaled(label->size(), Qt::IgnoreAspectRatio)));
  return true;
}

void tip(QWidget *at, const QPoint &pos, const QString &text) { QToolTip::showText(at->mapToGlobal(pos), text, at); }

}  // namespace cardkit

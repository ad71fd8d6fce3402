#include "discovery/devbasicinfo.h"

#include <QFormLayout>
#include <QLabel>

namespace {
QLabel *plain(const QString &text, QWidget *parent) {
  auto *l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}
}  // namespace

DevBasicInfo::DevBasicInfo(QString deviceId, QString likeName, QString ownerName, QString, int, QWidget *parent)
    : myBaseDialog(parent) {
  setObjectName(QStringLiteral("DevBasicInfo"));
  setTitle(tr("Device Info"));
  auto *form = new QFormLayout(this);
  form->setContentsMargins(24, 54, 24, 20);
  form->addRow(tr("Device name"), plain(likeName, this));
  form->addRow(tr("Device ID"), plain(deviceId, this));
  form->addRow(tr("Owner"), plain(ownerName, this));
  resize(420, 200);
}

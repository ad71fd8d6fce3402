#include "discovery/showdevicestatedialog.h"

#include <QFormLayout>
#include <QLabel>

#include "device/orvadevice.h"

namespace {
QLabel *plain(const QString &text, QWidget *parent) {
  auto *l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}
}  // namespace

showDeviceStateDialog::showDeviceStateDialog(orvaDevice *device, QWidget *parent) : myBaseDialog(parent) {
  setObjectName(QStringLiteral("showDeviceStateDialog"));
  setTitle(tr("Device State"));
  auto *form = new QFormLayout(this);
  form->setContentsMargins(24, 54, 24, 20);
  if (device) {
    form->addRow(tr("Device name"), plain(device->m_likeName, this));
    form->addRow(tr("Device ID"), plain(device->m_devID, this));
    form->addRow(tr("Serial number"), plain(device->m_sn, this));
    form->addRow(tr("Channels"), plain(QString::number(device->m_channelNum), this));
    form->addRow(tr("State"), plain(device->m_online ? tr("Online") : tr("Offline"), this));
    form->addRow(tr("Connection"), plain(device->m_connected ? tr("Connected") : tr("Not connected"), this));
  }
  resize(420, 260);
}

#include "settings/configdevicedialog2.h"

#include <QLabel>
#include <QVBoxLayout>

#include "device/orvadevice.h"

configDeviceDialog2::configDeviceDialog2(orvaDevice *device, QWidget *parent) : myBaseDialog(parent) {
  setObjectName(QStringLiteral("configDeviceDialog2"));
  setTitle(tr("Device settings"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 50, 20, 20);
  auto *text = new QLabel(tr("%1 (%2) is connected. Its settings are not shown in this version.")
                              .arg(device ? device->m_likeName : QString(), device ? device->m_devID : QString()),
                          this);
  text->setObjectName(QStringLiteral("label_text"));
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  layout->addWidget(text);
  resize(460, 200);
}

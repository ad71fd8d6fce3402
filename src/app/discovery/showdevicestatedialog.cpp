#include "discovery/showdevicestatedialog.h"

#include <QPainter>
#include <QPainterPath>

#include "core/hub/camsdata.h"
#include "device/orvadevice.h"
#include "discovery/productinfoloader.h"
#include "ui_showdevicestatedialog.h"

showDeviceStateDialog::showDeviceStateDialog(orvaDevice *device, QWidget *parent)
    : myBaseDialog(parent), ui(new Ui::showDeviceStateDialog), m_device(device) {
  ui->setupUi(this);
  setStyleSheet(QStringLiteral("background:transparent"));
  setMoveAble(true);
  setTitle(tr("Device Info"));
  const QString id = device ? device->m_devID : QString();
  if (device) {
    ui->lineEdit_basic_ID->setText(device->m_devID);
    ui->lineEdit_basic_name->setText(device->m_likeName);
    ui->lineEdit_basic_owner->setText(device->m_ownerName);
    const QString user = camsData::m_currentData ? camsData::m_currentData->getUserName() : QString();
    QString source;
    if (device->m_ownerName == user)
      source = tr("My Device");
    else if (device->m_shareType == 2)
      source = tr("Secret share");
    else if (device->m_shareType == 1)
      source = tr("Public share");
    else
      source = tr("Not share");
    ui->lineEdit_source->setText(source);
  }
  // The card's sizes come from the device's base information, read off the GUI thread
  // (setStorage); until then they read 0.00 B.
  setStorage(0, 0);
  m_products = new productInfoLoader(id,
                                     {ui->lineEdit_device_fac, ui->lineEdit_device_devType, ui->lineEdit_device_phone,
                                      ui->lineEdit_device_webside, ui->lineEdit_device_busschan, ui->label_8},
                                     this);
  if (!id.isEmpty()) m_products->start();
}

showDeviceStateDialog::~showDeviceStateDialog() {
  delete m_products;  // before the fields it writes
  delete ui;
}

QString showDeviceStateDialog::StrSize(unsigned long long bytes) {
  const float b = float(bytes);
  if (bytes < 1024ULL) return QString::number(b, 'f', 2) + QStringLiteral(" B");
  if (bytes < 1048576ULL) return QString::number(b * (1.0f / 1024), 'f', 2) + QStringLiteral(" KB");
  if (bytes < 1073741824ULL) return QString::number(b * (1.0f / 1048576), 'f', 2) + QStringLiteral(" MB");
  return QString::number(b * (1.0f / 1073741824), 'f', 2) + QStringLiteral(" GB");
}

void showDeviceStateDialog::setStorage(unsigned long long size, unsigned long long free) {
  ui->lineEdit_5->setText(StrSize(size));
  ui->lineEdit_6->setText(StrSize(free));
}

int showDeviceStateDialog::productResults() const { return m_products->results(); }
bool showDeviceStateDialog::logoShown() const { return m_products->logoShown(); }

void showDeviceStateDialog::paintEvent(QPaintEvent *event) {
  myBaseDialog::paintEvent(event);
  QPainter p(this);
  QPainterPath path;
  path.addRect(0, 0, width() - 1, height() - 1);
  p.setPen(QPen(QColor(200, 200, 200), 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
}

#include "discovery/showdevicestatedialog.h"

#include <QPainter>
#include <QPainterPath>

#include "core/hub/camsdata.h"
#include "core/hub/orvadevice.h"
#include "core/kit/applog.h"
#include "core/kit/waiting.h"
#include "discovery/baseinfothread.h"
#include "discovery/getdevicestatethread.h"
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
  // The card's sizes: read on a worker, so that a device that is slow to answer never
  // holds up the program (the dialog opens at once and fills them in later).
  if (device) qCDebug(lcDiscovery) << "base information of" << device->m_devID;
  if (device && device->m_connected && device->m_handle) {
    m_baseInfo = new getBaseInfoThread(device->m_handle, nullptr);  // counts the handle
    connect(m_baseInfo, &QThread::finished, this, &showDeviceStateDialog::onBaseInfoFinished);
    m_baseInfo->start();
  } else {
    // No session: what the command gives for a null handle.
    showStorage(3000, 0, 0);
  }
  m_products = new productInfoLoader(id,
                                     {ui->lineEdit_device_fac, ui->lineEdit_device_devType, ui->lineEdit_device_phone,
                                      ui->lineEdit_device_webside, ui->lineEdit_device_busschan, ui->label_8},
                                     this);
  if (!id.isEmpty()) {
    getFactoryThread *t = m_products->newWorker();
    connect(t, &QThread::finished, this, &showDeviceStateDialog::onThreadFinished);
    t->start(QThread::InheritPriority);
  }
}

showDeviceStateDialog::~showDeviceStateDialog() {
  if (getBaseInfoThread *t = m_baseInfo.data()) {
    // Closed before the device answered: the read ends by itself (within the session's
    // reply time-out) and the worker then deletes itself, keeping the handle registered
    // until then. Closing never waits for the device.
    releaseWhenDone(t, this);
  }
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

void showDeviceStateDialog::showStorage(int result, unsigned long long size, unsigned long long free) {
  if (result == 0) {
    qCDebug(lcDiscovery) << "data->sdc_size:" << size;
    qCDebug(lcDiscovery) << "data->sdc_free:" << free;
    setStorage(size, free);
  } else {
    // The fields keep "0.00 B".
    qCDebug(lcDiscovery) << "get info  failed ....................:" << result;
  }
  m_storageDone = true;
}

void showDeviceStateDialog::onBaseInfoFinished() {
  getBaseInfoThread *t = m_baseInfo.data();
  if (!t || sender() != t) return;
  m_baseInfo.clear();
  showStorage(t->m_result, t->m_info.sdc_size, t->m_info.sdc_free);
  delete t;  // finished: the destructor does not wait, and lets the handle go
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

void showDeviceStateDialog::onThreadFinished() {
  auto *t = qobject_cast<getFactoryThread *>(sender());
  if (!t) return;
  if (QNetworkReply *reply = m_products->takeResult(t)) {
    connect(reply, &QNetworkReply::finished, this, &showDeviceStateDialog::onReplyFinished);
    connect(reply, &QNetworkReply::errorOccurred, this, &showDeviceStateDialog::onError);
  }
  t->deleteLater();
}

void showDeviceStateDialog::onReplyFinished() {
  auto *reply = qobject_cast<QNetworkReply *>(sender());
  if (!reply) return;
  m_products->showLogo(reply);
  reply->deleteLater();
}

void showDeviceStateDialog::onError(QNetworkReply::NetworkError) {
  if (auto *reply = qobject_cast<QNetworkReply *>(sender())) reply->close();
}

/*
 * Fills the read-only device info dialog from the texts its caller passes, then fetches product
 * details each time it is shown. loadData makes a worker through productInfoLoader.
 * onThreadFinished hands the worker back to the loader, which may return a logo request, and
 * onReplyFinished gives that reply to the loader to show. The loader writes into the form's
 * fields, so it is made after setupUi and deleted before ui.
 */
#include "discovery/devbasicinfo.h"

#include <QTimer>

#include "discovery/localsearchresultwidget.h"
#include "discovery/getdevicestatethread.h"
#include "discovery/productinfoloader.h"
#include "ui_devbasicinfo.h"

DevBasicInfo::DevBasicInfo(QString deviceId, QString likeName, QString ownerName, QString source, int getType,
                           QWidget *parent)
    : myBaseDialog(parent),
      ui(new Ui::DevBasicInfo),
      m_deviceId(deviceId),
      m_likeName(likeName),
      m_ownerName(ownerName),
      m_source(source),
      m_getType(getType) {
  ui->setupUi(this);
  setMoveAble(true);
  setTitle(tr("Device Info"));
  ui->lineEdit_basic_ID_2->setText(m_deviceId);
  ui->lineEdit_basic_name_2->setText(m_likeName);
  if (m_getType == -1 || m_getType == 1 || m_getType == 2)
    ui->lineEdit_basic_owner_2->setText(m_ownerName);
  else
    UserNameDeal(m_ownerName);
  QString from;
  // Outside messages only kinds 4, 3 and 2 name a source, and any other kind leaves it empty. From
  // a message, the owner name is shown unmasked before the share label.
  if (m_source != QLatin1String("MsgInfo")) {
    if (m_getType == 4)
      from = tr("Collection equipment");
    else if (m_getType == 3)
      from = tr("Public device");
    else if (m_getType == 2)
      from = tr("Devices shared to me");
  } else {
    from = m_ownerName + QStringLiteral(" | ") + tr("Secret share");
  }
  ui->lineEdit_source_2->setText(from);
  m_products = new productInfoLoader(m_deviceId,
                                     {ui->lineEdit_device_fac, ui->lineEdit_device_devType, ui->lineEdit_device_phone,
                                      ui->lineEdit_device_webside, ui->lineEdit_device_busschan, ui->label_8},
                                     this);
}

DevBasicInfo::~DevBasicInfo() {
  delete m_products;  // before the fields it writes
  delete ui;
}

void DevBasicInfo::UserNameDeal(QString name) {
  ui->lineEdit_basic_owner_2->setText(localSearchResultWidget::maskOwner(name));
}

int DevBasicInfo::productResults() const { return m_products->results(); }
bool DevBasicInfo::logoShown() const { return m_products->logoShown(); }

void DevBasicInfo::showEvent(QShowEvent *) {
  // Every show asks the cloud once more, after the dialog is on screen.
  QTimer::singleShot(0, this, &DevBasicInfo::loadData);
}

void DevBasicInfo::loadData() {
  getFactoryThread *t = m_products->newWorker();
  connect(t, &QThread::finished, this, &DevBasicInfo::onThreadFinished);
  t->start(QThread::InheritPriority);
}

void DevBasicInfo::onThreadFinished() {
  auto *t = qobject_cast<getFactoryThread *>(sender());
  if (!t) return;
  // A null result means no logo request, so the logo slots are never connected.
  if (QNetworkReply *reply = m_products->takeResult(t)) {
    connect(reply, &QNetworkReply::finished, this, &DevBasicInfo::onReplyFinished);
    connect(reply, &QNetworkReply::errorOccurred, this, &DevBasicInfo::onError);
  }
  // Deleted only after the loader has taken its results.
  t->deleteLater();
}

void DevBasicInfo::onReplyFinished() {
  auto *reply = qobject_cast<QNetworkReply *>(sender());
  if (!reply) return;
  m_products->showLogo(reply);
  reply->deleteLater();
}

void DevBasicInfo::onError(QNetworkReply::NetworkError) {
  // A failed logo request is closed; the logo stays as it was.
  if (auto *reply = qobject_cast<QNetworkReply *>(sender())) reply->close();
}

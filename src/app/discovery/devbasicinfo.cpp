#include "discovery/devbasicinfo.h"

#include <QDebug>
#include <QPixmap>
#include <QTimer>
#include <QUrl>

#include "core/hub/camsdata.h"
#include "discovery/getdevicestatethread.h"
#include "discovery/localsearchresultwidget.h"
#include "ui_devbasicinfo.h"

namespace {
QString text(const char *field, size_t size) { return QString::fromUtf8(field, int(qstrnlen(field, size))); }
}  // namespace

DevBasicInfo::DevBasicInfo(QString deviceId, QString likeName, QString ownerName, QString source, int getType,
                           QWidget *parent)
    : myBaseDialog(parent), ui(new Ui::DevBasicInfo), m_deviceId(deviceId), m_likeName(likeName),
      m_ownerName(ownerName), m_source(source), m_getType(getType) {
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
}

DevBasicInfo::~DevBasicInfo() {
  // A download still running is dropped with the dialog.
  for (const QPointer<QNetworkReply> &r : qAsConst(m_replies)) {
    if (!r) continue;
    r->disconnect(this);
    r->abort();
    r->deleteLater();
  }
  // A product look-up still running ends on its own and then deletes itself.
  for (getFactoryThread *t : findChildren<getFactoryThread *>(QString(), Qt::FindDirectChildrenOnly)) {
    if (!t->isRunning()) continue;
    t->setParent(nullptr);
    t->disconnect(this);
    connect(t, &QThread::finished, t, &QObject::deleteLater);
  }
  delete ui;
}

void DevBasicInfo::UserNameDeal(QString name) {
  ui->lineEdit_basic_owner_2->setText(localSearchResultWidget::maskOwner(name));
}

void DevBasicInfo::showEvent(QShowEvent *event) {
  myBaseDialog::showEvent(event);
  // One look-up per dialog: showing it again does not ask the cloud again.
  if (!m_loadStarted) {
    m_loadStarted = true;
    QTimer::singleShot(0, this, &DevBasicInfo::loadData);
  }
}

void DevBasicInfo::loadData() {
  auto *t = new getFactoryThread(QStringList{m_deviceId}, this);
  connect(t, &QThread::finished, this, &DevBasicInfo::onThreadFinished);
  t->start(QThread::InheritPriority);
}

void DevBasicInfo::onThreadFinished() {
  auto *t = qobject_cast<getFactoryThread *>(sender());
  if (!t) return;
  ++m_productResults;
  if (t->m_ok && !t->m_products.isEmpty()) {
    const ProductInf &p = t->m_products.first();
    qDebug() << "DevBasicInfo: product records" << t->m_products.size();
    ui->lineEdit_device_fac->setText(text(p.fac_name, sizeof p.fac_name));
    const QString code = text(p.product_code, sizeof p.product_code);
    ui->lineEdit_device_devType->setText(code == QLatin1String("OEM001") ? tr("Unknow") : code);
    ui->lineEdit_device_phone->setText(text(p.fac_phone, sizeof p.fac_phone));
    ui->lineEdit_device_webside->setText(text(p.fac_website, sizeof p.fac_website));
    ui->lineEdit_device_busschan->setText(text(p.fac_mallsite, sizeof p.fac_mallsite));
    const QString logo = text(p.fac_logopath, sizeof p.fac_logopath);
    // The cloud names the address: only a verified https download is made, and only so much.
    const QUrl url(logo, QUrl::StrictMode);
    if (!logo.isEmpty() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
        camsData::m_currentData) {
      QNetworkReply *reply = camsData::m_currentData->requestUrl(logo, true);
      m_replies.append(reply);
      connect(reply, &QNetworkReply::finished, this, &DevBasicInfo::onReplyFinished);
      connect(reply, &QNetworkReply::errorOccurred, this, &DevBasicInfo::onError);
      connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
        if (received > kLogoMaxBytes || total > kLogoMaxBytes) reply->abort();
      });
    } else if (!logo.isEmpty()) {
      qDebug() << "DevBasicInfo: a logo address that is not https is not fetched";
    }
  }
  t->deleteLater();
}

void DevBasicInfo::onReplyFinished() {
  auto *reply = qobject_cast<QNetworkReply *>(sender());
  if (!reply) return;
  if (reply->error() == QNetworkReply::NoError) {
    QPixmap pic;
    if (pic.loadFromData(reply->read(kLogoMaxBytes)) && !pic.isNull()) {
      ui->label_8->setPixmap(pic.scaled(ui->label_8->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
      m_logoShown = true;
    }
  }
  reply->deleteLater();
}

void DevBasicInfo::onError(QNetworkReply::NetworkError) {
  if (auto *reply = qobject_cast<QNetworkReply *>(sender())) reply->close();
}

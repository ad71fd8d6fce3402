#include "discovery/productinfoloader.h"
#include "core/kit/applog.h"
#include "core/kit/waiting.h"

#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QUrl>

#include "core/hub/camsdata.h"
#include "discovery/getdevicestatethread.h"

namespace {
QString text(const char *field, size_t size) { return QString::fromUtf8(field, int(qstrnlen(field, size))); }
}  // namespace

productInfoLoader::productInfoLoader(const QString &deviceId, const Fields &fields, QObject *parent)
    : QObject(parent), m_deviceId(deviceId), m_fields(fields) {}

productInfoLoader::~productInfoLoader() {
  for (const QPointer<QNetworkReply> &r : qAsConst(m_replies)) {
    if (!r) continue;
    r->disconnect(this);
    r->abort();
    r->deleteLater();
  }
  for (getFactoryThread *t : findChildren<getFactoryThread *>(QString(), Qt::FindDirectChildrenOnly))
    releaseWhenDone(t, this);
}

void productInfoLoader::start() {
  auto *t = new getFactoryThread(QStringList{m_deviceId}, this);
  connect(t, &QThread::finished, this, &productInfoLoader::onThreadFinished);
  t->start(QThread::InheritPriority);
}

void productInfoLoader::onThreadFinished() {
  auto *t = qobject_cast<getFactoryThread *>(sender());
  if (!t) return;
  ++m_results;
  const QVector<ProductInf> records = t->m_ok ? t->records() : QVector<ProductInf>();
  if (!records.isEmpty()) {
    const ProductInf &p = records.first();
    qCDebug(lcDiscovery) << "productInfoLoader: product records" << records.size();
    m_fields.factory->setText(text(p.fac_name, sizeof p.fac_name));
    const QString code = text(p.product_code, sizeof p.product_code);
    m_fields.type->setText(code == QLatin1String("OEM001") ? tr("Unknow") : code);
    m_fields.phone->setText(text(p.fac_phone, sizeof p.fac_phone));
    m_fields.website->setText(text(p.fac_website, sizeof p.fac_website));
    m_fields.mallsite->setText(text(p.fac_mallsite, sizeof p.fac_mallsite));
    const QString logo = text(p.fac_logopath, sizeof p.fac_logopath);
    // The cloud names the address: only a verified https download is made, and only so much.
    const QUrl url(logo, QUrl::StrictMode);
    if (!logo.isEmpty() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
        camsData::m_currentData) {
      QNetworkReply *reply = camsData::m_currentData->requestUrl(logo, true);
      m_replies.append(reply);
      connect(reply, &QNetworkReply::finished, this, &productInfoLoader::onReplyFinished);
      connect(reply, &QNetworkReply::errorOccurred, this, &productInfoLoader::onError);
      connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
        if (received > kLogoMaxBytes || total > kLogoMaxBytes) reply->abort();
      });
    } else if (!logo.isEmpty()) {
      qCDebug(lcDiscovery) << "productInfoLoader: a logo address that is not https is not fetched";
    }
  }
  t->deleteLater();
}

void productInfoLoader::onReplyFinished() {
  auto *reply = qobject_cast<QNetworkReply *>(sender());
  if (!reply) return;
  if (reply->error() == QNetworkReply::NoError) {
    QPixmap pic;
    if (pic.loadFromData(reply->read(kLogoMaxBytes)) && !pic.isNull()) {
      m_fields.logo->setPixmap(pic.scaled(m_fields.logo->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
      m_logoShown = true;
    }
  }
  reply->deleteLater();
}

void productInfoLoader::onError(QNetworkReply::NetworkError) {
  if (auto *reply = qobject_cast<QNetworkReply *>(sender())) reply->close();
}

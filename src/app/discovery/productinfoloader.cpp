/*
 * Fills a dialog's maker fields from one finished product look-up and may start the logo download.
 * The dialog makes and starts the worker from newWorker, hands the finished worker to takeResult,
 * and calls showLogo when the returned reply finishes. Replies are held through QPointer, so the
 * destructor only touches those still alive.
 */
#include "discovery/productinfoloader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QUrl>

#include "core/hub/camsdata.h"
#include "core/kit/applog.h"
#include "core/kit/waiting.h"
#include "discovery/getdevicestatethread.h"

namespace {
// Reads at most size bytes, which keeps a field without a terminator inside its array.
QString text(const char *field, size_t size) { return QString::fromUtf8(field, int(qstrnlen(field, size))); }
}  // namespace

productInfoLoader::productInfoLoader(const QString &deviceId, const Fields &fields, QObject *owner)
    : m_deviceId(deviceId), m_fields(fields), m_owner(owner) {}

productInfoLoader::~productInfoLoader() {
  for (const QPointer<QNetworkReply> &r : qAsConst(m_replies)) {
    if (!r) continue;
    // Disconnecting first means the finished signal that abort() sends reaches none of the owner's
    // slots while the owner is being torn down.
    r->disconnect(m_owner);
    r->abort();
    r->deleteLater();
  }
  // Closing never waits for the cloud.
  for (getFactoryThread *t : m_owner->findChildren<getFactoryThread *>(QString(), Qt::FindDirectChildrenOnly))
    releaseWhenDone(t, m_owner);
}

getFactoryThread *productInfoLoader::newWorker() const { return new getFactoryThread({m_deviceId}, m_owner); }

QNetworkReply *productInfoLoader::takeResult(getFactoryThread *t) {
  // Counted before any check, so results() also counts failed look-ups and look-ups without a
  // record.
  ++m_results;
  const QVector<ProductInf> records = t->m_ok ? t->records() : QVector<ProductInf>();
  if (records.isEmpty()) return nullptr;
  const ProductInf &p = records.first();
  qCDebug(lcDiscovery) << "product records:" << records.size();
  m_fields.factory->setText(text(p.fac_name, sizeof p.fac_name));
  const QString code = text(p.product_code, sizeof p.product_code);
  // A product code equal to that literal is shown as the translated "Unknow" text rather than as
  // itself.
  m_fields.type->setText(code == QLatin1String("OEM001") ? QCoreApplication::translate("productInfoLoader", "Unknow")
                                                         : code);
  m_fields.phone->setText(text(p.fac_phone, sizeof p.fac_phone));
  m_fields.website->setText(text(p.fac_website, sizeof p.fac_website));
  m_fields.mallsite->setText(text(p.fac_mallsite, sizeof p.fac_mallsite));
  const QString logo = text(p.fac_logopath, sizeof p.fac_logopath);
  // With no logo address, or no hub to send the request through, the fields stay filled and no
  // download starts.
  if (logo.isEmpty() || !camsData::m_currentData) return nullptr;
  // The cloud names the address: only a verified https download is made, and only so much.
  const QUrl url(logo, QUrl::StrictMode);
  if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
    qCDebug(lcDiscovery) << "productInfoLoader: a logo address that is not https is not fetched";
    return nullptr;
  }
  QNetworkReply *reply = camsData::m_currentData->requestUrl(logo, true);
  if (!reply) return nullptr;
  m_replies.append(reply);
  // Aborts once received bytes or the announced total pass kLogoMaxBytes (1048576); while the
  // total is unknown Qt reports it as -1, so only the received count can stop the download.
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
    if (received > kLogoMaxBytes || total > kLogoMaxBytes) reply->abort();
  });
  return reply;
}

void productInfoLoader::showLogo(QNetworkReply *reply) {
  if (reply->error() != QNetworkReply::NoError) return;
  QPixmap pic;
  // The read is capped as well, so a body above the limit is never loaded whole.
  if (pic.loadFromData(reply->read(kLogoMaxBytes)) && !pic.isNull()) {
    m_fields.logo->setPixmap(pic.scaled(m_fields.logo->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
    m_logoShown = true;
  }
}

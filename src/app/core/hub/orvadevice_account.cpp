// The device's account actions (collect, public share, share) and its location text.
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "core/hub/camsdata.h"
#include "core/hub/cloudcalls.h"
#include "core/hub/orvadevice.h"
#include "core/kit/applog.h"
#include "core/kit/mymessagebox.h"
#include "core/kit/waiting.h"
#include "core/startup/appsettings.h"
#include "orva/config.h"
#include "orva/config_keys.h"

namespace {
// The user name of the public square in share commands.
const QString kPublicSquare = QStringLiteral("xxxx");

// Action 1 shares and action 2 withdraws, as the callers use them. The result is the cloud call's
// code, where 0 is success. runCloudCallAndDelete disposes of the thread.
int shareCommand(const QString &id, const QString &user, int action, QWidget *parent) {
  auto *t = new COrvaUserDevShare_Multi_Thread(parent);
  t->m_id = id.toUtf8();
  t->m_user = user.toUtf8();
  t->m_action = action;
  return runCloudCallAndDelete(t, parent);
}
}  // namespace

// ---- account actions ----

bool orvaDevice::setLike(bool like, QString &error, QWidget *parent) {
  auto *t = new COrvaUserSetLike_Multi_Thread(parent);
  t->m_id = m_devID.toUtf8();
  t->m_like = like ? 1 : 0;
  // m_isLike and likeChanged change only after the cloud accepted. A failure leaves both and puts
  // the code's text in error.
  const int r = runCloudCallAndDelete(t, parent);
  if (r != 0) {
    error = camsData::getErrorCode(r);
    return false;
  }
  m_isLike = like ? 1 : 0;
  emit likeChanged(like);
  return true;
}

bool orvaDevice::setPublicShare(bool on, QWidget *parent) {
  if (on) {
    // Idempotent: asking for a state the device already has sends no command and succeeds.
    if (m_shareType == 1) return true;
    if (shareCommand(m_devID, kPublicSquare, 1, parent) != 0) return false;
    m_shareType = 1;
    return true;
  }
  // Turning off touches only a public share: a private share (type 2) is left as it is, and true
  // is returned.
  if (m_shareType != 1) return true;
  if (shareCommand(m_devID, kPublicSquare, 2, parent) != 0) return false;
  m_shareType = 0;
  return true;
}

bool orvaDevice::shareDevice(QString account, QString &error, QWidget *parent) {
  // A public device is first taken off the public square, after the user agrees, before a private
  // share. Sharing again to the square only reports the existing public share and returns true.
  if (m_shareType == 1) {
    if (account == kPublicSquare) {
      error = tr("The device is already public share");
      myMessageBox::information(parent, tr("Tip"), error, QMessageBox::Ok);
      return true;
    }
    const auto answer = myMessageBox::information(
        parent, tr("Tip"),
        tr("The device is currently public share, if private sharing, will be cancelled automatically public "
           "share, continue to operate?"),
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Ok) return false;
    if (shareCommand(m_devID, kPublicSquare, 2, parent) != 0) {
      error = tr("The abolition of public sharing failed");
      myMessageBox::warning(parent, tr("Error"), error, QMessageBox::Ok);
      return false;
    }
    // Recorded as soon as the public share is withdrawn, so a following share failure leaves type
    // 2.
    m_shareType = 2;
  }
  const int r = shareCommand(m_devID, account, 1, parent);
  if (r != 0) {
    myMessageBox::information(parent, tr("Error"), tr("Faile to share equipment(%1)").arg(r), QMessageBox::Ok);
    return false;
  }
  myMessageBox::information(parent, tr("Tip"), tr("Successful share equipment"), QMessageBox::Ok);
  m_shareType = account == kPublicSquare ? 1 : 2;
  return true;
}

// ---- location text ----

void orvaDevice::takeLocation(const QString &text) {
  // Cached under the public address, so the next upDateLocationStr of any device with that address
  // takes it from the hub without a request.
  m_locationStr = text;
  emit locationStrUpdated();
  camsData *hub = camsData::m_currentData;
  if (hub && !m_ipaddr.isEmpty()) hub->updateMap(m_ipaddr, text);
}

void orvaDevice::upDateLocationStr() {
  camsData *hub = camsData::m_currentData;
  if (hub && !m_ipaddr.isEmpty() && hub->hasIPValue(m_ipaddr)) {
    m_locationStr = hub->getValue(m_ipaddr);
    emit locationStrUpdated();
    return;
  }
  // Chinese settings try the IP service; any other language tries the coordinates service.
  if (appSettings().languageIsChinese())
    upDateLocationStr_BaiDu();
  else
    upDateLocationStr_Google();
}

bool orvaDevice::requestLocation(const QString &service, const QString &path, const QString &query, bool google) {
  camsData *hub = camsData::m_currentData;
  if (!hub || service.isEmpty()) return false;
  QUrl url(service, QUrl::StrictMode);
  // The address and the position of the device go out only over verified TLS.
  if (!url.isValid() || url.scheme().toLower() != QLatin1String("https") || url.host().isEmpty()) {
    qCDebug(lcDevice) << "orvaDevice: the location service is no https address, not asked";
    return false;
  }
  QString base = url.path();
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  url.setPath(base + path);
  // The query is sent as it is written; its outside values come percent-encoded.
  url.setQuery(query, QUrl::StrictMode);
  QNetworkReply *reply = hub->requestUrl(url.toString(QUrl::FullyEncoded), true);
  // Kept so the destructor can abort the request if it is still on its way.
  m_replies.append(reply);
  connect(reply, &QNetworkReply::finished, this,
          google ? &orvaDevice::slotReadyRead_Google : &orvaDevice::slotReadyRead);
  connect(reply, &QNetworkReply::errorOccurred, this, &orvaDevice::slotError);
  return true;
}

namespace {
// Percent-encodes a value so a '&' or '=' in it cannot split the query: "a&b" becomes "a%26b".
QString queryValue(const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }
}  // namespace

void orvaDevice::upDateLocationStr_BaiDu() {
  // Without a public address the IP service has nothing to look up, so the coordinates are used
  // instead.
  if (m_ipaddr.isEmpty()) {
    upDateLocationStr_Google();
    return;
  }
  const QString key =
      QString::fromStdString(orva::config_get(ORVA_CFG_APP_LOCATION_IP_KEY, ORVA_CFG_APP_LOCATION_IP_KEY_DEF));
  requestLocation(QString::fromStdString(orva::config_get(ORVA_CFG_APP_LOCATION_IP_SERVICE, "")),
                  QStringLiteral("/location/ip"),
                  QStringLiteral("ak=%1&ip=%2&coor=bd09ll").arg(queryValue(key), queryValue(m_ipaddr)), false);
}

void orvaDevice::upDateLocationStr_Google() {
  // Only one coordinates request per object. m_geoAsked is set only when a request actually went
  // out, so an unconfigured service can be asked again later.
  if (m_geoAsked) return;
  // The record keeps longitude first; the service wants latitude first. A position that is
  // not two parts asks nothing.
  const QStringList parts = m_location.split(QLatin1Char(','));
  if (parts.size() < 2 || parts.at(0).trimmed().isEmpty() || parts.at(1).trimmed().isEmpty()) return;
  // For example, "116.4,39.9" is sent as "39.9,116.4".
  const QString pair = parts.at(1).trimmed() + QLatin1Char(',') + parts.at(0).trimmed();
  if (requestLocation(QString::fromStdString(orva::config_get(ORVA_CFG_APP_LOCATION_GEO_SERVICE, "")),
                      QStringLiteral("/maps/api/geocode/json"),
                      QStringLiteral("latlng=%1&sensor=false&&language=en").arg(queryValue(pair)), true))
    m_geoAsked = true;
}

bool orvaDevice::takeLocationReply(QJsonDocument *answer) {
  auto *reply = qobject_cast<QNetworkReply *>(sender());
  if (!reply) return false;
  // The reply leaves the list and is scheduled for deletion before the error check, so failed
  // replies go too. readAll still works because deleteLater runs later.
  m_replies.removeAll(reply);
  reply->deleteLater();
  if (reply->error() != QNetworkReply::NoError) return false;
  *answer = QJsonDocument::fromJson(reply->readAll());
  return true;
}

void orvaDevice::slotReadyRead() {
  QJsonDocument doc;
  if (!takeLocationReply(&doc) || !doc.isObject()) return;
  const QJsonObject o = doc.object();
  // An answer without "address" falls back to the coordinates service.
  if (!o.contains(QStringLiteral("address"))) {
    upDateLocationStr_Google();
    return;
  }
  const QJsonValue address = o.value(QStringLiteral("address"));
  if (!address.isString()) return;
  const QStringList parts = address.toString().split(QLatin1Char('|'));
  if (parts.size() < 3) return;
  // Parts 1 and 2 are joined with a dot: "a|b|c" gives "b.c". With fewer than three parts the text
  // stays unchanged.
  takeLocation(QStringLiteral("%1.%2").arg(parts.at(1), parts.at(2)));
}

void orvaDevice::slotReadyRead_Google() {
  QJsonDocument doc;
  if (!takeLocationReply(&doc)) return;
  // A body that is not JSON shows "Unknown".
  if (doc.isNull()) {
    takeLocation(tr("Unknown"));
    return;
  }
  if (!doc.isObject() || doc.object().isEmpty()) return;
  // The first member in QJsonObject's sorted key order is taken as the result array.
  const QJsonValue first = doc.object().begin().value();
  if (!first.isArray()) return;
  const QJsonArray results = first.toArray();
  const int n = results.size();
  if (n == 0) {
    takeLocation(QString());
    return;
  }
  // The chosen result moves back from the end: n = 1 picks 0, n = 2 picks 1, n = 5 picks 2.
  const int index = n == 1 ? 0 : n == 2 ? 1 : n - 3;
  const QJsonValue address = results.at(index).toObject().value(QStringLiteral("formatted_address"));
  if (!address.isString()) return;
  takeLocation(address.toString());
}

void orvaDevice::slotError(QNetworkReply::NetworkError code) {
  qCDebug(lcDevice) << "orvaDevice: location request failed" << code;
  // The finished slot then finds the error in takeLocationReply and leaves the location text
  // unchanged.
  if (auto *reply = qobject_cast<QNetworkReply *>(sender())) reply->close();
}

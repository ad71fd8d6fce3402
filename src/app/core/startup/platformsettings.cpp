/*
 * Moves the platform library's settings from the program's store into the library. keys() fixes
 * which library keys are passed and in what order, and storeKey() prefixes them with the store's
 * platform group. apply() passes each value through orva_config() and reports the keys the library
 * accepted. The log-tail challenge is made on first use by logTailSecret() and saved at once, and
 * the log-tail enable key falls back to kLogTailOff, so both are offered on every run.
 */
#include "core/startup/platformsettings.h"

#include <QDebug>
#include <QRandomGenerator>

#include "core/startup/appsettings.h"
#include "orva/config.h"
#include "orva/config_keys.h"

namespace platformSettings {
namespace {

// The value handed for the log-tail enable key when the store has no entry for it.
constexpr char kLogTailOff[] = "0";

}  // namespace

const QStringList &keys() {
  // The function-local static is built once, on first call, and the same list is returned after
  // that.
  static const QStringList list{
      QStringLiteral(ORVA_CFG_CLOUD_NAME_SERVERS),
      QStringLiteral(ORVA_CFG_CLOUD_HOST_VPOLICY),
      QStringLiteral(ORVA_CFG_CLOUD_HOST_CPOLICY),
      QStringLiteral(ORVA_CFG_CLOUD_HOST_VCMS),
      QStringLiteral(ORVA_CFG_CLOUD_QUERYA_TIMEOUT_MS),
      QStringLiteral(ORVA_CFG_CLOUD_EXCHANGE_BUDGET_US),
      QStringLiteral(ORVA_CFG_TLS_CA_FILE),
      QStringLiteral(ORVA_CFG_CONN_BODY_KEY),
      QStringLiteral(ORVA_CFG_CONN_LAN_USER_SUFFIX),
      QStringLiteral(ORVA_CFG_CONN_LAN_PASS_SUFFIX),
      QStringLiteral(ORVA_CFG_CONN_PUBLIC_USER),
      QStringLiteral(ORVA_CFG_CONN_PUBLIC_PASS),
      QStringLiteral(ORVA_CFG_CONN_TIME_BUDGET_US),
      QStringLiteral(ORVA_CFG_CONN_HANDSHAKE_US),
      QStringLiteral(ORVA_CFG_CONN_PROBE_ADDR),
      QStringLiteral(ORVA_CFG_TWOFISH_DEFAULT_KEY),
      QStringLiteral(ORVA_CFG_LOGTAIL_ENABLE),
      QStringLiteral(ORVA_CFG_LOGTAIL_CHALLENGE),
      QStringLiteral(ORVA_CFG_LOGTAIL_BIND),
      QStringLiteral(ORVA_CFG_LOGTAIL_ANSWER_MS),
      QStringLiteral(ORVA_CFG_SESSION_HB_INTERVAL_MS),
      QStringLiteral(ORVA_CFG_SESSION_REPLY_TIMEOUT_US),
      QStringLiteral(ORVA_CFG_SESSION_FREE_DELAY_MS),
      QStringLiteral(ORVA_CFG_SESSION_READ_SLICE_MS),
      QStringLiteral(ORVA_CFG_SESSION_MAX_FRAME_BYTES),
      QStringLiteral(ORVA_CFG_APP_CORE_CODE),
      QStringLiteral(ORVA_CFG_CLOUDREC_MEDIA_KEY_MATERIAL),
      QStringLiteral(ORVA_CFG_CLOUDREC_READ_TIMEOUT_MS),
      QStringLiteral(ORVA_CFG_CLOUDREC_PROGRESS_WINDOW_MS),
      QStringLiteral(ORVA_CFG_CLOUDREC_PROGRESS_MIN_BYTES),
      QStringLiteral(ORVA_CFG_CLOUDREC_CONNECT_BUDGET_MS),
      QStringLiteral(ORVA_CFG_CLOUDREC_STOP_WAIT_MS),
      QStringLiteral(ORVA_CFG_CLOUDREC_MAX_RECORD_BYTES),
      QStringLiteral(ORVA_CFG_APP_CLOUDREC_ENDPOINT),
  };
  return list;
}

QString storeKey(const QString &libraryKey) {
  // Example: with the group "platform", "conn.body_key" becomes "platform/conn.body_key".
  return QLatin1String(settingsKey::PlatformGroup) + QLatin1Char('/') + libraryKey;
}

QString logTailSecret(appSettings &store) {
  const QString key = storeKey(QStringLiteral(ORVA_CFG_LOGTAIL_CHALLENGE));
  QString secret = store.value(key).toString();
  // A missing entry and an empty one both lead to a new secret.
  if (secret.isEmpty()) {
    // 128 bits from the system's secure source, as hexadecimal text.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    // Each word is padded to 8 hexadecimal digits, so the secret is always 32 characters; for
    // example, 0x1a becomes "0000001a".
    for (quint32 w : words) secret += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));
    store.setValue(key, secret);
    // sync() writes the new secret to storage right after it is made.
    store.sync();
  }
  return secret;
}

QStringList apply(appSettings &store) {
  QStringList handed;
  auto hand = [&handed](const QString &key, const QString &value) {
    // Only keys that orva_config accepts with 0 are listed. A rejected key is left out without a
    // message.
    if (orva_config(key.toUtf8().constData(), value.toUtf8().constData()) == 0) handed << key;
  };
  for (const QString &key : keys()) {
    if (key == QLatin1String(ORVA_CFG_LOGTAIL_CHALLENGE)) {
      hand(key, logTailSecret(store));
    } else if (key == QLatin1String(ORVA_CFG_LOGTAIL_ENABLE)) {
      hand(key, store.value(storeKey(key), QString::fromLatin1(kLogTailOff)).toString());
    } else if (store.contains(storeKey(key))) {
      hand(key, store.value(storeKey(key)).toString());
    }
  }
  return handed;
}

}  // namespace platformSettings

/*
 * Wraps QSettings for the program's store: the constructor narrows the file's permissions before
 * anything is read, helpers map flags and folders to their keys with defaults, and account names
 * are percent-escaped into keys under one group. Login writes go in a fixed order and are synced
 * before returning.
 */
#include "core/startup/appsettings.h"

#include <QByteArray>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/kit/applog.h"
#include "core/startup/appinfo.h"

appSettings::appSettings()
    : QSettings(QSettings::NativeFormat, QSettings::UserScope, orva::app::kOrganization, orva::app::kApplication) {
  secureFile();
}

void appSettings::secureFile() {
  const QByteArray path = QFile::encodeName(fileName());
  const QByteArray dir = QFile::encodeName(QFileInfo(fileName()).absolutePath());
  // No file name, nothing to secure.
  if (path.isEmpty()) return;
  // QSettings creates a missing folder itself, with the umask's permissions; make it
  // first, owner-only. Its parents (a fresh home may lack ~/.config) are ordinary folders.
  QDir().mkpath(QFileInfo(QFileInfo(fileName()).absolutePath()).absolutePath());
  // An existing folder (EEXIST) is accepted and keeps its permissions.
  if (::mkdir(dir.constData(), 0700) != 0 && errno != EEXIST)
    qCWarning(lcStartup) << "appSettings: cannot create" << dir << ::strerror(errno);
  struct stat st {};
  if (::stat(path.constData(), &st) != 0) {
    // The store rewrites its file through a save file that keeps the permissions of the
    // file it replaces, so an empty 0600 file fixes them for good.
    int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    return;
  }
  // Only regular files with a group or other bit are narrowed: 0644 & 077 = 044, so it becomes
  // 0600.
  if (S_ISREG(st.st_mode) && (st.st_mode & 077) != 0) ::chmod(path.constData(), 0600);
}

QString appSettings::storePath() { return appSettings().fileName(); }

bool appSettings::isChineseValue(const QVariant &stored) {
  return stored.isValid() && stored.toString() == QLatin1String(settingsKey::ChineseValue);
}

bool appSettings::languageIsChinese() const {
  // Absent means Chinese; any stored value other than "Chinese_s" means not.
  if (!contains(settingsKey::LanguageType)) return true;
  return isChineseValue(value(settingsKey::LanguageType));
}

QString appSettings::videoFolder() const {
  // The default applies only while the key is absent.
  return value(settingsKey::videoPath, QStandardPaths::writableLocation(QStandardPaths::MoviesLocation)).toString();
}

QString appSettings::pictureFolder() const {
  return value(settingsKey::picturePath, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)).toString();
}

void appSettings::setRebuildMark(const char *key, bool folderCreated) {
  setValue(key, QLatin1String(folderCreated ? settingsKey::RebuildYes : settingsKey::RebuildNot));
}

bool appSettings::takeRebuildMark(const char *key) {
  // Only an exact "yes" counts; absent or other values return false and write nothing. A found
  // mark is consumed, so a second call returns false.
  if (value(key).toString() != QLatin1String(settingsKey::RebuildYes)) return false;
  setValue(key, QLatin1String(settingsKey::RebuildNot));
  return true;
}

QString appSettings::escapeAccount(const QString &account) {
  // Unreserved URL characters other than [A-Za-z0-9_] are encoded too, so "." and ".."
  // can never form a key of their own.
  return QString::fromLatin1(QUrl::toPercentEncoding(account, QByteArray(), QByteArray(".-~")));
}

QString appSettings::unescapeAccount(const QString &escaped) {
  return QString::fromUtf8(QByteArray::fromPercentEncoding(escaped.toLatin1()));
}

QString appSettings::accountKey(const QString &account) {
  if (account.isEmpty()) return QString();
  // "a.b" gives "Accounts/a%2Eb".
  return QStringLiteral("%1/%2").arg(QLatin1String(settingsKey::AccountsGroup), escapeAccount(account));
}

QString appSettings::accountIsSaveKey(const QString &account) {
  const QString k = accountKey(account);
  return k.isEmpty() ? k : QStringLiteral("%1/isSaveKey").arg(k);
}

QString appSettings::accountPasswordKey(const QString &account) {
  const QString k = accountKey(account);
  return k.isEmpty() ? k : QStringLiteral("%1/key").arg(k);
}

QStringList appSettings::rememberedAccounts() {
  QStringList out;
  beginGroup(settingsKey::AccountsGroup);
  // Only the direct keys "Accounts/<escaped>"; the isSaveKey and key entries sit one group deeper
  // and are not listed.
  const QStringList keys = childKeys();
  for (const QString &k : keys) {
    const QString name = unescapeAccount(k);
    // Only entries that round-trip are ours; anything else was put there by hand.
    if (!name.isEmpty() && escapeAccount(name) == k) out << name;
  }
  endGroup();
  return out;
}

bool appSettings::accountRemembersPassword(const QString &account) const {
  const QString k = accountIsSaveKey(account);
  return !k.isEmpty() && value(k, false).toBool();
}

QStringList appSettings::writeSuccessfulLogin(const QString &account, bool remember) {
  QStringList written;
  if (account.isEmpty()) return written;
  auto put = [&](const QString &key, const QVariant &v) {
    setValue(key, v);
    written << key;
  };
  put(settingsKey::lastID, account);
  put(settingsKey::saveKey, remember);
  // Empty at every login, remembered or not: an old file's plain-text password goes.
  put(settingsKey::lastKey, QString());
  put(accountKey(account), account);
  put(accountIsSaveKey(account), remember);
  put(accountPasswordKey(account), QString());
  sync();
  return written;
}

void appSettings::writeLoginFields(const QString &account) {
  setValue(settingsKey::globalName, account);
  setValue(settingsKey::globalPswd, QString());
  sync();
}

void appSettings::setRememberFlags(const QString &account) {
  if (account.isEmpty()) return;
  // "saveKey" follows only while this account is the last one logged in; the per-account flag is
  // always set.
  if (value(settingsKey::lastID).toString() == account) setValue(settingsKey::saveKey, true);
  setValue(accountIsSaveKey(account), true);
  sync();
}

void appSettings::forgetRememberFlags(const QString &account) {
  if (account.isEmpty()) return;
  if (value(settingsKey::lastID).toString() == account) setValue(settingsKey::saveKey, false);
  setValue(accountIsSaveKey(account), false);
  sync();
}

void applyLogRules(const appSettings &settings) {
  const QString rules = settings.value(settingsKey::LogRules).toString().trimmed();
  // The setting separates rules with ';' but the filter takes one rule per line; an empty setting
  // leaves the current rules.
  if (!rules.isEmpty()) QLoggingCategory::setFilterRules(QString(rules).replace(QLatin1Char(';'), QLatin1Char('\n')));
}

#include "core/startup/singleinstance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "core/kit/applog.h"
#include "core/startup/appinfo.h"

namespace {

// Whether `path` is a real folder (not a link) of this user that no one else may enter:
// mode 0700. With `narrow`, an own folder with a wider mode is narrowed first.
bool privateFolder(const QString &path, bool narrow) {
  const QByteArray p = QFile::encodeName(path);
  struct stat st {};
  if (::lstat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  if ((st.st_mode & 07777) == 0700) return true;
  return narrow && ::chmod(p.constData(), 0700) == 0;
}

// Where the lock and the socket live: XDG_RUNTIME_DIR when it is this user's alone, else a
// folder of the program's own under the user's cache folder. Never anything in the shared
// temporary folder, where another user could make the folder or the lock in advance.
// Empty when neither can be had.
QString runtimeFolder() {
  const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!xdg.isEmpty() && privateFolder(xdg, false)) return xdg;
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (cache.isEmpty() || !QDir().mkpath(cache)) return QString();
  const QString dir = cache + QLatin1Char('/') + QLatin1String(orva::app::kApplication) + QStringLiteral("-runtime");
  ::mkdir(QFile::encodeName(dir).constData(), 0700);
  if (privateFolder(dir, true)) return dir;
  qCWarning(lcStartup) << "singleInstanceGuard: no private folder for the lock:" << dir;
  return QString();
}

QString baseName(const QString &identity) {
  QString id = identity;
  if (id.isEmpty()) id = QCoreApplication::applicationFilePath();
  const QString canonical = QFileInfo(id).canonicalFilePath();
  if (!canonical.isEmpty()) id = canonical;
  const QByteArray digest = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
  return QStringLiteral("%1-%2-%3")
      .arg(QLatin1String(orva::app::kApplication), QString::fromLatin1(digest))
      .arg(static_cast<qulonglong>(::getuid()));
}

}  // namespace

QString singleInstanceGuard::serverNameFor(const QString &identity) {
  const QString dir = runtimeFolder();
  return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + baseName(identity) + QStringLiteral(".sock");
}

QString singleInstanceGuard::lockPathFor(const QString &identity) {
  const QString dir = runtimeFolder();
  return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + baseName(identity) + QStringLiteral(".lock");
}

singleInstanceGuard::singleInstanceGuard(const QString &identity, QObject *parent)
    : QObject(parent), m_identity(identity) {
  m_server.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&m_server, &QLocalServer::newConnection, this, &singleInstanceGuard::onNewConnection);
}

singleInstanceGuard::~singleInstanceGuard() { release(); }

bool singleInstanceGuard::acquire(int waitMs) {
  if (m_primary) return true;
  const QString lockPath = lockPathFor(m_identity);
  if (lockPath.isEmpty()) {
    // Better a second copy than none: nothing another user made may stop the program.
    qCWarning(lcStartup) << "singleInstanceGuard: running without the one-copy guard";
    m_primary = true;
    return true;
  }
  m_lock = std::make_unique<QLockFile>(lockPath);
  // Only a lock whose owner is gone counts as stale, however old it is.
  m_lock->setStaleLockTime(0);
  if (!m_lock->tryLock(waitMs < 0 ? 0 : waitMs) && !takeOverOwnNumber()) {
    m_lock.reset();
    return false;
  }
  m_primary = true;
  const QString name = serverNameFor(m_identity);
  // A socket file left by a copy that died would make listen() fail; the lock proves it
  // is not in use.
  QLocalServer::removeServer(name);
  if (!m_server.listen(name))
    qCWarning(lcStartup) << "singleInstanceGuard: no message channel:" << m_server.errorString();
  return true;
}

// A lock naming this very process cannot be held by it: it was left by a copy killed in
// another process namespace (scripts/run runs each copy in a fresh one), whose number this
// copy was given again; the lock file's check takes such an owner for alive forever.
bool singleInstanceGuard::takeOverOwnNumber() {
  qint64 pid = 0;
  QString host, app;
  if (m_lock->error() != QLockFile::LockFailedError || !m_lock->getLockInfo(&pid, &host, &app)) return false;
  if (pid != QCoreApplication::applicationPid() || (!host.isEmpty() && host != QSysInfo::machineHostName()))
    return false;
  qCWarning(lcStartup) << "singleInstanceGuard: taking over a lock left under this process's own number";
  return m_lock->removeStaleLockFile() && m_lock->tryLock(0);
}

void singleInstanceGuard::release() {
  if (!m_primary) return;
  m_server.close();
  if (m_lock) m_lock->unlock();
  m_lock.reset();
  m_primary = false;
}

int singleInstanceGuard::messageDeadlineMs() {
  bool ok = false;
  const int v = qEnvironmentVariableIntValue("ORVA_INSTANCE_MESSAGE_MS", &ok);
  return ok && v > 0 ? v : 5000;
}

bool singleInstanceGuard::sendMessage(const QString &message, int timeoutMs) {
  const QString name = serverNameFor(m_identity);
  if (name.isEmpty()) return false;
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(timeoutMs)) return false;
  const QByteArray data = message.toUtf8().left(kMaxMessageBytes);
  socket.write(data);
  bool ok = true;
  while (ok && socket.bytesToWrite() > 0) ok = socket.waitForBytesWritten(timeoutMs);
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
  return ok;
}

void singleInstanceGuard::onNewConnection() {
  while (QLocalSocket *s = m_server.nextPendingConnection()) {
    // What the peer sent so far; dropped (and never delivered) once the peer is refused.
    struct Incoming {
      QByteArray bytes;
      bool dropped = false;
    };
    auto buffer = std::make_shared<Incoming>();
    auto drop = [s, buffer] {
      buffer->dropped = true;
      buffer->bytes.clear();
      s->abort();
    };
    auto *deadline = new QTimer(s);
    deadline->setSingleShot(true);
    // A peer that never finishes its message is dropped, with the part it sent.
    connect(deadline, &QTimer::timeout, s, drop);
    deadline->start(messageDeadlineMs());
    connect(s, &QLocalSocket::readyRead, this, [s, buffer, drop] {
      buffer->bytes.append(s->readAll());
      if (buffer->bytes.size() > kMaxMessageBytes) drop();
    });
    connect(s, &QLocalSocket::disconnected, this, [this, s, buffer] {
      if (!buffer->dropped) buffer->bytes.append(s->readAll());
      const bool complete = !buffer->dropped && buffer->bytes.size() <= kMaxMessageBytes && !buffer->bytes.isEmpty();
      const QString message = QString::fromUtf8(buffer->bytes);
      buffer->bytes.clear();
      s->deleteLater();
      if (complete) {
        qCDebug(lcStartup) << "singleInstanceGuard: message" << message;
        emit messageReceived(message);
      }
    });
  }
}

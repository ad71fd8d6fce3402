// The device object: construction, refresh, picture and name files, destruction.
#include "core/hub/orvadevice.h"

#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMutex>

#include "core/hub/camsdata.h"
#include "core/hub/devicelostregistry.h"
#include "core/hub/devicethreads.h"
#include "core/kit/applog.h"
#include "core/kit/privatefiles.h"

namespace {
// Decodes a fixed-size char field as UTF-8. qstrnlen stops at the field's size, so a field filled
// to the end without a terminating zero is still read only up to its size: a 16-byte field with no
// zero gives 16 bytes.
QString recordText(const char *field, size_t size) {
  return QString::fromUtf8(field, int(qstrnlen(field, uint(size))));
}
// The bound is sizeof of the record's own member. This is only correct for array members: a
// pointer member would give the pointer's size.
#define RECORD_TEXT(r, f) recordText((r).f, sizeof((r).f))
}  // namespace

// State shared by both constructors, so it must run first in each. The two mutexes are owned here
// and freed in the destructor.
void orvaDevice::initCommon() {
  m_previewing = false;
  m_connected = false;
  m_handle = nullptr;
  m_connectThread = nullptr;
  m_frameThread = nullptr;
  m_audioThread = nullptr;
  m_lastError = 0;
  m_pendingStops = 0;
  m_loginMutex = new QMutex;
  m_videoMutex = new QMutex;
  m_callback.on_lost = &orvaDevice::lostfunc;
  m_callback.on_extend_data = nullptr;
  // The library later gets this key as its user pointer, not the object's address, so a lost
  // report is looked up in the registry. The destructor removes the key first.
  m_lostKey = deviceLostRegistry::add(this);
}

orvaDevice::orvaDevice(QString id, QString sn, int deviceType, int channelNum, QString ip, unsigned int port,
                       QObject *parent)
    : QObject(parent) {
  initCommon();
  m_isLocal = true;
  m_devID = std::move(id);
  m_ip = std::move(ip);
  m_port = port;
  m_locationStr = m_ip;
  m_sn = std::move(sn);
  m_deviceType = deviceType;
  // A channel count below one is raised to one: 0 or -3 both give 1.
  m_channelNum = channelNum < 1 ? 1 : channelNum;
  m_getType = 0;
  // The IP is the display name unless info.text can be read.
  m_likeName = m_ip;
  const QString name = deviceFile("%1/Devices/%2/info.text");
  if (!name.isEmpty()) {
    QFile f(name);
    if (f.open(QIODevice::ReadOnly)) {
      QDataStream in(&f);
      QString name;
      in >> name;
      // A short or corrupt file leaves the stream status not Ok, and the IP stays the name.
      if (in.status() == QDataStream::Ok) m_likeName = name;
    }
  }
  loadPicture();
}

orvaDevice::orvaDevice(const DevInf &r, QObject *parent) : QObject(parent) {
  initCommon();
  m_isLocal = false;
  m_devID = RECORD_TEXT(r, device_id);
  m_likeName = RECORD_TEXT(r, like_name);
  // The id, the nickname and is_like are taken by the callers, not by takeRecord, because
  // updateInfo emits signals for two of them.
  takeRecord(r);
  m_isLike = r.is_like;
  loadPicture();
}

void orvaDevice::takeRecord(const DevInf &r) {
  m_sn = RECORD_TEXT(r, sn);
  m_location = RECORD_TEXT(r, location);
  m_ipaddr = RECORD_TEXT(r, ipaddr);
  m_ownerName = RECORD_TEXT(r, owner_name);
  m_ownerLikeName = RECORD_TEXT(r, owner_like_name);
  // Taken as the record gives it, without the LAN constructor's lower bound of one.
  m_channelNum = r.channel_num;
  m_shareType = r.share_type;
  m_deviceType = r.device_type;
  m_online = r.online;
  m_getType = r.get_type;
}

orvaDevice::~orvaDevice() {
  // From here on the library's lost report finds nothing to call.
  deviceLostRegistry::remove(m_lostKey);
  // Disconnecting before the abort keeps the finished and errorOccurred signals from reaching
  // slots of this object while it is being destroyed. The QPointer skips replies already deleted.
  for (const QPointer<QNetworkReply> &reply : qAsConst(m_replies)) {
    if (!reply) continue;
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
  }
  // A login still on its way must finish before the mutex it holds goes away (the
  // registry normally waits for it, see disposeWhenIdle()).
  const auto logins = findChildren<connectThread *>(QString(), Qt::FindDirectChildrenOnly);
  for (connectThread *t : logins) {
    // Disconnected so no onLoginThreadFinished is queued for a device that is going. The wait lets
    // loginFun release m_loginMutex before the mutex is deleted.
    disconnect(t, nullptr, this, nullptr);
    t->wait();
  }
  unloginFun();
  // A session never flagged connected (media-server road) and pumps of a disconnected
  // device are ended too.
  retireSession();
  // Deleting a child removes it from this object's children, so QObject's own cleanup does not
  // meet these threads again.
  qDeleteAll(logins);
  // The mutexes go last, after every login thread was waited for and every pump stopped.
  delete m_loginMutex;
  delete m_videoMutex;
  m_loginMutex = m_videoMutex = nullptr;
}

void orvaDevice::timerEvent(QTimerEvent *) {}

QString orvaDevice::deviceFolder() const {
  camsData *hub = camsData::m_currentData;
  return hub ? hub->deviceFolder(m_devID) : QString();
}

// For example, the pattern "%1/Devices/%2/shotcut.png" with data folder "/d" and an id that stays
// "cam1" gives "/d/Devices/cam1/shotcut.png".
QString orvaDevice::deviceFile(const char *pattern) const {
  camsData *hub = camsData::m_currentData;
  if (!hub) return QString();
  const QString id = camsData::safePathComponent(m_devID);
  return id.isEmpty() ? QString() : QString::fromLatin1(pattern).arg(hub->getAppDataPath(), id);
}

void orvaDevice::loadPicture() {
  const QString path = deviceFile("%1/Devices/%2/shotcut.png");
  // A missing or unreadable file leaves m_image as it was.
  if (!path.isEmpty() && QFile::exists(path)) m_image.load(path, "PNG");
}

void orvaDevice::updateInfo(const DevInf &r) {
  m_likeName = RECORD_TEXT(r, like_name);
  // likeNameChanged is emitted on every refresh; likeChanged only when the mark changed.
  emit likeNameChanged(m_likeName);
  takeRecord(r);
  if (r.is_like != m_isLike) {
    m_isLike = r.is_like;
    emit likeChanged(m_isLike != 0);
  }
}

void orvaDevice::updateLikeName(QString name) {
  m_likeName = std::move(name);
  emit likeNameChanged(m_likeName);
}

bool orvaDevice::isMyDevice() const { return m_getType == 1; }

void orvaDevice::setImage(const QImage &frame) {
  if (frame.isNull()) return;
  // The aspect ratio is ignored: a 1920 x 1080 frame is stretched to 400 x 300.
  m_image = frame.scaled(400, 300, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  const QString folder = deviceFolder();
  camsData *hub = camsData::m_currentData;
  // The camera's last frame is the user's alone: an owner-only folder, a 0600 file.
  if (!folder.isEmpty() && hub && privatefiles::makeFolder(folder, hub->getAppDataPath())) {
    if (!privatefiles::saveImage(m_image, QStringLiteral("%1/shotcut.png").arg(folder), "PNG"))
      qCDebug(lcDevice) << "orvaDevice::setImage: the picture could not be saved in" << folder;
  }
  emit pixmapUpdate();
}

bool orvaDevice::loginRunning() const {
  // Only direct children are searched, which is where login, loginBackground and adoptLogin put
  // their threads.
  const auto logins = findChildren<connectThread *>(QString(), Qt::FindDirectChildrenOnly);
  for (connectThread *t : logins)
    if (t->isRunning()) return true;
  return false;
}

void orvaDevice::disposeWhenIdle() {
  // The login threads look here when they end (onLoginThreadFinished, login()).
  m_disposing = true;
  // While a login runs, the deletion is left to loginThreadEnded or login, which check m_disposing
  // once the thread has finished.
  if (!loginRunning()) deleteLater();
}

// Device login over the LAN, media-server and cloud roads, the lost-session report and
// logout.
#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <cstring>

#include "core/hub/camsdata.h"
#include "core/hub/devicelostregistry.h"
#include "core/hub/devicethreads.h"
#include "core/hub/getaudiothread.h"
#include "core/hub/orvadevice.h"
#include "core/hub/sessionlane.h"
#include "core/kit/applog.h"
#include "core/kit/mymessagebox.h"
#include "core/kit/waiting.h"
#include "orva/device_api.h"
#include "orva/protocol_constants.h"

namespace {

// The code shown when the device's id or the credentials cannot be sent as they are
// ("Invalid access parameter"): they are refused, never cut to something else.
constexpr int kRefusedArgument = 8000;

// `text` as Latin-1 in `out`; false when a character has no Latin-1 form.
bool exactLatin1(const QString &text, QByteArray *out) {
  for (const QChar c : text)
    if (c.unicode() > 0xff) return false;
  *out = text.toLatin1();
  return true;
}

void copyText(char *to, size_t size, const QByteArray &text) {
  std::memset(to, 0, size);
  std::memcpy(to, text.constData(), size_t(qMin<qsizetype>(text.size(), qsizetype(size) - 1)));
}

// The one-record device list the media-server and cloud roads hand the library first.
void setDeviceList(const QByteArray &id, bool media, const QByteArray &user, const QByteArray &password) {
  mslive_dev dev;
  copyText(dev.device_id, sizeof dev.device_id, id);
  dev.is_media = media ? 1 : 0;
  copyText(dev.user_name, sizeof dev.user_name, user);
  copyText(dev.user_pass, sizeof dev.user_pass, password);
  COrvaSetDeviceList(1, &dev);
}

}  // namespace

void orvaDevice::lostfunc(void *user) {
  if (!user) return;
  deviceLostRegistry::reportLost(reinterpret_cast<quintptr>(user));
}

void orvaDevice::loginFun(QString user, QString password) {
  // An empty id fails with a code of its own: the code a previous attempt left (0,
  // "Success", for a fresh device) would be shown as this failure's reason.
  if (m_devID.isEmpty()) {
    m_lastError = kRefusedArgument;
    return;
  }
  QMutexLocker lock(m_loginMutex);
  m_lastError = -1;
  // One session per device: a login that finds one (connected, or a media-server session
  // whose flag the GUI thread has yet to set) makes none of its own.
  if (m_connected || m_handle) return;
  // The LAN road sends the credentials as Latin-1, the others as UTF-8. Ids and
  // credentials are refused, not cut or changed, when they do not fit the protocol's
  // fields or that text.
  const QByteArray id = m_devID.toUtf8();
  QByteArray u, p;
  bool fits = true;
  if (m_isLocal) {
    fits = exactLatin1(user, &u) && exactLatin1(password, &p);
  } else {
    u = user.toUtf8();
    p = password.toUtf8();
  }
  if (!fits || id.size() > ORVA_DEVICE_ID_MAX || u.size() > ORVA_USER_MAX || p.size() > ORVA_USER_MAX) {
    qCDebug(lcDevice) << "orvaDevice::loginFun: id or credentials do not fit the protocol for"
                      << m_devID.left(ORVA_DEVICE_ID_MAX);
    m_lastError = kRefusedArgument;
    return;
  }
  if (m_isLocal) {
    loginLan(u, p);
    return;
  }
  if (m_getType == 2 && loginMediaServer(u, p)) return;
  PlayisMedia(user, password);
}

void orvaDevice::loginLan(const QByteArray &user, const QByteArray &password) {
  if (m_port == 0 || m_port > 65535) {
    m_lastError = kRefusedArgument;
    return;
  }
  const QByteArray id = m_devID.toUtf8();
  orvavideo *h = COrvaLocalInit(reinterpret_cast<void *>(m_lostKey), id.constData(), user.constData(),
                                password.constData(), &m_callback, 0, 8000000);
  if (!h) return;
  const QByteArray ip = m_ip.toUtf8();
  takeConnect(h, COrvaStartLocalConn(h, ip.constData(), static_cast<unsigned short>(m_port)));
}

void orvaDevice::takeConnect(orvavideo *handle, int result) {
  if (result != 0) {
    m_lastError = result;
    COrvaClean(handle);
    return;
  }
  publishSession(handle, true);
}

void orvaDevice::publishSession(orvavideo *handle, bool connected) {
  std::shared_ptr<sessionLane> lane = sessionLane::open(handle);
  QMutexLocker lock(&m_sessionMutex);
  m_lane = std::move(lane);
  m_handle = handle;
  if (connected) m_connected = true;
}

std::shared_ptr<sessionLane> orvaDevice::lane() const {
  QMutexLocker lock(&m_sessionMutex);
  return m_lane;
}

bool orvaDevice::loginMediaServer(const QByteArray &user, const QByteArray &password) {
  const QByteArray id = m_devID.toUtf8();
  const char *ids[1] = {id.constData()};
  InfList *list = nullptr;
  const int r = COrvaDeviceProductInfo(ids, 1, 1, 1, &list);
  const bool media = r == 0 && list && list->num > 0 && ORVA_INFLIST_RECORDS(list, ProductInf)[0].is_media == 1;
  if (list) COrvaFreeDeviceProductInfo(&list);
  if (!media) return false;

  setDeviceList(id, true, user, password);
  orvavideo_mslive result;
  std::memset(&result, 0, sizeof result);
  // The loss of this session is reported like a LAN one (the key, never the address).
  const int c = COrvaMsLiveStarConn(reinterpret_cast<void *>(m_lostKey), id.constData(), user.constData(),
                                    password.constData(), &m_callback, 128, &result);
  if (c != 0) {
    m_lastError = c;
  } else if (result.status != 0) {
    // No session: the library leaves nothing behind on a refused start.
  } else {
    // Connected is set by the caller on the GUI thread (login, onLoginThreadFinished).
    publishSession(result.session, false);
  }
  return true;
}

void orvaDevice::PlayisMedia(QString user, QString password) {
  const QByteArray id = m_devID.toUtf8();
  const QByteArray u = user.toUtf8();
  const QByteArray p = password.toUtf8();
  setDeviceList(id, false, u, p);
  // The loss of this session is reported like a LAN one (the key, never the address).
  orvavideo *h =
      COrvaInit(reinterpret_cast<void *>(m_lostKey), id.constData(), u.constData(), p.constData(), &m_callback, 0);
  if (!h) return;
  takeConnect(h, COrvaStartConn(h));
}

bool orvaDevice::login(QString user, QString password, QWidget *parent, bool showError) {
  auto *t = new connectThread(user, password, this, false, this);
  if (!runBlocking(t, parent)) {
    adoptLogin(t);
    return false;
  }
  delete t;
  if (m_disposing) {
    if (!loginRunning()) deleteLater();
    return false;
  }
  if (!m_handle) {
    if (showError)
      myMessageBox::warning(parent, tr("Connection failed"), camsData::getErrorCode(m_lastError), QMessageBox::Ok);
    return false;
  }
  if (!m_connected) {
    m_connected = true;
    emit logined(true);
  }
  return true;
}

void orvaDevice::adoptLogin(connectThread *t) {
  // It ends like a background login (a session it makes is the device's, announced then),
  // and the device, its parent, waits for it only if it goes first.
  t->setParent(this);
  connect(t, &QThread::finished, this, &orvaDevice::onLoginThreadFinished);
  if (t->isFinished()) {
    QPointer<connectThread> ended(t);
    QMetaObject::invokeMethod(
        this,
        [this, ended] {
          if (ended) loginThreadEnded(ended);
        },
        Qt::QueuedConnection);
  }
}

void orvaDevice::loginBackground(QString user, QString password, bool emitFound) {
  if (m_connectThread || m_disposing) return;
  m_connectThread = new connectThread(user, password, this, emitFound, this);
  connect(m_connectThread, &QThread::finished, this, &orvaDevice::onLoginThreadFinished);
  m_connectThread->start(QThread::InheritPriority);
}

void orvaDevice::onLoginThreadFinished() {
  if (auto *t = qobject_cast<connectThread *>(sender())) loginThreadEnded(t);
}

void orvaDevice::loginThreadEnded(connectThread *t) {
  t->wait();  // finished() comes from the thread's last moments
  const bool emitFound = t->m_emitFound;
  if (t == m_connectThread) m_connectThread = nullptr;
  delete t;
  if (m_disposing) {
    if (!loginRunning()) deleteLater();
    return;
  }
  finishLogin(emitFound);
}

void orvaDevice::finishLogin(bool emitFound) {
  if (m_handle && !m_connected) {
    m_connected = true;
    emit logined(true);
    if (emitFound) emit LostOrFound(true);
  }
  emit loginFinished(m_connected);
}

void orvaDevice::unLogin() { unloginFun(); }

void orvaDevice::unloginFun() {
  // Never waits: not for a login on its way (it holds m_loginMutex across the connect and
  // finds the device logged out, or publishes a session of its own), nor for the device.
  if (!m_connected) {
    // A media-server session not yet announced (its login just ended) that is lost
    // already: nobody reads it yet, it goes at once.
    if (m_handle) retireSession();
    return;
  }
  m_connected = false;
  m_pendingStops = 0;
  // The screens stop reading inside this emission; the stops they find owed (the device
  // being disconnected) are recorded and go out before the clean.
  emit logined(false);
  retireSession();
}

void orvaDevice::retireSession() {
  // Whatever still reads the session stops first, whoever started it; starts on their way
  // start no pump.
  getFrameThread *frames = nullptr;
  getAudioThread *sound = nullptr;
  {
    QMutexLocker lock(m_videoMutex);
    for (pendingStart *s : qAsConst(m_starts)) s->setCancelled();
    frames = m_frameThread;
    sound = m_audioThread;
    m_frameThread = nullptr;
    m_audioThread = nullptr;
    m_previewing = false;
  }
  if (frames) frames->setStop(true);
  if (sound) sound->setStop(true);
  delete frames;  // each waits for its loop, which ends within one frame
  delete sound;
  std::shared_ptr<sessionLane> lane;
  orvavideo *handle = nullptr;
  {
    QMutexLocker lock(&m_sessionMutex);
    lane = std::move(m_lane);
    m_lane.reset();
    handle = m_handle.exchange(nullptr);
    m_connected = false;
  }
  // The owed stops and the clean go to the logout thread; nothing here waits for them.
  if (handle) {
    // Every session is counted until its clean (sessionLane::waitAll), also one that never
    // had a lane of its own.
    if (!lane) lane = sessionLane::open(handle);
    lane->close();
    auto *t = new orvaUnloginThread(handle, m_pendingStops, nullptr);
    t->m_lane = std::move(lane);
    t->start(QThread::LowPriority);
  }
  m_pendingStops = 0;
}

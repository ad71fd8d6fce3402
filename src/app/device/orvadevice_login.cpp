// Device login over the LAN, media-server and cloud roads, the lost-session report and
// logout.
#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <cstring>

#include "core/hub/camsdata.h"
#include "core/kit/mymessagebox.h"
#include "core/kit/waiting.h"
#include "device/devicelostregistry.h"
#include "device/devicethreads.h"
#include "device/orvadevice.h"
#include "orva/device_api.h"
#include "orva/protocol_constants.h"

namespace {

// The code shown when the device's id or the credentials cannot be sent as they are
// ("Invalid access parameter"): they are refused, never cut to something else.
constexpr int kRefusedArgument = 8000;

#if __has_include("orva/mslive_dev.h")  // TEMPORARY until the device commands land
#define ORVA_HAVE_MSLIVE 1
#endif

#ifdef ORVA_HAVE_MSLIVE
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
#else
void setDeviceList(const QByteArray &, bool, const QByteArray &, const QByteArray &) {}
#endif

}  // namespace

void orvaDevice::lostfunc(void *user) {
  if (!user) return;
  deviceLostRegistry::reportLost(reinterpret_cast<quintptr>(user));
}

void orvaDevice::loginFun(QString user, QString password) {
  if (m_devID.isEmpty()) {
    m_lastError = kRefusedArgument;
    return;
  }
  QMutexLocker lock(m_loginMutex);
  m_lastError = -1;
  if (m_connected) {
    m_lastError = 0;
    return;
  }
  // Ids and credentials travel as UTF-8 and are refused, not cut, when longer than the
  // protocol's fields.
  const QByteArray id = m_devID.toUtf8();
  const QByteArray u = user.toUtf8();
  const QByteArray p = password.toUtf8();
  if (id.size() > ORVA_DEVICE_ID_MAX || u.size() > ORVA_USER_MAX || p.size() > ORVA_USER_MAX) {
    qDebug() << "orvaDevice::loginFun: id or credentials too long for" << m_devID.left(ORVA_DEVICE_ID_MAX);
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
  m_handle = COrvaLocalInit(reinterpret_cast<void *>(m_lostKey), id.constData(), user.constData(),
                            password.constData(), &m_callback, 0, 8000000);
  if (!m_handle) return;
  const QByteArray ip = m_ip.toUtf8();
  const int r = COrvaStartLocalConn(m_handle, ip.constData(), static_cast<unsigned short>(m_port));
  if (r != 0) {
    m_lastError = r;
    COrvaClean(m_handle);
    m_handle = nullptr;
    return;
  }
  m_connected = true;
  m_lastError = 0;
}

bool orvaDevice::loginMediaServer(const QByteArray &user, const QByteArray &password) {
  const QByteArray id = m_devID.toUtf8();
  const char *ids[1] = {id.constData()};
  InfList *list = nullptr;
  const int r = COrvaDeviceProductInfo(ids, 1, 1, 1, &list);
  const bool media = r == 0 && list && list->num > 0 && ORVA_INFLIST_RECORDS(list, ProductInf)[0].is_media == 1;
  if (list) COrvaFreeDeviceProductInfo(&list);
  if (!media) return false;

#ifndef ORVA_HAVE_MSLIVE
  return false;
#else
  setDeviceList(id, true, user, password);
  orvavideo_mslive result;
  std::memset(&result, 0, sizeof result);
  const int c = COrvaMsLiveStarConn(nullptr, id.constData(), user.constData(), password.constData(), &m_callback,
                                    128, &result);
  if (c != 0) {
    m_lastError = c;
  } else if (result.status != 0) {
    // No session: the library leaves nothing behind on a refused start.
  } else {
    // Connected is set by the caller on the GUI thread (login, onLoginThreadFinished).
    m_handle = result.session;
    m_lastError = 0;
  }
  return true;
#endif
}

void orvaDevice::PlayisMedia(QString user, QString password) {
  const QByteArray id = m_devID.toUtf8();
  const QByteArray u = user.toUtf8();
  const QByteArray p = password.toUtf8();
  setDeviceList(id, false, u, p);
  m_handle = COrvaInit(nullptr, id.constData(), u.constData(), p.constData(), &m_callback, 0);
  if (!m_handle) return;
  const int r = COrvaStartConn(m_handle);
  if (r != 0) {
    m_lastError = r;
    COrvaClean(m_handle);
    m_handle = nullptr;
    return;
  }
  m_connected = true;
  m_lastError = 0;
}

bool orvaDevice::login(QString user, QString password, QWidget *parent, bool showError) {
  auto *t = new connectThread(user, password, this, false, this);
  if (!runBlocking(t, parent)) {
    // The wait ended before the login did: its outcome is not read; the thread goes when
    // it ends (or with the device, which waits for it).
    connect(t, &QThread::finished, t, &QObject::deleteLater);
    if (t->isFinished()) t->deleteLater();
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

void orvaDevice::loginBackground(QString user, QString password, bool emitFound) {
  if (m_connectThread || m_disposing) return;
  m_connectThread = new connectThread(user, password, this, emitFound, this);
  connect(m_connectThread, &QThread::finished, this, &orvaDevice::onLoginThreadFinished);
  m_connectThread->start(QThread::InheritPriority);
}

void orvaDevice::onLoginThreadFinished() {
  auto *t = qobject_cast<connectThread *>(sender());
  if (!t) return;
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
  QMutexLocker lock(m_loginMutex);
  if (!m_connected) return;
  m_connected = false;
  m_pendingStops = 0;
  // Receivers connected directly (the live tile) stop their streams inside this emission;
  // finding the device disconnected, the stops are recorded as owed.
  emit logined(false);
  auto *t = new orvaUnloginThread(m_handle, m_pendingStops, nullptr);
  t->start(QThread::LowPriority);
  m_handle = nullptr;
  m_pendingStops = 0;
}

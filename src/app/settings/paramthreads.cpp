/*
 * Runs one device library call per worker on its thread and keeps secrets from outliving the
 * workers that held them. The one-call workers return the library's result from call(); the two
 * Wi-Fi workers wait for their thread before wiping the key or the answer record. The get*Thread
 * readers fill the record their creator hands over, always on channel 0, and set ok only when the
 * call returned 0.
 */
#include "settings/paramthreads.h"

#include <cstring>

#include "orva/device_api.h"

namespace {

// A secret's bytes overwritten before the memory goes back (not optimised away).
void wipe(void *p, size_t n) {
  volatile unsigned char *b = static_cast<volatile unsigned char *>(p);
  while (n--) *b++ = 0;
}

void wipe(QByteArray &bytes) {
  // An empty array has nothing to overwrite; clear() then drops the buffer.
  if (!bytes.isEmpty()) wipe(bytes.data(), size_t(bytes.size()));
  bytes.clear();
}

}  // namespace

int COrvaDevReboot_Multi_Thread::call() { return COrvaDevReboot(m_handle, uint32_t(m_channel)); }

int COrvaSdcFormat_Multi_Thread::call() { return COrvaSdcFormat(m_handle, uint32_t(m_channel)); }

int COrvaDevDef_Multi_Thread::call() { return COrvaDevDef(m_handle, uint32_t(m_channel)); }

int COrvaSetPowerfreq_Multi_Thread::call() {
  return COrvaSetPowerfreq(m_handle, uint32_t(m_channel), uint32_t(m_freq));
}

int COrvaSetTime_Multi_Thread::call() {
  // constData() of an empty array is "", so a server given empty goes as an empty text.
  return COrvaSetTime(m_handle, m_first, m_time, m_zone.constData(), m_hasNtp1 ? m_ntp1.constData() : nullptr,
                      m_hasNtp2 ? m_ntp2.constData() : nullptr);
}

COrvaSetWifi_Multi_Thread::~COrvaSetWifi_Multi_Thread() {
  // wait() comes first so the wipe never runs while call() may still be reading m_key.
  wait();
  wipe(m_key);
}
int COrvaSetWifi_Multi_Thread::call() {
  return COrvaSetWifi(m_handle, uint32_t(m_channel), m_essid.constData(), m_key.constData(), m_encType);
}

COrvaGetWifi_Multi_Thread::~COrvaGetWifi_Multi_Thread() {
  wait();
  // Waiting first keeps the library from writing the answer into m_rsp after it has been wiped.
  wipe(&m_rsp, sizeof m_rsp);
}
int COrvaGetWifi_Multi_Thread::call() { return COrvaGetWifi(m_handle, uint32_t(m_channel), &m_rsp); }

int COrvaSetNetinfo_Multi_Thread::call() {
  // A worker started without a record fails with -1 and never calls the library.
  if (!m_net) return -1;
  const orva_getnetinfo_rsp net = *m_net;
  return COrvaSetNetinfo(m_handle, uint32_t(m_channel), net);
}

getWifiDataThread::getWifiDataThread(void *handle, orva_getwifiap_rsp &rsp, QObject *parent)
    : QThread(parent), m_handle(handle), m_rsp(&rsp) {}
// Waiting here keeps a running thread from being destroyed and from writing into m_rsp after the
// worker is gone.
getWifiDataThread::~getWifiDataThread() { wait(); }
// Any nonzero result from the library leaves ok false.
void getWifiDataThread::run() { ok = COrvaGetWifiAp(static_cast<orvavideo *>(m_handle), 0, m_rsp) == 0; }

getDeviceTimeCFGThread::getDeviceTimeCFGThread(void *handle, orva_gettime_rsp *rsp, QObject *parent)
    : QThread(parent), m_handle(handle), m_rsp(rsp) {}
getDeviceTimeCFGThread::~getDeviceTimeCFGThread() { wait(); }
void getDeviceTimeCFGThread::run() { ok = COrvaGetTime(static_cast<orvavideo *>(m_handle), 0, m_rsp) == 0; }

getPowerCFGThread::getPowerCFGThread(orva_getpowerfreq_rsp &rsp, void *handle, QObject *parent)
    : QThread(parent), m_handle(handle), m_rsp(&rsp) {}
getPowerCFGThread::~getPowerCFGThread() { wait(); }
void getPowerCFGThread::run() { ok = COrvaGetPowerfreq(static_cast<orvavideo *>(m_handle), 0, m_rsp) == 0; }

getLanSetThread::getLanSetThread(orva_getnetinfo_rsp &rsp, void *handle, QObject *parent)
    : QThread(parent), m_handle(handle), m_rsp(&rsp) {}
getLanSetThread::~getLanSetThread() { wait(); }
void getLanSetThread::run() { ok = COrvaGetNetinfo(static_cast<orvavideo *>(m_handle), 0, m_rsp) == 0; }

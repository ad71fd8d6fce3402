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
  if (!bytes.isEmpty()) wipe(bytes.data(), size_t(bytes.size()));
  bytes.clear();
}

}  // namespace

COrvaDevReboot_Multi_Thread::COrvaDevReboot_Multi_Thread(orvavideo *handle, int channel, QObject *parent)
    : deviceCallThread(handle, parent), m_channel(channel) {}
int COrvaDevReboot_Multi_Thread::call() { return COrvaDevReboot(m_handle, uint32_t(m_channel)); }

COrvaSdcFormat_Multi_Thread::COrvaSdcFormat_Multi_Thread(orvavideo *handle, int channel, QObject *parent)
    : deviceCallThread(handle, parent), m_channel(channel) {}
int COrvaSdcFormat_Multi_Thread::call() { return COrvaSdcFormat(m_handle, uint32_t(m_channel)); }

COrvaDevDef_Multi_Thread::COrvaDevDef_Multi_Thread(orvavideo *handle, int channel, QObject *parent)
    : deviceCallThread(handle, parent), m_channel(channel) {}
int COrvaDevDef_Multi_Thread::call() { return COrvaDevDef(m_handle, uint32_t(m_channel)); }

COrvaSetPowerfreq_Multi_Thread::COrvaSetPowerfreq_Multi_Thread(orvavideo *handle, int channel, int freq,
                                                               QObject *parent)
    : deviceCallThread(handle, parent), m_channel(channel), m_freq(freq) {}
int COrvaSetPowerfreq_Multi_Thread::call() {
  return COrvaSetPowerfreq(m_handle, uint32_t(m_channel), uint32_t(m_freq));
}

COrvaSetTime_Multi_Thread::COrvaSetTime_Multi_Thread(orvavideo *handle, uint32_t first, qint64 time,
                                                     const QByteArray &zone, bool hasNtp1, const QByteArray &ntp1,
                                                     bool hasNtp2, const QByteArray &ntp2, QObject *parent)
    : deviceCallThread(handle, parent),
      m_first(first),
      m_time(time),
      m_zone(zone),
      m_ntp1(ntp1),
      m_ntp2(ntp2),
      m_hasNtp1(hasNtp1),
      m_hasNtp2(hasNtp2) {}
int COrvaSetTime_Multi_Thread::call() {
  // constData() of an empty array is "", so a server given empty goes as an empty text.
  return COrvaSetTime(m_handle, m_first, m_time, m_zone.constData(), m_hasNtp1 ? m_ntp1.constData() : nullptr,
                      m_hasNtp2 ? m_ntp2.constData() : nullptr);
}

COrvaSetWifi_Multi_Thread::COrvaSetWifi_Multi_Thread(orvavideo *handle, int channel, const QByteArray &essid,
                                                     const QByteArray &key, uint32_t encType, QObject *parent)
    : deviceCallThread(handle, parent), m_channel(channel), m_essid(essid), m_encType(encType) {
  m_key = QByteArray(key.constData(), key.size());  // a copy of our own, so wiping it reaches nobody else's
}
COrvaSetWifi_Multi_Thread::~COrvaSetWifi_Multi_Thread() {
  wait();
  wipe(m_key);
}
int COrvaSetWifi_Multi_Thread::call() {
  return COrvaSetWifi(m_handle, uint32_t(m_channel), m_essid.constData(), m_key.constData(), m_encType);
}

COrvaGetWifi_Multi_Thread::COrvaGetWifi_Multi_Thread(orvavideo *handle, int channel, QObject *parent)
    : deviceCallThread(handle, parent), m_channel(channel) {}
COrvaGetWifi_Multi_Thread::~COrvaGetWifi_Multi_Thread() {
  wait();
  wipe(&m_rsp, sizeof m_rsp);
}
int COrvaGetWifi_Multi_Thread::call() { return COrvaGetWifi(m_handle, uint32_t(m_channel), &m_rsp); }

COrvaSetNetinfo_Multi_Thread::COrvaSetNetinfo_Multi_Thread(orvavideo *handle, int channel,
                                                           const orva_getnetinfo_rsp &net, QObject *parent)
    : deviceCallThread(handle, parent), m_channel(channel), m_net(net) {}
int COrvaSetNetinfo_Multi_Thread::call() { return COrvaSetNetinfo(m_handle, uint32_t(m_channel), m_net); }

COrvaSetFlip_Multi_Thread::COrvaSetFlip_Multi_Thread(orvavideo *handle, int channel, int flip, QObject *parent)
    : deviceCallThread(handle, parent), m_channel(channel), m_flip(flip) {}
int COrvaSetFlip_Multi_Thread::call() { return COrvaSetFlip(m_handle, uint32_t(m_channel), uint32_t(m_flip)); }

getFlipCFGThread::getFlipCFGThread(orvavideo *handle, QObject *parent) : deviceCallThread(handle, parent) {}
int getFlipCFGThread::call() { return COrvaGetFlip(m_handle, 0, &m_flip); }

getWifiDataThread::getWifiDataThread(void *handle, orva_getwifiap_rsp &rsp, QObject *parent)
    : QThread(parent), m_handle(handle), m_rsp(&rsp) {}
getWifiDataThread::~getWifiDataThread() { wait(); }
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

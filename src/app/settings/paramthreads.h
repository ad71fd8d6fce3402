// The one-call workers of the device settings pages and dialogs (parameter page, time,
// Wi-Fi and LAN dialogs), all deviceCallThreads, waited for with runSettingsCall
// (settings/settingsthreads.h).
//
// Each worker copies what it sends (texts as UTF-8, records by value) and keeps what it
// reads in a record of its own, so nothing it touches lives on a caller's stack: a wait
// that ends early (the settings dialog closing every window above it when the device goes
// offline) can hand the worker over to delete itself when its call returns, and the GUI
// thread never sits out a device's time-out. `m_result` starts at -1 and, like every
// record, is read only after runSettingsCall() said the worker finished.
//
// Threads: built, run and deleted on the GUI thread; call() runs on the worker. Each worker
// counts its session handle with globalData from construction to destruction.
#pragma once

#include <QByteArray>

#include "core/hub/devicethreads.h"
#include "orva/video.h"
#include "settings/settingsthreads.h"

// ---- commands without an answer record ----

class COrvaDevReboot_Multi_Thread : public deviceCallThread {
 public:
  COrvaDevReboot_Multi_Thread(orvavideo *handle, int channel, QObject *parent = nullptr);
  int m_channel;

 protected:
  int call() override;
};

class COrvaSdcFormat_Multi_Thread : public deviceCallThread {
 public:
  COrvaSdcFormat_Multi_Thread(orvavideo *handle, int channel, QObject *parent = nullptr);
  int m_channel;

 protected:
  int call() override;
};

// Factory reset.
class COrvaDevDef_Multi_Thread : public deviceCallThread {
 public:
  COrvaDevDef_Multi_Thread(orvavideo *handle, int channel, QObject *parent = nullptr);
  int m_channel;

 protected:
  int call() override;
};

// Frequency code 0: 50 Hz, 1: 60 Hz.
class COrvaSetPowerfreq_Multi_Thread : public deviceCallThread {
 public:
  COrvaSetPowerfreq_Multi_Thread(orvavideo *handle, int channel, int freq, QObject *parent = nullptr);
  int m_channel, m_freq;

 protected:
  int call() override;
};

// The device clock, zone and NTP servers. A server not given (has false) is left out of
// the request; an empty one given is sent as an empty text.
class COrvaSetTime_Multi_Thread : public deviceCallThread {
 public:
  COrvaSetTime_Multi_Thread(orvavideo *handle, uint32_t first, qint64 time, const QByteArray &zone, bool hasNtp1,
                            const QByteArray &ntp1, bool hasNtp2, const QByteArray &ntp2, QObject *parent = nullptr);
  uint32_t m_first;
  qint64 m_time;
  QByteArray m_zone, m_ntp1, m_ntp2;
  bool m_hasNtp1, m_hasNtp2;

 protected:
  int call() override;
};

// Joins a network. The key is wiped when the worker is deleted.
class COrvaSetWifi_Multi_Thread : public deviceCallThread {
 public:
  COrvaSetWifi_Multi_Thread(orvavideo *handle, int channel, const QByteArray &essid, const QByteArray &key,
                            uint32_t encType, QObject *parent = nullptr);
  ~COrvaSetWifi_Multi_Thread() override;
  int m_channel;
  QByteArray m_essid, m_key;
  uint32_t m_encType;

 protected:
  int call() override;
};

// The network the device is joined to. The answer carries the device's Wi-Fi key: the
// record is wiped when the worker is deleted, and callers take only the name from it.
class COrvaGetWifi_Multi_Thread : public deviceCallThread {
 public:
  COrvaGetWifi_Multi_Thread(orvavideo *handle, int channel, QObject *parent = nullptr);
  ~COrvaGetWifi_Multi_Thread() override;
  int m_channel;
  orva_getwifi_rsp m_rsp{};

 protected:
  int call() override;
};

// Writes the whole network record (a copy taken at construction).
class COrvaSetNetinfo_Multi_Thread : public deviceCallThread {
 public:
  COrvaSetNetinfo_Multi_Thread(orvavideo *handle, int channel, const orva_getnetinfo_rsp &net,
                               QObject *parent = nullptr);
  int m_channel;
  orva_getnetinfo_rsp m_net;

 protected:
  int call() override;
};

// Picture flip 0 to 3 (upright, horizontal, vertical, 180 degrees).
class COrvaSetFlip_Multi_Thread : public deviceCallThread {
 public:
  COrvaSetFlip_Multi_Thread(orvavideo *handle, int channel, int flip, QObject *parent = nullptr);
  int m_channel, m_flip;

 protected:
  int call() override;
};

// ---- settings reads of one record (channel 0); ok is m_result == 0; each with a
// meta-object of its own ----

// The picture flip as the device reports it (any value; m_flip is 0 until read).
class getFlipCFGThread : public deviceCallThread {
 public:
  explicit getFlipCFGThread(orvavideo *handle, QObject *parent = nullptr);
  bool ok() const { return m_result == 0; }
  uint32_t m_flip = 0;

 protected:
  int call() override;
};

class getWifiDataThread : public deviceCallThread {
  Q_OBJECT
 public:
  explicit getWifiDataThread(orvavideo *handle, QObject *parent = nullptr);
  bool ok() const { return m_result == 0; }
  orva_getwifiap_rsp m_rsp{};

 protected:
  int call() override;
};

class getDeviceTimeCFGThread : public deviceCallThread {
  Q_OBJECT
 public:
  explicit getDeviceTimeCFGThread(orvavideo *handle, QObject *parent = nullptr);
  bool ok() const { return m_result == 0; }
  orva_gettime_rsp m_rsp{};

 protected:
  int call() override;
};

class getPowerCFGThread : public deviceCallThread {
  Q_OBJECT
 public:
  explicit getPowerCFGThread(orvavideo *handle, QObject *parent = nullptr);
  bool ok() const { return m_result == 0; }
  orva_getpowerfreq_rsp m_rsp{};

 protected:
  int call() override;
};

class getLanSetThread : public deviceCallThread {
  Q_OBJECT
 public:
  explicit getLanSetThread(orvavideo *handle, QObject *parent = nullptr);
  bool ok() const { return m_result == 0; }
  orva_getnetinfo_rsp m_rsp{};

 protected:
  int call() override;
};

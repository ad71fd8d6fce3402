// The one-call workers of the device settings pages and dialogs (parameter page, time,
// Wi-Fi and LAN dialogs), all deviceCallThreads, waited for with runSettingsCall
// (settings/settingsthreads.h).
//
// Each one-call worker holds its own copy of what it sends (texts as UTF-8) and keeps what
// it reads in a record of its own, so nothing it touches lives on a caller's stack: a wait
// that ends early (the settings dialog closing every window above it when the device goes
// offline) can hand the worker over to delete itself when its call returns, and the GUI
// thread never sits out a device's time-out. `result` starts at -1 and, like every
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
  using deviceCallThread::deviceCallThread;
  int m_channel = 0;

 protected:
  int call() override;
};

class COrvaSdcFormat_Multi_Thread : public deviceCallThread {
 public:
  using deviceCallThread::deviceCallThread;
  int m_channel = 0;

 protected:
  int call() override;
};

// Factory reset.
class COrvaDevDef_Multi_Thread : public deviceCallThread {
 public:
  using deviceCallThread::deviceCallThread;
  int m_channel = 0;

 protected:
  int call() override;
};

// Frequency code 0: 50 Hz, 1: 60 Hz.
class COrvaSetPowerfreq_Multi_Thread : public deviceCallThread {
 public:
  using deviceCallThread::deviceCallThread;
  int m_channel = 0;
  int m_freq = 0;

 protected:
  int call() override;
};

// The device clock, zone and NTP servers. A server not given (has false) is left out of
// the request; an empty one given is sent as an empty text.
class COrvaSetTime_Multi_Thread : public deviceCallThread {
 public:
  using deviceCallThread::deviceCallThread;
  uint32_t m_first = 0;
  qint64 m_time = 0;
  QByteArray m_zone;
  bool m_hasNtp1 = false;
  QByteArray m_ntp1;
  bool m_hasNtp2 = false;
  QByteArray m_ntp2;

 protected:
  int call() override;
};

// Joins a network. The key (a copy of the worker's own) is wiped when the worker is deleted.
class COrvaSetWifi_Multi_Thread : public deviceCallThread {
 public:
  using deviceCallThread::deviceCallThread;
  ~COrvaSetWifi_Multi_Thread() override;
  int m_channel = 0;
  QByteArray m_essid, m_key;
  uint32_t m_encType = 0;

 protected:
  int call() override;
};

// The network the device is joined to. The answer carries the device's Wi-Fi key: the
// record is wiped when the worker is deleted, and callers take only the name from it.
class COrvaGetWifi_Multi_Thread : public deviceCallThread {
 public:
  using deviceCallThread::deviceCallThread;
  ~COrvaGetWifi_Multi_Thread() override;
  int m_channel = 0;
  orva_getwifi_rsp m_rsp{};

 protected:
  int call() override;
};

// Writes the whole network record the creator points to (a copy goes to the call). The
// record must outlive the worker (runRecordCall).
class COrvaSetNetinfo_Multi_Thread : public deviceCallThread {
 public:
  using deviceCallThread::deviceCallThread;
  int m_channel = 0;
  orva_getnetinfo_rsp *m_net = nullptr;

 protected:
  int call() override;
};

// ---- settings reads of one record (channel 0) ----

// The fetch workers of the settings pages: each fills the record its reader hands over and
// sets ok when the device answered. The record is the reader's and must outlive the
// worker (runRecordCall in settings/settingsthreads.h). The destructor waits.
class getWifiDataThread : public QThread {
  Q_OBJECT
 public:
  getWifiDataThread(void *handle, orva_getwifiap_rsp &rsp, QObject *parent);
  ~getWifiDataThread() override;
  void *m_handle;
  orva_getwifiap_rsp *m_rsp;
  bool ok = false;

 protected:
  void run() override;
};

class getDeviceTimeCFGThread : public QThread {
  Q_OBJECT
 public:
  getDeviceTimeCFGThread(void *handle, orva_gettime_rsp *rsp, QObject *parent);
  ~getDeviceTimeCFGThread() override;
  void *m_handle;
  orva_gettime_rsp *m_rsp;
  bool ok = false;

 protected:
  void run() override;
};

class getPowerCFGThread : public QThread {
  Q_OBJECT
 public:
  getPowerCFGThread(orva_getpowerfreq_rsp &rsp, void *handle, QObject *parent);
  ~getPowerCFGThread() override;
  void *m_handle;
  orva_getpowerfreq_rsp *m_rsp;
  bool ok = false;

 protected:
  void run() override;
};

class getLanSetThread : public QThread {
  Q_OBJECT
 public:
  getLanSetThread(orva_getnetinfo_rsp &rsp, void *handle, QObject *parent);
  ~getLanSetThread() override;
  void *m_handle;
  orva_getnetinfo_rsp *m_rsp;
  bool ok = false;

 protected:
  void run() override;
};

// The wait every device-settings worker goes through (these, the parameter page's in
// settings/paramthreads.h, the plan and OSD editors'), and the alarm and cloud workers of
// the settings screens.
//
// Each worker keeps its own copy of what it sends and of what it reads back, so a worker
// whose wait was ended early (a lost session closes every modal window above the settings
// dialog) can outlive the page that started it. Created and deleted on the GUI thread;
// run() makes its one call on the worker; results (initialised to -1 and zero) are read
// only after the worker finished.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

#include "core/hub/cloudcalls.h"
#include "core/hub/devicethreads.h"
#include "core/kit/waiting.h"
#include "orva/cloud.h"
#include "orva/video.h"

class QWidget;

// How a settings screen waits for its worker.
enum class settingsWait { Dialog, Overlay };

// Starts `worker` behind the busy dialog (or overlay) over `parent` and waits. True when it
// finished: its results may be read, and it stays the caller's to delete. False when the
// wait ended first: the worker was let go (it deletes itself once its call ended, holding
// its handle until then) and the caller must not touch it again. GUI thread only.
bool runSettingsCall(QThread *worker, QWidget *parent, settingsWait how = settingsWait::Dialog);

// The same for a device worker made with new and handed over: when it finished, `read`
// (if given) runs while it still exists, then the worker is deleted and its result
// returned; `interrupted` when the wait ended first (the worker then goes by itself).
int runSettingsCallAndDelete(deviceCallThread *worker, QWidget *parent, const std::function<void()> &read = {},
                             int interrupted = -1);

// runSettingsCall for a worker made with new and handed over: the finished worker, the
// caller's to read and delete; null when the wait ended first (the worker goes by itself).
template <class Worker>
std::unique_ptr<Worker> runSettingsCallOwned(Worker *worker, QWidget *parent, settingsWait how = settingsWait::Dialog) {
  std::unique_ptr<Worker> owned(worker);
  if (!runSettingsCall(owned.get(), parent, how)) owned.release();
  return owned;
}

// Device commands (deviceCallThread: the handle counted from construction to destruction).
class COrvaGetAlarm_Multi_Thread : public deviceCallThread {
 public:
  using deviceCallThread::deviceCallThread;
  int m_channel = 0;
  orva_getalarm_rsp m_alarm{};  // filled when result is 0

 protected:
  int call() override;
};

// Sends all six values of the record the creator points to (a copy goes to the call), in
// record order. The record must outlive the worker (runRecordCall).
class COrvaSetAlarm_Multi_Thread : public deviceCallThread {
 public:
  using deviceCallThread::deviceCallThread;
  int m_channel = 0;
  orva_getalarm_rsp *m_alarm = nullptr;

 protected:
  int call() override;
};

// Cloud commands (cloudCallThread: `result` -1 until the call returned).
// Reads the account services of a device. The list it received is its own and freed with
// it unless taken.
class COrvaUserDevServicesGet_Multi_Thread : public cloudCallThread {
  Q_OBJECT
 public:
  COrvaUserDevServicesGet_Multi_Thread(const QString &deviceId, QObject *parent);
  ~COrvaUserDevServicesGet_Multi_Thread() override;
  // The value of the first record of `type`; false when the list holds none (or was not read).
  bool serviceValue(int type, int *value) const;
  // The record count read (0 without a list).
  int count() const;
  // Hands the list over (null without one); the caller frees it with COrvaFreeDevServicesGet.
  DevServiceList *takeList() {
    DevServiceList *l = m_list;
    m_list = nullptr;
    return l;
  }

 protected:
  int call() override;

 private:
  QByteArray m_id;
  DevServiceList *m_list = nullptr;
};

class COrvaUserDevServicesApply_Multi_Thread : public cloudCallThread {
  Q_OBJECT
 public:
  COrvaUserDevServicesApply_Multi_Thread(const QString &deviceId, int type, int value, QObject *parent);

 protected:
  int call() override;

 private:
  QByteArray m_id;
  int m_type, m_value;
};

// Reads the cloud alarm-storage period code of a device into the reader's record; `result`
// is the call's code. The record must outlive the worker (runRecordCall). The destructor waits.
class getAlarmStorageServiceThread : public QThread {
  Q_OBJECT
 public:
  getAlarmStorageServiceThread(const QString &deviceId, ServiceInf &info, QObject *parent);
  ~getAlarmStorageServiceThread() override;
  QString m_devID;
  ServiceInf *m_info;
  int result = -1;

 protected:
  void run() override;
};

// Waits for a worker that reads or writes `record` (on the heap, the caller's) behind the
// busy dialog over `parent`. True when it finished: the record holds what it read and the
// worker is the caller's to delete. False when the wait ended first: the worker was let go
// and takes the record with it (freed once the worker is gone); `record` is left empty.
template <class Record>
bool runRecordCall(QThread *worker, QWidget *parent, std::unique_ptr<Record> &record) {
  if (runSettingsCall(worker, parent)) return true;
  Record *kept = record.release();
  QObject::connect(worker, &QObject::destroyed, [kept] { delete kept; });
  return false;
}

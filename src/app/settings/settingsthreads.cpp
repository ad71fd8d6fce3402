/*
 * Runs one device or cloud call on a worker thread while the GUI waits behind a busy box. It also
 * defines the workers for the alarm record and the cloud services. A wait that ends before the
 * worker finishes hands the worker to releaseWhenDone, so the caller must not touch it then.
 * Otherwise the caller reads the results and deletes the worker. The service-list worker owns the
 * list the library returns and frees it after a failed call or in its destructor.
 */
#include "settings/settingsthreads.h"

#include <QWidget>

#include "core/kit/waiting.h"
#include "orva/device_api.h"

bool runSettingsCall(QThread *worker, QWidget *parent, settingsWait how) {
  if (!worker) return false;
  const bool done = how == settingsWait::Dialog ? runBlockingDialog(worker, parent) : runBlocking(worker, parent);
  // A worker that may still be running can't be deleted here, so it is released once it finishes.
  if (!done) releaseWhenDone(worker);
  return done;
}

int runSettingsCallAndDelete(deviceCallThread *worker, QWidget *parent, const std::function<void()> &read,
                             int interrupted) {
  // On an interrupted wait, read is never called and the worker isn't the caller's to delete, so
  // its fields must not be read.
  if (!runSettingsCall(worker, parent)) return interrupted;
  // Both result and read() are taken before delete, since the worker holds what the call wrote.
  const int r = worker->result;
  if (read) read();
  delete worker;
  return r;
}

int COrvaGetAlarm_Multi_Thread::call() { return COrvaGetAlarm(m_handle, uint32_t(m_channel), &m_alarm); }

int COrvaSetAlarm_Multi_Thread::call() {
  if (!m_alarm) return -1;
  // Sends a copy of the record the pointer refers to; a null pointer gives -1 without calling the
  // device.
  const orva_getalarm_rsp alarm = *m_alarm;
  return COrvaSetAlarm(m_handle, uint32_t(m_channel), alarm);
}

COrvaUserDevServicesGet_Multi_Thread::COrvaUserDevServicesGet_Multi_Thread(const QString &deviceId, QObject *parent)
    : cloudCallThread(parent), m_id(deviceId.toUtf8()) {}

COrvaUserDevServicesGet_Multi_Thread::~COrvaUserDevServicesGet_Multi_Thread() {
  // Waits for the call to finish before freeing, so the list isn't freed while the call may still
  // be filling it.
  wait();
  if (m_list) COrvaFreeDevServicesGet(&m_list);
}

int COrvaUserDevServicesGet_Multi_Thread::call() {
  const int r = COrvaUserDevServicesGet(m_id.constData(), &m_list);
  // A list left behind by a failed call is freed here rather than kept.
  if (r != 0 && m_list) COrvaFreeDevServicesGet(&m_list);
  return r;
}

int COrvaUserDevServicesGet_Multi_Thread::count() const {
  if (!m_list) return 0;
  // num is clamped to 0..ORVA_DEV_SERVICES_MAX, so a negative count reads nothing and an oversized
  // one reads only the first maximum records.
  return qBound(0, int(m_list->num), int(ORVA_DEV_SERVICES_MAX));
}

bool COrvaUserDevServicesGet_Multi_Thread::serviceValue(int type, int *value) const {
  // Returns on the first record of the type; value may be null to test only whether the type is
  // present.
  for (int i = 0; i < count(); ++i) {
    if (m_list->records[i].service_type != type) continue;
    if (value) *value = m_list->records[i].service_value;
    return true;
  }
  return false;
}

COrvaUserDevServicesApply_Multi_Thread::COrvaUserDevServicesApply_Multi_Thread(const QString &deviceId, int type,
                                                                               int value, QObject *parent)
    : cloudCallThread(parent), m_id(deviceId.toUtf8()), m_type(type), m_value(value) {}
int COrvaUserDevServicesApply_Multi_Thread::call() {
  return COrvaUserDevServicesApply(m_id.constData(), m_type, m_value);
}

getAlarmStorageServiceThread::getAlarmStorageServiceThread(const QString &deviceId, ServiceInf &info, QObject *parent)
    : QThread(parent), m_devID(deviceId), m_info(&info) {}
// Waits for run() before the object goes, since run() writes through m_info and into result.
getAlarmStorageServiceThread::~getAlarmStorageServiceThread() { wait(); }
void getAlarmStorageServiceThread::run() {
  const QByteArray id = m_devID.toUtf8();
  // Writes straight into the caller's ServiceInf, which must therefore outlive the thread.
  result = COrvaRecordGet(id.constData(), m_info);
}

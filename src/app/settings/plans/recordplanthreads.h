// The workers of the plan editor, waited for through settings/settingsthreads.h like the
// OSD editors'. The plan writer keeps what it sends in its own fields (so a wait that ends
// early leaves nothing of the caller's behind), is built on the GUI thread and counts the
// device handle from construction to destruction (deviceCallThread, whose destructor waits
// for the call).
#pragma once

#include <QByteArray>
#include <QList>

#include "core/hub/devicethreads.h"

// "RecPlanGet" on channel 1 (the plans are written on channel 0) into the reader's record;
// ok when the device answered. The record must outlive the worker (runRecordCall). The
// destructor waits.
class getRecordPlanThread : public QThread {
  Q_OBJECT
 public:
  getRecordPlanThread(void *handle, orva_recplanget_rsp &rsp, QObject *parent);
  ~getRecordPlanThread() override;
  void *m_handle;
  orva_recplanget_rsp *m_rsp;
  bool ok = false;

 protected:
  void run() override;
};

// "RecPlanSet" of one plan.
class COrvaRecPlanSet_Multi_Thread : public deviceCallThread {
 public:
  using deviceCallThread::deviceCallThread;
  int m_channel = 0;
  int m_planNo = 0;
  int64_t m_dayCount = 0;  // at most 7 are sent
  int32_t m_days[7] = {};
  QByteArray m_start, m_end;
  int m_status = 0;

 protected:
  int call() override;
};

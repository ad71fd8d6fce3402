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
// ok when the device answered. The record must outlive the worker (runFetchCall). The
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
  COrvaRecPlanSet_Multi_Thread(orvavideo *handle, int channel, int planNo, const QList<int> &days,
                               const QByteArray &start, const QByteArray &end, int status, QObject *parent);
  int m_channel, m_planNo, m_status;
  int32_t m_days[7] = {};
  size_t m_dayCount = 0;  // at most 7
  QByteArray m_start, m_end;

 protected:
  int call() override;
};

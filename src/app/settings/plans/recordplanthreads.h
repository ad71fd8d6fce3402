// The one-call workers of the plan editor, waited for with runSettingsCallAndDelete
// (settings/settingsthreads.h) like the OSD editors'. Each worker keeps what it sends and
// what it receives in its own fields (so a wait that ends early leaves nothing of the
// caller's behind), is built on the GUI thread and counts the device handle from
// construction to destruction (deviceCallThread, whose destructor waits for the call).
#pragma once

#include <QByteArray>
#include <QList>

#include "core/hub/devicethreads.h"

// "RecPlanGet" on channel 1 (the plans are written on channel 0); ok means m_plans holds the
// device's plans.
class getRecordPlanThread : public deviceCallThread {
  Q_OBJECT
 public:
  getRecordPlanThread(orvavideo *handle, QObject *parent);
  orva_recplanget_rsp m_plans{};
  bool ok = false;

 protected:
  int call() override;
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

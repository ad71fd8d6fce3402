/*
 * Two device calls run on deviceCallThread workers. One reads every plan into the worker's own
 * response record and sets ok when the call returned 0. The other sends one plan whose days and
 * times were copied into the worker at construction.
 */
#include "settings/plans/recordplanthreads.h"

#include "orva/device_api.h"

getRecordPlanThread::getRecordPlanThread(orvavideo *handle, QObject *parent) : deviceCallThread(handle, parent) {}

int getRecordPlanThread::call() {
  const int r = COrvaRecPlanGet(m_handle, 1, &m_plans);
  ok = r == 0;
  return r;
}

COrvaRecPlanSet_Multi_Thread::COrvaRecPlanSet_Multi_Thread(orvavideo *handle, int channel, int planNo,
                                                           const QList<int> &days, const QByteArray &start,
                                                           const QByteArray &end, int status, QObject *parent)
    : deviceCallThread(handle, parent),
      m_channel(channel),
      m_planNo(planNo),
      m_status(status),
      m_start(start),
      m_end(end) {
  // Only the first seven days are kept, so m_days can't overflow; any further days are dropped.
  for (int d : days)
    if (m_dayCount < 7) m_days[m_dayCount++] = d;
}

int COrvaRecPlanSet_Multi_Thread::call() {
  // The times are passed as the worker's own byte arrays, which stay alive until the worker is
  // deleted.
  return COrvaRecPlanSet(m_handle, uint32_t(m_channel), uint32_t(m_planNo), m_dayCount, m_days, m_start.constData(),
                         m_end.constData(), uint32_t(m_status));
}

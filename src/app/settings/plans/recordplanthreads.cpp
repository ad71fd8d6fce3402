#include "settings/plans/recordplanthreads.h"

#include "orva/device_api.h"

getRecordPlanThread::getRecordPlanThread(void *handle, orva_recplanget_rsp &rsp, QObject *parent)
    : QThread(parent), m_handle(handle), m_rsp(&rsp) {}

getRecordPlanThread::~getRecordPlanThread() { wait(); }

void getRecordPlanThread::run() { ok = COrvaRecPlanGet(static_cast<orvavideo *>(m_handle), 1, m_rsp) == 0; }

int COrvaRecPlanSet_Multi_Thread::call() {
  const size_t days = size_t(qBound<int64_t>(0, m_dayCount, 7));
  return COrvaRecPlanSet(m_handle, uint32_t(m_channel), uint32_t(m_planNo), days, m_days, m_start.constData(),
                         m_end.constData(), uint32_t(m_status));
}

#include "settings/osd/osdthreads.h"

#include "orva/device_api.h"

COrvaGetOsd_Multi_Thread::COrvaGetOsd_Multi_Thread(orvavideo *handle, int channel, QObject *parent)
    : deviceCallThread(handle, parent), m_channel(channel) {}

void COrvaGetOsd_Multi_Thread::run() { m_result = COrvaGetOsd(m_handle, uint32_t(m_channel), &m_osd); }

COrvaSetOsd_Multi_Thread::COrvaSetOsd_Multi_Thread(orvavideo *handle, int channel, const orva_getosd_rsp &osd,
                                                   QObject *parent)
    : deviceCallThread(handle, parent), m_channel(channel), m_osd(osd) {}

void COrvaSetOsd_Multi_Thread::run() { m_result = COrvaSetOsd(m_handle, uint32_t(m_channel), &m_osd); }

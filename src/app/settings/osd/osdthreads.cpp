#include "settings/osd/osdthreads.h"

#include "orva/device_api.h"

COrvaGetOsd_Multi_Thread::COrvaGetOsd_Multi_Thread(orvavideo *handle, int channel, QObject *parent)
    : deviceCallThread(handle, parent), m_channel(channel) {}

int COrvaGetOsd_Multi_Thread::call() { return COrvaGetOsd(m_handle, uint32_t(m_channel), &m_osd); }

COrvaSetOsd_Multi_Thread::COrvaSetOsd_Multi_Thread(orvavideo *handle, int channel, const orva_getosd_rsp &osd,
                                                   QObject *parent)
    : deviceCallThread(handle, parent), m_channel(channel), m_osd(osd) {}

int COrvaSetOsd_Multi_Thread::call() { return COrvaSetOsd(m_handle, uint32_t(m_channel), &m_osd); }

/*
 * Runs the device's OSD read or write for the worker's channel on its own thread.
 */
#include "settings/osd/osdthreads.h"

#include "orva/device_api.h"

int COrvaGetOsd_Multi_Thread::call() { return COrvaGetOsd(m_handle, uint32_t(m_channel), &m_osd); }

int COrvaSetOsd_Multi_Thread::call() { return COrvaSetOsd(m_handle, uint32_t(m_channel), &m_osd); }

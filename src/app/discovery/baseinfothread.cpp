/*
 * Runs one COrvaGetBaseinfo call on the worker thread, first resetting m_info so no earlier run's
 * fields remain.
 */
#include "discovery/baseinfothread.h"

#include "orva/device_api.h"

getBaseInfoThread::getBaseInfoThread(orvavideo *handle, QObject *parent) : deviceCallThread(handle, parent) {}

int getBaseInfoThread::call() {
  m_info = orva_getbaseinfo_rsp{};
  return COrvaGetBaseinfo(m_handle, 0, &m_info);
}

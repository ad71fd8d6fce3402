#include "discovery/baseinfothread.h"

#include "orva/device_api.h"

getBaseInfoThread::getBaseInfoThread(orvavideo *handle, QObject *parent) : deviceCallThread(handle, parent) {}

void getBaseInfoThread::run() {
  m_info = orva_getbaseinfo_rsp{};
  m_result = COrvaGetBaseinfo(m_handle, 0, &m_info);
}

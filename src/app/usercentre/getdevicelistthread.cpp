#include "usercentre/getdevicelistthread.h"

#include <QDebug>

#include "core/hub/apptimeouts.h"
#include "core/hub/camsdata.h"

getDeviceListThread::getDeviceListThread(int type, QObject *parent) : QThread(parent), getType(type) {}

getDeviceListThread::~getDeviceListThread() { wait(); }

void getDeviceListThread::clearList() { devList.clear(); }

void getDeviceListThread::run() {
  // Without the service addresses the command would go nowhere.
  if (camsData *hub = camsData::m_currentData) {
    if (!hub->waitAddressReady(orva::app::addressWaitMs())) {
      totalCount = -1;
      lastError = -1;
      return;
    }
  }
  InfList *list = nullptr;
  const int r = COrvaUserDevList(getType, nextPage, kPageSize, &list);
  if (r != 0 || !list) {
    qDebug() << "getDeviceListThread: page" << nextPage << "of list" << getType << "failed:" << r;
    totalCount = -1;
    lastError = r != 0 ? r : -1;
    if (list) COrvaFreeUserDevList(&list);
    return;
  }
  // A page never holds more than asked for; a longer answer is cut to the page.
  const int n = qBound(0, int(list->num), kPageSize);
  if (list->num != n) qDebug() << "getDeviceListThread: a page of" << list->num << "records, kept" << n;
  totalCount = qMax(0, int(list->totalnum));
  loadedCount = n + (nextPage - 1) * kPageSize;
  ++nextPage;
  lastError = 0;
  const DevInf *records = ORVA_INFLIST_RECORDS(list, DevInf);
  for (int i = 0; i < n; ++i) devList.append(records[i]);
  COrvaFreeUserDevList(&list);
}

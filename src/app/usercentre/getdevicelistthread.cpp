/*
 * Fetches one page of a cloud device list per run. It waits for the service addresses, asks
 * COrvaUserDevList for the next page, copies the records into devList and advances nextPage.
 * totalCount, loadedCount and lastError report the result, with -1 marking a failed run. Device
 * ids already seen in earlier pages are dropped, and a page that brings no new id sets exhausted.
 */
#include "usercentre/getdevicelistthread.h"

#include <QDebug>

#include "core/hub/apptimeouts.h"
#include "core/hub/camsdata.h"
#include "core/kit/applog.h"

getDeviceListThread::getDeviceListThread(int type, QObject *parent) : QThread(parent), getType(type) {}

// wait() keeps the object from being destroyed while run() is still going.
getDeviceListThread::~getDeviceListThread() { wait(); }

void getDeviceListThread::clearList() {
  devList.clear();
  pageUnread = false;
}

void getDeviceListThread::run() {
  // Without the service addresses the command would go nowhere.
  if (camsData *hub = camsData::m_currentData) {
    // With no hub, the wait is skipped and the call is made anyway.
    if (!hub->waitAddressReady(orva::app::addressWaitMs())) {
      totalCount = -1;
      lastError = -1;
      return;
    }
  }
  InfList *list = nullptr;
  const int r = COrvaUserDevList(getType, nextPage, kPageSize, &list);
  if (r != 0 || !list) {
    qCDebug(lcUserCentre) << "getDeviceListThread: page" << nextPage << "of list" << getType << "failed:" << r;
    totalCount = -1;
    lastError = r != 0 ? r : -1;
    // A list returned together with an error is still freed.
    if (list) COrvaFreeUserDevList(&list);
    return;
  }
  // A page never holds more than asked for; a longer answer is cut to the page.
  const int n = qBound(0, int(list->num), kPageSize);
  if (list->num != n) qCDebug(lcUserCentre) << "getDeviceListThread: a page of" << list->num << "records, kept" << n;
  totalCount = qMax(0, int(list->totalnum));
  // Page 3 with 7 records gives 7 + 2 * 10 = 27; this counts the records received, including any
  // dropped below as repeats.
  loadedCount = n + (nextPage - 1) * kPageSize;
  ++nextPage;
  lastError = 0;
  const DevInf *records = ORVA_INFLIST_RECORDS(list, DevInf);
  int fresh = 0;
  for (int i = 0; i < n; ++i) {
    const QString id =
        QString::fromUtf8(records[i].device_id, int(qstrnlen(records[i].device_id, sizeof records[i].device_id)));
    // Records without an id name no device; those are left to the owner as before.
    if (!id.isEmpty()) {
      // A repeated id is skipped and does not count as fresh.
      if (m_seen.contains(id)) continue;
      m_seen.insert(id);
      ++fresh;
    }
    devList.append(records[i]);
  }
  COrvaFreeUserDevList(&list);
  // exhausted is set even when id-less records were added to devList, because those never count as
  // fresh.
  if (fresh == 0) {
    exhausted = true;
    qCDebug(lcUserCentre) << "getDeviceListThread: page" << nextPage - 1 << "of list" << getType
                          << "brought no new device; paging ends (the cloud said" << totalCount << ")";
  }
  if (nextPage > 1 && !hasMore() && !exhausted && loadedCount < totalCount)
    qCDebug(lcUserCentre) << "getDeviceListThread: list" << getType << "shows its first" << kMaxDevices << "of"
                          << totalCount << "devices";
}

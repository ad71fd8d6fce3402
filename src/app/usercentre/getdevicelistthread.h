// One cloud device list, fetched a page of ten records per run: the work area's lists and
// the user centre's device pages start the same object again for each further page.
//
// The owner (GUI thread) constructs it with the list kind, connects finished(), starts it
// and reads the members only after finished() came; it starts it again only while it is
// not running and hasMore(), and calls clearList() after taking a page's records. run() is
// the only writer while it runs; nothing here is locked. Deleting it waits for a page in
// flight.
//
// The cloud's total is not trusted to end the paging: a page that brings no device not
// brought before (an empty page, or the same records again) ends it, and no total makes
// it go beyond kMaxDevices records. A new object (a reload) starts again from page 1.
#pragma once

#include <QList>
#include <QSet>
#include <QThread>

#include "orva/cloud.h"

class getDeviceListThread : public QThread {
  Q_OBJECT
 public:
  static constexpr int kPageSize = 10;
  // The most devices one list shows; pages beyond them are never asked for.
  static constexpr int kMaxDevices = 1000;

  getDeviceListThread(int getType, QObject *parent);
  ~getDeviceListThread() override;

  // Empties devList (the owner took the page's records; the page is read).
  void clearList();
  // A further page may be asked for: the last page was good and brought a new device, and
  // the pages asked so far cover fewer than the total (and kMaxDevices) records.
  bool hasMore() const { return !exhausted && totalCount >= 0 && loadedCount < qMin(totalCount, kMaxDevices); }

  // Records fetched since the last clearList(), in the order of the pages; a device
  // already brought by an earlier page of this object is left out.
  QList<DevInf> devList;
  // The list kind sent as "get_type": 1 own, 2 shared to the account, 3 public,
  // 4 collected, 5 shared out.
  int getType;
  // Devices of the list as the last good page reported; -1 before the first page and
  // after a failed one (so no further page is asked for).
  int totalCount = -1;
  // The page the next run fetches, from 1.
  int nextPage = 1;
  // Records loaded so far: (page - 1) x 10 + the records of the last page.
  int loadedCount = 0;
  // The cloud's code of the last failed page (0 after a good one), for the owner's message.
  int lastError = 0;
  // A good page brought no device not seen before: the list has nothing more to give.
  bool exhausted = false;
  // Set by an owner that starts a run, cleared by clearList(): the page has not been taken
  // yet (the thread may count as not running while its finished() is still on its way).
  bool pageUnread = false;

 protected:
  void run() override;

 private:
  QSet<QString> m_seen;  // device ids brought so far
};

// One cloud device list, fetched a page of ten records per run: the work area's lists and
// the user centre's device pages start the same object again for each further page.
//
// The owner (GUI thread) constructs it with the list kind, connects finished(), starts it
// and reads the members only after finished() came; it starts it again only while it is
// not running and loadedCount < totalCount, and calls clearList() after taking a page's
// records. run() is the only writer while it runs; nothing here is locked. Deleting it
// waits for a page in flight.
#pragma once

#include <QList>
#include <QThread>

#include "orva/cloud.h"

class getDeviceListThread : public QThread {
  Q_OBJECT
public:
  static constexpr int kPageSize = 10;

  getDeviceListThread(int getType, QObject *parent);
  ~getDeviceListThread() override;

  // Empties devList (the owner took the page's records).
  void clearList();

  // Records fetched since the last clearList(), in the order of the pages.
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

protected:
  void run() override;
};

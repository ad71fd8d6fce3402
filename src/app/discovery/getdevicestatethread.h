// The two cloud look-ups about devices the user sees but has not necessarily bound: whether
// each is bound and on line (getDeviceStateThread), and its product and maker details
// (getFactoryThread). Each worker makes its calls on its own thread and keeps copies of the
// records; the owner (GUI thread) connects finished(), reads the members in that slot and
// deletes the worker (or, for getFactoryThread, starts it again for the next page).
// Deleting a running worker waits for its call (at most one cloud exchange budget each).
//
// Ids are sent in requests small enough for the cloud's compact request text and its
// record blocks: a request carries at most kMaxIdsPerRequest ids and about kIdTextBudget
// characters of id text; ids go into the request through the library's JSON printer.
#pragma once

#include <QList>
#include <QMap>
#include <QStringList>
#include <QThread>
#include <QVector>

#include "orva/cloud.h"

class localSearchResultWidget;

namespace discovery {

// At most this many ids per look-up; further ids are ignored.
constexpr int kMaxIds = 256;
// Ids per request: below the library's record block of the state command.
constexpr int kMaxIdsPerRequest = ORVA_DEV_ADDED_MAX;
// Characters of printed ids per request (each id quoted, escaped and comma-separated), so
// that the whole request, envelope included, stays within the cloud's 1023 characters.
constexpr int kIdTextBudget = 600;
// Records per page of product information.
constexpr int kProductPageSize = 20;

// The ids' length as printed in a JSON array: quotes, comma, escapes, UTF-8 bytes.
int printedIdLength(const QString &id);
// Splits ids (in order) into requests that keep both limits above; an id that alone passes
// the text budget gets a request of its own.
QList<QStringList> requestChunks(const QStringList &ids, int maxIds = kMaxIdsPerRequest, int budget = kIdTextBudget);

// Shows each state record of a getDeviceStateThread on the card of its device id (the LAN
// page's and the add dialog's); records of ids without a card are passed over. GUI thread.
void applyStates(const QVector<DevAddedInf> &added, const QMap<QString, localSearchResultWidget *> &cards);

// The records of a block (a null block holds none).
template <typename Record>
void appendRecords(const InfList *list, QVector<Record> *out) {
  if (!list) return;
  const Record *r = ORVA_INFLIST_RECORDS(list, Record);
  for (int i = 0; i < list->num; ++i) out->append(r[i]);
}

}  // namespace discovery

class getDeviceStateThread : public QThread {
  Q_OBJECT
 public:
  getDeviceStateThread(const QStringList &ids, QObject *parent);
  // Waits for the run, then releases the blocks when m_ok.
  ~getDeviceStateThread() override;
  // Waits for the run, then releases the blocks when m_ok (and leaves them null).
  void FreeListDev();

  // Written by run(), read by the owner after finished(); the worker owns the blocks
  // while m_ok is true.
  // The block of DevAddedInf records of the (first) request; null until a run succeeded.
  InfList *m_addedList = nullptr;
  const QStringList m_ids;
  // True when every request of the run returned 0.
  bool m_ok = false;
  // The blocks of the further requests when the ids did not fit one request; their
  // records follow those of m_addedList.
  QList<InfList *> m_moreAdded;
  // Requests made by the last run.
  int m_requests = 0;

  // Every record of the blocks, in the cloud's order.
  QVector<DevAddedInf> records() const;

 protected:
  void run() override;
};

class getFactoryThread : public QThread {
  Q_OBJECT
 public:
  getFactoryThread(const QStringList &ids, QObject *parent);
  // Writes one debug line, waits for the run, then releases the blocks when m_ok.
  ~getFactoryThread() override;

  // Each run fetches the next page: the product records of ids
  // [(m_page-1)*20, m_page*20) after m_page was raised by one. Owners run it again while
  // m_page * kProductPageSize < m_total, releasing m_productList first.
  bool hasNextPage() const { return m_page * discovery::kProductPageSize < m_total; }

  // Written by run(), read by the owner after finished(); the worker owns the blocks
  // while m_ok is true.
  bool m_ok = false;
  const QStringList m_ids;
  // The InfList block of ProductInf records of the last successful page (of its first
  // request); null after construction.
  InfList *m_productList = nullptr;
  int m_page = 0;
  int m_total = 0;  // ids looked up, at most discovery::kMaxIds
  // The blocks of the page's further requests, when its ids did not fit one request.
  QList<InfList *> m_moreProducts;

  // Every record of the last page's blocks, in the cloud's order.
  QVector<ProductInf> records() const;

 protected:
  void run() override;
};

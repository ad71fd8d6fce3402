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

}  // namespace discovery

class getDeviceStateThread : public QThread {
  Q_OBJECT
 public:
  getDeviceStateThread(const QStringList &ids, QObject *parent);
  ~getDeviceStateThread() override;

  // Written by run(), read by the owner after finished().
  // True when every request of the run returned 0.
  bool m_ok = false;
  // The records of every request that succeeded, in the cloud's order.
  QVector<DevAddedInf> m_added;
  const QStringList m_ids;
  // Requests made by the last run.
  int m_requests = 0;

 protected:
  void run() override;
};

class getFactoryThread : public QThread {
  Q_OBJECT
 public:
  getFactoryThread(const QStringList &ids, QObject *parent);
  ~getFactoryThread() override;

  // Each run fetches the next page: the product records of ids
  // [(m_page-1)*20, m_page*20) after m_page was raised by one. Owners run it again while
  // m_page * kProductPageSize < m_total.
  bool hasNextPage() const { return m_page * discovery::kProductPageSize < m_total; }

  // Written by run(), read by the owner after finished().
  bool m_ok = false;
  const QStringList m_ids;
  // The records of the last page (only those requests that succeeded).
  QVector<ProductInf> m_products;
  int m_page = 0;
  int m_total = 0;  // ids looked up, at most discovery::kMaxIds
  // Generation given by the owner, so that a late finish can be told from its replacement.
  int m_generation = 0;

 protected:
  void run() override;
};

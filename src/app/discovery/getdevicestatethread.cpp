#include "discovery/getdevicestatethread.h"
#include "core/kit/applog.h"
#include "discovery/localsearchresultwidget.h"

#include <QDebug>
#include <vector>

namespace discovery {

int printedIdLength(const QString &id) {
  int n = 3;  // the quotes and the comma
  for (const QChar c : id) {
    const ushort u = c.unicode();
    if (u == '"' || u == '\\' || u == '\b' || u == '\f' || u == '\n' || u == '\r' || u == '\t')
      n += 2;
    else if (u < 0x20)
      n += 6;  // \u00XX
    else if (u < 0x80)
      n += 1;
    else if (u < 0x800)
      n += 2;
    else
      n += 3;  // surrogate halves count 3 each: 6 for the pair's 4 bytes, an upper bound
  }
  return n;
}

QList<QStringList> requestChunks(const QStringList &ids, int maxIds, int budget) {
  QList<QStringList> out;
  QStringList cur;
  int used = 0;
  for (const QString &id : ids) {
    const int len = printedIdLength(id);
    if (!cur.isEmpty() && (cur.size() >= maxIds || used + len > budget)) {
      out.append(cur);
      cur.clear();
      used = 0;
    }
    cur.append(id);
    used += len;
  }
  if (!cur.isEmpty()) out.append(cur);
  return out;
}

void applyStates(const QVector<DevAddedInf> &added, const QMap<QString, localSearchResultWidget *> &cards) {
  for (const DevAddedInf &r : added) {
    const QString id = QString::fromUtf8(r.device_id, int(qstrnlen(r.device_id, sizeof r.device_id)));
    if (localSearchResultWidget *card = cards.value(id))
      card->setMoreInfo(r.online, r.is_added,
                        QString::fromUtf8(r.owner_name, int(qstrnlen(r.owner_name, sizeof r.owner_name))));
  }
}

namespace {

// The ids as UTF-8, alive as long as the object, with the pointer array the calls take.
class IdArray {
 public:
  explicit IdArray(const QStringList &ids) {
    for (const QString &id : ids) bytes_.push_back(id.toUtf8());
    for (const QByteArray &b : bytes_) ptrs_.push_back(b.constData());
    ptrs_.push_back(nullptr);
  }
  const char *const *data() const { return ptrs_.data(); }
  int count() const { return int(bytes_.size()); }

 private:
  std::vector<QByteArray> bytes_;
  std::vector<const char *> ptrs_;
};

QStringList firstIds(const QStringList &ids) { return ids.mid(0, kMaxIds); }

}  // namespace
}  // namespace discovery

using namespace discovery;

getDeviceStateThread::getDeviceStateThread(const QStringList &ids, QObject *parent)
    : QThread(parent), m_ids(firstIds(ids)) {}

getDeviceStateThread::~getDeviceStateThread() { FreeListDev(); }

void getDeviceStateThread::FreeListDev() {
  wait();
  if (!m_ok) return;
  COrvaFreeDeviceCheckIsAdded(&m_addedList);
  for (InfList *&b : m_moreAdded) COrvaFreeDeviceCheckIsAdded(&b);
  m_moreAdded.clear();
}

QVector<DevAddedInf> getDeviceStateThread::records() const {
  QVector<DevAddedInf> out;
  appendRecords(m_addedList, &out);
  for (const InfList *b : m_moreAdded) appendRecords(b, &out);
  return out;
}

void getDeviceStateThread::run() {
  // The ids go in requests the cloud takes whole (its request text and record block are
  // bounded); all of them must succeed for the run to count.
  QList<QStringList> chunks = requestChunks(m_ids);
  if (chunks.isEmpty()) chunks.append(QStringList{});  // no id: the cloud is still asked
  QList<InfList *> got;
  bool ok = true;
  m_requests = 0;
  for (const QStringList &chunk : chunks) {
    IdArray ids(chunk);
    InfList *list = nullptr;
    const int rc = COrvaDeviceCheckIsAdded(ids.data(), ids.count(), &list);
    ++m_requests;
    if (rc == 0)
      got.append(list);
    else
      ok = false;
  }
  m_ok = ok;
  if (!ok) {
    for (InfList *&b : got) COrvaFreeDeviceCheckIsAdded(&b);
    return;
  }
  m_addedList = got.takeFirst();
  m_moreAdded = got;
}

getFactoryThread::getFactoryThread(const QStringList &ids, QObject *parent) : QThread(parent), m_ids(firstIds(ids)) {}

getFactoryThread::~getFactoryThread() {
  qCDebug(lcDiscovery) << "getFactoryThread: done with the product look-up of" << m_ids.size() << "ids";
  wait();
  if (!m_ok) return;
  COrvaFreeDeviceProductInfo(&m_productList);
  for (InfList *&b : m_moreProducts) COrvaFreeDeviceProductInfo(&b);
  m_moreProducts.clear();
}

QVector<ProductInf> getFactoryThread::records() const {
  QVector<ProductInf> out;
  appendRecords(m_productList, &out);
  for (const InfList *b : m_moreProducts) appendRecords(b, &out);
  return out;
}

void getFactoryThread::run() {
  m_total = m_ids.size();
  ++m_page;
  // What an owner did not release of the last page goes now (its own further blocks always).
  COrvaFreeDeviceProductInfo(&m_productList);
  for (InfList *&b : m_moreProducts) COrvaFreeDeviceProductInfo(&b);
  m_moreProducts.clear();
  // Only this page's ids are sent (all of them would not fit the cloud's request); each
  // request asks for all of its records at once.
  const QStringList page = m_ids.mid((m_page - 1) * kProductPageSize, kProductPageSize);
  QList<QStringList> chunks = requestChunks(page, kProductPageSize);
  if (chunks.isEmpty()) chunks.append(QStringList{});  // no id: the cloud is still asked
  QList<InfList *> got;
  bool ok = true;
  for (const QStringList &chunk : chunks) {
    IdArray ids(chunk);
    InfList *list = nullptr;
    const int rc = COrvaDeviceProductInfo(ids.data(), ids.count(), 1, ids.count(), &list);
    if (rc == 0)
      got.append(list);
    else
      ok = false;
  }
  m_ok = ok;
  if (!ok) {
    for (InfList *&b : got) COrvaFreeDeviceProductInfo(&b);
    return;
  }
  m_productList = got.takeFirst();
  m_moreProducts = got;
}

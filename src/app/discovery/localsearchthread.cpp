/*
 * Runs one LAN search on the worker thread and turns the library's linked list of answers into
 * device records. run() asks the library for the answers, lets fromAnswers copy them into records
 * (dropping unusable answers and repeated ids), then frees the list; each run replaces results.
 */
#include "discovery/localsearchthread.h"

#include <QDebug>
#include <QHostAddress>
#include <QSet>

#include "core/kit/applog.h"
#include "orva/device_api.h"
#include "orva/protocol_constants.h"

namespace {
// A text field of an answer (zero-terminated within its field).
template <size_t N>
QString field(const char (&text)[N]) {
  // qstrnlen stops at N, so a field that fills its whole array without a terminator still gives at
  // most N bytes.
  return QString::fromUtf8(text, int(qstrnlen(text, N)));
}
}  // namespace

localSearchThread::localSearchThread(QObject *parent) : QThread(parent) {}

// Blocks until a running search returns, so run() never writes results into a deleted object.
localSearchThread::~localSearchThread() { wait(); }

QList<deviceInfo> localSearchThread::fromAnswers(const orva_localsearch_data *head) {
  QList<deviceInfo> out;
  QSet<QString> seen;
  orva_localsearch_item item;
  for (const orva_localsearch_data *n = head; n;) {
    // n is advanced here, before the checks below, so each continue still moves on to the next
    // answer.
    n = COrvaLocalSearchItem(n, &item);
    deviceInfo d;
    d.deviceId = field(item.device_id);
    d.ip = field(item.ip);
    if (d.deviceId.isEmpty() || d.deviceId.toUtf8().size() > ORVA_DEVICE_ID_MAX) {
      qCDebug(lcDiscovery) << "localSearchThread: an answer without a usable device id from" << d.ip;
      continue;
    }
    QHostAddress address;
    if (!address.setAddress(d.ip) || address.protocol() != QAbstractSocket::IPv4Protocol) {
      qCDebug(lcDiscovery) << "localSearchThread: an answer of" << d.deviceId << "without an IPv4 address";
      continue;
    }
    // Only answers that passed both checks reach this point, so an unusable first answer of an id
    // does not hide a usable later one.
    if (seen.contains(d.deviceId)) continue;
    seen.insert(d.deviceId);
    d.sn = field(item.sn);
    d.deviceType = int(item.device_type);
    d.channelNum = int(item.channel_num);
    d.port = item.port;
    out.append(d);
  }
  return out;
}

void localSearchThread::run() {
  results.clear();
  orva_localsearch_data *head = COrvaLocalSearch(kSearchPort, 0);
  results = fromAnswers(head);
  // The list is freed only after fromAnswers has copied every field; a null head means no answer
  // and nothing to free.
  if (head) COrvaDestroyLocalSearchData_v2(head);
}

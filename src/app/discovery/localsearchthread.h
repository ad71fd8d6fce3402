// One LAN search on a worker thread, and the devices it found.
//
// The owner (GUI thread) makes it, connects finished(), starts it (for example behind a
// loadingWidget) and reads `results` only after finished(); it may start it again once it
// finished, each run replacing the results. Deleting it waits for a search in progress
// (about 3 s at most: the library's answer window).
#pragma once

#include <QList>
#include <QString>
#include <QThread>

struct orva_localsearch_data;

// One device that answered a LAN search.
struct deviceInfo {
  QString deviceId;
  QString sn;
  QString ip;  // the address the answer came from
  int deviceType = 0;
  int channelNum = 0;  // 0 when the answer carries none
  unsigned int port = 0;
};

class localSearchThread : public QThread {
  Q_OBJECT
 public:
  // The UDP port the searches go to.
  static constexpr int kSearchPort = 54102;

  explicit localSearchThread(QObject *parent);
  ~localSearchThread() override;

  // The devices of the last run, in the order of the answers, one per device id.
  QList<deviceInfo> results;

  // Turns the library's answer list into records: the first answer of a device id wins;
  // an answer without a device id, with an id longer than a device id can be, or from an
  // address that is no IPv4 text is dropped. The list stays the caller's.
  static QList<deviceInfo> fromAnswers(const orva_localsearch_data *head);

 protected:
  void run() override;
};

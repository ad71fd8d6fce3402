// One "QueryA" question to one name server for the three service host names, on its own
// thread. The session hub chains up to four of them (camsData).
#pragma once

#include <QString>
#include <QStringList>
#include <QThread>

#include "orva/cloud.h"

class getMyIpThread : public QThread {
  Q_OBJECT
 public:
  getMyIpThread(QString server, QObject *parent);
  ~getMyIpThread() override;

  // The host names asked, in this order: video policy, connection policy, video CMS
  // (settings "cloud.host_vpolicy", "cloud.host_cpolicy", "cloud.host_vcms").
  static QStringList hostNames();

  QString m_SeverIp;
  bool m_ok = false;
  int m_code = -1;
  // Record i answers host name i: the first address as the JSON text (quotes included).
  HostAddrInf *m_result[3] = {nullptr, nullptr, nullptr};

  // The answer text of record i (Latin-1), empty without an answer.
  QString address(int i) const;

 protected:
  void run() override;
};

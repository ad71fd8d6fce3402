// The alarm messages of one device, or of every device of the account: a page of 8 at a
// time from the cloud in the cloud's order, grouped by local day under a sticky day title,
// the next page when the view reaches the end, each unread message marked read a second
// after its entry was built. Embedded by the message windows (all devices) and by the alarm dialog
// of one device. GUI thread; pages are fetched on getPushMsgListThread behind the busy
// overlay.
#pragma once

#include <QList>
#include <QString>

#include "messages/messagelistbase.h"
#include "messages/msgboxbody2.h"
#include "orva/cloud.h"

class orvaDevice;

namespace Ui {
class MsgList_alarm;
}

// One run fetches one page of a device's alarm messages (an empty id: every device).
class getPushMsgListThread : public messagePageThread {
  Q_OBJECT
 public:
  static constexpr int kPageSize = 8;

  getPushMsgListThread(const QString &deviceId, QObject *parent);

  // The page the last run fetched, in the cloud's order (read after finished()).
  QList<MsgInf> records;
  const QString m_deviceId;

  void clearRecords() override { records.clear(); }

 protected:
  void run() override;
};

class MsgList_alarm : public messageListBase {
  Q_OBJECT
 public:
  // The device whose messages are listed (its id is copied; no use of it is kept), or null
  // for every device of the account.
  MsgList_alarm(orvaDevice *device, QWidget *parent);
  ~MsgList_alarm() override;

  Ui::MsgList_alarm *form() const { return ui; }
  getPushMsgListThread *thread() const { return m_pages; }
  QList<msgBoxBodyGroup2 *> groups() const;

 protected:
  int buildFetchedPage() override;
  void logValueChange(int value, int maximum) override;

 private:
  Ui::MsgList_alarm *ui;
  getPushMsgListThread *m_pages;
};

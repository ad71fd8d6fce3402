// The account's system messages (devices another account shared with this one, or stopped
// sharing): a page of 10 at a time, grouped by local day under the sticky day title like
// the alarm list, each unread message marked read a second after its entry was built. Embedded by the message
// windows. GUI thread; pages come on getsysMsgListThread behind the busy overlay.
#pragma once

#include <QList>

#include "messages/messagelistbase.h"
#include "messages/msgboxbody.h"
#include "orva/cloud.h"

namespace Ui {
class msgList_sysytem;
}

// One run fetches one page of the account's system messages.
class getsysMsgListThread : public messagePageThread {
  Q_OBJECT
 public:
  static constexpr int kPageSize = 10;

  explicit getsysMsgListThread(QObject *parent);

  // The page the last run fetched, in the cloud's order (read after finished()).
  QList<PushMsgInfo> records;

  void clearRecords() override { records.clear(); }

 protected:
  void run() override;
};

class msgList_sysytem : public messageListBase {
  Q_OBJECT
 public:
  explicit msgList_sysytem(QWidget *parent);
  ~msgList_sysytem() override;

  Ui::msgList_sysytem *form() const { return ui; }
  getsysMsgListThread *thread() const { return m_pages; }
  QList<msgBoxBodyGroup *> groups() const;

 protected:
  int buildFetchedPage() override;
  void logPageBuilt() override;
  // Every show after the first and every hide once shown look at the view again.
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;

 private:
  Ui::msgList_sysytem *ui;
  getsysMsgListThread *m_pages;
};

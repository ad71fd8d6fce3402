// One system message as the system list hands it on (msgInfo), its entry (msgboxBody: the
// device's nickname, a sentence whose two links open the other account's and the device's
// information, and the time) and one day of entries (msgBoxBodyGroup). GUI thread only.
#pragma once

#include <QList>
#include <QString>

#include "messages/messagelistbase.h"
#include "orva/cloud.h"

namespace Ui {
class msgboxBody;
class msgBoxBodyGroup;
}  // namespace Ui

struct msgInfo {
  QString like_name;  // the device's nickname
  QString device_id;
  QString user_name;  // the other account
  int msg_type = 0;   // 101: a device was shared to this account; others: a share was cancelled
  double create_time = 0;
  bool is_read = false;
  qint64 id = 0;

  static msgInfo fromRecord(const PushMsgInfo &record);
  qint64 messageId() const { return id; }
};

// Marks one system message read (COrvaSysPushSetRead); parentless, see messageEntryBase.
class COrvaSysPushSetRead_Multi_Thread : public messageReadThread {
 public:
  using messageReadThread::messageReadThread;

 protected:
  void call() override;
};

class msgboxBody : public messageEntryBase {
  Q_OBJECT
 public:
  explicit msgboxBody(QWidget *parent);
  ~msgboxBody() override;

  void loadData(const QString &like_name, const QString &device_id, const QString &user_name, int msg_type,
                double create_time, bool is_read, qint64 id);
  // The sentence of a message kind: rich text with the links "user(<user>)" and
  // "device(<id>)"; the outside names are escaped before they go in.
  static QString sentence(int msgType, const QString &userName, const QString &deviceId, const QString &likeName);

  Ui::msgboxBody *form() const { return ui; }
  const QString &userName() const { return m_userName; }
  const QString &deviceId() const { return m_deviceId; }
  const QString &likeName() const { return m_likeName; }

 protected:
  messageReadThread *makeReadThread(qint64 id) const override;
  void timerEvent(QTimerEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

 private slots:
  // A link whose name (before its "(") has a "u" opens the other account's information,
  // any other the device's; the entry's own values are used.
  void onLickActivited(QString link);

 private:
  Ui::msgboxBody *ui;
  QString m_likeName, m_deviceId, m_userName;
  int m_msgType = 0;
  double m_createTime = 0;
};

class msgBoxBodyGroup : public messageDayGroup {
  Q_OBJECT
 public:
  msgBoxBodyGroup(const QString &day, const QList<msgInfo> &records, QWidget *parent);
  ~msgBoxBodyGroup() override;

  void appendList(const QList<msgInfo> &records);
  QList<msgboxBody *> entries() const;

 private:
  Ui::msgBoxBodyGroup *ui;
};

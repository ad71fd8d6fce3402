// One alarm message as the alarm list hands it on (msgInfo2), its entry (msgboxBody2: the
// headline, the kind and the time; the other fields are carried, nothing shows them) and
// one day of entries (msgBoxBodyGroup2). GUI thread only.
#pragma once

#include <QList>
#include <QString>

#include "messages/messagelistbase.h"
#include "orva/cloud.h"

namespace Ui {
class msgboxBody2;
class msgBoxBodyGroup2;
}  // namespace Ui

struct msgInfo2 {
  QString device_id;
  QString msg_title;
  QString msg_body;
  QString att_path;
  QString att_type;
  QString save_path;
  qint64 msg_id = 0;
  double create_time = 0;
  double start_time = 0;
  int time_len = 0;
  int save_site = 0;
  int record_flag = 0;
  int att_flag = 0;
  int is_read = 0;
  int msg_type = 0;

  // The record's texts decoded from UTF-8 (each cut at its field's end).
  static msgInfo2 fromRecord(const MsgInf &record);
  qint64 messageId() const { return msg_id; }
};

// Marks one alarm message read (COrvaPushSetRead); parentless, see messageEntryBase.
class COrvaPushSetRead_Multi_Thread : public messageReadThread {
 public:
  using messageReadThread::messageReadThread;

 protected:
  void call() override;
};

class msgboxBody2 : public messageEntryBase {
  Q_OBJECT
 public:
  explicit msgboxBody2(QWidget *parent);
  ~msgboxBody2() override;

  void loadData(const QString &device_id, const QString &msg_title, const QString &msg_body, const QString &att_path,
                const QString &att_type, const QString &save_path, qint64 msg_id, double create_time, double start_time,
                int time_len, int save_site, int record_flag, int att_flag, int is_read, int msg_type);
  void loadData(const msgInfo2 &info);

  // The type name of a message kind ("Other message" for kinds this program does not know).
  static QString typeName(int msgType);
  Ui::msgboxBody2 *form() const { return ui; }
  const QString &deviceId() const { return m_deviceId; }

 protected:
  messageReadThread *makeReadThread(qint64 id) const override;

 private:
  Ui::msgboxBody2 *ui;
  QString m_deviceId, m_title, m_body, m_attPath, m_attType, m_savePath;
  double m_createTime = 0, m_startTime = 0;
  int m_timeLen = 0, m_saveSite = 0, m_recordFlag = 0, m_attFlag = 0, m_msgType = 0;
};

class msgBoxBodyGroup2 : public messageDayGroup {
  Q_OBJECT
 public:
  msgBoxBodyGroup2(const QString &day, const QList<msgInfo2> &records, QWidget *parent);
  ~msgBoxBodyGroup2() override;

  void appendList(const QList<msgInfo2> &records);
  QList<msgboxBody2 *> entries() const;

 private:
  Ui::msgBoxBodyGroup2 *ui;
};

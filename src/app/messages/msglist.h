// The user centre's message page: "Alarm information" and "System message" as two text
// tabs over the alarm list of every device and the system list. Each list loads when it
// is first shown, so the system list loads when its tab is first chosen. GUI thread.
#pragma once

#include <QWidget>

class QAbstractButton;
class QStackedWidget;
class MsgList_alarm;
class msgList_sysytem;

namespace Ui {
class MsgList;
}

class MsgList : public QWidget {
  Q_OBJECT
 public:
  explicit MsgList(QWidget *parent);
  ~MsgList() override;

  Ui::MsgList *form() const { return ui; }
  MsgList_alarm *alarmList() const { return m_alarm; }
  msgList_sysytem *systemList() const { return m_system; }

 private:
  Ui::MsgList *ui;
  MsgList_alarm *m_alarm;
  msgList_sysytem *m_system;
};

// The two lists of both message windows (this page and the message centre window): the
// alarm list of every device and the system list on `stack`, the alarm tab chosen;
// `alarmTab` and `systemTab` choose between them.
void buildMessageTabs(QStackedWidget *stack, QAbstractButton *alarmTab, QAbstractButton *systemTab,
                      MsgList_alarm **alarm, msgList_sysytem **system);

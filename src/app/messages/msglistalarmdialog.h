// "Alarm Message": the alarm messages of one device in a framed, movable dialog. Callers
// build it on their stack with the device (which they keep alive) and run exec().
#pragma once

#include "core/kit/mybasedialog.h"

class orvaDevice;
class MsgList_alarm;

class MsgList_alarm_Dialog : public myBaseDialog {
  Q_OBJECT
 public:
  MsgList_alarm_Dialog(orvaDevice *device, QWidget *parent);
  MsgList_alarm *list() const { return m_list; }

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  MsgList_alarm *m_list;
};

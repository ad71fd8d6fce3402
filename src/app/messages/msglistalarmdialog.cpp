/*
 * Hosts one device's alarm list in a movable dialog. The list is refitted to the contents rect on
 * every resize, and a grey rectangle frames the dialog.
 */
#include "messages/msglistalarmdialog.h"

#include <QPainter>

#include "messages/msglistalarm.h"

MsgList_alarm_Dialog::MsgList_alarm_Dialog(orvaDevice *device, QWidget *parent) : myBaseDialog(parent) {
  setObjectName(QStringLiteral("MsgList_alarm_Dialog"));
  setStyleSheet(QStringLiteral("background:transparent"));
  m_list = new MsgList_alarm(device, this);
  setMoveAble(true);
  setTitle(tr("Alarm Message"));
  resize(700, 600);
}

void MsgList_alarm_Dialog::resizeEvent(QResizeEvent *event) {
  myBaseDialog::resizeEvent(event);
  // The list fills the area inside the base dialog's margins.
  m_list->setGeometry(contentsRect());
}

void MsgList_alarm_Dialog::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setPen(QColor(200, 200, 200));
  p.setBrush(QColor(240, 240, 240));
  // Subtracting 1 keeps the right and bottom edges of the frame inside the widget.
  p.drawRect(0, 0, width() - 1, height() - 1);
}

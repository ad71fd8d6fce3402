#include "messages/msglistalarmdialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include "device/orvadevice.h"

MsgList_alarm_Dialog::MsgList_alarm_Dialog(orvaDevice *device, QWidget *parent) : myBaseDialog(parent) {
  setObjectName(QStringLiteral("MsgList_alarm_Dialog"));
  setTitle(tr("Alarm Message"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 50, 20, 20);
  auto *text = new QLabel(tr("The alarm messages of \"%1\" are not shown in this version.")
                              .arg(device ? device->m_likeName : QString()),
                          this);
  text->setObjectName(QStringLiteral("label_text"));
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  layout->addWidget(text);
  resize(460, 200);
}

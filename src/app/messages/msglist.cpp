/*
 * Gives both message windows the same two tabs and lists, and builds the user centre's message
 * page with them.
 */
#include "messages/msglist.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QStackedWidget>

#include "messages/msglistalarm.h"
#include "messages/msglistsystem.h"
#include "ui_msglist.h"

void buildMessageTabs(QStackedWidget *stack, QAbstractButton *alarmTab, QAbstractButton *systemTab,
                      MsgList_alarm **alarm, msgList_sysytem **system) {
  // The group is owned by the stack, so it lives as long as the pages. Being exclusive, it keeps
  // exactly one tab checked.
  auto *group = new QButtonGroup(stack);
  group->setExclusive(true);
  *alarm = new MsgList_alarm(nullptr, stack);
  // Each button's id is the index addWidget returned, so idClicked can feed setCurrentIndex
  // directly.
  group->addButton(alarmTab, stack->addWidget(*alarm));
  *system = new msgList_sysytem(stack);
  group->addButton(systemTab, stack->addWidget(*system));
  QObject::connect(group, &QButtonGroup::idClicked, stack, &QStackedWidget::setCurrentIndex);
  alarmTab->setChecked(true);
  stack->setCurrentIndex(0);
}

MsgList::MsgList(QWidget *parent) : QWidget(parent), ui(new Ui::MsgList) {
  ui->setupUi(this);
  buildMessageTabs(ui->stackedWidget, ui->toolButton, ui->toolButton_2, &m_alarm, &m_system);
}

MsgList::~MsgList() { delete ui; }

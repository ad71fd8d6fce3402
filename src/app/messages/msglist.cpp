#include "messages/msglist.h"

#include <QButtonGroup>

#include "messages/msglistalarm.h"
#include "messages/msglistsystem.h"
#include "ui_msglist.h"

MsgList::MsgList(QWidget *parent) : QWidget(parent), ui(new Ui::MsgList) {
  ui->setupUi(this);
  m_group = new QButtonGroup(this);
  m_group->setExclusive(true);
  m_alarm = new MsgList_alarm(nullptr, ui->stackedWidget);
  m_group->addButton(ui->toolButton, ui->stackedWidget->addWidget(m_alarm));
  m_system = new msgList_sysytem(ui->stackedWidget);
  m_group->addButton(ui->toolButton_2, ui->stackedWidget->addWidget(m_system));
  connect(m_group, &QButtonGroup::idClicked, ui->stackedWidget, &QStackedWidget::setCurrentIndex);
  ui->toolButton->setChecked(true);
  ui->stackedWidget->setCurrentIndex(0);
}

MsgList::~MsgList() { delete ui; }

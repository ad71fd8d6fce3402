/*
 * Fills the user centre's page stack and ties an exclusive button group to it, so the id of a
 * clicked button is the index of the page shown. The current hub's sign-in state decides which
 * buttons are enabled and which page opens first.
 */
#include "shell/topmenu.h"

#include <QButtonGroup>

#include "core/hub/camsdata.h"
#include "library/picturemanage.h"
#include "library/videomanage.h"
#include "messages/msglist.h"
#include "ui_topmenu.h"
#include "usercentre/aboutorvane.h"
#include "usercentre/accountcfg.h"
#include "usercentre/userconfig.h"

topMenu::topMenu(bool startOnDevices, QWidget *parent) : QFrame(parent), ui(new Ui::topMenu) {
  ui->setupUi(this);
  QStackedWidget *stack = ui->stackedWidget;
  // Pages are added in the order of the page enum (Account 0 to About 5), which matters because
  // onButtonGroup uses button ids as stack indices.
  stack->addWidget(new AccountCFg(stack));
  stack->addWidget(new Userconfig(stack));
  stack->addWidget(new pictureManage(stack));
  stack->addWidget(new videoManage(stack));
  stack->addWidget(new MsgList(stack));
  stack->addWidget(new AboutOrvane(stack));

  m_group = new QButtonGroup(this);
  m_group->setExclusive(true);
  m_group->addButton(ui->toolButton, AccountPage);
  m_group->addButton(ui->toolButton_2, DeviceConfigPage);
  m_group->addButton(ui->toolButton_3, PicturesPage);
  m_group->addButton(ui->toolButton_4, RecordingsPage);
  m_group->addButton(ui->toolButton_6, MessagesPage);
  m_group->addButton(ui->toolButton_5, AboutPage);
  connect(m_group, &QButtonGroup::idClicked, this, &topMenu::onButtonGroup);

  // A missing current hub counts as not signed in.
  const bool logined = camsData::m_currentData && camsData::m_currentData->isLogined();
  if (!logined)
    for (int id : {AccountPage, DeviceConfigPage, MessagesPage}) m_group->button(id)->setEnabled(false);
  int first = startOnDevices ? DeviceConfigPage : AccountPage;
  // For example, startOnDevices without sign-in picks DeviceConfigPage, which is disabled, so the
  // centre opens on AboutPage (5).
  if (!m_group->button(first)->isEnabled()) first = AboutPage;
  // setChecked does not emit idClicked, so the stack index is set directly as well.
  m_group->button(first)->setChecked(true);
  stack->setCurrentIndex(first);
}

topMenu::~topMenu() { delete ui; }

int topMenu::currentPage() const { return ui->stackedWidget->currentIndex(); }

QStackedWidget *topMenu::pages() const { return ui->stackedWidget; }

void topMenu::onButtonGroup(int id) { ui->stackedWidget->setCurrentIndex(id); }

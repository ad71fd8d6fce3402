/*
 * Builds a frame with a row of six exclusive, checkable buttons above a stack of six pages, where
 * each button's id equals its page's stack index, so a click switches the page directly. Without a
 * login, the Account, Device configuration and Messages buttons are disabled, and the starting
 * page falls back to About when the requested one is disabled.
 */
#include "usercentre/topmenu.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/hub/camsdata.h"
#include "library/picturemanage.h"
#include "library/videomanage.h"

topMenu::topMenu(bool startOnDevices, QWidget *parent) : QFrame(parent) {
  setObjectName(QStringLiteral("topMenu"));
  auto *layout = new QVBoxLayout(this);
  auto *row = new QHBoxLayout;
  m_group = new QButtonGroup(this);
  m_group->setExclusive(true);
  m_pages = new QStackedWidget(this);
  const QString names[] = {tr("Account"), tr("Device configuration"), tr("Pictures"),
                           tr("Recordings"), tr("Messages"), tr("About")};
  // The loop adds pages in enum order, so i is both the button id and the stack index; changing
  // the order of names or the enum breaks this match.
  for (int i = 0; i < 6; ++i) {
    auto *b = new QToolButton(this);
    b->setText(names[i]);
    b->setCheckable(true);
    m_group->addButton(b, i);
    row->addWidget(b);
    // The two media pages are the real ones; they read the disk on their first show.
    if (i == PicturesPage)
      m_pages->addWidget(new pictureManage(m_pages));
    else if (i == RecordingsPage)
      m_pages->addWidget(new videoManage(m_pages));
    else
      m_pages->addWidget(new QLabel(names[i], m_pages));
  }
  row->addStretch();
  layout->addLayout(row);
  layout->addWidget(m_pages);
  connect(m_group, &QButtonGroup::idClicked, m_pages, &QStackedWidget::setCurrentIndex);

  // A null hub counts as not logged in.
  const bool logined = camsData::m_currentData && camsData::m_currentData->isLogined();
  if (!logined)
    for (int id : {AccountPage, DeviceConfigPage, MessagesPage}) m_group->button(id)->setEnabled(false);
  int first = startOnDevices ? DeviceConfigPage : AccountPage;
  // For example, startOnDevices with no login picks DeviceConfigPage, finds it disabled and starts
  // on AboutPage instead.
  if (!m_group->button(first)->isEnabled()) first = AboutPage;
  // setChecked does not emit idClicked, so the stack index is set by hand on the next line as
  // well.
  m_group->button(first)->setChecked(true);
  m_pages->setCurrentIndex(first);
}

int topMenu::currentPage() const { return m_pages->currentIndex(); }

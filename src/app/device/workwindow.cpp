/*
 * Builds the work area's top row: a list-kind selector, a "Local Update" link and a
 * personal-information button, shown or hidden by the hub's sign-in state at construction. setMode
 * refills the selector, while PartOne and PartFour only record the view count that viewCount
 * returns.
 */
#include "device/workwindow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/hub/camsdata.h"
#include "login/personalinfo.h"
#include "login/userinfoshow.h"

workwindow::workwindow(camsData *data, QWidget *parent) : QFrame(parent), m_data(data) {
  setObjectName(QStringLiteral("workwindow"));
  auto *layout = new QVBoxLayout(this);
  auto *row = new QHBoxLayout;
  m_kinds = new QComboBox(this);
  m_kinds->setObjectName(QStringLiteral("comboBox"));
  m_kinds->setMinimumWidth(200);
  row->addWidget(m_kinds);
  m_localUpdate = new QLabel(this);
  m_localUpdate->setObjectName(QStringLiteral("label_localUpdate"));
  m_localUpdate->setText(QStringLiteral("<a href=\"update\"><span style=\"text-decoration: underline; color:#696969;\">%1</span></a>")
                             .arg(tr("Local Update")));
  row->addWidget(m_localUpdate);
  row->addStretch();
  m_personal = new QToolButton(this);
  m_personal->setObjectName(QStringLiteral("toolButton_personal"));
  m_personal->setText(tr("Personal information"));
  m_personal->setIcon(QIcon(QStringLiteral(":/images/06_17.png")));
  m_personal->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  connect(m_personal, &QToolButton::clicked, this, &workwindow::showPersonalInfo);
  row->addWidget(m_personal);
  layout->addLayout(row);
  layout->addStretch();

  // A null hub counts as signed out: the personal button is hidden and the selector gets only the
  // local list.
  const bool logined = m_data && m_data->isLogined();
  m_personal->setVisible(logined);
  if (!logined) {
    m_localUpdate->show();
    setMode(2);
  } else {
    m_localUpdate->hide();
  }
}

void workwindow::setMode(int mode) {
  // Cleared first, so repeated calls replace the items rather than add to them; each item's data
  // is a list id, the same numbers as orvaDevice's m_getType (1 own, 2 shared, 3 public, 4
  // collected), with 6 for the local list.
  m_kinds->clear();
  switch (mode) {
  case 3:
    m_kinds->addItem(tr("My Devices"), 1);
    m_kinds->addItem(tr("Devices shared to me"), 2);
    m_kinds->addItem(tr("Collection equipment"), 4);
    m_kinds->addItem(tr("Public device"), 3);
    break;
  case 2: m_kinds->addItem(tr("Local device"), 6); break;
  case 1: m_kinds->addItem(tr("Public device"), 3); break;
  default: break;
  }
}

void workwindow::PartOne() { m_views = 1; }
void workwindow::PartFour() { m_views = 4; }

void workwindow::showPersonalInfo() {
  // Checked again at click time, since sign-in may have changed after construction; the dialog is
  // modal.
  if (!m_data || !m_data->isLogined()) return;
  personalinfo dialog(m_data, this);
  dialog.exec();
}

void workwindow::showUserInfo(const QString &userName) {
  UserInfoShow dialog(userName, this);
  dialog.exec();
}

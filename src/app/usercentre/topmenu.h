// The user centre: its pages in a stack, one button per page.
//
// STAND-IN: the page buttons in their order with empty pages (but the real "My Pictures"
// and "Record file" pages, pictureManage and videoManage), the rule that disables the
// account pages without a login, and the choice of the first page. The user centre
// replaces this file keeping these members.
#pragma once

#include <QFrame>

class QButtonGroup;
class QStackedWidget;

class topMenu : public QFrame {
  Q_OBJECT
public:
  enum page { AccountPage, DeviceConfigPage, PicturesPage, RecordingsPage, MessagesPage, AboutPage };
  topMenu(bool startOnDevices, QWidget *parent);

  int currentPage() const;
  QButtonGroup *buttons() const { return m_group; }

private:
  QButtonGroup *m_group;
  QStackedWidget *m_pages;
};

// The user centre, one page of the main window: six buttons on the left ("Center",
// "Devices", "Message", "Picture", "Records", "About") and their pages in a stack beside
// them. Every opening builds it afresh; each page loads when it is first shown. Without a
// cloud account (local login) "Center", "Devices" and "Message" are disabled and "About"
// is shown. GUI thread only.
#pragma once

#include <QFrame>

class QButtonGroup;
class QStackedWidget;

namespace Ui {
class topMenu;
}

class topMenu : public QFrame {
  Q_OBJECT
 public:
  // Button ids, which are also the stack indices.
  enum page { AccountPage, DeviceConfigPage, PicturesPage, RecordingsPage, MessagesPage, AboutPage };

  // True starts on "Devices", false on "Center".
  topMenu(bool startOnDevices, QWidget *parent);
  ~topMenu() override;

  int currentPage() const;
  QButtonGroup *buttons() const { return m_group; }
  QStackedWidget *pages() const;
  Ui::topMenu *form() const { return ui; }

 public slots:
  void onButtonGroup(int id);

 private:
  Ui::topMenu *ui;
  QButtonGroup *m_group;
};

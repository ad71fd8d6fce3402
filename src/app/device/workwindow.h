// The work area of the main window: the device-list kind selector, the device lists and
// the grid of live tiles.
//
// STAND-IN: only what the main window and the account pages use (list modes, the grid
// arrangement calls, the "Local Update" link, the personal information button). The work
// area of the device model replaces this file, keeping these members.
#pragma once

#include <QFrame>

class QComboBox;
class QLabel;
class QToolButton;
class camsData;

class workwindow : public QFrame {
  Q_OBJECT
public:
  workwindow(camsData *data, QWidget *parent);

  // 3: the account's lists; 2: the local list; 1: the public list; others: none.
  void setMode(int mode);
  void PartOne();
  void PartFour();
  int viewCount() const { return m_views; }

  // Opens the signed-in account's personal information dialog.
  Q_INVOKABLE void showPersonalInfo();
  // Opens another user's information dialog (as a shared-device message does).
  Q_INVOKABLE void showUserInfo(const QString &userName);

private:
  camsData *m_data;
  QComboBox *m_kinds;
  QLabel *m_localUpdate;
  QToolButton *m_personal;
  int m_views = 1;
};

// The add-device dialog: a device is added to the account by its id.
//
// STAND-IN until device discovery lands (which also searches the LAN and shows product
// details): the id and a display name, added with the session hub's add command behind the
// busy overlay. The discovery module replaces this file keeping the class name,
// constructor and signal.
#pragma once

#include "core/kit/mybasedialog.h"

class QLineEdit;
class QPushButton;
class camsData;

class adddevice : public myBaseDialog {
  Q_OBJECT
public:
  adddevice(camsData *data, QWidget *parent);

signals:
  // A device was added to the account.
  void needUpdataMyDevList();

private slots:
  void onAdd();

private:
  camsData *m_data;
  QLineEdit *m_id, *m_name;
  QPushButton *m_add;
};

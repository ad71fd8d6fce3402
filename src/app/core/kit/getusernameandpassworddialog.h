// Asks for the user name and password of a device on the local network.
#pragma once

#include "core/kit/mybasedialog.h"

namespace Ui {
class getUserNameAndPasswordDialog;
}

class getUserNameAndPasswordDialog : public myBaseDialog {
  Q_OBJECT
 public:
  explicit getUserNameAndPasswordDialog(QWidget *parent = nullptr);
  ~getUserNameAndPasswordDialog() override;

  QString getUserName() const;
  QString getPassword() const;
  Ui::getUserNameAndPasswordDialog *form() const { return ui; }

 private:
  Ui::getUserNameAndPasswordDialog *ui;
};

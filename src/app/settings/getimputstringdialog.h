// The small modal dialog that asks for one line of text: a title in the head bar, a label,
// a line edit pre-filled (and fully selected) with the current value, OK and Cancel.
#pragma once

#include "core/kit/mybasedialog.h"

namespace Ui {
class getImputStringDialog;
}

class getImputStringDialog : public myBaseDialog {
  Q_OBJECT
 public:
  // `text` is borrowed: OK (or Return in the line edit) writes the line edit's text into it
  // as typed, then accepts; Cancel, the head bar's close button and Esc reject and leave it
  // untouched. `text` must outlive the dialog. Build on the caller's stack, run exec() and
  // read `text` only when it returned 1. GUI thread.
  getImputStringDialog(const QString &title, const QString &label, QString &text, QWidget *parent);
  ~getImputStringDialog() override;

 private slots:
  void on_pushButton_clicked();

 private:
  Ui::getImputStringDialog *form;
  QString *result;
};

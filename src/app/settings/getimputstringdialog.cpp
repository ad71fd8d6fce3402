#include "settings/getimputstringdialog.h"

#include "ui_getimputstringdialog.h"

getImputStringDialog::getImputStringDialog(const QString &title, const QString &label, QString &text, QWidget *parent)
    : myBaseDialog(parent), form(new Ui::getImputStringDialog), result(&text) {
  form->setupUi(this);
  setStyleSheet(
      QStringLiteral("*{font-size:12pt;color:#666666;}"
                     "QPushButton{border:1px solid #969696;background:#969696;border-radius:3px;padding:4px;"
                     "font-size:12pt;min-width:80px;color:white;}"
                     "QPushButton:enabled{border:1px solid #369EFF;background:#369EFF;}"));
  setMoveAble(true);
  setTitle(title);
  form->label->setText(label);
  form->lineEdit->setText(text);
  form->lineEdit->selectAll();
  // Typing goes straight into the line edit and replaces the old text (the head bar's close
  // button would otherwise take the focus first).
  form->lineEdit->setFocus();
  connect(form->lineEdit, &QLineEdit::returnPressed, this, &getImputStringDialog::on_pushButton_clicked);
}

getImputStringDialog::~getImputStringDialog() { delete form; }

void getImputStringDialog::on_pushButton_clicked() {
  *result = form->lineEdit->text();
  accept();
}

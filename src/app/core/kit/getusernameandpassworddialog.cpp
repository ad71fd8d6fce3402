/*
 * A login dialog built from its designer form. getUserName and getPassword read the two line edits
 * directly, so call them after exec() while the dialog still exists.
 */
#include "core/kit/getusernameandpassworddialog.h"

#include "ui_getusernameandpassworddialog.h"

getUserNameAndPasswordDialog::getUserNameAndPasswordDialog(QWidget *parent)
    : myBaseDialog(parent), ui(new Ui::getUserNameAndPasswordDialog) {
  ui->setupUi(this);
  setTitle(tr("Login"));
  setMoveAble(true);
}

getUserNameAndPasswordDialog::~getUserNameAndPasswordDialog() { delete ui; }

QString getUserNameAndPasswordDialog::getUserName() const { return ui->lineEdit->text(); }

QString getUserNameAndPasswordDialog::getPassword() const { return ui->lineEdit_2->text(); }

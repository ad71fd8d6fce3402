/*
 * Runs the password recovery page in two steps: first ask the cloud for a code, then send the code
 * along with a new password. A mail-or-phone action pair in an exclusive group picks the
 * placeholder text and the wording of the confirmation label. A successful first request locks the
 * account section and reveals the code section. It also starts a 60-step countdown that keeps the
 * resend button disabled until it reaches zero. Each cloud call is created here and passed to
 * runCloudCallAndDelete, whose nonzero result shows a warning.
 */
#include "login/findkeywindow.h"

#include <QAction>
#include <QActionGroup>
#include <QTimerEvent>
#include <QToolTip>

#include "core/hub/apptimeouts.h"
#include "core/hub/camsdata.h"
#include "core/hub/cloudcalls.h"
#include "core/kit/mymessagebox.h"
#include "core/kit/waiting.h"
#include "ui_findkeywindow.h"

findkeyWindow::findkeyWindow(QWidget *parent) : QFrame(parent), ui(new Ui::findkeyWindow) {
  ui->setupUi(this);
  // The code and new-password section stays hidden until a code has been sent.
  ui->widget_3->hide();
  m_group = new QActionGroup(this);
  m_group->setExclusive(true);
  m_mail = new QAction(tr("Retrieve password through email"), this);
  m_mail->setCheckable(true);
  m_mail->setChecked(true);
  // The action data is the phone flag that onActionTriggered passes to setMode: false for mail,
  // true for phone.
  m_mail->setData(false);
  m_phone = new QAction(tr("Retrieve password through mobile phone"), this);
  m_phone->setCheckable(true);
  m_phone->setData(true);
  m_group->addAction(m_mail);
  m_group->addAction(m_phone);
  ui->toolButton->setDefaultAction(m_mail);
  ui->toolButton_2->setDefaultAction(m_phone);
  connect(m_group, &QActionGroup::triggered, this, &findkeyWindow::onActionTriggered);
}

findkeyWindow::~findkeyWindow() { delete ui; }

// A null action counts as mail.
void findkeyWindow::onActionTriggered(QAction *action) { setMode(action && action->data().toBool()); }

void findkeyWindow::setMode(bool phone) {
  ui->lineEdit->clear();
  ui->lineEdit->setPlaceholderText(phone ? tr("Please enter your mobile phone number") : tr("Please enter your email"));
  // Switching mode clears the account and enables the first send button again.
  ui->pushButton_3->setEnabled(true);
}

void findkeyWindow::on_pushButton_clicked() { emit finished(); }

void findkeyWindow::codeSent(const QString &account) {
  // The wording follows whether the mail button is checked, not which account was typed.
  ui->label->setText(ui->toolButton->isChecked() ? tr("Verification code has been sent to the email %1").arg(account)
                                                 : tr("Verification code has been sent to the phone %1").arg(account));
  m_countdown = 60;
  ui->pushButton_4->setEnabled(false);
  ui->pushButton_4->setText(tr("Send again after %1 seconds").arg(60));
  // A resend while the countdown is still running reuses the existing timer; it only resets the
  // count to 60.
  if (m_timerId == 0) m_timerId = startTimer(orva::app::countdownTickMs(), Qt::CoarseTimer);
}

bool findkeyWindow::requestCode(const QString &account) {
  auto *t = new COrvaUserForgetPwd_Multi_Thread(this);
  t->m_user = account.toUtf8();
  const int r = runCloudCallAndDelete(t, this);
  // Any nonzero code is shown as the text camsData maps it to, and the countdown is not started.
  if (r != 0) {
    myMessageBox::warning(this, tr("Error"), camsData::getErrorCode(r), QMessageBox::Ok);
    return false;
  }
  codeSent(account);
  return true;
}

void findkeyWindow::on_pushButton_3_clicked() {
  if (!requestCode(ui->lineEdit->text())) return;
  // Only a successful first request locks the account row and reveals the code section, so a
  // failure leaves the user free to correct the address.
  ui->widget_2->setEnabled(false);
  ui->widget_3->show();
  ui->pushButton_3->setEnabled(false);
}

void findkeyWindow::on_pushButton_4_clicked() { requestCode(ui->lineEdit->text()); }

void findkeyWindow::on_pushButton_5_clicked() {
  const QString account = ui->lineEdit->text();
  const QString p1 = ui->lineEdit_2->text();
  const QString p2 = ui->lineEdit_3->text();
  const QString code = ui->lineEdit_4->text();
  // Mismatched passwords show a tooltip at the second field and send nothing.
  if (p1 != p2) {
    QToolTip::showText(ui->lineEdit_3->mapToGlobal(QPoint(0, 0)), tr("Two password input is not consistent"),
                       ui->lineEdit_3);
    return;
  }
  auto *t = new COrvaUserForgetPwdCheck_Multi_Thread(this);
  t->m_user = account.toUtf8();
  t->m_code = code.toUtf8();
  t->m_password = p1.toUtf8();
  const int r = runCloudCallAndDelete(t, this);
  if (r != 0) {
    myMessageBox::warning(this, tr("Error"), tr("Eror(%1)").arg(r), QMessageBox::Ok);
    return;
  }
  myMessageBox::information(this, tr("Tip"), tr("Successfully modify the password, you can log in now!!"),
                            QMessageBox::Ok);
  emit finished();
}

void findkeyWindow::timerEvent(QTimerEvent *event) {
  // Timers not started by codeSent go to QFrame.
  if (event->timerId() != m_timerId) {
    QFrame::timerEvent(event);
    return;
  }
  --m_countdown;
  // At zero the resend button is enabled again and the timer is stopped, so m_timerId returns to 0
  // and codeSent can start a fresh one.
  if (m_countdown <= 0) {
    ui->pushButton_4->setEnabled(true);
    ui->pushButton_4->setText(tr("Send again"));
    killTimer(m_timerId);
    m_timerId = 0;
  } else {
    ui->pushButton_4->setText(tr("Send again after %1 seconds").arg(m_countdown));
  }
}

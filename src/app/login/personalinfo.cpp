/*
 * Shows and edits the signed-in account's profile in a frameless dialog whose page 0 is the
 * profile and page 1 the password change. All displayed data is read from camsData when the dialog
 * is built. Each edit runs a stack-local worker through runCloudCall, where 0 means success, and
 * only then updates both the label and camsData. An avatar picked through GetHeadPicture is
 * reloaded through InitIconPic when loadOk fires. Restart and language choices only confirm and
 * then call requestRestart or store a setting.
 */
#include "login/personalinfo.h"

#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QToolTip>

#include "core/hub/camsdata.h"
#include "core/hub/cloudcalls.h"
#include "core/kit/applog.h"
#include "core/kit/mymessagebox.h"
#include "core/kit/waiting.h"
#include "core/kit/windowchrome.h"
#include "core/startup/apprestart.h"
#include "core/startup/appsettings.h"
#include "login/getheadpicture.h"
#include "ui_personalinfo.h"

personalinfo::personalinfo(camsData *data, QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint), ui(new Ui::personalinfo), m_data(data) {
  ui->setupUi(this);
  InitIconPic();
  InitInfoToCtrl();
  DrawRoundWin();
  ui->stackedWidget->setCurrentIndex(0);
  ui->toolButton_4->installEventFilter(this);
  // The language choices and their label stay hidden, so their slots run only if something else
  // shows them.
  ui->label_23->hide();
  ui->radioButton->hide();
  ui->radioButton_2->hide();
}

personalinfo::~personalinfo() { delete ui; }

void personalinfo::showTip(QWidget *at, const QString &text) {
  QToolTip::showText(at->mapToGlobal(QPoint(0, 0)), text, at);
}

// Also serves as the slot for GetHeadPicture::loadOk, so a new avatar is re-read from disk. The
// fallback is the built-in picture. Portrait images fit the height minus 4 (own) or 2 (fallback),
// and others fit the width minus 7.
void personalinfo::InitIconPic() {
  if (!m_data) return;
  qCDebug(lcLogin) << "m_data->getAppDataPath() = " << m_data->getAppDataPath();
  qCDebug(lcLogin) << "m_data->getUserName() = " << m_data->getUserName();
  const QString path = m_data->userAvatarPath(m_data->getUserName());
  QPixmap pm;
  const bool own = !path.isEmpty() && pm.load(path, "PNG");
  if (!own) pm.load(QStringLiteral(":/images/10_26.png"));
  const QSize l = ui->label_7->size();
  if (pm.width() < pm.height())
    pm = pm.scaledToHeight(l.height() - (own ? 4 : 2), Qt::FastTransformation);
  else
    pm = pm.scaledToWidth(l.width() - 7, Qt::FastTransformation);
  ui->label_7->setPixmap(pm);
}

void personalinfo::InitInfoToCtrl() {
  if (!m_data) return;
  ui->label->setText(m_data->getLikeName());
  const QString user = m_data->getUserName();
  // An account with '@' counts as e-mail and the phone is shown as unknown; any other account
  // counts as a phone number.
  if (!user.contains(QLatin1Char('@'))) {
    ui->label_9->setText(user);
    ui->label_10->setText(tr("Mail unknow"));
  } else {
    ui->label_10->setText(user);
    ui->label_9->setText(tr("Phone unknow"));
  }
  const QString sign = m_data->getSignInfo();
  ui->label_2->setText(sign.isEmpty() ? tr("This is my character signature!") : sign);
}

// The rounded outline follows the window when its texts make it grow.
void personalinfo::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  DrawRoundWin();
}

void personalinfo::DrawRoundWin() { setMask(roundedMask(size(), 15, 20, 20)); }

void personalinfo::ctrlShowSet(bool hover) { ui->toolButton_4->setIcon(closeButtonPicture(hover)); }

bool personalinfo::eventFilter(QObject *target, QEvent *e) {
  bool entered;
  // entered is read only when pointerCrossing reports an Enter or Leave, which is also when it
  // sets it.
  if (target == ui->toolButton_4 && pointerCrossing(e, &entered)) ctrlShowSet(entered);
  return QDialog::eventFilter(target, e);
}

void personalinfo::mousePressEvent(QMouseEvent *event) {
  dragging = titleDrag::start(this, ui->horizontalFrame_2, event, &dragOffset);
}

void personalinfo::mouseMoveEvent(QMouseEvent *event) { titleDrag::follow(this, event, dragOffset, dragging); }

void personalinfo::on_toolButton_4_clicked() { close(); }

// The picker opens in the user's Pictures folder. The chooser belongs to this dialog and reports
// back through loadOk.
void personalinfo::on_toolButton_clicked() {
  const QString path = QFileDialog::getOpenFileName(this, tr("Open File"),
                                                    QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                                    tr("Images (*.png *.jpg)"));
  if (path.isEmpty() || !QFileInfo::exists(path)) return;
  auto *chooser = new GetHeadPicture(path, this);
  connect(chooser, &GetHeadPicture::loadOk, this, &personalinfo::InitIconPic);
  chooser->show();
}

void personalinfo::on_toolButton_5_clicked() {
  bool ok = false;
  const QString text =
      myInputDialog::getText(this, tr("Edit name"), tr("Name"), QLineEdit::Normal, ui->label->text(), &ok);
  // Cancelling leaves the name alone. An accepted empty text is still sent.
  if (!ok) return;
  COrvaUserSetLikeName_Multi_Thread t(text, this);
  if (runCloudCall(&t, this) != 0) {
    myMessageBox::warning(this, tr("Error"), tr("Modify the alias failure!"), QMessageBox::Ok);
    return;
  }
  ui->label->setText(text);
  if (m_data) m_data->updateLikeName(text);
}

void personalinfo::on_toolButton_6_clicked() {
  bool ok = false;
  const QString text =
      myInputDialog::getText(this, tr("Edit sign"), tr("Sign"), QLineEdit::Normal, ui->label_2->text(), &ok);
  if (!ok) return;
  COrvaUserSetSign_Multi_Thread t(text, this);
  if (runCloudCall(&t, this) != 0) {
    myMessageBox::warning(this, tr("Error"), tr("Modify the signature failure!"), QMessageBox::Ok);
    return;
  }
  ui->label_2->setText(text);
  if (m_data) m_data->updateSignInfo(text);
}

void personalinfo::on_toolButton_2_clicked() {
  ui->stackedWidget->setCurrentIndex(1);
  ui->toolButton_3->hide();
}

void personalinfo::on_pushButton_2_clicked() {
  ui->stackedWidget->setCurrentIndex(0);
  ui->toolButton_3->show();
}

void personalinfo::on_pushButton_clicked() {
  if (!m_data) return;
  // The current password is compared with the one camsData holds before anything else is checked.
  if (ui->lineEdit_5->text() != m_data->getPassword()) {
    myMessageBox::warning(this, tr("Error"), tr("Incorrect password"), QMessageBox::Ok);
    return;
  }
  const QString fresh = ui->lineEdit_3->text();
  const QString repeat = ui->lineEdit_4->text();
  if (fresh.isEmpty()) return showTip(ui->lineEdit_3, tr("The new password cannot be empty!"));
  if (repeat.isEmpty()) return showTip(ui->lineEdit_4, tr("After repeated password cannot be empty!"));
  if (fresh != repeat) return showTip(ui->lineEdit_4, tr("The two passwords do not match!"));
  // The length is inclusive: 6 and 12 characters pass, while 5 or 13 show the tip.
  if (repeat.size() < 6 || repeat.size() > 12) return showTip(ui->lineEdit_4, tr("Enter the passwprd (6~12)"));
  COrvaUserEdit_Multi_Thread t(m_data->getUserId(), fresh, this);
  if (runCloudCall(&t, this) != 0) {
    myMessageBox::warning(this, tr("Error"), tr("Failed modify!"), QMessageBox::Ok);
    return;
  }
  myMessageBox::information(this, tr("Tip"), tr("Success modify!"), QMessageBox::Ok);
  // camsData receives the new password only after the cloud accepted it and the success box is
  // closed.
  m_data->updateUserPwd(fresh);
}

void personalinfo::on_toolButton_3_clicked() {
  // The default button is Cancel, so only an explicit Ok restarts.
  if (myMessageBox::information(this, tr("Tip"), tr("Sure to restart the program?"),
                                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Ok)
    requestRestart();
}

void personalinfo::on_radioButton_2_clicked() {
  if (myMessageBox::information(this, tr("Tip"),
                                tr("Whether to change the language into Chinese,After the restart to take effect!"),
                                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Ok)
    appSettings().setValue(settingsKey::LanguageType, tr("Chinese_s"));
  else
    ui->radioButton->setChecked(true);
}

void personalinfo::on_radioButton_clicked() {
  if (myMessageBox::information(this, tr("Tip"),
                                tr("Whether to change the language into English,After the restart to take effect!"),
                                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Ok)
    appSettings().setValue(settingsKey::LanguageType, tr("English"));
  else
    ui->radioButton_2->setChecked(true);
}

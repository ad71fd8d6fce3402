/*
 * Runs the account dialog, whose stacked pages are login (0), registration (1), activation (2),
 * recovery request (3) and recovery code with new password (4); link labels and buttons move
 * between them. Typing in the account field shows that account's avatar and asks the keychain for
 * its remembered password, with m_accountSerial discarding answers that arrive after the text
 * changed. Each cloud request fills a worker object and runs it through runCloudCallAndDelete,
 * where 0 means success and any other value is an error code shown to the user. The registration
 * and recovery pages share one 60-tick countdown timer, and m_registerCountdown selects which
 * page's re-send control it drives.
 */
#include "login/loginwindow.h"

#include <QAction>
#include <QApplication>
#include <QActionGroup>
#include <QCompleter>
#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QTimerEvent>
#include <QToolTip>

#include "core/hub/apptimeouts.h"
#include "core/hub/camsdata.h"
#include "core/hub/cloudcalls.h"
#include "core/kit/applog.h"
#include "core/kit/mymessagebox.h"
#include "core/kit/waiting.h"
#include "core/kit/windowchrome.h"
#include "core/startup/appsettings.h"
#include "core/startup/passwordvault.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "orva/protocol_constants.h"
#include "ui_loginwindow.h"

loginWindow::loginWindow(camsData *data, QWidget *parent) : QDialog(parent), ui(new Ui::loginWindow), m_data(data) {
  ui->setupUi(this);
  setLinkTexts();
  // The second retrieve-password link opens the same recovery page as label_4.
  connect(ui->label_10, &QLabel::linkActivated, this, &loginWindow::on_label_4_linkActivated);
  // The registration re-send button stays hidden until a registration countdown reaches zero, when
  // stepCountdown shows it.
  ui->pushButton_4->hide();
  ui->stackedWidget->setCurrentIndex(0);

  // Built before the account field is filled: the account rule below reads them.
  m_modeGroup = new QActionGroup(this);
  m_modeGroup->setExclusive(true);
  m_mailAction = new QAction(tr("Retrieve password through email"), this);
  m_mailAction->setCheckable(true);
  m_mailAction->setChecked(true);
  // The action's data is false for e-mail and true for phone; onActionTriggered reads it with
  // toBool() to pick the placeholder.
  m_mailAction->setData(false);
  m_phoneAction = new QAction(tr("Retrieve password through mobile phone"), this);
  m_phoneAction->setCheckable(true);
  m_phoneAction->setData(true);
  m_modeGroup->addAction(m_mailAction);
  m_modeGroup->addAction(m_phoneAction);
  // Each tool button carries its action, so clicking it triggers the exclusive group and therefore
  // onActionTriggered.
  ui->toolButton_7->setDefaultAction(m_mailAction);
  ui->toolButton_6->setDefaultAction(m_phoneAction);
  connect(m_modeGroup, &QActionGroup::triggered, this, &loginWindow::onActionTriggered);

  {
    appSettings settings;
    if (settings.contains(settingsKey::lastID)) {
      // setupUi has already wired on_lineEdit_textChanged, so this setText at once shows the
      // avatar and starts the password lookup for the last account.
      ui->lineEdit->setText(settings.value(settingsKey::lastID).toString());
      // The password itself comes from the keychain through the account rule.
      if (settings.value(settingsKey::saveKey, false).toBool()) ui->checkBox->setChecked(true);
    }
    // Read only once, here; the completer below offers exactly this list.
    m_accounts = settings.rememberedAccounts();
  }
  // Return in either field starts a login; the password field reaches on_pushButton_clicked
  // through on_lineEdit_2_returnPressed.
  connect(ui->lineEdit, &QLineEdit::returnPressed, this, &loginWindow::on_pushButton_clicked);

  // This replaces every window flag with the frameless hint, and DrawRoundWin then clips the
  // window to rounded corners.
  setWindowFlags(Qt::FramelessWindowHint);
  DrawRoundWin();

  connect(ui->toolButton_2, &QToolButton::clicked, this, &loginWindow::closeLogWin);
  connect(ui->toolButton_3, &QToolButton::clicked, this, &loginWindow::minLogWin);
  // The filter only swaps the close and minimise icons on Enter and Leave.
  ui->toolButton_2->installEventFilter(this);
  ui->toolButton_3->installEventFilter(this);
  ui->toolButton_3->hide();
  ui->label_2->hide();
  ui->label_10->hide();

  // Matching ignores case, so typing "AB" also offers a remembered "abc".
  auto *completer = new QCompleter(m_accounts, this);
  completer->setCaseSensitivity(Qt::CaseInsensitive);
  ui->lineEdit->setCompleter(completer);
}

loginWindow::~loginWindow() { delete ui; }

// Only the '@' is checked: "a@b" gives 1 and "12345" gives 2, and the empty string also gives 2.
int loginWindow::accountType(const QString &account) { return account.contains(QLatin1Char('@')) ? 1 : 2; }

// The first arg() fills %1 with the raw href and %2 with the escaped text, and the second fills %3
// with the size; for ("back", "a<b", 10) the link is "back", its text "a&lt;b", at 10pt.
QString loginWindow::linkText(const QString &href, const QString &text, int pt) {
  return QStringLiteral(
             "<a href=\"%1\"><span style=\" font-size:%3pt; text-decoration: underline; "
             "color:#696969;\">%2</span></a>")
      .arg(href, text.toHtmlEscaped())
      .arg(pt);
}

// The link slots ignore the href they receive, so every label's page move is decided by its own
// slot and not by these strings.
void loginWindow::setLinkTexts() {
  ui->label_9->setText(linkText(QStringLiteral("Registration"), tr("Login"), 11));
  ui->label_10->setText(linkText(QStringLiteral("Retrieve password"), tr("Retrieve password"), 11));
  ui->label_4->setText(linkText(QStringLiteral("Retrieve password"), tr("Find password"), 11));
  ui->label_5->setText(linkText(QStringLiteral("Registration"), tr("Registration"), 11));
  ui->label_16->setText(linkText(QStringLiteral("back"), tr("return to previous step"), 10));
  ui->label_6->setText(linkText(QStringLiteral("back"), tr("Local login"), 11));
}

// The tip is placed at the widget's top-left corner, converted to screen coordinates.
void loginWindow::showTip(QWidget *at, const QString &text) {
  QToolTip::showText(at->mapToGlobal(QPoint(0, 0)), text, at);
}

// The rounded outline follows the window when its texts make it grow.
void loginWindow::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  DrawRoundWin();
}

// The mask is rebuilt from the current size, so it must run again whenever the size changes.
void loginWindow::DrawRoundWin() { setMask(roundedMask(size(), 10, 10)); }

void loginWindow::ctrlShowSet(bool hover) {
  ui->toolButton_2->setIcon(
      QIcon(hover ? QStringLiteral(":/images/45_16.png") : QStringLiteral(":/images/45_100.png")));
  ui->toolButton_3->setIcon(QIcon(hover ? QStringLiteral(":/images/45_17.png") : QStringLiteral(":/images/45_11.png")));
}

// The press and window positions are stored only when titleDrag::start accepts the press on the
// title frame. Every press, on the title or elsewhere, emits logined(false).
void loginWindow::mousePressEvent(QMouseEvent *event) {
  m_dragging = titleDrag::start(this, ui->frametitle, event, &m_dragOffset);
  if (m_dragging) {
    m_windowPos = pos();
    m_mousePos = event->globalPos();
  }
  emit logined(false);
}

// Follows whatever buttons are held, until the next press.
void loginWindow::mouseMoveEvent(QMouseEvent *event) {
  titleDrag::follow(this, event, m_dragOffset, m_dragging, false);
}

// setLinkTexts runs after retranslateUi so that the HTML links are rebuilt with the newly
// translated words.
void loginWindow::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) {
    ui->retranslateUi(this);
    setLinkTexts();
  }
}

// Besides closing the dialog, this ends the application's event loop with exit code 0.
void loginWindow::closeLogWin() {
  close();
  QCoreApplication::exit(0);
}

// The base result is returned, so the buttons still receive every event they are sent.
bool loginWindow::eventFilter(QObject *watched, QEvent *event) {
  if (watched == ui->toolButton_2 || watched == ui->toolButton_3) {
    if (event->type() == QEvent::Enter) ctrlShowSet(true);
    if (event->type() == QEvent::Leave) ctrlShowSet(false);
  }
  return QObject::eventFilter(watched, event);
}

void loginWindow::minLogWin() {
  // Both icons go back to their plain pictures before the window is minimised.
  ctrlShowSet(false);
  showMinimized();
}

// ---- account field ----

void loginWindow::showAvatar(const QString &path, int margin) {
  // A file that fails to load leaves the label unchanged. The image is scaled along its longer
  // side to the label size minus margin, never below 1 px: with an 80x80 label, margin 10 and a
  // 200x100 image, the width becomes 70 and the result is 70x35.
  QPixmap pm;
  if (!pm.load(path)) return;
  const QSize l = ui->label_17->size();
  pm = pm.height() > pm.width() ? pm.scaledToHeight(qMax(1, l.height() - margin), Qt::FastTransformation)
                                : pm.scaledToWidth(qMax(1, l.width() - margin), Qt::FastTransformation);
  ui->label_17->setPixmap(pm);
}

void loginWindow::on_lineEdit_textChanged(const QString &text) {
  // The serial is bumped before any lookup, so a keychain answer still pending for the previous
  // text no longer matches.
  ++m_accountSerial;
  const QString fallback = QStringLiteral(":/images/user.png");
  // Text containing a slash or backslash is never turned into an avatar path.
  const bool usable = !text.isEmpty() && !text.contains(QLatin1Char('/')) && !text.contains(QLatin1Char('\\'));
  if (usable && m_data) {
    const QString path = m_data->userAvatarPath(text);
    // With no avatar file, the default picture is shown and the password rule still runs for this
    // account.
    if (!QFile::exists(path)) {
      showAvatar(fallback, 10);
      applyPasswordRule(text);
      return;
    }
    QPixmap pm;
    // The avatar counts as shown only if the file loads as PNG. If it exists but does not load,
    // handling falls through to the branch below.
    if (pm.load(path, "PNG")) {
      showAvatar(path, 12);
      m_avatarShown = true;
      applyPasswordRule(text);
      return;
    }
  }
  // For empty or unusable text, or a file that will not load, the picture and password are
  // refreshed only when an own avatar was on display; otherwise the field's picture stays as it
  // is.
  if (m_avatarShown) {
    showAvatar(fallback, 10);
    applyPasswordRule(text);
    m_avatarShown = false;
  }
}

// Nothing changes when the account has no settings key or no stored entry. An account stored
// without a remembered password clears the password field.
void loginWindow::applyPasswordRule(const QString &account) {
  appSettings settings;
  const QString key = appSettings::accountKey(account);
  if (key.isEmpty() || !settings.contains(key)) return;
  if (!settings.accountRemembersPassword(account)) {
    ui->lineEdit_2->clear();
    return;
  }
  const int serial = m_accountSerial;
  // The keychain answers asynchronously, so the QPointer detects a dialog destroyed in the
  // meantime and the serial detects an account changed in the meantime.
  QPointer<loginWindow> self(this);
  passwordVault::rememberedPassword(account, this, [self, serial](bool ok, const QString &password) {
    // A late answer for an account no longer in the field is dropped.
    if (!self || !ok || self->m_accountSerial != serial) return;
    self->ui->lineEdit_2->setText(password);
  });
}

// ---- login ----

void loginWindow::on_lineEdit_2_returnPressed() { on_pushButton_clicked(); }

void loginWindow::on_pushButton_clicked() {
  const QString account = ui->lineEdit->text();
  const QString password = ui->lineEdit_2->text();
  // This runs before the emptiness checks, so even an empty account is written.
  appSettings().writeLoginFields(account);
  if (account.isEmpty()) {
    showTip(ui->lineEdit, tr("User name can't be empty!"));
    return;
  }
  if (password.isEmpty()) {
    showTip(ui->lineEdit_2, tr("Password can't be empty!"));
    return;
  }
  if (!m_data) return;
  QString error;
  // A failed login shows its error unless lastLoginCancelled reports that the attempt was
  // cancelled, in which case it returns silently.
  if (!m_data->login(account, password, error, ui->frame)) {
    if (!m_data->lastLoginCancelled()) myMessageBox::warning(this, tr("Login failed"), error, QMessageBox::Ok);
    return;
  }
  // The settings entries in their order; the password only to the keychain, only when asked.
  // A password that could not be kept is reported once the keychain said so (over whichever
  // window is up by then).
  const bool remember = ui->checkBox->isChecked();
  // The callback captures no pointer to this dialog, so it can still run after accept() below has
  // closed it.
  passwordVault::rememberLogin(account, password, remember, nullptr, [remember](bool ok, const QString &why) {
    if (ok || !remember) return;
    qCWarning(lcLogin) << "the password was not remembered:" << why;
    myMessageBox::warning(QApplication::activeWindow(), tr("Tip"),
                          tr("The password was not remembered: no keychain could keep it."), QMessageBox::Ok);
  });
  emit logined(true);
  accept();
}

// The "Local login" link signs in with an empty account and password; the result is ignored, and
// only a cancelled attempt keeps the dialog open.
void loginWindow::on_label_6_linkActivated(const QString &) {
  if (m_data) {
    QString error;
    m_data->login(QString(), QString(), error, ui->frame);
    if (m_data->lastLoginCancelled()) return;
  }
  accept();
}

// ---- page moves ----

void loginWindow::on_label_4_linkActivated(const QString &) {
  // Cleared first: the page is fitted to what it shows as it comes up (the placeholders).
  ui->lineEdit_8->clear();
  ui->lineEdit_3->clear();
  ui->lineEdit_4->clear();
  ui->lineEdit_5->clear();
  // Page 3 is the recovery request; pushButton_9 also leads here.
  ui->stackedWidget->setCurrentIndex(3);
}

void loginWindow::on_label_5_linkActivated(const QString &) { ui->stackedWidget->setCurrentIndex(1); }

// Going back to login empties the registration fields: both passwords and the account.
void loginWindow::on_label_9_linkActivated(const QString &) {
  ui->stackedWidget->setCurrentIndex(0);
  clearLineEdit();
}

// From activation, this returns to the registration form, whose fields are still filled.
void loginWindow::on_label_16_linkActivated(const QString &) { ui->stackedWidget->setCurrentIndex(1); }

void loginWindow::on_pushButton_8_clicked() { ui->stackedWidget->setCurrentIndex(0); }

void loginWindow::on_pushButton_9_clicked() { ui->stackedWidget->setCurrentIndex(3); }

void loginWindow::clearLineEdit() {
  ui->lineEdit_3->clear();
  ui->lineEdit_4->clear();
  ui->lineEdit_5->clear();
}

// ---- registration and activation ----

void loginWindow::on_pushButton_2_clicked() {
  // The checks run in order and stop at the first failing field; showTip returns void, so each
  // check can return it directly.
  const QString account = ui->lineEdit_4->text();
  const QString password = ui->lineEdit_5->text();
  const QString again = ui->lineEdit_3->text();
  if (account.isEmpty()) return showTip(ui->lineEdit_4, tr("User name can't be empty!"));
  if (password.isEmpty()) return showTip(ui->lineEdit_5, tr("Password can't be empty!"));
  if (again.isEmpty()) return showTip(ui->lineEdit_3, tr("Again password can't be empty!"));
  if (password != again) return showTip(ui->lineEdit_3, tr("The two passwords input do not match"));
  const int type = accountType(account);
  // The core code comes from configuration and falls back to the registration default.
  const QString coreCode = QString::fromStdString(orva::config_get(ORVA_CFG_APP_CORE_CODE, ORVA_REG_CORE_CODE_DEFAULT));
  auto *t = new COrvaUserReg_Multi_Thread(this);
  t->m_user = account.toUtf8();
  t->m_password = password.toUtf8();
  t->m_type = type;
  t->m_coreCode = coreCode.toUtf8();
  const int r = runCloudCallAndDelete(t, this);
  if (r != 0) {
    myMessageBox::warning(this, tr("Error"), camsData::getErrorCode(r), QMessageBox::Ok);
    return;
  }
  // The activation page takes its account from here, and the later login takes its password from
  // lineEdit_5 on the registration page.
  ui->lineEdit_6->setText(account);
  ui->stackedWidget->setCurrentIndex(2);
  ui->label_14->setText(type == 1 ? tr("Verification code was sent to your email")
                                  : tr("Verification code was sent to your phone"));
  startCountdown(true);
  myMessageBox::information(this, tr("Tip"), tr("Successful registration, please activate your account"),
                            QMessageBox::Ok);
}

// Re-send repeats the registration request with the registration page's current fields, without
// the emptiness checks, and then restarts whichever countdown kind ran last.
void loginWindow::on_pushButton_4_clicked() {
  const QString account = ui->lineEdit_4->text();
  const QString password = ui->lineEdit_5->text();
  const QString coreCode = QString::fromStdString(orva::config_get(ORVA_CFG_APP_CORE_CODE, ORVA_REG_CORE_CODE_DEFAULT));
  auto *t = new COrvaUserReg_Multi_Thread(this);
  t->m_user = account.toUtf8();
  t->m_password = password.toUtf8();
  t->m_type = accountType(account);
  t->m_coreCode = coreCode.toUtf8();
  const int r = runCloudCallAndDelete(t, this);
  if (r != 0) {
    myMessageBox::warning(this, tr("Error"), camsData::getErrorCode(r), QMessageBox::Ok);
    return;
  }
  startCountdown(m_registerCountdown);
}

// Activation checks the code first, then logs in with the activated account and the password still
// in the registration form.
void loginWindow::on_pushButton_3_clicked() {
  const QString account = ui->lineEdit_6->text();
  const QString code = ui->lineEdit_7->text();
  auto *t = new COrvaUserRegCheck_Multi_Thread(this);
  t->m_user = account.toUtf8();
  t->m_code = code.toUtf8();
  const int r = runCloudCallAndDelete(t, this);
  if (r != 0) {
    myMessageBox::warning(this, tr("Error"), camsData::getErrorCode(r), QMessageBox::Ok);
    return;
  }
  if (!m_data) return;
  QString error;
  // On success the account is saved as the last ID and synced at once, so the next start pre-fills
  // it.
  if (m_data->login(account, ui->lineEdit_5->text(), error, this)) {
    appSettings settings;
    settings.setValue(settingsKey::lastID, account);
    settings.sync();
    emit logined(true);
    accept();
    return;
  }
  emit logined(false);
  if (!m_data->lastLoginCancelled()) myMessageBox::warning(this, tr("Error"), error, QMessageBox::Ok);
}

// ---- password recovery ----

void loginWindow::onActionTriggered(QAction *action) {
  ui->lineEdit_8->clear();
  ui->lineEdit_8->setPlaceholderText(action && action->data().toBool() ? tr("Please enter your mobile phone number")
                                                                       : tr("Please enter your email"));
  ui->pushButton_5->setEnabled(true);
}

// The sent-to text depends on the '@' in what was typed, not on which recovery mode is checked.
void loginWindow::on_pushButton_5_clicked() {
  const QString account = ui->lineEdit_8->text();
  if (account.isEmpty()) return showTip(ui->lineEdit_8, tr("User info can't empty !"));
  auto *t = new COrvaUserForgetPwd_Multi_Thread(this);
  t->m_user = account.toUtf8();
  const int r = runCloudCallAndDelete(t, this);
  if (r != 0) {
    myMessageBox::warning(this, tr("Error"), camsData::getErrorCode(r), QMessageBox::Ok);
    return;
  }
  ui->label_11->setText(account.contains(QLatin1Char('@'))
                            ? tr("Verification code has been sent to the email %1").arg(account)
                            : tr("Verification code has been sent to the phone %1").arg(account));
  ui->stackedWidget->setCurrentIndex(4);
  startCountdown(false);
}

// This re-sends to the address still in lineEdit_8. A failure shows only the raw code number
// rather than the camsData error text.
void loginWindow::on_pushButton_7_clicked() {
  auto *t = new COrvaUserForgetPwd_Multi_Thread(this);
  t->m_user = ui->lineEdit_8->text().toUtf8();
  const int r = runCloudCallAndDelete(t, this);
  if (r != 0) {
    QMessageBox::warning(this, tr("Error"), tr("Error(%1)").arg(r), QMessageBox::Ok);
    return;
  }
  startCountdown(false);
}

// The checks run in this order: password, repetition, match, then code, so an empty code is
// reported only once the passwords agree.
void loginWindow::on_pushButton_6_clicked() {
  const QString account = ui->lineEdit_8->text();
  const QString code = ui->lineEdit_11->text();
  const QString password = ui->lineEdit_9->text();
  const QString again = ui->lineEdit_10->text();
  if (password.isEmpty()) return showTip(ui->lineEdit_9, tr("Password cannot be empty, please check!"));
  if (again.isEmpty()) return showTip(ui->lineEdit_10, tr("Again password cannot be empty, please check!"));
  if (password != again) return showTip(ui->lineEdit_10, tr("Two password is not consistent, please check!"));
  if (code.isEmpty()) return showTip(ui->lineEdit_11, tr("Check code cannot be empty, please check!"));
  auto *t = new COrvaUserForgetPwdCheck_Multi_Thread(this);
  t->m_user = account.toUtf8();
  t->m_code = code.toUtf8();
  t->m_password = password.toUtf8();
  const int r = runCloudCallAndDelete(t, this);
  if (r != 0) {
    myMessageBox::warning(this, tr("Error"), camsData::getErrorCode(r), QMessageBox::Ok);
    return;
  }
  // The login page returns only when the box is closed with Ok.
  if (QMessageBox::information(this, tr("Tip"), tr("The password has been successfully modified!"), QMessageBox::Ok) ==
      QMessageBox::Ok)
    ui->stackedWidget->setCurrentIndex(0);
}

// ---- countdown ----

void loginWindow::startCountdown(bool registerCountdown) {
  // A countdown can be running for one page while the other page starts its own. When the kind
  // differs, the old page's control is restored first. For example, a registration countdown at 30
  // interrupted by recovery shows and enables pushButton_4 and clears label_15.
  if (m_timerId) {
    killTimer(m_timerId);
    m_timerId = 0;
    // A countdown taken over by the other page gives its button back.
    if (m_registerCountdown != registerCountdown) {
      if (m_registerCountdown) {
        ui->pushButton_4->setEnabled(true);
        ui->pushButton_4->show();
        ui->label_15->clear();
      } else {
        ui->pushButton_7->setEnabled(true);
        ui->pushButton_7->setText(tr("Re send"));
      }
    }
  }
  // 60 ticks at countdownTickMs each, then the re-send control comes back.
  m_countdown = 60;
  m_registerCountdown = registerCountdown;
  if (registerCountdown) {
    ui->pushButton_4->setEnabled(false);
    ui->pushButton_4->hide();
  } else {
    ui->pushButton_7->setEnabled(false);
  }
  m_timerId = startTimer(orva::app::countdownTickMs(), Qt::CoarseTimer);
}

// Restarts the countdown without changing m_registerCountdown, so the ticks keep updating
// whichever page's text was selected last.
void loginWindow::mstartTimer() {
  m_countdown = 60;
  ui->pushButton_4->setEnabled(false);
  ui->pushButton_4->hide();
  if (m_timerId) killTimer(m_timerId);
  m_timerId = startTimer(orva::app::countdownTickMs(), Qt::CoarseTimer);
}

// Like mstartTimer, this leaves m_registerCountdown as it was.
void loginWindow::findPwdTimer() {
  m_countdown = 60;
  ui->pushButton_7->setEnabled(false);
  if (m_timerId) killTimer(m_timerId);
  m_timerId = startTimer(orva::app::countdownTickMs(), Qt::CoarseTimer);
}

void loginWindow::timerEvent(QTimerEvent *event) {
  // Timers that the dialog did not start here go to the base class.
  if (event->timerId() != m_timerId) {
    QDialog::timerEvent(event);
    return;
  }
  stepCountdown();
}

void loginWindow::stepCountdown() {
  // A tick with no running countdown, as when tests call it by hand, changes nothing.
  if (!m_timerId) return;
  --m_countdown;
  // Starting from 60, the sixtieth tick reaches 0: the control is given back, the timer stops, and
  // the text is cleared or reset to "Re send".
  if (m_countdown <= 0) {
    if (m_registerCountdown) {
      ui->pushButton_4->setEnabled(true);
      ui->pushButton_4->show();
    } else {
      ui->pushButton_7->setEnabled(true);
    }
    killTimer(m_timerId);
    m_timerId = 0;
  }
  if (m_registerCountdown)
    updateTimerText();
  else
    findPwdUpdateTimerText();
}

void loginWindow::updateTimerText() {
  if (m_countdown <= 0)
    ui->label_15->clear();
  else
    ui->label_15->setText(tr("Send again after %1 seconds").arg(m_countdown));
}

void loginWindow::findPwdUpdateTimerText() {
  if (m_countdown <= 0)
    ui->pushButton_7->setText(tr("Re send"));
  else
    ui->pushButton_7->setText(tr("Send again after %1 seconds").arg(m_countdown));
}

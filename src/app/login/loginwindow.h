// The account window: a frameless 320 x 370 box whose pages are login, registration,
// activation and the two password-recovery steps. Run modally at start-up (accepted:
// account login or "Local login"; rejected: the program ends) or shown as a page of the
// main window.
//
// Remembered accounts come from the settings store; a remembered password comes from the
// desktop keychain and only for an account that asked for it. Every cloud call runs on a
// worker behind the busy overlay; texts go to the cloud as UTF-8.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QStringList>

class QAction;
class QActionGroup;
class camsData;
namespace Ui {
class loginWindow;
}

class loginWindow : public QDialog {
  Q_OBJECT
 public:
  loginWindow(camsData *data, QWidget *parent);
  ~loginWindow() override;

  Ui::loginWindow *form() const { return ui; }
  int countdown() const { return m_countdown; }
  bool countdownRunning() const { return m_timerId != 0; }
  // One second of the running countdown, what its timer does each tick (tests step it by
  // hand, so that every text it shows can be read); nothing when none runs.
  Q_INVOKABLE void stepCountdown();
  const QStringList &accounts() const { return m_accounts; }
  // 1 for an account with "@" (e-mail), 2 for any other (phone).
  static int accountType(const QString &account);

 signals:
  void logined(bool ok);
  void findkey();

 private slots:
  void on_pushButton_clicked();
  void on_pushButton_2_clicked();
  void on_pushButton_3_clicked();
  void on_pushButton_4_clicked();
  void on_pushButton_5_clicked();
  void on_pushButton_6_clicked();
  void on_pushButton_7_clicked();
  void on_pushButton_8_clicked();
  void on_pushButton_9_clicked();
  void on_label_4_linkActivated(const QString &link);
  void on_label_5_linkActivated(const QString &link);
  void on_label_9_linkActivated(const QString &link);
  void on_label_16_linkActivated(const QString &link);
  void on_label_6_linkActivated(const QString &link);
  void on_lineEdit_textChanged(const QString &text);
  void on_lineEdit_2_returnPressed();
  void mstartTimer();
  void closeLogWin();
  void minLogWin();
  // The close and minimise buttons light up together under the pointer.
  bool eventFilter(QObject *watched, QEvent *event) override;
  void findPwdTimer();
  void onActionTriggered(QAction *action);

 protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void changeEvent(QEvent *event) override;
  void timerEvent(QTimerEvent *event) override;

 private:
  void DrawRoundWin();
  void resizeEvent(QResizeEvent *event) override;
  void ctrlShowSet(bool hover);
  void updateTimerText();
  void findPwdUpdateTimerText();
  void clearLineEdit();
  void startCountdown(bool registerCountdown);
  void setLinkTexts();
  void showAvatar(const QString &path, int margin);
  void applyPasswordRule(const QString &account);
  static QString linkText(const QString &href, const QString &text, int pt);
  static void showTip(QWidget *at, const QString &text);

  QPoint m_windowPos, m_mousePos, m_dragOffset;  // where a drag began, and their difference
  int m_timerId = 0;
  int m_countdown = 0;
  Ui::loginWindow *ui;
  camsData *m_data;
  bool m_avatarShown = false;
  bool m_registerCountdown = false;
  QActionGroup *m_modeGroup;
  QAction *m_mailAction;
  QAction *m_phoneAction;
  bool m_dragging = false;
  QStringList m_accounts;
  // Bumped by every typed account, so a late keychain answer for another account is dropped.
  int m_accountSerial = 0;
};

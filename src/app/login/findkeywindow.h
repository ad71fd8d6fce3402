// The password recovery page of the main window: ask for a code by e-mail or phone, then
// set a new password with it. Both cloud calls run on workers behind the busy overlay.
#pragma once

#include <QFrame>

class QAction;
class QActionGroup;
namespace Ui {
class findkeyWindow;
}

class findkeyWindow : public QFrame {
  Q_OBJECT
 public:
  explicit findkeyWindow(QWidget *parent);
  ~findkeyWindow() override;

  void setMode(bool phone);
  Ui::findkeyWindow *form() const { return ui; }
  int countdown() const { return m_countdown; }

 signals:
  void finished();

 private slots:
  void on_pushButton_clicked();
  void on_pushButton_3_clicked();
  void on_pushButton_4_clicked();
  void on_pushButton_5_clicked();
  void onActionTriggered(QAction *action);

 protected:
  void timerEvent(QTimerEvent *event) override;

 private:
  // Asks the cloud for a recovery code for the account (a message box on failure).
  bool requestCode(const QString &account);
  void codeSent(const QString &account);

  Ui::findkeyWindow *ui;
  int m_timerId = 0;
  int m_countdown = 0;
  QActionGroup *m_group;
  QAction *m_mail;
  QAction *m_phone;
};

// The user centre's account page ("Center"): the round avatar (a click uploads a new one),
// the nickname with its pen, the password change and "Login out", which ends the program
// with status 6 after signing out at the cloud. Every cloud call runs on a worker behind
// the busy overlay. GUI thread only.
#pragma once

#include <QPixmap>
#include <QWidget>

#include "core/startup/apprestart.h"

class camsData;

namespace Ui {
class AccountCFg;
}

class AccountCFg : public QWidget {
  Q_OBJECT
 public:
  explicit AccountCFg(QWidget *parent);
  ~AccountCFg() override;

  Ui::AccountCFg *form() const { return ui; }
  bool isLoaded() const { return m_loaded; }
  // The round 160 x 160 avatar with its grey rim, from a picture of any size.
  static QPixmap roundAvatar(const QPixmap &picture);
  // The exit status of "Login out".
  static constexpr int kLogoutStatus = orva::app::kLogoutStatus;
  // Avatar files above this size are refused before anything is sent.
  static qint64 maxAvatarBytes() { return 8 * 1024 * 1024; }

  void loadData();

 protected:
  void showEvent(QShowEvent *event) override;

 private slots:
  void unDateImage();
  void on_pushButton_clicked();
  void on_toolButton_2_clicked();
  void on_toolButton_clicked();
  void on_pushButton_2_clicked();

 public:
  // The avatar upload of a chosen file (what on_toolButton_clicked does after the file
  // dialog); true when the cloud took it.
  bool uploadAvatar(const QString &path);

 private:
  Ui::AccountCFg *ui;
  bool m_loaded = false;
  camsData *m_data;
};

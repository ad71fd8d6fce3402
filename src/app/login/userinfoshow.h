// Another account's public profile: avatar, signature, nickname and user name. The profile
// is read on a worker behind the busy overlay once the dialog shows; the avatar comes
// through the session hub's web requests.
#pragma once

#include <QNetworkReply>

#include "core/kit/mybasedialog.h"

namespace Ui {
class UserInfoShow;
}

class UserInfoShow : public myBaseDialog {
  Q_OBJECT
 public:
  UserInfoShow(QString userName, QWidget *parent);
  ~UserInfoShow() override;

  Ui::UserInfoShow *form() const { return ui; }
  // Reads the profile and starts the avatar download (run once the dialog shows).
  void loadData();
  bool avatarShown() const { return m_avatarShown; }

 private slots:
  void onReplyFinished();
  void onError(QNetworkReply::NetworkError code);

 private:
  Ui::UserInfoShow *ui;
  QString m_userName;
  bool m_avatarShown = false;
};

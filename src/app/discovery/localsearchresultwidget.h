// One device found by the LAN search, as a card: id, online and added state (the owner's
// name partly hidden when another account holds it), product code, maker and the add
// button of a device nobody has bound. The owners fill it and match cloud answers to cards
// by id; every text here is shown as plain text.
#pragma once

#include <QFrame>
#include <QNetworkReply>
#include <QString>

namespace Ui {
class localSearchResultWidget;
}

class localSearchResultWidget : public QFrame {
  Q_OBJECT
 public:
  localSearchResultWidget(const QString &deviceId, QWidget *parent);
  ~localSearchResultWidget() override;

  // online, is_added and owner_name of a state record.
  void setMoreInfo(int online, int added, const QString &owner);
  // product_code and fac_name of a product record.
  void setCodeAndFactory(const QString &code, const QString &factory);
  // Marks the card as added from it.
  void SetAddButCtrl();
  // Loads a device picture (https only, through camsData::requestUrl).
  void updatePic(const QString &url);

  // The owner's name as the card shows it for a device bound to another account.
  static QString maskOwner(const QString &owner);
  // Whether an owner name has the e-mail form of the masking (linear in its length).
  static bool hasMailForm(const QString &owner);

  const QString m_deviceId;
  QString m_picUrl;
  bool m_online = false;

  Ui::localSearchResultWidget *form() const { return ui; }

 signals:
  void needAdd();

 private slots:
  void onPicReadyRead();
  void onThreadFinished();
  void onPicError(QNetworkReply::NetworkError);
  void on_pushButton_clicked();

 private:
  Ui::localSearchResultWidget *ui;
};

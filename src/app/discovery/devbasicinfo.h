// The "Device Info" dialog of a device that is not the account's own (shared, public,
// collected, LAN, or named in a sharing message): the texts its caller hands in, the owner
// masked for strangers, and the product and maker details with the maker's logo from the
// cloud. Nothing in it can be edited; it opens no device session.
#pragma once

#include <QNetworkReply>

#include "core/kit/mybasedialog.h"

class productInfoLoader;

namespace Ui {
class DevBasicInfo;
}

class DevBasicInfo : public myBaseDialog {
  Q_OBJECT
 public:
  // source: "DevList" or "MsgInfo"; getType: the device's list kind, -1 from a message.
  DevBasicInfo(QString deviceId, QString likeName, QString ownerName, QString source, int getType, QWidget *parent);
  ~DevBasicInfo() override;

  void UserNameDeal(QString name);

  Ui::DevBasicInfo *form() const { return ui; }
  // For tests: product look-ups finished, and whether a logo arrived.
  int productResults() const;
  bool logoShown() const;

 protected:
  void showEvent(QShowEvent *event) override;

 private slots:
  void loadData();
  void onThreadFinished();
  void onReplyFinished();
  void onError(QNetworkReply::NetworkError code);

 private:
  Ui::DevBasicInfo *ui;
  QString m_deviceId, m_likeName, m_ownerName, m_source;
  int m_getType;
  productInfoLoader *m_products;
};

// The "Device Info" dialog of one of the account's own devices: basic information from the
// device object, the memory card's capacity and free space, and the product and maker
// details with the maker's logo from the cloud. Nothing in it can be edited. The card's
// sizes are read over the device's session on a getBaseInfoThread: the dialog opens at
// once and fills them in when the device answers.
#pragma once

#include <QPointer>

#include <QNetworkReply>

#include "core/kit/mybasedialog.h"

class getBaseInfoThread;
class orvaDevice;
class productInfoLoader;

namespace Ui {
class showDeviceStateDialog;
}

class showDeviceStateDialog : public myBaseDialog {
  Q_OBJECT
 public:
  // The caller keeps the device alive while the dialog runs.
  showDeviceStateDialog(orvaDevice *device, QWidget *parent);
  ~showDeviceStateDialog() override;

  // A byte count as the dialog shows it: two decimals and B, KB, MB or GB.
  static QString StrSize(unsigned long long bytes);
  // Shows a card's capacity and free space.
  void setStorage(unsigned long long size, unsigned long long free);
  // For tests: the base-information read has ended (or none was started).
  bool storageDone() const { return m_storageDone; }

  Ui::showDeviceStateDialog *form() const { return ui; }
  int productResults() const;
  bool logoShown() const;

 protected:
  void paintEvent(QPaintEvent *event) override;

 private slots:
  void onThreadFinished();
  void onReplyFinished();
  void onError(QNetworkReply::NetworkError code);
  void onBaseInfoFinished();

 private:
  void showStorage(int result, unsigned long long size, unsigned long long free);

  Ui::showDeviceStateDialog *ui;
  orvaDevice *m_device;
  productInfoLoader *m_products;
  QPointer<getBaseInfoThread> m_baseInfo;  // while it runs; GUI thread
  bool m_storageDone = false;
};

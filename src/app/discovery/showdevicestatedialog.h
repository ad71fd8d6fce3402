// The "Device Info" dialog of one of the account's own devices: basic information from the
// device object, the memory card's capacity and free space, and the product and maker
// details with the maker's logo from the cloud. Nothing in it can be edited.
#pragma once

#include "core/kit/mybasedialog.h"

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

  Ui::showDeviceStateDialog *form() const { return ui; }
  int productResults() const;
  bool logoShown() const;

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  Ui::showDeviceStateDialog *ui;
  orvaDevice *m_device;
  productInfoLoader *m_products;
};

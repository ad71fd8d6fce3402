// The state of one of the account's own devices.
//
// STAND-IN until device discovery lands (which also reads the device's storage and product
// details): the device's name, id, serial number, channels and online state as the device
// object holds them. The discovery module replaces this file keeping the class name and
// constructor.
#pragma once

#include "core/kit/mybasedialog.h"

class orvaDevice;

class showDeviceStateDialog : public myBaseDialog {
  Q_OBJECT
public:
  showDeviceStateDialog(orvaDevice *device, QWidget *parent);
};

// The "Device settings" dialog of one connected device.
//
// STAND-IN until the device settings land: a framed modal dialog with the device's name
// and id. The device settings replace this file keeping the class name and constructor.
#pragma once

#include "core/kit/mybasedialog.h"

class orvaDevice;

class configDeviceDialog2 : public myBaseDialog {
  Q_OBJECT
public:
  configDeviceDialog2(orvaDevice *device, QWidget *parent);
};

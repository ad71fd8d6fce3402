// The "Device Info" dialog of a device that is not the account's own.
//
// STAND-IN until device discovery lands: the id, name and owner it was given (`source` and
// `getType` are kept for the real dialog). The discovery module replaces this file keeping
// the class name and constructor.
#pragma once

#include "core/kit/mybasedialog.h"

class DevBasicInfo : public myBaseDialog {
  Q_OBJECT
public:
  DevBasicInfo(QString deviceId, QString likeName, QString ownerName, QString source, int getType, QWidget *parent);
};

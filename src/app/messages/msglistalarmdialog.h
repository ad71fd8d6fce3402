// The alarm messages of one device.
//
// STAND-IN until the message centre lands: a framed modal dialog naming the device. The
// message centre replaces this file keeping the class name and constructor.
#pragma once

#include "core/kit/mybasedialog.h"

class orvaDevice;

class MsgList_alarm_Dialog : public myBaseDialog {
  Q_OBJECT
public:
  MsgList_alarm_Dialog(orvaDevice *device, QWidget *parent);
};

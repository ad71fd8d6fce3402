// The on-screen display editor of one device.
//
// STAND-IN until the OSD editor lands: a framed modal dialog with its title. The OSD editor
// replaces this file keeping the class name and constructor.
#pragma once

#include "core/kit/mybasedialog.h"

class orvaDevice;

class setosddlg : public myBaseDialog {
  Q_OBJECT
public:
  // The caller holds a use of the device while the dialog runs (exec()).
  setosddlg(orvaDevice *device, QWidget *parent);

private:
  orvaDevice *m_device;
};

// The SD-card recording plan editor of one device.
//
// STAND-IN until the plan editor lands: a framed modal dialog with its title. The plan editor
// replaces this file keeping the class name and constructor.
#pragma once

#include "core/kit/mybasedialog.h"

class orvaDevice;

class setRecordPlanDialog : public myBaseDialog {
  Q_OBJECT
public:
  // The caller holds a use of the device while the dialog runs (exec()).
  setRecordPlanDialog(orvaDevice *device, QWidget *parent);

private:
  orvaDevice *m_device;
};

// The "Parameter setting" page of the device settings dialog.
//
// STAND-IN until the parameter page lands: an empty page. The parameter page replaces this
// file keeping the class name and constructor.
#pragma once

#include <QWidget>

class orvaDevice;

class someSettingCFG : public QWidget {
  Q_OBJECT
public:
  // The hosting dialog holds a use of the device for the page's whole life.
  someSettingCFG(orvaDevice *device, QWidget *parent);

private:
  orvaDevice *m_device;
};

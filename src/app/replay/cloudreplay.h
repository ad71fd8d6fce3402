// The cloud replay of one device and one day.
//
// STAND-IN until recorded playback lands: a framed modal dialog naming the device and the
// day. Recorded playback replaces this file keeping the class name and constructor.
#pragma once

#include <QDate>

#include "core/kit/mybasedialog.h"

class orvaDevice;

class cloudReplay : public myBaseDialog {
  Q_OBJECT
public:
  cloudReplay(orvaDevice *device, const QDate &day, QWidget *parent);
};

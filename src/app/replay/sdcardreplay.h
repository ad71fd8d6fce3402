// The SD-card replay of one device and one day.
//
// STAND-IN until recorded playback lands: a framed modal dialog naming the device and the
// day. Recorded playback replaces this file keeping the class name, constructor and
// stopPartPlay().
#pragma once

#include <QDate>

#include "core/kit/mybasedialog.h"

class orvaDevice;

class SDCardReplay : public myBaseDialog {
  Q_OBJECT
public:
  SDCardReplay(orvaDevice *device, const QDate &day, QWidget *parent);
  // Stops whatever the dialog still plays (nothing in the stand-in).
  void stopPartPlay() {}
};

// The one-call workers of the OSD editors, waited for with runSettingsCallAndDelete
// (settings/settingsthreads.h). Each keeps its record in its own field, so a wait that ends
// early leaves nothing of the caller's behind; the handle is counted from construction to
// destruction (deviceCallThread, whose destructor waits).
#pragma once

#include "core/hub/devicethreads.h"

// "GetOsd": m_osd holds the device's display when result is 0.
class COrvaGetOsd_Multi_Thread : public deviceCallThread {
 public:
  using deviceCallThread::deviceCallThread;
  int m_channel = 0;
  orva_getosd_rsp m_osd{};

 protected:
  int call() override;
};

// "SetOsd" of the whole record.
class COrvaSetOsd_Multi_Thread : public deviceCallThread {
 public:
  using deviceCallThread::deviceCallThread;
  int m_channel = 0;
  orva_getosd_rsp m_osd{};

 protected:
  int call() override;
};

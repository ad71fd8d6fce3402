// One read of a device's base information (memory-card capacity and free space among it)
// over its session, off the GUI thread. Created and deleted on the GUI thread; it counts
// the handle from construction to destruction (deviceCallThread, whose destructor waits).
// result and m_info are written by the call and read only after finished().
#pragma once

#include "core/hub/devicethreads.h"
#include "orva/video.h"

class getBaseInfoThread : public deviceCallThread {
 public:
  getBaseInfoThread(orvavideo *handle, QObject *parent);
  orva_getbaseinfo_rsp m_info{};

 protected:
  int call() override;
};

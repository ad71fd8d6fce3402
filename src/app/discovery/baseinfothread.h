// One read of a device's base information (memory-card capacity and free space among it)
// over its session, off the GUI thread. Created and deleted on the GUI thread; the creator
// registers the handle with globalData::appendLock right after building it and the
// destructor (deviceCallThread) waits and lets the handle go. m_result and m_info are
// written by run() and read only after finished().
#pragma once

#include "device/devicethreads.h"
#include "orva/video.h"

class getBaseInfoThread : public deviceCallThread {
public:
  getBaseInfoThread(orvavideo *handle, QObject *parent);
  orva_getbaseinfo_rsp m_info{};

protected:
  void run() override;
};

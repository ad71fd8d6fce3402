#include "device/recordchannel.h"

#include "device/orvadevice.h"

int recordChannelFor(orvaDevice *device) {
  if (!device) return 1;
  const int type = device->m_deviceType;
  const bool recorder = (type >= 2 && type <= 7) || type == 100;
  return recorder ? 0 : 1;
}

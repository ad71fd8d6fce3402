#include "device/recordchannel.h"

#include "device/orvadevice.h"
#include "orva/protocol_constants.h"

int recordChannelFor(const orvaDevice *device) {
  if (!device) return 1;
  switch (device->m_deviceType) {
  case ORVA_DEVTYPE_NVR:
    return 1;  // the recorder's first channel
  default:
    return 1;  // a camera's one channel
  }
}

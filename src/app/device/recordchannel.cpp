/*
 * Recorders get record channel 0; other devices and a null device get 1.
 */
#include "device/recordchannel.h"

#include "device/devicekind.h"
#include "device/orvadevice.h"

int recordChannelFor(orvaDevice *device) {
  if (!device) return 1;
  return deviceKindOf(device->m_deviceType).recorder() ? 0 : 1;
}

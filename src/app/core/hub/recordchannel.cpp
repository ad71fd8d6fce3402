/*
 * Picks the recording channel: 0 when the device's kind is a recorder, otherwise 1.
 */
#include "core/hub/recordchannel.h"

#include "core/hub/devicekind.h"
#include "core/hub/orvadevice.h"

int recordChannelFor(orvaDevice *device) {
  if (!device) return 1;
  return deviceKindOf(device->m_deviceType).recorder() ? 0 : 1;
}

// The surface's one use of the device object: the facts a stream of it needs.
#include "device/orvadevice.h"
#include "live/decodewidget.h"

decodeWidget::streamInfo decodeWidget::streamOf(orvaDevice *device) {
  streamInfo info;
  info.deviceId = device->deviceId();
  info.deviceName = device->likeName().isEmpty() ? device->deviceId() : device->likeName();
  info.channelNum = qMax(1, device->channelNum());
  // The device object gives neither its type nor its session yet: a single-stream layout,
  // and no channel commands or talk until it does.
  info.deviceType = 0;
  info.handle = nullptr;
  return info;
}

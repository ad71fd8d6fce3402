// The surface's one use of the device object: the facts a stream of it needs.
#include "core/hub/orvadevice.h"
#include "core/media/decodewidget.h"

decodeWidget::streamInfo decodeWidget::streamOf(orvaDevice *device) {
  streamInfo info;
  info.deviceId = device->m_devID;
  info.deviceName = device->m_likeName.isEmpty() ? device->m_devID : device->m_likeName;
  info.channelNum = qMax(1, device->m_channelNum);
  info.deviceType = device->m_deviceType;
  info.handle = device->m_handle;
  return info;
}

/*
 * Maps a device type number to its deviceKind. Types 2 to 7 set the layout, the pan-tilt and
 * LAN-recorder flags follow from the type, and the channel list and start channel follow from the
 * layout.
 */
#include "core/hub/devicekind.h"

#include "orva/protocol_constants.h"

deviceKind deviceKindOf(int type) {
  deviceKind k;
  if (type >= 2 && type <= 7) {
    // The lowest bit tells the two models of one kind apart.
    switch (type & ~1) {
      case 2: k.layout = deviceLayout::channelGrid; break;
      case 4: k.layout = deviceLayout::oneChannel; break;
      default: k.layout = deviceLayout::fourStreams; break;
    }
  }
  k.panTilt = type == 1;
  k.lanRecorder = type == ORVA_DEVTYPE_NVR;
  if (k.layout == deviceLayout::oneChannel)
    k.channels = {1};
  else if (k.hasChannels())
    k.channels = {1, 2, 3, 4};
  // Type 3 gives 3 & ~1 = 2, channelGrid, channels 1 to 4 and start channel 0. Type 100 stays
  // camera with start channel 1.
  k.startChannel = k.hasChannels() ? 0 : 1;
  return k;
}

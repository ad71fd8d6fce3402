// The channel a device's SD-card recordings are addressed on: the list, play and stop of its
// recordings all use this one number.
#pragma once

class orvaDevice;

// A camera (and anything that is not a recorder) records on channel 1. A recorder (device
// types 2 to 7 of the account's lists, 100 when found on the LAN) takes channel 0: the
// channel its session has selected, as for its live video. A null device gives 1.
// Any thread; reads the device type only.
int recordChannelFor(orvaDevice *device);

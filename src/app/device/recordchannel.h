// The channel a device's recording commands address: its SD-card record list, playback
// and stop, and its recording plans. One rule per device type, so a list, a playback and
// its stop, or a plan read and the write that follows, always name the same channel.
#pragma once

class orvaDevice;

// Cameras (type 1 and the others with one picture): 1, their only channel (they take 0 as
// the same channel, so 1 is the form both kinds of device understand). Recorders (type
// 100): 1, the first of the channels they number from 1 (0 names no channel there).
// A null device: 1. Any thread (reads the device type only).
int recordChannelFor(const orvaDevice *device);

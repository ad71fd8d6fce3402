// What a device's type number means to the live view, the replays and the recording
// channel: one table, read everywhere a type is looked at.
//
// The account's lists give types 0 to 7: 1 takes pan and tilt; 2 and 3 send one picture
// made of a list of channels (channel list 1, 2, 3, 4); 4 and 5 send one channel at a time
// (list {1}); 6 and 7 send four streams at once, each under its own channel number (list
// 1, 2, 3, 4, one decoder per stream). Any other number is played as a camera: no channel
// selection, the start command on channel 1. A LAN search knows only "camera" (1) and
// "recorder" (100); a recorder found on the LAN is played as a camera (its channel 1),
// while its recordings are addressed as a recorder's.
#pragma once

#include <QList>
#include <cstdint>

enum class deviceLayout {
  camera,       // one picture, no channels to choose (also a LAN recorder, 100)
  channelGrid,  // one picture of the listed channels (types 2, 3)
  oneChannel,   // one channel at a time (types 4, 5)
  fourStreams,  // one stream per listed channel (types 6, 7)
};

struct deviceKind {
  deviceLayout layout = deviceLayout::camera;
  bool panTilt = false;       // pan and tilt by the tile's pointer zones (type 1)
  bool lanRecorder = false;   // type 100: a recorder found on the LAN
  QList<int> channels;        // the channel list a stream starts with; empty for a camera
  uint32_t startChannel = 1;  // the start command's channel: 0 once channels were chosen

  // Channels to choose in the live view (the channel picker): types 2 to 7.
  bool hasChannels() const { return layout != deviceLayout::camera; }
  // A recorder (types 2 to 7, and 100): its recordings are addressed on channel 0.
  bool recorder() const { return hasChannels() || lanRecorder; }
  // Sound, talk, snapshot and recording belong to one channel shown full, not to the grid.
  bool gridOfChannels() const { return layout == deviceLayout::channelGrid || layout == deviceLayout::fourStreams; }
};

deviceKind deviceKindOf(int deviceType);

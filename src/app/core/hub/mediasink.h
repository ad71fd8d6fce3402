// What a device's media pumps feed (the frame pump in core/hub/devicethreads.h, the audio
// pump in core/hub/getaudiothread.h): the video surface, known to the device model only by
// this face. The surface (decodeWidget) says which of its threads calls what.
#pragma once

#include <QByteArray>

#include "orva/video.h"

class QObject;

class mediaSink {
 public:
  // One compressed video frame (frame pump thread); the frame stays the caller's.
  virtual void receiceData(orva_av_data *frame, int channel) = 0;
  // One sound frame for the recording (audio pump thread).
  virtual void receiveAudio(orva_av_data *frame) = 0;
  // Whether decoded sound is wanted now (audio pump thread).
  virtual bool isPlaySound() const = 0;
  virtual bool isTalkActive() const = 0;
  // Decoded sound (GUI thread), queued to the sink's object: sound for a sink that went
  // meanwhile is dropped.
  virtual void dealData(QByteArray pcm) = 0;
  virtual QObject *sinkObject() = 0;

 protected:
  ~mediaSink() = default;
};

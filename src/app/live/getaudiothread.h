// The audio pump of a live tile: polls the device session's sound frames and hands them
// to the surface until stopped.
//
// STAND-IN until the live view lands (which decodes and plays the sound): same
// constructor, setStop and run; created and deleted by orvaDevice::startAudio /
// stopReadAudioData on the GUI thread. The destructor waits for the run to end.
#pragma once

#include <QThread>
#include <atomic>

#include "orva/video.h"

class decodeWidget;
class orvaDevice;

class getAudioThread : public QThread {
  Q_OBJECT
public:
  getAudioThread(orvavideo *handle, orvaDevice *device, decodeWidget *surface, QObject *parent);
  ~getAudioThread() override;
  void setStop(bool stop) { m_stop.store(stop); }

protected:
  void run() override;

private:
  orvavideo *m_handle;
  orvaDevice *m_device;
  decodeWidget *m_widget;
  std::atomic<bool> m_stop{false};
};

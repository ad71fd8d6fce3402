// The audio pump of a live view: polls the device session's sound frames, hands each to
// the surface's recording and, while the surface plays sound and nobody talks on it,
// decodes it by its codec id and sends the samples to the surface on the GUI thread.
//
// Created, stopped (setStop + wait) and deleted by orvaDevice on the GUI thread; run()
// on its own thread. The destructor stops and waits.
#pragma once

#include <QByteArray>
#include <QThread>
#include <atomic>

#include "orva/media/audio_codec.h"
#include "orva/video.h"

class mediaSink;
class orvaDevice;

// Device sound frames to 16-bit PCM by the frame's codec id (A-law, mu-law, PCM, IMA
// ADPCM, G.726); the output is sized from the input. One object per stream: the stateful
// codecs keep their state between frames and start afresh when the codec changes.
class deviceAudioDecoder {
 public:
  deviceAudioDecoder() = default;
  ~deviceAudioDecoder();
  deviceAudioDecoder(const deviceAudioDecoder &) = delete;
  deviceAudioDecoder &operator=(const deviceAudioDecoder &) = delete;

  // The samples of one frame; empty for an empty frame or a codec without a decoder
  // (unsupported() then tells which).
  QByteArray decode(int codec, const uint8_t *data, int len);
  int unsupported() const { return m_unsupported; }

 private:
  audioCodecCtx m_ctx{0, nullptr};
  bool m_open = false;
  int m_unsupported = 0;  // the last codec id without a decoder, 0 when none
};

class getAudioThread : public QThread {
  Q_OBJECT
 public:
  getAudioThread(orvavideo *handle, orvaDevice *device, mediaSink *surface, QObject *parent);
  ~getAudioThread() override;
  // true: ends the thread within one poll (at most 10 ms plus one frame). Any thread.
  void setStop(bool stop) { m_stop.store(stop); }
  quint64 frames() const { return m_frames.load(); }
  mediaSink *surface() const { return m_widget; }

 signals:
  // Decoded samples (8000 Hz mono 16-bit), queued to the surface's dealData.
  void receiveData(QByteArray pcm);

 protected:
  void run() override;

 private:
  orvaDevice *m_device;
  orvavideo *m_handle;
  mediaSink *m_widget;
  std::atomic<bool> m_stop{false};
  std::atomic<quint64> m_frames{0};
};

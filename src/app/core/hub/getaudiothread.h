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

// A second sound player that nothing creates: a thread whose event loop owns one
// orvaneAudioPlayer, made in run(); receiveData hands the player a frame's payload with a
// copy of the frame record, and the player does nothing with them. The destructor ends the
// loop and waits.
class orvaneAudioPlayer : public QObject {
  Q_OBJECT
 public:
  orvaneAudioPlayer(void *handle, QObject *parent);

 public slots:
  void inputData(QByteArray data, QByteArray ba);

 private:
  void *m_handle;
};

class orvaAudioThread : public QThread {
  Q_OBJECT
 public:
  orvaAudioThread(void *handle, QObject *parent);
  ~orvaAudioThread() override;
  // Any thread: the payload and a copy of the record go to the player's thread.
  void receiveData(const QByteArray &payload, const orva_av_data *frame);

 signals:
  void sendData(QByteArray data, QByteArray ba);

 protected:
  void run() override;

 private:
  void *m_handle;
};

// The talk sender: captured samples reach it from the GUI thread (sendData); on its own
// thread it encodes them as G.711 A-law and writes them to the device session as talk
// packets (data type 1, codec 101, channel 1, key 0, wall-clock milliseconds).
//
// Lives exactly as long as one talk: made and deleted by decodeWidget on the GUI thread;
// the destructor ends the thread after the block being sent and waits, so nothing is sent
// after it.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QThread>
#include <atomic>

#include "orva/media/audio_codec.h"
#include "orva/video.h"

// Encodes and sends; used on the sender thread only.
class sendAudioObj : public QObject {
  Q_OBJECT
 public:
  sendAudioObj(orvavideo *handle, QObject *parent);
  ~sendAudioObj() override;

  // Talk packets carry at most this many A-law bytes (half a second); a longer capture
  // block goes out as several packets.
  static constexpr int MaxPacketBytes = 4096;

  quint64 packets() const { return m_packets.load(); }
  quint64 refused() const { return m_refused.load(); }

 public slots:
  // 16-bit samples (8000 Hz mono); an odd trailing byte waits for the next block.
  void receiveData(QByteArray pcm);

 private:
  audioCodecCtx m_ctx;
  orvavideo *m_handle;
  QByteArray m_carry;
  std::atomic<quint64> m_packets{0}, m_refused{0};
};

class sendAudioThread : public QThread {
  Q_OBJECT
 public:
  sendAudioThread(orvavideo *handle, QObject *parent);
  ~sendAudioThread() override;

  // Hands captured samples to the sender (GUI thread).
  void sendData(const QByteArray &pcm) { emit getData(pcm); }
  quint64 packets() const { return m_obj->packets(); }
  quint64 refused() const { return m_obj->refused(); }

 signals:
  void getData(QByteArray pcm);

 protected:
  void run() override { exec(); }

 private:
  orvavideo *m_handle;
  sendAudioObj *m_obj;  // lives on this thread; deleted after it ended
};

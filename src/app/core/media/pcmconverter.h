// Converts interleaved PCM between two formats (rate, channels, sample type) with
// libswresample, so sound is never played or sent at the wrong speed when a sound device
// cannot take the devices' 8000 Hz mono 16-bit samples.
//
// One object per direction; not thread-safe (one thread at a time).
#pragma once

#include <QAudioFormat>
#include <QByteArray>

struct SwrContext;

class pcmConverter {
 public:
  pcmConverter(const QAudioFormat &in, const QAudioFormat &out);
  ~pcmConverter();
  pcmConverter(const pcmConverter &) = delete;
  pcmConverter &operator=(const pcmConverter &) = delete;

  // False when either format is one libswresample cannot take here (big-endian, an odd
  // sample size, not PCM).
  bool ok() const { return m_swr != nullptr; }
  // Whole frames of the input format in (a trailing partial frame is kept for the next
  // call), the same sound in the output format out.
  QByteArray convert(const QByteArray &in);

  // The devices' own format: 8000 Hz, mono, signed 16-bit little-endian.
  static QAudioFormat deviceFormat();
  // Whether libswresample can take this format here.
  static bool convertible(const QAudioFormat &format);

 private:
  SwrContext *m_swr = nullptr;
  int m_inFrameBytes = 0, m_outFrameBytes = 0;
  QByteArray m_carry;  // the start of a frame that was cut between two calls
};

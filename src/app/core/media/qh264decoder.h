// H.264 decoding for the video surface: one decoder per shown stream, on a thread of its
// own, fed through a bounded queue (core/media/codedframequeue.h).
//
// A decoded picture shown smaller or larger than its own size is converted once, straight
// to the size it is shown at, in place into the one picture buffer the surface keeps for
// that slot (locked while it is filled), so no picture is allocated or copied per frame
// and painting needs no second scale. A picture shown at its own size is not converted
// here at all: the painter converts it straight into the window (core/media/decodedpainter.h).
// The decoded picture itself is always handed over (as a new reference), for that painting
// and for snapshots and thumbnails at the stream's own resolution.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QThread>
#include <atomic>
#include <cstdarg>
#include <cstdint>

#include "core/media/codedframequeue.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// Where a decoder puts its pictures (the video surface; benchmarks and tests).
class pictureTarget {
 public:
  virtual ~pictureTarget() = default;
  // The size to convert slot `slot`'s pictures to; empty or the picture's own size: not
  // converted (the target paints the decoded picture itself). Called on the decoder
  // thread for every picture.
  virtual QSize pictureSize(int slot) const = 0;
  // Slot `slot`'s picture buffer, made `size` (RGB32, rows on 64-byte boundaries), for the
  // decoder to convert into in place; it stays locked until unlockPicture. Null (and not
  // locked) when no buffer can be had. Decoder thread.
  virtual QImage *lockPicture(int slot, const QSize &size) = 0;
  virtual void unlockPicture(int slot) = 0;
  // A new picture of slot `slot`: converted into its buffer (`converted`), or else to be
  // painted from `decoded` itself. `decoded` may be referenced (av_frame_ref), never
  // changed. Decoder thread.
  virtual void takePicture(int slot, const AVFrame *decoded, bool converted, uint32_t ts, int channel) = 0;
};

// A picture buffer whose rows start on 64-byte boundaries (what the converter's fast
// paths need), freed with the image.
QImage makeAlignedPicture(const QSize &size);
// A decoded picture as RGB888 at its own size (snapshots, thumbnails); any thread.
QImage decodedToImage(const AVFrame *decoded);

struct decoderStats {
  quint64 decoded = 0;  // pictures out of the decoder
  quint64 errors = 0;   // access units the decoder refused
  qint64 cpuNs = 0;     // thread CPU time spent decoding and converting
};

// One H.264 decoder with its converter. Not thread-safe: one thread uses it at a time.
class QH264decoder : public QObject {
  Q_OBJECT
 public:
  explicit QH264decoder(QObject *parent = nullptr);
  ~QH264decoder() override;

  // The program-wide FFmpeg set-up (its log goes nowhere); once, before any decoder.
  // Later calls do nothing. GUI thread.
  static void init();
  // FFmpeg's log callback: discards every message.
  static void logcallback(void *ptr, int level, const char *format, va_list args);

  void setTarget(pictureTarget *target, int slot) {
    m_target = target;
    m_slot = slot;
  }
  bool isOpen() const { return m_ctx != nullptr; }
  decoderStats stats() const;

 public slots:
  // Decodes one access unit of `size` bytes (data holds the padding FFmpeg reads past
  // the end) and hands each picture that comes out to the target.
  void inputData(const QByteArray &data, int size, bool iskey, uint32_t st, int ChnoNum);

 private:
  void convert(const AVFrame *frame, uint32_t ts, int channel);

  AVCodecContext *m_ctx = nullptr;
  AVFrame *m_frame = nullptr;
  AVPacket *m_packet = nullptr;
  SwsContext *m_sws = nullptr;
  pictureTarget *m_target = nullptr;
  int m_slot = 0;
  std::atomic<quint64> m_decoded{0}, m_errors{0};
  std::atomic<qint64> m_cpuNs{0};
};

// The decoder thread of one stream: takes frames from the pump (receiveData), decodes
// them in order on its own thread. Made and joined by the surface (GUI thread).
class QH264DecoderThreaad : public QThread {
  Q_OBJECT
 public:
  QH264DecoderThreaad(pictureTarget *target, int slot, QObject *parent);
  // Stops and waits.
  ~QH264DecoderThreaad() override;

  // One frame from the pump (pump thread); false when it was dropped.
  bool receiveData(codedFrame frame) { return m_queue.push(std::move(frame)); }
  // Ends the thread after the frame being decoded (any thread); returns at once.
  void stop() { m_queue.close(); }
  codedFrameQueueStats queueStats() const { return m_queue.stats(); }
  decoderStats stats() const { return m_decoder.stats(); }

 protected:
  void run() override;

 private:
  codedFrameQueue m_queue;
  QH264decoder m_decoder;  // used on the thread only (its stats from anywhere)
};

// A frame's payload copied with the zeroed padding the decoder may read past its end.
QByteArray paddedPayload(const uint8_t *data, int size);

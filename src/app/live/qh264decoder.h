// H.264 decoding for the video surface: one decoder per shown stream, on a thread of its
// own, fed through a bounded queue (live/codedframequeue.h).
//
// A decoded picture is converted once, straight to the size it is shown at, into a picture
// buffer the decoder keeps and reuses; the surface takes it by swapping buffers, so no
// picture is allocated or copied per frame and painting needs no second scale. The
// decoded picture itself is handed over too (as a new reference), so snapshots and
// thumbnails can still be made at the stream's own resolution.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QThread>
#include <atomic>
#include <cstdint>

#include "live/codedframequeue.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// Where a decoder puts its pictures (the video surface; benchmarks and tests).
class pictureTarget {
public:
  virtual ~pictureTarget() = default;
  // The size to convert slot `slot`'s pictures to; empty: the picture's own size. Called
  // on the decoder thread for every picture.
  virtual QSize pictureSize(int slot) const = 0;
  // Takes a converted picture (RGB32) by swapping it with one it held before, so the
  // decoder gets a buffer back to fill next time; `decoded` is the decoded picture, which
  // the target may reference (av_frame_ref) and must not change. Decoder thread.
  virtual void takePicture(int slot, QImage &picture, const AVFrame *decoded, uint32_t ts, int channel) = 0;
  // A picture buffer of `size` left over from an earlier stream, or a null image; spares
  // of other sizes may be let go. Decoder thread. Saves touching fresh memory (a page
  // fault per 4 KiB) each time a stream starts.
  virtual QImage sparePicture(const QSize &size) {
    Q_UNUSED(size);
    return QImage();
  }
  // A picture buffer a decoder that ends no longer needs (the thread that ends it).
  virtual void keepSpare(QImage &picture) { Q_UNUSED(picture); }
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
  QImage m_back;  // the picture buffer the next conversion fills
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

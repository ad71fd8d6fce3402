#include "core/media/qh264decoder.h"
#include "core/kit/applog.h"

#include <QDebug>
#include <cstring>
#include <ctime>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

namespace {

qint64 threadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

QImage makeAlignedPicture(const QSize &size) {
  if (size.isEmpty()) return QImage();
  const int stride = (size.width() * 4 + 63) & ~63;
  auto *buffer = static_cast<uchar *>(av_malloc(size_t(stride) * size.height()));
  if (!buffer) return QImage();
  return QImage(buffer, size.width(), size.height(), stride, QImage::Format_RGB32, av_free, buffer);
}

QImage decodedToImage(const AVFrame *decoded) {
  if (!decoded || decoded->width <= 0 || decoded->height <= 0) return QImage();
  SwsContext *sws = sws_getContext(decoded->width, decoded->height, AVPixelFormat(decoded->format), decoded->width,
                                   decoded->height, AV_PIX_FMT_RGB24, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
  if (!sws) return QImage();
  QImage out(decoded->width, decoded->height, QImage::Format_RGB888);
  uint8_t *dst[4] = {out.bits(), nullptr, nullptr, nullptr};
  int dstStride[4] = {int(out.bytesPerLine()), 0, 0, 0};
  sws_scale(sws, decoded->data, decoded->linesize, 0, decoded->height, dst, dstStride);
  sws_freeContext(sws);
  return out;
}

QByteArray paddedPayload(const uint8_t *data, int size) {
  if (!data || size <= 0) return QByteArray();
  QByteArray out(size + AV_INPUT_BUFFER_PADDING_SIZE, Qt::Uninitialized);
  std::memcpy(out.data(), data, size_t(size));
  std::memset(out.data() + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
  return out;
}

// ---- QH264decoder ----

void QH264decoder::init() {
  static std::atomic<bool> done{false};
  if (done.exchange(true)) return;
  av_log_set_callback(logcallback);
}

void QH264decoder::logcallback(void *, int, const char *, va_list) {}

QH264decoder::QH264decoder(QObject *parent) : QObject(parent) {
  const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  if (!codec) {
    qCWarning(lcLive) << "QH264decoder: no H.264 decoder";
    return;
  }
  m_ctx = avcodec_alloc_context3(codec);
  m_frame = av_frame_alloc();
  m_packet = av_packet_alloc();
  if (!m_ctx || !m_frame || !m_packet) {
    avcodec_free_context(&m_ctx);
    return;
  }
  // One thread: frame threads would hold each picture back by one frame per thread.
  m_ctx->thread_count = 1;
  // Replaced by the decoder with its own output format once it knows the stream.
  m_ctx->pix_fmt = AV_PIX_FMT_RGB24;
  // Not the chunks flag (input cut at any packet boundary): every packet here is one whole
  // access unit, and with that flag a single cut-short unit from a device leaves the decoder
  // waiting for the rest of that picture, so no later picture ever comes out.
  if (avcodec_open2(m_ctx, codec, nullptr) < 0) {
    qCWarning(lcLive) << "QH264decoder: the H.264 decoder would not open";
    avcodec_free_context(&m_ctx);
  }
}

QH264decoder::~QH264decoder() {
  sws_freeContext(m_sws);
  av_packet_free(&m_packet);
  av_frame_free(&m_frame);
  avcodec_free_context(&m_ctx);
}

decoderStats QH264decoder::stats() const {
  decoderStats s;
  s.decoded = m_decoded.load();
  s.errors = m_errors.load();
  s.cpuNs = m_cpuNs.load();
  return s;
}

void QH264decoder::inputData(const QByteArray &data, int size, bool iskey, uint32_t st, int ChnoNum) {
  if (!m_ctx || !m_frame || !m_packet || size <= 0 || data.size() < size) return;
  const qint64 t0 = threadCpuNs();
  m_packet->data = reinterpret_cast<uint8_t *>(const_cast<char *>(data.constData()));
  m_packet->size = size;
  m_packet->pts = st;
  m_packet->flags = iskey ? AV_PKT_FLAG_KEY : 0;
  int r = avcodec_send_packet(m_ctx, m_packet);
  m_packet->data = nullptr;
  m_packet->size = 0;
  if (r < 0) {
    m_errors.fetch_add(1, std::memory_order_relaxed);
  } else {
    while ((r = avcodec_receive_frame(m_ctx, m_frame)) == 0) {
      m_decoded.fetch_add(1, std::memory_order_relaxed);
      if (m_target) convert(m_frame, st, ChnoNum);
      av_frame_unref(m_frame);
    }
  }
  m_cpuNs.fetch_add(threadCpuNs() - t0, std::memory_order_relaxed);
}

void QH264decoder::convert(const AVFrame *frame, uint32_t ts, int channel) {
  if (frame->width <= 0 || frame->height <= 0) return;
  const QSize size = m_target->pictureSize(m_slot);
  if (size.isEmpty() || size == QSize(frame->width, frame->height)) {
    // Shown at its own size: the painter converts the decoded picture straight into the
    // window, so no picture of its own is made here.
    m_target->takePicture(m_slot, frame, false, ts, channel);
    return;
  }
  // One converter per stream, rebuilt only when the picture or the shown size changes.
  m_sws = sws_getCachedContext(m_sws, frame->width, frame->height, AVPixelFormat(frame->format), size.width(),
                               size.height(), AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
  if (!m_sws) return;
  QImage *picture = m_target->lockPicture(m_slot, size);
  if (!picture) return;
  uint8_t *dst[4] = {picture->bits(), nullptr, nullptr, nullptr};
  int dstStride[4] = {int(picture->bytesPerLine()), 0, 0, 0};
  sws_scale(m_sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
  m_target->unlockPicture(m_slot);
  m_target->takePicture(m_slot, frame, true, ts, channel);
}

// ---- QH264DecoderThreaad ----

QH264DecoderThreaad::QH264DecoderThreaad(pictureTarget *target, int slot, QObject *parent) : QThread(parent) {
  m_decoder.setTarget(target, slot);
}

QH264DecoderThreaad::~QH264DecoderThreaad() {
  stop();
  wait();
}

void QH264DecoderThreaad::run() {
  codedFrame f;
  while (m_queue.pop(&f)) m_decoder.inputData(f.data, f.size, f.key, f.ts, f.channel);
}

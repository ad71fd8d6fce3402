/*
 * Draws a decoded frame into a cell by one of two routes. paint first tries paintDirect, which
 * runs swscale straight into the raster image behind the painter when the cell covers whole device
 * pixels at the frame's own size. Otherwise the frame is converted once into m_picture at the
 * cell's size in device pixels and drawn from there. The picture's size and the frame number in
 * m_pictureSeq decide when that picture must be converted again.
 */
#include "core/media/decodedpainter.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QTransform>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include "core/media/qh264decoder.h"

// Either context may still be null here; sws_freeContext ignores a null pointer.
decodedPainter::~decodedPainter() {
  sws_freeContext(m_direct);
  sws_freeContext(m_scaled);
}

void decodedPainter::release() {
  m_picture = QImage();
  m_pictureSeq = 0;
}

// Each check returns false before anything is written, so paint can fall back. This matters
// because sws_scale below writes raw bytes into the device's own buffer.
bool decodedPainter::paintDirect(QPainter &p, const QRect &cell, const AVFrame *frame) {
  QPaintEngine *engine = p.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster) return false;
  QPaintDevice *device = engine->paintDevice();
  if (!device || device->devType() != QInternal::Image) return false;
  auto *image = static_cast<QImage *>(device);
  // BGRA with an opaque alpha is each of these formats' own pixel.
  const QImage::Format format = image->format();
  if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
      format != QImage::Format_ARGB32_Premultiplied)
    return false;
  // Clipping, partial opacity or another composition mode would need blending, which a plain
  // overwrite of pixels cannot give.
  if (p.hasClipping() || p.opacity() < 1.0 || p.compositionMode() != QPainter::CompositionMode_SourceOver) return false;
  // Only a move (and the screen's scale): the cell must land on whole device pixels at
  // exactly the picture's size.
  const QTransform t = p.deviceTransform();
  if (t.type() > QTransform::TxScale) return false;
  const QRectF mapped = t.mapRect(QRectF(cell));
  const QRect target = mapped.toRect();
  // Example: cell (10, 20, 640, 360) at scale 1.5 maps to (15, 30, 960, 540) and passes only for a
  // 960 x 540 frame. An edge landing at 10.5 makes toRect differ from mapped, so the cell is
  // rejected.
  if (QRectF(target) != mapped || target.size() != QSize(frame->width, frame->height)) return false;
  if (!image->rect().contains(target)) return false;
  // Pixels outside what this paint may touch (a widget above the cell) stay as they are.
  const QRegion clip = engine->systemClip();
  if (!clip.isEmpty() && !QRegion(target).subtracted(clip).isEmpty()) return false;
  m_direct = sws_getCachedContext(m_direct, frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                  frame->height, AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
  if (!m_direct) return false;
  // constBits: the painter's own buffer (bits() would detach a shared image).
  const qsizetype stride = image->bytesPerLine();
  // Each pixel takes 4 bytes in all three accepted formats.
  auto *first = const_cast<uchar *>(image->constBits()) + target.y() * stride + qsizetype(target.x()) * 4;
  uint8_t *dst[4] = {first, nullptr, nullptr, nullptr};
  int dstStride[4] = {int(stride), 0, 0, 0};
  sws_scale(m_direct, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
  return true;
}

bool decodedPainter::paint(QPainter &p, const QRect &cell, const AVFrame *frame, quint64 seq) {
  if (!frame || frame->width <= 0 || frame->height <= 0 || cell.isEmpty()) return false;
  m_lastDirect = paintDirect(p, cell, frame);
  if (m_lastDirect) {
    release();
    return true;
  }
  const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  // Example: a 300 x 200 cell at ratio 1.25 needs a 375 x 250 picture; qMax keeps each side at
  // least 1.
  const QSize size(qMax(1, qRound(cell.width() * ratio)), qMax(1, qRound(cell.height() * ratio)));
  // With the same size and frame number, the last conversion is drawn again.
  if (m_picture.size() != size || m_pictureSeq != seq) {
    m_scaled = sws_getCachedContext(m_scaled, frame->width, frame->height, AVPixelFormat(frame->format), size.width(),
                                    size.height(), AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_scaled) return false;
    if (m_picture.size() != size) m_picture = makeAlignedPicture(size);
    if (m_picture.isNull()) return false;
    uint8_t *dst[4] = {m_picture.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {int(m_picture.bytesPerLine()), 0, 0, 0};
    sws_scale(m_scaled, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    m_pictureSeq = seq;
  }
  p.drawImage(cell, m_picture);
  return true;
}

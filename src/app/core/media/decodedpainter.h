// Painting a decoded picture (YUV, at the stream's own size) into a cell of the video
// surface without a picture of its own: when the painter draws onto a plain RGB32 image
// (the window's backing store) at the picture's own size, the picture is converted
// straight into that image, so the conversion is its only copy. Otherwise (a partly
// covered cell, another kind of device, a size that is about to change) it is converted
// into a picture of the cell's size once and drawn from there.
//
// GUI thread only; one per shown slot.
#pragma once

#include <QImage>
#include <QRect>
#include <QtGlobal>

class QPainter;
struct AVFrame;
struct SwsContext;

class decodedPainter {
 public:
  decodedPainter() = default;
  ~decodedPainter();
  decodedPainter(const decodedPainter &) = delete;
  decodedPainter &operator=(const decodedPainter &) = delete;

  // Paints `frame` (picture number `seq`) to fill `cell`. False when it cannot be
  // converted (then nothing is painted).
  bool paint(QPainter &p, const QRect &cell, const AVFrame *frame, quint64 seq);
  // Lets the fallback picture go.
  void release();
  // How the last paint went (tests): straight into the device, or through the picture.
  bool lastWasDirect() const { return m_lastDirect; }
  // Bytes of the fallback picture held now.
  qint64 heldBytes() const { return m_picture.sizeInBytes(); }

 private:
  bool paintDirect(QPainter &p, const QRect &cell, const AVFrame *frame);

  SwsContext *m_direct = nullptr;  // into the device, at the picture's own size
  SwsContext *m_scaled = nullptr;  // into m_picture
  QImage m_picture;                // the fallback, at the cell's size in device pixels
  quint64 m_pictureSeq = 0;
  bool m_lastDirect = false;
};

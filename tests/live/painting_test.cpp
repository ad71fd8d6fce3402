// What the video surface paints, pixel by pixel, at the sizes a tile takes: a stream of four
// coloured quarters (libx264, decoded by the surface's own decoder threads) shown at its
// own size, smaller, larger and stretched; in a window's backing store at an offset, under
// an opaque widget, grabbed into a pixmap and rendered into an image; the four channels of
// a recorder in their cells. The picture must fill its cell with each quarter in place,
// leave every pixel outside what it may paint alone, keep no converted picture when shown
// at the stream's own size and one when not, and snapshots stay at the stream's size. A
// paint never waits for a decoder refilling its picture buffer.
#include <gtest/gtest.h>

#include <QBackingStore>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <x264.h>
}

#include "apptestutil.h"
#include "core/media/decodewidget.h"
#include "core/media/qh264decoder.h"
#include "ffmpeg_util.h"

namespace {

struct Yuv {
  uint8_t y, u, v;
};
// Red, green, blue and white (BT.601, limited range), and what each paints as.
const Yuv kYuv[4] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {235, 128, 128}};
const QRgb kRgb[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};
const QRgb kBackground = qRgb(255, 0, 255);  // the window around the surface
const QRgb kCover = qRgb(255, 255, 0);       // an opaque widget over part of it

// The colour of quarter q (0 top left, 1 top right, 2 bottom left, 3 bottom right) of
// channel `channel`'s stream: each channel turns the colours round by one.
int colourOf(int q, int channel) { return (q + channel - 1) % 4; }

// A still picture of four coloured quarters, `frames` frames of it, all key frames at a
// quality that keeps the colours.
std::vector<mediatest::VideoFrame> quarters(int w, int h, int channel, int frames) {
  std::vector<mediatest::VideoFrame> out;
  x264_param_t p;
  x264_param_default_preset(&p, "ultrafast", "zerolatency");
  p.i_width = w;
  p.i_height = h;
  p.i_fps_num = 25;
  p.i_fps_den = 1;
  p.i_keyint_max = 1;
  p.b_repeat_headers = 1;
  p.b_annexb = 1;
  p.i_threads = 1;
  p.i_log_level = X264_LOG_NONE;
  p.rc.i_rc_method = X264_RC_CQP;
  p.rc.i_qp_constant = 8;
  x264_t *enc = x264_encoder_open(&p);
  EXPECT_NE(enc, nullptr);
  if (!enc) return out;
  x264_picture_t pic, got;
  x264_picture_alloc(&pic, X264_CSP_I420, w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Yuv &c = kYuv[colourOf((y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0), channel)];
      pic.img.plane[0][y * pic.img.i_stride[0] + x] = c.y;
      if (x % 2 == 0 && y % 2 == 0) {
        pic.img.plane[1][y / 2 * pic.img.i_stride[1] + x / 2] = c.u;
        pic.img.plane[2][y / 2 * pic.img.i_stride[2] + x / 2] = c.v;
      }
    }
  for (int i = 0; i < frames; ++i) {
    pic.i_pts = i;
    x264_nal_t *nals;
    int n;
    const int size = x264_encoder_encode(enc, &nals, &n, &pic, &got);
    if (size > 0) {
      mediatest::VideoFrame f;
      f.data.assign(nals[0].p_payload, nals[0].p_payload + size);
      f.key = true;
      f.ts = uint32_t(i * 40);
      out.push_back(std::move(f));
    }
  }
  x264_picture_clean(&pic);
  x264_encoder_close(enc);
  return out;
}

bool near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) <= 24 && std::abs(qGreen(a) - qGreen(b)) <= 24 &&
         std::abs(qBlue(a) - qBlue(b)) <= 24;
}

std::string rgbText(QRgb c) {
  return "(" + std::to_string(qRed(c)) + ", " + std::to_string(qGreen(c)) + ", " + std::to_string(qBlue(c)) + ")";
}

// Checks that `cell` of `img` shows channel `channel`'s four quarters filling it: each
// quarter's middle, its outer corner 2 pixels in, and both sides of the middle lines 3
// pixels off them. Pixels inside `skip` are not looked at.
void expectQuarters(const QImage &img, const QRect &cell, int channel, const QRect &skip = QRect()) {
  const int w = cell.width(), h = cell.height();
  const int xs[2][3] = {{w / 4, 2, w / 2 - 3}, {w * 3 / 4, w - 3, w / 2 + 2}};
  const int ys[2][3] = {{h / 4, 2, h / 2 - 3}, {h * 3 / 4, h - 3, h / 2 + 2}};
  for (int q = 0; q < 4; ++q)
    for (int k = 0; k < 3; ++k) {
      const QPoint at = cell.topLeft() + QPoint(xs[q % 2][k], ys[q / 2][k]);
      if (skip.contains(at)) continue;
      const QRgb want = kRgb[colourOf(q, channel)], got = img.pixel(at);
      EXPECT_TRUE(near(got, want)) << "quarter " << q << " at (" << at.x() << ", " << at.y() << "): " << rgbText(got)
                                   << " instead of " << rgbText(want);
    }
}

// Feeds `frames` of channel `channel` to the surface.
void feed(decodeWidget &surface, const std::vector<mediatest::VideoFrame> &frames, int channel) {
  for (const auto &f : frames) {
    orva_av_data d{};
    d.codec_id = 1;
    d.channel = uint8_t(channel);
    d.keyframe = 1;
    d.timestamp = f.ts;
    d.len = uint32_t(f.data.size());
    d.data = const_cast<uint8_t *>(f.data.data());
    surface.receiceData(&d, channel);
  }
}

enum class Read { Window, Covered, Grab, Render };

struct PaintCase {
  const char *name;
  int deviceType;  // 0 one stream, 6 a recorder's four
  QSize stream;    // each channel's picture
  QSize surface;
  Read read;
  bool convertedPicture;  // whether the surface keeps a converted picture per shown slot
};

const PaintCase kPaintCases[] = {
    {"at the stream's own size, in a window", 0, {320, 240}, {320, 240}, Read::Window, false},
    {"half the size, in a window", 0, {320, 240}, {160, 120}, Read::Window, true},
    {"twice the size, in a window", 0, {320, 240}, {640, 480}, Read::Window, true},
    {"stretched to another shape, in a window", 0, {320, 240}, {400, 150}, Read::Window, true},
    {"at its own size under an opaque widget", 0, {320, 240}, {320, 240}, Read::Covered, false},
    {"at its own size, grabbed into a pixmap", 0, {320, 240}, {320, 240}, Read::Grab, false},
    {"at its own size, rendered into an image", 0, {320, 240}, {320, 240}, Read::Render, false},
    {"smaller, rendered into an image", 0, {320, 240}, {200, 150}, Read::Render, true},
    {"a recorder's four channels, each at its own size", 6, {160, 128}, {320, 256}, Read::Window, false},
    {"a recorder's four channels, smaller", 6, {160, 128}, {250, 190}, Read::Window, true},
    {"a recorder's four channels under an opaque widget", 6, {160, 128}, {320, 256}, Read::Covered, false},
};

TEST(VideoSurfacePainting, EachPictureFillsItsCellWithEveryQuarterInPlace) {
  QH264decoder::init();
  const QPoint offset(17, 11);
  for (const PaintCase &c : kPaintCases) {
    SCOPED_TRACE(c.name);
    const bool multi = c.deviceType == 6;
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, QColor(kBackground));
    window.setPalette(pal);
    window.resize(c.surface + QSize(offset.x() + 23, offset.y() + 19));
    decodeWidget surface(&window);
    surface.setGeometry(QRect(offset, c.surface));
    // An opaque widget over the top right of the surface, clear of the quarters' lines.
    QWidget cover(&window);
    cover.setAutoFillBackground(true);
    QPalette coverPal = cover.palette();
    coverPal.setColor(QPalette::Window, QColor(kCover));
    cover.setPalette(coverPal);
    const QRect coverRect(offset + QPoint(c.surface.width() * 5 / 8, 6),
                          QSize(c.surface.width() / 4, c.surface.height() / 8));
    cover.setGeometry(coverRect);
    cover.setVisible(c.read == Read::Covered);
    window.show();
    ASSERT_TRUE(apptest::waitFor([&] { return window.isVisible(); }));
    decodeWidget::streamInfo info;
    info.deviceType = c.deviceType;
    surface.startStream(info);
    const int channels = multi ? 4 : 1;
    // Each slot's last picture (stamped 80) painted by the repaint it asks for itself.
    int lastPainted = 0;
    surface.setPaintProbe([&lastPainted](uint32_t ts, qint64) { lastPainted += ts == 80; });
    for (int ch = 1; ch <= channels; ++ch) feed(surface, quarters(c.stream.width(), c.stream.height(), ch, 3), ch);
    ASSERT_TRUE(apptest::waitFor([&] { return lastPainted >= channels; }));

    QImage img;
    QPoint at = offset;
    if (c.read == Read::Grab) {
      img = surface.grab().toImage();
      at = QPoint();
    } else if (c.read == Read::Render) {
      img = QImage(c.surface, QImage::Format_RGB32);
      img.fill(Qt::black);
      surface.render(&img);
      at = QPoint();
    } else {
      QPaintDevice *device = window.backingStore()->paintDevice();
      ASSERT_EQ(device->devType(), int(QInternal::Image));
      img = static_cast<QImage *>(device)->copy();
    }
    ASSERT_FALSE(img.isNull());
    const QRect skip = c.read == Read::Covered ? coverRect : QRect();
    if (!multi) {
      expectQuarters(img, QRect(at, c.surface), 1, skip);
    } else {
      const int qw = c.surface.width() / 2, qh = c.surface.height() / 2;
      for (int slot = 0; slot < 4; ++slot)
        expectQuarters(img, QRect(at + QPoint(slot % 2 * qw, slot / 2 * qh), QSize(qw, qh)), slot + 1, skip);
    }
    if (c.read == Read::Window || c.read == Read::Covered) {
      // Nothing outside the surface (or over it) was painted on.
      for (const QPoint &p : {offset - QPoint(1, 1), offset + QPoint(c.surface.width(), c.surface.height()),
                              offset + QPoint(-1, c.surface.height() / 2), offset + QPoint(c.surface.width(), 3)})
        EXPECT_EQ(img.pixel(p), kBackground) << "at (" << p.x() << ", " << p.y() << ")";
      if (c.read == Read::Covered) {
        for (const QPoint &p : {coverRect.topLeft(), coverRect.center(), coverRect.bottomRight()})
          EXPECT_EQ(img.pixel(p), kCover) << "at (" << p.x() << ", " << p.y() << ")";
      }
    }
    // One converted picture per shown slot when the decoder scales, none when the picture
    // is painted from the decoded one (a fallback for a covered or offscreen paint is let
    // go once a paint goes straight into the window again).
    if (c.read == Read::Window) {
      const QSize cell = multi ? QSize(c.surface.width() / 2, c.surface.height() / 2) : c.surface;
      const qint64 one = qint64((cell.width() * 4 + 63) & ~63) * cell.height();
      EXPECT_EQ(surface.pictureBytes(), c.convertedPicture ? one * channels : 0);
    }
    if (!multi) {
      bool ok = false;
      const QImage shot = surface.snapshotImage(&ok);
      EXPECT_TRUE(ok);
      EXPECT_EQ(shot.size(), c.stream) << "snapshots keep the stream's own size";
      EXPECT_TRUE(near(shot.pixel(c.stream.width() / 4, c.stream.height() / 4), kRgb[0]));
    }
    surface.stopPlay();
  }
}

}  // namespace

// A decoder refilling a slot's picture buffer holds it while it converts; a paint that
// comes then neither waits for it nor shows the half-filled buffer, but paints the frame
// the buffer held from the decoded picture.
TEST(VideoSurfacePainting, APaintNeverWaitsForTheDecoderRefillingItsBuffer) {
  QH264decoder::init();
  const QSize stream(320, 240), cell(160, 120);
  decodeWidget surface(nullptr);
  surface.resize(cell);
  surface.show();
  surface.startStream(decodeWidget::streamInfo{});
  int painted = 0;
  surface.setPaintProbe([&painted](uint32_t ts, qint64) { painted += ts == 80; });
  feed(surface, quarters(stream.width(), stream.height(), 1, 3), 1);
  ASSERT_TRUE(apptest::waitFor([&] { return painted >= 1; }));

  // A decoder in the middle of a conversion: the buffer locked and half overwritten.
  std::mutex mu;
  std::condition_variable cv;
  bool locked = false, release = false, releasedByValve = false;
  std::thread decoder([&] {
    QImage *buffer = surface.lockPicture(0, cell);
    if (buffer) buffer->fill(qRgb(0, 255, 255));
    std::unique_lock<std::mutex> g(mu);
    locked = true;
    cv.notify_all();
    // Let go when the test says so, or after a long while if the paint hangs on the lock.
    releasedByValve = !cv.wait_for(g, orvatest::kHang, [&] { return release; });
    g.unlock();
    if (buffer) surface.unlockPicture(0);
  });
  {
    std::unique_lock<std::mutex> g(mu);
    cv.wait(g, [&] { return locked; });
  }
  QImage img(cell, QImage::Format_RGB32);
  img.fill(Qt::black);
  surface.render(&img);
  {
    std::lock_guard<std::mutex> g(mu);
    release = true;
    cv.notify_all();
  }
  decoder.join();
  EXPECT_FALSE(releasedByValve) << "the paint waited for the decoder's conversion";
  expectQuarters(img, QRect(QPoint(), cell), 1);
  surface.stopPlay();
}

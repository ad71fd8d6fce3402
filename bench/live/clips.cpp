/*
 * Builds and caches the test clips the live benches play. A still street scene is rendered once
 * per size. Each of the 250 frames copies it with fresh noise, draws moving rectangles and a
 * clock, and passes it to libx264. Each encoded output becomes one VideoFrame with a key flag and
 * a millisecond timestamp. clip() builds a clip on first request and keeps it in a static map for
 * the rest of the process. clipKbps turns the byte totals into a rate, assuming 25 fps.
 */
#include "clips.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

extern "C" {
#include <x264.h>
}

namespace livebench {

namespace {

// At 25 fps, 250 frames last 10 s and a GOP of 50 puts a key frame every 2 s.
constexpr int kFrames = 250, kFps = 25, kGop = 50;

// Xor-shifts and multiplies scatter neighbouring inputs, giving repeatable texture without a
// random generator.
uint32_t hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

// Clamps before narrowing, so 300 becomes 255 and -3 becomes 0 instead of wrapping.
uint8_t clamp8(int v) { return uint8_t(std::min(255, std::max(0, v))); }

// The still part of the scene: sky, a house front with windows, a textured road and a
// hedge, all with soft light; chroma at half size.
struct scene {
  int w, h;
  std::vector<uint8_t> y, u, v;
  scene(int w, int h) : w(w), h(h), y(size_t(w) * h), u(size_t(w / 2) * (h / 2)), v(size_t(w / 2) * (h / 2)) {
    // At h = 720 the horizon is row 288 and the road starts at row 540.
    const int horizon = h * 2 / 5, road = h * 3 / 4;
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        const double light = 20 * std::sin(i * 3.1 / w) * std::cos(j * 2.3 / h);
        int l;
        if (j < horizon) {
          l = 170 + int(40.0 * j / horizon);
          // the house front: a wall with dark windows in rows
          if (i > w / 5 && i < w * 3 / 5 && j > horizon / 4) {
            const int cw = w / 20, ch = h / 12;
            // Inside each cw x ch cell, only pixels past the first quarter across and the first
            // third down are window; the rest stays wall between windows.
            const bool window = (i % cw) > cw / 4 && (j % ch) > ch / 3;
            // A window's shade is hashed per cell, so each window is flat; the wall is hashed per
            // pixel.
            l = window ? 50 + int(hash(uint32_t(i / cw * 31 + j / ch)) % 30) : 135 + int(hash(uint32_t(j * w + i)) % 9);
          }
        } else if (j < road) {
          // Hashing halved coordinates makes 2x2 blocks of equal texture; the asphalt uses 3x3.
          l = 95 + int(hash(uint32_t((j / 2) * w + i / 2)) % 40);  // hedge
        } else {
          l = 110 + int(hash(uint32_t((j / 3) * w + i / 3)) % 16);                        // asphalt
          // The dashes lie within h/90 rows of the midpoint between road and bottom, and alternate
          // every w/16 columns.
          if (std::abs(j - (road + h) / 2) < h / 90 && (i / (w / 16)) % 2 == 0) l = 225;  // lane marks
        }
        y[size_t(j) * w + i] = clamp8(l + int(light));
      }
    for (int j = 0; j < h / 2; ++j)
      for (int i = 0; i < w / 2; ++i) {
        // Chroma follows the luma row 2j, so its colour bands switch at the same boundaries as the
        // luma.
        const int jj = j * 2;
        int cu = 128, cv = 128;
        if (jj < horizon) {
          cu = 150, cv = 115;                                                              // blue sky
          if (i * 2 > w / 5 && i * 2 < w * 3 / 5 && jj > horizon / 4) cu = 120, cv = 140;  // brick
        } else if (jj < h * 3 / 4) {
          cu = 105, cv = 110;  // green
        }
        u[size_t(j) * (w / 2) + i] = uint8_t(cu);
        v[size_t(j) * (w / 2) + i] = uint8_t(cv);
      }
  }
};

// Clips the rectangle to the frame, so negative x0 draws a car partly off the left edge; (i+j)%7
// adds ripple to the luma.
void fillRect(x264_picture_t &pic, int x0, int y0, int rw, int rh, int l, int cu, int cv, int w, int h) {
  const int x1 = std::min(w, x0 + rw), y1 = std::min(h, y0 + rh);
  x0 = std::max(0, x0);
  y0 = std::max(0, y0);
  for (int j = y0; j < y1; ++j)
    for (int i = x0; i < x1; ++i) pic.img.plane[0][j * pic.img.i_stride[0] + i] = uint8_t(l + (i + j) % 7);
  for (int j = y0 / 2; j < y1 / 2; ++j)
    for (int i = x0 / 2; i < x1 / 2; ++i) {
      pic.img.plane[1][j * pic.img.i_stride[1] + i] = uint8_t(cu);
      pic.img.plane[2][j * pic.img.i_stride[2] + i] = uint8_t(cv);
    }
}

std::vector<mediatest::VideoFrame> makeCamera(int w, int h) {
  std::vector<mediatest::VideoFrame> frames;
  x264_param_t p;
  x264_param_default_preset(&p, "veryfast", nullptr);
  p.i_width = w;
  p.i_height = h;
  p.i_fps_num = kFps;
  p.i_fps_den = 1;
  p.i_keyint_max = kGop;
  p.i_keyint_min = kGop;
  p.i_bframe = 0;
  p.b_repeat_headers = 1;
  p.b_annexb = 1;
  // A single thread combines with the fixed noise seed to make the output repeat.
  p.i_threads = 1;  // the same clip every run
  p.i_csp = X264_CSP_I420;
  p.i_log_level = X264_LOG_NONE;
  const int kbps = w * h >= 1920 * 1080 ? 4000 : 2500;
  p.rc.i_rc_method = X264_RC_ABR;
  p.rc.i_bitrate = kbps;
  // Peak rate equals the target and the buffer holds one second of it.
  p.rc.i_vbv_max_bitrate = kbps;
  p.rc.i_vbv_buffer_size = kbps;
  p.b_deblocking_filter = 1;
  x264_param_apply_profile(&p, "high");
  x264_t *enc = x264_encoder_open(&p);
  // On failure the vector is empty, so clip() tries again on its next call.
  if (!enc) return frames;
  const scene s(w, h);
  x264_picture_t pic, out;
  x264_picture_alloc(&pic, X264_CSP_I420, w, h);
  // Copies size bytes from the first NAL, which takes the whole access unit; pts 25 becomes ts
  // 1000.
  auto collect = [&](x264_nal_t *nals, int size) {
    if (size <= 0) return;
    mediatest::VideoFrame f;
    f.data.assign(nals[0].p_payload, nals[0].p_payload + size);
    f.key = out.b_keyframe != 0;
    f.ts = uint32_t(out.i_pts * 1000 / kFps);
    frames.push_back(std::move(f));
  };
  uint32_t noise = 12345;
  for (int n = 0; n < kFrames; ++n) {
    for (int j = 0; j < h; ++j) {
      uint8_t *row = pic.img.plane[0] + j * pic.img.i_stride[0];
      const uint8_t *still = s.y.data() + size_t(j) * w;
      for (int i = 0; i < w; ++i) {
        noise = noise * 1664525U + 1013904223U;
        row[i] = clamp8(still[i] + int(noise >> 30) - 1);  // sensor noise of -1..2
      }
    }
    for (int j = 0; j < h / 2; ++j) {
      std::copy_n(s.u.data() + size_t(j) * (w / 2), w / 2, pic.img.plane[1] + j * pic.img.i_stride[1]);
      std::copy_n(s.v.data() + size_t(j) * (w / 2), w / 2, pic.img.plane[2] + j * pic.img.i_stride[2]);
    }
    // Two cars on the road, one each way, and a walker along the hedge.
    const int carW = w / 7, carH = h / 9, road = h * 3 / 4;
    // With w = 1280, carW is 182, so the car starts at x = -182 and wraps after w + carW pixels.
    fillRect(pic, (n * w / 90) % (w + carW) - carW, road + h / 40, carW, carH, 60, 110, 170, w, h);
    fillRect(pic, w - (n * w / 120) % (w + carW), road + h / 8, carW, carH, 200, 128, 128, w, h);
    fillRect(pic, w / 8 + n * w / 900, h * 2 / 5 + h / 20, w / 60, h / 7, 80, 140, 120, w, h);
    // The camera's clock: its digits change once a second.
    for (int d = 0; d < 8; ++d) {
      // n / kFps stays the same for 25 frames, so the digits change once a second.
      const uint32_t glyph = hash(uint32_t(n / kFps * 8 + d));
      for (int bar = 0; bar < 5; ++bar)
        if (glyph >> bar & 1)
          fillRect(pic, w / 40 + d * w / 60, h / 40 + bar * h / 150, w / 80, h / 300 + 1, 235, 128, 128, w, h);
    }
    pic.i_pts = n;
    x264_nal_t *nals;
    int nnal;
    collect(nals, x264_encoder_encode(enc, &nals, &nnal, &pic, &out));
  }
  // Passing a null picture drains the frames the encoder still holds.
  while (x264_encoder_delayed_frames(enc)) {
    x264_nal_t *nals;
    int nnal;
    collect(nals, x264_encoder_encode(enc, &nals, &nnal, nullptr, &out));
  }
  x264_picture_clean(&pic);
  x264_encoder_close(enc);
  return frames;
}

}  // namespace

const char *clipName(int kind) { return kind == Camera ? "camera" : "entropy"; }

const std::vector<mediatest::VideoFrame> &clip(int kind, int width, int height) {
  static std::map<std::pair<int, int>, std::vector<mediatest::VideoFrame>> clips;
  // The key holds kind and width only, so two heights at the same width share one entry.
  auto &c = clips[{kind, width}];
  if (c.empty()) {
    if (kind == Camera) {
      c = makeCamera(width, height);
    } else {
      mediatest::H264Options o;
      o.width = width;
      o.height = height;
      o.frames = kFrames;
      o.gop = kGop;
      o.high = true;
      c = mediatest::makeH264(o, 0);
    }
  }
  return c;
}

double clipKbps(const std::vector<mediatest::VideoFrame> &frames) {
  if (frames.empty()) return 0;
  double bytes = 0;
  for (const auto &f : frames) bytes += double(f.data.size());
  // For example, 1,250,000 bytes over 250 frames is 10,000 kb in 10 s, or 1000 kb/s.
  return bytes * 8 / 1000 / (double(frames.size()) / kFps);
}

}  // namespace livebench

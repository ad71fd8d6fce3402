// The simulated cameras' test pattern as it should look once painted: each channel has a
// chroma of its own, which survives scaling and the encoder's losses.
#pragma once

#include <QImage>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace testpattern {

struct Chroma {
  int u, v;
};

// The chroma the camera puts in a channel's middle rows.
inline Chroma patternChroma(int channel) {
  return {int(uint8_t(128 + 40 * std::cos(channel * 1.7))) + 8, int(uint8_t(128 + 40 * std::sin(channel * 1.7)))};
}

// The median chroma (BT.601, limited range) of the unclipped pixels of a band across the
// middle of `r` in a painted picture; {-1, -1} when too few pixels carry colour.
inline Chroma paintedChroma(const QImage &img, const QRect &r) {
  std::vector<int> us, vs;
  for (int y = r.top() + r.height() * 2 / 5; y < r.top() + r.height() * 3 / 5; ++y)
    for (int x = r.left() + 4; x < r.right() - 4; ++x) {
      const QRgb p = img.pixel(x, y);
      const int R = qRed(p), G = qGreen(p), B = qBlue(p);
      if (std::min({R, G, B}) < 20 || std::max({R, G, B}) > 235) continue;
      us.push_back(int(std::lround(128 + (-37.797 * R - 74.203 * G + 112.0 * B) / 255)));
      vs.push_back(int(std::lround(128 + (112.0 * R - 93.786 * G - 18.214 * B) / 255)));
    }
  if (us.size() < 50) return {-1, -1};
  std::nth_element(us.begin(), us.begin() + us.size() / 2, us.end());
  std::nth_element(vs.begin(), vs.begin() + vs.size() / 2, vs.end());
  return {us[us.size() / 2], vs[vs.size() / 2]};
}

}  // namespace testpattern

// The clips the live benches play, made at bench time with libx264.
#pragma once

#include <cstdint>
#include <vector>

#include "ffmpeg_util.h"

namespace livebench {

enum ClipKind {
  // A moving XOR pattern at CRF 32, x264 ultrafast (no deblocking): hard on the decoder.
  Entropy = 0,
  // What a camera sends: a still street scene with sensor noise, passing cars and a walker,
  // a clock in the corner; x264 veryfast with deblocking, High profile, no B-frames, one
  // key frame every 2 s, aiming at 4 Mb/s at 1080p and 2.5 Mb/s below (VBV of one second).
  Camera = 1,
};

const char *clipName(int kind);
// The clip of `kind` at that size, 250 frames at 25 fps (made once per process).
const std::vector<mediatest::VideoFrame> &clip(int kind, int width, int height);
// Its bit rate in kb/s (from the sizes of its frames).
double clipKbps(const std::vector<mediatest::VideoFrame> &frames);

}  // namespace livebench

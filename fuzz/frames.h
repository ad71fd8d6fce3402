// A sequence of media frames from a fuzz input, as a device session would hand them to the
// recorder: "u8 kind, s8 time step, u16 length, bytes". The kind picks the codec (low four
// bits), the key flag (0x80) and a start code put in front (0x40, so H.264 data reaches the
// parameter-set and picture paths).
#pragma once

#include <vector>

#include "fuzz_util.h"
#include "orva/media/codec_ids.h"

namespace orva::fuzz {

struct Frame {
  unsigned codec;
  uint32_t ts;
  int key;
  std::vector<uint8_t> data;
};

inline std::vector<Frame> read_frames(Input &in, size_t max_frames = 64) {
  static const unsigned kCodecs[16] = {MEDIA_CODEC_H264,
                                       MEDIA_CODEC_H264,
                                       MEDIA_CODEC_H264,
                                       MEDIA_CODEC_MJPEG,
                                       MEDIA_CODEC_G711A,
                                       MEDIA_CODEC_G711A,
                                       MEDIA_CODEC_G711U,
                                       MEDIA_CODEC_AAC,
                                       MEDIA_CODEC_AAC,
                                       MEDIA_CODEC_PCM16,
                                       MEDIA_CODEC_IMA_ADPCM,
                                       2,
                                       4,
                                       0,
                                       113,
                                       MEDIA_CODEC_H264};
  std::vector<Frame> frames;
  uint32_t ts = uint32_t(in.u16()) * 16;
  while (in.left() >= 4 && frames.size() < max_frames) {
    const uint8_t kind = in.u8();
    const int8_t step = int8_t(in.u8());
    ts += uint32_t(int32_t(step) * 5);
    Frame f{kCodecs[kind & 15], ts, (kind & 0x80) ? 1 : 0, {}};
    if (kind & 0x40) f.data = {0, 0, 0, 1};
    const std::vector<uint8_t> b = in.bytes(in.u16());
    f.data.insert(f.data.end(), b.begin(), b.end());
    frames.push_back(std::move(f));
  }
  return frames;
}

}  // namespace orva::fuzz

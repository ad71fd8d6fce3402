// Decoding what a session delivers, for the tests against the simulated devices: H.264
// streams (each picture must come out whole), G.711 A-law sound, JPEG pictures, and the
// recording time a played-back frame carries.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "orva/video.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace mediacheck {

class H264Check {
 public:
  H264Check();
  ~H264Check();
  H264Check(const H264Check &) = delete;
  H264Check &operator=(const H264Check &) = delete;
  // One frame from the session: false when FFmpeg refuses it.
  bool feed(const orva_av_data *f);
  int pictures = 0, width = 0, height = 0;

 private:
  AVCodecContext *ctx_ = nullptr;
  AVFrame *frame_ = nullptr;
  AVPacket *pkt_ = nullptr;
  bool ok_ = false;
};

// The number of samples that came out, or -1.
long decodeAlaw(const orva_av_data *f);
// Decodes one JPEG: true with its size.
bool decodeJpeg(const uint8_t *data, size_t len, int *width, int *height);
// The recording time (ms) of a played-back frame: the SEI message of unregistered user
// data with identifier "orva-record-time"; -1 when the frame carries none.
long long recordTimeMs(const orva_av_data *f);
std::string sha1Hex(const std::vector<uint8_t> &data);

}  // namespace mediacheck

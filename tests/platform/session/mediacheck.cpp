/*
 * Decodes test media with FFmpeg: one JPEG picture into its width and height, and a played-back
 * frame's recording time, read as the decimal digits that follow a 16-byte marker in its data.
 */
#include "mediacheck.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace mediacheck {

bool decodeJpeg(const uint8_t *data, size_t len, int *width, int *height) {
  const AVCodec *c = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
  AVCodecContext *ctx = avcodec_alloc_context3(c);
  ctx->err_recognition = AV_EF_EXPLODE;
  AVPacket *pkt = av_packet_alloc();
  AVFrame *frame = av_frame_alloc();
  bool ok = false;
  if (avcodec_open2(ctx, c, nullptr) == 0) {
    pkt->data = const_cast<uint8_t *>(data);
    pkt->size = int(len);
    // Width and height are set only when the packet is accepted, a frame comes back at once, and
    // that frame has no decode error flags.
    if (avcodec_send_packet(ctx, pkt) == 0 && avcodec_receive_frame(ctx, frame) == 0 && !frame->decode_error_flags) {
      *width = frame->width;
      *height = frame->height;
      ok = true;
    }
  }
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&ctx);
  return ok;
}

long long recordTimeMs(const orva_av_data *f) {
  static const char kId[] = "orva-record-time";
  const auto *d = reinterpret_cast<const char *>(f->data);
  const size_t n = size_t(f->len);
  // i + 16 < n leaves a byte after the marker. A marker not followed by a digit gives -1;
  // otherwise digits are read up to the first non-digit, so the marker then "1234x" gives 1234.
  for (size_t i = 0; i + 16 < n; ++i) {
    if (std::memcmp(d + i, kId, 16) != 0) continue;
    long long ms = 0;
    size_t j = i + 16;
    if (j >= n || d[j] < '0' || d[j] > '9') return -1;
    for (; j < n && d[j] >= '0' && d[j] <= '9'; ++j) ms = ms * 10 + (d[j] - '0');
    return ms;
  }
  return -1;
}

}  // namespace mediacheck

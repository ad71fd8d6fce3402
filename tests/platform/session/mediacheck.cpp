#include "mediacheck.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/sha.h>
}

namespace mediacheck {

H264Check::H264Check() {
  const AVCodec *c = avcodec_find_decoder(AV_CODEC_ID_H264);
  ctx_ = avcodec_alloc_context3(c);
  ctx_->err_recognition = AV_EF_EXPLODE | AV_EF_CRCCHECK | AV_EF_BITSTREAM;
  ctx_->thread_count = 1;
  ok_ = avcodec_open2(ctx_, c, nullptr) == 0;
  frame_ = av_frame_alloc();
  pkt_ = av_packet_alloc();
}

H264Check::~H264Check() {
  av_packet_free(&pkt_);
  av_frame_free(&frame_);
  avcodec_free_context(&ctx_);
}

bool H264Check::feed(const orva_av_data *f) {
  if (!ok_ || f->codec_id != 1) return false;
  pkt_->data = f->data;
  pkt_->size = int(f->len);
  if (avcodec_send_packet(ctx_, pkt_) < 0) return false;
  int r;
  while ((r = avcodec_receive_frame(ctx_, frame_)) == 0) {
    if (frame_->decode_error_flags || (frame_->flags & AV_FRAME_FLAG_CORRUPT)) return false;
    width = frame_->width;
    height = frame_->height;
    ++pictures;
    av_frame_unref(frame_);
  }
  return r == AVERROR(EAGAIN);
}

long decodeAlaw(const orva_av_data *f) {
  const AVCodec *c = avcodec_find_decoder(AV_CODEC_ID_PCM_ALAW);
  AVCodecContext *ctx = avcodec_alloc_context3(c);
  ctx->sample_rate = 8000;
  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  av_channel_layout_copy(&ctx->ch_layout, &mono);
  long samples = -1;
  AVPacket *pkt = av_packet_alloc();
  AVFrame *frame = av_frame_alloc();
  if (avcodec_open2(ctx, c, nullptr) == 0) {
    pkt->data = f->data;
    pkt->size = int(f->len);
    if (avcodec_send_packet(ctx, pkt) == 0 && avcodec_receive_frame(ctx, frame) == 0) samples = frame->nb_samples;
  }
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&ctx);
  return samples;
}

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

std::string sha1Hex(const std::vector<uint8_t> &data) {
  struct AVSHA *sha = av_sha_alloc();
  av_sha_init(sha, 160);
  av_sha_update(sha, data.data(), unsigned(data.size()));
  uint8_t dg[20];
  av_sha_final(sha, dg);
  av_free(sha);
  static const char *hex = "0123456789abcdef";
  std::string s;
  for (uint8_t b : dg) {
    s += hex[b >> 4];
    s += hex[b & 15];
  }
  return s;
}

}  // namespace mediacheck

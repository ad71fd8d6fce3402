// FFmpeg's H.264 decoder as the judge of a session's video frames.
#pragma once
extern "C" {
#include <libavcodec/avcodec.h>
}

#include <chrono>
#include <thread>

#include "orva/device_api.h"
#include "orva/video.h"
#include "testsupport.h"

// Decodes one H.264 stream and counts the pictures that came out whole.
class H264Check {
 public:
  H264Check() {
    const AVCodec *c = avcodec_find_decoder(AV_CODEC_ID_H264);
    ctx_ = avcodec_alloc_context3(c);
    ctx_->err_recognition = AV_EF_EXPLODE | AV_EF_CRCCHECK | AV_EF_BITSTREAM;
    ctx_->thread_count = 1;
    ok_ = avcodec_open2(ctx_, c, nullptr) == 0;
    frame_ = av_frame_alloc();
    pkt_ = av_packet_alloc();
  }
  ~H264Check() {
    av_packet_free(&pkt_);
    av_frame_free(&frame_);
    avcodec_free_context(&ctx_);
  }
  // One frame from the session: false when FFmpeg refuses it.
  bool feed(const orva_av_data *f) {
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
  int pictures = 0, width = 0, height = 0;

 private:
  AVCodecContext *ctx_ = nullptr;
  AVFrame *frame_ = nullptr;
  AVPacket *pkt_ = nullptr;
  bool ok_ = false;
};

// Reads n frames of a started stream (until the hang deadline), each judged by `dec`; gives how
// many came. `refused` counts the frames FFmpeg refused.
inline int readDecoded(orvavideo *v, int n, H264Check &dec, int *refused) {
  int frames = 0;
  *refused = 0;
  const auto until = std::chrono::steady_clock::now() + orvatest::kHang;
  while (frames < n && std::chrono::steady_clock::now() < until) {
    if (orva_av_data *f = COrvaReadVideo_V2(v)) {
      *refused += !dec.feed(f);
      COrvaDestroyAVData_v2(f);
      ++frames;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  return frames;
}

// Media speed goals:
//  - MP4 writing against libavformat's mp4 muxer on the same packets (goal: ratio >= 1);
//  - G.711 encode and decode against FFmpeg's pcm_alaw (goal: ratio >= 1);
//  - the AAC conversion's real-time factor for 8 kHz mono.
#include <benchmark/benchmark.h>
#include <math.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "ffmpeg_util.h"
#include "orva/media/aac_conv.h"
#include "orva/media/audio_codec.h"
#include "orva/media/codec_ids.h"
#include "orva/media/mp4_writer.h"

using namespace mediatest;

namespace {

struct Packet {
  int codec;
  uint32_t ts;
  std::vector<uint8_t> data;
  bool key;
};

// 12 s of 720p H.264 at 25 fps (key frame every 50) and AAC, in arrival order.
const std::vector<Packet> &packets() {
  static std::vector<Packet> all = [] {
    std::vector<Packet> out;
    H264Options o;
    o.width = 1280;
    o.height = 720;
    o.frames = 300;
    o.gop = 50;
    const auto video = makeH264(o, 0);
    std::vector<int16_t> pcm(8000 * 12);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(8000 * sin(double(i) * 0.3));
    const auto aac = ffEncodeAacPackets(pcm);
    size_t a = 0;
    for (const VideoFrame &f : video) {
      while (a < aac.size() && a * 128 + 50 < f.ts) {
        out.push_back(Packet{MEDIA_CODEC_AAC, uint32_t(a * 128 + 50), aac[a], false});
        ++a;
      }
      out.push_back(Packet{MEDIA_CODEC_H264, f.ts, f.data, f.key});
    }
    return out;
  }();
  return all;
}

int64_t totalBytes() {
  int64_t n = 0;
  for (const Packet &p : packets()) n += int64_t(p.data.size());
  return n;
}

std::string benchPath(const char *name) {
  const char *dir = getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/orva-bench-" + std::to_string(getpid()) + "-" + name;
}

void BM_Mp4Write_Orva(benchmark::State &state) {
  const auto &pk = packets();
  const std::string path = benchPath("orva.mp4");
  const bool memory = state.range(0) == 1;
  for (auto _ : state) {
    void *w = nullptr;
    if (memory)
      MP4Writer_BeginWritingTo(&memOps, nullptr, 0, &w);
    else
      MP4Writer_BeginWriting(path.c_str(), 3, &w);
    for (const Packet &p : pk) MP4Writer_Write(unsigned(p.codec), p.ts, p.data.data(), uint32_t(p.data.size()), p.key, w);
    MP4Writer_EndWriting(w);
  }
  unlink(path.c_str());
  state.SetBytesProcessed(state.iterations() * totalBytes());
  state.SetLabel(memory ? "memory" : "file");
}
BENCHMARK(BM_Mp4Write_Orva)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// libavformat's mp4 muxer on the same Annex B packets (it converts them the same way).
void BM_Mp4Write_Libavformat(benchmark::State &state) {
  const auto &pk = packets();
  const std::string path = benchPath("lavf.mp4");
  const bool memory = state.range(0) == 1;
  // Parameter sets of the first key frame, as extradata.
  std::vector<uint8_t> extradata;
  for (const Packet &p : pk)
    if (p.codec == MEDIA_CODEC_H264) {
      const auto &d = p.data;
      size_t i = 0;
      while (i + 4 < d.size()) {
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1 && (d[i + 3] & 0x1F) == 5) break;
        ++i;
      }
      extradata.assign(d.begin(), d.begin() + long(i));
      break;
    }
  AVPacket *pkt = av_packet_alloc();
  for (auto _ : state) {
    AVFormatContext *oc = nullptr;
    avformat_alloc_output_context2(&oc, nullptr, "mp4", path.c_str());
    AVStream *vs = avformat_new_stream(oc, nullptr);
    vs->time_base = AVRational{1, 1000};
    vs->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    vs->codecpar->codec_id = AV_CODEC_ID_H264;
    vs->codecpar->width = 1280;
    vs->codecpar->height = 720;
    vs->codecpar->extradata = static_cast<uint8_t *>(av_mallocz(extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    memcpy(vs->codecpar->extradata, extradata.data(), extradata.size());
    vs->codecpar->extradata_size = int(extradata.size());
    AVStream *as = avformat_new_stream(oc, nullptr);
    as->time_base = AVRational{1, 1000};
    as->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    as->codecpar->codec_id = AV_CODEC_ID_AAC;
    as->codecpar->sample_rate = 8000;
    av_channel_layout_default(&as->codecpar->ch_layout, 1);
    as->codecpar->frame_size = 1024;
    as->codecpar->extradata = static_cast<uint8_t *>(av_mallocz(2 + AV_INPUT_BUFFER_PADDING_SIZE));
    as->codecpar->extradata[0] = 0x15;
    as->codecpar->extradata[1] = 0x88;
    as->codecpar->extradata_size = 2;
    if (memory)
      avio_open_dyn_buf(&oc->pb);
    else
      avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (avformat_write_header(oc, nullptr) < 0) {
      state.SkipWithError("header");
      break;
    }
    for (const Packet &p : pk) {
      pkt->data = const_cast<uint8_t *>(p.data.data());
      pkt->size = int(p.data.size());
      pkt->stream_index = p.codec == MEDIA_CODEC_H264 ? 0 : 1;
      pkt->pts = pkt->dts = p.ts;
      pkt->duration = 0;
      pkt->flags = p.key ? AV_PKT_FLAG_KEY : 0;
      av_write_frame(oc, pkt);
    }
    av_write_trailer(oc);
    if (memory) {
      uint8_t *buf = nullptr;
      avio_close_dyn_buf(oc->pb, &buf);
      av_free(buf);
    } else {
      avio_closep(&oc->pb);
    }
    avformat_free_context(oc);
  }
  av_packet_free(&pkt);
  unlink(path.c_str());
  state.SetBytesProcessed(state.iterations() * totalBytes());
  state.SetLabel(memory ? "memory" : "file");
}
BENCHMARK(BM_Mp4Write_Libavformat)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// G.711 A-law over 20 ms device frames (160 samples) and 4096-sample blocks.
std::vector<int16_t> pcmSamples(size_t n) {
  std::vector<int16_t> pcm(n);
  for (size_t i = 0; i < n; ++i) pcm[i] = int16_t(20000 * sin(double(i) * 0.05) + (int(i * 7919) % 2000));
  return pcm;
}

void BM_G711Encode_Orva(benchmark::State &state) {
  const size_t frame = size_t(state.range(0));
  const auto pcm = pcmSamples(frame * 100);
  std::vector<uint8_t> out(frame);
  audioCodecCtx ctx;
  initAudioEncode(&ctx, MEDIA_CODEC_G711A);
  for (auto _ : state) {
    for (size_t pos = 0; pos < pcm.size(); pos += frame) audioEncode(&ctx, pcm.data() + pos, int(frame * 2), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(pcm.size()));
}
BENCHMARK(BM_G711Encode_Orva)->Arg(160)->Arg(4096);

void BM_G711Decode_Orva(benchmark::State &state) {
  const size_t frame = size_t(state.range(0));
  std::vector<uint8_t> codes(frame * 100);
  for (size_t i = 0; i < codes.size(); ++i) codes[i] = uint8_t(i * 37);
  std::vector<int16_t> out(frame);
  audioCodecCtx ctx;
  initAudioEncode(&ctx, MEDIA_CODEC_G711A);
  for (auto _ : state) {
    for (size_t pos = 0; pos < codes.size(); pos += frame) audioDecode(&ctx, codes.data() + pos, int(frame), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(codes.size()));
}
BENCHMARK(BM_G711Decode_Orva)->Arg(160)->Arg(4096);

void BM_G711Encode_FFmpeg(benchmark::State &state) {
  const int frame = int(state.range(0));
  const auto pcm = pcmSamples(size_t(frame) * 100);
  const AVCodec *codec = avcodec_find_encoder_by_name("pcm_alaw");
  AVCodecContext *c = avcodec_alloc_context3(codec);
  c->sample_rate = 8000;
  c->sample_fmt = AV_SAMPLE_FMT_S16;
  av_channel_layout_default(&c->ch_layout, 1);
  avcodec_open2(c, codec, nullptr);
  AVFrame *f = av_frame_alloc();
  f->nb_samples = frame;
  f->format = AV_SAMPLE_FMT_S16;
  av_channel_layout_default(&f->ch_layout, 1);
  av_frame_get_buffer(f, 0);
  AVPacket *pkt = av_packet_alloc();
  for (auto _ : state) {
    for (size_t pos = 0; pos < pcm.size(); pos += size_t(frame)) {
      memcpy(f->data[0], pcm.data() + pos, size_t(frame) * 2);
      avcodec_send_frame(c, f);
      while (avcodec_receive_packet(c, pkt) == 0) {
        benchmark::DoNotOptimize(pkt->data);
        av_packet_unref(pkt);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t(pcm.size()));
  av_packet_free(&pkt);
  av_frame_free(&f);
  avcodec_free_context(&c);
}
BENCHMARK(BM_G711Encode_FFmpeg)->Arg(160)->Arg(4096);

void BM_G711Decode_FFmpeg(benchmark::State &state) {
  const int frame = int(state.range(0));
  std::vector<uint8_t> codes(size_t(frame) * 100);
  for (size_t i = 0; i < codes.size(); ++i) codes[i] = uint8_t(i * 37);
  const AVCodec *codec = avcodec_find_decoder_by_name("pcm_alaw");
  AVCodecContext *c = avcodec_alloc_context3(codec);
  c->sample_rate = 8000;
  av_channel_layout_default(&c->ch_layout, 1);
  avcodec_open2(c, codec, nullptr);
  AVFrame *f = av_frame_alloc();
  AVPacket *pkt = av_packet_alloc();
  av_new_packet(pkt, frame);
  for (auto _ : state) {
    for (size_t pos = 0; pos < codes.size(); pos += size_t(frame)) {
      memcpy(pkt->data, codes.data() + pos, size_t(frame));
      avcodec_send_packet(c, pkt);
      while (avcodec_receive_frame(c, f) == 0) {
        benchmark::DoNotOptimize(f->data[0]);
        av_frame_unref(f);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t(codes.size()));
  av_packet_free(&pkt);
  av_frame_free(&f);
  avcodec_free_context(&c);
}
BENCHMARK(BM_G711Decode_FFmpeg)->Arg(160)->Arg(4096);

// A-law device frames (160 bytes, 20 ms) into AAC: seconds of sound per second of work.
void BM_AacConversion_8kMono(benchmark::State &state) {
  const auto tone = makeAlawTone(500, 0);  // 10 s
  for (auto _ : state) {
    AacConvCtx *c = AacConvBegin(8000, 1, 0);
    int frames = 0;
    for (const VideoFrame &f : tone) {
      const uint8_t *p = f.data.data();
      int left = 160;
      uint32_t ts = f.ts;
      while (left > 0)
        if (AacConv(MEDIA_CODEC_G711A, &p, &left, &ts, c) > 0) ++frames;
    }
    while (AacConv(MEDIA_CODEC_G711A, nullptr, nullptr, nullptr, c) > 0) ++frames;
    benchmark::DoNotOptimize(frames);
    AacConvEnd(c);
  }
  state.counters["realtime_factor"] = benchmark::Counter(10.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AacConversion_8kMono)->Unit(benchmark::kMillisecond);

}  // namespace

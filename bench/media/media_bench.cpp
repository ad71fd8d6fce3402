// Media speed, each against FFmpeg doing the same work, interleaved per iteration (the order
// swapped every iteration) so that the machine's load hits both; each prints
// ratio = our time / FFmpeg's time (goal: at most 1).
//  - MP4 writing against libavformat's mp4 muxer on the same packets, to a file and to memory;
//  - G.711 encode and decode against FFmpeg's pcm_alaw;
//  - the AAC conversion of A-law device frames (8 kHz mono) against FFmpeg's pcm_alaw
//    decoder feeding libavcodec's aac encoder directly with the conversion's settings
//    (LC, 16 kb/s, 1024-sample frames); also its real-time factor.
#include <benchmark/benchmark.h>
#include <math.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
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

// One packet ready for muxing: codec holds a MEDIA_CODEC_* id, ts is read as milliseconds (the
// libavformat path gives both streams a 1/1000 time base), and key marks a video key frame; AAC
// packets are never key.
struct Packet {
  int codec;
  uint32_t ts;
  std::vector<uint8_t> data;
  bool key;
};

// 12 s of 720p H.264 at 25 fps (key frame every 50) and AAC, in arrival order.
const std::vector<Packet> &packets() {
  // Built once on first call and shared by every benchmark. BM_Mp4Write calls packets() before
  // timing starts, so the encoding cost is never measured.
  static std::vector<Packet> all = [] {
    std::vector<Packet> out;
    H264Options o;
    o.width = 1280;
    o.height = 720;
    // 300 frames at 25 fps give 12 s, and a GOP of 50 puts a key frame every 2 s.
    o.frames = 300;
    o.gop = 50;
    const auto video = makeH264(o, 0);
    // 96000 samples, or 12 s at 8 kHz, of a sine advancing 0.3 rad per sample.
    std::vector<int16_t> pcm(8000 * 12);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(8000 * sin(double(i) * 0.3));
    const auto aac = ffEncodeAacPackets(pcm);
    size_t a = 0;
    for (const VideoFrame &f : video) {
      // Each 1024-sample AAC packet lasts 128 ms at 8 kHz, so packet a is stamped a*128+50: 50,
      // 178, 306, and so on. Each one goes in before the first video frame stamped later. AAC
      // packets stamped after the last video frame are not added.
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

// Payload bytes of one full pass, used for SetBytesProcessed.
int64_t totalBytes() {
  int64_t n = 0;
  for (const Packet &p : packets()) n += int64_t(p.data.size());
  return n;
}

// The process id in the name keeps concurrent runs from writing the same file.
std::string benchPath(const char *name) {
  const char *dir = getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/orva-bench-" + std::to_string(getpid()) + "-" + name;
}

// Runs ours and the anchor once per iteration, the order swapped each time; the manual
// time is ours, the counter ratio is ours over the anchor's, summed over the run.
template <class Ours, class Anchor>
void interleaved(benchmark::State &state, Ours ours, Anchor anchor) {
  using Clock = std::chrono::steady_clock;
  double to = 0, ta = 0;
  bool ours_first = true;
  for (auto _ : state) {
    double d[2];
    for (int k = 0; k < 2; ++k) {
      // On odd iterations, k==0 runs ours and k==1 runs the anchor. On even iterations the order
      // is reversed.
      const bool run_ours = (k == 0) == ours_first;
      const auto t0 = Clock::now();
      if (run_ours)
        ours();
      else
        anchor();
      // Whatever the order, slot 0 always holds our time and slot 1 the anchor's.
      d[run_ours ? 0 : 1] = std::chrono::duration<double>(Clock::now() - t0).count();
    }
    ours_first = !ours_first;
    to += d[0];
    ta += d[1];
    // Only our time is reported, so the benchmark must be registered with UseManualTime.
    state.SetIterationTime(d[0]);
  }
  // A ratio of totals, not a mean of per-iteration ratios; for example 2.0 s ours over 2.5 s
  // anchor gives 0.8. It is 0 if the anchor never took measurable time.
  state.counters["ratio"] = ta > 0 ? to / ta : 0;
}

// memory selects the in-memory sink described by memOps; otherwise the file at path is written.
// Return codes are not checked.
void mp4WriteOrva(bool memory, const std::string &path) {
  void *w = nullptr;
  if (memory)
    MP4Writer_BeginWritingTo(&memOps, nullptr, 0, &w);
  else
    MP4Writer_BeginWriting(path.c_str(), 3, &w);
  for (const Packet &p : packets())
    MP4Writer_Write(unsigned(p.codec), p.ts, p.data.data(), uint32_t(p.data.size()), p.key, w);
  MP4Writer_EndWriting(w);
}

// libavformat's mp4 muxer on the same Annex B packets (it converts them the same way).
bool mp4WriteLibavformat(bool memory, const std::string &path, const std::vector<uint8_t> &extradata, AVPacket *pkt) {
  AVFormatContext *oc = nullptr;
  // The "mp4" format is forced by name, so path does not decide the muxer.
  avformat_alloc_output_context2(&oc, nullptr, "mp4", path.c_str());
  AVStream *vs = avformat_new_stream(oc, nullptr);
  // A 1/1000 time base lets the packets' ts go in unchanged as pts/dts.
  vs->time_base = AVRational{1, 1000};
  vs->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
  vs->codecpar->codec_id = AV_CODEC_ID_H264;
  vs->codecpar->width = 1280;
  vs->codecpar->height = 720;
  // FFmpeg requires extradata buffers with zeroed padding past their size.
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
  // A fixed two-byte AAC decoder configuration for the audio stream's extradata.
  as->codecpar->extradata = static_cast<uint8_t *>(av_mallocz(2 + AV_INPUT_BUFFER_PADDING_SIZE));
  as->codecpar->extradata[0] = 0x15;
  as->codecpar->extradata[1] = 0x88;
  as->codecpar->extradata_size = 2;
  // The dynamic buffer collects the output in memory and is discarded after the trailer.
  if (memory)
    avio_open_dyn_buf(&oc->pb);
  else
    avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE);
  if (avformat_write_header(oc, nullptr) < 0) {
    avformat_free_context(oc);
    return false;
  }
  for (const Packet &p : packets()) {
    pkt->data = const_cast<uint8_t *>(p.data.data());
    pkt->size = int(p.data.size());
    // Stream indexes follow creation order: video first (0), then audio (1).
    pkt->stream_index = p.codec == MEDIA_CODEC_H264 ? 0 : 1;
    pkt->pts = pkt->dts = p.ts;
    pkt->duration = 0;
    pkt->flags = p.key ? AV_PKT_FLAG_KEY : 0;
    // av_write_frame does no interleaving of its own, so the muxer gets the packets in packets()
    // order, as ours does.
    av_write_frame(oc, pkt);
  }
  av_write_trailer(oc);
  // The in-memory output is closed and freed every run, so memory does not grow over iterations.
  if (memory) {
    uint8_t *buf = nullptr;
    avio_close_dyn_buf(oc->pb, &buf);
    av_free(buf);
  } else {
    avio_closep(&oc->pb);
  }
  avformat_free_context(oc);
  return true;
}

void BM_Mp4Write(benchmark::State &state) {
  // Arg 0 writes to a file, Arg 1 to memory.
  const bool memory = state.range(0) == 1;
  const std::string ours = benchPath("orva.mp4"), theirs = benchPath("lavf.mp4");
  // Parameter sets of the first key frame, as extradata.
  std::vector<uint8_t> extradata;
  // Extradata is the bytes of the first H.264 packet before the first 00 00 01 start code whose
  // NAL type is 5. If no such NAL exists, the scan stops 4 bytes short of the end and takes
  // everything before that point.
  for (const Packet &p : packets())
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
  // One packet is reused for every write. Its data points into packets() and is never owned or
  // freed by FFmpeg.
  AVPacket *pkt = av_packet_alloc();
  bool ok = true;
  interleaved(
      state, [&] { mp4WriteOrva(memory, ours); },
      [&] { ok = mp4WriteLibavformat(memory, theirs, extradata, pkt) && ok; });
  if (!ok) state.SkipWithError("libavformat header");
  av_packet_free(&pkt);
  unlink(ours.c_str());
  unlink(theirs.c_str());
  // Counts payload bytes once per iteration, for our side only.
  state.SetBytesProcessed(state.iterations() * totalBytes());
  state.SetLabel(memory ? "memory" : "file");
}
BENCHMARK(BM_Mp4Write)->Arg(0)->Arg(1)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

// G.711 A-law over 20 ms device frames (160 samples) and 4096-sample blocks.
std::vector<int16_t> pcmSamples(size_t n) {
  std::vector<int16_t> pcm(n);
  // The sine spans ±20000. The added term (i*7919 truncated to int, modulo 2000) lies between
  // -1999 and 1999, so every sample fits in int16.
  for (size_t i = 0; i < n; ++i) pcm[i] = int16_t(20000 * sin(double(i) * 0.05) + (int(i * 7919) % 2000));
  return pcm;
}

void BM_G711Encode(benchmark::State &state) {
  const int frame = int(state.range(0));
  // 100 frames per iteration: 16000 samples (2 s) for Arg 160, 409600 for Arg 4096.
  const auto pcm = pcmSamples(size_t(frame) * 100);
  // One frame of codes, one byte per sample, overwritten by every encode call.
  std::vector<uint8_t> out(static_cast<size_t>(frame));
  audioCodecCtx ctx;
  initAudioEncode(&ctx, MEDIA_CODEC_G711A);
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
  interleaved(
      state,
      [&] {
        for (size_t pos = 0; pos < pcm.size(); pos += size_t(frame))
          audioEncode(&ctx, pcm.data() + pos, frame * 2, out.data());
        benchmark::DoNotOptimize(out.data());
      },
      [&] {
        for (size_t pos = 0; pos < pcm.size(); pos += size_t(frame)) {
          // The same AVFrame buffer is refilled for each frame.
          memcpy(f->data[0], pcm.data() + pos, size_t(frame) * 2);
          avcodec_send_frame(c, f);
          // Drains every packet the encoder has ready before the next frame is sent.
          while (avcodec_receive_packet(c, pkt) == 0) {
            benchmark::DoNotOptimize(pkt->data);
            av_packet_unref(pkt);
          }
        }
      });
  state.SetItemsProcessed(state.iterations() * int64_t(pcm.size()));
  av_packet_free(&pkt);
  av_frame_free(&f);
  avcodec_free_context(&c);
}
BENCHMARK(BM_G711Encode)->Arg(160)->Arg(4096)->UseManualTime()->Iterations(20000);

void BM_G711Decode(benchmark::State &state) {
  const int frame = int(state.range(0));
  std::vector<uint8_t> codes(size_t(frame) * 100);
  // Because 37 is odd, every 256 consecutive bytes of i*37 cover all 256 A-law codes.
  for (size_t i = 0; i < codes.size(); ++i) codes[i] = uint8_t(i * 37);
  std::vector<int16_t> out(static_cast<size_t>(frame));
  audioCodecCtx ctx;
  initAudioEncode(&ctx, MEDIA_CODEC_G711A);
  const AVCodec *codec = avcodec_find_decoder_by_name("pcm_alaw");
  AVCodecContext *c = avcodec_alloc_context3(codec);
  c->sample_rate = 8000;
  av_channel_layout_default(&c->ch_layout, 1);
  avcodec_open2(c, codec, nullptr);
  AVFrame *f = av_frame_alloc();
  AVPacket *pkt = av_packet_alloc();
  // Allocated once at frame size and refilled for each chunk.
  av_new_packet(pkt, frame);
  interleaved(
      state,
      [&] {
        for (size_t pos = 0; pos < codes.size(); pos += size_t(frame))
          audioDecode(&ctx, codes.data() + pos, frame, out.data());
        benchmark::DoNotOptimize(out.data());
      },
      [&] {
        for (size_t pos = 0; pos < codes.size(); pos += size_t(frame)) {
          memcpy(pkt->data, codes.data() + pos, size_t(frame));
          avcodec_send_packet(c, pkt);
          while (avcodec_receive_frame(c, f) == 0) {
            benchmark::DoNotOptimize(f->data[0]);
            av_frame_unref(f);
          }
        }
      });
  // One A-law byte per sample, so items equal samples decoded.
  state.SetItemsProcessed(state.iterations() * int64_t(codes.size()));
  av_packet_free(&pkt);
  av_frame_free(&f);
  avcodec_free_context(&c);
}
BENCHMARK(BM_G711Decode)->Arg(160)->Arg(4096)->UseManualTime()->Iterations(20000);

// FFmpeg alone doing the conversion's work: the A-law frames decoded by pcm_alaw, the
// samples made float and cut into 1024-sample frames, encoded by libavcodec's aac encoder
// with the conversion's settings, every packet taken.
int aacAnchor(const std::vector<VideoFrame> &tone) {
  const AVCodec *dec_codec = avcodec_find_decoder_by_name("pcm_alaw");
  AVCodecContext *dec = avcodec_alloc_context3(dec_codec);
  dec->sample_rate = 8000;
  av_channel_layout_default(&dec->ch_layout, 1);
  avcodec_open2(dec, dec_codec, nullptr);
  const AVCodec *enc_codec = avcodec_find_encoder_by_name("aac");
  AVCodecContext *enc = avcodec_alloc_context3(enc_codec);
  enc->sample_rate = 8000;
  enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
  av_channel_layout_default(&enc->ch_layout, 1);
  enc->bit_rate = 16000;
  // A cutoff of 0 leaves the bandwidth choice to the encoder.
  enc->cutoff = 0;
  enc->profile = FF_PROFILE_AAC_LOW;
  enc->time_base = AVRational{1, 8000};
  avcodec_open2(enc, enc_codec, nullptr);
  // Falls back to 1024 if the opened encoder reports no frame size.
  const int per_frame = enc->frame_size > 0 ? enc->frame_size : 1024;
  AVPacket *in = av_packet_alloc();
  AVPacket *out = av_packet_alloc();
  AVFrame *pcm = av_frame_alloc();
  AVFrame *fl = av_frame_alloc();
  // fill counts samples already written into fl; packets counts encoded packets.
  int fill = 0, packets = 0;
  int64_t pts = 0;
  auto take = [&] {
    while (avcodec_receive_packet(enc, out) == 0) {
      ++packets;
      av_packet_unref(out);
    }
  };
  // pts counts samples in the 1/8000 time base: after two full frames it is 2048.
  auto send = [&](int samples) {
    fl->nb_samples = samples;
    fl->pts = pts;
    pts += samples;
    avcodec_send_frame(enc, fl);
    take();
  };
  // Each frame gets a new buffer, so samples are never written into one the encoder may still
  // reference. This also restores nb_samples, which send overwrote.
  auto fresh = [&] {
    av_frame_unref(fl);
    fl->nb_samples = per_frame;
    fl->format = AV_SAMPLE_FMT_FLTP;
    fl->sample_rate = 8000;
    av_channel_layout_default(&fl->ch_layout, 1);
    av_frame_get_buffer(fl, 0);
  };
  fresh();
  for (const VideoFrame &f : tone) {
    av_new_packet(in, int(f.data.size()));
    memcpy(in->data, f.data.data(), f.data.size());
    avcodec_send_packet(dec, in);
    av_packet_unref(in);
    while (avcodec_receive_frame(dec, pcm) == 0) {
      const int16_t *s = reinterpret_cast<const int16_t *>(pcm->data[0]);
      for (int i = 0; i < pcm->nb_samples; ++i) {
        // Scales S16 to float: -32768 becomes -1.0 and 16384 becomes 0.5.
        reinterpret_cast<float *>(fl->data[0])[fill++] = float(s[i]) / 32768.0f;
        if (fill == per_frame) {
          send(per_frame);
          fresh();
          fill = 0;
        }
      }
      av_frame_unref(pcm);
    }
  }
  // The remaining partial frame is sent with only its fill samples.
  if (fill > 0) send(fill);
  // A null frame flushes the encoder, and take collects the packets it held back.
  avcodec_send_frame(enc, nullptr);
  take();
  av_frame_free(&fl);
  av_frame_free(&pcm);
  av_packet_free(&out);
  av_packet_free(&in);
  avcodec_free_context(&enc);
  avcodec_free_context(&dec);
  // The packet count lets the two sides' AAC frame counts be compared.
  return packets;
}

// A-law device frames (160 bytes, 20 ms) into AAC against the anchor above; the counter
// realtime_factor is seconds of sound per second of our work.
void BM_AacConversion_8kMono(benchmark::State &state) {
  // 500 device frames of 20 ms each give 10 s of sound.
  const auto tone = makeAlawTone(500, 0);  // 10 s
  int frames = 0, anchor_frames = 0;
  interleaved(
      state,
      [&] {
        AacConvCtx *c = AacConvBegin(8000, 1, 0);
        // Reset on every run, so the counter holds one run's count. The null-input calls after the
        // loop drain what the converter still buffers.
        frames = 0;
        for (const VideoFrame &f : tone) {
          const uint8_t *p = f.data.data();
          // AacConv advances p, left and ts through their addresses, so a 160-byte frame may take
          // several calls. A positive return counts one AAC frame.
          int left = 160;
          uint32_t ts = f.ts;
          while (left > 0)
            if (AacConv(MEDIA_CODEC_G711A, &p, &left, &ts, c) > 0) ++frames;
        }
        while (AacConv(MEDIA_CODEC_G711A, nullptr, nullptr, nullptr, c) > 0) ++frames;
        AacConvEnd(c);
      },
      [&] { anchor_frames = aacAnchor(tone); });
  // Both counts come from the last run of each side.
  state.counters["aac_frames"] = frames;
  state.counters["anchor_aac_frames"] = anchor_frames;
  // Each iteration converts 10 s of sound. kIsRate divides 10 × iterations by the run's time: for
  // example, 30 iterations in 0.6 s give 500.
  state.counters["realtime_factor"] =
      benchmark::Counter(10.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AacConversion_8kMono)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace

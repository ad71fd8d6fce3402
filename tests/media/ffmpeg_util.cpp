/*
 * Test helpers around FFmpeg and x264. They encode and decode audio through named FFmpeg codecs at
 * 8 kHz mono, and build H.264, MJPEG and A-law test streams with timestamps in milliseconds. They
 * also probe a media file by demuxing and decoding its first video and audio streams, and walk MP4
 * box trees. Small owning wrappers free FFmpeg contexts, frames and packets on every return path.
 * Failures are reported through gtest expectations plus an empty or partial result. probeFile
 * installs a counting log callback for the length of its run and restores the default before
 * either return.
 */
#include "ffmpeg_util.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <x264.h>
}

#include "orva/media/audio_codec.h"

namespace mediatest {
namespace {

// Owns the codec context and frees it when the wrapper leaves scope, including on early returns.
struct CodecCtx {
  AVCodecContext *c = nullptr;
  ~CodecCtx() { avcodec_free_context(&c); }
};
struct Frame {
  AVFrame *f = av_frame_alloc();
  ~Frame() { av_frame_free(&f); }
};
struct Packet {
  AVPacket *p = av_packet_alloc();
  ~Packet() { av_packet_free(&p); }
};

// FFmpeg's informational lines (encoder statistics) would drown the test output.
const int g_quiet = (av_log_set_level(AV_LOG_WARNING), 0);

// Errors the decoders log while still returning success count as decode errors.
thread_local int g_logErrors = 0;
void countingLog(void *avcl, int level, const char *fmt, va_list vl) {
  // Lower levels are more severe, so this takes errors and worse. Everything milder is dropped
  // silently, and echoed lines are cut at 511 characters.
  if (level <= AV_LOG_ERROR) {
    ++g_logErrors;
    char line[512];
    vsnprintf(line, sizeof line, fmt, vl);
    fprintf(stderr, "ffmpeg: %s", line);
  }
}

}  // namespace

// Input is 8 kHz mono signed 16-bit. A bitRate of 0 leaves the encoder's default. Packets are
// concatenated into one byte stream after a final flush with a null frame.
std::vector<uint8_t> ffEncodeAudio(const char *encoder, const std::vector<int16_t> &pcm, int64_t bitRate) {
  std::vector<uint8_t> out;
  const AVCodec *codec = avcodec_find_encoder_by_name(encoder);
  EXPECT_NE(codec, nullptr) << encoder;
  if (!codec) return out;
  CodecCtx ctx;
  ctx.c = avcodec_alloc_context3(codec);
  ctx.c->sample_rate = 8000;
  ctx.c->sample_fmt = AV_SAMPLE_FMT_S16;
  av_channel_layout_default(&ctx.c->ch_layout, 1);
  ctx.c->time_base = AVRational{1, 8000};
  if (bitRate) ctx.c->bit_rate = bitRate;
  int r = avcodec_open2(ctx.c, codec, nullptr);
  EXPECT_EQ(r, 0) << encoder;
  if (r < 0) return out;
  // Encoders that report no fixed frame size are fed 1024-sample frames, and the last frame may be
  // shorter.
  const int frameSize = ctx.c->frame_size > 0 ? ctx.c->frame_size : 1024;
  Frame frame;
  Packet pkt;
  auto drain = [&]() {
    while (avcodec_receive_packet(ctx.c, pkt.p) == 0) {
      out.insert(out.end(), pkt.p->data, pkt.p->data + pkt.p->size);
      av_packet_unref(pkt.p);
    }
  };
  for (size_t pos = 0; pos < pcm.size(); pos += size_t(frameSize)) {
    const int n = int(std::min(pcm.size() - pos, size_t(frameSize)));
    // Unref before each refill, so av_frame_get_buffer allocates a buffer sized for this frame's
    // sample count. pts counts samples, matching the 1/8000 time base.
    av_frame_unref(frame.f);
    frame.f->nb_samples = n;
    frame.f->format = AV_SAMPLE_FMT_S16;
    frame.f->sample_rate = 8000;
    av_channel_layout_default(&frame.f->ch_layout, 1);
    frame.f->pts = int64_t(pos);
    EXPECT_EQ(av_frame_get_buffer(frame.f, 0), 0);
    memcpy(frame.f->data[0], pcm.data() + pos, size_t(n) * 2);
    r = avcodec_send_frame(ctx.c, frame.f);
    EXPECT_EQ(r, 0) << encoder;
    drain();
  }
  avcodec_send_frame(ctx.c, nullptr);
  drain();
  return out;
}

// For G.726, bitsPerCode sets the code width and the matching bit rate, for example 4 bits giving
// 32000. 0 leaves both at the decoder defaults.
std::vector<int16_t> ffDecodeAudio(const char *decoder, const std::vector<uint8_t> &data, int bitsPerCode) {
  std::vector<int16_t> out;
  const AVCodec *codec = avcodec_find_decoder_by_name(decoder);
  EXPECT_NE(codec, nullptr) << decoder;
  if (!codec) return out;
  CodecCtx ctx;
  ctx.c = avcodec_alloc_context3(codec);
  ctx.c->sample_rate = 8000;
  av_channel_layout_default(&ctx.c->ch_layout, 1);
  if (bitsPerCode) {
    ctx.c->bits_per_coded_sample = bitsPerCode;
    ctx.c->bit_rate = int64_t(bitsPerCode) * 8000;
  }
  int r = avcodec_open2(ctx.c, codec, nullptr);
  EXPECT_EQ(r, 0) << decoder;
  if (r < 0) return out;
  Frame frame;
  Packet pkt;
  auto drain = [&]() {
    while (avcodec_receive_frame(ctx.c, frame.f) == 0) {
      EXPECT_EQ(frame.f->format, AV_SAMPLE_FMT_S16);
      const int16_t *s = reinterpret_cast<const int16_t *>(frame.f->data[0]);
      out.insert(out.end(), s, s + frame.f->nb_samples);
      av_frame_unref(frame.f);
    }
  };
  // 1200 bytes = 9600 bits, which divides by 2, 3, 4 and 5, so no code straddles two packets.
  const size_t chunk = 1200;  // a multiple of every G.726 code grouping
  for (size_t pos = 0; pos < data.size(); pos += chunk) {
    const size_t n = std::min(chunk, data.size() - pos);
    av_new_packet(pkt.p, int(n));
    memcpy(pkt.p->data, data.data() + pos, n);
    r = avcodec_send_packet(ctx.c, pkt.p);
    EXPECT_EQ(r, 0) << decoder;
    av_packet_unref(pkt.p);
    drain();
  }
  avcodec_send_packet(ctx.c, nullptr);
  drain();
  return out;
}

std::vector<VideoFrame> makeH264(const H264Options &o, uint32_t startTs) {
  std::vector<VideoFrame> frames;
  x264_param_t p;
  // A fixed GOP (equal minimum and maximum key interval) with no B-frames means output order
  // equals input order and key frames fall every gop frames. Repeated headers with Annex B start
  // codes make each key frame carry its own parameter sets.
  x264_param_default_preset(&p, "ultrafast", "zerolatency");
  p.i_width = o.width;
  p.i_height = o.height;
  p.i_fps_num = uint32_t(o.fps);
  p.i_fps_den = 1;
  p.i_keyint_max = o.gop;
  p.i_keyint_min = o.gop;
  p.b_repeat_headers = 1;
  p.b_annexb = 1;
  p.i_bframe = 0;
  p.i_threads = 1;
  p.i_csp = X264_CSP_I420;
  p.i_log_level = X264_LOG_NONE;
  p.rc.i_rc_method = X264_RC_CRF;
  p.rc.f_rf_constant = 32;
  // High profile with CABAC and the 8x8 transform, or baseline otherwise.
  if (o.high) {
    p.b_cabac = 1;
    p.analyse.b_transform_8x8 = 1;
    x264_param_apply_profile(&p, "high");
  } else {
    x264_param_apply_profile(&p, "baseline");
  }
  x264_t *enc = x264_encoder_open(&p);
  EXPECT_NE(enc, nullptr);
  if (!enc) return frames;
  x264_picture_t pic, out;
  x264_picture_alloc(&pic, X264_CSP_I420, o.width, o.height);
  // x264 lays one picture's NAL units out back to back, so size bytes from the first payload cover
  // them all. The timestamp is in milliseconds, for example pts 3 at 25 fps gives startTs + 120.
  auto collect = [&](x264_nal_t *nals, int nnal, int size) {
    if (size <= 0) return;
    VideoFrame f;
    f.data = std::vector<uint8_t>(nals[0].p_payload, nals[0].p_payload + size);
    f.key = out.b_keyframe != 0;
    f.ts = startTs + uint32_t(out.i_pts * 1000 / o.fps);
    frames.push_back(std::move(f));
  };
  for (int i = 0; i < o.frames; ++i) {
    for (int y = 0; y < o.height; ++y)
      for (int x = 0; x < o.width; ++x)
        pic.img.plane[0][y * pic.img.i_stride[0] + x] = uint8_t((x + y + i * 7) ^ (x / 32 + i));
    for (int y = 0; y < o.height / 2; ++y)
      for (int x = 0; x < o.width / 2; ++x) {
        pic.img.plane[1][y * pic.img.i_stride[1] + x] = uint8_t(128 + ((x + i) & 31));
        pic.img.plane[2][y * pic.img.i_stride[2] + x] = uint8_t(128 - ((y + i) & 31));
      }
    pic.i_pts = i;
    x264_nal_t *nals;
    int nnal;
    const int size = x264_encoder_encode(enc, &nals, &nnal, &pic, &out);
    collect(nals, nnal, size);
  }
  // Flushes pictures the encoder still holds after the last input.
  while (x264_encoder_delayed_frames(enc)) {
    x264_nal_t *nals;
    int nnal;
    const int size = x264_encoder_encode(enc, &nals, &nnal, nullptr, &out);
    collect(nals, nnal, size);
  }
  x264_picture_clean(&pic);
  x264_encoder_close(enc);
  return frames;
}

std::vector<VideoFrame> makeMjpeg(int width, int height, int count, int fps, uint32_t startTs) {
  std::vector<VideoFrame> frames;
  const AVCodec *codec = avcodec_find_encoder_by_name("mjpeg");
  EXPECT_NE(codec, nullptr);
  if (!codec) return frames;
  CodecCtx ctx;
  ctx.c = avcodec_alloc_context3(codec);
  ctx.c->width = width;
  ctx.c->height = height;
  // Full-range 4:2:0, the pixel format the mjpeg encoder is given here.
  ctx.c->pix_fmt = AV_PIX_FMT_YUVJ420P;
  ctx.c->time_base = AVRational{1, fps};
  EXPECT_EQ(avcodec_open2(ctx.c, codec, nullptr), 0);
  Frame frame;
  Packet pkt;
  frame.f->format = AV_PIX_FMT_YUVJ420P;
  frame.f->width = width;
  frame.f->height = height;
  EXPECT_EQ(av_frame_get_buffer(frame.f, 0), 0);
  for (int i = 0; i < count; ++i) {
    // Makes sure the encoder holds no reference to the buffer about to be overwritten.
    av_frame_make_writable(frame.f);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) frame.f->data[0][y * frame.f->linesize[0] + x] = uint8_t(x + y + i * 5);
    for (int y = 0; y < height / 2; ++y)
      for (int x = 0; x < width / 2; ++x) {
        frame.f->data[1][y * frame.f->linesize[1] + x] = uint8_t(128 + (x & 15));
        frame.f->data[2][y * frame.f->linesize[2] + x] = uint8_t(128 - (y & 15));
      }
    frame.f->pts = i;
    EXPECT_EQ(avcodec_send_frame(ctx.c, frame.f), 0);
    while (avcodec_receive_packet(ctx.c, pkt.p) == 0) {
      VideoFrame f;
      f.data = std::vector<uint8_t>(pkt.p->data, pkt.p->data + pkt.p->size);
      // Every MJPEG frame is coded on its own, so each one is marked as a key frame.
      f.key = true;
      f.ts = startTs + uint32_t(pkt.p->pts * 1000 / fps);
      frames.push_back(std::move(f));
      av_packet_unref(pkt.p);
    }
  }
  return frames;
}

std::vector<VideoFrame> makeAlawTone(int count, uint32_t startTs, double hz) {
  std::vector<VideoFrame> frames;
  int n = 0;
  for (int i = 0; i < count; ++i) {
    int16_t pcm[160];
    // n runs across frames, so the phase is continuous and the frames join without a click. 160
    // samples at 8000 Hz are 20 ms, which matches the timestamp step.
    for (int k = 0; k < 160; ++k, ++n) pcm[k] = int16_t(8000.0 * sin(2 * M_PI * hz * n / 8000.0));
    VideoFrame f;
    f.data.resize(160);
    alawEncodeBuf(pcm, 160, f.data.data());
    f.ts = startTs + uint32_t(i * 20);
    frames.push_back(std::move(f));
  }
  return frames;
}

// Opens a file, demuxes every packet and decodes the first video stream and the first audio
// stream. It counts packets, key packets with their packet indexes, discarded packets, decoded
// frames and errors. Failure to find stream info is recorded but the run goes on. Only an open
// failure returns early.
ProbeResult probeFile(const std::string &path, bool keepPayloads) {
  ProbeResult res;
  AVFormatContext *fmt = nullptr;
  av_log_set_callback(countingLog);
  g_logErrors = 0;
  int r = avformat_open_input(&fmt, path.c_str(), nullptr, nullptr);
  if (r < 0) {
    res.error = "open failed";
    av_log_set_callback(av_log_default_callback);
    return res;
  }
  r = avformat_find_stream_info(fmt, nullptr);
  if (r < 0) res.error = "no stream info";
  res.opened = true;
  // Container duration is in AV_TIME_BASE units, converted to seconds; an unknown duration stays
  // 0.
  res.duration = fmt->duration > 0 ? double(fmt->duration) / AV_TIME_BASE : 0;
  CodecCtx dec[2];
  int vIdx = -1, aIdx = -1;
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    AVStream *st = fmt->streams[i];
    const bool video = st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    const bool audio = st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
    if (!video && !audio) continue;
    // Later streams of a kind already taken are ignored.
    if ((video && vIdx >= 0) || (audio && aIdx >= 0)) continue;
    ProbeTrack &t = video ? res.video : res.audio;
    (video ? vIdx : aIdx) = int(i);
    (video ? res.hasVideo : res.hasAudio) = true;
    t.codec = avcodec_get_name(st->codecpar->codec_id);
    t.width = st->codecpar->width;
    t.height = st->codecpar->height;
    t.sampleRate = st->codecpar->sample_rate;
    t.channels = st->codecpar->ch_layout.nb_channels;
    if (st->duration > 0) t.duration = double(st->duration) * av_q2d(st->time_base);
    if (st->start_time != AV_NOPTS_VALUE) t.startTime = double(st->start_time) * av_q2d(st->time_base);
    const AVCodec *codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (codec) {
      CodecCtx &d = dec[video ? 0 : 1];
      d.c = avcodec_alloc_context3(codec);
      avcodec_parameters_to_context(d.c, st->codecpar);
      // A decoder that fails to open is freed back to null, and decode then skips its stream.
      if (avcodec_open2(d.c, codec, nullptr) < 0) avcodec_free_context(&d.c);
    }
  }
  Packet pkt;
  Frame frame;
  auto keepSound = [&](ProbeTrack &t, const AVFrame *f) {
    // pcmStart comes from the first audio frame that has a pts, in seconds.
    if (t.pcm.empty() && f->pts != AV_NOPTS_VALUE) t.pcmStart = double(f->pts) * av_q2d(fmt->streams[aIdx]->time_base);
    for (int i = 0; i < f->nb_samples; ++i) {
      float v = 0;
      switch (f->format) {
        // Only the first channel is kept, scaled to int16 range. Planar data is read at index i of
        // plane 0, interleaved data at i times the channel count. Other formats push zeros.
        case AV_SAMPLE_FMT_FLTP:
        case AV_SAMPLE_FMT_FLT:
          v = reinterpret_cast<const float *>(
                  f->data[0])[f->format == AV_SAMPLE_FMT_FLT ? i * f->ch_layout.nb_channels : i] *
              32768.0f;
          break;
        case AV_SAMPLE_FMT_S16P:
        case AV_SAMPLE_FMT_S16:
          v = reinterpret_cast<const int16_t *>(
              f->data[0])[f->format == AV_SAMPLE_FMT_S16 ? i * f->ch_layout.nb_channels : i];
          break;
        default: break;
      }
      t.pcm.push_back(v);
    }
  };
  auto decode = [&](CodecCtx &d, ProbeTrack &t, AVPacket *p) {
    if (!d.c) return;
    int s = avcodec_send_packet(d.c, p);
    // During the flush, send may return EOF, and that is not counted as an error.
    if (s < 0 && s != AVERROR_EOF) ++t.decodeErrors;
    for (;;) {
      s = avcodec_receive_frame(d.c, frame.f);
      if (s == AVERROR(EAGAIN) || s == AVERROR_EOF) break;
      if (s < 0) {
        ++t.decodeErrors;
        break;
      }
      ++t.decoded;
      if (&t == &res.audio) keepSound(t, frame.f);
      av_frame_unref(frame.f);
    }
  };
  while (av_read_frame(fmt, pkt.p) >= 0) {
    const bool video = pkt.p->stream_index == vIdx;
    const bool audio = pkt.p->stream_index == aIdx;
    if (video || audio) {
      ProbeTrack &t = video ? res.video : res.audio;
      if (pkt.p->flags & AV_PKT_FLAG_KEY) {
        ++t.keyPackets;
        // The index recorded is the packet's position within its own track, counted before
        // increment.
        t.keyIndexes.push_back(t.packets);
      }
      ++t.packets;
      if (pkt.p->flags & AV_PKT_FLAG_DISCARD) ++t.discarded;
      if (keepPayloads) t.payloads.emplace_back(pkt.p->data, pkt.p->data + pkt.p->size);
      decode(dec[video ? 0 : 1], t, pkt.p);
    }
    av_packet_unref(pkt.p);
  }
  // Null packets flush each decoder so that frames still held inside it are counted too.
  decode(dec[0], res.video, nullptr);
  decode(dec[1], res.audio, nullptr);
  // Error lines from the demuxer or decoders count against the video track (any of them
  // is a failure either way).
  res.video.decodeErrors += g_logErrors;
  avformat_close_input(&fmt);
  av_log_set_callback(av_log_default_callback);
  return res;
}

std::string runFfprobe(const std::string &args, int *status) {
  // stderr is merged into the returned text.
  std::string cmd = "ffprobe -hide_banner " + args + " 2>&1";
  std::string out;
  FILE *f = popen(cmd.c_str(), "r");
  if (!f) {
    if (status) *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  const int st = pclose(f);
  // status is the exit code, or -1 if the shell could not be started or did not exit normally.
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

// Rewrites every 3- or 4-byte start code as 00 00 00 01 and drops zero bytes just before each
// start code, so streams from different writers compare byte for byte. Example: 00 00 01 65 AA 00
// 00 00 00 01 41 becomes 00 00 00 01 65 AA 00 00 00 01 41. The first 00 after AA matches neither
// form and is copied, then popped when the 4-byte code that follows is found. Zero bytes at the
// very end are kept.
std::vector<uint8_t> normaliseAnnexB(const std::vector<uint8_t> &au) {
  std::vector<uint8_t> out;
  size_t i = 0;
  const size_t n = au.size();
  auto startCode = [&](size_t k, size_t &len) {
    if (k + 3 <= n && au[k] == 0 && au[k + 1] == 0 && au[k + 2] == 1) {
      len = 3;
      return true;
    }
    if (k + 4 <= n && au[k] == 0 && au[k + 1] == 0 && au[k + 2] == 0 && au[k + 3] == 1) {
      len = 4;
      return true;
    }
    return false;
  };
  while (i < n) {
    size_t len;
    if (startCode(i, len)) {
      // Drop trailing zero bytes of the previous unit.
      while (!out.empty() && out.back() == 0) out.pop_back();
      out.insert(out.end(), {0, 0, 0, 1});
      i += len;
    } else {
      out.push_back(au[i++]);
    }
  }
  return out;
}

}  // namespace mediatest

namespace mediatest {

// Codes only whole 1024-sample frames at 8 kHz mono, 16 kbit/s, and drops the tail. Samples are
// scaled into float range by 1/32768. Each packet is returned separately rather than concatenated.
std::vector<std::vector<uint8_t>> ffEncodeAacPackets(const std::vector<int16_t> &pcm) {
  std::vector<std::vector<uint8_t>> out;
  av_log_set_level(AV_LOG_WARNING);
  const AVCodec *codec = avcodec_find_encoder_by_name("aac");
  CodecCtx ctx;
  ctx.c = avcodec_alloc_context3(codec);
  ctx.c->sample_rate = 8000;
  ctx.c->sample_fmt = AV_SAMPLE_FMT_FLTP;
  ctx.c->bit_rate = 16000;
  av_channel_layout_default(&ctx.c->ch_layout, 1);
  EXPECT_EQ(avcodec_open2(ctx.c, codec, nullptr), 0);
  Frame frame;
  Packet pkt;
  auto drain = [&]() {
    while (avcodec_receive_packet(ctx.c, pkt.p) == 0) {
      out.emplace_back(pkt.p->data, pkt.p->data + pkt.p->size);
      av_packet_unref(pkt.p);
    }
  };
  for (size_t pos = 0; pos + 1024 <= pcm.size(); pos += 1024) {
    av_frame_unref(frame.f);
    frame.f->nb_samples = 1024;
    frame.f->format = AV_SAMPLE_FMT_FLTP;
    frame.f->sample_rate = 8000;
    av_channel_layout_default(&frame.f->ch_layout, 1);
    frame.f->pts = int64_t(pos);
    av_frame_get_buffer(frame.f, 0);
    float *f = reinterpret_cast<float *>(frame.f->data[0]);
    for (int i = 0; i < 1024; ++i) f[i] = pcm[pos + size_t(i)] / 32768.0f;
    avcodec_send_frame(ctx.c, frame.f);
    drain();
  }
  avcodec_send_frame(ctx.c, nullptr);
  drain();
  return out;
}

namespace {
// Box types whose body is itself a list of boxes.
bool isContainer(const std::string &t) {
  return t == "moov" || t == "trak" || t == "mdia" || t == "minf" || t == "stbl" || t == "edts" || t == "dinf";
}
// Each box starts with a 32-bit size and a 4-character type. Paths join the types with slashes,
// for example moov/trak/mdia. The walk stops at a size below 8 or one that overruns the parent, so
// size values 0 and 1 end it there. stsd skips 8 extra bytes (version, flags and entry count)
// before its sample entries.
void walk(const std::vector<uint8_t> &d, size_t from, size_t to, const std::string &prefix, std::vector<Box> &out) {
  size_t pos = from;
  while (pos + 8 <= to) {
    const size_t size = be32At(d, pos);
    if (size < 8 || pos + size > to) return;
    const std::string type(reinterpret_cast<const char *>(&d[pos + 4]), 4);
    const std::string path = prefix.empty() ? type : prefix + "/" + type;
    out.push_back(Box{path, pos + 8, size - 8});
    if (isContainer(type)) walk(d, pos + 8, pos + size, path, out);
    if (type == "stsd") walk(d, pos + 16, pos + size, path, out);  // sample entries
    pos += size;
  }
}
}  // namespace

// Boxes come out in file order, each parent before its children.
std::vector<Box> walkBoxes(const std::vector<uint8_t> &file) {
  std::vector<Box> out;
  walk(file, 0, file.size(), "", out);
  return out;
}

std::vector<uint8_t> readFile(const std::string &path) {
  std::vector<uint8_t> d;
  FILE *f = fopen(path.c_str(), "rb");
  // A file that cannot be opened returns the same empty result as an empty file.
  if (!f) return d;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) d.insert(d.end(), buf, buf + n);
  fclose(f);
  return d;
}

const Box *findBox(const std::vector<Box> &boxes, const std::string &path, int nth) {
  for (const Box &b : boxes)
    if (b.path == path && nth-- == 0) return &b;
  return nullptr;
}

// Works on its own copy of the file and returns it. Only version-0 headers are changed: their
// 32-bit creation and modification times at body offsets 4 to 11 are zeroed, so files written at
// different times compare equal.
std::vector<uint8_t> withoutWallClock(std::vector<uint8_t> file) {
  // Version 0 headers: flags word, then creation and modification time.
  for (const Box &b : walkBoxes(file)) {
    const std::string type = b.path.substr(b.path.size() - 4);
    if ((type == "mvhd" || type == "tkhd" || type == "mdhd") && b.size >= 12 && file[b.body] == 0)
      std::fill(file.begin() + long(b.body + 4), file.begin() + long(b.body + 12), 0);
  }
  return file;
}

// No bounds check beyond operator[]; callers keep at + 4 within the data, as walk does through its
// pos + 8 <= to test.
uint32_t be32At(const std::vector<uint8_t> &d, size_t at) {
  return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3];
}

}  // namespace mediatest

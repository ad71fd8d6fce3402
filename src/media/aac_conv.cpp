/*
 * Encodes interleaved G.711 A-law or 16-bit PCM into AAC-LC packets with the FFmpeg "aac" encoder
 * and stamps each packet with a time in milliseconds. AacConvBegin opens the encoder and sizes a
 * float buffer that holds one frame. Each AacConv call converts as many input samples as fit into
 * that buffer, sends the buffer to the encoder once it is full, and hands back at most one
 * finished packet; AacConvOutput and AacConvOutputTime read that packet until the next call.
 * Caller timestamps build a list of clock epochs keyed by encoder sample position, so a packet's
 * time comes from the epoch in force at its pts.
 */
#include "orva/media/aac_conv.h"

#include <stdio.h>
#include <string.h>

#include <deque>
#include <new>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include "media_log.h"
#include "orva/media/audio_codec.h"
#include "orva/media/codec_ids.h"

namespace {

// Largest forward gap, in ms, between a caller timestamp and the time the consumed samples predict
// that still counts as continuous; a bigger gap restarts the clock.
constexpr uint32_t kJumpMs = 500;
// Used when bitRate is 0: mono gets 16000 bit/s and stereo gets 32000.
constexpr int kBitRatePerChannel = 16000;

// One clock segment: encoder positions from start up to the next epoch's start are timed from
// base.
struct Epoch {
  int64_t start;  // encoder sample position where the clock was (re)started
  uint32_t base;  // ms at that position
};

// A finished packet waiting in the ready queue, with its ADTS header already in front when ADTS
// output is chosen.
struct Packet {
  std::vector<uint8_t> bytes;
  uint32_t time;
};

}  // namespace

struct AacConvCtx {
  int mpegVersion = 0;   // MPEG-4
  int objectType = 2;    // low complexity
  int allowMidSide = 1;  // mid/side coding allowed
  int useTns = 0;        // temporal noise shaping off
  int outputFormat = 0;  // 0 raw, 1 ADTS
  int bandwidth = 0;
  int bitRate = 0;               // 0: the encoder's default (kBitRatePerChannel a channel)
  int64_t quantizerQuality = 0;  // 0: the encoder's default
  int sampleRate = 8000;
  int channels = 1;
  int shortBlockControl = 0;  // normal
  int fill = 0;               // samples in the frame buffer (per channel)
  std::vector<float> input;
  std::vector<uint8_t> output;
  // Time of the packet that takeReady last moved into output.
  uint32_t outTime = 0;
  // Caller timestamp at which the current clock started; together with consumed it gives the
  // expected time of the next input.
  uint32_t base = 0;
  int64_t consumed = 0;  // samples taken since the clock started
  bool started = false;
  AVCodecContext *enc = nullptr;
  AVFrame *frame = nullptr;
  AVPacket *pkt = nullptr;
  int samplesPerFrame = 1024;
  std::vector<uint8_t> dsi;
  int64_t encPos = 0;  // samples handed to the encoder
  // Ordered by start. collect prunes entries from the front but keeps at least one, and every path
  // that resets the list leaves one entry.
  std::deque<Epoch> epochs;
  std::deque<Packet> ready;
  // Set once the encoder has been drained with a null frame; a drained FFmpeg encoder takes no
  // more frames, so the next real input reopens it.
  bool flushed = false;
  audioCodecCtx *inner = nullptr;  // never set; released at the end if it is
};

namespace {

bool openEncoder(AacConvCtx *c) {
  const AVCodec *codec = avcodec_find_encoder_by_name("aac");
  if (!codec) return false;
  c->enc = avcodec_alloc_context3(codec);
  if (!c->enc) return false;
  c->enc->sample_rate = c->sampleRate;
  c->enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
  av_channel_layout_default(&c->enc->ch_layout, c->channels);
  c->enc->bit_rate = c->bitRate ? int64_t(c->bitRate) : int64_t(kBitRatePerChannel) * c->channels;
  // Quality mode: quantizerQuality is scaled by FF_QP2LAMBDA into global_quality.
  if (c->quantizerQuality) {
    c->enc->flags |= AV_CODEC_FLAG_QSCALE;
    c->enc->global_quality = int(c->quantizerQuality) * FF_QP2LAMBDA;
  }
  c->enc->cutoff = c->bandwidth;
  c->enc->profile = FF_PROFILE_AAC_LOW;
  c->enc->time_base = AVRational{1, c->sampleRate};
  if (avcodec_open2(c->enc, codec, nullptr) < 0) {
    avcodec_free_context(&c->enc);
    return false;
  }
  // Uses the frame size reported by the opened encoder, and 1024 only when it reports none.
  c->samplesPerFrame = c->enc->frame_size > 0 ? c->enc->frame_size : 1024;
  // The encoder's extradata, copied so AacConvDecoderInfo can hand it out.
  c->dsi.assign(c->enc->extradata, c->enc->extradata + c->enc->extradata_size);
  c->flushed = false;
  return true;
}

// The time of an encoder sample position, by the clock in force there.
uint32_t timeAt(const AacConvCtx *c, int64_t pos) {
  // The front epoch is the default for positions before every start. Example: epochs {0,0} and
  // {2048,5000} at 8000 Hz give position 3072 the time 5000 + 1024*1000/8000 = 5128.
  const Epoch *e = &c->epochs.front();
  for (const Epoch &x : c->epochs)
    if (x.start <= pos) e = &x;
  return uint32_t(int64_t(e->base) + (pos - e->start) * 1000 / c->sampleRate);
}

void adtsHeader(const AacConvCtx *c, size_t payload, uint8_t h[7]) {
  static const int rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
  // 11 is the index of the 8000 entry, used when the rate is not in the table.
  int idx = 11;
  for (int i = 0; i < 13; ++i)
    if (rates[i] == c->sampleRate) idx = i;
  // The ADTS frame length counts the 7 header bytes and is 13 bits spread over h[3] to h[5].
  // Example: a payload of 200 gives 207, which puts 0 in the low bits of h[3], 25 in h[4] and (7
  // << 5) | 0x1F in h[5].
  const size_t len = payload + 7;
  h[0] = 0xFF;
  h[1] = 0xF1;  // MPEG-4, no CRC
  // Holds the profile (object type minus one), the sampling-frequency index, and the high bit of
  // the three-bit channel configuration.
  h[2] = uint8_t(((c->objectType - 1) << 6) | (idx << 2) | ((c->channels >> 2) & 1));
  h[3] = uint8_t(((c->channels & 3) << 6) | ((len >> 11) & 3));
  h[4] = uint8_t((len >> 3) & 0xFF);
  // The trailing one bits set the 11-bit buffer fullness to all ones; the low two bits of h[6]
  // mean one raw data block.
  h[5] = uint8_t(((len & 7) << 5) | 0x1F);
  h[6] = 0xFC;
}

// Drains every packet the encoder has ready and times each by its pts, or by 0 when pts is unset.
// It then drops the front epoch once the next epoch began more than four frames before encPos, so
// packets still held in the encoder keep the clock they were fed under.
void collect(AacConvCtx *c) {
  while (avcodec_receive_packet(c->enc, c->pkt) == 0) {
    Packet p;
    const int64_t pts = c->pkt->pts == AV_NOPTS_VALUE ? 0 : c->pkt->pts;
    p.time = timeAt(c, pts);
    if (c->outputFormat == 1) {
      uint8_t h[7];
      adtsHeader(c, size_t(c->pkt->size), h);
      p.bytes.assign(h, h + 7);
    }
    p.bytes.insert(p.bytes.end(), c->pkt->data, c->pkt->data + c->pkt->size);
    c->ready.push_back(std::move(p));
    av_packet_unref(c->pkt);
  }
  // Clocks no frame in flight can refer to any more.
  while (c->epochs.size() > 1 && c->epochs[1].start + 4 * c->samplesPerFrame < c->encPos) c->epochs.pop_front();
}

// Deinterleaves the first samples of input into the frame's planes and sends the frame with pts =
// encPos; encPos advances even when the send fails.
bool sendFrame(AacConvCtx *c, int samples) {
  av_frame_unref(c->frame);
  c->frame->nb_samples = samples;
  c->frame->format = AV_SAMPLE_FMT_FLTP;
  c->frame->sample_rate = c->sampleRate;
  av_channel_layout_default(&c->frame->ch_layout, c->channels);
  c->frame->pts = c->encPos;
  if (av_frame_get_buffer(c->frame, 0) < 0) return false;
  for (int ch = 0; ch < c->channels; ++ch) {
    float *dst = reinterpret_cast<float *>(c->frame->data[ch]);
    for (int i = 0; i < samples; ++i) dst[i] = c->input[size_t(i * c->channels + ch)];
  }
  const int rc = avcodec_send_frame(c->enc, c->frame);
  c->encPos += samples;
  if (rc < 0) return false;
  collect(c);
  return true;
}

// Moves the oldest ready packet into output by swapping, so the previous output content is lost,
// and returns its size, or 0 when no packet waits.
int takeReady(AacConvCtx *c) {
  if (c->ready.empty()) return 0;
  Packet &p = c->ready.front();
  c->output.swap(p.bytes);
  c->outTime = p.time;
  c->ready.pop_front();
  return int(c->output.size());
}

}  // namespace

// Format 0 is raw AAC and 1 is ADTS, with up to 8 channels. On any failure the partly built
// context is released through AacConvEnd and null is returned.
AacConvCtx *AacConvBegin(int rate, int channels, int format) {
  if (rate <= 0 || channels <= 0 || channels > 8 || (format != 0 && format != 1)) {
    fprintf(stderr, "Unsupported output format!\n");
    return nullptr;
  }
  AacConvCtx *c = new (std::nothrow) AacConvCtx;
  if (!c) return nullptr;
  c->sampleRate = rate;
  c->channels = channels;
  c->outputFormat = format;
  c->bandwidth = rate / 2;
  c->frame = av_frame_alloc();
  c->pkt = av_packet_alloc();
  if (!c->frame || !c->pkt || !openEncoder(c)) {
    fprintf(stderr, "Unsupported output format!\n");
    AacConvEnd(c);
    return nullptr;
  }
  // One frame of interleaved floats: samplesPerFrame times channels.
  c->input.assign(size_t(c->samplesPerFrame * channels), 0.0f);
  // First clock at position 0; the first AacConv call rebases it to the caller's timestamp.
  c->epochs.push_back(Epoch{0, 0});
  return c;
}

// Takes at most one frame's worth of samples from *data and advances *data, *remaining and
// *timestamp by what it used. Returns the size of one ready packet, 0 when none is ready, or -1 on
// bad arguments, so the caller loops while *remaining is positive.
int AacConv(int codec, const uint8_t **data, int *remaining, uint32_t *timestamp, AacConvCtx *c) {
  if (!c || !c->enc) return -1;
  // A null data pointer, a null *data or a null remaining means flush.
  const bool flush = !data || !*data || !remaining;
  if (!flush) {
    if (codec != MEDIA_CODEC_G711A && codec != MEDIA_CODEC_PCM16) return -1;
    // With no input the call only hands back a queued packet.
    if (*remaining <= 0) return takeReady(c);
    if (c->flushed) {  // more sound after a flush: a fresh encoder
      avcodec_free_context(&c->enc);
      if (!openEncoder(c)) return -1;
      c->encPos = 0;
      c->epochs.assign(1, Epoch{0, 0});
      c->started = false;
    }
    const uint32_t ts = timestamp ? *timestamp : c->base;
    // Example at 8000 Hz: base 1000 with 800 consumed samples gives 1100. A timestamp from 1100 to
    // 1600 continues the clock; 1050 or 1700 restarts it.
    const int64_t expected = int64_t(c->base) + c->consumed * 1000 / c->sampleRate;
    if (!c->started || int64_t(ts) < expected || int64_t(ts) > expected + kJumpMs) {
      // First call, or the clock went back or jumped: drop the partial frame and start
      // the clock over at this timestamp.
      c->fill = 0;
      c->base = ts;
      c->consumed = 0;
      c->started = true;
      // If no sample reached the encoder since the last epoch, that epoch is rebased rather than
      // adding a second one at the same position.
      if (c->epochs.back().start == c->encPos)
        c->epochs.back().base = ts;
      else
        c->epochs.push_back(Epoch{c->encPos, ts});
    }
    // Bytes per sample across all channels: 2 per channel for PCM16, 1 per channel for A-law.
    const int bytesPer = codec == MEDIA_CODEC_PCM16 ? 2 * c->channels : c->channels;
    const int room = c->samplesPerFrame - c->fill;
    // Example: mono PCM16 with 5 bytes left gives avail 2; when the frame has room, both samples
    // are taken and all 5 bytes count as used.
    const int avail = *remaining / bytesPer;
    const int take = avail < room ? avail : room;
    const uint8_t *p = *data;
    float *dst = c->input.data() + size_t(c->fill * c->channels);
    for (int i = 0; i < take * c->channels; ++i) {
      int16_t s;
      if (codec == MEDIA_CODEC_PCM16) {
        memcpy(&s, p + 2 * i, 2);
      } else {
        s = alaw2linear(p[i]);
      }
      dst[i] = float(s) / 32768.0f;
    }
    c->fill += take;
    // Bytes that do not make a whole sample (an odd PCM tail) are used up too.
    const int used = take < avail ? take * bytesPer : *remaining;
    *data += used;
    *remaining -= used;
    c->consumed += take;
    // Advances the caller's timestamp by the duration taken, truncated to whole ms.
    if (timestamp) *timestamp += uint32_t(int64_t(take) * 1000 / c->sampleRate);
    // A full frame goes to the encoder. If the encoder refuses it, the frame is still discarded
    // and the refusal is only logged.
    if (c->fill == c->samplesPerFrame) {
      if (!sendFrame(c, c->fill)) orva_media_log("AacConv: encoder refused a frame\n");
      c->fill = 0;
    }
    return takeReady(c);
  }
  // Flush: the partial frame, then the encoder's delay.
  if (!c->flushed) {
    // The partial last frame is sent short, with nb_samples = fill. The null frame that follows
    // makes the encoder emit the packets it still holds.
    if (c->fill > 0) sendFrame(c, c->fill);
    c->fill = 0;
    avcodec_send_frame(c->enc, nullptr);
    collect(c);
    c->flushed = true;
  }
  // Later flush calls only hand out the remaining queued packets, one per call.
  return takeReady(c);
}

const uint8_t *AacConvOutput(const AacConvCtx *c) { return c ? c->output.data() : nullptr; }
uint32_t AacConvOutputTime(const AacConvCtx *c) { return c ? c->outTime : 0; }
int AacConvPending(const AacConvCtx *c) { return c ? int(c->ready.size()) : 0; }
// The encoder's priming samples (initial_padding), or 0 when there is no encoder.
int AacConvDelay(const AacConvCtx *c) { return c && c->enc ? c->enc->initial_padding : 0; }

int AacConvDecoderInfo(const AacConvCtx *c, const uint8_t **bytes) {
  if (!c) return 0;
  if (bytes) *bytes = c->dsi.data();
  return int(c->dsi.size());
}

void AacConvEnd(AacConvCtx *c) {
  if (!c) return;
  if (c->inner) {
    unInitAudioCodec(c->inner);
    delete c->inner;
  }
  avcodec_free_context(&c->enc);
  av_frame_free(&c->frame);
  av_packet_free(&c->pkt);
  delete c;
}

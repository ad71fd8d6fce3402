// The codec-id dispatch of the audio codec layer.
#include <limits.h>
#include <string.h>

#include <new>

#include "orva/media/audio_codec.h"

namespace {

bool isG726(int codec) { return codec >= MEDIA_CODEC_G726_16 && codec <= MEDIA_CODEC_G726_40; }

// Allocates per-codec state: an adpcm_state for IMA ADPCM, or a G.726 handle with linear coding 2
// for the G.726 ids. A failed allocation leaves state null, and encode and decode then return -1.
// Other codecs need no state.
void prepare(audioCodecCtx *ctx, int codec) {
  if (!ctx) return;
  ctx->codec = codec;
  ctx->state = nullptr;
  if (codec == MEDIA_CODEC_IMA_ADPCM) {
    adpcm_state *st = new (std::nothrow) adpcm_state;
    if (st) adpcm_reset(st);
    ctx->state = st;
  } else if (isG726(codec)) {
    g726_handle *h = nullptr;
    // The id's offset from G726_16 is the rate index, 0 to 3.
    if (g726_state_create(codec - MEDIA_CODEC_G726_16, 2, &h)) ctx->state = h;
  }
}

}  // namespace

void initAudioEncode(audioCodecCtx *ctx, int codec) { prepare(ctx, codec); }
void initAudioDecode(audioCodecCtx *ctx, int codec) { prepare(ctx, codec); }

void unInitAudioCodec(audioCodecCtx *ctx) {
  if (!ctx) return;
  if (isG726(ctx->codec)) {
    g726_handle *h = static_cast<g726_handle *>(ctx->state);
    g726_state_destroy(&h);
  } else if (ctx->codec == MEDIA_CODEC_IMA_ADPCM) {
    delete static_cast<adpcm_state *>(ctx->state);
  }
  ctx->state = nullptr;
}

int isSupportAudioFormat(int codec) {
  switch (codec) {
    case MEDIA_CODEC_G711A:
    case MEDIA_CODEC_G711U:
    case MEDIA_CODEC_PCM16:
    case MEDIA_CODEC_IMA_ADPCM:
    case MEDIA_CODEC_G726_16:
    case MEDIA_CODEC_G726_24:
    case MEDIA_CODEC_G726_32:
    case MEDIA_CODEC_G726_40: return 1;
    default: return 0;
  }
}

// inLen is bytes of 16-bit PCM and the result is encoded bytes. G.726 rounds samples up to whole
// 4-byte groups: at 32 kbit (8 samples per group), 100 bytes are 50 samples, which make 7 groups,
// or 28 bytes.
int audioEncodedSize(int codec, int inLen) {
  if (inLen < 0) return -1;
  switch (codec) {
    case MEDIA_CODEC_G711A:
    case MEDIA_CODEC_G711U: return inLen / 2;
    case MEDIA_CODEC_PCM16: return inLen;
    case MEDIA_CODEC_IMA_ADPCM: return inLen / 4;
    default:
      if (isG726(codec)) {
        const int per = g726_group_samples(codec - MEDIA_CODEC_G726_16);
        return (inLen / 2 + per - 1) / per * 4;
      }
      return -1;
  }
}

// inLen is encoded bytes and the result is PCM bytes. The result is computed in 64 bits so that an
// input too large for an int is refused instead of wrapping. At 24 and 40 kbit only whole 4-byte
// groups count, holding 10 and 6 codes.
int audioDecodedSize(int codec, int inLen) {
  if (inLen < 0) return -1;
  const int64_t n = inLen;
  int64_t out;
  switch (codec) {
    case MEDIA_CODEC_G711A:
    case MEDIA_CODEC_G711U: out = n * 2; break;
    case MEDIA_CODEC_PCM16: out = n; break;
    // Fewer than 4 bytes is refused, as audioDecode also does.
    case MEDIA_CODEC_IMA_ADPCM: out = n < 4 ? -1 : n * 4; break;
    case MEDIA_CODEC_G726_16: out = n * 8; break;
    case MEDIA_CODEC_G726_32: out = n * 4; break;
    case MEDIA_CODEC_G726_24: out = n / 4 * 20; break;
    case MEDIA_CODEC_G726_40: out = n / 4 * 12; break;
    default: out = -1;
  }
  return out > INT_MAX ? -1 : int(out);  // an output no int can count is refused
}

int audioEncode(audioCodecCtx *ctx, const int16_t *in, int inLen, uint8_t *out) {
  // Lengths are in bytes; an empty input needs no buffers.
  if (!ctx || inLen < 0 || (inLen > 0 && (!in || !out))) return -1;
  switch (ctx->codec) {
    case MEDIA_CODEC_G711A: alawEncodeBuf(in, inLen / 2, out); return inLen / 2;
    case MEDIA_CODEC_G711U: ulawEncodeBuf(in, inLen / 2, out); return inLen / 2;
    case MEDIA_CODEC_PCM16:
      if (inLen) memcpy(out, in, size_t(inLen));
      return inLen;
    case MEDIA_CODEC_IMA_ADPCM:
      if (!ctx->state) return -1;
      // Passes inLen / 2 samples; adpcm_encode packs them two per byte and returns the byte count.
      return adpcm_encode(static_cast<adpcm_state *>(ctx->state), in, inLen / 2, out);
    default:
      if (isG726(ctx->codec) && ctx->state) {
        int len = 0;
        if (g726_encode(static_cast<g726_handle *>(ctx->state), reinterpret_cast<const uint8_t *>(in), inLen, out,
                        &len) != 0)
          return -1;
        return len;
      }
      return -1;
  }
}

int audioDecode(audioCodecCtx *ctx, const uint8_t *in, int inLen, int16_t *out) {
  if (!ctx || inLen < 0 || (inLen > 0 && (!in || !out))) return -1;
  // Sizing first means an input whose output no int can count is refused before anything is
  // written.
  if (audioDecodedSize(ctx->codec, inLen) < 0) return -1;  // no output buffer can be sized for it
  switch (ctx->codec) {
    case MEDIA_CODEC_G711A: alawDecodeBuf(in, inLen, out); return inLen * 2;
    case MEDIA_CODEC_G711U: ulawDecodeBuf(in, inLen, out); return inLen * 2;
    case MEDIA_CODEC_PCM16:
      if (inLen) memcpy(out, in, size_t(inLen));
      return inLen;
    case MEDIA_CODEC_IMA_ADPCM:
      if (!ctx->state || inLen < 4) return -1;
      // adpcm_decode returns a sample count, doubled here into bytes.
      return 2 * adpcm_decode(static_cast<adpcm_state *>(ctx->state), in, inLen, out);
    default:
      if (isG726(ctx->codec) && ctx->state) {
        int len = 0;
        if (g726_decode(static_cast<g726_handle *>(ctx->state), in, inLen, reinterpret_cast<uint8_t *>(out), &len) != 0)
          return -1;
        return len;
      }
      return -1;
  }
}

// outCap is in bytes. The size check runs before any codec state changes, so a refused call leaves
// the state as it was.
int audioEncodeChecked(audioCodecCtx *ctx, const int16_t *in, int inLen, uint8_t *out, int outCap) {
  if (!ctx) return -1;
  const int need = audioEncodedSize(ctx->codec, inLen);
  if (need < 0 || need > outCap) return -1;
  return audioEncode(ctx, in, inLen, out);
}

int audioDecodeChecked(audioCodecCtx *ctx, const uint8_t *in, int inLen, int16_t *out, int outCap) {
  if (!ctx) return -1;
  const int need = audioDecodedSize(ctx->codec, inLen);
  if (need < 0 || need > outCap) return -1;
  return audioDecode(ctx, in, inLen, out);
}

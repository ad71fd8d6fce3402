// The audio codec layer: G.711 A-law and mu-law, 16-bit PCM pass-through, IMA ADPCM and
// G.726 at 16/24/32/40 kbit/s behind one context and four calls. Audio is 8000 Hz mono.
#pragma once
#include <stdint.h>

#include "orva/media/codec_ids.h"

// Caller-owned; the state is an IMA ADPCM state (105) or a G.726 handle (108 to 111).
struct audioCodecCtx {
  int codec;
  void *state;
};

void initAudioEncode(audioCodecCtx *ctx, int codec);
void initAudioDecode(audioCodecCtx *ctx, int codec);
void unInitAudioCodec(audioCodecCtx *ctx);

// 16-bit samples in (inLen bytes), codes out. Returns the bytes written, or -1 for an id
// without an encoder. The output must hold audioEncodedSize(codec, inLen) bytes.
int audioEncode(audioCodecCtx *ctx, const int16_t *in, int inLen, uint8_t *out);
// Codes in, 16-bit samples out. Returns the bytes written, or -1 for an id without a
// decoder (or an ADPCM input below 4 bytes). The output must hold
// audioDecodedSize(codec, inLen) bytes.
int audioDecode(audioCodecCtx *ctx, const uint8_t *in, int inLen, int16_t *out);
int isSupportAudioFormat(int codec);

// Output sizes for a given input, so callers size their buffers from the input:
// -1 for an id without a codec.
int audioEncodedSize(int codec, int inLen);
int audioDecodedSize(int codec, int inLen);
// The same calls with the output capacity checked first (-1 when it is too small).
int audioEncodeChecked(audioCodecCtx *ctx, const int16_t *in, int inLen, uint8_t *out, int outCap);
int audioDecodeChecked(audioCodecCtx *ctx, const uint8_t *in, int inLen, int16_t *out, int outCap);

// G.711 (the common reference forms).
uint8_t linear2alaw(int16_t pcm);
int16_t alaw2linear(uint8_t code);
uint8_t linear2ulaw(int16_t pcm);
int16_t ulaw2linear(uint8_t code);
// Whole buffers, table driven: n samples in, n codes out (and back).
void alawEncodeBuf(const int16_t *in, int n, uint8_t *out);
void alawDecodeBuf(const uint8_t *in, int n, int16_t *out);
void ulawEncodeBuf(const int16_t *in, int n, uint8_t *out);
void ulawDecodeBuf(const uint8_t *in, int n, int16_t *out);

// IMA ADPCM. Encoder and decoder keep separate halves, so one state serves both ways.
struct adpcm_state {
  int32_t enc_valprev;
  int32_t enc_index;
  int32_t dec_valprev;
  int32_t dec_index;
};
void adpcm_reset(adpcm_state *st);
// n samples in, n / 2 bytes out (the first sample in the high nibble); an odd last
// sample is not coded. Returns the bytes written.
int adpcm_encode(adpcm_state *st, const int16_t *in, int n, uint8_t *out);
// n bytes in, 2 n samples out (high nibble first). Returns the samples written.
int adpcm_decode(adpcm_state *st, const uint8_t *in, int n, int16_t *out);

// G.726. rate index 0..3 = 16, 24, 32, 40 kbit/s; sample coding 0 mu-law bytes,
// 1 A-law bytes, 2 16-bit linear samples.
struct g726_state;
struct g726_handle {
  g726_state *state;
  uint8_t rate;
  uint8_t coding;
};
// 1 on success (handle stored), 0 when memory cannot be had (pointer left unset).
int g726_state_create(int rate, int coding, g726_handle **out);
void g726_state_destroy(g726_handle **h);
void g726_init_state(g726_state *st);
// Input length in bytes (2 per sample for coding 2, else 1); writes 4 bytes per started
// group of 16/10/8/6 samples; the missing samples of a short last group are silence.
int g726_encode(g726_handle *h, const uint8_t *in, int inLen, uint8_t *out, int *outLen);
// 16 and 32 kbit/s: every byte gives 4 or 2 samples; 24 and 40 kbit/s: every whole
// 4-byte group gives 10 or 6 samples. outLen is in bytes of output.
int g726_decode(g726_handle *h, const uint8_t *in, int inLen, uint8_t *out, int *outLen);
// Samples per 4-byte group at a rate index (16, 10, 8, 6).
int g726_group_samples(int rate);

// One G.726 code at a time, per rate: a sample (coding as above) to its code, and back.
int g726_16_encoder(int sample, int coding, g726_state *st);
int g726_16_decoder(int code, int coding, g726_state *st);
int g726_24_encoder(int sample, int coding, g726_state *st);
int g726_24_decoder(int code, int coding, g726_state *st);
int g726_32_encoder(int sample, int coding, g726_state *st);
int g726_32_decoder(int code, int coding, g726_state *st);
int g726_40_encoder(int sample, int coding, g726_state *st);
int g726_40_decoder(int code, int coding, g726_state *st);
// The same by rate index, for tests and for callers with their own packing.
int g726_encode_sample(g726_state *st, int rate, int coding, int sample);
int g726_decode_sample(g726_state *st, int rate, int coding, int code);

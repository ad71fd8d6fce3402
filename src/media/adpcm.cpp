// IMA ADPCM with this system's rounding: the code is |diff| x 4 / step (at most 7) and the
// reconstructed difference is step x code / 4 + step / 8. Two codes per byte, high nibble
// first. The state carries over from call to call.
#include <stdint.h>
#include <stdlib.h>

#include "orva/media/audio_codec.h"

namespace {

const int gs_step_table[89] = {7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
                               25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
                               88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
                               307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
                               1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
                               3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
                               12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

const int gs_index_adjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

inline int clampSample(int v) { return v > 32767 ? 32767 : (v < -32768 ? -32768 : v); }
inline int clampIndex(int v) { return v > 88 ? 88 : (v < 0 ? 0 : v); }

inline int encodeOne(int32_t &pred, int32_t &index, int sample) {
  const int step = gs_step_table[index];
  const int diff = sample - pred;
  const int mag = abs(diff);
  int code = mag * 4 / step;
  if (code > 7) code = 7;
  const int vpdiff = step * code / 4 + step / 8;
  pred = clampSample(diff < 0 ? pred - vpdiff : pred + vpdiff);
  index = clampIndex(index + gs_index_adjust[code]);
  return diff < 0 ? (code | 8) : code;
}

inline int decodeOne(int32_t &pred, int32_t &index, int code) {
  const int step = gs_step_table[index];
  const int m = code & 7;
  const int vpdiff = step * m / 4 + step / 8;
  pred = clampSample((code & 8) ? pred - vpdiff : pred + vpdiff);
  index = clampIndex(index + gs_index_adjust[m]);
  return pred;
}

}  // namespace

void adpcm_reset(adpcm_state *st) {
  st->enc_valprev = 0;
  st->enc_index = 0;
  st->dec_valprev = 0;
  st->dec_index = 0;
}

int adpcm_encode(adpcm_state *st, const int16_t *in, int n, uint8_t *out) {
  // Out-of-range state (e.g. a caller that filled the record itself) is brought back
  // in range rather than indexing outside the table.
  st->enc_index = clampIndex(st->enc_index);
  st->enc_valprev = clampSample(st->enc_valprev);
  const int pairs = n / 2;
  for (int i = 0; i < pairs; ++i) {
    const int hi = encodeOne(st->enc_valprev, st->enc_index, in[2 * i]);
    const int lo = encodeOne(st->enc_valprev, st->enc_index, in[2 * i + 1]);
    out[i] = uint8_t((hi << 4) | lo);
  }
  return pairs;
}

int adpcm_decode(adpcm_state *st, const uint8_t *in, int n, int16_t *out) {
  st->dec_index = clampIndex(st->dec_index);
  st->dec_valprev = clampSample(st->dec_valprev);
  for (int i = 0; i < n; ++i) {
    out[2 * i] = int16_t(decodeOne(st->dec_valprev, st->dec_index, in[i] >> 4));
    out[2 * i + 1] = int16_t(decodeOne(st->dec_valprev, st->dec_index, in[i] & 0xF));
  }
  return 2 * n;
}

// G.711 A-law and mu-law in the common reference form (A-law on the sample shifted right
// by 3, mu-law on the sample shifted right by 2 with bias 33 and clip 8159). The buffer
// forms use tables generated from the same functions at compile time.
#include <stdint.h>

#include "orva/media/audio_codec.h"

namespace {

constexpr int16_t seg_aend[8] = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
constexpr int16_t seg_uend[8] = {0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF};
constexpr int kBias = 0x84;
constexpr int kClip = 8159;

constexpr int segSearch(int val, const int16_t *table) {
  for (int i = 0; i < 8; ++i)
    if (val <= table[i]) return i;
  return 8;
}

// A-law of a 13-bit value (the 16-bit sample shifted right by 3).
constexpr uint8_t alawFrom13(int v) {
  int mask = 0xD5;
  if (v < 0) {
    mask = 0x55;
    v = -v - 1;
  }
  const int seg = segSearch(v, seg_aend);
  if (seg >= 8) return uint8_t(0x7F ^ mask);
  int aval = seg << 4;
  aval |= seg < 2 ? (v >> 1) & 0xF : (v >> seg) & 0xF;
  return uint8_t(aval ^ mask);
}

// mu-law of a 14-bit value (the 16-bit sample shifted right by 2).
constexpr uint8_t ulawFrom14(int v) {
  int mask = 0xFF;
  if (v < 0) {
    v = -v;
    mask = 0x7F;
  }
  if (v > kClip) v = kClip;
  v += kBias >> 2;
  const int seg = segSearch(v, seg_uend);
  if (seg >= 8) return uint8_t(0x7F ^ mask);
  const int uval = (seg << 4) | ((v >> (seg + 1)) & 0xF);
  return uint8_t(uval ^ mask);
}

constexpr int16_t alawValue(uint8_t a) {
  a ^= 0x55;
  int t = (a & 0xF) << 4;
  const int seg = (a & 0x70) >> 4;
  if (seg == 0) {
    t += 8;
  } else {
    t += 0x108;
    t <<= seg - 1;
  }
  return int16_t((a & 0x80) ? t : -t);
}

constexpr int16_t ulawValue(uint8_t u) {
  u = uint8_t(~u);
  int t = ((u & 0xF) << 3) + kBias;
  t <<= (u & 0x70) >> 4;
  return int16_t((u & 0x80) ? (kBias - t) : (t - kBias));
}

template <int N, typename T, typename F>
struct Table {
  T v[N];
  constexpr explicit Table(F f) : v() {
    for (int i = 0; i < N; ++i) v[i] = f(i);
  }
};

struct AEnc {
  constexpr uint8_t operator()(int i) const { return alawFrom13(i - 4096); }
};
struct UEnc {
  constexpr uint8_t operator()(int i) const { return ulawFrom14(i - 8192); }
};
struct ADec {
  constexpr int16_t operator()(int i) const { return alawValue(uint8_t(i)); }
};
struct UDec {
  constexpr int16_t operator()(int i) const { return ulawValue(uint8_t(i)); }
};

constexpr Table<8192, uint8_t, AEnc> kAlawEnc{AEnc{}};
constexpr Table<16384, uint8_t, UEnc> kUlawEnc{UEnc{}};
constexpr Table<256, int16_t, ADec> kAlawDec{ADec{}};
constexpr Table<256, int16_t, UDec> kUlawDec{UDec{}};

}  // namespace

uint8_t linear2alaw(int16_t pcm) { return kAlawEnc.v[(pcm >> 3) + 4096]; }
int16_t alaw2linear(uint8_t code) { return kAlawDec.v[code]; }
uint8_t linear2ulaw(int16_t pcm) { return kUlawEnc.v[(pcm >> 2) + 8192]; }
int16_t ulaw2linear(uint8_t code) { return kUlawDec.v[code]; }

void alawEncodeBuf(const int16_t *in, int n, uint8_t *out) {
  for (int i = 0; i < n; ++i) out[i] = kAlawEnc.v[(in[i] >> 3) + 4096];
}
void alawDecodeBuf(const uint8_t *in, int n, int16_t *out) {
  for (int i = 0; i < n; ++i) out[i] = kAlawDec.v[in[i]];
}
void ulawEncodeBuf(const int16_t *in, int n, uint8_t *out) {
  for (int i = 0; i < n; ++i) out[i] = kUlawEnc.v[(in[i] >> 2) + 8192];
}
void ulawDecodeBuf(const uint8_t *in, int n, int16_t *out) {
  for (int i = 0; i < n; ++i) out[i] = kUlawDec.v[in[i]];
}

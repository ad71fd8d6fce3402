// codec_g726: G.726 ADPCM (adaptive quantiser, two-pole six-zero predictor, tone and transition
// detection, tandem adjustment for the law codings), with this system's packing of the
// codes into 4-byte groups, most significant bits first.
#include <stdint.h>
#include <stdlib.h>

#include <new>

#include "orva/media/audio_codec.h"

// Per-channel coder state. Encoder and decoder update it in the same way from each code, so the
// two sides stay in step only while they see the same code sequence.
struct g726_state {
  int32_t yl;     // locked (slow) quantiser scale factor
  int16_t yu;     // unlocked (fast) quantiser scale factor
  int16_t dms;    // short-term average of F[I]
  int16_t dml;    // long-term average of F[I]
  int16_t ap;     // linear weighting coefficient of yl and yu
  int16_t a[2];   // pole predictor coefficients
  int16_t b[6];   // zero predictor coefficients
  int16_t pk[2];  // signs of the previous two dq + sez
  int16_t dq[6];  // previous quantised differences, in the floating format
  int16_t sr[2];  // previous reconstructed signals, in the floating format
  int8_t td;      // tone detect
};

namespace {

// Powers of two for quan, which thereby gives a value's bit length: quan(100, kPower2, 15) is 7
// because 100 < 128.
const int16_t kPower2[15] = {1, 2, 4, 8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x4000};

// Index of the first table entry above val (size when none is).
inline int quan(int val, const int16_t *table, int size) {
  int i = 0;
  for (; i < size; ++i)
    if (val < table[i]) break;
  return i;
}

// Product of a predictor coefficient and a value in the floating format.
int fmult(int an, int srn) {
  // Splits an's magnitude into a 6-bit mantissa and an exponent. srn already holds an exponent in
  // bits 6-9 and a mantissa in bits 0-5, with its sign as the integer sign. The mantissas
  // multiply, the exponents add, and the sign of an XOR srn sets the sign of the result.
  const int anmag = an > 0 ? an : ((-an) & 0x1FFF);
  const int anexp = quan(anmag, kPower2, 15) - 6;
  const int anmant = anmag == 0 ? 32 : (anexp >= 0 ? anmag >> anexp : anmag << -anexp);
  const int wanexp = anexp + ((srn >> 6) & 0xF) - 13;
  const int wanmant = (anmant * (srn & 077) + 0x30) >> 4;
  const int retval = wanexp >= 0 ? ((wanmant << wanexp) & 0x7FFF) : (wanmant >> -wanexp);
  return ((an ^ srn) < 0) ? -retval : retval;
}

// The six-zero part of the estimate: the coefficients b times the past quantised differences.
int predictor_zero(const g726_state *s) {
  int sezi = fmult(s->b[0] >> 2, s->dq[0]);
  for (int i = 1; i < 6; ++i) sezi += fmult(s->b[i] >> 2, s->dq[i]);
  return sezi;
}

int predictor_pole(const g726_state *s) { return fmult(s->a[1] >> 2, s->sr[1]) + fmult(s->a[0] >> 2, s->sr[0]); }

int step_size(const g726_state *s) {
  // When ap is 256 or above, only the fast factor yu is used. Otherwise y blends yl/64 toward yu
  // by ap/4 out of 64. Example: yl/64 = 544, yu = 800 and ap = 128 give 544 + 256*32/64 = 672.
  if (s->ap >= 256) return s->yu;
  int y = s->yl >> 6;
  const int dif = s->yu - y;
  const int al = s->ap >> 2;
  if (dif > 0)
    y += (dif * al) >> 6;
  else if (dif < 0)
    y += (dif * al + 0x3F) >> 6;
  return y;
}

// Quantises the difference d with step y against a decision table of `size` entries.
int quantize(int d, int y, const int16_t *table, int size) {
  // Takes |d| into the log domain as an exponent from its bit length plus a 7-bit mantissa, then
  // subtracts y/4 so the decision tables are relative to the step size.
  const int dqm = abs(d);
  const int exp = quan(dqm >> 1, kPower2, 15);
  const int mant = ((dqm << 7) >> exp) & 0x7F;
  const int dl = (exp << 7) + mant;
  const int dln = dl - (y >> 2);
  const int i = quan(dln, table, size);
  // Negative differences mirror into the upper half of the codes: at 32 kbit, level 3 becomes 15 -
  // 3 = 12.
  if (d < 0) return (size << 1) + 1 - i;
  // The 2-bit quantiser has no zero level: its smallest positive code is 0.
  if (i == 0 && size != 1) return (size << 1) + 1;
  return i;
}

// Inverts the log mapping, restoring the exponent and the mantissa's leading 1. A negative log
// gives magnitude zero. The result is sign-magnitude with 0x8000 subtracted for negatives, which
// is why callers mask it with 0x3FFF.
int reconstruct(int sign, int dqln, int y) {
  const int dql = dqln + (y >> 2);
  if (dql < 0) return sign ? -0x8000 : 0;
  const int dex = (dql >> 7) & 15;
  const int dqt = 128 + (dql & 127);
  const int dq = (dqt << 7) >> (14 - dex);
  return sign ? (dq - 0x8000) : dq;
}

// Adapts the state from one code, in this order: transition check, scale factors, predictor
// coefficients, histories, tone flag, speed control. The a2p found while stepping the coefficients
// feeds the tone flag at the end.
void update(int codeSize, int y, int wi, int fi, int dq, int sr, int dqsez, g726_state *s) {
  const int pk0 = dqsez < 0 ? 1 : 0;
  int mag = dq & 0x7FFF;

  // Transition detect.
  const int ylint = int(s->yl >> 15);
  const int ylfrac = int(s->yl >> 10) & 0x1F;
  // The threshold comes from yl's integer and fraction parts and is capped once the integer part
  // passes 9. tr fires only while a tone is detected.
  const int thr1 = (32 + ylfrac) << ylint;
  const int thr2 = ylint > 9 ? 31 << 10 : thr1;
  const int dqthr = (thr2 + (thr2 >> 1)) >> 1;
  const int tr = (s->td != 0 && mag > dqthr) ? 1 : 0;

  // Quantiser scale factor adaptation.
  int yu = y + ((wi - y) >> 5);
  if (yu < 544)
    yu = 544;
  else if (yu > 5120)
    yu = 5120;
  s->yu = int16_t(yu);
  s->yl += yu + ((-s->yl) >> 6);

  // Adaptive predictor coefficients.
  int a2p = 0;
  if (tr == 1) {
    // A transition resets every predictor coefficient.
    s->a[0] = s->a[1] = 0;
    for (int i = 0; i < 6; ++i) s->b[i] = 0;
  } else {
    const int pks1 = pk0 ^ s->pk[0];
    // a2 leaks by 1/128, then steps by the sign agreement of the last three dq + sez values,
    // clipped to plus or minus 12288.
    a2p = s->a[1] - (s->a[1] >> 7);
    if (dqsez != 0) {
      const int fa1 = pks1 ? s->a[0] : -s->a[0];
      if (fa1 < -8191)
        a2p -= 0x100;
      else if (fa1 > 8191)
        a2p += 0xFF;
      else
        a2p += fa1 >> 5;
      if (pk0 ^ s->pk[1]) {
        if (a2p <= -12160)
          a2p = -12288;
        else if (a2p >= 12416)
          a2p = 12288;
        else
          a2p -= 0x80;
      } else if (a2p <= -12416) {
        a2p = -12288;
      } else if (a2p >= 12160) {
        a2p = 12288;
      } else {
        a2p += 0x80;
      }
    }
    s->a[1] = int16_t(a2p);

    // a1 leaks by 1/256, steps by 192 toward sign agreement, and stays within 15360 - a2 of zero.
    int a1 = s->a[0] - (s->a[0] >> 8);
    if (dqsez != 0) a1 += pks1 == 0 ? 192 : -192;
    const int a1ul = 15360 - a2p;
    if (a1 < -a1ul)
      a1 = -a1ul;
    else if (a1 > a1ul)
      a1 = a1ul;
    s->a[0] = int16_t(a1);

    for (int i = 0; i < 6; ++i) {
      int b = s->b[i];
      // Each b leaks by 1/256 (1/512 at 40 kbit) and steps by 128 toward the sign agreement of dq
      // with the stored dq.
      b -= codeSize == 5 ? (b >> 9) : (b >> 8);
      if (dq & 0x7FFF) b += ((dq ^ s->dq[i]) >= 0) ? 128 : -128;
      s->b[i] = int16_t(b);
    }
  }

  for (int i = 5; i > 0; --i) s->dq[i] = s->dq[i - 1];
  // dq into the floating format: 4-bit exponent, 6-bit mantissa, sign.
  if (mag == 0) {
    // Zero magnitude is stored as mantissa 32 with exponent 0; subtracting 0x400 makes it
    // negative.
    s->dq[0] = int16_t(dq >= 0 ? 0x20 : 0xFC20);
  } else {
    const int exp = quan(mag, kPower2, 15);
    // Example: magnitude 100 has exponent 7 and mantissa 6400 >> 7 = 50, giving 448 + 50 = 498.
    const int v = (exp << 6) + ((mag << 6) >> exp);
    s->dq[0] = int16_t(dq >= 0 ? v : v - 0x400);
  }

  s->sr[1] = s->sr[0];
  if (sr == 0) {
    s->sr[0] = 0x20;
  } else if (sr > 0) {
    const int exp = quan(sr, kPower2, 15);
    s->sr[0] = int16_t((exp << 6) + ((sr << 6) >> exp));
  } else if (sr > -32768) {
    mag = -sr;
    const int exp = quan(mag, kPower2, 15);
    s->sr[0] = int16_t((exp << 6) + ((mag << 6) >> exp) - 0x400);
  } else {
    // -32768 has no positive magnitude in range, so it is stored as the negative zero value.
    s->sr[0] = int16_t(0xFC20);
  }

  s->pk[1] = s->pk[0];
  s->pk[0] = int16_t(pk0);

  // Tone detect.
  s->td = (tr == 0 && a2p < -11776) ? 1 : 0;

  // Adaptation speed control.
  s->dms = int16_t(s->dms + ((fi - s->dms) >> 5));
  // dms averages fi over about 32 codes and dml averages 4*fi over about 128. ap rises toward 512
  // for a small y, a tone, or averages that differ by an eighth of dml or more; otherwise it
  // decays toward 0. A transition sets it to 256.
  s->dml = int16_t(s->dml + (((fi << 2) - s->dml) >> 7));
  int ap = s->ap;
  if (tr == 1)
    ap = 256;
  else if (y < 1536)
    ap += (0x200 - ap) >> 4;
  else if (s->td == 1)
    ap += (0x200 - ap) >> 4;
  else if (abs((s->dms << 2) - s->dml) >= (s->dml >> 3))
    ap += (0x200 - ap) >> 4;
  else
    ap += (-ap) >> 4;
  s->ap = int16_t(ap);
}

// Per-rate tables: decision levels, log magnitudes, scale-factor multipliers and
// speed-control weights, indexed by the code.
struct RateTables {
  // Bits per code; qsize is the number of decision levels for the positive half.
  int bits;
  int qsize;
  const int16_t *qtab;
  const int16_t *dqln;
  const int32_t *wi;
  const int16_t *fi;
};

const int16_t kQ16[1] = {261};
const int16_t kDqln16[4] = {116, 365, 365, 116};
const int32_t kWi16[4] = {-704, 14048, 14048, -704};
const int16_t kFi16[4] = {0, 0xE00, 0xE00, 0};

const int16_t kQ24[3] = {8, 218, 331};
const int16_t kDqln24[8] = {-2048, 135, 273, 373, 373, 273, 135, -2048};
const int32_t kWi24[8] = {-128, 960, 4384, 18624, 18624, 4384, 960, -128};
const int16_t kFi24[8] = {0, 0x200, 0x400, 0xE00, 0xE00, 0x400, 0x200, 0};

const int16_t kQ32[7] = {-124, 80, 178, 246, 300, 349, 400};
const int16_t kDqln32[16] = {-2048, 4, 135, 213, 273, 323, 373, 425, 425, 373, 323, 273, 213, 135, 4, -2048};
const int32_t kWi32[16] = {-384,  576,   1312, 2048, 3584, 6336, 11360, 35904,
                           35904, 11360, 6336, 3584, 2048, 1312, 576,   -384};
const int16_t kFi32[16] = {0, 0, 0, 0x200, 0x200, 0x200, 0x600, 0xE00, 0xE00, 0x600, 0x200, 0x200, 0x200, 0, 0, 0};

const int16_t kQ40[15] = {-122, -16, 68, 139, 198, 250, 298, 339, 378, 413, 445, 475, 502, 528, 553};
const int16_t kDqln40[32] = {-2048, -66, 28,  104, 169, 224, 274, 318, 358, 395, 429, 459, 488, 514, 539, 566,
                             566,   539, 514, 488, 459, 429, 395, 358, 318, 274, 224, 169, 104, 28,  -66, -2048};
const int32_t kWi40[32] = {448,  448,   768,   1248,  1280,  1312,  1856,  3200,  4512,  5728, 7008,
                           8960, 11456, 14080, 16928, 22272, 22272, 16928, 14080, 11456, 8960, 7008,
                           5728, 4512,  3200,  1856,  1312,  1280,  1248,  768,   448,   448};
const int16_t kFi40[32] = {0,     0,     0,     0,     0,     0x200, 0x200, 0x200, 0x200, 0x200, 0x400,
                           0x600, 0x800, 0xA00, 0xC00, 0xC00, 0xC00, 0xC00, 0xA00, 0x800, 0x600, 0x400,
                           0x200, 0x200, 0x200, 0x200, 0x200, 0,     0,     0,     0,     0};

// Indexed by rate 0 to 3, for 16, 24, 32 and 40 kbit.
const RateTables kRates[4] = {
    {2, 1, kQ16, kDqln16, kWi16, kFi16},
    {3, 3, kQ24, kDqln24, kWi24, kFi24},
    {4, 7, kQ32, kDqln32, kWi32, kFi32},
    {5, 15, kQ40, kDqln40, kWi40, kFi40},
};

// Codes per 32-bit group: 16 x 2, 10 x 3, 8 x 4 and 6 x 5 bits, so 24 and 40 kbit leave the top
// two bits of each group zero.
const int kGroupSamples[4] = {16, 10, 8, 6};

inline int clamp16(int v) { return v > 32767 ? 32767 : (v < -32768 ? -32768 : v); }

// Tandem adjustment: the law code closest to sr whose re-quantisation gives code i.
int tandem_adjust_alaw(int sr, int se, int y, int i, int sign, const RateTables &t) {
  // Re-encodes sr in A-law and re-quantises the result. When that gives a code other than i, it
  // returns the neighbouring law code in the direction of the mismatch, stopping at the ends of
  // the range.
  if (sr <= -32768) sr = -1;
  const int sp = linear2alaw(int16_t(clamp16((sr >> 1) * 8)));
  const int dx = (alaw2linear(uint8_t(sp)) >> 2) - se;
  const int id = quantize(dx, y, t.qtab, t.qsize);
  if (id == i) return sp;
  const int im = i ^ sign;
  const int imx = id ^ sign;
  int sd;
  if (imx > im) {  // next lower value
    if (sp & 0x80)
      sd = sp == 0xD5 ? 0x55 : ((sp ^ 0x55) - 1) ^ 0x55;
    else
      sd = sp == 0x2A ? 0x2A : ((sp ^ 0x55) + 1) ^ 0x55;
  } else {  // next higher value
    if (sp & 0x80)
      sd = sp == 0xAA ? 0xAA : ((sp ^ 0x55) + 1) ^ 0x55;
    else
      sd = sp == 0x55 ? 0xD5 : ((sp ^ 0x55) - 1) ^ 0x55;
  }
  return sd & 0xFF;
}

int tandem_adjust_ulaw(int sr, int se, int y, int i, int sign, const RateTables &t) {
  // The same re-encoding and neighbour step as for A-law, for mu-law codes.
  if (sr <= -32768) sr = 0;
  const int sp = linear2ulaw(int16_t(clamp16(sr * 4)));
  const int dx = (ulaw2linear(uint8_t(sp)) >> 2) - se;
  const int id = quantize(dx, y, t.qtab, t.qsize);
  if (id == i) return sp;
  const int im = i ^ sign;
  const int imx = id ^ sign;
  int sd;
  if (imx > im) {
    if (sp & 0x80)
      sd = sp == 0xFF ? 0x7E : sp + 1;
    else
      sd = sp == 0 ? 0 : sp - 1;
  } else {
    if (sp & 0x80)
      sd = sp == 0x80 ? 0x80 : sp - 1;
    else
      sd = sp == 0x7F ? 0xFE : sp + 1;
  }
  return sd & 0xFF;
}

}  // namespace

// yl is 544 x 64 to match yu, and 32 is zero in the floating format used by dq and sr.
void g726_init_state(g726_state *s) {
  s->yl = 34816;
  s->yu = 544;
  s->dms = 0;
  s->dml = 0;
  s->ap = 0;
  for (int i = 0; i < 2; ++i) {
    s->a[i] = 0;
    s->pk[i] = 0;
    s->sr[i] = 32;
  }
  for (int i = 0; i < 6; ++i) {
    s->b[i] = 0;
    s->dq[i] = 32;
  }
  s->td = 0;
}

namespace {

// Coding 0 is mu-law, 1 is A-law and any other value is 16-bit linear; every input becomes a
// 14-bit sample. The decoder's reconstruction is repeated here so both sides update identical
// state.
int encodeAt(int rate, int sample, int coding, g726_state *s) {
  const RateTables &t = kRates[rate & 3];
  int sl;
  if (coding == 0)
    sl = ulaw2linear(uint8_t(sample)) >> 2;
  else if (coding == 1)
    sl = alaw2linear(uint8_t(sample)) >> 2;
  else
    sl = int16_t(sample) >> 2;  // 14-bit dynamic range

  const int sezi = predictor_zero(s);
  const int sez = sezi >> 1;
  const int se = (sezi + predictor_pole(s)) >> 1;
  const int d = sl - se;
  const int y = step_size(s);
  const int sign = 1 << (t.bits - 1);
  const int i = quantize(d, y, t.qtab, t.qsize) & ((1 << t.bits) - 1);
  const int dq = reconstruct(i & sign, t.dqln[i], y);
  // Only the low 14 bits of a negative, sign-magnitude dq are its magnitude.
  const int sr = dq < 0 ? se - (dq & 0x3FFF) : se + dq;
  // Equals dq + sez; the sign of this value drives the coefficient adaptation in update.
  const int dqsez = sr + sez - se;
  update(t.bits, y, t.wi[i], t.fi[i], dq, sr, dqsez, s);
  return i;
}

// The state is updated before the output is formed. Law codings return a tandem-adjusted law code;
// linear returns sr scaled back to 16 bits.
int decodeAt(int rate, int code, int coding, g726_state *s) {
  const RateTables &t = kRates[rate & 3];
  const int i = code & ((1 << t.bits) - 1);
  const int sign = 1 << (t.bits - 1);
  const int sezi = predictor_zero(s);
  const int sez = sezi >> 1;
  const int se = (sezi + predictor_pole(s)) >> 1;
  const int y = step_size(s);
  const int dq = reconstruct(i & sign, t.dqln[i], y);
  const int sr = dq < 0 ? se - (dq & 0x3FFF) : se + dq;
  const int dqsez = sr - se + sez;
  update(t.bits, y, t.wi[i], t.fi[i], dq, sr, dqsez, s);
  if (coding == 0) return tandem_adjust_ulaw(sr, se, y, i, sign, t);
  if (coding == 1) return tandem_adjust_alaw(sr, se, y, i, sign, t);
  return clamp16(sr * 4);  // back from the 14-bit range
}

}  // namespace

int g726_16_encoder(int sample, int coding, g726_state *s) { return encodeAt(0, sample, coding, s); }
int g726_16_decoder(int code, int coding, g726_state *s) { return decodeAt(0, code, coding, s); }
int g726_24_encoder(int sample, int coding, g726_state *s) { return encodeAt(1, sample, coding, s); }
int g726_24_decoder(int code, int coding, g726_state *s) { return decodeAt(1, code, coding, s); }
int g726_32_encoder(int sample, int coding, g726_state *s) { return encodeAt(2, sample, coding, s); }
int g726_32_decoder(int code, int coding, g726_state *s) { return decodeAt(2, code, coding, s); }
int g726_40_encoder(int sample, int coding, g726_state *s) { return encodeAt(3, sample, coding, s); }
int g726_40_decoder(int code, int coding, g726_state *s) { return decodeAt(3, code, coding, s); }

// rate & 3 keeps any rate inside the four-entry tables.
int g726_encode_sample(g726_state *s, int rate, int coding, int sample) {
  static int (*const encoders[4])(int, int, g726_state *) = {g726_16_encoder, g726_24_encoder, g726_32_encoder,
                                                             g726_40_encoder};
  return encoders[rate & 3](sample, coding, s);
}

int g726_decode_sample(g726_state *s, int rate, int coding, int code) {
  static int (*const decoders[4])(int, int, g726_state *) = {g726_16_decoder, g726_24_decoder, g726_32_decoder,
                                                             g726_40_decoder};
  return decoders[rate & 3](code, coding, s);
}

int g726_group_samples(int rate) { return kGroupSamples[rate & 3]; }

// Returns 1 with *out set, or 0 with *out untouched. rate is masked to 0..3, and a coding outside
// 0..2 becomes linear.
int g726_state_create(int rate, int coding, g726_handle **out) {
  g726_handle *h = new (std::nothrow) g726_handle;
  if (!h) return 0;
  h->state = new (std::nothrow) g726_state;
  if (!h->state) {
    delete h;
    return 0;
  }
  h->rate = uint8_t(rate & 3);
  h->coding = uint8_t(coding > 2 || coding < 0 ? 2 : coding);
  g726_init_state(h->state);
  *out = h;
  return 1;
}

void g726_state_destroy(g726_handle **h) {
  if (!h || !*h) return;
  delete (*h)->state;
  delete *h;
  *h = nullptr;
}

// Each group of per samples becomes one big-endian 4-byte word, with the first sample in the
// highest used bits, so out needs 4 bytes per started group. Example at 32 kbit: 20 linear samples
// make 3 groups (12 bytes), the last padded with 4 silent samples. For linear input an odd last
// byte is ignored.
int g726_encode(g726_handle *h, const uint8_t *in, int inLen, uint8_t *out, int *outLen) {
  if (!h || !h->state || inLen < 0) {
    if (outLen) *outLen = 0;
    return -1;
  }
  const RateTables &t = kRates[h->rate];
  const int per = kGroupSamples[h->rate];
  const bool linear = h->coding == 2;
  const int n = linear ? inLen / 2 : inLen;
  int written = 0;
  for (int base = 0; base < n; base += per) {
    uint32_t word = 0;
    for (int k = 0; k < per; ++k) {
      const int idx = base + k;
      int sample;
      if (idx < n) {
        if (linear) {
          int16_t v;
          __builtin_memcpy(&v, in + 2 * idx, 2);
          sample = v;
        } else {
          sample = in[idx];
        }
      } else {
        // Silence for the missing samples of a short last group.
        sample = linear ? 0 : (h->coding == 0 ? 0xFF : 0xD5);
      }
      word = (word << t.bits) | uint32_t(g726_encode_sample(h->state, h->rate, h->coding, sample));
    }
    out[written++] = uint8_t(word >> 24);
    out[written++] = uint8_t(word >> 16);
    out[written++] = uint8_t(word >> 8);
    out[written++] = uint8_t(word);
  }
  if (outLen) *outLen = written;
  return 0;
}

// Writes 2 bytes per code for linear and 1 for the laws, reading codes in the order encode packed
// them.
int g726_decode(g726_handle *h, const uint8_t *in, int inLen, uint8_t *out, int *outLen) {
  if (!h || !h->state || inLen < 0) {
    if (outLen) *outLen = 0;
    return -1;
  }
  const RateTables &t = kRates[h->rate];
  const bool linear = h->coding == 2;
  const int mask = (1 << t.bits) - 1;
  int written = 0;
  auto put = [&](int code) {
    const int v = g726_decode_sample(h->state, h->rate, h->coding, code);
    if (linear) {
      const int16_t s = int16_t(v);
      __builtin_memcpy(out + written, &s, 2);
      written += 2;
    } else {
      out[written++] = uint8_t(v);
    }
  };
  // Rates 0 and 2 decode any length. Rates 1 and 3 read whole 4-byte groups only, so a tail of 1
  // to 3 bytes is ignored.
  if (h->rate == 0 || h->rate == 2) {
    // 2 or 4 bits per code: codes never straddle bytes.
    const int per = 8 / t.bits;
    for (int i = 0; i < inLen; ++i)
      for (int k = per - 1; k >= 0; --k) put((in[i] >> (k * t.bits)) & mask);
  } else {
    const int per = kGroupSamples[h->rate];
    for (int g = 0; g + 4 <= inLen; g += 4) {
      const uint32_t word =
          (uint32_t(in[g]) << 24) | (uint32_t(in[g + 1]) << 16) | (uint32_t(in[g + 2]) << 8) | uint32_t(in[g + 3]);
      // k counts down, so the highest bits, which hold the first sample, come out first.
      for (int k = per - 1; k >= 0; --k) put(int(word >> (k * t.bits)) & mask);
    }
  }
  if (outLen) *outLen = written;
  return 0;
}

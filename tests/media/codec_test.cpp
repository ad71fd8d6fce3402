/*
 * Checks the audio codecs (G.711 A-law and mu-law, IMA ADPCM and G.726 at four rates) in three
 * ways: against fixed values, against FFmpeg's encoders and decoders, and by round trips of a
 * synthetic signal. Helpers build that signal, measure signal-to-noise ratio and move G.726 codes
 * between FFmpeg's continuous bit string and this system's 4-byte groups, so the same codes can be
 * fed to both decoders. Every test follows the codec API's order: init a context for encode or
 * decode, make calls that carry state from one call to the next, then unInitAudioCodec, which must
 * leave ctx.state null.
 */
#include <gtest/gtest.h>
#include <limits.h>
#include <math.h>
#include <stdlib.h>

#include <vector>

#include "ffmpeg_util.h"
#include "orva/media/audio_codec.h"

using namespace mediatest;

namespace {

// Three sines at different per-sample frequencies under an envelope that swings between 0.2 and
// 1.0. The peak is 6000 + 3000 + 1500 = 10500, so no sample clips. The signal is deterministic, so
// the SNR thresholds below give the same result on every run.
std::vector<int16_t> speechLike(size_t n) {
  std::vector<int16_t> pcm(n);
  for (size_t i = 0; i < n; ++i) {
    const double env = 0.6 + 0.4 * sin(double(i) * 0.002);
    pcm[i] =
        int16_t(env * (6000 * sin(double(i) * 0.31) + 3000 * sin(double(i) * 0.047) + 1500 * sin(double(i) * 1.7)));
  }
  return pcm;
}

// Energy of the reference over the energy of the difference, in dB, taken over the shorter length
// from index skip onwards. For example, noise at one hundredth of the signal gives 20 dB.
// Identical inputs return 200 rather than dividing by zero.
double snrDb(const std::vector<int16_t> &ref, const std::vector<int16_t> &got, size_t skip = 0) {
  double sig = 0, noise = 0;
  const size_t n = std::min(ref.size(), got.size());
  for (size_t i = skip; i < n; ++i) {
    sig += double(ref[i]) * ref[i];
    const double d = double(ref[i]) - got[i];
    noise += d * d;
  }
  return noise == 0 ? 200.0 : 10 * log10(sig / noise);
}

// Codes out of FFmpeg's G.726 stream (one continuous big-endian bit string).
std::vector<int> unpackContinuous(const std::vector<uint8_t> &bytes, int bits) {
  std::vector<int> codes;
  // Reads bits-wide codes most significant bit first and drops any tail shorter than one code.
  // Example with bits = 3 and the single byte 10110100: the codes are 101 and 101 (5 and 5), and
  // the last two bits are dropped.
  for (size_t bit = 0; bit + size_t(bits) <= bytes.size() * 8; bit += size_t(bits)) {
    int v = 0;
    for (int k = 0; k < bits; ++k) {
      const size_t b = bit + size_t(k);
      v = (v << 1) | ((bytes[b / 8] >> (7 - b % 8)) & 1);
    }
    codes.push_back(v);
  }
  return codes;
}
std::vector<uint8_t> packContinuous(const std::vector<int> &codes, int bits) {
  // The vector is zero-filled, so only 1 bits need setting, and the last byte is padded with
  // zeros. Only the low bits of each code are written.
  std::vector<uint8_t> out((codes.size() * size_t(bits) + 7) / 8);
  size_t bit = 0;
  for (int c : codes)
    for (int k = bits - 1; k >= 0; --k, ++bit)
      if ((c >> k) & 1) out[bit / 8] |= uint8_t(0x80 >> (bit % 8));
  return out;
}
// Codes out of this system's 4-byte groups, and back.
std::vector<int> unpackGroups(const std::vector<uint8_t> &bytes, int rate) {
  // The rate index 0..3 gives 2..5 bits per code. Each big-endian word holds per codes, with the
  // first code in the highest used bits. Bytes past the last whole 4-byte word are ignored.
  const int bits = rate + 2, per = g726_group_samples(rate);
  std::vector<int> codes;
  for (size_t g = 0; g + 4 <= bytes.size(); g += 4) {
    const uint32_t w =
        uint32_t(bytes[g]) << 24 | uint32_t(bytes[g + 1]) << 16 | uint32_t(bytes[g + 2]) << 8 | bytes[g + 3];
    for (int k = per - 1; k >= 0; --k) codes.push_back(int(w >> (k * bits)) & ((1 << bits) - 1));
  }
  return codes;
}
std::vector<uint8_t> packGroups(const std::vector<int> &codes, int rate) {
  // Only whole groups are packed, so any trailing codes that don't fill a group are dropped. Each
  // code is shifted in from the right, so the first code ends up highest. When per * bits is 30,
  // the top two bits of each word stay zero.
  const int bits = rate + 2, per = g726_group_samples(rate);
  std::vector<uint8_t> out;
  for (size_t i = 0; i + size_t(per) <= codes.size(); i += size_t(per)) {
    uint32_t w = 0;
    for (int k = 0; k < per; ++k) w = (w << bits) | uint32_t(codes[i + size_t(k)]);
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(w >> s));
  }
  return out;
}

// The codec is chosen by adding the rate index to MEDIA_CODEC_G726_16. The output is sized from
// audioDecodedSize in bytes, halved to get a sample count. The decoder must fill all of it.
std::vector<int16_t> ourG726Decode(const std::vector<uint8_t> &packed, int rate) {
  audioCodecCtx ctx;
  initAudioDecode(&ctx, MEDIA_CODEC_G726_16 + rate);
  std::vector<int16_t> out(size_t(audioDecodedSize(ctx.codec, int(packed.size()))) / 2);
  const int n = audioDecode(&ctx, packed.data(), int(packed.size()), out.data());
  unInitAudioCodec(&ctx);
  EXPECT_EQ(size_t(n), out.size() * 2);
  return out;
}
// The input length is passed in bytes (two per sample). The encoder must write exactly
// audioEncodedSize bytes, padding included.
std::vector<uint8_t> ourG726Encode(const std::vector<int16_t> &pcm, int rate) {
  audioCodecCtx ctx;
  initAudioEncode(&ctx, MEDIA_CODEC_G726_16 + rate);
  std::vector<uint8_t> out(size_t(audioEncodedSize(ctx.codec, int(pcm.size() * 2))));
  const int n = audioEncode(&ctx, pcm.data(), int(pcm.size() * 2), out.data());
  unInitAudioCodec(&ctx);
  EXPECT_EQ(size_t(n), out.size());
  return out;
}

}  // namespace

TEST(G711, KnownValues) {
  struct Case {
    int16_t pcm;
    uint8_t alaw, ulaw;
  };
  const Case cases[] = {
      {0, 0xD5, 0xFF},      {-1, 0x55, 0x7E},   {32767, 0xAA, 0x80},
      {-32768, 0x2A, 0x00}, {1000, 0xFA, 0xCE}, {-1000, 0x7A, 0x4E},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(linear2alaw(c.pcm), c.alaw) << c.pcm;
    EXPECT_EQ(linear2ulaw(c.pcm), c.ulaw) << c.pcm;
  }
  // A-law has no zero level (0xD5 decodes to 8), while mu-law's 0xFF decodes to exactly 0. Neither
  // law reaches 32767, so an encode followed by a decode does not give back full-scale samples.
  EXPECT_EQ(alaw2linear(0xD5), 8);
  EXPECT_EQ(ulaw2linear(0xFF), 0);
  EXPECT_EQ(alaw2linear(0xAA), 32256);
  EXPECT_EQ(ulaw2linear(0x80), 32124);
}

// Every code decodes to exactly what FFmpeg's decoders give.
TEST(G711, AllCodesDecodeLikeFfmpeg) {
  // Every possible code is decoded in one buffer call and compared two ways: with FFmpeg and with
  // the per-code function.
  std::vector<uint8_t> codes(256);
  for (int i = 0; i < 256; ++i) codes[size_t(i)] = uint8_t(i);
  for (bool alaw : {true, false}) {
    const auto ff = ffDecodeAudio(alaw ? "pcm_alaw" : "pcm_mulaw", codes);
    ASSERT_EQ(ff.size(), 256u);
    std::vector<int16_t> ours(256);
    (alaw ? alawDecodeBuf : ulawDecodeBuf)(codes.data(), 256, ours.data());
    for (int i = 0; i < 256; ++i) {
      EXPECT_EQ(ours[size_t(i)], ff[size_t(i)]) << (alaw ? "A-law " : "mu-law ") << i;
      EXPECT_EQ(ours[size_t(i)], alaw ? alaw2linear(uint8_t(i)) : ulaw2linear(uint8_t(i)));
    }
  }
}

// Over all 65536 samples the code equals FFmpeg's, except at decision levels where
// FFmpeg rounds to the nearest output level and the reference form keeps the lower one:
// there the two codes are neighbouring levels of the same sign with the sample between.
TEST(G711, AllSamplesEncodeLikeFfmpeg) {
  // Index i holds sample i - 32768, so every int16 value appears once, in ascending order.
  std::vector<int16_t> all(65536);
  for (int i = 0; i < 65536; ++i) all[size_t(i)] = int16_t(i - 32768);
  for (bool alaw : {true, false}) {
    const auto ff = ffEncodeAudio(alaw ? "pcm_alaw" : "pcm_mulaw", all);
    ASSERT_EQ(ff.size(), 65536u);
    std::vector<uint8_t> ours(65536), ours1(65536);
    (alaw ? alawEncodeBuf : ulawEncodeBuf)(all.data(), 65536, ours.data());
    auto dec = alaw ? alaw2linear : ulaw2linear;
    int differing = 0;
    for (int i = 0; i < 65536; ++i) {
      const int16_t x = all[size_t(i)];
      const uint8_t o = ours[size_t(i)], f = ff[size_t(i)];
      // The buffer encoder must match the per-sample function exactly; only FFmpeg may differ.
      ASSERT_EQ(o, alaw ? linear2alaw(x) : linear2ulaw(x));
      if (o == f) continue;
      ++differing;
      const int a = dec(o), b = dec(f);
      // A differing pair must keep the sign, and the sample must lie between the two decoded
      // levels.
      ASSERT_EQ(a < 0, b < 0) << x;
      ASSERT_TRUE((a <= x && x <= b) || (b <= x && x <= a)) << x << " " << a << " " << b;
      for (int c = 0; c < 256; ++c) {  // no level lies between the two
        const int v = dec(uint8_t(c));
        ASSERT_FALSE((v > std::min(a, b) && v < std::max(a, b))) << x;
      }
    }
    // Only samples next to decision levels differ (a few per level at most).
    EXPECT_LT(differing, 1024) << (alaw ? "A-law" : "mu-law");
  }
}

TEST(G711, EncodeOfDecodeIsIdentity) {
  for (int c = 0; c < 256; ++c) {
    // Every A-law code must round-trip. For mu-law, 0x7F is the single exception.
    EXPECT_EQ(linear2alaw(alaw2linear(uint8_t(c))), c);
    if (c != 0x7F) {  // mu-law's negative zero decodes to 0, which codes as 0xFF
      EXPECT_EQ(linear2ulaw(ulaw2linear(uint8_t(c))), c);
    }
  }
}

// Each case runs the codec call and the size function on the same input length and expects the
// same answer, with -1 meaning refused. Examples: IMA ADPCM packs 8 bytes (4 samples) into 2
// bytes; it refuses a 3-byte decode; for 6 bytes (3 samples) it gives 1 byte, so the half-filled
// byte is not emitted. G.726 at 24 kbit/s decodes 9 bytes to 40, ignoring the partial group. At 32
// kbit/s, one sample (2 bytes) still gives a 4-byte group, and 0 bytes give 0.
TEST(AudioCodec, OutputSizes) {
  struct Case {
    int codec;
    bool encode;
    int inLen;
    int outLen;
  };
  const Case cases[] = {
      {MEDIA_CODEC_G711A, true, 320, 160},   {MEDIA_CODEC_G711A, false, 160, 320},
      {MEDIA_CODEC_G711U, true, 320, 160},   {MEDIA_CODEC_G711U, false, 160, 320},
      {MEDIA_CODEC_PCM16, true, 320, 320},   {MEDIA_CODEC_PCM16, false, 320, 320},
      {MEDIA_CODEC_IMA_ADPCM, true, 8, 2},   {MEDIA_CODEC_IMA_ADPCM, false, 4, 16},
      {MEDIA_CODEC_IMA_ADPCM, false, 3, -1}, {MEDIA_CODEC_IMA_ADPCM, true, 6, 1},
      {MEDIA_CODEC_G726_32, true, 32, 8},    {MEDIA_CODEC_G726_32, false, 8, 32},
      {MEDIA_CODEC_G726_24, true, 40, 8},    {MEDIA_CODEC_G726_24, false, 8, 40},
      {MEDIA_CODEC_G726_24, false, 9, 40},   {MEDIA_CODEC_G726_16, true, 32, 4},
      {MEDIA_CODEC_G726_16, false, 4, 32},   {MEDIA_CODEC_G726_40, true, 12, 4},
      {MEDIA_CODEC_G726_40, false, 4, 12},   {MEDIA_CODEC_G726_32, true, 2, 4},
      {MEDIA_CODEC_G726_32, true, 0, 0},     {106, true, 320, -1},
      {MEDIA_CODEC_AAC, true, 320, -1},      {106, false, 160, -1},
      {MEDIA_CODEC_H264, false, 160, -1},
  };
  for (const Case &c : cases) {
    audioCodecCtx ctx;
    (c.encode ? initAudioEncode : initAudioDecode)(&ctx, c.codec);
    // The input buffers hold one more element than inLen needs, so odd lengths stay in bounds.
    // Output has 64 spare bytes even for cases that are refused.
    std::vector<int16_t> pcm(size_t(c.inLen / 2 + 1), 1234);
    std::vector<uint8_t> codes(size_t(c.inLen + 1), 0x5A);
    std::vector<uint8_t> out(size_t(std::max(c.outLen, 0) + 64));
    const int n = c.encode ? audioEncode(&ctx, pcm.data(), c.inLen, out.data())
                           : audioDecode(&ctx, codes.data(), c.inLen, reinterpret_cast<int16_t *>(out.data()));
    EXPECT_EQ(n, c.outLen) << c.codec << (c.encode ? " encode " : " decode ") << c.inLen;
    EXPECT_EQ(c.encode ? audioEncodedSize(c.codec, c.inLen) : audioDecodedSize(c.codec, c.inLen), c.outLen)
        << c.codec << " size " << c.inLen;
    unInitAudioCodec(&ctx);
    // The state must be cleared even for codecs that init refused.
    EXPECT_EQ(ctx.state, nullptr);
  }
  // The sum of six bools is 6 only if every listed number is supported.
  EXPECT_EQ(isSupportAudioFormat(101) + isSupportAudioFormat(103) + isSupportAudioFormat(104) +
                isSupportAudioFormat(105) + isSupportAudioFormat(108) + isSupportAudioFormat(111),
            6);
  EXPECT_EQ(isSupportAudioFormat(106) + isSupportAudioFormat(112) + isSupportAudioFormat(1), 0);
}

// Lengths whose output byte count would exceed INT_MAX must be refused by the size function, by
// decode and by checked decode. For G.711, INT_MAX / 2 + 1 = 1073741824 input bytes would need
// 2147483648 output bytes.
TEST(AudioCodec, InputsWhoseOutputNoIntCanCountAreRefused) {
  struct Case {
    int codec;
    int inLen;
  };
  const Case cases[] = {
      {MEDIA_CODEC_G711A, INT_MAX / 2 + 1},   {MEDIA_CODEC_G711U, INT_MAX},   {MEDIA_CODEC_IMA_ADPCM, INT_MAX / 4 + 1},
      {MEDIA_CODEC_G726_16, INT_MAX / 8 + 1}, {MEDIA_CODEC_G726_24, INT_MAX}, {MEDIA_CODEC_G726_32, INT_MAX / 4 + 1},
      {MEDIA_CODEC_G726_40, INT_MAX},
  };
  uint8_t in[4] = {};
  int16_t out[64];
  for (const Case &c : cases) {
    EXPECT_EQ(audioDecodedSize(c.codec, c.inLen), -1) << c.codec;
    audioCodecCtx ctx;
    initAudioDecode(&ctx, c.codec);
    // Refused before a byte is read: the buffers here are far smaller than claimed.
    EXPECT_EQ(audioDecode(&ctx, in, c.inLen, out), -1) << c.codec;
    // The capacity passed here is sizeof out, 128 bytes.
    EXPECT_EQ(audioDecodeChecked(&ctx, in, c.inLen, out, int(sizeof out)), -1) << c.codec;
    unInitAudioCodec(&ctx);
  }
  EXPECT_EQ(audioDecodedSize(MEDIA_CODEC_PCM16, INT_MAX), INT_MAX);
  // Boundary case: INT_MAX / 2 bytes give 2147483646 = INT_MAX - 1, which still fits. PCM16 maps
  // one to one, so INT_MAX itself fits.
  EXPECT_EQ(audioDecodedSize(MEDIA_CODEC_G711A, INT_MAX / 2), INT_MAX - 1);
}

// Capacities are in bytes. Encoding 320 bytes of PCM needs 160 bytes, which doesn't fit in 80; 160
// bytes need exactly 80. Decoding 80 codes needs 160 bytes, more than 150; 50 codes need 100
// bytes, which fits in 200. The same context is used for both directions here.
TEST(AudioCodec, CheckedCallsRefuseSmallBuffers) {
  audioCodecCtx ctx;
  initAudioEncode(&ctx, MEDIA_CODEC_G711A);
  int16_t pcm[160] = {};
  uint8_t out[80];
  EXPECT_EQ(audioEncodeChecked(&ctx, pcm, 320, out, 80), -1);
  EXPECT_EQ(audioEncodeChecked(&ctx, pcm, 160, out, 80), 80);
  int16_t dec[100];
  EXPECT_EQ(audioDecodeChecked(&ctx, out, 80, dec, 150), -1);
  EXPECT_EQ(audioDecodeChecked(&ctx, out, 50, dec, 100 * 2), 100);
  unInitAudioCodec(&ctx);
}

// Worked by hand from the step and index tables.
TEST(ImaAdpcm, KnownVectors) {
  adpcm_state st;
  adpcm_reset(&st);
  const int16_t in[4] = {1000, 1000, -1000, 0};
  uint8_t out[2];
  ASSERT_EQ(adpcm_encode(&st, in, 4, out), 2);
  EXPECT_EQ(out[0], 0x77);
  EXPECT_EQ(out[1], 0xF1);
  // The encoder's final predicted value is 6, and it matches the fourth decoded sample below. The
  // decoder tracks the same prediction from the same codes.
  EXPECT_EQ(st.enc_valprev, 6);
  EXPECT_EQ(st.enc_index, 23);

  const uint8_t codes[4] = {0x77, 0xF1, 0x08, 0x80};
  int16_t dec[8];
  ASSERT_EQ(adpcm_decode(&st, codes, 4, dec), 8);
  // Decoding continues on st, so this also checks that the decode fields start out untouched by
  // the encode above.
  const int16_t want[8] = {12, 42, -21, 6, 14, 7, 1, 7};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(dec[i], want[i]) << i;
}

TEST(ImaAdpcm, RoundTripAndCarriedState) {
  // 8000 samples make 50 frames of 160.
  const auto pcm = speechLike(8000);
  audioCodecCtx enc, dec;
  initAudioEncode(&enc, MEDIA_CODEC_IMA_ADPCM);
  initAudioEncode(&dec, MEDIA_CODEC_IMA_ADPCM);
  std::vector<uint8_t> codes;
  std::vector<int16_t> back;
  for (size_t pos = 0; pos < pcm.size(); pos += 160) {  // 20 ms frames of 160 samples, state carried over
    uint8_t c[80];
    // 320 bytes of PCM (160 samples) give 80 bytes, two 4-bit codes per byte.
    ASSERT_EQ(audioEncode(&enc, pcm.data() + pos, 320, c), 80);
    codes.insert(codes.end(), c, c + 80);
    int16_t d[160];
    ASSERT_EQ(audioDecode(&dec, c, 80, d), 320);
    back.insert(back.end(), d, d + 160);
  }
  EXPECT_GT(snrDb(pcm, back), 20.0);
  // One call over everything gives the same codes.
  audioCodecCtx once;
  initAudioEncode(&once, MEDIA_CODEC_IMA_ADPCM);
  std::vector<uint8_t> all(codes.size());
  // The chunked codes must equal a single call, which shows the state is carried across frame
  // boundaries exactly.
  ASSERT_EQ(audioEncode(&once, pcm.data(), int(pcm.size() * 2), all.data()), int(all.size()));
  EXPECT_EQ(all, codes);
  unInitAudioCodec(&enc);
  unInitAudioCodec(&dec);
  unInitAudioCodec(&once);
}

// Round trip of a speech-like signal at every rate, in 20 ms frames.
TEST(G726, RoundTripAtEveryRate) {
  const auto pcm = speechLike(16000);
  // SNR floors indexed by rate, from 2-bit codes up to 5-bit codes.
  const double minSnr[4] = {14.0, 21.0, 27.0, 30.0};
  for (int rate = 0; rate < 4; ++rate) {
    audioCodecCtx enc, dec;
    initAudioEncode(&enc, MEDIA_CODEC_G726_16 + rate);
    initAudioEncode(&dec, MEDIA_CODEC_G726_16 + rate);
    const int per = g726_group_samples(rate);
    // Each frame is 16 whole groups. A frame ending mid-group would be padded into a whole group,
    // which would put extra codes in the middle of the stream.
    const size_t frame = size_t(per) * 16;  // whole groups per call
    std::vector<int16_t> back;
    for (size_t pos = 0; pos + frame <= pcm.size(); pos += frame) {
      std::vector<uint8_t> c(size_t(audioEncodedSize(enc.codec, int(frame * 2))));
      ASSERT_EQ(audioEncode(&enc, pcm.data() + pos, int(frame * 2), c.data()), int(c.size()));
      std::vector<int16_t> d(frame);
      ASSERT_EQ(audioDecode(&dec, c.data(), int(c.size()), d.data()), int(frame * 2));
      back.insert(back.end(), d.begin(), d.end());
    }
    // Only whole frames were coded, so the reference is trimmed to the decoded length.
    const std::vector<int16_t> ref(pcm.begin(), pcm.begin() + long(back.size()));
    EXPECT_GT(snrDb(ref, back), minSnr[rate]) << "rate index " << rate;
    // Chunked encoding equals one call over the same samples.
    EXPECT_EQ(ourG726Encode(ref, rate), [&] {
      audioCodecCtx e;
      initAudioEncode(&e, MEDIA_CODEC_G726_16 + rate);
      std::vector<uint8_t> all;
      for (size_t pos = 0; pos < ref.size(); pos += frame) {
        std::vector<uint8_t> c(size_t(audioEncodedSize(e.codec, int(frame * 2))));
        audioEncode(&e, ref.data() + pos, int(frame * 2), c.data());
        all.insert(all.end(), c.begin(), c.end());
      }
      unInitAudioCodec(&e);
      return all;
    }());
    unInitAudioCodec(&enc);
    unInitAudioCodec(&dec);
  }
}

// The packing: 24 and 40 kbit/s groups start with two zero bits; a short last group is
// still a whole group.
TEST(G726, PackingLeavesTopBitsClearAndPadsShortGroups) {
  const auto pcm = speechLike(1000);
  // Rate indices 1 and 3 are the 24 and 40 kbit/s groups that have two spare top bits.
  for (int rate : {1, 3}) {
    const auto bytes = ourG726Encode(pcm, rate);
    for (size_t g = 0; g < bytes.size(); g += 4) EXPECT_EQ(bytes[g] & 0xC0, 0) << rate;
  }
  // Three samples fill neither a 32 nor a 16 kbit/s group, yet each comes out as one whole 4-byte
  // group.
  const std::vector<int16_t> three(pcm.begin(), pcm.begin() + 3);
  EXPECT_EQ(ourG726Encode(three, 2).size(), 4u);
  EXPECT_EQ(ourG726Encode(three, 0).size(), 4u);
}

// The law codings: A-law or mu-law bytes in, law bytes out, with the tandem adjustment.
TEST(G726, LawCodingsRoundTrip) {
  const auto pcm = speechLike(8000);
  for (int coding : {0, 1}) {
    // Coding 1 takes A-law bytes and coding 0 takes mu-law bytes, as the choice of encoder here
    // shows.
    std::vector<uint8_t> law(pcm.size());
    (coding == 1 ? alawEncodeBuf : ulawEncodeBuf)(pcm.data(), int(pcm.size()), law.data());
    g726_handle *enc = nullptr, *dec = nullptr;
    // Rate index 2 is 32 kbit/s, and creation returns 1 on success.
    ASSERT_EQ(g726_state_create(2, coding, &enc), 1);
    ASSERT_EQ(g726_state_create(2, coding, &dec), 1);
    std::vector<uint8_t> codes(law.size() / 2 + 4), out(law.size() + 16);
    int n = 0, m = 0;
    ASSERT_EQ(g726_encode(enc, law.data(), int(law.size()), codes.data(), &n), 0);
    // Two 4-bit codes per byte: 8000 law bytes give 4000 code bytes.
    ASSERT_EQ(n, int(law.size() / 2));
    ASSERT_EQ(g726_decode(dec, codes.data(), n, out.data(), &m), 0);
    ASSERT_EQ(m, int(law.size()));
    std::vector<int16_t> lin(law.size());
    (coding == 1 ? alawDecodeBuf : ulawDecodeBuf)(out.data(), m, lin.data());
    EXPECT_GT(snrDb(pcm, lin), 24.0) << coding;
    g726_state_destroy(&enc);
    g726_state_destroy(&dec);
    // Destroy clears the caller's handle.
    EXPECT_EQ(enc, nullptr);
  }
}

// FFmpeg's g726 at 16, 24 and 32 kbit/s: fed the same codes, the two decoders agree to
// within the rounding of a few intermediate steps, and each side decodes the other's
// stream about as well as its own. (FFmpeg's 40 kbit/s codes follow another assignment.)
TEST(G726, AgreesWithFfmpegAt16To32) {
  const auto pcm = speechLike(16000);
  for (int rate = 0; rate < 3; ++rate) {
    const int bits = rate + 2, per = g726_group_samples(rate);
    // FFmpeg's rate is given in bits per second: bits * 8000, for example 32000 at 4 bits.
    const auto ffStream = ffEncodeAudio("g726", pcm, bits * 8000);
    auto codes = unpackContinuous(ffStream, bits);
    // The code list is trimmed to whole groups, so packGroups keeps every code and both decoders
    // get identical input.
    codes.resize(codes.size() / size_t(per) * size_t(per));
    // At least 15000 of the 16000 samples must survive the trim.
    ASSERT_GT(codes.size(), 15000u);
    const auto ffOut = ffDecodeAudio("g726", packContinuous(codes, bits), bits);
    const auto ourOut = ourG726Decode(packGroups(codes, rate), rate);
    ASSERT_EQ(ourOut.size(), codes.size());
    EXPECT_GT(snrDb(ffOut, ourOut), 30.0) << "rate index " << rate;
    // The first samples, before any rounding difference has crept in, are identical.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(ourOut[i], ffOut[i]) << rate << " " << i;

    // Cross-check: FFmpeg decodes this system's codes, and each stream must come within 3 dB of
    // FFmpeg decoding its own.
    const auto ourCodes = unpackGroups(ourG726Encode(pcm, rate), rate);
    const auto ffOfOurs = ffDecodeAudio("g726", packContinuous(ourCodes, bits), bits);
    EXPECT_GT(snrDb(pcm, ffOfOurs), snrDb(pcm, ffOut) - 3.0) << "rate index " << rate;
    EXPECT_GT(snrDb(pcm, ourOut), snrDb(pcm, ffOut) - 3.0) << "rate index " << rate;
  }
}

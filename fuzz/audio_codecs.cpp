// The audio codec layer on device sound: every decoder at arbitrary lengths through the
// codec context (buffers sized from the input as callers size them), and each encoder
// against its decoder: G.711 tables against the per-sample rules, encode(decode(code))
// idempotent; IMA ADPCM and G.726 decoders that follow an encoder's codes must end in the
// encoder's own state (the encoder predicts exactly what a decoder will reconstruct); the
// packed G.726 calls against the per-code ones. The first byte picks the codec.
#include <cstdlib>

#include "fuzz_util.h"
#include "orva/media/audio_codec.h"

namespace {

const int kCodecs[] = {MEDIA_CODEC_G711A,   MEDIA_CODEC_G711U,   MEDIA_CODEC_PCM16,   MEDIA_CODEC_IMA_ADPCM,
                       MEDIA_CODEC_G726_16, MEDIA_CODEC_G726_24, MEDIA_CODEC_G726_32, MEDIA_CODEC_G726_40};

// Decodes the input in pieces of arbitrary lengths, as frames arrive.
void decode_pieces(int codec, orva::fuzz::Input &in) {
  audioCodecCtx ctx;
  initAudioDecode(&ctx, codec);
  while (!in.empty()) {
    const std::vector<uint8_t> piece = in.bytes(in.u8() * 7u % 1024);
    const int need = audioDecodedSize(codec, int(piece.size()));
    if (need < 0) continue;
    int16_t *out = static_cast<int16_t *>(std::malloc(size_t(need) + 1));
    const int n = audioDecodeChecked(&ctx, piece.data(), int(piece.size()), out, need);
    FUZZ_CHECK(n <= need);
    std::free(out);
  }
  unInitAudioCodec(&ctx);
}

void g711(const std::vector<int16_t> &pcm) {
  const int n = int(pcm.size());
  std::vector<uint8_t> a(pcm.size()), u(pcm.size());
  std::vector<int16_t> back(pcm.size());
  alawEncodeBuf(pcm.data(), n, a.data());
  ulawEncodeBuf(pcm.data(), n, u.data());
  for (int i = 0; i < n; ++i) {
    FUZZ_CHECK(a[i] == linear2alaw(pcm[i]) && u[i] == linear2ulaw(pcm[i]));
    FUZZ_CHECK(linear2alaw(alaw2linear(a[i])) == a[i] && linear2ulaw(ulaw2linear(u[i])) == u[i]);
  }
  alawDecodeBuf(a.data(), n, back.data());
  for (int i = 0; i < n; ++i) FUZZ_CHECK(back[i] == alaw2linear(a[i]));
  ulawDecodeBuf(u.data(), n, back.data());
  for (int i = 0; i < n; ++i) FUZZ_CHECK(back[i] == ulaw2linear(u[i]));
}

void adpcm(const std::vector<int16_t> &pcm) {
  adpcm_state enc, dec;
  adpcm_reset(&enc);
  adpcm_reset(&dec);
  std::vector<uint8_t> codes(pcm.size() / 2 + 1);
  const int bytes = adpcm_encode(&enc, pcm.data(), int(pcm.size()), codes.data());
  FUZZ_CHECK(bytes == int(pcm.size() / 2));
  std::vector<int16_t> out(size_t(bytes) * 2 + 1);
  FUZZ_CHECK(adpcm_decode(&dec, codes.data(), bytes, out.data()) == 2 * bytes);
  FUZZ_CHECK(dec.dec_valprev == enc.enc_valprev && dec.dec_index == enc.enc_index);
  if (bytes) FUZZ_CHECK(out[size_t(bytes) * 2 - 1] == enc.enc_valprev);
}

void g726(int rate, const std::vector<int16_t> &pcm, orva::fuzz::Input &in) {
  g726_handle *enc = nullptr, *dec = nullptr, *dec2 = nullptr;
  FUZZ_CHECK(g726_state_create(rate, 2, &enc) && g726_state_create(rate, 2, &dec) && g726_state_create(rate, 2, &dec2));
  // Packed: the encoder's groups, decoded by the packed call and code by code.
  std::vector<uint8_t> packed(pcm.size() / 4 * 4 + 64);
  int plen = 0;
  FUZZ_CHECK(
      g726_encode(enc, reinterpret_cast<const uint8_t *>(pcm.data()), int(pcm.size() * 2), packed.data(), &plen) == 0);
  const int per = g726_group_samples(rate);
  FUZZ_CHECK(plen == int((pcm.size() + size_t(per) - 1) / size_t(per) * 4));
  std::vector<uint8_t> out(size_t(plen) * 8 + 16);
  int olen = 0;
  FUZZ_CHECK(g726_decode(dec, packed.data(), plen, out.data(), &olen) == 0);
  FUZZ_CHECK(olen == plen / 4 * per * 2);
  const int bits = rate + 2;
  for (int g = 0, k = 0; g + 4 <= plen; g += 4) {
    const uint32_t word =
        uint32_t(packed[g]) << 24 | uint32_t(packed[g + 1]) << 16 | uint32_t(packed[g + 2]) << 8 | packed[g + 3];
    for (int j = per - 1; j >= 0; --j, ++k) {
      const int code = int(word >> (j * bits)) & ((1 << bits) - 1);
      int16_t s;
      std::memcpy(&s, out.data() + 2 * k, 2);
      FUZZ_CHECK(g726_decode_sample(dec2->state, rate, 2, code) == s);
    }
  }
  // The decoders now stand where the encoder stands: the same code gives the same sample.
  for (int i = 0; i < 4; ++i) {
    const int code = in.u8() & ((1 << bits) - 1);
    const int e = g726_decode_sample(enc->state, rate, 2, code);
    FUZZ_CHECK(g726_decode_sample(dec->state, rate, 2, code) == e);
    FUZZ_CHECK(g726_decode_sample(dec2->state, rate, 2, code) == e);
  }
  g726_state_destroy(&enc);
  g726_state_destroy(&dec);
  g726_state_destroy(&dec2);
}

// The context calls against the codec's own calls.
void context_round(int codec, const std::vector<int16_t> &pcm) {
  audioCodecCtx e, d;
  initAudioEncode(&e, codec);
  initAudioDecode(&d, codec);
  const int in_len = int(pcm.size() * 2);
  const int cap = audioEncodedSize(codec, in_len);
  FUZZ_CHECK(cap >= 0);
  std::vector<uint8_t> coded(size_t(cap) + 1);
  const int n = audioEncodeChecked(&e, pcm.data(), in_len, coded.data(), cap);
  FUZZ_CHECK(n >= 0 && n <= cap);
  const int dcap = audioDecodedSize(codec, n);
  if (dcap >= 0) {
    std::vector<int16_t> back(size_t(dcap) / 2 + 1);
    const int m = audioDecodeChecked(&d, coded.data(), n, back.data(), dcap);
    FUZZ_CHECK(m <= dcap);
    if (codec == MEDIA_CODEC_PCM16) FUZZ_CHECK(m == in_len && orva::fuzz::same(back.data(), pcm.data(), size_t(m)));
  }
  unInitAudioCodec(&e);
  unInitAudioCodec(&d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  orva::fuzz::Input in(data, size);
  const uint8_t pick = in.u8();
  const int codec = kCodecs[pick % 8];
  if (!(pick & 0x80)) {
    decode_pieces(codec, in);
    return 0;
  }
  const std::vector<uint8_t> raw = in.bytes(in.u16() % 8192);
  std::vector<int16_t> pcm(raw.size() / 2);
  orva::fuzz::copy(pcm.data(), raw.data(), pcm.size() * 2);
  context_round(codec, pcm);
  if (codec == MEDIA_CODEC_G711A || codec == MEDIA_CODEC_G711U) g711(pcm);
  if (codec == MEDIA_CODEC_IMA_ADPCM) adpcm(pcm);
  if (codec >= MEDIA_CODEC_G726_16) g726(codec - MEDIA_CODEC_G726_16, pcm, in);
  return 0;
}

/*
 * Tests the runtime crypto calls: the MD5 hex digest, PKCS5 padding, single Twofish blocks, and
 * the whole-buffer Twofish form with its header, chained blocks, hexadecimal text and caller-set
 * output buffers. The helpers unhex and hex turn text into bytes and back. encrypt and decrypt
 * wrap the whole-buffer calls, copy the result into a vector and free it. unchain rebuilds the
 * plain blocks from single-block decryptions, so the whole-buffer layout is checked against block
 * calls that the known-answer test has already tied to fixed vectors. Keys live in KeyPtr. One
 * test changes the configured default key and sets it back before it ends.
 */
#include "orva/config.h"
#include "orva/config_keys.h"
#include "runtime/crypto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads two hex digits per byte, so a trailing odd digit is dropped: "0aF" gives {0x0A}.
std::vector<unsigned char> unhex(const std::string &h) {
  std::vector<unsigned char> out;
  for (size_t i = 0; i + 1 < h.size(); i += 2)
    out.push_back(static_cast<unsigned char>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return out;
}

// Upper-case digits, two per byte: {0xAB, 0x01} gives "AB01", the form the Twofish vectors below
// are written in.
std::string hex(const unsigned char *p, size_t n) {
  static const char d[] = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

// The 'x' fill makes stray bytes show: the result runs to the first zero byte, or across the whole
// buffer if there is none, so a missing or misplaced terminator fails the comparison.
std::string md5(const std::string &s) {
  char out[ORVA_MD5_HEX_SIZE];
  std::memset(out, 'x', sizeof out);
  md5_hex(s.data(), out, s.size());
  return std::string(out, strnlen(out, sizeof out));
}

TEST(Md5Hex, Rfc1321Vectors) {
  struct Case {
    const char *in, *out;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  // The empty input is in the table, so a zero-length digest is checked as well; the input is
  // printed when a digest differs.
  for (const auto &c : cases) EXPECT_EQ(md5(c.in), c.out) << "input \"" << c.in << "\"";
}

TEST(Md5Hex, LongInputSameAsOnePass) {
  // Inputs far above the 512-byte pieces of the digest feed.
  std::string big(100000, 'a');
  EXPECT_EQ(md5(big), "1af6d6f2f682f76f80e606aeaaee1680");
}

// pkcs5_pad appends n bytes of value n, where n = 16 - len % 16, so a full block still gets a
// whole extra block: length 1 gets 15 bytes of 15, and length 16 gets 16 bytes of 16, making 32.
TEST(Pkcs5, PadTable) {
  struct Case {
    int len, padded, pad_byte;
  } cases[] = {{0, 16, 16}, {1, 16, 15}, {15, 16, 1}, {16, 32, 16}, {17, 32, 15}, {31, 32, 1}};
  for (const auto &c : cases) {
    unsigned char buf[64];
    // The 0xAB fill shows any write past the padded length (checked at buf[len]).
    std::memset(buf, 0xAB, sizeof buf);
    int len = c.len;
    pkcs5_pad(buf, &len, 16);
    EXPECT_EQ(len, c.padded) << "length " << c.len;
    for (int i = c.len; i < len; ++i) EXPECT_EQ(buf[i], c.pad_byte) << "length " << c.len << " byte " << i;
    EXPECT_EQ(buf[len], 0xAB) << "wrote past the pad";
    // Unpad must give back the original length and zero the pad bytes it removed, as the loop
    // below requires.
    ASSERT_EQ(pkcs5_unpad(buf, &len), 0);
    EXPECT_EQ(len, c.len);
    for (int i = c.len; i < c.padded; ++i) EXPECT_EQ(buf[i], 0) << "pad byte left after unpad";
  }
}

// Each bad input must return -1 and leave both the length and the bytes as they were.
TEST(Pkcs5, UnpadRefusesBadPadding) {
  struct Case {
    const char *name;
    // "one pad byte differs": the last byte 3 covers bytes 15 to 17, which read 3, 2, 3. "inner
    // pad byte differs": 5 covers all five bytes, and the third is 4.
    std::vector<unsigned char> data;
  } cases[] = {
      {"last byte 0", {1, 2, 3, 0}},
      {"last byte above 16", std::vector<unsigned char>(32, 17)},
      {"count above length", {3, 3}},
      {"one pad byte differs", {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 3, 2, 3}},
      {"inner pad byte differs", {5, 5, 4, 5, 5}},
      {"empty", {}},
  };
  for (auto &c : cases) {
    std::vector<unsigned char> before = c.data;
    int len = static_cast<int>(c.data.size());
    // The empty case passes no data pointer and length 0.
    EXPECT_EQ(pkcs5_unpad(c.data.empty() ? nullptr : c.data.data(), &len), -1) << c.name;
    EXPECT_EQ(len, static_cast<int>(before.size())) << c.name;
    EXPECT_EQ(c.data, before) << c.name;
  }
  // A null pointer with a nonzero length is refused too.
  int len = 4;
  EXPECT_EQ(pkcs5_unpad(nullptr, &len), -1);
}

// Frees each key when it goes out of scope, even when an ASSERT leaves the test early.
struct KeyDeleter {
  void operator()(twofish_key *k) const { twofish_key_free(k); }
};
using KeyPtr = std::unique_ptr<twofish_key, KeyDeleter>;

// The keys are 32 raw bytes from unhex. One block is enciphered and compared in upper-case hex,
// then deciphered back to the plain block.
TEST(Twofish, KnownAnswer256) {
  // Vectors of the Twofish authors for 256-bit keys (ECB, single block).
  struct Case {
    const char *key, *plain, *cipher;
  } cases[] = {
      {"0000000000000000000000000000000000000000000000000000000000000000", "00000000000000000000000000000000",
       "57FF739D4DC92C1BD7FC01700CC8216F"},
      {"0123456789ABCDEFFEDCBA987654321000112233445566778899AABBCCDDEEFF", "00000000000000000000000000000000",
       "37527BE0052334B89F0CFCCAE87CFA20"},
      {"D43BB7556EA32E46F2A282B7D45B4E0D57FF739D4DC92C1BD7FC01700CC8216F", "90AFE91BB288544F2C32DC239B2635E6",
       "6CB4561C40BF0A9705931CB6D408E7FA"},
  };
  for (const auto &c : cases) {
    auto key = unhex(c.key);
    auto plain = unhex(c.plain);
    KeyPtr k(twofish_key_create(reinterpret_cast<const char *>(key.data()), 32));
    ASSERT_TRUE(k);
    unsigned char out[16];
    // The arguments are the input, the output, a length in bytes and a block size; the result is
    // the number of bytes done (16 here). Only 16 is accepted as the block size, as the argument
    // test shows.
    ASSERT_EQ(twofish_encrypt_blocks(plain.data(), out, 16, 16, k.get()), 16);
    EXPECT_EQ(hex(out, 16), c.cipher) << "key " << c.key;
    unsigned char back[16];
    ASSERT_EQ(twofish_decrypt_blocks(out, back, 16, 16, k.get()), 16);
    EXPECT_EQ(hex(back, 16), c.plain);
  }
}

TEST(Twofish, EcbBlocksRoundTripInPlace) {
  KeyPtr k(twofish_key_create("0123456789abcdef0123456789abcdef", 32));
  ASSERT_TRUE(k);
  std::vector<unsigned char> plain(64);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<unsigned char>(i % 16);  // four equal blocks
  std::vector<unsigned char> buf = plain;
  ASSERT_EQ(twofish_encrypt_blocks(buf.data(), buf.data(), 64, 16, k.get()), 64);
  EXPECT_NE(buf, plain);
  // Equal plain blocks give equal cipher blocks, so these calls chain nothing.
  // TwofishStream.BlocksAreChained expects the opposite from the whole-buffer form. Input and
  // output are the same buffer here.
  EXPECT_EQ(std::memcmp(buf.data(), buf.data() + 16, 16), 0) << "equal blocks must give equal cipher blocks";
  ASSERT_EQ(twofish_decrypt_blocks(buf.data(), buf.data(), 64, 16, k.get()), 64);
  EXPECT_EQ(buf, plain);
}

// A 16-byte key text gives the same cipher as that text written twice (32 bytes). A longer text
// gives the same as its first 32 bytes, so its tail is ignored.
TEST(Twofish, KeyTextRepeatsAndDefault) {
  const char *half = "89abcdef01234567";
  std::string twice = std::string(half) + half;
  KeyPtr a(twofish_key_create(half, 16)), b(twofish_key_create(twice.c_str(), 32));
  KeyPtr longer(twofish_key_create((twice + "ignored tail").c_str(), static_cast<int>(twice.size() + 12)));
  unsigned char in[16] = {1, 2, 3}, oa[16], ob[16], ol[16];
  twofish_encrypt_blocks(in, oa, 16, 16, a.get());
  twofish_encrypt_blocks(in, ob, 16, 16, b.get());
  twofish_encrypt_blocks(in, ol, 16, 16, longer.get());
  EXPECT_EQ(hex(oa, 16), hex(ob, 16));
  EXPECT_EQ(hex(ol, 16), hex(ob, 16));

  // A null key of length 0 takes the default key, which must equal
  // ORVA_CFG_TWOFISH_DEFAULT_KEY_DEF used as a 32-byte key.
  KeyPtr def(twofish_key_create(nullptr, 0));
  KeyPtr named(twofish_key_create(ORVA_CFG_TWOFISH_DEFAULT_KEY_DEF, 32));
  unsigned char od[16], on[16];
  twofish_encrypt_blocks(in, od, 16, 16, def.get());
  twofish_encrypt_blocks(in, on, 16, 16, named.get());
  EXPECT_EQ(hex(od, 16), hex(on, 16));

  // The default key is a setting.
  const char *other = "fedcba9876543210fedcba9876543210";
  ASSERT_EQ(orva_config(ORVA_CFG_TWOFISH_DEFAULT_KEY, other), 0);
  // After the setting changes, an empty key text also takes the default, which is now the
  // configured one.
  KeyPtr def2(twofish_key_create("", 0)), named2(twofish_key_create(other, 32));
  twofish_encrypt_blocks(in, od, 16, 16, def2.get());
  twofish_encrypt_blocks(in, on, 16, 16, named2.get());
  EXPECT_EQ(hex(od, 16), hex(on, 16));
  // nullptr puts the built-in default back, so keys made later see it again.
  orva_config(ORVA_CFG_TWOFISH_DEFAULT_KEY, nullptr);
}

TEST(Twofish, OnlyWholeBlocksAndValidArguments) {
  KeyPtr k(twofish_key_create("0123456789abcdef0123456789abcdef", 32));
  unsigned char in[40] = {}, out[40];
  std::memset(out, 0xEE, sizeof out);
  // Of 40 bytes only two whole blocks (32) are done, and the last 8 output bytes stay 0xEE.
  EXPECT_EQ(twofish_encrypt_blocks(in, out, 40, 16, k.get()), 32);
  EXPECT_EQ(out[32], 0xEE) << "a partial block must not be written";
  // Less than one block is no error: 0 bytes done. A block size of 8, a negative length, null data
  // or a null key each give -1.
  EXPECT_EQ(twofish_encrypt_blocks(in, out, 15, 16, k.get()), 0);
  EXPECT_EQ(twofish_encrypt_blocks(in, out, 16, 8, k.get()), -1);
  EXPECT_EQ(twofish_encrypt_blocks(in, out, -16, 16, k.get()), -1);
  EXPECT_EQ(twofish_decrypt_blocks(nullptr, out, 16, 16, k.get()), -1);
  EXPECT_EQ(twofish_decrypt_blocks(in, out, 16, 16, nullptr), -1);
  // Freeing a null key must not crash.
  twofish_key_free(nullptr);
}

// ---- the whole-buffer form ----

struct Stream {
  // Stays -1 unless the wrapped call sets it; bytes holds a copy of the call's output.
  int rc = -1;
  std::vector<unsigned char> bytes;
};

// Copies the output into the Stream and frees the buffer at once, so no test owns library memory.
// hex asks for text output.
Stream encrypt(twofish_key *k, const std::vector<unsigned char> &plain, int hex) {
  unsigned char *out = nullptr;
  int n = 0;
  Stream s;
  s.rc = twofish_stream_encrypt(k, plain.data(), static_cast<int>(plain.size()), hex, &out, &n);
  if (out) s.bytes.assign(out, out + n);
  twofish_stream_free(out);
  return s;
}

// Also checks the failure rule: a nonzero result hands out no buffer and a length of 0.
Stream decrypt(twofish_key *k, const std::vector<unsigned char> &in, int hex) {
  unsigned char *out = nullptr;
  int n = 0;
  Stream s;
  s.rc = twofish_stream_decrypt(k, in.data(), static_cast<int>(in.size()), hex, &out, &n);
  if (s.rc != 0) {
    EXPECT_EQ(out, nullptr) << "a failed call hands out no buffer";
    EXPECT_EQ(n, 0);
  }
  if (out) s.bytes.assign(out, out + n);
  twofish_stream_free(out);
  return s;
}

// What the chain enciphered, block by block with the ECB functions (checked against the
// published vectors above): plain block i = D(c_i) XOR c_(i-1), zeros before the first.
std::vector<unsigned char> unchain(twofish_key *k, const std::vector<unsigned char> &c) {
  std::vector<unsigned char> p(c.size());
  for (size_t off = 0; off < c.size(); off += 16) {
    EXPECT_EQ(twofish_decrypt_blocks(c.data() + off, p.data() + off, 16, 16, k), 16);
    // The first block has no block before it, so it stays as deciphered. The block at offset 32 is
    // XORed with cipher bytes 16 to 31.
    for (size_t i = 0; off > 0 && i < 16; ++i) p[off + i] ^= c[off - 16 + i];
  }
  return p;
}

// The output is a 16-byte header and the data padded with zeros to whole blocks, twice as long as
// text. Length 17 gives 16 + 32 = 48 bytes, or 96 as text; length 0 gives the header alone, 16.
TEST(TwofishStream, LayoutAndRoundTripTable) {
  KeyPtr k(twofish_key_create("0123456789abcdef0123456789abcdef", 32));
  struct Case {
    int len, hex;
    int out_len;  // header and zero-padded data, twice as text
  } cases[] = {{0, 0, 16},  {0, 1, 32},  {1, 0, 32},  {1, 1, 64},    {15, 0, 32},  {16, 0, 32},
               {16, 1, 64}, {17, 0, 48}, {17, 1, 96}, {100, 0, 128}, {100, 1, 256}};
  for (const auto &c : cases) {
    std::vector<unsigned char> plain(static_cast<size_t>(c.len));
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<unsigned char>(0xA0 + i % 16);
    const Stream e = encrypt(k.get(), plain, c.hex);
    ASSERT_EQ(e.rc, 0) << c.len << "/" << c.hex;
    EXPECT_EQ(static_cast<int>(e.bytes.size()), c.out_len) << c.len << "/" << c.hex;
    std::vector<unsigned char> raw = e.bytes;
    if (c.hex) {
      // Text output uses lower-case digits only.
      EXPECT_EQ(std::string(raw.begin(), raw.end()).find_first_not_of("0123456789abcdef"), std::string::npos);
      // twofish_hex_to_bytes converts in place and returns the byte count, so only the first half
      // of raw is kept.
      ASSERT_EQ(twofish_hex_to_bytes(raw.data(), static_cast<int>(raw.size())), c.out_len / 2);
      raw.resize(raw.size() / 2);
    }
    const std::vector<unsigned char> p = unchain(k.get(), raw);
    // Header bytes 4 to 7 hold the length, low byte first: 100 gives 0x64, 0, 0, 0. Bytes 0 to 3
    // are not checked.
    EXPECT_EQ(p[4] | p[5] << 8 | p[6] << 16 | p[7] << 24, c.len) << "the plain length, little-endian";
    EXPECT_EQ(std::memcmp(p.data() + 8, "TwoFish", 8), 0) << "the tag with its zero";
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), p.begin() + 16)) << c.len;
    EXPECT_TRUE(std::all_of(p.begin() + 16 + c.len, p.end(), [](unsigned char b) { return b == 0; }))
        << "zero padding after " << c.len;
    // Deciphering the untouched output, text or bytes, must give exactly the plain data, so the
    // stored length cuts off the padding.
    const Stream d = decrypt(k.get(), e.bytes, c.hex);
    ASSERT_EQ(d.rc, 0) << c.len << "/" << c.hex;
    EXPECT_EQ(d.bytes, plain) << c.len << "/" << c.hex;
  }
}

TEST(TwofishStream, BlocksAreChained) {
  KeyPtr k(twofish_key_create("0123456789abcdef0123456789abcdef", 32));
  const std::vector<unsigned char> plain(48, 0x5A);  // three equal blocks
  const Stream e = encrypt(k.get(), plain, 0);
  ASSERT_EQ(e.rc, 0);
  // 48 data bytes and the 16-byte header make 64.
  ASSERT_EQ(e.bytes.size(), 64u);
  // Cipher blocks 2 and 3 must differ from block 1 although all three plain blocks are equal.
  for (size_t b = 2; b < 4; ++b)
    EXPECT_NE(std::memcmp(e.bytes.data() + 16, e.bytes.data() + 16 * b, 16), 0) << "block " << b;
  // The random header makes two encryptions of the same data differ.
  EXPECT_NE(encrypt(k.get(), plain, 0).bytes, e.bytes);
}

// Builds a chain by hand. c0 is a header with bytes 0 to 3 set to 1, 2, 3, 4, a length of 16 and
// the tag; c1 is the vector's cipher block. Deciphering gives D(c1) XOR c0, which is the vector's
// plain block XOR c0.
TEST(TwofishStream, DecryptsThePublishedVectorInTheChain) {
  // Key and block of the 256-bit vectors: E(90AFE91B...) = 6CB4561C...
  const auto key = unhex("D43BB7556EA32E46F2A282B7D45B4E0D57FF739D4DC92C1BD7FC01700CC8216F");
  KeyPtr k(twofish_key_create(reinterpret_cast<const char *>(key.data()), 32));
  unsigned char head[16] = {1, 2, 3, 4, 16, 0, 0, 0, 'T', 'w', 'o', 'F', 'i', 's', 'h', 0};
  std::vector<unsigned char> c(32);
  ASSERT_EQ(twofish_encrypt_blocks(head, c.data(), 16, 16, k.get()), 16);
  const auto c1 = unhex("6CB4561C40BF0A9705931CB6D408E7FA");
  std::copy(c1.begin(), c1.end(), c.begin() + 16);
  auto want = unhex("90AFE91BB288544F2C32DC239B2635E6");
  for (size_t i = 0; i < 16; ++i) want[i] ^= c[i];  // the chain: the vector's plain block XOR c0
  const Stream d = decrypt(k.get(), c, 0);
  ASSERT_EQ(d.rc, 0);
  EXPECT_EQ(hex(d.bytes.data(), d.bytes.size()), hex(want.data(), want.size()));
  // The same as upper-case text.
  const std::string text = hex(c.data(), c.size());
  const Stream t = decrypt(k.get(), std::vector<unsigned char>(text.begin(), text.end()), 1);
  ASSERT_EQ(t.rc, 0);
  EXPECT_EQ(t.bytes, d.bytes);
}

TEST(TwofishStream, DecryptRefusalsAndStoredLengthTable) {
  KeyPtr k(twofish_key_create("0123456789abcdef0123456789abcdef", 32));
  KeyPtr other(twofish_key_create("fedcba9876543210fedcba9876543210", 32));
  const std::vector<unsigned char> plain = {'o', 'r', 'v', 'a'};
  const Stream e = encrypt(k.get(), plain, 0);
  ASSERT_EQ(e.rc, 0);
  // A header that claims more than the data holds, and one that claims less.
  auto with_length = [&](uint32_t stored) {
    std::vector<unsigned char> c(32);
    unsigned char head[16] = {0, 0, 0, 0, 0, 0, 0, 0, 'T', 'w', 'o', 'F', 'i', 's', 'h', 0};
    for (int i = 0; i < 4; ++i) head[4 + i] = static_cast<unsigned char>(stored >> (8 * i));
    EXPECT_EQ(twofish_encrypt_blocks(head, c.data(), 16, 16, k.get()), 16);
    unsigned char body[16] = {};
    for (size_t i = 0; i < 16; ++i) body[i] = static_cast<unsigned char>(c[i] ^ (i + 1));  // plain 1..16
    EXPECT_EQ(twofish_encrypt_blocks(body, c.data() + 16, 16, 16, k.get()), 16);
    return c;
  };
  // 32 characters whose last one, 'g', is not a hex digit.
  const std::string text = "0123456789abcdef0123456789abcdeg";
  auto ones = [](size_t n) {  // 1, 2, ... n
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(i + 1);
    return v;
  };
  struct Case {
    const char *name;
    twofish_key *key;
    std::vector<unsigned char> in;
    int hex;
    int rc;
    std::vector<unsigned char> want;
  } cases[] = {
      {"no data", k.get(), {}, 0, -1, {}},
      {"shorter than the header",
       k.get(),
       std::vector<unsigned char>(e.bytes.begin(), e.bytes.begin() + 15),
       0,
       -1,
       {}},
      {"not whole blocks", k.get(), std::vector<unsigned char>(e.bytes.begin(), e.bytes.begin() + 17), 0, -1, {}},
      {"odd text length", k.get(), std::vector<unsigned char>(33, 'a'), 1, -1, {}},
      {"not hexadecimal", k.get(), std::vector<unsigned char>(text.begin(), text.end()), 1, -1, {}},
      {"bytes read as text", k.get(), e.bytes, 1, -1, {}},
      {"another key finds no tag", other.get(), e.bytes, 0, -1, {}},
      {"the stored length", k.get(), e.bytes, 0, 0, plain},
      {"a length above the data gives the data", k.get(), with_length(1000), 0, 0, ones(16)},
      {"a shorter length cuts", k.get(), with_length(3), 0, 0, ones(3)},
  };
  for (auto &c : cases) {
    const Stream d = decrypt(c.key, c.in, c.hex);
    EXPECT_EQ(d.rc, c.rc) << c.name;
    EXPECT_EQ(d.bytes, c.want) << c.name;
  }
  // out and n start as junk, so the test shows that a failed call sets them to nullptr and 0
  // rather than leaving them.
  unsigned char *out = reinterpret_cast<unsigned char *>(1);
  int n = 7;
  EXPECT_EQ(twofish_stream_encrypt(nullptr, plain.data(), 4, 0, &out, &n), -1);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(n, 0);
  // A null data pointer, a negative length or a null output pointer are refused as well.
  EXPECT_EQ(twofish_stream_encrypt(k.get(), nullptr, 4, 0, &out, &n), -1);
  EXPECT_EQ(twofish_stream_encrypt(k.get(), plain.data(), -1, 0, &out, &n), -1);
  EXPECT_EQ(twofish_stream_encrypt(k.get(), plain.data(), 4, 0, nullptr, &n), -1);
}

// The capacity is the output size for that length: 0 gives 16, 20 gives 16 + 32 = 48 (96 as text),
// and 32 gives 48. The buffer comes zero-filled.
TEST(TwofishStream, OutputBufferAllocateSetAndFree) {
  KeyPtr k(twofish_key_create("0123456789abcdef0123456789abcdef", 32));
  const std::vector<unsigned char> plain(20, 'x');
  struct Case {
    int len, hex, cap;
  } sizes[] = {{0, 0, 16}, {20, 0, 48}, {20, 1, 96}, {32, 0, 48}};
  for (const auto &c : sizes) {
    int cap = -1;
    unsigned char *b = twofish_stream_alloc(c.len, c.hex, &cap);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(cap, c.cap) << c.len << "/" << c.hex;
    EXPECT_TRUE(std::all_of(b, b + cap, [](unsigned char x) { return x == 0; }));
    twofish_stream_free(b);
  }
  int cap = 7;
  // A negative length gives no buffer and a capacity of 0.
  EXPECT_EQ(twofish_stream_alloc(-1, 0, &cap), nullptr);
  EXPECT_EQ(cap, 0);

  // A set buffer takes the next call's result, once.
  unsigned char *buf = twofish_stream_alloc(20, 1, &cap);
  // The set buffer is tied to the key. The next call writes into it and returns it as out; the
  // call after that allocates again.
  twofish_stream_set_output(k.get(), buf, cap);
  unsigned char *out = nullptr;
  int n = 0;
  ASSERT_EQ(twofish_stream_encrypt(k.get(), plain.data(), 20, 1, &out, &n), 0);
  EXPECT_EQ(out, buf);
  EXPECT_EQ(n, 96);
  // The text is copied out because buf is reused below.
  const std::vector<unsigned char> text(buf, buf + n);
  ASSERT_EQ(twofish_stream_encrypt(k.get(), plain.data(), 20, 1, &out, &n), 0);
  EXPECT_NE(out, buf) << "the set buffer served one call only";
  twofish_stream_free(out);
  // Deciphering into it; a buffer too small fails the call and is then no longer set.
  twofish_stream_set_output(k.get(), buf, 20);
  // A capacity of 20 holds the 20 plain bytes, so deciphering into a set buffer needs room for the
  // data, not for the padded blocks.
  ASSERT_EQ(twofish_stream_decrypt(k.get(), text.data(), 96, 1, &out, &n), 0);
  EXPECT_EQ(out, buf);
  EXPECT_EQ(std::vector<unsigned char>(buf, buf + n), plain);
  twofish_stream_set_output(k.get(), buf, 19);
  EXPECT_EQ(twofish_stream_decrypt(k.get(), text.data(), 96, 1, &out, &n), -1);
  EXPECT_EQ(out, nullptr);
  twofish_stream_set_output(k.get(), buf, 47);
  EXPECT_EQ(twofish_stream_encrypt(k.get(), plain.data(), 20, 0, &out, &n), -1) << "48 bytes do not fit in 47";
  // The failed encryption used up the setting, so this decryption allocates a new buffer.
  ASSERT_EQ(twofish_stream_decrypt(k.get(), text.data(), 96, 1, &out, &n), 0);
  EXPECT_NE(out, buf);
  twofish_stream_free(out);
  // Clearing by NULL.
  twofish_stream_set_output(k.get(), buf, cap);
  // Setting nullptr clears the buffer set just before.
  twofish_stream_set_output(k.get(), nullptr, cap);
  ASSERT_EQ(twofish_stream_encrypt(k.get(), plain.data(), 20, 0, &out, &n), 0);
  EXPECT_NE(out, buf);
  twofish_stream_free(out);
  twofish_stream_free(buf);
  // Freeing nullptr and setting a buffer on a null key must both be harmless.
  twofish_stream_free(nullptr);
  twofish_stream_set_output(nullptr, buf, cap);
}

// twofish_bytes_to_hex expands in place into lower-case text and needs room for twice the length:
// 3 bytes need 6, so a capacity of 5 fails. twofish_hex_to_bytes reads either case and refuses odd
// or non-hex text.
TEST(TwofishStream, HexInPlaceTable) {
  struct Case {
    const char *name;
    std::string in;
    bool to_hex;
    int cap, rc;
    std::string out;
  } cases[] = {
      {"bytes to lowercase text", std::string("\xAB\x01", 2), true, 8, 4, "ab01"},
      {"empty", "", true, 0, 0, ""},
      {"no room", std::string("\xAB\x01\x02", 3), true, 5, -1, ""},
      {"text to bytes, either case", "aB0f", false, 4, 2, std::string("\xAB\x0F", 2)},
      {"odd text", "abc", false, 3, -1, ""},
      {"not hexadecimal", "zz", false, 2, -1, ""},
  };
  for (const auto &c : cases) {
    // The buffer holds the larger of the capacity and the input, plus one byte, so neither
    // in-place call runs past it.
    std::vector<unsigned char> buf(static_cast<size_t>(std::max<int>(c.cap, static_cast<int>(c.in.size()))) + 1);
    std::copy(c.in.begin(), c.in.end(), buf.begin());
    const int len = static_cast<int>(c.in.size());
    const int rc = c.to_hex ? twofish_bytes_to_hex(buf.data(), len, c.cap) : twofish_hex_to_bytes(buf.data(), len);
    EXPECT_EQ(rc, c.rc) << c.name;
    // Only positive results have content to compare; the empty case returns 0 and skips this.
    if (rc > 0) {
      EXPECT_EQ(std::string(buf.begin(), buf.begin() + rc), c.out) << c.name;
    }
  }
  EXPECT_EQ(twofish_bytes_to_hex(nullptr, 0, 0), -1);
  EXPECT_EQ(twofish_hex_to_bytes(nullptr, 0), -1);
}

}  // namespace

#include "orva/config.h"
#include "orva/config_keys.h"
#include "runtime/crypto.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> unhex(const std::string &h) {
  std::vector<unsigned char> out;
  for (size_t i = 0; i + 1 < h.size(); i += 2)
    out.push_back(static_cast<unsigned char>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return out;
}

std::string hex(const unsigned char *p, size_t n) {
  static const char d[] = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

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
  for (const auto &c : cases) EXPECT_EQ(md5(c.in), c.out) << "input \"" << c.in << "\"";
}

TEST(Md5Hex, LongInputSameAsOnePass) {
  // Inputs far above the 512-byte pieces of the digest feed.
  std::string big(100000, 'a');
  EXPECT_EQ(md5(big), "1af6d6f2f682f76f80e606aeaaee1680");
}

TEST(Pkcs5, PadTable) {
  struct Case {
    int len, padded, pad_byte;
  } cases[] = {{0, 16, 16}, {1, 16, 15}, {15, 16, 1}, {16, 32, 16}, {17, 32, 15}, {31, 32, 1}};
  for (const auto &c : cases) {
    unsigned char buf[64];
    std::memset(buf, 0xAB, sizeof buf);
    int len = c.len;
    pkcs5_pad(buf, &len, 16);
    EXPECT_EQ(len, c.padded) << "length " << c.len;
    for (int i = c.len; i < len; ++i) EXPECT_EQ(buf[i], c.pad_byte) << "length " << c.len << " byte " << i;
    EXPECT_EQ(buf[len], 0xAB) << "wrote past the pad";
    ASSERT_EQ(pkcs5_unpad(buf, &len), 0);
    EXPECT_EQ(len, c.len);
    for (int i = c.len; i < c.padded; ++i) EXPECT_EQ(buf[i], 0) << "pad byte left after unpad";
  }
}

TEST(Pkcs5, UnpadRefusesBadPadding) {
  struct Case {
    const char *name;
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
    EXPECT_EQ(pkcs5_unpad(c.data.empty() ? nullptr : c.data.data(), &len), -1) << c.name;
    EXPECT_EQ(len, static_cast<int>(before.size())) << c.name;
    EXPECT_EQ(c.data, before) << c.name;
  }
  int len = 4;
  EXPECT_EQ(pkcs5_unpad(nullptr, &len), -1);
}

struct KeyDeleter {
  void operator()(twofish_key *k) const { twofish_key_free(k); }
};
using KeyPtr = std::unique_ptr<twofish_key, KeyDeleter>;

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
  EXPECT_EQ(std::memcmp(buf.data(), buf.data() + 16, 16), 0) << "equal blocks must give equal cipher blocks";
  ASSERT_EQ(twofish_decrypt_blocks(buf.data(), buf.data(), 64, 16, k.get()), 64);
  EXPECT_EQ(buf, plain);
}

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

  KeyPtr def(twofish_key_create(nullptr, 0));
  KeyPtr named(twofish_key_create(ORVA_CFG_TWOFISH_DEFAULT_KEY_DEF, 32));
  unsigned char od[16], on[16];
  twofish_encrypt_blocks(in, od, 16, 16, def.get());
  twofish_encrypt_blocks(in, on, 16, 16, named.get());
  EXPECT_EQ(hex(od, 16), hex(on, 16));

  // The default key is a setting.
  const char *other = "fedcba9876543210fedcba9876543210";
  ASSERT_EQ(orva_config(ORVA_CFG_TWOFISH_DEFAULT_KEY, other), 0);
  KeyPtr def2(twofish_key_create("", 0)), named2(twofish_key_create(other, 32));
  twofish_encrypt_blocks(in, od, 16, 16, def2.get());
  twofish_encrypt_blocks(in, on, 16, 16, named2.get());
  EXPECT_EQ(hex(od, 16), hex(on, 16));
  orva_config(ORVA_CFG_TWOFISH_DEFAULT_KEY, nullptr);
}

TEST(Twofish, OnlyWholeBlocksAndValidArguments) {
  KeyPtr k(twofish_key_create("0123456789abcdef0123456789abcdef", 32));
  unsigned char in[40] = {}, out[40];
  std::memset(out, 0xEE, sizeof out);
  EXPECT_EQ(twofish_encrypt_blocks(in, out, 40, 16, k.get()), 32);
  EXPECT_EQ(out[32], 0xEE) << "a partial block must not be written";
  EXPECT_EQ(twofish_encrypt_blocks(in, out, 15, 16, k.get()), 0);
  EXPECT_EQ(twofish_encrypt_blocks(in, out, 16, 8, k.get()), -1);
  EXPECT_EQ(twofish_encrypt_blocks(in, out, -16, 16, k.get()), -1);
  EXPECT_EQ(twofish_decrypt_blocks(nullptr, out, 16, 16, k.get()), -1);
  EXPECT_EQ(twofish_decrypt_blocks(in, out, 16, 16, nullptr), -1);
  twofish_key_free(nullptr);
}

}  // namespace

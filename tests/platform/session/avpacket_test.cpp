// Media packets: the talkback packet as sent, the payload as received.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "session/avpacket.h"

using namespace orva::session;

namespace {

struct KeyFree {
  void operator()(twofish_key *k) const { twofish_key_free(k); }
};
using Key = std::unique_ptr<twofish_key, KeyFree>;

// The key comes from the MD5 hex digest of a 19-byte string. A new key is made on each call and
// freed when the returned Key goes.
Key sessionKey() {
  char hex[ORVA_MD5_HEX_SIZE];
  md5_hex("device-security-key", hex, 19);
  return Key(twofish_key_create(hex, 32));
}

std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> d(n);
  for (size_t i = 0; i < n; ++i) d[i] = uint8_t(i * 7 + 3);
  return d;
}

AvHeader talkFields() {
  AvHeader h;
  h.kind = kKindAudio;
  h.datatype = 1;
  h.codec_id = 101;
  h.channel = 1;
  h.timestamp = 123456;
  return h;
}

TEST(AvPacket, TalkPacketEnciphersOnlyTheFirstBlock) {
  Key key = sessionKey();
  struct Case {
    size_t len;
    uint32_t total;
    uint8_t pad;
  } cases[] = {{320, 345, 1}, {10, 40, 6}, {15, 40, 1}, {16, 41, 1}, {1, 40, 15}};
  for (const auto &c : cases) {
    auto data = pattern(c.len);
    uint32_t len = 0;
    std::unique_ptr<uint8_t, decltype(&std::free)> pkt(
        av_build_talk_packet(data.data(), uint32_t(c.len), talkFields(), 1, key.get(), &len), &std::free);
    ASSERT_TRUE(pkt);
    EXPECT_EQ(len, c.total) << c.len;
    AvHeader h;
    ASSERT_TRUE(av_header_parse(pkt.get(), len, &h));
    EXPECT_EQ(h.kind, kKindAudio);
    EXPECT_EQ(h.total_len, c.total);
    EXPECT_EQ(h.encrypt_flag, 1u);
    EXPECT_EQ(h.encrypt_len, 16u);
    EXPECT_EQ(h.codec_id, 101);
    EXPECT_EQ(h.timestamp, 123456u);
    uint8_t block[16];
    twofish_decrypt_blocks(pkt.get() + kAvHeaderSize, block, 16, 16, key.get());
    const size_t n = c.len < 15 ? c.len : 15;
    EXPECT_EQ(0, std::memcmp(block, data.data(), n));
    for (size_t i = n; i < 16; ++i) EXPECT_EQ(block[i], c.pad) << c.len;
    EXPECT_EQ(0, std::memcmp(pkt.get() + kAvHeaderSize + 16, data.data() + n, c.len - n));
    // And the receive side gives the data back.
    std::vector<uint8_t> out(len - kAvHeaderSize);
    AvDecodeError err;
    long got = av_decode_payload(h, pkt.get() + kAvHeaderSize, len - kAvHeaderSize, key.get(), out.data(), &err);
    ASSERT_EQ(got, long(c.len));
    EXPECT_EQ(0, std::memcmp(out.data(), data.data(), c.len));
  }
}

TEST(AvPacket, ClearTalkPacketCarriesTheDataAsItIs) {
  auto data = pattern(320);
  uint32_t len = 0;
  std::unique_ptr<uint8_t, decltype(&std::free)> pkt(
      av_build_talk_packet(data.data(), 320, talkFields(), 0, nullptr, &len), &std::free);
  ASSERT_TRUE(pkt);
  // Without encryption the packet is just the 24-byte header plus the 320 data bytes.
  EXPECT_EQ(len, 344u);
  AvHeader h;
  ASSERT_TRUE(av_header_parse(pkt.get(), len, &h));
  EXPECT_EQ(h.encrypt_flag, 0u);
  EXPECT_EQ(h.encrypt_len, 0u);
  EXPECT_EQ(0, std::memcmp(pkt.get() + 24, data.data(), 320));
}

TEST(AvPacket, HeaderFieldsAreLittleEndianBehindABigEndianWord) {
  AvHeader h;
  h.kind = kKindVideo;
  // total_len is masked to 29 bits because the top bits of the first word hold the kind. That
  // first word is big-endian, so kind and length share byte 0.
  h.total_len = 0x01020304 & 0x1fffffff;
  h.datatype = 9;
  h.codec_id = 1;
  h.channel = 3;
  h.keyframe = 1;
  h.timestamp = 0x11223344;
  h.frag_count = 0x0506;
  h.frag_index = 0x0708;
  h.encrypt_flag = 1;
  h.encrypt_len = 0x20;
  uint8_t b[24];
  av_header_put(b, h);
  // The fields after the first word are little-endian: timestamp 0x11223344 is stored as 44 33 22
  // 11.
  const uint8_t want[24] = {0x41, 0x02, 0x03, 0x04, 9, 1, 3, 1, 0x44, 0x33, 0x22, 0x11,
                            0x06, 0x05, 0x08, 0x07, 1, 0, 0, 0, 0x20, 0,    0,    0};
  EXPECT_EQ(0, std::memcmp(b, want, 24));
  AvHeader back;
  ASSERT_TRUE(av_header_parse(b, 24, &back));
  EXPECT_EQ(back.kind, h.kind);
  EXPECT_EQ(back.frag_index, h.frag_index);
  // One byte short of the header, parsing fails.
  EXPECT_FALSE(av_header_parse(b, 23, &back));
}

// The payload is a plain pattern, never enciphered. With valid lengths, deciphering its first
// block yields padding that does not check out, which is reported as a key mismatch.
TEST(AvPacket, UndecipherablePayloadsAreRefused) {
  Key key = sessionKey();
  auto payload = pattern(64);
  struct Case {
    const char *name;
    uint32_t flag, elen;
    size_t plen;
    AvDecodeError want;
  } cases[] = {
      {"unknown flag", 2, 16, 64, AvDecodeError::UnknownFlag},
      {"enciphered part longer than the payload", 1, 80, 64, AvDecodeError::BadEncryptLen},
      {"enciphered length zero", 1, 0, 64, AvDecodeError::BadEncryptLen},
      {"enciphered length not whole blocks", 1, 20, 64, AvDecodeError::BadEncryptLen},
      {"padding that does not check out", 1, 16, 64, AvDecodeError::KeyMismatch},
  };
  for (const auto &c : cases) {
    AvHeader h;
    h.encrypt_flag = c.flag;
    h.encrypt_len = c.elen;
    std::vector<uint8_t> out(c.plen);
    AvDecodeError err;
    EXPECT_EQ(-1, av_decode_payload(h, payload.data(), c.plen, key.get(), out.data(), &err)) << c.name;
    EXPECT_EQ(err, c.want) << c.name;
  }
}

}  // namespace

/*
 * Reads and writes the 24-byte AV header that follows the big-endian length word, turns a received
 * payload into frame bytes, and builds talkback packets. av_header_parse and av_header_put use the
 * same offsets: four single bytes at 4..7, then little-endian timestamp, fragment count, fragment
 * index, encryption flag and encrypted length. av_decode_payload deciphers only the leading
 * encrypt_len bytes and copies the clear rest after the unpadded result. av_build_talk_packet
 * produces that same layout with at most one enciphered block.
 */
#include "session/avpacket.h"

#include <cstdlib>
#include <cstring>

#include "runtime/sockets.h"

namespace orva::session {
namespace {

// The header fields are little-endian, the opposite byte order of the length word in front of
// them.
uint32_t le32(const uint8_t *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
void put32(uint8_t *p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
void put16(uint8_t *p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

}  // namespace

bool av_header_parse(const uint8_t *pkt, size_t len, AvHeader *h) {
  // Only the size is checked here; kind and total_len are taken from the word as they are and are
  // not compared with len.
  if (!pkt || len < kAvHeaderSize) return false;
  uint32_t word = orva_lenword_get(pkt);
  h->kind = orva_lenword_kind(word);
  h->total_len = orva_lenword_len(word);
  h->datatype = pkt[4];
  h->codec_id = pkt[5];
  h->channel = pkt[6];
  h->keyframe = pkt[7];
  h->timestamp = le32(pkt + 8);
  h->frag_count = le16(pkt + 12);
  h->frag_index = le16(pkt + 14);
  h->encrypt_flag = le32(pkt + 16);
  h->encrypt_len = le32(pkt + 20);
  return true;
}

void av_header_put(uint8_t *pkt, const AvHeader &h) {
  orva_lenword_put(pkt, orva_lenword_make(h.kind, h.total_len));
  pkt[4] = h.datatype;
  pkt[5] = h.codec_id;
  pkt[6] = h.channel;
  pkt[7] = h.keyframe;
  put32(pkt + 8, h.timestamp);
  put16(pkt + 12, h.frag_count);
  put16(pkt + 14, h.frag_index);
  put32(pkt + 16, h.encrypt_flag);
  put32(pkt + 20, h.encrypt_len);
}

long av_decode_payload(const AvHeader &h, const uint8_t *payload, size_t plen, twofish_key *key, uint8_t *out,
                       AvDecodeError *err) {
  *err = AvDecodeError::None;
  // With flag 0 the payload is the frame: an empty payload gives a frame of length 0.
  if (h.encrypt_flag == 0) {
    if (plen) std::memcpy(out, payload, plen);
    return long(plen);
  }
  if (h.encrypt_flag != 1) {
    *err = AvDecodeError::UnknownFlag;
    return -1;
  }
  const size_t e = h.encrypt_len;
  // Deciphering works on whole blocks: an empty or ragged enciphered part cannot be valid.
  if (e > plen || e == 0 || e % ORVA_TWOFISH_BLOCK != 0 || e > 0x7fffffffu) {
    *err = AvDecodeError::BadEncryptLen;
    return -1;
  }
  if (!key) {
    *err = AvDecodeError::NoKey;
    return -1;
  }
  // Any count other than e from the block decipher is reported as a key mismatch.
  if (twofish_decrypt_blocks(payload, out, int(e), ORVA_TWOFISH_BLOCK, key) != int(e)) {
    *err = AvDecodeError::KeyMismatch;
    return -1;
  }
  int dlen = int(e);
  // A wrong key leaves invalid padding, so an unpad failure is also reported as a key mismatch; on
  // success dlen holds the length left after the padding.
  if (pkcs5_unpad(out, &dlen) != 0) {
    *err = AvDecodeError::KeyMismatch;
    return -1;
  }
  // Example: plen 100, e 32, 4 padding bytes: dlen 28, clear 68, frame 96 bytes; out never needs
  // more than plen because dlen is at most e.
  const size_t clear = plen - e;
  if (clear) std::memcpy(out + dlen, payload + e, clear);
  return long(dlen) + long(clear);
}

uint8_t *av_build_talk_packet(const uint8_t *data, uint32_t len, const AvHeader &fields, uint32_t encrypt,
                              twofish_key *key, uint32_t *pkt_len, TalkBuildError *err) {
  auto fail = [err](TalkBuildError e) {
    if (err) *err = e;
    return nullptr;
  };
  if (err) *err = TalkBuildError::None;
  // Room for the header, one padded block and the data.
  uint8_t *pkt = static_cast<uint8_t *>(std::calloc(1, size_t(len) + kAvHeaderSize + 16));
  if (!pkt) return fail(TalkBuildError::NoPacket);
  AvHeader h = fields;
  if (encrypt == 1) {
    if (!key) {
      std::free(pkt);
      return fail(TalkBuildError::NoKey);
    }
    // At most 15 bytes go into the block, so the padding takes at least one byte and the result is
    // exactly one 16-byte block. Example: len 100 puts 15 bytes in the block and 85 at offset 40,
    // for a total of 24 + 16 + 85 = 125; len 10 gives 40.
    const uint32_t n = len < 15 ? len : 15;
    auto *block = static_cast<unsigned char *>(std::calloc(1, ORVA_TWOFISH_BLOCK));
    if (!block) {
      std::free(pkt);
      return fail(TalkBuildError::NoBlock);
    }
    std::memcpy(block, data, n);
    int blen = int(n);
    pkcs5_pad(block, &blen, ORVA_TWOFISH_BLOCK);
    twofish_encrypt_blocks(block, pkt + kAvHeaderSize, ORVA_TWOFISH_BLOCK, ORVA_TWOFISH_BLOCK, key);
    std::free(block);
    if (len > n) std::memcpy(pkt + kAvHeaderSize + 16, data + n, len - n);
    h.encrypt_flag = 1;
    h.encrypt_len = 16;
    h.total_len = uint32_t(kAvHeaderSize + 16 + (len - n));
  } else {
    std::memcpy(pkt + kAvHeaderSize, data, len);
    h.encrypt_flag = 0;
    h.encrypt_len = 0;
    h.total_len = uint32_t(kAvHeaderSize + len);
  }
  // The header is written last because the branches above set total_len and the encryption fields.
  av_header_put(pkt, h);
  *pkt_len = h.total_len;
  return pkt;
}

}  // namespace orva::session

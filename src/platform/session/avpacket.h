// Media packets: the length word, a 24-byte AV header (little-endian fields) and the
// payload, of which only the first "encrypted length" bytes may be enciphered.
#pragma once
#include <cstddef>
#include <cstdint>

#include "orva/video.h"
#include "runtime/crypto.h"

namespace orva::session {

constexpr size_t kAvHeaderSize = 24;

// Packet kinds of the length word.
enum PacketKind : unsigned { kKindRpc = 0, kKindAudio = 1, kKindVideo = 2, kKindExtend = 3, kKindPicture = 4 };

struct AvHeader {
  unsigned kind = 0;
  uint32_t total_len = 0;  // from the length word
  uint8_t datatype = 0;
  uint8_t codec_id = 0;
  uint8_t channel = 0;
  uint8_t keyframe = 0;
  uint32_t timestamp = 0;
  uint16_t frag_count = 0;
  uint16_t frag_index = 0;
  uint32_t encrypt_flag = 0;
  uint32_t encrypt_len = 0;
};

// Reads the header of a packet of len bytes; false when len is shorter than the header.
bool av_header_parse(const uint8_t *pkt, size_t len, AvHeader *h);
// Writes the length word (kind, total_len) and the header fields into pkt[0..24).
void av_header_put(uint8_t *pkt, const AvHeader &h);

enum class AvDecodeError { None, BadEncryptLen, KeyMismatch, UnknownFlag, NoKey };

// Turns the payload (plen bytes after the header) into frame bytes at out, which must hold
// plen bytes: with encrypt flag 1 the first encrypt_len bytes are deciphered with key and
// their padding removed. Returns the frame length, or -1 with *err set.
long av_decode_payload(const AvHeader &h, const uint8_t *payload, size_t plen, twofish_key *key, uint8_t *out,
                       AvDecodeError *err);

// Why a talkback packet was not built: no memory for the packet, none for the block to
// encipher, no session key.
enum class TalkBuildError { None, NoPacket, NoBlock, NoKey };

// Builds a talkback packet as the session sends it. With encrypt 1 the first min(len, 15)
// data bytes go padded into one enciphered block and the rest follows in clear; with 0 the
// data follows the header as it is. Returns the packet (malloc'ed) and its length, or
// nullptr with *err (when given) saying why.
uint8_t *av_build_talk_packet(const uint8_t *data, uint32_t len, const AvHeader &fields, uint32_t encrypt,
                              twofish_key *key, uint32_t *pkt_len, TalkBuildError *err = nullptr);

}  // namespace orva::session

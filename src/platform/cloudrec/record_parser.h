// The record stream of a cloud recording: rebuilds records from the chunks of object
// bodies (records straddle chunks and objects), resynchronises on the object marker,
// and turns a record body into a deciphered payload.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "runtime/crypto.h"

namespace cloudrec {

// Each stored object opens with this: 8 zero bytes, then "orvaneav".
extern const unsigned char cloud_object_marker[16];

// The head of one stored record, as it lies (little-endian); the payload follows.
#pragma pack(push, 1)
struct cloud_media_record {
  uint32_t total_len;    // L: bytes of the record, these 4 included
  uint8_t type;          // 1 audio, 2 video
  uint32_t timestamp;    // milliseconds
  uint8_t encrypt_flag;  // 0 plain, 1 enciphered
  uint32_t encrypt_len;  // N: ciphertext bytes at the payload's start
};
#pragma pack(pop)
static_assert(sizeof(cloud_media_record) == 14, "the stored record head is 14 bytes");

// A record head read from its bytes (at least sizeof(cloud_media_record)).
cloud_media_record read_record_head(const unsigned char *p);

// A parsed record's body: everything after the length word (type byte first), L - 4 bytes.
struct RecordBody {
  unsigned char *block = nullptr;  // malloc'd: the parser's headroom, then the body; the
                                   // receiver owns it
  unsigned char *data = nullptr;   // the body, inside block
  uint32_t len = 0;
  uint8_t type = 0;
};

class RecordParser {
 public:
  // emit takes ownership of the body and returns false when the record could not be
  // handed on (the parser is being stopped): the parser then drops the rest of the chunk.
  using Emit = std::function<bool(RecordBody)>;
  struct Stats {
    uint64_t records = 0;
    uint64_t skipped_types = 0;    // well-formed records of an unknown type, skipped
    uint64_t bad_lengths = 0;      // length words below the head or above the cap
    uint64_t continued = 0;        // objects without a marker taken as continuations
    uint64_t dropped_partial = 0;  // records in progress dropped by a new object's marker
  };

  // first_offset_nonzero: the first object is read from an offset, so its data starts at
  // a record and has no marker. max_record: the largest length word taken. headroom: bytes
  // left free before each body in its block.
  RecordParser(bool first_offset_nonzero, uint32_t max_record, Emit emit, size_t headroom = 0);
  ~RecordParser();
  RecordParser(const RecordParser &) = delete;
  RecordParser &operator=(const RecordParser &) = delete;

  // Feeds one chunk of object seq's body. False when emit refused a record (stop).
  bool feed(int seq, const unsigned char *p, size_t len);
  // The stream ended: bytes still held as a possible marker are the end of the record in
  // progress. False when emit refused a record.
  bool finish();
  const Stats &stats() const { return m_stats; }

 private:
  bool walk(const unsigned char *p, size_t len);
  // Walks the bytes held as a possible marker as a continuation.
  bool continue_held();
  bool finish_record();
  void reset_record();

  bool m_offset_first;
  uint32_t m_max;
  Emit m_emit;
  size_t m_headroom;
  Stats m_stats;
  int m_seq = 0;
  bool m_seen_object = false;
  // Marker check of a new object, possibly across chunks: its first bytes are held while
  // they match the marker so far.
  bool m_marker_pending = false;
  unsigned char m_marker_buf[16];
  size_t m_marker_have = 0;
  // After a bad length word the rest of the object cannot be framed: skip to the next marker.
  bool m_lost = false;
  // Record head (length word and type) cut by a chunk's end.
  unsigned char m_head[5];
  size_t m_head_have = 0;
  // Record in progress: its block and body (nullptr while skipping an unknown type).
  unsigned char *m_block = nullptr;
  unsigned char *m_body = nullptr;
  uint32_t m_body_len = 0;
  uint32_t m_body_have = 0;
  uint8_t m_type = 0;
  bool m_in_record = false;
};

// A record body made into a payload.
enum class DecodeResult { Ok, BadHead, BadFlag, BadCipherLength, BadPadding, NoMemory };
// body/len: a RecordBody, deciphered where it lies. key: the media key (needed for flag 1).
// On Ok the payload is the *payload_len bytes from body + *offset (at most 26).
DecodeResult decode_in_place(unsigned char *body, uint32_t len, twofish_key *key, uint8_t *type, uint32_t *timestamp,
                             size_t *offset, uint64_t *payload_len);
// The same into a copy: on Ok *payload is malloc'd (at least 1 byte) and *payload_len its
// length.
DecodeResult decode_record(const unsigned char *body, uint32_t len, twofish_key *key, uint8_t *type,
                           uint32_t *timestamp, unsigned char **payload, uint64_t *payload_len);

}  // namespace cloudrec

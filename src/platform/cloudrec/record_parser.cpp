// Record framing of cloud recordings. A chunk may end anywhere: inside the marker of a new
// object, inside a record's 5-byte head, or inside its body; the state carries over.
#include "cloudrec/record_parser.h"

#include <pthread.h>

#include <cstdlib>
#include <cstring>

#include "orva/cloudrec.h"
#include "orva/protocol_constants.h"
#include "runtime/log.h"

namespace cloudrec {

namespace {

uint32_t le32(const unsigned char *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

unsigned long self_id() { return static_cast<unsigned long>(pthread_self()); }

}  // namespace

const unsigned char cloud_object_marker[16] = {0, 0, 0, 0, 0, 0, 0, 0, 'o', 'r', 'v', 'a', 'n', 'e', 'a', 'v'};
static_assert(sizeof(ORVA_CLOUDREC_MARKER) - 1 == sizeof(cloud_object_marker), "one marker for store and reader");

cloud_media_record read_record_head(const unsigned char *p) {
  cloud_media_record h;
  h.total_len = le32(p);
  h.type = p[4];
  h.timestamp = le32(p + 5);
  h.encrypt_flag = p[9];
  h.encrypt_len = le32(p + 10);
  return h;
}

RecordParser::RecordParser(bool first_offset_nonzero, uint32_t max_record, Emit emit, size_t headroom)
    : m_offset_first(first_offset_nonzero),
      m_max(max_record < ORVA_CLOUDREC_RECORD_HEAD ? ORVA_CLOUDREC_RECORD_HEAD : max_record),
      m_emit(std::move(emit)),
      m_headroom(headroom) {}

RecordParser::~RecordParser() { reset_record(); }

void RecordParser::reset_record() {
  std::free(m_block);
  m_block = nullptr;
  m_body = nullptr;
  m_in_record = false;
  m_body_len = m_body_have = 0;
  m_head_have = 0;
}

// log name: cloudparse
bool RecordParser::continue_held() {
  m_marker_pending = false;
  ++m_stats.continued;
  dbg("cloudparse:[%lu] this block the first eight bytes no equal zero so have prev block data\n", self_id());
  return m_lost || walk(m_marker_buf, m_marker_have);
}

bool RecordParser::finish() {
  // An object shorter than the marker cannot have opened with it: its bytes end the
  // record the previous object left unfinished.
  if (!m_marker_pending) return true;
  if (m_marker_have == 0) {
    m_marker_pending = false;
    return true;
  }
  return continue_held();
}

// log name: cloudparse
bool RecordParser::feed(int seq, const unsigned char *p, size_t len) {
  if (seq != m_seq || !m_seen_object) {
    if (!finish()) return false;
    m_seq = seq;
    const bool check = m_seen_object || !m_offset_first;
    m_seen_object = true;
    if (check) {
      m_marker_pending = true;
      m_marker_have = 0;
    } else {
      // The first object read from an offset starts at a record.
      reset_record();
      m_lost = false;
    }
  }
  if (m_marker_pending) {
    size_t take = sizeof m_marker_buf - m_marker_have;
    if (take > len) take = len;
    if (take) std::memcpy(m_marker_buf + m_marker_have, p, take);
    m_marker_have += take;
    p += take;
    len -= take;
    if (std::memcmp(m_marker_buf, cloud_object_marker, m_marker_have) != 0) {
      // Not the marker: the object continues the record in progress, from its first byte.
      if (!continue_held()) return false;
    } else if (m_marker_have < sizeof m_marker_buf) {
      return true;  // the marker so far; the next chunk (or the end) decides
    } else {
      m_marker_pending = false;
      if (m_in_record || m_head_have) {
        ++m_stats.dropped_partial;
        dbg("cloudparse:[%lu] object marker drops the record in progress\n", self_id());
      }
      reset_record();
      m_lost = false;
    }
  }
  if (m_lost) return true;
  return walk(p, len);
}

bool RecordParser::finish_record() {
  m_in_record = false;
  if (!m_body) {
    ++m_stats.skipped_types;
    return true;
  }
  RecordBody b;
  b.block = m_block;
  b.data = m_body;
  b.len = m_body_len;
  b.type = m_type;
  m_block = nullptr;
  m_body = nullptr;
  ++m_stats.records;
  return m_emit(b);
}

// log name: cloudparse
bool RecordParser::walk(const unsigned char *p, size_t len) {
  while (len > 0) {
    if (m_in_record) {
      size_t need = m_body_len - m_body_have;
      size_t take = need < len ? need : len;
      if (m_body) std::memcpy(m_body + m_body_have, p, take);
      m_body_have += static_cast<uint32_t>(take);
      p += take;
      len -= take;
      if (m_body_have == m_body_len && !finish_record()) return false;
      continue;
    }
    size_t take = sizeof m_head - m_head_have;
    if (take > len) take = len;
    std::memcpy(m_head + m_head_have, p, take);
    m_head_have += take;
    p += take;
    len -= take;
    if (m_head_have < sizeof m_head) {
      dbg("cloudparse:[%lu] this block last enough four bytes:%d\n", self_id(), static_cast<int>(m_head_have));
      return true;
    }
    m_head_have = 0;
    const uint32_t total = le32(m_head);
    if (total < ORVA_CLOUDREC_RECORD_HEAD || total > m_max) {
      // The stream cannot be framed past a bad length: wait for the next object's marker.
      ++m_stats.bad_lengths;
      m_lost = true;
      dbg("cloudparse:[%lu] record length %u refused; skipping to the next object\n", self_id(), total);
      return true;
    }
    m_type = m_head[4];
    m_body_len = total - 4;
    m_body_have = 1;
    m_in_record = true;
    if (m_type == ORVA_CLOUD_AV_AUDIO || m_type == ORVA_CLOUD_AV_VIDEO) {
      m_block = static_cast<unsigned char *>(std::malloc(m_headroom + m_body_len));
      m_body = m_block ? m_block + m_headroom : nullptr;
      if (m_body)
        m_body[0] = m_type;
      else
        dbg("cloudparse:[%lu] no memory for a record of %u bytes; skipped\n", self_id(), total);
    } else {
      dbg("cloudparse:[%lu] hello baby this data unkown:%d\n", self_id(), m_type);
    }
  }
  return true;
}

DecodeResult decode_in_place(unsigned char *body, uint32_t len, twofish_key *key, uint8_t *type, uint32_t *timestamp,
                             size_t *offset, uint64_t *payload_len) {
  *offset = 0;
  *payload_len = 0;
  if (!body || len < ORVA_CLOUDREC_RECORD_HEAD - 4) return DecodeResult::BadHead;
  // The body starts after the length word: the head is read as if that word were 0.
  unsigned char head[sizeof(cloud_media_record)] = {};
  std::memcpy(head + 4, body, sizeof head - 4);
  const cloud_media_record rec = read_record_head(head);
  *type = rec.type;
  *timestamp = rec.timestamp;
  const uint8_t flag = rec.encrypt_flag;
  const uint32_t cipher = rec.encrypt_len;
  unsigned char *data = body + 10;
  const uint32_t data_len = len - 10;
  if (flag != 0 && flag != 1) return DecodeResult::BadFlag;
  if (flag == 0) {
    *offset = 10;
    *payload_len = data_len;
    return DecodeResult::Ok;
  }
  if (cipher == 0 || cipher % ORVA_TWOFISH_BLOCK || cipher > data_len || !key) return DecodeResult::BadCipherLength;
  int plain = twofish_decrypt_blocks(data, data, static_cast<int>(cipher), ORVA_TWOFISH_BLOCK, key);
  if (plain != static_cast<int>(cipher) || pkcs5_unpad(data, &plain) != 0) return DecodeResult::BadPadding;
  // The padding goes: the deciphered bytes move up to meet the plain ones after them.
  const uint32_t pad = cipher - static_cast<uint32_t>(plain);
  std::memmove(data + pad, data, static_cast<size_t>(plain));
  *offset = 10 + pad;
  *payload_len = static_cast<uint64_t>(plain) + (data_len - cipher);
  return DecodeResult::Ok;
}

DecodeResult decode_record(const unsigned char *body, uint32_t len, twofish_key *key, uint8_t *type,
                           uint32_t *timestamp, unsigned char **payload, uint64_t *payload_len) {
  *payload = nullptr;
  *payload_len = 0;
  if (!body || len < ORVA_CLOUDREC_RECORD_HEAD - 4) return DecodeResult::BadHead;
  auto *copy = static_cast<unsigned char *>(std::malloc(len));
  if (!copy) return DecodeResult::NoMemory;
  std::memcpy(copy, body, len);
  size_t offset = 0;
  uint64_t n = 0;
  const DecodeResult r = decode_in_place(copy, len, key, type, timestamp, &offset, &n);
  if (r != DecodeResult::Ok) {
    std::free(copy);
    return r;
  }
  std::memmove(copy, copy + offset, static_cast<size_t>(n));
  *payload = copy;
  *payload_len = n;
  return DecodeResult::Ok;
}

}  // namespace cloudrec

// The record stream of a cloud recording, as the reader's parser thread sees it: chunks of
// object bodies (the store's trailer already cut off), records straddling chunks and
// objects, then every record body made into its payload. The input is "u8 setup", then a
// sequence of chunks "u8 flags, u16 length, bytes": flag 1 starts the next object (its
// sequence number as the reader counts them: 1, 2, ..., 254, 0, 1, ...). Setup bit 0: the
// first object is read from an offset (no marker); bit 1: a 4 KiB record cap (else 64 KiB:
// the reader's 8 MiB only makes every run slower, not the parsing different); bits 2-4:
// the parser is stopped at that record (0: never).
//
// Differential: the same objects fed whole, one chunk each, must give the same records and
// the same counts. The recording is also ended at every cut point (after each chunk, and at
// each byte of every object's first 17): the records handed on, and the counts, must be
// those a plain model frames from the objects as they stand at that cut (the model knows
// only whole objects: a marker opens a new stream, anything else continues the stream).
// Every payload, enciphered again with the media key from a cut point of its own, must
// decode to the same bytes (the decipher path on every record).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "cloudrec/record_parser.h"
#include "fuzz_util.h"
#include "orva/cloudrec.h"
#include "orva/config_keys.h"
#include "orva/protocol_constants.h"
#include "runtime/crypto.h"

using namespace cloudrec;

namespace {

// The media key of the default material, as the reader makes it (so recordings of the
// simulated store decipher).
twofish_key *media_key() {
  static twofish_key *key = [] {
    const char *material = ORVA_CFG_CLOUDREC_MEDIA_KEY_MATERIAL_DEF;
    char hex[ORVA_MD5_HEX_SIZE];
    md5_hex(material, hex, std::strlen(material));
    return twofish_key_create(hex, 32);
  }();
  return key;
}

struct Chunk {
  int seq;
  std::vector<uint8_t> bytes;
};

struct Record {
  uint8_t type;
  std::vector<uint8_t> body;
  bool operator==(const Record &o) const { return type == o.type && body == o.body; }
};

struct Outcome {
  std::vector<Record> records;
  RecordParser::Stats stats;
  bool stopped = false;
};

void same_stats(const RecordParser::Stats &a, const RecordParser::Stats &b) {
  FUZZ_CHECK(a.records == b.records && a.skipped_types == b.skipped_types && a.bad_lengths == b.bad_lengths &&
             a.continued == b.continued && a.dropped_partial == b.dropped_partial);
}

// Feeds the chunks to a parser as the parser thread does (empty chunks are never handed
// over; after a refused record nothing more is fed), then ends the stream.
Outcome parse(const std::vector<Chunk> &chunks, bool offset_first, uint32_t cap, size_t stop_at) {
  Outcome out;
  RecordParser p(offset_first, cap, [&](RecordBody b) {
    std::unique_ptr<unsigned char, decltype(&std::free)> own(b.data, &std::free);
    FUZZ_CHECK(b.data && b.len >= ORVA_CLOUDREC_RECORD_HEAD - 4 && b.len <= cap - 4);
    FUZZ_CHECK(b.data[0] == b.type && (b.type == ORVA_CLOUD_AV_AUDIO || b.type == ORVA_CLOUD_AV_VIDEO));
    out.records.push_back({b.type, std::vector<uint8_t>(b.data, b.data + b.len)});
    return out.records.size() != stop_at;
  });
  for (const Chunk &c : chunks) {
    if (c.bytes.empty()) continue;
    if (!p.feed(c.seq, c.bytes.data(), c.bytes.size())) {
      out.stopped = true;
      break;
    }
  }
  if (!out.stopped && !p.finish()) out.stopped = true;
  out.stats = p.stats();
  return out;
}

uint32_t le32(const uint8_t *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The model: whole objects in, records out. Streams start at a marker (or at the first
// object read from an offset); objects without one are appended to the current stream.
// Each stream is framed from its start until a length word is refused or its bytes end.
Outcome model(const std::vector<std::vector<uint8_t>> &objects, bool offset_first, uint32_t cap, size_t stop_at) {
  Outcome out;
  const uint32_t max = cap < ORVA_CLOUDREC_RECORD_HEAD ? ORVA_CLOUDREC_RECORD_HEAD : cap;
  std::vector<std::vector<uint8_t>> streams;
  std::vector<bool> opened_by_marker;
  for (size_t i = 0; i < objects.size(); ++i) {
    const std::vector<uint8_t> &o = objects[i];
    const bool check = i > 0 || !offset_first;
    const bool marker = check && o.size() >= ORVA_CLOUDREC_MARKER_LEN &&
                        std::memcmp(o.data(), ORVA_CLOUDREC_MARKER, ORVA_CLOUDREC_MARKER_LEN) == 0;
    if (marker) {
      streams.emplace_back(o.begin() + ORVA_CLOUDREC_MARKER_LEN, o.end());
      opened_by_marker.push_back(true);
      continue;
    }
    if (check) ++out.stats.continued;
    if (streams.empty() || !check) {
      streams.push_back(o);
      opened_by_marker.push_back(false);
    } else {
      streams.back().insert(streams.back().end(), o.begin(), o.end());
    }
  }
  for (size_t k = 0; k < streams.size(); ++k) {
    const std::vector<uint8_t> &st = streams[k];
    size_t pos = 0;
    bool partial = false;
    while (pos < st.size()) {
      if (st.size() - pos < 5) {
        partial = true;
        break;
      }
      const uint32_t total = le32(&st[pos]);
      if (total < ORVA_CLOUDREC_RECORD_HEAD || total > max) {
        ++out.stats.bad_lengths;
        break;
      }
      if (st.size() - pos < total) {
        partial = true;
        break;
      }
      const uint8_t type = st[pos + 4];
      if (type == ORVA_CLOUD_AV_AUDIO || type == ORVA_CLOUD_AV_VIDEO) {
        out.records.push_back({type, std::vector<uint8_t>(st.begin() + long(pos) + 4, st.begin() + long(pos + total))});
        ++out.stats.records;
        if (out.records.size() == stop_at) {
          out.stopped = true;
          return out;
        }
      } else {
        ++out.stats.skipped_types;
      }
      pos += total;
    }
    // A record cut by the next stream's marker is dropped.
    if (partial && k + 1 < streams.size() && opened_by_marker[k + 1]) ++out.stats.dropped_partial;
  }
  return out;
}

// The chunks up to a cut: all of chunks [0, chunk) and the first `bytes` of chunk `chunk`.
std::vector<Chunk> cut_at(const std::vector<Chunk> &chunks, size_t chunk, size_t bytes) {
  std::vector<Chunk> out(chunks.begin(), chunks.begin() + long(chunk));
  if (chunk < chunks.size() && bytes > 0) {
    out.push_back(chunks[chunk]);
    out.back().bytes.resize(bytes);
  }
  return out;
}

// The objects as the parser sees them: consecutive non-empty chunks of one sequence number.
std::vector<std::vector<uint8_t>> objects_of(const std::vector<Chunk> &chunks) {
  std::vector<std::vector<uint8_t>> objects;
  int seq = -1;
  for (const Chunk &c : chunks) {
    if (c.bytes.empty()) continue;
    if (objects.empty() || c.seq != seq) objects.emplace_back();
    seq = c.seq;
    objects.back().insert(objects.back().end(), c.bytes.begin(), c.bytes.end());
  }
  return objects;
}

void same_as_model(const std::vector<Chunk> &chunks, bool offset_first, uint32_t cap, size_t stop_at) {
  const Outcome a = parse(chunks, offset_first, cap, stop_at);
  const Outcome m = model(objects_of(chunks), offset_first, cap, stop_at);
  FUZZ_CHECK(a.stopped == m.stopped && a.records == m.records);
  if (!a.stopped) same_stats(a.stats, m.stats);
}

void put_le32(std::vector<uint8_t> *b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Decodes one record body; an accepted one is enciphered again and must decode alike.
void decode(const Record &r) {
  uint8_t type = 0;
  uint32_t ts = 0;
  unsigned char *payload = nullptr;
  uint64_t n = 0;
  const DecodeResult res = decode_record(r.body.data(), uint32_t(r.body.size()), media_key(), &type, &ts, &payload, &n);
  std::unique_ptr<unsigned char, decltype(&std::free)> own(payload, &std::free);
  if (res != DecodeResult::Ok) {
    FUZZ_CHECK(!payload && n == 0);
    return;
  }
  FUZZ_CHECK(payload && type == r.type && n <= r.body.size() - 10);
  // The same payload with its first k bytes enciphered, as the recorder writes it.
  const size_t k = n ? ts % (n + 1) : 0;
  std::vector<uint8_t> block(payload, payload + k);
  block.resize(k + ORVA_TWOFISH_BLOCK);
  int clen = int(k);
  pkcs5_pad(block.data(), &clen, ORVA_TWOFISH_BLOCK);
  FUZZ_CHECK(twofish_encrypt_blocks(block.data(), block.data(), clen, ORVA_TWOFISH_BLOCK, media_key()) == clen);
  std::vector<uint8_t> body(r.body.begin(), r.body.begin() + 10);
  body[5] = 1;
  put_le32(&body, 6, uint32_t(clen));
  body.insert(body.end(), block.begin(), block.begin() + clen);
  body.insert(body.end(), payload + k, payload + n);
  unsigned char *again = nullptr;
  uint64_t m = 0;
  uint8_t type2 = 0;
  uint32_t ts2 = 0;
  FUZZ_CHECK(decode_record(body.data(), uint32_t(body.size()), media_key(), &type2, &ts2, &again, &m) ==
             DecodeResult::Ok);
  std::unique_ptr<unsigned char, decltype(&std::free)> own2(again, &std::free);
  FUZZ_CHECK(m == n && type2 == type && ts2 == ts && orva::fuzz::same(again, payload, size_t(n)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  orva::fuzz::Input in(data, size);
  const uint8_t setup = in.u8();
  const bool offset_first = setup & 1;
  const uint32_t cap = (setup & 2) ? 4096 : (64u << 10);
  const size_t stop_at = (setup >> 2) & 7;

  std::vector<Chunk> chunks;
  unsigned object = 1;
  while (!in.empty()) {
    const uint8_t flags = in.u8();
    const size_t len = in.u16();
    if ((flags & 1) && !chunks.empty()) ++object;
    chunks.push_back({int(object % 255), in.bytes(len)});
  }
  // The same objects, each in one chunk.
  std::vector<Chunk> whole;
  for (const Chunk &c : chunks) {
    if (whole.empty() || whole.back().seq != c.seq)
      whole.push_back(c);
    else
      whole.back().bytes.insert(whole.back().bytes.end(), c.bytes.begin(), c.bytes.end());
  }

  const Outcome a = parse(chunks, offset_first, cap, stop_at);
  const Outcome b = parse(whole, offset_first, cap, stop_at);
  FUZZ_CHECK(a.stopped == b.stopped && a.records == b.records);
  if (!a.stopped) same_stats(a.stats, b.stats);
  for (const Record &r : a.records) decode(r);

  // The recording ended after every chunk, and inside the first bytes of every object (each
  // cut costs a run over what comes before it: long inputs are cut at spread-out chunks and
  // inside their first objects only).
  constexpr size_t kChunkCuts = 48, kObjectCuts = 24;
  const size_t step = chunks.size() / kChunkCuts + 1;
  size_t objects = 0;
  int seq = -1;
  for (size_t i = 0; i < chunks.size(); ++i) {
    if (i % step == 0 || i + 1 == chunks.size()) same_as_model(cut_at(chunks, i + 1, 0), offset_first, cap, stop_at);
    if (chunks[i].bytes.empty() || (seq >= 0 && chunks[i].seq == seq)) continue;
    seq = chunks[i].seq;
    if (++objects > kObjectCuts) continue;
    const size_t n = std::min<size_t>(chunks[i].bytes.size(), ORVA_CLOUDREC_MARKER_LEN + 1);
    for (size_t k = 1; k < n; ++k) same_as_model(cut_at(chunks, i, k), offset_first, cap, stop_at);
  }
  return 0;
}

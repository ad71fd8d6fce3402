// The record stream: records rebuilt across chunk and object boundaries, the marker,
// continuations, unknown types and broken lengths; then the payload of a record body.
#include "cloudrec/record_parser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "orva/protocol_constants.h"
#include "runtime/crypto.h"

namespace {

using namespace cloudrec;
using Bytes = std::string;

// Appends v little-endian: 0x01020304 becomes the bytes 04 03 02 01.
void le32(Bytes *b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b->push_back(char((v >> (8 * i)) & 0xff));
}

// A plain record of type t with a payload of n bytes of value fill.
Bytes rec(int t, uint32_t ts, size_t n, char fill, uint32_t length_override = 0) {
  Bytes b;
  // The length counts the whole record, its own four bytes included: 4 + type 1 + timestamp 4 + a
  // zero byte + a zero 32-bit value = 14, plus the payload. So c's 5000 bytes give 5014. A nonzero
  // override builds broken lengths.
  le32(&b, length_override ? length_override : uint32_t(14 + n));
  b.push_back(char(t));
  le32(&b, ts);
  b.push_back(0);
  le32(&b, 0);
  b.append(n, fill);
  return b;
}

const Bytes kMarker(ORVA_CLOUDREC_MARKER, ORVA_CLOUDREC_MARKER_LEN);

// What the hand-off saw: the type, the timestamp read from body bytes 1 to 4, and the body length.
struct Got {
  int type;
  uint32_t ts;
  size_t body;
};

struct Scenario {
  std::string name;
  std::vector<Bytes> objects;  // object bodies as the reader passes them (no trailer)
  std::vector<size_t> cuts;    // chunk sizes, cycled
  // Passed as the parser's first argument. It is true in the offset-start scenarios, whose first
  // object carries no marker.
  bool offset_first;
  std::vector<uint32_t> want_ts;  // timestamps of the records handed on, in order
  uint64_t skipped_types, bad_lengths, continued, dropped_partial;
};

std::vector<Scenario> scenarios() {
  // Distinct timestamps 10 to 40 make the handed-on order show which records survived. c is long
  // enough to span many chunks and objects.
  const Bytes a = rec(2, 10, 100, 'a'), b = rec(1, 20, 30, 'b'), c = rec(2, 30, 5000, 'c'), d = rec(1, 40, 7, 'd');
  const Bytes abcd = a + b + c + d;
  std::vector<Scenario> s;
  s.push_back({"one object, one chunk", {kMarker + abcd}, {1 << 20}, false, {10, 20, 30, 40}, 0, 0, 0, 0});
  s.push_back({"one byte at a time", {kMarker + abcd}, {1}, false, {10, 20, 30, 40}, 0, 0, 0, 0});
  // The first object ends three bytes into a's length field, so the second, markerless object
  // continues the record: continued is 1.
  s.push_back({"head split 3+2", {kMarker + a.substr(0, 3), a.substr(3) + b}, {1 << 20}, false, {10, 20}, 0, 0, 1, 0});
  s.push_back({"chunks of 7", {kMarker + abcd}, {7}, false, {10, 20, 30, 40}, 0, 0, 0, 0});
  s.push_back({"record over three objects",
               {kMarker + a + c.substr(0, 10), c.substr(10, 4000), c.substr(4010) + d},
               {1 << 20},
               false,
               {10, 30, 40},
               0,
               0,
               2,
               0});
  s.push_back({"marker inside a short chunk", {kMarker + a, kMarker + b}, {5, 3, 11}, false, {10, 20}, 0, 0, 0, 0});
  // A marker arriving while c is half built discards c, which is counted in dropped_partial, and
  // parsing restarts with b.
  s.push_back({"marker drops a record in progress",
               {kMarker + a + c.substr(0, 50), kMarker + b},
               {1 << 20},
               false,
               {10, 20},
               0,
               0,
               0,
               1});
  s.push_back({"offset start has no marker", {a + b, kMarker + d}, {1 << 20}, true, {10, 20, 40}, 0, 0, 0, 0});
  // In offset-start mode, leading marker bytes are read as record data. The length they give
  // counts as bad, and nothing is handed on.
  s.push_back(
      {"offset start may not take a marker for data", {kMarker.substr(0, 8) + a}, {1 << 20}, true, {}, 0, 1, 0, 0});
  s.push_back({"unknown type skipped", {kMarker + a + rec(7, 99, 300, 'x') + b}, {64}, false, {10, 20}, 1, 0, 0, 0});
  // A length of 5, below the 14-byte head, is counted as bad and the rest of the object, b
  // included, is skipped. The next object's marker resumes parsing with d.
  s.push_back({"length below the head skips the object",
               {kMarker + a + rec(2, 99, 20, 'x', 5) + b, kMarker + d},
               {1 << 20},
               false,
               {10, 40},
               0,
               1,
               0,
               0});
  // After the bad length, the markerless object b is skipped too, although it still counts as a
  // continuation.
  s.push_back({"huge length skips the object, continuation too",
               {kMarker + a + rec(2, 99, 20, 'x', 0x7fffffff), b, kMarker + d},
               {1 << 20},
               false,
               {10, 40},
               0,
               1,
               1,
               0});
  // Zero cuts make feed receive empty chunks between real ones.
  s.push_back({"empty chunks", {kMarker + a}, {0, 3, 0, 50}, false, {10}, 0, 0, 0, 0});
  // The last object holds only the end of the last record, shorter than the marker or not,
  // whole or cut into chunks: the stream's end completes the record.
  for (size_t tail : {1, 2, 4, 5, 15, 16, 17, 40}) {
    for (size_t cut : {size_t(1) << 20, size_t(3)}) {
      s.push_back({"last object of " + std::to_string(tail) + " bytes in chunks of " + std::to_string(cut),
                   {kMarker + a + c.substr(0, c.size() - tail), c.substr(c.size() - tail)},
                   {cut},
                   false,
                   {10, 30},
                   0,
                   0,
                   1,
                   0});
    }
  }
  // Bytes that read as the start of the marker until the object ends.
  const Bytes z = rec(2, 50, 40, '\0');
  // The 9-byte tail object completes z only when the stream ends.
  s.push_back({"last object of zeros",
               {kMarker + a + z.substr(0, z.size() - 9), z.substr(z.size() - 9)},
               {1 << 20},
               false,
               {10, 50},
               0,
               0,
               1,
               0});
  // Here the zero tail is followed by a marker object, fed in chunks of 4, and z must still be
  // handed on before d.
  s.push_back({"object of zeros, then a marker",
               {kMarker + z.substr(0, z.size() - 9), z.substr(z.size() - 9), kMarker + d},
               {4},
               false,
               {50, 40},
               0,
               0,
               1,
               0});
  // b is 14 + 30 = 44 bytes, so the second object holds its last 4 as a continuation.
  s.push_back(
      {"offset start, then a short object", {b.substr(0, 40), b.substr(40)}, {1 << 20}, true, {20}, 0, 0, 1, 0});
  return s;
}

void run(const Scenario &sc, std::vector<Got> *got, RecordParser::Stats *stats) {
  // The callback owns each body buffer and frees it. Returning true accepts the record and lets
  // parsing go on.
  RecordParser p(sc.offset_first, 1 << 20, [&](RecordBody b) {
    EXPECT_EQ(b.data[0], b.type);
    uint32_t ts = 0;
    std::memcpy(&ts, b.data + 1, 4);
    got->push_back({b.type, ts, b.len});
    std::free(b.data);
    return true;
  });
  // The cut index runs on across objects, so a cycle of sizes shifts against object boundaries.
  size_t cut = 0;
  for (size_t o = 0; o < sc.objects.size(); ++o) {
    const Bytes &obj = sc.objects[o];
    size_t pos = 0;
    int guard = 0;
    // guard bounds the loop if every cut were zero and pos never advanced.
    while (pos < obj.size() && ++guard < 100000) {
      size_t n = std::min(sc.cuts[cut++ % sc.cuts.size()], obj.size() - pos);
      p.feed(int(o + 1), reinterpret_cast<const unsigned char *>(obj.data()) + pos, n);
      pos += n;
    }
  }
  // finish() ends the stream, which is what completes a record whose last bytes came in the final
  // object.
  p.finish();
  *stats = p.stats();
}

TEST(CloudRecordParser, Scenarios) {
  for (const Scenario &sc : scenarios()) {
    std::vector<Got> got;
    RecordParser::Stats st;
    run(sc, &got, &st);
    std::vector<uint32_t> ts;
    for (const Got &g : got) ts.push_back(g.ts);
    EXPECT_EQ(ts, sc.want_ts) << sc.name;
    EXPECT_EQ(st.skipped_types, sc.skipped_types) << sc.name;
    EXPECT_EQ(st.bad_lengths, sc.bad_lengths) << sc.name;
    EXPECT_EQ(st.continued, sc.continued) << sc.name;
    EXPECT_EQ(st.dropped_partial, sc.dropped_partial) << sc.name;
    for (const Got &g : got) {
      if (g.ts == 30) {
        EXPECT_EQ(g.body, 5010u) << sc.name;  // L - 4
      }
    }
  }
}

// Returning false from the hand-off stops the chunk. The second record in the same buffer is never
// handed on, and feed returns false.
TEST(CloudRecordParser, RefusedHandOffDropsTheRestOfTheChunk) {
  const Bytes s = kMarker + rec(2, 1, 10, 'a') + rec(2, 2, 10, 'b');
  int calls = 0;
  RecordParser p(false, 1 << 20, [&](RecordBody b) {
    std::free(b.data);
    ++calls;
    return false;
  });
  EXPECT_FALSE(p.feed(1, reinterpret_cast<const unsigned char *>(s.data()), s.size()));
  EXPECT_EQ(calls, 1);
}

TEST(CloudRecordParser, UnfinishedRecordIsFreedWithTheParser) {
  // Run under ASan: the buffer of a record in progress must not leak.
  const Bytes s = kMarker + rec(2, 1, 100000, 'a').substr(0, 5000);
  RecordParser p(false, 1 << 20, [](RecordBody b) {
    std::free(b.data);
    return true;
  });
  EXPECT_TRUE(p.feed(1, reinterpret_cast<const unsigned char *>(s.data()), s.size()));
  // The 5000 bytes fall far short of the declared 14 + 100000 = 100014, so no record completes and
  // its buffer stays with the parser.
  EXPECT_EQ(p.stats().records, 0u);
}

// ---- payloads ----

class CloudRecordDecode : public ::testing::Test {
 protected:
  void SetUp() override { key = twofish_key_create("0123456789abcdef0123456789abcdef", 32); }
  void TearDown() override { twofish_key_free(key); }

  // A record body (type first) with flag and the payload: enc_prefix bytes enciphered.
  Bytes body(int flag, const Bytes &payload, size_t enc_prefix, uint32_t n_override = 0, bool bad_pad = false) {
    Bytes cipher;
    // For flag 1, the first enc_prefix payload bytes are padded to a multiple of 16 and
    // enciphered, and N is the cipher length. A prefix of 100 gives 112 bytes. A prefix of 96,
    // already whole blocks, gets a full pad block and also gives 112.
    if (flag == 1) {
      std::vector<unsigned char> buf(payload.begin(), payload.begin() + long(enc_prefix));
      buf.resize(enc_prefix + 16);
      int len = int(enc_prefix);
      pkcs5_pad(buf.data(), &len, 16);
      // A pad byte of 17 exceeds the 16-byte block, so the table expects BadPadding.
      if (bad_pad) buf[size_t(len) - 1] = 17;
      twofish_encrypt_blocks(buf.data(), buf.data(), len, 16, key);
      cipher.assign(reinterpret_cast<char *>(buf.data()), size_t(len));
    }
    // Layout: type, timestamp 1234, flag, N, the cipher, then the rest of the payload in plain.
    // The head is 10 bytes, so the flag is byte 5 and N is bytes 6 to 9.
    Bytes b;
    b.push_back(2);
    le32(&b, 1234);
    b.push_back(char(flag));
    le32(&b, n_override ? n_override : uint32_t(cipher.size()));
    b += cipher;
    b += flag == 1 ? payload.substr(enc_prefix) : payload;
    return b;
  }
  DecodeResult decode(const Bytes &b, Bytes *payload) {
    uint8_t type = 0;
    uint32_t ts = 0;
    unsigned char *p = nullptr;
    uint64_t n = 0;
    DecodeResult r =
        decode_record(reinterpret_cast<const unsigned char *>(b.data()), uint32_t(b.size()), key, &type, &ts, &p, &n);
    if (r == DecodeResult::Ok) {
      EXPECT_EQ(type, 2);
      EXPECT_EQ(ts, 1234u);
      payload->assign(reinterpret_cast<char *>(p), n);
    }
    std::free(p);
    return r;
  }
  twofish_key *key = nullptr;
};

// An override of 0 means no override, so the "N zero" case is built with a placeholder and its N
// bytes are zeroed afterwards.
TEST_F(CloudRecordDecode, Table) {
  Bytes payload;
  for (int i = 0; i < 300; ++i) payload.push_back(char(i * 7));
  struct Case {
    const char *name;
    Bytes body;
    DecodeResult want;
  } cases[] = {
      {"plain", body(0, payload, 0), DecodeResult::Ok},
      {"plain, empty payload", body(0, "", 0), DecodeResult::Ok},
      {"enciphered prefix of 100", body(1, payload, 100), DecodeResult::Ok},
      {"enciphered prefix of 96 (a whole pad block)", body(1, payload, 96), DecodeResult::Ok},
      {"enciphered whole", body(1, payload, 300), DecodeResult::Ok},
      {"N zero", body(1, payload, 100, 0xffffffffu) /* patched below */, DecodeResult::BadCipherLength},
      {"N not a multiple of 16", body(1, payload, 100, 100), DecodeResult::BadCipherLength},
      {"N beyond the payload", body(1, payload, 100, 4096), DecodeResult::BadCipherLength},
      {"pad byte 17", body(1, payload, 100, 0, true), DecodeResult::BadPadding},
      {"flag 9", body(0, payload, 0), DecodeResult::BadFlag},
      {"body shorter than its head", Bytes("\x02\x01\x02", 3), DecodeResult::BadHead},
  };
  // "N zero": flag 1 with N = 0.
  cases[5].body[6] = cases[5].body[7] = cases[5].body[8] = cases[5].body[9] = 0;
  // The plain body becomes flag 9 by rewriting byte 5.
  cases[9].body[5] = 9;
  for (const auto &c : cases) {
    Bytes out;
    EXPECT_EQ(decode(c.body, &out), c.want) << c.name;
    if (c.want == DecodeResult::Ok) {
      // Only the empty-payload case expects empty output. Every other Ok case must yield the whole
      // 300-byte payload.
      const bool empty = std::string(c.name).find("empty") != std::string::npos;
      EXPECT_EQ(out, empty ? Bytes() : payload) << c.name;
    }
  }
}

}  // namespace

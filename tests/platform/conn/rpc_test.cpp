// Framing of RPC messages: golden bytes, header limits, the body cipher and its checks.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "conn/rpc.h"
#include "orva/config_keys.h"
#include "runtime/sockets.h"

namespace {

// Turns a hex text into bytes two digits at a time. A trailing odd digit is ignored because the
// loop needs i + 1 inside the text, and a non-hex pair makes std::stoi throw.
std::vector<uint8_t> hex(const std::string &h) {
  std::vector<uint8_t> v;
  for (size_t i = 0; i + 1 < h.size(); i += 2)
    v.push_back(static_cast<uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return v;
}

// Zeroes the whole buffer first, so bytes beyond len are zero rather than leftovers from the
// stack, then copies b and sets len to its size.
orva_rpc_bodybuf body_of(const std::vector<uint8_t> &b) {
  orva_rpc_bodybuf body;
  std::memset(&body, 0, sizeof body);
  if (!b.empty()) std::memcpy(body.buf, b.data(), b.size());
  body.len = b.size();
  return body;
}

// Copies exactly len bytes of a message out, for comparison against golden bytes.
std::vector<uint8_t> wire(const orva_rpc_msgbuf &m) { return {m.buf, m.buf + m.len}; }

// The reverse of wire: loads given bytes into a zeroed message buffer as if they had been read
// from the network.
orva_rpc_msgbuf msg_of(const std::vector<uint8_t> &w) {
  orva_rpc_msgbuf m;
  std::memset(&m, 0, sizeof m);
  std::memcpy(m.buf, w.data(), w.size());
  m.len = w.size();
  return m;
}

// Golden messages: headers encoded independently (protoc), the body enciphered with
// Twofish-256-ECB under md5_hex("c2sGetServ" "4660" "OrvnBody").
const char *kClearLocalAuth =
    "0000003508021205302e302e381a094c6f63616c417574682801520e0a0561646d696e1205313233343558f8acd1"
    "91016800c80100";
// The clear body of kClearLocalAuth. kServBody below is 20 bytes, which the enciphered test pads
// to 32.
const char *kLocalAuthBody = "0a0561646d696e12053132333435";
const char *kCodedServAnswer =
    "0000004e08021205302e302e381a0a63327347657453657276280238a11f4a046275737952204c6b4b5cc3285d20"
    "fb6e762a29ef13614767b56d66e9f4b83c6ecd389dc5560158b4246801c80100";
const char *kServBody = "0a1208031a0a3132372e302e302e313628503800";

}  // namespace

// Checks the compiled-in body key constant and the key derived from a method and a transaction id.
// The derived key is 32 hex characters, so the buffer holds 33 with the terminator.
TEST(RpcFraming, BodyKeyConstantDefaultIsEightLetters) {
  std::string k = ORVA_CFG_CONN_BODY_KEY_DEF;
  ASSERT_EQ(k.size(), 8u);
  for (char c : k) EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(c)));
  char key[33];
  orva_rpc_body_key("c2sGetServ", 4660, key);
  EXPECT_STREQ(key, "a492024b2b224068ac40901ee2a41045");
}

TEST(RpcFraming, GoldenClearRequest) {
  orva_rpc_bodybuf body = body_of(hex(kLocalAuthBody));
  orva_rpc_msgbuf msg;
  std::memset(&msg, 0, sizeof msg);
  // Code 0 means no code is sent, so the code message text never reaches the wire. Flag 0 sends
  // the body as given.
  ASSERT_TRUE(
      orva_rpc_RpcHeader_encode(&msg, "0.0.8", "LocalAuth", 1, 0, "ignored without a code", &body, 0x12345678u, 0));
  EXPECT_EQ(wire(msg), hex(kClearLocalAuth));
}

TEST(RpcFraming, GoldenEncipheredAnswerWithCode) {
  orva_rpc_bodybuf body = body_of(hex(kServBody));
  orva_rpc_msgbuf msg;
  std::memset(&msg, 0, sizeof msg);
  // Flag 1 enciphers the body under the key of method "c2sGetServ" and id 4660, the same pair the
  // key test above derives.
  ASSERT_TRUE(orva_rpc_RpcHeader_encode(&msg, "0.0.8", "c2sGetServ", 2, 4001, "busy", &body, 4660, 1));
  EXPECT_EQ(wire(msg), hex(kCodedServAnswer));
  // Encrypting pads the caller's body in place.
  EXPECT_EQ(body.len, 32u);
  // 20 clear bytes pad to the next whole block of 16, which is 32, and every added byte holds the
  // pad count: 32 - 20 = 12.
  EXPECT_EQ(body.buf[31], 12);

  orva_rpc_RpcHeader h;
  orva_rpc_msgbuf in = msg_of(hex(kCodedServAnswer));
  ASSERT_TRUE(orva_rpc_RpcHeader_decode(&h, &in));
  EXPECT_EQ(h.protocol, 2u);
  EXPECT_STREQ(h.version, "0.0.8");
  EXPECT_STREQ(h.method, "c2sGetServ");
  EXPECT_EQ(h.rpc_type, 2u);
  EXPECT_TRUE(h.has_code);
  EXPECT_EQ(h.code, 4001u);
  EXPECT_STREQ(h.code_msg, "busy");
  EXPECT_EQ(h.trans_id, 4660u);
  EXPECT_EQ(h.encrypt_flag, 1u);
  orva_rpc_bodybuf out;
  // Rebuilds the key from the decoded method and trans_id, deciphers, and strips the padding to
  // give back the 20 clear bytes.
  ASSERT_EQ(orva_rpc_body_open(&h, &out), ORVA_BODY_OK);
  EXPECT_EQ(std::vector<uint8_t>(out.buf, out.buf + out.len), hex(kServBody));
}

// Decode fills absent optional fields with zero or an empty text and clears their has_ flags, so
// code and code_msg can be read without checking first.
TEST(RpcFraming, DecodedHeaderWithoutCodeReadsDefaults) {
  orva_rpc_RpcHeader h;
  orva_rpc_msgbuf in = msg_of(hex(kClearLocalAuth));
  ASSERT_TRUE(orva_rpc_RpcHeader_decode(&h, &in));
  EXPECT_FALSE(h.has_code);
  EXPECT_EQ(h.code, 0u);
  EXPECT_FALSE(h.has_code_msg);
  EXPECT_STREQ(h.code_msg, "");
  EXPECT_EQ(h.trans_id, 0x12345678u);
}

// Each text must fit its field: a version of up to 16 characters, a method of up to 32 and a code
// message of up to 99. One more character in any of them makes encode fail. An empty version with
// a one-character method is accepted.
TEST(RpcFraming, HeaderTextLimits) {
  struct Case {
    size_t version, method, code_msg;
    bool ok;
  } cases[] = {
      {16, 32, 99, true}, {17, 32, 99, false}, {16, 33, 99, false}, {16, 32, 100, false}, {0, 1, 0, true},
  };
  for (const Case &c : cases) {
    orva_rpc_bodybuf body = body_of({});
    orva_rpc_msgbuf msg;
    std::memset(&msg, 0, sizeof msg);
    std::string v(c.version, '9'), m(c.method, 'M'), cm(c.code_msg, 'c');
    // Code 7 is nonzero, so the code message is sent and its limit applies.
    EXPECT_EQ(orva_rpc_RpcHeader_encode(&msg, v.c_str(), m.c_str(), 1, 7, cm.c_str(), &body, 1, 0), c.ok)
        << c.version << "/" << c.method << "/" << c.code_msg;
    if (!c.ok) continue;
    orva_rpc_RpcHeader h;
    // Accepted texts survive a round trip through decode unchanged.
    ASSERT_TRUE(orva_rpc_RpcHeader_decode(&h, &msg));
    EXPECT_EQ(std::string(h.version), v);
    EXPECT_EQ(std::string(h.method), m);
    EXPECT_EQ(std::string(h.code_msg), cm);
  }
  // A long code_msg does not matter without a code: it is not sent.
  orva_rpc_bodybuf body = body_of({});
  orva_rpc_msgbuf msg;
  std::memset(&msg, 0, sizeof msg);
  std::string longmsg(500, 'x');
  // Code 0 drops the message text, so its 500 characters do not make encode fail.
  EXPECT_TRUE(orva_rpc_RpcHeader_encode(&msg, "0.0.8", "Ping", 1, 0, longmsg.c_str(), &body, 1, 0));
  // Encrypt flag 2 is neither clear nor enciphered and is refused at encode.
  EXPECT_FALSE(orva_rpc_RpcHeader_encode(&msg, "0.0.8", "Ping", 1, 0, "", &body, 1, 2));
}

// With flag 1 the payload is the clear length rounded up to the next multiple of 16, and at least
// one byte is always added: 15 becomes 16 and 16 becomes 32. A body of 991 pads to 992 and fits,
// while 992 would pad to 1008 and is refused. Flag 0 adds no padding, so 1000 clear bytes pass.
TEST(RpcFraming, PaddingAndBodySizes) {
  struct Case {
    size_t clear;
    uint32_t flag;
    bool ok;
    size_t payload;
  } cases[] = {
      {0, 1, true, 16},   {15, 1, true, 16},   {16, 1, true, 32},     {991, 1, true, 992},
      {992, 1, false, 0}, {1000, 1, false, 0}, {1000, 0, true, 1000}, {0, 0, true, 0},
  };
  for (const Case &c : cases) {
    orva_rpc_bodybuf body = body_of(std::vector<uint8_t>(c.clear, 0xab));
    orva_rpc_msgbuf msg;
    std::memset(&msg, 0, sizeof msg);
    bool ok = orva_rpc_RpcHeader_encode(&msg, "0.0.8", "P", 1, 0, "", &body, 77, c.flag);
    ASSERT_EQ(ok, c.ok) << c.clear << " flag " << c.flag;
    if (!ok) continue;
    // Every accepted message stays within the receive limit ORVA_RPC_MSG_MAX.
    EXPECT_LE(msg.len, static_cast<uint64_t>(ORVA_RPC_MSG_MAX));
    orva_rpc_RpcHeader h;
    ASSERT_TRUE(orva_rpc_RpcHeader_decode(&h, &msg));
    EXPECT_EQ(h.payload.size, c.payload);
    orva_rpc_bodybuf out;
    // body_open returns the same clear bytes under both flags, so callers need not branch on
    // encrypt_flag.
    ASSERT_EQ(orva_rpc_body_open(&h, &out), ORVA_BODY_OK);
    EXPECT_EQ(out.len, c.clear);
    EXPECT_EQ(std::vector<uint8_t>(out.buf, out.buf + out.len), std::vector<uint8_t>(c.clear, 0xab));
  }
  // An empty body becomes one block of sixteen bytes of value 16 before enciphering.
  orva_rpc_bodybuf body = body_of({});
  orva_rpc_msgbuf msg;
  std::memset(&msg, 0, sizeof msg);
  // With flag 1, an empty body still yields one whole block.
  ASSERT_TRUE(orva_rpc_RpcHeader_encode(&msg, "0.0.8", "EchoTest", 1, 0, "", &body, 7, 1));
  EXPECT_EQ(std::vector<uint8_t>(body.buf, body.buf + body.len), std::vector<uint8_t>(16, 16));
  orva_rpc_RpcHeader h;
  ASSERT_TRUE(orva_rpc_RpcHeader_decode(&h, &msg));
  // The enciphered block is a fixed value because its key depends only on "EchoTest" and id 7.
  EXPECT_EQ(std::vector<uint8_t>(h.payload.bytes, h.payload.bytes + h.payload.size),
            hex("185799cbcf54bc6a8e15bcbc2458f511"));
}

// The key mixes in the transaction id, so ids 1000 and 1001 encipher the same 40 bytes, padded to
// 48, into different payloads.
TEST(RpcFraming, SameBodyDiffersWithTheTransactionId) {
  std::vector<uint8_t> clear(40, 0x11);
  orva_rpc_msgbuf a, b;
  std::memset(&a, 0, sizeof a);
  std::memset(&b, 0, sizeof b);
  orva_rpc_bodybuf ba = body_of(clear), bb = body_of(clear);
  ASSERT_TRUE(orva_rpc_RpcHeader_encode(&a, "0.0.8", "StartVideo", 1, 0, "", &ba, 1000, 1));
  ASSERT_TRUE(orva_rpc_RpcHeader_encode(&b, "0.0.8", "StartVideo", 1, 0, "", &bb, 1001, 1));
  orva_rpc_RpcHeader ha, hb;
  ASSERT_TRUE(orva_rpc_RpcHeader_decode(&ha, &a));
  ASSERT_TRUE(orva_rpc_RpcHeader_decode(&hb, &b));
  ASSERT_EQ(ha.payload.size, hb.payload.size);
  EXPECT_NE(0, std::memcmp(ha.payload.bytes, hb.payload.bytes, ha.payload.size));
}

// Starts from a good enciphered 20-byte body, then spoils one header field at a time.
TEST(RpcFraming, DecipheringChecksLengthAndPadding) {
  orva_rpc_bodybuf body = body_of(std::vector<uint8_t>(20, 0x42));
  orva_rpc_msgbuf msg;
  std::memset(&msg, 0, sizeof msg);
  ASSERT_TRUE(orva_rpc_RpcHeader_encode(&msg, "0.0.8", "GetTime", 2, 0, "", &body, 99, 1));
  orva_rpc_RpcHeader good;
  ASSERT_TRUE(orva_rpc_RpcHeader_decode(&good, &msg));

  // A wrong key still deciphers, but the last block then ends in bytes that are not valid padding,
  // so a key mismatch shows as ORVA_BODY_BAD_PAD. A payload that is empty, or not a multiple of
  // 16, is refused as BAD_LENGTH.
  struct Case {
    const char *what;
    void (*change)(orva_rpc_RpcHeader &);
    int result;
  } cases[] = {
      {"as sent", [](orva_rpc_RpcHeader &) {}, ORVA_BODY_OK},
      {"other transaction id (key mismatch)", [](orva_rpc_RpcHeader &h) { h.trans_id++; }, ORVA_BODY_BAD_PAD},
      {"other method (key mismatch)", [](orva_rpc_RpcHeader &h) { h.method[0] = 'S'; }, ORVA_BODY_BAD_PAD},
      {"empty", [](orva_rpc_RpcHeader &h) { h.payload.size = 0; }, ORVA_BODY_BAD_LENGTH},
      {"not whole blocks", [](orva_rpc_RpcHeader &h) { h.payload.size = 31; }, ORVA_BODY_BAD_LENGTH},
      {"unknown flag", [](orva_rpc_RpcHeader &h) { h.encrypt_flag = 2; }, ORVA_BODY_BAD_FLAG},
  };
  for (const Case &c : cases) {
    // Each case works on a copy, so good stays intact for the next case.
    orva_rpc_RpcHeader h = good;
    c.change(h);
    orva_rpc_bodybuf out;
    EXPECT_EQ(orva_rpc_body_open(&h, &out), c.result) << c.what;
    // On every failure out.len is reset to 0, so a caller that ignores the result reads no stale
    // body.
    if (c.result != ORVA_BODY_OK) {
      EXPECT_EQ(out.len, 0u) << c.what;
    }
  }
}

// Each of these must make decode return false rather than yield a partial header.
TEST(RpcFraming, DecoderRefusesBrokenHeaders) {
  std::vector<uint8_t> ok = hex(kClearLocalAuth);
  struct Case {
    const char *what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"truncated", std::vector<uint8_t>(ok.begin(), ok.end() - 3)},
      {"word only", {0, 0, 0, 4}},
      {"garbage", {0, 0, 0, 9, 0xff, 0xff, 0xff, 0xff, 0xff}},
      // protocol, version, method, rpc_type only: payload, trans_id, flag and reserved missing
      {"required fields missing", hex("0000001a08021205302e302e381a094c6f63616c417574682801")},
  };
  for (auto &c : cases) {
    orva_rpc_msgbuf m = msg_of(c.bytes);
    orva_rpc_RpcHeader h;
    EXPECT_FALSE(orva_rpc_RpcHeader_decode(&h, &m)) << c.what;
  }
  // A method text longer than its field: header with "method" of 33 characters.
  std::vector<uint8_t> big = {0x08, 0x02, 0x12, 0x01, '1', 0x1a, 33};
  // The method text of 33 characters is one beyond its 32-character limit, and it is followed by
  // the same tail of remaining fields.
  big.insert(big.end(), 33, 'M');
  std::vector<uint8_t> tail = hex("280152005801680ac80100");
  big.insert(big.end(), tail.begin(), tail.end());
  // The four-byte length word counts itself, hence big.size() + 4. One byte of it suffices while
  // the total stays below 256.
  std::vector<uint8_t> w = {0, 0, 0, static_cast<uint8_t>(big.size() + 4)};
  w.insert(w.end(), big.begin(), big.end());
  orva_rpc_msgbuf m = msg_of(w);
  orva_rpc_RpcHeader h;
  EXPECT_FALSE(orva_rpc_RpcHeader_decode(&h, &m));
  // Lowering that length byte to 32 and removing one 'M' gives a 32-character method, which
  // decodes. This shows the refusal above came from the length alone.
  big[6] = 32;
  big.erase(big.begin() + 7);
  w = {0, 0, 0, static_cast<uint8_t>(big.size() + 4)};
  w.insert(w.end(), big.begin(), big.end());
  m = msg_of(w);
  EXPECT_TRUE(orva_rpc_RpcHeader_decode(&h, &m));
}

// A length word of 1200 is read and one of 1201 refused, so the receive limit counts the whole
// message, including its four-byte word.
TEST(RpcFraming, MessageAboveTheLimitCannotBeReceived) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  for (uint32_t total : {1200u, 1201u}) {
    std::vector<uint8_t> m(total, 0);
    orva_lenword_put(m.data(), total);
    ASSERT_EQ(write(sv[0], m.data(), m.size()), static_cast<ssize_t>(m.size()));
    orva_rpc_msgbuf in;
    // A result of zero or below means the over-limit message was refused instead of read.
    int n = orvarecvtcpmsg(sv[1], in.buf, sizeof in.buf);
    if (total == 1200u) {
      EXPECT_EQ(n, 1200);
    } else {
      EXPECT_LE(n, 0);
    }
  }
  close(sv[0]);
  close(sv[1]);
}

// Eight threads draw 16 ids each, and all 128 ids must differ.
TEST(RpcFraming, TransactionIdsAreUnpredictableAndDistinctAcrossThreads) {
  std::vector<std::vector<uint32_t>> got(8);
  std::vector<std::thread> threads;
  for (auto &g : got)
    threads.emplace_back([&g] {
      for (int i = 0; i < 16; ++i) g.push_back(orva_next_trans_id());
    });
  for (auto &t : threads) t.join();
  std::set<uint32_t> all;
  size_t count = 0;
  for (auto &g : got) {
    all.insert(g.begin(), g.end());
    count += g.size();
  }
  EXPECT_EQ(all.size(), count);
  // Not a counter: consecutive ids of one thread are not simply one apart.
  int steps_of_one = 0;
  // Counts places where an id is its predecessor plus one. A few may occur by chance, so up to two
  // are tolerated.
  for (size_t i = 1; i < got[0].size(); ++i) steps_of_one += got[0][i] == got[0][i - 1] + 1;
  EXPECT_LT(steps_of_one, 3);
}

TEST(RpcFraming, TheCounterStartsBelow65535AndCountsOnAcrossThreads) {
  // The source of ids when the secure one fails: nothing else in this process draws on it.
  const uint32_t first = orva_counter_trans_id();
  EXPECT_LT(first, 65535u);
  std::vector<std::vector<uint32_t>> got(8);
  std::vector<std::thread> threads;
  for (auto &g : got)
    threads.emplace_back([&g] {
      for (int i = 0; i < 16; ++i) g.push_back(orva_counter_trans_id());
    });
  for (auto &t : threads) t.join();
  std::set<uint32_t> all;
  for (auto &g : got) {
    // Within each thread the ids strictly rise, and across threads no id repeats.
    for (size_t i = 1; i < g.size(); ++i) EXPECT_GT(g[i], g[i - 1]);
    all.insert(g.begin(), g.end());
  }
  // Every id once, together the next 128 after the first.
  ASSERT_EQ(all.size(), 128u);
  // The 128 ids are exactly first + 1 to first + 128, so under contention no value is skipped or
  // handed out twice.
  EXPECT_EQ(*all.begin(), first + 1);
  EXPECT_EQ(*all.rbegin(), first + 128);
}

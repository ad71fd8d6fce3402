// The judgement of an RPC message on the part of it that has arrived.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "session/rpcwire.h"

using namespace orva::session;

namespace {

std::vector<uint8_t> message(const char *method, uint32_t rpc_type, uint32_t code, const std::string &body,
                             uint32_t encrypt) {
  orva_rpc_bodybuf b{};
  b.len = body.size();
  std::memcpy(b.buf, body.data(), body.size());
  orva_rpc_msgbuf m{};
  EXPECT_TRUE(orva_rpc_RpcHeader_encode(&m, ORVA_RPC_VERSION, method, rpc_type, code, code ? "refused" : "", &b, 0x1234,
                                        encrypt));
  return std::vector<uint8_t>(m.buf, m.buf + m.len);
}

// Every part of a real message may start one, however little of it has come.
TEST(RpcMayStart, EveryPrefixOfARealMessage) {
  const std::vector<uint8_t> messages[] = {
      message("ByeBye", 1, 0, "", 0),
      message("DevEucHb", 2, 0, std::string("\x08\x96\x01\x10\x02", 5), 0),
      message("DevEucHb", 2, 0, std::string(40, 'b'), 1),
      message("GetOsd", 2, 7, std::string(300, '\xff'), 0),
  };
  for (const auto &m : messages) {
    for (size_t have = 4; have <= m.size(); ++have)
      EXPECT_TRUE(rpc::may_start(m.data(), have, m.size())) << have << " of " << m.size() << " bytes";
  }
}

// Bytes that no header begins with are refused as soon as they are at hand, however long
// the message the word announces.
TEST(RpcMayStart, RefusesWhatNoHeaderBeginsWith) {
  struct Case {
    const char *name;
    std::vector<uint8_t> bytes;  // behind the word of an 800-byte message
  } cases[] = {
      {"a zero tag: the header ends without its fields", {0x00, 0x08, 0x02}},
      {"wire type 7", {0x0f, 0x01}},
      {"a varint longer than ten bytes", std::vector<uint8_t>(11, 0x9a)},
      {"a method longer than its record", {0x1a, 40, 'D', 'e', 'v'}},
      {"a field longer than the message", {0x22, 0xe8, 0x07}},  // 1,000 bytes
      {"slice data", {0x9a, 0x21, 0xc4, 0x5e, 0xff, 0x03, 0x7d, 0x90}},
  };
  for (const Case &c : cases) {
    std::vector<uint8_t> m = {0x00, 0x00, 0x03, 0x20};
    m.insert(m.end(), c.bytes.begin(), c.bytes.end());
    EXPECT_FALSE(rpc::may_start(m.data(), m.size(), 800)) << c.name;
  }
  // What may still start one: a field skipped whole, then the end of what came.
  const std::vector<uint8_t> open = {0x00, 0x00, 0x03, 0x20, 0x22, 0x0a, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_TRUE(rpc::may_start(open.data(), open.size(), 800));
}

}  // namespace

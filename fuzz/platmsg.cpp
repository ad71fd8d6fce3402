// Every platform and connection message decoder: the bodies the connection-policy, relay,
// NAT, P2P and media servers, LAN peers and devices send. A first byte below 0xFE picks the
// decoder and the rest is the body; 0xFE gives the method and kind before a clear body, and
// 0xFF a whole RPC message whose method and kind pick the decoder, as the receiving code
// does. A decoded record must encode, and decode again to a record of the same encoding.
#include <pb_decode.h>
#include <pb_encode.h>

#include "fuzz_util.h"
#include "conn/platmsg.h"

namespace {

using Decode = bool (*)(const orva_rpc_bodybuf &body);

// The record encodes, and what it encodes to decodes to a record with the same encoding
// (texts compare up to their end, as the encoder reads them).
template <class T>
bool check(const T &rec, const pb_msgdesc_t *fields) {
  static uint8_t first[16384], second[16384];
  pb_ostream_t os = pb_ostream_from_buffer(first, sizeof first);
  FUZZ_CHECK(pb_encode(&os, fields, &rec));
  T again;
  std::memset(&again, 0, sizeof again);
  pb_istream_t is = pb_istream_from_buffer(first, os.bytes_written);
  FUZZ_CHECK(pb_decode(&is, fields, &again));
  pb_ostream_t os2 = pb_ostream_from_buffer(second, sizeof second);
  FUZZ_CHECK(pb_encode(&os2, fields, &again));
  FUZZ_CHECK(os2.bytes_written == os.bytes_written && std::memcmp(first, second, os.bytes_written) == 0);
  return true;
}

template <class T, bool (*D)(T *, const orva_rpc_bodybuf *), const pb_msgdesc_t *F>
bool run(const orva_rpc_bodybuf &body) {
  T rec;
  std::memset(&rec, 0, sizeof rec);
  if (!D(&rec, &body)) return false;
  return check(rec, F);
}

struct Entry {
  const char *method;
  uint32_t rpc_type;
  Decode decode;
};

#define REQ(T, M) \
  { M, ORVA_RPC_REQUEST, run<T##_RpcRequest, T##_RpcRequest_decode, T##_RpcRequest_fields> }
#define RSP(T, M) \
  { M, ORVA_RPC_RESPONSE, run<T##_RpcResponse, T##_RpcResponse_decode, T##_RpcResponse_fields> }
const Entry kEntries[] = {
    RSP(c2sGetServ, "c2sGetServ"),
    RSP(GetRelayServs, "GetRelayServs"),
    REQ(NatOne, "NatOne"),
    RSP(NatOne, "NatOne"),
    REQ(NatCheckData, "NatCheckData"),
    RSP(NatGetInfo, "NatGetInfo"),
    RSP(PutNatInfo, "PutNatInfo"),
    RSP(GetConnHelp, "GetConnHelp"),
    RSP(CheckSecurityKey, "CheckSecurityKey"),
    RSP(P2pInit, "P2pInit"),
    REQ(P2pInfo, "P2pInfo"),
    REQ(P2pConn, "P2pConn"),
    RSP(RelayInit, "RelayInit"),
    REQ(LocalAuth, "LocalAuth"),
    RSP(LocalAuth, "LocalAuth"),
    REQ(EchoTest, "EchoTest"),
    RSP(EchoTest, "EchoTest"),
    RSP(MsInit, "MsInit"),
    RSP(P2pHb, "P2pHb"),
    REQ(P2pTrans, "P2pTrans"),
    REQ(RelayTrans, "RelayTrans"),
    REQ(LogCollect, "LogCollect"),
    RSP(LogCollect, "LogCollect"),
    REQ(SearchDevice, "SearchDevice"),
    REQ(SearchNVR, "SearchNVR"),
    RSP(SearchDevice, "SearchDevice"),
    {"SearchNVR", ORVA_RPC_RESPONSE,
     run<SearchDevice_RpcResponse, SearchNVR_RpcResponse_decode, SearchDevice_RpcResponse_fields>},
    REQ(SearchApp, "SearchApp"),
};
#undef REQ
#undef RSP
constexpr size_t kCount = sizeof kEntries / sizeof kEntries[0];

void decode_named(const char *method, uint32_t rpc_type, const orva_rpc_bodybuf &body) {
  for (const Entry &e : kEntries)
    if (e.rpc_type == rpc_type && std::strcmp(e.method, method) == 0) e.decode(body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  orva::fuzz::Input in(data, size);
  const uint8_t pick = in.u8();
  const std::vector<uint8_t> rest = in.rest();
  if (pick == 0xFE) {
    // A body in clear with the method it belongs to: "u8 kind, u8 length, method, body".
    orva::fuzz::Input named(rest.data(), rest.size());
    const uint32_t kind = named.u8();
    const std::string method = named.text(40);
    const std::vector<uint8_t> b = named.rest();
    orva_rpc_bodybuf body;
    body.len = std::min(b.size(), sizeof body.buf);
    orva::fuzz::copy(body.buf, b.data(), body.len);
    decode_named(method.c_str(), kind, body);
    return 0;
  }
  if (pick != 0xFF) {
    orva_rpc_bodybuf body;
    body.len = std::min(rest.size(), sizeof body.buf);
    orva::fuzz::copy(body.buf, rest.data(), body.len);
    kEntries[pick % kCount].decode(body);
    return 0;
  }
  orva_rpc_msgbuf m;
  m.len = std::min(rest.size(), sizeof m.buf);
  orva::fuzz::copy(m.buf, rest.data(), m.len);
  orva_rpc_RpcHeader h;
  orva_rpc_bodybuf body;
  if (!orva_rpc_RpcHeader_decode(&h, &m) || orva_rpc_body_open(&h, &body) != ORVA_BODY_OK) return 0;
  decode_named(h.method, h.rpc_type, body);
  return 0;
}

// RPC frames and bodies: a received message as the platform servers, LAN peers and devices
// send it (header decoder of the connection and session layers, then the body opener with
// the shared body-key constant at its compiled default, so enciphered bodies open), and
// the encoder against both: whatever it builds must decode and open to what went in.
#include "fuzz_util.h"
#include "conn/rpc.h"
#include "runtime/sockets.h"
#include "session/rpcwire.h"

namespace {

void received(const std::vector<uint8_t> &bytes) {
  orva_rpc_msgbuf m;
  std::memset(&m, 0, sizeof m);
  const size_t len = std::min(bytes.size(), sizeof m.buf);
  orva::fuzz::copy(m.buf, bytes.data(), len);
  m.len = len;
  orva_rpc_RpcHeader h;
  const bool ok = orva_rpc_RpcHeader_decode(&h, &m);
  // The session layer reads the same bytes through its own entry.
  orva_rpc_RpcHeader hs;
  FUZZ_CHECK(orva::session::rpc::parse(bytes.data(), len, &hs) == ok);
  if (!ok) return;
  FUZZ_CHECK(std::memchr(h.method, 0, sizeof h.method) && std::memchr(h.version, 0, sizeof h.version));
  orva_rpc_bodybuf body;
  const int r = orva_rpc_body_open(&h, &body);
  if (r != ORVA_BODY_OK) return;
  FUZZ_CHECK(body.len <= sizeof body.buf);
  if (h.encrypt_flag == 0) {
    FUZZ_CHECK(body.len == h.payload.size && orva::fuzz::same(body.buf, h.payload.bytes, body.len));
    return;
  }
  // An enciphered body that opened has a well-formed padding: enciphering it again under
  // the same method and transaction id must give the very bytes that came.
  if (body.len > ORVA_RPC_BODY_CLEAR_MAX) return;
  orva_rpc_msgbuf again;
  if (!orva_rpc_RpcHeader_encode(&again, h.version, h.method, h.rpc_type, 0, "", &body, h.trans_id, 1)) return;
  orva_rpc_RpcHeader h2;
  FUZZ_CHECK(orva_rpc_RpcHeader_decode(&h2, &again));
  FUZZ_CHECK(h2.payload.size == h.payload.size && std::memcmp(h2.payload.bytes, h.payload.bytes, h.payload.size) == 0);
}

void round_trip(orva::fuzz::Input &in) {
  const std::string version = in.text(12), method = in.text(40), code_msg = in.text(40);
  const uint32_t rpc_type = in.u32(), code = in.u32(), trans_id = in.u32();
  const uint32_t flag = in.u8() % 3;
  const std::vector<uint8_t> clear = in.run(true);
  orva_rpc_bodybuf body;
  std::memset(&body, 0, sizeof body);
  body.len = clear.size();
  orva::fuzz::copy(body.buf, clear.data(), std::min(clear.size(), sizeof body.buf));
  orva_rpc_msgbuf m;
  if (!orva_rpc_RpcHeader_encode(&m, version.c_str(), method.c_str(), rpc_type, code, code_msg.c_str(), &body, trans_id,
                                 flag))
    return;
  FUZZ_CHECK(m.len <= sizeof m.buf && m.len == orva_lenword_len(orva_rpc_msg_word(&m)));
  FUZZ_CHECK(flag <= 1 && clear.size() <= sizeof body.buf);
  orva_rpc_RpcHeader h;
  FUZZ_CHECK(orva_rpc_RpcHeader_decode(&h, &m));
  FUZZ_CHECK(version == h.version && method == h.method && h.rpc_type == rpc_type && h.trans_id == trans_id);
  FUZZ_CHECK(h.has_code == (code != 0) && (!code || (h.code == code && code_msg == h.code_msg)));
  orva_rpc_bodybuf out;
  FUZZ_CHECK(orva_rpc_body_open(&h, &out) == ORVA_BODY_OK);
  FUZZ_CHECK(out.len == clear.size() && orva::fuzz::same(out.buf, clear.data(), clear.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  orva::fuzz::Input in(data, size);
  if (in.u8() & 1)
    round_trip(in);
  else
    received(in.rest());
  return 0;
}

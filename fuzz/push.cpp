// The push channel as the client receives it: the input is the byte stream the push server
// sends. It goes once through the stream reader of the read thread (over a local socket
// pair, closed after the input, so every read finds its bytes or the end at once), each
// message it cuts off then through the parse thread's steps (header, body opener with the
// key block at its default, the heartbeat answer or the pushed message and its
// acknowledgement); and once whole, as a single message handed to the parse step.
//
// Differential: an enciphered body that opened, enciphered again under the same ver, cmd
// and seq, must give the very bytes that came.
#include <sys/socket.h>
#include <unistd.h>

#include "conn/pushwire.h"
#include "fuzz_util.h"
#include "orva/protocol_constants.h"
#include "runtime/sockets.h"

namespace {

// The parse thread's steps over one whole message (word included).
void parse(const uint8_t *data, size_t len) {
  if (len < size_t(ORVA_PUSH_FRAME_EXTRA) || len > size_t(ORVA_PUSH_MSG_MAX) || data[ORVA_LENWORD_SIZE] != 0) return;
  static orva_push_msgbuf m;
  std::memcpy(m.buf, data, len);
  m.len = len;
  orva_rpc_v2_RpcHeader h;
  if (!orva_rpc_v2_RpcHeader_decode(&h, &m)) return;
  const char *name = orvarpcv2_cmd2method(h.cmd);
  FUZZ_CHECK(!name || orvarpcv2_method2cmd(name) == h.cmd);
  if (h.has_code && h.code != 0) return;
  orva_push_bodybuf body;
  const int r = orva_rpc_v2_body_open(&h, &body);
  if (r != 0) {
    FUZZ_CHECK(r == -1 || r == -2);
    return;
  }
  FUZZ_CHECK(body.len <= sizeof body.buf);
  if (h.encrypt_flag == 0) {
    FUZZ_CHECK(body.len == h.payload.size && orva::fuzz::same(body.buf, h.payload.bytes, body.len));
  } else if (body.len <= size_t(ORVA_PUSH_BODY_CLEAR_MAX)) {
    orva_push_bodybuf copy = body;
    static orva_push_msgbuf again;
    FUZZ_CHECK(orva_rpc_v2_RpcHeader_encode(&again, h.ver, h.cmd, h.rpc_type, 0, "", &copy, h.seq, 1));
    orva_rpc_v2_RpcHeader h2;
    FUZZ_CHECK(orva_rpc_v2_RpcHeader_decode(&h2, &again));
    FUZZ_CHECK(h2.payload.size == h.payload.size && orva::fuzz::same(h2.payload.bytes, h.payload.bytes, h.payload.size));
  }
  if (h.cmd == ORVA_PUSH_CMD_CONNHB && h.rpc_type == ORVA_RPC_RESPONSE) {
    ConnHb_RpcResponse rsp;
    ConnHb_RpcResponse_decode(&rsp, &body);
    return;
  }
  if (h.cmd != ORVA_PUSH_CMD_PUSHMSGADV || h.rpc_type != ORVA_RPC_REQUEST) return;
  PushMsgAdv_RpcRequest req;
  if (!PushMsgAdv_RpcRequest_decode(&req, &body)) return;
  FUZZ_CHECK(std::memchr(req.msg.push_id, 0, sizeof req.msg.push_id));
  orva_push_bodybuf ack_body;
  std::memset(&ack_body, 0, sizeof ack_body);
  if (!PushMsgAdv_RpcResponse_encode(&ack_body, req.msg.push_id)) return;
  static orva_push_msgbuf ack;
  FUZZ_CHECK(orva_rpc_v2_RpcHeader_encode(&ack, ORVA_PUSH_VER, ORVA_PUSH_CMD_PUSHMSGADV, ORVA_RPC_RESPONSE, 0, "",
                                          &ack_body, 1, 1));
}

// The read thread's loop over the stream: messages above what the parse step takes are
// dropped, as there.
void read_stream(const uint8_t *data, size_t size) {
  int sv[2];
  if (size > (64u << 10) || ::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return;
  size_t put = 0;
  while (put < size) {
    const ssize_t w = ::send(sv[1], data + put, size - put, MSG_NOSIGNAL);
    if (w <= 0) break;
    put += size_t(w);
  }
  ::shutdown(sv[1], SHUT_WR);
  static std::vector<uint8_t> buf(ORVA_PUSH_READ_MAX);
  size_t taken = 0;
  for (;;) {
    const int n = orvarecvtcpmsg(sv[0], buf.data(), ORVA_PUSH_READ_MAX);
    if (n <= 0) break;
    FUZZ_CHECK(n >= 4 && orva_lenword_len(orva_lenword_get(buf.data())) == uint32_t(n));
    taken += size_t(n);
    FUZZ_CHECK(taken <= put);
    if (n <= ORVA_PUSH_MSG_MAX) parse(buf.data(), size_t(n));
  }
  ::close(sv[0]);
  ::close(sv[1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  read_stream(data, size);
  parse(data, size);
  return 0;
}

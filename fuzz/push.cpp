// The push channel as the client receives it: the input is the byte stream the push server
// sends. It goes once through the stream reader of the read thread (over a local socket
// pair, closed after the input, so every read finds its bytes or the end at once), each
// message it cuts off then through the parse thread's own parse step (header, body opener
// with the key block at its default, the heartbeat answer or the pushed message with its
// record and its acknowledgement); and once whole, as a single message handed to that step.
//
// Differential: an enciphered body that opened, enciphered again under the same ver, cmd
// and seq, must give the very bytes that came; the acknowledgement must name the record's
// push id.
#include <pb_decode.h>
#include <sys/socket.h>
#include <unistd.h>

#include "conn/pushparse.h"
#include "conn/pushwire.h"
#include "fuzz_util.h"
#include "orva/protocol_constants.h"
#include "runtime/sockets.h"

namespace {

// The parse thread's step over one whole message (word included), and the acknowledgement
// it sends for a pushed message.
void parse(const uint8_t *data, size_t len) {
  if (len > UINT32_MAX) return;
  orva_push_in in;
  orva_push_parse_msg(data, uint32_t(len), &in);
  if (in.kind == ORVA_PUSH_IN_DROPPED) return;
  const orva_rpc_v2_RpcHeader &h = in.hdr;
  const char *name = orvarpcv2_cmd2method(h.cmd);
  FUZZ_CHECK(!name || orvarpcv2_method2cmd(name) == h.cmd);
  if (in.kind == ORVA_PUSH_IN_REFUSED) {
    FUZZ_CHECK(h.has_code && h.code != 0);
    return;
  }
  if (in.kind == ORVA_PUSH_IN_SEALED) {
    FUZZ_CHECK(in.open == -1 || in.open == -2);
    return;
  }
  FUZZ_CHECK(in.open == 0);
  const orva_push_bodybuf &body = in.body;
  FUZZ_CHECK(body.len <= sizeof body.buf);
  if (h.encrypt_flag == 0) {
    FUZZ_CHECK(body.len == h.payload.size && orva::fuzz::same(body.buf, h.payload.bytes, body.len));
  } else if (body.len <= size_t(ORVA_PUSH_BODY_CLEAR_MAX)) {
    orva_push_bodybuf copy = body;
    static orva_push_msgbuf again;
    FUZZ_CHECK(orva_rpc_v2_RpcHeader_encode(&again, h.ver, h.cmd, h.rpc_type, 0, "", &copy, h.seq, 1));
    orva_rpc_v2_RpcHeader h2;
    FUZZ_CHECK(orva_rpc_v2_RpcHeader_decode(&h2, &again));
    FUZZ_CHECK(h2.payload.size == h.payload.size &&
               orva::fuzz::same(h2.payload.bytes, h.payload.bytes, h.payload.size));
  }
  if (in.kind == ORVA_PUSH_IN_HB_ANSWER) FUZZ_CHECK(h.cmd == ORVA_PUSH_CMD_CONNHB && h.rpc_type == ORVA_RPC_RESPONSE);
  if (in.kind != ORVA_PUSH_IN_MESSAGE) return;
  FUZZ_CHECK(h.cmd == ORVA_PUSH_CMD_PUSHMSGADV && h.rpc_type == ORVA_RPC_REQUEST);
  if (!in.rec) return;  // out of memory
  const orva_push_record &r = *in.rec;
  FUZZ_CHECK(std::memchr(r.push_id, 0, sizeof r.push_id));
  PushMsgAdv_RpcResponse said = PushMsgAdv_RpcResponse_init_zero;
  pb_istream_t is = pb_istream_from_buffer(in.ack_body.buf, in.ack_body.len);
  FUZZ_CHECK(in.ack_body.len <= sizeof in.ack_body.buf && pb_decode(&is, PushMsgAdv_RpcResponse_fields, &said));
  FUZZ_CHECK(std::strcmp(said.push_id, r.push_id) == 0);
  static orva_push_msgbuf ack;
  FUZZ_CHECK(orva_push_ack_encode(&ack, &in.ack_body, 1));
  std::free(in.rec);  // as the client's callback thread does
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
    // A word of 1 to 4 comes back as it is, with no body read after it.
    FUZZ_CHECK(orva_lenword_len(orva_lenword_get(buf.data())) == uint32_t(n));
    taken += n < 4 ? 4 : size_t(n);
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

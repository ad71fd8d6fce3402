#include "session/rpcwire.h"

#include <cstring>

#include <pb_decode.h>

#include "runtime/sockets.h"

namespace orva::session::rpc {

bool parse(const uint8_t *msg, size_t len, Header *h) {
  if (!msg || len < 4 || len > ORVA_RPC_MSG_MAX) return false;
  orva_rpc_msgbuf m;
  m.len = len;
  std::memcpy(m.buf, msg, len);
  return orva_rpc_RpcHeader_decode(h, &m);
}

bool is_message(const uint8_t *msg, size_t len) {
  if (!msg || len <= ORVA_LENWORD_SIZE || len > ORVA_RPC_MSG_MAX) return false;
  Header h;
  pb_istream_t is = pb_istream_from_buffer(msg + ORVA_LENWORD_SIZE, len - ORVA_LENWORD_SIZE);
  return pb_decode(&is, orva_rpc_RpcHeader_fields, &h);
}

}  // namespace orva::session::rpc

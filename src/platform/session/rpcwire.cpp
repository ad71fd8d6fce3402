#include "session/rpcwire.h"

#include <cstring>

namespace orva::session::rpc {

bool parse(const uint8_t *msg, size_t len, Header *h) {
  if (!msg || len < 4 || len > ORVA_RPC_MSG_MAX) return false;
  orva_rpc_msgbuf m;
  m.len = len;
  std::memcpy(m.buf, msg, len);
  return orva_rpc_RpcHeader_decode(h, &m);
}

}  // namespace orva::session::rpc

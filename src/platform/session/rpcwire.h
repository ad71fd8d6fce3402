// The RPC framing of the connection layer as the session layer uses it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "conn/rpc.h"

namespace orva::session::rpc {

enum : uint32_t { kRequest = 1, kResponse = 2 };
using Header = orva_rpc_RpcHeader;

inline uint32_t next_trans_id() { return orva_next_trans_id(); }
// A whole message carrying body (padded in place when enciphered); false after a line on
// stderr.
inline bool build(orva_rpc_msgbuf *out, const char *method, uint32_t rpc_type, uint32_t code, orva_rpc_bodybuf *body,
                  uint32_t trans_id, uint32_t encrypt_flag) {
  return orva_rpc_RpcHeader_encode(out, ORVA_RPC_VERSION, method, rpc_type, code, "", body, trans_id, encrypt_flag);
}
// Decodes the header of a message of len bytes (at most one RPC message long).
bool parse(const uint8_t *msg, size_t len, Header *h);
// Whether len bytes are one whole message whose header decodes; says nothing on stderr.
bool is_message(const uint8_t *msg, size_t len);
// Whether the first have bytes of a message of len bytes (word included) can begin one
// whose header decodes: false as soon as they cannot, whatever the rest would be.
bool may_start(const uint8_t *msg, size_t have, size_t len);
// The body of a decoded message, deciphered when flagged; false when the key does not
// match or the enciphered part is not whole blocks.
inline bool open_body(const Header &h, orva_rpc_bodybuf *body) { return orva_rpc_body_open(&h, body) == ORVA_BODY_OK; }

}  // namespace orva::session::rpc

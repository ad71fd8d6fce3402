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

namespace {

// The bytes of a message that have arrived, read as the whole message's stream: a read past
// them says only that the decoder got that far.
struct Arrived {
  const uint8_t *p;
  size_t left;
  bool ran_out;
};

bool read_arrived(pb_istream_t *is, pb_byte_t *buf, size_t count) {
  auto *a = static_cast<Arrived *>(is->state);
  if (count > a->left) {
    a->ran_out = true;
    return false;
  }
  if (buf) std::memcpy(buf, a->p, count);
  a->p += count;
  a->left -= count;
  return true;
}

// Whether no field in the n bytes at p runs past the rest of a message of total bytes:
// nanopb skips an unknown field piece by piece, so on bytes still to come it would not see
// its length overrun. Stops at the end of the bytes and at anything nanopb judges itself.
bool fields_fit(const uint8_t *p, size_t n, size_t total) {
  size_t at = 0;
  const auto varint = [&](uint64_t *out) {
    *out = 0;
    for (unsigned shift = 0; at < n && shift < 64; shift += 7) {
      const uint8_t b = p[at++];
      *out |= uint64_t(b & 0x7f) << shift;
      if (!(b & 0x80)) return true;
    }
    return false;
  };
  while (at < n) {
    uint64_t tag, len;
    if (!varint(&tag)) return true;
    switch (tag & 7) {
      case 0:
        if (!varint(&len)) return true;
        break;
      case 1: at += 8; break;
      case 5: at += 4; break;
      case 2:
        if (!varint(&len)) return true;
        if (len > total - at) return false;  // at <= n < total here
        at += size_t(len);
        break;
      default: return true;
    }
  }
  return true;
}

}  // namespace

bool may_start(const uint8_t *msg, size_t have, size_t len) {
  if (!msg || len <= ORVA_LENWORD_SIZE || len > ORVA_RPC_MSG_MAX || have < ORVA_LENWORD_SIZE) return false;
  if (have >= len) return is_message(msg, len);
  if (!fields_fit(msg + ORVA_LENWORD_SIZE, have - ORVA_LENWORD_SIZE, len - ORVA_LENWORD_SIZE)) return false;
  Arrived a{msg + ORVA_LENWORD_SIZE, have - ORVA_LENWORD_SIZE, false};
  pb_istream_t is = PB_ISTREAM_EMPTY;
  is.callback = &read_arrived;
  is.state = &a;
  is.bytes_left = len - ORVA_LENWORD_SIZE;
  Header h;
  return pb_decode(&is, orva_rpc_RpcHeader_fields, &h) || a.ran_out;
}

}  // namespace orva::session::rpc

// RPC framing: the length word, the RPC header (rpc.proto), the per-message body cipher
// and the transaction ids.
//
// An RPC message is a length word (kind 0, total length including the word) and the
// encoded orva_rpc_RpcHeader, 1200 bytes at most. The method's own message travels in
// the header's payload, in clear (encrypt_flag 0) or enciphered (1): padded to whole
// 16-byte blocks (n bytes of value n, n = 1..16) and Twofish-enciphered block by block
// with a key derived per message from the method, the transaction id and the shared
// body-key constant (setting "conn.body_key"). Encoders and decoders use only the
// caller's buffers.
#pragma once

#include <stdint.h>

#include "orva/protocol_constants.h"
#include "rpc.pb.h"

// One whole message: total length in host order, then the wire bytes.
struct orva_rpc_msgbuf {
  uint64_t len;
  unsigned char buf[ORVA_RPC_MSG_MAX];
};

// One method body: its length, then at most 1000 bytes.
struct orva_rpc_bodybuf {
  uint64_t len;
  unsigned char buf[ORVA_RPC_BODY_MAX];
};

// Builds a whole message into msg. A code of 0 leaves code and code_msg out. With
// encrypt_flag 1 the body is padded in place (its length grows) and enciphered; a body
// of more than 991 bytes is refused then. False (with a line on stderr) on an overlong
// text, an unknown flag, a body too large or a header that does not fit.
bool orva_rpc_RpcHeader_encode(orva_rpc_msgbuf *msg, const char *version, const char *method, uint32_t rpc_type,
                               uint32_t code, const char *code_msg, orva_rpc_bodybuf *body, uint32_t trans_id,
                               uint32_t encrypt_flag);

// Decodes the header of a received message (msg->len is its total length). Absent
// optional fields read as their defaults. False (with a line on stderr) when it is not a
// header.
bool orva_rpc_RpcHeader_decode(orva_rpc_RpcHeader *hdr, const orva_rpc_msgbuf *msg);

// The next transaction id: drawn from the system's secure random source (the counter
// below when that source fails); never ORVA_TRANS_ID_EXTEND.
uint32_t orva_next_trans_id(void);
// The counter's next id: the first of the process lies in 0..65534 and each later one is
// one more, across all threads (ORVA_TRANS_ID_EXTEND is passed over).
uint32_t orva_counter_trans_id(void);

// The 32 hexadecimal characters (and a zero) that key the body of one message.
void orva_rpc_body_key(const char *method, uint32_t trans_id, char out[33]);

// Results of orva_rpc_body_open.
enum {
  ORVA_BODY_OK = 0,
  ORVA_BODY_BAD_FLAG = -1,    // encrypt_flag neither 0 nor 1
  ORVA_BODY_BAD_LENGTH = -2,  // enciphered body empty or not whole blocks
  ORVA_BODY_BAD_PAD = -3,     // the padding does not check out: the key did not match
  ORVA_BODY_NO_KEY = -4       // the cipher could not be set up
};
// The body of a received header, deciphered and unpadded when flagged, into body.
int orva_rpc_body_open(const orva_rpc_RpcHeader *hdr, orva_rpc_bodybuf *body);

// Big-endian length word of a received message (kind and length).
static inline uint32_t orva_rpc_msg_word(const orva_rpc_msgbuf *msg) {
  const unsigned char *b = msg->buf;
  return ((uint32_t)b[0] << 24) | ((uint32_t)b[1] << 16) | ((uint32_t)b[2] << 8) | b[3];
}

/*
 * Turns one message cut off by the reader into an orva_push_in: it checks the frame, decodes the
 * header, opens the body and, for a pushed message, decodes it, encodes the acknowledgement's body
 * and copies the fields into a record from calloc. Each check that passes raises in->kind one
 * step, so a caller reads how far the message got from kind alone. orva_push_ack_encode then
 * builds the whole acknowledgement from that body and the message's seq.
 */
#include "conn/pushparse.h"

#include <pthread.h>

#include <cstdlib>
#include <cstring>

#include "orva/protocol_constants.h"
#include "runtime/log.h"
#include "runtime/sockets.h"

namespace {

unsigned long tid() { return static_cast<unsigned long>(pthread_self()); }

// Copies the decoded request into the record; fields whose has_ flag is clear keep calloc's zeros.
void fill_record(orva_push_record *r, const PushMsgAdv_RpcRequest &req) {
  auto text = [](char *dst, size_t size, const char *src) {
    // Copies at most size - 1 bytes, so a source that fills its array without a terminating zero
    // still ends in one.
    size_t n = strnlen(src, size - 1);
    std::memcpy(dst, src, n);
    dst[n] = 0;
  };
  const PushMsg &m = req.msg;
  text(r->adv_arg2, sizeof r->adv_arg2, req.adv_arg2);
  r->arg1 = m.pm_arg1;
  if (m.has_pm_arg2) r->arg2 = m.pm_arg2;
  text(r->arg3, sizeof r->arg3, m.pm_arg3);
  r->arg4 = m.pm_arg4;
  text(r->arg5, sizeof r->arg5, m.pm_arg5);
  r->arg7 = m.pm_arg7;
  r->arg8 = m.pm_arg8;
  if (m.has_pm_arg9) text(r->arg9, sizeof r->arg9, m.pm_arg9);
  if (m.has_pm_arg11) text(r->arg11, sizeof r->arg11, m.pm_arg11);
  r->arg12 = m.pm_arg12;
  if (m.has_pm_arg13) {
    r->arg13 = m.pm_arg13;
    r->arg14 = m.pm_arg14;
  }
  if (m.has_pm_arg15) r->arg15 = m.pm_arg15;
  if (m.has_pm_arg16) text(r->arg16, sizeof r->arg16, m.pm_arg16);
  text(r->push_id, sizeof r->push_id, m.push_id);
}

}  // namespace

// log name: th_push_parse
void orva_push_parse_msg(const unsigned char *data, uint32_t len, orva_push_in *in) {
  // Reset first, so every early return leaves a well-defined DROPPED result with no record and an
  // empty acknowledgement.
  in->kind = ORVA_PUSH_IN_DROPPED;
  in->open = 0;
  in->rec = nullptr;
  in->ack_body.len = 0;
  // The byte just after the length word must be zero, and len may not exceed the buffer copied
  // into below (ORVA_PUSH_MSG_MAX bytes).
  if (len < static_cast<uint32_t>(ORVA_PUSH_FRAME_EXTRA) || data[ORVA_LENWORD_SIZE] != 0 || len > ORVA_PUSH_MSG_MAX)
    return;
  orva_push_msgbuf m;
  std::memcpy(m.buf, data, len);
  m.len = len;
  orva_rpc_v2_RpcHeader &h = in->hdr;
  if (!orva_rpc_v2_RpcHeader_decode(&h, &m)) {
    dbg("th_push_parse:[%lu] orva_rpc_v2_RpcHeader_decode failed\n", tid());
    return;
  }
  // From here on, hdr holds a decoded header.
  in->kind = ORVA_PUSH_IN_REFUSED;
  const char *name = orvarpcv2_cmd2method(h.cmd);
  dbg("th_push_parse:[%lu] %s rpc_type[%u] ver[%u] seq[%u]\n", tid(), name ? name : "?", h.rpc_type, h.ver, h.seq);
  if (h.has_code && h.code != 0) {
    dbg("th_push_parse:[%lu] code:%u\n", tid(), h.code);
    return;
  }
  // open keeps the opener's result: -1 for an unknown flag, -2 for a key that did not match.
  in->kind = ORVA_PUSH_IN_SEALED;
  in->open = orva_rpc_v2_body_open(&h, &in->body);
  if (in->open == -1) {
    dbg("th_push_parse:[%lu] unkown encrypt_flag:%d\n", tid(), static_cast<int>(h.encrypt_flag));
    return;
  }
  if (in->open != 0) {
    dbg("th_push_parse:[%lu] OrvaDecrypt ConnHb key is not matched\n", tid());
    return;
  }
  in->kind = ORVA_PUSH_IN_OTHER;
  if (h.cmd == ORVA_PUSH_CMD_CONNHB && h.rpc_type == ORVA_RPC_RESPONSE) {
    ConnHb_RpcResponse rsp;
    if (ConnHb_RpcResponse_decode(&rsp, &in->body)) in->kind = ORVA_PUSH_IN_HB_ANSWER;
    return;
  }
  // Anything other than a PushMsgAdv request stays OTHER.
  if (h.cmd != ORVA_PUSH_CMD_PUSHMSGADV || h.rpc_type != ORVA_RPC_REQUEST) return;
  PushMsgAdv_RpcRequest req;
  if (!PushMsgAdv_RpcRequest_decode(&req, &in->body)) {
    dbg("th_push_parse:[%lu] PushMsgAdv_RpcRequest_decode failed\n", tid());
    return;
  }
  in->kind = ORVA_PUSH_IN_MESSAGE;
  std::memset(&in->ack_body, 0, sizeof in->ack_body);
  if (!PushMsgAdv_RpcResponse_encode(&in->ack_body, req.msg.push_id)) {
    dbg("th_push_parse:[%lu] PushMsgAdv_RpcResponse_encode failed\n", tid());
    // The acknowledgement's body is left empty when encoding fails; the message is still a
    // MESSAGE.
    std::memset(&in->ack_body, 0, sizeof in->ack_body);
  }
  // rec stays NULL when calloc fails, while kind is already MESSAGE and ack_body already holds the
  // acknowledgement.
  in->rec = static_cast<orva_push_record *>(std::calloc(1, sizeof(orva_push_record)));
  if (!in->rec) {
    dbg("th_push_parse:[%lu] calloc push record failed\n", tid());
    return;
  }
  fill_record(in->rec, req);
}

// Code 0 with encrypt_flag 1, so ack_body is padded and enciphered in place and must not be reused
// afterwards.
bool orva_push_ack_encode(orva_push_msgbuf *ack, orva_push_bodybuf *ack_body, uint32_t seq) {
  std::memset(ack, 0, sizeof *ack);
  return orva_rpc_v2_RpcHeader_encode(ack, ORVA_PUSH_VER, ORVA_PUSH_CMD_PUSHMSGADV, ORVA_RPC_RESPONSE, 0, "", ack_body,
                                      seq, 1);
}

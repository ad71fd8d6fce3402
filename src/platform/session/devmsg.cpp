/*
 * Encodes and decodes device RPC bodies with nanopb. Each per-message function fills a
 * zero-initialised record and passes it, with the message's field descriptor and capacity
 * constant, to devmsg_encode; a decode hands the received body to devmsg_decode. The functions
 * before the device-halves mark serve the client side, which sends requests and reads responses;
 * the ones after serve the device side, which reads requests and sends responses. A failure prints
 * one stderr line naming the method and whether it was a request or a response.
 */
#include "session/devmsg.h"

#include <sys/types.h>

#include <cstdio>
#include <cstring>

#include <pb_decode.h>
#include <pb_encode.h>

namespace orva::session {

// Each capacity must reach the largest encoded size nanopb gives its message, so a fully filled
// record always fits the bound handed to the output stream.
static_assert(kCapChannelRequest >= orva_dev_ChannelRequest_size, "capacity");
static_assert(kCapStartVideoRequest >= orva_dev_StartVideoRequest_size, "capacity");
static_assert(kCapVideoStateResponse >= orva_dev_VideoStateResponse_size, "capacity");
static_assert(kCapStartTalkbackResponse >= orva_dev_StartTalkbackResponse_size, "capacity");
static_assert(kCapSetChanRequest >= orva_dev_SetChanRequest_size, "capacity");
static_assert(kCapSetVideoRequest >= orva_dev_SetVideoRequest_size, "capacity");
static_assert(kCapPtzCtrlRequest >= orva_dev_PtzCtrlRequest_size, "capacity");
static_assert(kCapDevEucHbRequest >= orva_dev_DevEucHbRequest_size, "capacity");
static_assert(kCapDevEucHbResponse >= orva_dev_DevEucHbResponse_size, "capacity");

bool devmsg_encode(const pb_msgdesc_t *fields, const void *rec, size_t cap, Body *body, const char *method,
                   bool response) {
  // The capacity is clamped to the body's own buffer, so the stream can never write past it.
  if (cap > sizeof body->buf) cap = sizeof body->buf;
  pb_ostream_t os = pb_ostream_from_buffer(body->buf, cap);
  if (!pb_encode(&os, fields, rec)) {
    std::fprintf(stderr, "Encode %s %s failed: %s\n", method, response ? "RpcResponse" : "RpcRequest",
                 PB_GET_ERROR(&os));
    // A failed encode leaves the body empty, never holding a half-written message.
    body->len = 0;
    return false;
  }
  body->len = os.bytes_written;
  return true;
}

bool devmsg_decode(const pb_msgdesc_t *fields, void *rec, const uint8_t *data, size_t len, const char *method,
                   bool response) {
  // The input stream reads at most len bytes from data.
  pb_istream_t is = pb_istream_from_buffer(data, len);
  if (!pb_decode(&is, fields, rec)) {
    std::fprintf(stderr, "Decode %s %s failed: %s\n", method, response ? "RpcResponse" : "RpcRequest",
                 PB_GET_ERROR(&is));
    return false;
  }
  return true;
}

bool ChannelRequest_encode(Body *body, const char *method, uint32_t ch_no) {
  // Starting from init_zero leaves every field the function does not set at its default.
  orva_dev_ChannelRequest r = orva_dev_ChannelRequest_init_zero;
  r.ch_no = ch_no;
  return devmsg_encode(orva_dev_ChannelRequest_fields, &r, kCapChannelRequest, body, method, false);
}

bool StartVideo_RpcRequest_encode(Body *body, uint32_t ch_no, uint32_t client_type, uint32_t vquality, uint32_t vstrm) {
  orva_dev_StartVideoRequest r = orva_dev_StartVideoRequest_init_zero;
  r.ch_no = ch_no;
  r.client_type = client_type;
  r.vquality = vquality;
  r.vstrm = vstrm;
  return devmsg_encode(orva_dev_StartVideoRequest_fields, &r, kCapStartVideoRequest, body, "StartVideo", false);
}

bool StartVideo_RpcResponse_decode(orva_dev_VideoStateResponse *rsp, const Body &body) {
  return devmsg_decode(orva_dev_VideoStateResponse_fields, rsp, body, "StartVideo", true);
}

bool StartTalkback_RpcResponse_decode(orva_dev_StartTalkbackResponse *rsp, const Body &body) {
  return devmsg_decode(orva_dev_StartTalkbackResponse_fields, rsp, body, "StartTalkback", true);
}

bool SetChan_RpcRequest_encode(Body *body, uint32_t ch_no, size_t count, const int32_t *chans) {
  orva_dev_SetChanRequest r = orva_dev_SetChanRequest_init_zero;
  // max is the element count of the record's array. With a larger count only the first max
  // channels are sent, after one stderr line.
  const size_t max = sizeof r.chans / sizeof r.chans[0];
  r.ch_no = ch_no;
  if (count > max) {
    std::fprintf(stderr, "chansCount[%zd] > 33, only first 33 chans can encoding\n", static_cast<ssize_t>(count));
    count = max;
  }
  // A nonzero count with no array fails before anything is encoded and leaves the body untouched;
  // a zero count encodes an empty list.
  if (count && !chans) return false;
  // Each int32 is stored as uint32, so -1 goes out as 0xFFFFFFFF.
  for (size_t i = 0; i < count; ++i) r.chans[i] = uint32_t(chans[i]);
  r.chans_count = pb_size_t(count);
  return devmsg_encode(orva_dev_SetChanRequest_fields, &r, kCapSetChanRequest, body, "SetChan", false);
}

bool SetVideo_RpcRequest_encode(Body *body, uint32_t ch_no, uint32_t vquality) {
  orva_dev_SetVideoRequest r = orva_dev_SetVideoRequest_init_zero;
  r.ch_no = ch_no;
  r.vquality = vquality;
  return devmsg_encode(orva_dev_SetVideoRequest_fields, &r, kCapSetVideoRequest, body, "SetVideo", false);
}

bool SetVideo_RpcResponse_decode(orva_dev_VideoStateResponse *rsp, const Body &body) {
  return devmsg_decode(orva_dev_VideoStateResponse_fields, rsp, body, "SetVideo", true);
}

bool PtzCtrl_RpcRequest_encode(Body *body, uint32_t ch_no, uint32_t ptz_cmd, uint32_t value6, uint32_t value7) {
  orva_dev_PtzCtrlRequest r = orva_dev_PtzCtrlRequest_init_zero;
  r.ch_no = ch_no;
  r.ptz_cmd = ptz_cmd;
  r.tag6 = value6;
  r.tag7 = value7;
  return devmsg_encode(orva_dev_PtzCtrlRequest_fields, &r, kCapPtzCtrlRequest, body, "PtzCtrl", false);
}

bool DevEucHb_RpcRequest_encode(Body *body, int64_t hb_time, uint32_t conn_type) {
  orva_dev_DevEucHbRequest r = orva_dev_DevEucHbRequest_init_zero;
  r.hb_time = hb_time;
  // The presence flag is set, so conn_type is sent even when it is 0.
  r.has_conn_type = true;
  r.conn_type = conn_type;
  return devmsg_encode(orva_dev_DevEucHbRequest_fields, &r, kCapDevEucHbRequest, body, "DevEucHb", false);
}

bool DevEucHb_RpcResponse_decode(orva_dev_DevEucHbResponse *rsp, const Body &body) {
  return devmsg_decode(orva_dev_DevEucHbResponse_fields, rsp, body, "DevEucHb", true);
}

// ---- device halves ----

bool ChannelRequest_decode(orva_dev_ChannelRequest *req, const Body &body, const char *method) {
  // The method name comes from the caller because several methods share the ChannelRequest layout.
  return devmsg_decode(orva_dev_ChannelRequest_fields, req, body, method, false);
}

bool StartVideo_RpcRequest_decode(orva_dev_StartVideoRequest *req, const Body &body) {
  return devmsg_decode(orva_dev_StartVideoRequest_fields, req, body, "StartVideo", false);
}

// StartVideo and SetVideo answer with the same VideoStateResponse and differ only in the method
// name used in the log line.
static bool value_response(Body *body, uint32_t value, const char *method) {
  orva_dev_VideoStateResponse r = orva_dev_VideoStateResponse_init_zero;
  // The presence flag makes tag1 go out even when the value is 0.
  r.has_tag1 = true;
  r.tag1 = value;
  return devmsg_encode(orva_dev_VideoStateResponse_fields, &r, kCapVideoStateResponse, body, method, true);
}

bool StartVideo_RpcResponse_encode(Body *body, uint32_t value) { return value_response(body, value, "StartVideo"); }
bool SetVideo_RpcResponse_encode(Body *body, uint32_t value) { return value_response(body, value, "SetVideo"); }

bool StartTalkback_RpcResponse_encode(Body *body, uint32_t value) {
  orva_dev_StartTalkbackResponse r = orva_dev_StartTalkbackResponse_init_zero;
  r.tag1 = value;
  return devmsg_encode(orva_dev_StartTalkbackResponse_fields, &r, kCapStartTalkbackResponse, body, "StartTalkback",
                       true);
}

bool SetChan_RpcRequest_decode(orva_dev_SetChanRequest *req, const Body &body) {
  return devmsg_decode(orva_dev_SetChanRequest_fields, req, body, "SetChan", false);
}

bool SetVideo_RpcRequest_decode(orva_dev_SetVideoRequest *req, const Body &body) {
  return devmsg_decode(orva_dev_SetVideoRequest_fields, req, body, "SetVideo", false);
}

bool PtzCtrl_RpcRequest_decode(orva_dev_PtzCtrlRequest *req, const Body &body) {
  return devmsg_decode(orva_dev_PtzCtrlRequest_fields, req, body, "PtzCtrl", false);
}

bool DevEucHb_RpcRequest_decode(orva_dev_DevEucHbRequest *req, const Body &body) {
  return devmsg_decode(orva_dev_DevEucHbRequest_fields, req, body, "DevEucHb", false);
}

bool DevEucHb_RpcResponse_encode(Body *body, int64_t hb_time, uint32_t value2, uint32_t value3) {
  orva_dev_DevEucHbResponse r = orva_dev_DevEucHbResponse_init_zero;
  r.hb_time = hb_time;
  // Both optional values are flagged present, so they are sent even when zero.
  r.has_hb_value2 = true;
  r.hb_value2 = value2;
  r.has_hb_value3 = true;
  r.hb_value3 = value3;
  return devmsg_encode(orva_dev_DevEucHbResponse_fields, &r, kCapDevEucHbResponse, body, "DevEucHb", true);
}

}  // namespace orva::session

// Codecs of the device command messages (the bodies of the RPC header of a device
// session), on the nanopb tables of device_cmd.proto. Each encoder writes at most its
// message's largest encoding; failures print one line on stderr and return false, the
// calling command logs its own line.
#pragma once
#include <cstddef>
#include <cstdint>

#include <pb.h>

#include "device_cmd.pb.h"
#include "orva/conn/rpc.h"

namespace orva::session {

// A method body: its length and at most 1000 bytes.
using Body = orva_rpc_bodybuf;

// Output capacities of the encoders (the largest encoding of each message).
enum : size_t {
  kCapChannelRequest = 6,
  kCapStartVideoRequest = 24,
  kCapVideoStateResponse = 6,
  kCapStartTalkbackResponse = 6,
  kCapSetChanRequest = 204,
  kCapSetVideoRequest = 12,
  kCapPtzCtrlRequest = 24,
  kCapDevEucHbRequest = 17,
  kCapDevEucHbResponse = 23,
};

// Generic halves: encode rec (fields) into body within cap, or decode body into rec after
// resetting it to the message's defaults. method and response only name the message in
// the failure line ("Encode StartVideo RpcRequest failed: ...").
bool devmsg_encode(const pb_msgdesc_t *fields, const void *rec, size_t cap, Body *body,
                   const char *method, bool response);
bool devmsg_decode(const pb_msgdesc_t *fields, void *rec, const uint8_t *data, size_t len,
                   const char *method, bool response);
inline bool devmsg_decode(const pb_msgdesc_t *fields, void *rec, const Body &body, const char *method,
                          bool response) {
  return devmsg_decode(fields, rec, body.buf, size_t(body.len), method, response);
}

// ---- client halves ----
// Requests that carry only the channel (StopVideo, StartAudio, GetScreen, ...).
bool ChannelRequest_encode(Body *body, const char *method, uint32_t ch_no);
bool StartVideo_RpcRequest_encode(Body *body, uint32_t ch_no, uint32_t client_type, uint32_t vquality,
                                  uint32_t vstrm);
bool StartVideo_RpcResponse_decode(orva_dev_VideoStateResponse *rsp, const Body &body);
bool StartTalkback_RpcResponse_decode(orva_dev_StartTalkbackResponse *rsp, const Body &body);
// More than 33 channels: the first 33 are encoded after a line on stderr.
bool SetChan_RpcRequest_encode(Body *body, uint32_t ch_no, size_t count, const int32_t *chans);
bool SetVideo_RpcRequest_encode(Body *body, uint32_t ch_no, uint32_t vquality);
bool SetVideo_RpcResponse_decode(orva_dev_VideoStateResponse *rsp, const Body &body);
bool PtzCtrl_RpcRequest_encode(Body *body, uint32_t ch_no, uint32_t ptz_cmd, uint32_t value6,
                               uint32_t value7);
bool DevEucHb_RpcRequest_encode(Body *body, int64_t hb_time, uint32_t conn_type);
bool DevEucHb_RpcResponse_decode(orva_dev_DevEucHbResponse *rsp, const Body &body);

// ---- device halves ----
bool ChannelRequest_decode(orva_dev_ChannelRequest *req, const Body &body, const char *method);
bool StartVideo_RpcRequest_decode(orva_dev_StartVideoRequest *req, const Body &body);
bool StartVideo_RpcResponse_encode(Body *body, uint32_t value);
bool StartTalkback_RpcResponse_encode(Body *body, uint32_t value);
bool SetChan_RpcRequest_decode(orva_dev_SetChanRequest *req, const Body &body);
bool SetVideo_RpcRequest_decode(orva_dev_SetVideoRequest *req, const Body &body);
bool SetVideo_RpcResponse_encode(Body *body, uint32_t value);
bool PtzCtrl_RpcRequest_decode(orva_dev_PtzCtrlRequest *req, const Body &body);
bool DevEucHb_RpcRequest_decode(orva_dev_DevEucHbRequest *req, const Body &body);
bool DevEucHb_RpcResponse_encode(Body *body, int64_t hb_time, uint32_t value2, uint32_t value3);

}  // namespace orva::session

// Codecs of the device command messages (the bodies of the RPC header of a device
// session), on the nanopb tables of device_cmd.proto. Each encoder writes at most its
// message's largest encoding; failures print one line on stderr and return false, the
// calling command logs its own line.
#pragma once
#include <cstddef>
#include <cstdint>

#include <pb.h>

#include "conn/rpc.h"
#include "device_cmd.pb.h"
#include "orva/video.h"

namespace orva::session {

// A method body: its length and at most 1000 bytes.
using Body = orva_rpc_bodybuf;
// The on-screen display message that the SetOsd request and the GetOsd answer carry.
using orva_osd_info = orva_dev_OsdInfo;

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
bool devmsg_encode(const pb_msgdesc_t *fields, const void *rec, size_t cap, Body *body, const char *method,
                   bool response);
bool devmsg_decode(const pb_msgdesc_t *fields, void *rec, const uint8_t *data, size_t len, const char *method,
                   bool response);
inline bool devmsg_decode(const pb_msgdesc_t *fields, void *rec, const Body &body, const char *method, bool response) {
  return devmsg_decode(fields, rec, body.buf, size_t(body.len), method, response);
}

// ---- client halves ----
// Requests that carry only the channel (StopVideo, StartAudio, GetScreen, ...).
bool ChannelRequest_encode(Body *body, const char *method, uint32_t ch_no);
bool StartVideo_RpcRequest_encode(Body *body, uint32_t ch_no, uint32_t client_type, uint32_t vquality, uint32_t vstrm);
bool StartVideo_RpcResponse_decode(orva_dev_VideoStateResponse *rsp, const Body &body);
bool StartTalkback_RpcResponse_decode(orva_dev_StartTalkbackResponse *rsp, const Body &body);
// More than 33 channels: the first 33 are encoded after a line on stderr.
bool SetChan_RpcRequest_encode(Body *body, uint32_t ch_no, size_t count, const int32_t *chans);
bool SetVideo_RpcRequest_encode(Body *body, uint32_t ch_no, uint32_t vquality);
bool SetVideo_RpcResponse_decode(orva_dev_VideoStateResponse *rsp, const Body &body);
bool PtzCtrl_RpcRequest_encode(Body *body, uint32_t ch_no, uint32_t ptz_cmd, uint32_t value6, uint32_t value7);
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

// ---- every other method (settings, records, plans, on-screen display) ----
// Requests that carry only the channel, by method: <Method>_RpcRequest_encode and, for the
// device, <Method>_RpcRequest_decode.
// Laid out by hand: clang-format 14 lays a list of macro calls out differently each pass.
// clang-format off
#define ORVA_DEVMSG_CHANNEL_METHODS(X)                                                          \
  X(DevDef) X(DevReboot) X(GetScreen) X(SdcFormat) X(StartAudio) X(StopAudio) X(StopVideo)      \
  X(StopTalkback) X(RecStop) X(StartTalkback) X(GetAlarm) X(GetBaseinfo) X(GetColor) X(GetFlip) \
  X(GetFunlist) X(GetNetinfo) X(GetPowerfreq) X(GetTime) X(GetWifiAp) X(GetWifi) X(RecPlanGet)  \
  X(GetOsd)
// clang-format on
#define ORVA_DEVMSG_DECLARE_CHANNEL(m)                    \
  bool m##_RpcRequest_encode(Body *body, uint32_t ch_no); \
  bool m##_RpcRequest_decode(orva_dev_ChannelRequest *req, const Body &body);
ORVA_DEVMSG_CHANNEL_METHODS(ORVA_DEVMSG_DECLARE_CHANNEL)
#undef ORVA_DEVMSG_DECLARE_CHANNEL

// Texts longer than their field are refused with the field's line on stderr, never cut.
bool SetWifi_RpcRequest_encode(Body *body, uint32_t ch_no, const char *essid, const char *auth_key, uint32_t enc_type);
bool SetWifi_RpcRequest_decode(orva_dev_SetWifiRequest *req, const Body &body);
bool SetWifiAp_RpcRequest_encode(Body *body, uint32_t ch_no, uint32_t tag2, const char *ipaddr, const char *netmask,
                                 const char *gateway, const char *dns_name1, const char *dns_name2, const char *essid,
                                 const char *auth_key, uint32_t enc_type);
bool SetWifiAp_RpcRequest_decode(orva_dev_SetWifiApRequest *req, const Body &body);
struct WifiApEntry {
  const char *essid;
  uint32_t enc_type;
  uint32_t quality;
};
// More than 20 networks: the first 20 are encoded; a name of 33 characters or more leaves
// its entry empty (still counted).
bool GetWifiAp_RpcResponse_encode(Body *body, uint32_t tag1, size_t count, const WifiApEntry *list);
bool GetWifiAp_RpcResponse_decode(orva_dev_GetWifiApResponse *rsp, const Body &body);
bool GetWifi_RpcResponse_encode(Body *body, const char *essid, const char *auth_key, uint32_t enc_type);
bool GetWifi_RpcResponse_decode(orva_dev_GetWifiResponse *rsp, const Body &body);

bool SetAlarm_RpcRequest_encode(Body *body, uint32_t ch_no, uint32_t motion_level, uint32_t sound_level, uint32_t tag5,
                                uint32_t tag7, uint32_t tag9, uint32_t tag11);
bool SetAlarm_RpcRequest_decode(orva_dev_SetAlarmRequest *req, const Body &body);
bool GetAlarm_RpcResponse_encode(Body *body, uint32_t motion_level, uint32_t sound_level, uint32_t tag5, uint32_t tag7,
                                 uint32_t tag9, uint32_t tag11);
bool GetAlarm_RpcResponse_decode(orva_dev_GetAlarmResponse *rsp, const Body &body);
bool SetColor_RpcRequest_encode(Body *body, uint32_t ch_no, const uint32_t colors[5]);
bool SetColor_RpcRequest_decode(orva_dev_SetColorRequest *req, const Body &body);
bool GetColor_RpcResponse_encode(Body *body, const uint32_t colors[4]);
bool GetColor_RpcResponse_decode(orva_dev_GetColorResponse *rsp, const Body &body);
bool SetFlip_RpcRequest_encode(Body *body, uint32_t ch_no, uint32_t flip);
bool SetFlip_RpcRequest_decode(orva_dev_SetFlipRequest *req, const Body &body);
bool GetFlip_RpcResponse_encode(Body *body, uint32_t flip);
bool GetFlip_RpcResponse_decode(orva_dev_GetFlipResponse *rsp, const Body &body);
bool SetNetinfo_RpcRequest_encode(Body *body, uint32_t ch_no, uint32_t ip_type, const char *ipaddr, const char *netmask,
                                  const char *gateway, uint32_t dns_type, const char *dns_name1, const char *dns_name2,
                                  uint32_t port);
bool SetNetinfo_RpcRequest_decode(orva_dev_SetNetinfoRequest *req, const Body &body);
bool GetNetinfo_RpcResponse_encode(Body *body, uint32_t ip_type, const char *ipaddr, const char *netmask,
                                   const char *gateway, uint32_t dns_type, const char *dns_name1, const char *dns_name2,
                                   uint32_t port);
bool GetNetinfo_RpcResponse_decode(orva_dev_GetNetinfoResponse *rsp, const Body &body);
bool SetPowerfreq_RpcRequest_encode(Body *body, uint32_t ch_no, uint32_t freq);
bool SetPowerfreq_RpcRequest_decode(orva_dev_SetPowerfreqRequest *req, const Body &body);
bool GetPowerfreq_RpcResponse_encode(Body *body, uint32_t freq);
bool GetPowerfreq_RpcResponse_decode(orva_dev_GetPowerfreqResponse *rsp, const Body &body);
// NTP servers may be null (left out).
bool SetTime_RpcRequest_encode(Body *body, uint32_t ch_no, int64_t time, const char *time_zone, const char *ntp1,
                               const char *ntp2);
bool SetTime_RpcRequest_decode(orva_dev_SetTimeRequest *req, const Body &body);
bool GetTime_RpcResponse_encode(Body *body, int64_t time, const char *time_zone, const char *ntp1, const char *ntp2);
bool GetTime_RpcResponse_decode(orva_dev_GetTimeResponse *rsp, const Body &body);
// The tag-13 value is sent only when it is not 0.
bool GetBaseinfo_RpcResponse_encode(Body *body, const char *orva_id, const char *api_ver, const char *sn,
                                    const char *device_name, const char *rom_ver, uint32_t tag11, uint32_t tag13,
                                    uint64_t sdc_size, uint64_t sdc_free);
bool GetBaseinfo_RpcResponse_decode(orva_dev_GetBaseinfoResponse *rsp, const Body &body);
// More than 160 numbers: the first 160 are encoded.
bool GetFunlist_RpcResponse_encode(Body *body, size_t count, const uint32_t *methods);
bool GetFunlist_RpcResponse_decode(orva_dev_GetFunlistResponse *rsp, const Body &body);
// More than 20 names, or a name of 20 characters or more, is refused.
bool RunMethod_RpcRequest_encode(Body *body, uint32_t ch_no, size_t count, const char *const *methods);
bool RunMethod_RpcRequest_decode(orva_dev_RunMethodRequest *req, const Body &body);

bool RecList_RpcRequest_encode(Body *body, uint32_t ch_no, uint32_t tag7, uint32_t get_num, int64_t start_time);
bool RecList_RpcRequest_decode(orva_dev_RecListRequest *req, const Body &body);
struct RecSegmentIn {
  int64_t start_time;
  uint32_t length;
  uint32_t record_type;
};
// More than 35 segments: the first 35 are encoded.
bool RecList_RpcResponse_encode(Body *body, size_t count, const RecSegmentIn *segments);
bool RecList_RpcResponse_decode(orva_dev_RecListResponse *rsp, const Body &body);
bool RecPlay_RpcRequest_encode(Body *body, uint32_t ch_no, int64_t start_time);
bool RecPlay_RpcRequest_decode(orva_dev_RecPlayRequest *req, const Body &body);
bool RecAction_RpcRequest_encode(Body *body, uint32_t ch_no, uint32_t action);
bool RecAction_RpcRequest_decode(orva_dev_RecValueRequest *req, const Body &body);
bool RecSetrate_RpcRequest_encode(Body *body, uint32_t ch_no, uint32_t rate);
bool RecSetrate_RpcRequest_decode(orva_dev_RecValueRequest *req, const Body &body);
// More than 7 weekdays is refused.
bool RecPlanSet_RpcRequest_encode(Body *body, uint32_t ch_no, uint32_t rec_plan_no, size_t week_count,
                                  const int32_t *week, const char *start_time, const char *end_time, uint32_t status);
bool RecPlanSet_RpcRequest_decode(orva_dev_RecPlanSetRequest *req, const Body &body);
struct RecPlanIn {
  uint32_t rec_plan_no;
  size_t week_count;
  const uint32_t *week;
  const char *start_time;
  const char *end_time;
  uint32_t status;
};
// More than 3 plans: the first 3 are encoded. With at most 3, a plan of more than 7
// weekdays is left empty (still counted).
bool RecPlanGet_RpcResponse_encode(Body *body, size_t count, const RecPlanIn *plans);
bool RecPlanGet_RpcResponse_decode(orva_dev_RecPlanGetResponse *rsp, const Body &body);

// The on-screen display: each part's values are checked and sent only when its switch is 1.
bool SetOsd_RpcRequest_encode(Body *body, uint32_t ch_no, const orva_getosd_rsp *osd);
bool SetOsd_RpcRequest_decode(orva_dev_SetOsdRequest *req, const Body &body);
bool GetOsd_RpcResponse_encode(Body *body, const orva_getosd_rsp *osd);
bool GetOsd_RpcResponse_decode(orva_dev_GetOsdResponse *rsp, const Body &body);

}  // namespace orva::session

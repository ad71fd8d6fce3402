// Codecs of the recorder, channel-name, flight and smart-home messages, both halves, on
// the nanopb tables of nvr_cmd.proto, iot_cmd.proto and smarthome_cmd.proto. Conventions
// as in devmsg.h: failures print one line on stderr and return false.
#pragma once
#include <cstddef>
#include <cstdint>

#include "iot_cmd.pb.h"
#include "nvr_cmd.pb.h"
#include "session/devmsg.h"
#include "smarthome_cmd.pb.h"

namespace orva::session {

// ---- recorders ----
// Channel lists of more than 128 numbers are cut to the first 128 after a line on stderr.
bool NvrListDevs_RpcRequest_encode(Body *body, uint32_t ch_no);
bool NvrListDevs_RpcRequest_decode(orva_dev_ChannelRequest *req, const Body &body);
bool NvrListDevs_RpcResponse_encode(Body *body, size_t count, const uint32_t *chans);
bool NvrListDevs_RpcResponse_decode(orva_dev_NvrChannelList *rsp, const Body &body);
bool NvrAddDevs_RpcRequest_encode(Body *body, size_t count, const uint32_t *chans);
bool NvrAddDevs_RpcRequest_decode(orva_dev_NvrChannelList *req, const Body &body);
bool NvrAddDevs_RpcResponse_encode(Body *body, size_t count, const uint32_t *chans);
bool NvrAddDevs_RpcResponse_decode(orva_dev_NvrChannelList *rsp, const Body &body);
bool NvrDelDevs_RpcRequest_encode(Body *body, size_t count, const uint32_t *chans);
bool NvrDelDevs_RpcRequest_decode(orva_dev_NvrChannelList *req, const Body &body);
bool NvrDelDevs_RpcResponse_encode(Body *body, size_t count, const uint32_t *chans);
bool NvrDelDevs_RpcResponse_decode(orva_dev_NvrChannelList *rsp, const Body &body);
bool NvrGetDevInfo_RpcRequest_encode(Body *body, uint32_t ch_no);
bool NvrGetDevInfo_RpcRequest_decode(orva_dev_ChannelRequest *req, const Body &body);
// tag7 is sent only when it is 0 or 1.
bool NvrGetDevInfo_RpcResponse_encode(Body *body, uint32_t ch_no, const char *device_id, const char *alias,
                                      const char *username, const char *userpass, uint32_t tag6, uint32_t tag7);
bool NvrGetDevInfo_RpcResponse_decode(orva_dev_NvrGetDevInfoResponse *rsp, const Body &body);
// Null texts are left out; tag5 is sent only when it is 0 or 1.
bool NvrSetDevInfo_RpcRequest_encode(Body *body, uint32_t ch_no, const char *alias, const char *username,
                                     const char *userpass, uint32_t tag5);
bool NvrSetDevInfo_RpcRequest_decode(orva_dev_NvrSetDevInfoRequest *req, const Body &body);
bool NvrDevAuthInfo_RpcRequest_encode(Body *body, uint32_t ch_no);
bool NvrDevAuthInfo_RpcRequest_decode(orva_dev_ChannelRequest *req, const Body &body);
bool NvrDevAuthInfo_RpcResponse_encode(Body *body, const char *device_id, const char *username_encrypted,
                                       const char *userpass_encrypted, const char *ip, uint32_t port);
bool NvrDevAuthInfo_RpcResponse_decode(orva_dev_NvrDevAuthInfoResponse *rsp, const Body &body);

// ---- channel names and flying devices ----
bool SetChanName_RpcRequest_encode(Body *body, uint32_t ch_no, const char *chan_name);
bool SetChanName_RpcRequest_decode(orva_dev_SetChanNameRequest *req, const Body &body);
bool GetChanName_RpcRequest_encode(Body *body, uint32_t ch_no);
bool GetChanName_RpcRequest_decode(orva_dev_ChannelRequest *req, const Body &body);
bool GetChanName_RpcResponse_encode(Body *body, const char *chan_name);
bool GetChanName_RpcResponse_decode(orva_dev_GetChanNameResponse *rsp, const Body &body);
bool FlightCmd_RpcRequest_encode(Body *body, uint32_t ch_no, uint32_t tag3);
bool FlightCmd_RpcRequest_decode(orva_dev_FlightCmdRequest *req, const Body &body);
// Every value is sent, zeros included.
bool FlightControl_RpcRequest_encode(Body *body, uint32_t ch_no, const uint32_t values[7]);
bool FlightControl_RpcRequest_decode(orva_dev_FlightControlRequest *req, const Body &body);
// More than 24 points: the first 24 are encoded after a line on stderr.
bool SetWayPoint_RpcRequest_encode(Body *body, uint32_t ch_no, size_t count, const orva_waypoint *points);
bool SetWayPoint_RpcRequest_decode(orva_dev_SetWayPointRequest *req, const Body &body);
bool GetWayPoint_RpcRequest_encode(Body *body, uint32_t ch_no, uint32_t tag2);
bool GetWayPoint_RpcRequest_decode(orva_dev_GetWayPointRequest *req, const Body &body);
bool GetWayPoint_RpcResponse_encode(Body *body, size_t count, const orva_waypoint *points, uint32_t tag5);
bool GetWayPoint_RpcResponse_decode(orva_dev_GetWayPointResponse *rsp, const Body &body);
bool FlightStatus_RpcRequest_encode(Body *body, uint32_t ch_no);
bool FlightStatus_RpcRequest_decode(orva_dev_ChannelRequest *req, const Body &body);
// The fifteen values in field order.
bool FlightStatus_RpcResponse_encode(Body *body, const orva_flightstatus_rsp &status);
bool FlightStatus_RpcResponse_decode(orva_dev_FlightStatusResponse *rsp, const Body &body);

// ---- smart-home hubs ("_v1" codecs; lines begin "Encode_v1" or "Decode_v1") ----
// Sensor ids and names over 48 characters and event arguments over 511 are refused.
bool MakePair_v1_RpcRequest_encode(Body *body, const char *sensor_id);
bool MakePair_v1_RpcRequest_decode(orva_dev_SensorIdRequest *req, const Body &body);
bool DelPair_RpcRequest_encode_v1(Body *body, const char *sensor_id);
bool DelPair_RpcRequest_decode_v1(orva_dev_SensorIdRequest *req, const Body &body);
bool SetSensorName_RpcRequest_encode_v1(Body *body, const char *sensor_id, const char *sensor_name);
bool SetSensorName_RpcRequest_decode_v1(orva_dev_SetSensorNameRequest *req, const Body &body);
bool ListSensor_RpcRequest_encode_v1(Body *body, uint32_t tag1, uint32_t tag2, uint32_t tag3);
bool ListSensor_RpcRequest_decode_v1(orva_dev_ListSensorRequest *req, const Body &body);
// More than 16 ids is refused.
bool ListSensor_RpcResponse_encode_v1(Body *body, const char (*sensor_ids)[49], size_t count, uint32_t tag2);
bool ListSensor_RpcResponse_decode_v1(orva_dev_ListSensorResponse *rsp, const Body &body);
bool GetSensorStatus_RpcRequest_encode_v1(Body *body, const char *sensor_id);
bool GetSensorStatus_RpcRequest_decode_v1(orva_dev_GetSensorStatusRequest *req, const Body &body);
// Null pointers leave their field out; more than 8 switches is refused.
bool GetSensorStatus_RpcResponse_encode_v1(Body *body, const char *sensor_name, uint32_t tag5, const uint32_t *tag6,
                                           const orva_sensor_group10 *g10, const orva_sensor_group11 *g11,
                                           const orva_sensor_group12 *g12, const orva_sensor_group13 *g13,
                                           const orva_sensor_switch *switches, size_t switch_count,
                                           const orva_sensor_group15 *g15);
bool GetSensorStatus_RpcResponse_decode_v1(orva_dev_GetSensorStatusResponse *rsp, const Body &body);
bool SetEvent_RpcRequest_encode_v1(Body *body, const char *sensor_id, uint32_t tag2, uint32_t tag12, uint32_t tag21,
                                   const char *event_arg);
bool SetEvent_RpcRequest_decode_v1(orva_dev_SetEventRequest *req, const Body &body);
bool SetEventLink_RpcRequest_encode_v1(Body *body, uint32_t tag3, const char *sensor_id, uint32_t tag7,
                                       const char *ans_sensor_id, uint32_t tag11, uint32_t tag12,
                                       const char *event_arg);
bool SetEventLink_RpcRequest_decode_v1(orva_dev_SetEventLinkRequest *req, const Body &body);
// More than 160 ids is refused; tag3 null is left out.
bool SetEventLink_RpcResponse_encode_v1(Body *body, uint32_t tag1, const uint32_t *ids, size_t count,
                                        const uint32_t *tag3);
bool SetEventLink_RpcResponse_decode_v1(orva_dev_SetEventLinkResponse *rsp, const Body &body);
bool DelEventLink_RpcRequest_encode_v1(Body *body, uint32_t link_id);
bool DelEventLink_RpcRequest_decode_v1(orva_dev_DelEventLinkRequest *req, const Body &body);
bool GetEventLink_RpcRequest_encode_v1(Body *body, uint32_t link_id);
bool GetEventLink_RpcRequest_decode_v1(orva_dev_GetEventLinkRequest *req, const Body &body);
bool GetEventLink_RpcResponse_encode_v1(Body *body, const char *sensor_id, uint32_t tag7, const char *ans_sensor_id,
                                        uint32_t tag11, uint32_t tag12, const char *event_arg);
bool GetEventLink_RpcResponse_decode_v1(orva_dev_GetEventLinkResponse *rsp, const Body &body);
bool ListEventLink_RpcRequest_encode_v1(Body *body, const char *sensor_id, uint32_t tag2);
bool ListEventLink_RpcRequest_decode_v1(orva_dev_ListEventLinkRequest *req, const Body &body);
// More than 160 ids is refused.
bool ListEventLink_RpcResponse_encode_v1(Body *body, const uint32_t *ids, size_t count);
bool ListEventLink_RpcResponse_decode_v1(orva_dev_ListEventLinkResponse *rsp, const Body &body);

}  // namespace orva::session

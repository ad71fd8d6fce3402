// Codecs of the smart-home messages, both halves. Their lines begin "Encode_v1" and
// "Decode_v1"; over-long texts and lists are refused, never cut.
#include <sys/types.h>

#include <cstdio>
#include <cstring>

#include <pb_decode.h>
#include <pb_encode.h>

#include "session/devmsg_ext.h"

namespace orva::session {
namespace {

// Capacities handed to enc, each checked below against its generated _size constant. kCapLinkId
// serves both the delete and get link requests, whose only field is the link id.
enum : size_t {
  kCapSensorId = 51,
  kCapSetSensorName = 102,
  kCapListSensorReq = 18,
  kCapListSensorRsp = 822,
  kCapGetSensorStatusReq = 51,
  kCapGetSensorStatusRsp = 363,
  kCapSetEvent = 585,
  kCapSetEventLinkReq = 644,
  kCapSetEventLinkRsp = 972,
  kCapLinkId = 6,
  kCapGetEventLinkRsp = 638,
  kCapListEventLinkReq = 57,
  kCapListEventLinkRsp = 960,
};

// A generated _size larger than its capacity stops the build here.
#define ORVA_CAP_CHECK(cap, msg) static_assert(cap >= orva_dev_##msg##_size, #msg " capacity")
ORVA_CAP_CHECK(kCapSensorId, SensorIdRequest);
ORVA_CAP_CHECK(kCapSetSensorName, SetSensorNameRequest);
ORVA_CAP_CHECK(kCapListSensorReq, ListSensorRequest);
ORVA_CAP_CHECK(kCapListSensorRsp, ListSensorResponse);
ORVA_CAP_CHECK(kCapGetSensorStatusReq, GetSensorStatusRequest);
ORVA_CAP_CHECK(kCapGetSensorStatusRsp, GetSensorStatusResponse);
ORVA_CAP_CHECK(kCapSetEvent, SetEventRequest);
ORVA_CAP_CHECK(kCapSetEventLinkReq, SetEventLinkRequest);
ORVA_CAP_CHECK(kCapSetEventLinkRsp, SetEventLinkResponse);
ORVA_CAP_CHECK(kCapLinkId, DelEventLinkRequest);
ORVA_CAP_CHECK(kCapLinkId, GetEventLinkRequest);
ORVA_CAP_CHECK(kCapGetEventLinkRsp, GetEventLinkResponse);
ORVA_CAP_CHECK(kCapListEventLinkReq, ListEventLinkRequest);
ORVA_CAP_CHECK(kCapListEventLinkRsp, ListEventLinkResponse);
#undef ORVA_CAP_CHECK

// Supplies the direction word for the failure lines of enc and dec.
const char *dir(bool response) { return response ? "RpcResponse" : "RpcRequest"; }

// fail_prefix replaces "Encode_v1 <method> <dir>" in the failure line where a message
// spells it otherwise.
bool enc(const pb_msgdesc_t *fields, const void *rec, size_t cap, Body *body, const char *method, bool response,
         const char *fail_prefix = nullptr) {
  // The capacity is clamped to sizeof body->buf so the stream stays inside the body. A message
  // larger than that fails inside pb_encode instead.
  if (cap > sizeof body->buf) cap = sizeof body->buf;
  // nanopb writes straight into body->buf, so nothing is copied afterwards.
  pb_ostream_t os = pb_ostream_from_buffer(body->buf, cap);
  if (!pb_encode(&os, fields, rec)) {
    // Without fail_prefix, the line reads "Encode_v1 <method> <dir> failed: <error>".
    if (fail_prefix)
      std::fprintf(stderr, "%s failed: %s\n", fail_prefix, PB_GET_ERROR(&os));
    else
      std::fprintf(stderr, "Encode_v1 %s %s failed: %s\n", method, dir(response), PB_GET_ERROR(&os));
    // On failure len is set to 0, so the body reports no encoding even if some bytes were written.
    body->len = 0;
    return false;
  }
  // bytes_written is the exact encoded length, at most cap.
  body->len = os.bytes_written;
  return true;
}

// Decodes body.len bytes of body.buf into rec with nanopb. A failure prints "Decode_v1 <method>
// <dir> failed: <error>" and returns false.
bool dec(const pb_msgdesc_t *fields, void *rec, const Body &body, const char *method, bool response) {
  pb_istream_t is = pb_istream_from_buffer(body.buf, size_t(body.len));
  if (!pb_decode(&is, fields, rec)) {
    std::fprintf(stderr, "Decode_v1 %s %s failed: %s\n", method, dir(response), PB_GET_ERROR(&is));
    return false;
  }
  return true;
}

// A text into a field of N bytes (at most N - 1 characters); overflow_fmt: the line that
// names the message and the field, with the text's length.
template <size_t N>
bool text(char (&dst)[N], const char *src, const char *overflow_fmt) {
  // The length is measured only for a non-null text; a null one is refused with 0 in its line.
  const size_t len = src ? std::strlen(src) : 0;
  // N counts the terminator: for a 49-byte field, a 48-character text fits and a 49-character one
  // is refused, printing 49.
  if (!src || len >= N) {
    // overflow_fmt is a printf format with one %zd, which receives the length as ssize_t.
    std::fprintf(stderr, overflow_fmt, static_cast<ssize_t>(len));
    return false;
  }
  // len + 1 copies the terminator as well.
  std::memcpy(dst, src, len + 1);
  return true;
}

template <class T>
void copy_group(bool *has, T *dst, const void *src, size_t size) {
  *has = src != nullptr;
  if (src) std::memcpy(dst, src, size);
}

}  // namespace

// Defines one decoder per message: the record type picks the nanopb field table, and the method
// and direction only shape the failure line written by dec.
#define ORVA_SH_DECODER(name, type, method, response)                  \
  bool name(orva_dev_##type *rec, const Body &body) {                  \
    return dec(orva_dev_##type##_fields, rec, body, method, response); \
  }
// MakePair and DelPair both decode into SensorIdRequest.
ORVA_SH_DECODER(MakePair_v1_RpcRequest_decode, SensorIdRequest, "MakePair", false)
ORVA_SH_DECODER(DelPair_RpcRequest_decode_v1, SensorIdRequest, "DelPair", false)
ORVA_SH_DECODER(SetSensorName_RpcRequest_decode_v1, SetSensorNameRequest, "SetSensorName", false)
ORVA_SH_DECODER(ListSensor_RpcRequest_decode_v1, ListSensorRequest, "ListSensor", false)
ORVA_SH_DECODER(ListSensor_RpcResponse_decode_v1, ListSensorResponse, "ListSensor", true)
ORVA_SH_DECODER(GetSensorStatus_RpcRequest_decode_v1, GetSensorStatusRequest, "GetSensorStatus", false)
ORVA_SH_DECODER(GetSensorStatus_RpcResponse_decode_v1, GetSensorStatusResponse, "GetSensorStatus", true)
ORVA_SH_DECODER(SetEvent_RpcRequest_decode_v1, SetEventRequest, "SetEvent", false)
ORVA_SH_DECODER(SetEventLink_RpcRequest_decode_v1, SetEventLinkRequest, "SetEventLink", false)
ORVA_SH_DECODER(SetEventLink_RpcResponse_decode_v1, SetEventLinkResponse, "SetEventLink", true)
ORVA_SH_DECODER(DelEventLink_RpcRequest_decode_v1, DelEventLinkRequest, "DelEventLink", false)
ORVA_SH_DECODER(GetEventLink_RpcRequest_decode_v1, GetEventLinkRequest, "GetEventLink", false)
ORVA_SH_DECODER(GetEventLink_RpcResponse_decode_v1, GetEventLinkResponse, "GetEventLink", true)
ORVA_SH_DECODER(ListEventLink_RpcRequest_decode_v1, ListEventLinkRequest, "ListEventLink", false)
ORVA_SH_DECODER(ListEventLink_RpcResponse_decode_v1, ListEventLinkResponse, "ListEventLink", true)
#undef ORVA_SH_DECODER

namespace {
// MakePair and DelPair share this. The sensor id is required, and overflow_fmt carries the
// caller's own message name into the overflow line.
bool sensor_id_request(Body *body, const char *sensor_id, const char *method, const char *overflow_fmt) {
  orva_dev_SensorIdRequest r = orva_dev_SensorIdRequest_init_zero;
  if (!text(r.sensor_id, sensor_id, overflow_fmt)) return false;
  return enc(orva_dev_SensorIdRequest_fields, &r, kCapSensorId, body, method, false);
}

// The lines of an over-long sensor id, answering sensor id and event argument.
struct LinkLines {
  // Each is an overflow_fmt for text, so each needs exactly one %zd.
  const char *sensor_id, *ans_sensor_id, *event_arg;
};

// Fills the event link shared by the set request and the get response. Both ids are required and
// are checked in order, so a bad sensor_id stops before ans_sensor_id is looked at; event_arg may
// be null to leave it out.
bool link_fill(orva_dev_EventLink *l, const char *sensor_id, uint32_t tag7, const char *ans_sensor_id, uint32_t tag11,
               uint32_t tag12, const char *event_arg, const LinkLines &lines) {
  if (!text(l->sensor_id, sensor_id, lines.sensor_id) || !text(l->ans_sensor_id, ans_sensor_id, lines.ans_sensor_id))
    return false;
  l->tag7 = tag7;
  l->tag11 = tag11;
  l->tag12 = tag12;
  // The flag is set before the copy, so an over-long event_arg returns false with has_event_arg
  // already true, and the caller then returns false without encoding.
  l->has_event_arg = event_arg != nullptr;
  // A null event_arg succeeds at once; otherwise the result is that of the copy.
  return !event_arg || text(l->event_arg, event_arg, lines.event_arg);
}

// Copies count ids into a repeated field of max entries and sets its count. More than max is
// refused with a line rather than cut.
bool id_list(uint32_t *dst, pb_size_t *dst_count, size_t max, const uint32_t *ids, size_t count,
             const char *overflow_fmt) {
  if (count > max) {
    std::fprintf(stderr, overflow_fmt, static_cast<ssize_t>(count));
    return false;
  }
  // A nonzero count with null ids fails without a line, while count 0 yields an empty list.
  if (count && !ids) return false;
  for (size_t i = 0; i < count; ++i) dst[i] = ids[i];
  *dst_count = pb_size_t(count);
  return true;
}
}  // namespace

// The sensor id is required, and each overflow line names its own message and field.
bool MakePair_v1_RpcRequest_encode(Body *body, const char *sensor_id) {
  return sensor_id_request(body, sensor_id, "MakePair", "Encode_v1 MakePair RpcRequest sensor_id_size[%zd] overflow\n");
}
bool DelPair_RpcRequest_encode_v1(Body *body, const char *sensor_id) {
  return sensor_id_request(body, sensor_id, "DelPair", "Encode_v1 DelPair RpcRequest sensor_id_size[%zd] overflow\n");
}

// Both texts are required, and sensor_id is checked first, so a bad id hides a bad name.
bool SetSensorName_RpcRequest_encode_v1(Body *body, const char *sensor_id, const char *sensor_name) {
  orva_dev_SetSensorNameRequest r = orva_dev_SetSensorNameRequest_init_zero;
  if (!text(r.sensor_id, sensor_id, "Encode_v1 SetSensorName RpcRequest sensor_id_size[%zd] overflow\n") ||
      !text(r.sensor_name, sensor_name, "Encode_v1 SetSensorName RpcRequest sensor_name_size[%zd] overflow\n"))
    return false;
  return enc(orva_dev_SetSensorNameRequest_fields, &r, kCapSetSensorName, body, "SetSensorName", false);
}

// Positional: tag1, tag2 and tag3 fill the members in declaration order.
bool ListSensor_RpcRequest_encode_v1(Body *body, uint32_t tag1, uint32_t tag2, uint32_t tag3) {
  orva_dev_ListSensorRequest r{tag1, tag2, tag3};
  // This message's failure line uses its own prefix in place of the usual "Encode_v1 ListSensor
  // RpcRequest".
  return enc(orva_dev_ListSensorRequest_fields, &r, kCapListSensorReq, body, "ListSensor", false,
             "Encode_v1ListSensorRpcRequest");
}

// sensor_ids points at count rows of 49 bytes each.
bool ListSensor_RpcResponse_encode_v1(Body *body, const char (*sensor_ids)[49], size_t count, uint32_t tag2) {
  orva_dev_ListSensorResponse r = orva_dev_ListSensorResponse_init_zero;
  // The capacity comes from the generated array, and an over-long list is refused rather than cut.
  const size_t max = sizeof r.sensor_ids / sizeof r.sensor_ids[0];
  if (count > max) {
    std::fprintf(stderr, "Encode_v1 ListSensor RpcResponse sensor_ids_count[%zd] overflow\n",
                 static_cast<ssize_t>(count));
    return false;
  }
  // Null rows with a nonzero count fail without a line.
  if (count && !sensor_ids) return false;
  for (size_t i = 0; i < count; ++i) {
    // strnlen stops at 48, so a row need not be terminated. A row of 49 non-zero bytes copies its
    // first 48 bytes and gets a terminator at index 48.
    const size_t len = strnlen(sensor_ids[i], 48);  // at most 48 characters of each id
    std::memcpy(r.sensor_ids[i], sensor_ids[i], len);
    r.sensor_ids[i][len] = 0;
  }
  r.sensor_ids_count = pb_size_t(count);
  r.tag2 = tag2;
  return enc(orva_dev_ListSensorResponse_fields, &r, kCapListSensorRsp, body, "ListSensor", true);
}

bool GetSensorStatus_RpcRequest_encode_v1(Body *body, const char *sensor_id) {
  orva_dev_GetSensorStatusRequest r = orva_dev_GetSensorStatusRequest_init_zero;
  if (!text(r.sensor_id, sensor_id, "Encode_v1 GetSensorStatus RpcRequest sensor_id_size[%zd] overflow\n"))
    return false;
  return enc(orva_dev_GetSensorStatusRequest_fields, &r, kCapGetSensorStatusReq, body, "GetSensorStatus", false);
}

// Each pointer argument is optional, and null leaves its field or group out. The name and the
// switch count are checked for size, and the call fails at the first refusal.
bool GetSensorStatus_RpcResponse_encode_v1(Body *body, const char *sensor_name, uint32_t tag5, const uint32_t *tag6,
                                           const orva_sensor_group10 *g10, const orva_sensor_group11 *g11,
                                           const orva_sensor_group12 *g12, const orva_sensor_group13 *g13,
                                           const orva_sensor_switch *switches, size_t switch_count,
                                           const orva_sensor_group15 *g15) {
  orva_dev_GetSensorStatusResponse r = orva_dev_GetSensorStatusResponse_init_zero;
  orva_dev_SensorStatus &s = r.status;
  // Here the name limit is written as 48 characters rather than taken from the field: 48
  // characters fit, and 49 are refused with 49 in the line.
  if (sensor_name) {
    const size_t len = std::strlen(sensor_name);
    if (len > 48) {
      std::fprintf(stderr, "Encode_v1 GetSensorStatus RpcResponse sensor_name_size[%zd] overflow\n",
                   static_cast<ssize_t>(len));
      return false;
    }
    s.has_sensor_name = true;
    std::memcpy(s.sensor_name, sensor_name, len + 1);
  }
  s.tag5 = tag5;
  // tag6 comes by pointer so that absent can be told from zero.
  s.has_tag6 = tag6 != nullptr;
  if (tag6) s.tag6 = *tag6;
  // The groups are copied whole, their presence flags included.
  s.has_group10 = g10 != nullptr;
  // The brace lists are positional, so they follow the member order of the generated group
  // structs. A group passed with every has flag false is still marked present.
  if (g10)
    s.group10 = orva_dev_SensorGroup10{g10->has_tag12, g10->tag12, g10->has_tag13, g10->tag13,
                                       g10->has_tag14, g10->tag14, g10->has_tag15, g10->tag15};
  s.has_group11 = g11 != nullptr;
  if (g11) s.group11 = orva_dev_SensorGroup11{g11->has_tag20, g11->tag20};
  s.has_group12 = g12 != nullptr;
  if (g12) s.group12 = orva_dev_SensorGroup12{g12->has_tag26, g12->tag26, g12->has_tag27, g12->tag27};
  s.has_group13 = g13 != nullptr;
  if (g13)
    s.group13 = orva_dev_SensorGroup13{g13->has_tag41, g13->tag41,     g13->has_tag42, g13->tag42,     g13->has_tag43,
                                       g13->tag43,     g13->has_tag44, g13->tag44,     g13->has_tag45, g13->tag45,
                                       g13->has_tag46, g13->tag46,     g13->has_tag47, g13->tag47};
  // More switches than the array holds are refused. The name and groups already set are dropped
  // along with the local record.
  const size_t max = sizeof s.switchset / sizeof s.switchset[0];
  if (switch_count > max) {
    std::fprintf(stderr, "Encode_v1 GetSensorStatus RpcResponse switchset_count[%zd] overflow\n",
                 static_cast<ssize_t>(switch_count));
    return false;
  }
  // Null switches with a nonzero count fail without a line.
  if (switch_count && !switches) return false;
  for (size_t i = 0; i < switch_count; ++i)
    s.switchset[i] =
        orva_dev_SensorSwitch{switches[i].has_tag31, switches[i].tag31, switches[i].has_tag32, switches[i].tag32};
  s.switchset_count = pb_size_t(switch_count);
  // group15 follows the same null-means-absent rule as the other groups.
  s.has_group15 = g15 != nullptr;
  if (g15)
    s.group15 = orva_dev_SensorGroup15{g15->has_tag51, g15->tag51, g15->has_tag52, g15->tag52,
                                       g15->has_tag53, g15->tag53, g15->has_tag54, g15->tag54};
  return enc(orva_dev_GetSensorStatusResponse_fields, &r, kCapGetSensorStatusRsp, body, "GetSensorStatus", true);
}

// sensor_id is required and event_arg is optional, while tag2, tag12 and tag21 are always set.
bool SetEvent_RpcRequest_encode_v1(Body *body, const char *sensor_id, uint32_t tag2, uint32_t tag12, uint32_t tag21,
                                   const char *event_arg) {
  orva_dev_SetEventRequest r = orva_dev_SetEventRequest_init_zero;
  if (!text(r.sensor_id, sensor_id, "Encode_v1 SetEvent RpcRequest sensor_id_size[%zd] overflow\n")) return false;
  r.tag2 = tag2;
  r.tag12 = tag12;
  // The flag is set before the copy, but an over-long event_arg still fails the whole call, so the
  // flag is never encoded in that case.
  r.has_event_arg = event_arg != nullptr;
  if (event_arg && !text(r.event_arg, event_arg, "Encode_v1 SetEvent RpcRequest event_arg_size[%zd] overflow\n"))
    return false;
  r.tag21 = tag21;
  return enc(orva_dev_SetEventRequest_fields, &r, kCapSetEvent, body, "SetEvent", false);
}

// tag3 sits outside the link, and the link fields go through link_fill with this message's
// overflow lines.
bool SetEventLink_RpcRequest_encode_v1(Body *body, uint32_t tag3, const char *sensor_id, uint32_t tag7,
                                       const char *ans_sensor_id, uint32_t tag11, uint32_t tag12,
                                       const char *event_arg) {
  orva_dev_SetEventLinkRequest r = orva_dev_SetEventLinkRequest_init_zero;
  r.tag3 = tag3;
  if (!link_fill(&r.link, sensor_id, tag7, ans_sensor_id, tag11, tag12, event_arg,
                 {"Encode_v1 SetEventLink RpcRequest sensor_id_size[%zd] overflow\n",
                  "Encode_v1 SetEventLink RpcRequest ans_sensor_id_size[%zd] overflow\n",
                  "Encode_v1 SetEventLink RpcRequest event_arg_size[%zd] overflow\n"}))
    return false;
  return enc(orva_dev_SetEventLinkRequest_fields, &r, kCapSetEventLinkReq, body, "SetEventLink", false);
}

// ids go into loop_eventlink_ids through id_list, and tag3 is optional by pointer.
bool SetEventLink_RpcResponse_encode_v1(Body *body, uint32_t tag1, const uint32_t *ids, size_t count,
                                        const uint32_t *tag3) {
  orva_dev_SetEventLinkResponse r = orva_dev_SetEventLinkResponse_init_zero;
  r.tag1 = tag1;
  if (!id_list(r.loop_eventlink_ids, &r.loop_eventlink_ids_count,
               sizeof r.loop_eventlink_ids / sizeof r.loop_eventlink_ids[0], ids, count,
               "Encode_v1 SetEventLink RpcResponse loop_eventlink_ids_count[%zd] overflow\n"))
    return false;
  r.has_tag3 = tag3 != nullptr;
  if (tag3) r.tag3 = *tag3;
  return enc(orva_dev_SetEventLinkResponse_fields, &r, kCapSetEventLinkRsp, body, "SetEventLink", true);
}

// Positional: link_id is the only member.
bool DelEventLink_RpcRequest_encode_v1(Body *body, uint32_t link_id) {
  orva_dev_DelEventLinkRequest r{link_id};
  return enc(orva_dev_DelEventLinkRequest_fields, &r, kCapLinkId, body, "DelEventLink", false);
}

bool GetEventLink_RpcRequest_encode_v1(Body *body, uint32_t link_id) {
  orva_dev_GetEventLinkRequest r{link_id};
  return enc(orva_dev_GetEventLinkRequest_fields, &r, kCapLinkId, body, "GetEventLink", false);
}

// Carries the same link as the SetEventLink request, without tag3 and with response-side overflow
// lines.
bool GetEventLink_RpcResponse_encode_v1(Body *body, const char *sensor_id, uint32_t tag7, const char *ans_sensor_id,
                                        uint32_t tag11, uint32_t tag12, const char *event_arg) {
  orva_dev_GetEventLinkResponse r = orva_dev_GetEventLinkResponse_init_zero;
  if (!link_fill(&r.link, sensor_id, tag7, ans_sensor_id, tag11, tag12, event_arg,
                 {"Encode_v1 GetEventLink RpcResponse sensor_id_size[%zd] overflow\n",
                  "Encode_v1 GetEventLink RpcResponse ans_sensor_id_size[%zd] overflow\n",
                  "Encode_v1 GetEventLink RpcResponse event_arg_size[%zd] overflow\n"}))
    return false;
  return enc(orva_dev_GetEventLinkResponse_fields, &r, kCapGetEventLinkRsp, body, "GetEventLink", true);
}

// The sensor id is required, and tag2 is always set.
bool ListEventLink_RpcRequest_encode_v1(Body *body, const char *sensor_id, uint32_t tag2) {
  orva_dev_ListEventLinkRequest r = orva_dev_ListEventLinkRequest_init_zero;
  if (!text(r.sensor_id, sensor_id, "Encode_v1 ListEventLink RpcRequest sensor_id_sise[%zd] overflow\n")) return false;
  r.tag2 = tag2;
  return enc(orva_dev_ListEventLinkRequest_fields, &r, kCapListEventLinkReq, body, "ListEventLink", false);
}

// id_list refuses an over-long list, so this response never carries a partial list.
bool ListEventLink_RpcResponse_encode_v1(Body *body, const uint32_t *ids, size_t count) {
  orva_dev_ListEventLinkResponse r = orva_dev_ListEventLinkResponse_init_zero;
  if (!id_list(r.eventlink_ids, &r.eventlink_ids_count, sizeof r.eventlink_ids / sizeof r.eventlink_ids[0], ids, count,
               "Encode_v1 ListEventLink RpcResponse eventlink_ids_count[%zd] overflow\n"))
    return false;
  return enc(orva_dev_ListEventLinkResponse_fields, &r, kCapListEventLinkRsp, body, "ListEventLink", true);
}

}  // namespace orva::session

// Codecs of the recorder, channel-name and flight messages, both halves.
#include <sys/types.h>

#include <cstdio>
#include <cstring>

#include "session/devmsg_ext.h"

namespace orva::session {
namespace {

// Largest encodings, the encoders' output capacities.
enum : size_t {
  // Each capacity is the byte count handed to devmsg_encode for its message. kCapChannel serves
  // every request that carries only a channel number, and kCapWayPoints serves both the set
  // request and the get response.
  kCapChannel = 6,
  kCapChannelList = 768,
  kCapGetDevInfo = 977,
  kCapSetDevInfo = 920,
  kCapDevAuthInfo = 851,
  kCapSetChanName = 137,
  kCapGetChanName = 131,
  kCapFlightCmd = 12,
  kCapFlightControl = 48,
  kCapWayPoints = 990,
  kCapGetWayPointReq = 12,
  kCapFlightStatus = 114,
};

// Stops the build when a generated orva_dev_<msg>_size grows past the capacity paired with it, so
// a checked capacity cannot fall below the largest encoding the generated code reports.
#define ORVA_CAP_CHECK(cap, msg) static_assert(cap >= orva_dev_##msg##_size, #msg " capacity")
ORVA_CAP_CHECK(kCapChannelList, NvrChannelList);
ORVA_CAP_CHECK(kCapGetDevInfo, NvrGetDevInfoResponse);
ORVA_CAP_CHECK(kCapSetDevInfo, NvrSetDevInfoRequest);
ORVA_CAP_CHECK(kCapDevAuthInfo, NvrDevAuthInfoResponse);
ORVA_CAP_CHECK(kCapSetChanName, SetChanNameRequest);
ORVA_CAP_CHECK(kCapGetChanName, GetChanNameResponse);
ORVA_CAP_CHECK(kCapFlightCmd, FlightCmdRequest);
ORVA_CAP_CHECK(kCapFlightControl, FlightControlRequest);
ORVA_CAP_CHECK(kCapWayPoints, SetWayPointRequest);
ORVA_CAP_CHECK(kCapWayPoints, GetWayPointResponse);
ORVA_CAP_CHECK(kCapGetWayPointReq, GetWayPointRequest);
ORVA_CAP_CHECK(kCapFlightStatus, FlightStatusResponse);
#undef ORVA_CAP_CHECK

// Copies a text into a field of N bytes; a missing one or one that does not fit is refused
// with its line. Optional texts pass a has flag: null leaves the field out.
template <size_t N>
bool text(char (&dst)[N], const char *src, const char *overflow_line) {
  // A null text is refused like an over-long one and prints the same line. N counts the
  // terminator: with N = 32, a 31-character text fits and a 32-character one is refused.
  if (!src || std::strlen(src) >= N) {
    std::fprintf(stderr, "%s\n", overflow_line);
    return false;
  }
  // The terminator is copied too, so the field holds a terminated string whenever this returns
  // true.
  std::memcpy(dst, src, std::strlen(src) + 1);
  return true;
}
// has is cleared first, so a refused text leaves its field marked absent. A null text succeeds
// with the field left out; a non-null one goes through text and sets has only after it fits.
template <size_t N>
bool optional_text(bool *has, char (&dst)[N], const char *src, const char *overflow_line) {
  *has = false;
  if (!src) return true;
  if (!text(dst, src, overflow_line)) return false;
  *has = true;
  return true;
}

// Fills an NvrChannelList from count numbers in chans and encodes it for method in the given
// direction. The list, add and delete codecs of both halves share it.
bool channel_list(Body *body, size_t count, const uint32_t *chans, const char *method, bool response) {
  orva_dev_NvrChannelList r = orva_dev_NvrChannelList_init_zero;
  // The capacity comes from the array itself, so it follows the generated struct.
  const size_t max = sizeof r.ch_no / sizeof r.ch_no[0];
  // Too many numbers are cut, not refused: with count = max + 5, a line is printed and the first
  // max numbers are encoded.
  if (count > max) {
    std::fprintf(stderr, "ch_no_count[%zd] is > 128, only first 128 can encoding\n", static_cast<ssize_t>(count));
    count = max;
  }
  // A nonzero count with null chans fails without a line, while count 0 with null chans encodes an
  // empty list.
  if (count && !chans) return false;
  for (size_t i = 0; i < count; ++i) r.ch_no[i] = chans[i];
  r.ch_no_count = pb_size_t(count);
  return devmsg_encode(orva_dev_NvrChannelList_fields, &r, kCapChannelList, body, method, response);
}

// Encodes the one-field request used by every message that carries only a channel number, always
// in the request direction.
bool channel_request(Body *body, uint32_t ch_no, const char *method) {
  // Brace initialization fills members in declaration order, so ch_no lands in the first member.
  orva_dev_ChannelRequest r{ch_no};
  return devmsg_encode(orva_dev_ChannelRequest_fields, &r, kCapChannel, body, method, false);
}

// The brace list is positional, so it must follow the member order of orva_dev_WayPoint. Callers
// cap count to the destination array before calling.
void put_points(orva_dev_WayPoint *out, const orva_waypoint *in, size_t count) {
  for (size_t i = 0; i < count; ++i)
    out[i] = orva_dev_WayPoint{in[i].tag2, in[i].tag3, in[i].tag4, in[i].tag5, in[i].tag7};
}

}  // namespace

// Defines one decoder per message: the record type picks the nanopb field table, and the method
// name and direction go to devmsg_decode with the body.
#define ORVA_DEVMSG_DECODER(name, type, method, response)                        \
  bool name(orva_dev_##type *rec, const Body &body) {                            \
    return devmsg_decode(orva_dev_##type##_fields, rec, body, method, response); \
  }
// ChannelRequest is decoded for every request that carries only a channel number, and the add and
// delete requests reuse NvrChannelList.
ORVA_DEVMSG_DECODER(NvrListDevs_RpcRequest_decode, ChannelRequest, "NvrListDevs", false)
ORVA_DEVMSG_DECODER(NvrListDevs_RpcResponse_decode, NvrChannelList, "NvrListDevs", true)
ORVA_DEVMSG_DECODER(NvrAddDevs_RpcRequest_decode, NvrChannelList, "NvrAddDevs", false)
ORVA_DEVMSG_DECODER(NvrAddDevs_RpcResponse_decode, NvrChannelList, "NvrAddDevs", true)
ORVA_DEVMSG_DECODER(NvrDelDevs_RpcRequest_decode, NvrChannelList, "NvrDelDevs", false)
ORVA_DEVMSG_DECODER(NvrDelDevs_RpcResponse_decode, NvrChannelList, "NvrDelDevs", true)
ORVA_DEVMSG_DECODER(NvrGetDevInfo_RpcRequest_decode, ChannelRequest, "NvrGetDevInfo", false)
ORVA_DEVMSG_DECODER(NvrGetDevInfo_RpcResponse_decode, NvrGetDevInfoResponse, "NvrGetDevInfo", true)
ORVA_DEVMSG_DECODER(NvrSetDevInfo_RpcRequest_decode, NvrSetDevInfoRequest, "NvrSetDevInfo", false)
ORVA_DEVMSG_DECODER(NvrDevAuthInfo_RpcRequest_decode, ChannelRequest, "NvrDevAuthInfo", false)
ORVA_DEVMSG_DECODER(NvrDevAuthInfo_RpcResponse_decode, NvrDevAuthInfoResponse, "NvrDevAuthInfo", true)
ORVA_DEVMSG_DECODER(SetChanName_RpcRequest_decode, SetChanNameRequest, "SetChanName", false)
ORVA_DEVMSG_DECODER(GetChanName_RpcRequest_decode, ChannelRequest, "GetChanName", false)
ORVA_DEVMSG_DECODER(GetChanName_RpcResponse_decode, GetChanNameResponse, "GetChanName", true)
ORVA_DEVMSG_DECODER(FlightCmd_RpcRequest_decode, FlightCmdRequest, "FlightCmd", false)
ORVA_DEVMSG_DECODER(FlightControl_RpcRequest_decode, FlightControlRequest, "FlightControl", false)
ORVA_DEVMSG_DECODER(SetWayPoint_RpcRequest_decode, SetWayPointRequest, "SetWayPoint", false)
ORVA_DEVMSG_DECODER(GetWayPoint_RpcRequest_decode, GetWayPointRequest, "GetWayPoint", false)
ORVA_DEVMSG_DECODER(GetWayPoint_RpcResponse_decode, GetWayPointResponse, "GetWayPoint", true)
ORVA_DEVMSG_DECODER(FlightStatus_RpcRequest_decode, ChannelRequest, "FlightStatus", false)
ORVA_DEVMSG_DECODER(FlightStatus_RpcResponse_decode, FlightStatusResponse, "FlightStatus", true)
#undef ORVA_DEVMSG_DECODER

// ---- recorders ----

bool NvrListDevs_RpcRequest_encode(Body *body, uint32_t ch_no) { return channel_request(body, ch_no, "NvrListDevs"); }
// The list, add and delete codecs share channel_list and differ only in method name and direction
// flag.
bool NvrListDevs_RpcResponse_encode(Body *body, size_t count, const uint32_t *chans) {
  return channel_list(body, count, chans, "NvrListDevs", true);
}
bool NvrAddDevs_RpcRequest_encode(Body *body, size_t count, const uint32_t *chans) {
  return channel_list(body, count, chans, "NvrAddDevs", false);
}
bool NvrAddDevs_RpcResponse_encode(Body *body, size_t count, const uint32_t *chans) {
  return channel_list(body, count, chans, "NvrAddDevs", true);
}
bool NvrDelDevs_RpcRequest_encode(Body *body, size_t count, const uint32_t *chans) {
  return channel_list(body, count, chans, "NvrDelDevs", false);
}
bool NvrDelDevs_RpcResponse_encode(Body *body, size_t count, const uint32_t *chans) {
  return channel_list(body, count, chans, "NvrDelDevs", true);
}
bool NvrGetDevInfo_RpcRequest_encode(Body *body, uint32_t ch_no) {
  return channel_request(body, ch_no, "NvrGetDevInfo");
}
bool NvrDevAuthInfo_RpcRequest_encode(Body *body, uint32_t ch_no) {
  return channel_request(body, ch_no, "NvrDevAuthInfo");
}

// All four texts are required. The first null or over-long one prints its line and returns false,
// and the texts after it are not checked.
bool NvrGetDevInfo_RpcResponse_encode(Body *body, uint32_t ch_no, const char *device_id, const char *alias,
                                      const char *username, const char *userpass, uint32_t tag6, uint32_t tag7) {
  orva_dev_NvrGetDevInfoResponse r = orva_dev_NvrGetDevInfoResponse_init_zero;
  r.ch_no = ch_no;
  if (!text(r.device_id, device_id, "device_id_size overflow!") || !text(r.alias, alias, "alias_size overflow!") ||
      !text(r.username, username, "username_size overflow!") || !text(r.userpass, userpass, "userpass_size overflow!"))
    return false;
  r.tag6 = tag6;
  // Only 0 and 1 are sent: tag7 = 5 leaves has_tag7 false and stores 0.
  r.has_tag7 = tag7 < 2;
  r.tag7 = r.has_tag7 ? tag7 : 0;
  return devmsg_encode(orva_dev_NvrGetDevInfoResponse_fields, &r, kCapGetDevInfo, body, "NvrGetDevInfo", true);
}

// Unlike the get response, each text here may be null to leave its field out, but an over-long one
// still fails the whole encoding.
bool NvrSetDevInfo_RpcRequest_encode(Body *body, uint32_t ch_no, const char *alias, const char *username,
                                     const char *userpass, uint32_t tag5) {
  orva_dev_NvrSetDevInfoRequest r = orva_dev_NvrSetDevInfoRequest_init_zero;
  r.ch_no = ch_no;
  if (!optional_text(&r.has_alias, r.alias, alias, "alias_size overflow!") ||
      !optional_text(&r.has_username, r.username, username, "username_size overflow!") ||
      !optional_text(&r.has_userpass, r.userpass, userpass, "userpass_size overflow!"))
    return false;
  // Same rule as tag7 above, so tag5 = 2 is left out.
  r.has_tag5 = tag5 < 2;
  r.tag5 = r.has_tag5 ? tag5 : 0;
  return devmsg_encode(orva_dev_NvrSetDevInfoRequest_fields, &r, kCapSetDevInfo, body, "NvrSetDevInfo", false);
}

// The response carries no channel number. All four texts are required, and port is always set.
bool NvrDevAuthInfo_RpcResponse_encode(Body *body, const char *device_id, const char *username_encrypted,
                                       const char *userpass_encrypted, const char *ip, uint32_t port) {
  orva_dev_NvrDevAuthInfoResponse r = orva_dev_NvrDevAuthInfoResponse_init_zero;
  if (!text(r.device_id, device_id, "device_id_size overflow!") ||
      !text(r.username_encrypted, username_encrypted, "username_encrypted overflow!") ||
      !text(r.userpass_encrypted, userpass_encrypted, "userpass_encrypted overflow!") ||
      !text(r.ip, ip, "ip overflow!"))
    return false;
  r.port = port;
  return devmsg_encode(orva_dev_NvrDevAuthInfoResponse_fields, &r, kCapDevAuthInfo, body, "NvrDevAuthInfo", true);
}

// ---- channel names and flying devices ----

bool SetChanName_RpcRequest_encode(Body *body, uint32_t ch_no, const char *chan_name) {
  // chan_name is required, and a null or over-long one fails before anything is encoded.
  orva_dev_SetChanNameRequest r = orva_dev_SetChanNameRequest_init_zero;
  r.ch_no = ch_no;
  if (!text(r.chan_name, chan_name, "chan_name_size overflow!")) return false;
  return devmsg_encode(orva_dev_SetChanNameRequest_fields, &r, kCapSetChanName, body, "SetChanName", false);
}

bool GetChanName_RpcRequest_encode(Body *body, uint32_t ch_no) { return channel_request(body, ch_no, "GetChanName"); }

// The response carries only the name, with no channel number.
bool GetChanName_RpcResponse_encode(Body *body, const char *chan_name) {
  orva_dev_GetChanNameResponse r = orva_dev_GetChanNameResponse_init_zero;
  if (!text(r.chan_name, chan_name, "chan_name_size overflow!")) return false;
  return devmsg_encode(orva_dev_GetChanNameResponse_fields, &r, kCapGetChanName, body, "GetChanName", true);
}

bool FlightCmd_RpcRequest_encode(Body *body, uint32_t ch_no, uint32_t tag3) {
  // Positional: ch_no fills the first member and tag3 the second.
  orva_dev_FlightCmdRequest r{ch_no, tag3};
  return devmsg_encode(orva_dev_FlightCmdRequest_fields, &r, kCapFlightCmd, body, "FlightCmd", false);
}

// values must point at seven numbers: values[0] goes to tag2, and so on up to values[6] in tag8.
bool FlightControl_RpcRequest_encode(Body *body, uint32_t ch_no, const uint32_t values[7]) {
  orva_dev_FlightControlRequest r = orva_dev_FlightControlRequest_init_zero;
  r.ch_no = ch_no;
  // Setting every has flag makes the encoder write each value even when it is zero, which an
  // absent optional field would not do.
  r.has_tag2 = r.has_tag3 = r.has_tag4 = r.has_tag5 = r.has_tag6 = r.has_tag7 = r.has_tag8 = true;
  r.tag2 = values[0];
  r.tag3 = values[1];
  r.tag4 = values[2];
  r.tag5 = values[3];
  r.tag6 = values[4];
  r.tag7 = values[5];
  r.tag8 = values[6];
  return devmsg_encode(orva_dev_FlightControlRequest_fields, &r, kCapFlightControl, body, "FlightControl", false);
}

namespace {
// The limit is the length of SetWayPointRequest::points, and both waypoint encoders apply it.
size_t cap_points(size_t count) {
  const size_t max = sizeof(orva_dev_SetWayPointRequest::points) / sizeof(orva_dev_WayPoint);
  // Over-long lists are cut, not refused: count = max + 6 prints a line and encodes the first max
  // points.
  if (count > max) {
    std::fprintf(stderr, "points_count[%zd] is > 24, only first 24 can encoding\n", static_cast<ssize_t>(count));
    return max;
  }
  return count;
}
}  // namespace

bool SetWayPoint_RpcRequest_encode(Body *body, uint32_t ch_no, size_t count, const orva_waypoint *points) {
  orva_dev_SetWayPointRequest r = orva_dev_SetWayPointRequest_init_zero;
  r.ch_no = ch_no;
  // Capping comes first, so the null check below sees the count that will actually be encoded.
  count = cap_points(count);
  // A nonzero count with null points fails without a line, while count 0 sends an empty list.
  if (count && !points) return false;
  put_points(r.points, points, count);
  r.points_count = pb_size_t(count);
  return devmsg_encode(orva_dev_SetWayPointRequest_fields, &r, kCapWayPoints, body, "SetWayPoint", false);
}

bool GetWayPoint_RpcRequest_encode(Body *body, uint32_t ch_no, uint32_t tag2) {
  // Positional: ch_no fills the first member and tag2 the second.
  orva_dev_GetWayPointRequest r{ch_no, tag2};
  return devmsg_encode(orva_dev_GetWayPointRequest_fields, &r, kCapGetWayPointReq, body, "GetWayPoint", false);
}

// The same capping and null rule apply as in the set request, and tag5 is always set.
bool GetWayPoint_RpcResponse_encode(Body *body, size_t count, const orva_waypoint *points, uint32_t tag5) {
  orva_dev_GetWayPointResponse r = orva_dev_GetWayPointResponse_init_zero;
  count = cap_points(count);
  if (count && !points) return false;
  put_points(r.points, points, count);
  r.points_count = pb_size_t(count);
  r.tag5 = tag5;
  return devmsg_encode(orva_dev_GetWayPointResponse_fields, &r, kCapWayPoints, body, "GetWayPoint", true);
}

bool FlightStatus_RpcRequest_encode(Body *body, uint32_t ch_no) { return channel_request(body, ch_no, "FlightStatus"); }

bool FlightStatus_RpcResponse_encode(Body *body, const orva_flightstatus_rsp &s) {
  // The brace list is positional, so the declaration order of orva_dev_FlightStatusResponse's
  // fifteen members decides where each of s.tag1 to s.tag15 lands.
  orva_dev_FlightStatusResponse r{s.tag1, s.tag2,  s.tag3,  s.tag4,  s.tag5,  s.tag6,  s.tag7, s.tag8,
                                  s.tag9, s.tag10, s.tag11, s.tag12, s.tag13, s.tag14, s.tag15};
  return devmsg_encode(orva_dev_FlightStatusResponse_fields, &r, kCapFlightStatus, body, "FlightStatus", true);
}

}  // namespace orva::session

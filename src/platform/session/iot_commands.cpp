// Channel names and the commands of flying devices: a one-shot command, control values,
// way points to store and read back, and the flight status.
#include <cstring>

#include "orva/video.h"
#include "session/command_util.h"
#include "session/devmsg_ext.h"
#include "session/exchange.h"

namespace orva::session {
namespace {

// Argument blocks reach run_command as const void *. Each enc_ function casts back to the struct
// its table entry expects, so the entry and the caller's struct must match.
struct NameArgs {
  uint32_t ch_no;
  // Borrowed from the caller for the length of the call, not copied.
  const char *name;
};
struct ValueArgs {
  uint32_t ch_no, value;
};
struct ControlArgs {
  // values holds tag2 to tag8 of OrvaFlightControl, in that order.
  uint32_t ch_no, values[7];
};
struct PointsArgs {
  uint32_t ch_no;
  const orva_waypoint_list *list;
};

bool enc_set_name(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const NameArgs *>(a);
  return SetChanName_RpcRequest_encode(b, x->ch_no, x->name);
}
bool enc_get_name(const CommandSpec &, const void *a, Body *b) {
  // The argument block is the channel number alone, so callers pass &ch_no.
  return GetChanName_RpcRequest_encode(b, *static_cast<const uint32_t *>(a));
}
bool enc_flight_cmd(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const ValueArgs *>(a);
  // The second value is the tag3 passed to OrvaFlightCmd.
  return FlightCmd_RpcRequest_encode(b, x->ch_no, x->value);
}
bool enc_flight_control(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const ControlArgs *>(a);
  return FlightControl_RpcRequest_encode(b, x->ch_no, x->values);
}
bool enc_set_points(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const PointsArgs *>(a);
  // The list's count goes to the encoder as size_t, and its points array is passed as it is.
  return SetWayPoint_RpcRequest_encode(b, x->ch_no, size_t(x->list->points_count), x->list->points);
}
bool enc_get_points(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const ValueArgs *>(a);
  return GetWayPoint_RpcRequest_encode(b, x->ch_no, x->value);
}
bool enc_status(const CommandSpec &, const void *a, Body *b) {
  return FlightStatus_RpcRequest_encode(b, *static_cast<const uint32_t *>(a));
}

// Straight into the caller's 128-byte buffer, which the decoding clears first.
bool dec_name(const Body &body, void *out) {
  auto *name = static_cast<char *>(out);
  std::memset(name, 0, 128);
  orva_dev_GetChanNameResponse r;
  if (!GetChanName_RpcResponse_decode(&r, body)) return false;
  // Views the caller's buffer as a 128-char array, so copy_field gets the destination size from
  // its type.
  char(&dst)[128] = *reinterpret_cast<char(*)[128]>(name);
  copy_field(dst, r.chan_name);
  return true;
}
bool dec_points(const Body &body, void *out) {
  orva_dev_GetWayPointResponse r;
  if (!GetWayPoint_RpcResponse_decode(&r, body)) return false;
  auto *o = static_cast<orva_getwaypoint_rsp *>(out);
  // The loop copies exactly the count that bounded_count returns from the response count and
  // o->points. A failed decode leaves *out untouched.
  o->points_count = bounded_count(r.points_count, o->points);
  for (size_t i = 0; i < o->points_count; ++i) {
    const orva_dev_WayPoint &p = r.points[i];
    // Each stored point takes five response fields, tag2, tag3, tag4, tag5 and tag7, in that
    // order.
    o->points[i] = orva_waypoint{p.tag2, p.tag3, p.tag4, p.tag5, p.tag7};
  }
  // Copied whatever the count is, zero included.
  o->tag5 = r.tag5;
  return true;
}
bool dec_status(const Body &body, void *out) {
  orva_dev_FlightStatusResponse r;
  // On success, tag1 to tag15 fill the output's members in order.
  if (!FlightStatus_RpcResponse_decode(&r, body)) return false;
  *static_cast<orva_flightstatus_rsp *>(out) = {r.tag1, r.tag2,  r.tag3,  r.tag4,  r.tag5,  r.tag6,  r.tag7, r.tag8,
                                                r.tag9, r.tag10, r.tag11, r.tag12, r.tag13, r.tag14, r.tag15};
  return true;
}

// Entries follow the Cmd values from SetChanName to FlightStatus, since kIotCommands hands the
// array out with SetChanName as its first command. The three getters carry a decoder and an output
// size. GetChanName uses Zero::Never, and dec_name clears its own 128 bytes; the other two getters
// use Zero::AfterChecks.
const CommandSpec kTable[] = {
    cmd_spec("OrvaSetChanName", "SetChanName", Kind1::Accept, enc_set_name,
             "OrvaSetChanName SetChanName_RpcRequest_encode failed\n", "OrvaSetChanName  write setchanname failed\n"),
    with_zero(cmd_spec("OrvaGetChanName", "GetChanName", Kind1::Refuse, enc_get_name,
                       "OrvaGetChanName GetChanName_RpcRequest_encode failed\n",
                       "OrvaGetChanName  write getchanname failed\n", dec_name, 128,
                       "OrvaGetChanName GetChanName_RpcResponse_decode failed\n"),
              Zero::Never),
    cmd_spec("OrvaFlightCmd", "FlightCmd", Kind1::Accept, enc_flight_cmd,
             "OrvaFlightCmd FlightCmd_RpcRequest_encode failed\n", "OrvaFlightCmd  write flightcmd failed\n"),
    cmd_spec("OrvaFlightControl", "FlightControl", Kind1::Accept, enc_flight_control,
             "OrvaFlightControl FlightControl_RpcRequest_encode failed\n",
             "OrvaFlightControl  write flightcontrol failed\n"),
    cmd_spec("OrvaSetWayPoint", "SetWayPoint", Kind1::Accept, enc_set_points,
             "OrvaSetWayPoint SetWayPoint_RpcRequest_encode failed\n", "OrvaSetWayPoint  write setwaypoint failed\n"),
    with_zero(cmd_spec("OrvaGetWayPoint", "GetWayPoint", Kind1::Refuse, enc_get_points,
                       "OrvaGetWayPoint GetWayPoint_RpcRequest_encode failed\n",
                       "OrvaGetWayPoint  write getwaypoint failed\n", dec_points, sizeof(orva_getwaypoint_rsp),
                       "OrvaGetWayPoint GetWayPoint_RpcResponse_decode failed\n"),
              Zero::AfterChecks),
    with_zero(cmd_spec("OrvaFlightStatus", "FlightStatus", Kind1::Refuse, enc_status,
                       "OrvaFlightStatus FlightStatus_RpcRequest_encode failed\n",
                       "OrvaFlightStatus  write flightstatus failed\n", dec_status, sizeof(orva_flightstatus_rsp),
                       "OrvaFlightStatus FlightStatus_RpcResponse_decode failed\n"),
              Zero::AfterChecks),
};
// Adding a Cmd in this range without a table entry, or an entry without a Cmd, stops the build.
static_assert(sizeof kTable / sizeof kTable[0] == size_t(Cmd::FlightStatus) - size_t(Cmd::SetChanName) + 1,
              "one entry per channel-name and flight command");

}  // namespace

// Ties the family's first command to this table and its length.
const CommandFamily kIotCommands{Cmd::SetChanName, kTable, sizeof kTable / sizeof kTable[0]};

}  // namespace orva::session

using namespace orva::session;

extern "C" {

int OrvaSetChanName(orvavideo *v, uint32_t ch_no, const char *chan_name) {
  NameArgs a{ch_no, chan_name};
  // A null chan_name hands run_command an error message as its last argument instead of nullptr.
  return run_command(v, command(Cmd::SetChanName), &a, nullptr,
                     chan_name ? nullptr : "OrvaSetChanName chan_name invalid\n");
}

// chan_name must hold 128 bytes, all of which dec_name clears.
int OrvaGetChanName(orvavideo *v, uint32_t ch_no, char chan_name[128]) {
  return run_command(v, command(Cmd::GetChanName), &ch_no, chan_name);
}

int OrvaFlightCmd(orvavideo *v, uint32_t ch_no, uint32_t tag3) {
  ValueArgs a{ch_no, tag3};
  return run_command(v, command(Cmd::FlightCmd), &a, nullptr);
}

int OrvaFlightControl(orvavideo *v, uint32_t ch_no, uint32_t tag2, uint32_t tag3, uint32_t tag4, uint32_t tag5,
                      uint32_t tag6, uint32_t tag7, uint32_t tag8) {
  // The seven tags go into values in order, tag2 first.
  ControlArgs a{ch_no, {tag2, tag3, tag4, tag5, tag6, tag7, tag8}};
  return run_command(v, command(Cmd::FlightControl), &a, nullptr);
}

int OrvaSetWayPoint(orvavideo *v, uint32_t ch_no, const orva_waypoint_list *list) {
  PointsArgs a{ch_no, list};
  // As for the name, a null list passes an error message instead of nullptr.
  return run_command(v, command(Cmd::SetWayPoint), &a, nullptr, list ? nullptr : "OrvaSetWayPoint point invalid\n");
}

int OrvaGetWayPoint(orvavideo *v, uint32_t ch_no, uint32_t tag2, orva_getwaypoint_rsp *rsp) {
  // tag2 goes into the request as the value that follows the channel.
  ValueArgs a{ch_no, tag2};
  return run_command(v, command(Cmd::GetWayPoint), &a, rsp);
}

int OrvaFlightStatus(orvavideo *v, uint32_t ch_no, orva_flightstatus_rsp *rsp) {
  // ch_no alone is the argument block, as enc_status expects.
  return run_command(v, command(Cmd::FlightStatus), &ch_no, rsp);
}

// Does nothing and always returns 0.
int OrvaUpdateNetStatus(void) { return 0; }

}  // extern "C"

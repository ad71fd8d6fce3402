// Smart-home hub commands: pair, unpair and name sensors, list them, read one's status,
// set events and set, delete, read and list event links. A result record is written only
// once its answer decoded.
#include <cstring>

#include "orva/video.h"
#include "session/command_util.h"
#include "session/devmsg_ext.h"
#include "session/exchange.h"

namespace orva::session {
namespace {

// Argument block shared by MakePair, DelPair and GetSensorStatus, which leave name null, and by
// SetSensorName, which fills both fields. Its encoders read it back through a void pointer, so the
// field layout must match what those encoders cast to.
struct IdArgs {
  const char *id, *name;
};
// The three values go to ListSensor_RpcRequest_encode_v1 in field order, so reordering fields here
// changes what is sent.
struct ListSensorArgs {
  uint32_t t1, t2, t3;
};
// Built only by OrvaSmartHomeSetEvent and read only by enc_set_event. Fields follow the encoder's
// argument order, and arg may be null because the wrapper never checks it.
struct EventArgs {
  const char *id;
  uint32_t t2, t12, t21;
  const char *arg;
};
// Built only by OrvaSmartHomeSetEventLink and passed to the encoder field by field in declaration
// order.
struct LinkArgs {
  uint32_t t3;
  const char *id;
  uint32_t t7;
  const char *ans;
  uint32_t t11, t12;
  const char *arg;
};
// Built by OrvaSmartHomeListEventLink, where id can still be null when no result record is
// requested.
struct ListLinksArgs {
  const char *id;
  uint32_t t2;
};

// Each encoder ignores its CommandSpec and casts the void pointer back to the argument type its
// public wrapper built, so pairing a table entry with the wrong wrapper reinterprets memory.
bool enc_make_pair(const CommandSpec &, const void *a, Body *b) {
  return MakePair_v1_RpcRequest_encode(b, static_cast<const IdArgs *>(a)->id);
}
bool enc_del_pair(const CommandSpec &, const void *a, Body *b) {
  return DelPair_RpcRequest_encode_v1(b, static_cast<const IdArgs *>(a)->id);
}
bool enc_set_name(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const IdArgs *>(a);
  return SetSensorName_RpcRequest_encode_v1(b, x->id, x->name);
}
bool enc_list_sensor(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const ListSensorArgs *>(a);
  return ListSensor_RpcRequest_encode_v1(b, x->t1, x->t2, x->t3);
}
bool enc_get_status(const CommandSpec &, const void *a, Body *b) {
  return GetSensorStatus_RpcRequest_encode_v1(b, static_cast<const IdArgs *>(a)->id);
}
bool enc_set_event(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const EventArgs *>(a);
  return SetEvent_RpcRequest_encode_v1(b, x->id, x->t2, x->t12, x->t21, x->arg);
}
bool enc_set_link(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const LinkArgs *>(a);
  return SetEventLink_RpcRequest_encode_v1(b, x->t3, x->id, x->t7, x->ans, x->t11, x->t12, x->arg);
}
// Delete and get of a link take no struct: the wrapper passes the address of its own uint32_t
// parameter, which stays valid for the whole run_command call.
bool enc_del_link(const CommandSpec &, const void *a, Body *b) {
  return DelEventLink_RpcRequest_encode_v1(b, *static_cast<const uint32_t *>(a));
}
bool enc_get_link(const CommandSpec &, const void *a, Body *b) {
  return GetEventLink_RpcRequest_encode_v1(b, *static_cast<const uint32_t *>(a));
}
bool enc_list_links(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const ListLinksArgs *>(a);
  return ListEventLink_RpcRequest_encode_v1(b, x->id, x->t2);
}

// Decodes into the local r first and touches the caller's record only after decoding succeeds, so
// a failed decode leaves the output exactly as the caller left it.
bool dec_list_sensor(const Body &body, void *out) {
  orva_dev_ListSensorResponse r;
  if (!ListSensor_RpcResponse_decode_v1(&r, body)) return false;
  auto *o = static_cast<orva_listsensor_rsp *>(out);
  // Clearing first makes every array slot past the copied count, and every field not set below,
  // read as zero.
  std::memset(o, 0, sizeof *o);
  // bounded_count receives the destination array, and the loop copies exactly the count it
  // returns, so the loop bound is tied to o->sensor_ids rather than taken straight from the
  // decoded count.
  o->sensor_ids_count = bounded_count(r.sensor_ids_count, o->sensor_ids);
  for (size_t i = 0; i < o->sensor_ids_count; ++i) copy_field(o->sensor_ids[i], r.sensor_ids[i]);
  o->tag2 = r.tag2;
  return true;
}

// Always copies the presence flag but copies the value only when present. Together with the
// earlier memset, an absent field ends as flag false with a zeroed value. For example, has_in
// false leaves *out untouched at 0.
template <class Out, class In>
void put_opt(bool *has_out, Out *out, bool has_in, const In &in) {
  *has_out = has_in;
  if (has_in) *out = in;
}

// Copies a decoded SensorStatus field by field into the caller's flat record. Optional strings and
// groups keep their presence flags, and nested groups are rebuilt as plain structs.
bool dec_status(const Body &body, void *out) {
  orva_dev_GetSensorStatusResponse r;
  if (!GetSensorStatus_RpcResponse_decode_v1(&r, body)) return false;
  const orva_dev_SensorStatus &s = r.status;
  auto *o = static_cast<orva_sensor_status *>(out);
  std::memset(o, 0, sizeof *o);
  o->has_sensor_name = s.has_sensor_name;
  if (s.has_sensor_name) copy_field(o->sensor_name, s.sensor_name);
  // tag5 has no presence flag in the decoded status, so it is copied unconditionally.
  o->tag5 = s.tag5;
  put_opt(&o->has_tag6, &o->tag6, s.has_tag6, s.tag6);
  const auto &g10 = s.group10;
  // The group struct is built from g10 even when has_group10 is false, but put_opt discards it in
  // that case. Its initializer order must follow orva_sensor_group10's member order, alternating
  // each flag with its value.
  put_opt(&o->has_group10, &o->group10, s.has_group10,
          orva_sensor_group10{g10.has_tag12, g10.tag12, g10.has_tag13, g10.tag13, g10.has_tag14, g10.tag14,
                              g10.has_tag15, g10.tag15});
  put_opt(&o->has_group11, &o->group11, s.has_group11, orva_sensor_group11{s.group11.has_tag20, s.group11.tag20});
  const auto &g12 = s.group12;
  put_opt(&o->has_group12, &o->group12, s.has_group12,
          orva_sensor_group12{g12.has_tag26, g12.tag26, g12.has_tag27, g12.tag27});
  const auto &g13 = s.group13;
  put_opt(
      &o->has_group13, &o->group13, s.has_group13,
      orva_sensor_group13{g13.has_tag41, g13.tag41, g13.has_tag42, g13.tag42, g13.has_tag43, g13.tag43, g13.has_tag44,
                          g13.tag44, g13.has_tag45, g13.tag45, g13.has_tag46, g13.tag46, g13.has_tag47, g13.tag47});
  // Same bounded copy as the sensor list. Each switch entry keeps both of its presence flags
  // instead of being collapsed.
  o->switchset_count = bounded_count(s.switchset_count, o->switchset);
  for (size_t i = 0; i < o->switchset_count; ++i) {
    const auto &w = s.switchset[i];
    o->switchset[i] = orva_sensor_switch{w.has_tag31, w.tag31, w.has_tag32, w.tag32};
  }
  const auto &g15 = s.group15;
  put_opt(&o->has_group15, &o->group15, s.has_group15,
          orva_sensor_group15{g15.has_tag51, g15.tag51, g15.has_tag52, g15.tag52, g15.has_tag53, g15.tag53,
                              g15.has_tag54, g15.tag54});
  return true;
}

// Copies tag1 and the loop link ids, then reduces the optional tag3 to a plain value.
bool dec_set_link(const Body &body, void *out) {
  orva_dev_SetEventLinkResponse r;
  if (!SetEventLink_RpcResponse_decode_v1(&r, body)) return false;
  auto *o = static_cast<orva_seteventlink_rsp *>(out);
  std::memset(o, 0, sizeof *o);
  o->tag1 = r.tag1;
  o->loop_eventlink_ids_count = bounded_count(r.loop_eventlink_ids_count, o->loop_eventlink_ids);
  for (size_t i = 0; i < o->loop_eventlink_ids_count; ++i) o->loop_eventlink_ids[i] = r.loop_eventlink_ids[i];
  // An absent tag3 becomes 0, so a caller cannot tell an absent tag3 from a present tag3 equal to
  // 0.
  o->tag3 = r.has_tag3 ? r.tag3 : 0;
  return true;
}

// Both sensor ids and tag7, tag11 and tag12 are copied without presence checks. Only event_arg
// carries a flag, and it is copied only when that flag is set.
bool dec_get_link(const Body &body, void *out) {
  orva_dev_GetEventLinkResponse r;
  if (!GetEventLink_RpcResponse_decode_v1(&r, body)) return false;
  const orva_dev_EventLink &l = r.link;
  auto *o = static_cast<orva_eventlink *>(out);
  std::memset(o, 0, sizeof *o);
  copy_field(o->sensor_id, l.sensor_id);
  o->tag7 = l.tag7;
  copy_field(o->ans_sensor_id, l.ans_sensor_id);
  o->tag11 = l.tag11;
  o->tag12 = l.tag12;
  o->has_event_arg = l.has_event_arg;
  if (l.has_event_arg) copy_field(o->event_arg, l.event_arg);
  return true;
}

// Only the id list is kept. Slots past eventlink_ids_count remain zero from the memset.
bool dec_list_links(const Body &body, void *out) {
  orva_dev_ListEventLinkResponse r;
  if (!ListEventLink_RpcResponse_decode_v1(&r, body)) return false;
  auto *o = static_cast<orva_listeventlink_rsp *>(out);
  std::memset(o, 0, sizeof *o);
  o->eventlink_ids_count = bounded_count(r.eventlink_ids_count, o->eventlink_ids);
  for (size_t i = 0; i < o->eventlink_ids_count; ++i) o->eventlink_ids[i] = r.eventlink_ids[i];
  return true;
}

// A result record is written only once its answer decoded.
const CommandSpec kTable[] = {
    with_zero(cmd_spec("OrvaSmartHomeMakePair", "MakePair", Kind1::Refuse, enc_make_pair,
                       "OrvaSmartHomeMakePair MakePair_v1_RpcRequest_encode failed\n",
                       "OrvaSmartHomeMakePair  write makepair failed\n"),
              Zero::Never),
    with_zero(cmd_spec("OrvaSmartHomeDelPair", "DelPair", Kind1::Refuse, enc_del_pair,
                       "OrvaSmartHomeDelPair DelPair_RpcRequest_encode_v1 failed\n",
                       "OrvaSmartHomeDelPair  write delpair failed\n"),
              Zero::Never),
    with_zero(cmd_spec("OrvaSmartHomeSetSensorName", "SetSensorName", Kind1::Refuse, enc_set_name,
                       "OrvaSmartHomeSetSensorName SetSensorName_RpcRequest_encode_v1 failed\n",
                       "OrvaSmartHomeSetSensorName  write setsensorname failed\n"),
              Zero::Never),
    with_zero(
        cmd_spec("OrvaSmartHomeListSensor", "ListSensor", Kind1::Refuse, enc_list_sensor,
                 "OrvaSmartHomeListSensor ListSensor_RpcRequest_encode_v1 failed\n",
                 "OrvaSmartHomeListSensor  write listsensor failed\n", dec_list_sensor, sizeof(orva_listsensor_rsp),
                 "OrvaSmartHomeListSensor ListSensor_RpcResponse_decode_v1 failed\n"),
        Zero::Never),
    with_zero(
        cmd_spec("OrvaSmartHomeGetSensorStatus", "GetSensorStatus", Kind1::Refuse, enc_get_status,
                 "OrvaSmartHomeGetSensorStatus GetSensorStatus_RpcRequest_encode_v1 failed\n",
                 "OrvaSmartHomeGetSensorStatus  write getsensorstatus failed\n", dec_status, sizeof(orva_sensor_status),
                 "OrvaSmartHomeGetSensorStatus GetSensorStatus_RpcResponse_decode_v1 failed\n"),
        Zero::Never),
    with_zero(cmd_spec("OrvaSmartHomeSetEvent", "SetEvent", Kind1::Refuse, enc_set_event,
                       "OrvaSmartHomeSetEvent SetEvent_RpcRequest_encode_v1 failed\n",
                       "OrvaSmartHomeSetEvent  write setevent failed\n"),
              Zero::Never),
    with_zero(
        cmd_spec("OrvaSmartHomeSetEventLink", "SetEventLink", Kind1::Accept, enc_set_link,
                 "OrvaSmartHomeSetEventLink SetEventLink_RpcRequest_encode_v1 failed\n",
                 "OrvaSmartHomeSetEventLink  write seteventlink failed\n", dec_set_link, sizeof(orva_seteventlink_rsp),
                 "OrvaSmartHomeSetEventLink SetEventLink_RpcResponse_decode_v1 failed\n"),
        Zero::Never),
    with_zero(cmd_spec("OrvaSmartHomeDelEventLink", "DelEventLink", Kind1::Accept, enc_del_link,
                       "OrvaSmartHomeDelEventLink DelEventLink_RpcRequest_encode_v1 failed\n",
                       "OrvaSmartHomeDelEventLink  write deleventlink failed\n"),
              Zero::Never),
    with_zero(cmd_spec("OrvaSmartHomeGetEventLink", "GetEventLink", Kind1::Refuse, enc_get_link,
                       "OrvaSmartHomeGetEventLink GetEventLink_RpcRequest_encode_v1 failed\n",
                       "OrvaSmartHomeGetEventLink  write geteventlink failed\n", dec_get_link, sizeof(orva_eventlink),
                       "OrvaSmartHomeGetEventLink GetEventLink_RpcResponse_decode_v1 failed\n"),
              Zero::Never),
    with_zero(cmd_spec("OrvaSmartHomeListEventLink", "ListEventLink", Kind1::Accept, enc_list_links,
                       "OrvaSmartHomeListEventLink ListEventLink_RpcRequest_encode_v1 failed\n",
                       "OrvaSmartHomeListEventLink  write listeventlink failed\n", dec_list_links,
                       sizeof(orva_listeventlink_rsp),
                       "OrvaSmartHomeListEventLink ListEventLink_RpcResponse_decode_v1 failed\n"),
              Zero::Never),
};
// Ties the entry count to the span of Cmd values from MakePair through ListEventLink, for example
// 10 entries for a span of 9 plus 1. The check covers only the count, so entry order must be kept
// in step with Cmd by hand.
static_assert(sizeof kTable / sizeof kTable[0] == size_t(Cmd::ListEventLink) - size_t(Cmd::MakePair) + 1,
              "one entry per smart-home command");

}  // namespace

// Exposes the table together with Cmd::MakePair as the family's first command.
const CommandFamily kSmartHomeCommands{Cmd::MakePair, kTable, sizeof kTable / sizeof kTable[0]};

}  // namespace orva::session

using namespace orva::session;

extern "C" {

// The last argument to run_command is null when the arguments pass their check; otherwise it is
// the message naming the failing argument.
int OrvaSmartHomeMakePair(orvavideo *v, const char *sensor_id) {
  IdArgs a{sensor_id, nullptr};
  return run_command(v, command(Cmd::MakePair), &a, nullptr,
                     sensor_id ? nullptr : "OrvaSmartHomeMakePair sensor_id invalid\n");
}

int OrvaSmartHomeDelPair(orvavideo *v, const char *sensor_id) {
  IdArgs a{sensor_id, nullptr};
  return run_command(v, command(Cmd::DelPair), &a, nullptr,
                     sensor_id ? nullptr : "OrvaSmartHomeDelPair sensor_id invalid\n");
}

// sensor_id is tested before sensor_name, so when both are null only the sensor_id message is
// chosen.
int OrvaSmartHomeSetSensorName(orvavideo *v, const char *sensor_id, const char *sensor_name) {
  IdArgs a{sensor_id, sensor_name};
  return run_command(v, command(Cmd::SetSensorName), &a, nullptr,
                     !sensor_id     ? "OrvaSmartHomeSetSensorName sensor_id invalid\n"
                     : !sensor_name ? "OrvaSmartHomeSetSensorName sensor_name invalid\n"
                                    : nullptr);
}

// No argument is checked here: the three tags go to the encoder as given, and rsp is passed
// through unchanged.
int OrvaSmartHomeListSensor(orvavideo *v, uint32_t tag1, uint32_t tag2, uint32_t tag3, orva_listsensor_rsp *rsp) {
  ListSensorArgs a{tag1, tag2, tag3};
  return run_command(v, command(Cmd::ListSensor), &a, rsp);
}

int OrvaSmartHomeGetSensorStatus(orvavideo *v, const char *sensor_id, orva_sensor_status *rsp) {
  IdArgs a{sensor_id, nullptr};
  return run_command(v, command(Cmd::GetSensorStatus), &a, rsp,
                     sensor_id ? nullptr : "OrvaSmartHomeGetSensorStatus sensor_id invalid\n");
}

// Only sensor_id is checked. A null event_arg reaches SetEvent_RpcRequest_encode_v1 as is.
int OrvaSmartHomeSetEvent(orvavideo *v, const char *sensor_id, uint32_t tag2, uint32_t tag12, uint32_t tag21,
                          const char *event_arg) {
  EventArgs a{sensor_id, tag2, tag12, tag21, event_arg};
  return run_command(v, command(Cmd::SetEvent), &a, nullptr,
                     sensor_id ? nullptr : "OrvaSmartHomeSetEvent sensor_id invalid\n");
}

// sensor_id is tested first, then ans_sensor_id. event_arg is not checked and is passed on
// unchanged.
int OrvaSmartHomeSetEventLink(orvavideo *v, uint32_t tag3, const char *sensor_id, uint32_t tag7,
                              const char *ans_sensor_id, uint32_t tag11, uint32_t tag12, const char *event_arg,
                              orva_seteventlink_rsp *rsp) {
  LinkArgs a{tag3, sensor_id, tag7, ans_sensor_id, tag11, tag12, event_arg};
  return run_command(v, command(Cmd::SetEventLink), &a, rsp,
                     !sensor_id       ? "OrvaSmartHomeSetEventLink sensor_id invalid\n"
                     : !ans_sensor_id ? "OrvaSmartHomeSetEventLink ans_sensor_id invalid\n"
                                      : nullptr);
}

// No validation message is given, and any link_id value is sent as is.
int OrvaSmartHomeDelEventLink(orvavideo *v, uint32_t link_id) {
  return run_command(v, command(Cmd::DelEventLink), &link_id, nullptr);
}

int OrvaSmartHomeGetEventLink(orvavideo *v, uint32_t link_id, orva_eventlink *rsp) {
  return run_command(v, command(Cmd::GetEventLink), &link_id, rsp);
}

// sensor_id is checked only when rsp is non-null. With rsp null, the check passes even if
// sensor_id is null.
int OrvaSmartHomeListEventLink(orvavideo *v, const char *sensor_id, uint32_t tag2, orva_listeventlink_rsp *rsp) {
  ListLinksArgs a{sensor_id, tag2};
  return run_command(v, command(Cmd::ListEventLink), &a, rsp,
                     rsp && !sensor_id ? "OrvaSmartHomeListEventLink sensor_id invalid\n" : nullptr);
}

}  // extern "C"

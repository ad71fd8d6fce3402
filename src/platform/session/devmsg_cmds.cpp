// Codecs of the settings, record, plan and on-screen-display messages, both halves.
#include <sys/types.h>

#include <cstdio>
#include <cstring>

#include "session/devmsg.h"

namespace orva::session {
namespace {

// Largest encodings, the encoders' output capacities.
enum : size_t {
  // Each capacity is the output limit handed to devmsg_encode for its message. The checks below
  // fail the build when one of them is smaller than the largest encoding that nanopb computes for
  // that message.
  kCapSetWifi = 114,
  kCapSetWifiAp = 213,
  kCapGetWifiAp = 986,
  kCapGetWifi = 108,
  kCapSetAlarm = 42,
  kCapGetAlarm = 36,
  kCapSetColor = 36,
  kCapGetColor = 24,
  kCapSetFlip = 12,
  kCapGetFlip = 6,
  kCapSetNetinfo = 114,
  kCapGetNetinfo = 108,
  kCapSetPowerfreq = 12,
  kCapGetPowerfreq = 6,
  kCapSetTime = 604,
  kCapGetTime = 598,
  kCapGetBaseinfo = 614,
  kCapGetFunlist = 960,
  kCapRunMethod = 446,
  kCapRecListReq = 29,
  kCapRecListRsp = 875,
  kCapRecPlay = 17,
  kCapRecValue = 12,
  kCapRecPlanSet = 130,
  kCapRecPlanGet = 378,
  kCapSetOsd = 209,
  kCapGetOsd = 203,
};

// Pastes msg into orva_dev_<msg>_size, the largest-encoding constant generated from
// device_cmd.proto. For example, ORVA_CAP_CHECK(kCapSetWifi, SetWifiRequest) compares 114 with
// orva_dev_SetWifiRequest_size, and the failure text reads "SetWifiRequest capacity".
#define ORVA_CAP_CHECK(cap, msg) static_assert(cap >= orva_dev_##msg##_size, #msg " capacity")
ORVA_CAP_CHECK(kCapSetWifi, SetWifiRequest);
ORVA_CAP_CHECK(kCapSetWifiAp, SetWifiApRequest);
ORVA_CAP_CHECK(kCapGetWifiAp, GetWifiApResponse);
ORVA_CAP_CHECK(kCapGetWifi, GetWifiResponse);
ORVA_CAP_CHECK(kCapSetAlarm, SetAlarmRequest);
ORVA_CAP_CHECK(kCapGetAlarm, GetAlarmResponse);
ORVA_CAP_CHECK(kCapSetColor, SetColorRequest);
ORVA_CAP_CHECK(kCapGetColor, GetColorResponse);
ORVA_CAP_CHECK(kCapSetNetinfo, SetNetinfoRequest);
ORVA_CAP_CHECK(kCapGetNetinfo, GetNetinfoResponse);
ORVA_CAP_CHECK(kCapSetTime, SetTimeRequest);
ORVA_CAP_CHECK(kCapGetTime, GetTimeResponse);
ORVA_CAP_CHECK(kCapGetBaseinfo, GetBaseinfoResponse);
ORVA_CAP_CHECK(kCapGetFunlist, GetFunlistResponse);
ORVA_CAP_CHECK(kCapRunMethod, RunMethodRequest);
ORVA_CAP_CHECK(kCapRecListReq, RecListRequest);
ORVA_CAP_CHECK(kCapRecListRsp, RecListResponse);
ORVA_CAP_CHECK(kCapRecPlanSet, RecPlanSetRequest);
ORVA_CAP_CHECK(kCapRecPlanGet, RecPlanGetResponse);
ORVA_CAP_CHECK(kCapSetOsd, SetOsdRequest);
ORVA_CAP_CHECK(kCapGetOsd, GetOsdResponse);
#undef ORVA_CAP_CHECK

// Prints one fixed failure line on stderr and appends the newline. The checks that need no number
// in their message use it.
void line(const char *text) { std::fprintf(stderr, "%s\n", text); }

// Copies src into a field of cap bytes; a missing text or one that does not fit is refused
// with the field's line.
template <size_t N>
bool text(char (&dst)[N], const char *src, const char *overflow_line) {
  // A field of N bytes must also hold the terminating zero, so at most N-1 characters fit. With N
  // = 33, a 32-character text is copied and a 33-character one is refused. A null pointer is
  // refused with the same overflow line.
  if (!src || std::strlen(src) >= N) {
    line(overflow_line);
    return false;
  }
  // The copy includes the terminator. A field that already held text is fully replaced, with no
  // leftover characters after the new zero.
  std::memcpy(dst, src, std::strlen(src) + 1);
  return true;
}

// Forwards to devmsg_encode unchanged. Each encoder in this file passes its own capacity from the
// enum above and its method name for the failure line.
bool enc(const pb_msgdesc_t *fields, const void *rec, size_t cap, Body *body, const char *method, bool response) {
  return devmsg_encode(fields, rec, cap, body, method, response);
}

// The on-screen display as the encoders send it: every part checked, values of a part sent
// only when its switch is 1.
bool osd_fill(orva_osd_info *o, const orva_getosd_rsp &in) {
  *o = orva_dev_OsdInfo_init_zero;
  // The switch is copied even when it is 0, so the receiver sees the part switched off. When the
  // switch is 0 the position fields keep their zeroed has_ flags from init_zero and are left out.
  // Any switch value other than 0 or 1 fails the whole fill.
  o->chan_name_show = in.chan_name_show;
  if (in.chan_name_show == 1) {
    // The values are unsigned, so only the upper bound 100 needs checking. For example,
    // show_name_x = 101 fails, while 0 and 100 pass. The check is skipped entirely when the name
    // is hidden.
    if (in.show_name_x > 100 || in.show_name_y > 100) {
      std::fprintf(stderr, "show_name_x[%u] or show_name_y[%u] overflow, should be 0~100\n", in.show_name_x,
                   in.show_name_y);
      return false;
    }
    // Setting the has_ flags makes nanopb send these optional fields. They are set only after the
    // range check passes, so a shown name always carries both coordinates.
    o->has_show_name_x = o->has_show_name_y = true;
    o->show_name_x = in.show_name_x;
    o->show_name_y = in.show_name_y;
  } else if (in.chan_name_show != 0) {
    std::fprintf(stderr, "unknown chan_name_show[%u], should be 0 or 1\n", in.chan_name_show);
    return false;
  }
  o->datetime_show = in.datetime_show;
  // When the date and time are shown, each of the five checks must pass before anything is copied.
  // The checks are the position 0~100, show_format 0~5, and hour_format, show_week and
  // datetime_attr each 0 or 1.
  if (in.datetime_show == 1) {
    if (in.show_datetime_x > 100 || in.show_datetime_y > 100) {
      std::fprintf(stderr, "show_datetime_x[%u] or show_datetime_y[%u] overflow, should be 0~100\n", in.show_datetime_x,
                   in.show_datetime_y);
      return false;
    }
    if (in.show_format > 5) {
      std::fprintf(stderr, "unknown show_format[%u], should be 0~5\n", in.show_format);
      return false;
    }
    if (in.hour_format > 1) {
      std::fprintf(stderr, "unknown hour_format[%u], should be 0 or 1\n", in.hour_format);
      return false;
    }
    if (in.show_week > 1) {
      std::fprintf(stderr, "unknown show_week[%u], should be 0 or 1\n", in.show_week);
      return false;
    }
    if (in.datetime_attr > 1) {
      std::fprintf(stderr, "unknown datetime_attr[%u], should be 0 or 1\n", in.datetime_attr);
      return false;
    }
    // All six optional date-time fields are marked present together. The receiver therefore gets
    // either the full set or none of them.
    o->has_show_datetime_x = o->has_show_datetime_y = o->has_show_format = o->has_hour_format = o->has_show_week =
        o->has_datetime_attr = true;
    o->show_datetime_x = in.show_datetime_x;
    o->show_datetime_y = in.show_datetime_y;
    o->show_format = in.show_format;
    o->hour_format = in.hour_format;
    o->show_week = in.show_week;
    o->datetime_attr = in.datetime_attr;
  } else if (in.datetime_show != 0) {
    std::fprintf(stderr, "unknown datetime_show[%u], should be 0 or 1\n", in.datetime_show);
    return false;
  }
  // The table pairs each custom text part's input values with pointers into o. This lets both
  // parts go through one loop. n only picks which part's name appears in the failure lines.
  struct Custom {
    uint32_t show, x, y;
    const char *str;
    size_t str_cap;
    int n;
    uint32_t *o_show, *o_x, *o_y;
    bool *has_x, *has_y, *has_str;
    char *o_str;
  } customs[] = {
      {in.custom1_show, in.show_custom1_x, in.show_custom1_y, in.show_custom1_str, sizeof in.show_custom1_str, 1,
       &o->custom1_show, &o->show_custom1_x, &o->show_custom1_y, &o->has_show_custom1_x, &o->has_show_custom1_y,
       &o->has_show_custom1_str, o->show_custom1_str},
      {in.custom2_show, in.show_custom2_x, in.show_custom2_y, in.show_custom2_str, sizeof in.show_custom2_str, 2,
       &o->custom2_show, &o->show_custom2_x, &o->show_custom2_y, &o->has_show_custom2_x, &o->has_show_custom2_y,
       &o->has_show_custom2_str, o->show_custom2_str},
  };
  // Custom part 1 is handled before part 2. If both parts are invalid, only part 1's line is
  // printed. Part 2's switch is also not yet copied at that point, but o is then discarded by the
  // caller anyway.
  for (Custom &c : customs) {
    *c.o_show = c.show;
    if (c.show == 1) {
      if (c.x > 100 || c.y > 100) {
        std::fprintf(stderr,
                     c.n == 1 ? "show_custom1_x[%u] or show_custom1_y[%u] overflow, should be 0~100\n"
                              : "show_custom2_x[%u] or show_custom2_y[%u] overflow, should be 0~100\n",
                     c.x, c.y);
        return false;
      }
      // strnlen is bounded by the input array's size, so an input text without a terminator is
      // measured only up to str_cap. The limit of 44 characters applies whatever that capacity is.
      // For example, a length of 45 prints "show_custom1_str_size[45] overflow! [44]" and fails.
      const size_t len = strnlen(c.str, c.str_cap);
      if (len > 44) {
        std::fprintf(
            stderr,
            c.n == 1 ? "show_custom1_str_size[%zd] overflow! [44]\n" : "show_custom2_str_size[%zd] overflow! [44]\n",
            static_cast<ssize_t>(len));
        return false;
      }
      *c.has_x = *c.has_y = *c.has_str = true;
      *c.o_x = c.x;
      *c.o_y = c.y;
      // At most 44 bytes are copied, followed by an explicit terminator. The terminator is needed
      // because the input may have had no zero within str_cap, so o_str receives at most 45 bytes.
      std::memcpy(c.o_str, c.str, len);
      c.o_str[len] = 0;
    } else if (c.show != 0) {
      std::fprintf(
          stderr,
          c.n == 1 ? "unknown custom1_show[%u], should be 0 or 1\n" : "unknown custom2_show[%u], should be 0 or 1\n",
          c.show);
      return false;
    }
  }
  // Reached only when every part's switch is 0 or 1 and each shown part's values passed its
  // checks.
  return true;
}

}  // namespace

// Each method in the channel-only list gets both halves by forwarding to the shared ChannelRequest
// codecs. #m passes the method name as text, so failure lines name the real method. For example,
// GetTime_RpcRequest_encode calls ChannelRequest_encode(body, "GetTime", ch_no).
#define ORVA_DEVMSG_DEFINE_CHANNEL(m)                                                                       \
  bool m##_RpcRequest_encode(Body *body, uint32_t ch_no) { return ChannelRequest_encode(body, #m, ch_no); } \
  bool m##_RpcRequest_decode(orva_dev_ChannelRequest *req, const Body &body) {                              \
    return ChannelRequest_decode(req, body, #m);                                                            \
  }
// Expands over the same list the header uses for the declarations. Adding a method to
// ORVA_DEVMSG_CHANNEL_METHODS therefore declares and defines it together.
ORVA_DEVMSG_CHANNEL_METHODS(ORVA_DEVMSG_DEFINE_CHANNEL)
#undef ORVA_DEVMSG_DEFINE_CHANNEL

#define ORVA_DEVMSG_DECODER(name, type, method, response)                        \
  bool name(orva_dev_##type *rec, const Body &body) {                            \
    return devmsg_decode(orva_dev_##type##_fields, rec, body, method, response); \
  }
ORVA_DEVMSG_DECODER(SetWifi_RpcRequest_decode, SetWifiRequest, "SetWifi", false)
ORVA_DEVMSG_DECODER(SetWifiAp_RpcRequest_decode, SetWifiApRequest, "SetWifiAp", false)
ORVA_DEVMSG_DECODER(GetWifiAp_RpcResponse_decode, GetWifiApResponse, "GetWifiAp", true)
ORVA_DEVMSG_DECODER(GetWifi_RpcResponse_decode, GetWifiResponse, "GetWifi", true)
ORVA_DEVMSG_DECODER(SetAlarm_RpcRequest_decode, SetAlarmRequest, "SetAlarm", false)
ORVA_DEVMSG_DECODER(GetAlarm_RpcResponse_decode, GetAlarmResponse, "GetAlarm", true)
ORVA_DEVMSG_DECODER(SetColor_RpcRequest_decode, SetColorRequest, "SetColor", false)
ORVA_DEVMSG_DECODER(GetColor_RpcResponse_decode, GetColorResponse, "GetColor", true)
ORVA_DEVMSG_DECODER(SetFlip_RpcRequest_decode, SetFlipRequest, "SetFlip", false)
ORVA_DEVMSG_DECODER(GetFlip_RpcResponse_decode, GetFlipResponse, "GetFlip", true)
ORVA_DEVMSG_DECODER(SetNetinfo_RpcRequest_decode, SetNetinfoRequest, "SetNetinfo", false)
ORVA_DEVMSG_DECODER(GetNetinfo_RpcResponse_decode, GetNetinfoResponse, "GetNetinfo", true)
ORVA_DEVMSG_DECODER(SetPowerfreq_RpcRequest_decode, SetPowerfreqRequest, "SetPowerfreq", false)
ORVA_DEVMSG_DECODER(GetPowerfreq_RpcResponse_decode, GetPowerfreqResponse, "GetPowerfreq", true)
ORVA_DEVMSG_DECODER(SetTime_RpcRequest_decode, SetTimeRequest, "SetTime", false)
ORVA_DEVMSG_DECODER(GetTime_RpcResponse_decode, GetTimeResponse, "GetTime", true)
ORVA_DEVMSG_DECODER(GetBaseinfo_RpcResponse_decode, GetBaseinfoResponse, "GetBaseinfo", true)
ORVA_DEVMSG_DECODER(GetFunlist_RpcResponse_decode, GetFunlistResponse, "GetFunlist", true)
ORVA_DEVMSG_DECODER(RunMethod_RpcRequest_decode, RunMethodRequest, "RunMethod", false)
ORVA_DEVMSG_DECODER(RecList_RpcRequest_decode, RecListRequest, "RecList", false)
ORVA_DEVMSG_DECODER(RecList_RpcResponse_decode, RecListResponse, "RecList", true)
ORVA_DEVMSG_DECODER(RecPlay_RpcRequest_decode, RecPlayRequest, "RecPlay", false)
ORVA_DEVMSG_DECODER(RecAction_RpcRequest_decode, RecValueRequest, "RecAction", false)
ORVA_DEVMSG_DECODER(RecSetrate_RpcRequest_decode, RecValueRequest, "RecSetrate", false)
ORVA_DEVMSG_DECODER(RecPlanSet_RpcRequest_decode, RecPlanSetRequest, "RecPlanSet", false)
ORVA_DEVMSG_DECODER(RecPlanGet_RpcResponse_decode, RecPlanGetResponse, "RecPlanGet", true)
ORVA_DEVMSG_DECODER(SetOsd_RpcRequest_decode, SetOsdRequest, "SetOsd", false)
ORVA_DEVMSG_DECODER(GetOsd_RpcResponse_decode, GetOsdResponse, "GetOsd", true)
#undef ORVA_DEVMSG_DECODER

bool SetWifi_RpcRequest_encode(Body *body, uint32_t ch_no, const char *essid, const char *auth_key, uint32_t enc_type) {
  // init_zero leaves every field at its default before the values are set. The || chain stops at
  // the first text that fails, so only that field's line is printed, and auth_key is not checked
  // when essid already failed.
  orva_dev_SetWifiRequest r = orva_dev_SetWifiRequest_init_zero;
  r.ch_no = ch_no;
  if (!text(r.essid, essid, "essid_size overflow!") || !text(r.auth_key, auth_key, "auth_key_size overflow!"))
    return false;
  r.enc_type = enc_type;
  return enc(orva_dev_SetWifiRequest_fields, &r, kCapSetWifi, body, "SetWifi", false);
}

// The seven texts are checked in argument order, and the first one that is null or too long ends
// the call with its own line. On failure nothing is written to body.
bool SetWifiAp_RpcRequest_encode(Body *body, uint32_t ch_no, uint32_t tag2, const char *ipaddr, const char *netmask,
                                 const char *gateway, const char *dns_name1, const char *dns_name2, const char *essid,
                                 const char *auth_key, uint32_t enc_type) {
  orva_dev_SetWifiApRequest r = orva_dev_SetWifiApRequest_init_zero;
  r.ch_no = ch_no;
  r.tag2 = tag2;
  if (!text(r.ipaddr, ipaddr, "ipaddr_size overflow!") || !text(r.netmask, netmask, "netmask_size overflow!") ||
      !text(r.gateway, gateway, "gateway_size overflow!") ||
      !text(r.dns_name1, dns_name1, "dns_name1_size overflow!") ||
      !text(r.dns_name2, dns_name2, "dns_name2_size overflow!") || !text(r.essid, essid, "essid_size overflow!") ||
      !text(r.auth_key, auth_key, "auth_key_size overflow!"))
    return false;
  r.enc_type = enc_type;
  return enc(orva_dev_SetWifiApRequest_fields, &r, kCapSetWifiAp, body, "SetWifiAp", false);
}

// Builds the network list answer. A list that is too long is truncated with a line, but it is not
// refused.
bool GetWifiAp_RpcResponse_encode(Body *body, uint32_t tag1, size_t count, const WifiApEntry *list) {
  orva_dev_GetWifiApResponse r = orva_dev_GetWifiApResponse_init_zero;
  // The array size in the generated struct gives the limit, which is 20 per the header. A change
  // in the .proto follows automatically here, but the printed "> 20" text would not.
  const size_t max = sizeof r.wifiList / sizeof r.wifiList[0];
  r.tag1 = tag1;
  if (count > max) {
    std::fprintf(stderr, "wifiListCount[%zd] is > 20, only the first 20 can encode\n", static_cast<ssize_t>(count));
    count = max;
  }
  // A nonzero count with a null list fails without a line on stderr. A count of 0 with a null list
  // encodes an empty list.
  if (count && !list) return false;
  for (size_t i = 0; i < count; ++i) {
    // A null name is sent as an empty one rather than failing.
    const char *essid = list[i].essid ? list[i].essid : "";
    // A name that does not fit skips only its entry. The entry keeps its zeroed name, enc_type and
    // quality but is still counted below. For example, with count 3 and a 40-character name at
    // index 1, entries 0 and 2 are filled, entry 1 is empty, and wifiList_count is 3.
    if (std::strlen(essid) >= sizeof r.wifiList[i].essid) {
      std::fprintf(stderr, "wifiList[%zd].essid: %s overflow, would not encoding\n", static_cast<ssize_t>(i), essid);
      continue;  // the entry stays empty
    }
    std::strcpy(r.wifiList[i].essid, essid);
    r.wifiList[i].enc_type = list[i].enc_type;
    r.wifiList[i].quality = list[i].quality;
  }
  r.wifiList_count = pb_size_t(count);
  return enc(orva_dev_GetWifiApResponse_fields, &r, kCapGetWifiAp, body, "GetWifiAp", true);
}

// Same texts and failure lines as SetWifi, but without a channel.
bool GetWifi_RpcResponse_encode(Body *body, const char *essid, const char *auth_key, uint32_t enc_type) {
  orva_dev_GetWifiResponse r = orva_dev_GetWifiResponse_init_zero;
  if (!text(r.essid, essid, "essid_size overflow!") || !text(r.auth_key, auth_key, "auth_key_size overflow!"))
    return false;
  r.enc_type = enc_type;
  return enc(orva_dev_GetWifiResponse_fields, &r, kCapGetWifi, body, "GetWifi", true);
}

bool SetAlarm_RpcRequest_encode(Body *body, uint32_t ch_no, uint32_t motion_level, uint32_t sound_level, uint32_t tag5,
                                uint32_t tag7, uint32_t tag9, uint32_t tag11) {
  // Brace initialization fills the fields in the declaration order of the generated struct. The
  // arguments must therefore stay in the .proto field order, or values would land in the wrong
  // fields without any error.
  orva_dev_SetAlarmRequest r{ch_no, motion_level, sound_level, tag5, tag7, tag9, tag11};
  return enc(orva_dev_SetAlarmRequest_fields, &r, kCapSetAlarm, body, "SetAlarm", false);
}

bool GetAlarm_RpcResponse_encode(Body *body, uint32_t motion_level, uint32_t sound_level, uint32_t tag5, uint32_t tag7,
                                 uint32_t tag9, uint32_t tag11) {
  orva_dev_GetAlarmResponse r{motion_level, sound_level, tag5, tag7, tag9, tag11};
  return enc(orva_dev_GetAlarmResponse_fields, &r, kCapGetAlarm, body, "GetAlarm", true);
}

bool SetColor_RpcRequest_encode(Body *body, uint32_t ch_no, const uint32_t colors[5]) {
  // Reads exactly five values from colors. The array parameter is only a pointer, so the caller
  // must supply all five. The struct's fields are filled in declaration order.
  orva_dev_SetColorRequest r{ch_no, colors[0], colors[1], colors[2], colors[3], colors[4]};
  return enc(orva_dev_SetColorRequest_fields, &r, kCapSetColor, body, "SetColor", false);
}

bool GetColor_RpcResponse_encode(Body *body, const uint32_t colors[4]) {
  // Reads four values, without the channel that SetColor carries.
  orva_dev_GetColorResponse r{colors[0], colors[1], colors[2], colors[3]};
  return enc(orva_dev_GetColorResponse_fields, &r, kCapGetColor, body, "GetColor", true);
}

bool SetFlip_RpcRequest_encode(Body *body, uint32_t ch_no, uint32_t flip) {
  orva_dev_SetFlipRequest r{ch_no, flip};
  return enc(orva_dev_SetFlipRequest_fields, &r, kCapSetFlip, body, "SetFlip", false);
}

bool GetFlip_RpcResponse_encode(Body *body, uint32_t flip) {
  orva_dev_GetFlipResponse r{flip};
  return enc(orva_dev_GetFlipResponse_fields, &r, kCapGetFlip, body, "GetFlip", true);
}

namespace {
// The address texts that the network request and answer share.
template <class T>
bool net_texts(T &r, const char *ipaddr, const char *netmask, const char *gateway, const char *dns_name1,
               const char *dns_name2) {
  // The template serves both the Set and Get network messages because they use the same field
  // names. && stops at the first failing text, with that field's line.
  return text(r.ipaddr, ipaddr, "ipaddr_size overflow!") && text(r.netmask, netmask, "netmask_size overflow!") &&
         text(r.gateway, gateway, "gateway_size overflow!") &&
         text(r.dns_name1, dns_name1, "dns_name1_size overflow!") &&
         text(r.dns_name2, dns_name2, "dns_name2_size overflow!");
}
}  // namespace

bool SetNetinfo_RpcRequest_encode(Body *body, uint32_t ch_no, uint32_t ip_type, const char *ipaddr, const char *netmask,
                                  const char *gateway, uint32_t dns_type, const char *dns_name1, const char *dns_name2,
                                  uint32_t port) {
  // ch_no and ip_type are written before the texts are checked. On a text failure, r is discarded
  // without encoding.
  orva_dev_SetNetinfoRequest r = orva_dev_SetNetinfoRequest_init_zero;
  r.ch_no = ch_no;
  r.ip_type = ip_type;
  if (!net_texts(r, ipaddr, netmask, gateway, dns_name1, dns_name2)) return false;
  r.dns_type = dns_type;
  r.port = port;
  return enc(orva_dev_SetNetinfoRequest_fields, &r, kCapSetNetinfo, body, "SetNetinfo", false);
}

bool GetNetinfo_RpcResponse_encode(Body *body, uint32_t ip_type, const char *ipaddr, const char *netmask,
                                   const char *gateway, uint32_t dns_type, const char *dns_name1, const char *dns_name2,
                                   uint32_t port) {
  // Same checks as SetNetinfo, without the channel.
  orva_dev_GetNetinfoResponse r = orva_dev_GetNetinfoResponse_init_zero;
  r.ip_type = ip_type;
  if (!net_texts(r, ipaddr, netmask, gateway, dns_name1, dns_name2)) return false;
  r.dns_type = dns_type;
  r.port = port;
  return enc(orva_dev_GetNetinfoResponse_fields, &r, kCapGetNetinfo, body, "GetNetinfo", true);
}

bool SetPowerfreq_RpcRequest_encode(Body *body, uint32_t ch_no, uint32_t freq) {
  orva_dev_SetPowerfreqRequest r{ch_no, freq};
  return enc(orva_dev_SetPowerfreqRequest_fields, &r, kCapSetPowerfreq, body, "SetPowerfreq", false);
}

bool GetPowerfreq_RpcResponse_encode(Body *body, uint32_t freq) {
  orva_dev_GetPowerfreqResponse r{freq};
  return enc(orva_dev_GetPowerfreqResponse_fields, &r, kCapGetPowerfreq, body, "GetPowerfreq", true);
}

bool SetTime_RpcRequest_encode(Body *body, uint32_t ch_no, int64_t time, const char *time_zone, const char *ntp1,
                               const char *ntp2) {
  orva_dev_SetTimeRequest r = orva_dev_SetTimeRequest_init_zero;
  r.ch_no = ch_no;
  r.time = time;
  // The time zone is required, and a null one fails with its overflow line.
  if (!text(r.time_zone, time_zone, "time_zone_size overflow!")) return false;
  // A null NTP server leaves has_ntpServer1 false, so the field is left out. A non-null one sets
  // the flag to the copy's result. A server name that is too long therefore fails the whole encode
  // rather than being dropped.
  if (ntp1 && !(r.has_ntpServer1 = text(r.ntpServer1, ntp1, "ntpServer1 overflow!"))) return false;
  if (ntp2 && !(r.has_ntpServer2 = text(r.ntpServer2, ntp2, "ntpServer2 overflow!"))) return false;
  return enc(orva_dev_SetTimeRequest_fields, &r, kCapSetTime, body, "SetTime", false);
}

bool GetTime_RpcResponse_encode(Body *body, int64_t time, const char *time_zone, const char *ntp1, const char *ntp2) {
  orva_dev_GetTimeResponse r = orva_dev_GetTimeResponse_init_zero;
  r.time = time;
  if (!text(r.time_zone, time_zone, "time_zone_size overflow!")) return false;
  // Same rules as SetTime: the time zone is required, and each NTP server is optional but must fit
  // when given.
  if (ntp1 && !(r.has_ntpServer1 = text(r.ntpServer1, ntp1, "ntpServer1 overflow!"))) return false;
  if (ntp2 && !(r.has_ntpServer2 = text(r.ntpServer2, ntp2, "ntpServer2 overflow!"))) return false;
  return enc(orva_dev_GetTimeResponse_fields, &r, kCapGetTime, body, "GetTime", true);
}

bool GetBaseinfo_RpcResponse_encode(Body *body, const char *orva_id, const char *api_ver, const char *sn,
                                    const char *device_name, const char *rom_ver, uint32_t tag11, uint32_t tag13,
                                    uint64_t sdc_size, uint64_t sdc_free) {
  orva_dev_GetBaseinfoResponse r = orva_dev_GetBaseinfoResponse_init_zero;
  // All five identity texts are required, and the first one that is missing or too long ends the
  // call.
  if (!text(r.orva_id, orva_id, "orva_id_size overflow!") || !text(r.api_ver, api_ver, "api_ver_size overflow!") ||
      !text(r.sn, sn, "sn_size overflow!") || !text(r.device_name, device_name, "device_name_size overflow!") ||
      !text(r.rom_ver, rom_ver, "rom_ver_size overflow!"))
    return false;
  r.tag11 = tag11;
  // A zero tag13 is left off the wire. The receiver then sees the field as absent rather than as
  // 0. tag13 is still stored, but nanopb skips it while has_tag13 is false.
  r.has_tag13 = tag13 != 0;
  r.tag13 = tag13;
  r.sdc_size = sdc_size;
  r.sdc_free = sdc_free;
  return enc(orva_dev_GetBaseinfoResponse_fields, &r, kCapGetBaseinfo, body, "GetBaseinfo", true);
}

bool GetFunlist_RpcResponse_encode(Body *body, size_t count, const uint32_t *methods) {
  orva_dev_GetFunlistResponse r = orva_dev_GetFunlistResponse_init_zero;
  // The limit comes from the array size, which is 160 per the header. A longer list is cut to that
  // many with a line on stderr.
  const size_t max = sizeof r.methods / sizeof r.methods[0];
  if (count > max) {
    std::fprintf(stderr, "methodsCount[%zd] > 160, only the first 160 can encode\n", static_cast<ssize_t>(count));
    count = max;
  }
  // A nonzero count with a null array fails without a line.
  if (count && !methods) return false;
  for (size_t i = 0; i < count; ++i) r.methods[i] = methods[i];
  r.methods_count = pb_size_t(count);
  return enc(orva_dev_GetFunlistResponse_fields, &r, kCapGetFunlist, body, "GetFunlist", true);
}

bool RunMethod_RpcRequest_encode(Body *body, uint32_t ch_no, size_t count, const char *const *methods) {
  orva_dev_RunMethodRequest r = orva_dev_RunMethodRequest_init_zero;
  r.ch_no = ch_no;
  // Unlike the list answers, this request refuses a count that is too large instead of truncating
  // it.
  if (count > sizeof r.methods / sizeof r.methods[0]) {
    line("methodsCount overflow!");
    return false;
  }
  if (count && !methods) return false;
  for (size_t i = 0; i < count; ++i) {
    // A null name is refused with the same overflow line as a long one. The length check leaves
    // room for the terminator that strcpy writes.
    if (!methods[i] || std::strlen(methods[i]) >= sizeof r.methods[i]) {
      std::fprintf(stderr, "methods[%zd] overflow!\n", static_cast<ssize_t>(i));
      return false;
    }
    std::strcpy(r.methods[i], methods[i]);
  }
  r.methods_count = pb_size_t(count);
  return enc(orva_dev_RunMethodRequest_fields, &r, kCapRunMethod, body, "RunMethod", false);
}

bool RecList_RpcRequest_encode(Body *body, uint32_t ch_no, uint32_t tag7, uint32_t get_num, int64_t start_time) {
  // Fields are filled in declaration order: ch_no, tag7, get_num, start_time.
  orva_dev_RecListRequest r{ch_no, tag7, get_num, start_time};
  return enc(orva_dev_RecListRequest_fields, &r, kCapRecListReq, body, "RecList", false);
}

bool RecList_RpcResponse_encode(Body *body, size_t count, const RecSegmentIn *segments) {
  orva_dev_RecListResponse r = orva_dev_RecListResponse_init_zero;
  // The limit is 35 segments, from the array size. Extra segments are dropped with a line, and the
  // rest are still encoded.
  const size_t max = sizeof r.rec_lists / sizeof r.rec_lists[0];
  if (count > max) {
    std::fprintf(stderr, "rec_lists_count[%zd] is > 35, only first 35 can encoding\n", static_cast<ssize_t>(count));
    count = max;
  }
  if (count && !segments) return false;
  for (size_t i = 0; i < count; ++i)
    r.rec_lists[i] = orva_dev_RecSegment{segments[i].start_time, segments[i].length, segments[i].record_type};
  r.rec_lists_count = pb_size_t(count);
  return enc(orva_dev_RecListResponse_fields, &r, kCapRecListRsp, body, "RecList", true);
}

bool RecPlay_RpcRequest_encode(Body *body, uint32_t ch_no, int64_t start_time) {
  orva_dev_RecPlayRequest r{ch_no, start_time};
  return enc(orva_dev_RecPlayRequest_fields, &r, kCapRecPlay, body, "RecPlay", false);
}

bool RecAction_RpcRequest_encode(Body *body, uint32_t ch_no, uint32_t action) {
  // RecAction and RecSetrate encode the same message with the same layout, so the body alone does
  // not tell them apart. Only the method name passed for the failure line differs.
  orva_dev_RecValueRequest r{ch_no, action};
  return enc(orva_dev_RecValueRequest_fields, &r, kCapRecValue, body, "RecAction", false);
}

bool RecSetrate_RpcRequest_encode(Body *body, uint32_t ch_no, uint32_t rate) {
  // The rate takes the second field, the same place the action takes in RecAction.
  orva_dev_RecValueRequest r{ch_no, rate};
  return enc(orva_dev_RecValueRequest_fields, &r, kCapRecValue, body, "RecSetrate", false);
}

bool RecPlanSet_RpcRequest_encode(Body *body, uint32_t ch_no, uint32_t rec_plan_no, size_t week_count,
                                  const int32_t *week, const char *start_time, const char *end_time, uint32_t status) {
  orva_dev_RecPlanSetRequest r = orva_dev_RecPlanSetRequest_init_zero;
  r.ch_no = ch_no;
  r.rec_plan_no = rec_plan_no;
  // More than 7 weekdays is refused outright, while RecPlanGet skips or fails per plan.
  if (week_count > sizeof r.week / sizeof r.week[0]) {
    std::fprintf(stderr, "week_count[%zd] > 7\n", static_cast<ssize_t>(week_count));
    return false;
  }
  if (week_count && !week) return false;
  // Weekdays arrive as int32 and are converted to uint32. A negative value wraps, so -1 is sent as
  // 4294967295.
  for (size_t i = 0; i < week_count; ++i) r.week[i] = uint32_t(week[i]);
  r.week_count = pb_size_t(week_count);
  // The start and end times are checked only after the weekdays are accepted.
  if (!text(r.start_time, start_time, "start_time_size overflow!") ||
      !text(r.end_time, end_time, "end_time_size overflow!"))
    return false;
  r.status = status;
  return enc(orva_dev_RecPlanSetRequest_fields, &r, kCapRecPlanSet, body, "RecPlanSet", false);
}

bool RecPlanGet_RpcResponse_encode(Body *body, size_t count, const RecPlanIn *plans) {
  orva_dev_RecPlanGetResponse r = orva_dev_RecPlanGetResponse_init_zero;
  const size_t max = sizeof r.rec_plans / sizeof r.rec_plans[0];
  // The truncation is remembered because a plan with too many weekdays is handled differently
  // depending on whether the plan list was cut.
  const bool cut = count > max;
  if (cut) {
    std::fprintf(stderr, "rec_plans_count[%zd] is > 3, only first 3 can encoding\n", static_cast<ssize_t>(count));
    count = max;
  }
  if (count && !plans) return false;
  for (size_t i = 0; i < count; ++i) {
    const RecPlanIn &in = plans[i];
    orva_dev_RecPlan &out = r.rec_plans[i];
    // If the plan list was cut, an oversized plan fails the whole answer. If it was not cut, that
    // plan is skipped: it stays zeroed but is still counted. For example, count 2 with plan 1
    // holding 8 weekdays encodes plan 0 and an empty plan 1 with rec_plans_count 2. Count 4 with
    // plan 0 holding 8 weekdays fails.
    if (in.week_count > sizeof out.week / sizeof out.week[0]) {
      if (cut) {
        // Past the plan cap the plans are taken as they are: the weekdays cannot be.
        std::fprintf(stderr, "Encode RecPlanGet RpcResponse failed: array overflow\n");
        return false;
      }
      std::fprintf(stderr, "rec_plan[%zd].week_count: %zd > 7, would not encoding\n", static_cast<ssize_t>(i),
                   static_cast<ssize_t>(in.week_count));
      continue;  // the plan stays empty
    }
    out.rec_plan_no = in.rec_plan_no;
    // A null weekday pointer sends 0 for each counted day. For example, week_count 3 with week
    // null gives 0, 0, 0.
    for (size_t d = 0; d < in.week_count; ++d) out.week[d] = in.week ? in.week[d] : 0;
    out.week_count = pb_size_t(in.week_count);
    // A missing or too-long time fails the whole answer, unlike an oversized weekday count.
    if (!text(out.start_time, in.start_time, "start_time_size overflow!") ||
        !text(out.end_time, in.end_time, "end_time_size overflow!"))
      return false;
    out.status = in.status;
  }
  r.rec_plans_count = pb_size_t(count);
  return enc(orva_dev_RecPlanGetResponse_fields, &r, kCapRecPlanGet, body, "RecPlanGet", true);
}

bool SetOsd_RpcRequest_encode(Body *body, uint32_t ch_no, const orva_getosd_rsp *osd) {
  // A null display record fails without a line.
  if (!osd) return false;
  orva_dev_SetOsdRequest r = orva_dev_SetOsdRequest_init_zero;
  r.ch_no = ch_no;
  // osd_fill prints its own line for the first invalid part. On failure nothing reaches the
  // encoder.
  if (!osd_fill(&r.osd, *osd)) return false;
  return enc(orva_dev_SetOsdRequest_fields, &r, kCapSetOsd, body, "SetOsd", false);
}

bool GetOsd_RpcResponse_encode(Body *body, const orva_getosd_rsp *osd) {
  // Same validation as SetOsd. The answer differs only in having no channel and in its message and
  // capacity.
  if (!osd) return false;
  orva_dev_GetOsdResponse r = orva_dev_GetOsdResponse_init_zero;
  if (!osd_fill(&r.osd, *osd)) return false;
  return enc(orva_dev_GetOsdResponse_fields, &r, kCapGetOsd, body, "GetOsd", true);
}

}  // namespace orva::session

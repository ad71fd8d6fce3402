// Device settings commands: Wi-Fi, alarm, colour, flip, network, power frequency, time,
// base information, the function list, snapshots, restart, factory reset, SD-card format
// and RunMethod. Each command is an entry of the command table and a thin function that
// packs its arguments; a few convert the answer afterwards.
#include <cstdlib>
#include <cstring>
#include <optional>

#include "orva/video.h"
#include "runtime/log.h"
#include "session/command_util.h"
#include "session/exchange.h"
#include "session/picture.h"
#include "session/session.h"
#include "session/videolib.h"

namespace orva::session {
namespace {

// Arguments of OrvaSetWifi, read back by enc_set_wifi; the two strings are borrowed from the
// caller and must stay valid until the request is encoded.
struct WifiArgs {
  uint32_t ch_no;
  const char *essid, *auth_key;
  uint32_t enc_type;
};
// Arguments of OrvaSetWifiAp, in the same order as SetWifiAp_RpcRequest_encode takes them; tag2 is
// passed through unchanged.
struct WifiApArgs {
  uint32_t ch_no, tag2;
  const char *ipaddr, *netmask, *gateway, *dns1, *dns2, *essid, *auth_key;
  uint32_t enc_type;
};
// values holds the six alarm settings in the order OrvaSetAlarm receives them, motion_level first,
// and enc_set_alarm passes v[0] to v[5] in that same order.
struct AlarmArgs {
  uint32_t ch_no, values[6];
};
// colors holds all five values of OrvaSetColor and goes to the encoder as one array, while
// dec_color reads back only four colour fields.
struct ColorArgs {
  uint32_t ch_no, colors[5];
};
// One struct serves both single-value setters, so enc_set_flip and enc_set_powerfreq cast the same
// layout.
struct ValueArgs {  // SetFlip, SetPowerfreq
  uint32_t ch_no, value;
};
// ip_type and dns_type are forwarded as given; the three address strings and two DNS strings must
// be non-null before OrvaSetNetinfo sends anything.
struct NetArgs {
  uint32_t ch_no, ip_type;
  const char *ipaddr, *netmask, *gateway;
  uint32_t dns_type;
  const char *dns1, *dns2;
  uint32_t port;
};
// zone is checked for null by OrvaSetTime, while ntp1 and ntp2 reach the encoder even when null.
struct TimeArgs {
  uint32_t ch_no;
  int64_t time;
  const char *zone, *ntp1, *ntp2;
};
// methods points to count name strings; OrvaRunMethod refuses count above 20 before this reaches
// the encoder.
struct RunMethodArgs {
  uint32_t ch_no;
  size_t count;
  const char *const *methods;
};

// Each encoder gets its arguments as void and casts them back, so the pointer that the matching
// Orva function passes to run_command must be exactly this struct type; a getter's table entry
// uses encode_channel with a bare uint32_t instead.
bool enc_set_wifi(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const WifiArgs *>(a);
  return SetWifi_RpcRequest_encode(b, x->ch_no, x->essid, x->auth_key, x->enc_type);
}
// Forwards every field in declaration order; swapping two string fields here would silently send
// the wrong value, because all of them share one type.
bool enc_set_wifi_ap(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const WifiApArgs *>(a);
  return SetWifiAp_RpcRequest_encode(b, x->ch_no, x->tag2, x->ipaddr, x->netmask, x->gateway, x->dns1, x->dns2,
                                     x->essid, x->auth_key, x->enc_type);
}
// Unpacks the six-element array into the six positional parameters of the encoder.
bool enc_set_alarm(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const AlarmArgs *>(a);
  const uint32_t *v = x->values;
  return SetAlarm_RpcRequest_encode(b, x->ch_no, v[0], v[1], v[2], v[3], v[4], v[5]);
}
// The colour array is handed over whole, without copying it.
bool enc_set_color(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const ColorArgs *>(a);
  return SetColor_RpcRequest_encode(b, x->ch_no, x->colors);
}
// Reads the same ValueArgs layout as enc_set_powerfreq; only the encoder called differs.
bool enc_set_flip(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const ValueArgs *>(a);
  return SetFlip_RpcRequest_encode(b, x->ch_no, x->value);
}
bool enc_set_powerfreq(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const ValueArgs *>(a);
  return SetPowerfreq_RpcRequest_encode(b, x->ch_no, x->value);
}
// port is sent as the last field, after both DNS names.
bool enc_set_netinfo(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const NetArgs *>(a);
  return SetNetinfo_RpcRequest_encode(b, x->ch_no, x->ip_type, x->ipaddr, x->netmask, x->gateway, x->dns_type, x->dns1,
                                      x->dns2, x->port);
}
// time is signed 64-bit and passes through unchanged.
bool enc_set_time(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const TimeArgs *>(a);
  return SetTime_RpcRequest_encode(b, x->ch_no, x->time, x->zone, x->ntp1, x->ntp2);
}
// count is not checked here; the limit of 20 is enforced in OrvaRunMethod.
bool enc_run_method(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const RunMethodArgs *>(a);
  return RunMethod_RpcRequest_encode(b, x->ch_no, x->count, x->methods);
}

// ---- answers into the caller's records ----

bool dec_wifi_ap(const Body &body, void *out) {
  // Decodes into a local response first, so out is written only after a successful decode; on
  // failure the caller's record is left untouched.
  orva_dev_GetWifiApResponse r;
  if (!GetWifiAp_RpcResponse_decode(&r, body)) return false;
  auto *o = static_cast<orva_getwifiap_rsp *>(out);
  o->tag1 = r.tag1;
  // bounded_count, given o->wifiList, sets how many entries the loop copies, and the same index
  // then reads r.wifiList.
  o->wifiList_count = bounded_count(r.wifiList_count, o->wifiList);
  for (size_t i = 0; i < o->wifiList_count; ++i) {
    copy_field(o->wifiList[i].essid, r.wifiList[i].essid);
    o->wifiList[i].enc_type = r.wifiList[i].enc_type;
    o->wifiList[i].quality = r.wifiList[i].quality;
  }
  return true;
}
// Copies the network name and key strings with copy_field, and copies the encryption type as a
// plain number.
bool dec_wifi(const Body &body, void *out) {
  orva_dev_GetWifiResponse r;
  if (!GetWifi_RpcResponse_decode(&r, body)) return false;
  auto *o = static_cast<orva_getwifi_rsp *>(out);
  copy_field(o->essid, r.essid);
  copy_field(o->auth_key, r.auth_key);
  o->enc_type = r.enc_type;
  return true;
}
bool dec_alarm(const Body &body, void *out) {
  orva_dev_GetAlarmResponse r;
  // The six fields fill the caller's record positionally, so their order must match
  // orva_getalarm_rsp.
  if (!GetAlarm_RpcResponse_decode(&r, body)) return false;
  *static_cast<orva_getalarm_rsp *>(out) = {r.motion_level, r.sound_level, r.tag5, r.tag7, r.tag9, r.tag11};
  return true;
}
bool dec_color(const Body &body, void *out) {
  orva_dev_GetColorResponse r;
  // Four colour fields are filled here, even though OrvaSetColor sends five.
  if (!GetColor_RpcResponse_decode(&r, body)) return false;
  *static_cast<orva_getcolor_rsp *>(out) = {r.color1, r.color2, r.color3, r.color4};
  return true;
}
bool dec_flip(const Body &body, void *out) {
  orva_dev_GetFlipResponse r;
  if (!GetFlip_RpcResponse_decode(&r, body)) return false;
  *static_cast<uint32_t *>(out) = r.flip;
  return true;
}
bool dec_netinfo(const Body &body, void *out) {
  // Both DNS names are copied whatever dns_type holds.
  orva_dev_GetNetinfoResponse r;
  if (!GetNetinfo_RpcResponse_decode(&r, body)) return false;
  auto *o = static_cast<orva_getnetinfo_rsp *>(out);
  o->ip_type = r.ip_type;
  copy_field(o->ipaddr, r.ipaddr);
  copy_field(o->netmask, r.netmask);
  copy_field(o->gateway, r.gateway);
  o->dns_type = r.dns_type;
  copy_field(o->dns_name1, r.dns_name1);
  copy_field(o->dns_name2, r.dns_name2);
  o->port = r.port;
  return true;
}
bool dec_powerfreq(const Body &body, void *out) {
  orva_dev_GetPowerfreqResponse r;
  if (!GetPowerfreq_RpcResponse_decode(&r, body)) return false;
  // Only freq is written; any other field of the caller's record is left as it was.
  static_cast<orva_getpowerfreq_rsp *>(out)->freq = r.freq;
  return true;
}
bool dec_time(const Body &body, void *out) {
  orva_dev_GetTimeResponse r;
  if (!GetTime_RpcResponse_decode(&r, body)) return false;
  auto *o = static_cast<orva_gettime_rsp *>(out);
  o->time = r.time;
  copy_field(o->time_zone, r.time_zone);
  // Each NTP server string is copied only when its has_ flag is set; otherwise that buffer keeps
  // whatever it held before, and the flag tells the caller to ignore it.
  o->has_ntpServer1 = r.has_ntpServer1;
  if (r.has_ntpServer1) copy_field(o->ntpServer1, r.ntpServer1);
  o->has_ntpServer2 = r.has_ntpServer2;
  if (r.has_ntpServer2) copy_field(o->ntpServer2, r.ntpServer2);
  return true;
}
bool dec_baseinfo(const Body &body, void *out) {
  orva_dev_GetBaseinfoResponse r;
  if (!GetBaseinfo_RpcResponse_decode(&r, body)) return false;
  auto *o = static_cast<orva_getbaseinfo_rsp *>(out);
  copy_field(o->orva_id, r.orva_id);
  copy_field(o->api_ver, r.api_ver);
  copy_field(o->sn, r.sn);
  copy_field(o->device_name, r.device_name);
  copy_field(o->rom_ver, r.rom_ver);
  o->tag11 = r.tag11;
  o->has_tag13 = r.has_tag13;
  // When tag13 is absent, the caller gets 0 instead of whatever the decode left in r.tag13.
  o->tag13 = r.has_tag13 ? r.tag13 : 0;
  o->sdc_size = r.sdc_size;
  o->sdc_free = r.sdc_free;
  return true;
}
// Into the working record; OrvaGetFunlist names the numbers afterwards.
bool dec_funlist(const Body &body, void *work) {
  // The caller's rsp cannot hold the raw method numbers, so this fills the zero-initialised work
  // record passed by OrvaGetFunlist, which turns the numbers into strings afterwards.
  return GetFunlist_RpcResponse_decode(static_cast<orva_dev_GetFunlistResponse *>(work), body);
}

// One entry per settings command, each giving the exported name, the request name, the encoder and
// its two failure lines, and for getters the decoder, the size of the caller's record and the
// decode failure line.
const CommandSpec kTable[] = {
    cmd_spec("OrvaGetWifiAp", "GetWifiAp", Kind1::Refuse, encode_channel,
             "OrvaGetWifiAp GetWifiAp_RpcRequest_encode failed\n", "OrvaGetWifiAp  write getwifiap failed\n",
             dec_wifi_ap, sizeof(orva_getwifiap_rsp), "OrvaGetWifiAp GetWifiAp_RpcResponse_decode failed\n"),
    with_wait(cmd_spec("OrvaGetWifi", "GetWifi", Kind1::Refuse, encode_channel,
                       "OrvaGetWifi GetWifi_RpcRequest_encode failed\n", "OrvaGetWifi  write getwifi failed\n",
                       dec_wifi, sizeof(orva_getwifi_rsp), "OrvaGetWifi GetWifi_RpcResponse_decode failed\n"),
              Wait::NoRsp),
    with_len(cmd_spec("OrvaSetWifi", "SetWifi", Kind1::Refuse, enc_set_wifi,
                      "OrvaSetWifi SetWifi_RpcRequest_encode failed\n", "OrvaSetWifi  write setwifi failed\n")),
    cmd_spec("OrvaSetWifiAp", "SetWifiAp", Kind1::Refuse, enc_set_wifi_ap,
             "OrvaSetWifiAp SetWifiAp_RpcRequest_encode failed\n", "OrvaSetWifiAp  write setwifiap failed\n"),
    cmd_spec("OrvaGetAlarm", "GetAlarm", Kind1::Refuse2, encode_channel,
             "OrvaGetAlarm GetAlarm_RpcRequest_encode failed\n", "OrvaGetAlarm  write getalarm failed\n", dec_alarm,
             sizeof(orva_getalarm_rsp), "OrvaGetAlarm GetAlarm_RpcResponse_decode failed\n"),
    cmd_spec("OrvaSetAlarm", "SetAlarm", Kind1::Refuse2, enc_set_alarm,
             "OrvaSetAlarm SetAlarm_RpcRequest_encode failed\n", "OrvaSetAlarm  write setalarm failed\n"),
    cmd_spec("OrvaGetColor", "GetColor", Kind1::Refuse, encode_channel,
             "OrvaGetColor GetColor_RpcRequest_encode failed\n", "OrvaGetColor  write getcolor failed\n", dec_color,
             sizeof(orva_getcolor_rsp), "OrvaGetColor GetColor_RpcResponse_decode failed\n"),
    cmd_spec("OrvaSetColor", "SetColor", Kind1::Refuse2, enc_set_color,
             "OrvaSetColor SetColor_RpcRequest_encode failed\n", "OrvaSetColor  write setcolor failed\n"),
    cmd_spec("OrvaGetFlip", "GetFlip", Kind1::Accept, encode_channel, "OrvaGetFlip GetFlip_RpcRequest_encode failed\n",
             "OrvaGetFlip  write getflip failed\n", dec_flip, sizeof(uint32_t),
             "OrvaGetFlip GetFlip_RpcResponse_decode failed\n"),
    cmd_spec("OrvaSetFlip", "SetFlip", Kind1::Accept, enc_set_flip, "OrvaSetFlip SetFlip_RpcRequest_encode failed\n",
             "OrvaSetFlip  write setflip failed\n"),
    cmd_spec("OrvaGetNetinfo", "GetNetinfo", Kind1::Refuse, encode_channel,
             "OrvaGetNetinfo GetNetinfo_RpcRequest_encode failed\n", "OrvaGetNetinfo  write getnetinfo failed\n",
             dec_netinfo, sizeof(orva_getnetinfo_rsp), "OrvaGetNetinfo GetNetinfo_RpcResponse_decode failed\n"),
    cmd_spec("OrvaSetNetinfo", "SetNetinfo", Kind1::Refuse2, enc_set_netinfo,
             "OrvaSetNetinfo SetNetinfo_RpcRequest_encode failed\n", "OrvaSetNetinfo  write setnetinfo failed\n"),
    cmd_spec("OrvaGetPowerfreq", "GetPowerfreq", Kind1::Refuse, encode_channel,
             "OrvaGetPowerfreq GetPowerfreq_RpcRequest_encode failed\n",
             "OrvaGetPowerfreq  write getpowerfreq failed\n", dec_powerfreq, sizeof(orva_getpowerfreq_rsp),
             "OrvaGetPowerfreq GetPowerfreq_RpcResponse_decode failed\n"),
    cmd_spec("OrvaSetPowerfreq", "SetPowerfreq", Kind1::Refuse2, enc_set_powerfreq,
             "OrvaSetPowerfreq SetPowerfreq_RpcRequest_encode failed\n",
             "OrvaSetPowerfreq  write setpowerfreq failed\n"),
    cmd_spec("OrvaGetTime", "GetTime", Kind1::Refuse, encode_channel, "OrvaGetTime GetTime_RpcRequest_encode failed\n",
             "OrvaGetTime  write gettime failed\n", dec_time, sizeof(orva_gettime_rsp),
             "OrvaGetTime GetTime_RpcResponse_decode failed\n"),
    cmd_spec("OrvaSetTime", "SetTime", Kind1::Refuse2, enc_set_time, "OrvaSetTime SetTime_RpcRequest_encode failed\n",
             "OrvaSetTime  write settime failed\n"),
    cmd_spec("OrvaGetBaseinfo", "GetBaseinfo", Kind1::Refuse2, encode_channel,
             "OrvaGetBaseinfo GetBaseinfo_RpcRequest_encode failed\n", "OrvaGetBaseinfo  write getbaseinfo failed\n",
             dec_baseinfo, sizeof(orva_getbaseinfo_rsp), "OrvaGetBaseinfo GetBaseinfo_RpcResponse_decode failed\n"),
    with_zero(with_wait(cmd_spec("OrvaGetFunlist", "GetFunlist", Kind1::Refuse, encode_channel,
                                 "OrvaGetFunlist GetFunlist_RpcRequest_encode failed\n",
                                 "OrvaGetFunlist  write getfunlist failed\n", dec_funlist, sizeof(orva_getfunlist_rsp),
                                 "OrvaGetFunlist GetFunlist_RpcResponse_decode failed\n"),
                        Wait::NoRsp),
              Zero::AfterChecks),
    with_len(cmd_spec("OrvaGetScreen", "GetScreen", Kind1::Refuse, encode_channel,
                      "OrvaGetScreen GetScreen_RpcRequest_encode failed\n", "OrvaGetScreen  write getscreen failed\n")),
    cmd_spec("OrvaDevReboot", "DevReboot", Kind1::Refuse2, encode_channel,
             "OrvaDevReboot DevReboot_RpcRequest_encode failed\n", "OrvaDevReboot  write devreboot failed\n"),
    cmd_spec("OrvaDevDef", "DevDef", Kind1::Refuse2, encode_channel, "OrvaDevDef DevDef_RpcRequest_encode failed\n",
             "OrvaDevDef  write devdef failed\n"),
    cmd_spec("OrvaSdcFormat", "SdcFormat", Kind1::Refuse2, encode_channel,
             "OrvaSdcFormat SdcFormat_RpcRequest_encode failed\n", "OrvaSdcFormat  write sdcformat failed\n"),
    cmd_spec("OrvaRunMethod", "RunMethod", Kind1::Refuse2, enc_run_method,
             "OrvaRunMethod RunMethod_RpcRequest_encode failed\n", "OrvaRunMethod  write runmethod failed\n"),
};
// This checks only that the entry count equals the span of Cmd values from GetWifiAp to RunMethod,
// not the order of the entries.
static_assert(sizeof kTable / sizeof kTable[0] == size_t(Cmd::RunMethod) - size_t(Cmd::GetWifiAp) + 1,
              "one entry per settings command");

// The names of the function-list numbers, each with the line of a copy that failed. 43
// and the numbers past 55 have none: they are "ORVAVIDEOCMD_UNKOWN".
struct FunName {
  // The number the device reports in a function-list answer.
  uint32_t number;
  const char *name;
  // Logged by OrvaGetFunlist when strdup of name fails.
  const char *strdup_line;
};
// Searched linearly by fun_name; numbers need not be contiguous, and 43 is absent.
const FunName kFunNames[] = {
    {0, "ORVAVIDEOCMD_DEVDEF", "OrvaGetFunlist strdup devdef failed\n"},
    {1, "ORVAVIDEOCMD_DEVREBOOT", "OrvaGetFunlist strdup devreboot failed\n"},
    {2, "ORVAVIDEOCMD_GETSCREEN", "OrvaGetFunlist strdup getscreen failed\n"},
    {3, "ORVAVIDEOCMD_GETALARM", "OrvaGetFunlist strdup getalarm failed\n"},
    {4, "ORVAVIDEOCMD_GETBASEINFO", "OrvaGetFunlist strdup getbaseinfo failed\n"},
    {5, "ORVAVIDEOCMD_GETCOLOR", "OrvaGetFunlist strdup getcolor failed\n"},
    {6, "ORVAVIDEOCMD_GETFLIP", "OrvaGetFunlist strdup getflip failed\n"},
    {7, "ORVAVIDEOCMD_GETFUNLIST", "OrvaGetFunlist strdup getfunlist failed\n"},
    {8, "ORVAVIDEOCMD_GETNETINFO", "OrvaGetFunlist strdup getnetifno failed\n"},
    {9, "ORVAVIDEOCMD_GETPOWERFREQ", "OrvaGetFunlist strdup getpowerfreq failed\n"},
    {10, "ORVAVIDEOCMD_GETTIME", "OrvaGetFunlist strdup gettime failed\n"},
    {11, "ORVAVIDEOCMD_GETWIFIAP", "OrvaGetFunlist strdup getwifiap failed\n"},
    {12, "ORVAVIDEOCMD_GETWIFI", "OrvaGetFunlist strdup getwifi failed\n"},
    {13, "ORVAVIDEOCMD_PTZCTRL", "OrvaGetFunlist strdup ptzctrl failed\n"},
    {14, "ORVAVIDEOCMD_SDCFORMAT", "OrvaGetFunlist strdup sdcformat failed\n"},
    {15, "ORVAVIDEOCMD_SETALARM", "OrvaGetFunlist strdup setalarm failed\n"},
    {16, "ORVAVIDEOCMD_SETCHAN", "OrvaGetFunlist strdup setchan failed\n"},
    {17, "ORVAVIDEOCMD_SETCOLOR", "OrvaGetFunlist strdup setcolor failed\n"},
    {18, "ORVAVIDEOCMD_SETFLIP", "OrvaGetFunlist strdup setflip failed\n"},
    {19, "ORVAVIDEOCMD_SETNETINFO", "OrvaGetFunlist strdup setnetinfo failed\n"},
    {20, "ORVAVIDEOCMD_SETPOWERFREQ", "OrvaGetFunlist strdup setpowerfreq failed\n"},
    {21, "ORVAVIDEOCMD_SETTIME", "OrvaGetFunlist strdup settime failed\n"},
    {22, "ORVAVIDEOCMD_SETVIDEO", "OrvaGetFunlist strdup setvideo failed\n"},
    {23, "ORVAVIDEOCMD_SETWIFIAP", "OrvaGetFunlist strdup setwifiap failed\n"},
    {24, "ORVAVIDEOCMD_SETWIFI", "OrvaGetFunlist strdup setwifi failed\n"},
    {25, "ORVAVIDEOCMD_STARTAUDIO", "OrvaGetFunlist strdup startaudio failed\n"},
    {26, "ORVAVIDEOCMD_STARTTALKBACK", "OrvaGetFunlist strdup starttalkback failed\n"},
    {27, "ORVAVIDEOCMD_STARTVIDEO", "OrvaGetFunlist strdup startvideo failed\n"},
    {28, "ORVAVIDEOCMD_STOPAUDIO", "OrvaGetFunlist strdup stopaudio failed\n"},
    {29, "ORVAVIDEOCMD_STOPTALKBACK", "OrvaGetFunlist strdup stoptalkback failed\n"},
    {30, "ORVAVIDEOCMD_STOPVIDEO", "OrvaGetFunlist strdup stopvideo failed\n"},
    {31, "ORVAVIDEOCMD_RECLIST", "OrvaGetFunlist strdup reclist failed\n"},
    {32, "ORVAVIDEOCMD_RECPLAY", "OrvaGetFunlist strdup recplay failed\n"},
    {33, "ORVAVIDEOCMD_RECSTOP", "OrvaGetFunlist strdup recstop failed\n"},
    {34, "ORVAVIDEOCMD_RECACTION", "OrvaGetFunlist strdup recaction failed\n"},
    {35, "ORVAVIDEOCMD_RECSETRATE", "OrvaGetFunlist strdup recsetrate failed\n"},
    {36, "ORVAVIDEOCMD_RECPLANGET", "OrvaGetFunlist strdup recplanget failed\n"},
    {37, "ORVAVIDEOCMD_RECPLANSET", "OrvaGetFunlist strdup recplanset failed\n"},
    {38, "ORVAVIDEOCMD_EXTENDMETHOD", "OrvaGetFunlist strdup extendmethod failed\n"},
    {39, "ORVAVIDEOCMD_SETOSD", "OrvaGetFunlist strdup setosd failed\n"},
    {40, "ORVAVIDEOCMD_GETOSD", "OrvaGetFunlist strdup getosd failed\n"},
    {41, "ORVAVIDEOCMD_SETCHANNAME", "OrvaGetFunlist strdup setchanname failed\n"},
    {42, "ORVAVIDEOCMD_GETCHANNAME", "OrvaGetFunlist strdup getchanname failed\n"},
    {44, "ORVAVIDEOCMD_RUNMETHOD", "OrvaGetFunlist strdup runmethod failed\n"},
    {45, "ORVAVIDEOCMD_NVRLISTDEVS", "OrvaGetFunlist strdup nvrlistdevs failed\n"},
    {46, "ORVAVIDEOCMD_NVRADDDEVS", "OrvaGetFunlist strdup nvradddevs failed\n"},
    {47, "ORVAVIDEOCMD_NVRDELDEVS", "OrvaGetFunlist strdup nvrdeldevs failed\n"},
    {48, "ORVAVIDEOCMD_NVRGETDEVINFO", "OrvaGetFunlist strdup nvrgetdevinfo failed\n"},
    {49, "ORVAVIDEOCMD_NVRSETDEVINFO", "OrvaGetFunlist strdup nvrsetdevinfo failed\n"},
    {50, "ORVAVIDEOCMD_NVRDEVAUTHINFO", "OrvaGetFunlist strdup nvrauthinfo failed\n"},
    {51, "ORVAIOTCMD_FLIGHTCMD", "OrvaGetFunlist strdup flightcmd failed\n"},
    {52, "ORVAIOTCMD_FLIGHTCONTROL", "OrvaGetFunlist strdup flightcontrol failed\n"},
    {53, "ORVAIOTCMD_FLIGHTSTATUS", "OrvaGetFunlist strdup flightstatus failed\n"},
    {54, "ORVAIOTCMD_SETWAYPOINT", "OrvaGetFunlist strdup setwaypoint failed\n"},
    {55, "ORVAIOTCMD_GETWAYPOINT", "OrvaGetFunlist strdup getwaypoint failed\n"},
};
// Its number is 0, the same as the DEVDEF entry, so callers must tell it apart by address and not
// by number.
const FunName kFunUnknown = {0, "ORVAVIDEOCMD_UNKOWN", "OrvaGetFunlist strdup UNKOWN failed\n"};

// Returns the first entry whose number matches; for example, 6 gives ORVAVIDEOCMD_GETFLIP, while
// 43 or 99 fall through to kFunUnknown.
const FunName &fun_name(uint32_t number) {
  for (const FunName &f : kFunNames)
    if (f.number == number) return f;
  return kFunUnknown;
}

}  // namespace

// Exposes the table together with the first Cmd value it covers and its entry count.
const CommandFamily kSettingsCommands{Cmd::GetWifiAp, kTable, sizeof kTable / sizeof kTable[0]};

}  // namespace orva::session

using namespace orva::session;

extern "C" {

// Getters pass the address of ch_no as the encoder argument and the caller's record as the decode
// target.
int OrvaGetWifiAp(orvavideo *v, uint32_t ch_no, orva_getwifiap_rsp *rsp) {
  return run_command(v, command(Cmd::GetWifiAp), &ch_no, rsp);
}

int OrvaGetWifi(orvavideo *v, uint32_t ch_no, orva_getwifi_rsp *rsp) {
  return run_command(v, command(Cmd::GetWifi), &ch_no, rsp);
}

// The ternary picks the first null string in order, so if both essid and auth_key are null, only
// the essId line is given; a non-null message marks the call as invalid.
int OrvaSetWifi(orvavideo *v, uint32_t ch_no, const char *essid, const char *auth_key, uint32_t enc_type) {
  WifiArgs a{ch_no, essid, auth_key, enc_type};
  return run_command(v, command(Cmd::SetWifi), &a, nullptr,
                     !essid      ? "OrvaSetWifi essId invalid\n"
                     : !auth_key ? "OrvaSetWifi authKey invalid\n"
                                 : nullptr);
}

int OrvaSetWifiAp(orvavideo *v, uint32_t ch_no, uint32_t tag2, const char *ipaddr, const char *netmask,
                  const char *gateway, const char *dns_name1, const char *dns_name2, const char *essid,
                  const char *auth_key, uint32_t enc_type) {
  // Seven string pointers are checked below, from ipaddr to auth_key, and only the first null one
  // is named.
  WifiApArgs a{ch_no, tag2, ipaddr, netmask, gateway, dns_name1, dns_name2, essid, auth_key, enc_type};
  return run_command(v, command(Cmd::SetWifiAp), &a, nullptr,
                     !ipaddr      ? "OrvaSetWifiAp ipAddr invalid\n"
                     : !netmask   ? "OrvaSetWifiAp netMask invalid\n"
                     : !gateway   ? "OrvaSetWifiAp gateWay invalid\n"
                     : !dns_name1 ? "OrvaSetWifiAp dnsName1 invalid\n"
                     : !dns_name2 ? "OrvaSetWifiAp dnsName2 invalid\n"
                     : !essid     ? "OrvaSetWifiAp essId invalid\n"
                     : !auth_key  ? "OrvaSetWifiAp authKey invalid\n"
                                  : nullptr);
}

int OrvaGetAlarm(orvavideo *v, uint32_t ch_no, orva_getalarm_rsp *rsp) {
  return run_command(v, command(Cmd::GetAlarm), &ch_no, rsp);
}

int OrvaSetAlarm(orvavideo *v, uint32_t ch_no, uint32_t motion_level, uint32_t sound_level, uint32_t tag5,
                 uint32_t tag7, uint32_t tag9, uint32_t tag11) {
  // The six levels are packed in parameter order to match enc_set_alarm.
  AlarmArgs a{ch_no, {motion_level, sound_level, tag5, tag7, tag9, tag11}};
  return run_command(v, command(Cmd::SetAlarm), &a, nullptr);
}

int OrvaGetColor(orvavideo *v, uint32_t ch_no, orva_getcolor_rsp *rsp) {
  return run_command(v, command(Cmd::GetColor), &ch_no, rsp);
}

int OrvaSetColor(orvavideo *v, uint32_t ch_no, uint32_t color1, uint32_t color2, uint32_t color3, uint32_t color4,
                 uint32_t color5) {
  // All five colours are sent.
  ColorArgs a{ch_no, {color1, color2, color3, color4, color5}};
  return run_command(v, command(Cmd::SetColor), &a, nullptr);
}

int OrvaGetFlip(orvavideo *v, uint32_t ch_no, uint32_t *flip) {
  // flip is the whole output record, written with a single uint32_t.
  return run_command(v, command(Cmd::GetFlip), &ch_no, flip);
}

int OrvaSetFlip(orvavideo *v, uint32_t ch_no, uint32_t flip) {
  ValueArgs a{ch_no, flip};
  return run_command(v, command(Cmd::SetFlip), &a, nullptr);
}

int OrvaGetNetinfo(orvavideo *v, uint32_t ch_no, orva_getnetinfo_rsp *rsp) {
  return run_command(v, command(Cmd::GetNetinfo), &ch_no, rsp);
}

int OrvaSetNetinfo(orvavideo *v, uint32_t ch_no, uint32_t ip_type, const char *ipaddr, const char *netmask,
                   const char *gateway, uint32_t dns_type, const char *dns_name1, const char *dns_name2,
                   uint32_t port) {
  // port and the two type values are not checked; only the five strings are.
  NetArgs a{ch_no, ip_type, ipaddr, netmask, gateway, dns_type, dns_name1, dns_name2, port};
  return run_command(v, command(Cmd::SetNetinfo), &a, nullptr,
                     !ipaddr      ? "OrvaSetNetinfo ipAddr invalid\n"
                     : !netmask   ? "OrvaSetNetinfo netMask invalid\n"
                     : !gateway   ? "OrvaSetNetinfo gateWay invalid\n"
                     : !dns_name1 ? "OrvaSetNetinfo dnsName1 invalid\n"
                     : !dns_name2 ? "OrvaSetNetinfo dnsName2 invalid\n"
                                  : nullptr);
}

int OrvaGetPowerfreq(orvavideo *v, uint32_t ch_no, orva_getpowerfreq_rsp *rsp) {
  return run_command(v, command(Cmd::GetPowerfreq), &ch_no, rsp);
}

int OrvaSetPowerfreq(orvavideo *v, uint32_t ch_no, uint32_t freq) {
  ValueArgs a{ch_no, freq};
  return run_command(v, command(Cmd::SetPowerfreq), &a, nullptr);
}

int OrvaGetTime(orvavideo *v, uint32_t ch_no, orva_gettime_rsp *rsp) {
  return run_command(v, command(Cmd::GetTime), &ch_no, rsp);
}

int OrvaSetTime(orvavideo *v, uint32_t ch_no, int64_t time, const char *time_zone, const char *ntp_server1,
                const char *ntp_server2) {
  TimeArgs a{ch_no, time, time_zone, ntp_server1, ntp_server2};
  // Only time_zone is required; null NTP servers are passed on to the encoder.
  return run_command(v, command(Cmd::SetTime), &a, nullptr, time_zone ? nullptr : "OrvaSetTime timeZone invalid\n");
}

int OrvaGetBaseinfo(orvavideo *v, uint32_t ch_no, orva_getbaseinfo_rsp *rsp) {
  return run_command(v, command(Cmd::GetBaseinfo), &ch_no, rsp);
}

int OrvaGetFunlist(orvavideo *v, uint32_t ch_no, orva_getfunlist_rsp *rsp) {
  // The work record must start zeroed so that methods_count reads 0 when the decode fills nothing.
  orva_dev_GetFunlistResponse work = orva_dev_GetFunlistResponse_init_zero;
  // The extra work argument is where dec_funlist writes; rsp itself is filled only below, after
  // success.
  const int r = run_command(v, command(Cmd::GetFunlist), &ch_no, rsp, nullptr, &work);
  if (r != 0) return r;
  // bounded_count, given work.methods, limits how many numbers are converted.
  const size_t count = size_t(bounded_count(work.methods_count, work.methods));
  rsp->methods_count = count;
  // With no methods, methods_count is 0, rsp->methods is not allocated, and the call still returns
  // 0.
  if (count == 0) {
    dbg("OrvaGetFunlist methods is null\n");
    return 0;
  }
  // calloc zeroes the pointer array, so any slot not yet reached holds null if a later strdup
  // fails.
  rsp->methods = static_cast<char **>(std::calloc(count, sizeof(char *)));
  if (!rsp->methods) {
    dbg("OrvaGetFunlist calloc methods failed mem size %ld\n", static_cast<long>(count * sizeof(char *)));
    return -1;
  }
  for (size_t i = 0; i < count; ++i) {
    // For example, numbers {6, 43, 99} give GETFLIP, then UNKOWN twice, with one debug line for
    // each unknown.
    const FunName &f = fun_name(work.methods[i]);
    // The address is compared rather than the number, because kFunUnknown shares number 0 with
    // DEVDEF.
    if (&f == &kFunUnknown) dbg("OrvaGetFunlist data->methods[%d] Unkown methods\n", static_cast<int>(i));
    // Each name is a separate heap copy, so the caller owns every string and the array.
    rsp->methods[i] = strdup(f.name);
    // On a failed copy, -1 is returned with methods_count already set to the full count.
    if (!rsp->methods[i]) {
      dbg("%s", f.strdup_line);
      return -1;
    }
  }
  return 0;
}

int OrvaGetScreen(orvavideo *v, uint32_t ch_no, uint8_t **jpg, int32_t *jlen) {
  // Both outputs are cleared first, so every failure path leaves a null picture and a length of 0.
  if (jpg) *jpg = nullptr;
  if (jlen) *jlen = 0;
  std::optional<SessionUse> use;  // the wait for the picture may outlast a clean on another thread
  // A null v takes no session use and is passed straight to run_command.
  if (v) use.emplace(v);
  // No decoder or output record is used here; the picture arrives separately through take_picture
  // once the request succeeds.
  const int r = run_command(v, command(Cmd::GetScreen), &ch_no, nullptr,
                            !jpg    ? "OrvaGetScreen jpg invalid\n"
                            : !jlen ? "OrvaGetScreen jLen invalid\n"
                                    : nullptr);
  if (r != 0) return r;
  // 3001 is returned both when the video core is not running and when no picture is taken.
  if (!video_core_running()) return 3001;
  orva_av_data frame;
  if (!take_picture(v, &frame)) return 3001;
  // The picture's size is bounded by the largest frame a session takes, far below 2^31.
  auto *copy = static_cast<uint8_t *>(std::malloc(frame.len ? frame.len : 1));
  if (!copy) {
    dbg("OrvaGetScreen calloc failed mem size %ld\n", static_cast<long>(frame.len));
    // frame.data is owned here and is freed on both the failure path and the success path.
    std::free(frame.data);
    return 3003;
  }
  std::memcpy(copy, frame.data, frame.len);
  std::free(frame.data);
  *jpg = copy;
  *jlen = int32_t(frame.len);
  return 0;
}

// Releases a picture from OrvaGetScreen; passing null does nothing, as std::free allows.
void OrvaDestroyScreen(uint8_t *jpg) { std::free(jpg); }

// Reboot, factory reset and SD-card format send only the channel and ask for no answer record.
int OrvaDevReboot(orvavideo *v, uint32_t ch_no) { return run_command(v, command(Cmd::DevReboot), &ch_no, nullptr); }
int OrvaDevDef(orvavideo *v, uint32_t ch_no) { return run_command(v, command(Cmd::DevDef), &ch_no, nullptr); }
int OrvaSdcFormat(orvavideo *v, uint32_t ch_no) { return run_command(v, command(Cmd::SdcFormat), &ch_no, nullptr); }

int OrvaRunMethod(orvavideo *v, uint32_t ch_no, size_t count, const char *const *methods) {
  // methods is borrowed, and the limit of 20 is inclusive: a count of 20 is sent, 21 is refused.
  RunMethodArgs a{ch_no, count, methods};
  // More names than the request holds cannot be sent as asked.
  return run_command(v, command(Cmd::RunMethod), &a, nullptr,
                     !methods     ? "OrvaRunMethod methods invalid\n"
                     : count > 20 ? "OrvaRunMethod methodsCount invalid\n"
                                  : nullptr);
}

}  // extern "C"

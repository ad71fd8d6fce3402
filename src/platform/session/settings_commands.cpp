// Device settings commands: Wi-Fi, alarm, colour, flip, network, power frequency, time,
// base information, the function list, snapshots, restart, factory reset, SD-card format
// and RunMethod. Each command is an entry of the command table and a thin function that
// packs its arguments; a few convert the answer afterwards.
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "orva/video.h"
#include "runtime/log.h"
#include "session/command_util.h"
#include "session/exchange.h"
#include "session/picture.h"
#include "session/session.h"
#include "session/videolib.h"

namespace orva::session {
namespace {

struct WifiArgs {
  uint32_t ch_no;
  const char *essid, *auth_key;
  uint32_t enc_type;
};
struct WifiApArgs {
  uint32_t ch_no, tag2;
  const char *ipaddr, *netmask, *gateway, *dns1, *dns2, *essid, *auth_key;
  uint32_t enc_type;
};
struct AlarmArgs {
  uint32_t ch_no, values[6];
};
struct ColorArgs {
  uint32_t ch_no, colors[5];
};
struct ValueArgs {  // SetFlip, SetPowerfreq
  uint32_t ch_no, value;
};
struct NetArgs {
  uint32_t ch_no, ip_type;
  const char *ipaddr, *netmask, *gateway;
  uint32_t dns_type;
  const char *dns1, *dns2;
  uint32_t port;
};
struct TimeArgs {
  uint32_t ch_no;
  int64_t time;
  const char *zone, *ntp1, *ntp2;
};
struct RunMethodArgs {
  uint32_t ch_no;
  size_t count;
  const char *const *methods;
};

bool enc_set_wifi(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const WifiArgs *>(a);
  return SetWifi_RpcRequest_encode(b, x->ch_no, x->essid, x->auth_key, x->enc_type);
}
bool enc_set_wifi_ap(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const WifiApArgs *>(a);
  return SetWifiAp_RpcRequest_encode(b, x->ch_no, x->tag2, x->ipaddr, x->netmask, x->gateway, x->dns1, x->dns2,
                                     x->essid, x->auth_key, x->enc_type);
}
bool enc_set_alarm(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const AlarmArgs *>(a);
  const uint32_t *v = x->values;
  return SetAlarm_RpcRequest_encode(b, x->ch_no, v[0], v[1], v[2], v[3], v[4], v[5]);
}
bool enc_set_color(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const ColorArgs *>(a);
  return SetColor_RpcRequest_encode(b, x->ch_no, x->colors);
}
bool enc_set_flip(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const ValueArgs *>(a);
  return SetFlip_RpcRequest_encode(b, x->ch_no, x->value);
}
bool enc_set_powerfreq(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const ValueArgs *>(a);
  return SetPowerfreq_RpcRequest_encode(b, x->ch_no, x->value);
}
bool enc_set_netinfo(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const NetArgs *>(a);
  return SetNetinfo_RpcRequest_encode(b, x->ch_no, x->ip_type, x->ipaddr, x->netmask, x->gateway, x->dns_type, x->dns1,
                                      x->dns2, x->port);
}
bool enc_set_time(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const TimeArgs *>(a);
  return SetTime_RpcRequest_encode(b, x->ch_no, x->time, x->zone, x->ntp1, x->ntp2);
}
bool enc_run_method(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const RunMethodArgs *>(a);
  return RunMethod_RpcRequest_encode(b, x->ch_no, x->count, x->methods);
}

// ---- answers into the caller's records ----

bool dec_wifi_ap(const Body &body, void *out) {
  orva_dev_GetWifiApResponse r;
  if (!GetWifiAp_RpcResponse_decode(&r, body)) return false;
  auto *o = static_cast<orva_getwifiap_rsp *>(out);
  o->tag1 = r.tag1;
  o->wifiList_count = bounded_count(r.wifiList_count, o->wifiList);
  for (size_t i = 0; i < o->wifiList_count; ++i) {
    copy_field(o->wifiList[i].essid, r.wifiList[i].essid);
    o->wifiList[i].enc_type = r.wifiList[i].enc_type;
    o->wifiList[i].quality = r.wifiList[i].quality;
  }
  return true;
}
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
  if (!GetAlarm_RpcResponse_decode(&r, body)) return false;
  *static_cast<orva_getalarm_rsp *>(out) = {r.motion_level, r.sound_level, r.tag5, r.tag7, r.tag9, r.tag11};
  return true;
}
bool dec_color(const Body &body, void *out) {
  orva_dev_GetColorResponse r;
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
  static_cast<orva_getpowerfreq_rsp *>(out)->freq = r.freq;
  return true;
}
bool dec_time(const Body &body, void *out) {
  orva_dev_GetTimeResponse r;
  if (!GetTime_RpcResponse_decode(&r, body)) return false;
  auto *o = static_cast<orva_gettime_rsp *>(out);
  o->time = r.time;
  copy_field(o->time_zone, r.time_zone);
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
  o->tag13 = r.has_tag13 ? r.tag13 : 0;
  o->sdc_size = r.sdc_size;
  o->sdc_free = r.sdc_free;
  return true;
}
// Into the working record; OrvaGetFunlist names the numbers afterwards.
bool dec_funlist(const Body &body, void *work) {
  return GetFunlist_RpcResponse_decode(static_cast<orva_dev_GetFunlistResponse *>(work), body);
}

constexpr const char *kNoRsp = " no rsp..";

const CommandSpec kTable[] = {
    cmd_spec("OrvaGetWifiAp", "GetWifiAp", Kind1::Refuse, encode_channel, dec_wifi_ap, sizeof(orva_getwifiap_rsp)),
    with_wait(cmd_spec("OrvaGetWifi", "GetWifi", Kind1::Refuse, encode_channel, dec_wifi, sizeof(orva_getwifi_rsp)),
              kNoRsp),
    with_len(cmd_spec("OrvaSetWifi", "SetWifi", Kind1::Refuse, enc_set_wifi)),
    cmd_spec("OrvaSetWifiAp", "SetWifiAp", Kind1::Refuse, enc_set_wifi_ap),
    cmd_spec("OrvaGetAlarm", "GetAlarm", Kind1::Refuse2, encode_channel, dec_alarm, sizeof(orva_getalarm_rsp)),
    cmd_spec("OrvaSetAlarm", "SetAlarm", Kind1::Refuse2, enc_set_alarm),
    cmd_spec("OrvaGetColor", "GetColor", Kind1::Refuse, encode_channel, dec_color, sizeof(orva_getcolor_rsp)),
    cmd_spec("OrvaSetColor", "SetColor", Kind1::Refuse2, enc_set_color),
    cmd_spec("OrvaGetFlip", "GetFlip", Kind1::Accept, encode_channel, dec_flip, sizeof(uint32_t)),
    cmd_spec("OrvaSetFlip", "SetFlip", Kind1::Accept, enc_set_flip),
    cmd_spec("OrvaGetNetinfo", "GetNetinfo", Kind1::Refuse, encode_channel, dec_netinfo, sizeof(orva_getnetinfo_rsp)),
    cmd_spec("OrvaSetNetinfo", "SetNetinfo", Kind1::Refuse2, enc_set_netinfo),
    cmd_spec("OrvaGetPowerfreq", "GetPowerfreq", Kind1::Refuse, encode_channel, dec_powerfreq,
             sizeof(orva_getpowerfreq_rsp)),
    cmd_spec("OrvaSetPowerfreq", "SetPowerfreq", Kind1::Refuse2, enc_set_powerfreq),
    cmd_spec("OrvaGetTime", "GetTime", Kind1::Refuse, encode_channel, dec_time, sizeof(orva_gettime_rsp)),
    cmd_spec("OrvaSetTime", "SetTime", Kind1::Refuse2, enc_set_time),
    cmd_spec("OrvaGetBaseinfo", "GetBaseinfo", Kind1::Refuse2, encode_channel, dec_baseinfo,
             sizeof(orva_getbaseinfo_rsp)),
    with_zero(with_wait(cmd_spec("OrvaGetFunlist", "GetFunlist", Kind1::Refuse, encode_channel, dec_funlist,
                                 sizeof(orva_getfunlist_rsp)),
                        kNoRsp),
              Zero::AfterChecks),
    with_len(cmd_spec("OrvaGetScreen", "GetScreen", Kind1::Refuse, encode_channel)),
    cmd_spec("OrvaDevReboot", "DevReboot", Kind1::Refuse2, encode_channel),
    cmd_spec("OrvaDevDef", "DevDef", Kind1::Refuse2, encode_channel),
    cmd_spec("OrvaSdcFormat", "SdcFormat", Kind1::Refuse2, encode_channel),
    cmd_spec("OrvaRunMethod", "RunMethod", Kind1::Refuse2, enc_run_method),
};
static_assert(sizeof kTable / sizeof kTable[0] == size_t(Cmd::RunMethod) - size_t(Cmd::GetWifiAp) + 1,
              "one entry per settings command");

// Names of the function-list numbers, after their prefix; 43 and unknown numbers have none.
const char *const kFunNames[] = {
    "DEVDEF",        "DEVREBOOT",     "GETSCREEN",      "GETALARM",     "GETBASEINFO",   "GETCOLOR",
    "GETFLIP",       "GETFUNLIST",    "GETNETINFO",     "GETPOWERFREQ", "GETTIME",       "GETWIFIAP",
    "GETWIFI",       "PTZCTRL",       "SDCFORMAT",      "SETALARM",     "SETCHAN",       "SETCOLOR",
    "SETFLIP",       "SETNETINFO",    "SETPOWERFREQ",   "SETTIME",      "SETVIDEO",      "SETWIFIAP",
    "SETWIFI",       "STARTAUDIO",    "STARTTALKBACK",  "STARTVIDEO",   "STOPAUDIO",     "STOPTALKBACK",
    "STOPVIDEO",     "RECLIST",       "RECPLAY",        "RECSTOP",      "RECACTION",     "RECSETRATE",
    "RECPLANGET",    "RECPLANSET",    "EXTENDMETHOD",   "SETOSD",       "GETOSD",        "SETCHANNAME",
    "GETCHANNAME",   nullptr,         "RUNMETHOD",      "NVRLISTDEVS",  "NVRADDDEVS",    "NVRDELDEVS",
    "NVRGETDEVINFO", "NVRSETDEVINFO", "NVRDEVAUTHINFO", "FLIGHTCMD",    "FLIGHTCONTROL", "FLIGHTSTATUS",
    "SETWAYPOINT",   "GETWAYPOINT"};
static_assert(sizeof kFunNames / sizeof kFunNames[0] == 56, "numbers 0 to 55");

// The word of the copy-failure line: the name in lower case, with the line's own spellings.
std::string fun_word(const char *name) {
  if (!name) return "UNKOWN";
  if (std::strcmp(name, "GETNETINFO") == 0) return "getnetifno";
  if (std::strcmp(name, "NVRDEVAUTHINFO") == 0) return "nvrauthinfo";
  std::string w(name);
  for (char &c : w) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return w;
}

char *fun_name(uint32_t number, const char **suffix) {
  *suffix = number < 56 ? kFunNames[number] : nullptr;
  const char *prefix = *suffix && number >= 51 ? "ORVAIOTCMD_" : "ORVAVIDEOCMD_";
  const std::string full = std::string(prefix) + (*suffix ? *suffix : "UNKOWN");
  char *copy = static_cast<char *>(std::malloc(full.size() + 1));
  if (copy) std::memcpy(copy, full.c_str(), full.size() + 1);
  return copy;
}

}  // namespace

const CommandFamily kSettingsCommands{Cmd::GetWifiAp, kTable, sizeof kTable / sizeof kTable[0]};

}  // namespace orva::session

using namespace orva::session;

namespace {
const char *first_missing(std::initializer_list<std::pair<const void *, const char *>> args) {
  for (const auto &a : args)
    if (!a.first) return a.second;
  return nullptr;
}
}  // namespace

extern "C" {

int OrvaGetWifiAp(orvavideo *v, uint32_t ch_no, orva_getwifiap_rsp *rsp) {
  return run_command(v, command(Cmd::GetWifiAp), &ch_no, rsp);
}

int OrvaGetWifi(orvavideo *v, uint32_t ch_no, orva_getwifi_rsp *rsp) {
  return run_command(v, command(Cmd::GetWifi), &ch_no, rsp);
}

int OrvaSetWifi(orvavideo *v, uint32_t ch_no, const char *essid, const char *auth_key, uint32_t enc_type) {
  WifiArgs a{ch_no, essid, auth_key, enc_type};
  return run_command(v, command(Cmd::SetWifi), &a, nullptr, first_missing({{essid, "essId"}, {auth_key, "authKey"}}));
}

int OrvaSetWifiAp(orvavideo *v, uint32_t ch_no, uint32_t tag2, const char *ipaddr, const char *netmask,
                  const char *gateway, const char *dns_name1, const char *dns_name2, const char *essid,
                  const char *auth_key, uint32_t enc_type) {
  WifiApArgs a{ch_no, tag2, ipaddr, netmask, gateway, dns_name1, dns_name2, essid, auth_key, enc_type};
  return run_command(v, command(Cmd::SetWifiAp), &a, nullptr,
                     first_missing({{ipaddr, "ipAddr"},
                                    {netmask, "netMask"},
                                    {gateway, "gateWay"},
                                    {dns_name1, "dnsName1"},
                                    {dns_name2, "dnsName2"},
                                    {essid, "essId"},
                                    {auth_key, "authKey"}}));
}

int OrvaGetAlarm(orvavideo *v, uint32_t ch_no, orva_getalarm_rsp *rsp) {
  return run_command(v, command(Cmd::GetAlarm), &ch_no, rsp);
}

int OrvaSetAlarm(orvavideo *v, uint32_t ch_no, uint32_t motion_level, uint32_t sound_level, uint32_t tag5,
                 uint32_t tag7, uint32_t tag9, uint32_t tag11) {
  AlarmArgs a{ch_no, {motion_level, sound_level, tag5, tag7, tag9, tag11}};
  return run_command(v, command(Cmd::SetAlarm), &a, nullptr);
}

int OrvaGetColor(orvavideo *v, uint32_t ch_no, orva_getcolor_rsp *rsp) {
  return run_command(v, command(Cmd::GetColor), &ch_no, rsp);
}

int OrvaSetColor(orvavideo *v, uint32_t ch_no, uint32_t color1, uint32_t color2, uint32_t color3, uint32_t color4,
                 uint32_t color5) {
  ColorArgs a{ch_no, {color1, color2, color3, color4, color5}};
  return run_command(v, command(Cmd::SetColor), &a, nullptr);
}

int OrvaGetFlip(orvavideo *v, uint32_t ch_no, uint32_t *flip) {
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
  NetArgs a{ch_no, ip_type, ipaddr, netmask, gateway, dns_type, dns_name1, dns_name2, port};
  return run_command(v, command(Cmd::SetNetinfo), &a, nullptr,
                     first_missing({{ipaddr, "ipAddr"},
                                    {netmask, "netMask"},
                                    {gateway, "gateWay"},
                                    {dns_name1, "dnsName1"},
                                    {dns_name2, "dnsName2"}}));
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
  return run_command(v, command(Cmd::SetTime), &a, nullptr, time_zone ? nullptr : "timeZone");
}

int OrvaGetBaseinfo(orvavideo *v, uint32_t ch_no, orva_getbaseinfo_rsp *rsp) {
  return run_command(v, command(Cmd::GetBaseinfo), &ch_no, rsp);
}

int OrvaGetFunlist(orvavideo *v, uint32_t ch_no, orva_getfunlist_rsp *rsp) {
  orva_dev_GetFunlistResponse work;
  const int r = run_command(v, command(Cmd::GetFunlist), &ch_no, rsp, nullptr, &work);
  if (r != 0) return r;
  const size_t count = size_t(bounded_count(work.methods_count, work.methods));
  rsp->methods_count = count;
  if (count == 0) {
    dbg("OrvaGetFunlist methods is null\n");
    return 0;
  }
  rsp->methods = static_cast<char **>(std::calloc(count, sizeof(char *)));
  if (!rsp->methods) {
    dbg("OrvaGetFunlist calloc methods failed mem size %zu\n", count * sizeof(char *));
    return -1;
  }
  for (size_t i = 0; i < count; ++i) {
    const uint32_t number = work.methods[i];
    if (number >= 56 || !kFunNames[number]) dbg("OrvaGetFunlist data->methods[%zu] Unkown methods\n", i);
    const char *suffix = nullptr;
    rsp->methods[i] = fun_name(number, &suffix);
    if (!rsp->methods[i]) {
      dbg("OrvaGetFunlist strdup %s failed\n", fun_word(suffix).c_str());
      return -1;
    }
  }
  return 0;
}

void OrvaDestroyFunlist(orva_getfunlist_rsp *rsp) {
  if (!rsp) return;
  if (rsp->methods)
    for (uint64_t i = 0; i < rsp->methods_count; ++i) std::free(rsp->methods[i]);
  std::free(rsp->methods);
  rsp->methods = nullptr;
  rsp->methods_count = 0;
}

int OrvaGetScreen(orvavideo *v, uint32_t ch_no, uint8_t **jpg, int32_t *jlen) {
  if (jpg) *jpg = nullptr;
  if (jlen) *jlen = 0;
  std::optional<SessionUse> use;  // the wait for the picture may outlast a clean on another thread
  if (v) use.emplace(v);
  const int r = run_command(v, command(Cmd::GetScreen), &ch_no, nullptr, first_missing({{jpg, "jpg"}, {jlen, "jLen"}}));
  if (r != 0) return r;
  if (!video_core_running()) return 3001;
  orva_av_data frame;
  if (!take_picture(v, &frame)) return 3001;
  // The picture's size is bounded by the largest frame a session takes, far below 2^31.
  auto *copy = static_cast<uint8_t *>(std::malloc(frame.len ? frame.len : 1));
  if (!copy) {
    dbg("OrvaGetScreen calloc failed mem size %zu\n", size_t(frame.len));
    std::free(frame.data);
    return 3003;
  }
  std::memcpy(copy, frame.data, frame.len);
  std::free(frame.data);
  *jpg = copy;
  *jlen = int32_t(frame.len);
  return 0;
}

void OrvaDestroyScreen(uint8_t *jpg) { std::free(jpg); }

int OrvaDevReboot(orvavideo *v, uint32_t ch_no) { return run_command(v, command(Cmd::DevReboot), &ch_no, nullptr); }
int OrvaDevDef(orvavideo *v, uint32_t ch_no) { return run_command(v, command(Cmd::DevDef), &ch_no, nullptr); }
int OrvaSdcFormat(orvavideo *v, uint32_t ch_no) { return run_command(v, command(Cmd::SdcFormat), &ch_no, nullptr); }

int OrvaRunMethod(orvavideo *v, uint32_t ch_no, size_t count, const char *const *methods) {
  RunMethodArgs a{ch_no, count, methods};
  // More names than the request holds cannot be sent as asked.
  const char *missing = !methods ? "methods" : count > 20 ? "methodsCount" : nullptr;
  return run_command(v, command(Cmd::RunMethod), &a, nullptr, missing);
}

}  // extern "C"

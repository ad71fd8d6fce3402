// The exported wrappers of the settings, record, display and media-server functions: each
// forwards to the library function of the same name.
#include "orva/device_api.h"
#include "runtime/log.h"

extern "C" {

// Every wrapper here passes session, channel and the other arguments on unchanged and returns the
// library result as is, with no 0/1 reduction like COrvaReadVideo's.
int COrvaGetWifiAp(orvavideo *v, uint32_t ch_no, orva_getwifiap_rsp *rsp) { return OrvaGetWifiAp(v, ch_no, rsp); }
int COrvaSetWifiAp(orvavideo *v, uint32_t ch_no, uint32_t tag2, const char *ipaddr, const char *netmask,
                   const char *gateway, const char *dns_name1, const char *dns_name2, const char *essid,
                   const char *auth_key, uint32_t enc_type) {
  return OrvaSetWifiAp(v, ch_no, tag2, ipaddr, netmask, gateway, dns_name1, dns_name2, essid, auth_key, enc_type);
}
int COrvaGetWifi(orvavideo *v, uint32_t ch_no, orva_getwifi_rsp *rsp) { return OrvaGetWifi(v, ch_no, rsp); }
int COrvaSetWifi(orvavideo *v, uint32_t ch_no, const char *essid, const char *auth_key, uint32_t enc_type) {
  return OrvaSetWifi(v, ch_no, essid, auth_key, enc_type);
}
int COrvaGetAlarm(orvavideo *v, uint32_t ch_no, orva_getalarm_rsp *rsp) { return OrvaGetAlarm(v, ch_no, rsp); }
// Takes the alarm record by value and spreads six of its fields into OrvaSetAlarm's separate
// arguments, so the setter accepts the same record type that COrvaGetAlarm fills.
int COrvaSetAlarm(orvavideo *v, uint32_t ch_no, orva_getalarm_rsp a) {
  return OrvaSetAlarm(v, ch_no, a.motion_level, a.sound_level, a.tag5, a.tag7, a.tag9, a.tag11);
}
int COrvaGetColor(orvavideo *v, uint32_t ch_no, orva_getcolor_rsp *rsp) { return OrvaGetColor(v, ch_no, rsp); }
int COrvaSetColor(orvavideo *v, uint32_t ch_no, uint32_t color1, uint32_t color2, uint32_t color3, uint32_t color4,
                  uint32_t color5) {
  return OrvaSetColor(v, ch_no, color1, color2, color3, color4, color5);
}
int COrvaGetFlip(orvavideo *v, uint32_t ch_no, uint32_t *flip) { return OrvaGetFlip(v, ch_no, flip); }
int COrvaSetFlip(orvavideo *v, uint32_t ch_no, uint32_t flip) { return OrvaSetFlip(v, ch_no, flip); }
int COrvaGetNetinfo(orvavideo *v, uint32_t ch_no, orva_getnetinfo_rsp *rsp) { return OrvaGetNetinfo(v, ch_no, rsp); }
// Same pattern for network settings: the orva_getnetinfo_rsp record is unpacked field by field,
// ending with port.
int COrvaSetNetinfo(orvavideo *v, uint32_t ch_no, orva_getnetinfo_rsp n) {
  return OrvaSetNetinfo(v, ch_no, n.ip_type, n.ipaddr, n.netmask, n.gateway, n.dns_type, n.dns_name1, n.dns_name2,
                        n.port);
}
int COrvaGetPowerfreq(orvavideo *v, uint32_t ch_no, orva_getpowerfreq_rsp *rsp) {
  return OrvaGetPowerfreq(v, ch_no, rsp);
}
int COrvaSetPowerfreq(orvavideo *v, uint32_t ch_no, uint32_t freq) { return OrvaSetPowerfreq(v, ch_no, freq); }
int COrvaGetTime(orvavideo *v, uint32_t ch_no, orva_gettime_rsp *rsp) { return OrvaGetTime(v, ch_no, rsp); }
// time is a signed 64-bit value passed on unchanged, and the three strings go through as plain
// pointers.
int COrvaSetTime(orvavideo *v, uint32_t ch_no, int64_t time, const char *time_zone, const char *ntp_server1,
                 const char *ntp_server2) {
  return OrvaSetTime(v, ch_no, time, time_zone, ntp_server1, ntp_server2);
}
int COrvaGetBaseinfo(orvavideo *v, uint32_t ch_no, orva_getbaseinfo_rsp *rsp) { return OrvaGetBaseinfo(v, ch_no, rsp); }
int COrvaGetFunlist(orvavideo *v, uint32_t ch_no, orva_getfunlist_rsp *rsp) { return OrvaGetFunlist(v, ch_no, rsp); }
// jpg and jlen are output pointers handed straight to OrvaGetScreen; COrvaDestroyScreen below
// forwards a jpg pointer to OrvaDestroyScreen.
int COrvaGetScreen(orvavideo *v, uint32_t ch_no, uint8_t **jpg, int32_t *jlen) {
  return OrvaGetScreen(v, ch_no, jpg, jlen);
}
void COrvaDestroyScreen(uint8_t *jpg) { OrvaDestroyScreen(jpg); }
int COrvaDevDef(orvavideo *v, uint32_t ch_no) { return OrvaDevDef(v, ch_no); }
int COrvaDevReboot(orvavideo *v, uint32_t ch_no) { return OrvaDevReboot(v, ch_no); }
int COrvaSdcFormat(orvavideo *v, uint32_t ch_no) { return OrvaSdcFormat(v, ch_no); }
// methods holds count string pointers, passed on with count untouched.
int COrvaRunMethod(orvavideo *v, uint32_t ch_no, size_t count, const char *const *methods) {
  return OrvaRunMethod(v, ch_no, count, methods);
}

// Unlike the settings getters, the record list takes its filter (tag7, get_num, start_time) as
// arguments ahead of the result record.
int COrvaRecList(orvavideo *v, uint32_t ch_no, uint32_t tag7, uint32_t get_num, int64_t start_time,
                 orva_reclist_rsp *rsp) {
  return OrvaRecList(v, ch_no, tag7, get_num, start_time, rsp);
}
int COrvaRecPlay(orvavideo *v, uint32_t ch_no, int64_t start_time) { return OrvaRecPlay(v, ch_no, start_time); }
int COrvaRecStop(orvavideo *v, uint32_t ch_no) { return OrvaRecStop(v, ch_no); }
int COrvaRecAction(orvavideo *v, uint32_t ch_no, uint32_t action) { return OrvaRecAction(v, ch_no, action); }
int COrvaRecSetrate(orvavideo *v, uint32_t ch_no, uint32_t rate) { return OrvaRecSetrate(v, ch_no, rate); }
// week points to week_count entries; start_time and end_time are strings here, not the int64_t
// that COrvaRecPlay takes.
int COrvaRecPlanSet(orvavideo *v, uint32_t ch_no, uint32_t rec_plan_no, size_t week_count, const int32_t *week,
                    const char *start_time, const char *end_time, uint32_t status) {
  return OrvaRecPlanSet(v, ch_no, rec_plan_no, week_count, week, start_time, end_time, status);
}
int COrvaRecPlanGet(orvavideo *v, uint32_t ch_no, orva_recplanget_rsp *rsp) { return OrvaRecPlanGet(v, ch_no, rsp); }

// The display setter takes the same record type as COrvaGetOsd, but by const pointer rather than
// by value as the alarm and network setters do.
int COrvaSetOsd(orvavideo *v, uint32_t ch_no, const orva_getosd_rsp *osd) { return OrvaSetOsd(v, ch_no, osd); }
int COrvaGetOsd(orvavideo *v, uint32_t ch_no, orva_getosd_rsp *rsp) { return OrvaGetOsd(v, ch_no, rsp); }
// extend_size stays 64-bit all the way through, so no narrowing happens here.
int COrvaExtendMethod(orvavideo *v, uint32_t ch_no, const void *extend, uint64_t extend_size) {
  return OrvaExtendMethod(v, ch_no, extend, extend_size);
}

int COrvaSetDeviceList(int count, const mslive_dev *devs) {
  // The check runs before the size_t conversion, where -1 would become SIZE_MAX; a count of 0
  // passes through to the library unchanged.
  if (count < 0) {
    // Widened, a negative count would be read as billions of records.
    dbg("COrvaSetDeviceList count invalid\n");
    return -1;
  }
  return OrvaSetDeviceList(size_t(count), devs);
}
// queue_capacity and the result pointer go through untouched, and the return value is the
// library's own code.
int COrvaMsLiveStarConn(void *user, const char *device_id, const char *user_name, const char *password,
                        const orvavideo_callback *cb, uint32_t queue_capacity, orvavideo_mslive *result) {
  return OrvaMsLiveStarConn(user, device_id, user_name, password, cb, queue_capacity, result);
}

}  // extern "C"

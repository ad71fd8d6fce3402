// The exported device wrappers: each forwards to the library function of the same name.
#include "orva/device_api.h"

#include <algorithm>
#include <cstring>

#include "conn/lansearch.h"
#include "runtime/log.h"

extern "C" {

int COrvaLIB_OrvaVideoInit(void) { return LIB_OrvaVideoInit(); }
void COrvaLIB_OrvaVideoUnInit(void) { LIB_OrvaVideoUnInit(); }
int COrvaLIB_OrvaVideo_SetConnPolicy(const char *ip) { return LIB_OrvaVideo_SetConnPolicy(ip); }
int COrvaLIB_OrvaVideo_SetVideoPolicy(const char *ip) { return LIB_OrvaVideo_SetVideoPolicy(ip); }
int COrvaLIB_OrvaVideo_SetAccount(const char *user_id, const char *password) {
  return LIB_OrvaVideo_SetAccount(user_id, password);
}

orvavideo *COrvaInit(void *user, const char *device_id, const char *user_name, const char *password,
                     const orvavideo_callback *cb, int unused) {
  // Forwards with a fixed 8000000 and 64 as the last two arguments; COrvaLocalInit below puts the
  // caller's reply_timeout_us where the 8000000 goes.
  return OrvaInit(user, device_id, user_name, password, cb, unused, 8000000, 64);
}
orvavideo *COrvaLocalInit(void *user, const char *device_id, const char *user_name, const char *password,
                          const orvavideo_callback *cb, int unused, uint32_t reply_timeout_us) {
  // Only the reply timeout comes from the caller; the last argument is the same fixed 64 as in
  // COrvaInit.
  return OrvaLocalInit(user, device_id, user_name, password, cb, unused, reply_timeout_us, 64);
}
int COrvaStartConn(orvavideo *v) { return OrvaStartConn(v); }
int COrvaStartLocalConn(orvavideo *v, const char *device_ip, unsigned short port) {
  return OrvaStartLocalConn(v, device_ip, port);
}
void COrvaClean(orvavideo *v) { OrvaClean(v); }
// The connection quality comes from OrvadetectionConnState, the one wrapper here whose library
// function has a different name.
int COrvaGetConnQuality(orvavideo *v, orva_conn_state *state) { return OrvadetectionConnState(v, state); }

// Only the low byte of the library result is tested, so 0x101 gives 1 while 0x100 gives 0; any
// nonzero low byte becomes 1.
int COrvaReadVideo(orvavideo *v, orva_av_data *data) { return OrvaReadVideo(v, data) & 0xff ? 1 : 0; }
int COrvaReadAudio(orvavideo *v, orva_av_data *data) { return OrvaReadAudio(v, data) & 0xff ? 1 : 0; }
orva_av_data *COrvaReadVideo_V2(orvavideo *v) { return OrvaReadVideo_v2(v); }
orva_av_data *COrvaReadAudio_v2(orvavideo *v) { return OrvaReadAudio_v2(v); }
// Returns 0 whatever the release did, since OrvaDestroyAVData_v2 gives back nothing to pass on.
int COrvaDestroyAVData_v2(orva_av_data *data) {
  OrvaDestroyAVData_v2(data);
  return 0;
}
orva_screen_data *COrvaGetScreen_v2(orvavideo *v, uint32_t ch_no) { return OrvaGetScreen_v2(v, ch_no); }
void COrvaDestroyScreenData_v2(orva_screen_data *data) { OrvaDestroyScreenData_v2(data); }
int COrvaWriteData(orvavideo *v, const void *data, int len, uint8_t datatype, uint8_t codec_id, uint8_t channel,
                   uint8_t keyframe, uint32_t timestamp, uint16_t frag_count, uint16_t frag_index) {
  // Reduced to 0 or 1 from the low byte, as in COrvaReadVideo.
  return OrvaWriteData(v, data, len, datatype, codec_id, channel, keyframe, timestamp, frag_count, frag_index) & 0xff
             ? 1
             : 0;
}

int COrvaStartVideo(orvavideo *v, uint32_t ch_no, uint32_t client_type, uint32_t vquality, uint32_t vstrm,
                    orva_startvideo_rsp *rsp) {
  return OrvaStartVideo(v, ch_no, client_type, vquality, vstrm, rsp);
}
int COrvaStopVideo(orvavideo *v, uint32_t ch_no) { return OrvaStopVideo(v, ch_no); }
int COrvaStartAudio(orvavideo *v, uint32_t ch_no, uint32_t unused) { return OrvaStartAudio(v, ch_no, unused); }
int COrvaStopAudio(orvavideo *v, uint32_t ch_no) { return OrvaStopAudio(v, ch_no); }
int COrvaStartTalkback(orvavideo *v, uint32_t ch_no, orva_starttalkback_rsp *rsp) {
  return OrvaStartTalkback(v, ch_no, rsp);
}
int COrvaStopTalkback(orvavideo *v, uint32_t ch_no) { return OrvaStopTalkback(v, ch_no); }
int COrvaSetChan(orvavideo *v, uint32_t ch_no, size_t count, const int32_t *chans) {
  return OrvaSetChan(v, ch_no, count, chans);
}
int COrvaSetVideo(orvavideo *v, uint32_t ch_no, uint32_t vquality, orva_setvideo_rsp *rsp) {
  return OrvaSetVideo(v, ch_no, vquality, rsp);
}
int COrvaPtzCtrl(orvavideo *v, uint32_t ch_no, uint32_t ptz_cmd, uint32_t value6, uint32_t value7) {
  return OrvaPtzCtrl(v, ch_no, ptz_cmd, value6, value7);
}

orva_localsearch_data *COrvaLocalSearch(int port, int encrypt_flag) {
  // The third argument is fixed at 3000000; the caller chooses only the port and encrypt_flag.
  return OrvaLocalSearch(port, encrypt_flag, 3000000);
}
// Defined here with C linkage rather than forwarded: a null list is logged and left alone, and any
// other list is freed by orva_localsearch_free.
void OrvaDestroyLocalSearchData_v2(orva_localsearch_data *list) {
  if (!list) {
    dbg("OrvaDestroyLocalSearchData_v2 data invalid\n");
    return;
  }
  orva_localsearch_free(list);
}
void COrvaDestroyLocalSearchData_v2(orva_localsearch_data *list) { OrvaDestroyLocalSearchData_v2(list); }

// Walks a search result one node at a time. Each call copies node into item and returns the next
// node, so a caller loops until it gets null. A null node or item also returns null, which ends
// such a loop at once.
const orva_localsearch_data *COrvaLocalSearchItem(const orva_localsearch_data *node, orva_localsearch_item *item) {
  if (!node || !item) return nullptr;
  // Zeroing first makes every copied string end in NUL, because copy writes at most size - 1
  // bytes.
  std::memset(item, 0, sizeof *item);
  auto copy = [](char *to, size_t size, const char *from, size_t fromSize) {
    // strnlen keeps the read inside the source field even when that field has no NUL; for a
    // 16-byte target and a 40-character source, 15 bytes are copied and byte 15 stays 0.
    std::memcpy(to, from, std::min(size - 1, strnlen(from, fromSize)));
  };
  copy(item->device_id, sizeof item->device_id, node->device_id, sizeof node->device_id);
  copy(item->sn, sizeof item->sn, node->sn, sizeof node->sn);
  copy(item->ip, sizeof item->ip, node->ip, sizeof node->ip);
  item->port = node->port;
  item->device_type = node->device_type;
  // A node without a channel count gives 0.
  item->channel_num = node->has_channel_num ? node->channel_num : 0;
  return node->next;
}

int COrvaNatCheck(void) { return 0; }
int COrvaUpdateNetStatus(const char *, const char *) { return 0; }
orvavideo *COrvaNvrApptoIpcInit(void) { return nullptr; }
int COrvaNvrApptoIpcStartConn(orvavideo *) { return -2; }
int COrvaNvrListDevs(orvavideo *) { return -2; }
int COrvaNvrGetDevInfo(orvavideo *) { return -2; }
int COrvaNvrSetDevInfo(orvavideo *) { return -2; }
int COrvaNvrAddDevs(orvavideo *) { return -2; }
int COrvaNvrDelDevs(orvavideo *) { return -2; }

}  // extern "C"

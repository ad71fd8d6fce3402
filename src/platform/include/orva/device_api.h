/* The exported device API of the platform library: what the program calls for device
 * sessions, frames and device commands. Each COrva function forwards to the library
 * function of the same name (orva/video.h) unless its comment says what it adds.
 *
 * A live view: COrvaLIB_OrvaVideoInit once; COrvaLocalInit + COrvaStartLocalConn (LAN) or
 * COrvaInit + COrvaStartConn; COrvaSetChan (recorders), COrvaStartVideo, then
 * COrvaReadVideo_V2 / COrvaDestroyAVData_v2 until COrvaStopVideo; sound with
 * COrvaStartAudio / COrvaReadAudio_v2 / COrvaStopAudio; talk with COrvaStartTalkback /
 * OrvaWriteData / COrvaStopTalkback; finally COrvaClean. Every call that waits for the
 * device belongs on a worker thread.
 *
 * Threads (the rules of orva/video.h): init and uninit one at a time, never in a session
 * callback. On one session, readers, talkback writes, command calls and the quality query
 * may run at once on different threads; COrvaClean comes last: no call on the handle
 * starts during or after it (a start still connecting then fails and drops its
 * connection, a command still waiting returns 3001). Readers never wait; a start blocks for the connect, commands and
 * COrvaGetScreen_v2 up to the reply time-out, COrvaWriteData up to 200 ms on a full send
 * queue. Callbacks run on the session's threads and may clean their own session.
 *
 * Ownership: each call below that hands something out names its release. Texts and
 * records passed in are copied; response records are the caller's, filled on 0.
 */
#ifndef ORVA_DEVICE_API_H
#define ORVA_DEVICE_API_H

#include "orva/video.h"

#ifdef __cplusplus
extern "C" {
#endif

int COrvaLIB_OrvaVideoInit(void);
void COrvaLIB_OrvaVideoUnInit(void);
int COrvaLIB_OrvaVideo_SetConnPolicy(const char *ip);
int COrvaLIB_OrvaVideo_SetVideoPolicy(const char *ip);
int COrvaLIB_OrvaVideo_SetAccount(const char *user_id, const char *password);

/* OrvaInit with a reply time-out of 8 s and 64-slot queues: a handle (NULL on a bad
 * argument), released with COrvaClean. */
orvavideo *COrvaInit(void *user, const char *device_id, const char *user_name, const char *password,
                     const orvavideo_callback *cb, int unused);
/* OrvaLocalInit with the given reply time-out (µs) and 64-slot queues; released with
 * COrvaClean. */
orvavideo *COrvaLocalInit(void *user, const char *device_id, const char *user_name, const char *password,
                          const orvavideo_callback *cb, int unused, uint32_t reply_timeout_us);
int COrvaStartConn(orvavideo *v);
int COrvaStartLocalConn(orvavideo *v, const char *device_ip, unsigned short port);
/* Ends the handle; the library frees the record after the free delay. */
void COrvaClean(orvavideo *v);
/* OrvadetectionConnState. */
int COrvaGetConnQuality(orvavideo *v, orva_conn_state *state);

/* 1 with the frame moved into *data (the caller frees data->data with free()), or 0. */
int COrvaReadVideo(orvavideo *v, orva_av_data *data);
int COrvaReadAudio(orvavideo *v, orva_av_data *data);
/* A new frame record or NULL; released with COrvaDestroyAVData_v2. */
orva_av_data *COrvaReadVideo_V2(orvavideo *v);
orva_av_data *COrvaReadAudio_v2(orvavideo *v);
/* Frees the record and its data. Always 0. */
int COrvaDestroyAVData_v2(orva_av_data *data);
/* A picture record or NULL; released with COrvaDestroyScreenData_v2. */
orva_screen_data *COrvaGetScreen_v2(orvavideo *v, uint32_t ch_no);
void COrvaDestroyScreenData_v2(orva_screen_data *data);
/* 1 queued or 0; the data is copied. */
int COrvaWriteData(orvavideo *v, const void *data, int len, uint8_t datatype, uint8_t codec_id, uint8_t channel,
                   uint8_t keyframe, uint32_t timestamp, uint16_t frag_count, uint16_t frag_index);

int COrvaStartVideo(orvavideo *v, uint32_t ch_no, uint32_t client_type, uint32_t vquality, uint32_t vstrm,
                    orva_startvideo_rsp *rsp);
int COrvaStopVideo(orvavideo *v, uint32_t ch_no);
int COrvaStartAudio(orvavideo *v, uint32_t ch_no, uint32_t unused);
int COrvaStopAudio(orvavideo *v, uint32_t ch_no);
int COrvaStartTalkback(orvavideo *v, uint32_t ch_no, orva_starttalkback_rsp *rsp);
int COrvaStopTalkback(orvavideo *v, uint32_t ch_no);
int COrvaSetChan(orvavideo *v, uint32_t ch_no, size_t count, const int32_t *chans);
int COrvaSetVideo(orvavideo *v, uint32_t ch_no, uint32_t vquality, orva_setvideo_rsp *rsp);
int COrvaPtzCtrl(orvavideo *v, uint32_t ch_no, uint32_t ptz_cmd, uint32_t value6, uint32_t value7);

/* Device settings, SD-card recordings, plans and the on-screen display: each forwards to
 * the Orva function of the same name (orva/video.h), which says what it fills and checks.
 * Results: 0, the device's code, 3000 bad call, 3001 no answer or session ended (also a
 * COrvaClean during the wait), 3003 no memory for a snapshot, -1 local failure. Result
 * records are the caller's, zeroed first and filled only on 0. Handed out and released by
 * the caller: the names of COrvaGetFunlist (free() on each name and on the array) and the
 * picture of COrvaGetScreen (COrvaDestroyScreen); played-back frames come through
 * COrvaReadVideo_V2.
 * They wait for the device up to the reply time-out: call them on worker threads (any
 * thread, several at once on one session), never once COrvaClean has begun; a COrvaClean
 * on another thread ends a waiting command at once with 3001. */
int COrvaGetWifiAp(orvavideo *v, uint32_t ch_no, orva_getwifiap_rsp *rsp);
int COrvaSetWifiAp(orvavideo *v, uint32_t ch_no, uint32_t tag2, const char *ipaddr, const char *netmask,
                   const char *gateway, const char *dns_name1, const char *dns_name2, const char *essid,
                   const char *auth_key, uint32_t enc_type);
int COrvaGetWifi(orvavideo *v, uint32_t ch_no, orva_getwifi_rsp *rsp);
int COrvaSetWifi(orvavideo *v, uint32_t ch_no, const char *essid, const char *auth_key, uint32_t enc_type);
int COrvaGetAlarm(orvavideo *v, uint32_t ch_no, orva_getalarm_rsp *rsp);
/* OrvaSetAlarm with the six values of the record, in order. */
int COrvaSetAlarm(orvavideo *v, uint32_t ch_no, orva_getalarm_rsp alarm);
int COrvaGetColor(orvavideo *v, uint32_t ch_no, orva_getcolor_rsp *rsp);
int COrvaSetColor(orvavideo *v, uint32_t ch_no, uint32_t color1, uint32_t color2, uint32_t color3, uint32_t color4,
                  uint32_t color5);
int COrvaGetFlip(orvavideo *v, uint32_t ch_no, uint32_t *flip);
int COrvaSetFlip(orvavideo *v, uint32_t ch_no, uint32_t flip);
int COrvaGetNetinfo(orvavideo *v, uint32_t ch_no, orva_getnetinfo_rsp *rsp);
/* OrvaSetNetinfo with the fields of the record, in order (texts by address). */
int COrvaSetNetinfo(orvavideo *v, uint32_t ch_no, orva_getnetinfo_rsp net);
int COrvaGetPowerfreq(orvavideo *v, uint32_t ch_no, orva_getpowerfreq_rsp *rsp);
int COrvaSetPowerfreq(orvavideo *v, uint32_t ch_no, uint32_t freq);
int COrvaGetTime(orvavideo *v, uint32_t ch_no, orva_gettime_rsp *rsp);
int COrvaSetTime(orvavideo *v, uint32_t ch_no, int64_t time, const char *time_zone, const char *ntp_server1,
                 const char *ntp_server2);
int COrvaGetBaseinfo(orvavideo *v, uint32_t ch_no, orva_getbaseinfo_rsp *rsp);
/* The names and the array are released with free(). */
int COrvaGetFunlist(orvavideo *v, uint32_t ch_no, orva_getfunlist_rsp *rsp);
/* The picture is released with COrvaDestroyScreen. */
int COrvaGetScreen(orvavideo *v, uint32_t ch_no, uint8_t **jpg, int32_t *jlen);
void COrvaDestroyScreen(uint8_t *jpg);
int COrvaDevDef(orvavideo *v, uint32_t ch_no);
int COrvaDevReboot(orvavideo *v, uint32_t ch_no);
int COrvaSdcFormat(orvavideo *v, uint32_t ch_no);
int COrvaRunMethod(orvavideo *v, uint32_t ch_no, size_t count, const char *const *methods);

int COrvaRecList(orvavideo *v, uint32_t ch_no, uint32_t tag7, uint32_t get_num, int64_t start_time,
                 orva_reclist_rsp *rsp);
int COrvaRecPlay(orvavideo *v, uint32_t ch_no, int64_t start_time);
int COrvaRecStop(orvavideo *v, uint32_t ch_no);
int COrvaRecAction(orvavideo *v, uint32_t ch_no, uint32_t action);
int COrvaRecSetrate(orvavideo *v, uint32_t ch_no, uint32_t rate);
int COrvaRecPlanSet(orvavideo *v, uint32_t ch_no, uint32_t rec_plan_no, size_t week_count, const int32_t *week,
                    const char *start_time, const char *end_time, uint32_t status);
int COrvaRecPlanGet(orvavideo *v, uint32_t ch_no, orva_recplanget_rsp *rsp);

int COrvaSetOsd(orvavideo *v, uint32_t ch_no, const orva_getosd_rsp *osd);
int COrvaGetOsd(orvavideo *v, uint32_t ch_no, orva_getosd_rsp *rsp);
int COrvaExtendMethod(orvavideo *v, uint32_t ch_no, const void *extend, uint64_t extend_size);

/* Media-server road. OrvaSetDeviceList with the count widened (a negative count gives -1);
 * it does not wait for the network and may run on any thread. */
int COrvaSetDeviceList(int count, const mslive_dev *devs);
/* Blocks for the lookup and the connect: worker threads only. The session in the result is
 * released with COrvaClean. */
int COrvaMsLiveStarConn(void *user, const char *device_id, const char *user_name, const char *password,
                        const orvavideo_callback *cb, uint32_t queue_capacity, orvavideo_mslive *result);

/* LAN search: OrvaLocalSearch with a search time of 3 s, blocking its caller that long;
 * the list (no device twice) or NULL, released with COrvaDestroyLocalSearchData_v2 (NULL
 * is logged and ignored). */
struct orva_localsearch_data;
struct orva_localsearch_data *COrvaLocalSearch(int port, int encrypt_flag);
void OrvaDestroyLocalSearchData_v2(struct orva_localsearch_data *list);
void COrvaDestroyLocalSearchData_v2(struct orva_localsearch_data *list);

/* One answer of a LAN search as a caller reads it; every text is zero-terminated. */
typedef struct orva_localsearch_item {
  char device_id[49];
  char sn[129];
  char ip[16];          /* the address the answer came from, dotted IPv4 */
  uint32_t port;        /* the device's LocalAuth port */
  uint32_t device_type; /* 1 camera, 100 recorder */
  uint32_t channel_num; /* 0 when the answer carries none */
} orva_localsearch_item;

/* Copies the answer of one node of a search list into *item (texts cut to their fields and
 * terminated) and returns the next node, NULL at the end. A NULL node or item returns NULL
 * and writes nothing. The list stays the caller's; any thread. */
const struct orva_localsearch_data *COrvaLocalSearchItem(const struct orva_localsearch_data *node,
                                                         orva_localsearch_item *item);

/* Stubs kept for the program's interface: the recorder commands are reached through the
 * Orva functions of orva/video.h, not through these. */
int COrvaNatCheck(void);                                             /* 0 */
int COrvaUpdateNetStatus(const char *user_id, const char *password); /* 0 */
orvavideo *COrvaNvrApptoIpcInit(void);                               /* no session */
int COrvaNvrApptoIpcStartConn(orvavideo *v);                         /* -2 */
int COrvaNvrListDevs(orvavideo *v);                                  /* -2 */
int COrvaNvrGetDevInfo(orvavideo *v);                                /* -2 */
int COrvaNvrSetDevInfo(orvavideo *v);                                /* -2 */
int COrvaNvrAddDevs(orvavideo *v);                                   /* -2 */
int COrvaNvrDelDevs(orvavideo *v);                                   /* -2 */

#ifdef __cplusplus
}
#endif
#endif

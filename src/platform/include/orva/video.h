/* Device sessions of the platform library: the video library, one session per camera or
 * recorder, its media frames and the device commands sent over it.
 *
 * The program calls the exported COrva* wrappers of orva/device_api.h; this header holds
 * the functions they forward to and the records both share.
 *
 * Device command results: 0 success; the device's non-zero code unchanged; 3000 invalid
 * call (no session, missing or out-of-range argument, a camera session opened through a
 * recorder given to a command that refuses it); 3001 no answer within the session's reply
 * time-out or the session stopped while waiting; 3003 no memory for a snapshot; -1 local
 * failure (encoding, queueing, decoding, memory).
 *
 * Threads:
 * - LIB_OrvaVideoInit and LIB_OrvaVideoUnInit run one at a time, on any thread but never
 *   in a session callback (the uninit stops every session and waits for its threads).
 *   The setters may run at any time, on any thread.
 * - On one session, calls may run at once on different threads: the frame readers (each
 *   frame goes to one of them), OrvaWriteData, OrvaSetCallBack, OrvadetectionConnState
 *   and the device commands (each waits for its own answer; several may wait at once).
 *   OrvaClean comes last: no other call on the handle may start during or after it. Calls
 *   already running end at once: a start still connecting returns -1 and drops its
 *   connection, a device command waiting for its answer returns 3001.
 * - What blocks: a start for the whole connect (OrvaMsLiveStarConn also for its media-
 *   server lookup, OrvaNvrApptoIpcInit for the recorder's answer); device commands,
 *   OrvaGetScreen and OrvaGetScreen_v2 up to the session's reply time-out; OrvaWriteData up to 200 ms while the send
 * queue is full; OrvaClean while it joins the session's threads. Frame readers never wait. Call what blocks on a worker
 * thread, not a GUI thread.
 * - Callbacks run on the session's own threads: on_lost on the thread that failed,
 *   on_extend_data on the session's extend-data thread. A callback may call anything on
 *   its own session, OrvaClean included (the record is then freed after the callback
 *   returned), but not LIB_OrvaVideoUnInit. It should return soon: a clean on another
 *   thread waits for it.
 *
 * Ownership: a session handle lives from OrvaInit / OrvaLocalInit* to OrvaClean, also
 * when the device ended the session (on_lost); the library frees the record later (after
 * the setting "session.free_delay_ms", 7 s by default), or at LIB_OrvaVideoUnInit for
 * sessions never cleaned, which ends every handle. Texts and records passed in are
 * copied unless a call says otherwise; what a call hands out says how it is released.
 * Result records of device commands belong to the caller and are filled in place.
 */
#ifndef ORVA_VIDEO_H
#define ORVA_VIDEO_H

#include <stddef.h>
#include <stdint.h>

#include "orva/mslive_dev.h"

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

enum { ORVA_CMD_OK = 0, ORVA_CMD_INVALID = 3000, ORVA_CMD_TIMEOUT = 3001, ORVA_CMD_NOMEM = 3003, ORVA_CMD_FAILED = -1 };

/* ---- video library ---- */

/* Brings the library up once per process: 0 (also when already up), -1 on failure. */
int LIB_OrvaVideoInit(void);
/* Takes it down; sessions still alive are stopped and released. */
void LIB_OrvaVideoUnInit(void);
/* Account for the push client (0); policy server addresses as dotted IPv4: 0, or -1 for a
 * text that is no address (NULL: 3000 from SetConnPolicy, -1 from SetVideoPolicy). The
 * texts are copied. */
int LIB_OrvaVideo_SetAccount(const char *user_id, const char *password);
int LIB_OrvaVideo_SetConnPolicy(const char *ip);
int LIB_OrvaVideo_SetVideoPolicy(const char *ip);
/* 1 on, 0 off: 0; any other action -1. Kept for the caller; the library does not use it. */
int OrvaSetNoDropFrame(int action);

/* ---- sessions ---- */

typedef struct orvavideo orvavideo;

typedef struct orvavideo_callback {
  /* Called at most once, on a session thread, when the session fails while running
   * (never after OrvaClean returned). The handle stays valid until it is cleaned; the
   * callback may clean it itself (the record is freed after the callback returned). */
  void (*on_lost)(void *user);
  /* Called on the session's extend-data thread for each extend-data packet; the data is
   * released after the call. */
  void (*on_extend_data)(void *user, const void *data, uint32_t len);
} orvavideo_callback;

typedef struct orva_conn_state {
  uint32_t conn_type;
  uint8_t valid;
  uint32_t rtt_avg; /* ms */
  uint64_t bytes_recv;
  uint32_t flow_rate; /* bytes per second */
  uint32_t connect_time;
  uint32_t hb_value2;
  uint32_t rtt_history[3];
  uint32_t hb_value3;
} orva_conn_state;

/* Sessions of devices reached through the platform (account credentials). A reply time-out
 * of 0 means the default (3 s), a queue capacity of 0 means 64 slots. A new handle, or NULL
 * for a missing or overlong argument or short memory; release it with OrvaClean. The
 * texts and the callback record are copied; user is handed back to the callbacks as is. */
orvavideo *OrvaInit(void *user, const char *device_id, const char *user_name, const char *password,
                    const orvavideo_callback *cb, int unused, uint32_t reply_timeout_us, uint32_t queue_capacity);
/* Sessions of LAN devices (the device's own credentials); same arguments. */
orvavideo *OrvaLocalInit(void *user, const char *device_id, const char *user_name, const char *password,
                         const orvavideo_callback *cb, int unused, uint32_t reply_timeout_us, uint32_t queue_capacity);
/* As OrvaLocalInit; device type 100 uses the credentials derived from the device id. */
orvavideo *OrvaLocalInit_v2(void *user, int device_type, const char *device_id, const char *user_name,
                            const char *password, const orvavideo_callback *cb, int unused, uint32_t reply_timeout_us,
                            uint32_t queue_capacity);

/* 0, a connection error code, 3000 for a null session, -1 when no connection or no
 * thread could be made. */
int OrvaStartConn(orvavideo *v);
int OrvaStartLocalConn(orvavideo *v, const char *device_ip, unsigned short port);
int OrvaStartLocalConn_v2(orvavideo *v, const char *device_ip, unsigned short port);
/* Stops the session: joins its threads and closes its connection, also when the device
 * already ended it. The handle is not used afterwards; the library frees the record later.
 * A second clean of a handle not yet freed is logged and ignored. */
void OrvaClean(orvavideo *v);
/* Replaces the callbacks (the record is copied): 0, or 3000. */
int OrvaSetCallBack(orvavideo *v, const orvavideo_callback *cb);
/* Fills the caller's record with the connection's figures: 0, or 3000. */
int OrvadetectionConnState(orvavideo *v, orva_conn_state *state);

/* ---- media frames ---- */

/* One media frame. Codec ids: video 1 H.264, 3 MJPEG; audio 101 G.711 A-law, 103 mu-law,
 * 104 PCM, 105 IMA ADPCM, 108-111 G.726, 112 AAC. */
typedef struct orva_av_data {
  uint8_t datatype;
  uint8_t codec_id;
  uint8_t channel;
  uint8_t keyframe;
  uint32_t timestamp; /* ms */
  uint16_t frag_count;
  uint16_t frag_index;
  uint64_t len;
  uint8_t *data; /* owned by the holder of the record */
} orva_av_data;

typedef struct orva_screen_data {
  uint8_t *data;
  uint32_t size;
  uint32_t codec_id;
} orva_screen_data;

/* 1 and the next frame moved into *data (the caller frees data->data with free()), or 0
 * with the record zeroed. */
int OrvaReadVideo(orvavideo *v, orva_av_data *data);
int OrvaReadAudio(orvavideo *v, orva_av_data *data);
int OrvaReadPicture(orvavideo *v, orva_av_data *data);
/* A new frame record, or NULL when none is queued; release with OrvaDestroyAVData_v2. */
orva_av_data *OrvaReadVideo_v2(orvavideo *v);
orva_av_data *OrvaReadAudio_v2(orvavideo *v);
/* Frees the record and its data (NULL is logged and ignored). */
void OrvaDestroyAVData_v2(orva_av_data *data);
/* Asks the device for a picture of the channel and waits for it: NULL on failure, a record
 * with size 0 when no picture came in time. Release with OrvaDestroyScreenData_v2, which
 * frees the record and its picture (NULL is logged and ignored). */
orva_screen_data *OrvaGetScreen_v2(orvavideo *v, uint32_t ch_no);
void OrvaDestroyScreenData_v2(orva_screen_data *data);
/* Queues one talkback packet (data type 1): 1 queued, 0 refused. The data is copied and
 * stays the caller's. */
int OrvaWriteData(orvavideo *v, const void *data, int len, uint8_t datatype, uint8_t codec_id, uint8_t channel,
                  uint8_t keyframe, uint32_t timestamp, uint16_t frag_count, uint16_t frag_index);

/* ---- live media commands ----
 * Device command results (above). A response record is the caller's: zeroed first,
 * filled on 0. OrvaSetChan reads chans during the call only. */

typedef struct orva_startvideo_rsp {
  bool has_value;
  uint32_t value;
} orva_startvideo_rsp;

typedef struct orva_setvideo_rsp {
  bool has_value;
  uint32_t value;
} orva_setvideo_rsp;

typedef struct orva_starttalkback_rsp {
  uint32_t value;
} orva_starttalkback_rsp;

int OrvaStartVideo(orvavideo *v, uint32_t ch_no, uint32_t client_type, uint32_t vquality, uint32_t vstrm,
                   orva_startvideo_rsp *rsp);
int OrvaStopVideo(orvavideo *v, uint32_t ch_no);
int OrvaStartAudio(orvavideo *v, uint32_t ch_no, uint32_t unused);
int OrvaStopAudio(orvavideo *v, uint32_t ch_no);
int OrvaStartTalkback(orvavideo *v, uint32_t ch_no, orva_starttalkback_rsp *rsp);
int OrvaStopTalkback(orvavideo *v, uint32_t ch_no);
/* At most 33 channels are sent; more are cut with a log line. */
int OrvaSetChan(orvavideo *v, uint32_t ch_no, size_t count, const int32_t *chans);
int OrvaSetVideo(orvavideo *v, uint32_t ch_no, uint32_t vquality, orva_setvideo_rsp *rsp);
int OrvaPtzCtrl(orvavideo *v, uint32_t ch_no, uint32_t ptz_cmd, uint32_t value6, uint32_t value7);

/* ---- device settings ----
 * Each Get command zeroes its record before it sends anything and fills it from the
 * answer; a failed read leaves it zeroed. Records belong to the caller. */

/* Wi-Fi security: 1 none, 2 WEP, 3 WPA-TKIP, 4 WPA-AES, 5 WPA2-TKIP, 6 WPA2-AES. */
typedef struct orva_wifiap_entry {
  char essid[33];
  uint32_t enc_type;
  uint32_t quality; /* 0-100 */
} orva_wifiap_entry;

typedef struct orva_getwifiap_rsp {
  uint32_t tag1;
  uint64_t wifiList_count; /* 0-20: the valid entries */
  orva_wifiap_entry wifiList[20];
} orva_getwifiap_rsp;

typedef struct orva_getwifi_rsp {
  char essid[33];
  char auth_key[65];
  uint32_t enc_type;
} orva_getwifi_rsp;

/* Motion and sound levels 0 off, 1 low, 2 medium, 3 high; the tag values are passed back
 * unchanged to OrvaSetAlarm. */
typedef struct orva_getalarm_rsp {
  uint32_t motion_level, sound_level, tag5, tag7, tag9, tag11;
} orva_getalarm_rsp;

typedef struct orva_getcolor_rsp {
  uint32_t color1, color2, color3, color4;
} orva_getcolor_rsp;

/* ip_type 0 fixed address, else DHCP; dns_type 0 fixed servers, else automatic. */
typedef struct orva_getnetinfo_rsp {
  uint32_t ip_type;
  char ipaddr[16], netmask[16], gateway[16];
  uint32_t dns_type;
  char dns_name1[16], dns_name2[16];
  uint32_t port;
} orva_getnetinfo_rsp;

/* freq 0: 50 Hz, otherwise 60 Hz (send 1). */
typedef struct orva_getpowerfreq_rsp {
  uint32_t freq;
} orva_getpowerfreq_rsp;

typedef struct orva_gettime_rsp {
  int64_t time;       /* Unix seconds */
  char time_zone[65]; /* "GMT+08:00" */
  bool has_ntpServer1;
  char ntpServer1[257];
  bool has_ntpServer2;
  char ntpServer2[257];
} orva_gettime_rsp;

typedef struct orva_getbaseinfo_rsp {
  char orva_id[49];
  char api_ver[129], sn[129], device_name[129], rom_ver[129];
  uint32_t tag11;
  bool has_tag13;
  uint32_t tag13;
  uint64_t sdc_size, sdc_free; /* SD card size and free space, bytes */
} orva_getbaseinfo_rsp;

/* The commands a device supports, by name ("ORVAVIDEOCMD_GETTIME", ...). The array and each
 * name are allocated by OrvaGetFunlist (malloc); the caller releases them with free() on
 * each name and on the array. */
typedef struct orva_getfunlist_rsp {
  uint64_t methods_count;
  char **methods;
} orva_getfunlist_rsp;

int OrvaGetWifiAp(orvavideo *v, uint32_t ch_no, orva_getwifiap_rsp *rsp);
int OrvaGetWifi(orvavideo *v, uint32_t ch_no, orva_getwifi_rsp *rsp);
/* Texts up to 32 (essid) and 64 (auth_key) characters; longer ones give -1, nothing sent. */
int OrvaSetWifi(orvavideo *v, uint32_t ch_no, const char *essid, const char *auth_key, uint32_t enc_type);
int OrvaSetWifiAp(orvavideo *v, uint32_t ch_no, uint32_t tag2, const char *ipaddr, const char *netmask,
                  const char *gateway, const char *dns_name1, const char *dns_name2, const char *essid,
                  const char *auth_key, uint32_t enc_type);
int OrvaGetAlarm(orvavideo *v, uint32_t ch_no, orva_getalarm_rsp *rsp);
int OrvaSetAlarm(orvavideo *v, uint32_t ch_no, uint32_t motion_level, uint32_t sound_level, uint32_t tag5,
                 uint32_t tag7, uint32_t tag9, uint32_t tag11);
int OrvaGetColor(orvavideo *v, uint32_t ch_no, orva_getcolor_rsp *rsp);
int OrvaSetColor(orvavideo *v, uint32_t ch_no, uint32_t color1, uint32_t color2, uint32_t color3, uint32_t color4,
                 uint32_t color5);
/* Flip 0 upright, 1 horizontal, 2 vertical, 3 rotated 180 degrees. */
int OrvaGetFlip(orvavideo *v, uint32_t ch_no, uint32_t *flip);
int OrvaSetFlip(orvavideo *v, uint32_t ch_no, uint32_t flip);
int OrvaGetNetinfo(orvavideo *v, uint32_t ch_no, orva_getnetinfo_rsp *rsp);
/* Address texts up to 15 characters. */
int OrvaSetNetinfo(orvavideo *v, uint32_t ch_no, uint32_t ip_type, const char *ipaddr, const char *netmask,
                   const char *gateway, uint32_t dns_type, const char *dns_name1, const char *dns_name2, uint32_t port);
int OrvaGetPowerfreq(orvavideo *v, uint32_t ch_no, orva_getpowerfreq_rsp *rsp);
int OrvaSetPowerfreq(orvavideo *v, uint32_t ch_no, uint32_t freq);
int OrvaGetTime(orvavideo *v, uint32_t ch_no, orva_gettime_rsp *rsp);
/* The NTP servers may be NULL (left out). */
int OrvaSetTime(orvavideo *v, uint32_t ch_no, int64_t time, const char *time_zone, const char *ntp_server1,
                const char *ntp_server2);
int OrvaGetBaseinfo(orvavideo *v, uint32_t ch_no, orva_getbaseinfo_rsp *rsp);
int OrvaGetFunlist(orvavideo *v, uint32_t ch_no, orva_getfunlist_rsp *rsp);
/* A snapshot: 0 with *jpg a new buffer of *jlen bytes (release with OrvaDestroyScreen or
 * free()); 3001 when no picture came within the reply time-out, 3003 when no memory. *jpg
 * and *jlen are set to NULL and 0 first. */
int OrvaGetScreen(orvavideo *v, uint32_t ch_no, uint8_t **jpg, int32_t *jlen);
void OrvaDestroyScreen(uint8_t *jpg);
int OrvaDevReboot(orvavideo *v, uint32_t ch_no);
int OrvaDevDef(orvavideo *v, uint32_t ch_no);
int OrvaSdcFormat(orvavideo *v, uint32_t ch_no);
/* At most 20 names of at most 19 characters: more names give 3000, a longer name -1. */
int OrvaRunMethod(orvavideo *v, uint32_t ch_no, size_t count, const char *const *methods);

/* ---- SD-card recordings and recording plans ---- */

/* record_type 2: an alarm recording. */
typedef struct orva_rec_segment {
  int64_t start_time; /* Unix seconds */
  uint32_t length;    /* seconds */
  uint32_t record_type;
} orva_rec_segment;

typedef struct orva_reclist_rsp {
  uint64_t rec_lists_count; /* 0-35 */
  orva_rec_segment rec_lists[35];
} orva_reclist_rsp;

/* One weekly plan: weekdays 1 Monday .. 7 Sunday, times "HH:MM:SS", status 0 off. */
typedef struct orva_rec_plan {
  uint32_t rec_plan_no;
  uint64_t week_count; /* 0-7 */
  uint32_t week[7];
  char start_time[33];
  char end_time[33];
  uint32_t status;
} orva_rec_plan;

typedef struct orva_recplanget_rsp {
  uint64_t rec_plans_count; /* 0-3 */
  orva_rec_plan rec_plans[3];
} orva_recplanget_rsp;

/* The segments from start_time on (at most get_num, 35 at most come back). */
int OrvaRecList(orvavideo *v, uint32_t ch_no, uint32_t tag7, uint32_t get_num, int64_t start_time,
                orva_reclist_rsp *rsp);
/* Plays the recording from start_time; frames arrive as live video does (OrvaReadVideo_v2).
 * Frames still queued are discarded first. */
int OrvaRecPlay(orvavideo *v, uint32_t ch_no, int64_t start_time);
int OrvaRecStop(orvavideo *v, uint32_t ch_no);
int OrvaRecAction(orvavideo *v, uint32_t ch_no, uint32_t action);
int OrvaRecSetrate(orvavideo *v, uint32_t ch_no, uint32_t rate);
/* Checked before anything is sent (3000): week and both times given, week_count below 8,
 * times of exactly "HH:MM:SS" (hours 0-23, minutes and seconds 0-59), start not after end. */
int OrvaRecPlanSet(orvavideo *v, uint32_t ch_no, uint32_t rec_plan_no, size_t week_count, const int32_t *week,
                   const char *start_time, const char *end_time, uint32_t status);
int OrvaRecPlanGet(orvavideo *v, uint32_t ch_no, orva_recplanget_rsp *rsp);

/* ---- media-server live sessions ---- */

/* Result of OrvaMsLiveStarConn: status 0 and the session (valid only when the call returned
 * 0, released with OrvaClean); message is left as the caller prepared it. */
typedef struct orvavideo_mslive {
  uint32_t status;
  orvavideo *session;
  char message[256];
} orvavideo_mslive;

/* Queues the media-server devices of the list for a background lookup of their media
 * server and hands the whole list to the connection library: 0, or -1. */
int OrvaSetDeviceList(size_t count, const mslive_dev *devs);
/* A live session through the device's media server (reply time-out 3 s; queue capacity 0
 * means 64): 0; 3000 for a missing argument; 6002 the media server is not open; 6000 no
 * answer from the video-policy server; 3002 an answer that does not decode; 8005, 8010,
 * 8017, 8018 the lookup's connect, send, wait, receive; the policy server's code; a
 * connection error code; 3004 no session thread; -1 no memory. Nothing is left behind on
 * failure. Blocks: call it on a worker thread. */
int OrvaMsLiveStarConn(void *user, const char *device_id, const char *user_name, const char *password,
                       const orvavideo_callback *cb, uint32_t queue_capacity, orvavideo_mslive *result);

/* ---- on-screen display ---- */

/* The OSD of a channel: switches, positions (0-100 % of the picture), date format 0-5,
 * hour format (1 twelve-hour), weekday, flicker, and two texts of at most 44 characters. */
typedef struct orva_getosd_rsp {
  uint32_t chan_name_show;
  uint32_t show_name_x, show_name_y;
  uint32_t datetime_show;
  uint32_t show_datetime_x, show_datetime_y;
  uint32_t show_format;
  uint32_t hour_format;
  uint32_t show_week;
  uint32_t datetime_attr;
  uint32_t custom1_show;
  char show_custom1_str[48];
  uint32_t show_custom1_x, show_custom1_y;
  uint32_t custom2_show;
  char show_custom2_str[48];
  uint32_t show_custom2_x, show_custom2_y;
} orva_getosd_rsp;

/* Reads and writes the OSD of a channel. SetOsd checks every part whose switch is 1
 * (positions 0-100, date format 0-5, the 0/1 values, texts of at most 44 characters) and
 * sends nothing (-1) when one is out of range. */
int OrvaGetOsd(orvavideo *v, uint32_t ch_no, orva_getosd_rsp *rsp);
int OrvaSetOsd(orvavideo *v, uint32_t ch_no, const orva_getosd_rsp *osd);

/* Sends len bytes of application data as an extend-data packet and waits for the device's
 * answer. Calls on one session take turns. The data stays the caller's. */
int OrvaExtendMethod(orvavideo *v, uint32_t ch_no, const void *extend, uint64_t extend_size);

/* ---- recorders (NVR): channels and the cameras behind them ---- */

typedef struct orva_nvrdevs_rsp {
  uint64_t ch_no_count; /* 0-128 */
  uint32_t ch_no[128];
} orva_nvrdevs_rsp;

typedef struct orva_nvrgetdevinfo_rsp {
  uint32_t ch_no;
  char device_id[49];
  char alias[129];
  uint32_t tag6;
  uint32_t tag7; /* 0 when the recorder left it out */
} orva_nvrgetdevinfo_rsp;

typedef struct orva_nvrsetdevinfo_req {
  const char *alias; /* NULL: left out; at most 128 characters */
  uint32_t tag5;     /* 0 or 1 sent; 2 and above left out */
} orva_nvrsetdevinfo_req;

/* Recorder sessions only (a camera session opened through a recorder gives 3000). At most
 * 128 channels are sent; more are cut with a log line. */
int OrvaNvrListDevs(orvavideo *v, uint32_t ch_no, orva_nvrdevs_rsp *rsp);
int OrvaNvrAddDevs(orvavideo *v, size_t count, const uint32_t *chans, orva_nvrdevs_rsp *rsp);
int OrvaNvrDelDevs(orvavideo *v, size_t count, const uint32_t *chans, orva_nvrdevs_rsp *rsp);
int OrvaNvrGetDevInfo(orvavideo *v, uint32_t ch_no, orva_nvrgetdevinfo_rsp *rsp);
int OrvaNvrSetDevInfo(orvavideo *v, uint32_t ch_no, const orva_nvrsetdevinfo_req *req);
/* Asks the recorder session nvr for the address and login of the camera on ch_no and makes
 * a session to that camera (kind 1: commands that a camera behind a recorder cannot take
 * refuse it). Not connected yet: OrvaNvrApptoIpcStartConn; the session is the caller's, ended
 * with OrvaClean. NULL on any failure. A reply time-out of 0 means 3 s, a queue capacity of
 * 0 means 64. Waits for the recorder: a worker thread. */
orvavideo *OrvaNvrApptoIpcInit(void *user, orvavideo *nvr, uint32_t ch_no, const orvavideo_callback *cb, int unused,
                               uint32_t reply_timeout_us, uint32_t queue_capacity);
/* Connects that session over the LAN road: 0, 3000, or the connection's error code. */
int OrvaNvrApptoIpcStartConn(orvavideo *v);

/* ---- channel names and flying devices ---- */

typedef struct orva_waypoint {
  uint32_t tag2;
  double tag3, tag4, tag5;
  uint32_t tag7;
} orva_waypoint;

typedef struct orva_waypoint_list {
  uint64_t points_count; /* at most 24 are sent */
  const orva_waypoint *points;
} orva_waypoint_list;

typedef struct orva_getwaypoint_rsp {
  uint64_t points_count; /* 0-24 */
  orva_waypoint points[24];
  uint32_t tag5;
} orva_getwaypoint_rsp;

typedef struct orva_flightstatus_rsp {
  uint32_t tag1, tag2, tag3, tag4;
  double tag5, tag6, tag7, tag8, tag9, tag10, tag11, tag12;
  uint32_t tag13, tag14, tag15;
} orva_flightstatus_rsp;

/* Names of at most 127 characters; chan_name of GetChanName holds 128 bytes. */
int OrvaSetChanName(orvavideo *v, uint32_t ch_no, const char *chan_name);
int OrvaGetChanName(orvavideo *v, uint32_t ch_no, char chan_name[128]);
int OrvaFlightCmd(orvavideo *v, uint32_t ch_no, uint32_t tag3);
int OrvaFlightControl(orvavideo *v, uint32_t ch_no, uint32_t tag2, uint32_t tag3, uint32_t tag4, uint32_t tag5,
                      uint32_t tag6, uint32_t tag7, uint32_t tag8);
int OrvaSetWayPoint(orvavideo *v, uint32_t ch_no, const orva_waypoint_list *list);
int OrvaGetWayPoint(orvavideo *v, uint32_t ch_no, uint32_t tag2, orva_getwaypoint_rsp *rsp);
int OrvaFlightStatus(orvavideo *v, uint32_t ch_no, orva_flightstatus_rsp *rsp);
/* Does nothing: 0. */
int OrvaUpdateNetStatus(void);

/* ---- smart-home hubs ---- */

typedef struct orva_listsensor_rsp {
  uint64_t sensor_ids_count; /* 0-16 */
  char sensor_ids[16][49];
  uint32_t tag2;
} orva_listsensor_rsp;

typedef struct orva_sensor_group10 {
  bool has_tag12;
  uint32_t tag12;
  bool has_tag13;
  uint32_t tag13;
  bool has_tag14;
  uint32_t tag14;
  bool has_tag15;
  uint32_t tag15;
} orva_sensor_group10;

typedef struct orva_sensor_group11 {
  bool has_tag20;
  int32_t tag20;
} orva_sensor_group11;

typedef struct orva_sensor_group12 {
  bool has_tag26;
  float tag26;
  bool has_tag27;
  float tag27;
} orva_sensor_group12;

typedef struct orva_sensor_group13 {
  bool has_tag41;
  uint32_t tag41;
  bool has_tag42;
  float tag42;
  bool has_tag43;
  float tag43;
  bool has_tag44;
  float tag44;
  bool has_tag45;
  float tag45;
  bool has_tag46;
  float tag46;
  bool has_tag47;
  float tag47;
} orva_sensor_group13;

typedef struct orva_sensor_switch {
  bool has_tag31;
  uint32_t tag31;
  bool has_tag32;
  int32_t tag32;
} orva_sensor_switch;

typedef struct orva_sensor_group15 {
  bool has_tag51;
  uint32_t tag51;
  bool has_tag52;
  uint32_t tag52;
  bool has_tag53;
  uint32_t tag53;
  bool has_tag54;
  uint32_t tag54;
} orva_sensor_group15;

typedef struct orva_sensor_status {
  bool has_sensor_name;
  char sensor_name[49];
  uint32_t tag5;
  bool has_tag6;
  uint32_t tag6;
  bool has_group10;
  orva_sensor_group10 group10;
  bool has_group11;
  orva_sensor_group11 group11;
  bool has_group12;
  orva_sensor_group12 group12;
  bool has_group13;
  orva_sensor_group13 group13;
  uint64_t switchset_count; /* 0-8 */
  orva_sensor_switch switchset[8];
  bool has_group15;
  orva_sensor_group15 group15;
} orva_sensor_status;

typedef struct orva_eventlink {
  char sensor_id[49];
  uint32_t tag7;
  char ans_sensor_id[49];
  uint32_t tag11;
  uint32_t tag12;
  bool has_event_arg;
  char event_arg[512];
} orva_eventlink;

typedef struct orva_seteventlink_rsp {
  uint32_t tag1;
  uint64_t loop_eventlink_ids_count; /* 0-160 */
  uint32_t loop_eventlink_ids[160];
  uint32_t tag3; /* 0 when the hub left it out */
} orva_seteventlink_rsp;

typedef struct orva_listeventlink_rsp {
  uint64_t eventlink_ids_count; /* 0-160 */
  uint32_t eventlink_ids[160];
} orva_listeventlink_rsp;

/* Sensor ids and names of at most 48 characters, event arguments of at most 511: longer
 * ones give -1 and nothing is sent. A failed command leaves its result record as it was. */
int OrvaSmartHomeMakePair(orvavideo *v, const char *sensor_id);
int OrvaSmartHomeDelPair(orvavideo *v, const char *sensor_id);
int OrvaSmartHomeSetSensorName(orvavideo *v, const char *sensor_id, const char *sensor_name);
int OrvaSmartHomeListSensor(orvavideo *v, uint32_t tag1, uint32_t tag2, uint32_t tag3, orva_listsensor_rsp *rsp);
int OrvaSmartHomeGetSensorStatus(orvavideo *v, const char *sensor_id, orva_sensor_status *rsp);
int OrvaSmartHomeSetEvent(orvavideo *v, const char *sensor_id, uint32_t tag2, uint32_t tag12, uint32_t tag21,
                          const char *event_arg);
int OrvaSmartHomeSetEventLink(orvavideo *v, uint32_t tag3, const char *sensor_id, uint32_t tag7,
                              const char *ans_sensor_id, uint32_t tag11, uint32_t tag12, const char *event_arg,
                              orva_seteventlink_rsp *rsp);
int OrvaSmartHomeDelEventLink(orvavideo *v, uint32_t link_id);
int OrvaSmartHomeGetEventLink(orvavideo *v, uint32_t link_id, orva_eventlink *rsp);
int OrvaSmartHomeListEventLink(orvavideo *v, const char *sensor_id, uint32_t tag2, orva_listeventlink_rsp *rsp);

#ifdef __cplusplus
}
#endif
#endif

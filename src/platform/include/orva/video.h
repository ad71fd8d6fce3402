/* Device sessions of the platform library: the video library, one session per camera or
 * recorder, its media frames and the device commands sent over it.
 *
 * The program calls the exported COrva* wrappers of orva/device_api.h; this header holds
 * the functions they forward to and the records both share.
 *
 * Device command results: 0 success; the device's non-zero code unchanged; 3000 invalid
 * call (no session, missing or out-of-range argument, a camera session opened through a
 * recorder given to a command that refuses it); 3001 no answer within the session's reply
 * time-out or the session stopped while waiting; -1 local failure (encoding, queueing,
 * decoding).
 *
 * Threads:
 * - LIB_OrvaVideoInit and LIB_OrvaVideoUnInit run one at a time, on any thread but never
 *   in a session callback (the uninit stops every session and waits for its threads).
 *   The setters may run at any time, on any thread.
 * - On one session, calls may run at once on different threads: the frame readers (each
 *   frame goes to one of them), OrvaWriteData, OrvaSetCallBack, OrvadetectionConnState
 *   and the device commands (each waits for its own answer; several may wait at once).
 *   OrvaClean comes last: no other call on the handle may run during or after it, except
 *   a start still connecting, which then returns -1 and drops its connection.
 * - What blocks: a start for the whole connect; device commands and OrvaGetScreen_v2 up
 *   to the session's reply time-out; OrvaWriteData up to 200 ms while the send queue is
 *   full; OrvaClean while it joins the session's threads. Frame readers never wait. Call
 *   what blocks on a worker thread, not a GUI thread.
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
 */
#ifndef ORVA_VIDEO_H
#define ORVA_VIDEO_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

enum {
  ORVA_CMD_OK = 0,
  ORVA_CMD_INVALID = 3000,
  ORVA_CMD_TIMEOUT = 3001,
  ORVA_CMD_NOMEM = 3003,
  ORVA_CMD_FAILED = -1
};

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
  uint32_t rtt_avg;     /* ms */
  uint64_t bytes_recv;
  uint32_t flow_rate;   /* bytes per second */
  uint32_t connect_time;
  uint32_t hb_value2;
  uint32_t rtt_history[3];
  uint32_t hb_value3;
} orva_conn_state;

/* Sessions of devices reached through the platform (account credentials). A reply time-out
 * of 0 means the default (3 s), a queue capacity of 0 means 64 slots. A new handle, or NULL
 * for a missing or overlong argument or short memory; release it with OrvaClean. The
 * texts and the callback record are copied; user is handed back to the callbacks as is. */
orvavideo *OrvaInit(void *user, const char *device_id, const char *user_name,
                    const char *password, const orvavideo_callback *cb, int unused,
                    uint32_t reply_timeout_us, uint32_t queue_capacity);
/* Sessions of LAN devices (the device's own credentials); same arguments. */
orvavideo *OrvaLocalInit(void *user, const char *device_id, const char *user_name,
                         const char *password, const orvavideo_callback *cb, int unused,
                         uint32_t reply_timeout_us, uint32_t queue_capacity);
/* As OrvaLocalInit; device type 100 uses the credentials derived from the device id. */
orvavideo *OrvaLocalInit_v2(void *user, int device_type, const char *device_id,
                            const char *user_name, const char *password,
                            const orvavideo_callback *cb, int unused, uint32_t reply_timeout_us,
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
  uint32_t timestamp;  /* ms */
  uint16_t frag_count;
  uint16_t frag_index;
  uint64_t len;
  uint8_t *data;       /* owned by the holder of the record */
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
int OrvaWriteData(orvavideo *v, const void *data, int len, uint8_t datatype, uint8_t codec_id,
                  uint8_t channel, uint8_t keyframe, uint32_t timestamp, uint16_t frag_count,
                  uint16_t frag_index);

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

int OrvaStartVideo(orvavideo *v, uint32_t ch_no, uint32_t client_type, uint32_t vquality,
                   uint32_t vstrm, orva_startvideo_rsp *rsp);
int OrvaStopVideo(orvavideo *v, uint32_t ch_no);
int OrvaStartAudio(orvavideo *v, uint32_t ch_no, uint32_t unused);
int OrvaStopAudio(orvavideo *v, uint32_t ch_no);
int OrvaStartTalkback(orvavideo *v, uint32_t ch_no, orva_starttalkback_rsp *rsp);
int OrvaStopTalkback(orvavideo *v, uint32_t ch_no);
/* At most 33 channels are sent; more are cut with a log line. */
int OrvaSetChan(orvavideo *v, uint32_t ch_no, size_t count, const int32_t *chans);
int OrvaSetVideo(orvavideo *v, uint32_t ch_no, uint32_t vquality, orva_setvideo_rsp *rsp);
int OrvaPtzCtrl(orvavideo *v, uint32_t ch_no, uint32_t ptz_cmd, uint32_t value6,
                uint32_t value7);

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

#ifdef __cplusplus
}
#endif
#endif

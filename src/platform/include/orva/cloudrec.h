/* The cloud recording reader of the platform library.
 *
 * Plays a recording kept in a cloud object store: the objects of the recording are fetched
 * one after the other with signed HTTPS range requests (the peer is verified like every
 * cloud connection: system CAs plus the setting "tls.ca_file"), split into audio and video
 * records and handed out one record at a time, deciphered. The reader does not pace: the
 * caller paces the records by their timestamps.
 *
 * Order of calls: OrvaCloudInit, OrvaCloudPlay, any number of reads (each record released
 * with OrvaCloudDestroyAVData), OrvaCloudUninit. Several handles may exist at once; each
 * has its own media key.
 *
 * Threads: a playing handle runs two threads of its own, the reader (network) and the
 * parser. OrvaCloudReadVideo and OrvaCloudReadAudio may run at the same time on two
 * threads (one reading video, one audio). OrvaCloudPlay and OrvaCloudUninit must not run
 * at the same time as a read or as each other on the same handle. Neither may be called
 * from the handle's error callback (they refuse with -3).
 *
 * The end: when the recording ends (the store answers the object after the last one with
 * an error status) or playback fails (refused store kind, TLS or connect failure, a non-2xx
 * answer, a stalled or dripping store, a malformed answer), both threads end and the error
 * callback is called exactly once, on one of the handle's threads, after every record that
 * was parsed is queued. The handle stays valid and reads drain what is queued; OrvaCloudEndReason
 * says why it ended. No callback comes after OrvaCloudUninit or a restarting
 * OrvaCloudPlay has begun.
 *
 * Stopping is bounded: OrvaCloudUninit waits for the threads at most the setting
 * "cloudrec.stop_wait_ms" (they see the stop within a fraction of a second unless they are
 * inside a TLS handshake); threads still busy then finish and free their state alone.
 */
#ifndef ORVA_CLOUDREC_H
#define ORVA_CLOUDREC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Store kinds (the "save site" of a recording). */
#define ORVA_CLOUD_SITE_HUAWEI 2 /* refused */
#define ORVA_CLOUD_SITE_AWS 3    /* Amazon S3: "AWS" signature, closed range */
#define ORVA_CLOUD_SITE_GOOGLE 4 /* refused */
#define ORVA_CLOUD_SITE_OSS 5    /* Alibaba Cloud OSS: "OSS" signature, open range */

/* Record types. */
#define ORVA_CLOUD_AV_AUDIO 1
#define ORVA_CLOUD_AV_VIDEO 2

typedef struct orva_cloud_reader orva_cloud_reader;

/* One record, allocated by the reader; release it with OrvaCloudDestroyAVData. */
typedef struct orva_cloud_av_data {
  uint8_t type; /* ORVA_CLOUD_AV_AUDIO or ORVA_CLOUD_AV_VIDEO */
  uint8_t pad[3];
  uint32_t timestamp; /* milliseconds; only differences between records mean anything */
  uint64_t len;       /* bytes of payload */
  uint8_t *payload;   /* the deciphered payload (one H.264 access unit for video), owned
                         by the record */
} orva_cloud_av_data;

typedef void (*orva_cloud_error_cb)(void *user);

/* Why a handle's playback ended (OrvaCloudEndReason). */
#define ORVA_CLOUD_PLAYING 1 /* still running, or never played */
#define ORVA_CLOUD_END                                                                         \
  0                                 /* the store answered the next object with an error status \
                                       (the usual end of a recording) */
#define ORVA_CLOUD_ERR_SITE (-1)    /* refused or unknown store kind */
#define ORVA_CLOUD_ERR_CONNECT (-2) /* TCP, TLS (including the peer check) or the send failed */
#define ORVA_CLOUD_ERR_STATUS (-3)  /* the first object answered a non-2xx status (403, 404...) */
#define ORVA_CLOUD_ERR_STALL (-4)   /* the store sent nothing within "cloudrec.read_timeout_ms" */
#define ORVA_CLOUD_ERR_ANSWER                             \
  (-5) /* malformed answer: no HTTP/1 status, no or a bad \
          Content-Length, a head without end, a body cut short */
#define ORVA_CLOUD_ERR_ARGS                                \
  (-6) /* a bucket, host or object name the reader refuses \
          (control characters, spaces, no 8-digit number) */
#define ORVA_CLOUD_ERR_MEMORY (-7)
#define ORVA_CLOUD_ERR_SLOW                                           \
  (-8) /* the store sent, but less than "cloudrec.progress_min_bytes" \
          in a window of "cloudrec.progress_window_ms" */

/* save_site: the store kind; access_key_id, secret_key: the store credentials (copied; the
 * secret is never logged); callback: the address of a variable holding the error callback
 * (its value is copied now; the variable may hold NULL for no callback); user: passed to it.
 * A new idle handle, or NULL when an argument is NULL or memory is short. Any thread. */
orva_cloud_reader *OrvaCloudInit(int32_t save_site, const char *access_key_id, const char *secret_key,
                                 orva_cloud_error_cb *callback, void *user);

/* Starts playing the recording whose first object is object_name in bucket at host,
 * from byte start_offset of that object (the next objects from 0). host is the store's
 * endpoint host (a name or an IPv4 address; the request names bucket.host). A playing
 * handle is stopped first (its queued records are dropped, its callback no longer comes)
 * and restarted, with the callback armed again. 0 when both threads run; -1 when a thread
 * cannot start; -2 for a NULL argument; -3 when called from the
 * handle's own callback. Refused names and store kinds are not refused here: the
 * playback ends at once through the callback (see OrvaCloudEndReason). */
int OrvaCloudPlay(orva_cloud_reader *reader, int32_t start_offset, const char *bucket, const char *host,
                  const char *object_name);

/* The next video / audio record, or NULL when none is queued or the record is bad (it is
 * dropped; the next call takes the next record). Never waits. The caller owns the record. */
orva_cloud_av_data *OrvaCloudReadVideo(orva_cloud_reader *reader);
orva_cloud_av_data *OrvaCloudReadAudio(orva_cloud_reader *reader);

/* Frees a record and its payload (any thread). */
void OrvaCloudDestroyAVData(orva_cloud_av_data *data);

/* Kinds of records to wait for (OrvaCloudWait). */
#define ORVA_CLOUD_WAIT_AUDIO 1
#define ORVA_CLOUD_WAIT_VIDEO 2

/* Waits until a record of one of the kinds is queued, at most timeout_ms, so a reading
 * thread need not poll: the kinds queued (a mask), 0 when the time ran out, -1 when the
 * playback has ended (its callback has returned) or never began and none of those kinds is
 * left, -2 for a NULL handle or no kind. Called by the reading threads, under the same
 * rules as the reads. */
int OrvaCloudWait(orva_cloud_reader *reader, int kinds, int timeout_ms);

/* ORVA_CLOUD_PLAYING while the playback runs (or before a play), else why it ended. */
int OrvaCloudEndReason(orva_cloud_reader *reader);

/* Stops the threads (bounded, see above), frees every queued record, the media key and the
 * handle. 0; -2 for NULL; -3 when called from the handle's own callback (nothing is done).
 * The handle is invalid afterwards. */
int OrvaCloudUninit(orva_cloud_reader *reader);

#ifdef __cplusplus
}
#endif
#endif

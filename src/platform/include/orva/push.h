/* The push client: one long-lived connection from the account to the platform's push
 * server, which delivers alarms and notices as they happen.
 *
 * Set up with lib_eucpushinit, lib_eucpushsetaccount and lib_eucpushsetserverip (the
 * address that answers the push-server lookup), then lib_eucpushstart with a callback.
 * The client logs in, sends heartbeats, logs in again when the connection is lost or four
 * heartbeats go unanswered, and acknowledges every push message to the server before the
 * application sees it. lib_eucpushstop ends it; lib_eucpushdeinit releases it. Every call
 * may come from any thread; start and stop block (the lookup, the thread joins).
 */
#ifndef ORVA_PUSH_H
#define ORVA_PUSH_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One push message as the application receives it (816 bytes). The fields besides
 * push_id are the server's, copied unread; texts are zero-terminated. */
typedef struct orva_push_record {
  char adv_arg2[49];
  uint32_t arg1;
  uint32_t arg2; /* 0 when absent */
  char arg3[30];
  uint32_t arg4;
  char arg5[100];
  int64_t arg7;
  uint32_t arg8;
  char arg9[257]; /* empty when absent */
  char arg11[10]; /* empty when absent */
  uint32_t arg12;
  int64_t arg13; /* arg13 and arg14: 0 when arg13 is absent */
  uint32_t arg14;
  uint32_t arg15;  /* 0 when absent */
  char arg16[257]; /* empty when absent */
  char push_id[49];
} orva_push_record;

/* Callback commands. */
enum {
  ORVA_PUSH_CB_MESSAGE = 0, /* data is one orva_push_record, len its size */
  ORVA_PUSH_CB_NOMEM = 2    /* the client stopped reading for lack of memory; no data */
};

/* Called on the client's callback thread, one message at a time and in order; data
 * belongs to the client and is released after the call returns. The callback may block
 * (messages then wait in bounded queues and the server is slowed down, nothing is lost);
 * it must not call lib_eucpushstop. */
typedef void (*orva_push_callback)(int cmd, void *user, void *data, int len);

/* Once per process (a repeat does nothing): 0. */
int lib_eucpushinit(void);
/* The account's user id and password (59 characters each at most): 0, or -1 for NULL. */
int lib_eucpushsetaccount(const char *user_id, const char *user_pass);
/* Dotted IPv4 address of the server that answers the push-server lookup: 0, or -1 keeping
 * the old one. */
int lib_eucpushsetserverip(const char *ipv4);
/* Time between heartbeats in microseconds, kept in whole seconds (0, as at start: a
 * heartbeat on every 100 ms tick while connected). 0. */
int lib_eucpushsethbinterval(uint32_t interval_us);
/* Looks the push server up (four tries over the video-policy ports) and starts the
 * client: 0 started or already running; -1 not initialised, no callback, no lookup
 * answer or no thread. */
int lib_eucpushstart(void *user, orva_push_callback callback);
/* Stops the threads and closes the connection. */
void lib_eucpushstop(void);
/* 0 while connected and logged in, -1 otherwise. */
int lib_eucpushstatus(void);
/* Stops when running and releases the queues. */
void lib_eucpushdeinit(void);

#ifdef __cplusplus
}
#endif
#endif

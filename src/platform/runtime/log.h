/* Debug log of the platform library and the log-tail server that streams it.
 *
 * dbg() writes one line: the local time in ctime form (24 characters), a blank and the
 * formatted message (at most 1019 characters in all). The line goes to standard output
 * when console printing is on (dbg_on) and to every admitted log-tail client. With both
 * off, dbg() formats nothing. Never pass passwords, keys or signatures to dbg().
 * A message begins with the name of the function that writes it (a lambda's with its
 * enclosing function's; a helper that logs for its caller takes the caller's __func__), so
 * a line in the log leads to its code.
 *
 * Log-tail protocol (TCP, each message a length-word record: 4-byte big-endian total size
 * including the word, then the text without a terminating zero):
 *   server -> client  the challenge: ctime text of the connection moment with its newline
 *   client -> server  within 3 s: md5_hex(challenge followed by the shared constant)
 *   server -> client  the greeting, then every log line as one record
 * The server runs only when the setting "logtail.enable" is "1"; the secret is the setting
 * "logtail.challenge" (the installation's own: the server refuses to start with none or
 * with the compiled value); it listens on "logtail.bind_addr" (default 127.0.0.1).
 */
#ifndef ORVA_RUNTIME_LOG_H
#define ORVA_RUNTIME_LOG_H

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

#if defined(__GNUC__)
#define ORVA_PRINTF(a, b) __attribute__((format(printf, a, b)))
#else
#define ORVA_PRINTF(a, b)
#endif

/* Longest line text (time stamp, blank and message) that dbg() produces. */
#define ORVA_DBG_LINE_MAX 1019

/* Where dbg() writes: the console when orva_debug is set (dbg_on / dbg_off), the log-tail
 * clients while dbglogtail_clients_present is set. Both are read without a lock. */
extern int orva_debug;
extern int dbglogtail_clients_present;
static inline int dbg_wanted(void) {
  return __atomic_load_n(&orva_debug, __ATOMIC_RELAXED) |
         __atomic_load_n(&dbglogtail_clients_present, __ATOMIC_RELAXED);
}

void(dbg)(const char *fmt, ...) ORVA_PRINTF(1, 2);
/* A line nobody reads costs one load: with neither output on, the arguments are not even
 * evaluated. (dbg as a function pointer still works, and checks the same.) */
#define dbg(...) (dbg_wanted() ? (dbg)(__VA_ARGS__) : (void)0)
void dbg_on(void);
void dbg_off(void);
/* The logger of the cloud transport (HTTPS client and its TLS layer): writes nothing. */
void(platform_log)(const char *fmt, ...) ORVA_PRINTF(1, 2);
#define platform_log(...) (0 ? (platform_log)(__VA_ARGS__) : (void)0)

bool dbg_tail_init(void);
/* Starts the sender and the listener on port; true when the server runs (also when it
 * already ran); false when the settings do not enable it or give no secret. */
bool dbg_tail_start(unsigned short port);
bool dbg_tail_stop(void);
/* false while the server is started. */
bool dbg_tail_deinit(void);
/* Sets the greeting sent to admitted clients; returns the copied length (at most 63). */
int dbg_tail_set_user_info(const char *info);

#ifdef __cplusplus
}
#endif
#endif

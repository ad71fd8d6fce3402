/* HTTPS client: one form-encoded POST per exchange to one server, keeping the TLS
 * connection open between exchanges.
 *
 * The request text is exactly
 *   "POST <path> HTTP/1.1\r\nHost:<host>\r\nContent-Type:application/x-www-form-urlencoded\r\n"
 *   "Content-Length: <n>\r\nConnection: Keep-Alive\r\n\r\n<body>"
 * The reply must be 2xx and framed by Content-Length (at most ORVA_HTTPS_MAX_REPLY bytes).
 * The caller's budget B gives (B + 1) / 200000 ticks; every reconnect attempt and every
 * wait of up to 100 ms for reply data costs one, and the whole exchange ends within B.
 * A failed send reconnects and sends again; an unusable reply (not 2xx, no length, a failed
 * wait or read) sends the request again while ticks are left.
 * Exchanges on one handle run one after another; different handles run in parallel.
 * A stop bound to the calling thread (COrvaStopUse, orva/cloud.h) ends an exchange at once
 * when it is requested: the connection is closed (never tried again) and -1 returned.
 */
#ifndef ORVA_CLOUD_HTTPS_H
#define ORVA_CLOUD_HTTPS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ORVA_HTTPS_MAX_REPLY (4 * 1024 * 1024)

typedef struct orva_conn_https orva_conn_https;

typedef struct orva_conn_https_response {
  char *data; /* the body and one terminating zero; NULL when there is none */
  int len;    /* body length from Content-Length */
} orva_conn_https_response;

/* A handle for host:port (host at most 255 characters kept), or NULL. Connects lazily. */
orva_conn_https *lib_orvaconn_https_create(const char *host, unsigned short port);
/* One exchange within budget_us microseconds (connect, handshake, send and reply
 * together): 0 with resp filled (release with orva_conn_https_free), or -1 with resp->data
 * NULL. */
int orva_conn_https_exec(orva_conn_https *h, const char *path, const char *host, const char *body, int body_len,
                         orva_conn_https_response *resp, uint32_t budget_us);
void orva_conn_https_free(orva_conn_https_response *resp);
void lib_orvaconn_https_destroy(orva_conn_https *h);

#ifdef __cplusplus
}
#endif
#endif

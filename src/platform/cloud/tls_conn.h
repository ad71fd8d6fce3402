/* orva_cloud_conn: one TLS client connection to a named host.
 *
 * The peer is verified: its chain must lead to a system CA or to the CA file of the setting
 * "tls.ca_file" (env ORVA_TLS_CA_FILE), and the certificate must name the host (an IP
 * address SAN when the host is given as an IPv4 address). TLS 1.2 or later.
 * Sockets are non-blocking; every wait has a bound; sends never raise SIGPIPE.
 *
 * The module is shared by its users (the HTTPS client, the cloud-recording reader): each
 * user pairs orva_cloud_conn_init() with orva_cloud_conn_deinit(); the TLS context lives
 * while any user holds it. A connection may be used by several threads; send and receive
 * hold the connection's lock. Connects on one connection are serialised by its user.
 */
#ifndef ORVA_CLOUD_TLS_CONN_H
#define ORVA_CLOUD_TLS_CONN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct orva_cloud_conn orva_cloud_conn;
typedef void (*orva_cloud_log_fn)(const char *fmt, ...);

/* 0 (also when already initialised by another user), -1. */
int orva_cloud_conn_init(void);
void orva_cloud_conn_deinit(void);

orva_cloud_conn *orva_cloud_conn_create(void);
void orva_cloud_conn_destory(orva_cloud_conn *conn);
/* Where the connection's failure lines go (default platform_log, which discards them). */
void orva_cloud_conn_set_log(orva_cloud_conn *conn, orva_cloud_log_fn log);

/* Connects (replacing any earlier session), verifies the peer and sends header (its string
 * length) when given: 0, -1. The TCP connect makes up to four tries of 5 s; the handshake
 * is bounded by 6 s in all. */
int orva_cloud_conn_connect(orva_cloud_conn *conn, const char *host, const char *header, unsigned short port);
/* The same on port 443 with a header that must be given. */
int orva_cloud_conn_connect_with_header(orva_cloud_conn *conn, const char *host, const char *header);
/* The same, with the TCP connect and the handshake bounded by *budget_us together; the time
 * left is written back. */
int orva_cloud_conn_connect_budget(orva_cloud_conn *conn, const char *host, const char *header, unsigned short port,
                                   uint32_t *budget_us);

/* Waits until bytes can be read (bytes already inside the TLS session count at once):
 * 1, 0 on time-out, -1. */
int orva_cloud_conn_select(orva_cloud_conn *conn, uint32_t *budget_us);
/* Waits until the socket is writable: 1, 0, -1. */
int orva_cloud_conn_select_for_send(orva_cloud_conn *conn, uint32_t *budget_us);
/* Sends all len bytes within 6 s: 0, or -1 (the connection is then no longer ready: part
 * of the data may have gone). */
int orva_cloud_conn_send(orva_cloud_conn *conn, const void *buf, int len);
/* The same within *budget_us; the time left is written back. */
int orva_cloud_conn_send_budget(orva_cloud_conn *conn, const void *buf, int len, uint32_t *budget_us);
/* Receives at most min(len, 16384) bytes, waiting up to 6 s when none are there yet:
 * the count (at least 1), or -1 (closed, failed, or nothing within 6 s). */
int orva_cloud_conn_recv(orva_cloud_conn *conn, void *buf, int len);
/* Ends the session (a close notice is sent) and closes the socket; the next use connects. */
void orva_cloud_conn_close(orva_cloud_conn *conn);
/* The same, with every wait bounded by *budget_us in all: the count, 0 when nothing
 * arrived within the budget (the connection stays usable), -1 on close or failure. */
int orva_cloud_conn_recv_budget(orva_cloud_conn *conn, void *buf, int len, uint32_t *budget_us);
/* 1 when the connection is ready (connected, no failure since), else 0. */
int orva_cloud_conn_ready(const orva_cloud_conn *conn);

/* Looks a host name (or dotted IPv4 text) up: 0 and the last IPv4 address, -1. */
int orva_cloud_conn_util_dr(const char *host, uint32_t *addr);
/* Connected non-blocking TCP descriptor (four tries of 5 s), or -1. */
int orva_cloud_conn_util_createtcpsock(uint32_t addr, unsigned short port);

#ifdef __cplusplus
}
#endif
#endif

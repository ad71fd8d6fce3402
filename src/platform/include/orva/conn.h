/* Device connections of the platform library: the connection entry points.
 *
 * A connect returns one orvaconn record: its error code (0 connected) and the winning
 * transport. Send, receive and wait through lib_orvaeucconn_send, _recv and _select, and
 * release the record once with lib_orvaeucconn_close, also after a failed connect. A
 * record with error code 0 always holds a live transport.
 *
 * Threads: lib_orvaeucconn_init and _deinit run one at a time; _deinit ends every wait of
 * the library's connects at once. Connects may run on any thread, several at once; each
 * blocks its caller until it is decided (every wait in it is bounded by the settings'
 * budgets). On one record, one thread may send while another waits and receives (a device
 * session's writer and reader do so); lib_orvaeucconn_close comes last, when no other
 * call on the record runs.
 *
 * Ownership: a record comes from a connect and is freed only by lib_orvaeucconn_close
 * (or lib_orvaeucconn_release). What the getters return belongs to the record.
 */
#ifndef ORVA_CONN_H
#define ORVA_CONN_H

#include <stdint.h>

#include "orva/mslive_dev.h"
#include "orva/protocol_constants.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Connection error codes (lib_orvaeucconn_get_err_code). */
enum {
  ORVA_CONN_OK = 0,
  ORVA_CONN_ERR_PARAM = 3000, /* invalid parameter */
  ORVA_CONN_ERR_CODEC = 3002, /* encoding, or an answer that does not decode */
  ORVA_CONN_ERR_NOMEM = 3003,
  ORVA_CONN_ERR_MS_TIMEOUT = 6001, /* no MsInit answer in time */
  ORVA_CONN_ERR_LOOKUP = 8004,     /* server lookup failed twice */
  ORVA_CONN_ERR_CONNECT = 8005,    /* TCP connect to relay, device or media server */
  ORVA_CONN_ERR_TIMEOUT = 8009,    /* no usable answer in time */
  ORVA_CONN_ERR_SEND = 8010,       /* first request not sent */
  ORVA_CONN_ERR_RUDP_RECV = 8011,  /* reliable-UDP receive unusable in the handshake */
  ORVA_CONN_ERR_HS_WAIT = 8012,    /* wait failed in the handshake or LAN confirmation */
  ORVA_CONN_ERR_HS_TIMEOUT = 8013, /* no notice from the device in time */
  ORVA_CONN_ERR_AUTH = 8016,       /* LocalAuth refused */
  ORVA_CONN_ERR_WAIT = 8017,       /* wait failed for a server or device answer */
  ORVA_CONN_ERR_RECV = 8018,       /* receive failed for a server or device answer */
  ORVA_CONN_ERR_HS_SEND = 8019,    /* confirmation not sent (or no transport) */
  ORVA_CONN_ERR_HS_RECV = 8020,    /* receive failed in the handshake or LAN confirmation */
  ORVA_CONN_ERR_NO_ROAD = 8021     /* no road was taken */
};

/* One connect attempt and its outcome (opaque). */
typedef struct orvaconn orvaconn;
/* The winning transport (opaque). Its first bytes are the security key the device, relay
 * or media server handed over: a zero-terminated text of at most 48 characters. */
typedef struct orvausrconn orvausrconn;

typedef struct orva_sockaddr {
  uint32_t ip; /* host order */
  uint16_t port;
} orva_sockaddr;

/* Library start and stop: reliable UDP, time budget (setting "conn.time_budget_us"),
 * encrypt flag 1, the connection-policy, relay and P2P port lists, the NAT-check and
 * pretreatment threads. 0 (also when already started), or -1 when reliable UDP cannot be
 * initialised. Stop ends every wait of the library (within one 200 ms step) and joins
 * both threads. */
int lib_orvaeucconn_init(void);
void lib_orvaeucconn_deinit(void);
/* The connection-policy server address (dotted IPv4): 0, or -1 keeping the old one. */
int lib_orvaeucconn_setconnpolicy(const char *ipv4);

/* Queues devices for pretreatment (their connection hints are fetched and probed in the
 * background): 0, or -1 for a NULL array or no memory. Devices already known are skipped.
 * The array stays the caller's. */
int lib_orvaeucconn_setdevicelist(int count, const mslive_dev *devs);
/* Connects to a device through the platform with the account's credentials: the road the
 * pretreatment learnt, or the race of every road (connect_v1) for a device not known yet.
 * A record (error code 0 connected), or NULL when none can be allocated. Blocks for up to
 * about five time budgets. The texts are copied. */
orvaconn *lib_orvaeucconn_connect(const char *device_id, const char *user_name, const char *user_pass);
orvaconn *lib_orvaeucconn_connect_v1(const char *device_id, const char *user_name, const char *user_pass);
/* Direct LAN connect with the caller's LAN login: a record (error code 0 connected), or
 * NULL when none can be allocated. The texts are copied. */
orvaconn *lib_orvaeucconn_localconnect(const char *device_id, const char *user_name, const char *user_pass,
                                       const char *ipv4, uint16_t port);
/* The placeholder entry without arguments: nothing, NULL. */
orvaconn *lib_orvaeucconn_none(void);

/* Result of the media-server connect. */
typedef struct orvaconn_msresult {
  int32_t kind;   /* 0 */
  orvaconn *conn; /* the caller's, released with lib_orvaeucconn_close */
} orvaconn_msresult;
/* Connects through a media server ("MsInit"): 0 with res filled, or a connection error
 * code with nothing handed back. No confirmation follows. */
int orvaconnconect_mslive(uint32_t ms_ip, uint16_t ms_port, const char *device_id, const char *user_name,
                          const char *user_pass, orvaconn_msresult *res);

/* Operations on an established connection. A null connection (or one without a
 * transport) is logged and gives -1 (NULL for the identifier). */
int lib_orvaeucconn_send(orvaconn *conn, const void *buf, int len);
int lib_orvaeucconn_recv(orvaconn *conn, void *buf, int size);
int lib_orvaeucconn_select(orvaconn *conn, uint32_t *budget_us);
int lib_orvaeucconn_get_sock_type(orvaconn *conn); /* ORVA_SOCK_TCP or ORVA_SOCK_RUDP */
int lib_orvaeucconn_get_conn_type(orvaconn *conn); /* ORVA_CONN_P2P_LAN .. ORVA_CONN_TCP_OUTSIDE */
/* The winning transport; valid until the record is closed. */
orvausrconn *lib_orvaeucconn_get_conn_identifer(orvaconn *conn);
int lib_orvaeucconn_get_sock_name(orvaconn *conn, orva_sockaddr *out);
int lib_orvaeucconn_get_peer_name(orvaconn *conn, orva_sockaddr *out);
int lib_orvaeucconn_get_err_code(orvaconn *conn);
/* Closes the transport and frees the record (and the road workers it still has). */
void lib_orvaeucconn_close(orvaconn *conn);
/* Frees a record without closing its winner's transport, once its road workers (the
 * listener too) are over; roads that completed but were not taken are closed. */
void lib_orvaeucconn_release(orvaconn *conn);

#ifdef __cplusplus
}
#endif
#endif

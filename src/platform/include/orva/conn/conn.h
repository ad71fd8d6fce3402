/* Connection records and transports, and the connection library's entry points.
 *
 * A connect returns one orvaconn: its error code (0 connected) and the winning
 * transport (orvausrconn), whose first field is the security key the device, relay or
 * media server handed over. Sessions send, receive and wait through lib_orvaeucconn_send,
 * _recv and _select and release the record once with lib_orvaeucconn_close, also after a
 * failed connect. A record with error code 0 always holds a live transport.
 */
#ifndef ORVA_CONN_CONN_H
#define ORVA_CONN_CONN_H

#include <pthread.h>
#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "orva/conn/rudp.h"
#include "orva/mslive_dev.h"
#include "orva/protocol_constants.h"
#include "platform.pb.h"

/* Connection error codes. */
enum {
  ORVA_CONN_OK = 0,
  ORVA_CONN_ERR_PARAM = 3000,          /* invalid parameter */
  ORVA_CONN_ERR_CODEC = 3002,          /* encoding, or an answer that does not decode */
  ORVA_CONN_ERR_NOMEM = 3003,
  ORVA_CONN_ERR_MS_TIMEOUT = 6001,     /* no MsInit answer in time */
  ORVA_CONN_ERR_LOOKUP = 8004,         /* server lookup failed twice */
  ORVA_CONN_ERR_CONNECT = 8005,        /* TCP connect to relay, device or media server */
  ORVA_CONN_ERR_TIMEOUT = 8009,        /* no usable answer in time */
  ORVA_CONN_ERR_SEND = 8010,           /* first request not sent */
  ORVA_CONN_ERR_RUDP_RECV = 8011,      /* reliable-UDP receive unusable in the handshake */
  ORVA_CONN_ERR_HS_WAIT = 8012,        /* wait failed in the handshake or LAN confirmation */
  ORVA_CONN_ERR_HS_TIMEOUT = 8013,     /* no notice from the device in time */
  ORVA_CONN_ERR_AUTH = 8016,           /* LocalAuth refused */
  ORVA_CONN_ERR_WAIT = 8017,           /* wait failed for a server or device answer */
  ORVA_CONN_ERR_RECV = 8018,           /* receive failed for a server or device answer */
  ORVA_CONN_ERR_HS_SEND = 8019,        /* confirmation not sent (or no transport) */
  ORVA_CONN_ERR_HS_RECV = 8020,        /* receive failed in the handshake or LAN confirmation */
  ORVA_CONN_ERR_NO_ROAD = 8021         /* no road was taken */
};

/* One established transport. Copy with orvausrconn_take, never by assignment. */
struct orvausrconn {
  char security_key[49];          /* first: a pointer to the record is one to the key */
  std::atomic<uint8_t> ready;     /* the road completed and the record is filled */
  uint32_t conn_type;             /* ORVA_CONN_P2P_LAN .. ORVA_CONN_TCP_OUTSIDE */
  int32_t sock;                   /* TCP: the socket; reliable UDP: the former punch socket */
  uint32_t sock_type;             /* ORVA_SOCK_TCP or ORVA_SOCK_RUDP */
  uint32_t local_ip;              /* host order */
  uint16_t local_port;
  uint32_t peer_ip;               /* host order */
  uint16_t peer_port;
  orvarudp rudp;
  uintptr_t close_userdata;
  void (*close_cb)(uintptr_t);
};

struct orva_sockaddr {
  uint32_t ip;   /* host order */
  uint16_t port;
};

/* One connect attempt and its outcome. Allocated by a connect, freed only by
 * lib_orvaeucconn_close. */
struct orvaconn {
  orvausrconn *winner;
  /* road workers, in this order: relay, P2P, UPnP, LAN, TCP-outside listener */
  pthread_t th_relay, th_p2p, th_upnp, th_local, th_tcplisten;
  bool has_relay, has_p2p, has_upnp, has_local, has_tcplisten;
  char user_name[60];
  char user_pass[60];
  std::atomic<uint8_t> p2p_nego_over, p2p_failed, upnp_failed, relay_failed, local_failed,
      tcplisten_ended, decided, p2pinit_received;
  std::atomic<int32_t> err_code;
  int32_t wait_multiplier;
  orvausrconn cand_upnp, cand_p2p, cand_relay, cand_local, cand_tcpout;
  int32_t punch_sock;
  uint32_t local_ip;      /* own address toward the P2P server, host order */
  uint32_t local_port;
  uint32_t p2p_srv_ip, p2p_srv_port;
  P2pInfo_RpcRequest p2pinfo;
  P2pInit_RpcResponse p2pinit;
  uint32_t relay_ip, relay_port;
  char device_id[49];
  char device_ver[17];
  /* The device's addresses as the platform reported them: a TCP-outside caller must come
   * from one of them. */
  uint32_t known_ips[8];
  std::atomic<int> known_count;
  /* Road workers report here (ready byte or failure flag set) to wake the connecting
   * thread's winner wait at once. */
  std::mutex wake_mu;
  std::condition_variable wake_cv;
  /* The P2P negotiation: the P2pInit's transaction id (answers and P2pInfo must carry it),
   * and who reads the punch socket: 0 the connecting thread, 1 the P2P worker, 2 nobody
   * any more (the worker closed it or handed its port to reliable UDP). */
  uint32_t p2pinit_trans;
  std::atomic<uint8_t> punch_owner;
};

/* A new zero-filled record (sockets -1), or NULL. */
orvaconn *orvaconn_new(void);
/* Adds an address (host order) the device is known by. */
void orvaconn_add_known_ip(orvaconn *conn, uint32_t ip);
bool orvaconn_is_known_ip(orvaconn *conn, uint32_t ip);

/* Moves src's transport into dst (dst gets the socket and the reliable-UDP session; src
 * keeps neither). */
void orvausrconn_take(orvausrconn *dst, orvausrconn *src);

/* Transport operations. */
int orvausrconn_select(orvausrconn *c, uint32_t *budget_us);
int orvausrconn_send(orvausrconn *c, const void *buf, int len);
int orvausrconn_recv(orvausrconn *c, void *buf, int size);
/* Closes the transport and frees a record made by new (winners). */
void orvausrconn_close(orvausrconn *c);

/* Operations on an established connection. A null connection (or one without a
 * transport) is logged and gives -1 (NULL for the identifier). */
int lib_orvaeucconn_send(orvaconn *conn, const void *buf, int len);
int lib_orvaeucconn_recv(orvaconn *conn, void *buf, int size);
int lib_orvaeucconn_select(orvaconn *conn, uint32_t *budget_us);
void lib_orvaeucconn_close(orvaconn *conn);
int lib_orvaeucconn_get_sock_type(orvaconn *conn);
int lib_orvaeucconn_get_conn_type(orvaconn *conn);
orvausrconn *lib_orvaeucconn_get_conn_identifer(orvaconn *conn);
int lib_orvaeucconn_get_sock_name(orvaconn *conn, orva_sockaddr *out);
int lib_orvaeucconn_get_peer_name(orvaconn *conn, orva_sockaddr *out);
int lib_orvaeucconn_get_err_code(orvaconn *conn);
/* Frees a record without closing its winner's transport, once its road workers (the
 * listener too) are over; roads that completed but were not taken are closed. */
void lib_orvaeucconn_release(orvaconn *conn);

/* Library start and stop: reliable UDP, time budget (setting "conn.time_budget_us"),
 * encrypt flag 1, the connection-policy, relay and P2P port lists, the NAT-check and
 * pretreatment threads. 0, or -1 when reliable UDP cannot be initialised. Stop ends every
 * wait of the library (within one 200 ms step) and joins both threads. */
int lib_orvaeucconn_init(void);
void lib_orvaeucconn_deinit(void);
/* The connection-policy server address (dotted IPv4): 0, or -1 keeping the old one. */
int lib_orvaeucconn_setconnpolicy(const char *ipv4);
/* Queues devices for pretreatment (their connection hints are fetched and probed in the
 * background): 0, or -1 for a NULL array or no memory. Devices already known are skipped.
 * The array stays the caller's. Any thread. */
int lib_orvaeucconn_setdevicelist(int count, const mslive_dev *devs);
/* Connects to a device through the platform with the account's credentials: the road the
 * pretreatment learnt, or the race of every road (connect_v1) for a device not known yet.
 * A record (error code 0 connected), or NULL when none can be allocated. Blocks for up to
 * about five time budgets; call it from a worker thread. */
orvaconn *lib_orvaeucconn_connect(const char *device_id, const char *user_name, const char *user_pass);
orvaconn *lib_orvaeucconn_connect_v1(const char *device_id, const char *user_name,
                                     const char *user_pass);
/* Direct LAN connect with the caller's LAN login: a record (error code 0 connected), or
 * NULL when none can be allocated. */
orvaconn *lib_orvaeucconn_localconnect(const char *device_id, const char *user_name,
                                       const char *user_pass, const char *ipv4, uint16_t port);
/* The placeholder entry without arguments: nothing, NULL. */
orvaconn *lib_orvaeucconn_none(void);

/* Result of the media-server connect. */
struct orvaconn_msresult {
  int32_t kind;     /* 0 */
  orvaconn *conn;
};
/* Connects through a media server ("MsInit"): 0 with res filled, or a connection error
 * code with nothing handed back. No confirmation follows. */
int orvaconnconect_mslive(uint32_t ms_ip, uint16_t ms_port, const char *device_id,
                          const char *user_name, const char *user_pass, orvaconn_msresult *res);

#endif

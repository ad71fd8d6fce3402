// The connection records behind the entry points of orva/conn.h: one established
// transport (orvausrconn) and one connect attempt with its road workers and candidates
// (orvaconn), and the transport operations the roads and the entry points share.
#pragma once
#include <pthread.h>
#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "conn/rudp.h"
#include "orva/conn.h"
#include "orva/protocol_constants.h"
#include "platform.pb.h"

// One established transport. Copy with orvausrconn_take, never by assignment.
struct orvausrconn {
  char security_key[49];       // first: a pointer to the record is one to the key
  std::atomic<uint8_t> ready;  // the road completed and the record is filled
  uint32_t conn_type;          // ORVA_CONN_P2P_LAN .. ORVA_CONN_TCP_OUTSIDE
  int32_t sock;                // TCP: the socket; reliable UDP: the former punch socket
  uint32_t sock_type;          // ORVA_SOCK_TCP or ORVA_SOCK_RUDP
  uint32_t local_ip;           // host order
  uint16_t local_port;
  uint32_t peer_ip;  // host order
  uint16_t peer_port;
  orvarudp rudp;
  uintptr_t close_userdata;
  void (*close_cb)(uintptr_t);
};

// One connect attempt and its outcome. Allocated by a connect, freed only by
// lib_orvaeucconn_close (or lib_orvaeucconn_release).
struct orvaconn {
  orvausrconn *winner;
  // road workers, in this order: relay, P2P, UPnP, LAN, TCP-outside listener
  pthread_t th_relay, th_p2p, th_upnp, th_local, th_tcplisten;
  bool has_relay, has_p2p, has_upnp, has_local, has_tcplisten;
  char user_name[60];
  char user_pass[60];
  std::atomic<uint8_t> p2p_nego_over, p2p_failed, upnp_failed, relay_failed, local_failed, tcplisten_ended, decided,
      p2pinit_received;
  std::atomic<int32_t> err_code;
  int32_t wait_multiplier;
  orvausrconn cand_upnp, cand_p2p, cand_relay, cand_local, cand_tcpout;
  int32_t punch_sock;
  uint32_t local_ip;  // own address toward the P2P server, host order
  uint32_t local_port;
  uint32_t p2p_srv_ip, p2p_srv_port;
  P2pInfo_RpcRequest p2pinfo;
  P2pInit_RpcResponse p2pinit;
  uint32_t relay_ip, relay_port;
  char device_id[49];
  char device_ver[17];
  // The device's addresses as the platform reported them: a TCP-outside caller must come
  // from one of them.
  uint32_t known_ips[8];
  std::atomic<int> known_count;
  // Road workers report here (ready byte or failure flag set) to wake the connecting
  // thread's winner wait at once.
  std::mutex wake_mu;
  std::condition_variable wake_cv;
  // The P2P negotiation: the P2pInit's transaction id (its answer must carry it),
  // and who reads the punch socket: 0 the connecting thread, 1 the P2P worker, 2 nobody
  // any more (the worker closed it or handed its port to reliable UDP).
  uint32_t p2pinit_trans;
  std::atomic<uint8_t> punch_owner;
};

// A new zero-filled record (sockets -1), or NULL.
orvaconn *orvaconn_new(void);
// Adds an address (host order) the device is known by.
void orvaconn_add_known_ip(orvaconn *conn, uint32_t ip);
bool orvaconn_is_known_ip(orvaconn *conn, uint32_t ip);

// A new record for a connect to device_id with the credentials given, copied in; when one
// of them is missing or the id is longer than 48 characters, its error code is
// ORVA_CONN_ERR_PARAM (with a log line naming fn). NULL without memory.
orvaconn *orvaconn_begin(const char *fn, const char *device_id, const char *user_name, const char *user_pass);
// Closes what a finished road that was not taken still owns and clears its ready byte.
void orvausrconn_close_candidate(orvausrconn *c);

// Moves src's transport into dst (dst gets the socket and the reliable-UDP session; src
// keeps neither).
void orvausrconn_take(orvausrconn *dst, orvausrconn *src);

// Transport operations.
int orvausrconn_select(orvausrconn *c, uint32_t *budget_us);
int orvausrconn_send(orvausrconn *c, const void *buf, int len);
int orvausrconn_recv(orvausrconn *c, void *buf, int size);
// Closes the transport and frees a record made by new (winners).
void orvausrconn_close(orvausrconn *c);

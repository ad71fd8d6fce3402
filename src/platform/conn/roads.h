// The roads to a device over TCP and the confirmation that ends a remote connect. Each
// road opens its connection, authenticates it with one request and fills its own
// candidate transport in the record; the workers run a road on a thread of their own and
// report through the record's flags.
#pragma once

#include <stdint.h>

#include "conn/conn.h"

// Relay road: RelayInit with the record's credentials and device id, then the device's
// echo through the relay. 0, or -1 with the error code set.
int orvaeucconnbyrelay(orvaconn *conn);
// LAN road: LocalAuth to ip:port (host order). 0, or -1 with the error code set.
int orvaeucconnbylocal(orvaconn *conn, uint32_t ip, uint16_t port, const char *user_name, const char *user_pass);
// UPnP road: LocalAuth with the derived LAN login to the record's UPnP address. 0 or -1
// (the error code is set only for a refusal).
int orvaeucconnbyp2pupnp(orvaconn *conn);

// Road workers (thread entries, argument the record).
void *conn_relay(void *conn);
void *conn_local(void *conn);
void *conn_upnp(void *conn);
// Listens on the record's own local port for the device calling back (TCP outside);
// accepts callers from the device's known addresses only.
void *conn_tcp_listen(void *conn);

// The road workers a connect starts. The value is the road's letter in the log.
enum class Road : char { Relay = 'r', Upnp = 'u', Local = 'l', TcpListen = 't', P2p = 'p' };

// Starts a worker other than P2P and keeps its thread id in the record. False when the
// thread cannot be created.
bool orvaconn_start_worker(orvaconn *conn, Road which);

// Direct LAN connect with the caller's LAN login, confirmed by the device's notice.
orvaconn *orvalocalconnconect(const char *device_id, const char *user_name, const char *user_pass, const char *ipv4,
                              uint16_t port);

// The device's confirmation on the winner: EchoTest (version 0.0.3 and later), then the
// notice (0.0.4 and later), read as whole messages. 0, or -1 with the error code set.
// Fails without a live winner.
int orvaconnhandshake(orvaconn *conn, const char *device_ver, const char *device_id);

// Device version texts compared as byte strings: <0, 0, >0 ("0.0.10" lies below "0.0.3");
// a missing text counts as empty, which is below every other.
int orva_version_compare(const char *a, const char *b);

// The LAN login derived from a device id (32 hex characters and a zero each).
void orva_lan_credentials(const char *device_id, char user_name[33], char user_pass[33]);

// Library-wide state the roads use.
uint32_t orvaconn_time_budget(void);  // microseconds
uint32_t orvaconn_encrypt_flag(void);
bool orvaconn_stopping(void);           // the library is being stopped: waits end
uint32_t orvaconn_connpolicy_ip(void);  // host order; 0 when not set
uint16_t orvaconn_connpolicy_port(void);

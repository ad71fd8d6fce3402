// Reliable UDP session on ENet: one host, one peer, one channel; whole messages in order.
// Two additions to ENet: a connect that re-sends its connect command to the same peer
// on every try, and a cap of 1 MiB on the bytes queued and not yet written to the
// socket (a send beyond it is refused with -2). Queued messages leave when the host is
// serviced, which every receive does. A reader waits with orvarudp_wait, which sleeps
// until ENet's own next deadline (retransmit, ping), a datagram, a send or an interrupt.
#pragma once

#include <stdint.h>

#include <atomic>
#include <mutex>

struct _ENetHost;
struct _ENetPeer;

#define ORVA_RUDP_BACKLOG_MAX (1024u * 1024u)
#define ORVA_RUDP_TRY_MS 500u

struct orvarudp {
  uint32_t local_ip;    // network byte order
  uint16_t local_port;  // host order
  uint32_t peer_ip;     // network byte order
  uint16_t peer_port;
  _ENetHost *host;
  _ENetPeer *peer;
  std::mutex *mutex;  // guards every use of host; made by connect, released by disconnect
  std::atomic<uint8_t> in_use;
  uint32_t queued;                   // bytes queued since the last exact count (never below the backlog)
  int wake_fd;                       // eventfd made and closed with the mutex: wakes orvarudp_wait
  std::atomic<uint8_t> waiting;      // a reader is in orvarudp_wait (set under the mutex)
  std::atomic<uint8_t> interrupted;  // orvarudp_interrupt was called: waits end at once
};

// 0, or ENet's failure.
int orvarudp_init(void);
void orvarudp_deinit(void);

// Addresses in host byte order. Tries of 500 ms (ceil(timeout / 500)); 0 connected (also
// when already in use), -1 failed.
int orvarudp_client_create_and_connect(orvarudp *rudp, uint32_t local_ip, uint16_t local_port, uint32_t peer_ip,
                                       uint16_t peer_port, uint32_t timeout_ms);
// Waits up to timeout_ms for one peer to connect: 0, or -1.
int orvarudp_server_create_and_accept(orvarudp *rudp, uint32_t local_ip, uint16_t local_port, uint32_t peer_ip,
                                      uint16_t peer_port, uint32_t timeout_ms);
// 0 queued, -1 failed, -2 backlog full (the message is not queued).
int orvarudp_send(orvarudp *rudp, const void *data, int len);
// The length of one message; -1 disconnected or not in use; -2 bad arguments or a message
// larger than size (it is dropped); -3 nothing within 5 ms; -4 a connect event.
int orvarudp_recv(orvarudp *rudp, void *buf, int size);
// Waits up to max_ms until the session has something to service: a datagram, one of
// ENet's timers due (a retransmit, a ping, an acknowledgement), a message queued by send,
// or an event not yet handed out. 1 something is due (receive next), 0 nothing within
// max_ms, -1 not in use or interrupted.
int orvarudp_wait(orvarudp *rudp, uint32_t max_ms);
// Ends a wait in progress and every later one (before a disconnect from another thread).
void orvarudp_interrupt(orvarudp *rudp);
// 0 disconnected (or nothing to do), -1 no orderly disconnect.
int orvarudp_disconnect(orvarudp *rudp);
// Bytes queued and not yet written (for tests and diagnostics).
uint32_t orvarudp_backlog(orvarudp *rudp);

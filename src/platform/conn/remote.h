// The remote roads of the connection library and its background state: the P2P
// negotiation and the UDP hole punch, connect v1 (every road at once) and v2 (the road the
// pretreatment learnt), the NAT check and the pretreatment with its connection table.
#pragma once
#include <stdint.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "conn/conn.h"
#include "conn/roads.h"
#include "conn/rpc.h"
#include "conn/srvclient.h"
#include "orva/mslive_dev.h"
#include "platform.pb.h"

// ---- shared by the connects (connect_v1.cpp) ----

// Wakes the connecting thread of conn: a worker set its ready byte or a flag.
void orvaconn_wake(orvaconn *conn);
// The connecting thread waits until pred holds (true) or the deadline passes (false). The
// wait takes steps of at most 200 ms, so a library stop ends it within one step.
template <class Pred>
bool orvaconn_wait_until(orvaconn *conn, std::chrono::steady_clock::time_point deadline, Pred pred) {
  std::unique_lock<std::mutex> l(conn->wake_mu);
  for (;;) {
    if (pred()) return true;
    if (orvaconn_stopping()) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    conn->wake_cv.wait_for(
        l, std::min<std::chrono::steady_clock::duration>(deadline - now, std::chrono::milliseconds(200)));
  }
}
// Starts a road worker that wakes the connecting thread when it ends and keeps its thread
// id in the record. False when the thread cannot be created (or that worker already runs).
bool orvaconn_start_road(orvaconn *conn, Road which);
// Moves the library's current connection-policy port to the next one of its list (after
// a failed lookup) and returns it.
uint16_t orvaconn_connpolicy_next_port(void);

// Connect v1: the platform lookup, then every road at once; the first by the preference
// rules wins and is confirmed by the device. A record, or NULL without memory.
orvaconn *orvaconnconect(const char *device_id, const char *user_name, const char *user_pass);

// One look of the v1 winner wait at the roads, in the preference order: UPnP; P2P once
// the TCP-outside listener has ended; relay once the P2P-side roads failed; LAN; TCP
// outside; the relay on the connecting thread when its worker was never started; give up
// when the relay and the P2P side have both failed.
enum class OrvaPick { Wait, Upnp, P2p, Relay, Local, TcpOutside, RelayHere, GiveUp };
OrvaPick orvaconn_v1_pick(const orvaconn *conn, bool relay_started);
// A road the rules prefer to pick is still under way (so pick waits up to one poll step).
bool orvaconn_v1_better_pending(const orvaconn *conn, OrvaPick pick);
// The P2P-side roads (P2P, UPnP, LAN) failed: the negotiation never got over, or all three
// flags are set.
bool orvaconn_p2p_side_failed(const orvaconn *conn);

// The P2P negotiation on the punch socket: P2pInit to the P2P server (three times), then
// the server's answer (taken with the P2pInit's transaction id) and the device's P2pInfo
// (a request of the server's own, under an id of its own), both only from the server's
// address. The race mode (v1) starts the UPnP and LAN workers on the answer; both modes
// start the P2P worker on the P2pInfo while the NAT check has a result. Waits at most
// (budget + 200 ms) rounded down to 200 ms steps.
enum class P2pNegoMode { Race, Direct };
struct P2pNegoResult {
  bool waited = false;        // the request went out and the wait ran
  bool got_info = false;      // P2pInfo arrived (the P2P worker was started)
  bool got_init = false;      // the server's answer arrived
  bool start_failed = false;  // a worker could not be started
};
P2pNegoResult orvaconn_p2p_negotiate(orvaconn *conn, P2pNegoMode mode);

// Reads one datagram that must be a whole message: its length (> 0); 0 when it was read
// but is no message (dropped); -1 on a socket error.
int orvaconn_recv_datagram(int fd, orva_rpc_msgbuf *in, uint32_t *from_ip, uint16_t *from_port);

// ---- UDP hole punching (punch.cpp) ----

// The P2P worker: punches to the device (its LAN address behind the same outside IP, else
// its outside address), then connects reliable UDP from the punch port to the address
// that answered. Reports through the P2P candidate and the P2P-failed flag.
void *conn_natp2p(void *conn);

// One punch attempt. The sender thread (orvap2ptrypeer) and the receiver
// (th_p2ppunrecv) share it; fields below the line are the receiver's alone.
struct orvap2ppunch {
  int sock = -1;
  std::mutex send_mu;  // serialises sends on the socket
  uint32_t trans_id = 0;
  uint32_t encrypt_flag = 1;
  std::atomic<uint64_t> peer{0};  // (ip << 16) | port, host order: where requests go
  char security_key[49] = {0};
  uint32_t req_count = 20;
  uint32_t budget_us = 1000000;  // receive budget of the whole attempt
  uint32_t ans_count = 20;
  std::atomic<uint8_t> done{0};
  std::atomic<uint8_t> success{0};
  std::mutex done_mu;  // with done_cv: the sender's pause between requests
  std::condition_variable done_cv;
  // The device's addresses a P2pConn may come from (host order; the port may differ).
  uint32_t device_ips[2] = {0, 0};
  // When set, a P2pInit answer that reaches the punch socket late is handed to the record.
  orvaconn *conn = nullptr;
  // ---- receiver only ----
  bool answers_sent = false;
  bool answer_received = false;
};
// Runs one attempt: P2pConn requests to the peer (20, 50 ms apart) while the receiver
// answers the device's requests. 1 when both directions were confirmed.
uint8_t orvap2ptrypeer(orvap2ppunch *p);
void *th_p2ppunrecv(void *punch);
// NAT pairs that cannot be punched (own type, device type): either side DYNAMIC_IP, own
// RESTRICTED_PORT_CONE with a SYMMETRIC device, own SYMMETRIC with either of the two.
bool orvaconn_nat_pair_refused(int32_t own, int32_t device);

// ---- connect v2, the connection table and the pretreatment (connect_v2.cpp) ----

// What the pretreatment learnt of one device: the platform's hints and the probes.
struct orvaconnhelp {
  uint8_t local_usable = 0;  // a TCP connection to its LAN address succeeded
  uint8_t upnp_usable = 0;   // a TCP connection to its UPnP address succeeded
  char user_name[60] = {0};
  char user_pass[60] = {0};
  ConnHelpInfo info{};
};

orvaconn *orvaconnconect_v2(const char *device_id, const char *user_name, const char *user_pass);
int orvaconnsetdevicelist(int count, const mslive_dev *devs);
bool orvaconn_pretreatment_start(void);
void orvaconn_pretreatment_stop(void);
// The last own outside IP a GetConnHelp answer reported (host order; 0 none yet).
uint32_t orvaconn_last_outside_ip(void);
// For tests: passes finished since start; waits until nothing is pending or being
// treated (false when that did not happen in time); one device's entry.
uint64_t orvaconn_pretreatment_passes(void);
bool orvaconn_pretreatment_wait_idle(uint32_t timeout_ms);
bool orvaconn_table_get(const char *device_id, const char *user_name, const char *user_pass, orvaconnhelp *out);
// For tests: the next n queuings of devices (while the library runs) find no memory.
void orvaconn_pretreatment_fail_queuing(int n);

// ---- the NAT check (natcheck.cpp) ----

bool orvaconn_natcheck_start(void);
void orvaconn_natcheck_stop(void);
// The NAT check has a result that connects may use.
bool orvaconn_nat_valid(void);
// The result is out of date (another outside IP was seen): the check runs again.
void orvaconn_nat_invalidate(void);
// The last result (type -1 and zero addresses before the first).
orva_natinfo orvaconn_nat_info(void);
// Waits until the result is valid; false when it was not within timeout_ms.
bool orvaconn_nat_wait_valid(uint32_t timeout_ms);
// The connection-policy address was set: a NAT check waiting for it goes on.
void orvaconn_natcheck_policy_set(void);
// The NAT server from the connection policy: 0, or -1 after two failed lookups.
int orvaconngetnatsrv(uint32_t *ip, uint16_t *port);
// Reports the NAT result to the NAT server: 0 uploaded, -1 failed.
int orvaconnputnatinfo(uint32_t ip, uint16_t port);

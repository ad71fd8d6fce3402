// Connect v1: the platform lookup, the P2P negotiation and the race of every road, the
// winner rules and the confirmation; and the helpers the v2 connect shares with it.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>

#include "conn/platmsg.h"
#include "conn/remote.h"
#include "conn/roads.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "runtime/log.h"
#include "runtime/platform.h"
#include "runtime/sockets.h"

namespace {

using Clock = std::chrono::steady_clock;
// One poll step. Deadlines are a whole number of these steps. For example, a budget of 3,000,000
// µs gives (3,000,000 + 200,000) / 200,000 = 16 steps, so a 3.2 s deadline in
// orvaconn_p2p_negotiate.
constexpr auto kStep = std::chrono::milliseconds(200);
// With three sends, the P2pInit goes out at about 0, 50 and 100 ms after the negotiation starts,
// because the receive wait is cut off at the next send time.
constexpr auto kInitGap = std::chrono::milliseconds(50);
constexpr int kInitSends = 3;

// Copies at most size - 1 characters and always writes the terminator, so size must be at least 1.
// A null src yields an empty string.
void copy_text(char *dst, size_t size, const char *src) {
  size_t n = src ? strnlen(src, size - 1) : 0;
  if (n) std::memcpy(dst, src, n);
  dst[n] = 0;
}

// A road worker that wakes the connecting thread once its road has ended.
template <void *(*Fn)(void *)>
void *waking(void *arg) {
  // The road's own return value is dropped. The wake after it lets a winner wait re-check its
  // condition at once, instead of at its deadline.
  Fn(arg);
  orvaconn_wake(static_cast<orvaconn *>(arg));
  return nullptr;
}

// A text that converts to 0 is not added, so an empty or unreadable address never becomes a known
// IP.
void add_known(orvaconn *conn, const char *ip_text) {
  uint32_t ip = orva_ip_from_text(ip_text);
  if (ip) orvaconn_add_known_ip(conn, ip);
}

}  // namespace

void orvaconn_wake(orvaconn *conn) {
  if (!conn) return;
  { std::lock_guard<std::mutex> l(conn->wake_mu); }
  // The empty lock section above means a waiter that checked its condition under wake_mu is
  // already waiting once the mutex is free. This notify therefore cannot fall between its check
  // and its wait.
  conn->wake_cv.notify_all();
}

bool orvaconn_start_road(orvaconn *conn, Road which) {
  if (!conn) return false;
  pthread_t *th;
  bool *has;
  platform_thread_fn fn;
  switch (which) {
    case Road::Relay: th = &conn->th_relay, has = &conn->has_relay, fn = waking<conn_relay>; break;
    case Road::Upnp: th = &conn->th_upnp, has = &conn->has_upnp, fn = waking<conn_upnp>; break;
    case Road::Local: th = &conn->th_local, has = &conn->has_local, fn = waking<conn_local>; break;
    case Road::TcpListen: th = &conn->th_tcplisten, has = &conn->has_tcplisten, fn = waking<conn_tcp_listen>; break;
    case Road::P2p: th = &conn->th_p2p, has = &conn->has_p2p, fn = waking<conn_natp2p>; break;
    default: return false;
  }
  // Each road starts at most once per record. A second request returns false, the same as a failed
  // start.
  if (*has) return false;
  *th = platform_thread_create(fn, conn);
  // A zero handle counts as failure, and the has_ flag stays false.
  if (!*th) {
    dbg("orvaconn_start_road pthread_create %c failed\n", static_cast<char>(which));
    return false;
  }
  *has = true;
  return true;
}

int orvaconn_recv_datagram(int fd, orva_rpc_msgbuf *in, uint32_t *from_ip, uint16_t *from_port) {
  sockaddr_in from{};
  socklen_t fl = sizeof from;
  ssize_t n;
  do {
    // MSG_TRUNC makes recvfrom report the datagram's full length even when it exceeds the buffer,
    // so the size check below can reject truncated messages.
    n = ::recvfrom(fd, in->buf, sizeof in->buf, MSG_DONTWAIT | MSG_TRUNC, reinterpret_cast<sockaddr *>(&from), &fl);
  } while (n < 0 && errno == EINTR);
  // Nothing queued counts as 0, the same as a rejected message. Only other socket errors give -1.
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    dbg("orvaconn_recv_datagram recvfrom failed[%s]\n", strerror(errno));
    return -1;
  }
  *from_ip = ntohl(from.sin_addr.s_addr);
  *from_port = ntohs(from.sin_port);
  // A message is longer than its length word, fits the buffer and says its own size.
  if (n <= ORVA_LENWORD_SIZE || static_cast<size_t>(n) > sizeof in->buf ||
      orva_lenword_len(orva_lenword_get(in->buf)) != static_cast<uint32_t>(n))
    return 0;
  // in->len is set only for an accepted message. On a 0 return the sender fields may already be
  // filled, but len is untouched.
  in->len = static_cast<uint64_t>(n);
  return static_cast<int>(n);
}

// A negotiation that never finished (p2p_nego_over still 0) counts as a failed side as well. So
// when the negotiation was not waited for, relay becomes eligible right away.
bool orvaconn_p2p_side_failed(const orvaconn *c) {
  return !c->p2p_nego_over.load() || (c->p2p_failed.load() && c->upnp_failed.load() && c->local_failed.load());
}

// The checks run in preference order. For example, with relay and P2P both ready but the
// TCP-outside listener still running and the side not failed, neither is taken, and the result is
// Wait unless LAN or TCP-outside is ready.
OrvaPick orvaconn_v1_pick(const orvaconn *c, bool relay_started) {
  const bool side_failed = orvaconn_p2p_side_failed(c);
  if (c->cand_upnp.ready.load()) return OrvaPick::Upnp;
  if (c->cand_p2p.ready.load() && c->tcplisten_ended.load()) return OrvaPick::P2p;
  if (c->cand_relay.ready.load() && side_failed) return OrvaPick::Relay;
  if (c->cand_local.ready.load()) return OrvaPick::Local;
  if (c->cand_tcpout.ready.load()) return OrvaPick::TcpOutside;
  if (!relay_started && side_failed) return OrvaPick::RelayHere;
  if (c->relay_failed.load() && side_failed) return OrvaPick::GiveUp;
  return OrvaPick::Wait;
}

// A road counts as still under way when it was started, is not ready and has not failed. P2P also
// needs the listener to have ended, mirroring the pick. For example, a Local pick while the UPnP
// worker still runs gives true, so the connect waits up to prefer_wait.
bool orvaconn_v1_better_pending(const orvaconn *c, OrvaPick pick) {
  auto running = [](bool started, const orvausrconn &cand, const std::atomic<uint8_t> &failed) {
    return started && !cand.ready.load() && !failed.load();
  };
  const bool upnp = running(c->has_upnp, c->cand_upnp, c->upnp_failed);
  const bool p2p = running(c->has_p2p, c->cand_p2p, c->p2p_failed) && c->tcplisten_ended.load();
  const bool local = running(c->has_local, c->cand_local, c->local_failed);
  switch (pick) {
    case OrvaPick::P2p: return upnp;
    case OrvaPick::Relay:
    case OrvaPick::Local: return upnp || p2p;
    case OrvaPick::TcpOutside: return upnp || p2p || local;
    default: return false;
  }
}

namespace {

// One P2P negotiation: what its steps share.
struct P2pNego {
  // The name the log lines carry.
  const char *fn = "orvaeucconninitbyp2p";
  orvaconn *conn;
  bool race;
  uint16_t srv_port;
  // -1 until p2p_nego_open creates the punch socket.
  int fd = -1;
  orva_rpc_msgbuf msg{};  // the P2pInit request
  int sends = 0;
  Clock::time_point next_send{};
  P2pNegoResult res;

  P2pNego(orvaconn *c, P2pNegoMode mode)
      : conn(c), race(mode == P2pNegoMode::Race), srv_port(static_cast<uint16_t>(c->p2p_srv_port)) {}
  // Clearing conn->punch_sock keeps the record from pointing at a closed descriptor.
  void close_punch() {
    orvaclosesock(fd);
    conn->punch_sock = -1;
  }
};

// Opens the punch socket (its port is the one the request names and the listener takes),
// encodes the P2pInit and starts the TCP-outside listener. False ends the negotiation.
bool p2p_nego_open(P2pNego &n) {
  orvaconn *conn = n.conn;
  // srv_port holds only the low 16 bits of p2p_srv_port. The check on the 32-bit value catches
  // ports that would truncate into a valid-looking one, for example 65616 into 80.
  if (conn->p2p_srv_ip == 0 || n.srv_port == 0 || conn->p2p_srv_port > 65535) {
    dbg("%s no P2P server\n", n.fn);
    return false;
  }
  // A fresh id for each negotiation. An answer with any other id is dropped in p2p_nego_receive.
  conn->p2pinit_trans = orva_next_trans_id();
  uint32_t lip = 0;
  uint16_t lport = 0;
  if (!orvagetlocaladdr(&lip, &lport, conn->p2p_srv_ip, n.srv_port)) {
    dbg("%s orvagetlocaladdr failed\n", n.fn);
    return false;
  }
  // Port 0 lets the system choose. getsockname then reads back the chosen port, which replaces
  // what orvagetlocaladdr reported.
  n.fd = orvacreateudpsock(lip, 0);
  if (n.fd < 0) return false;
  sockaddr_in sa{};
  socklen_t sl = sizeof sa;
  if (::getsockname(n.fd, reinterpret_cast<sockaddr *>(&sa), &sl) != 0) {
    orvaclosesock(n.fd);
    return false;
  }
  lport = ntohs(sa.sin_port);
  conn->local_ip = lip;
  conn->local_port = lport;
  conn->punch_sock = n.fd;
  conn->punch_owner.store(0);

  const orva_natinfo nat = orvaconn_nat_info();
  char lipt[16], oipt[16];
  orva_ip_to_text(lip, lipt);
  orva_ip_to_text(nat.outside_ip, oipt);
  orva_rpc_bodybuf body;
  std::memset(&body, 0, sizeof body);
  if (!P2pInit_RpcRequest_encode(&body, ORVA_AUTH_USER, "", "", conn->user_name, conn->user_pass, conn->device_id, lipt,
                                 lport, 1, 0, "", static_cast<uint32_t>(nat.nat_type), oipt) ||
      !orva_rpc_RpcHeader_encode(&n.msg, ORVA_RPC_VERSION, "P2pInit", ORVA_RPC_REQUEST, 0, "", &body,
                                 conn->p2pinit_trans, orvaconn_encrypt_flag())) {
    dbg("%s P2pInit encode failed\n", n.fn);
    n.close_punch();
    return false;
  }
  // Only this failure sets start_failed. Earlier failures return with waited still false.
  if (!orvaconn_start_road(conn, Road::TcpListen)) {
    dbg("%s the TCP-outside listener did not start\n", n.fn);
    n.res.start_failed = true;
    n.close_punch();
    return false;
  }
  return true;
}

// The send step: the P2pInit when the next of its three sends is due. False on a socket
// error.
bool p2p_nego_send(P2pNego &n, Clock::time_point now) {
  // Returns true without sending while all three sends are done or the next is not yet due.
  if (n.sends >= kInitSends || now < n.next_send) return true;
  if (orvasendudpmsg(n.fd, n.msg.buf, static_cast<int>(n.msg.len), n.conn->p2p_srv_ip, n.srv_port) != 0) {
    dbg("%s orvasendudpmsg P2pInit failed\n", n.fn);
    return false;
  }
  ++n.sends;
  n.next_send = now + kInitGap;
  return true;
}

// The server's answer names the device's other addresses: UPnP and LAN workers (race
// only).
void p2p_nego_on_init(P2pNego &n) {
  orvaconn *conn = n.conn;
  n.res.got_init = true;
  add_known(conn, conn->p2pinit.local_ip);
  add_known(conn, conn->p2pinit.upnp_ipaddr);
  // Direct mode only records the addresses and starts no workers.
  if (!n.race) return;
  if (!orvaconn_start_road(conn, Road::Upnp)) n.res.start_failed = true;
  // The LAN road needs a device version above 0.0.5. Otherwise local_failed is set and the
  // connecting thread is woken, so the pick can count that road as failed without waiting.
  if (orva_version_compare(conn->p2pinit.device_ver, "0.0.5") > 0) {
    if (!orvaconn_start_road(conn, Road::Local)) n.res.start_failed = true;
  } else {
    dbg("%s device ver len than 0.0.5 or not in subnet so local fail\n", n.fn);
    conn->local_failed.store(1);
    orvaconn_wake(conn);
  }
}

// The device's P2pInfo (what decodes of it; a failure is passed over): its addresses,
// then the P2P worker, which owns the punch socket from here on.
void p2p_nego_on_info(P2pNego &n, const orva_rpc_RpcHeader &h) {
  orvaconn *conn = n.conn;
  n.res.got_info = true;
  // Zeroed first, so a body that fails to decode leaves empty fields rather than an older P2pInfo.
  std::memset(&conn->p2pinfo, 0, sizeof conn->p2pinfo);
  orva_rpc_bodybuf b;
  if (orva_rpc_body_open(&h, &b) == ORVA_BODY_OK) P2pInfo_RpcRequest_decode(&conn->p2pinfo, &b);
  // With an invalid NAT check no P2P worker starts. punch_owner stays 0, so the socket is closed
  // when the negotiation ends.
  if (!orvaconn_nat_valid()) {
    dbg("%s orvaconnnatcheck invalid\n", n.fn);
    conn->p2p_failed.store(1);
  } else {
    add_known(conn, conn->p2pinfo.p2p_info.p2p_ipaddr);
    add_known(conn, conn->p2pinfo.p2p_info.local_ip);
    conn->punch_owner.store(1);  // before the worker runs: it reads the socket from now on
    if (!orvaconn_start_road(conn, Road::P2p)) {
      // Ownership returns to the connecting thread, which then closes the socket at the end of the
      // negotiation.
      conn->punch_owner.store(0);
      n.res.start_failed = true;
    }
  }
  orvaconn_wake(conn);
}

// The receive step: waits until `until` (at most 200 ms) for one datagram and takes it if
// it is the server's: its own P2pInfo request, or its answer to our P2pInit (which carries
// the P2pInit's transaction id). False on a socket error.
bool p2p_nego_receive(P2pNego &n, Clock::time_point now, Clock::time_point until) {
  orvaconn *conn = n.conn;
  // Adding 1 ms rounds up, so a remainder under one millisecond (for example 0.4 ms) polls for 1
  // ms instead of 0 and does not spin.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
  pollfd p{n.fd, POLLIN, 0};
  int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(ms, 200)));
  if (r < 0) {
    // An interrupted poll counts as an empty wait.
    if (errno == EINTR) return true;
    dbg("%s poll failed\n", n.fn);
    return false;
  }
  if (r == 0) return true;
  orva_rpc_msgbuf in;
  uint32_t from_ip = 0;
  uint16_t from_port = 0;
  int len = orvaconn_recv_datagram(n.fd, &in, &from_ip, &from_port);
  // 0 (nothing, or a rejected datagram) keeps the loop going. -1 ends the negotiation as broken.
  if (len <= 0) return len == 0;
  orva_rpc_RpcHeader h;
  if (!orva_rpc_RpcHeader_decode(&h, &in)) return true;
  // Only the P2P server speaks here.
  if (from_ip != conn->p2p_srv_ip || from_port != n.srv_port) {
    char ft[16];
    orva_ip_to_text(from_ip, ft);
    dbg("%s ignores %s from %s:%u\n", n.fn, h.method, ft, static_cast<unsigned>(from_port));
    return true;
  }
  // A refusal is only logged. The loop keeps waiting, and sending while sends remain, until the
  // deadline.
  if (h.has_code && h.code != 0) {
    dbg("%s %s refused code[%u] msg[%s]\n", n.fn, h.method, h.code, h.code_msg);
    return true;
  }
  // Each message is taken once. Repeats after the first fall through to return true.
  if (!n.res.got_info && std::strcmp(h.method, "P2pInfo") == 0 && h.rpc_type == ORVA_RPC_REQUEST) {
    p2p_nego_on_info(n, h);
  } else if (!n.res.got_init && std::strcmp(h.method, "P2pInit") == 0 && h.rpc_type == ORVA_RPC_RESPONSE) {
    if (h.trans_id != conn->p2pinit_trans) {
      dbg("%s P2pInit answer with trans_id[%u] not ours, ignored\n", n.fn, h.trans_id);
      return true;
    }
    std::memset(&conn->p2pinit, 0, sizeof conn->p2pinit);
    orva_rpc_bodybuf b;
    // On a failed decode got_init stays false, so a later copy of the answer can still be taken.
    if (orva_rpc_body_open(&h, &b) != ORVA_BODY_OK || !P2pInit_RpcResponse_decode(&conn->p2pinit, &b)) {
      dbg("%s P2pInit answer does not decode\n", n.fn);
      return true;
    }
    // This flag is also what the wait in orvaconn_p2p_negotiate watches when the P2P worker,
    // rather than this thread, receives the answer.
    conn->p2pinit_received.store(1);
    p2p_nego_on_init(n);
  }
  return true;
}

}  // namespace

// log name: orvaeucconninitbyp2p
P2pNegoResult orvaconn_p2p_negotiate(orvaconn *conn, P2pNegoMode mode) {
  P2pNego n(conn, mode);
  // A failed open leaves waited false. The caller then sets no negotiation flags.
  if (!p2p_nego_open(n)) return n.res;
  n.res.waited = true;
  bool broken = false;
  const uint32_t polls = (orvaconn_time_budget() + 200000) / 200000;
  const auto deadline = Clock::now() + polls * kStep;
  // The first send is due at once.
  n.next_send = Clock::now();
  while (!orvaconn_stopping() && !broken && !n.res.start_failed) {
    // Once the P2P worker owns the socket, this thread no longer reads it. It waits for the answer
    // to arrive through the worker, for the worker to give the socket up (owner 2), or for the
    // deadline.
    if (conn->punch_owner.load() != 0) {
      // The P2P worker reads the socket now; a late answer reaches the record through it.
      orvaconn_wait_until(conn, deadline,
                          [&] { return conn->p2pinit_received.load() || conn->punch_owner.load() == 2; });
      // An answer the worker received is handled here, so the UPnP and LAN workers start from this
      // thread.
      if (conn->p2pinit_received.load() && !n.res.got_init) p2p_nego_on_init(n);
      break;
    }
    const auto now = Clock::now();
    if (!p2p_nego_send(n, now)) {
      broken = true;
      break;
    }
    if (now >= deadline) break;
    // While sends remain, the receive wait ends at the next send time so the resend stays on
    // schedule.
    const auto until = n.sends < kInitSends ? std::min(deadline, n.next_send) : deadline;
    if (!p2p_nego_receive(n, now, until)) {
      broken = true;
      break;
    }
    if (n.res.got_info && n.res.got_init) break;
  }
  // Nobody punches from the socket: it is not needed any more.
  if (conn->punch_owner.load() == 0) n.close_punch();
  // A socket error clears waited, so the caller treats it like a negotiation that never ran.
  if (broken) n.res.waited = false;
  return n.res;
}

orvaconn *orvaconnconect(const char *device_id, const char *user_name, const char *user_pass) {
  orvaconn *conn = orvaconn_begin("orvaconnconect", device_id, user_name, user_pass);
  // A parameter error is returned as it is, and NULL without memory.
  if (!conn || conn->err_code.load() != 0) return conn;
  const uint32_t budget = orvaconn_time_budget();

  // Where the device's P2P and relay servers are.
  c2sGetServ_RpcResponse rsp;
  const uint32_t kinds[] = {ORVA_SRV_P2P, ORVA_SRV_RELAY};
  bool found = false;
  // Two tries. After each failure the policy moves to its next port, and the next try reads the
  // port again.
  for (int t = 0; t < 2 && !orvaconn_stopping(); ++t) {
    const uint16_t port = orvaconn_connpolicy_port();
    if (orvagetsrv_once(orvaconn_connpolicy_ip(), port, budget, orvaconn_encrypt_flag(), &rsp, ORVA_AUTH_USER,
                        conn->device_id, "", conn->user_name, conn->user_pass, 2, kinds)) {
      found = true;
      break;
    }
    const uint16_t next = orvaconn_connpolicy_next_port();
    dbg("orvaconnconect orvagetsrv [%u] port failed try next port[%u]\n", static_cast<unsigned>(port),
        static_cast<unsigned>(next));
  }
  if (!found) {
    conn->err_code.store(ORVA_CONN_ERR_LOOKUP);
    return conn;
  }
  conn->device_ver[0] = 0;
  // When a server type repeats, its last entry wins.
  for (pb_size_t i = 0; i < rsp.srvs_count; ++i) {
    const SrvInfo &e = rsp.srvs[i];
    if (e.srv_type == ORVA_SRV_RELAY) {
      conn->relay_ip = orva_ip_from_text(e.srv_ip);
      conn->relay_port = e.srv_port;
    } else if (e.srv_type == ORVA_SRV_P2P) {
      conn->p2p_srv_ip = orva_ip_from_text(e.srv_ip);
      conn->p2p_srv_port = e.srv_port;
      copy_text(conn->device_ver, sizeof conn->device_ver, e.has_other_arg ? e.other_arg : "");
    }
  }

  bool relay_started = false;
  // The relay worker starts only for device version 0.0.3 or later. Otherwise relay_started stays
  // false, and the pick may choose RelayHere once the P2P side has failed.
  if (orva_version_compare(conn->device_ver, "0.0.3") >= 0) relay_started = orvaconn_start_road(conn, Road::Relay);

  const P2pNegoResult nego = orvaconn_p2p_negotiate(conn, P2pNegoMode::Race);
  // Only the init answer means the device never sent P2pInfo, so the punch fails. Only P2pInfo
  // means the device's addresses are unknown, so LAN and UPnP fail. Neither leaves p2p_nego_over
  // at 0, which counts as a failed side.
  if (nego.waited && !nego.start_failed) {
    if (orvaconn_stopping() || (nego.got_info && nego.got_init)) {
      conn->p2p_nego_over.store(1);
    } else if (nego.got_init) {
      conn->p2p_failed.store(1);
      conn->p2p_nego_over.store(1);
    } else if (nego.got_info) {
      conn->local_failed.store(1);
      conn->upnp_failed.store(1);
      conn->p2p_nego_over.store(1);
    }
  }

  // The winner: the first road the preference rules take.
  auto *w = new (std::nothrow) orvausrconn();
  if (!w) {
    conn->err_code.store(ORVA_CONN_ERR_NOMEM);
    return conn;
  }
  // The winner holds no socket until take moves one in.
  w->sock = -1;
  // A nonzero code overrides the record's code. With 0, an error a road already stored is kept,
  // and only an empty code becomes ORVA_CONN_ERR_NO_ROAD.
  auto give_up = [&](int code) {
    delete w;
    if (code) conn->err_code.store(code);
    if (conn->err_code.load() == 0) conn->err_code.store(ORVA_CONN_ERR_NO_ROAD);
    return conn;
  };
  auto take = [&](orvausrconn *cand) {
    orvausrconn_take(w, cand);
    conn->winner = w;
    conn->decided.store(1);
  };
  // For example, a budget of 3,000,000 µs with multiplier 2 gives (6,000,000 + 2,200,000) /
  // 200,000 = 41 steps, an 8.2 s deadline.
  const uint32_t polls = static_cast<uint32_t>(
      (static_cast<uint64_t>(budget) * static_cast<uint32_t>(conn->wait_multiplier) + 2200000) / 200000);
  const auto deadline = Clock::now() + polls * kStep;
  // Roads that answer within one poll step of each other are taken by preference: a road
  // that is ready waits up to one step for a preferred one that is still under way.
  const auto prefer_wait = std::chrono::milliseconds(
      std::max<long>(0, orva::config_get_int(ORVA_CFG_CONN_PREFER_WAIT_MS, ORVA_CFG_CONN_PREFER_WAIT_MS_DEF)));
  // Set the first time a better road is pending and never reset, so the whole loop grants one
  // prefer_wait in total.
  Clock::time_point first_ready{};
  while (!conn->winner) {
    const OrvaPick pick = orvaconn_v1_pick(conn, relay_started);
    if (orvaconn_v1_better_pending(conn, pick)) {
      const auto now = Clock::now();
      if (first_ready == Clock::time_point{}) first_ready = now;
      if (now < first_ready + prefer_wait) {
        // The wait ends early when the pick changes or no better road remains. After prefer_wait
        // the current pick is taken even if a better road is still pending.
        orvaconn_wait_until(conn, std::min(deadline, first_ready + prefer_wait), [&] {
          const OrvaPick p = orvaconn_v1_pick(conn, relay_started);
          return p != pick || !orvaconn_v1_better_pending(conn, p);
        });
        continue;
      }
    }
    switch (pick) {
      case OrvaPick::Upnp: take(&conn->cand_upnp); break;
      case OrvaPick::P2p: take(&conn->cand_p2p); break;
      case OrvaPick::Relay: take(&conn->cand_relay); break;
      case OrvaPick::Local: take(&conn->cand_local); break;
      case OrvaPick::TcpOutside: take(&conn->cand_tcpout); break;
      case OrvaPick::RelayHere: {
        // The relay address is first checked with a plain TCP connect, which is closed again. The
        // relay road then runs on this thread and fills cand_relay.
        int s = orvacreatetcpsock(conn->relay_ip, conn->relay_port, nullptr, nullptr);
        if (s < 0) return give_up(ORVA_CONN_ERR_CONNECT);
        orvaclosesock(s);
        if (orvaeucconnbyrelay(conn) != 0) return give_up(0);
        take(&conn->cand_relay);
        break;
      }
      case OrvaPick::GiveUp:
        dbg("orvaconnconect relay p2p upnp local all faile so not wait for timeout\n");
        return give_up(0);
      // Nothing is ready: the wait below decides.
      case OrvaPick::Wait: break;
    }
    if (conn->winner) break;
    if (!orvaconn_wait_until(conn, deadline, [&] { return orvaconn_v1_pick(conn, relay_started) != OrvaPick::Wait; })) {
      if (orvaconn_stopping()) return give_up(0);
      // Time is up: a relay that is ready still serves.
      if (!conn->cand_relay.ready.load()) return give_up(0);
      take(&conn->cand_relay);
    }
  }

  // On a failed handshake the record keeps its winner and the error code the handshake left.
  if (orvaconnhandshake(conn, conn->device_ver, conn->device_id) != 0) {
    dbg("orvaconnconect orvaconnhandshake failed\n");
    return conn;
  }
  conn->err_code.store(0);
  // The taken slot no longer holds the transport, because take moved it, so closing ready slots
  // leaves the winner intact.
  for (orvausrconn *c : {&conn->cand_upnp, &conn->cand_p2p, &conn->cand_relay, &conn->cand_local, &conn->cand_tcpout})
    if (c->ready.load()) orvausrconn_close_candidate(c);
  dbg("\33[32morvaconnconect orvaeucconn success type:%d!!!\33[0m\n", static_cast<int>(conn->winner->conn_type));
  return conn;
}

// The v1 entry point only forwards to orvaconnconect.
orvaconn *lib_orvaeucconn_connect_v1(const char *device_id, const char *user_name, const char *user_pass) {
  return orvaconnconect(device_id, user_name, user_pass);
}

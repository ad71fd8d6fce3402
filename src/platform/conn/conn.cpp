/*
 * Manages a connection record (orvaconn) that holds up to five road threads, five candidate
 * transports and one winner transport. orvaconn_begin allocates and checks the record. Validation
 * failures are reported through err_code rather than a null return. Send, receive, select and the
 * address getters go to the winner and dispatch on its sock type to reliable-UDP or TCP calls.
 * orvausrconn_take moves a candidate's handles into another record and clears the source, so each
 * handle has one owner. Teardown closes the winner, joins every road thread, then closes leftover
 * candidates before freeing the record.
 */
#include "conn/conn.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "runtime/log.h"
#include "runtime/sockets.h"

namespace {

// Copies at most size - 1 bytes and always writes the terminating zero, so an overlong source is
// cut short. A null source gives an empty text. size must be at least 1.
void copy_text(char *dst, size_t size, const char *src) {
  size_t n = src ? strnlen(src, size - 1) : 0;
  if (n) std::memcpy(dst, src, n);
  dst[n] = 0;
}

// Sets sock to -1 and clears the reliable-UDP handles, so a later orvausrconn_close_candidate on
// an unused candidate closes no socket.
void reset_usrconn(orvausrconn *c) {
  std::memset(c->security_key, 0, sizeof c->security_key);
  c->ready.store(0);
  c->conn_type = 0;
  c->sock = -1;
  c->sock_type = 0;
  c->local_ip = c->peer_ip = 0;
  c->local_port = c->peer_port = 0;
  c->rudp.local_ip = c->rudp.peer_ip = 0;
  c->rudp.local_port = c->rudp.peer_port = 0;
  c->rudp.host = nullptr;
  c->rudp.peer = nullptr;
  c->rudp.mutex = nullptr;
  c->rudp.in_use.store(0);
  c->rudp.wake_fd = -1;
  c->close_userdata = 0;
  c->close_cb = nullptr;
}

// Waits for every road worker, the listener included: none may outlive the record.
void join_roads(orvaconn *conn) {
  const struct {
    bool has;
    pthread_t th;
  } workers[] = {{conn->has_relay, conn->th_relay},
                 {conn->has_upnp, conn->th_upnp},
                 {conn->has_p2p, conn->th_p2p},
                 {conn->has_local, conn->th_local},
                 {conn->has_tcplisten, conn->th_tcplisten}};
  // Only roads whose has flag is set are joined, because the thread handle of any other road is
  // not valid.
  for (const auto &w : workers)
    if (w.has) pthread_join(w.th, nullptr);
}

// Roads that completed but were not taken still own their sockets.
void close_candidates(orvaconn *conn) {
  // Run after join_roads, so no road thread can still be touching a candidate while it is closed.
  for (orvausrconn *c : {&conn->cand_upnp, &conn->cand_p2p, &conn->cand_relay, &conn->cand_local, &conn->cand_tcpout})
    orvausrconn_close_candidate(c);
}

bool winner_live(orvaconn *conn, const char *fn) {
  if (!conn) {
    dbg("%s Invalid param\n", fn);
    return false;
  }
  if (!conn->winner) {
    dbg("%s no transport\n", fn);
    return false;
  }
  return true;
}

}  // namespace

orvaconn *orvaconn_new(void) {
  // Value-initialised with (), so fields not set below start at zero.
  auto *conn = new (std::nothrow) orvaconn();
  if (!conn) return nullptr;
  for (orvausrconn *c : {&conn->cand_upnp, &conn->cand_p2p, &conn->cand_relay, &conn->cand_local, &conn->cand_tcpout})
    reset_usrconn(c);
  // -1 marks no punch socket, so lib_orvaeucconn_close skips it.
  conn->punch_sock = -1;
  conn->wait_multiplier = 1;
  return conn;
}

void orvaconn_add_known_ip(orvaconn *conn, uint32_t ip) {
  if (!conn || ip == 0) return;
  // The count is read once, and only the entries below it are compared.
  int n = conn->known_count.load();
  for (int i = 0; i < n; ++i)
    if (conn->known_ips[i] == ip) return;
  // A duplicate or a full table leaves the list unchanged.
  if (n >= static_cast<int>(sizeof conn->known_ips / sizeof conn->known_ips[0])) return;
  conn->known_ips[n] = ip;
  // The count is raised only after the address is stored, so a reader that loads the new count
  // sees the entry.
  conn->known_count.store(n + 1);
}

bool orvaconn_is_known_ip(orvaconn *conn, uint32_t ip) {
  if (!conn || ip == 0) return false;
  int n = conn->known_count.load();
  for (int i = 0; i < n; ++i)
    if (conn->known_ips[i] == ip) return true;
  return false;
}

void orvausrconn_close_candidate(orvausrconn *c) {
  // A reliable-UDP candidate is torn down through its host, and any other candidate closes a
  // non-negative socket. Either way sock and ready end cleared, so a second call does nothing.
  if (c->sock_type == ORVA_SOCK_RUDP) {
    orvarudp_disconnect(&c->rudp);
  } else if (c->sock >= 0) {
    orvaclosesock(c->sock);
  }
  c->sock = -1;
  c->ready.store(0);
}

orvaconn *orvaconn_begin(const char *fn, const char *device_id, const char *user_name, const char *user_pass) {
  orvaconn *conn = orvaconn_new();
  if (!conn) return nullptr;
  // strnlen is bounded at one past the maximum, so an overlong id is detected without scanning all
  // of it.
  if (!device_id || !*device_id || strnlen(device_id, ORVA_DEVICE_ID_MAX + 1) > ORVA_DEVICE_ID_MAX || !user_name ||
      !user_pass) {
    dbg("%s Invalid param\n", fn);
    conn->err_code.store(ORVA_CONN_ERR_PARAM);
    // The record is still returned on bad input, and the caller reads the reason with
    // lib_orvaeucconn_get_err_code. A null return means only that allocation failed.
    return conn;
  }
  copy_text(conn->device_id, sizeof conn->device_id, device_id);
  copy_text(conn->user_name, sizeof conn->user_name, user_name);
  copy_text(conn->user_pass, sizeof conn->user_pass, user_pass);
  return conn;
}

void orvausrconn_take(orvausrconn *dst, orvausrconn *src) {
  std::memcpy(dst->security_key, src->security_key, sizeof dst->security_key);
  dst->conn_type = src->conn_type;
  dst->sock = src->sock;
  dst->sock_type = src->sock_type;
  dst->local_ip = src->local_ip;
  dst->local_port = src->local_port;
  dst->peer_ip = src->peer_ip;
  dst->peer_port = src->peer_port;
  dst->rudp.local_ip = src->rudp.local_ip;
  dst->rudp.local_port = src->rudp.local_port;
  dst->rudp.peer_ip = src->rudp.peer_ip;
  dst->rudp.peer_port = src->rudp.peer_port;
  dst->rudp.host = src->rudp.host;
  dst->rudp.peer = src->rudp.peer;
  dst->rudp.mutex = src->rudp.mutex;
  dst->rudp.in_use.store(src->rudp.in_use.load());
  dst->rudp.queued = src->rudp.queued;
  dst->rudp.wake_fd = src->rudp.wake_fd;
  // The waiting count starts at zero in the destination rather than being copied.
  dst->rudp.waiting.store(0);
  dst->rudp.interrupted.store(src->rudp.interrupted.load());
  dst->close_userdata = src->close_userdata;
  dst->close_cb = src->close_cb;
  dst->ready.store(src->ready.load());
  // The source keeps nothing it could close.
  src->sock = -1;
  src->rudp.host = nullptr;
  src->rudp.peer = nullptr;
  src->rudp.mutex = nullptr;
  src->rudp.in_use.store(0);
  src->rudp.wake_fd = -1;
  src->ready.store(0);
}

// Returns whether the transport has something to serve within *budget_us microseconds.
int orvausrconn_select(orvausrconn *c, uint32_t *budget_us) {
  if (!c || !budget_us) return -1;
  // A reliable-UDP transport is ready when its host needs a service (which a receive does):
  // a datagram, a send queued, or one of ENet's retransmit or ping deadlines.
  if (c->sock_type == ORVA_SOCK_RUDP) {
    // The budget is passed in milliseconds, so 250000 µs becomes 250 ms, and anything under 1000
    // µs becomes 0.
    const int r = orvarudp_wait(&c->rudp, *budget_us / 1000u);
    // A timeout (0) means the whole budget was spent.
    if (r == 0) *budget_us = 0;
    return r;
  }
  if (c->sock < 0) return -1;
  return orvaselect(c->sock, budget_us);
}

int orvausrconn_send(orvausrconn *c, const void *buf, int len) {
  if (!c || !buf || len <= 0) return -1;
  if (c->sock_type == ORVA_SOCK_RUDP) return orvarudp_send(&c->rudp, buf, len);
  if (c->sock_type == ORVA_SOCK_TCP) return orvasendtcpmsg(c->sock, buf, len);
  return -1;
}

// log name: orvarecvtcpmsg
int orvausrconn_recv(orvausrconn *c, void *buf, int size) {
  if (!c || !buf || size <= 0) return -2;
  if (c->sock_type == ORVA_SOCK_RUDP) return orvarudp_recv(&c->rudp, buf, size);
  if (c->sock_type != ORVA_SOCK_TCP) return -2;
  if (c->sock < 0) {
    dbg("orvarecvtcpmsg fd[%d] is invalid\n", c->sock);
    return -1;
  }
  // At most seven recv calls are made, with up to six 100 ms waits between them, about 600 ms
  // before giving up on a transient condition.
  for (int attempt = 0;; ++attempt) {
    ssize_t n = ::recv(c->sock, buf, static_cast<size_t>(size), 0);
    if (n > 0) return static_cast<int>(n);
    const int e = errno;
    // Tried again: a failure that is an interruption or (on this non-blocking socket)
    // nothing to read yet, and an end of stream while the error indicator holds an
    // interruption or a connect in progress.
    const bool transient = e == EINTR || e == EINPROGRESS || (n < 0 && (e == EAGAIN || e == EWOULDBLOCK));
    if (!transient) {
      dbg(n == 0 ? "recv(peer1)[%s]\n" : "recv(peer3)[%s]\n", strerror(e));
      return -1;
    }
    if (attempt >= 6) {
      dbg(n == 0 ? "recv(peer4)[%s]\n" : "recv(peer2)[%s]\n", strerror(e));
      return -1;
    }
    // Nothing to take yet: wait up to 100 ms for the socket rather than a fixed nap.
    pollfd p{c->sock, POLLIN, 0};
    ::poll(&p, 1, 100);
  }
}

void orvausrconn_close(orvausrconn *c) {
  if (!c) return;
  if (c->sock_type == ORVA_SOCK_RUDP) {
    orvarudp_disconnect(&c->rudp);
  } else if (c->sock_type == ORVA_SOCK_TCP && c->sock >= 0) {
    orvaclosesock(c->sock);
  }
  c->sock = -1;
  // The close callback runs only when both the callback and its userdata are set.
  if (c->close_cb && c->close_userdata) c->close_cb(c->close_userdata);
  // c must have come from new; after this call the caller's pointer is no longer valid.
  delete c;
}

int lib_orvaeucconn_send(orvaconn *conn, const void *buf, int len) {
  if (!winner_live(conn, "lib_orvaeucconn_send")) return -1;
  return orvausrconn_send(conn->winner, buf, len);
}

int lib_orvaeucconn_recv(orvaconn *conn, void *buf, int size) {
  if (!winner_live(conn, "lib_orvaeucconn_recv")) return -1;
  return orvausrconn_recv(conn->winner, buf, size);
}

int lib_orvaeucconn_select(orvaconn *conn, uint32_t *budget_us) {
  if (!winner_live(conn, "lib_orvaeucconn_select")) return -1;
  return orvausrconn_select(conn->winner, budget_us);
}

void lib_orvaeucconn_close(orvaconn *conn) {
  if (!conn) {
    dbg("lib_orvaeucconn_close Invalid param\n");
    return;
  }
  // The winner is closed first, then the road threads are joined, before the candidates and the
  // record are freed.
  if (conn->winner) orvausrconn_close(conn->winner);
  conn->winner = nullptr;
  join_roads(conn);
  close_candidates(conn);
  if (conn->punch_sock >= 0) orvaclosesock(conn->punch_sock);
  delete conn;
}

void lib_orvaeucconn_release(orvaconn *conn) {
  if (!conn) return;
  join_roads(conn);
  close_candidates(conn);
  // The winner's record is freed without closing its transport or calling its close callback, and
  // punch_sock is not touched here.
  delete conn->winner;
  delete conn;
}

int lib_orvaeucconn_get_sock_type(orvaconn *conn) {
  if (!winner_live(conn, "lib_orvaeucconn_get_sock_type")) return -1;
  return static_cast<int>(conn->winner->sock_type);
}

int lib_orvaeucconn_get_conn_type(orvaconn *conn) {
  if (!winner_live(conn, "lib_orvaeucconn_get_conn_type")) return -1;
  return static_cast<int>(conn->winner->conn_type);
}

orvausrconn *lib_orvaeucconn_get_conn_identifer(orvaconn *conn) {
  if (!winner_live(conn, "lib_orvaeucconn_get_conn_identifer")) return nullptr;
  return conn->winner;
}

int lib_orvaeucconn_get_sock_name(orvaconn *conn, orva_sockaddr *out) {
  if (!out || !winner_live(conn, "lib_orvaeucconn_get_sock_name")) return -1;
  out->ip = conn->winner->local_ip;
  out->port = conn->winner->local_port;
  return 0;
}

int lib_orvaeucconn_get_peer_name(orvaconn *conn, orva_sockaddr *out) {
  if (!out || !winner_live(conn, "lib_orvaeucconn_get_peer_name")) return -1;
  out->ip = conn->winner->peer_ip;
  out->port = conn->winner->peer_port;
  return 0;
}

int lib_orvaeucconn_get_err_code(orvaconn *conn) {
  if (!conn) {
    dbg("lib_orvaeucconn_get_err_code Invalid param\n");
    return -1;
  }
  // Also works when there is no winner, so failures from orvaconn_begin can be read.
  return conn->err_code.load();
}

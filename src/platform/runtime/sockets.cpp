// Socket helpers: IPv4, non-blocking descriptors, poll()-based waits with microsecond
// budgets, framed TCP/UDP messages led by the big-endian length word.
#include "runtime/sockets.h"

#include "runtime/log.h"
#include "runtime/platform.h"
#include "runtime/sys_util.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

namespace orva {
namespace sys {

// The GNU strerror_r returns the text, which may be a static string and not buf. buf is per
// thread, so the pointer stays valid until the same thread calls again.
const char *errtext(int err) {
  static thread_local char buf[128];
  return strerror_r(err, buf, sizeof buf);
}

// Steady clock: differences of these values are not disturbed by changes to the wall clock.
uint64_t now_us() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// Returns 1 when fd has one of events, 0 when the budget ran out, 2 when wake_fd became readable,
// or -1 with errno set; ECANCELED means the thread's bound Stop was requested. A null budget_us
// waits without end. On 1, *budget_us is lowered by the time used; on 0 and 2 it is left as it
// was.
int wait_fd2(int fd, short events, int wake_fd, uint32_t *budget_us, short *revents) {
  Stop *stop = bound_stop();
  // A stop that is already requested fails at once, before any poll.
  if (stop && stop->requested()) {
    errno = ECANCELED;
    return -1;
  }
  // The descriptor is always at index 0, then the wake and stop descriptors when present. wake_at
  // and stop_at equal n when their entry is absent, so the index checks below skip them.
  pollfd p[3];
  nfds_t n = 0;
  p[n++] = {fd, events, 0};
  const nfds_t wake_at = n;
  if (wake_fd >= 0) p[n++] = {wake_fd, POLLIN, 0};
  const nfds_t stop_at = n;
  if (stop && stop->wake_fd() >= 0) p[n++] = {stop->wake_fd(), POLLIN, 0};
  const uint64_t start = now_us();
  const uint64_t budget = budget_us ? *budget_us : 0;
  for (;;) {
    // The time left is recomputed on every pass, so a restart after EINTR does not restart the
    // whole budget. For example, with a budget of 250000 µs and 100000 µs spent, ppoll gets 0 s
    // and 150000000 ns.
    uint64_t spent = now_us() - start;
    timespec ts{};
    timespec *tsp = nullptr;
    if (budget_us) {
      uint64_t left = spent >= budget ? 0 : budget - spent;
      ts.tv_sec = static_cast<time_t>(left / 1000000u);
      ts.tv_nsec = static_cast<long>((left % 1000000u) * 1000u);
      tsp = &ts;
    }
    // With a null signal mask, ppoll behaves like poll with a timespec timeout.
    int r = ::ppoll(p, n, tsp, nullptr);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    // A stop wins over anything else reported in the same pass.
    if (stop_at < n && (p[stop_at].revents & POLLIN)) {
      errno = ECANCELED;
      return -1;
    }
    if (r == 0) return 0;
    // A wake-up wins over readiness of fd reported in the same pass.
    if (wake_at < n && wake_fd >= 0 && (p[wake_at].revents & POLLIN)) return 2;
    // POLLNVAL means fd is not an open descriptor; it is reported as EBADF, not as readiness.
    if (p[0].revents & POLLNVAL) {
      errno = EBADF;
      return -1;
    }
    if (revents) *revents = p[0].revents;
    if (budget_us) {
      uint64_t used = now_us() - start;
      *budget_us = used >= budget ? 0 : static_cast<uint32_t>(budget - used);
    }
    return 1;
  }
}

// The same wait without a wake descriptor, so it returns only 1, 0 or -1.
int wait_fd(int fd, short events, uint32_t *budget_us, short *revents) {
  return wait_fd2(fd, events, -1, budget_us, revents);
}

namespace {
// A test-only record for each thread; null unless that thread called trace_sockets.
thread_local SocketTrace *t_trace = nullptr;
}  // namespace

// Traces only the calling thread's socket calls; passing null stops tracing.
void trace_sockets(SocketTrace *trace) { t_trace = trace; }
SocketTrace *socket_trace() { return t_trace; }

// Waits at most bound_us for events and returns the microseconds that really passed, capped at
// bound_us. For example, with a bound of 100000, data arriving after 30000 µs ends the pause and
// 30000 is returned.
uint32_t pause_on(int fd, short events, uint32_t bound_us) {
  if (t_trace) t_trace->pauses.push_back(bound_us);
  const uint64_t start = now_us();
  uint32_t left = bound_us;
  wait_fd(fd, events, &left);  // whatever it found, the next step looks for itself
  const uint64_t took = now_us() - start;
  return took < bound_us ? static_cast<uint32_t>(took) : bound_us;
}

}  // namespace sys
}  // namespace orva

using orva::sys::errtext;

namespace {

using LogFn = void (*)(const char *, ...);

// Takes the address and port in host order and stores them in network order.
sockaddr_in make_addr(uint32_t ip, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(ip);
  a.sin_port = htons(port);
  return a;
}

// Where a function binds or chooses an interface, 0 and 127.0.0.1 mean any.
uint32_t any_if_local(uint32_t ip) { return (ip == 0 || ip == INADDR_LOOPBACK) ? INADDR_ANY : ip; }

bool set_nonblock(int fd) { return platform_set_nonblock(fd, 1) == 0; }

// Closes a socket a set-up step gave up on; -1.
int give_up(int fd) {
  // Goes through orvaclosesock, so a failing close is logged under that name.
  orvaclosesock(fd);
  return -1;
}

// Whether a line written through log is read by anybody: building its texts is skipped
// otherwise.
bool logging(LogFn log) { return log == &(dbg) ? dbg_wanted() != 0 : log != &(platform_log); }

// Whether the calling thread's test trace makes this send or read fail with EINTR (sets
// errno then).
bool interrupted() {
  // Each call uses up one unit of the trace's eintr count. With eintr set to 2, the next two sends
  // or reads on this thread fail with EINTR.
  orva::sys::SocketTrace *t = orva::sys::socket_trace();
  if (!t || t->eintr <= 0) return false;
  t->eintr--;
  errno = EINTR;
  return true;
}

// A wait the way select reports it: the descriptor counts as ready for writing when it is
// writable or has an error or hang-up to report (select puts it in the set then too).
bool in_write_set(short revents) { return (revents & (POLLOUT | POLLERR | POLLHUP)) != 0; }

}  // namespace

namespace orva {
namespace sys {

// log names: orvacreatetcpsock, orvacreatetcpsock_timeout, orva_cloud_conn_util_createtcpsock, orvaselect
// log name: orva_cloud_conn_util_closesock
int tcp_connect(TcpConnectName name, uint32_t peer_ip, uint16_t peer_port, uint32_t *local_ip, uint16_t *local_port,
                uint32_t *budget_us, LogFn log) {
  // The name selects the log prefixes. Together with budget_us it also selects the mode: a budget
  // with the timeout name retries within the budget, any other budget allows one wait, and no
  // budget allows up to four tries of 5 s.
  const bool sock = name == kOrvaCreateTcpSock;
  const bool timeout = name == kOrvaCreateTcpSockTimeout;
  const bool cloud = name == kCloudConnCreateTcpSock;
  // Returns -1 in both cases so that call sites can return it directly. The cloud variant closes
  // the descriptor itself and logs under its own name; the others log through orvaclosesock.
  auto close_fd = [&](int fd) {
    if (!cloud) return give_up(fd);
    if (::close(fd) != 0) log("orva_cloud_conn_util_closesock close(fd)[%s]\n", errtext(errno));
    return -1;
  };
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    log(sock      ? "orvacreatetcpsock socket failed[%s]\n"
        : timeout ? "orvacreatetcpsock_timeout socket failed[%s]\n"
                  : "orva_cloud_conn_util_createtcpsock socket failed[%s]\n",
        errtext(errno));
    return -1;
  }
  // Non-blocking, so connect returns at once with EINPROGRESS and every wait goes through wait_fd
  // within a budget.
  if (!set_nonblock(fd)) {
    log(sock      ? "orvacreatetcpsock fcntl non-blocking[%s]\n"
        : timeout ? "orvacreatetcpsock_timeout fcntl non-blocking[%s]\n"
                  : "orva_cloud_conn_util_createtcpsock fcntl non-blocking[%s]\n",
        errtext(errno));
    return close_fd(fd);
  }
  sockaddr_in peer = make_addr(peer_ip, peer_port);
  // 0 when the call completed (or found the socket connected), else its error code.
  auto start_connect = [&]() -> int {
    // Connects are counted only for the timeout variant and only while the thread is traced.
    if (timeout && t_trace) t_trace->connects++;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&peer), sizeof peer) == 0) return 0;
    // A repeated connect on a socket whose earlier connect has completed reports EISCONN; that
    // counts as success.
    return errno == EISCONN ? 0 : errno;
  };
  // One wait within *budget: 1 ready (logged, the pending error read into *soerr), 0 not
  // (logged).
  auto wait_ready = [&](uint32_t *budget, int *soerr) -> int {
    short revents = 0;
    // A stop request also ends here, with r < 0 and errno ECANCELED.
    int r = wait_fd(fd, POLLOUT, budget, &revents);
    if (r < 0) {
      log(sock      ? "orvacreatetcpsock connect select errno[%s]\n"
          : timeout ? "orvacreatetcpsock_timeout connect select errno[%s]\n"
                    : "orva_cloud_conn_util_createtcpsock connect select errno[%s]\n",
          errtext(errno));
      return 0;
    }
    if (r == 0) {
      log(sock      ? "orvacreatetcpsock connect select timeout[%s]\n"
          : timeout ? "orvacreatetcpsock_timeout connect select timeout[%s]\n"
                    : "orva_cloud_conn_util_createtcpsock connect select timeout[%s]\n",
          errtext(ETIMEDOUT));
      return 0;
    }
    if (!in_write_set(revents)) {
      log(sock      ? "orvacreatetcpsock connect select is OK, but something wrong\n"
          : timeout ? "orvacreatetcpsock_timeout connect select is OK, but something wrong\n"
                    : "orva_cloud_conn_util_createtcpsock connect select is OK, but something wrong\n");
      return 0;
    }
    log(sock ? "orvacreatetcpsock connect select indicate fd [%d] is writeable, time not slept: %u\n"
        : timeout
            ? "orvacreatetcpsock_timeout connect select indicate fd [%d] is writeable, time not slept: %u\n"
            : "orva_cloud_conn_util_createtcpsock connect select indicate fd [%d] is writeable, time not slept: %u\n",
        fd, *budget);
    socklen_t sl = sizeof *soerr;
    // Reading SO_ERROR also clears the pending error. If getsockopt itself fails, its errno takes
    // the place of the pending error.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, soerr, &sl) != 0) *soerr = errno;
    return 1;
  };
  // Waits for the connect within *budget: 1 connected, 0 not (logged), -1 the pending
  // error (in *soerr, not logged yet).
  auto wait_connect = [&](uint32_t *budget, int *soerr) -> int {
    for (;;) {
      uint32_t before = *budget;
      // Returns 0 when the wait failed, timed out or found no write readiness; the wait has
      // already logged why.
      if (wait_ready(budget, soerr) == 0) return 0;
      if (*soerr == 0) return 1;
      // Still connecting (a wake-up without news): wait again with what is left.
      if ((*soerr == EINPROGRESS || *soerr == EALREADY) && *budget != 0 && *budget != before) continue;
      // Loops only while the connect is still pending, budget is left and the last wait used some
      // of it. A wait that returns without using time therefore cannot spin. For example, a budget
      // of 5000000 that drops to 4800000 with EINPROGRESS pending waits again with 4800000.
      return -1;
    }
  };
  bool connected = false;
  if (budget_us && timeout) {
    // Within the caller's budget. After every readiness the pending error is read; while
    // the last connect had left the connect in progress, it pauses, connects again and
    // waits again with what is left, so the first readiness always leads to one more
    // connect and wait. A connect that completes or finds the socket connected leaves
    // nothing in progress. (A refusal read at the first readiness is passed over: the next
    // connect finds the socket reset, and the local-address check below refuses it.) The
    // pause ends as soon as the socket is ready again and comes off the budget, so the
    // caller's budget holds.
    int last = start_connect();
    connected = last == 0;
    // EINTR is treated like EINPROGRESS, because an interrupted connect goes on in the background.
    if (!connected && last != EINPROGRESS && last != EALREADY && last != EINTR) {
      log("orvacreatetcpsock_timeout connect errno[%s]\n", errtext(last));
      return close_fd(fd);
    }
    while (!connected) {
      int soerr = 0;
      if (wait_ready(budget_us, &soerr) == 0) return close_fd(fd);
      // Only an EINPROGRESS result pauses and connects again. After EALREADY or EINTR, the pending
      // error read at this readiness decides the outcome.
      if (last == EINPROGRESS) {
        // The pause is capped at 500000 µs or the remaining budget, whichever is smaller. For
        // example, with 300000 left and a pause that took 120000, 180000 remains.
        const uint32_t took = pause_on(fd, POLLOUT, *budget_us < 500000u ? *budget_us : 500000u);
        *budget_us -= took < *budget_us ? took : *budget_us;
        // The repeated connect returns 0 (completed or EISCONN), EALREADY while the connect is
        // still pending, or the error the socket holds.
        last = start_connect();
        continue;
      }
      if (soerr != 0) {
        log("orvacreatetcpsock_timeout connect errno[%s]\n", errtext(soerr));
        return close_fd(fd);
      }
      connected = true;
    }
    log("orvacreatetcpsock_timeout connect succeeded\n");
  } else if (budget_us) {
    // One wait within the caller's budget, no further tries.
    int cerr = start_connect();
    connected = cerr == 0;
    // Any other error from the first connect is final in this mode; there is no retry.
    if (!connected && cerr != EINPROGRESS && cerr != EALREADY && cerr != EINTR) {
      log("orvaselect connect errno[%s]\n", errtext(cerr));
      return close_fd(fd);
    }
    if (!connected) {
      int soerr = 0;
      int r = wait_connect(budget_us, &soerr);
      if (r < 0) log("orvaselect connect errno[%s]\n", errtext(soerr));
      if (r <= 0) return close_fd(fd);
      connected = true;
    }
    log(sock ? "orvacreatetcpsock connect succeeded\n" : "orva_cloud_conn_util_createtcpsock connect succeeded\n");
  } else {
    // Up to four tries of 5 s each.
    int cerr = start_connect();
    connected = cerr == 0;
    // An error returned at once is retried immediately, without a wait. A pending connect gets a
    // fresh 5 s on each try, so a try ends after at most 5 s and four tries take about 20 s.
    for (int attempt = 1; !connected && attempt <= 4; ++attempt) {
      if (cerr == EINPROGRESS || cerr == EALREADY || cerr == EINTR) {
        uint32_t budget = 5000000;
        int soerr = 0;
        int r = wait_connect(&budget, &soerr);
        if (r > 0) {
          log(sock ? "orvacreatetcpsock connect succeeded\n"
                   : "orva_cloud_conn_util_createtcpsock connect succeeded\n");
          connected = true;
          break;
        }
        if (r < 0) log("orvaselect connect errno[%s]\n", errtext(soerr));
      } else {
        log("orvaselect connect errno[%s]\n", errtext(cerr));  // refused at once
      }
      if (attempt == 4) break;
      log(sock ? "orvacreatetcpsock connect try again [%d]\n"
               : "orva_cloud_conn_util_createtcpsock connect try again [%d]\n",
          attempt);
      // A connect on the same descriptor while the earlier one is still pending returns EALREADY,
      // which leads to another wait on the next pass.
      cerr = start_connect();
      connected = cerr == 0;
    }
    if (!connected) {
      log(sock ? "orvacreatetcpsock connect failedm try %d times\n"
               : "orva_cloud_conn_util_createtcpsock connect failedm try %d times\n",
          4);
      return close_fd(fd);
    }
  }
  int one = 1;
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
    log(sock      ? "orvacreatetcpsock setsockopt[%s]\n"
        : timeout ? "orvacreatetcpsock_timeout setsockopt[%s]\n"
                  : "orva_cloud_conn_util_createtcpsock setsockopt[%s]\n",
        errtext(errno));
    return close_fd(fd);
  }
  sockaddr_in la{};
  socklen_t ll = sizeof la;
  uint32_t lip = 0;
  uint16_t lport = 0;
  // Reads the local address the kernel chose for the connection. If this fails, lip stays 0 and
  // the check below refuses the socket.
  if (::getsockname(fd, reinterpret_cast<sockaddr *>(&la), &ll) == 0) {
    lip = ntohl(la.sin_addr.s_addr);
    lport = ntohs(la.sin_port);
  }
  // The address texts are built only when the line is read by someone.
  if (logging(log)) {
    char ltext[16], ptext[16];
    orva_ip_to_text(lip, ltext);
    orva_ip_to_text(peer_ip, ptext);
    log(sock ? "\33[36morvacreatetcpsock New TCP Socket %d, Bind to %s:%u, Connect to %s:%u\33[0m\n"
        : timeout
            ? "\33[36morvacreatetcpsock_timeout New TCP Socket %d, Bind to %s:%u, Connect to %s:%u\33[0m\n"
            : "\33[36morva_cloud_conn_util_createtcpsock New TCP Socket %d, Bind to %s:%u, Connect to %s:%u\33[0m\n",
        fd, ltext, static_cast<unsigned>(lport), ptext, static_cast<unsigned>(peer_port));
  }
  // A zero local address is taken as no usable network, and the connected socket is closed.
  if (lip == 0) {
    log(sock      ? "orvacreatetcpsock seems the network is not available\n"
        : timeout ? "orvacreatetcpsock_timeout seems the network is not available\n"
                  : "orva_cloud_conn_util_createtcpsock seems the network is not available\n");
    return close_fd(fd);
  }
  // The outputs are written only when the socket is returned.
  if (local_ip) *local_ip = lip;
  if (local_port) *local_port = lport;
  return fd;
}

// log names: orvacreatetcpsrvsock, orvacreatetcpsrvsock_fixed
static int make_listener(bool fixed, uint32_t bind_ip, uint16_t port) {
  // A failure to create the socket returns -1 without a log line.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int one = 1;
  // Set before bind, so a port still held by closed connections can be bound again.
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
    dbg(fixed ? "orvacreatetcpsrvsock_fixed setsockopt SO_REUSEADDR[%s]\n"
              : "orvacreatetcpsrvsock setsockopt SO_REUSEADDR[%s]\n",
        errtext(errno));
    return give_up(fd);
  }
  if (!set_nonblock(fd)) {
    dbg(fixed ? "orvacreatetcpsrvsock_fixed fcntl non-blocking[%s]\n" : "orvacreatetcpsrvsock fcntl non-blocking[%s]\n",
        errtext(errno));
    return give_up(fd);
  }
  sockaddr_in a = make_addr(bind_ip, port);
  if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
    dbg(fixed ? "orvacreatetcpsrvsock_fixed bind[%s]\n" : "orvacreatetcpsrvsock bind[%s]\n", errtext(errno));
    return give_up(fd);
  }
  // 20 is the backlog: pending connections the kernel queues before accept.
  if (::listen(fd, 20) != 0) {
    dbg(fixed ? "orvacreatetcpsrvsock_fixed listen[%s]\n" : "orvacreatetcpsrvsock listen[%s]\n", errtext(errno));
    return give_up(fd);
  }
  if (dbg_wanted()) {
    char t[16];
    orva_ip_to_text(bind_ip, t);
    dbg(fixed ? "\33[36morvacreatetcpsrvsock_fixed New TCP Socket %d, Bind to %s:%u\33[0m\n"
              : "\33[36morvacreatetcpsrvsock New TCP Socket %d, Bind to %s:%u\33[0m\n",
        fd, t, static_cast<unsigned>(port));
  }
  return fd;
}

int tcp_listen_fixed(uint32_t local_ip, uint16_t port) { return make_listener(true, local_ip, port); }

}  // namespace sys
}  // namespace orva

namespace {

// Reads exactly n bytes. started: whether bytes of this message were read already, so
// that an empty socket fails at once only at the very start. Waits for more data in slices
// of 100 ms; six slices without any progress, or interrupted reads, end the read.
enum ReadFail { kReadOk = 0, kReadRetriesFail, kReadRetriesZero, kReadError, kReadClosed };
// On failure, *err holds the errno that ended the read, or ECONNRESET when the peer closed.
ReadFail read_exact(int fd, unsigned char *p, size_t n, bool started, int *err) {
  size_t got = 0;
  int idle = 0;
  while (got < n) {
    // MSG_DONTWAIT keeps each recv from blocking, whatever mode the descriptor is in.
    ssize_t r = interrupted() ? -1 : ::recv(fd, p + got, n - got, MSG_DONTWAIT);
    if (r > 0) {
      got += static_cast<size_t>(r);
      started = true;
      continue;
    }
    // recv returns 0 when the peer closed in an orderly way; that ends the read as kReadClosed.
    if (r == 0) {
      *err = ECONNRESET;
      return kReadClosed;
    }
    int e = errno;
    *err = e;
    if (e == EINTR) {
      // An interrupted read pauses (ended early by arriving bytes) and is one of the six.
      orva::sys::pause_on(fd, POLLIN, 100000);
      if (++idle > 6) return kReadRetriesFail;
      continue;
    }
    if (e == EAGAIN || e == EWOULDBLOCK || e == EINPROGRESS) {
      // With nothing read yet, an empty socket fails at once as kReadError, with EAGAIN in *err.
      if (!started) return kReadError;
      uint32_t slice = 100000;
      int w = orva::sys::wait_fd(fd, POLLIN, &slice);
      if (w < 0) {
        *err = errno;
        return kReadError;
      }
      // Only a slice that ends without readiness counts. idle is shared with interrupted reads and
      // is not reset when bytes arrive. The seventh count fails the read, so a silent peer gives
      // up after about 700 ms.
      if (w == 0 && ++idle > 6) return kReadRetriesFail;
      continue;
    }
    return kReadError;
  }
  return kReadOk;
}

}  // namespace

extern "C" {

// Returns the address in host order. Null and invalid text give 0, the same value as 0.0.0.0.
uint32_t orva_ip_from_text(const char *text) {
  if (!text) return 0;
  in_addr a{};
  if (::inet_pton(AF_INET, text, &a) != 1) return 0;
  return ntohl(a.s_addr);
}

// Unlike orva_ip_from_text, this reports failure separately: -1 with a log line, and *ip
// untouched. Null text is parsed as empty, so it fails and is logged as "(null)".
int orva_ipv4_setting(const char *text, uint32_t *ip) {
  in_addr a{};
  int r = ::inet_pton(AF_INET, text ? text : "", &a);
  if (r < 0) {
    dbg("EAFNOSUPPORT: %s\n", errtext(errno));
    return -1;
  }
  if (r == 0) {
    dbg("\"%s\" is not a valid IPv4 address\n", text ? text : "(null)");
    return -1;
  }
  *ip = ntohl(a.s_addr);
  return 0;
}

// out must hold 16 bytes, which is enough for the longest dotted address with its zero. It is left
// empty if the conversion fails.
void orva_ip_to_text(uint32_t ip, char out[16]) {
  in_addr a{};
  a.s_addr = htonl(ip);
  if (!::inet_ntop(AF_INET, &a, out, 16)) out[0] = '\0';
}

// Returns 1 when there was nothing to close (a negative fd) or the close succeeded, and 0 when
// close failed.
int orvaclosesock(int fd) {
  if (fd < 0) return 1;
  if (::close(fd) != 0) {
    dbg("orvaclosesock close(fd)[%s]\n", errtext(errno));
    return 0;
  }
  return 1;
}

// Connecting a UDP socket sends nothing; it only makes the kernel choose a route and a local
// address, which getsockname then reads. Returns 1 on success, 0 otherwise.
int orvagetlocaladdr(uint32_t *local_ip, uint16_t *local_port, uint32_t test_ip, uint16_t test_port) {
  if (test_ip == 0 || test_port == 0) {
    dbg("orvagetlocaladdr test_ip[%u] or test_port[%u] is invalid\n", test_ip, static_cast<unsigned>(test_port));
    return 0;
  }
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    dbg("orvagetlocaladdr socket failed\n");
    return 0;
  }
  sockaddr_in peer = make_addr(test_ip, test_port);
  if (::connect(fd, reinterpret_cast<sockaddr *>(&peer), sizeof peer) != 0) {
    dbg("orvagetlocaladdr connect failed\n");
    orvaclosesock(fd);
    return 0;
  }
  sockaddr_in la{};
  socklen_t ll = sizeof la;
  if (::getsockname(fd, reinterpret_cast<sockaddr *>(&la), &ll) != 0) {
    dbg("orvagetlocaladdr getsockname failed\n");
    orvaclosesock(fd);
    return 0;
  }
  orvaclosesock(fd);
  if (local_ip) *local_ip = ntohl(la.sin_addr.s_addr);
  if (local_port) *local_port = ntohs(la.sin_port);
  return 1;
}

// A null budget becomes a zero budget, so the call only polls once. Returns the wait's 1, 0 or -1.
int orvaselect(int fd, uint32_t *budget_us) {
  if (fd < 0) return -1;
  uint32_t zero = 0;
  int r = orva::sys::wait_fd(fd, POLLIN, budget_us ? budget_us : &zero);
  if (r < 0) dbg("select error[%s]\n", errtext(errno));
  return r;
}

int orvawaitforsend(int fd, uint32_t *budget_us) {
  if (fd < 0) {
    dbg("orvawaitforsend[%s]\n", errtext(EBADF));
    return -1;
  }
  uint32_t zero = 0;
  short revents = 0;
  int r = orva::sys::wait_fd(fd, POLLOUT, budget_us ? budget_us : &zero, &revents);
  if (r < 0) {
    dbg("orvawaitforsend[%s]\n", errtext(errno));
    return -1;
  }
  // A wait can report the descriptor ready without write readiness; this case returns 0, as a
  // timeout does.
  if (r > 0 && !in_write_set(revents)) {
    dbg("*******************************************************************\n");
    return 0;
  }
  return r;
}

// peer_port arrives as 32 bits and is checked to fit 16 bits. Without a budget, tcp_connect makes
// up to four tries.
int orvacreatetcpsock(uint32_t peer_ip, uint32_t peer_port, uint32_t *local_ip, uint16_t *local_port) {
  if (peer_port >= 65536) {
    dbg("orvacreatetcpsock peer_port[%u] overflow\n", peer_port);
    return -1;
  }
  return orva::sys::tcp_connect(orva::sys::kOrvaCreateTcpSock, peer_ip, static_cast<uint16_t>(peer_port), local_ip,
                                local_port, nullptr, dbg);
}

int orvacreatetcpsock_timeout(uint32_t peer_ip, uint32_t peer_port, uint32_t *local_ip, uint16_t *local_port,
                              uint32_t *budget_us) {
  if (peer_port >= 65536) {
    dbg("orvacreatetcpsock_timeout peer_port[%u] overflow\n", peer_port);
    return -1;
  }
  uint32_t none = 0;
  // A null budget becomes zero, so each wait in the retrying mode only polls.
  return orva::sys::tcp_connect(orva::sys::kOrvaCreateTcpSockTimeout, peer_ip, static_cast<uint16_t>(peer_port),
                                local_ip, local_port, budget_us ? budget_us : &none, dbg);
}

int orvasendtcpmsg(int fd, const void *buf, int len) {
  if (fd < 0) {
    dbg("orvasendtcpmsg fd[%u] is invalid\n", static_cast<unsigned>(fd));
    return -1;
  }
  if (!buf) {
    dbg("orvasendtcpmsg sendbuf is invalid\n");
    return -1;
  }
  if (len < 0) {
    dbg("orvasendtcpmsg sendbuf_len[%d] is invalid\n", len);
    return -1;
  }
  // A zero length sends nothing and succeeds.
  if (len == 0) return 0;
  // A message shorter than its own word cannot carry one; never read past the buffer.
  uint32_t word_len = len >= 4 ? orva_lenword_len(orva_lenword_get(buf)) : 0;
  // The length word at the start of buf must give exactly len; otherwise nothing is sent.
  if (len < 4 || word_len != static_cast<uint32_t>(len)) {
    dbg("\33[31morvasendtcpmsg sendbuf_len msg_len invalid [%d]vs[%d]\33[0m\n", len, static_cast<int>(word_len));
    return -1;
  }
  const unsigned char *p = static_cast<const unsigned char *>(buf);
  int sent = 0;
  unsigned empty_waits = 0;
  while (sent < len) {
    // Each wait gets a fresh 2 s, and empty_waits is not reset after progress. The seventh empty
    // wait fails the send, after about 14 s without a writable socket.
    uint32_t budget = 2000000;
    int r = orva::sys::wait_fd(fd, POLLOUT, &budget);
    if (r < 0) {
      dbg("orvasendtcpmsg in 2000ms, the tcpsocket %d is not ready for send msg\n", fd);
      return -1;
    }
    if (r == 0) {
      ++empty_waits;
      if (empty_waits < 7) {
        dbg("orvasendtcpmsg in 2000ms, the tcpsocket %d is not ready for send msg, try %u\n", fd, empty_waits);
        continue;
      }
      dbg("orvasendtcpmsg in 2000ms, the tcpsocket %d is not ready for send msg in %u times\n", fd, empty_waits);
      return -1;
    }
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE signal.
    ssize_t n = interrupted() ? -1 : ::send(fd, p + sent, static_cast<size_t>(len - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) {
        orva::sys::pause_on(fd, POLLOUT, 100000);
        continue;
      }
      // A full send buffer goes back to waiting for writability.
      if (errno == EAGAIN || errno == EWOULDBLOCK) continue;
      dbg("orvasendtcpmsg send(peer)[%s]\n", errtext(errno));
      return -1;
    }
    // A partial send continues from where it stopped on the next pass.
    sent += static_cast<int>(n);
  }
  return 0;
}

int orvarecvtcpmsg(int fd, void *buf, int size) {
  if (fd < 0) {
    dbg("orvarecvtcpmsg fd[%d] is invalid\n", fd);
    return -1;
  }
  if (!buf || size < 4) {
    dbg("orvarecvtcpmsg recvbuf_len[%d] is invalid\n", size);
    return -1;
  }
  dbg("orvarecvtcpmsg recv msg_len [%d]\n", 4);
  unsigned char *p = static_cast<unsigned char *>(buf);
  int err = 0;
  // Which failure it was, as the peer numbers of the lines say it: word, then body.
  ReadFail f = read_exact(fd, p, 4, false, &err);
  if (f != kReadOk) {
    dbg(f == kReadRetriesFail   ? "orvarecvtcpmsg recv(peer3)[%s]\n"
        : f == kReadRetriesZero ? "orvarecvtcpmsg recv(peer1)[%s]\n"
        : f == kReadError       ? "orvarecvtcpmsg recv(peer4)[%s]\n"
                                : "orvarecvtcpmsg recv(peer2)[%s]\n",
        errtext(err));
    return -1;
  }
  int32_t total = static_cast<int32_t>(orva_lenword_get(p));
  dbg("orvarecvtcpmsg msg_total: %d\n", total);
  // A message larger than the buffer is refused after its word has been read; its body stays in
  // the socket.
  if (total <= 0 || total > size) {
    dbg("msg_total %d[%d] overflow\n", total, size);
    return -1;
  }
  if (total <= 4) return total;  // the word alone (or less than it says it is)
  dbg("orvarecvtcpmsg recv msg [%d]\n", total - 4);
  // started is true for the body, so a slow peer is waited for in 100 ms slices.
  f = read_exact(fd, p + 4, static_cast<size_t>(total - 4), true, &err);
  if (f != kReadOk) {
    dbg(f == kReadRetriesFail   ? "orvarecvtcpmsg recv(peer7)[%s]\n"
        : f == kReadRetriesZero ? "orvarecvtcpmsg recv(peer5)[%s]\n"
        : f == kReadError       ? "orvarecvtcpmsg recv(peer8)[%s]\n"
                                : "orvarecvtcpmsg recv(peer6)[%s]\n",
        errtext(err));
    return -1;
  }
  return total;
}

int orvacreateudpsock(uint32_t local_ip, uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    dbg("orvacreateudpsock socket[%s]\n", errtext(errno));
    return -1;
  }
  int one = 1;
  // For UDP, this lets more than one socket bind the same port.
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
    dbg("orvacreateudpsock setsockopt[%s]\n", errtext(errno));
    return give_up(fd);
  }
  sockaddr_in a = make_addr(any_if_local(local_ip), port);
  if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
    dbg("orvacreateudpsock bind[%s]\n", errtext(errno));
    return give_up(fd);
  }
  if (!set_nonblock(fd)) {
    dbg("orvacreateudpsock fcntl non-blocking[%s]\n", errtext(errno));
    return give_up(fd);
  }
  if (dbg_wanted()) {
    char t[16];
    orva_ip_to_text(local_ip, t);
    dbg("\33[36morvacreateudpsock New Udp Socket %d, Bind to %s:%u\33[0m\n", fd, t, static_cast<unsigned>(port));
  }
  return fd;
}

// Without a bind, the kernel assigns an address and port on the first send.
int orvacreateudpsock_nobind(void) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    dbg("orvacreateudpsock_nobind socket[%s]\n", errtext(errno));
    return -1;
  }
  if (!set_nonblock(fd)) {
    dbg("orvacreateudpsock_nobind fcntl non-blocking[%s]\n", errtext(errno));
    return give_up(fd);
  }
  dbg("\33[36morvacreateudpsock_nobind New Udp Socket %d\33[0m\n", fd);
  return fd;
}

// Sends the buffer as one datagram without checking a length word; a zero length sends an empty
// datagram.
int orvasendudpmsg(int fd, const void *buf, int len, uint32_t peer_ip, uint16_t peer_port) {
  if (fd < 0) {
    dbg("orvasendudpmsg fd[%d] is invalid\n", fd);
    return -1;
  }
  if (!buf) {
    dbg("orvasendudpmsg sendbuf is invalid\n");
    return -1;
  }
  if (len < 0) {
    dbg("orvasendudpmsg sendbuf_len[%d] is invalid\n", len);
    return -1;
  }
  if (peer_ip == 0 || peer_port == 0) {
    dbg("orvasendudpmsg peer_ip[%u] or peer_port[%u] is invalid\n", peer_ip, static_cast<unsigned>(peer_port));
    return -1;
  }
  sockaddr_in peer = make_addr(peer_ip, peer_port);
  // One 6 s budget covers every retry, unlike the fresh 2 s per wait of the TCP send.
  uint32_t budget = 6000000;
  for (;;) {
    // A timeout (0) and an error (-1) both end the send.
    if (orva::sys::wait_fd(fd, POLLOUT, &budget) <= 0) {
      dbg("orvasendudpmsg in 6000ms, the udpsocket %d is not ready for send msg\n", fd);
      return -1;
    }
    ssize_t n = interrupted() ? -1
                              : ::sendto(fd, buf, static_cast<size_t>(len), MSG_NOSIGNAL | MSG_DONTWAIT,
                                         reinterpret_cast<sockaddr *>(&peer), sizeof peer);
    if (n >= 0) return 0;
    if (errno == EINTR) {
      orva::sys::pause_on(fd, POLLOUT, 100000);
      continue;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) continue;
    dbg("orvasendudpmsg sendto(peer)[%s]\n", errtext(errno));
    return -1;
  }
}

int orvarecvudpmsg(int fd, void *buf, int size, uint32_t *peer_ip, uint16_t *peer_port) {
  if (fd < 0) {
    dbg("orvarecvudpmsg fd[%d] is invalid\n", fd);
    return -1;
  }
  if (!buf || size <= 0) {
    dbg("orvarecvudpmsg recvbuf_len[%d] is invalid\n", size);
    return -1;
  }
  sockaddr_in from{};
  ssize_t n;
  // An interrupted read pauses and is tried again, six times at most.
  for (int retries = 0;; ++retries) {
    socklen_t fl = sizeof from;
    n = interrupted() ? -1
                      : ::recvfrom(fd, buf, static_cast<size_t>(size), MSG_DONTWAIT | MSG_TRUNC,
                                   reinterpret_cast<sockaddr *>(&from), &fl);
    if (n > 0) break;
    const int e = errno;
    // Only EINTR and EINPROGRESS are retried. EAGAIN is not, so an empty socket fails at once.
    const bool again = e == EINTR || e == EINPROGRESS;
    if (again && retries < 6) {
      orva::sys::pause_on(fd, POLLIN, 100000);
      continue;
    }
    if (n == 0)
      dbg(again ? "orvarecvudpmsg recvfrom(peer1)[%s]\n" : "orvarecvudpmsg recvfrom(peer2)[%s]\n", errtext(e));
    else
      dbg(again ? "orvarecvudpmsg recvfrom(peer3)[%s]\n" : "orvarecvudpmsg recvfrom(peer4)[%s]\n", errtext(e));
    return -1;
  }
  // MSG_TRUNC reports the datagram's real length, so a datagram larger than the buffer is
  // refused rather than cut.
  if (n < 5) {
    dbg("orvarecvudpmsg The received packet does not comply with the protocol specification\n");
    dbg("\trecv_size: %u\n", static_cast<unsigned>(n));
    dbg("\tless than 4 Byte\n");
    return -1;
  }
  // The word is read only when the datagram fit the buffer. For example, with size 512 and a
  // 600-byte datagram, n is 600, so the datagram is refused and the log shows a word of 0.
  uint32_t word = n <= size ? orva_lenword_get(buf) : 0;
  if (n > size || word != static_cast<uint32_t>(n)) {
    dbg("orvarecvudpmsg The received packet does not comply with the protocol specification\n");
    dbg("\trecv_size: %u\n", static_cast<unsigned>(n));
    dbg("\tshould recv: %u\n", word);
    return -1;
  }
  // The sender is reported only for accepted datagrams.
  if (peer_ip) *peer_ip = ntohl(from.sin_addr.s_addr);
  if (peer_port) *peer_port = ntohs(from.sin_port);
  return static_cast<int>(n);
}

int orvacreatetcpsrvsock(uint16_t *port) {
  // A port from 16384 to 32767. The draw is the thread's own: seeding a generator with the
  // time would give every listener made within one second the same port.
  static thread_local std::mt19937 rng{std::random_device{}()};
  uint32_t r = rng();
  // The remainder masked by 0x3FFF lies in 0 to 16383, and setting 0x4000 moves it to 16384 to
  // 32767. For example, r = 70000 gives 4465, then 20849.
  uint16_t p = static_cast<uint16_t>(((r % 65535u) & 0x3FFFu) | 0x4000u);
  // *port is written before the bind, so it holds the drawn port even when the listener fails; a
  // port in use is not drawn again.
  if (port) *port = p;
  return orva::sys::make_listener(false, INADDR_ANY, p);
}

int orvacreatetcpsrvsock_fixed(uint16_t port) { return orva::sys::make_listener(true, INADDR_ANY, port); }

// log names: orvacreateudpsock_multicast_request, orvacreateudpsock_multicast_request_with_ttl
// log name: orvacreateudpsock_multicast_response
static uint32_t checked_group(uint32_t group, int who) {
  // Compares in host order. who selects the caller's name for the log line: 0, 1 or 2.
  if (group < 0xE0000200u || group > 0xEEFFFFFFu) {
    // clang-format off
    dbg(who == 0 ? "orvacreateudpsock_multicast_request group_ip not in 224.0.2.0～238.255.255.255, default set to 234.5.6.7\n"
        : who == 1 ? "orvacreateudpsock_multicast_request_with_ttl group_ip not in 224.0.2.0～238.255.255.255, default set to 234.5.6.7\n"
        : "orvacreateudpsock_multicast_response group_ip not in 224.0.2.0～238.255.255.255, default set to 234.5.6.7\n");
    // clang-format on
    return 0xEA050607u;
  }
  return group;
}

// log names: orvacreateudpsock_multicast_request, orvacreateudpsock_multicast_request_with_ttl
static int multicast_request(bool with_ttl, uint32_t local_ip, uint16_t port, uint32_t group, unsigned char ttl) {
  // An out-of-range group is replaced by the default before the socket exists. The socket is never
  // bound, so port appears only in the log line.
  group = checked_group(group, with_ttl ? 1 : 0);
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    dbg(with_ttl ? "orvacreateudpsock_multicast_request_with_ttl socket[%s]\n"
                 : "orvacreateudpsock_multicast_request socket[%s]\n",
        errtext(errno));
    return -1;
  }
  // With loopback off, this host does not receive its own datagrams sent to the group.
  unsigned char loop = 0;
  if (::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) != 0) {
    dbg(with_ttl ? "orvacreateudpsock_multicast_request_with_ttl setting IP_MULTICAST_LOOP error[%s]\n"
                 : "orvacreateudpsock_multicast_request setting IP_MULTICAST_LOOP error[%s]\n",
        errtext(errno));
    return give_up(fd);
  }
  if (::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) != 0) {
    dbg(with_ttl ? "orvacreateudpsock_multicast_request_with_ttl setting IP_MULTICAST_TTL error[%s]\n"
                 : "orvacreateudpsock_multicast_request setting IP_MULTICAST_TTL error[%s]\n",
        errtext(errno));
    return give_up(fd);
  }
  in_addr iface{};
  iface.s_addr = htonl(any_if_local(local_ip));
  if (::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &iface, sizeof iface) != 0) {
    dbg(with_ttl ? "orvacreateudpsock_multicast_request_with_ttl setting IP_MULTICAST_IF error[%s]\n"
                 : "orvacreateudpsock_multicast_request setting IP_MULTICAST_IF error[%s]\n",
        errtext(errno));
    return give_up(fd);
  }
  if (!set_nonblock(fd)) {
    dbg(with_ttl ? "36morvacreateudpsock_multicast_request_with_ttl fcntl non-blocking[%s]\n"
                 : "36morvacreateudpsock_multicast_request fcntl non-blocking[%s]\n",
        errtext(errno));
    return give_up(fd);
  }
  if (dbg_wanted()) {
    char lt[16], gt[16];
    orva_ip_to_text(local_ip, lt);
    orva_ip_to_text(group, gt);
    dbg(with_ttl ? "\33[orvacreateudpsock_multicast_request_with_ttl New Udp Socket %d, Bind to %s:%u, send to group: "
                   "%s\33[0m\n"
                 : "\33[36morvacreateudpsock_multicast_request New Udp Socket %d, Bind to %s:%u, send to group: "
                   "%s\33[0m\n",
        fd, lt, static_cast<unsigned>(port), gt);
  }
  return fd;
}

int orvacreateudpsock_multicast_request(uint32_t local_ip, uint16_t port, uint32_t group_ip) {
  // A TTL of 15 is used when the caller gives none.
  return multicast_request(false, local_ip, port, group_ip, 15);
}

// The unnamed int parameter is ignored.
int orvacreateudpsock_multicast_request_with_ttl(uint32_t local_ip, uint16_t port, uint32_t group_ip, int,
                                                 unsigned char ttl) {
  return multicast_request(true, local_ip, port, group_ip, ttl);
}

int orvacreateudpsock_multicast_response(uint32_t local_ip, uint32_t group_ip, uint16_t port) {
  group_ip = checked_group(group_ip, 2);
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    dbg("orvacreateudpsock_multicast_response socket[%s]\n", errtext(errno));
    return -1;
  }
  int one = 1;
  // Set before bind, so several receivers on this host can bind the same port and all receive the
  // group.
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
    dbg("orvacreateudpsock_multicast_response setting SO_REUSEADDR error[%s]\n", errtext(errno));
    return give_up(fd);
  }
  // Bound to every address: a socket bound to a unicast address never sees datagrams sent
  // to the group. The interface is chosen by the membership below.
  sockaddr_in a = make_addr(INADDR_ANY, port);
  if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
    dbg("orvacreateudpsock_multicast_response bind[%s]\n", errtext(errno));
    return give_up(fd);
  }
  ip_mreq mreq{};
  mreq.imr_multiaddr.s_addr = htonl(group_ip);
  // Joins on the interface of local_ip, or on one the kernel chooses when local_ip is 0 or
  // 127.0.0.1.
  mreq.imr_interface.s_addr = htonl(any_if_local(local_ip));
  if (::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) != 0) {
    dbg("orvacreateudpsock_multicast_response setting IP_ADD_MEMBERSHIP error[%s]\n", errtext(errno));
    return give_up(fd);
  }
  if (!set_nonblock(fd)) {
    dbg("orvacreateudpsock_multicast_response fcntl non-blocking[%s]\n", errtext(errno));
    return give_up(fd);
  }
  if (dbg_wanted()) {
    char gt[16], lt[16];
    orva_ip_to_text(group_ip, gt);
    orva_ip_to_text(local_ip, lt);
    dbg("\33[36morvacreateudpsock_multicast_response New Udp Socket %d, join group: %s on the local: %s:%u\33[0m\n", fd,
        gt, lt, static_cast<unsigned>(port));
  }
  return fd;
}

}  // extern "C"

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

const char *errtext(int err) {
  static thread_local char buf[128];
  return strerror_r(err, buf, sizeof buf);
}

uint64_t now_us() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

int wait_fd2(int fd, short events, int wake_fd, uint32_t *budget_us) {
  Stop *stop = bound_stop();
  if (stop && stop->requested()) {
    errno = ECANCELED;
    return -1;
  }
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
    uint64_t spent = now_us() - start;
    timespec ts{};
    timespec *tsp = nullptr;
    if (budget_us) {
      uint64_t left = spent >= budget ? 0 : budget - spent;
      ts.tv_sec = static_cast<time_t>(left / 1000000u);
      ts.tv_nsec = static_cast<long>((left % 1000000u) * 1000u);
      tsp = &ts;
    }
    int r = ::ppoll(p, n, tsp, nullptr);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (stop_at < n && (p[stop_at].revents & POLLIN)) {
      errno = ECANCELED;
      return -1;
    }
    if (r == 0) return 0;
    if (wake_at < n && wake_fd >= 0 && (p[wake_at].revents & POLLIN)) return 2;
    if (p[0].revents & POLLNVAL) {
      errno = EBADF;
      return -1;
    }
    if (budget_us) {
      uint64_t used = now_us() - start;
      *budget_us = used >= budget ? 0 : static_cast<uint32_t>(budget - used);
    }
    return 1;
  }
}

int wait_fd(int fd, short events, uint32_t *budget_us) { return wait_fd2(fd, events, -1, budget_us); }

}  // namespace sys
}  // namespace orva

using orva::sys::errtext;

namespace {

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

void close_logged(int fd) { orvaclosesock(fd); }

using LogFn = void (*)(const char *, ...);

// The failure end of a socket set-up step: logs what failed under the caller's name with
// the error text, closes fd and gives -1.
int close_failed(int fd, const char *what, const char *name, LogFn log = dbg) {
  log("%s %s[%s]\n", name, what, errtext(errno));
  close_logged(fd);
  return -1;
}

// A datagram socket, or -1 (logged under name).
int new_udp(const char *name) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) dbg("%s socket[%s]\n", name, errtext(errno));
  return fd;
}

// Waits for a connecting fd within *budget; 1 connected, 0 time-out, -1 failure. The
// pending error decides; a socket still connecting waits again.
int finish_connect(int fd, uint32_t *budget, const char *name, int *soerr_out, LogFn log) {
  for (;;) {
    uint32_t before = *budget;
    int r = orva::sys::wait_fd(fd, POLLOUT, budget);
    if (r < 0) {
      log("%s connect select errno[%s]\n", name, errtext(errno));
      return -1;
    }
    if (r == 0) {
      log("%s connect select timeout[%s]\n", name, errtext(ETIMEDOUT));
      return 0;
    }
    log("%s connect select indicate fd [%d] is writeable, time not slept: %u\n", name, fd, *budget);
    int soerr = 0;
    socklen_t sl = sizeof soerr;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &sl) != 0) soerr = errno;
    *soerr_out = soerr;
    if (soerr == 0) return 1;
    if (soerr == EINPROGRESS || soerr == EALREADY) {
      if (*budget == 0 || *budget == before) return 0;
      continue;
    }
    return -1;
  }
}

// The common end of the TCP connects: address reuse, local name, the 0.0.0.0 check.
int finish_tcp(int fd, const char *name, uint32_t peer_ip, uint32_t peer_port, uint32_t *local_ip, uint16_t *local_port,
               LogFn log) {
  int one = 1;
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0)
    return close_failed(fd, "setsockopt", name, log);
  sockaddr_in la{};
  socklen_t ll = sizeof la;
  uint32_t lip = 0;
  uint16_t lport = 0;
  if (::getsockname(fd, reinterpret_cast<sockaddr *>(&la), &ll) == 0) {
    lip = ntohl(la.sin_addr.s_addr);
    lport = ntohs(la.sin_port);
  }
  char ltext[16], ptext[16];
  orva_ip_to_text(lip, ltext);
  orva_ip_to_text(peer_ip, ptext);
  log("\33[36m%s New TCP Socket %d, Bind to %s:%u, Connect to %s:%u\33[0m\n", name, fd, ltext,
      static_cast<unsigned>(lport), ptext, peer_port);
  if (lip == 0) {
    log("%s seems the network is not available\n", name);
    close_logged(fd);
    return -1;
  }
  if (local_ip) *local_ip = lip;
  if (local_port) *local_port = lport;
  return fd;
}

int new_tcp(const char *name, LogFn log) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    log("%s socket failed[%s]\n", name, errtext(errno));
    return -1;
  }
  if (!set_nonblock(fd)) return close_failed(fd, "fcntl non-blocking", name, log);
  return fd;
}

}  // namespace

namespace orva {
namespace sys {

// log name: orvaselect
int tcp_connect_tries(const char *name, uint32_t peer_ip, uint32_t peer_port, uint32_t *local_ip, uint16_t *local_port,
                      LogFn log) {
  if (peer_port >= 65536) {
    log("%s peer_port[%u] overflow\n", name, peer_port);
    return -1;
  }
  int fd = new_tcp(name, log);
  if (fd < 0) return -1;
  sockaddr_in peer = make_addr(peer_ip, static_cast<uint16_t>(peer_port));
  auto start_connect = [&]() -> int {
    if (::connect(fd, reinterpret_cast<sockaddr *>(&peer), sizeof peer) == 0) return 0;
    return errno == EISCONN ? 0 : errno;
  };
  int cerr = start_connect();
  bool connected = cerr == 0;
  for (int attempt = 1; !connected && attempt <= 4; ++attempt) {
    if (cerr == EINPROGRESS || cerr == EALREADY || cerr == EINTR) {
      uint32_t budget = 5000000;
      int soerr = 0;
      int r = finish_connect(fd, &budget, name, &soerr, log);
      if (r > 0) {
        log("%s connect succeeded\n", name);
        connected = true;
        break;
      }
      if (r < 0 && soerr != 0) log("orvaselect connect errno[%s]\n", errtext(soerr));
    } else {
      log("orvaselect connect errno[%s]\n", errtext(cerr));
    }
    if (attempt == 4) break;
    log("%s connect try again [%d]\n", name, attempt);
    cerr = start_connect();
    connected = cerr == 0;
  }
  if (!connected) {
    log("%s connect failedm try %d times\n", name, 4);
    close_logged(fd);
    return -1;
  }
  return finish_tcp(fd, name, peer_ip, peer_port, local_ip, local_port, log);
}

int tcp_connect_budget(const char *name, uint32_t peer_ip, uint32_t peer_port, uint32_t *local_ip, uint16_t *local_port,
                       uint32_t *budget_us, LogFn log) {
  if (peer_port >= 65536) {
    log("%s peer_port[%u] overflow\n", name, peer_port);
    return -1;
  }
  uint32_t dummy = 0;
  if (!budget_us) budget_us = &dummy;
  int fd = new_tcp(name, log);
  if (fd < 0) return -1;
  sockaddr_in peer = make_addr(peer_ip, static_cast<uint16_t>(peer_port));
  if (::connect(fd, reinterpret_cast<sockaddr *>(&peer), sizeof peer) != 0) {
    if (errno != EINPROGRESS && errno != EINTR) {
      log("%s connect errno[%s]\n", name, errtext(errno));
      close_logged(fd);
      return -1;
    }
    int soerr = 0;
    int r = finish_connect(fd, budget_us, name, &soerr, log);
    if (r <= 0) {
      if (r < 0 && soerr != 0) log("%s connect errno[%s]\n", name, errtext(soerr));
      close_logged(fd);
      return -1;
    }
  }
  log("%s connect succeeded\n", name);
  return finish_tcp(fd, name, peer_ip, peer_port, local_ip, local_port, log);
}

}  // namespace sys
}  // namespace orva

namespace {

// Reads exactly n bytes. started: whether bytes of this message were read already, so
// that an empty socket fails at once only at the very start. Waits for more data in slices
// of 100 ms; six slices without any progress end the read.
enum ReadFail { kReadOk = 0, kReadRetriesFail, kReadRetriesZero, kReadError, kReadClosed };
ReadFail read_exact(int fd, unsigned char *p, size_t n, bool started, int *err) {
  size_t got = 0;
  int idle = 0;
  while (got < n) {
    ssize_t r = ::recv(fd, p + got, n - got, MSG_DONTWAIT);
    if (r > 0) {
      got += static_cast<size_t>(r);
      started = true;
      continue;
    }
    if (r == 0) {
      *err = ECONNRESET;
      return kReadClosed;
    }
    int e = errno;
    *err = e;
    if (e == EINTR) continue;
    if (e == EAGAIN || e == EWOULDBLOCK || e == EINPROGRESS) {
      if (!started) return kReadError;
      uint32_t slice = 100000;
      int w = orva::sys::wait_fd(fd, POLLIN, &slice);
      if (w < 0) {
        *err = errno;
        return kReadError;
      }
      if (w == 0 && ++idle > 6) return kReadRetriesFail;
      continue;
    }
    return kReadError;
  }
  return kReadOk;
}

}  // namespace

extern "C" {

uint32_t orva_ip_from_text(const char *text) {
  if (!text) return 0;
  in_addr a{};
  if (::inet_pton(AF_INET, text, &a) != 1) return 0;
  return ntohl(a.s_addr);
}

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

void orva_ip_to_text(uint32_t ip, char out[16]) {
  in_addr a{};
  a.s_addr = htonl(ip);
  if (!::inet_ntop(AF_INET, &a, out, 16)) out[0] = '\0';
}

int orvaclosesock(int fd) {
  if (fd < 0) return 1;
  if (::close(fd) != 0) {
    dbg("orvaclosesock close(fd)[%s]\n", errtext(errno));
    return 0;
  }
  return 1;
}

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
    close_logged(fd);
    return 0;
  }
  sockaddr_in la{};
  socklen_t ll = sizeof la;
  if (::getsockname(fd, reinterpret_cast<sockaddr *>(&la), &ll) != 0) {
    dbg("orvagetlocaladdr getsockname failed\n");
    close_logged(fd);
    return 0;
  }
  close_logged(fd);
  if (local_ip) *local_ip = ntohl(la.sin_addr.s_addr);
  if (local_port) *local_port = ntohs(la.sin_port);
  return 1;
}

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
  int r = orva::sys::wait_fd(fd, POLLOUT, budget_us ? budget_us : &zero);
  if (r < 0) dbg("orvawaitforsend[%s]\n", errtext(errno));
  return r;
}

int orvacreatetcpsock(uint32_t peer_ip, uint32_t peer_port, uint32_t *local_ip, uint16_t *local_port) {
  return orva::sys::tcp_connect_tries("orvacreatetcpsock", peer_ip, peer_port, local_ip, local_port, dbg);
}

int orvacreatetcpsock_timeout(uint32_t peer_ip, uint32_t peer_port, uint32_t *local_ip, uint16_t *local_port,
                              uint32_t *budget_us) {
  return orva::sys::tcp_connect_budget("orvacreatetcpsock_timeout", peer_ip, peer_port, local_ip, local_port, budget_us,
                                       dbg);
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
  if (len == 0) return 0;
  // A message shorter than its own word cannot carry one; never read past the buffer.
  uint32_t word_len = len >= 4 ? orva_lenword_len(orva_lenword_get(buf)) : 0;
  if (len < 4 || word_len != static_cast<uint32_t>(len)) {
    dbg("\33[31morvasendtcpmsg sendbuf_len msg_len invalid [%d]vs[%d]\33[0m\n", len, static_cast<int>(word_len));
    return -1;
  }
  const unsigned char *p = static_cast<const unsigned char *>(buf);
  int sent = 0;
  unsigned empty_waits = 0;
  while (sent < len) {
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
    ssize_t n = ::send(fd, p + sent, static_cast<size_t>(len - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      dbg("orvasendtcpmsg send(peer)[%s]\n", errtext(errno));
      return -1;
    }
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
  if (total < 4 || total > size) {
    dbg("msg_total %d[%d] overflow\n", total, size);
    return -1;
  }
  dbg("orvarecvtcpmsg recv msg [%d]\n", total - 4);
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
  static const char *const name = "orvacreateudpsock";
  int fd = new_udp(name);
  if (fd < 0) return -1;
  int one = 1;
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) return close_failed(fd, "setsockopt", name);
  sockaddr_in a = make_addr(any_if_local(local_ip), port);
  if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) return close_failed(fd, "bind", name);
  if (!set_nonblock(fd)) return close_failed(fd, "fcntl non-blocking", name);
  char t[16];
  orva_ip_to_text(local_ip, t);
  dbg("\33[36morvacreateudpsock New Udp Socket %d, Bind to %s:%u\33[0m\n", fd, t, static_cast<unsigned>(port));
  return fd;
}

int orvacreateudpsock_nobind(void) {
  static const char *const name = "orvacreateudpsock_nobind";
  int fd = new_udp(name);
  if (fd < 0) return -1;
  if (!set_nonblock(fd)) return close_failed(fd, "fcntl non-blocking", name);
  dbg("\33[36morvacreateudpsock_nobind New Udp Socket %d\33[0m\n", fd);
  return fd;
}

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
  uint32_t budget = 6000000;
  for (;;) {
    if (orva::sys::wait_fd(fd, POLLOUT, &budget) <= 0) {
      dbg("orvasendudpmsg in 6000ms, the udpsocket %d is not ready for send msg\n", fd);
      return -1;
    }
    ssize_t n = ::sendto(fd, buf, static_cast<size_t>(len), MSG_NOSIGNAL | MSG_DONTWAIT,
                         reinterpret_cast<sockaddr *>(&peer), sizeof peer);
    if (n >= 0) return 0;
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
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
  for (;;) {
    socklen_t fl = sizeof from;
    n = ::recvfrom(fd, buf, static_cast<size_t>(size), MSG_DONTWAIT | MSG_TRUNC, reinterpret_cast<sockaddr *>(&from),
                   &fl);
    if (n >= 0) break;
    if (errno == EINTR) continue;
    dbg("orvarecvudpmsg recvfrom(peer4)[%s]\n", errtext(errno));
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
  uint32_t word = n <= size ? orva_lenword_get(buf) : 0;
  if (n > size || word != static_cast<uint32_t>(n)) {
    dbg("orvarecvudpmsg The received packet does not comply with the protocol specification\n");
    dbg("\trecv_size: %u\n", static_cast<unsigned>(n));
    dbg("\tshould recv: %u\n", word);
    return -1;
  }
  if (peer_ip) *peer_ip = ntohl(from.sin_addr.s_addr);
  if (peer_port) *peer_port = ntohs(from.sin_port);
  return static_cast<int>(n);
}

static int make_listener(const char *name, uint32_t bind_ip, uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int one = 1;
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0)
    return close_failed(fd, "setsockopt SO_REUSEADDR", name);
  if (!set_nonblock(fd)) return close_failed(fd, "fcntl non-blocking", name);
  sockaddr_in a = make_addr(bind_ip, port);
  if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) return close_failed(fd, "bind", name);
  if (::listen(fd, 20) != 0) return close_failed(fd, "listen", name);
  char t[16];
  orva_ip_to_text(bind_ip, t);
  dbg("\33[36m%s New TCP Socket %d, Bind to %s:%u\33[0m\n", name, fd, t, static_cast<unsigned>(port));
  return fd;
}

int orvacreatetcpsrvsock(uint16_t *port) {
  static thread_local std::mt19937 rng{std::random_device{}()};
  uint32_t r = rng();
  uint16_t p = static_cast<uint16_t>(((r % 65535u) & 0x3FFFu) | 0x4000u);
  int fd = make_listener("orvacreatetcpsrvsock", INADDR_ANY, p);
  if (fd >= 0 && port) *port = p;
  return fd;
}

int orvacreatetcpsrvsock_fixed(uint16_t port) { return make_listener("orvacreatetcpsrvsock_fixed", INADDR_ANY, port); }

int orvacreatetcpsrvsock_bind(uint32_t local_ip, uint16_t port) {
  return make_listener("orvacreatetcpsrvsock_bind", local_ip, port);
}

static uint32_t checked_group(uint32_t group, const char *name) {
  if (group < 0xE0000200u || group > 0xEEFFFFFFu) {
    dbg("%s group_ip not in 224.0.2.0\xef\xbd\x9e"
        "238.255.255.255, default set to 234.5.6.7\n",
        name);
    return 0xEA050607u;
  }
  return group;
}

static int multicast_request(const char *name, uint32_t local_ip, uint16_t port, uint32_t group, unsigned char ttl) {
  group = checked_group(group, name);
  int fd = new_udp(name);
  if (fd < 0) return -1;
  unsigned char loop = 0;
  if (::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) != 0)
    return close_failed(fd, "setting IP_MULTICAST_LOOP error", name);
  if (::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) != 0)
    return close_failed(fd, "setting IP_MULTICAST_TTL error", name);
  in_addr iface{};
  iface.s_addr = htonl(any_if_local(local_ip));
  if (::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &iface, sizeof iface) != 0)
    return close_failed(fd, "setting IP_MULTICAST_IF error", name);
  if (!set_nonblock(fd)) return close_failed(fd, "fcntl non-blocking", name);
  char lt[16], gt[16];
  orva_ip_to_text(local_ip, lt);
  orva_ip_to_text(group, gt);
  dbg("\33[36m%s New Udp Socket %d, Bind to %s:%u, send to group: %s\33[0m\n", name, fd, lt,
      static_cast<unsigned>(port), gt);
  return fd;
}

int orvacreateudpsock_multicast_request(uint32_t local_ip, uint16_t port, uint32_t group_ip) {
  return multicast_request("orvacreateudpsock_multicast_request", local_ip, port, group_ip, 15);
}

int orvacreateudpsock_multicast_request_with_ttl(uint32_t local_ip, uint16_t port, uint32_t group_ip, int,
                                                 unsigned char ttl) {
  return multicast_request("orvacreateudpsock_multicast_request_with_ttl", local_ip, port, group_ip, ttl);
}

int orvacreateudpsock_multicast_response(uint32_t local_ip, uint32_t group_ip, uint16_t port) {
  static const char *const name = "orvacreateudpsock_multicast_response";
  group_ip = checked_group(group_ip, name);
  int fd = new_udp(name);
  if (fd < 0) return -1;
  int one = 1;
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0)
    return close_failed(fd, "setting SO_REUSEADDR error", name);
  // Bound to every address: a socket bound to a unicast address never sees datagrams sent
  // to the group. The interface is chosen by the membership below.
  sockaddr_in a = make_addr(INADDR_ANY, port);
  if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) return close_failed(fd, "bind", name);
  ip_mreq mreq{};
  mreq.imr_multiaddr.s_addr = htonl(group_ip);
  mreq.imr_interface.s_addr = htonl(any_if_local(local_ip));
  if (::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) != 0)
    return close_failed(fd, "setting IP_ADD_MEMBERSHIP error", name);
  if (!set_nonblock(fd)) return close_failed(fd, "fcntl non-blocking", name);
  char gt[16], lt[16];
  orva_ip_to_text(group_ip, gt);
  orva_ip_to_text(local_ip, lt);
  dbg("\33[36m%s New Udp Socket %d, join group: %s on the local: %s:%u\33[0m\n", name, fd, gt, lt,
      static_cast<unsigned>(port));
  return fd;
}

}  // extern "C"

// Small helpers shared by the runtime and cloud modules (not part of the public interface).
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

namespace orva {
namespace sys {

// A stop another thread may ask for. While it is bound to a thread (bind_stop), every
// socket wait of that thread below (wait_fd, wait_fd2, the TCP connects, pause_us) ends at
// once when the stop is requested, failing with ECANCELED; so does every later one.
class Stop {
 public:
  Stop();
  ~Stop();
  Stop(const Stop &) = delete;
  Stop &operator=(const Stop &) = delete;
  // Any thread. Wakes the bound thread's wait.
  void request();
  bool requested() const { return requested_.load(); }
  // Readable once requested (-1 when no descriptor could be made: waits then only see the
  // flag between two waits).
  int wake_fd() const { return fd_; }

 private:
  std::atomic<bool> requested_{false};
  int fd_ = -1;
};
// The stop the calling thread's waits observe; nullptr for none. The caller keeps it alive
// while it is bound.
void bind_stop(Stop *stop);
Stop *bound_stop();
// True when the calling thread's bound stop was requested.
bool stop_requested();
// Sleeps us microseconds, or less when the bound stop is requested: 0 slept, -1 stopped.
int pause_us(uint32_t us);
// The system's text for an error code; valid until the next call on this thread.
const char *errtext(int err);
// Waits for events (POLLIN/POLLOUT) on fd for at most *budget_us microseconds.
// 1 ready (the time left written back; the descriptor's poll events in *revents when
// given), 0 time-out (budget untouched), -1 error (errno set; ECANCELED when the thread's
// bound stop was requested).
// A null budget waits without end. Interrupted waits go on with what is left.
int wait_fd(int fd, short events, uint32_t *budget_us, short *revents = nullptr);
// The same with a second descriptor whose readability also ends the wait (returns 2).
int wait_fd2(int fd, short events, int wake_fd, uint32_t *budget_us, short *revents = nullptr);
uint64_t now_us();  // monotonic clock
// The TCP connect behind orvacreatetcpsock, orvacreatetcpsock_timeout and
// orva_cloud_conn_util_createtcpsock, logging each under its own name through log. With
// budget_us null it makes up to four tries of 5 s; otherwise it waits within *budget_us,
// the time left written back (orvacreatetcpsock_timeout connects again after a readiness
// that followed an unfinished connect, see sockets.cpp).
enum TcpConnectName { kOrvaCreateTcpSock, kOrvaCreateTcpSockTimeout, kCloudConnCreateTcpSock };
int tcp_connect(TcpConnectName name, uint32_t peer_ip, uint16_t peer_port, uint32_t *local_ip, uint16_t *local_port,
                uint32_t *budget_us, void (*log)(const char *, ...));
// A pause between two tries of a socket step: at most bound_us, ended early by the event
// the next step waits for (events on fd, or the bound stop), so nothing is held back.
// The microseconds it took.
uint32_t pause_on(int fd, short events, uint32_t bound_us);
// For tests: what the calling thread's socket helpers do, while bound (nullptr unbinds).
struct SocketTrace {
  int connects = 0;              // connect() calls of orvacreatetcpsock_timeout
  std::vector<uint32_t> pauses;  // the bound of every pause_on, in microseconds
  int eintr = 0;                 // the next sends and reads fail with EINTR instead
};
void trace_sockets(SocketTrace *trace);
SocketTrace *socket_trace();
// orvacreatetcpsrvsock_fixed on one local address (0 for every address).
int tcp_listen_fixed(uint32_t local_ip, uint16_t port);
}  // namespace sys
}  // namespace orva

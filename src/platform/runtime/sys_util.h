// Small helpers shared by the runtime and cloud modules (not part of the public interface).
#pragma once
#include <cstdint>

namespace orva {
namespace sys {
// The system's text for an error code; valid until the next call on this thread.
const char *errtext(int err);
// Waits for events (POLLIN/POLLOUT) on fd for at most *budget_us microseconds.
// 1 ready (the time left written back), 0 time-out (budget untouched), -1 error (errno set).
// A null budget waits without end. Interrupted waits go on with what is left.
int wait_fd(int fd, short events, uint32_t *budget_us);
// The same with a second descriptor whose readability also ends the wait (returns 2).
int wait_fd2(int fd, short events, int wake_fd, uint32_t *budget_us);
uint64_t now_us();  // monotonic clock
// TCP connects behind orvacreatetcpsock (four tries of 5 s) and orvacreatetcpsock_timeout
// (within *budget_us, the time left written back), logging under the caller's name.
int tcp_connect_tries(const char *name, uint32_t peer_ip, uint32_t peer_port, uint32_t *local_ip,
                      uint16_t *local_port, void (*log)(const char *, ...));
int tcp_connect_budget(const char *name, uint32_t peer_ip, uint32_t peer_port, uint32_t *local_ip,
                       uint16_t *local_port, uint32_t *budget_us, void (*log)(const char *, ...));
}  // namespace sys
}  // namespace orva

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
}  // namespace sys
}  // namespace orva

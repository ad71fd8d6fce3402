// Stops that end a thread's socket waits from another thread (see runtime/sys_util.h).
#include "runtime/sys_util.h"

#include <cerrno>
#include <ctime>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace orva {
namespace sys {
namespace {
thread_local Stop *t_stop = nullptr;
}  // namespace

Stop::Stop() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Stop::~Stop() {
  if (fd_ >= 0) ::close(fd_);
}

void Stop::request() {
  if (requested_.exchange(true)) return;
  if (fd_ >= 0) {
    const uint64_t one = 1;
    // The counter only ever holds 1, so the write cannot block or fail for space.
    ssize_t w = ::write(fd_, &one, sizeof one);
    (void)w;
  }
}

void bind_stop(Stop *stop) { t_stop = stop; }

Stop *bound_stop() { return t_stop; }

bool stop_requested() { return t_stop && t_stop->requested(); }

int pause_us(uint32_t us) {
  Stop *stop = t_stop;
  if (!stop) {
    timespec ts{static_cast<time_t>(us / 1000000u), static_cast<long>((us % 1000000u) * 1000u)};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
    return 0;
  }
  if (stop->requested()) return -1;
  if (stop->wake_fd() < 0) {
    ::usleep(us);
    return stop->requested() ? -1 : 0;
  }
  const uint64_t deadline = now_us() + us;
  for (;;) {
    const uint64_t now = now_us();
    if (now >= deadline) return 0;
    const uint64_t left = deadline - now;
    timespec ts{static_cast<time_t>(left / 1000000u), static_cast<long>((left % 1000000u) * 1000u)};
    pollfd p{stop->wake_fd(), POLLIN, 0};
    int r = ::ppoll(&p, 1, &ts, nullptr);
    if (r > 0) return -1;
    if (r == 0) return 0;
    if (errno != EINTR) return stop->requested() ? -1 : 0;
  }
}

}  // namespace sys
}  // namespace orva

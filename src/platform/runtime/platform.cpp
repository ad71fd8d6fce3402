/*
 * Wraps POSIX calls so each failure comes back as a plain result: a null thread id, a null join
 * result, false, or -1. Sleeps survive signal interruptions. The wrappers keep no state and need
 * no order of calls.
 */
#include "runtime/platform.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <time.h>
#include <type_traits>
#include <unistd.h>

// Null is a thread id no started thread has: glibc's ids are addresses of thread records.
static_assert(std::is_integral<pthread_t>::value || std::is_pointer<pthread_t>::value, "pthread_t has a null");

extern "C" {

pthread_t platform_thread_create(platform_thread_fn fn, void *arg) {
  pthread_t th{};
  // A null fn is refused before pthread_create. On any failure th stays value-initialised, which
  // is the null id the static_assert above vouches for.
  if (!fn || ::pthread_create(&th, nullptr, fn, arg) != 0) return pthread_t{};
  return th;
}

void *platform_thread_join(pthread_t thread) {
  void *result = nullptr;
  if (::pthread_join(thread, &result) != 0) return nullptr;
  return result;
}

bool platform_pipe(int fds[2]) { return fds && ::pipe2(fds, O_CLOEXEC) == 0; }

bool platform_close(int fd) { return fd >= 0 && ::close(fd) == 0; }

void platform_sleep_ms(unsigned ms) {
  // Splits milliseconds into whole seconds and nanoseconds; for example, 1500 ms gives 1 s and
  // 500000000 ns.
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // nanosleep writes the unslept remainder back into ts, so an interrupted sleep resumes with only
  // what is left.
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

bool platform_unlink(const char *path) { return path && ::unlink(path) == 0; }

int platform_set_nonblock(int fd, int on) {
  int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags < 0) return -1;
  int wanted = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  if (wanted == flags) return 0;
  return ::fcntl(fd, F_SETFL, wanted) == 0 ? 0 : -1;
}

int platform_set_linger(int fd, int on, int seconds) {
  linger l{on ? 1 : 0, seconds};
  return ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l) == 0 ? 0 : -1;
}

}  // extern "C"

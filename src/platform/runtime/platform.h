/* Thin wrappers over the system: threads, pipes, descriptors, sleep, files. */
#ifndef ORVA_RUNTIME_PLATFORM_H
#define ORVA_RUNTIME_PLATFORM_H

#include <pthread.h>

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

typedef void *(*platform_thread_fn)(void *);

/* Starts a thread on fn(arg): its id, or null (0) when it could not be started. */
pthread_t platform_thread_create(platform_thread_fn fn, void *arg);
/* Joins a thread; its result. */
void *platform_thread_join(pthread_t thread);
bool platform_pipe(int fds[2]);
bool platform_close(int fd);
void platform_sleep_ms(unsigned ms);
bool platform_unlink(const char *path);
/* Sets (on != 0) or clears the non-blocking flag; 0, or -1. */
int platform_set_nonblock(int fd, int on);
/* SO_LINGER from an on-off value and a time in seconds; 0, or -1. */
int platform_set_linger(int fd, int on, int seconds);

#ifdef __cplusplus
}
#endif
#endif

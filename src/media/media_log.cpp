/*
 * Formats each line into a 512-byte buffer, cutting longer ones, and hands it to the sink set by
 * orva_media_set_log, or writes it to standard error.
 */
#include "media_log.h"

#include <stdarg.h>
#include <stdio.h>

#include <atomic>

#include "orva/media/media_log.h"

namespace {
std::atomic<orva_media_log_fn> g_sink{nullptr};
}

void orva_media_set_log(orva_media_log_fn fn) { g_sink.store(fn); }

void orva_media_log(const char *fmt, ...) {
  char line[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  if (orva_media_log_fn fn = g_sink.load())
    fn(line);
  else
    fputs(line, stderr);
}

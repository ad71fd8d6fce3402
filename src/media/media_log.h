// One line per failure, to the log sink the program set (standard error by default).
#pragma once

void orva_media_log(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

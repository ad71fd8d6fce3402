// Where the media library's failure lines go (standard error until a sink is set).
#pragma once

typedef void (*orva_media_log_fn)(const char *line);
void orva_media_set_log(orva_media_log_fn fn);

/* Settings of the platform library.
 *
 * Every value the library must not have built in (server addresses, host names, keys,
 * shared constants, bind addresses) is read through here. The program passes its own
 * settings with orva_config() before init; tests and the simulated world may instead set
 * ORVA_<KEY> environment variables (key upper-cased, '.' and '-' as '_'). An explicit
 * orva_config() value wins over the environment, which wins over the compiled default.
 *
 * Threads: every call may run on any thread (one lock guards the table). Parts of the
 * library read their settings when they start (and some once per process), so set them
 * before init. The value is copied; config_get hands back its own copy.
 */
#ifndef ORVA_CONFIG_H
#define ORVA_CONFIG_H

#ifdef __cplusplus
extern "C" {
#endif

/* Sets (value != NULL) or clears (value == NULL) a setting. Returns 0, or -1 for a bad key. */
int orva_config(const char *key, const char *value);

#ifdef __cplusplus
}

#include <string>

namespace orva {
/* The setting's value, or def when neither orva_config() nor the environment gives one. */
std::string config_get(const char *key, const char *def);
long config_get_int(const char *key, long def);
/* The environment variable consulted for key, e.g. "cloud.name_servers" ->
 * ORVA_CLOUD_NAME_SERVERS. */
std::string config_env_name(const char *key);
} /* namespace orva */
#endif

#endif

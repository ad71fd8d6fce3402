/*
 * Keeps a mutex-guarded table of string settings filled by orva_config, and answers lookups from
 * that table first, then from an environment variable derived from the key, then from the caller's
 * default.
 */
#include "orva/config.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>

namespace {
std::mutex g_mutex;
std::map<std::string, std::string> &table() {
  static std::map<std::string, std::string> t;
  return t;
}
}  // namespace

extern "C" int orva_config(const char *key, const char *value) {
  if (!key || !*key) return -1;
  std::lock_guard<std::mutex> lock(g_mutex);
  if (value)
    table()[key] = value;
  else
    table().erase(key);
  return 0;
}

namespace orva {

// Example: "logtail.bind_addr" becomes ORVA_LOGTAIL_BIND_ADDR, because every character that is not
// a letter or digit turns into an underscore.
std::string config_env_name(const char *key) {
  std::string name = "ORVA_";
  for (const char *p = key; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    name += std::isalnum(c) ? static_cast<char>(std::toupper(c)) : '_';
  }
  return name;
}

std::string config_get(const char *key, const char *def) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = table().find(key);
    if (it != table().end()) return it->second;
  }
  if (const char *env = std::getenv(config_env_name(key).c_str())) return env;
  return def ? def : "";
}

long config_get_int(const char *key, long def) {
  std::string v = config_get(key, nullptr);
  if (v.empty()) return def;
  errno = 0;
  char *end = nullptr;
  // Base 0 reads "0x1F" as 31 and "010" as 8. Trailing text such as "5s", or an out-of-range
  // value, gives def.
  long n = std::strtol(v.c_str(), &end, 0);
  return (errno || *end) ? def : n;
}

}  // namespace orva

// Files of the MP4 targets: the writer and reader take paths, so each input goes to a file
// of a private folder in memory-backed storage (TMPDIR, else /dev/shm, else /tmp), made
// once and removed at exit.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace orva::fuzz {

inline const std::string &scratch_dir() {
  static const std::string dir = [] {
    std::string base = "/tmp";
    if (const char *t = std::getenv("TMPDIR"); t && *t)
      base = t;
    else if (access("/dev/shm", W_OK) == 0)
      base = "/dev/shm";
    std::string tmpl = base + "/orva-fuzz-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    std::string d(buf.data());
    static std::string removal = "rm -rf '" + d + "'";
    std::atexit([] {
      if (std::system(removal.c_str()) != 0) { /* best effort */
      }
    });
    return d;
  }();
  return dir;
}

inline std::string scratch(const char *name) { return scratch_dir() + "/" + name; }

inline bool put_file(const std::string &path, const uint8_t *data, size_t size) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

inline std::vector<uint8_t> get_file(const std::string &path) {
  std::vector<uint8_t> v;
  if (FILE *f = std::fopen(path.c_str(), "rb")) {
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) v.insert(v.end(), buf, buf + n);
    std::fclose(f);
  }
  return v;
}

}  // namespace orva::fuzz

/*
 * Gives each test process a throwaway home tree and resolves the source, build and artifact
 * folders, where an environment variable wins over the build-time default. usePrivateHome fills
 * g_home once and registers removeHome with atexit, so the tree is deleted at a normal exit unless
 * ORVA_KEEP_TEST_HOME is set. privateHome returns that same string, which stays empty until
 * usePrivateHome has run.
 */
#include "testsupport.h"

#include <dirent.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orvatest {
namespace {
std::string g_home;

void removeHome() {
  // The error_code overload of remove_all reports failure in ec instead of throwing, which matters
  // inside an atexit handler.
  if (!g_home.empty() && !std::getenv("ORVA_KEEP_TEST_HOME")) {
    std::error_code ec;
    fs::remove_all(g_home, ec);
  }
}
}  // namespace

void usePrivateHome() {
  // A second call returns at once, so each process gets one tree and removeHome is registered only
  // once.
  if (!g_home.empty()) return;
  std::string tmpl = (fs::temp_directory_path() / "orvatest-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, so tmpl must be a writable buffer; data() on a non-const
  // string gives one.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  g_home = tmpl;
  // Each row is a variable and the suffix appended to g_home; HOME gets the root itself.
  const char *dirs[][2] = {{"HOME", ""},
                           {"XDG_CONFIG_HOME", "/.config"},
                           {"XDG_DATA_HOME", "/.local/share"},
                           {"XDG_CACHE_HOME", "/.cache"},
                           {"XDG_RUNTIME_DIR", "/run"}};
  for (auto &d : dirs) {
    std::string p = g_home + d[1];
    // create_directories throws on failure; the 0700 mode matches the XDG rule that the runtime
    // folder be readable by its owner only.
    fs::create_directories(p);
    ::chmod(p.c_str(), 0700);
    ::setenv(d[0], p.c_str(), 1);
  }
  std::atexit(removeHome);
}

const std::string &privateHome() { return g_home; }

std::string sourceDir() {
  const char *s = std::getenv("ORVA_SOURCE_DIR");
  return s ? s : ORVA_DEFAULT_SOURCE_DIR;
}

std::string binaryDir() {
  const char *s = std::getenv("ORVA_BINARY_DIR");
  return s ? s : ORVA_DEFAULT_BINARY_DIR;
}

std::string artifactDir(const std::string &name) {
  fs::path p = fs::path(binaryDir()) / "test-artifacts" / name;
  fs::create_directories(p);
  return p.string();
}

// The dot test drops "." and ".." along with hidden names; a folder that cannot be opened counts
// as 0.
int countEntries(const char *dir) {
  int n = 0;
  if (DIR *d = opendir(dir)) {
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

}  // namespace orvatest

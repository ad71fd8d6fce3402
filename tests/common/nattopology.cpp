/*
 * Runs scripts/nat-topology with this process as owner and the given sites, keeps each
 * ORVA_NAT_NAME=VALUE line of its output under NAME, and sorts failures into unusable ones (to
 * skip) and real ones; runInNetns runs a callback on a thread moved into a namespace.
 */
#include "nattopology.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "netns.h"
#include "testsupport.h"

namespace orvatest {

bool NatTopology::build(const std::vector<std::string> &sites) {
  // Outside the test namespace the topology is marked unusable, so fixtures skip instead of
  // failing.
  if (!inTestNetns()) {
    m_unusable = true;
    m_error = "not inside a test namespace (run under scripts/netns-run)";
    return false;
  }
  std::string cmd = sourceDir() + "/scripts/nat-topology --owner " + std::to_string(getpid());
  for (const std::string &s : sites) cmd += " " + s;
  cmd += " 2>&1";
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) {
    m_error = "cannot run scripts/nat-topology";
    return false;
  }
  std::string out;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) out += buf;
  int status = pclose(p);
  size_t pos = 0;
  bool ready = false;
  while (pos < out.size()) {
    size_t nl = out.find('\n', pos);
    std::string line = out.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? out.size() : nl + 1;
    if (line == "ready") ready = true;
    const std::string prefix = "ORVA_NAT_";
    size_t eq = line.find('=');
    if (line.compare(0, prefix.size(), prefix) == 0 && eq != std::string::npos)
      m_values[line.substr(prefix.size(), eq - prefix.size())] = line.substr(eq + 1);
  }
  // Exit status 3 means NATs cannot be built on this host; it is checked before the generic
  // failure below.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
    m_unusable = true;
    m_error = "real NATs cannot be built here: " + out;
    return false;
  }
  if (!ready || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    m_error = "scripts/nat-topology failed: " + out;
    return false;
  }
  return true;
}

std::string NatTopology::value(const std::string &name) const {
  auto it = m_values.find(name);
  return it == m_values.end() ? std::string() : it->second;
}

bool runInNetns(const std::string &path, const std::function<void()> &fn) {
  bool entered = false;
  // A separate thread keeps the namespace change off the caller's thread; the join makes the call
  // synchronous and lets entered be read safely afterwards.
  std::thread t([&] {
    if (path.empty() || !enterNetns(path)) return;
    entered = true;
    fn();
  });
  t.join();
  if (!entered) ADD_FAILURE() << "cannot enter the network namespace '" << path << "'";
  return entered;
}

}  // namespace orvatest

/*
 * Reads the variables scripts/netns-run sets and moves threads between network namespaces, either
 * into an existing one opened by path or into a new one unshared on a fresh thread.
 */
#include "netns.h"

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvatest {
namespace {
std::string env(const char *k) {
  const char *v = std::getenv(k);
  return v ? v : "";
}

// Reads lo's flags and writes them back with IFF_UP added, since loopback starts down in a new
// network namespace.
bool loopbackUp() {
  int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0) return false;
  ifreq ifr{};
  std::snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "lo");
  bool ok = ::ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
  if (ok) {
    ifr.ifr_flags |= IFF_UP;
    ok = ::ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
  }
  ::close(s);
  return ok;
}
}  // namespace

bool inTestNetns() { return env("ORVA_NETNS") == "1"; }
bool hasLanPeer() { return !env("ORVA_PEER_NETNS").empty(); }
std::string lanAddr() { return env("ORVA_LAN_ADDR"); }
std::string peerAddr() { return env("ORVA_PEER_ADDR"); }

bool enterNetns(const std::string &path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // setns moves only the calling thread, and the fd can be closed right after it.
  bool ok = ::setns(fd, CLONE_NEWNET) == 0;
  ::close(fd);
  return ok;
}

std::thread runInPeer(std::function<void()> fn) {
  std::string path = env("ORVA_PEER_NETNS");
  // path and fn are copied into the thread because it may run after this call returns.
  return std::thread([path, fn] {
    if (path.empty() || !enterNetns(path)) {
      ADD_FAILURE() << "cannot enter the peer namespace (run under scripts/netns-run --lan)";
      return;
    }
    fn();
  });
}

std::thread runInIsolatedNetns(std::function<void()> fn) {
  return std::thread([fn] {
    if (::unshare(CLONE_NEWNET) != 0 || !loopbackUp()) {
      ADD_FAILURE() << "cannot make an isolated namespace";
      return;
    }
    fn();
  });
}

}  // namespace orvatest

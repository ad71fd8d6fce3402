// The namespace launcher keeps broadcast inside: a datagram to 255.255.255.255 sent from
// the test namespace reaches the peer namespace and no other namespace.
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "netns.h"
#include "testsupport.h"

namespace {
constexpr uint16_t kPort = 54999;

int boundUdp() {
  int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  int on = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(kPort);
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

// Waits up to ms for one datagram; returns its text or "" on silence.
std::string receive(int s, int ms) {
  pollfd p{s, POLLIN, 0};
  if (::poll(&p, 1, ms) != 1) return "";
  char buf[256];
  ssize_t n = ::recv(s, buf, sizeof buf, 0);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
}

struct Listener {
  int fd = -1;
  std::string got;
};
}  // namespace

TEST(NetnsLauncher, LoopbackOnlyWithoutLan) { ASSERT_TRUE(orvatest::inTestNetns()) << "run under scripts/netns-run"; }

TEST(NetnsLauncher, BroadcastReachesPeerAndNowhereElse) {
  ASSERT_TRUE(orvatest::hasLanPeer()) << "run under scripts/netns-run --lan";
  const std::string payload = "orva-broadcast-probe";

  Listener peer, isolated, outer;
  std::atomic<int> ready{0};
  std::atomic<bool> peerHeard{false};
  auto listen = [&](Listener &l, bool isPeer) {
    l.fd = boundUdp();
    ++ready;
    if (l.fd >= 0) {
      l.got = receive(l.fd, isPeer ? orvatest::kHangMs : 1500);  // short where it shows none comes
      if (isPeer) peerHeard = !l.got.empty();
      ::close(l.fd);
    }
  };
  std::thread tPeer = orvatest::runInPeer([&] { listen(peer, true); });
  std::thread tIso = orvatest::runInIsolatedNetns([&] { listen(isolated, false); });
  const char *outerNs = std::getenv("ORVA_OUTER_NETNS");
  std::thread tOuter;
  int expected = 2;
  if (outerNs) {
    ++expected;
    tOuter = std::thread([&] {
      if (!orvatest::enterNetns(outerNs)) {
        ++ready;
        return;
      }
      listen(outer, false);
    });
  }
  while (ready < expected) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  int on = 1;
  ASSERT_EQ(0, ::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on));
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(kPort);
  to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
  // UDP may drop a datagram on a loaded machine: repeat until the peer has it. Any copy
  // that reached another namespace would still be caught there.
  for (int i = 0; i < orvatest::kHangMs / 100 && !peerHeard; ++i) {
    ASSERT_EQ(static_cast<ssize_t>(payload.size()),
              ::sendto(s, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to))
        << "broadcast needs the launcher's default route";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ::close(s);

  tPeer.join();
  tIso.join();
  if (tOuter.joinable()) tOuter.join();
  EXPECT_EQ(payload, peer.got);
  EXPECT_EQ("", isolated.got);
  EXPECT_EQ("", outer.got);
}

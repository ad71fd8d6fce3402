// The launcher can put the simulator in the LAN peer namespace, so simulated devices and
// servers sit behind the veth pair while the test talks to them from its own side.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "netns.h"
#include "simprocess.h"

TEST(SimLauncherLan, StartsTheSimulatorInThePeerNamespace) {
  ASSERT_TRUE(orvatest::hasLanPeer());
  orvatest::SimProcess::Options o;
  o.args = {"--cloud-name-servers", orvatest::peerAddr()};
  o.netns = std::getenv("ORVA_PEER_NETNS");
  orvatest::SimProcess sim(o);
  ASSERT_TRUE(sim.start()) << sim.error();
  EXPECT_TRUE(sim.call("ping").ok);

  // Its name server answers at the peer's address, seen from the test's side.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(443);
  ::inet_pton(AF_INET, orvatest::peerAddr().c_str(), &a.sin_addr);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  ::close(fd);
  // ... and nothing listens there on this side's loopback.
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  EXPECT_NE(::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  ::close(fd);
  EXPECT_TRUE(sim.stop());
}

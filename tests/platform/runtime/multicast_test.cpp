// Multicast helpers between this namespace and the LAN peer namespace.
#include "runtime/sockets.h"

#include "netns.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Multicast, GroupOutsideRangeBecomesDefaultAndIsReceived) {
  ASSERT_TRUE(orvatest::hasLanPeer()) << "run under scripts/netns-run --lan";
  const uint32_t lan = orva_ip_from_text(orvatest::lanAddr().c_str());
  const uint32_t peer = orva_ip_from_text(orvatest::peerAddr().c_str());
  struct Case {
    const char *group;
    const char *joined;
  } cases[] = {
      {"239.1.1.1", "234.5.6.7"},
      {"224.0.2.0", "224.0.2.0"},
      {"238.255.255.255", "238.255.255.255"},
  };
  uint16_t port = 54190;
  for (const auto &c : cases) {
    // Each case gets a fresh port, 54191 onward, so a datagram from one case cannot reach another.
    ++port;
    int rx = orvacreateudpsock_multicast_response(lan, orva_ip_from_text(c.group), port);
    ASSERT_GE(rx, 0) << c.group;
    std::thread peer_side = orvatest::runInPeer([&] {
      int tx = orvacreateudpsock_multicast_request(peer, port, orva_ip_from_text(c.group));
      ASSERT_GE(tx, 0);
      // The first four bytes carry the total length, 8, ahead of the text.
      unsigned char msg[8] = {0, 0, 0, 8, 'p', 'i', 'n', 'g'};
      EXPECT_EQ(orvasendudpmsg(tx, msg, 8, orva_ip_from_text(c.joined), port), 0);
      orvaclosesock(tx);
    });
    // Joined before waiting, so the send has finished when select starts its budget.
    peer_side.join();
    uint32_t budget = orvatest::kHangUs;
    ASSERT_EQ(orvaselect(rx, &budget), 1) << "nothing arrived for group " << c.group;
    unsigned char buf[16];
    uint32_t from = 0;
    EXPECT_EQ(orvarecvudpmsg(rx, buf, sizeof buf, &from, nullptr), 8);
    EXPECT_EQ(from, peer);
    orvaclosesock(rx);
  }
}

}  // namespace

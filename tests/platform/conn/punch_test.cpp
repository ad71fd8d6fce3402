// One punch attempt against scripted peers on loopback: what may move the address the
// requests go to, and what completes the punch. The device is 127.0.3.1; 127.0.3.2 is
// someone else on the path.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "conn/platmsg.h"
#include "conn/remote.h"
#include "conn/rpc.h"
#include "connsim.h"
#include "orva/protocol_constants.h"

using namespace conntest;

namespace {

const char *kKey = "0123456789abcdef0123456789abcdef";

// A UDP socket of a scripted peer.
struct Peer {
  int fd = -1;
  uint16_t port = 0;
  explicit Peer(const char *addr) {
    fd = orvacreateudpsock(ip(addr), 0);
    sockaddr_in a{};
    socklen_t l = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &l);
    port = ntohs(a.sin_port);
  }
  ~Peer() { orvaclosesock(fd); }
  void send(const orva_rpc_msgbuf &m, uint16_t to) {
    orvasendudpmsg(fd, m.buf, static_cast<int>(m.len), ip("127.0.0.1"), to);
  }
  // Headers of what arrives within ms of the call, and then with no gap of 20 ms.
  std::vector<orva_rpc_RpcHeader> take(int ms) {
    std::vector<orva_rpc_RpcHeader> out;
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, ms) > 0) {
      orva_rpc_msgbuf in;
      uint32_t fip;
      uint16_t fport;
      int n = orvarecvudpmsg(fd, in.buf, sizeof in.buf, &fip, &fport);
      if (n <= 0) continue;
      in.len = static_cast<uint64_t>(n);
      orva_rpc_RpcHeader h;
      if (orva_rpc_RpcHeader_decode(&h, &in)) out.push_back(h);
      ms = 20;
    }
    return out;
  }
};

orva_rpc_msgbuf conn_msg(uint32_t rpc_type, uint32_t trans, const char *key) {
  orva_rpc_bodybuf body;
  std::memset(&body, 0, sizeof body);
  if (key) {
    EXPECT_TRUE(P2pConn_RpcRequest_encode(&body, key));
  }
  orva_rpc_msgbuf m;
  std::memset(&m, 0, sizeof m);
  EXPECT_TRUE(orva_rpc_RpcHeader_encode(&m, ORVA_RPC_VERSION, ORVA_METHOD_P2PCONN, rpc_type, 0, "", &body, trans, 1));
  return m;
}

int count(const std::vector<orva_rpc_RpcHeader> &hs, uint32_t rpc_type) {
  int n = 0;
  for (const auto &h : hs) n += h.rpc_type == rpc_type && std::strcmp(h.method, ORVA_METHOD_P2PCONN) == 0;
  return n;
}

class Punch : public ::testing::Test {
 protected:
  void SetUp() override {
    sock = orvacreateudpsock(ip("127.0.0.1"), 0);
    sockaddr_in a{};
    socklen_t l = sizeof a;
    getsockname(sock, reinterpret_cast<sockaddr *>(&a), &l);
    port = ntohs(a.sin_port);
    p.sock = sock;
    std::strcpy(p.security_key, kKey);
    p.device_ips[0] = ip("127.0.3.1");
  }
  void TearDown() override { orvaclosesock(sock); }
  uint64_t target(const Peer &peer) { return (static_cast<uint64_t>(ip("127.0.3.1")) << 16) | peer.port; }
  int sock = -1;
  uint16_t port = 0;
  orvap2ppunch p;
};

TEST_F(Punch, BothDirectionsCompleteItAndTheAnswerComesFromWhereTheDeviceSpeaks) {
  Peer dev("127.0.3.1"), other_port("127.0.3.1");
  p.peer.store(target(dev));
  uint8_t ok = 0;
  std::thread t([&] { ok = orvap2ptrypeer(&p); });
  // The device's first request reaches us; its NAT sends it from another port.
  auto reqs = dev.take(orvatest::kHangMs);
  ASSERT_GE(count(reqs, ORVA_RPC_REQUEST), 1);
  other_port.send(conn_msg(ORVA_RPC_REQUEST, 777, kKey), port);
  EXPECT_EQ(count(other_port.take(orvatest::kHangMs), ORVA_RPC_RESPONSE), 20);
  // Our request answered: the punch is complete, aimed at the port that spoke.
  dev.send(conn_msg(ORVA_RPC_RESPONSE, reqs[0].trans_id, nullptr), port);
  t.join();
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(p.peer.load(), (static_cast<uint64_t>(ip("127.0.3.1")) << 16) | dev.port);
}

TEST_F(Punch, NothingUncheckedMovesTheTargetOrCompletesIt) {
  Peer dev("127.0.3.1"), stranger("127.0.3.2"), wrong_key("127.0.3.1");
  p.peer.store(target(dev));
  p.budget_us = 600000;
  uint8_t ok = 1;
  std::thread t([&] { ok = orvap2ptrypeer(&p); });
  auto reqs = dev.take(orvatest::kHangMs);
  ASSERT_GE(count(reqs, ORVA_RPC_REQUEST), 1);
  // Someone else with the right key, the device's address with a wrong key, and an answer
  // that is not to our request: none is answered, none moves the target.
  stranger.send(conn_msg(ORVA_RPC_REQUEST, 1, kKey), port);
  stranger.send(conn_msg(ORVA_RPC_RESPONSE, reqs[0].trans_id, nullptr), port);
  wrong_key.send(conn_msg(ORVA_RPC_REQUEST, 2, "not-the-key"), port);
  dev.send(conn_msg(ORVA_RPC_RESPONSE, reqs[0].trans_id + 1, nullptr), port);
  EXPECT_EQ(count(stranger.take(200), ORVA_RPC_RESPONSE), 0);  // short: shows none comes
  EXPECT_EQ(count(wrong_key.take(50), ORVA_RPC_RESPONSE), 0);  // short: shows none comes
  EXPECT_EQ(p.peer.load(), target(dev));
  t.join();
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(p.peer.load(), target(dev));
}

}  // namespace

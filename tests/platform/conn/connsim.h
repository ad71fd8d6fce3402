// The simulated platform for connection tests: orva-sim with only its platform module,
// in the test's own namespace, and helpers for addresses and settings.
#pragma once
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "conn/conn.h"
#include "conn/remote.h"
#include "conn/rpc.h"
#include "orva/config.h"
#include "runtime/sockets.h"
#include "simprocess.h"

namespace conntest {

inline uint32_t ip(const char *text) { return orva_ip_from_text(text); }

// "a.b.c.d:port" of a default address in the shared constants.
inline uint32_t epIp(const std::string &ep) { return ip(ep.substr(0, ep.find(':')).c_str()); }
inline uint16_t epPort(const std::string &ep) { return static_cast<uint16_t>(std::stoi(ep.substr(ep.find(':') + 1))); }

// Starts the platform simulator with extra arguments (devices, faults).
inline std::unique_ptr<orvatest::SimProcess> startPlatform(std::vector<std::string> args,
                                                           const std::string &netns = "") {
  orvatest::SimProcess::Options o;
  o.args = {"--no-cloud", "--platform"};
  o.args.insert(o.args.end(), args.begin(), args.end());
  o.netns = netns;
  auto sim = std::make_unique<orvatest::SimProcess>(o);
  EXPECT_TRUE(sim->start()) << sim->error() << "\n" << sim->output();
  return sim;
}

// A port of the given socket type (SOCK_STREAM, SOCK_DGRAM) that is free on 127.0.0.1 now.
inline uint16_t freeLoopbackPort(int type) {
  int s = socket(AF_INET, type, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

// The first GetConnHelp answer of a library's life counts as a change of its own outside
// address, which sends the NAT check to test again; a connect meanwhile does not punch. A
// test whose connect is to punch lets that happen first, through a pass that asks about a
// device the platform does not know.
inline void learnOwnOutsideAddress() {
  mslive_dev d{};
  std::strcpy(d.device_id, "NOTLISTED");
  ASSERT_EQ(lib_orvaeucconn_setdevicelist(1, &d), 0);
  ASSERT_TRUE(orvaconn_pretreatment_wait_idle(orvatest::kHangMs));
  ASSERT_NE(orvaconn_last_outside_ip(), 0u) << "the platform did not answer";
  ASSERT_TRUE(orvaconn_nat_wait_valid(orvatest::kHangMs)) << "no NAT verdict after the first answer";
}

// Sends one framed message on a connection and expects the simulated device (which echoes
// every message when no session handler runs) to send it back unchanged.
inline void echoes(orvaconn *c) {
  orva_rpc_bodybuf body;
  std::memset(&body, 0, sizeof body);
  std::memcpy(body.buf, "ping", 4);
  body.len = 4;
  orva_rpc_msgbuf msg;
  std::memset(&msg, 0, sizeof msg);
  ASSERT_TRUE(orva_rpc_RpcHeader_encode(&msg, ORVA_RPC_VERSION, "SimPing", 1, 0, "", &body, 4242, 0));
  ASSERT_EQ(lib_orvaeucconn_send(c, msg.buf, static_cast<int>(msg.len)), 0);
  std::vector<uint8_t> got;
  const auto until = std::chrono::steady_clock::now() + orvatest::kHang;
  while (got.size() < msg.len && std::chrono::steady_clock::now() < until) {
    uint8_t buf[2048];
    if (lib_orvaeucconn_get_sock_type(c) == ORVA_SOCK_TCP) {
      uint32_t budget = 5000;
      if (lib_orvaeucconn_select(c, &budget) <= 0) continue;
    }
    int n = lib_orvaeucconn_recv(c, buf, sizeof buf);
    if (n > 0) got.insert(got.end(), buf, buf + n);
    if (n == -1) break;
  }
  ASSERT_EQ(got.size(), msg.len);
  EXPECT_EQ(0, std::memcmp(got.data(), msg.buf, msg.len));
}

// Sets a library setting for the rest of the test binary.
inline void setting(const char *key, const std::string &value) { orva_config(key, value.c_str()); }

}  // namespace conntest

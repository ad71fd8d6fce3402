// The simulated platform for connection tests: orva-sim with only its platform module,
// in the test's own namespace, and helpers for addresses and settings.
#pragma once
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "orva/config.h"
#include "runtime/sockets.h"
#include "simprocess.h"

namespace conntest {

inline uint32_t ip(const char *text) { return orva_ip_from_text(text); }

// "a.b.c.d:port" of a default address in the shared constants.
inline uint32_t epIp(const std::string &ep) { return ip(ep.substr(0, ep.find(':')).c_str()); }
inline uint16_t epPort(const std::string &ep) {
  return static_cast<uint16_t>(std::stoi(ep.substr(ep.find(':') + 1)));
}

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

// Sets a library setting for the rest of the test binary.
inline void setting(const char *key, const std::string &value) { orva_config(key, value.c_str()); }

}  // namespace conntest

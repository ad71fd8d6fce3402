// The simulated platform for connection tests: orva-sim with only its platform module,
// in the test's own namespace, and helpers for addresses and settings.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "orva/config.h"
#include "orva/runtime/sockets.h"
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

// Sets a library setting for the rest of the test binary.
inline void setting(const char *key, const std::string &value) { orva_config(key, value.c_str()); }

}  // namespace conntest

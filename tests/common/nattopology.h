// Real NATs for tests: scripts/nat-topology builds namespaces joined by veth pairs with
// nftables routers between them, inside the test's own namespace (scripts/netns-run).
//
//   orvatest::NatTopology net;
//   if (!net.build({"client=cone", "dev=symmetric"})) GTEST_SKIP() << net.error();
//   std::string world = net.ns("WORLD");             // where the servers run
//   orvatest::runInNetns(net.ns("CLIENT"), [&] { ... });  // sockets made there stay there
//   net.addr("DEV"), net.outside("CLIENT")             // 10.N.0.2, 198.18.N.2
//
// Sites, their kinds and the addresses: see the script's header. The namespaces live
// until the test process ends.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace orvatest {

class NatTopology {
 public:
  // False when the topology cannot be built here; error() then says why, and unusable()
  // tells a missing tool (nftables, veth) from a failure that a test should report.
  bool build(const std::vector<std::string> &sites);
  bool unusable() const { return m_unusable; }
  const std::string &error() const { return m_error; }
  // Values printed by the script, by name without the ORVA_NAT_ prefix ("" when absent).
  std::string value(const std::string &name) const;
  std::string ns(const std::string &site) const { return value(site); }  // "WORLD" for the world
  std::string addr(const std::string &site) const { return value(site + "_ADDR"); }
  std::string outside(const std::string &site) const { return value(site + "_OUTSIDE"); }

 private:
  std::map<std::string, std::string> m_values;
  std::string m_error;
  bool m_unusable = false;
};

// Runs fn on a new thread that first entered the namespace at path, and waits for it.
// Threads fn starts inherit the namespace. False (and a test failure) when it could not
// enter.
bool runInNetns(const std::string &path, const std::function<void()> &fn);

}  // namespace orvatest

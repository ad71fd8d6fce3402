// The simulated LAN of the device tests: orva-sim in the LAN peer namespace (scripts/
// netns-run --lan) with cameras and a recorder that answer LAN searches and LocalAuth on the
// peer's address, and log in with their own user names and passwords.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "netns.h"
#include "simprocess.h"

namespace lanworld {

struct device {
  const char *id;
  int port;
  const char *user, *pass;
  const char *extra;  // more options of --platform-device
};

// The devices of the LAN: a camera, a recorder with four channels, a camera whose user
// name and password are not ASCII, a camera that refuses every login and one that never
// answers a login.
inline const std::vector<device> &devices() {
  static const std::vector<device> d = {
      {"LANCAM1", 9101, "admin", "secret", ""},
      {"LANNVR1", 9102, "admin", "secret", ",type=nvr,channels=4"},
      {"LANUTF8", 9103, "管理员", "pässwörd密码", ""},
      {"LANREFUSE", 9104, "admin", "secret", ",auth=refuse"},
      {"LANSILENT", 9105, "admin", "secret", ",auth=silent"},
  };
  return d;
}

inline orvatest::SimProcess::Options options(std::vector<std::string> extra = {}) {
  orvatest::SimProcess::Options o;
  o.args = {"--no-cloud", "--camera-all"};
  for (const device &d : devices()) {
    o.args.push_back("--platform-device");
    o.args.push_back(std::string("id=") + d.id + ",lan=" + orvatest::peerAddr() + ":" + std::to_string(d.port) +
                     ",user=" + d.user + ",pass=" + d.pass + ",responder=1" + d.extra);
  }
  for (auto &e : extra) o.args.push_back(e);
  if (const char *ns = std::getenv("ORVA_PEER_NETNS")) o.netns = ns;
  return o;
}

inline const device &find(const std::string &id) {
  for (const device &d : devices())
    if (id == d.id) return d;
  return devices().front();
}

}  // namespace lanworld

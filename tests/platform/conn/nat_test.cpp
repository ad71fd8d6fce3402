// The remote roads through real NAT routers (scripts/nat-topology): clients behind cone,
// full-cone and symmetric NATs and on an open address, devices behind a cone and a
// symmetric NAT and one on the client's own LAN. The platform servers live in the world
// namespace; each client runs the connection library on a thread inside its own site.
// What the NAT check finds and which road is taken are the routers' doing, not the
// simulator's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "conn/remote.h"
#include "connsim.h"
#include "natworld.h"
#include "orva/config_keys.h"
#include "orva/protocol_constants.h"
#include "runtime/log.h"

using namespace conntest;

namespace {

const char *kUser = "acct-user";
const char *kPass = "acct-pass";

// Sites, in order: the N of 10.N.0.0/24 and 198.18.N.2 is the position.
const std::vector<std::string> kSites = {"ccone=cone",  "csym=symmetric", "cfull=fullcone", "copen=open",
                                         "home=cone:2", "dcone=cone",     "dsym=symmetric"};

class Nat : public orvatest::NatWorldTest {
 protected:
  // Both suites share one topology and one simulator: building the routers is most of
  // this binary's time. The environment below takes them down at the end.
  static void SetUpTestSuite() {
    if (net_) return;
    if (std::getenv("ORVA_TEST_DEBUG")) dbg_on();
    setting(ORVA_CFG_CONN_TIME_BUDGET_US, "1000000");
    setting(ORVA_CFG_CONN_HANDSHAKE_US, "2000000");
    net_ = new orvatest::NatTopology;
    if (!net_->build(kSites)) return;
    auto dev = [&](const char *id, const std::string &site, const std::string &host, int nat) {
      return std::string("id=") + id + ",lan=" + net_->addr(host) + ":9100,outside=" + net_->outside(site) +
             ",nat=" + std::to_string(nat) + ",p2p=1,netns=" + net_->ns(host);
    };
    sim_ = startPlatform({"--platform-net", "198.18.0", "--platform-nat-mode", "real", "--platform-device",
                          dev("DCONE", "DCONE", "DCONE", ORVA_NAT_RESTRICTED_PORT_CONE), "--platform-device",
                          dev("DSYM", "DSYM", "DSYM", ORVA_NAT_SYMMETRIC), "--platform-device",
                          dev("DHOME", "HOME", "HOME_2", ORVA_NAT_RESTRICTED_PORT_CONE)},
                         net_->ns("WORLD"))
               .release();
  }
  // Kept between the suites; NatEnvironment takes them down once all have run.
  static void TearDownTestSuite() {}
  static void takeDown() { NatWorldTest::TearDownTestSuite(); }

  // Starts the library in the client's site and waits for its NAT verdict. Where the LAN
  // road is to win, the listener that holds the punched road back waits long enough for it
  // however busy the machine is.
  static void start(int conn_type) {
    setting(ORVA_CFG_CONN_TIME_BUDGET_US, conn_type == ORVA_CONN_LAN ? "5000000" : "1000000");
    ASSERT_EQ(lib_orvaeucconn_init(), 0);
    ASSERT_EQ(lib_orvaeucconn_setconnpolicy("198.18.0.12"), 0);
    ASSERT_TRUE(orvaconn_nat_wait_valid(orvatest::kHangMs)) << "no NAT verdict";
  }
  static double stat(const std::string &path) { return sim_->call("platform.stats").num(path); }
  friend class NatEnvironment;
};

class NatEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { Nat::takeDown(); }
};
::testing::Environment *const kNatEnvironment = ::testing::AddGlobalTestEnvironment(new NatEnvironment);

struct NatCase {
  const char *name;
  const char *client;  // site
  const char *device;
  int verdict;    // what the NAT check finds through the client's router
  int conn_type;  // the road connect v1 takes
};

const NatCase kCases[] = {
    {"cone_to_cone_is_punched", "CCONE", "DCONE", ORVA_NAT_RESTRICTED_PORT_CONE, ORVA_CONN_P2P_OUTSIDE},
    {"cone_to_symmetric_goes_by_relay", "CCONE", "DSYM", ORVA_NAT_RESTRICTED_PORT_CONE, ORVA_CONN_RELAY},
    {"symmetric_to_cone_goes_by_relay", "CSYM", "DCONE", ORVA_NAT_SYMMETRIC, ORVA_CONN_RELAY},
    {"symmetric_to_symmetric_goes_by_relay", "CSYM", "DSYM", ORVA_NAT_SYMMETRIC, ORVA_CONN_RELAY},
    {"full_cone_takes_the_new_port_of_a_symmetric_device", "CFULL", "DSYM", ORVA_NAT_FULL_CONE, ORVA_CONN_P2P_OUTSIDE},
    {"open_address_to_cone_is_punched", "COPEN", "DCONE", ORVA_NAT_OPEN_IP, ORVA_CONN_P2P_OUTSIDE},
    {"same_outside_address_takes_the_lan", "HOME", "DHOME", ORVA_NAT_RESTRICTED_PORT_CONE, ORVA_CONN_LAN},
};

class NatRoads : public Nat, public ::testing::WithParamInterface<NatCase> {};

TEST_P(NatRoads, VerdictAndRoad) {
  const NatCase &k = GetParam();
  const double piped = stat("relayPiped");
  orvatest::runInNetns(net_->ns(k.client), [&] {
    start(k.conn_type);
    const orva_natinfo nat = orvaconn_nat_info();
    EXPECT_EQ(nat.nat_type, k.verdict) << orva_nat_type_name(nat.nat_type);
    EXPECT_EQ(nat.outside_ip, ip(net_->outside(k.client).c_str()));
    orvaconn *c = lib_orvaeucconn_connect_v1(k.device, kUser, kPass);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(lib_orvaeucconn_get_err_code(c), 0);
    if (lib_orvaeucconn_get_err_code(c) == 0) {
      EXPECT_EQ(lib_orvaeucconn_get_conn_type(c), k.conn_type);
      echoes(c);
    }
    lib_orvaeucconn_close(c);
    lib_orvaeucconn_deinit();
  });
  // The platform heard the same verdict, from the router's outside address.
  auto report = sim_->call("platform.stats")["natReport"];
  EXPECT_EQ(report["nat_type"].integer(), k.verdict);
  EXPECT_EQ(report["outside_ip"].str(), net_->outside(k.client));
  if (k.conn_type == ORVA_CONN_RELAY) {
    EXPECT_EQ(stat("relayPiped"), piped + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, NatRoads, ::testing::ValuesIn(kCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(Nat, V2TakesTheLearntRoadNextTime) {
  const struct {
    const char *client, *device;
    int conn_type;
  } cases[] = {{"CCONE", "DCONE", ORVA_CONN_P2P_OUTSIDE}, {"HOME", "DHOME", ORVA_CONN_LAN}};
  for (const auto &k : cases) {
    orvatest::runInNetns(net_->ns(k.client), [&] {
      start(k.conn_type);
      learnOwnOutsideAddress();
      orvaconn *c = lib_orvaeucconn_connect(k.device, kUser, kPass);  // not known: the race
      EXPECT_EQ(lib_orvaeucconn_get_err_code(c), 0) << k.device;
      EXPECT_EQ(lib_orvaeucconn_get_conn_type(c), k.conn_type) << k.device;
      lib_orvaeucconn_close(c);
      ASSERT_TRUE(orvaconn_pretreatment_wait_idle(orvatest::kHangMs));
      orvaconnhelp h;
      ASSERT_TRUE(orvaconn_table_get(k.device, kUser, kPass, &h));
      EXPECT_EQ(h.local_usable, k.conn_type == ORVA_CONN_LAN ? 1 : 0) << k.device;
      // A negotiation is one introduction, however many of its three P2pInit copies a
      // busy machine made the client send before the answer came.
      const double lookups = stat("cpolicy"), intros = stat("p2p.introductions");
      c = lib_orvaeucconn_connect(k.device, kUser, kPass);  // known: straight there
      EXPECT_EQ(lib_orvaeucconn_get_err_code(c), 0) << k.device;
      EXPECT_EQ(lib_orvaeucconn_get_conn_type(c), k.conn_type) << k.device;
      echoes(c);
      lib_orvaeucconn_close(c);
      EXPECT_EQ(stat("cpolicy"), lookups) << k.device;
      EXPECT_EQ(stat("p2p.introductions"), intros + (k.conn_type == ORVA_CONN_LAN ? 0 : 1)) << k.device;
      lib_orvaeucconn_deinit();
    });
  }
}

}  // namespace

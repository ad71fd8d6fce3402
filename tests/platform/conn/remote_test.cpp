// The remote roads against the simulated platform on loopback: connect v1 (the race of
// every road and its preference rules), the hole punch onto reliable UDP with the P2P
// server's and the device's faults, the relay when punching is impossible, and connect v2
// with the pretreatment that teaches it the road. (Real NAT routers: nat_test.cpp.)
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "conn/conn.h"
#include "conn/remote.h"
#include "conn/rpc.h"
#include "connsim.h"
#include "orva/config_keys.h"
#include "orva/protocol_constants.h"
#include "runtime/log.h"

using namespace conntest;

namespace {

const char *kUser = "acct-user";
const char *kPass = "acct-pass";

// ---- the winner rules, without a network ----

struct PickCase {
  const char *name;
  const char *ready;  // candidates ready: u(pnp) p(2p) r(elay) l(an) t(cp outside)
  bool nego_over, p2p_failed, upnp_failed, local_failed, listener_ended, relay_failed, relay_started;
  OrvaPick want;
};

const PickCase kPicks[] = {
    {"upnp_before_lan_in_one_poll", "ul", true, false, false, false, false, false, true, OrvaPick::Upnp},
    {"p2p_waits_for_the_listener", "p", true, false, false, false, false, false, true, OrvaPick::Wait},
    {"p2p_after_the_listener", "p", true, false, false, false, true, false, true, OrvaPick::P2p},
    {"tcp_outside_before_a_waiting_p2p", "pt", true, false, false, false, false, false, true, OrvaPick::TcpOutside},
    {"p2p_before_lan_once_the_listener_ended", "pl", true, false, false, false, true, false, true, OrvaPick::P2p},
    {"relay_waits_while_p2p_side_lives", "r", true, false, true, true, false, false, true, OrvaPick::Wait},
    {"relay_once_p2p_side_failed", "r", true, true, true, true, true, false, true, OrvaPick::Relay},
    {"relay_when_negotiation_never_ended", "r", false, false, false, false, false, false, true, OrvaPick::Relay},
    {"lan_before_relay_while_p2p_side_lives", "rl", true, false, false, false, false, false, true, OrvaPick::Local},
    {"relay_here_for_an_old_device", "", true, true, true, true, true, false, false, OrvaPick::RelayHere},
    {"give_up_when_everything_failed", "", true, true, true, true, true, true, true, OrvaPick::GiveUp},
    {"wait_while_roads_run", "", true, false, false, false, false, false, true, OrvaPick::Wait},
};

TEST(RemotePick, FollowsThePreferenceRules) {
  for (const PickCase &c : kPicks) {
    orvaconn *conn = orvaconn_new();
    ASSERT_NE(conn, nullptr);
    for (const char *r = c.ready; *r; ++r) {
      orvausrconn *cand = *r == 'u'   ? &conn->cand_upnp
                          : *r == 'p' ? &conn->cand_p2p
                          : *r == 'r' ? &conn->cand_relay
                          : *r == 'l' ? &conn->cand_local
                                      : &conn->cand_tcpout;
      cand->ready.store(1);
    }
    conn->p2p_nego_over.store(c.nego_over);
    conn->p2p_failed.store(c.p2p_failed);
    conn->upnp_failed.store(c.upnp_failed);
    conn->local_failed.store(c.local_failed);
    conn->tcplisten_ended.store(c.listener_ended);
    conn->relay_failed.store(c.relay_failed);
    EXPECT_EQ(orvaconn_v1_pick(conn, c.relay_started), c.want) << c.name;
    for (orvausrconn *cand :
         {&conn->cand_upnp, &conn->cand_p2p, &conn->cand_relay, &conn->cand_local, &conn->cand_tcpout})
      cand->ready.store(0);
    lib_orvaeucconn_close(conn);
  }
}

TEST(RemotePick, RefusesOnlyThePairsThatCannotBePunched) {
  const struct {
    int own, device;
    bool refused;
  } pairs[] = {
      {ORVA_NAT_RESTRICTED_PORT_CONE, ORVA_NAT_RESTRICTED_PORT_CONE, false},
      {ORVA_NAT_RESTRICTED_PORT_CONE, ORVA_NAT_SYMMETRIC, true},
      {ORVA_NAT_SYMMETRIC, ORVA_NAT_RESTRICTED_PORT_CONE, true},
      {ORVA_NAT_SYMMETRIC, ORVA_NAT_SYMMETRIC, true},
      {ORVA_NAT_SYMMETRIC, ORVA_NAT_FULL_CONE, false},
      {ORVA_NAT_FULL_CONE, ORVA_NAT_SYMMETRIC, false},
      {ORVA_NAT_OPEN_IP, ORVA_NAT_SYMMETRIC, false},
      {ORVA_NAT_DYNAMIC_IP, ORVA_NAT_OPEN_IP, true},
      {ORVA_NAT_FULL_CONE, ORVA_NAT_DYNAMIC_IP, true},
  };
  for (const auto &p : pairs)
    EXPECT_EQ(orvaconn_nat_pair_refused(p.own, p.device), p.refused) << p.own << "/" << p.device;
}

// ---- against the simulated platform ----

// Devices register with the P2P server from addresses of their own, so the server sees
// them behind other outside addresses than the client's 127.0.0.1.
const char *const kDevices[] = {
    "id=PCAM,lan=127.0.2.1:0,outside=127.0.2.1,nat=4,p2p=1",
    "id=PLAN,lan=127.0.2.2:30102,outside=127.0.0.1,nat=4,p2p=1",  // behind our outside IP
    "id=PUPNP,lan=127.0.2.3:30103,upnp=127.0.2.4:30104,outside=127.0.2.3,nat=4,p2p=1",
    "id=POLD,lan=127.0.2.5:0,outside=127.0.2.5,nat=4,p2p=1,version=0.0.2",
    "id=PDYN,lan=127.0.2.6:0,outside=127.0.2.6,nat=6,p2p=1",
};

class Remote : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (std::getenv("ORVA_TEST_DEBUG")) dbg_on();
    setting(ORVA_CFG_CONN_TIME_BUDGET_US, "700000");
    setting(ORVA_CFG_CONN_HANDSHAKE_US, "1000000");
    std::vector<std::string> args = {"--platform-nat-mode", "real"};
    for (const char *d : kDevices) {
      args.push_back("--platform-device");
      args.push_back(d);
    }
    sim_ = startPlatform(args).release();
  }
  static void TearDownTestSuite() {
    delete sim_;
    sim_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(sim_ && sim_->running());
    ASSERT_EQ(lib_orvaeucconn_init(), 0);
    ASSERT_EQ(lib_orvaeucconn_setconnpolicy("127.0.0.12"), 0);
    ASSERT_TRUE(orvaconn_nat_wait_valid(orvatest::kHangMs)) << "no NAT verdict";
  }
  void TearDown() override {
    lib_orvaeucconn_deinit();
    setting(ORVA_CFG_CONN_TIME_BUDGET_US, "700000");
    setting(ORVA_CFG_CONN_PREFER_WAIT_MS, std::to_string(ORVA_CFG_CONN_PREFER_WAIT_MS_DEF));
    sim_->call("platform.fault", R"({"server":"p2p","mode":""})");
    sim_->call("platform.fault", R"({"server":"cpolicy","mode":""})");
    for (const char *id : {"PCAM", "PLAN", "PUPNP", "POLD", "PDYN"})
      sim_->call("platform.device.set", std::string("{\"id\":\"") + id + R"(","punch":"","auth":""})");
  }
  static void fault(const std::string &server, const std::string &mode) {
    ASSERT_TRUE(sim_->call("platform.fault", "{\"server\":\"" + server + "\",\"mode\":\"" + mode + "\"}").ok);
  }
  static void device(const std::string &id, const std::string &key, const std::string &value) {
    ASSERT_TRUE(sim_->call("platform.device.set", "{\"id\":\"" + id + "\",\"" + key + "\":\"" + value + "\"}").ok);
  }
  static double stat(const std::string &path) { return sim_->call("platform.stats").num(path); }
  static std::string punchKey(const std::string &id) {
    return sim_->call("platform.device.info", "{\"id\":\"" + id + "\"}").str("punch.key");
  }

  static orvatest::SimProcess *sim_;
};
orvatest::SimProcess *Remote::sim_ = nullptr;

TEST_F(Remote, RefusesAMissingDeviceIdAndAMissingList) {
  orvaconn *c = lib_orvaeucconn_connect_v1(nullptr, kUser, kPass);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(lib_orvaeucconn_get_err_code(c), ORVA_CONN_ERR_PARAM);
  lib_orvaeucconn_close(c);
  EXPECT_EQ(lib_orvaeucconn_setdevicelist(3, nullptr), -1);
  mslive_dev none{};
  EXPECT_EQ(lib_orvaeucconn_setdevicelist(0, &none), 0);
}

TEST_F(Remote, PunchedRoadCarriesBytesBothWaysUnderTheDevicesKey) {
  orvaconn *c = lib_orvaeucconn_connect_v1("PCAM", kUser, kPass);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(lib_orvaeucconn_get_err_code(c), 0);
  EXPECT_EQ(lib_orvaeucconn_get_conn_type(c), ORVA_CONN_P2P_OUTSIDE);
  EXPECT_EQ(lib_orvaeucconn_get_sock_type(c), ORVA_SOCK_RUDP);
  orva_sockaddr peer{};
  lib_orvaeucconn_get_peer_name(c, &peer);
  EXPECT_EQ(peer.ip, ip("127.0.2.1"));
  EXPECT_EQ(std::string(lib_orvaeucconn_get_conn_identifer(c)->security_key), punchKey("PCAM"));
  echoes(c);
  lib_orvaeucconn_close(c);
}

// What the P2P server and the device may do wrong, and the road that still comes. The
// server's P2pInfo is a request of its own under an id of its own: it starts the punch
// whatever its id; an answer to the P2pInit is taken only under the P2pInit's id.
struct FaultCase {
  const char *name;
  const char *id;             // the device
  const char *server, *mode;  // platform.fault, or "device" for the device's punch fault
  int conn_type;
};
const FaultCase kFaults[] = {
    {"p2p_server_silent", "PCAM", "p2p", "silent", ORVA_CONN_RELAY},
    {"p2p_server_never_tells_the_device", "PCAM", "p2p", "noinfo", ORVA_CONN_RELAY},
    // Taken, the answer would have started the UPnP road, which outranks the punch.
    {"answer_under_another_id_is_ignored_the_p2pinfo_punches", "PUPNP", "p2p", "transid", ORVA_CONN_P2P_OUTSIDE},
    {"false_p2pinfo_from_elsewhere_is_ignored", "PCAM", "p2p", "spoof", ORVA_CONN_P2P_OUTSIDE},
    {"junk_datagrams_are_ignored", "PCAM", "p2p", "junk", ORVA_CONN_P2P_OUTSIDE},
    {"device_never_punches", "PCAM", "device", "silent", ORVA_CONN_RELAY},
    {"device_punches_with_another_key", "PCAM", "device", "badkey", ORVA_CONN_RELAY},
    {"device_has_no_reliable_udp", "PCAM", "device", "noenet", ORVA_CONN_RELAY},
};

class RemoteFaults : public Remote, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(RemoteFaults, TheRoadThatWorksIsTaken) {
  const FaultCase &f = GetParam();
  if (std::string(f.server) == "device") {
    device(f.id, "punch", f.mode);
  } else {
    fault(f.server, f.mode);
  }
  const double piped = stat("relayPiped");
  orvaconn *c = lib_orvaeucconn_connect_v1(f.id, kUser, kPass);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(lib_orvaeucconn_get_err_code(c), 0);
  EXPECT_EQ(lib_orvaeucconn_get_conn_type(c), f.conn_type);
  if (f.conn_type == ORVA_CONN_RELAY) {
    EXPECT_EQ(stat("relayPiped"), piped + 1);
  }
  echoes(c);
  lib_orvaeucconn_close(c);
}

INSTANTIATE_TEST_SUITE_P(Table, RemoteFaults, ::testing::ValuesIn(kFaults),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(Remote, ThePreferredOfSeveralAnsweringRoadsWins) {
  // However busy the machine, both roads answer within the windows: the listener that holds
  // the punched road back waits long enough for the LAN, and a ready road waits for the
  // preferred one as long as that is under way.
  lib_orvaeucconn_deinit();
  setting(ORVA_CFG_CONN_TIME_BUDGET_US, "5000000");
  setting(ORVA_CFG_CONN_PREFER_WAIT_MS, "20000");
  ASSERT_EQ(lib_orvaeucconn_init(), 0);
  ASSERT_EQ(lib_orvaeucconn_setconnpolicy("127.0.0.12"), 0);
  ASSERT_TRUE(orvaconn_nat_wait_valid(orvatest::kHangMs)) << "no NAT verdict";
  const struct {
    const char *id;
    int conn_type;
  } cases[] = {{"PLAN", ORVA_CONN_LAN}, {"PUPNP", ORVA_CONN_UPNP}};
  for (const auto &k : cases) {
    orvaconn *c = lib_orvaeucconn_connect_v1(k.id, kUser, kPass);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(lib_orvaeucconn_get_err_code(c), 0) << k.id;
    EXPECT_EQ(lib_orvaeucconn_get_conn_type(c), k.conn_type) << k.id;
    echoes(c);
    lib_orvaeucconn_close(c);
  }
}

TEST_F(Remote, AnOldDeviceIsRelayedFromTheConnectingThread) {
  // Version 0.0.2: no relay worker at the start and no confirmation; the punch fails.
  device("POLD", "punch", "silent");
  orvaconn *c = lib_orvaeucconn_connect_v1("POLD", kUser, kPass);
  ASSERT_EQ(lib_orvaeucconn_get_err_code(c), 0);
  EXPECT_EQ(lib_orvaeucconn_get_conn_type(c), ORVA_CONN_RELAY);
  EXPECT_FALSE(c->has_relay);
  echoes(c);
  lib_orvaeucconn_close(c);
}

TEST_F(Remote, PretreatmentAsksForFourDevicesAtATime) {
  const double before = sim_->call("platform.stats")["connHelpBatches"].size();
  std::vector<mslive_dev> list(5);
  const char *ids[] = {"PCAM", "PLAN", "PUPNP", "POLD", "PDYN"};
  for (int i = 0; i < 5; ++i) {
    std::strcpy(list[i].device_id, ids[i]);
    std::strcpy(list[i].user_name, kUser);
    std::strcpy(list[i].user_pass, kPass);
  }
  ASSERT_EQ(lib_orvaeucconn_setdevicelist(5, list.data()), 0);
  ASSERT_TRUE(orvaconn_pretreatment_wait_idle(orvatest::kHangMs));
  auto batches = sim_->call("platform.stats")["connHelpBatches"];
  ASSERT_EQ(batches.size(), before + 2);
  EXPECT_EQ(batches.at(batches.size() - 2).integer(), 4);
  EXPECT_EQ(batches.at(batches.size() - 1).integer(), 1);
  orvaconnhelp h;
  ASSERT_TRUE(orvaconn_table_get("PLAN", kUser, kPass, &h));
  EXPECT_EQ(h.local_usable, 1);  // behind the same outside address: its LAN port was probed
  ASSERT_TRUE(orvaconn_table_get("PUPNP", kUser, kPass, &h));
  EXPECT_EQ(h.upnp_usable, 1);
  ASSERT_TRUE(orvaconn_table_get("PCAM", kUser, kPass, &h));
  EXPECT_EQ(h.local_usable, 0);
  // Listed again: known devices are not asked about twice.
  ASSERT_EQ(lib_orvaeucconn_setdevicelist(5, list.data()), 0);
  ASSERT_TRUE(orvaconn_pretreatment_wait_idle(orvatest::kHangMs));
  EXPECT_EQ(sim_->call("platform.stats")["connHelpBatches"].size(), before + 2);
}

TEST_F(Remote, V2LearnsTheRoadAndTakesItWithoutTheRace) {
  learnOwnOutsideAddress();
  // Not known yet: the race, and the device is queued for the pretreatment.
  orvaconn *c = lib_orvaeucconn_connect("PCAM", kUser, kPass);
  ASSERT_EQ(lib_orvaeucconn_get_err_code(c), 0);
  EXPECT_EQ(lib_orvaeucconn_get_conn_type(c), ORVA_CONN_P2P_OUTSIDE);
  lib_orvaeucconn_close(c);
  ASSERT_TRUE(orvaconn_pretreatment_wait_idle(orvatest::kHangMs));
  ASSERT_TRUE(orvaconn_table_get("PCAM", kUser, kPass, nullptr));
  // Known: straight to the punch, without a server lookup.
  const double lookups = stat("cpolicy");
  c = lib_orvaeucconn_connect("PCAM", kUser, kPass);
  ASSERT_EQ(lib_orvaeucconn_get_err_code(c), 0);
  EXPECT_EQ(lib_orvaeucconn_get_conn_type(c), ORVA_CONN_P2P_OUTSIDE);
  EXPECT_EQ(stat("cpolicy"), lookups);
  echoes(c);
  lib_orvaeucconn_close(c);
}

TEST_F(Remote, V2FallsBackToTheRelayAndLearnsTheDeviceAnew) {
  mslive_dev d{};
  std::strcpy(d.device_id, "PLAN");
  std::strcpy(d.user_name, kUser);
  std::strcpy(d.user_pass, kPass);
  ASSERT_EQ(lib_orvaeucconn_setdevicelist(1, &d), 0);
  ASSERT_TRUE(orvaconn_pretreatment_wait_idle(orvatest::kHangMs));
  orvaconnhelp h;
  ASSERT_TRUE(orvaconn_table_get("PLAN", kUser, kPass, &h));
  ASSERT_EQ(h.local_usable, 1);
  const double inits = stat("p2p.inits");
  orvaconn *c = lib_orvaeucconn_connect("PLAN", kUser, kPass);
  ASSERT_EQ(lib_orvaeucconn_get_err_code(c), 0);
  EXPECT_EQ(lib_orvaeucconn_get_conn_type(c), ORVA_CONN_LAN);
  EXPECT_EQ(stat("p2p.inits"), inits);  // no negotiation at all
  lib_orvaeucconn_close(c);

  device("PLAN", "auth", "refuse");
  const double piped = stat("relayPiped");
  c = lib_orvaeucconn_connect("PLAN", kUser, kPass);
  ASSERT_EQ(lib_orvaeucconn_get_err_code(c), 0);
  EXPECT_EQ(lib_orvaeucconn_get_conn_type(c), ORVA_CONN_RELAY);
  EXPECT_EQ(stat("relayPiped"), piped + 1);
  lib_orvaeucconn_close(c);
  // The record went and the device was queued again: the next pass learns it anew.
  ASSERT_TRUE(orvaconn_pretreatment_wait_idle(orvatest::kHangMs));
  EXPECT_TRUE(orvaconn_table_get("PLAN", kUser, kPass, nullptr));
}

TEST_F(Remote, V2RelaysAPairThatCannotBePunchedAndKeepsTheRecord) {
  mslive_dev d{};
  std::strcpy(d.device_id, "PDYN");
  std::strcpy(d.user_name, kUser);
  std::strcpy(d.user_pass, kPass);
  ASSERT_EQ(lib_orvaeucconn_setdevicelist(1, &d), 0);
  ASSERT_TRUE(orvaconn_pretreatment_wait_idle(orvatest::kHangMs));
  const double inits = stat("p2p.inits"), batches = sim_->call("platform.stats")["connHelpBatches"].size();
  orvaconn *c = lib_orvaeucconn_connect("PDYN", kUser, kPass);
  ASSERT_EQ(lib_orvaeucconn_get_err_code(c), 0);
  EXPECT_EQ(lib_orvaeucconn_get_conn_type(c), ORVA_CONN_RELAY);
  EXPECT_EQ(stat("p2p.inits"), inits);
  lib_orvaeucconn_close(c);
  ASSERT_TRUE(orvaconn_pretreatment_wait_idle(orvatest::kHangMs));
  EXPECT_EQ(sim_->call("platform.stats")["connHelpBatches"].size(), batches);  // not queued again
  EXPECT_TRUE(orvaconn_table_get("PDYN", kUser, kPass, nullptr));
}

// The first answer of a library's life is a change of the own outside address, from none:
// logged as any other, and the NAT verdict is tested again. Later answers from the same
// address change nothing.
TEST_F(Remote, TheFirstAnswerChangesTheOutsideAddressFromNone) {
  const double tests = stat("natGetInfo") + stat("natOne");
  dbg_on();
  testing::internal::CaptureStdout();
  mslive_dev d{};
  for (const char *id : {"NOTLISTED1", "NOTLISTED2"}) {
    std::strcpy(d.device_id, id);
    ASSERT_EQ(lib_orvaeucconn_setdevicelist(1, &d), 0);
    ASSERT_TRUE(orvaconn_pretreatment_wait_idle(orvatest::kHangMs));
  }
  const std::string log = testing::internal::GetCapturedStdout();
  if (!std::getenv("ORVA_TEST_DEBUG")) dbg_off();
  EXPECT_EQ(orvaconn_last_outside_ip(), ip("127.0.0.1"));
  const std::string change = "orvaconngetconnhelp found outside_ip change [127.0.0.1] vs [0.0.0.0]\n";
  const size_t at = log.find(change);
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find("found outside_ip change", at + change.size()), std::string::npos)
      << "only the first answer is a change";
  const auto until = std::chrono::steady_clock::now() + orvatest::kHang;
  while (stat("natGetInfo") + stat("natOne") == tests && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GT(stat("natGetInfo") + stat("natOne"), tests) << "the NAT check never tested again";
  EXPECT_TRUE(orvaconn_nat_wait_valid(orvatest::kHangMs));
}

// A pass holds the list from start to end: a connect that does not find its device waits
// for the pass under way before it queues the device and races the roads. The platform
// hears the pass's lookup and keeps it waiting for the time budget; nothing of the connect
// reaches the platform before that pass has ended.
TEST_F(Remote, AConnectThatFindsNoRecordWaitsForThePassUnderWay) {
  lib_orvaeucconn_deinit();
  setting(ORVA_CFG_CONN_TIME_BUDGET_US, "2000000");
  ASSERT_EQ(lib_orvaeucconn_init(), 0);
  ASSERT_EQ(lib_orvaeucconn_setconnpolicy("127.0.0.12"), 0);
  ASSERT_TRUE(orvaconn_nat_wait_valid(orvatest::kHangMs)) << "no NAT verdict";
  const uint64_t passes = orvaconn_pretreatment_passes();
  fault("cpolicy", "helpsilent");
  const size_t asked = sim_->call("platform.stats")["connHelpBatches"].size();
  mslive_dev d{};
  std::strcpy(d.device_id, "PCAM");
  std::strcpy(d.user_name, kUser);
  std::strcpy(d.user_pass, kPass);
  ASSERT_EQ(lib_orvaeucconn_setdevicelist(1, &d), 0);
  auto until = std::chrono::steady_clock::now() + orvatest::kHang;
  while (sim_->call("platform.stats")["connHelpBatches"].size() == asked && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const double heard = stat("cpolicy");  // the pass's lookup, now waiting
  orvaconn *c = nullptr;
  std::thread connect([&] { c = lib_orvaeucconn_connect("PLAN", kUser, kPass); });
  until = std::chrono::steady_clock::now() + orvatest::kHang;
  while (stat("cpolicy") == heard && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GT(orvaconn_pretreatment_passes(), passes) << "the connect went on while the pass held the list";
  connect.join();
  lib_orvaeucconn_close(c);
}

// The demo world of scripts/run: the account's cloud devices are reached through the P2P
// server, an offline one gives the platform's refusal.
TEST(DemoWorld, CloudDevicesArePunchedAndAnOfflineOneIsRefused) {
  setting(ORVA_CFG_CONN_TIME_BUDGET_US, "700000");
  auto sim = startPlatform({"--demo", "--camera-all"});
  ASSERT_TRUE(sim->running());
  ASSERT_EQ(lib_orvaeucconn_init(), 0);
  ASSERT_EQ(lib_orvaeucconn_setconnpolicy("127.0.0.12"), 0);
  ASSERT_TRUE(orvaconn_nat_wait_valid(orvatest::kHangMs));
  EXPECT_EQ(orvaconn_nat_info().nat_type, ORVA_NAT_OPEN_IP);
  learnOwnOutsideAddress();
  for (const char *id : {"ORVC0001", "ORVN0001"}) {
    orvaconn *c = lib_orvaeucconn_connect(id, "demo-user-id", "demo-pass");
    EXPECT_EQ(lib_orvaeucconn_get_err_code(c), 0) << id;
    EXPECT_EQ(lib_orvaeucconn_get_conn_type(c), ORVA_CONN_P2P_OUTSIDE) << id;
    lib_orvaeucconn_close(c);
  }
  orvaconn *c = lib_orvaeucconn_connect("ORVC0003", "demo-user-id", "demo-pass");
  EXPECT_EQ(lib_orvaeucconn_get_err_code(c), 4004);  // "device offline", from the relay
  lib_orvaeucconn_close(c);
  lib_orvaeucconn_deinit();
}

}  // namespace

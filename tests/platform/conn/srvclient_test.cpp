// The platform server client against the simulated platform: lookups, hints, key check,
// logs, the NAT report, and every verdict of the two-stage NAT test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "conn/srvclient.h"
#include "connsim.h"
#include "orva/protocol_constants.h"

using namespace conntest;

namespace {

// Endpoints of the simulated policy and NAT servers, split from their address:port texts.
const uint32_t kCpolicy = epIp(ORVA_SIM_CPOLICY_EP);
const uint16_t kCpolicyPort = epPort(ORVA_SIM_CPOLICY_EP);
const uint16_t kNobodyPort = 22;  // on the server's address, in none of its lists
const uint32_t kNat = epIp(ORVA_SIM_NAT_EP);
const uint16_t kNatPort = epPort(ORVA_SIM_NAT_EP);
// The time budget for calls that take one. The fault tests pass the smaller 300000 so that silent
// servers end sooner.
constexpr uint32_t kBudget = 2000000;

class PlatformClient : public ::testing::Test {
 protected:
  // One simulated platform serves the whole suite. It has account acct with password secret, DEV1
  // with addresses, version 0.0.9, a NAT type and a fixed key, and DEV2 with a lan address and
  // version 0.0.4 only.
  static void SetUpTestSuite() {
    sim_ =
        startPlatform({"--platform-account", "acct:secret", "--platform-device",
                       "id=DEV1,version=0.0.9,lan=127.0.0.21:30001,upnp=127.0.0.22:30002,nat=3,key=fixedkey0123456789",
                       "--platform-device", "id=DEV2,version=0.0.4,lan=127.0.0.23:30003"})
            .release();
  }
  static void TearDownTestSuite() {
    // release() handed ownership to sim_, so the suite deletes it here.
    delete sim_;
    sim_ = nullptr;
  }
  // Clears faults on all three servers after each test, so one test's fault never reaches the
  // next.
  void TearDown() override {
    sim_->call("platform.fault", R"({"server":"cpolicy","mode":""})");
    sim_->call("platform.fault", R"({"server":"nat","mode":""})");
    sim_->call("platform.fault", R"({"server":"natmode","mode":""})");
  }
  static void fault(const std::string &server, const std::string &mode) {
    // An ASSERT inside a void helper only ends the helper; the calling test carries on.
    ASSERT_TRUE(sim_->call("platform.fault", "{\"server\":\"" + server + "\",\"mode\":\"" + mode + "\"}").ok);
  }
  static orvatest::SimProcess *sim_;
};
orvatest::SimProcess *PlatformClient::sim_ = nullptr;

}  // namespace

// Flag 0 and flag 1 ask for the clear and the enciphered body. Both must give the same four
// entries, in the order of the kinds.
TEST_F(PlatformClient, ServerLookupAnswersEveryKindInBothBodyForms) {
  const uint32_t kinds[] = {ORVA_SRV_NAT, ORVA_SRV_P2P, ORVA_SRV_RELAY, ORVA_SRV_PUSH};
  for (uint32_t flag : {0u, 1u}) {
    c2sGetServ_RpcResponse rsp;
    ASSERT_TRUE(orvagetsrv_once(kCpolicy, kCpolicyPort, kBudget, flag, &rsp, ORVA_AUTH_USER, "DEV1", "", "acct",
                                "secret", 4, kinds))
        << "flag " << flag;
    ASSERT_EQ(rsp.srvs_count, 4u);
    EXPECT_EQ(rsp.srvs[0].srv_type, 1u);
    EXPECT_EQ(std::string(rsp.srvs[0].srv_ip) + ":" + std::to_string(rsp.srvs[0].srv_port), ORVA_SIM_NAT_EP);
    EXPECT_EQ(rsp.srvs[1].srv_type, 2u);
    EXPECT_EQ(std::string(rsp.srvs[1].srv_ip) + ":" + std::to_string(rsp.srvs[1].srv_port), ORVA_SIM_P2P_EP);
    ASSERT_TRUE(rsp.srvs[1].has_other_arg);
    EXPECT_STREQ(rsp.srvs[1].other_arg, "0.0.9");  // the device's version rides on the P2P entry
    EXPECT_EQ(std::string(rsp.srvs[2].srv_ip) + ":" + std::to_string(rsp.srvs[2].srv_port), ORVA_SIM_RELAY_EP);
    EXPECT_EQ(rsp.srvs[3].srv_type, 15u);
  }
  // The version-carrying variant and the relay list.
  c2sGetServ_RpcResponse rsp;
  EXPECT_TRUE(orvagetsrv_once_v2(kCpolicy, kCpolicyPort, kBudget, 1, &rsp, ORVA_AUTH_USER, "", "", "acct", "secret", 1,
                                 kinds, "0.0.8"));
  GetRelayServs_RpcResponse relays;
  ASSERT_TRUE(
      orvagetrelaysrv_once(kCpolicy, kCpolicyPort, kBudget, 1, &relays, ORVA_AUTH_USER, "", "", "acct", "secret"));
  ASSERT_EQ(relays.srvs_count, 1u);
  EXPECT_EQ(std::string(relays.srvs[0].srv_ip) + ":" + std::to_string(relays.srvs[0].srv_port), ORVA_SIM_RELAY_EP);
}

// Seven kinds and auth type 9 are both refused. The unchanged cpolicy count proves that no request
// reached the server.
TEST_F(PlatformClient, LookupRefusesBeforeConnecting) {
  const uint32_t seven[7] = {1, 2, 3, 15, 1, 2, 3};
  double before = sim_->call("platform.stats").num("cpolicy");
  c2sGetServ_RpcResponse rsp;
  EXPECT_FALSE(
      orvagetsrv_once(kCpolicy, kCpolicyPort, kBudget, 1, &rsp, ORVA_AUTH_USER, "", "", "acct", "secret", 7, seven));
  EXPECT_FALSE(orvagetsrv_once(kCpolicy, kCpolicyPort, kBudget, 1, &rsp, 9, "", "", "acct", "secret", 1, seven));
  EXPECT_FALSE(
      orvagetsrv(kCpolicy, kCpolicyPort, kBudget, 1, &rsp, ORVA_AUTH_USER, "", "", "acct", "secret", 7, seven));
  EXPECT_EQ(sim_->call("platform.stats").num("cpolicy"), before);
}

TEST_F(PlatformClient, LookupFailsOnEveryFaultyAnswer) {
  const uint32_t kinds[] = {ORVA_SRV_RELAY};
  // Each mode spoils the answer in one way; silent sends no answer at all, and the 300000 budget
  // cuts that case short.
  const char *modes[] = {"transid", "code", "garbage", "badheader", "method", "silent"};
  for (const char *mode : modes) {
    fault("cpolicy", mode);
    c2sGetServ_RpcResponse rsp;
    EXPECT_FALSE(
        orvagetsrv_once(kCpolicy, kCpolicyPort, 300000, 1, &rsp, ORVA_AUTH_USER, "", "", "acct", "secret", 1, kinds))
        << mode;
    // A user's lookup with retries gives up at the first failure too.
    EXPECT_FALSE(
        orvagetsrv(kCpolicy, kCpolicyPort, 300000, 1, &rsp, ORVA_AUTH_USER, "", "", "acct", "secret", 1, kinds))
        << mode;
  }
  fault("cpolicy", "");
  c2sGetServ_RpcResponse rsp;
  EXPECT_FALSE(
      orvagetsrv_once(kCpolicy, kCpolicyPort, kBudget, 1, &rsp, ORVA_AUTH_USER, "", "", "acct", "wrong", 1, kinds))
      << "the server refuses a wrong password with a code";
  EXPECT_FALSE(
      orvagetsrv_once(kCpolicy, kNobodyPort, kBudget, 1, &rsp, ORVA_AUTH_USER, "", "", "acct", "secret", 1, kinds))
      << "nothing listens there";
}

TEST_F(PlatformClient, ConnectionHintsForListedDevices) {
  // NOPE is unknown to the simulator, so two infos come back, in request order.
  orva_devid_slot ids[3] = {"DEV1", "NOPE", "DEV2"};
  GetConnHelp_RpcResponse rsp;
  ASSERT_TRUE(orvagetconnhelp_once(kCpolicy, kCpolicyPort, kBudget, "acct", "secret", 3, ids, &rsp));
  ASSERT_EQ(rsp.infos_count, 2u);
  const ConnHelpInfo &d1 = rsp.infos[0];
  EXPECT_STREQ(d1.device_id, "DEV1");
  EXPECT_EQ(d1.upnp_status, 1u);
  EXPECT_STREQ(d1.upnp_ipaddr, "127.0.0.22");
  EXPECT_EQ(d1.upnp_port, 30002u);
  EXPECT_EQ(d1.nat_type, 3u);
  EXPECT_STREQ(d1.local_ip, "127.0.0.21");
  EXPECT_EQ(d1.local_port, 30001u);
  EXPECT_STREQ(d1.device_ver, "0.0.9");
  EXPECT_STREQ(rsp.infos[1].device_id, "DEV2");
  // DEV2 was configured without a upnp address, so its upnp_status is 0.
  EXPECT_EQ(rsp.infos[1].upnp_status, 0u);
  EXPECT_STREQ(rsp.outside_ip, "127.0.0.1");
  EXPECT_FALSE(orvagetconnhelp_once(kCpolicy, kCpolicyPort, kBudget, "acct", "secret", 5, ids, &rsp));
}

TEST_F(PlatformClient, SecurityKeyCheck) {
  // fixedkey0123456789 is the key configured for DEV1.
  EXPECT_TRUE(orvachecksecuritykey(kCpolicy, kCpolicyPort, kBudget, ORVA_AUTH_USER, "", "", "acct", "secret",
                                   "fixedkey0123456789"));
  EXPECT_FALSE(
      orvachecksecuritykey(kCpolicy, kCpolicyPort, kBudget, ORVA_AUTH_USER, "", "", "acct", "secret", "someotherkey"));
}

TEST_F(PlatformClient, LogRecordsAndTheirResultCodes) {
  // A body of 699 characters is accepted with 0, and one of 700 is refused with 3.
  std::string body699(699, 'L'), body700(700, 'L');
  EXPECT_EQ(orvaapplog(kCpolicy, kCpolicyPort, 1, 2, nullptr, nullptr, "acct", "secret", nullptr, 7, body699.c_str()),
            0);
  EXPECT_EQ(orvaapplog(kCpolicy, kCpolicyPort, 1, 2, nullptr, nullptr, "acct", "secret", nullptr, 7, body700.c_str()),
            3);
  EXPECT_EQ(orvaconnlog(kCpolicy, kCpolicyPort, 0, 2, nullptr, nullptr, "acct", "secret", nullptr, 1, 2, "short"), 0);
  auto logs = sim_->call("platform.stats")["logs"];
  ASSERT_GE(logs.size(), 2u);
  // The refused 700-character body never reached the server, so the last two records are body699
  // and the connection log.
  EXPECT_EQ(logs.at(logs.size() - 2).str(), body699);
  struct Case {
    const char *mode;
    int code;
  } cases[] = {{"code", 11}, {"transid", 11}, {"badheader", 11}, {"method", 6}};
  // A faulty answer gives 11, except a wrong method, which gives 6.
  for (auto &c : cases) {
    fault("cpolicy", c.mode);
    EXPECT_EQ(orvaapplog(kCpolicy, kCpolicyPort, 1, 2, nullptr, nullptr, "acct", "secret", nullptr, 0, "x"), c.code)
        << c.mode;
  }
  fault("cpolicy", "");
  // Nothing listens on port 22, which gives 4.
  EXPECT_EQ(orvaapplog(kCpolicy, kNobodyPort, 1, 2, nullptr, nullptr, "acct", "secret", nullptr, 0, "x"), 4);
}

TEST_F(PlatformClient, NatReportResults) {
  struct Case {
    const char *natmode, *fault;
    int result;
  } cases[] = {
      {"", "", 2},         // an answer without the result field counts as uploaded
      {"result1", "", 1},  // result field 1 is reported as such (the caller counts it failed)
      {"", "transid", 11}, {"", "code", 11}, {"", "garbage", 11}, {"", "method", 11}, {"", "silent", 7},
  };
  // Each case sets the simulator's reply mode and fault together. The silent fault returns 7 once
  // the 300000 budget runs out.
  for (auto &c : cases) {
    fault("natmode", c.natmode);
    fault("nat", c.fault);
    EXPECT_EQ(orvaputnatinfo(kNat, kNatPort, 300000, 1, ORVA_AUTH_USER, "", "", "acct", "secret", 0, 0, 0, "",
                             ORVA_NAT_RESTRICTED_CONE, ip("10.1.2.3"), 4567, ip("127.0.0.99"), 7654),
              c.result)
        << c.natmode << "/" << c.fault;
  }
  fault("nat", "");
  fault("natmode", "");
  // Every case uploaded the same values, so the stored report matches them whichever upload came
  // last.
  auto report = sim_->call("platform.stats")["natReport"];
  EXPECT_EQ(report["nat_type"].integer(), 3);
  EXPECT_EQ(report["local_ip"].str(), "10.1.2.3");
  EXPECT_EQ(report["local_port"].integer(), 4567);
  EXPECT_EQ(report["outside_ip"].str(), "127.0.0.99");
  EXPECT_EQ(report["outside_port"].integer(), 7654);
  // Port kNatPort + 7 has no server, which gives 4.
  EXPECT_EQ(orvaputnatinfo(kNat, kNatPort + 7, 300000, 1, ORVA_AUTH_USER, "", "", "acct", "secret", 0, 0, 0, "", 1, 1,
                           1, 1, 1),
            4);
}

// natGetInfo counts second-stage requests. Verdicts decided in the first stage send none, and
// silent2 leaves four second-stage requests unanswered before its symmetric verdict.
TEST_F(PlatformClient, EveryNatVerdictFromTheSimulatedServers) {
  struct Case {
    const char *mode;
    bool ran;
    int32_t type;
    int natGetInfo;  // stage-2 requests the second server received
  } cases[] = {
      {"open", true, ORVA_NAT_OPEN_IP, 0},
      {"full_cone", true, ORVA_NAT_FULL_CONE, 0},
      {"full_cone_early", true, ORVA_NAT_FULL_CONE, 0},
      {"restricted", true, ORVA_NAT_RESTRICTED_CONE, 0},
      {"port_restricted", true, ORVA_NAT_RESTRICTED_PORT_CONE, 1},
      {"symmetric", true, ORVA_NAT_SYMMETRIC, 1},
      {"dynamic", true, ORVA_NAT_DYNAMIC_IP, 1},
      {"silent2", true, ORVA_NAT_SYMMETRIC, 4},
      {"blocked", true, ORVA_NAT_UDP_BLOCKED, 0},
      {"mixed", true, ORVA_NAT_UNKNOWN, 0},
      {"wrong_probe", false, ORVA_NAT_UNKNOWN, 0},
  };
  for (auto &c : cases) {
    fault("natmode", c.mode);
    double before = sim_->call("platform.stats").num("natGetInfo");
    int sock = orvacreateudpsock(ip("127.0.0.1"), 0);
    ASSERT_GE(sock, 0);
    orva_natinfo info{};
    info.local_ip = ip("127.0.0.1");
    // orvanatcheck returns whether the test ran at all. wrong_probe makes it return false and
    // leaves the type unknown.
    bool ran = orvanatcheck(sock, 5000, 250000, 1, &info, kNat, kNatPort, ORVA_AUTH_USER, "", "", "acct", "secret");
    orvaclosesock(sock);
    EXPECT_EQ(ran, c.ran) << c.mode;
    EXPECT_EQ(info.nat_type, c.type) << c.mode << " gave " << orva_nat_type_name(info.nat_type);
    EXPECT_EQ(sim_->call("platform.stats").num("natGetInfo") - before, c.natGetInfo) << c.mode;
    // Verdicts from full cone to dynamic IP must also report the simulator's outside address
    // 127.0.0.99.
    if (c.type >= ORVA_NAT_FULL_CONE && c.type <= ORVA_NAT_DYNAMIC_IP) {
      char t[16];
      orva_ip_to_text(info.outside_ip, t);
      EXPECT_STREQ(t, "127.0.0.99") << c.mode;
    }
  }
  // No way to send the first request at all.
  int sock = orvacreateudpsock(ip("127.0.0.1"), 0);
  orva_natinfo info{};
  // A server address of 0 means the first request cannot be sent. The check still counts as run
  // and reports ORVA_NAT_NETWORK_NOT_AVAILABLE.
  EXPECT_TRUE(orvanatcheck(sock, 1, 100000, 1, &info, 0, kNatPort, ORVA_AUTH_USER, "", "", "acct", "secret"));
  EXPECT_EQ(info.nat_type, ORVA_NAT_NETWORK_NOT_AVAILABLE);
  orvaclosesock(sock);
}

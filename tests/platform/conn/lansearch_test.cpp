// LAN search between this namespace and the LAN peer namespace: simulated cameras and
// recorders, the library's own responders, the single-device search and the app search.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "conn/lansearch.h"
#include "connsim.h"
#include "netns.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "orva/protocol_constants.h"

using namespace conntest;

namespace {

// Turns a search result into a map keyed by device id and frees the list. count receives the
// number of nodes, duplicates included, while the map keeps one entry per id (a later node of the
// same id overwrites an earlier one). A caller comparing count with the map size therefore learns
// whether any device came back twice. A null list gives an empty map and a count of 0.
std::map<std::string, orva_localsearch_data> collect(orva_localsearch_data *list, int *count) {
  std::map<std::string, orva_localsearch_data> m;
  *count = 0;
  for (auto *n = list; n; n = n->next, ++*count) m[n->device_id] = *n;
  orva_localsearch_free(list);
  return m;
}

class LanSearch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The simulator is started in the namespace named by ORVA_PEER_NETNS, so without the LAN peer
    // there is nothing for the searches to reach.
    ASSERT_TRUE(orvatest::hasLanPeer()) << "run under scripts/netns-run --lan";
    // Five responding devices: three cameras and two recorders with 4 and 16 channels. CAM1 is
    // listed with its own LAN address and port, and CAM2 claims another address in its answer. The
    // unique_ptr is released into the raw static so the simulator outlives this function and lives
    // until TearDownTestSuite deletes it.
    sim_ = startPlatform(
               {"--platform-device", "id=CAM1,responder=1,lan=127.0.0.21:30001", "--platform-device",
                "id=CAM2,responder=1,reportip=127.9.9.9", "--platform-device", "id=CAM3,responder=1,search=stray",
                "--platform-device", "id=NVR1,responder=1,type=nvr,channels=4", "--platform-device",
                "id=NVR2,responder=1,type=nvr,channels=16,sn=SN-NVR-TWO"},
               std::getenv("ORVA_PEER_NETNS"))
               .release();
  }
  static void TearDownTestSuite() {
    delete sim_;
    sim_ = nullptr;
  }
  static orvatest::SimProcess *sim_;
};
// Shared by every test of the suite; null outside the suite's lifetime.
orvatest::SimProcess *LanSearch::sim_ = nullptr;

}  // namespace

TEST_F(LanSearch, FindsEveryDeviceOnceWithItsRealAddress) {
  // The ten answers counted below include one multicast answer per device. A simulator that logged
  // having no multicast would make that count fail for a reason outside the library, so this stops
  // early and shows its output.
  ASSERT_EQ(sim_->output().find("no multicast"), std::string::npos) << sim_->output();
  // Both values of the search flag must give the same five devices.
  for (int flag : {0, 1}) {
    double before = sim_->call("platform.stats").num("searchAnswers");
    int count = 0;
    auto found = collect(OrvaLocalSearch(ORVA_LANSEARCH_PORT, flag, 1000000), &count);
    // count counts list nodes and found.size() distinct ids. Both being 5 while ten answers
    // arrived shows that each device's broadcast and multicast answers were merged into one entry.
    EXPECT_EQ(count, 5) << "flag " << flag;
    ASSERT_EQ(found.size(), 5u);
    // Every device shows the peer's address, even CAM1 with its listed LAN address and CAM2 with
    // the other address it claims.
    for (auto &kv : found) EXPECT_STREQ(kv.second.ip, orvatest::peerAddr().c_str()) << kv.first;
    // Recorders report type 100 and their channel count. CAM1 lists no channels, so its flag is
    // clear and its count reads 0.
    EXPECT_EQ(found["NVR2"].device_type, 100u);
    EXPECT_TRUE(found["NVR2"].has_channel_num);
    EXPECT_EQ(found["NVR2"].channel_num, 16u);
    EXPECT_STREQ(found["NVR2"].sn, "SN-NVR-TWO");
    EXPECT_FALSE(found["CAM1"].has_channel_num);
    EXPECT_EQ(found["CAM1"].channel_num, 0u);
    // CAM1's port does come from its listed LAN address, 30001, although its IP does not.
    EXPECT_EQ(found["CAM1"].port, 30001u);
    // Each device answered both the broadcast and the multicast request.
    EXPECT_EQ(sim_->call("platform.stats").num("searchAnswers") - before, 10) << "flag " << flag;
  }
}

// The v2 search filters by device type. The expected ids are in sorted order because collect's
// std::map orders them. Type 7 matches no device, so its search yields no node and a count of 0.
TEST_F(LanSearch, DeviceTypesOfTheSecondEntry) {
  struct Case {
    int type;
    std::vector<std::string> ids;
  } cases[] = {
      {ORVA_DEVTYPE_CAMERA, {"CAM1", "CAM2", "CAM3"}},
      {ORVA_DEVTYPE_NVR, {"NVR1", "NVR2"}},
      {7, {}},
  };
  for (auto &c : cases) {
    int count = 0;
    auto found = collect(OrvaLocalSearch_v2(c.type, ORVA_LANSEARCH_PORT, 0, 600000), &count);
    std::vector<std::string> ids;
    for (auto &kv : found) ids.push_back(kv.first);
    EXPECT_EQ(ids, c.ids) << "type " << c.type;
    EXPECT_EQ(count, static_cast<int>(c.ids.size()));
  }
}

TEST_F(LanSearch, SingleDevice) {
  SearchDevice_RpcResponse out;
  // A search for one id fills out and returns 0 when that device answers; the 16 channels show it
  // is NVR2's own answer.
  ASSERT_EQ(OrvaLocalSearchSpecialDevice(0, "NVR2", ORVA_LANSEARCH_PORT, 1, 1000000, &out), 0);
  EXPECT_STREQ(out.device_id, "NVR2");
  EXPECT_STREQ(out.ip, orvatest::peerAddr().c_str());
  EXPECT_EQ(out.channel_num, 16u);
  EXPECT_EQ(OrvaLocalSearchSpecialDevice(ORVA_DEVTYPE_NVR, "CAM1", ORVA_LANSEARCH_PORT, 0, 400000, &out), -1)
      << "a camera does not answer a recorder search";
  EXPECT_EQ(OrvaLocalSearchSpecialDevice(0, "NOBODY", ORVA_LANSEARCH_PORT, 0, 400000, &out), -1);
  // A failed search leaves out's device id empty, even though the successful search above had
  // filled it.
  EXPECT_STREQ(out.device_id, "");
  // A null id is refused with -1 as well.
  EXPECT_EQ(OrvaLocalSearchSpecialDevice(0, nullptr, ORVA_LANSEARCH_PORT, 0, 400000, &out), -1);
}

TEST_F(LanSearch, TheLibrarysOwnResponders) {
  // A port apart from the default search port. Here the answers come from responders that the
  // library itself runs in the peer namespace.
  const uint16_t port = 54103;
  SearchDevice_RpcResponse cam = SearchDevice_RpcResponse_init_zero, nvr = SearchDevice_RpcResponse_init_zero;
  std::strcpy(cam.device_id, "LIBCAM");
  std::strcpy(cam.sn, "SN-LIBCAM");
  cam.device_type = 1;
  cam.port = 8000;
  std::strcpy(nvr.device_id, "LIBNVR");
  nvr.device_type = 100;
  nvr.has_channel_num = true;
  nvr.channel_num = 8;
  // runInPeer runs the lambda on a thread inside the peer namespace. join waits until both
  // responders have started, and the search below shows they keep running after that thread has
  // ended. A second start of a running camera responder still returns true.
  std::thread peer = orvatest::runInPeer([&] {
    ASSERT_TRUE(orvaipclocalsearchstart(&cam, port, 1));
    ASSERT_TRUE(orvanvrlocalsearchstart(&nvr, port, 0));
    EXPECT_TRUE(orvaipclocalsearchstart(&cam, port, 1)) << "already running";
  });
  peer.join();
  int count = 0;
  // The list only has to contain the two library devices; nothing is said about other entries.
  auto found = collect(OrvaLocalSearch(port, 0, 800000), &count);
  ASSERT_TRUE(found.count("LIBCAM"));
  ASSERT_TRUE(found.count("LIBNVR"));
  EXPECT_STREQ(found["LIBCAM"].sn, "SN-LIBCAM");
  EXPECT_EQ(found["LIBNVR"].channel_num, 8u);
  EXPECT_STREQ(found["LIBCAM"].ip, orvatest::peerAddr().c_str());
  // A search naming another device is not answered; one naming this device is.
  SearchDevice_RpcResponse out;
  EXPECT_EQ(OrvaLocalSearchSpecialDevice(ORVA_DEVTYPE_CAMERA, "LIBCAM", port, 0, 800000, &out), 0);
  EXPECT_EQ(OrvaLocalSearchSpecialDevice(ORVA_DEVTYPE_CAMERA, "OTHERCAM", port, 0, 400000, &out), -1);
  // The camera responder is stopped twice; the test only needs the second call to return.
  orvaipclocalsearchstop();
  orvanvrlocalsearchstop();
  orvaipclocalsearchstop();
}

TEST_F(LanSearch, AppSearchReachesOnlyTheRightUser) {
  // The callback lambda captures nothing, so the state it fills and the test reads lives in
  // function statics.
  static std::mutex mu;
  static std::condition_variable cv;
  static std::vector<std::pair<std::string, std::string>> got;
  const uint16_t port = 54110;
  // Start refuses a null callback and, below, a null user; both refusals come before Init.
  EXPECT_FALSE(OrvaEucSrvLoaclSearchStart(nullptr, port, "user-42", 0));
  auto cb = [](const SearchApp_RpcRequest *r) {
    std::lock_guard<std::mutex> lock(mu);
    got.emplace_back(r->check_str, r->device_id);
    cv.notify_all();
  };
  EXPECT_FALSE(OrvaEucSrvLoaclSearchStart(cb, port, nullptr, 0));
  OrvaEucSrvLoaclSearchInit();
  ASSERT_TRUE(OrvaEucSrvLoaclSearchStart(cb, port, "user-42", 0));
  std::thread peer = orvatest::runInPeer([&] {
    // One app search names another user and one names user-42. The callback must only ever see the
    // second.
    EXPECT_TRUE(orvaipclocalsearchapp(port, "CAM8", "someone-else", 0));
    EXPECT_TRUE(orvaipclocalsearchapp(port, "CAM9", "user-42", 1));
  });
  peer.join();
  {
    std::unique_lock<std::mutex> lock(mu);
    // Waits up to kHang for the first call; every entry that has arrived by then must be the
    // user-42 one for CAM9.
    cv.wait_for(lock, orvatest::kHang, [] { return !got.empty(); });
    ASSERT_FALSE(got.empty());
    for (auto &g : got) {
      EXPECT_EQ(g.first, "user-42");
      EXPECT_EQ(g.second, "CAM9");
    }
  }
  OrvaEucSrvLoaclSearchStop();
}

TEST_F(LanSearch, WifiSettingsByBroadcast) {
  // Every setting is fixed except the gateway, the flag, the port and the wait, which the checks
  // below vary.
  auto wifi = [](const char *gateway, int flag, uint16_t port, int timeout) {
    return OrvaEucLocalSetWifiAp(port, 0, 1, "172.16.0.20", "255.255.255.0", gateway, "172.16.0.1", "172.16.0.2",
                                 "HomeNet", "pass phrase 123", 4, flag, timeout);
  };
  // A null gateway returns 3000 without sending; the simulator's wifi record staying null confirms
  // that nothing reached it.
  EXPECT_EQ(wifi(nullptr, 0, ORVA_LANSEARCH_PORT, 500000), 3000) << "a missing text is refused before sending";
  EXPECT_TRUE(sim_->call("platform.stats")["wifi"]["essid"].isNull());
  for (int flag : {0, 1}) {
    // For each flag the simulator must have received the texts and the encryption type unchanged.
    ASSERT_EQ(wifi("172.16.0.1", flag, ORVA_LANSEARCH_PORT, 2000000), 0) << "flag " << flag;
    auto got = sim_->call("platform.stats")["wifi"];
    EXPECT_EQ(got["essid"].str(), "HomeNet");
    EXPECT_EQ(got["auth_key"].str(), "pass phrase 123");
    EXPECT_EQ(got["ipaddr"].str(), "172.16.0.20");
    EXPECT_EQ(got["gateway"].str(), "172.16.0.1");
    EXPECT_EQ(got["dns_name2"].str(), "172.16.0.2");
    EXPECT_EQ(got["enc_type"].integer(), 4);
  }
  // With nothing listening on that port the call returns -1.
  EXPECT_EQ(wifi("172.16.0.1", 0, 54199, 300000), -1) << "nobody listens on that port";
}

// A host of the LAN that floods the search with forged answers (the protocol ties no
// answer to its request: devices answer with transaction ids of their own) makes it keep
// at most its bound of devices, each once; what it drops is counted. A real device
// answers beside it.
TEST(LanSearchFlood, KeepsAtMostItsBoundOfDevicesEachOnce) {
  ASSERT_TRUE(orvatest::hasLanPeer()) << "run under scripts/netns-run --lan";
  const uint16_t port = 54121;
  const std::string bound = "64";
  // The bound is a library setting that lasts for the rest of the binary, so the last line of this
  // test puts the default back.
  orva_config(ORVA_CFG_LANSEARCH_MAX_DEVICES, bound.c_str());
  struct Case {
    const char *what, *fault;
    size_t kept;     // devices in the list
    bool dropsOver;  // answers beyond the bound were dropped
  } cases[] = {
      {"300 forged devices per request", "flood", 64, true},
      {"one device answering 300 times per request", "repeat", 2, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts its own simulator, with the real device and the forger on the chosen search
    // port. The unique_ptr ends that simulator with the iteration, so the cases share no answers.
    auto sim = startPlatform(
        {"--platform-device", "id=REAL1,responder=1,searchport=" + std::to_string(port), "--platform-device",
         std::string("id=FORGE,responder=1,flood=300,search=") + c.fault + ",searchport=" + std::to_string(port)},
        std::getenv("ORVA_PEER_NETNS"));
    orva_localsearch_counts counts{};
    orva_localsearch_data *list = orva_localsearch_counted(ORVA_DEVTYPE_ANY, port, 0, 1500000, &counts);
    std::set<std::string> ids;
    size_t n = 0;
    // n counts every node and ids only distinct ids, so the two must match.
    for (auto *d = list; d; d = d->next, ++n) ids.insert(d->device_id);
    orva_localsearch_free(list);
    EXPECT_EQ(ids.size(), n) << "no device twice";
    EXPECT_EQ(n, c.kept);
    // Each answer is kept, counted as a repeat or counted as over the bound. In the flood case
    // that means answers equal 64 plus repeated plus over.
    EXPECT_EQ(counts.answers, int(n) + counts.repeated + counts.over) << "every answer is kept or counted";
    EXPECT_EQ(counts.over > 0, c.dropsOver);
    // In the flood case any repeat count passes, since it only has to exceed -1. In the repeat
    // case the forger answering 300 times per request must leave more than 100 repeats.
    EXPECT_GT(counts.repeated, c.dropsOver ? -1 : 100);
    // 600 is 300 forged answers for each of the two requests the search sends.
    EXPECT_GE(sim->call("platform.stats").num("searchForged"), 600) << "both requests were flooded";
  }
  orva_config(ORVA_CFG_LANSEARCH_MAX_DEVICES, std::to_string(ORVA_CFG_LANSEARCH_MAX_DEVICES_DEF).c_str());
}

// This suite starts no simulator, so nothing answers and both searches return nullptr.
TEST(LanSearchAlone, NothingOnTheNetwork) {
  ASSERT_TRUE(orvatest::hasLanPeer()) << "run under scripts/netns-run --lan";
  EXPECT_EQ(OrvaLocalSearch(ORVA_LANSEARCH_PORT, 0, 300000), nullptr);
  EXPECT_EQ(OrvaLocalSearch_v2(0, ORVA_LANSEARCH_PORT, 0, 300000), nullptr);
}

TEST(LanSearchAlone, MergeKeepsTheFirstAnswerOfEachDevice) {
  auto node = [](const char *id, const char *sn) {
    // calloc gives each node zeroed fields and a null next.
    auto *n = static_cast<orva_localsearch_data *>(std::calloc(1, sizeof(orva_localsearch_data)));
    std::strcpy(n->device_id, id);
    std::strcpy(n->sn, sn);
    return n;
  };
  orva_localsearch_data *b = node("A", "bcast"), *b2 = node("B", "bcast");
  b->next = b2;
  orva_localsearch_data *m = node("B", "mcast"), *m2 = node("C", "mcast"), *m3 = node("A", "mcast");
  m->next = m2;
  m2->next = m3;
  std::vector<std::string> got;
  // The first list keeps its order and the second only adds ids not yet seen. Traced: A/bcast and
  // B/bcast stay, B/mcast is dropped, C/mcast is added, A/mcast is dropped.
  orva_localsearch_data *list = orva_localsearch_merge(b, m);
  for (auto *n = list; n; n = n->next) got.push_back(std::string(n->device_id) + "/" + n->sn);
  EXPECT_EQ(got, (std::vector<std::string>{"A/bcast", "B/bcast", "C/mcast"}));
  orva_localsearch_free(list);
  EXPECT_EQ(orva_localsearch_merge(nullptr, nullptr), nullptr);
  // With an empty first list, the second list's node comes back.
  list = orva_localsearch_merge(nullptr, node("X", "mcast"));
  ASSERT_NE(list, nullptr);
  orva_localsearch_free(list);
}

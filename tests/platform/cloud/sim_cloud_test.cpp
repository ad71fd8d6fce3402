// The cloud account library end to end against orva-sim's cloud: every command family
// round-trips, the simulator checks each request (print form, member order, signature) and
// the tests check the decoded records and codes. Also the HTTPS fault modes, certificate
// checks and the address query.
#include "orva/cloud.h"
#include "orva/config.h"
#include "orva/config_keys.h"

#include "simprocess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using orvatest::jsonQuote;
using orvatest::SimProcess;
using orvatest::SimReply;

// Accounts SetUp adds to the simulator before each test; login() defaults to alice, and bob's
// password is given where he logs in.
const char *const kAlice = "alice@example.test";
const char *const kAlicePass = "alice-pw1";
const char *const kBob = "bob@example.test";

// Each test gets its own simulator process, a CA file for the certificate checks, short time
// limits and the two accounts. TearDown fails the test if the simulator refused any request as
// malformed, so every test also checks the request format.
class SimCloud : public ::testing::Test {
 protected:
  void SetUp() override {
    // The simulator's error text and output are streamed into the failure message, since nothing
    // else in the test can run without it.
    ASSERT_TRUE(sim.start()) << sim.error() << sim.output();
    // The library checks the simulator's certificate against this CA file; CertificateChecks swaps
    // the served certificate to show that an untrusted one is refused.
    orva_config(ORVA_CFG_TLS_CA_FILE, orvatest::testCaFile("ca.pem").c_str());
    // 3000000 µs is 3 s per exchange, so the silent and refused faults end the call with -1
    // instead of hanging the test.
    orva_config(ORVA_CFG_CLOUD_EXCHANGE_BUDGET_US, "3000000");
    // 1000 ms for an address query: the silent cases fail within a second, and the slow mode still
    // has to answer inside it to pass.
    orva_config(ORVA_CFG_CLOUD_QUERYA_TIMEOUT_MS, "1000");
    // A null handle aborts setup before any account is added or command sent.
    ASSERT_NE(COrvaInitLib("127.0.0.10", "127.0.0.11"), nullptr);
    // Alice's like_name "Alice" is what DevicesAndSharing expects in owner_like_name and
    // AccountLifecycle reads back through UserInfo.
    ok("cloud.add_account", std::string("{\"user\":") + jsonQuote(kAlice) + ",\"password\":" + jsonQuote(kAlicePass) +
                                ",\"like_name\":\"Alice\"}");
    // Bob has no like_name; his password must match the one DevicesAndSharing logs in with.
    ok("cloud.add_account", std::string("{\"user\":") + jsonQuote(kBob) + ",\"password\":\"bob-pw12\"}");
  }
  void TearDown() override {
    // The violations query runs before the library is freed, while the simulator still holds this
    // test's request log.
    SimReply v = sim.call("cloud.violations");
    EXPECT_EQ(v.num("count"), 0) << "requests the simulator refused as malformed: " << v.raw;
    COrvaFreeLib();
    // Each key is set back with nullptr after the library is freed, so a budget changed by one
    // test does not carry into the next.
    orva_config(ORVA_CFG_TLS_CA_FILE, nullptr);
    orva_config(ORVA_CFG_CLOUD_EXCHANGE_BUDGET_US, nullptr);
    orva_config(ORVA_CFG_CLOUD_QUERYA_TIMEOUT_MS, nullptr);
  }
  // Sends a command to the simulator, records a non-fatal failure when its reply is not ok, and
  // returns the reply so callers can read fields from it.
  SimReply ok(const std::string &cmd, const std::string &args = "{}") {
    SimReply r = sim.call(cmd, args);
    EXPECT_TRUE(r.ok) << cmd << " " << args << ": " << r.raw;
    return r;
  }
  // ASSERT inside a helper only returns from the helper; the calling test keeps running after a
  // failed login.
  void login(const char *user = kAlice, const char *pass = kAlicePass) {
    // Zero-filled so that an id LogIn never wrote is still empty and the second assert catches it.
    char id[48] = {};
    ASSERT_EQ(COrvaLogIn(user, pass, "1", "ZH_CN", "1,2,1,1", id), 0);
    ASSERT_NE(id[0], '\0');
  }
  // extra is spliced raw inside the JSON object, so it must start with a comma, for example
  // ",\"public\":true".
  void addDevice(const std::string &id, const std::string &owner, const std::string &extra = "") {
    ok("cloud.add_device", "{\"device_id\":" + jsonQuote(id) + ",\"owner_name\":" + jsonQuote(owner) +
                               ",\"like_name\":\"Cam " + id + "\"" + extra + "}");
  }
  // Counts the simulator's logged requests with this cmd; HttpsFaultTable clears the log before
  // each case, so the count is per case.
  size_t requestsFor(const std::string &cmd) {
    SimReply r = sim.call("cloud.requests");
    size_t n = 0;
    for (size_t i = 0; i < r["requests"].size(); ++i)
      if (r["requests"].at(i)["cmd"].str() == cmd) ++n;
    return n;
  }

  SimProcess sim;
};

TEST_F(SimCloud, AccountLifecycle) {
  const char *carol = "carol@example.test";
  EXPECT_EQ(COrvaUserReg(carol, "carol-pw1", 1, "20417635"), 0);
  // A user name that is not an address is refused with its own code, separate from the
  // registration that just passed.
  EXPECT_EQ(COrvaUserReg("not-an-address", "carol-pw1", 1, "20417635"), 2101);
  // The simulator's outbox holds the check code it would have mailed to carol.
  std::string code = ok("cloud.outbox", std::string("{\"user\":") + jsonQuote(carol) + "}").str("last_code");
  ASSERT_FALSE(code.empty());
  // The wrong code leaves the registration open, since the right code still succeeds on the next
  // line.
  EXPECT_EQ(COrvaUserRegCheck(carol, "000000wrong"), 2150);
  EXPECT_EQ(COrvaUserRegCheck(carol, code.c_str()), 0);
  EXPECT_EQ(COrvaUserReg(carol, "carol-pw1", 1, "20417635"), 2152) << "already registered";

  // Prefilled so the failed login below can be shown to leave the buffer untouched.
  char id[48] = "untouched";
  EXPECT_EQ(COrvaLogIn(carol, "not-her-pw", "1", "ZH_CN", "1,2,1,1", id), 2352);
  EXPECT_STREQ(id, "untouched");
  ASSERT_EQ(COrvaLogIn(carol, "carol-pw1", "1", "ZH_CN", "1,2,1,1", id), 0);
  EXPECT_STREQ(COrvaGetUserId(), id);
  // The type is 0 after a good login; SessionEndedElsewhere shows it holding 1005 after the server
  // ends the session.
  EXPECT_EQ(COrvaGetType(), 0);

  // Quotes, a backslash and non-ASCII text check that escaping round-trips; the exact string is
  // compared after UserInfo.
  EXPECT_EQ(COrvaUserSetLikeName("Carol \"C\" \\ 卡罗尔"), 0);
  EXPECT_EQ(COrvaUserSetSign("hello, world"), 0);
  UserInf info{};
  ASSERT_EQ(COrvaUserInfo(carol, &info), 0);
  EXPECT_STREQ(info.user_name, carol);
  EXPECT_STREQ(info.like_name, "Carol \"C\" \\ 卡罗尔");
  EXPECT_STREQ(info.sign_text, "hello, world");
  // Another user's profile can be read while logged in as carol.
  ASSERT_EQ(COrvaUserInfo(kAlice, &info), 0) << "another user's profile";
  EXPECT_STREQ(info.like_name, "Alice");

  // A 1x1 PNG in Base64, sent in the compact form.
  EXPECT_EQ(COrvaUserSetPhoto(
                "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="),
            0);

  // The password change: later requests are signed with the new password.
  EXPECT_EQ(COrvaUserEdit(id, "12"), 329) << "too short: refused, the old password stays";
  // This signed call still passing shows the refused change left the old password in use.
  EXPECT_EQ(COrvaUserSetSign("still old"), 0);
  ASSERT_EQ(COrvaUserEdit(id, "carol-pw2"), 0);
  EXPECT_EQ(COrvaUserSetSign("signed with the new one"), 0);
  // The simulator's own record confirms the stored password, not just the client's view.
  EXPECT_EQ(ok("cloud.account", std::string("{\"user\":") + jsonQuote(carol) + "}").str("password"), "carol-pw2");

  EXPECT_EQ(COrvaLogOut(), 0);
  EXPECT_STREQ(COrvaGetUserId(), "");
  // Once logged out, signed commands return 331.
  EXPECT_EQ(COrvaUserSetSign("after logout"), 331);

  // Password recovery with the check code "sent" by the server.
  EXPECT_EQ(COrvaUserForgetPwd(carol), 0);
  // ForgetPwd put a new check code in the outbox, read here for the recovery step.
  std::string check = ok("cloud.outbox", std::string("{\"user\":") + jsonQuote(carol) + "}").str("last_code");
  EXPECT_EQ(COrvaUserForgetPwdCheck(carol, "bad", "carol-pw3"), 2250);
  EXPECT_EQ(COrvaUserForgetPwdCheck(carol, check.c_str(), "carol-pw3"), 0);
  // Logging in with carol-pw3 proves the recovery set the new password.
  EXPECT_EQ(COrvaLogIn(carol, "carol-pw3", "1", "ZH_CN", "1,2,1,1", id), 0);
  EXPECT_EQ(COrvaUserForgetPwd("nobody@example.test"), 2200);
}

// The simulator's kick ends alice's session on the server side; the next signed call returns 1005,
// leaves the list null, stores 1005 as the type and clears the user id. A fresh login sets the
// type back to 0.
TEST_F(SimCloud, SessionEndedElsewhere) {
  login();
  ok("cloud.kick", std::string("{\"user\":") + jsonQuote(kAlice) + "}");
  InfList *list = nullptr;
  EXPECT_EQ(COrvaUserDevList(1, 1, 10, &list), 1005);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(COrvaGetType(), 1005);
  EXPECT_STREQ(COrvaGetUserId(), "");
  login();
  EXPECT_EQ(COrvaGetType(), 0);
}

TEST_F(SimCloud, DevicesAndSharing) {
  login();
  addDevice("CAM-A1", kAlice, ",\"channel_num\":4,\"online\":true");
  addDevice("CAM-A2", kAlice);
  addDevice("CAM-B1", kBob, ",\"public\":true");
  // An empty owner makes a device nobody has added; alice adds, renames and deletes it below.
  addDevice("CAM-FREE", "");

  InfList *list = nullptr;
  // List type 1 holds only alice's own devices, two of the four, in an order the test does not
  // fix.
  ASSERT_EQ(COrvaUserDevList(1, 1, 10, &list), 0);
  ASSERT_EQ(list->totalnum, 2);
  ASSERT_EQ(list->num, 2);
  DevInf *d = ORVA_INFLIST_RECORDS(list, DevInf);
  std::string first = d[0].device_id, second = d[1].device_id;
  EXPECT_TRUE((first == "CAM-A1" && second == "CAM-A2") || (first == "CAM-A2" && second == "CAM-A1"));
  DevInf &a1 = first == "CAM-A1" ? d[0] : d[1];
  EXPECT_EQ(a1.channel_num, 4);
  EXPECT_EQ(a1.online, 1);
  EXPECT_EQ(a1.get_type, 1);
  EXPECT_STREQ(a1.owner_like_name, "Alice");
  // Freeing also sets the caller's pointer to null.
  EXPECT_EQ(COrvaFreeUserDevList(&list), 0);
  EXPECT_EQ(list, nullptr);

  // Page 2 with a page size of 1: totalnum still counts both devices, num counts the one on this
  // page.
  ASSERT_EQ(COrvaUserDevList(1, 2, 1, &list), 0) << "second page of one";
  EXPECT_EQ(list->totalnum, 2);
  EXPECT_EQ(list->num, 1);
  COrvaFreeUserDevList(&list);
  // A page size of 21 is refused with -1, where 10 and 1 are accepted.
  EXPECT_EQ(COrvaUserDevList(1, 1, 21, &list), -1);
  // Type 3 is the public list; only CAM-B1 was added with public true.
  ASSERT_EQ(COrvaUserDevList(3, 1, 10, &list), 0) << "the public list, unsigned";
  ASSERT_EQ(list->num, 1);
  EXPECT_STREQ(ORVA_INFLIST_RECORDS(list, DevInf)[0].device_id, "CAM-B1");
  COrvaFreeUserDevList(&list);

  EXPECT_EQ(COrvaUserDevAdd("CAM-FREE", "Porch"), 0);
  // Bob's device and a device the simulator does not know give two different codes.
  EXPECT_EQ(COrvaUserDevAdd("CAM-B1", "Not mine"), 207);
  EXPECT_EQ(COrvaUserDevAdd("CAM-NONE", "x"), 5001);
  EXPECT_EQ(COrvaUserDevEdit("CAM-FREE", "Front porch"), 0);
  // The simulator's device record shows the rename reached the server.
  EXPECT_EQ(ok("cloud.device", "{\"device_id\":\"CAM-FREE\"}")["device.like_name"].str(), "Front porch");
  EXPECT_EQ(COrvaUserDevDel("CAM-FREE"), 0);
  // Deleting a device alice does not own is refused.
  EXPECT_EQ(COrvaUserDevDel("CAM-B1"), 327);

  // Sharing with bob, and with the public square.
  EXPECT_EQ(COrvaUserDevShare("CAM-A1", kBob, 1), 0);
  // A null user shares with the public square, which the share list reports as the name "0".
  EXPECT_EQ(COrvaUserDevShare("CAM-A1", nullptr, 1), 0);
  ShareUserList *shares = nullptr;
  ASSERT_EQ(COrvaUserDevShareList("CAM-A1", &shares), 0);
  EXPECT_STREQ(shares->device_id, "CAM-A1");
  // The public square comes first, as entry 0, then the accounts.
  ASSERT_EQ(shares->num, 2);
  EXPECT_STREQ(shares->user_name[0], "0");
  EXPECT_STREQ(shares->user_name[1], kBob) << "a name as it is, no JSON quotes";
  COrvaFreeUserDevShareList(&shares);

  const char *ids[] = {"CAM-A1", "CAM-A2"};
  AllShareUserList *all = nullptr;
  // Share lists for several devices at once; entry 0 is CAM-A1 with one account, bob.
  ASSERT_EQ(COrvaUserDevAllShareList(ids, 2, &all), 0);
  ASSERT_GE(all->num, 1);
  ASSERT_STREQ(all->records[0].device_id, "CAM-A1");
  ASSERT_EQ(all->records[0].num, 1);
  EXPECT_STREQ(all->records[0].user_name[0], kBob);
  COrvaFreeUserDevAllShareList(&all);

  // List type 5 returns the one device alice has shared.
  ASSERT_EQ(COrvaUserDevList(5, 1, 10, &list), 0) << "devices alice shares";
  EXPECT_EQ(list->num, 1);
  COrvaFreeUserDevList(&list);

  // Bob sees it shared, collects it, then drops it.
  login(kBob, "bob-pw12");
  ASSERT_EQ(COrvaUserDevList(2, 1, 10, &list), 0);
  ASSERT_EQ(list->num, 1);
  EXPECT_STREQ(ORVA_INFLIST_RECORDS(list, DevInf)[0].device_id, "CAM-A1");
  COrvaFreeUserDevList(&list);
  // Liking CAM-A1 puts it in bob's type 4 list with is_like set.
  EXPECT_EQ(COrvaUserSetLike("CAM-A1", 1), 0);
  ASSERT_EQ(COrvaUserDevList(4, 1, 10, &list), 0);
  EXPECT_EQ(list->num, 1);
  EXPECT_EQ(ORVA_INFLIST_RECORDS(list, DevInf)[0].is_like, 1);
  COrvaFreeUserDevList(&list);
  EXPECT_EQ(COrvaUserSetLike("CAM-A1", 0), 0);
  // Bob drops the share, so his type 2 list becomes empty.
  EXPECT_EQ(COrvaUserDevShareDel("CAM-A1"), 0);
  ASSERT_EQ(COrvaUserDevList(2, 1, 10, &list), 0);
  EXPECT_EQ(list->num, 0);
  COrvaFreeUserDevList(&list);

  // What the server knows of devices found on the LAN.
  const char *lan[] = {"CAM-A1", "CAM-FREE"};
  // Records come back in the order of the ids given; CAM-FREE was deleted above, so it is not
  // added.
  ASSERT_EQ(COrvaDeviceCheckIsAdded(lan, 2, &list), 0);
  EXPECT_EQ(list->totalnum, 2);
  ASSERT_EQ(list->num, 2);
  DevAddedInf *added = ORVA_INFLIST_RECORDS(list, DevAddedInf);
  EXPECT_STREQ(added[0].device_id, "CAM-A1");
  EXPECT_STREQ(added[0].owner_name, kAlice);
  EXPECT_NE(added[0].is_added, 0);
  EXPECT_EQ(added[1].is_added, 0);
  COrvaFreeDeviceCheckIsAdded(&list);
  ASSERT_EQ(COrvaDeviceProductInfo(lan, 2, 1, 20, &list), 0);
  EXPECT_EQ(list->num, 2);
  EXPECT_STREQ(ORVA_INFLIST_RECORDS(list, ProductInf)[0].device_id, "CAM-A1");
  COrvaFreeDeviceProductInfo(&list);
  // Here 20 is accepted as a page size and 31 refused.
  EXPECT_EQ(COrvaDeviceProductInfo(lan, 2, 1, 31, &list), -1);
}

TEST_F(SimCloud, MessagesAndServices) {
  login();
  addDevice("CAM-A1", kAlice);
  // Message ids start at 3000000000, above the range of a signed 32-bit integer.
  SimReply alarms = ok("cloud.add_alarms", "{\"device_id\":\"CAM-A1\",\"count\":3,\"first_msg_id\":3000000000}");
  InfList *list = nullptr;
  // A page size of 11 is refused, 8 accepted.
  EXPECT_EQ(COrvaGetPushList("CAM-A1", 1, 11, &list), -1);
  ASSERT_EQ(COrvaGetPushList("CAM-A1", 1, 8, &list), 0);
  EXPECT_EQ(list->totalnum, 3);
  ASSERT_EQ(list->num, 3);
  MsgInf *m = ORVA_INFLIST_RECORDS(list, MsgInf);
  int64_t big = 0;
  // The loop leaves the last message's id in big for the read mark below.
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(m[i].msg_id, 3000000000LL) << "ids of 2^31 and above survive";
    EXPECT_STREQ(m[i].device_id, "CAM-A1");
    EXPECT_EQ(m[i].is_read, 0);
    big = m[i].msg_id;
  }
  COrvaFreeGetPushList(&list);
  ASSERT_EQ(COrvaPushSetRead(big), 0);
  ASSERT_EQ(COrvaGetPushList("CAM-A1", 1, 8, &list), 0);
  m = ORVA_INFLIST_RECORDS(list, MsgInf);
  // Only the message marked read has is_read 1; the other two stay 0.
  for (int i = 0; i < list->num; ++i) EXPECT_EQ(m[i].is_read, m[i].msg_id == big ? 1 : 0) << m[i].msg_id;
  COrvaFreeGetPushList(&list);

  // System message ids start at 2147483648, one past the largest signed 32-bit value.
  ok("cloud.add_sys_messages", std::string("{\"user\":") + jsonQuote(kAlice) +
                                   ",\"count\":2,\"device_id\":\"CAM-A1\",\"from_user\":" + jsonQuote(kBob) +
                                   ",\"msg_type\":101,\"first_id\":2147483648}");
  // With an empty device id the two system messages added for alice come back.
  ASSERT_EQ(COrvaGetSysPushList("", 1, 10, &list), 0);
  ASSERT_EQ(list->num, 2);
  PushMsgInfo *s = ORVA_INFLIST_RECORDS(list, PushMsgInfo);
  EXPECT_GE(s[0].id, 2147483648LL);
  EXPECT_STREQ(s[0].user_name, kBob) << "taken from the JSON text inside msg_body";
  EXPECT_EQ(s[0].msg_type, 101);
  int64_t sys_id = s[0].id;
  COrvaFreeGetSysPushList(&list);
  EXPECT_EQ(COrvaSysPushSetRead(sys_id), 0);

  ok("cloud.set_service", "{\"device_id\":\"CAM-A1\",\"service_type\":4,\"service_value\":1}");
  DevServiceList *svc = nullptr;
  ASSERT_EQ(COrvaUserDevServicesGet("CAM-A1", &svc), 0);
  ASSERT_GE(svc->num, 1);
  bool found = false;
  for (int i = 0; i < svc->num; ++i)
    if (svc->records[i].service_type == 4) found = svc->records[i].service_value == 1;
  EXPECT_TRUE(found);
  COrvaFreeDevServicesGet(&svc);
  EXPECT_EQ(COrvaUserDevServicesApply("CAM-A1", 4, 0), 0);
  ASSERT_EQ(COrvaUserDevServicesGet("CAM-A1", &svc), 0);
  for (int i = 0; i < svc->num; ++i) {
    if (svc->records[i].service_type == 4) {
      EXPECT_EQ(svc->records[i].service_value, 0);
    }
  }
  COrvaFreeDevServicesGet(&svc);

  int days = 5;
  // RecordSet reads the day count through a pointer; RecordGet then returns 5.
  ASSERT_EQ(COrvaRecordSet("CAM-A1", &days), 0);
  ServiceInf info{0};
  ASSERT_EQ(COrvaRecordGet("CAM-A1", &info), 0);
  EXPECT_EQ(info.total_days, 5);

  ok("cloud.add_rom", "{\"device_id\":\"CAM-A1\",\"rom_ver\":\"9.9.9\"}");
  ASSERT_EQ(COrvaDeviceRomCheck("CAM-A1", 1, 10, &list), 0);
  ASSERT_GE(list->num, 1);
  // The rom version added to the simulator comes back as the first record.
  EXPECT_STREQ(ORVA_INFLIST_RECORDS(list, RomInf)[0].rom_ver, "9.9.9");
  COrvaFreeDeviceRomCheck(&list);
  EXPECT_EQ(COrvaDeviceRomConfirm("CAM-A1", 1), 0);

  ok("cloud.add_server_records", "{\"device_id\":\"CAM-A1\",\"chan_no\":1,\"count\":3}");
  // The request struct is zeroed before device_id is copied into its fixed buffer and the paging
  // fields set.
  RecordListReq req{};
  std::strcpy(req.device_id, "CAM-A1");
  req.chan_no = 1;
  req.page = 1;
  req.page_size = 10;
  ASSERT_EQ(COrvaDeviceRecordList(&req, &list), 0);
  EXPECT_EQ(list->num, 3);
  COrvaFreeDeviceRecordList(&list);
}

TEST_F(SimCloud, CloudRecordsAndServices) {
  login();
  addDevice("CAM-A1", kAlice);
  // A time in milliseconds, passed to the library as a double.
  const long long day = 1700006400000LL;
  ok("cloud.add_cloud_records", "{\"device_id\":\"CAM-A1\",\"chan_no\":1,\"count\":60,\"start_time\":" +
                                    std::to_string(day) + ",\"step_ms\":60000,\"time_len\":60000}");
  InfList *list = nullptr;
  // A page size of 51 is refused and 50 accepted, so the 60 records split into 50 on page 1 and 10
  // on page 2.
  EXPECT_EQ(COrvaDeviceGetCloudRecordInfo("CAM-A1", 1, 1, 51, &list, double(day)), -1);
  ASSERT_EQ(COrvaDeviceGetCloudRecordInfo("CAM-A1", 1, 1, 50, &list, double(day)), 0);
  EXPECT_EQ(list->totalnum, 60);
  ASSERT_EQ(list->num, 50) << "a full page of cloud records fits";
  CloudRecordInf *r = ORVA_INFLIST_RECORDS(list, CloudRecordInf);
  EXPECT_STREQ(r[0].device_id, "CAM-A1");
  // The fourth record's start time is kept to ask for that record's detail.
  double start = r[3].start_time;
  COrvaFreeDeviceGetCloudRecordInfo(&list);
  ASSERT_EQ(COrvaDeviceGetCloudRecordInfo("CAM-A1", 1, 2, 50, &list, double(day)), 0);
  EXPECT_EQ(list->num, 10);
  COrvaFreeDeviceGetCloudRecordInfo(&list);

  CloudRecDetailInf detail{};
  ASSERT_EQ(COrvaDeviceCloudRecDetailInf("CAM-A1", 1, &detail, start), 0);
  EXPECT_NE(detail.secret_id[0], '\0');
  EXPECT_NE(detail.secret_key[0], '\0');
  EXPECT_NE(detail.save_path[0], '\0');

  // One request list is reused: two channels here, then cut to one entry for the order list.
  CloudStateList req{};
  req.num = 2;
  std::strcpy(req.records[0].device_id, "CAM-A1");
  req.records[0].chan_no = 1;
  std::strcpy(req.records[1].device_id, "CAM-A1");
  req.records[1].chan_no = 2;
  CloudStateList *states = nullptr;
  // One state comes back for each channel asked for.
  ASSERT_EQ(COrvaDeviceGetCloudState(&req, &states), 0);
  EXPECT_EQ(states->num, 2);
  COrvaFreeDeviceGetCloudState(&states);

  CloudServiceList *services = nullptr;
  ASSERT_EQ(COrvaGetCloudServices(&services), 0);
  ASSERT_GE(services->num, 2);
  // The cheapest service is ordered, the dearest one is the upgrade.
  int service_id = 0, upgrade_id = 0;
  // The starting values are beaten by any positive price, so the first service sets both ids.
  double low = 1e18, high = -1;
  PriceInf price{};
  for (int i = 0; i < services->num; ++i) {
    ASSERT_EQ(COrvaGetServicesPriceInfo(services->records[i].service_id, 1, "CN", &price), 0);
    EXPECT_GT(price.total_fee, 0);
    EXPECT_NE(price.currency[0], '\0');
    // The comma operator updates the bound and the chosen id together.
    if (price.total_fee < low) low = price.total_fee, service_id = services->records[i].service_id;
    if (price.total_fee > high) high = price.total_fee, upgrade_id = services->records[i].service_id;
  }
  COrvaFreeOrvaGetCloudServices(&services);
  ASSERT_EQ(COrvaGetServicesPriceInfo(service_id, 1, "CN", &price), 0);
  PriceInf swapped{};
  // The swapped price carries the requested currency.
  ASSERT_EQ(COrvaGetSwapPrice(&price, "USD", &swapped), 0);
  EXPECT_STREQ(swapped.currency, "USD");

  CloudOrderAddInf order{};
  ASSERT_EQ(COrvaDeviceOrderCloudAdd("CAM-A1", 1, nullptr, service_id, 1, "CN", &order), 0);
  EXPECT_NE(order.order_id[0], '\0');
  req.num = 1;
  InfList *orders = nullptr;
  // The time range runs from 0 to a large end, so the order just placed falls inside it.
  ASSERT_EQ(COrvaDeviceOrderCloudList(&req, 0, 4102444800000.0, 1, 10, &orders), 0);
  ASSERT_NE(orders, nullptr);
  EXPECT_GE(orders->num, 1);
  COrvaFreeDeviceOrderCloudList(&orders);
  EXPECT_EQ(COrvaDeviceGetUpdateCloudInfo(order.order_id, "CAM-A1", 1, service_id, upgrade_id, "CN", &price), 0);
  // An upgrade to the same service is refused with 2853.
  EXPECT_EQ(COrvaDeviceGetUpdateCloudInfo(order.order_id, "CAM-A1", 1, service_id, service_id, "CN", &price), 2853);
  EXPECT_EQ(COrvaRenewCloudServices("CAM-A1", 1, order.order_id, 1, "CN", &price), 0);
  EXPECT_EQ(COrvaDeleteCloudServices("CAM-A1", nullptr), 0);
}

// Two threads share one session and each ask for alternating users (0, 2, 4 and 1, 3, 5) five
// rounds each, 15 calls per thread. A reply handed to the wrong thread shows up as a mismatched
// name.
TEST_F(SimCloud, TwoThreadsGetTheirOwnReplies) {
  login();
  for (int i = 0; i < 6; ++i)
    ok("cloud.add_account", "{\"user\":\"u" + std::to_string(i) +
                                "@example.test\",\"password\":\"pw-long-1\",\"like_name\":\"U" + std::to_string(i) +
                                "\"}");
  // Atomic because both threads increment it.
  std::atomic<int> wrong{0};
  auto worker = [&](int base) {
    for (int round = 0; round < 5; ++round)
      for (int i = base; i < 6; i += 2) {
        UserInf info{};
        std::string who = "u" + std::to_string(i) + "@example.test";
        if (COrvaUserInfo(who.c_str(), &info) != 0 || who != info.user_name ||
            std::string(info.like_name) != "U" + std::to_string(i))
          ++wrong;
      }
  };
  std::thread a(worker, 0), b(worker, 1);
  a.join();
  b.join();
  EXPECT_EQ(wrong.load(), 0);
}

// Fault modes of the account server and what each command call must return.
TEST_F(SimCloud, HttpsFaultTable) {
  // 3 s: 15 ticks of the HTTPS client.
  orva_config(ORVA_CFG_CLOUD_EXCHANGE_BUDGET_US, "3000000");
  login();
  // Each fault hits the first answer only: a reply the client cannot use sends the request
  // again, and the second answer is taken.
  struct Case {
    // Parsed by the simulator as the arguments of cloud.fault.
    const char *fault;  // arguments of cloud.fault
    int want;
    size_t sends;  // how many times the server sees the request
  } cases[] = {
      {"{\"mode\":\"split\",\"pieces\":4}", 0, 1},
      {"{\"mode\":\"delay\",\"delay_ms\":200}", 0, 1},
      {"{\"mode\":\"status\",\"status\":404}", 0, 2},
      {"{\"mode\":\"status\",\"status\":500}", 0, 2},
      {"{\"mode\":\"chunked\"}", 0, 2},
      {"{\"mode\":\"oversize\"}", 0, 2},
      {"{\"mode\":\"no_length\"}", 0, 2},
      {"{\"mode\":\"not_json\"}", -1, 1},
      {"{\"mode\":\"code_string\"}", -1, 1},
      {"{\"mode\":\"code\",\"code\":307}", 307, 1},
      {"{\"mode\":\"code\",\"code\":331}", 331, 1},
      {"{\"mode\":\"code\",\"code\":1005}", 1005, 1},
      {"{\"mode\":\"silence\"}", -1, 1},
  };
  for (const auto &c : cases) {
    // Logging in again each time restores the session that the 1005 case ends.
    login();
    // Clearing the log makes requestsFor count only this case's UserInfo sends.
    ok("cloud.requests", "{\"clear\":true}");
    ok("cloud.fault", c.fault);
    UserInf info{};
    EXPECT_EQ(COrvaUserInfo(kAlice, &info), c.want) << c.fault;
    EXPECT_EQ(requestsFor("UserInfo"), c.sends) << c.fault;
    ok("cloud.clear_faults");
  }
  login();
  // A connection the server dropped while idle: the request goes again on a new one.
  ok("cloud.drop_connections");
  UserInf info{};
  EXPECT_EQ(COrvaUserInfo(kAlice, &info), 0);
  // A server that refuses connections.
  ok("cloud.fault", "{\"mode\":\"refuse\"}");
  EXPECT_EQ(COrvaUserInfo(kAlice, &info), -1);
  // Turning refuse off lets the next call connect and succeed again.
  ok("cloud.fault", "{\"mode\":\"refuse\",\"on\":false}");
  EXPECT_EQ(COrvaUserInfo(kAlice, &info), 0);
}

TEST_F(SimCloud, CertificateChecks) {
  // A 1 s budget keeps each refused handshake short.
  orva_config(ORVA_CFG_CLOUD_EXCHANGE_BUDGET_US, "1000000");
  for (const char *cert : {"untrusted", "wrongip"}) {
    ok("cloud.tls", std::string("{\"cert\":\"") + cert + "\",\"server\":\"account\"}");
    // Dropping connections makes the next call open a new one and meet the new certificate.
    ok("cloud.drop_connections");
    EXPECT_EQ(COrvaUserReg("dan@example.test", "dan-pw-1", 1, "20417635"), -1) << cert;
  }
  ok("cloud.tls", "{\"cert\":\"trusted\",\"server\":\"account\"}");
  // dan registers with 0 here, not the already-registered code, so neither refused attempt created
  // the account.
  EXPECT_EQ(COrvaUserReg("dan@example.test", "dan-pw-1", 1, "20417635"), 0);
}

TEST_F(SimCloud, AddressQuery) {
  // All three names are queried by default; some calls below pass a count of 1 to use only the
  // first.
  const char *names[] = {"vcms.orvane.test", "vpolicy.orvane.test", "cpolicy.orvane.test"};
  struct Case {
    const char *mode;  // of name server 1
    int want;
    bool addresses;
  } cases[] = {
      {"answer", 0, true},  {"reordered", 0, true},   {"split", 0, true},    {"slow", 0, true},
      {"empty", 0, false},  {"no_address", 0, false}, {"refuse", -1, false}, {"silent", -1, false},
      {"close", -1, false}, {"garbage", -1, false},
  };
  for (const auto &c : cases) {
    ok("cloud.queryA", std::string("{\"server\":1,\"mode\":\"") + c.mode + "\"}");
    HostAddrInf rec[3];
    // Records start zeroed, so empty fields show that nothing was written into them.
    std::memset(rec, 0, sizeof rec);
    HostAddrInf *ptr[3] = {&rec[0], &rec[1], &rec[2]};
    EXPECT_EQ(COrvaGetMyIP("127.0.0.1", "query", names, 3, ptr), c.want) << c.mode;
    if (c.addresses) {
      // The addresses come back with the quote characters kept in the text.
      EXPECT_STREQ(rec[0].ip_addr, "\"127.0.0.10\"") << c.mode;
      EXPECT_STREQ(rec[1].ip_addr, "\"127.0.0.11\"") << c.mode;
      EXPECT_STREQ(rec[2].ip_addr, "\"127.0.0.12\"") << c.mode;
      EXPECT_STREQ(rec[1].domain_name, "vpolicy.orvane.test") << c.mode;
    } else if (c.want == 0) {
      EXPECT_STREQ(rec[0].ip_addr, "") << c.mode;
    } else {
      EXPECT_STREQ(rec[0].domain_name, "") << c.mode << ": a failed query fills nothing";
    }
  }
  ok("cloud.queryA", "{\"server\":1,\"mode\":\"code\",\"code\":7}");
  HostAddrInf one{};
  HostAddrInf *p[1] = {&one};
  // A code from the name server is passed through as the return value.
  EXPECT_EQ(COrvaGetMyIP("127.0.0.1", "query", names, 1, p), 7);
  // The second server answers when the first is silent.
  ok("cloud.queryA", "{\"server\":1,\"mode\":\"silent\"}");
  EXPECT_EQ(COrvaGetMyIP("127.0.0.1", "query", names, 1, p), -1);
  EXPECT_EQ(COrvaGetMyIP("127.0.0.2", "query", names, 1, p), 0);
  EXPECT_STREQ(one.ip_addr, "\"127.0.0.10\"");
}

}  // namespace

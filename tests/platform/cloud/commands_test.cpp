// Every cloud command against a scripted cloud: the request each one sends (command, id,
// signature, body members in order, paging) and what it makes of the replies.
#include "orva/cloud.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "runtime/crypto.h"

#include "cloud/cloud_internal.h"
#include "fake_cloud.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cjson/cJSON.h>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using orvatest::FakeCloud;

// Exercises every cloud command against a scripted fake cloud. It checks both the exact request
// each command sends and how the command turns the reply into return codes and records. The
// fixture points TLS at a test CA, sets a 5,000,000 µs exchange budget (5 s), and starts the
// library with two hosts. It then logs in through a queued reply, so signed commands have a
// session and a password to sign with, and clears the recorded traffic. Each test queues one reply
// per call and checks through checkRequest that exactly one request went out. TearDown frees the
// library before resetting both config keys.
const char *const kUser = "alice@example.test";
const char *const kPass = "pa55word";

// Owns a parsed cJSON tree and deletes it on scope exit; j is null when the text is not JSON,
// which checkRequest asserts before reading members.
struct JsonPtr {
  cJSON *j;
  explicit JsonPtr(const std::string &s) : j(cJSON_Parse(s.c_str())) {}
  ~JsonPtr() { cJSON_Delete(j); }
};

// Renders a node without whitespace, so a body can be compared as text with its members in order;
// yields "<null>" when printing returns null.
std::string compact(const cJSON *v) {
  char *p = cJSON_PrintUnformatted(v);
  std::string s = p ? p : "<null>";
  cJSON_free(p);
  return s;
}

// The buffer is sized for 32 hex digits plus the terminator.
std::string md5(const std::string &s) {
  char out[33];
  md5_hex(s.data(), out, s.size());
  return out;
}

// What a command must have sent.
struct Expect {
  // "video" selects the /apiv3/video_cloud_service path in checkRequest; any other host must use
  // /apiv3/user.
  const char *host;
  const char *cmd;
  // The per-command number, checked in the request and mixed into the signature.
  int request_id;
  // When true, orva_time, app_did and session_key must sit between request_id and body, and
  // session_key is recomputed and compared.
  bool sign;
  const char *body;  // compact JSON, members in order
  // Both are 0 for commands that are not paged.
  int page, page_size;
  // True when the sent text must contain no newline (unformatted print); false when it must
  // contain one.
  bool compact_form;
};

class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    orva_config(ORVA_CFG_TLS_CA_FILE, orvatest::testCaFile("ca.pem").c_str());
    orva_config(ORVA_CFG_CLOUD_EXCHANGE_BUDGET_US, "5000000");
    // The fake server has to be up before the library is pointed at it.
    ASSERT_TRUE(cloud.ok());
    // The two addresses become the hosts of types 1 and 2, as HeartbeatAndThirdSlot reads back.
    ASSERT_NE(COrvaInitLib("127.0.0.10", "127.0.0.11"), nullptr);
    // The reply must be queued before the call, because the login sends its request synchronously
    // and takes the next queued reply.
    cloud.queue("{\"code\":0,\"body\":{\"user_id\":\"u-1001\"}}");
    // Prefilled so the assertion below proves the login wrote the returned user id into the
    // caller's buffer.
    char id[48] = "untouched";
    ASSERT_EQ(COrvaLogIn(kUser, kPass, "1", "ZH_CN", "1,2,1,1", id), 0);
    ASSERT_STREQ(id, "u-1001");
    // Drops the login exchange, so each test's requests() holds only what the test itself caused.
    cloud.clear();
  }
  void TearDown() override {
    COrvaFreeLib();
    orva_config(ORVA_CFG_TLS_CA_FILE, nullptr);
    orva_config(ORVA_CFG_CLOUD_EXCHANGE_BUDGET_US, nullptr);
  }

  // Checks the one request the command sent.
  void checkRequest(const Expect &e, const std::string &password = kPass) {
    auto reqs = cloud.requests();
    ASSERT_EQ(reqs.size(), 1u) << e.cmd;
    const auto &r = reqs[0];
    EXPECT_EQ(r.host, e.host) << e.cmd;
    // The path follows from the host, so a command sent to the wrong service fails twice here.
    EXPECT_EQ(r.path, std::string(r.host == "video" ? "/apiv3/video_cloud_service" : "/apiv3/user")) << e.cmd;
    JsonPtr j(r.body);
    ASSERT_NE(j.j, nullptr) << e.cmd << ": " << r.body;
    // A body printed with formatting contains newlines; compact_form says which printing the
    // command must use.
    EXPECT_EQ(r.body.find('\n') == std::string::npos, e.compact_form) << e.cmd << " print form";
    std::vector<std::string> names;
    for (const cJSON *c = j.j->child; c; c = c->next) names.push_back(c->string);
    std::vector<std::string> want = {"cmd", "request_id", "body", "page", "page_size"};
    // For a signed request the three signing members go in after cmd and request_id, giving cmd,
    // request_id, orva_time, app_did, session_key, body, page, page_size.
    if (e.sign) want.insert(want.begin() + 2, {"orva_time", "app_did", "session_key"});
    EXPECT_EQ(names, want) << e.cmd;
    EXPECT_STREQ(cJSON_GetObjectItem(j.j, "cmd")->valuestring, e.cmd);
    EXPECT_EQ(cJSON_GetObjectItem(j.j, "request_id")->valueint, e.request_id) << e.cmd;
    EXPECT_EQ(compact(cJSON_GetObjectItem(j.j, "body")), e.body) << e.cmd;
    EXPECT_EQ(cJSON_GetObjectItem(j.j, "page")->valueint, e.page) << e.cmd;
    EXPECT_EQ(cJSON_GetObjectItem(j.j, "page_size")->valueint, e.page_size) << e.cmd;
    if (e.sign) {
      // The time is read back from the request rather than predicted, so the check does not depend
      // on the clock. It is truncated to an integer to match the decimal text the signature was
      // built from.
      long long t = static_cast<long long>(cJSON_GetObjectItem(j.j, "orva_time")->valuedouble);
      // The expected key is "<user> <md5(cmd + request_id + time + password)> 1". For example,
      // UserSetSign with id 15 at time t hashes "UserSetSign15" + t + the password.
      std::string want_key = std::string(kUser) + " " +
                             md5(std::string(e.cmd) + std::to_string(e.request_id) + std::to_string(t) + password) +
                             " 1";
      EXPECT_STREQ(cJSON_GetObjectItem(j.j, "session_key")->valuestring, want_key.c_str()) << e.cmd;
      EXPECT_STREQ(cJSON_GetObjectItem(j.j, "app_did")->valuestring, "1");
    }
  }

  // Runs one command: queues the reply, calls, checks the request and the result code.
  void run(const Expect &e, const std::string &reply, int want, const std::function<int()> &call) {
    cloud.clear();
    cloud.queue(reply);
    EXPECT_EQ(call(), want) << e.cmd << " with " << reply;
    checkRequest(e);
  }

  // Scripted server: replies are queued ahead of calls or produced by a responder, and every
  // request is recorded for inspection.
  FakeCloud cloud;
};

// The first four commands (registration and password reset) go unsigned; the rest are signed with
// the session. Cases cover escaped quotes and multibyte UTF-8 bytes, which must reach the body
// intact, and UserSetPhoto must be sent in compact form.
TEST_F(Commands, AccountFamily) {
  struct Case {
    Expect e;
    std::function<int()> call;
  } cases[] = {
      {{"user", "UserReg", 1, false,
        "{\"user_name\":\"bob@example.test\",\"user_type\":1,\"core_code\":\"20417635\",\"user_pass\":\"secret1\"}", 0,
        0, false},
       [] { return COrvaUserReg("bob@example.test", "secret1", 1, "20417635"); }},
      {{"user", "UserRegCheck", 2, false, "{\"user_name\":\"bob@example.test\",\"active_code\":\"123456\"}", 0, 0,
        false},
       [] { return COrvaUserRegCheck("bob@example.test", "123456"); }},
      {{"user", "UserForgetPwd", 3, false, "{\"user_name\":\"13800000000\"}", 0, 0, false},
       [] { return COrvaUserForgetPwd("13800000000"); }},
      {{"user", "UserForgetPwdCheck", 4, false, "{\"user_name\":\"bob\",\"check_code\":\"9911\",\"new_pass\":\"n3w\"}",
        0, 0, false},
       [] { return COrvaUserForgetPwdCheck("bob", "9911", "n3w"); }},
      {{"user", "UserSetLikeName", 10, true, "{\"like_name\":\"Al \\\"the\\\" ice\"}", 0, 0, false},
       [] { return COrvaUserSetLikeName("Al \"the\" ice"); }},
      {{"user", "UserSetSign", 15, true, "{\"sign_text\":\"\xe4\xbd\xa0\xe5\xa5\xbd\"}", 0, 0, false},
       [] { return COrvaUserSetSign("\xe4\xbd\xa0\xe5\xa5\xbd"); }},
      {{"user", "UserSetPhoto", 6, true, "{\"photo_str\":\"iVBORw0KGgo=\"}", 0, 0, true},
       [] { return COrvaUserSetPhoto("iVBORw0KGgo="); }},
  };
  for (const auto &c : cases) {
    // Each command runs twice with the same expected request; a numeric code of 0 gives 0.
    run(c.e, "{\"code\":0}", 0, c.call);
    run(c.e, "{\"code\":20001}", 20001, c.call);  // the server's refusal is handed on
  }
}

TEST_F(Commands, LoginKeepsCredentialsAndUserInfo) {
  // A refused login keeps the credentials it carried; the user id stays.
  cloud.queue("{\"code\":10002}");
  char id[48] = "keep";
  // The server's refusal code comes back as the return value, and the caller's id buffer is not
  // written.
  EXPECT_EQ(COrvaLogIn("carol", "wrong", "1", "ZH_CN", "1,2,1,1", id), 10002);
  EXPECT_STREQ(id, "keep");
  // The earlier session's user id is still in place after the refused attempt.
  EXPECT_STREQ(COrvaGetUserId(), "u-1001");
  auto reqs = cloud.requests();
  ASSERT_EQ(reqs.size(), 1u);
  JsonPtr j(reqs[0].body);
  EXPECT_EQ(compact(cJSON_GetObjectItem(j.j, "body")),
            "{\"user_name\":\"carol\",\"user_pass\":\"wrong\",\"app_device_id\":\"1\",\"app_type\":1,"
            "\"app_lang\":\"ZH_CN\",\"location\":\"1,2,1,1\"}");
  // The login signature uses the name and password carried in this request (cmd UserAuth, request
  // id 6), not those of the session.
  long long t = static_cast<long long>(cJSON_GetObjectItem(j.j, "orva_time")->valuedouble);
  EXPECT_EQ(std::string(cJSON_GetObjectItem(j.j, "session_key")->valuestring),
            "carol " + md5("UserAuth6" + std::to_string(t) + "wrong") + " 1");

  // Too long to keep: refused unsent.
  cloud.clear();
  // A 48-character name needs 49 bytes with its terminator, one more than kept, so the call
  // returns -1 before any request.
  EXPECT_EQ(COrvaLogIn(std::string(48, 'x').c_str(), "pw", "1", "ZH_CN", "1,2,1,1", id), -1);
  EXPECT_EQ(cloud.requestCount(), 0u);

  // Back in as alice; the profile is copied bounded.
  cloud.queue("{\"code\":0,\"body\":{\"user_id\":\"" + std::string(80, '7') + "\"}}");
  ASSERT_EQ(COrvaLogIn(kUser, kPass, "1", "ZH_CN", "1,2,1,1", id), 0);
  EXPECT_EQ(std::string(id), std::string(47, '7'));
  // A successful login resets the type to 0.
  EXPECT_EQ(COrvaGetType(), 0);
  UserInf info;
  // Zeroed so fields the reply does not carry compare as empty strings.
  std::memset(&info, 0, sizeof info);
  run({"user", "UserInfo", 16, true, "{\"user_name\":\"dave\"}", 0, 0, false},
      "{\"code\":0,\"body\":{\"user_name\":\"dave\",\"like_name\":\"Dave\",\"sign_text\":\"hi\",\"photo_url\":\"https:/"
      "/127.0.0.13/a.png\"}}",
      0, [&] { return COrvaUserInfo("dave", &info); });
  EXPECT_STREQ(info.user_name, "dave");
  EXPECT_STREQ(info.like_name, "Dave");
  EXPECT_STREQ(info.sign_text, "hi");
  EXPECT_STREQ(info.photo_url, "https://127.0.0.13/a.png");
  // A byte snapshot taken before a refused call, to prove the refusal writes nothing.
  UserInf before = info;
  run({"user", "UserInfo", 16, true, "{\"user_name\":\"eve\"}", 0, 0, false}, "{\"code\":10005}", 10005,
      [&] { return COrvaUserInfo("eve", &info); });
  EXPECT_EQ(0, std::memcmp(&before, &info, sizeof info)) << "a failed UserInfo leaves the record";
}

TEST_F(Commands, PasswordChangeSignsWithTheNewPasswordOnlyAfterSuccess) {
  // A refused change (code 10007) must not replace the password used for signing.
  run({"user", "UserEdit", 5, true, "{\"new_pass\":\"first-new\"}", 0, 0, false}, "{\"code\":10007}", 10007,
      [] { return COrvaUserEdit("u-1001", "first-new"); });
  run({"user", "UserSetSign", 15, true, "{\"sign_text\":\"a\"}", 0, 0, false}, "{\"code\":0}", 0,
      [] { return COrvaUserSetSign("a"); });  // still signed with the old password
  // Only after this success do later requests get signed with "second-new".
  run({"user", "UserEdit", 5, true, "{\"new_pass\":\"second-new\"}", 0, 0, false}, "{\"code\":0}", 0,
      [] { return COrvaUserEdit("u-1001", "second-new"); });
  // Called directly, because run would check the signature against the default login password.
  cloud.clear();
  ASSERT_EQ(COrvaUserSetSign("b"), 0);
  checkRequest({"user", "UserSetSign", 15, true, "{\"sign_text\":\"b\"}", 0, 0, false}, "second-new");
}

TEST_F(Commands, LogoutEmptiesTheUserIdWhateverTheReply) {
  // The reply is not JSON, so the call returns -1, yet the local session is still torn down.
  run({"user", "UserLogout", 7, true, "{}", 0, 0, false}, "this is no JSON", -1, [] { return COrvaLogOut(); });
  EXPECT_STREQ(COrvaGetUserId(), "");
  EXPECT_STREQ(COrvaGetSessionKey(), "");
}

TEST_F(Commands, SessionEndedByTheServer) {
  InfList *list = nullptr;
  // Code 1005 ends the session on the client side.
  run({"user", "GetPushList", 111, true, "{\"device_id\":\"CAM-1\"}", 1, 8, false}, "{\"code\":1005}", 1005,
      [&] { return COrvaGetPushList("CAM-1", 1, 8, &list); });
  // No block is handed out on failure.
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(COrvaGetType(), 1005);
  EXPECT_STREQ(COrvaGetUserId(), "");
  cloud.queue("{\"code\":0,\"body\":{\"user_id\":\"u-2\"}}");
  char id[48];
  // A fresh login starts a new session and resets the type to 0.
  ASSERT_EQ(COrvaLogIn(kUser, kPass, "1", "ZH_CN", "1,2,1,1", id), 0);
  EXPECT_EQ(COrvaGetType(), 0);
}

// Builds one device element of a UserDeviceList reply. Passing false leaves out channel_num, to
// check its default.
std::string dev_element(int i, bool with_channels = true) {
  std::string s = "{\"device_id\":\"CAM-" + std::to_string(i) + "\",\"like_name\":\"Cam " + std::to_string(i) +
                  "\",\"sn\":\"SN" + std::to_string(i) +
                  "\",\"location\":\"here\",\"ipaddr\":\"10.213.0.2\","
                  "\"owner_name\":\"alice\",\"owner_like_name\":\"Al\",\"share_type\":2,\"device_type\":1,"
                  "\"online\":1,\"get_type\":1,\"is_like\":0";
  if (with_channels) s += ",\"channel_num\":4";
  return s + "}";
}

TEST_F(Commands, DeviceList) {
  InfList *list = nullptr;
  cloud.clear();
  // A page size of 21 is rejected locally; 20 is the largest accepted.
  EXPECT_EQ(COrvaUserDevList(1, 1, 21, &list), -1);
  EXPECT_EQ(cloud.requestCount(), 0u) << "a page above 20 is refused unsent";

  // The third element lacks device_id. Copying stops there, so the valid fourth element is never
  // reached, while totalnum still comes from the reply's count of 9.
  std::string body =
      "[" + dev_element(1) + "," + dev_element(2, false) + ",{\"like_name\":\"no id\"}," + dev_element(4) + "]";
  run({"user", "UserDeviceList", 100, true, "{\"get_type\":1}", 1, 20, false},
      "{\"code\":0,\"count\":9,\"body\":" + body + "}", 0, [&] { return COrvaUserDevList(1, 1, 20, &list); });
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->totalnum, 9);
  ASSERT_EQ(list->num, 2) << "copying stops at the element without a device id";
  DevInf *d = ORVA_INFLIST_RECORDS(list, DevInf);
  EXPECT_STREQ(d[0].device_id, "CAM-1");
  EXPECT_STREQ(d[0].like_name, "Cam 1");
  EXPECT_STREQ(d[0].ipaddr, "10.213.0.2");
  EXPECT_EQ(d[0].channel_num, 4);
  EXPECT_EQ(d[0].share_type, 2);
  EXPECT_EQ(d[1].channel_num, 1) << "no channel_num means one channel";
  EXPECT_EQ(COrvaFreeUserDevList(&list), 0);
  EXPECT_EQ(list, nullptr);
  // Freeing an already-null list is accepted and returns 0.
  EXPECT_EQ(COrvaFreeUserDevList(&list), 0);

  // With count 0 nothing is copied, even though the body carries an element.
  run({"user", "UserDeviceList", 100, true, "{\"get_type\":2}", 1, 10, false},
      "{\"code\":0,\"count\":0,\"body\":[" + dev_element(1) + "]}", 0,
      [&] { return COrvaUserDevList(2, 1, 10, &list); });
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->num, 0) << "count 0 copies nothing";
  COrvaFreeUserDevList(&list);

  // Page size 1 caps the copies at one, although the body has two elements and count says 5.
  run({"user", "UserDeviceList", 100, true, "{\"get_type\":1}", 2, 1, false},
      "{\"code\":0,\"count\":5,\"body\":[" + dev_element(1) + "," + dev_element(2) + "]}", 0,
      [&] { return COrvaUserDevList(1, 2, 1, &list); });
  EXPECT_EQ(list->num, 1) << "no more than the page size";
  COrvaFreeUserDevList(&list);

  // The public list is sent with an empty session key.
  cloud.clear();
  cloud.queue("{\"code\":0,\"count\":0,\"body\":[]}");
  // Type 3 is the public list; only its session_key is inspected here.
  ASSERT_EQ(COrvaUserDevList(3, 1, 10, &list), 0);
  JsonPtr j(cloud.requests().at(0).body);
  EXPECT_STREQ(cJSON_GetObjectItem(j.j, "session_key")->valuestring, "");
  COrvaFreeUserDevList(&list);
}

TEST_F(Commands, DeviceEditingAndSharing) {
  struct Case {
    Expect e;
    std::function<int()> call;
  } cases[] = {
      {{"user", "UserDeviceAdd", 101, true, "{\"device_id\":\"CAM-9\",\"like_name\":\"Door\"}", 0, 0, false},
       [] { return COrvaUserDevAdd("CAM-9", "Door"); }},
      {{"user", "UserDeviceEdit", 102, true, "{\"device_id\":\"CAM-9\",\"like_name\":\"Garden\"}", 0, 0, false},
       [] { return COrvaUserDevEdit("CAM-9", "Garden"); }},
      {{"user", "UserDeviceDel", 103, true, "{\"device_id\":\"CAM-9\"}", 0, 0, false},
       [] { return COrvaUserDevDel("CAM-9"); }},
      {{"user", "UserDeviceShare", 104, true,
        "{\"shares\":[{\"device_id\":\"CAM-9\",\"user_name\":\"bob\",\"action\":1}]}", 0, 0, false},
       [] { return COrvaUserDevShare("CAM-9", "bob", 1); }},
      {{"user", "UserDeviceShare", 104, true,
        "{\"shares\":[{\"device_id\":\"CAM-9\",\"user_name\":\"xxxx\",\"action\":2}]}", 0, 0, false},
       [] { return COrvaUserDevShare("CAM-9", nullptr, 2); }},
      {{"user", "UserDeviceShareDel", 106, true, "{\"device_id\":\"CAM-9\"}", 0, 0, false},
       [] { return COrvaUserDevShareDel("CAM-9"); }},
      {{"user", "UserSetLike", 113, true, "{\"device_id\":\"CAM-9\",\"active\":1}", 0, 0, false},
       [] { return COrvaUserSetLike("CAM-9", 1); }},
  };
  for (const auto &c : cases) {
    run(c.e, "{\"code\":0}", 0, c.call);
    // A code given as the string "0" rather than a number is treated as a failure, -1.
    run(c.e, "{\"code\":\"0\"}", -1, c.call);
  }
}

// Every element of the reply adds its users, each as the user's name itself (no JSON
// quotes); a user that is not a text keeps its JSON form.
TEST_F(Commands, ShareLists) {
  // The three elements contribute 1, 0 and 4 users, giving 5. The element without share_users adds
  // nothing.
  ShareUserList *one = nullptr;
  run({"user", "UserDeviceShareList", 105, true, "{\"device_id\":\"CAM-1\"}", 1, 50, false},
      "{\"code\":0,\"body\":[{\"device_id\":\"CAM-1\",\"share_users\":[\"zed\"]},"
      "{\"device_id\":\"CAM-1\"},"
      "{\"device_id\":\"CAM-1\",\"share_users\":[\"alice\",\"0\",7,\"a \\\"quoted\\\" one\"]}]}",
      0, [&] { return COrvaUserDevShareList("CAM-1", &one); });
  ASSERT_NE(one, nullptr);
  EXPECT_STREQ(one->device_id, "CAM-1");
  ASSERT_EQ(one->num, 5) << "the users of every element";
  EXPECT_STREQ(one->user_name[0], "zed");
  EXPECT_STREQ(one->user_name[1], "alice");
  EXPECT_STREQ(one->user_name[2], "0") << "the public share";
  EXPECT_STREQ(one->user_name[3], "7");
  EXPECT_STREQ(one->user_name[4], "a \"quoted\" one");
  // None of these names reaches the length limit, so none is marked as cut.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(one->user_cut[i], 0) << i;
  COrvaFreeUserDevShareList(&one);
  EXPECT_EQ(one, nullptr);

  // Account names are kept whole up to 127 bytes; a longer one keeps its first whole
  // characters and is marked as cut.
  const std::string sixty = std::string(48, 'a') + "@orvane.test";
  const std::string whole = std::string(114, 'b') + "@orvane.test" + "x";  // 127 bytes
  std::string han;
  // Keeping 127 bytes would split the 43rd character, so only 42 whole characters (126 bytes)
  // survive.
  for (int i = 0; i < 43; ++i) han += "\xE4\xB8\xAD";  // 129 bytes of three-byte characters
  struct NameCase {
    std::string name, kept;
    bool cut;
  } names[] = {
      {sixty, sixty, false},
      {whole, whole, false},
      {whole + "y", whole, true},
      {han, han.substr(0, 126), true},
  };
  std::string list = "[";
  // Joins the names into a JSON array; once the opening bracket is followed by an entry, each
  // further name gets a leading comma.
  for (const NameCase &n : names) list += (list.size() > 1 ? ",\"" : "\"") + n.name + "\"";
  list += "]";
  run({"user", "UserDeviceShareList", 105, true, "{\"device_id\":\"CAM-1\"}", 1, 50, false},
      "{\"code\":0,\"body\":[{\"device_id\":\"CAM-1\",\"share_users\":" + list + "}]}", 0,
      [&] { return COrvaUserDevShareList("CAM-1", &one); });
  ASSERT_EQ(one->num, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(std::string(one->user_name[i]), names[i].kept) << i;
    EXPECT_EQ(one->user_cut[i] != 0, names[i].cut) << i;
  }
  COrvaFreeUserDevShareList(&one);

  // The block's entries fill up across elements.
  std::string half = "[";
  for (int i = 0; i < 50; ++i) half += (i ? ",\"u" : "\"u") + std::to_string(i) + "\"";
  half += "]";
  run({"user", "UserDeviceShareList", 105, true, "{\"device_id\":\"CAM-1\"}", 1, 50, false},
      "{\"code\":0,\"body\":[{\"device_id\":\"CAM-1\",\"share_users\":" + half +
          "},{\"device_id\":\"CAM-1\",\"share_users\":" + half + "}]}",
      0, [&] { return COrvaUserDevShareList("CAM-1", &one); });
  ASSERT_EQ(one->num, ORVA_SHARE_USERS_MAX);
  EXPECT_STREQ(one->user_name[49], "u49");
  EXPECT_STREQ(one->user_name[50], "u0") << "the second element follows the first";
  COrvaFreeUserDevShareList(&one);

  // A single element of 100 users overfills the block, and the surplus is dropped.
  std::string many = "[";
  for (int i = 0; i < 100; ++i) many += (i ? ",\"u" : "\"u") + std::to_string(i) + "\"";
  many += "]";
  run({"user", "UserDeviceShareList", 105, true, "{\"device_id\":\"CAM-1\"}", 1, 50, false},
      "{\"code\":0,\"body\":[{\"device_id\":\"CAM-1\",\"share_users\":" + many + "}]}", 0,
      [&] { return COrvaUserDevShareList("CAM-1", &one); });
  EXPECT_EQ(one->num, ORVA_SHARE_USERS_MAX) << "entries beyond the block are dropped";
  COrvaFreeUserDevShareList(&one);
  // An empty body still yields a block, with zero users rather than a null pointer.
  run({"user", "UserDeviceShareList", 105, true, "{\"device_id\":\"CAM-1\"}", 1, 50, false}, "{\"code\":0,\"body\":[]}",
      0, [&] { return COrvaUserDevShareList("CAM-1", &one); });
  EXPECT_EQ(one->num, 0);
  COrvaFreeUserDevShareList(&one);

  AllShareUserList *all = nullptr;
  // Only CAM-1 and CAM-2 are sent, so the ids are read up to the first null entry and CAM-4 is
  // never reached. This request must be printed compactly.
  const char *ids[] = {"CAM-1", "CAM-2", nullptr, "CAM-4"};
  run({"user", "UserDevicesShareList", 1321, true, "{\"device_ids\":[\"CAM-1\",\"CAM-2\"]}", 1, 50, true},
      "{\"code\":0,\"body\":[{\"device_id\":\"CAM-1\",\"share_users\":[\"bob\"]},{\"device_id\":\"CAM-2\"}]}", 0,
      [&] { return COrvaUserDevAllShareList(ids, 4, &all); });
  ASSERT_NE(all, nullptr);
  ASSERT_EQ(all->num, 2);
  EXPECT_EQ(all->records[0].num, 1);
  EXPECT_STREQ(all->records[0].user_name[0], "bob");
  EXPECT_EQ(all->records[0].user_cut[0], 0);
  EXPECT_STREQ(all->records[1].device_id, "CAM-2");
  // An element without share_users still gets a record, holding zero users.
  EXPECT_EQ(all->records[1].num, 0);
  COrvaFreeUserDevAllShareList(&all);
  // A null id array is rejected with -1.
  EXPECT_EQ(COrvaUserDevAllShareList(nullptr, 2, &all), -1);
}

TEST_F(Commands, LanDeviceQueries) {
  InfList *list = nullptr;
  const char *ids[] = {"CAM-1", "CAM-2"};
  // This body is printed compactly. The reply's count of 77 does not become totalnum, which is 2
  // here.
  run({"user", "DeviceCheckIsAdded", 1311, true, "{\"device_ids\":[\"CAM-1\",\"CAM-2\"]}", 0, 0, true},
      "{\"code\":0,\"count\":77,\"body\":[{\"device_id\":\"CAM-1\",\"is_added\":2,\"owner_name\":\"bob\",\"online\":1},"
      "{\"device_id\":\"CAM-2\",\"is_added\":0}]}",
      0, [&] { return COrvaDeviceCheckIsAdded(ids, 2, &list); });
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->totalnum, 2);
  EXPECT_EQ(list->num, 2);
  DevAddedInf *a = ORVA_INFLIST_RECORDS(list, DevAddedInf);
  EXPECT_EQ(a[0].is_added, 2);
  EXPECT_STREQ(a[0].owner_name, "bob");
  // The second element carries no online member, so the record holds 0.
  EXPECT_EQ(a[1].online, 0);
  COrvaFreeDeviceCheckIsAdded(&list);
  EXPECT_EQ(COrvaDeviceCheckIsAdded(nullptr, 2, &list), -1);

  cloud.clear();
  // A page size of 31 is refused unsent, while 20 below goes through.
  EXPECT_EQ(COrvaDeviceProductInfo(ids, 2, 1, 31, &list), -1);
  EXPECT_EQ(cloud.requestCount(), 0u);
  run({"user", "DeviceInfo", 141, true, "{\"device_ids\":[\"CAM-1\",\"CAM-2\"]}", 1, 20, true},
      "{\"code\":0,\"count\":2,\"body\":[{\"device_id\":\"CAM-1\",\"fac_name\":\"Orvane\",\"is_media\":1},"
      "{\"device_id\":\"CAM-2\",\"fac_phone\":\"" +
          std::string(100, '5') + "\"}]}",
      0, [&] { return COrvaDeviceProductInfo(ids, 2, 1, 20, &list); });
  ASSERT_EQ(list->num, 2);
  ProductInf *p = ORVA_INFLIST_RECORDS(list, ProductInf);
  EXPECT_STREQ(p[0].fac_name, "Orvane");
  EXPECT_EQ(p[0].is_media, 1);
  EXPECT_EQ(p[1].is_media, 0) << "no is_media means 0";
  EXPECT_EQ(std::string(p[1].fac_phone), std::string(31, '5'));
  COrvaFreeDeviceProductInfo(&list);
}

TEST_F(Commands, Messages) {
  InfList *list = nullptr;
  cloud.clear();
  // A page size of 11 is refused by both push lists before anything is sent; 8 and 10 below go
  // through.
  EXPECT_EQ(COrvaGetPushList("CAM-1", 1, 11, &list), -1);
  EXPECT_EQ(COrvaGetSysPushList("", 1, 11, &list), -1);
  EXPECT_EQ(cloud.requestCount(), 0u);

  run({"user", "GetPushList", 111, true, "{\"device_id\":\"CAM-1\"}", 1, 8, false},
      "{\"code\":0,\"count\":2,\"body\":[{\"msg_id\":3000000000,\"device_id\":\"CAM-1\",\"msg_title\":\"Motion\","
      "\"create_time\":1700000000123,\"is_read\":0,\"att_type\":\"jpgjpgjpg\"},{\"msg_id\":9007199254740993}]}",
      0, [&] { return COrvaGetPushList("CAM-1", 1, 8, &list); });
  ASSERT_EQ(list->num, 2);
  MsgInf *m = ORVA_INFLIST_RECORDS(list, MsgInf);
  EXPECT_EQ(m[0].msg_id, 3000000000LL) << "ids of 2^31 and above survive";
  EXPECT_STREQ(m[0].msg_title, "Motion");
  EXPECT_DOUBLE_EQ(m[0].create_time, 1700000000123.0);
  EXPECT_STREQ(m[0].att_type, "jpgjpgj");
  COrvaFreeGetPushList(&list);

  run({"user", "PushSetRead", 112, true, "{\"msg_id\":3000000000}", 0, 0, false}, "{\"code\":0}", 0,
      [] { return COrvaPushSetRead(3000000000LL); });
  // An id above 32 bits (4294967297) is sent intact in the request body.
  run({"user", "SysPushSetRead", 1144, true, "{\"id\":4294967297}", 0, 0, false}, "{\"code\":0}", 0,
      [] { return COrvaSysPushSetRead(4294967297LL); });

  // msg_body is JSON text inside a string. like_name and user_name are pulled out of it, and a
  // body that is plain words leaves both empty.
  run({"user", "GetSysPushList", 1014, true, "{\"device_id\":\"\"}", 1, 10, false},
      "{\"code\":0,\"count\":2,\"body\":[{\"id\":2147483648,\"msg_type\":101,"
      "\"msg_body\":\"{\\\"like_name\\\":\\\"Door\\\",\\\"user_name\\\":\\\"bob\\\"}\"},"
      "{\"id\":5,\"msg_body\":\"plain words\"}]}",
      0, [&] { return COrvaGetSysPushList("", 1, 10, &list); });
  ASSERT_EQ(list->num, 2);
  PushMsgInfo *s = ORVA_INFLIST_RECORDS(list, PushMsgInfo);
  EXPECT_EQ(s[0].id, 2147483648LL);
  EXPECT_STREQ(s[0].like_name, "Door");
  EXPECT_STREQ(s[0].user_name, "bob");
  EXPECT_EQ(s[0].msg_type, 101);
  EXPECT_STREQ(s[1].like_name, "");
  EXPECT_STREQ(s[1].user_name, "");
  COrvaFreeGetSysPushList(&list);
}

TEST_F(Commands, ServicesStorageFirmwareRecords) {
  DevServiceList *svc = nullptr;
  // count 2 limits the copies to two of the three elements.
  run({"user", "UserDeviceServicesGet", 107, true, "{\"device_id\":\"CAM-1\"}", 1, 50, false},
      "{\"code\":0,\"count\":2,\"body\":[{\"service_type\":4,\"service_value\":1,\"expire_time\":1.5},"
      "{\"service_type\":5},{\"service_type\":6}]}",
      0, [&] { return COrvaUserDevServicesGet("CAM-1", &svc); });
  ASSERT_NE(svc, nullptr);
  EXPECT_EQ(svc->num, 2) << "no more than count";
  EXPECT_EQ(svc->records[0].service_type, 4);
  EXPECT_EQ(svc->records[0].service_value, 1);
  EXPECT_DOUBLE_EQ(svc->records[0].expire_time, 1.5);
  // Pins the record layout: the records array starts 8 bytes into the list block.
  EXPECT_EQ(reinterpret_cast<char *>(&svc->records[0]) - reinterpret_cast<char *>(svc), 8) << "records from byte 8";
  COrvaFreeDevServicesGet(&svc);
  EXPECT_EQ(svc, nullptr);

  run({"user", "UserDeviceServicesApply", 108, true,
       "{\"device_id\":\"CAM-1\",\"service\":{\"service_type\":4,\"service_value\":0}}", 0, 0, false},
      "{\"code\":0}", 0, [] { return COrvaUserDevServicesApply("CAM-1", 4, 0); });
  // The day count is passed by pointer and sent as total_days.
  int days = 3;
  run({"user", "RecordSet", 109, true, "{\"device_id\":\"CAM-1\",\"total_days\":3}", 0, 0, false}, "{\"code\":0}", 0,
      [&] { return COrvaRecordSet("CAM-1", &days); });
  // Preset to 42, so an empty reply body can be seen to leave the record untouched.
  ServiceInf info{42};
  run({"user", "RecordGet", 1100, true, "{\"device_id\":\"CAM-1\"}", 0, 0, false}, "{\"code\":0,\"body\":[]}", 0,
      [&] { return COrvaRecordGet("CAM-1", &info); });
  EXPECT_EQ(info.total_days, 42) << "an empty body leaves the record";
  run({"user", "RecordGet", 1100, true, "{\"device_id\":\"CAM-1\"}", 0, 0, false},
      "{\"code\":0,\"body\":[{\"total_days\":7}]}", 0, [&] { return COrvaRecordGet("CAM-1", &info); });
  EXPECT_EQ(info.total_days, 7);

  InfList *list = nullptr;
  // A page size of 11 is refused, as for the push lists.
  EXPECT_EQ(COrvaDeviceRomCheck("CAM-1", 1, 11, &list), -1);
  run({"user", "DeviceRomCheck", 1033, true, "{\"device_id\":\"CAM-1\"}", 1, 10, false},
      "{\"code\":0,\"count\":1,\"body\":[{\"rom_ver\":\"2.1.0\",\"rom_status\":1}]}", 0,
      [&] { return COrvaDeviceRomCheck("CAM-1", 1, 10, &list); });
  ASSERT_EQ(list->num, 1);
  EXPECT_STREQ(ORVA_INFLIST_RECORDS(list, RomInf)[0].rom_ver, "2.1.0");
  COrvaFreeDeviceRomCheck(&list);
  run({"user", "DeviceRomConfirm", 114, true, "{\"device_id\":\"CAM-1\",\"confirm\":1}", 0, 0, false}, "{\"code\":0}",
      0, [] { return COrvaDeviceRomConfirm("CAM-1", 1); });

  RecordListReq req{};
  std::memset(req.device_id, 'D', sizeof req.device_id);  // not terminated: at most 63 characters are taken
  req.chan_no = 2;
  req.page = 1;
  req.page_size = 11;
  // Refused for the page size of 11 before the unterminated id is sent; at 10 the request carries
  // 63 'D's.
  EXPECT_EQ(COrvaDeviceRecordList(&req, &list), -1);
  req.page_size = 10;
  run({"user", "RecordList", 1030, true, ("{\"device_id\":\"" + std::string(63, 'D') + "\",\"chan_no\":2}").c_str(), 1,
       10, false},
      "{\"code\":0,\"count\":1,\"body\":[{\"chan_no\":2,\"record_size\":99}]}", 0,
      [&] { return COrvaDeviceRecordList(&req, &list); });
  EXPECT_EQ(ORVA_INFLIST_RECORDS(list, RecordInf)[0].record_size, 99);
  COrvaFreeDeviceRecordList(&list);
}

TEST_F(Commands, CloudRecordings) {
  InfList *list = nullptr;
  cloud.clear();
  // A page size of 51 is refused unsent; 50 is the full page below.
  EXPECT_EQ(COrvaDeviceGetCloudRecordInfo("CAM-1", 1, 1, 51, &list, 1700006400000.0), -1);
  EXPECT_EQ(cloud.requestCount(), 0u);
  std::string body = "[";
  // Fifty recordings, one minute (60000 ms) apart, all for channel 1.
  for (int i = 0; i < 50; ++i)
    body += std::string(i ? "," : "") +
            "{\"device_id\":\"CAM-1\",\"chan_no\":1,\"start_time\":" + std::to_string(1700006400000LL + i * 60000LL) +
            ",\"time_len\":60000,\"record_type\":1}";
  body += "]";
  run({"user", "UserRecordList", 131, true, "{\"device_id\":\"CAM-1\",\"chan_no\":1,\"data_time\":1700006400000}", 1,
       50, false},
      "{\"code\":0,\"count\":50,\"body\":" + body + "}", 0,
      [&] { return COrvaDeviceGetCloudRecordInfo("CAM-1", 1, 1, 50, &list, 1700006400000.0); });
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->num, 50) << "a full page fits";
  CloudRecordInf *r = ORVA_INFLIST_RECORDS(list, CloudRecordInf);
  // Index 49 starts 49 × 60000 = 2940000 ms after the first, at 1700009340000.
  EXPECT_DOUBLE_EQ(r[49].start_time, 1700006400000.0 + 49 * 60000.0);
  EXPECT_EQ(r[49].time_len, 60000);
  COrvaFreeDeviceGetCloudRecordInfo(&list);

  CloudRecDetailInf detail;
  // A 0x5A fill makes any write to the record visible to the memcmp after an empty reply.
  std::memset(&detail, 0x5A, sizeof detail);
  CloudRecDetailInf untouched = detail;
  run({"user", "UserDeviceGetRecordInfo", 136, true,
       "{\"device_id\":\"CAM-1\",\"chan_no\":1,\"cur_time\":1700006460000}", 0, 0, false},
      "{\"code\":0,\"body\":[]}", 0,
      [&] { return COrvaDeviceCloudRecDetailInf("CAM-1", 1, &detail, 1700006460000.0); });
  EXPECT_EQ(0, std::memcmp(&detail, &untouched, sizeof detail));
  run({"user", "UserDeviceGetRecordInfo", 136, true,
       "{\"device_id\":\"CAM-1\",\"chan_no\":1,\"cur_time\":1700006460000}", 0, 0, false},
      "{\"code\":0,\"body\":[{\"save_site\":2,\"pos_offset\":128,\"secret_id\":\"AKID\",\"secret_key\":\"s3cr3t\","
      "\"bucket\":\"a-bucket-name-longer-than-sixteen\",\"save_path\":\"rec/CAM-1/0001\"}]}",
      0, [&] { return COrvaDeviceCloudRecDetailInf("CAM-1", 1, &detail, 1700006460000.0); });
  EXPECT_EQ(detail.save_site, 2);
  EXPECT_EQ(detail.pos_offset, 128);
  EXPECT_STREQ(detail.secret_key, "s3cr3t");
  // The bucket name is cut to its first 15 characters.
  EXPECT_STREQ(detail.bucket, "a-bucket-name-l");
  EXPECT_STREQ(detail.save_path, "rec/CAM-1/0001");
}

TEST_F(Commands, CloudServices) {
  CloudStateList req{};
  req.num = 2;
  std::strcpy(req.records[0].device_id, "CAM-1");
  req.records[0].chan_no = 1;
  std::strcpy(req.records[1].device_id, "CAM-2");
  req.records[1].chan_no = 3;
  CloudStateList *states = nullptr;
  // Cloud-state queries go to the video host and so to the video service path.
  run({"video", "DeviceGetCloudState", 181, true,
       "{\"device_inf\":[{\"device_id\":\"CAM-1\",\"chan_no\":1},{\"device_id\":\"CAM-2\",\"chan_no\":3}]}", 0, 0,
       false},
      "{\"code\":0,\"body\":[{\"device_id\":\"CAM-1\",\"state\":1},{\"device_id\":\"CAM-2\",\"state\":0},{\"state\":9}]"
      "}",
      0, [&] { return COrvaDeviceGetCloudState(&req, &states); });
  ASSERT_NE(states, nullptr);
  EXPECT_EQ(states->num, 2);
  EXPECT_EQ(states->records[0].state, 1);
  COrvaFreeDeviceGetCloudState(&states);

  CloudServiceList *services = nullptr;
  run({"video", "GetCloudServices", 1100, true, "{}", 0, 0, false},
      "{\"code\":0,\"count\":1,\"body\":[{\"service_id\":3,\"service_name\":\"30 days\"},{\"service_id\":4}]}", 0,
      [&] { return COrvaGetCloudServices(&services); });
  ASSERT_EQ(services->num, 1);
  EXPECT_STREQ(services->records[0].service_name, "30 days");
  COrvaFreeOrvaGetCloudServices(&services);
  EXPECT_EQ(services, nullptr);

  PriceInf price{};
  const std::string price_reply = "{\"code\":0,\"body\":{\"total_fee\":9.9,\"currency\":\"EUR\"}}";
  run({"video", "GetServicesPriceInfo", 1115, true, "{\"service_id\":3,\"time_len\":12,\"country\":\"DE\"}", 0, 0,
       false},
      price_reply, 0, [&] { return COrvaGetServicesPriceInfo(3, 12, "DE", &price); });
  EXPECT_DOUBLE_EQ(price.total_fee, 9.9);
  EXPECT_STREQ(price.currency, "EUR");
  // The source price is sent back as total_fee 10 with its currency, next to the target currency.
  PriceInf from{10, "EUR"};
  run({"video", "GetSwapPrice", 1215, true, "{\"total_fee\":10,\"currency\":\"EUR\",\"tocurrency\":\"USD\"}", 0, 0,
       false},
      price_reply, 0, [&] { return COrvaGetSwapPrice(&from, "USD", &price); });
  run({"video", "DeviceGetUpdateCloudInfo", 1113, true,
       "{\"order_id\":\"O-1\",\"device_id\":\"CAM-1\",\"chan_no\":1,\"service_id\":3,\"new_service_id\":4,\"country\":"
       "\"DE\"}",
       0, 0, false},
      price_reply, 0, [&] { return COrvaDeviceGetUpdateCloudInfo("O-1", "CAM-1", 1, 3, 4, "DE", &price); });
  run({"video", "DeviceRenewCloudServices", 1111, true,
       "{\"order_id\":\"O-1\",\"device_id\":\"CAM-1\",\"chan_no\":1,\"time_len\":6,\"country\":\"DE\"}", 0, 0, false},
      price_reply, 0, [&] { return COrvaRenewCloudServices("CAM-1", 1, "O-1", 6, "DE", &price); });

  CloudOrderAddInf order{};
  run({"video", "DeviceOrderCloudAdd", 1011, true,
       "{\"device_id\":\"CAM-1\",\"chan_no\":1,\"p_orderid\":\"\",\"service_id\":3,\"time_len\":12,\"country\":\"DE\"}",
       0, 0, false},
      "{\"code\":0,\"body\":{\"order_id\":\"O-7\",\"total_fee\":19.5,\"exter_token\":\"tok\"}}", 0,
      [&] { return COrvaDeviceOrderCloudAdd("CAM-1", 1, nullptr, 3, 12, "DE", &order); });
  EXPECT_STREQ(order.order_id, "O-7");
  EXPECT_DOUBLE_EQ(order.total_fee, 19.5);
  EXPECT_STREQ(order.exter_token, "tok");

  InfList *orders = nullptr;
  std::string body = "[";
  for (int i = 0; i < 25; ++i) body += std::string(i ? "," : "") + "{\"order_id\":\"O-" + std::to_string(i) + "\"}";
  body += "]";
  req.num = 1;
  run({"video", "DeviceOrderCloudList", 1823, true,
       "{\"device_inf\":[{\"device_id\":\"CAM-1\",\"chan_no\":1}],\"start_time\":1000,\"end_time\":2000}", 1, 100,
       false},
      "{\"code\":0,\"count\":25,\"body\":" + body + "}", 0,
      [&] { return COrvaDeviceOrderCloudList(&req, 1000, 2000, 1, 100, &orders); });
  ASSERT_NE(orders, nullptr);
  EXPECT_EQ(orders->totalnum, 25);
  EXPECT_EQ(orders->num, 10);
  COrvaFreeDeviceOrderCloudList(&orders);
  run({"video", "DeviceOrderCloudList", 1823, true,
       "{\"device_inf\":[{\"device_id\":\"CAM-1\",\"chan_no\":1}],\"start_time\":1000,\"end_time\":2000}", 1, 100,
       false},
      "{\"code\":0}", 0, [&] { return COrvaDeviceOrderCloudList(&req, 1000, 2000, 1, 100, &orders); });
  // The earlier free left orders null, so this checks that a reply without a body allocates
  // nothing and still returns 0.
  EXPECT_EQ(orders, nullptr) << "no body: success without a block";

  run({"user", "UserDelCloudService", 13451, true, "{\"device_id\":\"CAM-1\"}", 0, 0, false}, "{\"code\":0}", 0,
      [] { return COrvaDeleteCloudServices("CAM-1", "ignored"); });
}

TEST_F(Commands, HeartbeatAndThirdSlot) {
  // The heartbeat goes unsigned and carries the session key, empty here, inside its body.
  run({"user", "UserHb", 8, false, "{\"session_key\":\"\"}", 0, 0, false}, "{\"code\":0}", 0,
      [] { return orva::cloud::OrvaUserHb(); });
  EXPECT_EQ(orva::cloud::GetHostnameOfType(1), "127.0.0.10");
  EXPECT_EQ(orva::cloud::GetHostnameOfType(2), "127.0.0.11");
  // Host type 3 exists only after InitBrimlow; a 20-character address is refused with false.
  EXPECT_TRUE(orva::cloud::InitBrimlow("127.0.0.12"));
  EXPECT_EQ(orva::cloud::GetHostnameOfType(3), "127.0.0.12");
  EXPECT_FALSE(orva::cloud::InitBrimlow(std::string(20, '1').c_str()));
  orva::cloud::UninitBrimlow();

  // The heartbeat routine runs while the login holds and returns once the logout cleared
  // its flag; the session key stays empty throughout.
  EXPECT_STREQ(COrvaGetSessionKey(), "");
  // MyHb runs on its own thread and must return once the logout below clears its flag; kHangMs
  // bounds the wait so a hang fails the test instead of blocking it.
  auto hb = std::async(std::launch::async, [] { return orva::cloud::MyHb(nullptr); });
  // The queued reply answers the logout request.
  cloud.queue("{\"code\":0}");
  EXPECT_EQ(COrvaLogOut(), 0);
  EXPECT_EQ(hb.wait_for(std::chrono::milliseconds(orvatest::kHangMs)), std::future_status::ready);
  EXPECT_STREQ(COrvaGetSessionKey(), "");
}

TEST_F(Commands, ConcurrentCallersGetTheirOwnReplies) {
  // The responder echoes each request's user_name, so a reply delivered to the wrong caller shows
  // up as a name mismatch.
  cloud.setResponder([](const std::string &body) {
    JsonPtr j(body);
    const cJSON *name = cJSON_GetObjectItem(cJSON_GetObjectItem(j.j, "body"), "user_name");
    return std::string("{\"code\":0,\"body\":{\"user_name\":\"") + (cJSON_IsString(name) ? name->valuestring : "?") +
           "\",\"like_name\":\"x\"}}";
  });
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  // Four threads each make 10 calls, 40 requests in all, which is what the final count checks.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &mismatches] {
      for (int i = 0; i < 10; ++i) {
        std::string who = "user-" + std::to_string(t) + "-" + std::to_string(i);
        UserInf info{};
        if (COrvaUserInfo(who.c_str(), &info) != 0 || who != info.user_name) ++mismatches;
      }
    });
  for (auto &th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(cloud.requestCount(), 40u);
}

}  // namespace

// The request envelope, its signature and print forms, the reply check and the bounded
// copies, without a network.
#include "cloud/cloud_internal.h"
#include "cloud/commands_table.h"

#include "orva/cloud.h"
#include "runtime/crypto.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace orva::cloud;

namespace {

// Returns the top-level member names in the order cJSON keeps them, which is their order in the
// text. An unparsable text gives an empty list, because the loop then starts from nullptr.
std::vector<std::string> member_names(const std::string &text) {
  Json j(cJSON_Parse(text.c_str()));
  std::vector<std::string> names;
  for (const cJSON *c = j ? j->child : nullptr; c; c = c->next) names.push_back(c->string);
  return names;
}

// The signature GetSessionKey2 writes with the kept texts.
std::string key2(const char *cmd, int request_id, int32_t time) {
  // The buffer holds the user name, a blank, 32 hex digits, a blank and the device id. With the
  // longest texts SetInfo accepts (47, 47 and 71 characters) that is 47+1+32+1+71 = 152 characters
  // plus the terminator.
  char out[256];
  GetSessionKey2(cmd, request_id, time, out);
  return out;
}

std::string md5(const std::string &s) {
  // 32 hex digits and the terminator.
  char out[33];
  md5_hex(s.data(), out, s.size());
  return out;
}

class Envelopes : public ::testing::Test {
 protected:
  // Every envelope test starts from the same kept user, password and device id, so expected
  // signatures and the user-name search can be written as literals. If SetInfo refuses them, the
  // test stops.
  void SetUp() override { ASSERT_TRUE(SetInfo("alice@example.test", "pa55word", "1")); }
};

TEST_F(Envelopes, UnsignedFormattedText) {
  // UserForgetPwd is unsigned, so it has no time, device id or session key. The request id comes
  // from the command, not from the caller, who passes only page and page size.
  Envelope env(cmd::UserForgetPwd, 0, 0);
  cJSON_AddStringToObject(env.body(), "user_name", "alice@example.test");
  // The formatted form indents with tabs and puts a tab after each colon.
  EXPECT_EQ(env.text(),
            "{\n\t\"cmd\":\t\"UserForgetPwd\",\n\t\"request_id\":\t3,\n\t\"body\":\t{\n"
            "\t\t\"user_name\":\t\"alice@example.test\"\n\t},\n\t\"page\":\t0,\n\t\"page_size\":\t0\n}");
  EXPECT_EQ(member_names(env.text()), (std::vector<std::string>{"cmd", "request_id", "body", "page", "page_size"}));
}

TEST_F(Envelopes, SignedMembersAndSignature) {
  // A signed command puts orva_time, app_did and session_key between request_id and body.
  Envelope env(cmd::UserDeviceList, 2, 10);
  cJSON_AddNumberToObject(env.body(), "get_type", 1);
  std::string text = env.text();
  EXPECT_EQ(member_names(text), (std::vector<std::string>{"cmd", "request_id", "orva_time", "app_did", "session_key",
                                                          "body", "page", "page_size"}));
  Json j(cJSON_Parse(text.c_str()));
  // The time is read back from the text, not from a clock, so the expected key uses the same
  // second the envelope signed.
  int64_t t = static_cast<int64_t>(cJSON_GetObjectItem(j.get(), "orva_time")->valuedouble);
  std::string key = cJSON_GetObjectItem(j.get(), "session_key")->valuestring;
  // Key = user, blank, md5 of command name + request id + time + password, blank, device id. Here
  // the digest input is "UserDeviceList100", then t as decimal digits, then "pa55word".
  EXPECT_EQ(key, "alice@example.test " + md5("UserDeviceList100" + std::to_string(t) + "pa55word") + " 1");
  EXPECT_STREQ(cJSON_GetObjectItem(j.get(), "app_did")->valuestring, "1");
  EXPECT_EQ(cJSON_GetObjectItem(j.get(), "page")->valueint, 2);
  EXPECT_EQ(cJSON_GetObjectItem(j.get(), "page_size")->valueint, 10);

  // The key depends only on its inputs: the same second gives the same key, and the next second
  // gives a different one.
  EXPECT_EQ(key2("UserInfo", 16, 1700000000), key2("UserInfo", 16, 1700000000)) << "the same second gives the same key";
  EXPECT_NE(key2("UserInfo", 16, 1700000000), key2("UserInfo", 16, 1700000001));
  std::string s = key2("UserInfo", 16, 1700000000);
  // 18 characters of user name + 1 blank + 32 hex digits + " 1" = 53.
  ASSERT_EQ(s.size(), std::strlen("alice@example.test") + 1 + 32 + 2);
  EXPECT_EQ(s.substr(s.size() - 2), " 1");
  EXPECT_EQ(s.find_first_not_of("0123456789abcdef", 19), s.size() - 2);

  // With the last argument set, the envelope keeps all eight signed members but leaves session_key
  // empty.
  Envelope public_list(cmd::UserDeviceList, 1, 10, true);
  Json p(cJSON_Parse(public_list.text().c_str()));
  EXPECT_STREQ(cJSON_GetObjectItem(p.get(), "session_key")->valuestring, "");
  EXPECT_EQ(member_names(public_list.text()).size(), 8u);
}

TEST_F(Envelopes, CompactFormEscapesEveryText) {
  Envelope env(cmd::DeviceCheckIsAdded, 0, 0);
  cJSON *ids = cJSON_AddArrayToObject(env.body(), "device_ids");
  cJSON_AddItemToArray(ids, cJSON_CreateString("CAM-1"));
  // A device id with a quote, a comma and a backslash checks that the compact form escapes it
  // instead of splicing it in.
  cJSON_AddItemToArray(ids, cJSON_CreateString("evil\",\"x\\"));
  std::string text = env.text();
  EXPECT_EQ(text.find_first_of("\t\n"), std::string::npos) << text;
  std::string key = credentials().user;
  // The first blank in the whole text must be the one right after the user name inside
  // session_key. A blank after any colon or comma would make find(" ") return an earlier position.
  EXPECT_EQ(text.find(" "), text.find(key) + key.size()) << "the only blanks are inside the signature";
  Json j(cJSON_Parse(text.c_str()));
  ASSERT_TRUE(j) << "compact text must stay valid JSON: " << text;
  const cJSON *arr = cJSON_GetObjectItem(cJSON_GetObjectItem(j.get(), "body"), "device_ids");
  ASSERT_EQ(cJSON_GetArraySize(arr), 2);
  EXPECT_STREQ(cJSON_GetArrayItem(arr, 1)->valuestring, "evil\",\"x\\");
  // The text must end with the array close, the body close, then page and page_size with no
  // spacing.
  EXPECT_EQ(text.rfind("]},\"page\":0,\"page_size\":0}"), text.size() - std::strlen("]},\"page\":0,\"page_size\":0}"));
  // The compact form starts with cmd, request_id and orva_time in this order, with no spacing.
  EXPECT_EQ(text.find("{\"cmd\":\"DeviceCheckIsAdded\",\"request_id\":1311,\"orva_time\":"), 0u) << text;
}

TEST_F(Envelopes, LogTextHidesSecrets) {
  Envelope env(cmd::UserAuth, 0, 0);
  cJSON_AddStringToObject(env.body(), "user_name", "alice@example.test");
  cJSON_AddStringToObject(env.body(), "user_pass", "pa55word");
  std::string log = env.log_text();
  EXPECT_EQ(log.find("pa55word"), std::string::npos);
  // substr(19, 8) takes the first eight hex digits after the user name and its blank.
  EXPECT_EQ(log.find(key2("UserAuth", 6, 0).substr(19, 8)), std::string::npos);
  EXPECT_NE(log.find("alice@example.test"), std::string::npos);
  Json j(cJSON_Parse(log.c_str()));
  // The key is masked as "***" rather than removed, so the log text keeps the same members.
  EXPECT_STREQ(cJSON_GetObjectItem(j.get(), "session_key")->valuestring, "***");
}

// GetMyCode reads a numeric code member; the rows show that code, Code and CODE are all read. A
// string or null value, a missing member, an array, an empty text or a cut-off text gives -1.
TEST(ReplyCheck, Table) {
  struct Case {
    const char *reply;
    int want;
  } cases[] = {
      {"{\"code\":0,\"body\":{}}", 0},
      {"{\"Code\":0}", 0},
      {"{\"CODE\":17}", 17},
      {"{\"code\":\"0\"}", -1},
      {"{\"count\":3}", -1},
      {"", -1},
      {"not json", -1},
      {"[{\"code\":0}]", -1},
      {"{\"code\":0", -1},
      {"{\"code\":null}", -1},
  };
  // The reply text is printed on failure so the failing row is named.
  for (const auto &c : cases) EXPECT_EQ(GetMyCode(c.reply), c.want) << c.reply;
}

TEST(ReplyCheck, SessionEndingCodes) {
  // Each round logs in again, so every code starts from a live session with type 0.
  for (int code : {307, 331, 1005}) {
    login_succeeded("u-42");
    EXPECT_EQ(COrvaGetType(), 0);
    EXPECT_STREQ(COrvaGetUserId(), "u-42");
    // A reply with one of these codes returns the code, sets the type to it and clears the user
    // id.
    EXPECT_EQ(GetMyCode("{\"code\":" + std::to_string(code) + "}"), code);
    EXPECT_EQ(COrvaGetType(), code);
    EXPECT_STREQ(COrvaGetUserId(), "");
  }
  // The session key is empty too once the loop ends.
  EXPECT_STREQ(COrvaGetSessionKey(), "");
}

// copy_text copies only a string member. It cuts at a whole UTF-8 character and always terminates.
// A number or a missing member leaves an empty text.
TEST(BoundedCopies, TextsAreCutWholeAndTerminated) {
  Json obj(cJSON_Parse("{\"a\":\"abcdef\",\"u\":\"\xc3\xa9\xc3\xa9\xc3\xa9\",\"n\":5,\"big\":3000000000}"));
  char small[4];
  // Filling with 'x' first proves that the terminator is written by copy_text and not found in
  // zeroed memory.
  std::memset(small, 'x', sizeof small);
  copy_text(small, sizeof small, obj.get(), "a");
  EXPECT_STREQ(small, "abc");
  copy_text(small, sizeof small, obj.get(), "u");  // two-byte characters: only one fits whole
  // "u" holds three two-byte characters. Three bytes of room fit only one whole character, so the
  // lead byte of the second one is dropped too.
  EXPECT_STREQ(small, "\xc3\xa9");
  copy_text(small, sizeof small, obj.get(), "n");
  EXPECT_STREQ(small, "") << "a number is not a text";
  copy_text(small, sizeof small, obj.get(), "missing");
  EXPECT_STREQ(small, "");
  // 3000000000 is above the largest int32_t, so get_int64 must keep all of it.
  EXPECT_EQ(get_int64(obj.get(), "big"), 3000000000LL);
  EXPECT_EQ(get_int(obj.get(), "missing", 1), 1);
  char ip[20];
  Json arr(cJSON_Parse("[\"127.0.0.10\",\"127.0.0.99\"]"));
  // copy_json_text copies the item's JSON form with its quotes: 12 characters, which fit in 20
  // bytes.
  copy_json_text(ip, sizeof ip, cJSON_GetArrayItem(arr.get(), 0));
  EXPECT_STREQ(ip, "\"127.0.0.10\"");
}

TEST(Frame, KeptTextsAreBounded) {
  std::string long48(48, 'u');
  // The longest texts accepted are 47 characters for user and password and 71 for the device id.
  // One more character is refused.
  EXPECT_FALSE(SetInfo(long48.c_str(), "pw", "1"));
  EXPECT_FALSE(SetInfo("u", long48.c_str(), "1"));
  EXPECT_FALSE(SetInfo("u", "pw", std::string(72, 'a').c_str()));
  EXPECT_TRUE(SetInfo(std::string(47, 'u').c_str(), std::string(47, 'p').c_str(), std::string(71, 'a').c_str()));
  EXPECT_FALSE(UpdatePassword(long48.c_str()));
  EXPECT_EQ(COrvaInitLib(std::string(20, '1').c_str(), "127.0.0.11"), nullptr) << "host names hold 19 characters";
  // Each of these four calls takes no argument and returns 1 here.
  for (auto fn : {COrvaServicetypeList, COrvaIssueList, COrvaIssueSetStatusValue, COrvaFreeIssueFbList})
    EXPECT_EQ(fn(), 1);
  EXPECT_EQ(COrvaGetMyIP2(), -1);
}

TEST(Frame, TextHelpers) {
  char out[8];
  // right keeps the last n characters, or the whole text when it is shorter. left keeps the first
  // n, and a null source gives an empty text.
  right(out, "abcdef", 3);
  EXPECT_STREQ(out, "def");
  right(out, "ab", 5);
  EXPECT_STREQ(out, "ab");
  left(out, "abcdef", 4);
  EXPECT_STREQ(out, "abcd");
  left(out, nullptr, 4);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(isNeedInit(), 0);
}

TEST(Frame, CommandsBeforeInitFailUnsent) {
  // Freeing the library first makes the commands run uninitialised. They return -1 before sending
  // anything and leave the out list null.
  COrvaFreeLib();
  InfList *list = nullptr;
  EXPECT_EQ(COrvaUserDevList(1, 1, 10, &list), -1);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(COrvaUserForgetPwd("someone"), -1);
}

}  // namespace

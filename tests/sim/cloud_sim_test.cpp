// The simulated cloud checks what clients send as strictly as the real servers: these tests
// speak to it with hand-made requests over real sockets and prove that it refuses bad ones,
// injects the faults tests ask for, and keeps its world across restarts.
#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUrl>
#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "simprocess.h"
#include "testsupport.h"

namespace {

using Members = std::vector<std::pair<std::string, std::string>>;  // name, raw JSON value

// cJSON's formatted print of an object whose values are already printed.
std::string formatted(const Members &m, int depth = 0) {
  // Reproduces cJSON's formatted print. Members are indented with depth+1 tabs and written as
  // "name":<tab>value, each followed by a comma or a line end, and the closing brace sits at
  // `depth` tabs. For example, {{"a","1"}} at depth 0 gives "{\n\t\"a\":\t1\n}", and an empty list
  // gives "{\n" plus depth tabs plus "}".
  if (m.empty()) return "{\n" + std::string(depth, '\t') + "}";
  std::string o = "{\n";
  for (size_t i = 0; i < m.size(); ++i) {
    o += std::string(depth + 1, '\t') + "\"" + m[i].first + "\":\t" + m[i].second;
    o += i + 1 < m.size() ? ",\n" : "\n";
  }
  return o + std::string(depth, '\t') + "}";
}

// The compact print has no whitespace at all: {{"a","1"},{"b","\"x\""}} gives {"a":1,"b":"x"}.
// Values are pasted in raw, so they must already be JSON text.
std::string compact(const Members &m) {
  std::string o = "{";
  for (size_t i = 0; i < m.size(); ++i) o += (i ? ",\"" : "\"") + m[i].first + "\":" + m[i].second;
  return o + "}";
}

std::string q(const std::string &s) { return orvatest::jsonQuote(s); }

std::string md5hex(const std::string &s) {
  return QCryptographicHash::hash(QByteArray::fromStdString(s), QCryptographicHash::Md5).toHex().toStdString();
}

// Describes one request to the simulated cloud. The defaults sign it as ann with the password the
// fixture's account uses. The other fields let a test bend exactly one property: the signing key,
// the clock, the print form, the paging, or the command that is signed.
struct Envelope {
  std::string cmd;
  int requestId;
  Members body;
  bool isSigned = true;
  bool compactForm = false;
  std::string user = "ann@orvane.test";
  std::string password = "secret1";
  long long timeOffset = 0;
  long long page = 0, pageSize = 0;
  std::string signCmd{};  // the command the signature is computed for; empty: cmd

  // Members always come in this order: cmd, request_id, then the three signing members when
  // signed, then body, page and page_size. The members-out-of-order case depends on this order.
  Members members() const {
    long long t = static_cast<long long>(time(nullptr)) + timeOffset;
    Members m{{"cmd", q(cmd)}, {"request_id", std::to_string(requestId)}};
    if (isSigned) {
      // The session key is "<user> <md5 hex of cmd + request id + time + password> 1". For
      // UserInfo with id 16 at time t and password secret1, it is the hash of "UserInfo16"
      // followed by t and then "secret1". `t` is computed once, so orva_time and the signature
      // always agree.
      std::string sig =
          user + " " +
          md5hex((signCmd.empty() ? cmd : signCmd) + std::to_string(requestId) + std::to_string(t) + password) + " 1";
      m.push_back({"orva_time", std::to_string(t)});
      m.push_back({"app_did", q("1")});
      m.push_back({"session_key", q(sig)});
    }
    // In the formatted form the body is printed at depth 1 so its braces nest correctly inside the
    // envelope. The compact form prints the body compact as well.
    m.push_back({"body", compactForm ? compact(body) : formatted(body, 1)});
    m.push_back({"page", std::to_string(page)});
    m.push_back({"page_size", std::to_string(pageSize)});
    return m;
  }
  std::string text() const { return compactForm ? compact(members()) : formatted(members()); }
};

// The UserAuth login is itself a signed envelope, with request id 6, keyed by the same user and
// password it logs in with.
Envelope login(const std::string &user = "ann@orvane.test", const std::string &pass = "secret1") {
  Envelope e{"UserAuth",
             6,
             {{"user_name", q(user)},
              {"user_pass", q(pass)},
              {"app_device_id", q("1")},
              {"app_type", "1"},
              {"app_lang", q("ZH_CN")},
              {"location", q("1,2,1,1")}}};
  e.user = user;
  e.password = pass;
  return e;
}

// The head and body are split at the first blank line. status() reads the three digits after
// "HTTP/1.1 " and gives 0 when the reply does not start that way, for example an empty reply from
// a closed connection.
struct HttpResult {
  bool connected = false;
  bool encrypted = false;
  QByteArray raw;
  QByteArray head() const { return raw.left(raw.indexOf("\r\n\r\n") + 4); }
  QByteArray body() const { return raw.mid(raw.indexOf("\r\n\r\n") + 4); }
  int status() const { return raw.startsWith("HTTP/1.1 ") ? raw.mid(9, 3).toInt() : 0; }
};

// Reads until `complete` says so, the peer closes, or the hang deadline runs out.
void readUntil(QAbstractSocket &s, QByteArray &raw, const std::function<bool(const QByteArray &)> &complete) {
  QElapsedTimer t;
  t.start();
  // The loop ends when `complete` is satisfied, when kHangMs runs out, or when a 500 ms wait
  // yields nothing and the socket is no longer connected. The last readAll collects bytes that
  // arrived together with the close.
  while (!complete(raw) && t.elapsed() < orvatest::kHangMs) {
    if (s.bytesAvailable() == 0 && !s.waitForReadyRead(500) && s.state() != QAbstractSocket::ConnectedState) break;
    raw += s.readAll();
  }
  raw += s.readAll();
}

// The head is lowercased, so the length header is matched regardless of case, but it needs exactly
// one space after the colon. A head with neither a length nor chunking never counts as complete,
// so reading continues until the peer closes.
bool wholeReply(const QByteArray &raw) {
  int end = raw.indexOf("\r\n\r\n");
  if (end < 0) return false;
  QByteArray head = raw.left(end).toLower();
  int cl = head.indexOf("content-length: ");
  if (cl < 0) return head.contains("chunked") ? raw.endsWith("0\r\n\r\n") : false;
  qint64 len = head.mid(cl + 16, head.indexOf("\r\n", cl) - cl - 16).toLongLong();
  // A body is whole once it reaches the stated length; for example, "content-length: 12" needs 12
  // bytes after the blank line. A length above 1,000,000 counts as whole as soon as any body byte
  // arrives, so the oversize reply's enormous length does not keep the reader waiting until the
  // hang deadline.
  return raw.size() - end - 4 >= len || (raw.size() - end - 4 > 0 && len > 1000000);
}

// This is a verifying TLS client that trusts only `caFile`. Reaching the TCP connection and
// completing the handshake are reported separately, so the certificate tests can tell a refused
// certificate apart from a refused connection. A failed handshake returns before anything is sent.
HttpResult post(const std::string &host, quint16 port, const std::string &path, const std::string &body,
                const std::string &caFile = orvatest::testCaFile("ca.pem")) {
  HttpResult r;
  QSslSocket s;
  QSslConfiguration c = QSslConfiguration::defaultConfiguration();
  c.setCaCertificates(QSslCertificate::fromPath(QString::fromStdString(caFile)));
  c.setPeerVerifyMode(QSslSocket::VerifyPeer);
  s.setSslConfiguration(c);
  s.connectToHostEncrypted(QString::fromStdString(host), port);
  r.connected = s.waitForConnected(orvatest::kHangMs);
  r.encrypted = r.connected && s.waitForEncrypted(orvatest::kHangMs);
  if (!r.encrypted) return r;
  QByteArray req =
      "POST " + QByteArray::fromStdString(path) + " HTTP/1.1\r\nHost:" + QByteArray::fromStdString(host) +
      "\r\nContent-Type:application/x-www-form-urlencoded\r\nContent-Length: " + QByteArray::number(int(body.size())) +
      "\r\nConnection: Keep-Alive\r\n\r\n" + QByteArray::fromStdString(body);
  s.write(req);
  s.flush();
  readUntil(s, r.raw, wholeReply);
  return r;
}

HttpResult account(const std::string &body) { return post("127.0.0.10", 8080, "/apiv3/user", body); }

// Parse errors are dropped. A body that is not JSON yields a value with no members, which codeOf
// then turns into -1000.
orvatest::SimJson replyJson(const HttpResult &r) {
  orvatest::SimJson j;
  std::string err;
  orvatest::SimJson::parse(r.body().toStdString(), &j, &err);
  return j;
}

// A missing or non-numeric "code" becomes -1000. The tests use this to tell "no usable answer"
// apart from any real code, including the string form "0".
long long codeOf(const HttpResult &r) {
  auto j = replyJson(r);
  return j["code"].type() == orvatest::SimJson::Number ? j["code"].integer() : -1000;
}

// The name-server query goes over plain TCP to port 443, with no TLS, and the caller chooses the
// line end of the head lines. After the body it sends an extra "\r\n\r\n" beyond Content-Length. A
// failed connect returns "REFUSED", which the refuse case compares against.
QByteArray queryA(const std::string &server, const std::vector<std::string> &names, const std::string &lineEnd = "\n") {
  std::string list;
  for (size_t i = 0; i < names.size(); ++i) list += (i ? "," : "") + q(names[i]);
  std::string body =
      "{\"cmd\":\"QueryA\",\"request_id\":1321,\"body\":{\"domain_name\":[" + list + "]},\"page\":0,\"page_size\":0}";
  std::string head = "POST /query HTTP/1.1" + lineEnd + "Host: " + server + lineEnd +
                     "Content-Type: application/x-www-form-urlencoded" + lineEnd +
                     "Content-Length: " + std::to_string(body.size()) + lineEnd + lineEnd;
  QTcpSocket s;
  s.connectToHost(QString::fromStdString(server), 443);
  if (!s.waitForConnected(orvatest::kHangMs)) return "REFUSED";
  s.write(QByteArray::fromStdString(head + body + "\r\n\r\n"));
  QByteArray raw;
  // With a predicate that is never satisfied, reading only stops at close or at the hang deadline,
  // so a server that does not close would cost the full kHangMs.
  readUntil(s, raw, [](const QByteArray &) { return false; });  // the server closes after answering
  return raw;
}

// Two accounts exist. SetUp logs ann in, so envelopes built with the default user and password
// find an open session.
class CloudSim : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.start()) << sim.error();
    ASSERT_EQ(codeOf(account(login().text())), 0);
  }
  orvatest::SimProcess sim{
      {"--cloud-account", "ann@orvane.test:secret1", "--cloud-account", "bob@orvane.test:secret2"}};
};

TEST_F(CloudSim, AnswersWellFormedRequestsAndLogsNoViolation) {
  // UserInfo about bob is signed by ann's session, so a session may ask about another account.
  auto info = account(Envelope{"UserInfo", 16, {{"user_name", q("bob@orvane.test")}}}.text());
  ASSERT_EQ(codeOf(info), 0) << info.raw.toStdString();
  EXPECT_EQ(replyJson(info)["body.user_name"].str(), "bob@orvane.test");
  EXPECT_EQ(replyJson(info)["body.like_name"].str(), "bob");

  // A page size of 20 is accepted here, while the refusal case with 21 gets code 102, so 20 is the
  // largest allowed.
  Envelope list{"UserDeviceList", 100, {{"get_type", "1"}}};
  list.page = 1;
  list.pageSize = 20;
  EXPECT_EQ(codeOf(account(list.text())), 0);

  // This command is sent in compact form and accepted. cloud.requests then shows the request as
  // the server parsed it, down to the second element of device_ids.
  Envelope ids{"DeviceCheckIsAdded", 1311, {{"device_ids", "[\"A1\",\"B2\"]"}}};
  ids.compactForm = true;
  auto added = account(ids.text());
  ASSERT_EQ(codeOf(added), 0) << added.raw.toStdString();
  EXPECT_EQ(replyJson(added)["body.1.device_id"].str(), "B2");
  auto sent = sim.call("cloud.requests", R"({"cmd":"DeviceCheckIsAdded"})");
  EXPECT_EQ(sent.num("count"), 1);
  EXPECT_EQ(sent.str("requests.0.request.body.device_ids.1"), "B2") << sent.raw;

  // A count of 0 shows that nothing sent in this test broke any of the server's checks.
  auto v = sim.call("cloud.violations");
  ASSERT_TRUE(v.ok) << v.error;
  EXPECT_EQ(v.num("count"), 0) << v.raw;
}

// The formatted form is whatever cJSON's printer makes; envelopes printed by cJSON itself,
// with nested objects, arrays of objects, empty bodies and large numbers, must all pass.
TEST_F(CloudSim, AcceptsEnvelopesPrintedByCJson) {
  // The alarms start at a message id of 3000000000, which is above the signed 32-bit range.
  // PushSetRead below sends that id back as a cJSON number.
  ASSERT_TRUE(sim.call("cloud.add_device", R"({"device_id":"CJ1","owner_name":"ann@orvane.test"})").ok);
  auto ids = sim.call("cloud.add_alarms", R"({"device_id":"CJ1","first_msg_id":3000000000})");
  ASSERT_TRUE(ids.ok) << ids.error;
  struct Case {
    const char *cmd;
    int requestId;
    bool video;
    std::function<void(cJSON *body)> fill;
    int code;
  };
  // The cases cover an array of objects (one naming an unknown user, still code 0), a nested
  // object, a large number, two commands for the video-cloud server, a fractional amount, a string
  // with a tab, quotes and UTF-8, and an empty body. Each case expects code 0.
  const Case cases[] = {
      {"UserDeviceShare", 104, false,
       [](cJSON *b) {
         cJSON *arr = cJSON_AddArrayToObject(b, "shares");
         for (const char *u : {"bob@orvane.test", "xxxx"}) {
           cJSON *o = cJSON_CreateObject();
           cJSON_AddStringToObject(o, "device_id", "CJ1");
           cJSON_AddStringToObject(o, "user_name", u);
           cJSON_AddNumberToObject(o, "action", 1);
           cJSON_AddItemToArray(arr, o);
         }
       },
       0},
      {"UserDeviceServicesApply", 108, false,
       [](cJSON *b) {
         cJSON_AddStringToObject(b, "device_id", "CJ1");
         cJSON *o = cJSON_AddObjectToObject(b, "service");
         cJSON_AddNumberToObject(o, "service_type", 4);
         cJSON_AddNumberToObject(o, "service_value", 1);
       },
       0},
      {"PushSetRead", 112, false, [](cJSON *b) { cJSON_AddNumberToObject(b, "msg_id", 3000000000.0); }, 0},
      {"DeviceGetCloudState", 181, true,
       [](cJSON *b) {
         cJSON *arr = cJSON_AddArrayToObject(b, "device_inf");
         for (int chan : {1, 2}) {
           cJSON *o = cJSON_CreateObject();
           cJSON_AddStringToObject(o, "device_id", "CJ1");
           cJSON_AddNumberToObject(o, "chan_no", chan);
           cJSON_AddItemToArray(arr, o);
         }
       },
       0},
      {"GetSwapPrice", 1215, true,
       [](cJSON *b) {
         cJSON_AddNumberToObject(b, "total_fee", 12.5);
         cJSON_AddStringToObject(b, "currency", "USD");
         cJSON_AddStringToObject(b, "tocurrency", "CNY");
       },
       0},
      {"UserSetSign", 15, false,
       [](cJSON *b) { cJSON_AddStringToObject(b, "sign_text", "tab\there \"quoted\" \xe4\xbd\xa0"); }, 0},
      {"UserLogout", 7, false, [](cJSON *) {}, 0},
  };
  for (const auto &c : cases) {
    long long t = static_cast<long long>(time(nullptr));
    cJSON *e = cJSON_CreateObject();
    cJSON_AddStringToObject(e, "cmd", c.cmd);
    cJSON_AddNumberToObject(e, "request_id", c.requestId);
    cJSON_AddNumberToObject(e, "orva_time", double(t));
    cJSON_AddStringToObject(e, "app_did", "1");
    std::string sig = "ann@orvane.test " +
                      md5hex(std::string(c.cmd) + std::to_string(c.requestId) + std::to_string(t) + "secret1") + " 1";
    cJSON_AddStringToObject(e, "session_key", sig.c_str());
    c.fill(cJSON_AddObjectToObject(e, "body"));
    cJSON_AddNumberToObject(e, "page", 0);
    cJSON_AddNumberToObject(e, "page_size", 0);
    char *text = cJSON_Print(e);
    auto r = c.video ? post("127.0.0.11", 8083, "/apiv3/video_cloud_service", text) : account(text);
    EXPECT_EQ(codeOf(r), c.code) << c.cmd << ": " << r.body().toStdString() << "\n" << text;
    cJSON_free(text);
    cJSON_Delete(e);
  }
  auto v = sim.call("cloud.violations");
  EXPECT_EQ(v.num("count"), 0) << v.raw;
}

// Every malformed request still gets HTTP 200 and a JSON code, and each one is logged as one
// violation. That is why the final count must equal the number of cases, which is 15.
TEST_F(CloudSim, RefusesMalformedRequests) {
  struct Case {
    const char *what;
    std::function<std::string()> text;
    int code;
  };
  auto info = [] { return Envelope{"UserInfo", 16, {{"user_name", q("ann@orvane.test")}}}; };
  const Case cases[] = {
      {"wrong password in the signature",
       [&] {
         auto e = info();
         e.password = "not-it";
         return e.text();
       },
       1001},
      {"signature of another command",
       [&] {
         auto e = info();
         e.signCmd = "UserEdit";
         return e.text();
       },
       1001},
      {"time far from the server's clock",
       [&] {
         auto e = info();
         // An orva_time one hour behind the simulator's clock is refused with 1004, even though
         // its signature matches that time.
         e.timeOffset = -3600;
         return e.text();
       },
       1004},
      {"members out of order",
       [&] {
         auto m = info().members();
         // Swapping m[1] and m[2] puts orva_time before request_id while every value stays
         // correct, so only the order is wrong.
         std::swap(m[1], m[2]);
         return formatted(m);
       },
       100},
      {"compact text where the formatted print is due", [&] { return compact(info().members()); }, 100},
      {"formatted text where the compact print is due",
       [&] {
         // The default, formatted print is refused with 100 for this command, so UserSetPhoto
         // expects the compact form.
         Envelope e{"UserSetPhoto", 6, {{"photo_str", q("iVBORw0KGgo=")}}};
         return e.text();
       },
       100},
      {"spaces instead of tabs",
       [&] {
         std::string t = info().text();
         // Only the first tab is replaced, the one that indents the first member, so the rest of
         // the print is unchanged.
         t.replace(t.find('\t'), 1, "  ");
         return t;
       },
       100},
      {"wrong request id",
       [&] {
         auto e = info();
         // UserInfo's id is 16, so 17 is refused with 104 even though it is correctly signed with
         // 17.
         e.requestId = 17;
         return e.text();
       },
       104},
      {"page size above the cap",
       [&] {
         Envelope e{"UserDeviceList", 100, {{"get_type", "1"}}};
         e.page = 1;
         e.pageSize = 21;
         return e.text();
       },
       102},
      {"missing body member",
       [&] {
         return Envelope{"UserInfo", 16, {}}.text();
       },
       2002},
      {"number where a string is due",
       [&] {
         return Envelope{"UserInfo", 16, {{"user_name", "5"}}}.text();
       },
       2002},
      {"video-cloud command on the account server",
       [&] {
         // A command of the video-cloud server sent to the account server gets code 1.
         return Envelope{"GetCloudServices", 1100, {}}.text();
       },
       1},
      {"not JSON", [&] { return std::string("{\"cmd\":\"UserInfo\","); }, 100},
      {"unescaped quote in a compact text",
       [&] {
         // The bare quote inside device_ids makes the compact text invalid JSON, which is refused
         // with 100.
         Envelope e{"DeviceCheckIsAdded", 1311, {{"device_ids", "[\"A\"B\"]"}}};
         e.compactForm = true;
         return e.text();
       },
       100},
      {"unsigned envelope for a signed command",
       [&] {
         auto e = info();
         e.isSigned = false;
         return e.text();
       },
       100},
  };
  for (const auto &c : cases) {
    auto r = account(c.text());
    EXPECT_EQ(r.status(), 200) << c.what;
    EXPECT_EQ(codeOf(r), c.code) << c.what << ": " << r.body().toStdString();
  }
  auto v = sim.call("cloud.violations");
  EXPECT_EQ(v.num("count"), double(std::size(cases))) << v.raw;
}

// The order matters. The kick ends the session SetUp opened, so UserInfo gets 1005 until ann logs
// in again. After UserLogout it gets 331. A login with the wrong password gets 2352.
TEST_F(CloudSim, SessionEndsWithLogoutAndWhenLoggedInElsewhere) {
  Envelope info{"UserInfo", 16, {{"user_name", q("ann@orvane.test")}}};
  ASSERT_TRUE(sim.call("cloud.kick", R"({"user":"ann@orvane.test"})").ok);
  EXPECT_EQ(codeOf(account(info.text())), 1005);
  ASSERT_EQ(codeOf(account(login().text())), 0);
  EXPECT_EQ(codeOf(account(info.text())), 0);
  EXPECT_EQ(codeOf(account(Envelope{"UserLogout", 7, {}}.text())), 0);
  EXPECT_EQ(codeOf(account(info.text())), 331);
  EXPECT_EQ(codeOf(account(login("ann@orvane.test", "wrong-one").text())), 2352);
}

TEST_F(CloudSim, InjectsTransportFaults) {
  struct Case {
    const char *args;
    std::function<void(const HttpResult &)> check;
  };
  const std::string info = Envelope{"UserInfo", 16, {{"user_name", q("ann@orvane.test")}}}.text();
  // Each mode is armed for one request: the first call shows the effect, and the second must be
  // answered normally. The oversize mode announces a length of 2147483647, which wholeReply's
  // large-length rule lets the reader stop on.
  const Case cases[] = {
      {R"({"mode":"status","status":404})", [](const HttpResult &r) { EXPECT_EQ(r.status(), 404); }},
      {R"({"mode":"chunked"})",
       [](const HttpResult &r) {
         EXPECT_TRUE(r.head().contains("Transfer-Encoding: chunked"));
         EXPECT_FALSE(r.head().contains("Content-Length"));
       }},
      {R"({"mode":"code_string"})", [](const HttpResult &r) { EXPECT_EQ(r.body(), "{\"code\":\"0\"}"); }},
      {R"({"mode":"code","code":307})", [](const HttpResult &r) { EXPECT_EQ(codeOf(r), 307); }},
      {R"({"mode":"oversize"})",
       [](const HttpResult &r) { EXPECT_TRUE(r.head().contains("Content-Length: 2147483647\r\n")); }},
      {R"({"mode":"split","pieces":4,"delay_ms":20})", [](const HttpResult &r) { EXPECT_EQ(codeOf(r), 0); }},
      {R"({"mode":"close"})", [](const HttpResult &r) { EXPECT_TRUE(r.raw.isEmpty()); }},
      {R"({"mode":"not_json"})", [](const HttpResult &r) { EXPECT_EQ(codeOf(r), -1000); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args);
    ASSERT_TRUE(sim.call("cloud.fault", c.args).ok);
    c.check(account(info));
    EXPECT_EQ(codeOf(account(info)), 0) << "a fault of count 1 hits one request only";
  }
  // The refuse mode makes the TCP connect itself fail until the faults are cleared, so it runs
  // after the loop and is cleared before the final check.
  ASSERT_TRUE(sim.call("cloud.fault", R"({"mode":"refuse"})").ok);
  EXPECT_FALSE(account(info).connected);
  ASSERT_TRUE(sim.call("cloud.clear_faults").ok);
  EXPECT_EQ(codeOf(account(info)), 0);
}

// With the untrusted or wrongip certificate, the TCP connection succeeds but the verifying
// handshake fails. The untrusted certificate is accepted once the client trusts its own CA.
// Switching back to trusted restores normal service.
TEST_F(CloudSim, ShowsTheCertificateATestAsksFor) {
  const std::string info = Envelope{"UserInfo", 16, {{"user_name", q("ann@orvane.test")}}}.text();
  for (const char *cert : {"untrusted", "wrongip"}) {
    ASSERT_TRUE(sim.call("cloud.tls", std::string(R"({"cert":")") + cert + "\"}").ok);
    auto r = account(info);
    EXPECT_TRUE(r.connected) << cert;
    EXPECT_FALSE(r.encrypted) << cert << ": a verifying client must refuse it";
  }
  ASSERT_TRUE(sim.call("cloud.tls", R"({"cert":"untrusted"})").ok);
  EXPECT_EQ(codeOf(post("127.0.0.10", 8080, "/apiv3/user", info, orvatest::testCaFile("untrusted-ca.pem"))), 0);
  ASSERT_TRUE(sim.call("cloud.tls", R"({"cert":"trusted"})").ok);
  EXPECT_EQ(codeOf(account(info)), 0);
}

TEST_F(CloudSim, NameServersAnswerAndMisbehaveOnRequest) {
  const std::vector<std::string> names{"vpolicy.orvane.test", "cpolicy.orvane.test", "vcms.orvane.test"};
  struct Case {
    const char *args;
    std::function<void(const QByteArray &)> check;
  };
  // Parsing starts at the first '{', which skips the head. An empty reply parses to nothing.
  auto json = [](const QByteArray &raw) {
    orvatest::SimJson j;
    std::string err;
    orvatest::SimJson::parse(raw.mid(raw.indexOf('{')).toStdString(), &j, &err);
    return j;
  };
  const Case cases[] = {
      {R"({"mode":"answer"})",
       [&](const QByteArray &raw) {
         auto j = json(raw);
         EXPECT_EQ(j["code"].integer(), 0);
         EXPECT_EQ(j["body.0.domain_name"].str(), names[0]);
         EXPECT_EQ(j["body.0.ip_addr.0"].str(), "127.0.0.11");
         EXPECT_EQ(j["body.2.ip_addr.0"].str(), "127.0.0.10");
       }},
      {R"({"mode":"reordered"})",
       [&](const QByteArray &raw) {
         auto j = json(raw);
         EXPECT_EQ(j["body.0.domain_name"].str(), names[1]);
         EXPECT_EQ(j["body.0.ip_addr.0"].str(), "127.0.0.12");
       }},
      {R"({"mode":"empty"})", [&](const QByteArray &raw) { EXPECT_EQ(json(raw)["body"].size(), 0u); }},
      {R"({"mode":"no_address"})", [&](const QByteArray &raw) { EXPECT_EQ(json(raw)["body.0.ip_addr"].size(), 0u); }},
      {R"({"mode":"code","code":5})", [&](const QByteArray &raw) { EXPECT_EQ(json(raw)["code"].integer(), 5); }},
      {R"({"mode":"close"})", [&](const QByteArray &raw) { EXPECT_TRUE(raw.isEmpty()); }},
      {R"({"mode":"refuse"})", [&](const QByteArray &raw) { EXPECT_EQ(raw, "REFUSED"); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args);
    ASSERT_TRUE(sim.call("cloud.queryA", c.args).ok);
    c.check(queryA("127.0.0.2", names));
  }
  ASSERT_TRUE(sim.call("cloud.queryA", R"({"mode":"answer"})").ok);
  // The client ends head lines with bare line feeds; other line ends are noted as violations.
  ASSERT_TRUE(sim.call("cloud.requests", R"({"clear":true})").ok);
  EXPECT_EQ(json(queryA("127.0.0.1", names))["code"].integer(), 0);
  EXPECT_EQ(sim.call("cloud.violations").num("count"), 0);
  queryA("127.0.0.1", names, "\r\n");
  EXPECT_EQ(sim.call("cloud.violations").num("count"), 1);
}

TEST_F(CloudSim, SurvivesMangledRequests) {
  // Every byte-level mangling of a good request gets a JSON answer with a numeric code on
  // the same keep-alive connection, and the server still serves a good request afterwards.
  const std::string good = Envelope{
      "UserDeviceShare",
      104,
      {{"shares", "[" + formatted({{"device_id", q("X1")}, {"user_name", q("bob@orvane.test")}, {"action", "1"}}, 3) +
                      "]"}}}.text();
  // All 150 mangled requests share this one keep-alive connection, so each reply must end cleanly
  // for the next request to be read correctly.
  QSslSocket s;
  QSslConfiguration c = QSslConfiguration::defaultConfiguration();
  c.setCaCertificates(QSslCertificate::fromPath(QString::fromStdString(orvatest::testCaFile("ca.pem"))));
  s.setSslConfiguration(c);
  s.connectToHostEncrypted("127.0.0.10", 8080);
  ASSERT_TRUE(s.waitForEncrypted(orvatest::kHangMs)) << s.errorString().toStdString();
  unsigned seed = 12345;
  // This is a fixed-seed linear congruential generator: multiply by 1103515245, add 12345, drop
  // the low 8 bits, take the remainder modulo n. Starting from 12345, the same 150 requests are
  // made on every run.
  auto rnd = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  // The noise characters are JSON punctuation, digits, a tab, a line feed, a control byte and
  // 0xff. Subtracting 1 from the size leaves out the terminating NUL.
  const char noise[] = "{}[]\",:\\0123456789\t\n\x01\xff";
  for (int i = 0; i < 150; ++i) {
    std::string b = good;
    // Each request gets 1 to 6 edits. An edit either overwrites one byte with noise, erases 1 to 8
    // bytes, or inserts a copy of up to 29 bytes taken from elsewhere in the text.
    for (unsigned k = 0, n = 1 + rnd(6); k < n; ++k) {
      size_t at = rnd(unsigned(b.size()));
      switch (rnd(3)) {
        case 0: b[at] = noise[rnd(sizeof noise - 1)]; break;
        case 1: b.erase(at, 1 + rnd(8)); break;
        default: b.insert(at, b.substr(rnd(unsigned(b.size())), rnd(30)));
      }
    }
    // Content-Length is recomputed from the mangled body, so only the JSON is damaged and the HTTP
    // framing still holds.
    QByteArray req =
        "POST /apiv3/user HTTP/1.1\r\nHost:127.0.0.10\r\nContent-Type:application/x-www-form-urlencoded\r\n"
        "Content-Length: " +
        QByteArray::number(int(b.size())) + "\r\nConnection: Keep-Alive\r\n\r\n" + QByteArray::fromStdString(b);
    s.write(req);
    QByteArray raw;
    readUntil(s, raw, wholeReply);
    HttpResult r;
    r.raw = raw;
    // ASSERT stops at the first request without a numeric code, reporting its index and body. The
    // closing login on a new connection shows the server still serves.
    ASSERT_EQ(r.status(), 200) << i << ": " << b;
    ASSERT_NE(codeOf(r), -1000) << i << ": " << raw.toStdString();
  }
  EXPECT_EQ(codeOf(account(login().text())), 0);
}

// The demo account is announced in the simulator's output. Its photo_url must be https, and
// fetching it with the test CA, on the URL's port or 443, must return a body that starts with the
// PNG signature.
TEST(CloudSimDemo, ServesTheDemoAccountsAvatar) {
  orvatest::SimProcess sim({"--demo"});
  ASSERT_TRUE(sim.start()) << sim.error();
  EXPECT_NE(sim.output().find("demo@orvane.test"), std::string::npos) << sim.output();
  ASSERT_EQ(codeOf(account(login("demo@orvane.test", "orva1234").text())), 0);
  Envelope info{"UserInfo", 16, {{"user_name", q("demo@orvane.test")}}};
  info.user = "demo@orvane.test";
  info.password = "orva1234";
  auto r = account(info.text());
  const QUrl url(QString::fromStdString(replyJson(r)["body.photo_url"].str()));
  ASSERT_EQ(url.scheme(), "https") << r.raw.toStdString();

  QSslSocket s;
  QSslConfiguration c = QSslConfiguration::defaultConfiguration();
  c.setCaCertificates(QSslCertificate::fromPath(QString::fromStdString(orvatest::testCaFile("ca.pem"))));
  s.setSslConfiguration(c);
  s.connectToHostEncrypted(url.host(), quint16(url.port(443)));
  ASSERT_TRUE(s.waitForEncrypted(orvatest::kHangMs)) << s.errorString().toStdString();
  s.write("GET " + url.path(QUrl::FullyEncoded).toLatin1() + "?" + url.query().toLatin1() +
          " HTTP/1.1\r\nHost: " + url.host().toLatin1() + "\r\n\r\n");
  QByteArray raw;
  readUntil(s, raw, wholeReply);
  HttpResult got;
  got.raw = raw;
  EXPECT_EQ(got.status(), 200);
  EXPECT_TRUE(got.body().startsWith("\x89PNG\r\n\x1a\n")) << got.head().toStdString();
}

// The demo world's alarm pictures come over verified https, also from a state written while
// the picture server stood at another address.
TEST(CloudSimDemo, ServesTheDemoAlarmPictures) {
  // Both runs share one state file. The second starts from what the first left behind but names
  // another picture address, and the alarm URLs must follow the new address.
  const std::string state = orvatest::privateHome() + "/alarms.json";
  struct Case {
    const char *what;
    std::vector<std::string> args;
    const char *host;
  } cases[] = {
      {"a new demo world", {"--demo", "--state", state}, "127.0.0.13"},  // the default picture address
      {"its state, the picture server moved",
       {"--demo", "--state", state, "--cloud-picture-addr", "127.0.0.14"},
       "127.0.0.14"},
  };
  for (const Case &c : cases) {
    orvatest::SimProcess sim(c.args);
    ASSERT_TRUE(sim.start()) << c.what << ": " << sim.error();
    ASSERT_EQ(codeOf(account(login("demo@orvane.test", "orva1234").text())), 0) << c.what;
    Envelope list{"GetPushList", 111, {{"device_id", q("")}}};
    list.user = "demo@orvane.test";
    list.password = "orva1234";
    list.page = 1;
    list.pageSize = 10;
    auto r = account(list.text());
    ASSERT_EQ(codeOf(r), 0) << c.what << ": " << r.raw.toStdString();
    const orvatest::SimJson alarms = replyJson(r)["body"];
    ASSERT_GT(alarms.size(), 0u) << c.what;
    for (size_t i = 0; i < alarms.size(); ++i) {
      const QUrl url(QString::fromStdString(alarms.at(i)["att_path"].str()));
      ASSERT_EQ(url.scheme(), "https") << c.what;
      EXPECT_EQ(url.host().toStdString(), c.host) << c.what;
      // Only the first two pictures, at indices 0 and 1, are fetched. Every URL's scheme and host
      // are still checked.
      if (i > 1) continue;  // two pictures fetched are enough
      QSslSocket s;
      QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
      tls.setCaCertificates(QSslCertificate::fromPath(QString::fromStdString(orvatest::testCaFile("ca.pem"))));
      s.setSslConfiguration(tls);  // verified against the test CA
      s.connectToHostEncrypted(url.host(), quint16(url.port(443)));
      ASSERT_TRUE(s.waitForEncrypted(orvatest::kHangMs)) << c.what << ": " << s.errorString().toStdString();
      s.write("GET " + url.path(QUrl::FullyEncoded).toLatin1() + " HTTP/1.1\r\nHost: " + url.host().toLatin1() +
              "\r\n\r\n");
      QByteArray raw;
      readUntil(s, raw, wholeReply);
      HttpResult got;
      got.raw = raw;
      EXPECT_EQ(got.status(), 200) << c.what;
      EXPECT_TRUE(got.body().startsWith("\x89PNG\r\n\x1a\n")) << c.what << ": " << got.head().toStdString();
    }
    // The simulator is stopped before the next case starts another one on the same state file.
    ASSERT_TRUE(sim.stop()) << c.what;
  }
}

// The demo world's cameras record on the cloud without end: a day asked for holds a
// recording every half hour from its very first moment up to now, whatever the time of day
// and the client's zone, and none older than the days the device keeps.
TEST(CloudSimDemo, ADayHoldsRecordingsFromItsFirstMomentUpToNow) {
  orvatest::SimProcess sim({"--demo"});
  ASSERT_TRUE(sim.start()) << sim.error();
  ASSERT_EQ(codeOf(account(login("demo@orvane.test", "orva1234").text())), 0);
  // A day beginning at `day` lists recordings at day + i half-hours, each 600000 ms long, up to
  // now. A day begun 36 hours ago is complete, so it holds 24 × 2 = 48 recordings, which fits the
  // page size of 50. A day begun a second ago holds one recording at its first moment.
  const long long hour = 3600000, now = QDateTime::currentMSecsSinceEpoch();
  struct Case {
    const char *what, *device;
    long long day;  // the day's first moment
    int count;      // recordings listed, the first at that moment
    int site;
  } cases[] = {
      {"a day begun a second ago", "ORVC0001", now - 1000, 1, 5},
      {"a day begun a day and a half ago", "ORVC0001", now - 36 * hour, 48, 5},
      {"a day not yet begun", "ORVC0001", now + 60000, 0, 5},
      {"a day past the two days kept", "ORVC0001", now - 73 * hour, 0, 5},
      {"the recorder: a day begun a second ago", "ORVN0001", now - 1000, 1, 3},
      {"the recorder: a day past the day kept", "ORVN0001", now - 49 * hour, 0, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each day is listed twice, and both answers must hold the same recordings.
    for (int again = 0; again < 2; ++again) {  // asked twice, the day is the same
      Envelope list{
          "UserRecordList", 131, {{"device_id", q(c.device)}, {"chan_no", "1"}, {"data_time", std::to_string(c.day)}}};
      list.user = "demo@orvane.test";
      list.password = "orva1234";
      list.page = 1;
      list.pageSize = 50;
      auto r = account(list.text());
      ASSERT_EQ(codeOf(r), 0) << r.raw.toStdString();
      const orvatest::SimJson recs = replyJson(r)["body"];
      ASSERT_EQ(recs.size(), size_t(c.count)) << r.raw.toStdString();
      EXPECT_EQ(replyJson(r)["count"].integer(), c.count);
      for (size_t i = 0; i < recs.size(); ++i) {
        EXPECT_EQ(recs.at(i)["start_time"].integer(), c.day + (long long)i * hour / 2) << i;
        EXPECT_EQ(recs.at(i)["time_len"].integer(), 600000) << i;
      }
    }
    // Days with no recordings are skipped. Otherwise the record info at the day's first moment
    // must carry the case's save_site (5 for the camera, 3 for the recorder) and a non-empty
    // save_path.
    if (c.count == 0) continue;
    // The day's first recording can be played.
    Envelope info{"UserDeviceGetRecordInfo",
                  136,
                  {{"device_id", q(c.device)}, {"chan_no", "1"}, {"cur_time", std::to_string(c.day)}}};
    info.user = "demo@orvane.test";
    info.password = "orva1234";
    auto r = account(info.text());
    ASSERT_EQ(codeOf(r), 0) << r.raw.toStdString();
    EXPECT_EQ(replyJson(r)["body"].at(0)["save_site"].integer(), c.site) << r.raw.toStdString();
    EXPECT_FALSE(replyJson(r)["body"].at(0)["save_path"].str().empty()) << r.raw.toStdString();
  }
}

// Registration and its activation are sent unsigned. The 6-character activation code is read from
// the simulator's outbox for carol. After the nickname is set and the simulator stops, a new
// simulator on the same state must still know carol's password and her nickname.
TEST(CloudSimState, WorldSurvivesARestart) {
  const std::string state = orvatest::privateHome() + "/world.json";
  {
    orvatest::SimProcess sim({"--state", state});
    ASSERT_TRUE(sim.start()) << sim.error();
    Envelope reg{"UserReg",
                 1,
                 {{"user_name", q("carol@orvane.test")},
                  {"user_type", "1"},
                  {"core_code", q("20417635")},
                  {"user_pass", q("secret3")}}};
    reg.isSigned = false;
    ASSERT_EQ(codeOf(account(reg.text())), 0);
    std::string code = sim.call("cloud.outbox", R"({"user":"carol@orvane.test"})").str("last_code");
    ASSERT_EQ(code.size(), 6u);
    Envelope check{"UserRegCheck", 2, {{"user_name", q("carol@orvane.test")}, {"active_code", q(code)}}};
    check.isSigned = false;
    ASSERT_EQ(codeOf(account(check.text())), 0);
    ASSERT_EQ(codeOf(account(login("carol@orvane.test", "secret3").text())), 0);
    Envelope nick{"UserSetLikeName", 10, {{"like_name", q("Carol")}}};
    nick.user = "carol@orvane.test";
    nick.password = "secret3";
    ASSERT_EQ(codeOf(account(nick.text())), 0);
    ASSERT_TRUE(sim.stop());
  }
  orvatest::SimProcess sim({"--state", state});
  ASSERT_TRUE(sim.start()) << sim.error();
  ASSERT_EQ(codeOf(account(login("carol@orvane.test", "secret3").text())), 0);
  Envelope info{"UserInfo", 16, {{"user_name", q("carol@orvane.test")}}};
  info.user = "carol@orvane.test";
  info.password = "secret3";
  auto r = account(info.text());
  EXPECT_EQ(replyJson(r)["body.like_name"].str(), "Carol") << r.raw.toStdString();
}

// The state holds accounts with their passwords: the file is the owner's alone (also when
// an earlier run left it readable), and so is a folder the simulator makes for it.
TEST(CloudSimState, StateFileAndItsNewFolderAreTheOwnersAlone) {
  // Setting the umask to 022 makes new files 0644 and new folders 0755 by default, so the 0600 and
  // 0700 checked below must come from the simulator itself. The old mask is put back at the end.
  const mode_t old_mask = umask(022);
  const std::string dir = orvatest::privateHome() + "/made-by-sim";
  const std::string fresh = dir + "/world.json";
  const std::string loose = orvatest::privateHome() + "/loose.json";
  {
    QFile f(QString::fromStdString(loose));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The loose file holds a minimal state the simulator accepts and is made readable by everyone,
    // to check that the simulator narrows the permissions of an existing file.
    f.write(R"({"format":"orva-sim state","version":1,"modules":{}})");
  }
  ASSERT_EQ(chmod(loose.c_str(), 0644), 0);
  for (const std::string &state : {fresh, loose}) {
    orvatest::SimProcess sim({"--demo", "--state", state});
    ASSERT_TRUE(sim.start()) << state << ": " << sim.error();
    ASSERT_TRUE(sim.stop());
    struct stat st {};
    ASSERT_EQ(stat(state.c_str(), &st), 0) << state;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << state;
  }
  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  umask(old_mask);
}

// A JSON file without the state's format is refused at start, with a message naming the reason,
// and its contents must be left exactly as written.
TEST(CloudSimState, RefusesAFileThatIsNotItsState) {
  const std::string state = orvatest::privateHome() + "/not-state.json";
  {
    QFile f(QString::fromStdString(state));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"something\":\"else\"}");
  }
  orvatest::SimProcess sim({"--state", state});
  EXPECT_FALSE(sim.start());
  EXPECT_NE(sim.error().find("not an orva-sim state file"), std::string::npos) << sim.error();
  QFile f(QString::fromStdString(state));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "{\"something\":\"else\"}") << "the file must be left alone";
}

}  // namespace

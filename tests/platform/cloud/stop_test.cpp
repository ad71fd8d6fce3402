// Stopping a thread's cloud commands from another thread: the running exchange ends at
// once and its connection closes, nothing more is sent, and a login made under the stop
// is undone when the stop is let go (logged out when the server had accepted it, the kept
// texts put back).
#include "orva/cloud.h"
#include "orva/config.h"
#include "orva/config_keys.h"

#include "cloud/cloud_internal.h"
#include "tls_test_server.h"

#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using orvatest::testCaFile;
using orvatest::TlsSession;
using orvatest::TlsTestServer;

const char *const kOldUser = "old@orvane.test";
const char *const kOldPass = "old-pass";
const char *const kNewUser = "new@orvane.test";
const char *const kNewPass = "new-pass";

// A one-way signal with a bounded wait.
class Latch {
 public:
  void open() {
    std::lock_guard<std::mutex> l(m_);
    open_ = true;
    cv_.notify_all();
  }
  bool wait(int ms = orvatest::kHangMs) {
    std::unique_lock<std::mutex> l(m_);
    return cv_.wait_for(l, std::chrono::milliseconds(ms), [this] { return open_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

struct Request {
  std::string cmd, user, session_key;
};

// The account server: answers every command, except that it may stay silent on the new
// account's login (and then notes when the client closes the connection).
class AccountServer {
 public:
  explicit AccountServer(bool silentOnNewLogin) : silent_(silentOnNewLogin) {
    server_ = std::make_unique<TlsTestServer>("127.0.0.10", 8080, testCaFile("server.pem"), testCaFile("server.key"),
                                              [this](TlsSession &s) { serve(s); });
  }
  bool ok() const { return server_->ok(); }
  std::vector<Request> requests() {
    std::lock_guard<std::mutex> l(m_);
    return seen_;
  }
  Latch silentLoginSeen, closedWhileSilent;

 private:
  void serve(TlsSession &s) {
    std::string raw;
    while (s.readRequest(&raw)) {
      Request r;
      if (cJSON *j = cJSON_Parse(raw.c_str() + raw.find("\r\n\r\n") + 4)) {
        auto text = [](const cJSON *o, const char *name) {
          const cJSON *v = cJSON_GetObjectItemCaseSensitive(o, name);
          return cJSON_IsString(v) ? std::string(v->valuestring) : std::string();
        };
        r = {text(j, "cmd"), text(cJSON_GetObjectItemCaseSensitive(j, "body"), "user_name"), text(j, "session_key")};
        cJSON_Delete(j);
      }
      {
        std::lock_guard<std::mutex> l(m_);
        seen_.push_back(r);
      }
      if (silent_ && r.cmd == "UserAuth" && r.user == kNewUser) {
        silentLoginSeen.open();
        s.waitForClose();
        closedWhileSilent.open();
        return;
      }
      std::string body = "{\"code\":0}";
      if (r.cmd == "UserAuth")
        body = std::string("{\"code\":0,\"body\":{\"user_id\":\"") + (r.user == kNewUser ? "u-new" : "u-old") + "\"}}";
      s.write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
              "\r\n\r\n" + body);
    }
  }

  bool silent_;
  std::mutex m_;
  std::vector<Request> seen_;
  std::unique_ptr<TlsTestServer> server_;
};

enum class When { Before, WhileWaiting, AfterAccepted, Never };

struct Scenario {
  const char *what;
  When when;
  int loginResult;     // what COrvaLogIn returns on the worker
  int requestResult;   // what COrvaStopRequest returns
  bool loginSent;      // the new login reached the server
  bool loggedOut;      // a UserLogout signed with the new login followed
  bool textsRestored;  // the kept texts are the old login's again
};

const Scenario kScenarios[] = {
    {"stopped before the login started", When::Before, -1, 1, false, false, true},
    {"stopped while the server is silent", When::WhileWaiting, -1, 1, true, false, true},
    {"stopped after the server accepted", When::AfterAccepted, 0, 1, true, true, true},
    {"never stopped", When::Never, 0, 0, true, false, false},
};

class CloudStop : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    orva_config(ORVA_CFG_TLS_CA_FILE, testCaFile("ca.pem").c_str());
    // Far beyond the waits below: only the stop can end a silent exchange in time.
    orva_config(ORVA_CFG_CLOUD_EXCHANGE_BUDGET_US, "300000000");
  }
  void TearDown() override {
    COrvaFreeLib();
    orva_config(ORVA_CFG_TLS_CA_FILE, nullptr);
    orva_config(ORVA_CFG_CLOUD_EXCHANGE_BUDGET_US, nullptr);
  }
};

TEST_P(CloudStop, EndsTheExchangeAndUndoesTheLogin) {
  const Scenario &c = GetParam();
  AccountServer server(c.when == When::WhileWaiting);
  ASSERT_TRUE(server.ok());
  ASSERT_NE(COrvaInitLib("127.0.0.10", "127.0.0.11"), nullptr);
  char id[48] = {};
  ASSERT_EQ(COrvaLogIn(kOldUser, kOldPass, "1", "ZH_CN", "1,2,1,1", id), 0);
  ASSERT_STREQ(COrvaGetUserId(), "u-old");

  COrvaStop *stop = COrvaStopNew();
  ASSERT_NE(stop, nullptr);
  if (c.when == When::Before) {
    EXPECT_EQ(COrvaStopRequest(stop), c.requestResult);
  }

  Latch accepted, goOn;
  auto worker = std::async(std::launch::async, [&] {
    COrvaStopUse(stop);
    char newId[48] = {};
    const int rc = COrvaLogIn(kNewUser, kNewPass, "1", "ZH_CN", "1,2,1,1", newId);
    if (c.when == When::AfterAccepted) {
      accepted.open();
      goOn.wait();
    }
    COrvaStopUse(nullptr);
    return rc;
  });
  if (c.when == When::WhileWaiting) {
    ASSERT_TRUE(server.silentLoginSeen.wait());
    EXPECT_EQ(COrvaStopRequest(stop), c.requestResult);
  } else if (c.when == When::AfterAccepted) {
    ASSERT_TRUE(accepted.wait());
    EXPECT_EQ(COrvaStopRequest(stop), c.requestResult);
    goOn.open();
  }
  ASSERT_EQ(worker.wait_for(orvatest::kHang), std::future_status::ready) << "the worker did not end";
  EXPECT_EQ(worker.get(), c.loginResult);
  if (c.when == When::Never) {
    EXPECT_EQ(COrvaStopRequest(stop), c.requestResult);
  }
  EXPECT_EQ(COrvaStopRequested(stop), c.requestResult == 1 ? 1 : 0);
  COrvaStopFree(stop);

  if (c.when == When::WhileWaiting) {
    EXPECT_TRUE(server.closedWhileSilent.wait()) << "the connection stayed open";
  }
  int logins = 0, logouts = 0;
  for (const Request &r : server.requests()) {
    if (r.cmd == "UserAuth" && r.user == kNewUser) ++logins;
    if (r.cmd == "UserLogout") {
      ++logouts;
      EXPECT_EQ(r.session_key.rfind(std::string(kNewUser) + " ", 0), 0u) << "signed with the stopped login's texts";
    }
  }
  EXPECT_EQ(logins, c.loginSent ? 1 : 0) << "sent once at most";
  EXPECT_EQ(logouts, c.loggedOut ? 1 : 0);

  const orva::cloud::Credentials kept = orva::cloud::credentials();
  EXPECT_EQ(kept.user, c.textsRestored ? kOldUser : kNewUser);
  EXPECT_EQ(kept.password, c.textsRestored ? kOldPass : kNewPass);
  EXPECT_STREQ(COrvaGetUserId(), c.textsRestored ? "u-old" : "u-new");
  EXPECT_EQ(COrvaGetType(), 0);
}

INSTANTIATE_TEST_SUITE_P(When, CloudStop, ::testing::ValuesIn(kScenarios), [](const auto &info) {
  std::string name;
  for (const char *p = info.param.what; *p; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  return name;
});

// A stop requested while the thread waits to connect to a server that never answers the
// handshake ends the wait as well.
TEST(CloudStopConnect, EndsAConnectInProgress) {
  orva_config(ORVA_CFG_TLS_CA_FILE, testCaFile("ca.pem").c_str());
  orva_config(ORVA_CFG_CLOUD_EXCHANGE_BUDGET_US, "300000000");
  Latch connected;
  // Accepts the TCP connection and never speaks TLS.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(8080);
  a.sin_addr.s_addr = htonl(0x7f00000a);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(fd, 4), 0);
  std::thread acceptor([&] {
    int c = ::accept(fd, nullptr, nullptr);
    connected.open();
    char buf[4096];
    while (c >= 0 && ::read(c, buf, sizeof buf) > 0) {
    }
    if (c >= 0) ::close(c);
  });
  ASSERT_NE(COrvaInitLib("127.0.0.10", "127.0.0.11"), nullptr);
  COrvaStop *stop = COrvaStopNew();
  auto worker = std::async(std::launch::async, [&] {
    COrvaStopUse(stop);
    char id[48] = {};
    const int rc = COrvaLogIn(kNewUser, kNewPass, "1", "ZH_CN", "1,2,1,1", id);
    COrvaStopUse(nullptr);
    return rc;
  });
  ASSERT_TRUE(connected.wait());
  EXPECT_EQ(COrvaStopRequest(stop), 1);
  ASSERT_EQ(worker.wait_for(orvatest::kHang), std::future_status::ready) << "the handshake wait went on";
  EXPECT_EQ(worker.get(), -1);
  COrvaStopFree(stop);
  acceptor.join();  // the client closed its end
  ::close(fd);
  COrvaFreeLib();
  orva_config(ORVA_CFG_TLS_CA_FILE, nullptr);
  orva_config(ORVA_CFG_CLOUD_EXCHANGE_BUDGET_US, nullptr);
}

}  // namespace

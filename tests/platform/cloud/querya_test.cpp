// The "QueryA" address query against name servers written here, on 127.0.0.1-4:443.
#include "orva/cloud.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// kAnswer sends the bare JSON with no HTTP head. kHeadFirst sends a head and then the JSON in one
// send. kSplit breaks the reply halfway through the JSON into two sends 50 ms apart. kClose closes
// without answering. kSilent waits without sending.
enum class Mode { kAnswer, kSplit, kClose, kSilent, kHeadFirst };

// One name server: reads a request, records it, answers by its mode.
class NameServer {
 public:
  // Binds port 443 on the given loopback address. SO_REUSEADDR lets the next case's server bind
  // the same address right after this one closes. The thread starts last, once the stop pipe it
  // polls exists.
  NameServer(const char *ip, Mode mode, std::string answer) : mode_(mode), answer_(std::move(answer)) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(443);
    inet_pton(AF_INET, ip, &a.sin_addr);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a), 0) << ip;
    listen(fd_, 4);
    EXPECT_EQ(pipe(stop_), 0);
    thread_ = std::thread([this] { run(); });
  }
  ~NameServer() {
    (void)!write(stop_[1], "x", 1);
    thread_.join();
    close(fd_);
    close(stop_[0]);
    close(stop_[1]);
  }
  std::string request() {
    // The copy is made under the lock because the server thread writes request_.
    std::lock_guard<std::mutex> l(m_);
    return request_;
  }

 private:
  bool wait(int fd, int ms) {
    // Returns true only when fd is readable and the stop pipe is not. A timeout, a poll error or a
    // stop gives false. With ms = -1 it waits until one of these happens.
    pollfd p[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    return poll(p, 2, ms) > 0 && !(p[1].revents & POLLIN) && (p[0].revents & POLLIN);
  }
  void run() {
    while (wait(fd_, -1)) {
      int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      // A failed accept goes back to waiting for the next connection.
      if (c < 0) continue;
      std::string req;
      char buf[4096];
      // The request ends with the trailer after the body.
      while (req.find("}\r\n\r\n") == std::string::npos && wait(c, orvatest::kHangMs)) {
        ssize_t n = recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        req.append(buf, static_cast<size_t>(n));
      }
      {
        std::lock_guard<std::mutex> l(m_);
        request_ = req;
      }
      // The head uses bare \n line ends, and its Content-Length counts only the answer.
      std::string head =
          "HTTP/1.1 200 OK\nContent-Type: application/json\nContent-Length: " + std::to_string(answer_.size()) + "\n\n";
      switch (mode_) {
        case Mode::kAnswer: send(c, answer_.data(), answer_.size(), MSG_NOSIGNAL); break;
        case Mode::kHeadFirst: send(c, (head + answer_).data(), head.size() + answer_.size(), MSG_NOSIGNAL); break;
        case Mode::kSplit: {
          std::string all = head + answer_;
          // half is the head plus half the answer, so the first segment ends in the middle of the
          // JSON.
          size_t half = head.size() + answer_.size() / 2;
          send(c, all.data(), half, MSG_NOSIGNAL);
          std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a later segment
          send(c, all.data() + half, all.size() - half, MSG_NOSIGNAL);
          break;
        }
        case Mode::kClose: break;
        case Mode::kSilent:
          wait(c, orvatest::kHangMs);  // until the client gives up or the test ends
          break;
      }
      // After answering, the server waits for the client to close first, or for kHangMs. kClose
      // and kSilent skip this wait and close at once.
      if (mode_ != Mode::kSilent && mode_ != Mode::kClose) wait(c, orvatest::kHangMs);  // let the client close first
      close(c);
    }
  }
  Mode mode_;
  std::string answer_;
  int fd_ = -1;
  int stop_[2] = {-1, -1};
  std::mutex m_;
  std::string request_;
  std::thread thread_;
};

// The same three names, in the same order, as the entries of kFull.
const char *const kNames[] = {"vcms.orvane.test", "vpolicy.orvane.test", "cpolicy.orvane.test"};

// An empty address text leaves out ip_addr. For example, answer({{"a", "\"x\""}}, 5) gives
// {"code":5,"body":[{"domain_name":"a","ip_addr":["x"]}]}.
std::string answer(const std::vector<std::pair<std::string, std::string>> &entries, int code = 0) {
  std::string s = "{\"code\":" + std::to_string(code) + ",\"body\":[";
  for (size_t i = 0; i < entries.size(); ++i) {
    s += (i ? "," : "") + std::string("{\"domain_name\":\"") + entries[i].first + "\"";
    if (!entries[i].second.empty()) s += ",\"ip_addr\":[" + entries[i].second + "]";
    s += "}";
  }
  return s + "]}";
}

// vpolicy has two addresses, so the test can check that only the first is kept.
const std::string kFull = answer({{"vcms.orvane.test", "\"127.0.0.10\""},
                                  {"vpolicy.orvane.test", "\"127.0.0.11\",\"127.0.0.99\""},
                                  {"cpolicy.orvane.test", "\"127.0.0.12\""}});

// Three zeroed records and the pointer array that COrvaGetMyIP fills through.
struct Records {
  HostAddrInf rec[3];
  HostAddrInf *ptr[3] = {&rec[0], &rec[1], &rec[2]};
  Records() { std::memset(rec, 0, sizeof rec); }
};

class QueryA : public ::testing::Test {
 protected:
  // A 500 ms query timeout keeps the silent and closing cases short. TearDown passes nullptr to
  // reset it.
  void SetUp() override { orva_config(ORVA_CFG_CLOUD_QUERYA_TIMEOUT_MS, "500"); }
  void TearDown() override { orva_config(ORVA_CFG_CLOUD_QUERYA_TIMEOUT_MS, nullptr); }
};

TEST_F(QueryA, RequestTextAndAnswerForms) {
  struct Case {
    const char *name;
    Mode mode;
    std::string answer;
  } cases[] = {
      {"bare answer", Mode::kAnswer, kFull},
      {"after an HTTP head", Mode::kHeadFirst, kFull},
      {"split over two segments", Mode::kSplit, kFull},
      {"reordered", Mode::kAnswer,
       answer({{"cpolicy.orvane.test", "\"127.0.0.12\""},
               {"vcms.orvane.test", "\"127.0.0.10\""},
               {"vpolicy.orvane.test", "\"127.0.0.11\""}})},
  };
  for (const auto &c : cases) {
    NameServer ns("127.0.0.1", c.mode, c.answer);
    Records r;
    // Every answer form must fill the same records and produce the same request.
    ASSERT_EQ(COrvaGetMyIP("127.0.0.1", "query", kNames, 3, r.ptr), 0) << c.name;
    EXPECT_STREQ(r.rec[0].domain_name, "vcms.orvane.test") << c.name;
    EXPECT_STREQ(r.rec[0].ip_addr, "\"127.0.0.10\"") << c.name;
    // ip_addr holds the address in its JSON form, quotes included.
    EXPECT_STREQ(r.rec[1].ip_addr, "\"127.0.0.11\"") << c.name << ": the first address of the list";
    EXPECT_STREQ(r.rec[2].ip_addr, "\"127.0.0.12\"") << c.name;
    std::string body =
        "{\"cmd\":\"QueryA\",\"request_id\":1321,\"body\":{\"domain_name\":[\"vcms.orvane.test\","
        "\"vpolicy.orvane.test\",\"cpolicy.orvane.test\"]},\"page\":0,\"page_size\":0}";
    // The request uses bare \n line ends and "Host: " with a blank. It is followed by "\r\n\r\n"
    // after the compact body, which is the trailer the server reads up to.
    EXPECT_EQ(ns.request(),
              "POST /query HTTP/1.1\nHost: 127.0.0.1\nContent-Type: application/x-www-form-urlencoded\n"
              "Content-Length: " +
                  std::to_string(body.size()) + "\n\n" + body + "\r\n\r\n")
        << c.name;
  }
}

TEST_F(QueryA, NamesEndAtNullAndMissingAddresses) {
  NameServer ns("127.0.0.2", Mode::kAnswer,
                answer({{"vcms.orvane.test", "\"127.0.0.10\""}, {"vpolicy.orvane.test", ""}}));
  // The null ends the name list even though the count is 3. Only two names are sent, and the third
  // record is not written.
  const char *names[] = {"vcms.orvane.test", "vpolicy.orvane.test", nullptr};
  Records r;
  // The marker shows whether the third record was touched.
  std::strcpy(r.rec[2].domain_name, "untouched");
  ASSERT_EQ(COrvaGetMyIP("127.0.0.2", "query", names, 3, r.ptr), 0);
  EXPECT_NE(ns.request().find("[\"vcms.orvane.test\",\"vpolicy.orvane.test\"]"), std::string::npos);
  EXPECT_STREQ(r.rec[1].domain_name, "vpolicy.orvane.test");
  EXPECT_STREQ(r.rec[1].ip_addr, "") << "an answer without ip_addr";
  EXPECT_STREQ(r.rec[2].domain_name, "untouched");
}

// Host names are matched regardless of letter case; a name the answer leaves out keeps its
// record as the caller had it.
TEST_F(QueryA, AnswersMatchedByNameInAnyCase) {
  NameServer ns("127.0.0.2", Mode::kAnswer,
                answer({{"VPOLICY.Orvane.Test", "\"127.0.0.11\""}, {"vcms.ORVANE.test", "\"127.0.0.10\""}}));
  Records r;
  std::strcpy(r.rec[2].domain_name, "kept name");
  std::strcpy(r.rec[2].ip_addr, "\"127.0.0.77\"");
  ASSERT_EQ(COrvaGetMyIP("127.0.0.2", "query", kNames, 3, r.ptr), 0);
  // The record keeps the name as the caller spelled it, not as the answer did.
  EXPECT_STREQ(r.rec[0].domain_name, "vcms.orvane.test");
  EXPECT_STREQ(r.rec[0].ip_addr, "\"127.0.0.10\"");
  EXPECT_STREQ(r.rec[1].domain_name, "vpolicy.orvane.test");
  EXPECT_STREQ(r.rec[1].ip_addr, "\"127.0.0.11\"");
  EXPECT_STREQ(r.rec[2].domain_name, "kept name") << "cpolicy is not in the answer";
  EXPECT_STREQ(r.rec[2].ip_addr, "\"127.0.0.77\"");
}

TEST_F(QueryA, FailuresAndCodes) {
  struct Case {
    const char *name;
    Mode mode;
    std::string answer;
    int want;
  } cases[] = {
      {"closes without answering", Mode::kClose, "", -1},
      {"silent", Mode::kSilent, "", -1},
      {"no JSON", Mode::kAnswer, "HTTP/1.1 500 Oops\n\nnothing", -1},
      {"refusing code", Mode::kAnswer, answer({}, 40001), 40001},
      {"empty answer", Mode::kAnswer, answer({}), 0},
  };
  for (const auto &c : cases) {
    NameServer ns("127.0.0.3", c.mode, c.answer);
    Records r;
    EXPECT_EQ(COrvaGetMyIP("127.0.0.3", "query", kNames, 3, r.ptr), c.want) << c.name;
  }
  Records r;
  EXPECT_EQ(COrvaGetMyIP("127.0.0.4", "query", kNames, 3, r.ptr), -1) << "nobody listens";
  EXPECT_EQ(COrvaGetMyIP("not-an-address", "query", kNames, 3, r.ptr), -1);
  EXPECT_EQ(COrvaGetMyIP("127.0.0.4", "query", nullptr, 3, r.ptr), -1);
}

// The start-up chain asks the name servers in turn and takes the first answer that holds
// an address.
TEST_F(QueryA, DiscoveryChain) {
  struct Server {
    Mode mode;
    std::string answer;
  };
  const Server none{Mode::kClose, ""};
  // This answer names vcms with no address. The call returns 0 but the records stay empty, so the
  // chain goes on to the next server.
  const std::string empty = answer({{"vcms.orvane.test", ""}});
  struct Case {
    const char *name;
    std::vector<Server> servers;  // 127.0.0.1 .. 127.0.0.4; missing ones do not listen
    int answered_by;              // 1..4, or 0 for none
  } cases[] = {
      {"first answers", {{Mode::kAnswer, kFull}}, 1},
      {"first fails, second answers", {none, {Mode::kAnswer, kFull}}, 2},
      {"silent first is skipped", {{Mode::kSilent, ""}, {Mode::kAnswer, kFull}}, 2},
      {"empty answer goes on", {{Mode::kAnswer, empty}, {Mode::kAnswer, empty}, {Mode::kAnswer, kFull}}, 3},
      {"all fail", {none, {Mode::kSilent, ""}, {Mode::kAnswer, "junk"}, none}, 0},
  };
  for (const auto &c : cases) {
    std::vector<std::unique_ptr<NameServer>> servers;
    for (size_t i = 0; i < c.servers.size(); ++i)
      servers.push_back(std::make_unique<NameServer>(("127.0.0." + std::to_string(i + 1)).c_str(), c.servers[i].mode,
                                                     c.servers[i].answer));
    int answered = 0;
    Records r;
    // Servers 1 to 4 are tried in turn. The chain stops at the first call that returns 0 with at
    // least one non-empty ip_addr.
    for (int i = 1; i <= 4 && !answered; ++i) {
      // The records are cleared before each try, so a partial answer from an earlier server cannot
      // count for a later one.
      std::memset(r.rec, 0, sizeof r.rec);
      if (COrvaGetMyIP(("127.0.0." + std::to_string(i)).c_str(), "query", kNames, 3, r.ptr) == 0 &&
          (r.rec[0].ip_addr[0] || r.rec[1].ip_addr[0] || r.rec[2].ip_addr[0]))
        answered = i;
    }
    EXPECT_EQ(answered, c.answered_by) << c.name;
    if (answered) {
      EXPECT_STREQ(r.rec[0].ip_addr, "\"127.0.0.10\"") << c.name;
    }
  }
}

TEST(QueryAFree, FreesTheFirstRecordOnly) {
  // COrvaFreeGetMyIP frees recs[0] and sets it to null. A second call and a null array both return
  // 0.
  HostAddrInf *recs[3] = {static_cast<HostAddrInf *>(calloc(1, sizeof(HostAddrInf))), nullptr, nullptr};
  EXPECT_EQ(COrvaFreeGetMyIP(recs), 0);
  EXPECT_EQ(recs[0], nullptr);
  EXPECT_EQ(COrvaFreeGetMyIP(recs), 0);
  EXPECT_EQ(COrvaFreeGetMyIP(nullptr), 0);
}

}  // namespace

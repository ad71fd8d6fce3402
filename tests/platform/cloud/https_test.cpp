#include "cloud/https.h"
#include "cloud/tls_conn.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "runtime/log.h"

#include "tls_test_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using orvatest::testCaFile;
using orvatest::TlsSession;
using orvatest::TlsTestServer;

constexpr unsigned short kPort = 8080;
const char *const kHost = "127.0.0.10";
const char *const kBody = "{\"cmd\":\"UserInfo\"}";

std::string reply(const std::string &body, const std::string &status = "200 OK", const std::string &extra = "") {
  return "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\n" + extra +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Records every request the server saw.
struct Seen {
  std::mutex m;
  std::vector<std::string> requests;
  void add(const std::string &r) {
    std::lock_guard<std::mutex> l(m);
    requests.push_back(r);
  }
  size_t count() {
    std::lock_guard<std::mutex> l(m);
    return requests.size();
  }
};

class Https : public ::testing::Test {
 protected:
  void SetUp() override { orva_config(ORVA_CFG_TLS_CA_FILE, testCaFile("ca.pem").c_str()); }
  void TearDown() override { orva_config(ORVA_CFG_TLS_CA_FILE, nullptr); }

  std::unique_ptr<TlsTestServer> serve(std::function<void(TlsSession &, Seen &)> h) {
    auto s = std::make_unique<TlsTestServer>(kHost, kPort, testCaFile("server.pem"), testCaFile("server.key"),
                                             [this, h](TlsSession &ss) { h(ss, seen); });
    EXPECT_TRUE(s->ok());
    return s;
  }
  // A server that answers every request with the same response.
  std::unique_ptr<TlsTestServer> answerEach(const std::string &response) {
    return serve([response](TlsSession &s, Seen &seen) {
      std::string req;
      while (s.readRequest(&req)) {
        seen.add(req);
        s.write(response);
      }
    });
  }
  int exec(orva_conn_https *h, std::string *out, uint32_t budget = orvatest::kHangUs) {
    orva_conn_https_response r{};
    int rc = orva_conn_https_exec(h, "/apiv3/user", kHost, kBody, static_cast<int>(strlen(kBody)), &r, budget);
    if (rc == 0) {
      EXPECT_NE(r.data, nullptr);
      out->assign(r.data, static_cast<size_t>(r.len));
      EXPECT_EQ(r.data[r.len], '\0');
    } else {
      EXPECT_EQ(r.data, nullptr);
    }
    orva_conn_https_free(&r);
    return rc;
  }
  Seen seen;
};

struct Handle {
  orva_conn_https *h = lib_orvaconn_https_create(kHost, kPort);
  ~Handle() { lib_orvaconn_https_destroy(h); }
};

TEST_F(Https, ExactRequestAndKeptConnection) {
  auto server = answerEach(reply("{\"code\":0}"));
  Handle h;
  ASSERT_NE(h.h, nullptr);
  std::string out;
  ASSERT_EQ(exec(h.h, &out), 0);
  EXPECT_EQ(out, "{\"code\":0}");
  ASSERT_EQ(exec(h.h, &out), 0);
  ASSERT_EQ(seen.count(), 2u);
  EXPECT_EQ(seen.requests[0], std::string("POST /apiv3/user HTTP/1.1\r\nHost:127.0.0.10\r\n"
                                          "Content-Type:application/x-www-form-urlencoded\r\nContent-Length: ") +
                                  std::to_string(strlen(kBody)) + "\r\nConnection: Keep-Alive\r\n\r\n" + kBody);
  EXPECT_EQ(server->connections(), 1) << "the connection is kept between exchanges";
}

// Replies the server gives to every request, and what the client must make of them: a
// usable reply is taken at once; any other sends the request again until the budget's ticks
// run out.
TEST_F(Https, ReplyTable) {
  struct Case {
    const char *name;
    std::vector<std::string> pieces;  // written one after another
    int want;
    std::string body;
  } cases[] = {
      {"plain", {reply("{\"code\":0,\"body\":[]}")}, 0, "{\"code\":0,\"body\":[]}"},
      {"empty body", {reply("")}, 0, ""},
      {"head and body in pieces",
       {"HTTP/1.1 200 OK\r\n", "Content-Length: 12\r\n", "\r\n{\"code\"", ":", "0}   "},
       0,
       "{\"code\":0}  "},
      {"bytes beyond the length are not part of the body", {reply("{}") + "garbage"}, 0, "{}"},
      {"header names in other letter case", {"HTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\n{}"}, 0, "{}"},
      {"not found", {reply("{\"code\":0}", "404 Not Found")}, -1, ""},
      {"server error", {reply("oops", "500 Internal Server Error")}, -1, ""},
      {"chunked", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n"}, -1, ""},
      {"no length", {"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n{}"}, -1, ""},
      {"oversized length", {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n{}"}, -1, ""},
      {"negative length", {"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n{}"}, -1, ""},
      {"length above the limit", {"HTTP/1.1 200 OK\r\nContent-Length: 4194305\r\n\r\n{}"}, -1, ""},
      {"not HTTP", {"SSH-2.0-OpenSSH\r\n\r\n"}, -1, ""},
  };
  for (const auto &c : cases) {
    seen.requests.clear();
    auto server = serve([&c](TlsSession &s, Seen &seen) {
      std::string req;
      while (s.readRequest(&req)) {
        seen.add(req);
        for (const auto &p : c.pieces) {
          s.write(p);
          std::this_thread::sleep_for(std::chrono::milliseconds(5));  // separate records
        }
      }
    });
    Handle h;
    std::string out;
    EXPECT_EQ(exec(h.h, &out), c.want) << c.name;
    if (c.want == 0) {
      EXPECT_EQ(out, c.body) << c.name;
      EXPECT_EQ(seen.count(), 1u) << c.name << ": a usable reply is taken at once";
    } else {
      EXPECT_GT(seen.count(), 1u) << c.name << ": an unusable reply sends the request again";
    }
  }
}

TEST_F(Https, ARefusalReadWholeSendsAgainOnTheSameConnection) {
  // Refused twice, then answered: three requests on one connection.
  auto server = serve([](TlsSession &s, Seen &seen) {
    std::string req;
    while (s.readRequest(&req)) {
      seen.add(req);
      s.write(seen.count() < 3 ? reply("{}", "404 Not Found") : reply("{\"code\":0}"));
    }
  });
  Handle h;
  std::string out;
  EXPECT_EQ(exec(h.h, &out), 0);
  EXPECT_EQ(out, "{\"code\":0}");
  EXPECT_EQ(seen.count(), 3u);
  EXPECT_EQ(server->connections(), 1);
}

TEST_F(Https, SentAgainWhenTheConnectionEndsBeforeTheReply) {
  // The first connection ends right after the request (a kept connection the server had
  // dropped looks the same); the second one answers.
  auto server = serve([](TlsSession &s, Seen &seen) {
    std::string req;
    if (!s.readRequest(&req)) return;
    seen.add(req);
    if (seen.count() == 1) return;
    s.write(reply("{\"code\":0}"));
    s.waitForClose();
  });
  Handle h;
  std::string out;
  EXPECT_EQ(exec(h.h, &out), 0);
  EXPECT_EQ(seen.count(), 2u);
  EXPECT_EQ(server->connections(), 2);
}

TEST_F(Https, SilentServerEndsWithinTheBudget) {
  auto server = serve([](TlsSession &s, Seen &seen) {
    std::string req;
    if (s.readRequest(&req)) seen.add(req);
    s.waitForClose();
  });
  Handle h;
  std::string out;
  // The budget leaves room for the handshake on a loaded machine (sanitizers, parallel tests):
  // the request must have arrived, once, before the silence runs the budget out.
  EXPECT_EQ(exec(h.h, &out, 1000000), -1);
  EXPECT_EQ(seen.count(), 1u);
}

TEST_F(Https, ServerThatReadsNothingEndsTheExchange) {
  // The request is larger than the socket buffers and the server never reads it: the send
  // runs out of the budget, and the half-sent stream is never written to again (the close
  // that follows sends nothing). The budgets end the send at different points of a record.
  std::string big(64 << 20, 'x');
  for (uint32_t budget : {300000u, 350000u, 420000u, 500000u, 650000u}) {
    auto server = serve([](TlsSession &s, Seen &) { s.waitForStop(); });  // one connection each
    Handle h;
    orva_conn_https_response r{};
    EXPECT_EQ(orva_conn_https_exec(h.h, "/apiv3/user", kHost, big.data(), static_cast<int>(big.size()), &r, budget),
              -1);
    EXPECT_EQ(r.data, nullptr);
  }
}

TEST_F(Https, ConnectionCloseIsHonoured) {
  auto server = answerEach(reply("{}", "200 OK", "Connection: close\r\n"));
  Handle h;
  std::string out;
  ASSERT_EQ(exec(h.h, &out), 0);
  ASSERT_EQ(exec(h.h, &out), 0);
  EXPECT_EQ(seen.count(), 2u);
  EXPECT_EQ(server->connections(), 2);
}

TEST_F(Https, NobodyListeningAndBadArguments) {
  Handle h;
  std::string out;
  EXPECT_EQ(exec(h.h, &out, 500000), -1);
  {
    // A budget below one tick (200,000 us) gives no connect at all.
    auto server = answerEach(reply("{}"));
    EXPECT_EQ(exec(h.h, &out, 199998), -1);
    EXPECT_EQ(server->connections(), 0);
  }
  orva_conn_https_response r{};
  EXPECT_EQ(orva_conn_https_exec(nullptr, "/", kHost, kBody, 5, &r, 1000000), -1);
  EXPECT_EQ(orva_conn_https_exec(h.h, "/", kHost, nullptr, 5, &r, 1000000), -1);
  EXPECT_EQ(orva_conn_https_exec(h.h, "/", kHost, kBody, 5, nullptr, 1000000), -1);
  EXPECT_EQ(orva_conn_https_exec(h.h, "/", kHost, kBody, 0, &r, 1000000), -1);
  EXPECT_EQ(orva_conn_https_exec(h.h, nullptr, kHost, kBody, 5, &r, 1000000), -1);
  EXPECT_EQ(orva_conn_https_exec(h.h, "/x\r\nEvil: 1", kHost, kBody, 5, &r, 1000000), -1);
  EXPECT_EQ(lib_orvaconn_https_create(nullptr, 8080), nullptr);
  EXPECT_EQ(lib_orvaconn_https_create(kHost, 0), nullptr);
  orva_conn_https_free(nullptr);
  lib_orvaconn_https_destroy(nullptr);
}

TEST_F(Https, HandlesInParallel) {
  auto server = answerEach(reply("{\"code\":0}"));
  // One handle, several threads: exchanges run one after another and each gets its reply.
  Handle h;
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      for (int j = 0; j < 5; ++j) {
        std::string out;
        if (exec(h.h, &out) == 0 && out == "{\"code\":0}") ++ok;
      }
    });
  for (auto &t : threads) t.join();
  EXPECT_EQ(ok.load(), 20);
}

}  // namespace

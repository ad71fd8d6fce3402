// Cloud commands on loopback against orva-sim, with the TLS connection already up, each
// against a bare TLS exchange (wolfSSL, as the library uses) of the very request the
// library sent, on one kept connection. Run under scripts/netns-run: the simulator binds
// its fixed addresses and ports in the namespace.
//  - CommandVsBareTls: one "UserInfo" round trip per iteration, the library's and the
//    anchor's, their order swapped every iteration; ratio = library time / anchor time
//    (goal: at most 1.1; the library's own goal: median under 5 ms).
//  - FourThreads: four threads each making kCalls commands through the library (one
//    exchange lock, so one exchange at a time) against four threads each on its own bare
//    TLS connection, alternated per iteration; ratio = library time / anchor time.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wolfssl/options.h>
#include <wolfssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cloud/cloud_internal.h"
#include "orva/cloud.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "orva/protocol_constants.h"
#include "simprocess.h"

namespace {

using Clock = std::chrono::steady_clock;
const char *const kHost = "127.0.0.10";
constexpr int kCalls = 50;

std::unique_ptr<orvatest::SimProcess> g_sim;
std::mutex g_seen_mu;
std::string g_seen;  // the last request body the library sent to the account server
size_t g_reply = 0;  // and the length of its reply's body

std::string capture(const std::string &request, orva::cloud::Host host) {
  if (host == orva::cloud::kUserDevice) {
    std::lock_guard<std::mutex> l(g_seen_mu);
    g_seen = request;
  }
  std::string reply = orva::cloud::https_transport(request, host);
  if (host == orva::cloud::kUserDevice) {
    std::lock_guard<std::mutex> l(g_seen_mu);
    g_reply = reply.size();
  }
  return reply;
}

bool setUp() {
  if (g_sim) return true;
  if (!std::getenv("ORVA_NETNS")) {
    std::fprintf(stderr, "run me under scripts/netns-run\n");
    return false;
  }
  g_sim = std::make_unique<orvatest::SimProcess>();
  if (!g_sim->start()) {
    std::fprintf(stderr, "orva-sim: %s\n", g_sim->error().c_str());
    return false;
  }
  g_sim->call("cloud.add_account", R"({"user":"bench@example.test","password":"bench-pw1"})");
  orva_config(ORVA_CFG_TLS_CA_FILE, orvatest::testCaFile("ca.pem").c_str());
  COrvaInitLib(kHost, "127.0.0.11");
  orva::cloud::set_transport(&capture);
  char id[48];
  return COrvaLogIn("bench@example.test", "bench-pw1", "1", "ZH_CN", "1,2,1,1", id) == 0;
}

// The same request the library sent, as the bare exchange sends it.
std::string userInfoRequest() {
  UserInf info;
  if (COrvaUserInfo("bench@example.test", &info) != 0) return std::string();
  std::lock_guard<std::mutex> l(g_seen_mu);
  return "POST " ORVA_CLOUD_USER_PATH " HTTP/1.1\r\nHost:" + std::string(kHost) +
         "\r\nContent-Type:application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(g_seen.size()) +
         "\r\nConnection: Keep-Alive\r\n\r\n" + g_seen;
}

// One kept TLS connection to the account server: write the request, read the reply
// framed by Content-Length. Nothing else.
class BareTls {
 public:
  BareTls() {
    static WOLFSSL_CTX *ctx = [] {
      wolfSSL_Init();
      WOLFSSL_CTX *c = wolfSSL_CTX_new(wolfTLS_client_method());
      wolfSSL_CTX_load_verify_locations(c, orvatest::testCaFile("ca.pem").c_str(), nullptr);
      return c;
    }();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(ORVA_CLOUD_USER_PORT);
    a.sin_addr.s_addr = inet_addr(kHost);
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) return;
    ssl_ = wolfSSL_new(ctx);
    wolfSSL_set_fd(ssl_, fd_);
    ok_ = wolfSSL_connect(ssl_) == WOLFSSL_SUCCESS;
  }
  ~BareTls() {
    if (ssl_) wolfSSL_free(ssl_);
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return ok_; }
  // The reply body's length, or -1.
  long exchange(const std::string &req) {
    if (wolfSSL_write(ssl_, req.data(), int(req.size())) != int(req.size())) return -1;
    std::string in;
    char buf[16384];
    size_t head_end = std::string::npos;
    long body = -1;
    for (;;) {
      if (head_end != std::string::npos && in.size() >= head_end + 4 + size_t(body)) return body;
      const int n = wolfSSL_read(ssl_, buf, sizeof buf);
      if (n <= 0) return -1;
      in.append(buf, size_t(n));
      if (head_end == std::string::npos && (head_end = in.find("\r\n\r\n")) != std::string::npos) {
        const size_t cl = in.find("Content-Length:");
        if (cl == std::string::npos || cl > head_end) return -1;
        body = std::strtol(in.c_str() + cl + 15, nullptr, 10);
      }
    }
  }

 private:
  int fd_ = -1;
  WOLFSSL *ssl_ = nullptr;
  bool ok_ = false;
};

double seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void BM_CommandVsBareTls(benchmark::State &state) {
  if (!setUp()) {
    state.SkipWithError("no simulated cloud");
    return;
  }
  const std::string req = userInfoRequest();  // the library's connection is up from here on
  BareTls bare;
  // The anchor must get the same answer, not a refusal of a replayed request.
  if (req.empty() || !bare.ok() || size_t(bare.exchange(req)) != g_reply) {
    state.SkipWithError("the bare exchange did not get the library's answer");
    return;
  }
  std::vector<double> lib_ms, bare_ms;
  double tl = 0, tb = 0;
  bool lib_first = true;
  UserInf info;
  for (auto _ : state) {
    double dl = 0, db = 0;
    for (int k = 0; k < 2; ++k) {
      const auto t0 = Clock::now();
      if ((k == 0) == lib_first) {
        if (COrvaUserInfo("bench@example.test", &info) != 0) state.SkipWithError("UserInfo failed");
        dl = seconds(t0);
      } else {
        if (bare.exchange(req) <= 0) state.SkipWithError("bare exchange failed");
        db = seconds(t0);
      }
    }
    lib_first = !lib_first;
    tl += dl;
    tb += db;
    lib_ms.push_back(dl * 1000);
    bare_ms.push_back(db * 1000);
    state.SetIterationTime(dl);
  }
  std::sort(lib_ms.begin(), lib_ms.end());
  std::sort(bare_ms.begin(), bare_ms.end());
  state.counters["median_ms"] = lib_ms[lib_ms.size() / 2];
  state.counters["bare_median_ms"] = bare_ms[bare_ms.size() / 2];
  state.counters["ratio"] = tl / tb;
}
BENCHMARK(BM_CommandVsBareTls)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);

void BM_FourThreads(benchmark::State &state) {
  if (!setUp()) {
    state.SkipWithError("no simulated cloud");
    return;
  }
  const std::string req = userInfoRequest();
  std::vector<std::unique_ptr<BareTls>> bare;
  for (int i = 0; i < 4; ++i) {
    bare.emplace_back(new BareTls);
    if (req.empty() || !bare.back()->ok()) {
      state.SkipWithError("no exchange");
      return;
    }
  }
  auto run = [&](bool library) {
    const auto t0 = Clock::now();
    std::vector<std::thread> ts;
    for (int i = 0; i < 4; ++i)
      ts.emplace_back([&, i] {
        UserInf info;
        for (int c = 0; c < kCalls; ++c) {
          if (library)
            COrvaUserInfo("bench@example.test", &info);
          else
            bare[size_t(i)]->exchange(req);
        }
      });
    for (auto &t : ts) t.join();
    return seconds(t0);
  };
  double tl = 0, tb = 0;
  bool lib_first = true;
  for (auto _ : state) {
    double dl, db;
    if (lib_first) {
      dl = run(true);
      db = run(false);
    } else {
      db = run(false);
      dl = run(true);
    }
    lib_first = !lib_first;
    tl += dl;
    tb += db;
    state.SetIterationTime(dl);
  }
  const double calls = 4.0 * kCalls * double(state.iterations());
  state.counters["calls_per_s"] = calls / tl;
  state.counters["bare_calls_per_s"] = calls / tb;
  state.counters["ratio"] = tl / tb;
}
BENCHMARK(BM_FourThreads)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

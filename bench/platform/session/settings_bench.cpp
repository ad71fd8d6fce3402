// A settings page's exchange: one set and one get (SetFlip, then GetFlip) over a session to
// an in-process device on 127.0.0.1, against the anchor of the bare loopback hand-off (one
// message to a peer thread and its answer, the same TCP path with nothing on top) measured
// in the same run. The ratio is what the session layer (queues, writer and reader threads,
// RPC framing, body ciphering and the waiting caller) costs per exchange.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "orva/config.h"
#include "orva/video.h"
#include "session/devmsg.h"
#include "session/session.h"
#include "testpeer.h"

using namespace orva::session;
using sessiontest::TestPeer;

namespace {

double g_anchor_us = 0;  // median of the bare hand-off

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

bool readAll(int fd, uint8_t *buf, size_t n) {
  for (size_t got = 0; got < n;) {
    const ssize_t r = ::read(fd, buf + got, n - got);
    if (r <= 0) return false;
    got += size_t(r);
  }
  return true;
}

void BM_LoopbackHandOff(benchmark::State &st) {
  int lst = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t alen = sizeof a;
  ::bind(lst, reinterpret_cast<sockaddr *>(&a), sizeof a);
  ::listen(lst, 1);
  ::getsockname(lst, reinterpret_cast<sockaddr *>(&a), &alen);
  int client = ::socket(AF_INET, SOCK_STREAM, 0);
  ::connect(client, reinterpret_cast<sockaddr *>(&a), sizeof a);
  int server = ::accept(lst, nullptr, nullptr);
  ::close(lst);
  int one = 1;
  ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // A message the size of a small command and its answer.
  constexpr size_t kMsg = 64;
  std::thread peer([server] {
    uint8_t buf[kMsg];
    while (readAll(server, buf, kMsg))
      if (::write(server, buf, kMsg) != ssize_t(kMsg)) break;
  });
  std::vector<double> us;
  uint8_t buf[kMsg] = {1};
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    if (::write(client, buf, kMsg) != ssize_t(kMsg) || !readAll(client, buf, kMsg)) {
      st.SkipWithError("loopback failed");
      break;
    }
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  ::shutdown(client, SHUT_RDWR);
  peer.join();
  ::close(client);
  ::close(server);
  g_anchor_us = median(us);
  st.counters["median_us"] = g_anchor_us;
}
BENCHMARK(BM_LoopbackHandOff)->Unit(benchmark::kMicrosecond)->Iterations(4000);

void BM_SettingsGetSetPair(benchmark::State &st) {
  orva_config("session.hb_interval_ms", "3600000");
  TestPeer peer("bench-security-key", true);
  std::atomic<uint32_t> flip{0};
  peer.on_command = [&](const sessiontest::Request &r) {
    sessiontest::Reply reply;
    if (r.method == "SetFlip") {
      orva_dev_SetFlipRequest q;
      Body b{};
      b.len = r.body.size();
      std::copy(r.body.begin(), r.body.end(), b.buf);
      if (SetFlip_RpcRequest_decode(&q, b)) flip = q.flip;
    } else if (r.method == "GetFlip") {
      Body b{};
      GetFlip_RpcResponse_encode(&b, flip);
      reply.body.assign(b.buf, b.buf + b.len);
      reply.encrypt = 1;  // as the session's own flag asks
    }
    return reply;
  };
  orvavideo_callback cb{};
  orvavideo *v = session_create("bench", nullptr, "BENCH-2", "admin", "secret", &cb, 3000000, 64);
  {
    std::lock_guard<std::mutex> l(v->life_mu);  // as a start does
    session_start(v, peer.link(), "bench");
  }
  peer.start();
  std::vector<double> us;
  uint32_t value = 0;
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    value = (value + 1) % 4;
    uint32_t got = 99;
    if (OrvaSetFlip(v, 0, value) != 0 || OrvaGetFlip(v, 0, &got) != 0 || got != value) {
      st.SkipWithError("settings exchange failed");
      break;
    }
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  OrvaClean(v);
  const double m = median(us);
  st.counters["median_us"] = m;
  std::sort(us.begin(), us.end());
  if (!us.empty()) st.counters["p99_us"] = us[us.size() * 99 / 100];
  // The pair is two exchanges; the anchor one hand-off and its answer.
  if (g_anchor_us > 0) st.counters["x_handoff_per_exchange"] = m / 2 / g_anchor_us;
}
BENCHMARK(BM_SettingsGetSetPair)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace

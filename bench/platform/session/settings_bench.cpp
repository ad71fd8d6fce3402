// A settings page's exchange: one set and one get (SetFlip, then GetFlip) over a session to
// an in-process device on 127.0.0.1, against the anchor of the bare loopback hand-off (one
// message to a peer thread and its answer, the same TCP path with nothing on top) measured
// in the same run, one of each per iteration. ratio = the pair's median / 2 over the
// hand-off's median: what the session layer (queues, writer and reader threads, RPC framing,
// body ciphering and the waiting caller) costs per exchange.
#include <benchmark/benchmark.h>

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
#include "handoff.h"
#include "testpeer.h"

using namespace orva::session;
using sessiontest::TestPeer;

namespace {

using sessionbench::Handoff;
using sessionbench::median;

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
  Handoff handoff;
  std::vector<double> us, anchor;
  uint32_t value = 0;
  for (auto _ : st) {
    anchor.push_back(handoff.once());
    const auto t0 = std::chrono::steady_clock::now();
    value = (value + 1) % 4;
    uint32_t got = 99;
    if (OrvaSetFlip(v, 0, value) != 0 || OrvaGetFlip(v, 0, &got) != 0 || got != value || anchor.back() < 0) {
      st.SkipWithError("settings exchange failed");
      break;
    }
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  OrvaClean(v);
  const double m = median(us), a = median(anchor);
  st.counters["median_us"] = m;
  st.counters["handoff_median_us"] = a;
  std::sort(us.begin(), us.end());
  if (!us.empty()) st.counters["p99_us"] = us[us.size() * 99 / 100];
  // The pair is two exchanges; the anchor one hand-off and its answer.
  if (a > 0) st.counters["ratio"] = m / 2 / a;
}
BENCHMARK(BM_SettingsGetSetPair)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace

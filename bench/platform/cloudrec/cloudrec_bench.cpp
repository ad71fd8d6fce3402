// The cloud recording reader on loopback against orva-sim's object store.
//  - Anchor: the same objects fetched with the bare TLS connection (signed request, whole
//    body read, nothing parsed): what the network and TLS cost alone.
//  - Throughput: Init, Play, every record read (deciphered) until the end, Uninit; the
//    counter vs_anchor is its time over the anchor's (two more thread hops and a copy per
//    chunk; goal: under 3 on a busy machine).
//  - Stop latency: OrvaCloudUninit while the store stalls mid-object, and while parsed
//    records wait unread in full queues; vs_anchor is the stop time over the anchor's time
//    for one object (goal: under 1, i.e. a stop costs less than fetching one object).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cloud/tls_conn.h"
#include "cloudrec/signing.h"
#include "orva/cloudrec.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "simprocess.h"

namespace {

using Clock = std::chrono::steady_clock;

const char *const kStore = "127.0.0.20";
std::unique_ptr<orvatest::SimProcess> g_sim;
std::vector<std::string> g_names;
int64_t g_bytes = 0;
double g_anchor_s = 0;  // seconds for the whole recording over bare TLS

bool setUp() {
  if (g_sim) return !g_names.empty();
  if (!std::getenv("ORVA_NETNS")) {
    std::fprintf(stderr, "run me under scripts/netns-run\n");
    return false;
  }
  g_sim = std::make_unique<orvatest::SimProcess>(std::vector<std::string>{"--no-cloud", "--objstore"});
  if (!g_sim->start()) {
    std::fprintf(stderr, "orva-sim: %s\n", g_sim->error().c_str());
    return false;
  }
  orva_config(ORVA_CFG_TLS_CA_FILE, orvatest::testCaFile("ca.pem").c_str());
  // As in the program, where the signed-in account keeps the TLS context up, the context
  // (CA bundle loaded) exists before a playback starts.
  orva_cloud_conn_init();
  auto r = g_sim->call("objstore.add_recording",
                       R"({"bucket":"bench","key_id":"AKIDBENCH","secret":"bench-secret","site":3,"prefix":"b_",)"
                       R"("objects":4,"frames":400,"width":640,"height":360,"kbps":6000,"gop":50,"enc":"mixed"})",
                       120000);
  if (!r.ok) {
    std::fprintf(stderr, "add_recording: %s\n", r.raw.c_str());
    return false;
  }
  for (size_t i = 0; i < r["names"].size(); ++i) g_names.push_back(r["names"].at(i).str());
  for (size_t i = 0; i < r["sizes"].size(); ++i) g_bytes += r["sizes"].at(i).integer();
  return true;
}

int64_t fetchObject(orva_cloud_conn *c, const std::string &name) {
  cloudrec::RequestInput in;
  in.site = 3;
  in.key_id = "AKIDBENCH";
  in.secret = "bench-secret";
  in.bucket = "bench";
  in.host = kStore;
  in.object = name;
  in.now = time(nullptr);
  cloudrec::RequestError err;
  std::string why;
  const std::string req = cloudrec::build_request(in, &err, &why);
  if (orva_cloud_conn_connect(c, kStore, req.c_str(), 443) != 0) return -1;
  static char buf[16384];
  int64_t got = 0;
  for (;;) {
    int n = orva_cloud_conn_recv(c, buf, sizeof buf);
    if (n <= 0) break;
    got += n;
  }
  return got;
}

void BM_Anchor_BareTlsFetch(benchmark::State &state) {
  if (!setUp()) {
    state.SkipWithError("no simulated object store");
    return;
  }
  orva_cloud_conn *c = orva_cloud_conn_create();
  double total = 0;
  int64_t n = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (const auto &name : g_names)
      if (fetchObject(c, name) <= 0) state.SkipWithError("fetch failed");
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(s);
    total += s;
    ++n;
  }
  g_anchor_s = total / double(n ? n : 1);
  state.SetBytesProcessed(int64_t(state.iterations()) * g_bytes);
  orva_cloud_conn_destory(c);
}
BENCHMARK(BM_Anchor_BareTlsFetch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

struct Done {
  std::atomic<bool> ended{false};
  static void fn(void *u) { static_cast<Done *>(u)->ended.store(true); }
};

void BM_ReaderThroughput(benchmark::State &state) {
  if (!setUp()) {
    state.SkipWithError("no simulated object store");
    return;
  }
  double total = 0;
  int64_t records = 0;
  for (auto _ : state) {
    Done done;
    orva_cloud_error_cb fn = &Done::fn;
    auto t0 = Clock::now();
    orva_cloud_reader *h = OrvaCloudInit(3, "AKIDBENCH", "bench-secret", &fn, &done);
    OrvaCloudPlay(h, 0, "bench", kStore, g_names[0].c_str());
    for (;;) {
      bool any = false;
      while (orva_cloud_av_data *d = OrvaCloudReadVideo(h)) {
        OrvaCloudDestroyAVData(d);
        ++records;
        any = true;
      }
      while (orva_cloud_av_data *d = OrvaCloudReadAudio(h)) {
        OrvaCloudDestroyAVData(d);
        ++records;
        any = true;
      }
      if (!any && done.ended.load()) {
        bool more = false;
        while (orva_cloud_av_data *d = OrvaCloudReadVideo(h)) {
          OrvaCloudDestroyAVData(d);
          ++records;
          more = true;
        }
        if (!more) break;
      }
      if (!any) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (OrvaCloudEndReason(h) != ORVA_CLOUD_END) state.SkipWithError("the playback did not end normally");
    OrvaCloudUninit(h);
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(s);
    total += s;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * g_bytes);
  state.counters["records/s"] = benchmark::Counter(double(records), benchmark::Counter::kIsRate);
  if (g_anchor_s > 0) state.counters["vs_anchor"] = (total / double(state.iterations())) / g_anchor_s;
}
BENCHMARK(BM_ReaderThroughput)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// arg 0: the store stalls inside the second object; arg 1: records wait unread.
void BM_StopLatency(benchmark::State &state) {
  if (!setUp()) {
    state.SkipWithError("no simulated object store");
    return;
  }
  const bool stall = state.range(0) == 0;
  double total = 0;
  for (auto _ : state) {
    g_sim->call("objstore.requests", R"({"clear":true})");
    if (stall) g_sim->call("objstore.fault", R"({"mode":"stall","after":100000,"object":"00000002"})");
    Done done;
    orva_cloud_error_cb fn = &Done::fn;
    orva_cloud_reader *h = OrvaCloudInit(3, "AKIDBENCH", "bench-secret", &fn, &done);
    OrvaCloudPlay(h, 0, "bench", kStore, g_names[0].c_str());
    // Stalled: the second request was answered in part. Unread: the whole recording was
    // asked for (the queues are full long before).
    for (int i = 0; i < 4000 && g_sim->call("objstore.requests")["requests"].size() < 2; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto t0 = Clock::now();
    OrvaCloudUninit(h);
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(s);
    total += s;
    g_sim->call("objstore.clear_faults");
  }
  if (g_anchor_s > 0 && !g_names.empty())
    state.counters["vs_anchor"] = (total / double(state.iterations())) / (g_anchor_s / double(g_names.size()));
}
BENCHMARK(BM_StopLatency)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

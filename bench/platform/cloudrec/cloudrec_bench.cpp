// The cloud recording reader on loopback against orva-sim's object store, each figure a
// ratio against an anchor that does the same network work, run in turn with the measured
// code in every repetition (the order alternates), so the machine's load weighs on both.
//  - Anchor: the same objects fetched with the bare TLS connection on the caller's thread:
//    the same signed requests, and exactly the bytes the reader takes (each answer's head
//    and its body less the 2048-byte trailer; the request after the last object, answered
//    404, included). Nothing is parsed, queued or copied.
//  - Throughput: Init, Play, every record read (deciphered) until the end, Uninit. Counters:
//    wall and cpu (the process's CPU time, every thread) over the anchor's, as the median of
//    the repetitions with their lowest and highest (goals: wall at most 1.3, cpu at most 2).
//  - Stop latency: OrvaCloudUninit while the store stalls mid-object, and while parsed
//    records wait unread in full queues; the ratio is the stop time over the anchor's time
//    for one object, fetched in the same repetition (goal: under 1, i.e. a stop costs less
//    than fetching one object).
// Prints one line per figure: "ratio <name> median [low, high] over N repetitions".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cloud/tls_conn.h"
#include "cloudrec/signing.h"
#include "orva/cloudrec.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "orva/protocol_constants.h"
#include "simprocess.h"

namespace {

using Clock = std::chrono::steady_clock;

const char *const kStore = "127.0.0.20";
const char *const kKeyId = "AKIDBENCH";
const char *const kSecret = "bench-secret";
std::unique_ptr<orvatest::SimProcess> g_sim;
std::vector<std::string> g_names;  // the recording's objects, then the one after (404)
int64_t g_bytes = 0;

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
  std::string next;
  if (g_names.empty() || !cloudrec::next_object_name(g_names.back(), &next)) return false;
  g_names.push_back(next);
  return true;
}

struct Cost {
  double wall = 0, cpu = 0;  // seconds
};

double cpuNow() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

template <class F>
Cost measure(F &&f) {
  const double c0 = cpuNow();
  const auto t0 = Clock::now();
  f();
  Cost c;
  c.wall = std::chrono::duration<double>(Clock::now() - t0).count();
  c.cpu = cpuNow() - c0;
  return c;
}

// One object as the reader takes it: the request, the head, the body less its trailer.
// The body bytes taken, 0 for an error status (the end), -1 on failure.
int64_t fetchObject(orva_cloud_conn *c, const std::string &name, std::vector<char> &buf) {
  cloudrec::RequestInput in;
  in.site = ORVA_CLOUD_SITE_AWS;
  in.key_id = kKeyId;
  in.secret = kSecret;
  in.bucket = "bench";
  in.host = kStore;
  in.object = name;
  in.now = time(nullptr);
  cloudrec::RequestError err;
  const std::string req = cloudrec::build_request(in, &err);
  if (orva_cloud_conn_connect(c, kStore, req.c_str(), ORVA_CLOUDREC_PORT) != 0) return -1;
  const int cap = int(buf.size());
  int have = 0;
  cloudrec::AnswerHead head;
  for (;;) {
    const int n = orva_cloud_conn_recv(c, buf.data() + have, cap - have);
    if (n <= 0) return -1;
    have += n;
    const auto h = cloudrec::parse_answer_head(buf.data(), size_t(have), size_t(cap), &head);
    if (h == cloudrec::HeadResult::Ok) break;
    if (h != cloudrec::HeadResult::Incomplete) return -1;
  }
  if (head.status < 200 || head.status > 299) return 0;
  const int64_t want = head.content_length - ORVA_CLOUDREC_TRAILER;
  int64_t got = std::min<int64_t>(have - int64_t(head.head_len), want);
  while (got < want) {
    const int n = orva_cloud_conn_recv(c, buf.data(), int(std::min<int64_t>(cap, want - got)));
    if (n <= 0) return -1;
    got += n;
  }
  return got;
}

// The whole recording over bare TLS, with its own connection object as a playback has.
bool anchorFetch(const std::vector<std::string> &names) {
  orva_cloud_conn *c = orva_cloud_conn_create();
  std::vector<char> buf(16384);
  bool ok = true;
  for (size_t i = 0; i < names.size() && ok; ++i) {
    const int64_t got = fetchObject(c, names[i], buf);
    ok = i + 1 < names.size() ? got > 0 : got == 0;
  }
  orva_cloud_conn_destory(c);
  return ok;
}

struct Done {
  std::mutex mu;
  std::condition_variable cv;
  bool ended = false;
  static void fn(void *u) {
    auto *d = static_cast<Done *>(u);
    std::lock_guard<std::mutex> lock(d->mu);
    d->ended = true;
    d->cv.notify_all();
  }
};

// Takes every queued record; the count.
int64_t drainQueued(orva_cloud_reader *h) {
  int64_t n = 0;
  for (bool any = true; any;) {
    any = false;
    while (orva_cloud_av_data *d = OrvaCloudReadVideo(h)) {
      OrvaCloudDestroyAVData(d);
      ++n;
      any = true;
    }
    while (orva_cloud_av_data *d = OrvaCloudReadAudio(h)) {
      OrvaCloudDestroyAVData(d);
      ++n;
      any = true;
    }
  }
  return n;
}

// One playback of the whole recording; the records read, -1 when it did not end normally.
int64_t readerPlay() {
  Done done;
  orva_cloud_error_cb fn = &Done::fn;
  orva_cloud_reader *h = OrvaCloudInit(ORVA_CLOUD_SITE_AWS, kKeyId, kSecret, &fn, &done);
  if (!h) return -1;
  if (OrvaCloudPlay(h, 0, "bench", kStore, g_names[0].c_str()) != 0) {
    OrvaCloudUninit(h);
    return -1;
  }
  int64_t records = 0;
  // Waits for records as the program's pumps can, rather than polling.
  while (OrvaCloudWait(h, ORVA_CLOUD_WAIT_VIDEO | ORVA_CLOUD_WAIT_AUDIO, 1000) >= 0) records += drainQueued(h);
  const bool normal = OrvaCloudEndReason(h) == ORVA_CLOUD_END;
  OrvaCloudUninit(h);
  return normal ? records : -1;
}

// Median, lowest and highest of the ratios; also printed.
void report(benchmark::State &state, const char *bench, const char *name, std::vector<double> r) {
  if (r.empty()) return;
  std::sort(r.begin(), r.end());
  const double median = r.size() % 2 ? r[r.size() / 2] : (r[r.size() / 2 - 1] + r[r.size() / 2]) / 2;
  state.counters[name] = median;
  state.counters[std::string(name) + "_lo"] = r.front();
  state.counters[std::string(name) + "_hi"] = r.back();
  std::printf("ratio %s %s %.3f [%.3f, %.3f] over %zu repetitions\n", bench, name, median, r.front(), r.back(),
              r.size());
}

void BM_ReaderVsBareFetch(benchmark::State &state) {
  if (!setUp()) {
    state.SkipWithError("no simulated object store");
    return;
  }
  // One of each first, unmeasured: both paths start warm.
  anchorFetch(g_names);
  readerPlay();
  std::vector<double> wall, cpu;
  Cost anchorSum, readerSum;
  int64_t records = 0;
  int rep = 0;
  for (auto _ : state) {
    Cost a, m;
    bool ok = true;
    int64_t n = 0;
    auto anchor = [&] { a = measure([&] { ok = anchorFetch(g_names) && ok; }); };
    auto reader = [&] { m = measure([&] { n = readerPlay(); }); };
    if (rep++ % 2) {
      reader();
      anchor();
    } else {
      anchor();
      reader();
    }
    if (!ok || n < 0) {
      state.SkipWithError("a fetch or a playback failed");
      break;
    }
    records += n;
    state.SetIterationTime(m.wall);
    wall.push_back(m.wall / a.wall);
    cpu.push_back(m.cpu / a.cpu);
    anchorSum.wall += a.wall;
    anchorSum.cpu += a.cpu;
    readerSum.wall += m.wall;
    readerSum.cpu += m.cpu;
  }
  const double reps = double(wall.empty() ? 1 : wall.size());
  state.SetBytesProcessed(int64_t(state.iterations()) * g_bytes);
  state.counters["records"] = double(records) / reps;
  state.counters["anchor_ms"] = 1e3 * anchorSum.wall / reps;
  state.counters["anchor_cpu_ms"] = 1e3 * anchorSum.cpu / reps;
  state.counters["reader_ms"] = 1e3 * readerSum.wall / reps;
  state.counters["reader_cpu_ms"] = 1e3 * readerSum.cpu / reps;
  report(state, "ReaderVsBareFetch", "wall", wall);
  report(state, "ReaderVsBareFetch", "cpu", cpu);
}
BENCHMARK(BM_ReaderVsBareFetch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// arg 0: the store stalls inside the second object; arg 1: records wait unread.
void BM_StopLatency(benchmark::State &state) {
  if (!setUp()) {
    state.SkipWithError("no simulated object store");
    return;
  }
  const bool stall = state.range(0) == 0;
  std::vector<double> ratio;
  for (auto _ : state) {
    // The anchor: one object over bare TLS.
    orva_cloud_conn *c = orva_cloud_conn_create();
    std::vector<char> buf(16384);
    const Cost a = measure([&] { fetchObject(c, g_names[0], buf); });
    orva_cloud_conn_destory(c);
    g_sim->call("objstore.requests", R"({"clear":true})");
    if (stall) g_sim->call("objstore.fault", R"({"mode":"stall","after":100000,"object":"00000002"})");
    Done done;
    orva_cloud_error_cb fn = &Done::fn;
    orva_cloud_reader *h = OrvaCloudInit(ORVA_CLOUD_SITE_AWS, kKeyId, kSecret, &fn, &done);
    OrvaCloudPlay(h, 0, "bench", kStore, g_names[0].c_str());
    // Stalled: the second request was answered in part. Unread: the whole recording was
    // asked for (the queues are full long before).
    for (int i = 0; i < 4000 && g_sim->call("objstore.requests")["requests"].size() < 2; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const Cost s = measure([&] { OrvaCloudUninit(h); });
    state.SetIterationTime(s.wall);
    ratio.push_back(s.wall / a.wall);
    g_sim->call("objstore.clear_faults");
  }
  report(state, stall ? "StopWhileStalled" : "StopWithUnreadRecords", "vs_anchor", ratio);
}
BENCHMARK(BM_StopLatency)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

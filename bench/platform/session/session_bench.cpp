// Device-session figures: the round trip of one command, the frame rate from a device to
// the client's video queue for a 1080p stream, and the resident memory of an idle session.
// Every session runs over a TCP connection on 127.0.0.1 to an in-process device.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "orva/config.h"
#include "orva/video.h"
#include "session/avpacket.h"
#include "session/session.h"
#include "testpeer.h"

using namespace orva::session;
using sessiontest::TestPeer;

namespace {

struct Rig {
  explicit Rig(bool start_peer = true) : peer("bench-security-key", true) {
    orva_config("session.hb_interval_ms", "3600000");
    orvavideo_callback cb{};
    v = session_create("bench", nullptr, "BENCH-1", "admin", "secret", &cb, 3000000, 64);
    {
      std::lock_guard<std::mutex> l(v->life_mu);  // as a start does
      session_start(v, peer.link(), "bench");
    }
    if (start_peer) peer.start();
  }
  ~Rig() { OrvaClean(v); }
  TestPeer peer;
  orvavideo *v;
};

void BM_CommandRoundTrip(benchmark::State &st) {
  Rig rig;
  std::vector<double> us;
  for (auto _ : st) {
    auto t0 = std::chrono::steady_clock::now();
    if (OrvaStopVideo(rig.v, 0) != 0) {
      st.SkipWithError("command failed");
      break;
    }
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  st.counters["median_us"] = us[us.size() / 2];
  st.counters["p99_us"] = us[us.size() * 99 / 100];
}
BENCHMARK(BM_CommandRoundTrip)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// One GOP of a 25 fps 1080p stream at about 4 Mbit/s: a 200 KB key frame and 24 P frames of
// 12 KB, in packets of at most 64000 payload bytes, as a camera sends them.
std::vector<uint8_t> gopBytes(int *frames) {
  std::vector<uint8_t> out;
  auto frame = [&](size_t size, bool key) {
    const size_t frag = 64000;
    const uint16_t count = size > frag ? uint16_t((size + frag - 1) / frag) : 0;
    for (size_t off = 0, i = 1; off < size; off += frag, ++i) {
      const size_t n = std::min(frag, size - off);
      AvHeader h;
      h.kind = kKindVideo;
      h.total_len = uint32_t(kAvHeaderSize + n);
      h.codec_id = 1;
      h.channel = 1;
      h.keyframe = key;
      h.frag_count = count;
      h.frag_index = count ? uint16_t(i) : 0;
      size_t at = out.size();
      out.resize(at + h.total_len, 0x5a);
      av_header_put(out.data() + at, h);
      if (!count) break;
    }
  };
  frame(200000, true);
  for (int i = 0; i < 24; ++i) frame(12000, false);
  *frames = 25;
  return out;
}

void BM_FrameThroughput1080p(benchmark::State &st) {
  // Device, session threads and consumer share one core.
  cpu_set_t one, before;
  sched_getaffinity(0, sizeof before, &before);
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  sched_setaffinity(0, sizeof one, &one);
  {
    Rig rig;
    int per_gop = 0;
    const std::vector<uint8_t> gop = gopBytes(&per_gop);
    std::atomic<bool> stop{false};
    std::thread camera([&] {
      while (!stop) rig.peer.sendRaw(gop);
    });
    int64_t frames = 0;
    const int batch = 250;  // ten seconds of video
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : st) {
      for (int got = 0; got < batch;) {
        if (orva_av_data *f = OrvaReadVideo_v2(rig.v)) {
          OrvaDestroyAVData_v2(f);
          ++got;
        } else {
          std::this_thread::yield();
        }
      }
      frames += batch;
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    st.counters["frames_per_s"] = double(frames) / secs;
    st.counters["x_realtime"] = double(frames) / secs / 25.0;
    st.counters["dropped_queue_full"] = double(rig.v->assembler.stats().queue_full.load());
    stop = true;
    OrvaClean(rig.v);  // unblocks the camera's writes
    rig.v = nullptr;
    camera.join();
  }
  sched_setaffinity(0, sizeof before, &before);
}
BENCHMARK(BM_FrameThroughput1080p)->Unit(benchmark::kMillisecond)->Iterations(20);

long rssKb() {
  long pages = 0, resident = 0;
  FILE *f = std::fopen("/proc/self/statm", "r");
  if (f) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void BM_IdleSessionMemory(benchmark::State &st) {
  const int n = 100;
  for (auto _ : st) {
    const long before = rssKb();
    std::vector<std::unique_ptr<Rig>> rigs;
    for (int i = 0; i < n; ++i) rigs.emplace_back(new Rig(false));
    const long after = rssKb();
    st.counters["rss_kb_per_session"] = double(after - before) / n;
    st.PauseTiming();
    rigs.clear();
    st.ResumeTiming();
  }
}
BENCHMARK(BM_IdleSessionMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// Device-session figures, each against an anchor in the same run (ratio = ours / anchor):
// the round trip of one command (a bare loopback hand-off), the frame rate from a device to
// the client's video queue for a 1080p stream (a bare reader joining fragments), and the
// resident memory of an idle session (a TCP connection and four sleeping threads).
// Every session runs over a TCP connection on 127.0.0.1 to an in-process device.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "orva/config.h"
#include "orva/video.h"
#include "runtime/sockets.h"
#include "session/avpacket.h"
#include "session/session.h"
#include "handoff.h"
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

// A command and its answer against the bare loopback hand-off, one of each per iteration;
// ratio = the medians' quotient (the writer thread's hop and the waiting caller).
void BM_CommandRoundTrip(benchmark::State &st) {
  Rig rig;
  sessionbench::Handoff handoff;
  std::vector<double> us, anchor;
  for (auto _ : st) {
    anchor.push_back(handoff.once());
    auto t0 = std::chrono::steady_clock::now();
    if (OrvaStopVideo(rig.v, 0) != 0 || anchor.back() < 0) {
      st.SkipWithError("command failed");
      break;
    }
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  if (us.empty()) return;
  const double a = sessionbench::median(anchor);
  std::sort(us.begin(), us.end());
  st.counters["median_us"] = us[us.size() / 2];
  st.counters["p99_us"] = us[us.size() * 99 / 100];
  st.counters["handoff_median_us"] = a;
  if (a > 0) st.counters["ratio"] = us[us.size() / 2] / a;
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

// The anchor's receiver: reads the stream packet by packet (length word, then the rest),
// and joins each video frame's fragment payloads into one buffer, as a bare client would.
int64_t bareReceive(int fd, int frames_wanted) {
  std::vector<uint8_t> pkt(kRecvBufSize), frame;
  int frames = 0;
  while (frames < frames_wanted) {
    if (!sessionbench::readAll(fd, pkt.data(), 4)) return -1;
    const uint32_t len = orva_lenword_len(orva_lenword_get(pkt.data()));
    if (len < kAvHeaderSize || len > kRecvBufSize || !sessionbench::readAll(fd, pkt.data() + 4, len - 4)) return -1;
    AvHeader h;
    if (!av_header_parse(pkt.data(), len, &h)) return -1;
    if (h.frag_count == 0 || h.frag_index <= 1) frame.clear();
    frame.insert(frame.end(), pkt.begin() + kAvHeaderSize, pkt.begin() + len);
    if (h.frag_count == 0 || h.frag_index == h.frag_count) {
      benchmark::DoNotOptimize(frame.data());
      ++frames;
    }
  }
  return frames;
}

// Ten seconds of the stream per iteration through the session (device thread, session
// threads and the consumer) and through the bare receiver above on a plain TCP
// connection, alternately, all on one core; ratio = session time / bare time.
void BM_FrameThroughput1080p(benchmark::State &st) {
  cpu_set_t one, before;
  sched_getaffinity(0, sizeof before, &before);
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  sched_setaffinity(0, sizeof one, &one);
  {
    Rig rig;
    int bare_rx = -1, bare_tx = -1;
    sessionbench::tcpPair(&bare_rx, &bare_tx);
    int per_gop = 0;
    const std::vector<uint8_t> gop = gopBytes(&per_gop);
    const int gops = 10;
    const int batch = gops * per_gop;  // ten seconds of video
    int64_t frames = 0;
    double ts = 0, tb = 0;
    bool session_first = true;
    for (auto _ : st) {
      double d[2] = {0, 0};
      for (int k = 0; k < 2; ++k) {
        const bool session = (k == 0) == session_first;
        const auto t0 = std::chrono::steady_clock::now();
        if (session) {
          // The camera sends on until the consumer has its frames: a full queue drops frames
          // until the next key frame, as it would with a real camera.
          std::atomic<bool> enough{false};
          std::thread camera([&] {
            while (!enough) rig.peer.sendRaw(gop);
          });
          for (int got = 0; got < batch;) {
            if (orva_av_data *f = OrvaReadVideo_v2(rig.v)) {
              OrvaDestroyAVData_v2(f);
              ++got;
            } else {
              std::this_thread::yield();
            }
          }
          enough = true;
          camera.join();
        } else {
          std::thread camera([&] {
            for (int g = 0; g < gops; ++g) sessionbench::writeAll(bare_tx, gop.data(), gop.size());
          });
          if (bareReceive(bare_rx, batch) != batch) st.SkipWithError("bare stream failed");
          camera.join();
        }
        d[session ? 0 : 1] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      }
      session_first = !session_first;
      ts += d[0];
      tb += d[1];
      frames += batch;
    }
    st.counters["frames_per_s"] = double(frames) / ts;
    st.counters["x_realtime"] = double(frames) / ts / 25.0;
    st.counters["bare_frames_per_s"] = double(frames) / tb;
    st.counters["ratio"] = ts / tb;
    st.counters["dropped_queue_full"] = double(rig.v->assembler.stats().queue_full.load());
    ::close(bare_rx);
    ::close(bare_tx);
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

// The least a session of this layout holds, for the anchor: a TCP connection and four
// threads asleep on a condition variable.
struct Bare {
  Bare() {
    sessionbench::tcpPair(&fd[0], &fd[1]);
    for (auto &t : threads)
      t = std::thread([this] {
        std::unique_lock<std::mutex> l(mu);
        cv.wait(l, [this] { return stop; });
      });
  }
  ~Bare() {
    {
      std::lock_guard<std::mutex> l(mu);
      stop = true;
    }
    cv.notify_all();
    for (auto &t : threads) t.join();
    ::close(fd[0]);
    ::close(fd[1]);
  }
  int fd[2];
  std::thread threads[4];
  std::mutex mu;
  std::condition_variable cv;
  bool stop = false;
};

// Resident memory of 100 idle sessions against 100 of the bare layout above, the order
// swapped each iteration (freed stacks and heap are reused by whichever comes next);
// ratio = the session's kB over the bare one's.
void BM_IdleSessionMemory(benchmark::State &st) {
  const int n = 100;
  double session_kb = 0, bare_kb = 0;
  bool session_first = true;
  for (auto _ : st) {
    for (int k = 0; k < 2; ++k) {
      const long before = rssKb();
      if ((k == 0) == session_first) {
        std::vector<std::unique_ptr<Rig>> rigs;
        for (int i = 0; i < n; ++i) rigs.emplace_back(new Rig(false));
        session_kb += double(rssKb() - before) / n;
      } else {
        std::vector<std::unique_ptr<Bare>> bare;
        for (int i = 0; i < n; ++i) bare.emplace_back(new Bare);
        bare_kb += double(rssKb() - before) / n;
      }
    }
    session_first = !session_first;
  }
  st.counters["rss_kb_per_session"] = session_kb / double(st.iterations());
  st.counters["bare_kb"] = bare_kb / double(st.iterations());
  if (bare_kb > 0) st.counters["ratio"] = session_kb / bare_kb;
}
BENCHMARK(BM_IdleSessionMemory)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

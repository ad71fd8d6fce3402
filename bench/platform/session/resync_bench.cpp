// The read thread's resynchronisation against a plain read of the same bytes, both in the
// same run: after a length word too long for any packet the session looks for the next
// packet start in megabytes of noise, or in live video behind a packet cut short, up to an
// audio packet behind them. Figures per stream: MB/s (10^6 bytes) from the first byte sent
// to that packet in the audio queue, and the reading thread's CPU time per MB; the anchor
// reads the same bytes from a TCP connection as the session's link does (a wait, then one
// receive of up to one block), doing nothing with them. ratio = ours / plain.
// Every byte stays on 127.0.0.1.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "handoff.h"
#include "orva/config.h"
#include "orva/video.h"
#include "runtime/sockets.h"
#include "session/avpacket.h"
#include "session/session.h"
#include "testpeer.h"

using namespace orva::session;
using sessiontest::TestPeer;

namespace {

constexpr size_t kBlock = 64 * 1024;  // what the scan asks the socket for at a time
constexpr size_t kMarkers = 3;        // audio packets behind the bytes scanned
constexpr size_t kMarkerPayload = 320;

double cpuSeconds(clockid_t c) {
  timespec ts{};
  clock_gettime(c, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void putWord(std::vector<uint8_t> &out, unsigned kind, uint32_t len) {
  const size_t at = out.size();
  out.resize(at + 4);
  orva_lenword_put(out.data() + at, orva_lenword_make(kind, len));
}

void putMedia(std::vector<uint8_t> &out, unsigned kind, uint8_t codec, bool key, const std::vector<uint8_t> &payload) {
  AvHeader h;
  h.kind = kind;
  h.total_len = uint32_t(kAvHeaderSize + payload.size());
  h.datatype = kind == kKindAudio ? 1 : 2;
  h.codec_id = codec;
  h.channel = 1;
  h.keyframe = key;
  const size_t at = out.size();
  out.resize(at + kAvHeaderSize);
  av_header_put(out.data() + at, h);
  out.insert(out.end(), payload.begin(), payload.end());
}

// A frame of 32 KB as an encoder's slice data looks to the scan: a start code, then bytes
// with runs of zeros, emulation-prevented (00 00 03 xx, which reads as an RPC word of 768
// to 1,023 bytes).
std::vector<uint8_t> frame(std::mt19937 &rng, bool key) {
  std::vector<uint8_t> f = {0, 0, 0, 1, uint8_t(key ? 0x65 : 0x41)};
  int zeros = 0;
  while (f.size() < 32 * 1024) {
    uint8_t b = rng() % 8 == 0 ? 0 : uint8_t(rng());
    if (zeros >= 2 && b <= 3) {
      f.push_back(3);
      zeros = 0;
    }
    f.push_back(b);
    zeros = b == 0 ? zeros + 1 : 0;
  }
  return f;
}

enum class Kind { Noise, CutVideo };

// The bytes one iteration sends: the scanned part (about mb megabytes), then the markers.
std::vector<uint8_t> streamBytes(Kind kind, size_t mb) {
  std::mt19937 rng(20260516);
  std::vector<uint8_t> out;
  const size_t size = mb * 1000000;
  if (kind == Kind::Noise) {
    putWord(out, kKindVideo, 300000);  // longer than any packet
    while (out.size() < size) out.push_back(uint8_t(rng()));
  } else {
    for (int i = 0; out.size() < size; ++i) {
      putMedia(out, kKindVideo, 1, i % 25 == 0, frame(rng, i % 25 == 0));
      if (i == 3) {  // a packet cut short, the stream going on at once
        putWord(out, kKindVideo, 200);
        out.insert(out.end(), 40, 3);
      }
    }
  }
  for (size_t i = 0; i < kMarkers; ++i)
    putMedia(out, kKindAudio, 101, false, std::vector<uint8_t>(kMarkerPayload, 0xd5));
  return out;
}

struct Rig {
  Rig() : peer("bench-security-key", true) {
    orva_config("session.hb_interval_ms", "3600000");
    orvavideo_callback cb{};
    v = session_create("bench", nullptr, "BENCH-1", "admin", "secret", &cb, 3000000, 64);
    {
      std::lock_guard<std::mutex> l(v->life_mu);  // as a start does
      session_start(v, peer.link(), "bench");
    }
    peer.start();
    pthread_getcpuclockid(v->threads[kRead].native_handle(), &read_cpu);
  }
  ~Rig() {
    OrvaClean(v);
    orva_config("session.hb_interval_ms", nullptr);
  }
  // Takes an audio frame: 1 a marker, 0 none yet, -1 one the stream never carried.
  int marker() {
    orva_av_data *a = OrvaReadAudio_v2(v);
    if (!a) return 0;
    const bool ok = a->len == kMarkerPayload && a->data[0] == 0xd5;
    OrvaDestroyAVData_v2(a);
    return ok ? 1 : -1;
  }
  TestPeer peer;
  orvavideo *v;
  clockid_t read_cpu{};
};

struct Run {
  double seconds = 0, cpu = 0;
};

// The session: from the first byte sent to the first marker in the audio queue.
bool throughSession(Rig &rig, const std::vector<uint8_t> &bytes, Run *out) {
  const double c0 = cpuSeconds(rig.read_cpu);
  const auto t0 = std::chrono::steady_clock::now();
  std::thread device([&] { rig.peer.sendRaw(bytes); });
  int got = 0, r = 0;
  const auto give_up = t0 + std::chrono::minutes(5);
  while ((r = rig.marker()) == 0 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  out->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  out->cpu = cpuSeconds(rig.read_cpu) - c0;
  got += r > 0;
  device.join();
  // The other markers bring the session back in step for the next round.
  while (r >= 0 && got < int(kMarkers) && std::chrono::steady_clock::now() < give_up) {
    r = rig.marker();
    got += r > 0;
    if (r == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  while (orva_av_data *f = OrvaReadVideo_v2(rig.v)) OrvaDestroyAVData_v2(f);
  return r >= 0 && got == int(kMarkers);
}

// The anchor: the same bytes over a TCP connection of its own, read and dropped.
bool plainRead(int rx, int tx, const std::vector<uint8_t> &bytes, Run *out) {
  std::vector<uint8_t> block(kBlock);
  const auto t0 = std::chrono::steady_clock::now();
  std::thread device([&] { sessionbench::writeAll(tx, bytes.data(), bytes.size()); });
  const double c0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  size_t got = 0;
  while (got < bytes.size()) {
    pollfd p{rx, POLLIN, 0};
    if (::poll(&p, 1, 500) < 0) break;
    const ssize_t n = ::recv(rx, block.data(), block.size(), 0);
    if (n <= 0) break;
    benchmark::DoNotOptimize(block.data());
    got += size_t(n);
  }
  out->cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - c0;
  out->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  device.join();
  return got == bytes.size();
}

// One stream per benchmark, mb megabytes scanned per iteration; session and anchor take
// turns, the order swapped each iteration.
void scan(benchmark::State &st, Kind kind) {
  const size_t mb = size_t(st.range(0));
  const std::vector<uint8_t> bytes = streamBytes(kind, mb);
  Rig rig;
  int rx = -1, tx = -1;
  sessionbench::tcpPair(&rx, &tx);
  Run ours, plain;
  // One round of each first: a new connection's buffers grow on its first megabytes.
  if (!throughSession(rig, bytes, &ours) || !plainRead(rx, tx, bytes, &plain)) {
    st.SkipWithError("the first round failed");
    return;
  }
  ours = plain = Run{};
  bool session_first = true;
  for (auto _ : st) {
    for (int k = 0; k < 2; ++k) {
      Run r;
      if ((k == 0) == session_first) {
        if (!throughSession(rig, bytes, &r)) {
          st.SkipWithError("the session lost the packets behind the scanned bytes");
          break;
        }
        ours.seconds += r.seconds;
        ours.cpu += r.cpu;
      } else {
        if (!plainRead(rx, tx, bytes, &r)) {
          st.SkipWithError("the plain read failed");
          break;
        }
        plain.seconds += r.seconds;
        plain.cpu += r.cpu;
      }
    }
    session_first = !session_first;
  }
  ::close(rx);
  ::close(tx);
  const double total_mb = double(bytes.size()) * double(st.iterations()) / 1e6;
  if (ours.seconds <= 0 || plain.seconds <= 0) return;
  st.counters["MBps"] = total_mb / ours.seconds;
  st.counters["plain_MBps"] = total_mb / plain.seconds;
  st.counters["cpu_ms_per_MB"] = ours.cpu * 1e3 / total_mb;
  st.counters["plain_cpu_ms_per_MB"] = plain.cpu * 1e3 / total_mb;
  if (plain.cpu > 0) st.counters["cpu_ratio"] = ours.cpu / plain.cpu;
  st.counters["time_ratio"] = ours.seconds / plain.seconds;
}

void BM_ResyncThroughNoise(benchmark::State &st) { scan(st, Kind::Noise); }
void BM_ResyncThroughVideoWithACut(benchmark::State &st) { scan(st, Kind::CutVideo); }
BENCHMARK(BM_ResyncThroughNoise)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ResyncThroughVideoWithACut)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

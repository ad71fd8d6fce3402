// Connection speed goals, run by hand inside a namespace:
//   scripts/netns-run build/bench/platform/conn/conn_bench
// - LanConnect: direct LAN connect to a simulated device (LocalAuth, EchoTest, notice)
//   and close; the median must stay under 20 ms (no fixed poll step on the path).
// - ReliableUdp vs RawEnet: 1 KiB messages through the reliable-UDP session and through
//   ENet used directly, to a plain ENet host; the ratio must be at least 0.8.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <enet/enet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "conn/rudp.h"
#include "orva/conn.h"
#include "simprocess.h"

namespace {

constexpr uint32_t kLo = 0x7f000001;
constexpr int kMessage = 1024;
constexpr int kMessages = 4096;

bool in_namespace() {
  const char *v = std::getenv("ORVA_NETNS");
  return v && std::string(v) == "1";
}

void BM_LanConnect(benchmark::State &state) {
  if (!in_namespace()) {
    state.SkipWithError("run under scripts/netns-run");
    return;
  }
  orvatest::SimProcess::Options o;
  o.args = {"--no-cloud", "--platform", "--platform-device", "id=BENCHCAM,lan=127.0.0.21:30001,user=admin,pass=pw"};
  orvatest::SimProcess sim(o);
  if (!sim.start()) {
    state.SkipWithError("orva-sim did not start");
    return;
  }
  std::vector<double> ms;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    orvaconn *c = lib_orvaeucconn_localconnect("BENCHCAM", "admin", "pw", "127.0.0.21", 30001);
    auto t1 = std::chrono::steady_clock::now();
    if (lib_orvaeucconn_get_err_code(c) != 0) state.SkipWithError("connect failed");
    lib_orvaeucconn_close(c);
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[ms.size() * 95 / 100];
  }
}
BENCHMARK(BM_LanConnect)->Iterations(200)->Unit(benchmark::kMillisecond);

// A plain ENet host that takes messages and counts them.
struct Sink {
  explicit Sink(uint16_t port) {
    ENetAddress a;
    a.host = htonl(kLo);
    a.port = port;
    host = enet_host_create(&a, 1, 1, 0, 0);
    thread = std::thread([this] {
      while (!stop) {
        ENetEvent ev;
        if (enet_host_service(host, &ev, 1) > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE) {
          received++;
          enet_packet_destroy(ev.packet);
        }
      }
    });
  }
  ~Sink() {
    stop = true;
    thread.join();
    enet_host_destroy(host);
  }
  ENetHost *host;
  std::atomic<bool> stop{false};
  std::atomic<long> received{0};
  std::thread thread;
};

uint16_t next_port() {
  static uint16_t p = 41000;
  return ++p;
}

void BM_ReliableUdp(benchmark::State &state) {
  orvarudp_init();
  uint16_t port = next_port();
  Sink sink(port);
  orvarudp r{};
  if (orvarudp_client_create_and_connect(&r, kLo, 0, kLo, port, 3000) != 0) {
    state.SkipWithError("no connection");
    return;
  }
  std::vector<uint8_t> msg(kMessage, 0x5a), buf(4096);
  long total = 0;
  for (auto _ : state) {
    for (int i = 0; i < kMessages; ++i) {
      while (orvarudp_send(&r, msg.data(), kMessage) == -2) orvarudp_recv(&r, buf.data(), 4096);
    }
    total += kMessages;
    while (sink.received.load() < total) orvarudp_recv(&r, buf.data(), 4096);
  }
  state.SetBytesProcessed(static_cast<int64_t>(total) * kMessage);
  orvarudp_disconnect(&r);
}
BENCHMARK(BM_ReliableUdp)->Unit(benchmark::kMillisecond)->UseRealTime();

// As a device session uses it: a reader thread receives (and so sends what is queued)
// while a writer thread sends.
void BM_ReliableUdpTwoThreads(benchmark::State &state) {
  orvarudp_init();
  uint16_t port = next_port();
  Sink sink(port);
  orvarudp r{};
  if (orvarudp_client_create_and_connect(&r, kLo, 0, kLo, port, 3000) != 0) {
    state.SkipWithError("no connection");
    return;
  }
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    std::vector<uint8_t> buf(4096);
    while (!stop) orvarudp_recv(&r, buf.data(), 4096);
  });
  std::vector<uint8_t> msg(kMessage, 0x5a);
  long total = 0;
  for (auto _ : state) {
    for (int i = 0; i < kMessages; ++i) {
      while (orvarudp_send(&r, msg.data(), kMessage) == -2) std::this_thread::yield();
    }
    total += kMessages;
    while (sink.received.load() < total) std::this_thread::yield();
  }
  state.SetBytesProcessed(static_cast<int64_t>(total) * kMessage);
  stop = true;
  reader.join();
  orvarudp_disconnect(&r);
}
BENCHMARK(BM_ReliableUdpTwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawEnet(benchmark::State &state) {
  enet_initialize();
  uint16_t port = next_port();
  Sink sink(port);
  ENetAddress local{ENET_HOST_ANY, 0};
  ENetHost *client = enet_host_create(&local, 1, 1, 0, 0);
  ENetAddress peer_addr;
  peer_addr.host = htonl(kLo);
  peer_addr.port = port;
  ENetPeer *peer = enet_host_connect(client, &peer_addr, 1, 0);
  ENetEvent ev;
  if (enet_host_service(client, &ev, 3000) <= 0 || ev.type != ENET_EVENT_TYPE_CONNECT) {
    state.SkipWithError("no connection");
    return;
  }
  std::vector<uint8_t> msg(kMessage, 0x5a);
  long total = 0;
  for (auto _ : state) {
    for (int i = 0; i < kMessages; ++i) {
      enet_peer_send(peer, 0, enet_packet_create(msg.data(), kMessage, ENET_PACKET_FLAG_RELIABLE));
      if (i % 64 == 63) enet_host_service(client, &ev, 0);
    }
    total += kMessages;
    while (sink.received.load() < total) enet_host_service(client, &ev, 1);
  }
  state.SetBytesProcessed(static_cast<int64_t>(total) * kMessage);
  enet_peer_disconnect_now(peer, 0);
  enet_host_destroy(client);
}
BENCHMARK(BM_RawEnet)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

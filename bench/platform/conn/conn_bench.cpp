// Connection speed goals, run by hand inside a namespace:
//   scripts/netns-run build/bench/platform/conn/conn_bench
// - LanConnect: direct LAN connect to a simulated device (LocalAuth, EchoTest, notice)
//   and close; the median must stay under 20 ms (no fixed poll step on the path).
// - ReliableUdpVsEnet/threads:1|2: 1 KiB messages through the reliable-UDP session (on
//   one thread, or with a reader thread as a device session has) and through ENet used
//   directly, serviced after every send or every 16 sends (the better is the anchor), to
//   plain ENet hosts, interleaved; ratio = session time / ENet time (goal: at most 1.25).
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
    state.counters["ratio"] = ms[ms.size() / 2] / 20.0;  // to the 20 ms goal: no library does this exchange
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

using Clock = std::chrono::steady_clock;

// ENet used directly, as a careful user would: the host serviced (timeout 0) after every
// `every` sends, so acknowledgements are taken and the window refilled at once, and the
// drain a blocking wait on the socket followed by a service.
struct RawEnet {
  explicit RawEnet(uint16_t port) {
    ENetAddress local{ENET_HOST_ANY, 0};
    client = enet_host_create(&local, 1, 1, 0, 0);
    ENetAddress pa;
    pa.host = htonl(kLo);
    pa.port = port;
    peer = client ? enet_host_connect(client, &pa, 1, 0) : nullptr;
    ENetEvent ev;
    ok = peer && enet_host_service(client, &ev, 3000) > 0 && ev.type == ENET_EVENT_TYPE_CONNECT;
  }
  ~RawEnet() {
    if (peer) enet_peer_disconnect_now(peer, 0);
    if (client) enet_host_destroy(client);
  }
  void deliver(const std::vector<uint8_t> &msg, int count, Sink &sink, int every) {
    const long want = sink.received.load() + count;
    ENetEvent ev;
    for (int i = 0; i < count; ++i) {
      enet_peer_send(peer, 0, enet_packet_create(msg.data(), msg.size(), ENET_PACKET_FLAG_RELIABLE));
      if (i % every == every - 1) enet_host_service(client, &ev, 0);
    }
    while (sink.received.load() < want) {
      enet_uint32 cond = ENET_SOCKET_WAIT_RECEIVE;
      enet_socket_wait(client->socket, &cond, 5);
      enet_host_service(client, &ev, 0);
    }
  }
  ENetHost *client = nullptr;
  ENetPeer *peer = nullptr;
  bool ok = false;
};

// The reliable-UDP session, on one thread (sends, and receives when the backlog is full or
// to drain) or as a device session uses it: a reader thread waits for the host's work and
// receives (so sends what is queued) while this thread sends.
struct Session {
  Session(uint16_t port, bool reader_thread) {
    ok = orvarudp_client_create_and_connect(&r, kLo, 0, kLo, port, 3000) == 0;
    if (ok && reader_thread)
      reader = std::thread([this] {
        std::vector<uint8_t> buf(4096);
        while (!stop) {
          if (orvarudp_wait(&r, 100) > 0) orvarudp_recv(&r, buf.data(), 4096);
        }
      });
  }
  ~Session() {
    stop = true;
    if (reader.joinable()) reader.join();
    orvarudp_disconnect(&r);
  }
  void deliver(const std::vector<uint8_t> &msg, int count, Sink &sink) {
    const long want = sink.received.load() + count;
    std::vector<uint8_t> buf(4096);
    for (int i = 0; i < count; ++i) {
      while (orvarudp_send(&r, msg.data(), int(msg.size())) == -2) {
        if (reader.joinable())
          std::this_thread::yield();
        else
          orvarudp_recv(&r, buf.data(), 4096);
      }
    }
    while (sink.received.load() < want) {
      if (reader.joinable())
        std::this_thread::yield();
      else
        orvarudp_recv(&r, buf.data(), 4096);
    }
  }
  orvarudp r{};
  std::thread reader;
  std::atomic<bool> stop{false};
  bool ok = false;
};

// 4 MiB in 1 KiB messages through the session and through ENet serviced after every send
// and after every 16 sends (its better of the two is the anchor), one batch of each per
// iteration, their order rotated every iteration so that the machine's load hits all.
// ratio = session time / the better ENet time, each summed over the run (below 1: the
// session is faster).
void BM_ReliableUdpVsEnet(benchmark::State &state) {
  orvarudp_init();
  const bool two_threads = state.range(0) == 2;
  const uint16_t sport = next_port(), eport1 = next_port(), eport16 = next_port();
  Sink ssink(sport), esink1(eport1), esink16(eport16);
  Session session(sport, two_threads);
  RawEnet enet1(eport1), enet16(eport16);
  if (!session.ok || !enet1.ok || !enet16.ok) {
    state.SkipWithError("no connection");
    return;
  }
  std::vector<uint8_t> msg(kMessage, 0x5a);
  double t[3] = {0, 0, 0};  // session, ENet every send, ENet every 16 sends
  unsigned turn = 0;
  for (auto _ : state) {
    double d[3];
    for (unsigned k = 0; k < 3; ++k) {
      const unsigned which = (turn + k) % 3;
      const auto t0 = Clock::now();
      if (which == 0)
        session.deliver(msg, kMessages, ssink);
      else if (which == 1)
        enet1.deliver(msg, kMessages, esink1, 1);
      else
        enet16.deliver(msg, kMessages, esink16, 16);
      d[which] = std::chrono::duration<double>(Clock::now() - t0).count();
      t[which] += d[which];
    }
    ++turn;
    state.SetIterationTime(d[0]);
  }
  const double mib = double(state.iterations()) * kMessages * kMessage / 1048576.0;
  state.counters["session_MiBps"] = mib / t[0];
  state.counters["enet1_MiBps"] = mib / t[1];
  state.counters["enet16_MiBps"] = mib / t[2];
  state.counters["ratio"] = t[0] / std::min(t[1], t[2]);
}
BENCHMARK(BM_ReliableUdpVsEnet)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("threads")
    ->Iterations(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

// Remote roads through real NAT routers (scripts/nat-topology), run by hand:
//   scripts/netns-run build/bench/platform/conn/road_bench
// - SessionStart/<road>: time from creating a session to a started one (connected,
//   authenticated, confirmed, its threads running) by the LAN road (a camera on the
//   client's LAN), the relay (a camera behind a symmetric NAT) and the punch (a camera
//   behind a cone NAT), with the library's default budgets. Counters: the median, the
//   budget the roads' rules allow that connect, and their ratio (goal: below 1).
// - RudpThroughNat: 1 KiB messages from behind the cone NAT to an ENet host in the world,
//   through the reliable-UDP session and through ENet used directly (serviced after every
//   send or every 16 sends, the better is the anchor), interleaved with the order rotated
//   each iteration; the counter ratio is session time / ENet time (goal: at most 1.25).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <enet/enet.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "conn/conn.h"
#include "conn/remote.h"
#include "conn/rudp.h"
#include "nattopology.h"
#include "netns.h"
#include "orva/config_keys.h"
#include "orva/device_api.h"
#include "orva/protocol_constants.h"
#include "simprocess.h"

namespace {

using Clock = std::chrono::steady_clock;
const char *kUser = "0123456789abcdef0123456789abcdef01234567";
const char *kPass = "bench-secret";
constexpr int kMessage = 1024;
constexpr int kMessages = 4096;

struct World {
  orvatest::NatTopology net;
  std::unique_ptr<orvatest::SimProcess> sim;
  std::string error;
};

World &world() {
  static World *w = [] {
    auto *w = new World;
    if (!orvatest::inTestNetns()) {
      w->error = "run under scripts/netns-run";
      return w;
    }
    if (!w->net.build({"home=cone:2", "cam=cone", "far=symmetric"})) {
      w->error = w->net.error();
      return w;
    }
    auto dev = [&](const char *id, const std::string &site, const std::string &host, int nat) {
      return std::string("id=") + id + ",lan=" + w->net.addr(host) + ":9100,outside=" + w->net.outside(site) +
             ",nat=" + std::to_string(nat) + ",p2p=1,user=admin,pass=pw,netns=" + w->net.ns(host);
    };
    orvatest::SimProcess::Options o;
    // clang-format off
    o.args = {"--no-cloud", "--platform-net", "198.18.0", "--platform-nat-mode", "real", "--camera-all",
              "--platform-device", dev("LANCAM", "HOME", "HOME_2", ORVA_NAT_RESTRICTED_PORT_CONE),
              "--platform-device", dev("CONECAM", "CAM", "CAM", ORVA_NAT_RESTRICTED_PORT_CONE),
              "--platform-device", dev("SYMCAM", "FAR", "FAR", ORVA_NAT_SYMMETRIC)};
    // clang-format on
    o.netns = w->net.ns("WORLD");
    w->sim = std::make_unique<orvatest::SimProcess>(o);
    if (!w->sim->start()) w->error = "orva-sim did not start: " + w->sim->error();
    return w;
  }();
  return *w;
}

// Moves the calling thread into a namespace for a scope (threads it starts follow).
class InNetns {
 public:
  explicit InNetns(const std::string &path) {
    home_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    ok_ = orvatest::enterNetns(path);
  }
  ~InNetns() {
    if (home_ >= 0) {
      ::setns(home_, CLONE_NEWNET);
      ::close(home_);
    }
  }
  bool ok() const { return ok_; }

 private:
  int home_ = -1;
  bool ok_ = false;
};

enum Road { kLan, kRelay, kPunch };

void BM_SessionStart(benchmark::State &state) {
  World &w = world();
  if (!w.error.empty()) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  InNetns in(w.net.ns("HOME"));
  if (!in.ok() || COrvaLIB_OrvaVideoInit() != 0 || COrvaLIB_OrvaVideo_SetConnPolicy("198.18.0.12") != 0) {
    state.SkipWithError("the library did not start");
    return;
  }
  // The NAT check's verdict first: the punch needs it (not part of a session's start).
  if (!orvaconn_nat_wait_valid(60000)) {
    state.SkipWithError("no NAT verdict");
    COrvaLIB_OrvaVideoUnInit();
    return;
  }
  const Road road = static_cast<Road>(state.range(0));
  std::vector<double> ms;
  uint32_t want = road == kLan ? ORVA_CONN_LAN : road == kRelay ? ORVA_CONN_RELAY : ORVA_CONN_P2P_OUTSIDE;
  for (auto _ : state) {
    orvavideo_callback cb{nullptr, nullptr};
    const auto t0 = Clock::now();
    orvavideo *v = nullptr;
    int r;
    if (road == kLan) {
      v = COrvaLocalInit(nullptr, "LANCAM", "admin", "pw", &cb, 0, 8000000);
      r = COrvaStartLocalConn(v, w.net.addr("HOME_2").c_str(), 9100);
    } else {
      v = COrvaInit(nullptr, road == kRelay ? "SYMCAM" : "CONECAM", kUser, kPass, &cb, 0);
      r = COrvaStartConn(v);
    }
    const auto t1 = Clock::now();
    orva_conn_state st{};
    COrvaGetConnQuality(v, &st);
    COrvaClean(v);
    if (r != 0 || (road != kLan && st.conn_type != want)) {
      state.SkipWithError("the session did not start by that road");
      break;
    }
    const double d = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(d);
    ms.push_back(d * 1000);
  }
  COrvaLIB_OrvaVideoUnInit();
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  // The rules' bound on that connect with the library's 5 s budget: the direct LAN
  // connect is a connect and a confirmation within one budget each; a remote connect is
  // the lookup (one budget), the negotiation (budget + 200 ms), the winner wait (budget
  // + 2.2 s) and the handshake (3 s).
  const double budget = road == kLan ? 10000.0 : 5000.0 + 5200.0 + 7200.0 + 3000.0;
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["budget_ms"] = budget;
  state.counters["ratio"] = ms[ms.size() / 2] / budget;
}
BENCHMARK(BM_SessionStart)
    ->Arg(kLan)
    ->Arg(kRelay)
    ->Arg(kPunch)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// An ENet host in the world that counts what it receives.
struct Sink {
  explicit Sink(const std::string &ns) {
    std::thread([&] {
      orvatest::enterNetns(ns);
      ENetAddress a;
      a.host = htonl(0xC6120028);  // 198.18.0.40
      a.port = 0;
      host = enet_host_create(&a, 2, 1, 0, 0);
    }).join();
    if (host) port = host->address.port;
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
    if (host) enet_host_destroy(host);
  }
  ENetHost *host = nullptr;
  uint16_t port = 0;
  std::atomic<bool> stop{false};
  std::atomic<long> received{0};
  std::thread thread;
};

// Seconds to deliver kMessages through the reliable-UDP session (every 0) or ENet serviced
// after every `every` sends.
double deliver(int every, Sink &sink, uint32_t local_ip) {
  const bool raw = every > 0;
  std::vector<uint8_t> msg(kMessage, 0x5a), buf(4096);
  const long base = sink.received.load();
  const uint32_t peer_ip = 0xC6120028;
  if (!raw) {
    orvarudp r{};
    if (orvarudp_client_create_and_connect(&r, local_ip, 0, peer_ip, sink.port, 3000) != 0) return -1;
    const auto t0 = Clock::now();
    for (int i = 0; i < kMessages; ++i)
      while (orvarudp_send(&r, msg.data(), kMessage) == -2) orvarudp_recv(&r, buf.data(), 4096);
    while (sink.received.load() < base + kMessages) orvarudp_recv(&r, buf.data(), 4096);
    const double d = std::chrono::duration<double>(Clock::now() - t0).count();
    orvarudp_disconnect(&r);
    return d;
  }
  ENetAddress local{ENET_HOST_ANY, 0};
  ENetHost *client = enet_host_create(&local, 1, 1, 0, 0);
  ENetAddress pa;
  pa.host = htonl(peer_ip);
  pa.port = sink.port;
  ENetPeer *peer = enet_host_connect(client, &pa, 1, 0);
  ENetEvent ev;
  if (enet_host_service(client, &ev, 3000) <= 0 || ev.type != ENET_EVENT_TYPE_CONNECT) {
    enet_host_destroy(client);
    return -1;
  }
  // As a careful user would: a service after every few sends, a blocking wait on the
  // socket to drain.
  const auto t0 = Clock::now();
  for (int i = 0; i < kMessages; ++i) {
    enet_peer_send(peer, 0, enet_packet_create(msg.data(), kMessage, ENET_PACKET_FLAG_RELIABLE));
    if (i % every == every - 1) enet_host_service(client, &ev, 0);
  }
  while (sink.received.load() < base + kMessages) {
    enet_uint32 cond = ENET_SOCKET_WAIT_RECEIVE;
    enet_socket_wait(client->socket, &cond, 5);
    enet_host_service(client, &ev, 0);
  }
  const double d = std::chrono::duration<double>(Clock::now() - t0).count();
  enet_peer_disconnect_now(peer, 0);
  enet_host_destroy(client);
  return d;
}

void BM_RudpThroughNat(benchmark::State &state) {
  World &w = world();
  if (!w.error.empty()) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  orvarudp_init();
  Sink sink(w.net.ns("WORLD"));
  InNetns in(w.net.ns("CAM"));
  if (!in.ok() || !sink.host) {
    state.SkipWithError("no sink");
    return;
  }
  const uint32_t local_ip = ntohl(inet_addr(w.net.addr("CAM").c_str()));
  // The session, ENet serviced after every send and after every 16 (the better of the two
  // is the anchor), their order rotated every iteration.
  const int every[3] = {0, 1, 16};
  double t[3] = {0, 0, 0};
  unsigned turn = 0;
  for (auto _ : state) {
    double d[3];
    for (unsigned k = 0; k < 3; ++k) {
      const unsigned which = (turn + k) % 3;
      d[which] = deliver(every[which], sink, local_ip);
      if (d[which] < 0) {
        state.SkipWithError("no connection through the NAT");
        return;
      }
      t[which] += d[which];
    }
    ++turn;
    state.SetIterationTime(d[0]);
  }
  const double mib = double(state.iterations()) * kMessages * kMessage / 1048576.0;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kMessages * kMessage);
  state.counters["session_MiBps"] = mib / t[0];
  state.counters["enet1_MiBps"] = mib / t[1];
  state.counters["enet16_MiBps"] = mib / t[2];
  state.counters["ratio"] = t[0] / std::min(t[1], t[2]);
}
BENCHMARK(BM_RudpThroughNat)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

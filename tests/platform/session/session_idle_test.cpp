// An idle started session over each transport: its read and write threads sleep until
// there is work (no short polling step), and a message sent either way after the quiet
// spell still gets through at once.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "conn/conn.h"
#include "orva/protocol_constants.h"
#include "runtime/sockets.h"
#include "session/link.h"
#include "session/session.h"
#include "session_fixture.h"
#include "testpeer.h"

using namespace orva::session;
using namespace std::chrono_literals;
using sessiontest::Session;
using sessiontest::TestPeer;

namespace {

constexpr uint32_t kLo = 0x7f000001;
// A flow-control acknowledgement: the smallest framed message a session sends.
const std::vector<uint8_t> kFlowAck = {0x00, 0x00, 0x00, 0x05, 0x2E};

// The device's end of a session, whatever the transport.
class Device {
 public:
  virtual ~Device() = default;
  virtual std::unique_ptr<Link> link() = 0;
  virtual void start() {}
  virtual void send(const std::vector<uint8_t> &bytes) = 0;
  // Flow-control acknowledgements taken from the session.
  virtual int acks() = 0;
};

// TCP: the scripted peer on a socket pair.
class TcpDevice : public Device {
 public:
  std::unique_ptr<Link> link() override { return peer_.link(); }
  void start() override { peer_.start(); }
  void send(const std::vector<uint8_t> &bytes) override { peer_.sendRaw(bytes); }
  int acks() override {
    std::lock_guard<std::mutex> l(peer_.lock());
    return peer_.flow_acks;
  }

 private:
  TestPeer peer_;
};

// Reliable UDP: a stock ENet host on loopback; the session's end is a connection record
// whose winner is a reliable-UDP transport, read through the library's own link.
class RudpDevice : public Device {
 public:
  RudpDevice() {
    ENetAddress a;
    a.host = htonl(kLo);
    a.port = 0;
    host_ = enet_host_create(&a, 1, 1, 0, 0);
    if (host_) thread_ = std::thread([this] { run(); });
  }
  ~RudpDevice() override {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (host_) enet_host_destroy(host_);
    if (conn_) lib_orvaeucconn_close(conn_);
  }
  std::unique_ptr<Link> link() override {
    if (!host_) return nullptr;
    conn_ = orvaconn_new();
    auto *w = new orvausrconn();
    w->sock = -1;
    w->rudp.wake_fd = -1;
    w->sock_type = ORVA_SOCK_RUDP;
    w->conn_type = ORVA_CONN_P2P_OUTSIDE;
    std::strcpy(w->security_key, "sim-security-key-0123456789");
    if (orvarudp_client_create_and_connect(&w->rudp, kLo, 0, kLo, host_->address.port, 3000) != 0) {
      delete w;
      return nullptr;
    }
    conn_->winner = w;
    orvaconn *c = conn_;
    conn_ = nullptr;  // the link owns it now
    return make_conn_link(c);
  }
  void send(const std::vector<uint8_t> &bytes) override {
    std::lock_guard<std::mutex> l(mu_);
    out_.push_back(bytes);
  }
  int acks() override { return acks_.load(); }

 private:
  void run() {
    ENetPeer *peer = nullptr;
    while (!stop_) {
      {
        std::lock_guard<std::mutex> l(mu_);
        while (peer && !out_.empty()) {
          enet_peer_send(peer, 0,
                         enet_packet_create(out_.front().data(), out_.front().size(), ENET_PACKET_FLAG_RELIABLE));
          out_.pop_front();
        }
      }
      ENetEvent ev;
      if (enet_host_service(host_, &ev, 5) <= 0) continue;
      if (ev.type == ENET_EVENT_TYPE_CONNECT) peer = ev.peer;
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
        if (ev.packet->dataLength == kFlowAck.size() &&
            std::memcmp(ev.packet->data, kFlowAck.data(), kFlowAck.size()) == 0)
          acks_++;
        enet_packet_destroy(ev.packet);
      }
    }
  }
  ENetHost *host_ = nullptr;
  orvaconn *conn_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> acks_{0};
  std::mutex mu_;
  std::deque<std::vector<uint8_t>> out_;
};

struct IdleCase {
  const char *name;
  std::unique_ptr<Device> (*make)();
};

const IdleCase kIdleCases[] = {
    {"reliable UDP", [] { return std::unique_ptr<Device>(new RudpDevice); }},
    {"TCP", [] { return std::unique_ptr<Device>(new TcpDevice); }},
};

template <class Pred>
bool waitUntil(Pred pred, std::chrono::milliseconds bound = orvatest::kHang) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

}  // namespace

TEST_F(Session, AnIdleSessionSleepsUntilWorkAndStillCarriesMessagesAtOnce) {
  orvarudp_init();
  for (const IdleCase &c : kIdleCases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Device> dev = c.make();
    std::unique_ptr<Link> link = dev->link();
    ASSERT_NE(link, nullptr);
    orvavideo_callback cb{&Session::onLost, nullptr};
    v = session_create("test", this, "dev-0001", "admin", "secret", &cb, 2000000, 64);
    ASSERT_NE(v, nullptr);
    {
      std::lock_guard<std::mutex> l(v->life_mu);
      ASSERT_EQ(session_start(v, std::move(link), "test"), 0);
    }
    dev->start();

    // A quiet spell: the transport's own keep-alives (a few a second at most) are all
    // the threads may wake for, never a step of a few milliseconds.
    const uint64_t r0 = v->read_passes.load(), w0 = v->write_passes.load();
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(1500ms);  // the idle interval itself, not a wait for an event
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double bound = 10 * secs + 10;
    EXPECT_LE(double(v->read_passes.load() - r0), bound) << "read passes over " << secs << " s";
    EXPECT_LE(double(v->write_passes.load() - w0), bound) << "write passes over " << secs << " s";

    // After it, both directions work without waiting for a step to come round.
    std::vector<uint8_t> pkt(8, 0x11);
    orva_lenword_put(pkt.data(), orva_lenword_make(kKindRpc, 8));
    const uint64_t got0 = v->bytes_recv.load();
    dev->send(pkt);
    EXPECT_TRUE(waitUntil([&] { return v->bytes_recv.load() >= got0 + pkt.size(); }));
    orva_rpc_msgbuf ack{};
    ack.len = kFlowAck.size();
    std::memcpy(ack.buf, kFlowAck.data(), kFlowAck.size());
    ASSERT_TRUE(orvavideowritecmd(v, &ack));
    EXPECT_TRUE(waitUntil([&] { return dev->acks() >= 1; }));
    EXPECT_EQ(lost.load(), 0);
    OrvaClean(v);
    v = nullptr;
  }
}

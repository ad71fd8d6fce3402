// The reliable-UDP session against a plain ENet host on loopback.
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "conn/conn.h"
#include "conn/roads.h"
#include "conn/rudp.h"
#include "connsim.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "orva/protocol_constants.h"

namespace {

constexpr uint32_t kLo = 0x7f000001;

// A stock ENet host serving one peer: echoes what it receives, or only takes it; it can
// also push messages of its own to the peer once connected.
class EnetPeerHost {
 public:
  enum Mode {
    Echo,
    Sink,
    Notice,
    Huge
  };  // Notice/Huge: answer each message with the device's
      // notice, or with a message of 9000 bytes
  EnetPeerHost(uint16_t port, Mode mode, std::vector<std::vector<uint8_t>> push = {})
      : m_mode(mode), m_push(std::move(push)) {
    // Creates a host for one peer on one channel, with no bandwidth limits. The service thread
    // starts only if creation succeeded, and ok() reports that.
    ENetAddress a;
    a.host = htonl(kLo);
    a.port = port;
    m_host = enet_host_create(&a, 1, 1, 0, 0);
    if (m_host) m_thread = std::thread([this] { run(); });
  }
  // Stops the loop and joins the thread before destroying the host, so run never services a
  // destroyed host.
  ~EnetPeerHost() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_host) enet_host_destroy(m_host);
  }
  bool ok() const { return m_host != nullptr; }
  int received() const { return m_received.load(); }
  bool disconnected() const { return m_disconnected.load(); }

 private:
  // Services the host in 5 ms slices so m_stop is checked often. The m_push messages go out
  // reliably as soon as the peer connects.
  void run() {
    while (!m_stop) {
      ENetEvent ev;
      if (enet_host_service(m_host, &ev, 5) <= 0) continue;
      if (ev.type == ENET_EVENT_TYPE_CONNECT) {
        for (auto &m : m_push)
          enet_peer_send(ev.peer, 0, enet_packet_create(m.data(), m.size(), ENET_PACKET_FLAG_RELIABLE));
      } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
        // Every received message is counted in all modes; tests read this count to see what has
        // arrived.
        m_received++;
        if (m_mode == Echo)
          enet_peer_send(ev.peer, 0,
                         enet_packet_create(ev.packet->data, ev.packet->dataLength, ENET_PACKET_FLAG_RELIABLE));
        if (m_mode == Notice)
          enet_peer_send(ev.peer, 0, enet_packet_create(ORVA_NOTICE_BYTES, ORVA_NOTICE_LEN, ENET_PACKET_FLAG_RELIABLE));
        if (m_mode == Huge) {
          std::vector<uint8_t> big(9000, 1);
          enet_peer_send(ev.peer, 0, enet_packet_create(big.data(), big.size(), ENET_PACKET_FLAG_RELIABLE));
        }
        // The received packet is freed here after any reply, and each reply was built from a copy
        // of its data.
        enet_packet_destroy(ev.packet);
      } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
        m_disconnected = true;
      }
    }
  }
  ENetHost *m_host = nullptr;
  Mode m_mode;
  std::vector<std::vector<uint8_t>> m_push;
  // Atomics, because the service thread writes these while the test thread reads them.
  std::atomic<bool> m_stop{false}, m_disconnected{false};
  std::atomic<int> m_received{0};
  std::thread m_thread;
};

// Receives one message before the hang deadline (-3 and -4 mean "nothing yet").
int recv_one(orvarudp *r, std::vector<uint8_t> *out, int size = 65536) {
  // Sizes the buffer before each try and trims it to the returned length. Negative results other
  // than -3 and -4 are returned as they are, and -3 also reports that the deadline passed.
  out->assign(static_cast<size_t>(size), 0);
  auto end = std::chrono::steady_clock::now() + orvatest::kHang;
  while (std::chrono::steady_clock::now() < end) {
    int n = orvarudp_recv(r, out->data(), size);
    if (n == -3 || n == -4) continue;
    if (n >= 0) out->resize(static_cast<size_t>(n));
    return n;
  }
  return -3;
}

class ReliableUdp : public ::testing::Test {
 protected:
  // Initialises the reliable-UDP layer once for the whole suite, before any session is created.
  static void SetUpTestSuite() { ASSERT_EQ(orvarudp_init(), 0); }
};

// A plain UDP socket on a free loopback port: it takes datagrams and never answers.
int silent_udp_socket(uint16_t *port) {
  // Binding to port 0 lets the kernel pick a free port, which getsockname then reports. On any
  // failure the socket is closed and -1 is returned.
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(kLo);
  socklen_t len = sizeof a;
  if (s < 0 || bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
    if (s >= 0) close(s);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return s;
}

}  // namespace

// Five messages of 100 to 1300 bytes must come back through the echoing host whole and in the
// order sent.
TEST_F(ReliableUdp, CarriesWholeMessagesInOrderBothWays) {
  uint16_t port = conntest::freeLoopbackPort(SOCK_DGRAM);
  EnetPeerHost server(port, EnetPeerHost::Echo);
  ASSERT_TRUE(server.ok());
  orvarudp r{};
  ASSERT_EQ(orvarudp_client_create_and_connect(&r, kLo, 0, kLo, port, 3000), 0);
  EXPECT_EQ(orvarudp_client_create_and_connect(&r, kLo, 0, kLo, port, 3000), 0) << "already in use";
  for (int i = 0; i < 5; ++i) {
    std::vector<uint8_t> m(100 + i * 300, static_cast<uint8_t>(i));
    ASSERT_EQ(orvarudp_send(&r, m.data(), static_cast<int>(m.size())), 0);
  }
  for (int i = 0; i < 5; ++i) {
    std::vector<uint8_t> got;
    ASSERT_EQ(recv_one(&r, &got), 100 + i * 300);
    EXPECT_EQ(got, std::vector<uint8_t>(100 + i * 300, static_cast<uint8_t>(i)));
  }
  EXPECT_EQ(orvarudp_disconnect(&r), 0);
  // Disconnect leaves the mutex null, so a later send sees an unused session and returns -1.
  EXPECT_EQ(r.mutex, nullptr);
  EXPECT_EQ(orvarudp_send(&r, "x", 1), -1) << "no longer in use";
}

// A null session or a zero length is refused with -1 on send and -2 on receive. A zeroed session
// that never connected gives -1 on both. Disconnect on an idle or null session returns 0.
TEST_F(ReliableUdp, ArgumentsAndIdleSession) {
  orvarudp r{};
  char buf[8];
  EXPECT_EQ(orvarudp_send(nullptr, "x", 1), -1);
  EXPECT_EQ(orvarudp_send(&r, "x", 0), -1);
  EXPECT_EQ(orvarudp_send(&r, "x", 1), -1);
  EXPECT_EQ(orvarudp_recv(nullptr, buf, 8), -2);
  EXPECT_EQ(orvarudp_recv(&r, buf, 0), -2);
  EXPECT_EQ(orvarudp_recv(&r, buf, 8), -1);
  EXPECT_EQ(orvarudp_disconnect(&r), 0);
  EXPECT_EQ(orvarudp_disconnect(nullptr), 0);
  EXPECT_EQ(orvarudp_client_create_and_connect(nullptr, kLo, 0, kLo, 1, 500), -1);
}

TEST_F(ReliableUdp, ConnectGivesUpWhenNobodyAnswers) {
  // A plain UDP socket takes the connect requests and never answers.
  uint16_t port = 0;
  int silent = silent_udp_socket(&port);
  ASSERT_GE(silent, 0);
  orvarudp r{};
  EXPECT_EQ(orvarudp_client_create_and_connect(&r, kLo, 0, kLo, port, 0), -1) << "no tries at all";
  // With 1000 ms the client retries and still fails. Host and mutex are left null afterwards, as
  // if the session had never been created.
  EXPECT_EQ(orvarudp_client_create_and_connect(&r, kLo, 0, kLo, port, 1000), -1);
  EXPECT_EQ(r.host, nullptr);
  EXPECT_EQ(r.mutex, nullptr);
  // Every try sent a connect request to the same peer.
  int datagrams = 0;
  char buf[2048];
  while (recv(silent, buf, sizeof buf, MSG_DONTWAIT) > 0) datagrams++;
  EXPECT_GE(datagrams, 2);
  close(silent);
}

// The client keeps trying for up to 4000 ms. result starts at 1 so that it differs from both 0 and
// -1 until the thread stores its answer.
TEST_F(ReliableUdp, ConnectReachesAPeerThatAppearsDuringTheTries) {
  uint16_t port = 0;
  int silent = silent_udp_socket(&port);
  ASSERT_GE(silent, 0);
  orvarudp r{};
  std::atomic<int> result{1};
  std::thread client([&] { result = orvarudp_client_create_and_connect(&r, kLo, 0, kLo, port, 4000); });
  // The first request is lost; then the peer comes up on the same port.
  pollfd p{silent, POLLIN, 0};
  // Waits until the first connect request has landed on the silent socket, then closes it to free
  // the port for the ENet host.
  ASSERT_EQ(poll(&p, 1, orvatest::kHangMs), 1);
  close(silent);
  EnetPeerHost server(port, EnetPeerHost::Echo);
  ASSERT_TRUE(server.ok());
  client.join();
  ASSERT_EQ(result.load(), 0);
  std::vector<uint8_t> got;
  ASSERT_EQ(orvarudp_send(&r, "ping", 4), 0);
  EXPECT_EQ(recv_one(&r, &got), 4);
  orvarudp_disconnect(&r);
}

TEST_F(ReliableUdp, OversizeMessageIsDroppedAndTheNextArrives) {
  uint16_t port = conntest::freeLoopbackPort(SOCK_DGRAM);
  // In Sink mode the host pushes a 2000-byte message and then a 10-byte one on connect.
  EnetPeerHost server(port, EnetPeerHost::Sink, {std::vector<uint8_t>(2000, 7), std::vector<uint8_t>(10, 9)});
  ASSERT_TRUE(server.ok());
  orvarudp r{};
  ASSERT_EQ(orvarudp_client_create_and_connect(&r, kLo, 0, kLo, port, 3000), 0);
  std::vector<uint8_t> got;
  // The 2000-byte message does not fit the 1000-byte buffer. The receive reports -2 and drops the
  // message rather than holding it, so the next receive gets the 10 bytes.
  EXPECT_EQ(recv_one(&r, &got, 1000), -2);
  EXPECT_EQ(recv_one(&r, &got, 1000), 10);
  EXPECT_EQ(got, std::vector<uint8_t>(10, 9));
  orvarudp_disconnect(&r);
}

// Sends 1024-byte messages until the session refuses one with -2.
TEST_F(ReliableUdp, BacklogCapRefusesAndRecoversOnceDrained) {
  uint16_t port = conntest::freeLoopbackPort(SOCK_DGRAM);
  EnetPeerHost server(port, EnetPeerHost::Sink);
  ASSERT_TRUE(server.ok());
  orvarudp r{};
  ASSERT_EQ(orvarudp_client_create_and_connect(&r, kLo, 0, kLo, port, 3000), 0);
  std::vector<uint8_t> m(1024, 0x55);
  int sent = 0, result = 0;
  // Nothing services the host meanwhile, so messages stay queued.
  while ((result = orvarudp_send(&r, m.data(), 1024)) == 0) sent++;
  EXPECT_EQ(result, -2);
  // The first messages left at once (up to ENet's window); the rest fill the cap exactly.
  EXPECT_GE(sent, 1024);
  EXPECT_LE(orvarudp_backlog(&r), ORVA_RUDP_BACKLOG_MAX);
  // Together the two bounds put the backlog less than one 1024-byte message below the cap.
  EXPECT_GT(orvarudp_backlog(&r), ORVA_RUDP_BACKLOG_MAX - 1024);
  EXPECT_EQ(orvarudp_send(&r, m.data(), 1024), -2) << "still full, still refused";
  // Receiving services the host: the queue drains and sends are taken again.
  std::vector<uint8_t> buf(2048);
  auto end = std::chrono::steady_clock::now() + orvatest::kHang;
  // Receiving until the backlog falls to half the cap lets ENet pass queued messages on, and kHang
  // bounds the wait.
  while (orvarudp_backlog(&r) > ORVA_RUDP_BACKLOG_MAX / 2 && std::chrono::steady_clock::now() < end)
    orvarudp_recv(&r, buf.data(), static_cast<int>(buf.size()));
  EXPECT_EQ(orvarudp_send(&r, m.data(), 1024), 0);
  // The host must eventually count every accepted message plus the one taken after draining.
  while (server.received() < sent + 1 && std::chrono::steady_clock::now() < end)
    orvarudp_recv(&r, buf.data(), static_cast<int>(buf.size()));
  EXPECT_EQ(server.received(), sent + 1) << "nothing queued was lost";
  EXPECT_EQ(orvarudp_disconnect(&r), 0);
}

TEST_F(ReliableUdp, ConfirmationOverAReliableUdpWinner) {
  // Sets the handshake wait for every case below, so the silent device fails within it.
  orva_config(ORVA_CFG_CONN_HANDSHAKE_US, "400000");
  struct Case {
    const char *what;
    EnetPeerHost::Mode mode;
    const char *version;
    int result, code, echo_tests;
  } cases[] = {
      {"notice", EnetPeerHost::Notice, "0.0.8", 0, 0, 1},
      {"silent device", EnetPeerHost::Sink, "0.0.8", -1, ORVA_CONN_ERR_HS_TIMEOUT, 1},
      {"answer larger than the buffer", EnetPeerHost::Huge, "0.0.8", -1, ORVA_CONN_ERR_RUDP_RECV, 1},
      {"version 0.0.3 sends without waiting", EnetPeerHost::Sink, "0.0.3", 0, 0, 1},
      {"no version: no confirmation", EnetPeerHost::Sink, "", 0, 0, 0},
      {"0.0.10 lies below 0.0.3 as a byte string: no confirmation", EnetPeerHost::Sink, "0.0.10", 0, 0, 0},
  };
  // echo_tests is how many messages the device must receive: one for each version that sends, none
  // where no confirmation is attempted.
  for (const Case &c : cases) {
    uint16_t port = conntest::freeLoopbackPort(SOCK_DGRAM);
    EnetPeerHost device(port, c.mode);
    ASSERT_TRUE(device.ok());
    orvaconn *conn = orvaconn_new();
    // The connection is assembled by hand with a reliable-UDP winner and no socket, so the
    // handshake runs over the ENet session alone.
    conn->winner = new orvausrconn();
    conn->winner->sock = -1;
    conn->winner->sock_type = ORVA_SOCK_RUDP;
    ASSERT_EQ(orvarudp_client_create_and_connect(&conn->winner->rudp, kLo, 0, kLo, port, 3000), 0);
    // A notice reply confirms. Silence ends in ORVA_CONN_ERR_HS_TIMEOUT, and a 9000-byte reply
    // overflows the receive, giving ORVA_CONN_ERR_RUDP_RECV.
    EXPECT_EQ(orvaconnhandshake(conn, c.version, "DEVR"), c.result) << c.what;
    EXPECT_EQ(lib_orvaeucconn_get_err_code(conn), c.code) << c.what;
    // What was sent has left once the session is serviced.
    std::vector<uint8_t> buf(16);
    auto end = std::chrono::steady_clock::now() + orvatest::kHang;
    // Receiving services the session, so queued sends leave before the count is checked.
    while (device.received() < c.echo_tests && std::chrono::steady_clock::now() < end)
      orvarudp_recv(&conn->winner->rudp, buf.data(), 16);
    EXPECT_EQ(device.received(), c.echo_tests) << c.what;
    lib_orvaeucconn_close(conn);
  }
}

// A reader that waits for the host's next work (orvarudp_wait, then a receive) instead of
// polling: what it must still be woken for.
TEST_F(ReliableUdp, AWaitingReaderWakesForEveryKindOfWork) {
  // The loop ends on a received length, or on -1 when orvarudp_wait itself returns a negative
  // result.
  enum What { PeerMessage, SendFromAnotherThread, Interrupt, PeerVanishes };
  const struct {
    const char *what;
    What kind;
    int outcome;  // the receive that ends the loop: a length, or -1
  } cases[] = {
      {"a message from the peer", PeerMessage, 4},
      {"a send from another thread, echoed", SendFromAnotherThread, 5},
      {"an interrupt", Interrupt, -1},
      {"a peer gone silent: ENet's retransmit time-outs still run", PeerVanishes, -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    uint16_t port = conntest::freeLoopbackPort(SOCK_DGRAM);
    // Only the send case needs an echo. In the peer-message case the host pushes four bytes on
    // connect.
    auto device = std::make_unique<EnetPeerHost>(
        port, c.kind == SendFromAnotherThread ? EnetPeerHost::Echo : EnetPeerHost::Sink,
        c.kind == PeerMessage ? std::vector<std::vector<uint8_t>>{{1, 2, 3, 4}} : std::vector<std::vector<uint8_t>>{});
    ASSERT_TRUE(device->ok());
    orvarudp r{};
    ASSERT_EQ(orvarudp_client_create_and_connect(&r, kLo, 0, kLo, port, 3000), 0);
    std::thread other;
    if (c.kind == PeerVanishes) {
      device.reset();  // no disconnect: the peer just stops answering
      // The ENet timeout arguments are a limit of 4, a minimum of 300 ms and a maximum of 2000 ms,
      // so the vanished peer is timed out within seconds.
      enet_peer_timeout(r.peer, 4, 300, 2000);
      // A reliable message to the dead peer gives ENet an unacknowledged send to retransmit and
      // time out.
      ASSERT_EQ(orvarudp_send(&r, "lost", 4), 0);
    }
    if (c.kind == SendFromAnotherThread || c.kind == Interrupt)
      other = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let the reader settle in its wait
        if (c.kind == Interrupt)
          orvarudp_interrupt(&r);
        else
          orvarudp_send(&r, "hello", 5);
      });
    // Every wait may be long: only the host's own work ends it early.
    const auto until = std::chrono::steady_clock::now() + orvatest::kHang;
    int outcome = -3;
    std::vector<uint8_t> buf(64);
    while (std::chrono::steady_clock::now() < until) {
      // Each wait may last 60 seconds, so any case ending before kHang was woken by the host's
      // work.
      const int w = orvarudp_wait(&r, 60000);
      if (w < 0) {
        outcome = -1;
        break;
      }
      // Zero means the wait ended without work, so the loop waits again.
      if (w == 0) continue;
      const int n = orvarudp_recv(&r, buf.data(), static_cast<int>(buf.size()));
      // Woken but no message is ready yet, so the loop keeps waiting.
      if (n == -3 || n == -4) continue;
      outcome = n;
      break;
    }
    if (other.joinable()) other.join();
    EXPECT_EQ(outcome, c.outcome);
    orvarudp_disconnect(&r);
  }
}

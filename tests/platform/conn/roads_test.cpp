// The roads to a simulated device: direct LAN connect, LAN road with the derived login,
// relay, UPnP, the device calling back (TCP outside) and the media server. Each one must
// carry bytes both ways with the key the device handed out, and fail with its own code.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "conn/conn.h"
#include "conn/roads.h"
#include "conn/rpc.h"
#include "connsim.h"
#include "orva/config_keys.h"
#include "orva/protocol_constants.h"
#include "runtime/log.h"

using namespace conntest;

namespace {

const char *kCam1Lan = "127.0.0.21";
constexpr uint16_t kCam1Port = 30001;
const char *kCam2Lan = "127.0.0.23";
constexpr uint16_t kCam2Port = 30003;
const char *kCam2Upnp = "127.0.0.24";
constexpr uint16_t kCam2UpnpPort = 30004;

// Reads one whole framed message from a connection's byte stream.
bool read_frame(orvaconn *conn, std::vector<uint8_t> *out, std::vector<uint8_t> *stash) {
  // Waits until orvatest::kHang has passed, then gives up and returns false. Each frame's first
  // four bytes carry its total length in the low 29 bits, and that length counts the length word
  // itself. For example, with 10 bytes stashed and a length of 6, the first 6 bytes are returned
  // and 4 stay in the stash for the next call.
  auto end = std::chrono::steady_clock::now() + orvatest::kHang;
  while (std::chrono::steady_clock::now() < end) {
    // Whole frames already in the stash are handed out before any wait. This way a second message
    // that came in the same segment is not lost.
    if (stash->size() >= 4) {
      uint32_t len = orva_lenword_get(stash->data()) & 0x1fffffff;
      if (stash->size() >= len) {
        out->assign(stash->begin(), stash->begin() + len);
        stash->erase(stash->begin(), stash->begin() + len);
        return true;
      }
    }
    // Each wait gets a fresh budget of 200000. A wait that times out (r == 0) only loops back to
    // the deadline check, while an error or a closed stream ends the read at once.
    uint32_t budget = 200000;
    int r = lib_orvaeucconn_select(conn, &budget);
    if (r < 0) return false;
    if (r == 0) continue;
    uint8_t buf[4096];
    int n = lib_orvaeucconn_recv(conn, buf, sizeof buf);
    if (n <= 0) return false;
    stash->insert(stash->end(), buf, buf + n);
  }
  return false;
}

// Builds one RPC message around the payload, under the given method name, with the next
// transaction id. The payload is copied into a zeroed body first. A failed encode is recorded as a
// test failure, but whatever bytes msg holds are still returned.
std::vector<uint8_t> frame(const char *method, const std::string &payload) {
  orva_rpc_bodybuf body;
  std::memset(&body, 0, sizeof body);
  std::memcpy(body.buf, payload.data(), payload.size());
  body.len = payload.size();
  orva_rpc_msgbuf msg;
  std::memset(&msg, 0, sizeof msg);
  EXPECT_TRUE(orva_rpc_RpcHeader_encode(&msg, ORVA_RPC_VERSION, method, 1, 0, "", &body, orva_next_trans_id(), 1));
  return {msg.buf, msg.buf + msg.len};
}

// Shares one simulated platform process across every test in the suite. TearDown puts both devices
// and both servers back to their plain behaviour, so each test starts from the same state.
class Roads : public ::testing::Test {
 protected:
  // The time budget and handshake settings are written before the library starts. The device
  // arguments carry the same addresses and ports as the constants above: CAM1 has a LAN login, and
  // CAM2 has a LAN address plus a UPnP mapping.
  static void SetUpTestSuite() {
    setting(ORVA_CFG_CONN_TIME_BUDGET_US, "800000");
    setting(ORVA_CFG_CONN_HANDSHAKE_US, "800000");
    ASSERT_EQ(lib_orvaeucconn_init(), 0);
    // release() hands the process to the raw static pointer. TearDownTestSuite deletes it.
    sim_ = startPlatform({"--platform-device", "id=CAM1,lan=127.0.0.21:30001,user=admin,pass=secret9",
                          "--platform-device", "id=CAM2,lan=127.0.0.23:30003,upnp=127.0.0.24:30004"})
               .release();
  }
  // The simulator is deleted before the library is stopped.
  static void TearDownTestSuite() {
    delete sim_;
    sim_ = nullptr;
    lib_orvaeucconn_deinit();
  }
  // Clears the auth and confirm modes and sets version 0.0.8 on both devices. It also clears the
  // relay and media-server fault modes. Without this, a failure mode left by one test's last case
  // would carry over into the next test.
  void TearDown() override {
    for (const char *id : {"CAM1", "CAM2"})
      sim_->call("platform.device.set",
                 std::string("{\"id\":\"") + id + R"(","auth":"","confirm":"","version":"0.0.8"})");
    for (const char *s : {"relay", "ms"})
      sim_->call("platform.fault", std::string("{\"server\":\"") + s + R"(","mode":""})");
  }
  // In a void helper, a failed ASSERT only returns from the helper. The calling test goes on
  // running.
  static void device(const std::string &id, const std::string &field, const std::string &value) {
    ASSERT_TRUE(sim_->call("platform.device.set", "{\"id\":\"" + id + "\",\"" + field + "\":\"" + value + "\"}").ok);
  }
  static void fault(const std::string &server, const std::string &mode) {
    ASSERT_TRUE(sim_->call("platform.fault", "{\"server\":\"" + server + "\",\"mode\":\"" + mode + "\"}").ok);
  }
  // Asks the simulator for the key it most recently handed out for this device.
  static std::string lastKey(const std::string &id) {
    return sim_->call("platform.device.info", "{\"id\":\"" + id + "\"}").str("lastKey");
  }
  // The established connection: matching key, and a message there and back.
  static void expectCarries(orvaconn *conn, const std::string &id, int conn_type) {
    ASSERT_EQ(lib_orvaeucconn_get_err_code(conn), 0);
    orvausrconn *w = lib_orvaeucconn_get_conn_identifer(conn);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(lib_orvaeucconn_get_conn_type(conn), conn_type);
    EXPECT_EQ(lib_orvaeucconn_get_sock_type(conn), ORVA_SOCK_TCP);
    std::string key = lastKey(id);
    EXPECT_EQ(key.size(), 32u);
    // The record pointer is read as a C string. This only matches if the key is NUL-terminated at
    // the start of the record.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(w)), key) << "the key is the record's first field";
    std::vector<uint8_t> out = frame("SimPing", "payload for " + id), back, stash;
    ASSERT_EQ(lib_orvaeucconn_send(conn, out.data(), static_cast<int>(out.size())), 0);
    ASSERT_TRUE(read_frame(conn, &back, &stash));
    EXPECT_EQ(back, out);
  }
  static orvatest::SimProcess *sim_;
};
// Stays null until SetUpTestSuite runs.
orvatest::SimProcess *Roads::sim_ = nullptr;

}  // namespace

// Calls orvausrconn_recv directly on a bare transport record, with no connection or simulator
// involved. Each case is checked both on its return value and on the debug line it writes to
// stdout.
TEST(StreamRead, EndsAsTheStreamDoes) {
  // One plain read on a TCP transport (a local stream stands in for it): what it returns
  // and the line it logs. Interruptions and reads of nothing yet are tried 7 times in all.
  struct Case {
    const char *what;
    bool data, peer_closed, not_a_socket;
    int stale_errno;  // the error indicator as the read finds it
    int result;
    const char *line;
  } cases[] = {
      {"data", true, false, false, 0, 3, nullptr},
      {"the peer closed the stream", false, true, false, 0, -1, "recv(peer1)["},
      {"end of stream while an interruption stands", false, true, false, EINTR, -1, "recv(peer4)["},
      {"nothing to read, again and again", false, false, false, 0, -1, "recv(peer2)["},
      {"another failure", false, false, true, 0, -1, "recv(peer3)["},
  };
  for (const Case &c : cases) {
    int sv[2];
    // sv[0] is the read end under test. The pipe gives a descriptor that is not a socket, so recv
    // on it fails with ENOTSOCK; that is the "another failure" case.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    int fds[2] = {-1, -1};
    ASSERT_EQ(pipe(fds), 0);
    // Non-blocking, so an empty socket fails with EAGAIN instead of waiting. That yields the
    // "nothing to read" case.
    fcntl(sv[0], F_SETFL, O_NONBLOCK);
    if (c.data) {
      ASSERT_EQ(write(sv[1], "abc", 3), 3);
    }
    // Closing the writer makes recv see end of stream.
    if (c.peer_closed) close(sv[1]);
    orvausrconn t{};
    t.sock_type = ORVA_SOCK_TCP;
    t.sock = c.not_a_socket ? fds[0] : sv[0];
    char buf[16];
    dbg_on();
    testing::internal::CaptureStdout();
    // errno is set right before the call. This shows whether the read takes an error left over
    // from earlier as its own: in the EINTR case the stream has ended, yet a different line
    // (peer4) is expected.
    errno = c.stale_errno;
    const int n = orvausrconn_recv(&t, buf, sizeof buf);
    const std::string log = testing::internal::GetCapturedStdout();
    // Debug output stays on only when ORVA_TEST_DEBUG is set in the environment.
    if (!std::getenv("ORVA_TEST_DEBUG")) dbg_off();
    EXPECT_EQ(n, c.result) << c.what;
    if (c.line) {
      EXPECT_NE(log.find(c.line), std::string::npos) << c.what << ": " << log;
    } else {
      // A successful read must not log any recv(peer line.
      EXPECT_EQ(log.find("recv(peer"), std::string::npos) << c.what << ": " << log;
    }
    close(sv[0]);
    // sv[1] was already closed in the peer-closed cases.
    if (!c.peer_closed) close(sv[1]);
    close(fds[0]);
    close(fds[1]);
  }
}

TEST_F(Roads, DirectLanConnect) {
  orvaconn *conn = lib_orvaeucconn_localconnect("CAM1", "admin", "secret9", kCam1Lan, kCam1Port);
  ASSERT_NE(conn, nullptr);
  // The transport must count as a LAN road and carry the device's key.
  expectCarries(conn, "CAM1", ORVA_CONN_LAN);
  orva_sockaddr peer{}, local{};
  EXPECT_EQ(lib_orvaeucconn_get_peer_name(conn, &peer), 0);
  EXPECT_EQ(peer.ip, ip(kCam1Lan));
  EXPECT_EQ(peer.port, kCam1Port);
  EXPECT_EQ(lib_orvaeucconn_get_sock_name(conn, &local), 0);
  // A non-zero local port shows the socket was bound to a real port.
  EXPECT_NE(local.port, 0);
  lib_orvaeucconn_close(conn);
}

// Each case sets CAM1's auth and confirm modes, then connects. The connect always returns a
// record, even on failure, and that record holds the case's code. Failures in the auth stage end
// in the ORVA_CONN_ERR_* codes shown or in 4001, while failures at the notice stage end in the
// handshake timeout. Port 30099 has nothing listening on it.
TEST_F(Roads, DirectLanConnectFailures) {
  struct Case {
    const char *what;
    const char *auth, *confirm;
    const char *id, *pass;
    uint16_t port;
    int code;
  } cases[] = {
      {"wrong password", "", "", "CAM1", "nope", kCam1Port, ORVA_CONN_ERR_AUTH},
      {"device refuses", "refuse", "", "CAM1", "secret9", kCam1Port, ORVA_CONN_ERR_AUTH},
      {"header code", "code", "", "CAM1", "secret9", kCam1Port, 4001},
      {"no answer", "silent", "", "CAM1", "secret9", kCam1Port, ORVA_CONN_ERR_TIMEOUT},
      {"only undecodable answers", "garbage", "", "CAM1", "secret9", kCam1Port, ORVA_CONN_ERR_TIMEOUT},
      {"an answer under another method is passed over", "othermethod", "", "CAM1", "secret9", kCam1Port,
       ORVA_CONN_ERR_TIMEOUT},
      {"nobody listens", "", "", "CAM1", "secret9", 30099, ORVA_CONN_ERR_CONNECT},
      {"no notice", "", "silent", "CAM1", "secret9", kCam1Port, ORVA_CONN_ERR_HS_TIMEOUT},
      {"six-byte message with the dot", "", "long", "CAM1", "secret9", kCam1Port, ORVA_CONN_ERR_HS_TIMEOUT},
      {"no device id", "", "", "", "secret9", kCam1Port, ORVA_CONN_ERR_PARAM},
  };
  for (const Case &c : cases) {
    device("CAM1", "auth", c.auth);
    device("CAM1", "confirm", c.confirm);
    // The record must exist on every failure so its code can be read.
    orvaconn *conn = lib_orvaeucconn_localconnect(c.id, "admin", c.pass, kCam1Lan, c.port);
    ASSERT_NE(conn, nullptr) << c.what;
    EXPECT_EQ(lib_orvaeucconn_get_err_code(conn), c.code) << c.what;
    // A failed connect holds no transport: nothing to send on, nothing to read.
    EXPECT_EQ(lib_orvaeucconn_get_conn_identifer(conn), nullptr) << c.what;
    EXPECT_EQ(lib_orvaeucconn_send(conn, "abcd", 4), -1) << c.what;
    // With no transport there is no road type either, so it reads as -1.
    EXPECT_EQ(lib_orvaeucconn_get_conn_type(conn), -1) << c.what;
    lib_orvaeucconn_close(conn);
  }
  // 300 is outside 0 to 255, so the address text is refused as a parameter error before any
  // connect.
  orvaconn *conn = lib_orvaeucconn_localconnect("CAM1", "admin", "secret9", "300.1.1.1", kCam1Port);
  EXPECT_EQ(lib_orvaeucconn_get_err_code(conn), ORVA_CONN_ERR_PARAM);
  lib_orvaeucconn_close(conn);
}

// In "split" mode the notice arrives in pieces, and the handshake must still put it together. In
// "joined" mode the notice shares a segment with the device's first message, and that message must
// still be readable afterwards.
TEST_F(Roads, NoticeSplitOrJoinedIsNeitherMissedNorSwallowed) {
  device("CAM1", "confirm", "split");
  orvaconn *conn = lib_orvaeucconn_localconnect("CAM1", "admin", "secret9", kCam1Lan, kCam1Port);
  expectCarries(conn, "CAM1", ORVA_CONN_LAN);
  lib_orvaeucconn_close(conn);

  device("CAM1", "confirm", "joined");
  conn = lib_orvaeucconn_localconnect("CAM1", "admin", "secret9", kCam1Lan, kCam1Port);
  ASSERT_EQ(lib_orvaeucconn_get_err_code(conn), 0);
  // The device's first session message came in the same segment as the notice.
  std::vector<uint8_t> first, stash;
  // Reading SimHello proves the handshake did not drop the bytes that followed the notice.
  ASSERT_TRUE(read_frame(conn, &first, &stash));
  orva_rpc_msgbuf m;
  std::memset(&m, 0, sizeof m);
  std::memcpy(m.buf, first.data(), first.size());
  m.len = first.size();
  orva_rpc_RpcHeader h;
  ASSERT_TRUE(orva_rpc_RpcHeader_decode(&h, &m));
  EXPECT_STREQ(h.method, "SimHello");
  lib_orvaeucconn_close(conn);
}

// Runs the LAN road by hand. CAM2 was started with no user or password, so the login must be the
// one orva_lan_credentials derives from the device id.
TEST_F(Roads, LanRoadWithTheDerivedLoginThenConfirmation) {
  orvaconn *conn = orvaconn_new();
  std::strcpy(conn->device_id, "CAM2");
  // Each buffer holds 33 chars.
  char user[33], pass[33];
  orva_lan_credentials("CAM2", user, pass);
  ASSERT_EQ(orvaeucconnbylocal(conn, ip(kCam2Lan), kCam2Port, user, pass), 0);
  conn->winner = new orvausrconn();
  // Moves the candidate's transport into the winner. The candidate's socket is left at -1, so
  // closing the record cannot close the same descriptor twice.
  orvausrconn_take(conn->winner, &conn->cand_local);
  EXPECT_EQ(conn->cand_local.sock, -1) << "the candidate keeps nothing";
  // The handshake runs only on the winner, so it must come after the take.
  ASSERT_EQ(orvaconnhandshake(conn, "0.0.9", "CAM2"), 0) << "0.0.9 is a version that waits for the notice";
  expectCarries(conn, "CAM2", ORVA_CONN_LAN);
  lib_orvaeucconn_close(conn);
}

// Runs the relay road on a worker thread. The test polls until the candidate is ready, the road
// fails, or the kHang deadline passes, then hands the candidate over as the winner.
TEST_F(Roads, Relay) {
  orvaconn *conn = orvaconn_new();
  std::strcpy(conn->device_id, "CAM2");
  std::strcpy(conn->user_name, "acct");
  std::strcpy(conn->user_pass, "secret");
  conn->relay_ip = epIp(ORVA_SIM_RELAY_EP);
  conn->relay_port = epPort(ORVA_SIM_RELAY_EP);
  ASSERT_TRUE(orvaconn_start_worker(conn, Road::Relay));
  auto end = std::chrono::steady_clock::now() + orvatest::kHang;
  // This checks the flags every 5 ms.
  while (!conn->cand_relay.ready.load() && !conn->relay_failed.load() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(conn->cand_relay.ready.load());
  conn->winner = new orvausrconn();
  orvausrconn_take(conn->winner, &conn->cand_relay);
  // Setting decided marks the race as over before the handshake.
  conn->decided.store(1);
  ASSERT_EQ(orvaconnhandshake(conn, "0.0.8", "CAM2"), 0);
  expectCarries(conn, "CAM2", ORVA_CONN_RELAY);
  orva_sockaddr peer{};
  lib_orvaeucconn_get_peer_name(conn, &peer);
  // On the relay road the peer is the relay's address, not the device's.
  EXPECT_EQ(peer.ip, epIp(ORVA_SIM_RELAY_EP));
  lib_orvaeucconn_close(conn);
}

// Calls the relay road directly on the test thread. Codes the relay or device sends, such as 5005
// and 4004, come back unchanged. Every failure must leave the relay candidate with no socket. Port
// 81 has nothing listening on it.
TEST_F(Roads, RelayFailures) {
  struct Case {
    const char *what, *mode, *id;
    uint32_t port;
    int code;
  } cases[] = {
      {"relay refuses with a code", "code", "CAM2", 0, 5005},
      {"device offline", "", "NOPE", 0, 4004},
      {"no echo from the device", "noecho", "CAM2", 0, ORVA_CONN_ERR_TIMEOUT},
      {"undecodable answer", "garbage", "CAM2", 0, ORVA_CONN_ERR_CODEC},
      {"silent relay", "silent", "CAM2", 0, ORVA_CONN_ERR_TIMEOUT},
      {"nobody listens", "", "CAM2", 81, ORVA_CONN_ERR_CONNECT},
  };
  for (const Case &c : cases) {
    fault("relay", c.mode);
    orvaconn *conn = orvaconn_new();
    std::strcpy(conn->device_id, c.id);
    std::strcpy(conn->user_name, "acct");
    std::strcpy(conn->user_pass, "secret");
    conn->relay_ip = epIp(ORVA_SIM_RELAY_EP);
    conn->relay_port = c.port ? c.port : epPort(ORVA_SIM_RELAY_EP);
    // Failure shows both as a -1 return and as the record's code.
    EXPECT_EQ(orvaeucconnbyrelay(conn), -1) << c.what;
    EXPECT_EQ(lib_orvaeucconn_get_err_code(conn), c.code) << c.what;
    EXPECT_EQ(conn->cand_relay.sock, -1) << c.what;
    lib_orvaeucconn_close(conn);
  }
}

// Fills in the UPnP status the device would report: mapped, at CAM2's UPnP address. conn_upnp then
// runs on the test thread and leaves a ready candidate. The "othermethod" mode, which times out a
// direct LAN connect, must succeed here.
TEST_F(Roads, Upnp) {
  // The road takes the device's answer whatever method it comes under.
  for (const char *auth : {"", "othermethod"}) {
    device("CAM2", "auth", auth);
    orvaconn *conn = orvaconn_new();
    std::strcpy(conn->device_id, "CAM2");
    conn->p2pinit.has_upnp_status = true;
    conn->p2pinit.upnp_status = 1;
    std::strcpy(conn->p2pinit.upnp_ipaddr, kCam2Upnp);
    conn->p2pinit.upnp_port = kCam2UpnpPort;
    conn_upnp(conn);
    ASSERT_TRUE(conn->cand_upnp.ready.load()) << auth;
    conn->winner = new orvausrconn();
    orvausrconn_take(conn->winner, &conn->cand_upnp);
    conn->decided.store(1);
    ASSERT_EQ(orvaconnhandshake(conn, "0.0.8", "CAM2"), 0) << auth;
    expectCarries(conn, "CAM2", ORVA_CONN_UPNP);
    lib_orvaeucconn_close(conn);
  }
  // Puts CAM2's auth mode back to plain.
  device("CAM2", "auth", "");
}

// Every failing UPnP attempt marks the road as failed and leaves the candidate not ready. Only a
// refusal sets an error code (AUTH). Silence, a bad header, a status of 0 (nothing mapped) and a
// dead port 30098 all leave the code at 0.
TEST_F(Roads, UpnpFailures) {
  struct Case {
    const char *what, *auth;
    uint32_t status, port;
    int code;
  } cases[] = {
      {"refused", "refuse", 1, kCam2UpnpPort, ORVA_CONN_ERR_AUTH},
      {"silent device (no code set)", "silent", 1, kCam2UpnpPort, 0},
      {"undecodable header ends it", "garbage", 1, kCam2UpnpPort, 0},
      {"nothing mapped", "", 0, kCam2UpnpPort, 0},
      {"nobody listens", "", 1, 30098, 0},
  };
  for (const Case &c : cases) {
    device("CAM2", "auth", c.auth);
    orvaconn *conn = orvaconn_new();
    std::strcpy(conn->device_id, "CAM2");
    conn->p2pinit.has_upnp_status = true;
    conn->p2pinit.upnp_status = c.status;
    std::strcpy(conn->p2pinit.upnp_ipaddr, kCam2Upnp);
    conn->p2pinit.upnp_port = c.port;
    conn_upnp(conn);
    EXPECT_TRUE(conn->upnp_failed.load()) << c.what;
    EXPECT_FALSE(conn->cand_upnp.ready.load()) << c.what;
    EXPECT_EQ(lib_orvaeucconn_get_err_code(conn), c.code) << c.what;
    lib_orvaeucconn_close(conn);
  }
}

TEST_F(Roads, TcpOutsideAcceptsOnlyTheDevice) {
  orvaconn *conn = orvaconn_new();
  std::strcpy(conn->device_id, "CAM2");
  conn->local_ip = ip("127.0.0.1");
  conn->local_port = freeLoopbackPort(SOCK_STREAM);
  orvaconn_add_known_ip(conn, ip(kCam2Lan));
  const double auth_before = sim_->call("platform.device.info", R"({"id":"CAM2"})").num("authOk");
  ASSERT_TRUE(orvaconn_start_worker(conn, Road::TcpListen));
  std::string port = std::to_string(conn->local_port);
  // Strangers call first (this test itself once the listener is up, then a simulated
  // caller from another address): turned away, and the listener keeps waiting.
  auto end = std::chrono::steady_clock::now() + orvatest::kHang;
  bool up = false;
  // Retries with no pause until a connect succeeds or kHang passes.
  while (!up && std::chrono::steady_clock::now() < end) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(conn->local_port));
    up = connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    close(s);
  }
  ASSERT_TRUE(up);
  ASSERT_TRUE(sim_->call("platform.device.callback",
                         R"({"id":"CAM2","host":"127.0.0.1","from":"127.0.0.66","port":)" + port + "}")
                  .ok);
  // Without "from", the callback must come from CAM2's LAN address, since the candidate's peer is
  // checked against it below.
  ASSERT_TRUE(sim_->call("platform.device.callback", R"({"id":"CAM2","host":"127.0.0.1","port":)" + port + "}").ok);
  while (!conn->cand_tcpout.ready.load() && !conn->tcplisten_ended.load() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(conn->cand_tcpout.ready.load()) << sim_->output();
  EXPECT_EQ(conn->cand_tcpout.peer_ip, ip(kCam2Lan));
  conn->winner = new orvausrconn();
  orvausrconn_take(conn->winner, &conn->cand_tcpout);
  conn->decided.store(1);
  ASSERT_EQ(orvaconnhandshake(conn, "0.0.8", "CAM2"), 0);
  expectCarries(conn, "CAM2", ORVA_CONN_TCP_OUTSIDE);
  // The stranger never got as far as the device's login.
  EXPECT_EQ(sim_->call("platform.device.info", R"({"id":"CAM2"})").num("authOk") - auth_before, 1);
  lib_orvaeucconn_close(conn);
}

// Runs the listener on the test thread with nobody calling. It must return on its own with the
// ended flag set and no candidate.
TEST_F(Roads, TcpOutsideListenerEndsWhenNobodyCalls) {
  orvaconn *conn = orvaconn_new();
  std::strcpy(conn->device_id, "CAM2");
  conn->local_port = freeLoopbackPort(SOCK_STREAM);
  orvaconn_add_known_ip(conn, ip(kCam2Lan));
  conn_tcp_listen(conn);
  EXPECT_TRUE(conn->tcplisten_ended.load());
  EXPECT_FALSE(conn->cand_tcpout.ready.load());
  lib_orvaeucconn_close(conn);
}

// Starts a listener worker, then gives the record a winner holding a fresh socket. Release must
// stop the worker, so the port stops answering. It must also leave the winner's descriptor open,
// since that descriptor now belongs to the caller, who closes it at the end.
TEST_F(Roads, ReleaseKeepsTheWinnersTransportAndOutlivesNoWorker) {
  orvaconn *conn = orvaconn_new();
  std::strcpy(conn->device_id, "CAM2");
  conn->local_port = freeLoopbackPort(SOCK_STREAM);
  ASSERT_TRUE(orvaconn_start_worker(conn, Road::TcpListen));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(conn->local_port));
  auto reachable = [&a] {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    bool ok = connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    close(s);
    return ok;
  };
  auto end = std::chrono::steady_clock::now() + orvatest::kHang;
  while (!reachable() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The port must answer before release, or the later unreachable check would prove nothing.
  ASSERT_TRUE(reachable()) << "the listener came up";
  const int kept = socket(AF_INET, SOCK_STREAM, 0);
  conn->winner = new orvausrconn();
  conn->winner->sock = kept;
  conn->winner->sock_type = ORVA_SOCK_TCP;
  lib_orvaeucconn_release(conn);
  EXPECT_FALSE(reachable()) << "the listener ended with its record";
  // F_GETFD returns -1 only if the descriptor is closed.
  EXPECT_NE(fcntl(kept, F_GETFD), -1) << "the winner's socket stays the caller's";
  close(kept);
}

// The media server answers with a kind of 0 and a connection that counts as a relay road.
TEST_F(Roads, MediaServer) {
  // kind starts at -1 and conn at null, so the call must set both.
  orvaconn_msresult res{-1, nullptr};
  ASSERT_EQ(orvaconnconect_mslive(epIp(ORVA_SIM_MS_EP), epPort(ORVA_SIM_MS_EP), "CAM2", "acct", "secret", &res), 0);
  EXPECT_EQ(res.kind, 0);
  ASSERT_NE(res.conn, nullptr);
  expectCarries(res.conn, "CAM2", ORVA_CONN_RELAY);
  lib_orvaeucconn_close(res.conn);
}

// Here the return value of orvaconnconect_mslive is itself the code: 0 on success, or the server's
// or library's code on failure. Port 7101 has nothing listening on it.
TEST_F(Roads, MediaServerFailures) {
  struct Case {
    const char *what, *mode, *id;
    uint16_t port;
    int code;
  } cases[] = {
      {"silent server", "silent", "CAM2", 0, ORVA_CONN_ERR_MS_TIMEOUT},
      {"undecodable answer", "garbage", "CAM2", 0, ORVA_CONN_ERR_CODEC},
      {"undecodable header", "badheader", "CAM2", 0, ORVA_CONN_ERR_CODEC},
      {"server code", "code", "CAM2", 0, 5005},
      {"unknown device", "", "NOPE", 0, 4004},
      {"no device id", "", "", 0, ORVA_CONN_ERR_PARAM},
      {"nobody listens", "", "CAM2", 7101, ORVA_CONN_ERR_CONNECT},
  };
  for (const Case &c : cases) {
    fault("ms", c.mode);
    orvaconn_msresult res{-1, nullptr};
    EXPECT_EQ(orvaconnconect_mslive(epIp(ORVA_SIM_MS_EP), c.port ? c.port : epPort(ORVA_SIM_MS_EP), c.id, "acct",
                                    "secret", &res),
              c.code)
        << c.what;
    // On every failure res.conn stays null, so there is nothing to close.
    EXPECT_EQ(res.conn, nullptr) << c.what << ": nothing handed back";
  }
}

// A fresh record has no winner. The handshake must then fail on its send, with HS_SEND, for an
// empty version and for both real ones.
TEST_F(Roads, ConfirmationNeedsALiveTransport) {
  for (const char *ver : {"", "0.0.2", "0.0.8"}) {
    orvaconn *conn = orvaconn_new();
    EXPECT_EQ(orvaconnhandshake(conn, ver, "CAM2"), -1) << ver;
    EXPECT_EQ(lib_orvaeucconn_get_err_code(conn), ORVA_CONN_ERR_HS_SEND) << ver;
    lib_orvaeucconn_close(conn);
  }
}

// Versions compare byte by byte, not as numbers. "0.0.10" sorts below "0.0.3" because '1' < '3' at
// the fifth byte, and "0.1" sorts above "0.0.9" because '1' > '0' at the third. A null version
// sorts below any version.
TEST_F(Roads, VersionsCompareAsByteStrings) {
  struct Case {
    const char *a, *b;
    int sign;
  } cases[] = {
      {"0.0.10", "0.0.3", -1}, {"0.0.3", "0.0.3", 0}, {"0.0.4", "0.0.3", 1},
      {"0.0.5", "0.0.6", -1},  {"", "0.0.3", -1},     {nullptr, "0.0.3", -1},
      {"0.1", "0.0.9", 1},     {"1.0.0", "0.0.8", 1}, {"", "", 0},
  };
  for (auto &c : cases) {
    int r = orva_version_compare(c.a, c.b);
    // Reduces any result to its sign: r = -2 gives 0 - 1 = -1.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << (c.a ? c.a : "null") << " vs " << c.b;
  }
}

// Each entry point called with a null record gives -1, or null where it returns a pointer. Close
// accepts null.
TEST_F(Roads, EntryPointsRefuseBadArguments) {
  char buf[16];
  uint32_t budget = 1000;
  orva_sockaddr a{};
  EXPECT_EQ(lib_orvaeucconn_send(nullptr, "x", 1), -1);
  EXPECT_EQ(lib_orvaeucconn_recv(nullptr, buf, 16), -1);
  EXPECT_EQ(lib_orvaeucconn_select(nullptr, &budget), -1);
  EXPECT_EQ(lib_orvaeucconn_get_err_code(nullptr), -1);
  EXPECT_EQ(lib_orvaeucconn_get_sock_type(nullptr), -1);
  EXPECT_EQ(lib_orvaeucconn_get_peer_name(nullptr, &a), -1);
  EXPECT_EQ(lib_orvaeucconn_get_conn_identifer(nullptr), nullptr);
  EXPECT_EQ(lib_orvaeucconn_none(), nullptr);
  lib_orvaeucconn_close(nullptr);
  orvaconn *conn = lib_orvaeucconn_localconnect("CAM1", "admin", "secret9", kCam1Lan, kCam1Port);
  ASSERT_EQ(lib_orvaeucconn_get_err_code(conn), 0);
  // A zero length or a null buffer on send is refused with -1.
  EXPECT_EQ(lib_orvaeucconn_send(conn, "x", 0), -1);
  EXPECT_EQ(lib_orvaeucconn_send(conn, nullptr, 4), -1);
  // A zero-length recv gives -2, not -1, so a caller can tell it apart from a failed read.
  EXPECT_EQ(lib_orvaeucconn_recv(conn, buf, 0), -2);
  lib_orvaeucconn_close(conn);
}

// Each rejected text returns -1 and leaves the earlier address in force. "1.2.3" has only three
// parts, and "" is empty.
TEST_F(Roads, PolicyAddressKeepsTheOldOneOnBadText) {
  ASSERT_EQ(lib_orvaeucconn_setconnpolicy("127.0.0.12"), 0);
  EXPECT_EQ(orvaconn_connpolicy_ip(), ip("127.0.0.12"));
  for (const char *bad : {"300.1.1.1", "abc", "1.2.3", ""}) {
    EXPECT_EQ(lib_orvaeucconn_setconnpolicy(bad), -1) << bad;
    EXPECT_EQ(orvaconn_connpolicy_ip(), ip("127.0.0.12")) << bad;
  }
  EXPECT_EQ(lib_orvaeucconn_setconnpolicy(nullptr), -1);
  // init on a running library returns 0, and the policy port is still ORVA_PORT_CONNPOLICY_BASE
  // afterwards.
  EXPECT_EQ(lib_orvaeucconn_init(), 0) << "a second start changes nothing";
  EXPECT_EQ(orvaconn_connpolicy_port(), ORVA_PORT_CONNPOLICY_BASE);
}

// CAM1 holds the login request and never answers, and the budget is set very large. The connect on
// the side thread can then end early only because of the stop.
TEST_F(Roads, StoppingTheLibraryEndsAWaitAtOnce) {
  device("CAM1", "auth", "silent");
  setting(ORVA_CFG_CONN_TIME_BUDGET_US, "600000000");
  // The library is restarted after the setting changes.
  lib_orvaeucconn_deinit();
  ASSERT_EQ(lib_orvaeucconn_init(), 0);
  auto seen = [] { return sim_->call("platform.device.info", R"({"id":"CAM1"})").num("authSeen"); };
  const double before = seen();
  orvaconn *conn = nullptr;
  auto start = std::chrono::steady_clock::now();
  // The record is written by the side thread and read only after join.
  std::thread t([&] { conn = lib_orvaeucconn_localconnect("CAM1", "admin", "secret9", kCam1Lan, kCam1Port); });
  // Stop once the device holds the request, so the connect is waiting for its answer.
  while (seen() == before && std::chrono::steady_clock::now() - start < orvatest::kHang) {
  }
  // Stops while the connect is still waiting for its answer.
  lib_orvaeucconn_deinit();
  t.join();
  // The budget was ten minutes: only the stop can have ended the wait this early.
  EXPECT_LT(std::chrono::steady_clock::now() - start, orvatest::kHang);
  // Even a stopped connect returns a record, with a non-zero code and no transport.
  ASSERT_NE(conn, nullptr);
  EXPECT_NE(lib_orvaeucconn_get_err_code(conn), 0);
  EXPECT_EQ(lib_orvaeucconn_get_conn_identifer(conn), nullptr);
  lib_orvaeucconn_close(conn);
  // Puts the usual budget back and starts the library again, so the test leaves the library
  // running as it found it.
  setting(ORVA_CFG_CONN_TIME_BUDGET_US, "800000");
  ASSERT_EQ(lib_orvaeucconn_init(), 0);
}

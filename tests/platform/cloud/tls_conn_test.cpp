#include "cloud/tls_conn.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "runtime/sockets.h"
#include "runtime/sys_util.h"

#include "tls_test_server.h"

#include <gtest/gtest.h>

#include <future>
#include <poll.h>
#include <string>
#include <vector>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using orvatest::testCaFile;
using orvatest::TlsSession;
using orvatest::TlsTestServer;

constexpr unsigned short kPort = 8443;
const char *const kHost = "127.0.0.10";

struct Conn {
  orva_cloud_conn *c = orva_cloud_conn_create();
  ~Conn() { orva_cloud_conn_destory(c); }
};

class TlsConn : public ::testing::Test {
 protected:
  void SetUp() override {
    orva_config(ORVA_CFG_TLS_CA_FILE, testCaFile("ca.pem").c_str());
    ASSERT_EQ(orva_cloud_conn_init(), 0);
  }
  void TearDown() override {
    orva_cloud_conn_deinit();
    orva_config(ORVA_CFG_TLS_CA_FILE, nullptr);
  }
  static std::string cert(const char *name) { return testCaFile(std::string(name) + ".pem"); }
  static std::string key(const char *name) { return testCaFile(std::string(name) + ".key"); }
};

TEST_F(TlsConn, VerifiedExchange) {
  TlsTestServer server(kHost, kPort, cert("server"), key("server"), [](TlsSession &s) {
    std::string in;
    while (in.size() < 5 && s.readSome(&in)) {
    }
    s.write("echo:" + in);
    s.waitForClose();
  });
  ASSERT_TRUE(server.ok());
  Conn conn;
  ASSERT_EQ(orva_cloud_conn_connect(conn.c, kHost, "hello", kPort), 0);
  EXPECT_EQ(orva_cloud_conn_ready(conn.c), 1);
  EXPECT_EQ(orva_cloud_conn_send(conn.c, "", 0), 0);
  uint32_t budget = orvatest::kHangUs;
  ASSERT_EQ(orva_cloud_conn_select(conn.c, &budget), 1);
  std::string got;
  char buf[64];
  while (got.size() < 10) {
    int n = orva_cloud_conn_recv(conn.c, buf, sizeof buf);
    ASSERT_GT(n, 0);
    got.append(buf, static_cast<size_t>(n));
  }
  EXPECT_EQ(got, "echo:hello");
}

TEST_F(TlsConn, CertificateChecks) {
  struct Case {
    const char *cert;
    bool trust_test_ca;
    int want;
  } cases[] = {
      {"server", true, 0},          {"untrusted-server", true, -1},  // signed by a CA nobody trusts
      {"wrongip-server", true, -1},  // trusted CA, but the certificate names another address
      {"cnonly-server", true, -1},   // the address only in the subject name, no SAN
      {"cndns-server", true, -1},    // the address in the subject name, a DNS-name SAN only
      {"server", false, -1},         // the test CA is not configured
  };
  for (const auto &c : cases) {
    orva_cloud_conn_deinit();
    orva_config(ORVA_CFG_TLS_CA_FILE, c.trust_test_ca ? testCaFile("ca.pem").c_str() : nullptr);
    ASSERT_EQ(orva_cloud_conn_init(), 0);
    TlsTestServer server(kHost, kPort, cert(c.cert), key(c.cert), [](TlsSession &s) { s.waitForClose(); });
    ASSERT_TRUE(server.ok());
    Conn conn;
    EXPECT_EQ(orva_cloud_conn_connect(conn.c, kHost, nullptr, kPort), c.want) << c.cert;
    EXPECT_EQ(orva_cloud_conn_ready(conn.c), c.want == 0 ? 1 : 0) << c.cert;
  }
}

TEST_F(TlsConn, BufferedBytesCountAsReadableAndReadsAreCapped) {
  TlsTestServer server(kHost, kPort, cert("server"), key("server"), [](TlsSession &s) {
    s.write(std::string(1000, 'a'));  // one record
    std::string go;
    s.readSome(&go);
    s.write(std::string(40000, 'b'));
    s.waitForClose();
  });
  Conn conn;
  ASSERT_EQ(orva_cloud_conn_connect(conn.c, kHost, nullptr, kPort), 0);
  uint32_t budget = orvatest::kHangUs;
  ASSERT_EQ(orva_cloud_conn_select(conn.c, &budget), 1);
  char small[10];
  ASSERT_EQ(orva_cloud_conn_recv(conn.c, small, sizeof small), 10);
  // The rest of the record sits inside the TLS session, not on the socket.
  budget = orvatest::kHangUs;
  EXPECT_EQ(orva_cloud_conn_select(conn.c, &budget), 1);
  std::string rest;
  std::vector<char> buf(65536);
  while (rest.size() < 990) {
    int n = orva_cloud_conn_recv(conn.c, buf.data(), static_cast<int>(buf.size()));
    ASSERT_GT(n, 0);
    rest.append(buf.data(), static_cast<size_t>(n));
  }
  EXPECT_EQ(rest, std::string(990, 'a'));
  ASSERT_EQ(orva_cloud_conn_send(conn.c, "go", 2), 0);
  size_t total = 0;
  while (total < 40000) {
    budget = orvatest::kHangUs;
    ASSERT_EQ(orva_cloud_conn_select(conn.c, &budget), 1);
    int n = orva_cloud_conn_recv(conn.c, buf.data(), static_cast<int>(buf.size()));
    ASSERT_GT(n, 0);
    EXPECT_LE(n, 16384);
    total += static_cast<size_t>(n);
  }
  EXPECT_EQ(total, 40000u);
}

TEST_F(TlsConn, ClosedPeerAndBadArguments) {
  TlsTestServer server(kHost, kPort, cert("server"), key("server"), [](TlsSession &) {});
  Conn conn;
  char buf[16];
  EXPECT_EQ(orva_cloud_conn_send(conn.c, "x", 1), -1) << "not connected";
  EXPECT_EQ(orva_cloud_conn_send(conn.c, "", 0), -1) << "not connected, even for 0 bytes";
  EXPECT_EQ(orva_cloud_conn_recv(conn.c, buf, 16), -1);
  EXPECT_EQ(orva_cloud_conn_connect_with_header(conn.c, kHost, nullptr), -1);
  EXPECT_EQ(orva_cloud_conn_connect(conn.c, nullptr, nullptr, kPort), -1);
  EXPECT_EQ(orva_cloud_conn_connect(nullptr, kHost, nullptr, kPort), -1);
  uint32_t budget = 1000;
  EXPECT_EQ(orva_cloud_conn_select(conn.c, &budget), -1);
  ASSERT_EQ(orva_cloud_conn_connect(conn.c, kHost, nullptr, kPort), 0);
  // The server ends the connection at once.
  budget = orvatest::kHangUs;
  ASSERT_EQ(orva_cloud_conn_select(conn.c, &budget), 1);
  EXPECT_EQ(orva_cloud_conn_recv(conn.c, buf, 16), -1);
  EXPECT_EQ(orva_cloud_conn_ready(conn.c), 0);
  orva_cloud_conn_destory(nullptr);
}

TEST_F(TlsConn, SendThatRunsOutOfTimeFailsTheConnection) {
  // The peer reads nothing after the handshake, so the socket buffers fill up.
  TlsTestServer server(kHost, kPort, cert("server"), key("server"), [](TlsSession &s) { s.waitForStop(); });
  Conn conn;
  ASSERT_EQ(orva_cloud_conn_connect(conn.c, kHost, nullptr, kPort), 0);
  std::vector<char> big(64 << 20, 'x');
  uint32_t budget = 300000;
  EXPECT_EQ(orva_cloud_conn_send_budget(conn.c, big.data(), static_cast<int>(big.size()), &budget), -1);
  EXPECT_EQ(budget, 0u);
  EXPECT_EQ(orva_cloud_conn_ready(conn.c), 0) << "part of the data went: the stream is out of step";
  EXPECT_EQ(orva_cloud_conn_send(conn.c, "x", 1), -1);
}

// After a send broke off part-way through a record, closing the connection writes nothing
// more: no rest of that record, no close_notify. The peer reads nothing until the send has
// failed, then drains what came, and counts what follows until the stream ends. The budgets
// end the send at different points of a record.
TEST_F(TlsConn, ABrokenSendIsClosedWithoutWritingMore) {
  for (uint32_t send_budget : {20000u, 60000u, 150000u, 300000u}) {
    std::promise<void> failed, drained;
    std::promise<size_t> after_close;
    TlsTestServer server(kHost, kPort, cert("server"), key("server"), [&](TlsSession &s) {
      failed.get_future().wait();
      char buf[65536];
      // Nothing arrives any more once the client's queued bytes are in: a short quiet spell.
      for (;;) {
        pollfd p{s.fd(), POLLIN, 0};
        if (poll(&p, 1, 200) <= 0 || recv(s.fd(), buf, sizeof buf, 0) <= 0) break;
      }
      drained.set_value();
      size_t more = 0;
      for (;;) {
        pollfd p{s.fd(), POLLIN, 0};
        if (poll(&p, 1, orvatest::kHangMs) <= 0) break;
        const ssize_t n = recv(s.fd(), buf, sizeof buf, 0);
        if (n <= 0) break;
        more += static_cast<size_t>(n);
      }
      after_close.set_value(more);
    });
    ASSERT_TRUE(server.ok());
    Conn conn;
    ASSERT_EQ(orva_cloud_conn_connect(conn.c, kHost, nullptr, kPort), 0);
    {
      std::vector<char> big(64 << 20, 'x');
      uint32_t budget = send_budget;
      ASSERT_EQ(orva_cloud_conn_send_budget(conn.c, big.data(), static_cast<int>(big.size()), &budget), -1);
    }  // what the caller sent is gone before the close, as a request buffer would be
    failed.set_value();
    drained.get_future().wait();
    orva_cloud_conn_close(conn.c);
    auto more = after_close.get_future();
    ASSERT_EQ(more.wait_for(orvatest::kHang), std::future_status::ready);
    EXPECT_EQ(more.get(), 0u) << "budget " << send_budget << " us";
  }
}

// A healthy connection still ends with a close_notify: the peer sees an orderly end.
TEST_F(TlsConn, AHealthyConnectionClosesInOrder) {
  std::promise<bool> orderly;
  TlsTestServer server(kHost, kPort, cert("server"), key("server"), [&](TlsSession &s) {
    std::string in;
    while (in.size() < 5 && s.readSome(&in)) {
    }
    s.write("ok");
    in.clear();
    orderly.set_value(!s.readSome(&in) && s.closedInOrder());
  });
  ASSERT_TRUE(server.ok());
  Conn conn;
  ASSERT_EQ(orva_cloud_conn_connect(conn.c, kHost, "hello", kPort), 0);
  char buf[8];
  uint32_t budget = orvatest::kHangUs;
  ASSERT_EQ(orva_cloud_conn_select(conn.c, &budget), 1);
  ASSERT_GT(orva_cloud_conn_recv(conn.c, buf, sizeof buf), 0);
  orva_cloud_conn_close(conn.c);
  auto f = orderly.get_future();
  ASSERT_EQ(f.wait_for(orvatest::kHang), std::future_status::ready);
  EXPECT_TRUE(f.get());
}

// A read that waited its 6 s for bytes in vain, and a read that met the peer's
// close_notify, leave the stream in step: their close still sends our close_notify.
TEST_F(TlsConn, AfterAReadThatEndedQuietlyTheCloseIsInOrder) {
  for (const bool peer_closes : {false, true}) {
    std::promise<bool> orderly;
    TlsTestServer server(kHost, kPort, cert("server"), key("server"), [&](TlsSession &s) {
      if (peer_closes) s.closeNotify();
      std::string in;
      orderly.set_value(!s.readSome(&in) && s.closedInOrder());
    });
    ASSERT_TRUE(server.ok());
    Conn conn;
    ASSERT_EQ(orva_cloud_conn_connect(conn.c, kHost, nullptr, kPort), 0);
    char buf[8];
    if (peer_closes) {
      uint32_t budget = orvatest::kHangUs;
      ASSERT_EQ(orva_cloud_conn_select(conn.c, &budget), 1);
    }
    EXPECT_EQ(orva_cloud_conn_recv(conn.c, buf, sizeof buf), -1) << (peer_closes ? "closed" : "nothing came");
    orva_cloud_conn_close(conn.c);
    auto f = orderly.get_future();
    ASSERT_EQ(f.wait_for(orvatest::kHang), std::future_status::ready);
    EXPECT_TRUE(f.get()) << (peer_closes ? "after the peer's close_notify" : "after a read that waited in vain");
  }
}

TEST_F(TlsConn, HandshakeIsBoundedByTheBudget) {
  // A peer that accepts TCP and never answers the handshake.
  int ls = orva::sys::tcp_listen_fixed(orva_ip_from_text(kHost), kPort);
  ASSERT_GE(ls, 0);
  Conn conn;
  uint32_t budget = 300000;
  EXPECT_EQ(orva_cloud_conn_connect_budget(conn.c, kHost, nullptr, kPort, &budget), -1);
  orvaclosesock(ls);
  budget = 300000;
  EXPECT_EQ(orva_cloud_conn_connect_budget(conn.c, kHost, nullptr, kPort, &budget), -1) << "nobody listens";
}

TEST_F(TlsConn, ModuleIsSharedByItsUsers) {
  TlsTestServer server(kHost, kPort, cert("server"), key("server"), [](TlsSession &s) { s.waitForClose(); });
  ASSERT_EQ(orva_cloud_conn_init(), 0);  // a second user
  orva_cloud_conn_deinit();              // ... leaves again
  Conn conn;
  EXPECT_EQ(orva_cloud_conn_connect(conn.c, kHost, nullptr, kPort), 0) << "the first user still holds the module";
  orva_cloud_conn_deinit();
  Conn late;
  EXPECT_EQ(orva_cloud_conn_connect(late.c, kHost, nullptr, kPort), -1) << "no user holds the module";
  EXPECT_EQ(orva_cloud_conn_ready(conn.c), 1) << "a live session outlives the module";
  ASSERT_EQ(orva_cloud_conn_init(), 0);  // for TearDown
}

TEST(TlsConnLookup, NamesAndAddresses) {
  uint32_t a = 0;
  EXPECT_EQ(orva_cloud_conn_util_dr("127.0.0.5", &a), 0);
  EXPECT_EQ(a, 0x7F000005u);
  EXPECT_EQ(orva_cloud_conn_util_dr("", &a), -1);
  EXPECT_EQ(orva_cloud_conn_util_dr(nullptr, &a), -1);
  EXPECT_EQ(orva_cloud_conn_util_dr("no-such-host.invalid", &a), -1);
}

}  // namespace

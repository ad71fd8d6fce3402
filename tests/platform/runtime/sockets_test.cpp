/*
 * Tests the socket layer over loopback: length-framed TCP messages, UDP datagrams, connects with
 * and without a time budget, readiness waits, listeners and a few system helpers. TcpPair gives
 * each TCP test a fresh connected pair made through a listener. framed builds a message whose
 * first four bytes are the big-endian length word, and recv_waiting waits for readability before a
 * framed receive. Traced installs a socket trace and captures the debug log around one call, so a
 * test can count connects, pauses and log lines, and can ask for interruptions to be injected.
 * Blocking waits are bounded by orvatest::kHangUs.
 */
#include "runtime/log.h"
#include "runtime/platform.h"
#include "runtime/sockets.h"
#include "runtime/sys_util.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The loopback address as a host-order 32-bit value. Every socket here binds or connects to it,
// and reported local or source addresses are compared with it.
constexpr uint32_t kLoop = 0x7F000001u;

// getsockname's result is not checked, so a failed call reads the zeroed address and yields port
// 0.
uint16_t bound_port(int fd) {
  sockaddr_in a{};
  socklen_t l = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr *>(&a), &l);
  return ntohs(a.sin_port);
}

// A connected pair: client made by orvacreatetcpsock, server side accepted.
struct TcpPair {
  // -1 marks a side that is not open. A test that closes a side itself sets that side to -1.
  // orvaclosesock(-1) returns 1, so the destructor can close all three sides without checks.
  int listener = -1, client = -1, server = -1;
  TcpPair() {
    // Port 0 lets the kernel choose a port; bound_port reads it back for the connect below.
    listener = orva::sys::tcp_listen_fixed(kLoop, 0);
    EXPECT_GE(listener, 0);
    uint32_t lip = 0;
    uint16_t lport = 0;
    client = orvacreatetcpsock(kLoop, bound_port(listener), &lip, &lport);
    EXPECT_GE(client, 0);
    EXPECT_EQ(lip, kLoop);
    EXPECT_NE(lport, 0);
    uint32_t budget = orvatest::kHangUs;
    // A return of 1 means the listener is readable, so a connection is waiting and accept below
    // does not block. The budget is in microseconds.
    EXPECT_EQ(orvaselect(listener, &budget), 1);
    server = accept(listener, nullptr, nullptr);
    EXPECT_GE(server, 0);
  }
  ~TcpPair() {
    orvaclosesock(client);
    orvaclosesock(server);
    orvaclosesock(listener);
  }
};

// Body bytes from index 4 hold i*7 truncated to a byte, so a shifted or lost byte changes the
// memcmp; for example, byte 4 is 28. Bytes 0 to 3 are then overwritten with the word packing kind
// and total. total must be at least 4.
std::vector<unsigned char> framed(uint32_t total, unsigned kind = 0) {
  std::vector<unsigned char> m(total);
  for (uint32_t i = 4; i < total; ++i) m[i] = static_cast<unsigned char>(i * 7);
  orva_lenword_put(m.data(), orva_lenword_make(kind, total));
  return m;
}

// Returns -2 when the socket is not readable within kHangUs, which keeps a wait failure apart from
// orvarecvtcpmsg's own -1.
int recv_waiting(int fd, void *buf, int size) {
  uint32_t budget = orvatest::kHangUs;
  if (orvaselect(fd, &budget) != 1) return -2;
  return orvarecvtcpmsg(fd, buf, size);
}

// Kind and length come back unchanged from their separate bits. The word is stored most
// significant byte first: 0x12345678 is laid out as 12 34 56 78.
TEST(LengthWord, PacksKindAndLength) {
  uint32_t w = orva_lenword_make(5, 1234);
  EXPECT_EQ(orva_lenword_kind(w), 5u);
  EXPECT_EQ(orva_lenword_len(w), 1234u);
  unsigned char b[4];
  orva_lenword_put(b, 0x12345678u);
  EXPECT_EQ(b[0], 0x12);
  EXPECT_EQ(b[3], 0x78);
  EXPECT_EQ(orva_lenword_get(b), 0x12345678u);
}

// The sizes cover the bare word (4), a one-byte body, a small message, one above 65535 and 1 MiB.
// Sending runs on its own thread because a large message can fill the socket buffers while nobody
// is reading. got is 16 bytes larger, so the return value, not the buffer size, must give the
// length.
TEST(TcpMessages, RoundTripSizes) {
  TcpPair p;
  for (uint32_t total : {4u, 5u, 100u, 70000u, 1u << 20}) {
    auto m = framed(total);
    std::vector<unsigned char> got(total + 16);
    std::thread sender([&] { EXPECT_EQ(orvasendtcpmsg(p.client, m.data(), static_cast<int>(total)), 0); });
    int n = recv_waiting(p.server, got.data(), static_cast<int>(got.size()));
    sender.join();
    ASSERT_EQ(n, static_cast<int>(total));
    EXPECT_EQ(0, std::memcmp(got.data(), m.data(), total)) << "size " << total;
  }
}

// Each refused call must fail before writing anything: a length that differs from the word, one
// below four bytes, a negative length, null data or a bad descriptor. Length 0 returns 0 and sends
// nothing. The MSG_DONTWAIT recv must then find the socket empty.
TEST(TcpMessages, SendChecksLengthWord) {
  TcpPair p;
  auto m = framed(12);
  EXPECT_EQ(orvasendtcpmsg(p.client, m.data(), 10), -1) << "word says 12, length 10";
  EXPECT_EQ(orvasendtcpmsg(p.client, m.data(), 3), -1) << "shorter than its word";
  EXPECT_EQ(orvasendtcpmsg(p.client, m.data(), -1), -1);
  EXPECT_EQ(orvasendtcpmsg(p.client, nullptr, 12), -1);
  EXPECT_EQ(orvasendtcpmsg(-1, m.data(), 12), -1);
  EXPECT_EQ(orvasendtcpmsg(p.client, m.data(), 0), 0);
  unsigned char b;
  EXPECT_EQ(recv(p.server, &b, 1, MSG_DONTWAIT), -1) << "nothing may have been sent";
  // Kind bits are not looked at when sending.
  auto k = framed(12, 5);
  EXPECT_EQ(orvasendtcpmsg(p.client, k.data(), 12), 0);
}

// Raw bytes are written past the sender's checks, to see what orvarecvtcpmsg returns for a 64-byte
// buffer. Words 1 to 3 come back as the result without a body being read. A zero word, one above
// the buffer, or one with kind bits set gives -1.
TEST(TcpMessages, ReceiveWordTable) {
  struct Case {
    const char *name;
    uint32_t word;
    int size;
    int want;
  } cases[] = {
      {"zero", 0, 64, -1},
      {"one: returned as it is, no body read", 1, 64, 1},
      {"three", 3, 64, 3},
      {"word alone", 4, 64, 4},
      {"equal to size", 64, 64, 64},
      {"above size", 65, 64, -1},
      {"kind bits set", orva_lenword_make(5, 16), 64, -1},
  };
  for (const auto &c : cases) {
    TcpPair p;
    // The whole message, word plus zeroed body, is written only when the word names a length from
    // 4 to 64. Otherwise only the four word bytes are written.
    std::vector<unsigned char> m(c.word <= 64 && c.word >= 4 ? c.word : 4);
    orva_lenword_put(m.data(), c.word);
    ASSERT_EQ(write(p.client, m.data(), m.size()), static_cast<ssize_t>(m.size()));
    std::vector<unsigned char> buf(static_cast<size_t>(c.size));
    EXPECT_EQ(recv_waiting(p.server, buf.data(), c.size), c.want) << c.name;
  }
  // A 3-byte buffer cannot hold the word. A bad descriptor fails, and a socket with nothing
  // pending fails at once rather than waiting.
  TcpPair p;
  unsigned char buf[8];
  EXPECT_EQ(orvarecvtcpmsg(p.server, buf, 3), -1) << "a buffer that cannot hold the word";
  EXPECT_EQ(orvarecvtcpmsg(-1, buf, 8), -1);
  EXPECT_EQ(orvarecvtcpmsg(p.server, buf, 8), -1) << "an empty socket fails at once";
}

// recv_waiting returns as soon as the first 6 bytes are readable. The reader therefore starts with
// most of the body missing and must keep reading until all 3000 bytes have arrived.
TEST(TcpMessages, BodyArrivingInPiecesIsAssembled) {
  TcpPair p;
  auto m = framed(3000);
  std::thread writer([&] {
    ASSERT_EQ(write(p.client, m.data(), 6), 6);
    // A gap, so that the receiver finds the body missing and has to wait for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_EQ(write(p.client, m.data() + 6, 2000), 2000);
    ASSERT_EQ(write(p.client, m.data() + 2006, 994), 994);
  });
  std::vector<unsigned char> got(4096);
  int n = recv_waiting(p.server, got.data(), 4096);
  writer.join();
  ASSERT_EQ(n, 3000);
  EXPECT_EQ(0, std::memcmp(got.data(), m.data(), 3000));
}

// The receiver gets the word, which promises 100 bytes, but the stream ends after 50, so the
// receive returns -1.
TEST(TcpMessages, PeerClosingMidMessageFails) {
  TcpPair p;
  auto m = framed(100);
  ASSERT_EQ(write(p.client, m.data(), 50), 50);
  orvaclosesock(p.client);
  p.client = -1;
  unsigned char buf[128];
  EXPECT_EQ(recv_waiting(p.server, buf, 128), -1);
}

// The first sends may still succeed, since the peer's refusal arrives only after data reaches it.
// The loop stops at the first failure, giving up after 50 tries.
TEST(TcpMessages, SendToGonePeerFailsWithoutSignal) {
  TcpPair p;
  orvaclosesock(p.server);
  p.server = -1;
  auto m = framed(1000);
  int rc = 0;
  for (int i = 0; i < 50 && rc == 0; ++i) rc = orvasendtcpmsg(p.client, m.data(), 1000);
  EXPECT_EQ(rc, -1);  // and the process is still alive: no SIGPIPE
}

// Closing the listener leaves a port known to be free, so both connect forms meet a refused
// connection. Ports 65536 and 70000 do not fit in 16 bits and must also give -1.
TEST(TcpConnect, RefusedAndOverflow) {
  int l = orva::sys::tcp_listen_fixed(kLoop, 0);
  uint16_t port = bound_port(l);
  orvaclosesock(l);  // nothing listens there now
  EXPECT_EQ(orvacreatetcpsock(kLoop, port, nullptr, nullptr), -1);
  uint32_t budget = 5000000;
  EXPECT_EQ(orvacreatetcpsock_timeout(kLoop, port, nullptr, nullptr, &budget), -1);
  EXPECT_EQ(orvacreatetcpsock(kLoop, 65536, nullptr, nullptr), -1);
  EXPECT_EQ(orvacreatetcpsock_timeout(kLoop, 70000, nullptr, nullptr, &budget), -1);
}

// A successful budgeted connect returns a nonblocking socket and writes back the budget left,
// never more than the budget given.
TEST(TcpConnect, WithinBudgetWritesTimeLeft) {
  int l = orva::sys::tcp_listen_fixed(kLoop, 0);
  uint32_t budget = 5000000, lip = 0;
  uint16_t lport = 0;
  int fd = orvacreatetcpsock_timeout(kLoop, bound_port(l), &lip, &lport, &budget);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(lip, kLoop);
  EXPECT_LE(budget, 5000000u);
  EXPECT_NE(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  orvaclosesock(fd);
  orvaclosesock(l);
}

// The debug log of what fn does, and its socket trace, on this thread.
struct Traced {
  // trace.eintr sets how many interruptions the traced calls meet. connects and pauses record what
  // those calls did while the trace was installed.
  orva::sys::SocketTrace trace;
  std::string log;
  template <class Fn>
  explicit Traced(Fn fn, int eintr = 0) {
    trace.eintr = eintr;
    orva::sys::trace_sockets(&trace);
    dbg_on();
    testing::internal::CaptureStdout();
    fn();
    log = testing::internal::GetCapturedStdout();
    if (!std::getenv("ORVA_TEST_DEBUG")) dbg_off();
    orva::sys::trace_sockets(nullptr);
  }
  // Each search resumes one byte after the last hit, so overlapping occurrences are counted too.
  int count(const std::string &line) const {
    int n = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
    return n;
  }
};

// Within a budget the connect that was left in progress is looked at again after its
// first readiness: a pause (at most 500 ms, never past the budget, ended as soon as the
// socket is ready), one more connect, one more wait. A connect that then completes ends
// it. The same holds for a refused port, which still fails.
TEST(TcpConnect, WithinBudgetTheFirstReadinessLeadsToOneMoreConnectAndWait) {
  // This log line appears each time a wait finds the connecting descriptor ready; the test expects
  // it once per wait, two in all.
  const char *const ready = "orvacreatetcpsock_timeout connect select indicate fd";
  int l = orva::sys::tcp_listen_fixed(kLoop, 0);
  const uint16_t port = bound_port(l);
  // With 5 s the 500 ms limit bounds the pause. With 400 ms the budget itself is the bound, so the
  // pause must stay at or below 400000 µs.
  for (uint32_t given : {5000000u, 400000u}) {
    uint32_t budget = given;
    int fd = -1;
    Traced t([&] { fd = orvacreatetcpsock_timeout(kLoop, port, nullptr, nullptr, &budget); });
    ASSERT_GE(fd, 0) << t.log;
    EXPECT_EQ(t.trace.connects, 2) << given;
    EXPECT_EQ(t.count(ready), 2) << t.log;
    EXPECT_EQ(t.count("orvacreatetcpsock_timeout connect succeeded\n"), 1) << t.log;
    ASSERT_EQ(t.trace.pauses.size(), 1u) << given;
    EXPECT_LE(t.trace.pauses[0], given < 500000u ? given : 500000u) << "the pause stays within the budget";
    EXPECT_LE(budget, given);
    orvaclosesock(fd);
  }
  orvaclosesock(l);  // nothing listens there now
  uint32_t budget = 5000000;
  // Against a port that now refuses, the shape is the same: two connects, two readiness reports
  // and one pause. The call still returns -1.
  Traced t([&] { EXPECT_EQ(orvacreatetcpsock_timeout(kLoop, port, nullptr, nullptr, &budget), -1); });
  EXPECT_EQ(t.trace.connects, 2);
  EXPECT_EQ(t.count(ready), 2) << t.log;
  EXPECT_EQ(t.trace.pauses.size(), 1u);
}

// A send or read interrupted by a signal pauses up to 100 ms (ended as soon as the socket
// is ready) and goes on; the message arrives whole.
TEST(Interrupted, SendsAndReadsPauseAndGoOn) {
  TcpPair p;
  auto m = framed(300);
  // With eintr 2 the send meets two interruptions. Each is recorded as a 100000 µs pause limit,
  // not as the time actually spent.
  Traced sent([&] { EXPECT_EQ(orvasendtcpmsg(p.client, m.data(), 300), 0); }, 2);
  EXPECT_EQ(sent.trace.pauses, (std::vector<uint32_t>{100000, 100000}));
  std::vector<unsigned char> got(512);
  uint32_t budget = orvatest::kHangUs;
  // Waiting for the data first means the read meets only the injected interruption. An empty
  // socket would make the read fail at once.
  ASSERT_EQ(orvaselect(p.server, &budget), 1);
  Traced read([&] { EXPECT_EQ(orvarecvtcpmsg(p.server, got.data(), 512), 300); }, 1);
  EXPECT_EQ(read.trace.pauses, (std::vector<uint32_t>{100000}));
  EXPECT_EQ(0, std::memcmp(got.data(), m.data(), 300));

  // The same pause rule holds for datagrams. d is six bytes whose word says 6, so the datagram
  // checks pass.
  int rx = orvacreateudpsock(kLoop, 0), tx = orvacreateudpsock_nobind();
  ASSERT_GE(rx, 0);
  ASSERT_GE(tx, 0);
  unsigned char d[6] = {0, 0, 0, 6, 1, 2};
  Traced dsent([&] { EXPECT_EQ(orvasendudpmsg(tx, d, 6, kLoop, bound_port(rx)), 0); }, 1);
  EXPECT_EQ(dsent.trace.pauses, (std::vector<uint32_t>{100000}));
  budget = orvatest::kHangUs;
  ASSERT_EQ(orvaselect(rx, &budget), 1);
  unsigned char buf[16];
  Traced dread([&] { EXPECT_EQ(orvarecvudpmsg(rx, buf, sizeof buf, nullptr, nullptr), 6); }, 1);
  EXPECT_EQ(dread.trace.pauses, (std::vector<uint32_t>{100000}));
  orvaclosesock(rx);
  orvaclosesock(tx);
}

// A time-out returns 0 and leaves the budget as it was. A bad descriptor returns -1. A freshly
// connected socket is writable at once, and the budget may only shrink.
TEST(Waits, BudgetRulesAndHighDescriptors) {
  TcpPair p;
  uint32_t budget = 1000;
  EXPECT_EQ(orvaselect(p.server, &budget), 0);
  EXPECT_EQ(budget, 1000u) << "a time-out leaves the budget";
  budget = 1000;
  EXPECT_EQ(orvaselect(-1, &budget), -1);
  budget = 5000000;
  EXPECT_EQ(orvawaitforsend(p.client, &budget), 1);
  EXPECT_LE(budget, 5000000u);

  // Descriptors above the old 1024 limit work.
  rlimit rl{};
  // The soft limit is raised to 2100 when the hard limit allows it, then read again in case
  // setrlimit failed. The test is skipped if the limit is still too low.
  getrlimit(RLIMIT_NOFILE, &rl);
  if (rl.rlim_cur < 2100 && rl.rlim_max >= 2100) {
    rl.rlim_cur = 2100;
    setrlimit(RLIMIT_NOFILE, &rl);
  }
  getrlimit(RLIMIT_NOFILE, &rl);
  if (rl.rlim_cur < 2100) GTEST_SKIP() << "descriptor limit too low";
  // high shares p.server's open socket. Closing high afterwards leaves p.server open for the
  // destructor.
  int high = dup2(p.server, 2000);
  ASSERT_EQ(high, 2000);
  ASSERT_EQ(write(p.client, "x", 1), 1);
  budget = orvatest::kHangUs;
  EXPECT_EQ(orvaselect(high, &budget), 1);
  close(high);
}

// A datagram passes only if its word equals its own size and fits the 32-byte buffer. A bare
// four-byte word is refused here, unlike TCP, where it returns 4. A mismatched word, kind bits, or
// 40 bytes also give -1.
TEST(Udp, DatagramRules) {
  int rx = orvacreateudpsock(kLoop, 0);
  int tx = orvacreateudpsock_nobind();
  ASSERT_GE(rx, 0);
  ASSERT_GE(tx, 0);
  uint16_t port = bound_port(rx);
  struct Case {
    const char *name;
    std::vector<unsigned char> data;
    int want;
  } cases[] = {
      {"four bytes", {0, 0, 0, 4}, -1},
      {"five bytes, word 5", {0, 0, 0, 5, 9}, 5},
      {"word does not match", {0, 0, 0, 9, 1, 2}, -1},
      {"kind bits make the word differ", {0xA0, 0, 0, 6, 1, 2}, -1},
      {"larger than the buffer", std::vector<unsigned char>(40, 0), -1},
  };
  // The 40-byte case gets a word matching its size, so its only fault is being larger than the
  // buffer.
  cases[4].data[3] = 40;
  for (auto &c : cases) {
    ASSERT_EQ(orvasendudpmsg(tx, c.data.data(), static_cast<int>(c.data.size()), kLoop, port), 0) << c.name;
    uint32_t budget = orvatest::kHangUs;
    ASSERT_EQ(orvaselect(rx, &budget), 1) << c.name;
    unsigned char buf[32];
    uint32_t from_ip = 0;
    uint16_t from_port = 0;
    EXPECT_EQ(orvarecvudpmsg(rx, buf, sizeof buf, &from_ip, &from_port), c.want) << c.name;
    // The source address is checked only on success; it must be loopback with tx's own port.
    if (c.want > 0) {
      EXPECT_EQ(from_ip, kLoop);
      EXPECT_EQ(from_port, bound_port(tx));
    }
  }
  unsigned char b[8] = {0, 0, 0, 8};
  // A zero address, zero port or bad descriptor is refused on send. A receive with nothing pending
  // fails at once.
  EXPECT_EQ(orvasendudpmsg(tx, b, 8, 0, port), -1);
  EXPECT_EQ(orvasendudpmsg(tx, b, 8, kLoop, 0), -1);
  EXPECT_EQ(orvasendudpmsg(-1, b, 8, kLoop, port), -1);
  EXPECT_EQ(orvarecvudpmsg(rx, b, 8, nullptr, nullptr), -1) << "nothing pending";
  orvaclosesock(rx);
  orvaclosesock(tx);
}

// A random listener lands in 16384 to 32767. A fixed port binds exactly, and binding the same port
// again fails while the first listener is open.
TEST(Listeners, FixedAndRandomPorts) {
  uint16_t port = 0;
  int r = orvacreatetcpsrvsock(&port);
  ASSERT_GE(r, 0);
  EXPECT_GE(port, 16384);
  EXPECT_LE(port, 32767);
  EXPECT_EQ(bound_port(r), port);
  orvaclosesock(r);
  int f = orvacreatetcpsrvsock_fixed(35555);
  ASSERT_GE(f, 0);
  EXPECT_EQ(bound_port(f), 35555);
  EXPECT_EQ(orvacreatetcpsrvsock_fixed(35555), -1) << "the port is taken";
  orvaclosesock(f);
}

// Returning out lets the test check that join hands back the thread's return value.
void *report_self(void *out) {
  *static_cast<pthread_t *>(out) = pthread_self();
  return out;
}

// The id from create must equal what pthread_self saw inside the thread. join returns the thread's
// result, and a null function yields a zero id.
TEST(SystemWrappers, AThreadIsGivenByItsIdOrNull) {
  pthread_t seen{};
  const pthread_t th = platform_thread_create(report_self, &seen);
  ASSERT_NE(th, pthread_t{});
  EXPECT_EQ(platform_thread_join(th), &seen);
  EXPECT_TRUE(pthread_equal(seen, th));
  EXPECT_EQ(platform_thread_create(nullptr, &seen), pthread_t{});
}

TEST(LocalAddress, ProbeAndClose) {
  uint32_t ip = 0;
  uint16_t port = 0;
  // With loopback and port 9 as destination, the probe returns 1 and fills in loopback with a
  // nonzero local port. A zero destination returns 0.
  EXPECT_EQ(orvagetlocaladdr(&ip, &port, kLoop, 9), 1);
  EXPECT_EQ(ip, kLoop);
  EXPECT_NE(port, 0);
  EXPECT_EQ(orvagetlocaladdr(&ip, &port, 0, 9), 0);
  EXPECT_EQ(orvaclosesock(-1), 1);
  EXPECT_EQ(orvaclosesock(12345), 0);
  EXPECT_EQ(orva_ip_from_text("10.213.0.2"), 0x0AD50002u);
  EXPECT_EQ(orva_ip_from_text("not an address"), 0u);
  char t[16];
  orva_ip_to_text(0xC0A80101u, t);
  EXPECT_STREQ(t, "192.168.1.1");
}

}  // namespace

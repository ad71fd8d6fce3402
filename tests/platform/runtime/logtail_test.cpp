// The log-tail server against a client written here from the protocol.
#include "orva/config.h"
#include "orva/config_keys.h"
#include "orva/protocol_constants.h"
#include "runtime/crypto.h"
#include "runtime/log.h"
#include "runtime/sockets.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kLoop = 0x7F000001u;

std::string recv_record(int fd) {
  uint32_t budget = orvatest::kHangUs;
  if (orvaselect(fd, &budget) != 1) return "<timeout>";
  std::vector<char> buf(2048);
  int n = orvarecvtcpmsg(fd, buf.data(), static_cast<int>(buf.size()));
  if (n < 4) return "<closed>";
  return std::string(buf.data() + 4, static_cast<size_t>(n - 4));
}

bool send_record(int fd, const std::string &text) {
  std::vector<unsigned char> m(text.size() + 4);
  orva_lenword_put(m.data(), static_cast<uint32_t>(m.size()));
  std::copy(text.begin(), text.end(), m.begin() + 4);
  return orvasendtcpmsg(fd, m.data(), static_cast<int>(m.size())) == 0;
}

// The secret this installation's settings hold.
const char kSecret[] = "Xq7!per-install";

std::string answer_for(const std::string &challenge, const std::string &secret = kSecret) {
  std::string material = challenge + secret;
  char out[ORVA_MD5_HEX_SIZE];
  md5_hex(material.data(), out, material.size());
  return out;
}

// Connects and answers the challenge; returns the socket after the greeting, or -1.
int admitted_client(uint32_t ip = kLoop, const std::string &want_greeting = "mqcfzrb_Bv8\n") {
  int fd = orvacreatetcpsock(ip, ORVA_LOGTAIL_PORT, nullptr, nullptr);
  if (fd < 0) return -1;
  std::string challenge = recv_record(fd);
  EXPECT_EQ(challenge.size(), 25u);
  EXPECT_EQ(challenge.back(), '\n');
  EXPECT_TRUE(send_record(fd, answer_for(challenge)));
  std::string greeting = recv_record(fd);
  EXPECT_EQ(greeting, want_greeting);
  if (greeting != want_greeting) {
    orvaclosesock(fd);
    return -1;
  }
  return fd;
}

// The next record that carries our marker; the library's own lines are skipped.
std::string next_marked(int fd, const std::string &marker) {
  for (int i = 0; i < 1000; ++i) {
    std::string r = recv_record(fd);
    if (r[0] == '<') return r;
    if (r.find(marker) != std::string::npos) return r;
  }
  return "<none>";
}

bool closed_without_data(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, orvatest::kHangMs) != 1) return false;
  char b;
  return recv(fd, &b, 1, 0) == 0;
}

// Reads whatever is still queued and reports whether the stream then ends.
bool drains_to_close(int fd) {
  for (int i = 0; i < 10000; ++i) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, orvatest::kHangMs) != 1) return false;
    char b[512];
    ssize_t n = recv(fd, b, sizeof b, 0);
    if (n == 0) return true;
    if (n < 0) return false;
  }
  return false;
}

struct Server {
  Server() {
    EXPECT_TRUE(dbg_tail_init());
    EXPECT_TRUE(dbg_tail_start(ORVA_LOGTAIL_PORT));
  }
  ~Server() {
    EXPECT_TRUE(dbg_tail_stop());
    EXPECT_TRUE(dbg_tail_deinit());
  }
};

// Enabled, with this installation's secret.
class LogTail : public ::testing::Test {
 protected:
  void SetUp() override {
    orva_config(ORVA_CFG_LOGTAIL_ENABLE, "1");
    orva_config(ORVA_CFG_LOGTAIL_CHALLENGE, kSecret);
  }
  void TearDown() override {
    orva_config(ORVA_CFG_LOGTAIL_ENABLE, nullptr);
    orva_config(ORVA_CFG_LOGTAIL_CHALLENGE, nullptr);
  }
};

bool nothing_listens() {
  int fd = orvacreatetcpsock(kLoop, ORVA_LOGTAIL_PORT, nullptr, nullptr);
  if (fd >= 0) orvaclosesock(fd);
  return fd < 0;
}

// Off unless the settings turn it on, and never with the secret compiled into the program:
// any local user could compute that answer.
TEST(LogTailSetting, OffByDefaultAndNeverWithTheBuiltInSecret) {
  struct Case {
    const char *name;
    const char *enable;  // null: not set
    const char *secret;  // null: not set
  } cases[] = {
      {"nothing set", nullptr, nullptr},
      {"a secret but not enabled", nullptr, kSecret},
      {"disabled", "0", kSecret},
      {"enabled without a secret", "1", nullptr},
      {"enabled with an empty secret", "1", ""},
      {"enabled with the built-in constant", "1", ORVA_CFG_LOGTAIL_CHALLENGE_DEF},
  };
  for (const auto &c : cases) {
    orva_config(ORVA_CFG_LOGTAIL_ENABLE, c.enable);
    orva_config(ORVA_CFG_LOGTAIL_CHALLENGE, c.secret);
    ASSERT_TRUE(dbg_tail_init()) << c.name;
    EXPECT_FALSE(dbg_tail_start(ORVA_LOGTAIL_PORT)) << c.name;
    EXPECT_TRUE(nothing_listens()) << c.name;
    EXPECT_TRUE(dbg_tail_stop()) << c.name;
    EXPECT_TRUE(dbg_tail_deinit()) << c.name << ": nothing was started";
  }
  orva_config(ORVA_CFG_LOGTAIL_ENABLE, nullptr);
  orva_config(ORVA_CFG_LOGTAIL_CHALLENGE, nullptr);
}

// With a configured secret, the answer made from the old compiled constant is refused.
TEST_F(LogTail, OnlyTheConfiguredSecretAnswers) {
  Server s;
  int fd = orvacreatetcpsock(kLoop, ORVA_LOGTAIL_PORT, nullptr, nullptr);
  ASSERT_GE(fd, 0);
  std::string challenge = recv_record(fd);
  ASSERT_TRUE(send_record(fd, answer_for(challenge, ORVA_CFG_LOGTAIL_CHALLENGE_DEF)));
  EXPECT_TRUE(closed_without_data(fd)) << "the built-in constant must not answer";
  orvaclosesock(fd);
  int ok = admitted_client();
  ASSERT_GE(ok, 0);
  dbg("marker with the installation's secret\n");
  EXPECT_NE(next_marked(ok, "marker with").find("installation's secret"), std::string::npos);
  orvaclosesock(ok);
}

TEST_F(LogTail, AdmittedClientsGetEveryLineInOrder) {
  Server s;
  int a = admitted_client(), b = admitted_client(), gone = admitted_client();
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_GE(gone, 0);
  orvaclosesock(gone);  // dropped at the next line it cannot take
  for (int i = 0; i < 20; ++i) dbg("marker line %d of the test\n", i);
  for (int fd : {a, b}) {
    for (int i = 0; i < 20; ++i) {
      std::string line = next_marked(fd, "marker line");
      ASSERT_NE(line.find("marker line " + std::to_string(i) + " of the test\n"), std::string::npos) << line;
      EXPECT_EQ(line[24], ' ') << "a 24-character time stamp and a blank lead the line";
    }
  }
  // A long message is cut to the line limit.
  dbg("marker long %s\n", std::string(3000, 'x').c_str());
  std::string longline = next_marked(a, "marker long");
  EXPECT_EQ(longline.size(), static_cast<size_t>(ORVA_DBG_LINE_MAX));
  orvaclosesock(a);
  orvaclosesock(b);
}

TEST_F(LogTail, WrongOrLateAnswerIsRefused) {
  Server s;
  // The right digest followed by a newline is not the answer.
  int fd = orvacreatetcpsock(kLoop, ORVA_LOGTAIL_PORT, nullptr, nullptr);
  ASSERT_GE(fd, 0);
  std::string challenge = recv_record(fd);
  ASSERT_TRUE(send_record(fd, answer_for(challenge) + "\n"));
  EXPECT_TRUE(closed_without_data(fd));
  orvaclosesock(fd);

  // An answer after the window finds the connection closed.
  orva_config(ORVA_CFG_LOGTAIL_ANSWER_MS, "200");
  fd = orvacreatetcpsock(kLoop, ORVA_LOGTAIL_PORT, nullptr, nullptr);
  ASSERT_GE(fd, 0);
  challenge = recv_record(fd);
  EXPECT_TRUE(closed_without_data(fd)) << "the server must close a silent client";
  send_record(fd, answer_for(challenge));
  orvaclosesock(fd);
  orva_config(ORVA_CFG_LOGTAIL_ANSWER_MS, nullptr);

  // Nobody was admitted, so an admitted client now sees only its own lines.
  int ok = admitted_client();
  ASSERT_GE(ok, 0);
  dbg("marker after refusals\n");
  EXPECT_NE(next_marked(ok, "marker after").find("marker after refusals"), std::string::npos);
  orvaclosesock(ok);
}

TEST_F(LogTail, LifecycleAndBindAddress) {
  EXPECT_FALSE(dbg_tail_start(ORVA_LOGTAIL_PORT)) << "not initialised";
  EXPECT_TRUE(dbg_tail_stop());
  EXPECT_TRUE(dbg_tail_deinit());
  orva_config(ORVA_CFG_LOGTAIL_BIND, "127.0.0.2");
  ASSERT_TRUE(dbg_tail_init());
  ASSERT_TRUE(dbg_tail_init());
  ASSERT_TRUE(dbg_tail_start(ORVA_LOGTAIL_PORT));
  EXPECT_TRUE(dbg_tail_start(ORVA_LOGTAIL_PORT)) << "already started";
  EXPECT_FALSE(dbg_tail_deinit()) << "deinit while started";
  EXPECT_LT(orvacreatetcpsock(kLoop, ORVA_LOGTAIL_PORT, nullptr, nullptr), 0) << "listens on 127.0.0.2 only";
  int fd = admitted_client(0x7F000002u);
  EXPECT_GE(fd, 0);
  EXPECT_TRUE(dbg_tail_stop());
  EXPECT_TRUE(drains_to_close(fd)) << "stop closes the clients";
  orvaclosesock(fd);
  EXPECT_TRUE(dbg_tail_deinit());
  orva_config(ORVA_CFG_LOGTAIL_BIND, nullptr);
  // A second round on the default address, with a greeting of its own: at most 62
  // characters of the text and a newline.
  EXPECT_EQ(dbg_tail_set_user_info(std::string(80, 'g').c_str()), 63);
  ASSERT_TRUE(dbg_tail_init());
  ASSERT_TRUE(dbg_tail_start(ORVA_LOGTAIL_PORT));
  fd = admitted_client(kLoop, std::string(62, 'g') + "\n");
  EXPECT_GE(fd, 0);
  orvaclosesock(fd);
  EXPECT_EQ(dbg_tail_set_user_info("hello"), 5);
  fd = admitted_client(kLoop, "hello\n");
  EXPECT_GE(fd, 0);
  orvaclosesock(fd);
  EXPECT_TRUE(dbg_tail_stop());
  EXPECT_TRUE(dbg_tail_deinit());
  EXPECT_EQ(dbg_tail_set_user_info(nullptr), 0);
  EXPECT_EQ(dbg_tail_set_user_info("mqcfzrb_Bv8"), 11);
}

// With console printing off and no client admitted a line costs nothing: its arguments are
// not even evaluated. With console printing on it is formed and printed.
TEST(DebugLog, ALineNobodyReadsIsNeverFormed) {
  int evaluated = 0;
  auto arg = [&evaluated] {
    ++evaluated;
    return "x";
  };
  dbg("DebugLog marker %s\n", arg());
  EXPECT_EQ(evaluated, 0);
  dbg_on();
  testing::internal::CaptureStdout();
  dbg("DebugLog marker %s\n", arg());
  const std::string out = testing::internal::GetCapturedStdout();
  dbg_off();
  EXPECT_EQ(evaluated, 1);
  ASSERT_EQ(out.size(), 25u + std::strlen("DebugLog marker x\n"));
  EXPECT_EQ(out.substr(24), " DebugLog marker x\n") << "a 24-character time stamp and a blank lead the line";
}

}  // namespace

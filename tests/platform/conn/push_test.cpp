// The push client against the simulated push server: login, heartbeats at the set
// interval, the acknowledgement before the application hears of a message, a new login
// after four unanswered heartbeats, servers that flood, send junk or answer the login
// wrongly, and a send that meets a reconnect.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "conn/pushhooks.h"
#include "conn/pushwire.h"
#include "connsim.h"
#include "orva/push.h"
#include "testsupport.h"

using namespace conntest;
using namespace std::chrono_literals;

namespace {

struct Inbox {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> ids;
  bool hold = false;  // the callback waits while set
  int holding = 0;
  static void on(int cmd, void *user, void *data, int len) {
    auto *in = static_cast<Inbox *>(user);
    if (cmd != ORVA_PUSH_CB_MESSAGE || len != static_cast<int>(sizeof(orva_push_record))) return;
    std::unique_lock<std::mutex> l(in->mu);
    in->ids.push_back(static_cast<orva_push_record *>(data)->push_id);
    in->holding++;
    in->cv.notify_all();
    in->cv.wait_for(l, orvatest::kHang, [&] { return !in->hold; });
    in->holding--;
  }
  bool waitFor(size_t n) {
    std::unique_lock<std::mutex> l(mu);
    return cv.wait_for(l, orvatest::kHang, [&] { return ids.size() >= n; });
  }
};

// An interval far beyond any test: heartbeats leave the channel alone.
constexpr uint32_t kQuietHbUs = 60000000;

template <class Pred>
bool eventually(Pred pred) {
  auto until = std::chrono::steady_clock::now() + orvatest::kHang;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

TEST(PushWire, CommandNamesAndTheBodyKey) {
  EXPECT_EQ(orvarpcv2_method2cmd("EucAuth"), 3001u);
  EXPECT_EQ(orvarpcv2_method2cmd("SendMsgAdv"), 3006u);
  EXPECT_EQ(orvarpcv2_method2cmd("Nothing"), 0u);
  EXPECT_EQ(orvarpcv2_method2cmd(nullptr), 0u);
  EXPECT_STREQ(orvarpcv2_cmd2method(3003), "PushMsgAdv");
  EXPECT_EQ(orvarpcv2_cmd2method(3007), nullptr);
  // An enciphered body opens with the key of its own header only.
  orva_push_bodybuf body{};
  ASSERT_TRUE(PushMsgAdv_RpcResponse_encode(&body, "P7"));
  orva_push_msgbuf msg{};
  ASSERT_TRUE(orva_rpc_v2_RpcHeader_encode(&msg, 9, 3003, 2, 0, "", &body, 1234, 1));
  EXPECT_EQ(msg.buf[4], 0);
  EXPECT_EQ(msg.buf[msg.len - 1], 0);
  orva_rpc_v2_RpcHeader h;
  ASSERT_TRUE(orva_rpc_v2_RpcHeader_decode(&h, &msg));
  orva_push_bodybuf out;
  ASSERT_EQ(orva_rpc_v2_body_open(&h, &out), 0);
  h.seq = 1235;
  EXPECT_EQ(orva_rpc_v2_body_open(&h, &out), -2);
  orva_push_record r;
  EXPECT_EQ(sizeof r, 816u);
}

class Push : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { sim_ = startPlatform({}).release(); }
  static void TearDownTestSuite() {
    delete sim_;
    sim_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(sim_ && sim_->running());
    ASSERT_EQ(lib_eucpushinit(), 0);
    ASSERT_EQ(lib_eucpushsetaccount("push-user", "push-pass"), 0);
    ASSERT_EQ(lib_eucpushsetserverip("127.0.0.11"), 0);
  }
  void TearDown() override {
    {
      std::lock_guard<std::mutex> l(inbox.mu);
      inbox.hold = false;
    }
    inbox.cv.notify_all();
    lib_eucpushdeinit();
    lib_eucpushsethbinterval(0);
    sim_->call("platform.fault", R"({"server":"push","mode":""})");
  }
  void start(uint32_t hb_us) {
    lib_eucpushsethbinterval(hb_us);
    ASSERT_EQ(lib_eucpushstart(&inbox, &Inbox::on), 0);
    ASSERT_TRUE(eventually([] { return lib_eucpushstatus() == 0; })) << "never logged in";
  }
  static orvatest::SimReply stats() { return sim_->call("push.stats"); }
  static bool acked(const std::string &id) {
    auto acks = stats()["acks"];
    for (size_t i = 0; i < acks.size(); ++i)
      if (acks.at(i).str() == id) return true;
    return false;
  }
  Inbox inbox;
  static orvatest::SimProcess *sim_;
};
orvatest::SimProcess *Push::sim_ = nullptr;

TEST_F(Push, RefusesToStartWithoutInitOrCallbackAndStartsOnce) {
  lib_eucpushdeinit();
  EXPECT_EQ(lib_eucpushstart(&inbox, &Inbox::on), -1);
  ASSERT_EQ(lib_eucpushinit(), 0);
  EXPECT_EQ(lib_eucpushstart(&inbox, nullptr), -1);
  EXPECT_EQ(lib_eucpushsetserverip("push.example"), -1);
  start(kQuietHbUs);
  const double logins = stats().num("logins");
  EXPECT_EQ(lib_eucpushstart(&inbox, &Inbox::on), 0);
  EXPECT_EQ(stats().num("logins"), logins);
}

TEST_F(Push, WithNoIntervalSetAHeartbeatGoesOnEveryTick) {
  const double before = stats().num("heartbeats");
  start(0);
  // Answered, so the channel stays; they keep coming without any interval to wait for.
  ASSERT_TRUE(eventually([&] { return stats().num("heartbeats") >= before + 5; }));
  EXPECT_EQ(lib_eucpushstatus(), 0);
}

TEST_F(Push, HeartbeatsComeAtTheSetIntervalNotOnEveryTick) {
  const double before = stats().num("heartbeats");
  start(kQuietHbUs);  // one minute
  ASSERT_TRUE(eventually([&] { return stats().num("heartbeats") >= before + 1; }));
  // A message goes and comes back acknowledged; no second heartbeat meanwhile.
  ASSERT_EQ(sim_->call("push.send", R"({"count":1})").num("clients"), 1);
  ASSERT_TRUE(inbox.waitFor(1));
  ASSERT_TRUE(eventually([&] { return acked(inbox.ids[0]); }));
  EXPECT_EQ(stats().num("heartbeats"), before + 1);
}

TEST_F(Push, TheServerHasTheAcknowledgementBeforeTheCallbackReturns) {
  start(kQuietHbUs);
  {
    std::lock_guard<std::mutex> l(inbox.mu);
    inbox.hold = true;
  }
  ASSERT_EQ(sim_->call("push.send", R"({"count":1,"text":"door"})").num("clients"), 1);
  ASSERT_TRUE(inbox.waitFor(1));
  // The application still holds the message: the server has its acknowledgement anyway.
  EXPECT_TRUE(eventually([&] { return acked(inbox.ids[0]); }));
  {
    std::lock_guard<std::mutex> l(inbox.mu);
    EXPECT_EQ(inbox.holding, 1);
  }
}

TEST_F(Push, FourUnansweredHeartbeatsBringANewLogin) {
  start(50000);
  const double logins = stats().num("logins");
  ASSERT_TRUE(sim_->call("platform.fault", R"({"server":"push","mode":"hb-silent"})").ok);
  ASSERT_TRUE(eventually([&] { return stats().num("logins") >= logins + 1; }));
  ASSERT_TRUE(sim_->call("platform.fault", R"({"server":"push","mode":""})").ok);
  // Answered again: the channel stays and messages flow.
  ASSERT_TRUE(eventually([] { return lib_eucpushstatus() == 0; }));
  ASSERT_EQ(sim_->call("push.send", R"({"count":1})").num("clients"), 1);
  EXPECT_TRUE(inbox.waitFor(1));
}

TEST_F(Push, AFloodArrivesWholeAndInOrder) {
  start(kQuietHbUs);
  ASSERT_EQ(sim_->call("push.send", R"({"count":400})").num("clients"), 1);
  ASSERT_TRUE(inbox.waitFor(400));
  for (size_t i = 1; i < inbox.ids.size(); ++i)
    EXPECT_EQ(std::stoi(inbox.ids[i].substr(1)), std::stoi(inbox.ids[i - 1].substr(1)) + 1);
  EXPECT_TRUE(eventually([&] { return stats()["acks"].size() >= 400; }));
}

TEST_F(Push, JunkIsDroppedAndTheChannelStays) {
  start(kQuietHbUs);
  const double logins = stats().num("logins");
  ASSERT_EQ(sim_->call("push.junk").num("clients"), 1);
  ASSERT_TRUE(inbox.waitFor(1));
  EXPECT_EQ(inbox.ids[0], "junk-survivor");  // the junk came first and none of it got through
  ASSERT_TRUE(eventually([&] { return acked("junk-survivor"); }));
  EXPECT_FALSE(acked("kind3"));
  EXPECT_FALSE(acked("nope"));
  EXPECT_EQ(stats().num("logins"), logins);
  EXPECT_EQ(lib_eucpushstatus(), 0);
}

TEST_F(Push, ARefusedLoginIsNoLoginAnAnswerUnderAnotherSeqIsOne) {
  // The login answer's code decides; its command and seq are not compared with the request.
  const struct {
    const char *mode;
    int status;
  } cases[] = {{"auth-refuse", -1}, {"auth-other", 0}};
  for (const auto &c : cases) {
    ASSERT_TRUE(sim_->call("platform.fault", std::string("{\"server\":\"push\",\"mode\":\"") + c.mode + "\"}").ok);
    const double logins = stats().num("logins"), refused = stats().num("refused");
    lib_eucpushsethbinterval(kQuietHbUs);
    ASSERT_EQ(lib_eucpushstart(&inbox, &Inbox::on), 0);
    ASSERT_TRUE(eventually([&] { return stats().num("refused") > refused || stats().num("logins") > logins; }));
    if (c.status == 0) {
      EXPECT_TRUE(eventually([] { return lib_eucpushstatus() == 0; })) << c.mode;
    } else {
      EXPECT_EQ(lib_eucpushstatus(), -1) << c.mode;
    }
    lib_eucpushstop();
  }
}

TEST_F(Push, TheServerDroppingUsBringsANewLogin) {
  start(kQuietHbUs);
  const double logins = stats().num("logins");
  ASSERT_EQ(sim_->call("push.drop").num("clients"), 1);
  ASSERT_TRUE(eventually([&] { return stats().num("logins") >= logins + 1; }));
  ASSERT_TRUE(eventually([] { return lib_eucpushstatus() == 0; }));
  ASSERT_EQ(sim_->call("push.send", R"({"count":1})").num("clients"), 1);
  EXPECT_TRUE(inbox.waitFor(1));
}

// Holds the write thread with a message taken for the current connection until the read
// thread has made the socket of the next one, and holds that login until the send returned.
struct SendMeetsReconnect {
  std::mutex mu;
  std::condition_variable cv;
  bool armed = false, writerHeld = false, released = false, sent = false;

  static void on(orva::internal::PushStep step, void *user) {
    auto *h = static_cast<SendMeetsReconnect *>(user);
    std::unique_lock<std::mutex> l(h->mu);
    switch (step) {
      case orva::internal::PushStep::BeforeSend:
        if (!h->armed || h->writerHeld) return;
        h->writerHeld = true;
        h->cv.notify_all();
        h->cv.wait_for(l, orvatest::kHang, [&] { return h->released; });
        return;
      case orva::internal::PushStep::AfterSend:
        if (!h->writerHeld || h->sent) return;
        h->sent = true;
        h->cv.notify_all();
        return;
      case orva::internal::PushStep::SocketMade:
        if (!h->writerHeld || h->released) return;
        h->released = true;
        h->cv.notify_all();
        h->cv.wait_for(l, orvatest::kHang, [&] { return h->sent; });
        return;
    }
  }
  bool waitHeld() {
    std::unique_lock<std::mutex> l(mu);
    return cv.wait_for(l, orvatest::kHang, [&] { return writerHeld; });
  }
};

TEST_F(Push, AMessageTakenBeforeAReconnectNeverGoesOutAheadOfTheNewLogin) {
  start(60000000);
  ASSERT_TRUE(eventually([&] { return stats().num("heartbeats") >= 1; }));
  SendMeetsReconnect hold;
  struct Unhook {  // the threads are stopped before the hook's state goes
    ~Unhook() {
      lib_eucpushstop();
      orva::internal::push_set_step_hook(nullptr, nullptr);
    }
  } unhook;
  orva::internal::push_set_step_hook(&SendMeetsReconnect::on, &hold);
  {
    std::lock_guard<std::mutex> l(hold.mu);
    hold.armed = true;
  }
  const double logins = stats().num("logins");
  // The acknowledgement of this message is taken for the connection the server then drops.
  ASSERT_EQ(sim_->call("push.send", R"({"count":1})").num("clients"), 1);
  ASSERT_TRUE(hold.waitHeld());
  ASSERT_EQ(sim_->call("push.drop").num("clients"), 1);
  ASSERT_TRUE(inbox.waitFor(1));
  ASSERT_TRUE(eventually([&] { return stats().num("logins") >= logins + 1; }));
  // The acknowledgement reaches the server on the new connection, after its login.
  EXPECT_TRUE(eventually([&] { return acked(inbox.ids[0]); }));
  EXPECT_EQ(stats().num("early"), 0);
}

}  // namespace

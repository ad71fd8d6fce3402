// Session threads and the device command exchange against a scripted device on a socket
// pair: command results, concurrent commands, loss, "ByeBye", malformed input, flow
// control, talkback, extend data and snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "conn/platmsg.h"
#include "conn/roads.h"
#include "conn/srvport.h"
#include "orva/config.h"
#include "orva/device_api.h"
#include "runtime/sockets.h"
#include "session/avpacket.h"
#include "session/devmsg.h"
#include "session/session.h"
#include "session/videolib.h"
#include "session_fixture.h"
#include "testpeer.h"

using namespace orva::session;
using namespace std::chrono_literals;
using sessiontest::Reply;
using sessiontest::Request;
using sessiontest::Session;
using sessiontest::TestPeer;

namespace {

std::vector<uint8_t> bytesOf(const orva_rpc_bodybuf &b) { return std::vector<uint8_t>(b.buf, b.buf + b.len); }

std::vector<uint8_t> talkbackAnswer(uint32_t value) {
  orva_rpc_bodybuf b{};
  StartTalkback_RpcResponse_encode(&b, value);
  return bytesOf(b);
}

std::vector<uint8_t> fill(size_t n, uint8_t v) { return std::vector<uint8_t>(n, v); }

// Writes a whole-frame AV header (in clear) at the front of pkt.
void AvHeaderBytes(std::vector<uint8_t> &pkt, unsigned kind, uint8_t codec) {
  std::fill(pkt.begin(), pkt.begin() + 24, 0);
  const uint32_t len = uint32_t(pkt.size());
  pkt[0] = uint8_t(kind << 5 | (len >> 24 & 0x1f));
  pkt[1] = uint8_t(len >> 16);
  pkt[2] = uint8_t(len >> 8);
  pkt[3] = uint8_t(len);
  pkt[5] = codec;
  pkt[6] = 1;
  pkt[7] = 1;
}

// Every request is answered with code 0 and an empty body unless the test says otherwise.
Reply okReply(const Request &) { return Reply{}; }

TEST_F(Session, CommandResults) {
  TestPeer peer;
  Reply next;
  std::mutex mu;
  peer.on_command = [&](const Request &) {
    std::lock_guard<std::mutex> l(mu);
    return next;
  };
  // The reply time-out is what the silent case waits; the answered ones must not meet it
  // on a loaded machine (300 ms did at load 56).
  start(peer, 2000000);
  auto reply = [](std::vector<uint8_t> body, uint32_t code = 0, uint32_t encrypt = 0, bool wrong_key = false) {
    Reply r;
    r.body = std::move(body);
    r.code = code;
    r.encrypt = encrypt;
    r.wrong_key = wrong_key;
    return r;
  };
  Reply silent;
  silent.send = false;
  struct Case {
    const char *name;
    Reply reply;
    int result;
    uint32_t value;
  } cases[] = {
      {"answered", reply(talkbackAnswer(42)), 0, 42},
      {"device code", reply(talkbackAnswer(42), 5), 5, 0},
      {"enciphered answer", reply(talkbackAnswer(43), 0, 1), 0, 43},
      {"undecodable body", reply({}), -1, 0},
      {"answer under another key", reply(talkbackAnswer(44), 0, 1, true), -1, 0},
      {"silence", silent, 3001, 0},
  };
  for (const auto &c : cases) {
    {
      std::lock_guard<std::mutex> l(mu);
      next = c.reply;
    }
    orva_starttalkback_rsp rsp{77};
    EXPECT_EQ(OrvaStartTalkback(v, 1, &rsp), c.result) << c.name;
    EXPECT_EQ(rsp.value, c.value) << c.name;
  }
}

TEST_F(Session, RequestsCarryTheirFields) {
  TestPeer peer;
  peer.on_command = [](const Request &r) {
    Reply rep;
    orva_rpc_bodybuf b{};
    if (r.method == "StartVideo") {
      StartVideo_RpcResponse_encode(&b, 12);
      rep.body = bytesOf(b);
    } else if (r.method == "SetVideo") {
      rep.body = {};  // no field: the presence flag stays clear
    }
    return rep;
  };
  start(peer);
  orva_startvideo_rsp sv{};
  ASSERT_EQ(OrvaStartVideo(v, 1, 3, 50, 0, &sv), 0);
  EXPECT_TRUE(sv.has_value);
  EXPECT_EQ(sv.value, 12u);
  orva_setvideo_rsp setv{true, 5};
  ASSERT_EQ(OrvaSetVideo(v, 0, 65, &setv), 0);
  EXPECT_FALSE(setv.has_value);
  EXPECT_EQ(setv.value, 0u);
  ASSERT_EQ(OrvaPtzCtrl(v, 0, 100, 0, 0), 0);
  std::vector<int32_t> chans(40);
  for (int i = 0; i < 40; ++i) chans[size_t(i)] = i + 1;
  ASSERT_EQ(OrvaSetChan(v, 0, chans.size(), chans.data()), 0);
  ASSERT_EQ(OrvaSetChan(v, 0, 0, chans.data()), 0);
  ASSERT_EQ(OrvaStartAudio(v, 0, 0), 0);
  ASSERT_EQ(OrvaStopAudio(v, 0), 0);
  ASSERT_EQ(OrvaStopTalkback(v, 0), 0);
  ASSERT_EQ(OrvaStopVideo(v, 1), 0);

  std::lock_guard<std::mutex> l(peer.lock());
  ASSERT_EQ(peer.requests.size(), 9u);
  auto body = [&](size_t i) {
    orva_rpc_bodybuf b{};
    b.len = peer.requests[i].body.size();
    std::memcpy(b.buf, peer.requests[i].body.data(), b.len);
    return b;
  };
  orva_dev_StartVideoRequest s;
  ASSERT_TRUE(StartVideo_RpcRequest_decode(&s, body(0)));
  EXPECT_EQ(peer.requests[0].method, "StartVideo");
  EXPECT_EQ(peer.requests[0].encrypt_flag, 1u);
  EXPECT_EQ(s.ch_no, 1u);
  EXPECT_EQ(s.client_type, 3u);
  EXPECT_EQ(s.vquality, 50u);
  EXPECT_EQ(s.vstrm, 0u);
  orva_dev_SetVideoRequest sv2;
  ASSERT_TRUE(SetVideo_RpcRequest_decode(&sv2, body(1)));
  EXPECT_EQ(sv2.vquality, 65u);
  orva_dev_PtzCtrlRequest p;
  ASSERT_TRUE(PtzCtrl_RpcRequest_decode(&p, body(2)));
  EXPECT_EQ(peer.requests[2].method, "PtzCtrl");
  EXPECT_EQ(p.ptz_cmd, 100u);
  orva_dev_SetChanRequest c;
  ASSERT_TRUE(SetChan_RpcRequest_decode(&c, body(3)));
  EXPECT_EQ(c.chans_count, 33u);
  EXPECT_EQ(c.chans[32], 33u);
  ASSERT_TRUE(SetChan_RpcRequest_decode(&c, body(4)));
  EXPECT_EQ(c.chans_count, 0u);
  const char *methods[] = {"StartAudio", "StopAudio", "StopTalkback", "StopVideo"};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(peer.requests[5 + i].method, methods[i]);
}

TEST_F(Session, InvalidCallsAreRefusedWithoutSending) {
  TestPeer peer;
  peer.on_command = okReply;
  start(peer);
  orva_startvideo_rsp sv;
  orva_setvideo_rsp setv;
  orva_starttalkback_rsp tb;
  int32_t chans[1] = {1};
  struct Case {
    const char *name;
    std::function<int()> call;
  } refused[] = {
      {"StartVideo without session", [&] { return OrvaStartVideo(nullptr, 1, 3, 50, 0, &sv); }},
      {"StartVideo without record", [&] { return OrvaStartVideo(v, 1, 3, 50, 0, nullptr); }},
      {"SetVideo without record", [&] { return OrvaSetVideo(v, 0, 50, nullptr); }},
      {"StartTalkback without record", [&] { return OrvaStartTalkback(v, 0, nullptr); }},
      {"SetChan without list", [&] { return OrvaSetChan(v, 0, 1, nullptr); }},
      {"StopVideo without session", [&] { return OrvaStopVideo(nullptr, 0); }},
      {"PtzCtrl without session", [&] { return OrvaPtzCtrl(nullptr, 0, 100, 0, 0); }},
  };
  for (auto &c : refused) EXPECT_EQ(c.call(), 3000) << c.name;
  // The video records are cleared before anything else, a refused call too.
  sv = {true, 9};
  EXPECT_EQ(OrvaStartVideo(nullptr, 1, 3, 50, 0, &sv), 3000);
  EXPECT_FALSE(sv.has_value);
  EXPECT_EQ(sv.value, 0u);
  setv = {true, 9};
  EXPECT_EQ(OrvaSetVideo(nullptr, 0, 50, &setv), 3000);
  EXPECT_FALSE(setv.has_value);

  // A camera session opened through a recorder refuses talk and channel choice only.
  v->kind = 1;
  struct Kind1 {
    const char *name;
    std::function<int()> call;
    int result;
  } kind1[] = {
      {"StartTalkback", [&] { return OrvaStartTalkback(v, 0, &tb); }, 3000},
      {"StopTalkback", [&] { return OrvaStopTalkback(v, 0); }, 3000},
      {"SetChan", [&] { return OrvaSetChan(v, 0, 1, chans); }, 3000},
      {"StartVideo", [&] { return OrvaStartVideo(v, 1, 3, 50, 0, &sv); }, 0},
      {"StopVideo", [&] { return OrvaStopVideo(v, 1); }, 0},
      {"SetVideo", [&] { return OrvaSetVideo(v, 0, 40, &setv); }, 0},
  };
  for (auto &c : kind1) EXPECT_EQ(c.call(), c.result) << c.name;
  EXPECT_EQ(OrvaWriteData(v, chans, 4, 1, 101, 1, 0, 0, 0, 0), 0);
  v->kind = 0;
  std::lock_guard<std::mutex> l(peer.lock());
  ASSERT_EQ(peer.requests.size(), 3u);
  EXPECT_EQ(peer.requests[0].method, "StartVideo");
}

TEST_F(Session, ConcurrentCommandsGetTheirOwnAnswers) {
  TestPeer peer;
  // Hold answers until both requests are in, then answer the later one first.
  std::mutex mu;
  std::condition_variable cv;
  std::vector<Request> held;
  peer.on_command = [&](const Request &r) {
    std::unique_lock<std::mutex> l(mu);
    held.push_back(r);
    cv.notify_all();
    Reply none;
    none.send = false;
    return none;
  };
  start(peer, 10000000);
  constexpr int kThreads = 2, kRounds = 10;
  std::vector<std::future<bool>> results;
  std::thread answerer([&] {
    for (int round = 0; round < kRounds; ++round) {
      std::vector<Request> batch;
      {
        std::unique_lock<std::mutex> l(mu);
        if (!cv.wait_for(l, orvatest::kHang, [&] { return held.size() >= size_t(kThreads); })) return;
        batch.assign(held.begin(), held.begin() + kThreads);
        held.erase(held.begin(), held.begin() + kThreads);
      }
      for (auto it = batch.rbegin(); it != batch.rend(); ++it) {
        orva_rpc_bodybuf b{};
        orva_dev_ChannelRequest ch;
        b.len = it->body.size();
        std::memcpy(b.buf, it->body.data(), b.len);
        ChannelRequest_decode(&ch, b, "StartTalkback");
        peer.sendRpc(it->method, it->trans_id, talkbackAnswer(1000 + ch.ch_no));
      }
    }
  });
  for (int t = 0; t < kThreads; ++t) {
    results.push_back(std::async(std::launch::async, [this, t] {
      for (int round = 0; round < kRounds; ++round) {
        orva_starttalkback_rsp rsp{};
        if (OrvaStartTalkback(v, uint32_t(t + 1), &rsp) != 0 || rsp.value != uint32_t(1001 + t)) return false;
      }
      return true;
    }));
  }
  for (auto &r : results) EXPECT_TRUE(r.get());
  answerer.join();
}

TEST_F(Session, StartVideoDiscardsFramesOfAnEarlierStream) {
  TestPeer peer;
  peer.on_command = okReply;
  start(peer);
  for (uint8_t i = 0; i < 3; ++i) peer.sendMedia(2, 1, 1, fill(100, i));
  sync(peer);
  orva_startvideo_rsp sv;
  ASSERT_EQ(OrvaStartVideo(v, 1, 3, 50, 0, &sv), 0);
  EXPECT_EQ(OrvaReadVideo_v2(v), nullptr);
  peer.sendMedia(2, 1, 1, fill(50, 9));
  auto frames = readVideo(1);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0]->len, 50u);
  EXPECT_EQ(frames[0]->data[0], 9);
  freeAll(frames);
}

TEST_F(Session, SilentDeviceIsReportedLostOnce) {
  orva_config("session.hb_interval_ms", "20");
  TestPeer peer;
  peer.answer_heartbeats = false;
  start(peer);
  ASSERT_TRUE(waitLost());
  {
    std::lock_guard<std::mutex> l(peer.lock());
    EXPECT_GE(peer.heartbeats, 1);
    EXPECT_LE(peer.heartbeats, 4);  // the fifth due heartbeat ends the session instead
  }
  // The handle stays usable until the clean, and commands end at once.
  orva_starttalkback_rsp rsp;
  EXPECT_EQ(OrvaStartTalkback(v, 0, &rsp), 3001);
  EXPECT_EQ(OrvaReadVideo_v2(v), nullptr);
  OrvaClean(v);
  v = nullptr;
  EXPECT_EQ(lost.load(), 1);
}

TEST_F(Session, AnsweredHeartbeatsKeepTheSessionAndMeasureIt) {
  // Four unanswered intervals end a session: at 100 ms a loaded machine's scheduling stalls
  // can't pass for a silent device.
  orva_config("session.hb_interval_ms", "100");
  TestPeer peer;
  start(peer);
  orva_conn_state st;
  ASSERT_EQ(OrvadetectionConnState(v, &st), 0);
  EXPECT_EQ(st.valid, 1);
  EXPECT_EQ(st.conn_type, 4u);
  ASSERT_TRUE(peer.waitFor([&] { return peer.heartbeats >= 8; }));
  EXPECT_EQ(lost.load(), 0);
  ASSERT_EQ(OrvadetectionConnState(v, &st), 0);
  EXPECT_EQ(st.hb_value2, 7u);
  EXPECT_EQ(st.hb_value3, 9u);
  EXPECT_GT(st.bytes_recv, 0u);
}

TEST_F(Session, DeviceHangingUpIsReportedLostOnce) {
  TestPeer peer;
  start(peer);
  peer.hangUp();
  ASSERT_TRUE(waitLost());
  OrvaClean(v);
  v = nullptr;
  EXPECT_EQ(lost.load(), 1);
}

TEST_F(Session, ByeByeEndsTheSessionWithoutALossReport) {
  TestPeer peer;
  peer.on_command = okReply;
  start(peer);
  peer.sendMedia(2, 1, 1, fill(10, 1));
  peer.sendRpc("ByeBye", 5, {}, 1);
  // The caller keeps polling the handle, which stays valid; commands fail at once.
  auto until = std::chrono::steady_clock::now() + orvatest::kHang;
  while (v->running.load() && std::chrono::steady_clock::now() < until) {
    if (orva_av_data *f = OrvaReadVideo_v2(v)) OrvaDestroyAVData_v2(f);
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_FALSE(v->running.load());
  EXPECT_EQ(OrvaStopVideo(v, 0), -1);
  OrvaClean(v);
  v = nullptr;
  EXPECT_EQ(lost.load(), 0);
}

struct Malformed {
  const char *name;
  std::function<void(TestPeer &)> send;
};

std::vector<uint8_t> word(uint32_t kind, uint32_t len) {
  return {uint8_t(kind << 5 | (len >> 24 & 0x1f)), uint8_t(len >> 16), uint8_t(len >> 8), uint8_t(len)};
}

std::vector<uint8_t> packet(uint32_t kind, std::vector<uint8_t> rest) {
  auto w = word(kind, uint32_t(rest.size() + 4));
  w.insert(w.end(), rest.begin(), rest.end());
  return w;
}

std::vector<uint8_t> encMedia(uint32_t flag, uint32_t elen) {
  std::vector<uint8_t> p = packet(2, fill(60, 3));
  p[7] = 1;  // key frame
  p[16] = uint8_t(flag);
  p[20] = uint8_t(elen);
  return p;
}

const Malformed kMalformed[] = {
    {"control message over the message size", [](TestPeer &p) { p.sendRaw(packet(0, fill(1500, 0x0a))); }},
    {"control message that is no header", [](TestPeer &p) { p.sendRaw(packet(0, fill(40, 0xff))); }},
    {"media packet shorter than its header", [](TestPeer &p) { p.sendRaw(packet(2, fill(6, 1))); }},
    {"bare length word", [](TestPeer &p) { p.sendRaw(word(2, 4)); }},
    {"length word below its own size", [](TestPeer &p) { p.sendRaw(word(1, 2)); }},
    {"enciphered length zero", [](TestPeer &p) { p.sendRaw(encMedia(1, 0)); }},
    {"enciphered length not whole blocks", [](TestPeer &p) { p.sendRaw(encMedia(1, 20)); }},
    {"enciphered length past the payload", [](TestPeer &p) { p.sendRaw(encMedia(1, 96)); }},
    {"unknown encrypt flag", [](TestPeer &p) { p.sendRaw(encMedia(7, 16)); }},
    {"unknown packet kind", [](TestPeer &p) { p.sendRaw(packet(6, fill(40, 1))); }},
    {"fragments past the frame cap",
     [](TestPeer &p) {
       for (uint16_t i = 1; i <= 3; ++i) p.sendMedia(2, 1, 1, fill(3000, 4), 3, i);
     }},
    {"fragment count with index zero", [](TestPeer &p) { p.sendMedia(2, 1, 1, fill(30, 4), 2, 0); }},
    {"junk length word, then junk, then an audio packet",
     [](TestPeer &p) {
       auto junk = word(2, 300000);
       junk.insert(junk.end(), 5000, 0xff);
       p.sendRaw(junk);
       p.sendMedia(1, 1, 0, fill(32, 5), 0, 0, 101);
     }},
    {"junk word, then what reads as packets inside video, then an audio packet",
     [](TestPeer &p) {
       auto junk = word(2, 300000);
       const uint8_t start_code[] = {0, 0, 1, 0x41};  // reads as an RPC word of 321 bytes
       junk.insert(junk.end(), start_code, start_code + 4);
       junk.insert(junk.end(), 100, 0x9a);
       auto fake = word(1, 256);  // an audio word whose header has encryption flag 9
       fake.resize(24, 0);
       fake[16] = 9;
       junk.insert(junk.end(), fake.begin(), fake.end());
       junk.insert(junk.end(), 100, 0x9a);
       p.sendRaw(junk);
       p.sendMedia(1, 1, 0, fill(32, 5), 0, 0, 101);
     }},
    {"unasked answers",
     [](TestPeer &p) {
       for (uint32_t i = 0; i < 500; ++i) p.sendRpc("StartVideo", 0x50000 + i, {});
     }},
};

class MalformedInput : public Session, public ::testing::WithParamInterface<Malformed> {};

TEST_P(MalformedInput, IsDroppedAndTheSessionCarriesOn) {
  orva_config("session.max_frame_bytes", "4096");
  TestPeer peer;
  peer.on_command = okReply;
  start(peer);
  GetParam().send(peer);
  peer.sendMedia(2, 1, 1, fill(64, 0x42));
  sync(peer);
  auto frames = readVideo(1);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0]->len, 64u);
  EXPECT_EQ(frames[0]->data[0], 0x42);
  freeAll(frames);
  EXPECT_EQ(OrvaReadVideo_v2(v), nullptr);
  EXPECT_TRUE(v->running.load());
  EXPECT_EQ(lost.load(), 0);
  EXPECT_EQ(v->orvavideocmd_rsp_link.held(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Session, MalformedInput, ::testing::ValuesIn(kMalformed), [](const auto &info) {
  std::string n = info.param.name;
  for (char &c : n)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

// The resynchronisation behind a length word too long for any packet.

// A link that counts its receive calls (the count outlives the test's body, as the link
// does until the clean).
class CountingLink : public Link {
 public:
  CountingLink(std::unique_ptr<Link> in, std::shared_ptr<std::atomic<int>> recvs)
      : in_(std::move(in)), recvs_(std::move(recvs)) {}
  uint32_t sockType() const override { return in_->sockType(); }
  uint32_t connType() const override { return in_->connType(); }
  std::string securityKey() const override { return in_->securityKey(); }
  int send(const uint8_t *buf, int len) override { return in_->send(buf, len); }
  int recv(uint8_t *buf, int size) override {
    recvs_->fetch_add(1);
    return in_->recv(buf, size);
  }
  int select(uint32_t *budget_us) override { return in_->select(budget_us); }
  void peer(uint32_t *ip, uint16_t *port) const override { in_->peer(ip, port); }
  void interrupt() override { in_->interrupt(); }
  void close() override { in_->close(); }

 private:
  std::unique_ptr<Link> in_;
  std::shared_ptr<std::atomic<int>> recvs_;
};

// The junk word that starts a resynchronisation, then the given bytes.
std::vector<uint8_t> junkThen(std::vector<uint8_t> bytes) {
  auto junk = word(2, 300000);
  junk.insert(junk.end(), bytes.begin(), bytes.end());
  return junk;
}

// One whole media packet as TestPeer::sendMedia sends it.
std::vector<uint8_t> mediaBytes(unsigned kind, const std::vector<uint8_t> &payload, uint8_t codec,
                                uint32_t timestamp = 0) {
  std::vector<uint8_t> pkt(kAvHeaderSize + payload.size());
  AvHeader h;
  h.kind = kind;
  h.total_len = uint32_t(pkt.size());
  h.codec_id = codec;
  h.channel = 1;
  h.timestamp = timestamp;
  av_header_put(pkt.data(), h);
  std::copy(payload.begin(), payload.end(), pkt.begin() + kAvHeaderSize);
  return pkt;
}

// The scan reads the stream in blocks: a quarter megabyte of junk costs a few receive
// calls, not one per byte.
TEST_F(Session, ResyncReadsTheStreamInBlocks) {
  TestPeer peer;
  peer.on_command = okReply;
  auto recvs = std::make_shared<std::atomic<int>>(0);
  startOn(peer, std::unique_ptr<Link>(new CountingLink(peer.link(), recvs)));
  const size_t junk = 256 * 1024;
  peer.sendRaw(junkThen(fill(junk, 0xff)));
  peer.sendMedia(1, 1, 0, fill(320, 0xd5), 0, 0, 101);
  peer.sendMedia(2, 1, 1, fill(64, 0x42));
  sync(peer);
  auto frames = readVideo(1);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0]->len, 64u);
  freeAll(frames);
  orva_av_data *a = OrvaReadAudio_v2(v);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->len, 320u);
  OrvaDestroyAVData_v2(a);
  EXPECT_LT(recvs->load(), int(junk / 256)) << "receive calls for " << junk << " bytes of junk";
  EXPECT_EQ(lost.load(), 0);
}

// H.264's emulation-prevention bytes 00 00 03 xx read as the word of an RPC message of
// 768 to 1,023 bytes. Such a word is judged on the bytes at hand: the answers behind it are
// read when they come, not when the false message's length has gone by.
TEST_F(Session, AnswersBehindAFalseRpcWordAreNotHeldBack) {
  struct Case {
    const char *name;
    std::vector<uint8_t> behind;  // the bytes after the false word, up to the answer
  } cases[] = {
      {"bytes no header starts with", fill(40, 0x9a)},
      // A field of ten bytes unknown to the header: it can start one until the answer's
      // word, a zero tag, ends it.
      {"bytes a header can start with", {0x22, 0x0a, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      // An unknown field of 700 bytes: the answer lies inside it.
      {"a field the answer falls into", {0x22, 0xbc, 0x05}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TestPeer peer;
    peer.on_command = okReply;
    start(peer);
    std::vector<uint8_t> bytes = {0x00, 0x00, 0x03, 0x20};  // an RPC word of 800 bytes
    bytes.insert(bytes.end(), c.behind.begin(), c.behind.end());
    peer.sendRaw(junkThen(bytes));
    sync(peer);
    peer.sendMedia(2, 1, 1, fill(64, 0x42));
    sync(peer);
    expectOneFrameAndClean();
  }
}

// The junk's last two bytes and a real audio packet of 357 bytes: the first four read as
// an audio word of 8,192 bytes whose header fits.
std::vector<uint8_t> falseAudioThenARealOne() {
  std::vector<uint8_t> bytes = {0x20, 0x00};
  const auto pkt = mediaBytes(1, fill(333, 0xd5), 101);
  bytes.insert(bytes.end(), pkt.begin(), pkt.end());
  return bytes;
}

// The device closes right behind a false word that can still start a packet (an RPC word
// whose look ahead can start a message, an audio word whose end has not come): the bytes at
// hand are scanned, so a "ByeBye" among them stops the session quietly, and without one the
// loss is reported once.
TEST_F(Session, StreamEndingBehindAFalseRpcWord) {
  // An RPC word of 800 bytes, then an unknown field of 700 bytes that holds the rest.
  const std::vector<uint8_t> rpc = {0x00, 0x00, 0x03, 0x20, 0x22, 0xbc, 0x05};
  struct Case {
    const char *name;
    std::vector<uint8_t> after_junk;
    bool byebye;
  } cases[] = {{"ByeBye, then the close", rpc, true},
               {"the close alone", rpc, false},
               {"audio: ByeBye, then the close", falseAudioThenARealOne(), true},
               {"audio: the close alone", falseAudioThenARealOne(), false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    lost = 0;
    TestPeer peer;
    peer.answer_heartbeats = false;
    start(peer);
    // The first heartbeat has gone and nothing else will: only the reader meets the close.
    ASSERT_TRUE(peer.waitFor([&] { return peer.heartbeats == 1; }));
    peer.sendRaw(junkThen(c.after_junk));
    if (c.byebye) peer.sendRpc("ByeBye", 5, {}, 1);
    peer.hangUp();
    const auto until = std::chrono::steady_clock::now() + orvatest::kHang;
    while ((c.byebye ? v->running.load() : lost.load() == 0) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(1ms);
    EXPECT_EQ(v->running.load(), !c.byebye);
    OrvaClean(v);
    v = nullptr;
    EXPECT_EQ(lost.load(), c.byebye ? 0 : 1);
  }
}

// Junk ending in `tail`, then n audio packets of `payload` bytes and a video frame.
// *tail_at: where the tail begins.
std::vector<uint8_t> junkThenSounds(size_t payload, size_t n, const std::vector<uint8_t> &tail,
                                    size_t *tail_at = nullptr) {
  auto bytes = junkThen(fill(100, 0xff));
  if (tail_at) *tail_at = bytes.size();
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  for (size_t i = 0; i < n; ++i) {
    const auto pkt = mediaBytes(1, fill(payload, 0xd5), 101);
    bytes.insert(bytes.end(), pkt.begin(), pkt.end());
  }
  const auto video = mediaBytes(2, fill(64, 0x42), 1);
  bytes.insert(bytes.end(), video.begin(), video.end());
  return bytes;
}

// Junk whose last two bytes are 20 00 before the first sound: with the real word behind
// them they read as a false audio word (at *false_at).
std::vector<uint8_t> junkEndingInAnAudioWord(size_t payload, size_t n, size_t *false_at = nullptr) {
  return junkThenSounds(payload, n, {0x20, 0x00}, false_at);
}

// Takes every queued sound, each of which must be `payload` bytes long; how many there were.
size_t takeSounds(orvavideo *v, size_t payload) {
  size_t sound = 0;
  while (orva_av_data *a = OrvaReadAudio_v2(v)) {
    EXPECT_EQ(a->len, payload) << "sound the device never sent";
    OrvaDestroyAVData_v2(a);
    ++sound;
  }
  return sound;
}

// The last two bytes of junk and the first two of a real audio word read as an audio word
// of 8 KB whose header is the real one shifted by two, with zeros where fragment index and
// encryption flag are looked for. It must not pass for a packet: it would swallow the real
// packets behind it, and with their timestamp 0 become a frame the device never sent.
TEST_F(Session, JunkEndingInTheStartOfAnAudioWordIsNoPacket) {
  struct Case {
    const char *name;
    size_t payload;
  } cases[] = {
      // The shifted header's codec id is the real length's low byte: 0x58, no audio codec.
      {"codec id of no audio", 320},
      // 357 bytes: the low byte is 101, an audio codec; the word where the false packet
      // would end lies in the middle of a real one.
      {"no packet word where it would end", 333},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TestPeer peer;
    peer.on_command = okReply;
    start(peer);
    const size_t n = 40;
    peer.sendRaw(junkEndingInAnAudioWord(c.payload, n));  // at hand at once, as a fast stream's bytes are
    sync(peer);
    EXPECT_EQ(takeSounds(v, c.payload), n);
    expectOneFrameAndClean();
  }
}

// The same bytes as a camera sends them: the stream pauses at every byte around the end of
// the false audio packet (and right behind the first real one), and the rest comes once
// the reader has taken what came first. The false word waits for the word behind its end
// and is no packet; every real sound comes, and a command answered in the pause is read.
TEST_F(Session, AFalseAudioWordWaitsForItsEndInALiveStream) {
  const size_t payload = 333, n = 40;
  size_t false_at = 0;
  const auto bytes = junkEndingInAnAudioWord(payload, n, &false_at);
  const size_t first_end = false_at + 2 + kAvHeaderSize + payload;
  const size_t false_len = size_t(bytes[false_at] & 0x1f) << 24 | size_t(bytes[false_at + 1]) << 16 |
                           size_t(bytes[false_at + 2]) << 8 | bytes[false_at + 3];
  ASSERT_EQ(false_len, 8192u);
  const size_t false_end = false_at + false_len;  // where the word behind it would begin
  std::vector<size_t> cuts = {first_end};
  for (size_t at = false_end - 6; at <= false_end + 10; ++at) cuts.push_back(at);
  for (const size_t cut : cuts) {
    SCOPED_TRACE(testing::Message() << "paused after " << cut << " bytes, the false packet ending at " << false_end);
    TestPeer peer;
    peer.on_command = okReply;
    peer.answer_heartbeats = false;  // an answer must not fall into the pause
    start(peer);
    ASSERT_TRUE(peer.waitFor([&] { return peer.heartbeats == 1; }));
    peer.sendRaw(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut)));
    ASSERT_TRUE(peer.waitTaken());
    if (cut == first_end) sync(peer);  // a command between packets
    peer.sendRaw(std::vector<uint8_t>(bytes.begin() + long(cut), bytes.end()));
    sync(peer);
    EXPECT_EQ(takeSounds(v, payload), n);
    expectOneFrameAndClean();
  }
}

// A real audio packet behind junk that is longer than a block of the scan: it waits whole
// for the word behind it and is found.
TEST_F(Session, AnAudioPacketLongerThanABlockIsFoundBehindJunk) {
  TestPeer peer;
  peer.on_command = okReply;
  start(peer);
  peer.sendRaw(junkThenSounds(150000, 1, {}));
  sync(peer);
  EXPECT_EQ(takeSounds(v, 150000), 1u);
  expectOneFrameAndClean();
}

// The scan passes sixteen or eight windows at once where no packet can start: a packet
// start is found wherever it falls among them, behind junk of near misses (words one past
// a length their kind can have) and with what the scan read beyond it still to come.
TEST_F(Session, ResyncFindsAPacketWhereverItFalls) {
  TestPeer peer;
  peer.on_command = okReply;
  start(peer);
  const uint8_t near[] = {0x00, 0x00, 0x04, 0xb1, 0x60, 0x04, 0x00, 0x11,
                          0x20, 0x00, 0x00, 0x17, 0xff, 0x00, 0x00, 0x05};
  const int n = 48;
  for (int k = 0; k < n; ++k) {
    std::vector<uint8_t> junk;
    for (int j = 0; j < k; ++j) junk.push_back(near[j % sizeof near]);
    auto bytes = junkThen(junk);
    const auto pkt = mediaBytes(1, fill(16 + size_t(k), uint8_t(k)), 101);
    bytes.insert(bytes.end(), pkt.begin(), pkt.end());
    // A packet behind it, as in a stream: junk right behind would make it no packet start.
    const auto video = mediaBytes(2, fill(64, 0x42), 1);
    bytes.insert(bytes.end(), video.begin(), video.end());
    peer.sendRaw(bytes);
  }
  sync(peer);
  for (int k = 0; k < n; ++k) {
    orva_av_data *a = OrvaReadAudio_v2(v);
    ASSERT_NE(a, nullptr) << "behind " << k << " bytes of junk";
    EXPECT_EQ(a->len, 16u + unsigned(k));
    EXPECT_EQ(a->data[0], uint8_t(k));
    OrvaDestroyAVData_v2(a);
  }
  EXPECT_EQ(OrvaReadAudio_v2(v), nullptr);
  auto frames = readVideo(n);
  EXPECT_EQ(frames.size(), size_t(n));
  freeAll(frames);
  EXPECT_EQ(lost.load(), 0);
}

TEST_F(Session, FlowControlAckAfterEveryTwentyMediaPackets) {
  TestPeer peer;
  peer.on_command = okReply;
  start(peer);
  for (int i = 0; i < 45; ++i) peer.sendMedia(1, 1, 0, fill(16, 1), 0, 0, 101);
  sync(peer);
  sync(peer);  // the acks queued before this request reached the peer before it
  std::lock_guard<std::mutex> l(peer.lock());
  EXPECT_EQ(peer.flow_acks, 2);
}

TEST_F(Session, TalkbackPacketsReachTheDevice) {
  TestPeer peer;
  start(peer);
  std::vector<uint8_t> data(320);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 13);
  ASSERT_EQ(OrvaWriteData(v, data.data(), 320, 1, 101, 1, 0, 40, 0, 0), 1);
  ASSERT_EQ(OrvaWriteData(v, data.data(), 10, 1, 101, 1, 0, 80, 0, 0), 1);
  EXPECT_EQ(OrvaWriteData(v, data.data(), 10, 2, 101, 1, 0, 80, 0, 0), 0);
  EXPECT_EQ(OrvaWriteData(v, data.data(), 0, 1, 101, 1, 0, 80, 0, 0), 0);
  EXPECT_EQ(OrvaWriteData(v, nullptr, 10, 1, 101, 1, 0, 80, 0, 0), 0);
  ASSERT_TRUE(peer.waitFor([&] { return peer.talk.size() == 2; }));
  std::lock_guard<std::mutex> l(peer.lock());
  EXPECT_EQ(peer.raw_media[0].size(), 345u);
  EXPECT_EQ(peer.raw_media[1].size(), 40u);
  EXPECT_EQ(peer.talk[0], data);
  EXPECT_EQ(peer.talk[1], std::vector<uint8_t>(data.begin(), data.begin() + 10));
  EXPECT_EQ(peer.undecodable, 0);
}

TEST_F(Session, ExtendDataReachesTheCallback) {
  TestPeer peer;
  start(peer);
  auto payload = fill(10, 0x33);
  auto pkt = packet(3, [&] {
    std::vector<uint8_t> rest(20, 0);
    rest[0] = rest[1] = rest[3] = 4;
    rest[16] = 10;
    rest.insert(rest.end(), payload.begin(), payload.end());
    return rest;
  }());
  peer.sendRaw(pkt);
  std::unique_lock<std::mutex> l(ext_mu);
  ASSERT_TRUE(ext_cv.wait_for(l, orvatest::kHang, [&] { return !ext.empty(); }));
  EXPECT_EQ(ext[0], payload);
}

TEST_F(Session, SnapshotTakesThePictureThatFollowsTheAnswer) {
  ASSERT_EQ(LIB_OrvaVideoInit(), 0);  // snapshots wait only while the library runs
  TestPeer peer;
  std::atomic<bool> send_picture{true};
  peer.on_command = [&](const Request &r) {
    Reply rep;
    if (r.method == "GetScreen" && send_picture) {
      std::vector<uint8_t> pic(24 + 500, 0xd8);
      AvHeaderBytes(pic, 4, 3);
      rep.after.push_back(pic);
    }
    return rep;
  };
  start(peer, 300000);
  orva_screen_data *s = OrvaGetScreen_v2(v, 1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->size, 500u);
  EXPECT_EQ(s->codec_id, 3u);
  EXPECT_EQ(s->data[0], 0xd8);
  OrvaDestroyScreenData_v2(s);
  send_picture = false;
  s = OrvaGetScreen_v2(v, 1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->size, 0u);
  OrvaDestroyScreenData_v2(s);
  OrvaClean(v);
  v = nullptr;
  LIB_OrvaVideoUnInit();
}

TEST(VideoLibrary, InitUninitAndSetters) {
  ASSERT_EQ(LIB_OrvaVideoInit(), 0);
  EXPECT_EQ(LIB_OrvaVideoInit(), 0);  // already up
  EXPECT_EQ(LIB_OrvaVideo_SetConnPolicy(nullptr), 3000);
  EXPECT_EQ(LIB_OrvaVideo_SetConnPolicy("127.0.0.12"), 0);
  struct Case {
    const char *ip;
    int result;
  } policies[] = {{"127.0.0.11", 0}, {"vpolicy.orvane.test", -1}, {"", -1}, {"300.1.1.1", -1}, {nullptr, -1}};
  for (const auto &c : policies) EXPECT_EQ(LIB_OrvaVideo_SetVideoPolicy(c.ip), c.result) << (c.ip ? c.ip : "null");
  EXPECT_EQ(OrvaSetNoDropFrame(2), -1);
  EXPECT_EQ(OrvaSetNoDropFrame(1), 0);
  EXPECT_EQ(OrvaSetNoDropFrame(0), 0);
  EXPECT_EQ(LIB_OrvaVideo_SetAccount("user", "pass"), 0);
  LIB_OrvaVideoUnInit();
  LIB_OrvaVideoUnInit();  // not up: nothing to do
  ASSERT_EQ(LIB_OrvaVideoInit(), 0);
  LIB_OrvaVideoUnInit();
}

TEST(VideoLibrary, BuildsTheVideoPolicyPortListAndFreesIt) {
  EXPECT_EQ(orvasrvport_countvideopolicyports(), 0);
  ASSERT_EQ(LIB_OrvaVideoInit(), 0);
  EXPECT_EQ(orvasrvport_countvideopolicyports(), 7);  // 1210, 123, 143, 275, 995, 110, 443
  EXPECT_EQ(orvasrvport_getvideopolicyport_base_previous_port(0), 1210);
  LIB_OrvaVideoUnInit();
  EXPECT_EQ(orvasrvport_countvideopolicyports(), 0);
  EXPECT_EQ(LIB_OrvaVideo_SetAccount(nullptr, "pass"), -1);
}

}  // namespace

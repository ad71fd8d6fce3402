// A scripted device on the far end of a socket pair: it reads what a session sends
// (heartbeats, commands, flow-control acks, talkback), answers as the test says and sends
// whatever bytes the test asks for. The session side gets a Link over the other end.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "conn/rpc.h"
#include "session/link.h"
#include "testsupport.h"

namespace sessiontest {

struct Request {
  std::string method;
  uint32_t rpc_type = 0;
  uint32_t trans_id = 0;
  uint32_t encrypt_flag = 0;
  std::vector<uint8_t> body;  // deciphered
};

struct Reply {
  bool send = true;  // false: stay silent
  uint32_t code = 0;
  std::vector<uint8_t> body;                // the response body in clear
  uint32_t encrypt = 0;                     // 1: enciphered under the message key
  bool wrong_key = false;                   // encipher under another message's key
  std::vector<std::vector<uint8_t>> after;  // raw packets sent right behind the answer
};

class TestPeer {
 public:
  // tcp: the pair is a TCP connection over 127.0.0.1 instead of a local socket pair.
  explicit TestPeer(std::string security_key = "sim-security-key-0123456789", bool tcp = false);
  ~TestPeer();

  // The session's end (sock type 1, conn type 4). Call once, before start().
  std::unique_ptr<orva::session::Link> link();
  void start();
  // Closes the device's end (the session sees the stream end).
  void hangUp();

  std::atomic<bool> answer_heartbeats{true};
  // Called on the peer's thread for each request other than a heartbeat.
  std::function<Reply(const Request &)> on_command;

  void sendRaw(const std::vector<uint8_t> &bytes);
  // One RPC message: a response (rpc type 2) unless rpc_type says otherwise.
  void sendRpc(const std::string &method, uint32_t trans_id, const std::vector<uint8_t> &body, uint32_t rpc_type = 2,
               uint32_t code = 0, uint32_t encrypt = 0);
  // One media packet (kinds 1 to 4) with its payload in clear.
  void sendMedia(unsigned kind, uint8_t channel, uint8_t keyframe, const std::vector<uint8_t> &payload,
                 uint16_t frag_count = 0, uint16_t frag_index = 0, uint8_t codec = 1);

  // Waits (bounded) until the session's end holds no unread byte: the session's reader has
  // taken everything sent so far.
  bool waitTaken(std::chrono::milliseconds bound = orvatest::kHang);
  // Waits (bounded) until pred holds over the peer's observations.
  bool waitFor(const std::function<bool()> &pred, std::chrono::milliseconds bound = orvatest::kHang);

  // Observations (read under lock()).
  std::mutex &lock() { return mu_; }
  int heartbeats = 0;
  int flow_acks = 0;
  std::vector<Request> requests;                // every request but heartbeats
  std::vector<std::vector<uint8_t>> talk;       // talkback payloads, deciphered
  std::vector<std::vector<uint8_t>> raw_media;  // kind-1 packets as received
  int undecodable = 0;

  const std::string &securityKey() const { return key_; }

 private:
  void run();
  void handle(const std::vector<uint8_t> &pkt);
  void write(const std::vector<uint8_t> &bytes);

  std::string key_;
  int fds_[2] = {-1, -1};
  bool link_taken_ = false;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::condition_variable cv_;
  std::mutex write_mu_;
};

}  // namespace sessiontest

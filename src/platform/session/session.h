// The device session record and the functions the session threads and the device
// commands share. One record per session; the video library frees it some time after the
// caller cleaned it (never while the caller may still hold it).
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "conn/rpc.h"
#include "orva/video.h"
#include "runtime/crypto.h"
#include "session/assembler.h"
#include "session/framequeue.h"
#include "session/link.h"

namespace orva::session {

constexpr uint32_t kRecvBufSize = 262160;  // the largest packet a session accepts
constexpr uint32_t kRpcMsgMax = 1200;      // the largest RPC message (word included)
constexpr uint32_t kFlowAckEvery = 20;     // media packets per flow-control ack
constexpr uint32_t kResponseListCap = 64;  // responses held for waiting callers

enum ThreadIndex { kRead = 0, kWrite = 1, kHeartbeat = 2, kFlow = 3 };

// Time constants, read from the settings when a session is created.
struct SessionTiming {
  uint32_t hb_interval_ms = 4000;
  uint32_t hb_max_missed = 4;
  uint32_t read_slice_ms = 500;
  uint32_t write_idle_ms = 10;
  uint32_t poll_step_us = 200000;
  static SessionTiming fromSettings();
};

struct Response {
  uint32_t trans_id;
  uint32_t recv_time;
  std::vector<uint8_t> msg;  // the whole RPC message, length word included
};

using RpcMsg = orva_rpc_msgbuf;

enum class Lifecycle : int { Created, Started, Cleaned };

}  // namespace orva::session

struct orvavideo {
  orvavideo();
  ~orvavideo();

  uint32_t kind = 0;
  std::atomic<bool> flags[4];  // read, write, heartbeat, flow: a thread runs while its flag is set
  std::atomic<bool> running{true};
  std::thread threads[4];

  orva::session::FrameQueue picture_q, video_q, audio_q;
  orva::session::SendQueue data_out, cmd_out;
  orva::session::MediaAssembler assembler{audio_q, video_q, picture_q};
  // Signalled when a picture was queued (snapshot waits).
  std::mutex media_mu;
  std::condition_variable media_cv;

  // Responses for callers that wait for them, by transaction id.
  std::mutex rsp_mu;
  std::condition_variable rsp_cv;
  std::list<orva::session::Response> responses;
  std::unordered_map<uint32_t, int> waiting;  // trans id -> waiting callers
  std::atomic<uint64_t> responses_dropped{0};

  // Wakes the write thread and the sleeping threads.
  std::mutex wake_mu;
  std::condition_variable wake_cv;
  bool write_pending = false;

  std::unique_ptr<orva::session::Link> link;
  std::atomic<bool> link_down{false};  // a thread failed: no answer can come any more
  twofish_key *cipher = nullptr;

  // Statistics and heartbeat state.
  std::atomic<uint32_t> hb_value2{0}, hb_value3{0}, connect_time{0}, rtt_avg{0}, flow_rate{0};
  std::atomic<uint32_t> conn_type{0};
  std::atomic<uint32_t> rtt_history[3];
  std::atomic<uint32_t> hb_replies{0};
  std::atomic<uint64_t> bytes_recv{0}, bytes_this_second{0};
  std::atomic<int32_t> hb_missed{0};
  uint32_t flow_ack_counter = 0;

  char user_name[60] = {};
  char password[60] = {};
  char device_id[49] = {};
  char device_ip[16] = {};
  uint16_t device_port = 0;
  uint32_t encrypt_flag = 1;
  uint32_t reply_timeout_us = 3000000;
  uint32_t queue_capacity = 64;
  orva::session::SessionTiming timing;

  std::mutex cb_mu;
  orvavideo_callback cb{};
  void *user = nullptr;
  std::atomic<bool> lost_armed{true};

  // Extend data from the device, handed to on_extend_data on one thread of the session.
  std::mutex ext_mu;
  std::condition_variable ext_cv;
  std::deque<std::vector<uint8_t>> ext_queue;
  std::thread ext_thread;
  bool ext_stop = false;

  // A start and a clean of one record exclude each other, so a clean that comes while a
  // start still connects is never undone by that start.
  std::mutex life_mu;
  std::atomic<int> lifecycle{int(orva::session::Lifecycle::Created)};
  std::atomic<uint32_t> clean_time{0};
  std::atomic<bool> clean_called{false};
  bool cleaned_from_own_thread = false;  // that thread still runs: no immediate free
  std::atomic<int> alive{0};             // threads (session's or a start's) that may still touch the record
};

namespace orva::session {

uint32_t now_seconds();
uint32_t now_ms32();

// Creates a record (checked arguments); nullptr on failure. Registers it with the library.
orvavideo *session_create(const char *fn, void *user, const char *device_id, const char *user_name,
                          const char *password, const orvavideo_callback *cb,
                          uint32_t reply_timeout_us, uint32_t queue_capacity);
// Starts a created session over link: session cipher, connect time, four threads.
// 0, or -1 when a thread could not be made (those made keep running until the clean).
int session_start(orvavideo *v, std::unique_ptr<Link> link, const char *fn);
// Stops the threads and closes the link (the first clean only).
void session_stop(orvavideo *v);
// Frees a record: queues, responses, cipher. Only the library calls it.
void session_release(orvavideo *v);
// A thread's (or a start's) last touch of the record: its use ends, and a release that
// waits for it learns so at once.
void session_let_go(orvavideo *v);

// The queueing and waiting functions of the device commands.
bool orvavideowritecmd(orvavideo *v, const uint8_t *msg, size_t len);
bool orvavideowritedata(orvavideo *v, uint8_t *pkt, uint32_t len);  // takes pkt over
bool orvavideowriteextenddata(orvavideo *v, const uint8_t *pkt, uint32_t len);
// Announces that a caller will wait for trans_id, so its answer is kept when it comes.
void session_expect(orvavideo *v, uint32_t trans_id);
void session_forget(orvavideo *v, uint32_t trans_id);
// Waits for the answer with trans_id (announced before the request was queued) within the
// reply time-out; false on time-out, a stopped or failed session.
bool orvavideoreadrpcmd(orvavideo *v, RpcMsg *out, uint32_t trans_id);

// Test hooks: how many responses the read thread dropped for lack of a waiting caller.
uint64_t session_dropped_responses(orvavideo *v);

}  // namespace orva::session

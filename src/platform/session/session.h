// The device session record and the functions the session threads and the device
// commands share. One record per session; the video library frees it some time after the
// caller cleaned it (never while the caller may still hold it).
//
// Who touches what: every field below says which lock guards it or which thread alone
// writes it. "Create" is the creating call (before the handle is handed out), "the start"
// the one start that wins the record (under life_mu, before it makes the threads), "the
// clean" the one OrvaClean or uninit that stops it (clean_called admits one, under
// life_mu). Thread creation and joins order what comes before them with what comes after.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "conn/rpc.h"
#include "orva/video.h"
#include "runtime/crypto.h"
#include "session/assembler.h"
#include "session/extend_dispatch.h"
#include "session/framequeue.h"
#include "session/link.h"
#include "session/response_box.h"

namespace orva::session {

constexpr uint32_t kRecvBufSize = 262160;  // the largest packet a session accepts
constexpr uint32_t kRpcMsgMax = 1200;      // the largest RPC message (word included)
constexpr uint32_t kFlowAckEvery = 20;     // media packets per flow-control ack
constexpr uint32_t kResponseListCap = 64;  // responses held for waiting callers
constexpr size_t kExtendQueueCap = 64;     // extend-data packets waiting for the callback: a burst of
                                           // answers can be read before its thread first runs

enum ThreadIndex { kRead = 0, kWrite = 1, kHeartbeat = 2, kFlow = 3 };

// Time constants, read from the settings at create; read-only afterwards.
struct SessionTiming {
  uint32_t hb_interval_ms = 4000;
  uint32_t hb_max_missed = 4;
  uint32_t read_slice_ms = 500;
  uint32_t write_idle_ms = 4000;  // an upper bound: queueing and stops wake the writer
  uint32_t poll_step_us = 200000;
  static SessionTiming fromSettings();
};

using RpcMsg = orva_rpc_msgbuf;

enum class Lifecycle : int { Created, Started, Cleaned };

}  // namespace orva::session

struct orvavideo {
  orvavideo();
  ~orvavideo();

  // The callbacks and the user pointer as they are now (any thread; takes cb_mu).
  orvavideo_callback callbacks(void **user_out);

  // 0; 1 for a camera opened through a recorder. Set before any command runs, read-only
  // while commands run (their callers' threads).
  uint32_t kind = 0;
  // Read, write, heartbeat, flow: a thread runs while its flag is set. Atomic: set by the
  // start, cleared by the thread itself, by the error exit of a sister and by the clean.
  std::atomic<bool> flags[4];
  // Atomic: cleared by the clean, by "ByeBye" and by memory exhaustion (read thread).
  std::atomic<bool> running{true};
  // Made by the start, joined (or detached, from their own callback) by the clean, both
  // under life_mu; the free joins what is still joinable.
  std::thread threads[4];

  // Bounded queues that take any number of givers and takers at once (no lock here). The
  // read thread fills the frame queues and readers on any thread empty them; callers, the
  // heartbeat and the read thread (flow acks) fill the packet queues, the write thread
  // empties them. Set up at create, torn down by the free.
  orva::session::FrameQueue picture_q, video_q, audio_q;
  orva::session::SendQueue data_out, cmd_out;
  // The read thread alone feeds it once the session runs (set up at create; its counters
  // are atomics, read anywhere).
  orva::session::MediaAssembler assembler{audio_q, video_q, picture_q};
  // Guards no data: the read thread signals media_cv under it after queueing a picture, so
  // a snapshot that looks at the picture queue while holding it cannot miss one; the clean
  // signals it too, so a snapshot's wait ends with the session.
  std::mutex media_mu;
  std::condition_variable media_cv;

  // Answers to device commands by transaction id (its own lock).
  orva::session::ResponseBox orvavideocmd_rsp_link{orva::session::kResponseListCap};

  // wake_cv wakes the write thread (write_pending) and the napping threads (their flag or
  // running cleared).
  std::mutex wake_mu;
  std::condition_variable wake_cv;
  bool write_pending = false;  // wake_mu

  // Set by the start before the threads exist, used by them; the clean interrupts it
  // while they run, then closes and resets it after joining them.
  std::unique_ptr<orva::session::Link> link;
  std::atomic<bool> link_down{false};  // a thread failed: no answer can come any more
  // Made by the start before the threads exist; read-only afterwards (read thread, talkback
  // writers); freed with the record.
  twofish_key *cipher = nullptr;

  // Statistics and heartbeat state, read on any thread by OrvadetectionConnState. Atomics,
  // each with one writer: connect_time and conn_type the start; hb_value2, hb_value3,
  // rtt_avg, rtt_history, hb_replies and bytes_recv the read thread; flow_rate the flow
  // thread; bytes_this_second added to by the read thread, taken by the flow thread;
  // hb_missed raised by the heartbeat thread, lowered by the read thread.
  std::atomic<uint32_t> hb_value2{0}, hb_value3{0}, connect_time{0}, rtt_avg{0}, flow_rate{0};
  std::atomic<uint32_t> conn_type{0};
  std::atomic<uint32_t> rtt_history[3];
  std::atomic<uint32_t> hb_replies{0};
  std::atomic<uint64_t> bytes_recv{0}, bytes_this_second{0};
  std::atomic<int32_t> hb_missed{0};
  uint32_t flow_ack_counter = 0;  // read thread alone
  // Passes of the read and write threads' loops (each the one writer of its own); tests
  // read them to see that an idle session does not wake on a short step.
  std::atomic<uint64_t> read_passes{0}, write_passes{0};

  // Set at create, read-only afterwards.
  char user_name[60] = {};
  char password[60] = {};
  char device_id[49] = {};
  // The address of the LAN start that won the record: written by it under life_mu.
  char device_ip[16] = {};
  uint16_t device_port = 0;
  // Set at create, read-only afterwards.
  uint32_t encrypt_flag = 1;
  uint32_t reply_timeout_us = 3000000;
  uint32_t queue_capacity = 64;
  orva::session::SessionTiming timing;

  std::mutex cb_mu;
  orvavideo_callback cb{};             // cb_mu: OrvaSetCallBack replaces it on any thread
  void *user = nullptr;                // set at create, read-only afterwards
  std::atomic<bool> lost_armed{true};  // cleared by the one on-lost call or by the clean

  // Extend data on to on_extend_data on a thread of its own (its own lock); stopped by the
  // clean, joined by the clean or the free.
  orva::session::ExtendDispatcher ext;

  // A start and a clean of one record exclude each other, so a clean that comes while a
  // start still connects is never undone by that start.
  std::mutex life_mu;
  std::atomic<int> lifecycle{int(orva::session::Lifecycle::Created)};  // changed under life_mu
  std::atomic<uint32_t> clean_time{0};                                 // set by the clean
  std::atomic<bool> clean_called{false};  // the first OrvaClean or uninit of the record sets it
  // Set by the clean under life_mu, read by the same clean afterwards: a session thread
  // cleaned its own session and still runs, so the record may not be freed at once.
  bool cleaned_from_own_thread = false;
  // Atomic: threads (the session's, the extend thread) and callers' calls (SessionUse) that
  // may still touch the record; the release waits for 0 and frees it, or leaves the free to
  // the last of them when they take too long (liborvavideo_deintvideostruct).
  std::atomic<int> alive{0};
};

namespace orva::session {

uint32_t now_seconds();
uint32_t now_ms32();

// Creates a record (checked arguments); nullptr on failure. Registers it with the library.
orvavideo *session_create(const char *fn, void *user, const char *device_id, const char *user_name,
                          const char *password, const orvavideo_callback *cb, uint32_t reply_timeout_us,
                          uint32_t queue_capacity);
// Starts a created session over link: session cipher, connect time, four threads. The
// caller holds life_mu, so a clean (even one from a callback of a thread just made) waits
// until every thread is made. 0, or -1 when a thread could not be made (those made keep
// running until the clean).
int session_start(orvavideo *v, std::unique_ptr<Link> link, const char *fn);
// Stops the threads and closes the link (the first clean only).
void session_stop(orvavideo *v);
// Frees a record: queues, responses, cipher. Only the library calls it. It waits (10 s) for
// the record's threads and callers' calls to let go; one that has not by then (a caller
// held off the processor, a slow connect) frees the record when it lets go.
void liborvavideo_deintvideostruct(orvavideo *v);
// A thread's (or a start's) last touch of the record: its use ends, and a release that
// waits for it learns so at once. The last use of a record its release left behind frees it.
void session_let_go(orvavideo *v);
// Test hooks: records made and not yet freed; how long a release waits before it leaves the
// free to the record's last user (returns the previous bound).
long session_records();
std::chrono::milliseconds session_set_release_wait(std::chrono::milliseconds ms);

// One use of a record by a caller's call (a start, a command and its wait, a snapshot, a
// talkback write): the library frees no record while a use lasts, so a clean on another
// thread ends the call's wait instead of freeing the record under it. Take it first thing
// in the call, while the caller's handle is still valid.
class SessionUse {
 public:
  explicit SessionUse(orvavideo *v) : v_(v) { v_->alive.fetch_add(1); }
  ~SessionUse() { session_let_go(v_); }  // the call's last touch of the record
  SessionUse(const SessionUse &) = delete;
  SessionUse &operator=(const SessionUse &) = delete;

 private:
  orvavideo *v_;
};

// The queueing and waiting functions of the device commands.
// Copies the message (its len bytes) onto the command queue; the caller keeps its record.
bool orvavideowritecmd(orvavideo *v, const orva_rpc_msgbuf *msg);
bool orvavideowritedata(orvavideo *v, uint8_t *pkt, uint32_t len);  // takes pkt over
bool orvavideowriteextenddata(orvavideo *v, const uint8_t *pkt, uint32_t len);
// Waits for the answer with trans_id (announced with v->orvavideocmd_rsp_link.expect before the
// request was queued) within the reply time-out; false on time-out, a stopped or failed
// session. The id is no longer expected afterwards.
bool orvavideoreadrpcmd(orvavideo *v, RpcMsg *out, uint32_t trans_id);

}  // namespace orva::session

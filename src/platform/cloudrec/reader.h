// The state of one playback of a cloud recording, shared by the handle and the playback's
// two threads (reader: network to the raw queue; parser: raw queue to the record queues).
// The last owner frees it, so a stop that stops waiting for a busy thread leaves nothing
// behind: the thread frees the state when it ends.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "orva/cloudrec.h"
#include "runtime/crypto.h"
#include "runtime/message_queue.h"

namespace cloudrec {

// Bytes of a chunk buffer: the most one receive takes.
constexpr int kChunkMax = 16384;
// Room before each record body for the record the reads hand out: record and payload are
// one allocation.
constexpr size_t kRecordHeadroom = sizeof(orva_cloud_av_data);

// One slot of the raw queue: a chunk of an object's body (len -1: the stream ended).
struct RawChunk {
  int32_t len;
  int32_t seq;          // object sequence number: 1, 2, ..., 254, 0, 1, ...
  unsigned char *data;  // a chunk buffer (kChunkMax bytes), handed back by the parser
  uint64_t reserved;
};
// One slot of the video or audio queue: a record body (type byte first), L - 4 bytes.
struct RecordSlot {
  int32_t len;
  int32_t pad;
  unsigned char *block;  // malloc'd: kRecordHeadroom bytes, then the body; the read's
  uint64_t reserved;
};
static_assert(sizeof(RawChunk) == 24 && sizeof(RecordSlot) == 24, "24-byte slots");

// A change someone may wait for: waiters register, so the side that makes the change
// wakes nobody (no system call) while nobody waits.
struct Signal {
  std::mutex mu;
  std::condition_variable cv;
  std::atomic<int> waiting{0};
  void wake() {
    if (waiting.load() == 0) return;
    std::lock_guard<std::mutex> lock(mu);
    cv.notify_all();
  }
};

struct Run {
  Run() = default;
  ~Run();  // drains and destroys the queues
  Run(const Run &) = delete;
  Run &operator=(const Run &) = delete;
  bool init_queues();

  // Fixed before the threads start.
  int32_t site = 0;
  std::string key_id, secret;  // the secret is never logged
  std::string bucket, host, object;
  int64_t offset = 0;
  int read_timeout_ms = 3000;
  int progress_window_ms = 10000;      // each window of an object's read must bring
  int64_t progress_min_bytes = 16384;  // at least this many bytes
  int connect_budget_ms = 10000;
  uint32_t max_record = 8u << 20;
  orva_cloud_error_cb callback = nullptr;
  void *user = nullptr;

  // Queues: raw (reader -> parser), video and audio (parser -> reads).
  message_queue raw{}, video{}, audio{};
  bool queues_made = false;
  // What each side waits for: a chunk (parser), a free raw slot (reader), a free record
  // slot (parser), a record or the end (OrvaCloudWait).
  Signal chunk_posted, chunk_taken, record_taken, record_posted;
  std::atomic<int> queued_video{0}, queued_audio{0};  // records in the queues
  std::atomic<bool> finished{false};                  // both threads have left; every record is queued
  // Chunk buffers the parser handed back, for the reader to receive into again.
  std::mutex spare_mu;
  std::vector<unsigned char *> spare;

  // Run flags, written by the stopper and by the threads, polled before and after every wait.
  std::atomic<bool> reading{false};
  std::atomic<bool> parsing{false};
  std::atomic<int> reason{ORVA_CLOUD_PLAYING};

  // The callback: cb_mu guards armed and stopping and is held while the callback runs, so
  // a stop that set stopping never sees a callback start later.
  std::mutex cb_mu;
  bool armed = true;
  bool stopping = false;

  // Thread bookkeeping: done_mu guards running (the threads still inside the run).
  std::mutex done_mu;
  std::condition_variable done_cv;
  int running = 0;
};

// Sets the end reason unless one is set already.
void set_reason(Run &r, int reason);
// Starts the two threads; false when one cannot start (what started is stopped again).
bool start_run(const std::shared_ptr<Run> &run);
// Stops both threads: stopping set (no callback from now on), flags cleared, then waits at
// most wait_ms for the threads to leave the run, or leaves them to end alone.
void stop_run(const std::shared_ptr<Run> &run, int wait_ms);
// True on one of run's own threads (inside its callback).
bool on_run_thread(const Run *run);

}  // namespace cloudrec

// The state of one playback of a cloud recording, shared by the handle and the playback's
// two threads (reader: network to the raw queue; parser: raw queue to the record queues).
// The last owner frees it, so a stop that stops waiting for a busy thread leaves nothing
// behind: the thread frees the state when it ends.
#pragma once
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "orva/cloudrec.h"
#include "runtime/crypto.h"
#include "runtime/message_queue.h"

namespace cloudrec {

// One slot of the raw queue: a chunk of an object's body (len -1: the stream ended).
struct RawChunk {
  int32_t len;
  int32_t seq;  // object sequence number: 1, 2, ..., 254, 0, 1, ...
  unsigned char *data;  // malloc'd, freed by the parser
  uint64_t reserved;
};
// One slot of the video or audio queue: a record body (type byte first), L - 4 bytes.
struct RecordSlot {
  int32_t len;
  int32_t pad;
  unsigned char *data;  // malloc'd, freed by the read or by the drain
  uint64_t reserved;
};
static_assert(sizeof(RawChunk) == 24 && sizeof(RecordSlot) == 24, "24-byte slots");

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
  int progress_window_ms = 10000;  // each window of an object's read must bring
  int64_t progress_min_bytes = 16384;  // at least this many bytes
  int connect_budget_ms = 10000;
  uint32_t max_record = 8u << 20;
  orva_cloud_error_cb callback = nullptr;
  void *user = nullptr;

  // Queues: raw (reader -> parser), video and audio (parser -> reads).
  message_queue raw{}, video{}, audio{};
  bool queues_made = false;

  // Run flags, written by the stopper and by the threads, polled before and after every wait.
  std::atomic<bool> reading{false};
  std::atomic<bool> parsing{false};
  std::atomic<int> reason{ORVA_CLOUD_PLAYING};

  // The callback: cb_mu guards armed and stopping and is held while the callback runs, so
  // a stop that set stopping never sees a callback start later.
  std::mutex cb_mu;
  bool armed = true;
  bool stopping = false;

  // Thread bookkeeping: done_mu guards running.
  std::mutex done_mu;
  std::condition_variable done_cv;
  int running = 0;
  pthread_t reader_tid{}, parser_tid{};
  bool reader_started = false, parser_started = false;  // written by the starter only
};

// Sets the end reason unless one is set already.
void set_reason(Run &r, int reason);
// Starts the two threads; false when one cannot start (what started is stopped again).
bool start_run(const std::shared_ptr<Run> &run);
// Stops both threads: stopping set (no callback from now on), flags cleared, then waits at
// most wait_ms for the threads and joins them, or leaves them to end alone.
void stop_run(const std::shared_ptr<Run> &run, int wait_ms);
// True on one of run's own threads (inside its callback).
bool on_run_thread(const Run *run);

}  // namespace cloudrec

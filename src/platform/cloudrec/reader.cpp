// The playback threads: cloud_read fetches the objects one after the other (signed range
// request, answer head, body less its trailer) into the raw queue; cloud_parse rebuilds
// the records and queues them for the reads. A thread waits for its queue on the run's
// signal, which the other side gives only while someone waits; every wait is bounded and
// the run flags are looked at again after it.
#include "cloudrec/reader.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "cloud/tls_conn.h"
#include "cloudrec/record_parser.h"
#include "cloudrec/signing.h"
#include "cloudrec/workers.h"
#include "orva/protocol_constants.h"
#include "runtime/log.h"

namespace cloudrec {

namespace {

thread_local const Run *t_run = nullptr;

// Longest single wait before the run flags are looked at again (the bound of a stop).
constexpr int kSliceMs = 10;
// Chunk buffers kept for reuse: what the raw queue holds, and one on each side.
constexpr size_t kSpareMax = 34;
// The parser is woken when the reader is about to wait on the store, and at least every
// this many chunks: a wake per chunk would cost more than the parsing.
constexpr int kWakeEvery = 8;

unsigned long self_id() { return static_cast<unsigned long>(pthread_self()); }

void free_chunks(message_queue *q) {
  while (auto *c = static_cast<RawChunk *>(message_queue_message_get(q))) {
    std::free(c->data);
    message_queue_message_free(q, c);
  }
}

void free_records(message_queue *q) {
  while (auto *s = static_cast<RecordSlot *>(message_queue_message_get(q))) {
    std::free(s->block);
    message_queue_message_free(q, s);
  }
}

// A slot from take() (which never waits); while there is none, waits for the other side
// to change a queue, in slices, as long as go() holds. nullptr once go() turned false.
// full() is told once when the first try finds nothing.
template <class Take, class Go, class Full>
void *wait_slot(Signal &sig, Take take, Go go, Full full) {
  if (void *s = take()) return s;
  full();
  void *s = nullptr;
  std::unique_lock<std::mutex> lock(sig.mu);
  sig.waiting.fetch_add(1);
  while (!(s = take()) && go()) sig.cv.wait_for(lock, std::chrono::milliseconds(kSliceMs));
  sig.waiting.fetch_sub(1);
  return s;
}

unsigned char *take_buffer(Run &r) {
  {
    std::lock_guard<std::mutex> lock(r.spare_mu);
    if (!r.spare.empty()) {
      unsigned char *b = r.spare.back();
      r.spare.pop_back();
      return b;
    }
  }
  return static_cast<unsigned char *>(std::malloc(kChunkMax));
}

void give_buffer(Run &r, unsigned char *b) {
  if (!b) return;
  {
    std::lock_guard<std::mutex> lock(r.spare_mu);
    if (r.spare.size() < kSpareMax) {
      r.spare.push_back(b);
      return;
    }
  }
  std::free(b);
}

// Posts a chunk buffer holding len bytes (the queue owns it then, or it is given back);
// waits for a free slot while reading is set. The parser is not woken.
// log name: cloudread
bool post_chunk(Run &r, unsigned char *buf, int len, int seq) {
  auto *slot = static_cast<RawChunk *>(wait_slot(
      r.chunk_taken, [&r] { return message_queue_message_alloc(&r.raw); }, [&r] { return r.reading.load(); },
      [&r] {
        r.chunk_posted.wake();  // whatever was not told yet
        dbg("cloudread:[%lu] raw queue full, waiting\n", self_id());
      }));
  if (slot && !r.reading.load()) {
    message_queue_message_free(&r.raw, slot);
    slot = nullptr;
  }
  if (!slot) {
    give_buffer(r, buf);
    return false;
  }
  slot->len = len;
  slot->seq = seq;
  slot->data = buf;
  message_queue_message_put(&r.raw, slot);
  return true;
}

// The end of the stream for the parser: it drains what came before and ends.
void post_end(Run &r) {
  auto *slot = static_cast<RawChunk *>(wait_slot(
      r.chunk_taken, [&r] { return message_queue_message_alloc(&r.raw); }, [&r] { return r.parsing.load(); }, [] {}));
  if (!slot) return;
  slot->len = -1;
  slot->seq = 0;
  slot->data = nullptr;
  message_queue_message_put(&r.raw, slot);
  r.chunk_posted.wake();
}

enum class Got { Data, Stopped, Stalled, Slow, WaitFailed, Failed };

using Clock = std::chrono::steady_clock;

// An object's progress: each window of time spent waiting on the store that brings bytes
// must bring at least the minimum, so a store that sends a byte just before every read
// time-out still ends (a silent store is the read time-out's). Time the reader spends
// waiting for the parser (unread records hold it up) does not count.
struct Progress {
  explicit Progress(const Run &r)
      : window(std::chrono::milliseconds(r.progress_window_ms)), min(r.progress_min_bytes) {}
  Clock::duration window;
  int64_t min;
  Clock::duration waited{0};  // in the current window
  int64_t got = 0;            // bytes in the current window
};

// Receives into buf (at most cap bytes) within the read time-out and the progress window,
// in short slices so a stop is seen at once. Bytes already there are taken before a
// deadline is looked at, so a reader that was not scheduled for a while is not misled.
// With *unsent (chunks posted and the parser not woken), the parser is woken before the
// first wait.
Got receive(Run &r, orva_cloud_conn *conn, Progress &pg, unsigned char *buf, int cap, int *n, bool *unsent) {
  auto last = Clock::now();
  const auto idle_end = last + std::chrono::milliseconds(r.read_timeout_ms);
  for (;;) {
    if (!r.reading.load()) return Got::Stopped;
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(
                    std::min<Clock::duration>(pg.window - pg.waited, idle_end - last))
                    .count();
    if (left > kSliceMs * 1000) left = kSliceMs * 1000;
    uint32_t budget = *unsent || left <= 0 ? 0 : static_cast<uint32_t>(left);
    const int ready = orva_cloud_conn_select(conn, &budget);
    if (ready < 0) return Got::WaitFailed;
    int got = 0;
    if (ready > 0) {
      // Readable: a TLS record may still be on its way, within what is left of the slice.
      got = orva_cloud_conn_recv_budget(conn, buf, cap, &budget);
      if (got < 0) return Got::Failed;
    }
    const auto now = Clock::now();
    pg.waited += now - last;
    last = now;
    if (got > 0) pg.got += got;
    if (pg.waited >= pg.window) {
      if (pg.got > 0 && pg.got < pg.min) return Got::Slow;
      pg.waited = Clock::duration(0);
      pg.got = 0;
    }
    if (got > 0) {
      *n = got;
      return Got::Data;
    }
    if (*unsent) {
      r.chunk_posted.wake();
      *unsent = false;
      continue;
    }
    if (now >= idle_end) return Got::Stalled;
  }
}

// receive(), with the end of the playback logged and its reason set when nothing came.
// log name: cloudread
bool receive_or_end(Run &r, orva_cloud_conn *conn, Progress &pg, unsigned char *buf, int cap, int *n, bool head,
                    bool *unsent) {
  const Got g = receive(r, conn, pg, buf, cap, n, unsent);
  if (g == Got::Data) return true;
  if (g == Got::Stopped) {
    dbg("cloudread:[%lu] lib erro so External control it quit\n", self_id());
    return false;
  }
  if (g == Got::Stalled) {
    dbg(head ? "cloudread:[%lu] 5m header orva_cloud_conn_select timeout\n"
             : "cloudread:[%lu] 5m body orva_cloud_conn_select timeout\n",
        self_id());
    set_reason(r, ORVA_CLOUD_ERR_STALL);
  } else if (g == Got::Slow) {
    dbg("cloudread:[%lu] %s: fewer than %lld bytes in %d ms, the store is too slow\n", self_id(),
        head ? "5m header" : "5m body", static_cast<long long>(r.progress_min_bytes), r.progress_window_ms);
    set_reason(r, ORVA_CLOUD_ERR_SLOW);
  } else if (g == Got::WaitFailed) {
    dbg(head ? "cloudread:[%lu] 5m header  orva_cloud_conn_select fail\n"
             : "cloudread:[%lu] 5m body orva_cloud_conn_select fail\n",
        self_id());
    set_reason(r, ORVA_CLOUD_ERR_CONNECT);
  } else {
    dbg(head ? "cloudread:[%lu] 5m header  orva_cloud_conn_recv erro\n"
             : "cloudread:[%lu] 5k body orva_cloud_conn_recv fail\n",
        self_id());
    set_reason(r, ORVA_CLOUD_ERR_ANSWER);
  }
  return false;
}

bool has_object_number(const std::string &name) {
  const size_t d = ORVA_CLOUDREC_NUMBER_DIGITS;
  return name.size() >= d && name.find_first_not_of("0123456789", name.size() - d) == std::string::npos;
}

// log name: ___orvaeuccloudcallback
void end_thread(Run &r) {
  bool last;
  {
    std::lock_guard<std::mutex> lock(r.done_mu);
    last = --r.running == 0;
  }
  if (last) {
    {
      std::lock_guard<std::mutex> lock(r.cb_mu);
      if (!r.stopping && r.armed) {
        r.armed = false;
        dbg("___orvaeuccloudcallback have erro to callback usr func\n");
        if (r.callback) r.callback(r.user);
      }
    }
    // A waiting read sees the end after the callback.
    r.finished.store(true);
    r.record_posted.wake();
  }
  std::lock_guard<std::mutex> lock(r.done_mu);
  r.done_cv.notify_all();
}

// One object: request, answer head, body. Returns false when the playback ends.
// log name: cloudread
bool read_object(Run &r, orva_cloud_conn *conn, const std::string &name, int64_t offset, int seq, bool first,
                 std::vector<unsigned char> &buf) {
  RequestInput in;
  in.site = r.site;
  in.key_id = r.key_id;
  in.secret = r.secret;
  in.bucket = r.bucket;
  in.host = r.host;
  in.object = name;
  in.offset = offset;
  in.now = time(nullptr);
  RequestError err;
  std::string request = build_request(in, &err);
  if (request.empty()) {
    dbg("cloudread:[%lu] ___orvaeuccloudurl fail\n", self_id());
    set_reason(r, err == RequestError::Site ? ORVA_CLOUD_ERR_SITE : ORVA_CLOUD_ERR_ARGS);
    return false;
  }
  if (!r.reading.load()) return false;
  uint32_t budget = static_cast<uint32_t>(r.connect_budget_ms) * 1000u;
  if (orva_cloud_conn_connect_budget(conn, r.host.c_str(), request.c_str(), ORVA_CLOUDREC_PORT, &budget) != 0) {
    dbg("cloudread:[%lu] orva_cloud_conn_connect fail\n", self_id());
    set_reason(r, ORVA_CLOUD_ERR_CONNECT);
    return false;
  }
  Progress pg(r);
  bool unsent = false;  // chunks posted since the parser was last woken
  // The head may come in pieces: gather it to its blank line.
  int have = 0;
  AnswerHead head;
  for (;;) {
    int n = 0;
    if (!receive_or_end(r, conn, pg, buf.data() + have, kChunkMax - have, &n, true, &unsent)) return false;
    have += n;
    HeadResult h =
        parse_answer_head(reinterpret_cast<const char *>(buf.data()), static_cast<size_t>(have), kChunkMax, &head);
    if (h == HeadResult::Incomplete) continue;
    if (h == HeadResult::Ok) break;
    if (h == HeadResult::NotHttp)
      dbg("cloudread:[%lu] 5m header  HTTP version erro\n", self_id());
    else if (h == HeadResult::NoLength)
      dbg("cloudread:[%lu] 5m header Content-Length not find\n", self_id());
    else if (h == HeadResult::BadLength)
      dbg("cloudread:[%lu] 5m header content-Length end postion not find\n", self_id());
    else
      dbg("cloudread:[%lu] 5m header body postion not find\n", self_id());
    set_reason(r, ORVA_CLOUD_ERR_ANSWER);
    return false;
  }
  if (head.status < 200 || head.status > 299) {
    dbg("cloudread:[%lu] 5m header status greater than 300\n", self_id());
    // The object after the last one is missing: the recording is over.
    set_reason(r, !first && head.status == 404 ? ORVA_CLOUD_END : ORVA_CLOUD_ERR_STATUS);
    return false;
  }
  if (head.content_length <= ORVA_CLOUDREC_TRAILER || head.content_length > ORVA_CLOUDREC_OBJECT_MAX) {
    dbg("cloudread:[%lu] 5m header Content-Length %lld refused\n", self_id(),
        static_cast<long long>(head.content_length));
    set_reason(r, ORVA_CLOUD_ERR_ANSWER);
    return false;
  }
  int64_t left = head.content_length - ORVA_CLOUDREC_TRAILER;
  int64_t with_head = have - static_cast<int>(head.head_len);  // body bytes that came with the head
  if (with_head > left) with_head = left;
  if (with_head > 0) {
    unsigned char *chunk = take_buffer(r);
    if (!chunk) {
      set_reason(r, ORVA_CLOUD_ERR_MEMORY);
      return false;
    }
    std::memcpy(chunk, buf.data() + head.head_len, static_cast<size_t>(with_head));
    if (!post_chunk(r, chunk, static_cast<int>(with_head), seq)) return false;
    unsent = true;
  }
  left -= with_head;
  // The body is received straight into the chunks the parser takes.
  int batch = 0;
  while (left > 0) {
    unsigned char *chunk = take_buffer(r);
    if (!chunk) {
      set_reason(r, ORVA_CLOUD_ERR_MEMORY);
      return false;
    }
    int n = 0;
    int cap = left < kChunkMax ? static_cast<int>(left) : kChunkMax;
    if (!receive_or_end(r, conn, pg, chunk, cap, &n, false, &unsent)) {
      give_buffer(r, chunk);
      return false;
    }
    if (!post_chunk(r, chunk, n, seq)) return false;
    unsent = true;
    if (++batch % kWakeEvery == 0) {
      r.chunk_posted.wake();
      unsent = false;
    }
    left -= n;
  }
  if (unsent) r.chunk_posted.wake();
  return true;
}

// log name: cloudread
void *cloud_read(void *arg) {
  std::shared_ptr<Run> keep = std::move(*static_cast<std::shared_ptr<Run> *>(arg));
  delete static_cast<std::shared_ptr<Run> *>(arg);
  Run &r = *keep;
  t_run = &r;
  pthread_setname_np(pthread_self(), "cloud_read");
  std::string name = r.object;
  if (orva_cloud_conn_init() != 0) {
    dbg("cloud_read[%lu] orva_cloud_conn_init fail\n", self_id());
    set_reason(r, ORVA_CLOUD_ERR_CONNECT);
  } else {
    orva_cloud_conn *conn = orva_cloud_conn_create();
    if (!conn) {
      dbg("cloudread[%lu] orva_cloud_create fail\n", self_id());
      set_reason(r, ORVA_CLOUD_ERR_MEMORY);
    } else if (!has_object_number(name)) {
      dbg("cloudread:[%lu] object name without its 8-digit number\n", self_id());
      set_reason(r, ORVA_CLOUD_ERR_ARGS);
    } else {
      orva_cloud_conn_set_log(conn, dbg);
      std::vector<unsigned char> buf(kChunkMax);
      int64_t offset = r.offset;
      int seq = 1;
      bool first = true;
      while (r.reading.load() && read_object(r, conn, name, offset, seq, first, buf)) {
        first = false;
        seq = (seq + 1) % 255;
        if (!r.reading.load()) break;
        std::string next;
        if (!next_object_name(name, &next)) {
          dbg("cloudread:[%lu] no object number after the last\n", self_id());
          set_reason(r, ORVA_CLOUD_END);
          break;
        }
        name = next;
        offset = 0;
        dbg("cloudread:[%lu] next object %s\n", self_id(), name.c_str());
      }
    }
    if (conn) orva_cloud_conn_destory(conn);
    orva_cloud_conn_deinit();
  }
  dbg("cloudread:[%lu] read data thread will be quit\n", self_id());
  post_end(r);
  end_thread(r);
  t_run = nullptr;
  return nullptr;
}

// log name: cloudparse
bool post_record(Run &r, RecordBody b) {
  const bool audio = b.type == ORVA_CLOUD_AV_AUDIO;
  message_queue *q = audio ? &r.audio : &r.video;
  auto *slot = static_cast<RecordSlot *>(wait_slot(
      r.record_taken, [q] { return message_queue_message_alloc(q); }, [&r] { return r.parsing.load(); },
      [&r, audio] {
        // What was posted and not told yet is what the reads must take first.
        r.record_posted.wake();
        dbg("cloudparse:[%lu] %s queue full, waiting\n", self_id(), audio ? "audio" : "video");
      }));
  if (!slot) {
    std::free(b.block);
    return false;
  }
  slot->len = static_cast<int32_t>(b.len);
  slot->block = b.block;
  message_queue_message_put(q, slot);
  (audio ? r.queued_audio : r.queued_video).fetch_add(1);
  return true;
}

// log name: cloudparse
void *cloud_parse(void *arg) {
  std::shared_ptr<Run> keep = std::move(*static_cast<std::shared_ptr<Run> *>(arg));
  delete static_cast<std::shared_ptr<Run> *>(arg);
  Run &r = *keep;
  t_run = &r;
  pthread_setname_np(pthread_self(), "cloud_parse");
  {
    RecordParser parser(
        r.offset != 0, r.max_record, [&r](RecordBody b) { return post_record(r, b); }, kRecordHeadroom);
    while (r.parsing.load()) {
      auto *c = static_cast<RawChunk *>(wait_slot(
          r.chunk_posted, [&r] { return message_queue_message_get(&r.raw); }, [&r] { return r.parsing.load(); },
          [] {}));
      if (!c) continue;
      const int32_t len = c->len;
      const int32_t seq = c->seq;
      unsigned char *data = c->data;
      message_queue_message_free(&r.raw, c);
      r.chunk_taken.wake();
      if (len < 0) {
        // The end of the stream: a short last object's bytes end the last record.
        parser.finish();
        r.record_posted.wake();
        break;
      }
      if (len > 0) parser.feed(seq, data, static_cast<size_t>(len));
      give_buffer(r, data);
      // The records of a chunk are told at once.
      r.record_posted.wake();
    }
    const auto &st = parser.stats();
    dbg("cloudparse:[%lu] records %llu, unknown types skipped %llu, bad lengths %llu\n", self_id(),
        static_cast<unsigned long long>(st.records), static_cast<unsigned long long>(st.skipped_types),
        static_cast<unsigned long long>(st.bad_lengths));
  }
  // The reader has nobody to hand to any more.
  r.reading.store(false);
  dbg("cloudparse:[%lu] parse data thread will be quit\n", self_id());
  end_thread(r);
  t_run = nullptr;
  return nullptr;
}

}  // namespace

Run::~Run() {
  for (unsigned char *b : spare) std::free(b);
  if (!queues_made) return;
  free_chunks(&raw);
  free_records(&video);
  free_records(&audio);
  message_queue_destroy(&raw);
  message_queue_destroy(&video);
  message_queue_destroy(&audio);
}

bool Run::init_queues() {
  if (message_queue_init(&video, 24, 128) != 0) return false;
  if (message_queue_init(&audio, 24, 128) != 0) {
    message_queue_destroy(&video);
    return false;
  }
  if (message_queue_init(&raw, 24, 32) != 0) {
    message_queue_destroy(&video);
    message_queue_destroy(&audio);
    return false;
  }
  queues_made = true;
  return true;
}

void set_reason(Run &r, int reason) {
  int expected = ORVA_CLOUD_PLAYING;
  r.reason.compare_exchange_strong(expected, reason);
}

bool on_run_thread(const Run *run) { return run && t_run == run; }

// log name: orvacloudplay
bool start_run(const std::shared_ptr<Run> &run) {
  Run &r = *run;
  r.reading.store(true);
  r.parsing.store(true);
  {
    std::lock_guard<std::mutex> lock(r.done_mu);
    r.running = 2;
  }
  auto *a = new std::shared_ptr<Run>(run);
  if (!run_on_thread(cloud_read, a)) {
    delete a;
    dbg("orvacloudplay pthread_create cloudread erro..\n");
    std::lock_guard<std::mutex> lock(r.done_mu);
    r.running = 0;
    return false;
  }
  auto *b = new std::shared_ptr<Run>(run);
  if (!run_on_thread(cloud_parse, b)) {
    delete b;
    dbg("orvacloudplay pthread_create cloudparse erro..\n");
    {
      std::lock_guard<std::mutex> lock(r.done_mu);
      --r.running;
    }
    stop_run(run, r.connect_budget_ms + 1000);
    return false;
  }
  return true;
}

void stop_run(const std::shared_ptr<Run> &run, int wait_ms) {
  Run &r = *run;
  {
    std::lock_guard<std::mutex> lock(r.cb_mu);
    r.stopping = true;
  }
  r.reading.store(false);
  r.parsing.store(false);
  for (Signal *sig : {&r.chunk_posted, &r.chunk_taken, &r.record_taken, &r.record_posted}) sig->wake();
  bool done;
  {
    std::unique_lock<std::mutex> lock(r.done_mu);
    done =
        r.done_cv.wait_for(lock, std::chrono::milliseconds(wait_ms < 0 ? 0 : wait_ms), [&r] { return r.running == 0; });
  }
  if (!done) dbg("stop_run cloud reader threads still busy after %d ms; they end alone\n", wait_ms);
}

}  // namespace cloudrec

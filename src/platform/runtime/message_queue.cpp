// Bounded multi-producer multi-consumer hand-off: a pool of slots in one block and two
// rings of slot pointers (free slots, posted slots). Each ring is claimed by tickets
// (atomic increments of its take and put indexes); an item count reserves a cell before a
// taker draws its ticket, so a taker always finds its cell filled after at most the short
// window in which its giver stores. Waiting variants sleep on a condition variable that
// givers touch only when a waiter has registered.
#include "runtime/message_queue.h"

#include "runtime/message_queue_internal.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

namespace {

struct Ring {
  explicit Ring(uint32_t n) : cells(new (std::nothrow) std::atomic<void *>[n]) {}
  std::unique_ptr<std::atomic<void *>[]> cells;
  alignas(64) std::atomic<int32_t> count{0};
  alignas(64) std::atomic<uint32_t> take_index{0};
  alignas(64) std::atomic<uint32_t> put_index{0};
  alignas(64) std::atomic<int32_t> waiters{0};
  std::mutex wait_mutex;
  std::condition_variable wait_cv;
};

}  // namespace

struct message_queue_impl {
  message_queue_impl(uint32_t n) : mask(n - 1), free_ring(n), msg_ring(n) {}
  unsigned char *block = nullptr;
  uint32_t mask;
  Ring free_ring;
  Ring msg_ring;
};

namespace {

bool reserve(Ring &r) {
  int32_t c = r.count.load();
  while (c > 0) {
    if (r.count.compare_exchange_weak(c, c - 1)) return true;
  }
  return false;
}

void *claim(message_queue_impl *q, Ring &r) {
  uint32_t pos = r.take_index.fetch_add(1) & q->mask;
  std::atomic<void *> &cell = r.cells[pos];
  void *p;
  // The giver holding this position has its ticket but may not have stored yet.
  while ((p = cell.exchange(nullptr, std::memory_order_acq_rel)) == nullptr) std::this_thread::yield();
  return p;
}

void give(message_queue_impl *q, Ring &r, void *p) {
  uint32_t pos = r.put_index.fetch_add(1) & q->mask;
  std::atomic<void *> &cell = r.cells[pos];
  void *expected = nullptr;
  // The previous taker of this position may not have cleared it yet.
  while (!cell.compare_exchange_weak(expected, p, std::memory_order_acq_rel)) {
    expected = nullptr;
    std::this_thread::yield();
  }
  r.count.fetch_add(1);
  if (r.waiters.load() > 0) {
    std::lock_guard<std::mutex> lock(r.wait_mutex);
    r.wait_cv.notify_one();
  }
}

void *take_now(message_queue_impl *q, Ring &r) { return reserve(r) ? claim(q, r) : nullptr; }

// timeout_ms < 0 waits without end.
void *take_wait(message_queue_impl *q, Ring &r, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    // A partner is usually only a moment away: try briefly before sleeping.
    for (int spin = 0; spin < 64; ++spin) {
      if (reserve(r)) return claim(q, r);
      std::this_thread::yield();
    }
    std::unique_lock<std::mutex> lock(r.wait_mutex);
    r.waiters.fetch_add(1);
    if (reserve(r)) {
      r.waiters.fetch_sub(1);
      lock.unlock();
      return claim(q, r);
    }
    bool timed_out = false;
    if (timeout_ms < 0)
      r.wait_cv.wait(lock);
    else
      timed_out = r.wait_cv.wait_until(lock, deadline) == std::cv_status::timeout;
    r.waiters.fetch_sub(1);
    lock.unlock();
    if (timed_out) return reserve(r) ? claim(q, r) : nullptr;
  }
}

uint32_t round_pow2(uint32_t v) {
  if (v <= 1) return 1;
  v--;
  v |= v >> 1;
  v |= v >> 2;
  v |= v >> 4;
  v |= v >> 8;
  v |= v >> 16;
  return v + 1;
}

}  // namespace

extern "C" {

int message_queue_init(message_queue *queue, int message_size, int max_depth) {
  if (!queue) return -1;
  queue->impl = nullptr;
  queue->message_size = 0;
  queue->max_depth = 0;
  if (message_size <= 0 || max_depth <= 0 || max_depth > (1 << 24)) return -1;
  uint64_t size = (static_cast<uint64_t>(message_size) + 7u) & ~uint64_t(7);
  uint32_t depth = round_pow2(static_cast<uint32_t>(max_depth));
  if (size * depth > (uint64_t(1) << 31)) return -1;
  auto *q = new (std::nothrow) message_queue_impl(depth);
  if (!q) return -1;
  if (!q->free_ring.cells || !q->msg_ring.cells) {
    delete q;
    return -1;
  }
  q->block = static_cast<unsigned char *>(std::calloc(depth, size));
  if (!q->block) {
    delete q;
    return -1;
  }
  for (uint32_t i = 0; i < depth; ++i) {
    q->free_ring.cells[i].store(q->block + i * size, std::memory_order_relaxed);
    q->msg_ring.cells[i].store(nullptr, std::memory_order_relaxed);
  }
  q->free_ring.count.store(static_cast<int32_t>(depth));
  queue->message_size = static_cast<int>(size);
  queue->max_depth = static_cast<int>(depth);
  queue->impl = q;
  return 0;
}

void *message_queue_message_alloc(message_queue *queue) {
  if (!queue || !queue->impl) return nullptr;
  return take_now(queue->impl, queue->impl->free_ring);
}

void *message_queue_message_alloc_wait(message_queue *queue) {
  if (!queue || !queue->impl) return nullptr;
  return take_wait(queue->impl, queue->impl->free_ring, -1);
}

void message_queue_message_free(message_queue *queue, void *message) {
  if (!queue || !queue->impl || !message) return;
  give(queue->impl, queue->impl->free_ring, message);
}

void message_queue_message_put(message_queue *queue, void *message) {
  if (!queue || !queue->impl || !message) return;
  give(queue->impl, queue->impl->msg_ring, message);
}

void *message_queue_message_get(message_queue *queue) {
  if (!queue || !queue->impl) return nullptr;
  return take_now(queue->impl, queue->impl->msg_ring);
}

void *message_queue_message_get_wait(message_queue *queue) {
  if (!queue || !queue->impl) return nullptr;
  return take_wait(queue->impl, queue->impl->msg_ring, -1);
}

void *message_queue_message_get_timeout(message_queue *queue, int timeout_ms) {
  if (!queue || !queue->impl) return nullptr;
  return take_wait(queue->impl, queue->impl->msg_ring, timeout_ms < 0 ? 0 : timeout_ms);
}

void message_queue_destroy(message_queue *queue) {
  if (!queue || !queue->impl) return;
  std::free(queue->impl->block);
  delete queue->impl;
  queue->impl = nullptr;
}

}  // extern "C"

namespace orva {
namespace internal {

bool message_queue_set_indexes(message_queue *queue, uint32_t start) {
  if (!queue || !queue->impl) return false;
  message_queue_impl *q = queue->impl;
  if ((start & q->mask) != 0) return false;
  for (Ring *r : {&q->free_ring, &q->msg_ring}) {
    r->take_index.store(start);
    r->put_index.store(start);
  }
  return true;
}

uint32_t message_queue_put_index(message_queue *queue) {
  return queue && queue->impl ? queue->impl->msg_ring.put_index.load() : 0;
}

}  // namespace internal
}  // namespace orva

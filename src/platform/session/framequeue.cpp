/*
 * Bounded queues of fixed records over the runtime message_queue, where each record holds a
 * malloc'ed data buffer. OwningQueue sets up the queue with sizeof(Rec) slots and takes records
 * out. FrameQueue lets a producer alloc a slot, fill it and put it, or release it unused.
 * SendQueue fills OutPacket slots with either a given buffer or a fresh copy.
 */
#include "session/framequeue.h"

#include <cstdlib>
#include <cstring>

namespace orva::session {

static_assert(sizeof(orva_av_data) == 32, "one frame record per 32-byte slot");

template <class Rec>
bool OwningQueue<Rec>::init(uint32_t capacity) {
  // A second init first drains and frees any earlier queue.
  destroy();
  ready_ = message_queue_init(&q_, int(sizeof(Rec)), int(capacity)) == 0;
  return ready_;
}

template <class Rec>
bool OwningQueue<Rec>::pop(Rec *out) {
  if (!ready_) return false;
  auto *slot = static_cast<Rec *>(message_queue_message_get(&q_));
  if (!slot) return false;
  *out = *slot;
  // The slot is freed only after the record is copied out; its data pointer now belongs to the
  // caller.
  message_queue_message_free(&q_, slot);
  return true;
}

template <class Rec>
size_t OwningQueue<Rec>::drain() {
  size_t n = 0;
  Rec r;
  while (pop(&r)) {
    std::free(r.data);
    ++n;
  }
  return n;
}

template <class Rec>
void OwningQueue<Rec>::destroy() {
  if (!ready_) return;
  drain();
  message_queue_destroy(&q_);
  ready_ = false;
}

template class OwningQueue<orva_av_data>;
template class OwningQueue<OutPacket>;

orva_av_data *FrameQueue::alloc() {
  return ready_ ? static_cast<orva_av_data *>(message_queue_message_alloc(&q_)) : nullptr;
}

void FrameQueue::put(orva_av_data *slot) { message_queue_message_put(&q_, slot); }

void FrameQueue::release(orva_av_data *slot) { message_queue_message_free(&q_, slot); }

bool SendQueue::push_owned(uint8_t *data, uint32_t len) {
  if (!ready_) return false;
  auto *slot = static_cast<OutPacket *>(message_queue_message_alloc(&q_));
  if (!slot) return false;
  slot->len = len;
  slot->data = data;
  message_queue_message_put(&q_, slot);
  return true;
}

bool SendQueue::push_copy(const void *data, uint32_t len) {
  if (!ready_) return false;
  auto *slot = static_cast<OutPacket *>(message_queue_message_alloc(&q_));
  if (!slot) return false;
  // Asks for one byte when len is 0, so an empty packet still gets a buffer rather than a possible
  // null that would read as failure.
  auto *copy = static_cast<uint8_t *>(std::malloc(len ? len : 1));
  if (!copy) {
    message_queue_message_free(&q_, slot);
    return false;
  }
  std::memcpy(copy, data, len);
  slot->len = len;
  slot->data = copy;
  message_queue_message_put(&q_, slot);
  return true;
}

}  // namespace orva::session

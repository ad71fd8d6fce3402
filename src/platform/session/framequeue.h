// The session's bounded queues on the runtime's message_queue: received frames (one
// orva_av_data per 32-byte slot) and outgoing packets (length and an owned copy).
#pragma once
#include <cstddef>
#include <cstdint>

#include "orva/video.h"
#include "runtime/message_queue.h"

namespace orva::session {

struct OutPacket {
  uint32_t len;
  uint8_t *data;  // malloc'ed, owned by the slot while queued
};

// A bounded queue of fixed records (one per slot) whose `data` buffer the slot owns while
// queued. init and destroy run alone (a session's create and free); pop, drain and the
// givers of the subclasses may run on any threads at once.
template <class Rec>
class OwningQueue {
 public:
  OwningQueue() = default;
  OwningQueue(const OwningQueue &) = delete;
  OwningQueue &operator=(const OwningQueue &) = delete;
  ~OwningQueue() { destroy(); }

  bool init(uint32_t capacity);
  bool ready() const { return ready_; }
  uint32_t capacity() const { return ready_ ? uint32_t(q_.max_depth) : 0; }
  // Moves the oldest record into *out (the caller owns its data): false when empty.
  bool pop(Rec *out);
  // Takes every queued record out and frees its data; the number removed.
  size_t drain();
  void destroy();

 protected:
  message_queue q_{};   // takes any number of givers and takers at once, no lock here
  bool ready_ = false;  // set by init and cleared by destroy, while no other thread uses the queue
};

class FrameQueue : public OwningQueue<orva_av_data> {
 public:
  // A free slot, or nullptr at once when the queue is full.
  orva_av_data *alloc();
  void put(orva_av_data *slot);
  void release(orva_av_data *slot);  // returns an unused slot
};

class SendQueue : public OwningQueue<OutPacket> {
 public:
  // Copies len bytes into a new slot: false when the queue is full or memory is short.
  bool push_copy(const void *data, uint32_t len);
  // Hands an owned buffer to a new slot: false when full (the buffer stays the caller's).
  bool push_owned(uint8_t *data, uint32_t len);
};

}  // namespace orva::session

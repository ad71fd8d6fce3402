// Answers to device commands, held by transaction id for the callers that wait for them.
// A caller announces its id before the request leaves (expect), so an answer that comes
// fast is never mistaken for an unasked one; the read thread files answers (store); the
// caller takes its answer out (wait) or withdraws (forget). Every call may run on any
// thread at once.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace orva::session {

class ResponseBox {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Stored { Kept, Unasked, NoMemory };

  // cap: answers held at once; the oldest makes room for a new one.
  explicit ResponseBox(size_t cap) : cap_(cap) {}
  ResponseBox(const ResponseBox &) = delete;
  ResponseBox &operator=(const ResponseBox &) = delete;

  // One more caller will wait for trans_id (callers of one id are counted).
  void expect(uint32_t trans_id);
  // A caller that announced trans_id will not wait after all.
  void forget(uint32_t trans_id);
  // Files a copy of the answer msg[0..len) received at recv_time (seconds). Unasked: no
  // caller expects trans_id, the answer is dropped (late, repeated or never asked for).
  // NoMemory: nothing was filed. Wakes the waiting callers.
  Stored store(uint32_t trans_id, uint32_t recv_time, const uint8_t *msg, size_t len);
  // Waits until the answer for trans_id is held, the deadline passes or stopped() turns
  // true (checked under the box's lock at every wake: whoever makes it true calls wake()).
  // Moves the answer into *out and returns true when found. Either way the caller no
  // longer expects trans_id.
  bool wait(uint32_t trans_id, Clock::time_point deadline, const std::function<bool()> &stopped,
            std::vector<uint8_t> *out);
  // Makes every waiting caller check its stopped() again.
  void wake();

  // Answers held, and answers dropped (unasked or pushed out by the cap) since creation.
  size_t held() const;
  uint64_t dropped() const;

 private:
  // One answer waiting for its caller.
  struct orvavideo_cmdrsp {
    uint32_t trans_id;
    uint32_t recv_time;        // seconds
    std::vector<uint8_t> msg;  // the whole RPC message, length word included (its length)
  };
  void forget_locked(uint32_t trans_id);

  const size_t cap_;
  mutable std::mutex mu_;
  std::condition_variable cv_;                  // signalled under mu_ by store and wake
  std::list<orvavideo_cmdrsp> held_;            // mu_
  std::unordered_map<uint32_t, int> expected_;  // mu_: trans id -> callers waiting for it
  uint64_t dropped_ = 0;                        // mu_
};

}  // namespace orva::session

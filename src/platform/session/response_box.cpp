/*
 * Implements the box with one mutex guarding the held list, the expected counts and the drop
 * counter, and one condition variable that store and wake signal so waiters recheck their answer
 * and stop condition.
 */
#include "session/response_box.h"

#include <algorithm>
#include <new>

namespace orva::session {

void ResponseBox::expect(uint32_t trans_id) {
  std::lock_guard<std::mutex> l(mu_);
  // Counts per id, so two callers waiting on the same id keep it expected until both have waited
  // or forgotten.
  expected_[trans_id]++;
}

void ResponseBox::forget(uint32_t trans_id) {
  std::lock_guard<std::mutex> l(mu_);
  forget_locked(trans_id);
}

void ResponseBox::forget_locked(uint32_t trans_id) {
  auto it = expected_.find(trans_id);
  // An id whose count reaches zero is erased; forgetting an id no longer expected changes nothing.
  if (it != expected_.end() && --it->second <= 0) expected_.erase(it);
}

ResponseBox::Stored ResponseBox::store(uint32_t trans_id, uint32_t recv_time, const uint8_t *msg, size_t len) {
  std::lock_guard<std::mutex> l(mu_);
  // Late, unasked or repeated answers would otherwise pile up for the session's life.
  if (expected_.find(trans_id) == expected_.end()) {
    dropped_++;
    return Stored::Unasked;
  }
  // With a cap of 4 and four answers held, the oldest is dropped and counted before the fifth is
  // filed.
  if (held_.size() >= cap_) {
    held_.pop_front();
    dropped_++;
  }
  Stored r = Stored::Kept;
  try {
    held_.push_back(orvavideo_cmdrsp{trans_id, recv_time, std::vector<uint8_t>(msg, msg + len)});
  } catch (const std::bad_alloc &) {
    r = Stored::NoMemory;
  }
  // Notifies even after NoMemory, so waiters still recheck stopped().
  cv_.notify_all();
  return r;
}

bool ResponseBox::wait(uint32_t trans_id, Clock::time_point deadline, const std::function<bool()> &stopped,
                       std::vector<uint8_t> *out) {
  std::unique_lock<std::mutex> l(mu_);
  auto hit = held_.end();
  auto find = [&] {
    hit = std::find_if(held_.begin(), held_.end(), [&](const orvavideo_cmdrsp &e) { return e.trans_id == trans_id; });
    return hit != held_.end();
  };
  // The predicate runs under mu_ before the first sleep and at each wake; find leaves hit on the
  // matching answer.
  cv_.wait_until(l, deadline, [&] { return find() || stopped(); });
  const bool found = hit != held_.end();
  if (found) {
    *out = std::move(hit->msg);
    held_.erase(hit);
  }
  // Runs whether or not the answer came, balancing the caller's expect.
  forget_locked(trans_id);
  return found;
}

void ResponseBox::wake() {
  { std::lock_guard<std::mutex> l(mu_); }
  cv_.notify_all();
}

size_t ResponseBox::held() const {
  std::lock_guard<std::mutex> l(mu_);
  return held_.size();
}

uint64_t ResponseBox::dropped() const {
  std::lock_guard<std::mutex> l(mu_);
  return dropped_;
}

}  // namespace orva::session

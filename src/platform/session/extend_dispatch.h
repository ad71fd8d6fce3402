// Extend data from the device, handed to the user's callback in arrival order on one
// thread of the session's own, started with the first packet. The read thread posts and
// goes on at once, so a slow callback never holds up the media.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace orva::session {

class ExtendDispatcher {
 public:
  struct Hooks {
    // Runs on the dispatch thread, once per packet, in order.
    std::function<void(const uint8_t *data, uint32_t len)> deliver;
    // Runs just before the thread is made: the thread becomes a user of the session.
    std::function<void()> enter;
    // The thread's very last act, on its own copy: after it the session may be freed.
    std::function<void()> leave;
  };
  enum class Posted { Queued, Stopped, Full, NoThread, NoMemory };

  // cap: packets waiting at once; more are dropped.
  ExtendDispatcher(Hooks hooks, size_t cap);
  ExtendDispatcher(const ExtendDispatcher &) = delete;
  ExtendDispatcher &operator=(const ExtendDispatcher &) = delete;

  // Queues a copy of data[0..len) and makes the thread when there is none yet. Stopped:
  // after stop(); Full: cap packets wait already; NoThread: no thread could be made (what
  // was waiting is dropped; logged); NoMemory: no copy could be made.
  Posted post(const uint8_t *data, size_t len);
  // Refuses further packets and makes the thread leave without handing on what still
  // waits. Joins it, unless stop() runs on that thread (from the callback): it is then
  // detached and finishes by itself; returns true in that case.
  bool stop();
  // Joins a thread that stop() has not (a last safety net before the session is freed).
  void join();

 private:
  // The thread: hands each packet to the callback in turn until stop().
  void video_do_callback();

  const Hooks hooks_;  // set at construction
  const size_t cap_;
  std::mutex mu_;
  std::condition_variable cv_;              // signalled under mu_ by post and stop
  std::deque<std::vector<uint8_t>> queue_;  // mu_
  bool stopped_ = false;                    // mu_
  // Made by post under mu_ while not stopped; once stop() has set stopped_ nobody makes
  // it any more, and stop (the one clean) or join (the free) take it without mu_.
  std::thread thread_;
};

}  // namespace orva::session

/*
 * Moves extend packets from the posting thread to one dispatch thread, which calls the deliver
 * hook for each packet in order. post copies each packet into a bounded deque under mu_ and starts
 * the thread on its first successful post. The thread waits on cv_, pops under mu_ and delivers
 * outside it. stop sets stopped_ and then joins the thread, or detaches it when called from the
 * callback.
 */
#include "session/extend_dispatch.h"

#include <new>
#include <system_error>

#include "runtime/log.h"

namespace orva::session {

ExtendDispatcher::ExtendDispatcher(Hooks hooks, size_t cap) : hooks_(std::move(hooks)), cap_(cap) {}

// log name: handle_orvavideorecv_data
ExtendDispatcher::Posted ExtendDispatcher::post(const uint8_t *data, size_t len) {
  {
    std::lock_guard<std::mutex> l(mu_);
    if (stopped_) return Posted::Stopped;
    if (queue_.size() >= cap_) return Posted::Full;
    try {
      queue_.emplace_back(data, data + len);
      if (!thread_.joinable()) {
        hooks_.enter();
        try {
          // The thread keeps its own copy of leave: the dispatcher may be gone when it runs.
          thread_ = std::thread([this, leave = hooks_.leave] {
            video_do_callback();
            leave();
          });
        } catch (...) {
          // Pairs the enter above when the thread cannot be made, so enter and leave stay matched.
          hooks_.leave();
          throw;
        }
      }
    } catch (const std::system_error &e) {
      dbg("handle_orvavideorecv_data pthread_create video_do_callback failed: %s\n", e.what());
      // Also drops the packet queued just above, since no thread would ever take it.
      queue_.clear();
      return Posted::NoThread;
    } catch (const std::bad_alloc &) {
      return Posted::NoMemory;
    }
  }
  cv_.notify_one();
  return Posted::Queued;
}

void ExtendDispatcher::video_do_callback() {
  for (;;) {
    std::vector<uint8_t> data;
    {
      std::unique_lock<std::mutex> l(mu_);
      cv_.wait(l, [&] { return stopped_ || !queue_.empty(); });
      if (stopped_) return;
      data = std::move(queue_.front());
      queue_.pop_front();
    }
    // Called without mu_ held, so the callback may post or call stop.
    hooks_.deliver(data.data(), uint32_t(data.size()));
  }
}

bool ExtendDispatcher::stop() {
  {
    std::lock_guard<std::mutex> l(mu_);
    stopped_ = true;
  }
  cv_.notify_all();
  if (!thread_.joinable()) return false;
  if (thread_.get_id() == std::this_thread::get_id()) {
    // Calling join() on its own thread would throw. Detaching lets the callback return, and the
    // loop then sees stopped_ and returns.
    thread_.detach();
    return true;
  }
  thread_.join();
  return false;
}

void ExtendDispatcher::join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace orva::session

// The extend-data dispatcher: packets reach the callback in order on one thread of its
// own, a full queue drops, and a stop from the callback itself neither hangs nor lets the
// thread outlive its last hook.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "session/extend_dispatch.h"
#include "testsupport.h"

using namespace orva::session;
using namespace std::chrono_literals;

namespace {

// What the hooks saw. Shared, so a detached dispatch thread may still reach it.
struct Seen {
  // mu guards every field below. cv wakes both the test's waits and a callback held at the gate.
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::vector<uint8_t>> packets;
  std::vector<std::thread::id> threads;
  int entered = 0, left = 0;
  bool gate_open = true;  // deliver waits while it is closed

  // Waits under mu until p holds, giving up after orvatest::kHang. It returns p's last value, so a
  // test can assert the condition came true.
  template <class Pred>
  bool waitFor(Pred p) {
    std::unique_lock<std::mutex> l(mu);
    return cv.wait_for(l, orvatest::kHang, p);
  }
};

// The first hook records each packet and its thread, then blocks while the gate is closed. The
// other two count entered and left. When self is given, the first hook afterwards calls stop on
// that dispatcher from inside itself and stores the result in stop_result.
ExtendDispatcher::Hooks hooksFor(const std::shared_ptr<Seen> &seen, ExtendDispatcher **self = nullptr,
                                 bool *stop_result = nullptr) {
  return ExtendDispatcher::Hooks{[seen, self, stop_result](const uint8_t *d, uint32_t n) {
                                   {
                                     std::unique_lock<std::mutex> l(seen->mu);
                                     seen->packets.emplace_back(d, d + n);
                                     seen->threads.push_back(std::this_thread::get_id());
                                     seen->cv.notify_all();
                                     // The packet is recorded and notified before the gate wait.
                                     // This lets a test see that a packet left the queue while its
                                     // callback is still held.
                                     seen->cv.wait(l, [&] { return seen->gate_open; });
                                   }
                                   if (self) *stop_result = (*self)->stop();  // as a callback that cleans its session
                                 },
                                 [seen] {
                                   std::lock_guard<std::mutex> l(seen->mu);
                                   seen->entered++;
                                 },
                                 [seen] {
                                   std::lock_guard<std::mutex> l(seen->mu);
                                   seen->left++;
                                   seen->cv.notify_all();
                                 }};
}

std::vector<uint8_t> bytes(uint8_t v, size_t n = 3) { return std::vector<uint8_t>(n, v); }

// Packet i carries i bytes of value i, so both the order and the length of each delivered packet
// are checked.
TEST(ExtendDispatch, PacketsReachTheCallbackInOrderOnOneThread) {
  auto seen = std::make_shared<Seen>();
  ExtendDispatcher d(hooksFor(seen), 16);
  for (uint8_t i = 1; i <= 5; ++i) {
    auto b = bytes(i, i);
    ASSERT_EQ(d.post(b.data(), b.size()), ExtendDispatcher::Posted::Queued);
  }
  ASSERT_TRUE(seen->waitFor([&] { return seen->packets.size() == 5; }));
  EXPECT_FALSE(d.stop()) << "stopped from another thread: joined";
  std::lock_guard<std::mutex> l(seen->mu);
  for (uint8_t i = 1; i <= 5; ++i) EXPECT_EQ(seen->packets[i - 1], bytes(i, i));
  // All five packets ran on the same thread, and it is not the test's.
  for (auto &t : seen->threads) EXPECT_EQ(t, seen->threads[0]);
  EXPECT_NE(seen->threads[0], std::this_thread::get_id());
  EXPECT_EQ(seen->entered, 1);
  EXPECT_EQ(seen->left, 1);
}

// With room for 2 and the gate closed, the first packet sits in the callback. Two more posts then
// fill the queue, and the fourth reports Full.
TEST(ExtendDispatch, AFullQueueDropsAndAStopRefuses) {
  auto seen = std::make_shared<Seen>();
  seen->gate_open = false;
  ExtendDispatcher d(hooksFor(seen), 2);
  auto b = bytes(1);
  ASSERT_EQ(d.post(b.data(), b.size()), ExtendDispatcher::Posted::Queued);
  // Waiting here makes sure the first packet has left the queue before the next posts. Without it,
  // how many posts are Queued before Full would depend on timing.
  ASSERT_TRUE(seen->waitFor([&] { return seen->packets.size() == 1; }));  // held in the callback
  EXPECT_EQ(d.post(b.data(), b.size()), ExtendDispatcher::Posted::Queued);
  EXPECT_EQ(d.post(b.data(), b.size()), ExtendDispatcher::Posted::Queued);
  EXPECT_EQ(d.post(b.data(), b.size()), ExtendDispatcher::Posted::Full);
  {
    std::lock_guard<std::mutex> l(seen->mu);
    seen->gate_open = true;
    seen->cv.notify_all();
  }
  d.stop();
  EXPECT_EQ(d.post(b.data(), b.size()), ExtendDispatcher::Posted::Stopped);
  std::lock_guard<std::mutex> l(seen->mu);
  // The Full packet never arrives. Packets still queued at the stop need not be delivered, hence
  // at most three.
  EXPECT_LE(seen->packets.size(), 3u);
  EXPECT_EQ(seen->left, 1);
}

// self is set after construction but before the first post, so the callback finds it when it calls
// stop.
TEST(ExtendDispatch, AStopFromTheCallbackDetachesAndTheThreadStillLeaves) {
  auto seen = std::make_shared<Seen>();
  ExtendDispatcher *self = nullptr;
  bool stop_result = false;
  auto d = std::make_unique<ExtendDispatcher>(hooksFor(seen, &self, &stop_result), 16);
  self = d.get();
  auto b = bytes(4);
  ASSERT_EQ(d->post(b.data(), b.size()), ExtendDispatcher::Posted::Queued);
  // Waiting on left rather than on the packet shows that the dispatch thread reached its leave
  // hook after stopping itself.
  ASSERT_TRUE(seen->waitFor([&] { return seen->left == 1; })) << "the thread never left";
  EXPECT_TRUE(stop_result) << "a stop on the dispatch thread detaches it";
  EXPECT_EQ(d->post(b.data(), b.size()), ExtendDispatcher::Posted::Stopped);
  d->join();  // nothing left to join
  d.reset();  // the thread touches nothing of it after leave
  std::lock_guard<std::mutex> l(seen->mu);
  // Only the first packet was delivered, since the second post came after the callback's stop.
  EXPECT_EQ(seen->packets.size(), 1u);
}

}  // namespace

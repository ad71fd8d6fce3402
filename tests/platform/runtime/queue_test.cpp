#include "runtime/message_queue.h"
#include "runtime/message_queue_internal.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

struct Queue {
  message_queue q{};
  Queue(int size, int count) { EXPECT_EQ(message_queue_init(&q, size, count), 0); }
  ~Queue() { message_queue_destroy(&q); }
};

TEST(MessageQueue, RoundsSizeAndCount) {
  struct Case {
    int size, count, want_size, want_count;
  } cases[] = {{20, 1000, 24, 1024}, {16, 1024, 16, 1024}, {1, 1, 8, 1}, {8, 3, 8, 4}, {32, 5, 32, 8}};
  for (const auto &c : cases) {
    Queue q(c.size, c.count);
    EXPECT_EQ(q.q.message_size, c.want_size);
    EXPECT_EQ(q.q.max_depth, c.want_count);
    std::set<void *> slots;
    while (void *s = message_queue_message_alloc(&q.q)) slots.insert(s);
    EXPECT_EQ(static_cast<int>(slots.size()), c.want_count);
    for (void *s : slots) message_queue_message_free(&q.q, s);
  }
}

TEST(MessageQueue, RefusesBadSizes) {
  message_queue q{};
  EXPECT_EQ(message_queue_init(&q, 0, 4), -1);
  EXPECT_EQ(message_queue_init(&q, 8, 0), -1);
  EXPECT_EQ(message_queue_init(&q, -8, 4), -1);
  EXPECT_EQ(message_queue_init(nullptr, 8, 4), -1);
  EXPECT_EQ(message_queue_message_get(&q), nullptr);
  message_queue_destroy(&q);
}

TEST(MessageQueue, EmptyAndFullReturnAtOnce) {
  Queue q(16, 4);
  EXPECT_EQ(message_queue_message_get(&q.q), nullptr);
  std::vector<void *> taken;
  for (int i = 0; i < 4; ++i) taken.push_back(message_queue_message_alloc(&q.q));
  for (void *s : taken) ASSERT_NE(s, nullptr);
  EXPECT_EQ(message_queue_message_alloc(&q.q), nullptr);
  EXPECT_EQ(message_queue_message_alloc(&q.q), nullptr);
  // The failed attempts left the count alone: freeing one makes exactly one available.
  message_queue_message_free(&q.q, taken.back());
  taken.pop_back();
  void *again = message_queue_message_alloc(&q.q);
  EXPECT_NE(again, nullptr);
  EXPECT_EQ(message_queue_message_alloc(&q.q), nullptr);
  taken.push_back(again);
  for (void *s : taken) message_queue_message_free(&q.q, s);
}

TEST(MessageQueue, FifoAndSlotsReusableInAnyOrder) {
  Queue q(8, 8);
  for (int round = 0; round < 3; ++round) {
    std::vector<void *> order;
    for (int i = 0; i < 8; ++i) {
      void *s = message_queue_message_alloc(&q.q);
      ASSERT_NE(s, nullptr);
      *static_cast<int *>(s) = round * 100 + i;
      message_queue_message_put(&q.q, s);
      order.push_back(s);
    }
    std::vector<void *> got;
    for (int i = 0; i < 8; ++i) {
      void *s = message_queue_message_get(&q.q);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(*static_cast<int *>(s), round * 100 + i);
      got.push_back(s);
    }
    EXPECT_EQ(got, order);
    EXPECT_EQ(message_queue_message_get(&q.q), nullptr);
    // Give them back in a scrambled order.
    for (int i : {3, 7, 0, 5, 1, 6, 2, 4}) message_queue_message_free(&q.q, got[static_cast<size_t>(i)]);
  }
}

TEST(MessageQueue, TimedGetEndsEmptyAndTakesLatePost) {
  Queue q(8, 4);
  EXPECT_EQ(message_queue_message_get_timeout(&q.q, 10), nullptr);
  void *s = message_queue_message_alloc(&q.q);
  std::thread poster([&] { message_queue_message_put(&q.q, s); });
  void *got = message_queue_message_get_timeout(&q.q, orvatest::kHangMs);
  poster.join();
  EXPECT_EQ(got, s);
  message_queue_message_free(&q.q, got);
}

TEST(MessageQueue, TimedAllocEndsFullAndTakesLateFree) {
  Queue q(8, 1);
  void *only = message_queue_message_alloc(&q.q);
  ASSERT_NE(only, nullptr);
  EXPECT_EQ(message_queue_message_alloc_timeout(&q.q, 10), nullptr);
  std::thread freer([&] { message_queue_message_free(&q.q, only); });
  void *got = message_queue_message_alloc_timeout(&q.q, orvatest::kHangMs);
  freer.join();
  EXPECT_EQ(got, only);
  message_queue_message_free(&q.q, got);
}

// Between two tries of a thread that found the queue full or empty: a short spin finds a
// partner running on the other core; after it a short sleep gives the core away. A yield
// would, on a busy machine, hand the rest of a scheduler slice to another program at
// every wait, and the run would take hours.
void wait_partner(int tries) {
  if (tries % 100 == 99) std::this_thread::sleep_for(std::chrono::microseconds(1));
}

// Two producers and two consumers through four slots; each message carries a number
// that is counted on arrival, so a lost or doubled message shows. The rings start just
// below 2^32 so their indexes wrap during the run.
void stress(bool waiting, uint32_t messages) {
  Queue q(16, 4);
  const uint32_t start = 0u - 4u * 1024u;
  ASSERT_TRUE(orva::internal::message_queue_set_indexes(&q.q, start));
  const uint32_t per_producer = messages / 2;
  std::vector<std::atomic<uint8_t>> seen(per_producer * 2);
  std::atomic<uint32_t> consumed{0};
  auto producer = [&](uint32_t base) {
    for (uint32_t i = 0; i < per_producer; ++i) {
      void *s;
      if (waiting)
        s = message_queue_message_alloc_wait(&q.q);
      else
        for (int tries = 0; !(s = message_queue_message_alloc(&q.q)); ++tries) wait_partner(tries);
      *static_cast<uint32_t *>(s) = base + i;
      message_queue_message_put(&q.q, s);
    }
  };
  auto consumer = [&] {
    int tries = 0;
    for (;;) {
      void *s;
      if (waiting) {
        s = message_queue_message_get_timeout(&q.q, 50);
        if (!s) {
          if (consumed.load() >= per_producer * 2) return;
          continue;
        }
      } else if (!(s = message_queue_message_get(&q.q))) {
        if (consumed.load() >= per_producer * 2) return;
        wait_partner(tries++);
        continue;
      }
      tries = 0;
      uint32_t v = *static_cast<uint32_t *>(s);
      message_queue_message_free(&q.q, s);
      if (v < seen.size()) seen[v].fetch_add(1);
      consumed.fetch_add(1);
    }
  };
  std::thread p1(producer, 0u), p2(producer, per_producer), c1(consumer), c2(consumer);
  p1.join();
  p2.join();
  c1.join();
  c2.join();
  EXPECT_EQ(consumed.load(), per_producer * 2);
  uint32_t bad = 0;
  for (auto &s : seen)
    if (s.load() != 1) ++bad;
  EXPECT_EQ(bad, 0u) << "messages lost or doubled";
  uint32_t put_index = orva::internal::message_queue_put_index(&q.q);
  EXPECT_LT(put_index, start) << "the message ring index did not wrap";
}

// A million: both rings wrap, and every message meets the other three threads; more
// messages repeat the same interleavings at the price of minutes on a busy machine.
TEST(MessageQueue, StressTwoProducersTwoConsumersFourSlots) { stress(false, 1000000); }

TEST(MessageQueue, StressWaitingVariants) { stress(true, 1000000); }

}  // namespace

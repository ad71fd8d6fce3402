// The response box of a session: which answers it keeps for whom, the cap, and a wait
// that a stop ends early.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "session/response_box.h"
#include "testsupport.h"

using namespace orva::session;
using namespace std::chrono_literals;

namespace {

// The four calls a scenario can make on the box, applied in order to a single box.
enum Op { Expect, Forget, Store, Take };
struct Step {
  Op op;
  uint32_t id;
  // Store: the outcome; Take: 1 when the answer is found (its bytes are {id}).
  int want = 0;
};
// The store outcomes as ints, so that a Step's want can hold either one.
constexpr int kKept = int(ResponseBox::Stored::Kept);
constexpr int kUnasked = int(ResponseBox::Stored::Unasked);

struct Scenario {
  const char *name;
  size_t cap;
  std::vector<Step> steps;
  // The answers still in the box after the last step, and how many it dropped in all: those nobody
  // expected plus those the cap pushed out.
  size_t held;
  uint64_t dropped;
};

// For the cap case: with cap 2, storing answer 3 pushes out answer 1, so Take 1 finds nothing and
// Take 3 finds its answer. Answer 2 is never taken, which leaves held 1, and the pushed-out answer
// gives dropped 1.
const Scenario kScenarios[] = {
    {"an answer nobody expects is dropped", 4, {{Store, 7, kUnasked}, {Take, 7, 0}}, 0, 1},
    {"an expected answer is kept for its caller", 4, {{Expect, 7}, {Store, 7, kKept}, {Take, 7, 1}}, 0, 0},
    {"an answer after its wait gave up is dropped", 4, {{Expect, 7}, {Take, 7, 0}, {Store, 7, kUnasked}}, 0, 1},
    {"a withdrawn caller's answer is dropped", 4, {{Expect, 7}, {Forget, 7}, {Store, 7, kUnasked}}, 0, 1},
    {"two callers of one id each take an answer",
     4,
     {{Expect, 7}, {Expect, 7}, {Store, 7, kKept}, {Take, 7, 1}, {Store, 7, kKept}, {Take, 7, 1}, {Store, 7, kUnasked}},
     0,
     1},
    {"answers are matched by id, not by order",
     4,
     {{Expect, 1}, {Expect, 2}, {Store, 2, kKept}, {Store, 1, kKept}, {Take, 1, 1}, {Take, 2, 1}},
     0,
     0},
    {"the cap pushes the oldest answer out",
     2,
     {{Expect, 1},
      {Expect, 2},
      {Expect, 3},
      {Store, 1, kKept},
      {Store, 2, kKept},
      {Store, 3, kKept},
      {Take, 1, 0},
      {Take, 3, 1}},
     1,
     1},
};

class Box : public ::testing::TestWithParam<Scenario> {};

TEST_P(Box, KeepsWhatACallerWaitsFor) {
  const Scenario &s = GetParam();
  ResponseBox box(s.cap);
  // A stop check that never fires, so only the deadline or an answer can end a wait.
  const auto never = [] { return false; };
  for (size_t i = 0; i < s.steps.size(); ++i) {
    const Step &st = s.steps[i];
    // The id's low byte is the answer's one byte, so id 7 stores {7} and a Take can check it got
    // that caller's answer.
    const uint8_t byte = uint8_t(st.id);
    switch (st.op) {
      case Expect: box.expect(st.id); break;
      case Forget: box.forget(st.id); break;
      case Store: EXPECT_EQ(int(box.store(st.id, 0, &byte, 1)), st.want) << "step " << i; break;
      case Take: {
        std::vector<uint8_t> got;
        // A deadline already past: the answer is either held now or not at all.
        const bool found = box.wait(st.id, ResponseBox::Clock::now(), never, &got);
        EXPECT_EQ(found, st.want == 1) << "step " << i;
        if (found) {
          EXPECT_EQ(got, std::vector<uint8_t>{byte}) << "step " << i;
        }
        break;
      }
    }
  }
  EXPECT_EQ(box.held(), s.held);
  EXPECT_EQ(box.dropped(), s.dropped);
}

// Parameter names may hold only letters, digits and underscores, so every other character becomes
// '_', e.g. "caller's" turns into "caller_s".
INSTANTIATE_TEST_SUITE_P(Responses, Box, ::testing::ValuesIn(kScenarios), [](const auto &info) {
  std::string n = info.param.name;
  for (char &c : n)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

TEST(BoxWait, AnAnswerStoredWhileWaitingEndsTheWait) {
  ResponseBox box(4);
  box.expect(9);
  std::vector<uint8_t> got;
  // The wait runs on its own thread with a deadline ten hangs away, so only the store can end it
  // within one hang.
  auto waiting = std::async(std::launch::async, [&] {
    return box.wait(
        9, ResponseBox::Clock::now() + 10 * orvatest::kHang, [] { return false; }, &got);
  });
  const uint8_t msg[3] = {1, 2, 3};
  EXPECT_EQ(box.store(9, 0, msg, sizeof msg), ResponseBox::Stored::Kept);
  ASSERT_EQ(waiting.wait_for(orvatest::kHang), std::future_status::ready);
  EXPECT_TRUE(waiting.get());
  EXPECT_EQ(got, std::vector<uint8_t>(msg, msg + 3));
}

TEST(BoxWait, AStopEndsTheWaitWithoutAnAnswer) {
  ResponseBox box(4);
  box.expect(9);
  std::atomic<bool> stopped{false};
  std::vector<uint8_t> got;
  auto waiting = std::async(std::launch::async, [&] {
    return box.wait(
        9, ResponseBox::Clock::now() + 10 * orvatest::kHang, [&] { return stopped.load(); }, &got);
  });
  // The flag is set before the wake, so the woken wait already sees the stop when it checks.
  stopped = true;
  box.wake();
  ASSERT_EQ(waiting.wait_for(orvatest::kHang), std::future_status::ready) << "the stop did not reach the wait";
  EXPECT_FALSE(waiting.get());
  const uint8_t late = 0;
  // A stopped wait withdraws its id, so an answer arriving later is not kept for anyone.
  EXPECT_EQ(box.store(9, 0, &late, 1), ResponseBox::Stored::Unasked) << "the stopped wait withdrew its id";
}

}  // namespace

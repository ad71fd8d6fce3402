// The fixture of the tests that run orva-sim behind real NATs: the derived fixture's
// SetUpTestSuite builds the topology into net_ and starts the simulator into sim_, once for
// the suite; every case is skipped where the topology cannot be built here, and fails where
// building it or starting the simulator failed.
#pragma once

#include <gtest/gtest.h>

#include "nattopology.h"
#include "simprocess.h"

namespace orvatest {

class NatWorldTest : public ::testing::Test {
 protected:
  static void TearDownTestSuite() {
    delete sim_;
    sim_ = nullptr;
    delete net_;
    net_ = nullptr;
  }
  void SetUp() override {
    if (net_->unusable()) GTEST_SKIP() << net_->error();
    ASSERT_TRUE(net_->error().empty()) << net_->error();
    ASSERT_TRUE(sim_ && sim_->running());
  }

  static inline NatTopology *net_ = nullptr;
  static inline SimProcess *sim_ = nullptr;
};

}  // namespace orvatest

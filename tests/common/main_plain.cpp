/*
 * Runs all gtest cases after usePrivateHome(), with no Qt application object.
 */
#include <gtest/gtest.h>

#include "testsupport.h"

int main(int argc, char **argv) {
  orvatest::usePrivateHome();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

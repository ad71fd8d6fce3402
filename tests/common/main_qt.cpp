/*
 * Runs all gtest cases inside a QCoreApplication, after usePrivateHome().
 */
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "testsupport.h"

int main(int argc, char **argv) {
  orvatest::usePrivateHome();
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

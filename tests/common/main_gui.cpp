/*
 * Runs all gtest cases inside a QApplication after usePrivateHome(), using the offscreen platform
 * unless QT_QPA_PLATFORM is set.
 */
#include <QApplication>
#include <gtest/gtest.h>

#include "testsupport.h"

int main(int argc, char **argv) {
  orvatest::usePrivateHome();
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

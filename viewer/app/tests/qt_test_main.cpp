// GoogleTest main for the viewer's form tests: a QApplication on the
// offscreen platform unless another one is asked for.
#include <gtest/gtest.h>

#include <QApplication>

#include "widgets/event_guard.h"
#include <cstdlib>

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  orb::TGuardedApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// The main of orbatlas's Qt tests: offscreen unless a platform is given, the
// railway kinds registered, one application for all tests.
#include <gtest/gtest.h>

#include <QApplication>

#include "widgets/event_guard.h"
#include <cstdlib>

#include "model/rail_objects.h"

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  orb::RegisterRailObjectClasses();
  orb::TGuardedApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// The main of the Qt tests: one QApplication for the whole run, on the
// offscreen platform unless the caller chose another (test discovery at build
// time runs the program without the test environment).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>

#include "widgets/event_guard.h"
#include <QDir>
#include <QFile>
#include <cstdlib>

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
    QString dir = QDir::tempPath() + "/orb-qt-runtime-" + QString::number(getuid());
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("XDG_RUNTIME_DIR", dir.toLocal8Bit().constData(), 1);
  }
  ::testing::InitGoogleTest(&argc, argv);
  orb::TGuardedApplication app(argc, argv);
  return RUN_ALL_TESTS();
}

// Single-instance start, and the window-geometry store.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cstdio>
#include <string>

#include "platform/ini_file.h"
#include "testing/temp_dir.h"
#include "widgets/tests/message_boxes.h"
#include "widgets/single_instance.h"
#include "widgets/window_geometry.h"

namespace orb {
namespace {

TEST(SingleInstance, ASecondStartAsksTheFirstToComeForward) {
  testing::TempDir root("orb-single");
  testing::ScopedEnv env("ORB_ROOT", root.Str());
  std::filesystem::create_directories(root / "run");
  TSingleInstance first("orbrecorder");
  // A socket file left by a program that crashed does not stop the next start.
  QFile stale(QString::fromStdString(first.SocketPath()));
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.close();

  ASSERT_TRUE(first.Start());
  int activations = 0;
  first.OnActivate = [&] { ++activations; };
  // Only its user reaches the first one.
  struct stat socketFile {};
  ASSERT_EQ(::stat(first.SocketPath().c_str(), &socketFile), 0);
  EXPECT_TRUE(S_ISSOCK(socketFile.st_mode));
  EXPECT_EQ(socketFile.st_mode & 077, 0u);
  // A caller that says something else, or a long line, brings nothing forward.
  for (const std::string& said : {std::string("show\n"), std::string(200, 'x')}) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", first.SocketPath().c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::write(fd, said.data(), said.size()), static_cast<ssize_t>(said.size()));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ::close(fd);
  }
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(activations, 0);

  TSingleInstance second("orbrecorder");
  EXPECT_FALSE(second.Start());
  EXPECT_FALSE(second.First());
  for (int i = 0; i < 200 && activations == 0; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(activations, 1);

  // The next second start is heard as well.
  TSingleInstance third("orbrecorder");
  EXPECT_FALSE(third.Start());
  for (int i = 0; i < 200 && activations < 2; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(activations, 2);

  // Another program kind is not affected.
  TSingleInstance viewer("orbview");
  EXPECT_TRUE(viewer.Start());
}

TEST(SingleInstance, TheNextStartAfterTheFirstEndedIsFirst) {
  testing::TempDir root("orb-single");
  testing::ScopedEnv env("ORB_ROOT", root.Str());
  std::filesystem::create_directories(root / "run");
  {
    TSingleInstance first("orbatlas");
    ASSERT_TRUE(first.Start());
  }
  // Its socket went with it.
  EXPECT_FALSE(std::filesystem::exists(TSingleInstance("orbatlas").SocketPath()));
  TSingleInstance again("orbatlas");
  EXPECT_TRUE(again.Start());
}

// An install root where the lock cannot be made (read-only media, no free
// inodes; here a file stands where its folder goes): no exception out of the
// start, and the error box names the lock file and the reason.
TEST(SingleInstance, ALockThatCannotBeMadeIsAClearErrorNotACrash) {
  testing::TempDir root("orb-single");
  testing::ScopedEnv env("ORB_ROOT", root.Str());
  testing::WriteFileBytes(root / "run", "not a folder");
  TSingleInstance instance("orbview");
  EXPECT_FALSE(instance.Start());
  EXPECT_FALSE(instance.First());
  const std::string lockFile = (root / "run" / "orbview.lock").string();
  EXPECT_NE(instance.Failure().find(lockFile), std::string::npos) << instance.Failure();
  // The reason in the user's words, not the system's English.
  EXPECT_NE(instance.Failure().find("часть пути не является каталогом"), std::string::npos) << instance.Failure();

  testing::TBoxCloser boxes;
  EXPECT_EQ(ReportStartFailure(instance.Failure()), 1);
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(boxes.Boxes[0].Icon, QMessageBox::Critical);
  EXPECT_EQ(boxes.Boxes[0].Text.toStdString(), instance.Failure());
}

TEST(WindowGeometry, RoundTripAndOffScreenPlaces) {
  testing::TempDir dir("orb-geometry");
  TIniFile ini(dir / "orbview.ini");
  QWidget window;
  EXPECT_FALSE(RestoreWindowGeometry(ini, "MainForm", window));

  window.setGeometry(40, 50, 300, 200);
  SaveWindowGeometry(ini, "MainForm", window);
  QWidget restored;
  ASSERT_TRUE(RestoreWindowGeometry(ini, "MainForm", restored));
  EXPECT_EQ(restored.geometry(), QRect(40, 50, 300, 200));
  EXPECT_FALSE(restored.isMaximized());

  // A place beyond the screen (a screen that is gone) comes back onto it.
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  ini.WriteInteger("MainForm", "Left", area.right() + 500);
  ini.WriteInteger("MainForm", "Top", -900);
  ini.WriteInteger("MainForm", "Width", area.width() * 3);
  QWidget moved;
  ASSERT_TRUE(RestoreWindowGeometry(ini, "MainForm", moved));
  EXPECT_TRUE(area.contains(moved.geometry())) << moved.geometry().x() << "," << moved.geometry().y();
}

}  // namespace
}  // namespace orb

// Single-instance start, and the window-geometry store.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/ini_file.h"
#include "platform/named_lock.h"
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

// What a start on a read-only install root says, in a child process whose
// folder permissions hold (a superuser's are dropped there): "" when the lock
// is taken, else the failure.
std::string StartWithFolderPermissionsHeld() {
  int out[2];
  if (::pipe(out) != 0) return "pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2]{};
    if (::syscall(SYS_capget, &head, caps) != 0) ::_exit(3);
    caps[0].effective = caps[1].effective = 0;
    if (::syscall(SYS_capset, &head, caps) != 0) ::_exit(3);
    std::string said;
    try {
      TNamedLock lock("orbview");
      if (!lock.TryTake()) said = "held";
    } catch (const std::exception& e) {
      said = e.what();
    }
    if (::write(out[1], said.data(), said.size()) != static_cast<ssize_t>(said.size())) ::_exit(4);
    ::_exit(0);
  }
  ::close(out[1]);
  std::string said;
  char buf[512];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child status " + std::to_string(status);
  return said;
}

// Every place the start's lock needs on a read-only install root (read-only
// media, a root the user may not write): the failure names the folder that
// could not be made or the file that could not be opened, with the real
// cause; never "no such file" for a lock file in a folder that was never made.
TEST(SingleInstance, AReadOnlyInstallRootNamesWhatCannotBeWritten) {
  namespace fs = std::filesystem;
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
  struct Case {
    const char* what;
    const char* root;       // ORB_ROOT below the temporary folder
    const char* readOnly;   // the folder made read-only
    const char* makeFirst;  // a folder made before (empty: none)
    const char* said;       // the path the failure names (empty: the start succeeds)
  } cases[] = {
      {"the root read-only, its run folder absent", "orb", "orb", "", "orb/run"},
      {"the root absent in a read-only folder", "media/orb", "media", "media", "media/orb/run"},
      {"the run folder read-only, no lock file in it", "orb", "orb/run", "orb/run", "orb/run/orbview.lock"},
      {"the root read-only, its run folder writable", "orb", "orb", "orb/run", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir("orb-ro-root");
    testing::ScopedEnv env("ORB_ROOT", dir.Str(c.root));
    fs::create_directories(dir / c.readOnly);
    if (*c.makeFirst) fs::create_directories(dir / c.makeFirst);
    fs::permissions(dir / c.readOnly, readOnly, fs::perm_options::replace);
    const std::string said = StartWithFolderPermissionsHeld();
    fs::permissions(dir / c.readOnly, fs::perms::owner_all, fs::perm_options::add);
    if (!*c.said) {
      EXPECT_EQ(said, "");
      continue;
    }
    EXPECT_NE(said.find("\"" + (dir / c.said).string() + "\": нет прав доступа"), std::string::npos) << said;
    EXPECT_EQ(said.find("нет такого файла"), std::string::npos) << said;
  }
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

#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "testing/temp_dir.h"
#include "testing/time_scale.h"

namespace orb {
namespace {

using orb::testing::ReadFileBytes;
using orb::testing::TempDir;

TEST(ExecAndWait, ExitCodeDecidesSuccessAndBothStreamsReachTheFile) {
  TempDir dir;
  auto out = (dir / "out.txt").string();
  struct Case {
    const char* script;
    int code;
  } cases[] = {{"echo o; echo e >&2", 0}, {"echo failed >&2; exit 3", 3}, {"exit 255", 255}};
  for (const auto& c : cases) {
    auto r = ExecAndWait({"sh", "-c", c.script}, out, 10000);
    EXPECT_TRUE(r.Started && r.Exited && !r.TimedOut) << c.script;
    EXPECT_EQ(r.ExitCode, c.code) << c.script;
    EXPECT_EQ(r.Success(), c.code == 0) << c.script;
    EXPECT_EQ(static_cast<bool>(r), c.code == 0) << c.script;
  }
  // The file is replaced by each run.
  ExecAndWait({"sh", "-c", "echo o; echo e >&2"}, out, 10000);
  EXPECT_EQ(ReadFileBytes(out), "o\ne\n");

  // Arguments reach the program as they are: nothing is interpreted by a shell.
  auto r = ExecAndWait({"printf", "%s|", "a b", "$(id)", ";rm -rf x", "'\""}, out, 10000);
  EXPECT_TRUE(r.Success());
  EXPECT_EQ(ReadFileBytes(out), "a b|$(id)|;rm -rf x|'\"|");

  // No output file: the output is discarded, the code still counts.
  EXPECT_EQ(ExecAndWait({"sh", "-c", "echo x; exit 4"}, "", 10000).ExitCode, 4);
}

TEST(ExecAndWait, TimeOutKillsTheProgramAndItsGroup) {
  TempDir dir;
  auto pidFile = dir / "pid";
  auto start = std::chrono::steady_clock::now();
  auto r = ExecAndWait({"sh", "-c", "sleep 30 & echo $! > \"$1\"; wait", "sh", pidFile.string()}, "", 300);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(r.Started);
  EXPECT_TRUE(r.TimedOut);
  EXPECT_FALSE(r.Exited);
  EXPECT_EQ(r.Signal, SIGKILL);
  EXPECT_FALSE(r.Success());
  // Far below the 30 s the group would have run unkilled, whatever the load.
  EXPECT_LT(took, std::min<std::chrono::steady_clock::duration>(testing::Scaled(std::chrono::seconds(10)),
                                                                std::chrono::seconds(25)));
  // The grandchild went with it (gone, or a zombie waiting for its reaper).
  pid_t grandchild = std::stoi(ReadFileBytes(pidFile));
  bool gone = false;
  for (int i = 0; i < 500 && !gone; ++i) {
    std::ifstream stat("/proc/" + std::to_string(grandchild) + "/stat");
    std::string s((std::istreambuf_iterator<char>(stat)), {});
    gone = s.empty() || s.find(") Z") != std::string::npos;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone);
}

TEST(ExecAndWait, FailuresToStartAndBadArguments) {
  TempDir dir;
  auto r = ExecAndWait({"orb-no-such-program-here"}, (dir / "o.txt").string(), 1000);
  EXPECT_FALSE(r.Started);
  EXPECT_FALSE(r.Success());
  EXPECT_FALSE(r.Error.empty());
  auto bad = ExecAndWait({"true"}, (dir / "no-folder" / "o.txt").string(), 1000);
  EXPECT_FALSE(bad.Started);
  EXPECT_FALSE(bad.Error.empty());
  EXPECT_THROW(ExecAndWait({"true"}, "", -1), ERangeError);
  EXPECT_THROW(ExecAndWait({}, "", 1000), Exception);
}

TEST(ExecAndWait, ChildGetsOnlyItsStandardStreamsItsFolderAndExtraVariables) {
  TempDir dir;
  int opened = ::open("/dev/null", O_RDONLY);
  int leaked = ::fcntl(opened, F_DUPFD, 50);  // deliberately inheritable
  ::close(opened);
  ASSERT_GE(leaked, 50);
  auto out = (dir / "fds.txt").string();
  TExecOptions options;
  options.WorkingDirectory = dir.Path();
  options.Environment = {{"ORB_TEST_SECRET", "s3cret"}, {"HOME", "/nowhere"}};
  options.Unset = {"ORB_TEST_CALLERS_OWN"};
  ::setenv("ORB_TEST_CALLERS_OWN", "caller", 1);
  auto r = ExecAndWait({"sh", "-c",
                        "(cd /proc/self/fd && echo *); pwd; echo $ORB_TEST_SECRET $HOME ${ORB_TEST_CALLERS_OWN-unset}; "
                        "read x || echo eof"},
                       out, 10000, options);
  ::unsetenv("ORB_TEST_CALLERS_OWN");
  ::close(leaked);
  ASSERT_TRUE(r.Success()) << r.Error;
  // The shell's own listing shows 0 1 2 and the folder descriptor of the glob at most.
  std::string text = ReadFileBytes(out);
  std::string fds = text.substr(0, text.find('\n'));
  EXPECT_EQ(fds.find(" " + std::to_string(leaked)), std::string::npos) << fds;
  EXPECT_NE(text.find("\n" + dir.Path().string() + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("s3cret /nowhere unset\n"), std::string::npos) << text;
  EXPECT_NE(text.find("eof"), std::string::npos) << text;  // empty standard input
}

// Gone, or a zombie waiting for its reaper; waits up to 5 s.
bool Ends(pid_t pid) {
  for (int i = 0; i < 500; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(stat)), {});
    if (s.empty() || s.find(") Z") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A server owned by its caller ends with it however the caller ends: killed
// with SIGKILL, the caller takes the server's whole group and the server's
// folder with it; a caller that ends the server itself leaves the folder.
TEST(ChildProcess, AServerOwnedByItsCallerEndsWithIt) {
  TempDir dir;
  const auto profile = dir / "profile";
  std::filesystem::create_directories(profile / "user");
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t caller = ::fork();
  ASSERT_GE(caller, 0);
  if (caller == 0) {
    ::close(report[0]);
    TExecOptions options;
    options.EndWithCaller = true;
    options.RemoveWithCaller = {profile};
    TChildProcess server;
    if (!server.Start({"sh", "-c", "sleep 300 & echo $! > \"$1\"; wait", "sh", (dir / "pid").string()}, "", options))
      ::_exit(1);
    const std::string pid = std::to_string(server.Pid()) + "\n";
    if (::write(report[1], pid.data(), pid.size()) < 0) ::_exit(1);
    for (;;) ::pause();
  }
  ::close(report[1]);
  char text[32] = {};
  ASSERT_GT(::read(report[0], text, sizeof text - 1), 0);
  ::close(report[0]);
  const pid_t server = std::stoi(text);
  for (int i = 0; i < 500 && !std::filesystem::exists(dir / "pid"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::string grandchildText;
  for (int i = 0; i < 500 && grandchildText.find('\n') == std::string::npos; ++i) {
    grandchildText = ReadFileBytes(dir / "pid");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const pid_t grandchild = std::stoi(grandchildText);
  ::kill(caller, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(caller, &status, 0), caller);
  EXPECT_TRUE(Ends(server));
  EXPECT_TRUE(Ends(grandchild));
  bool removed = false;
  for (int i = 0; i < 500 && !removed; ++i) {
    removed = !std::filesystem::exists(profile);
    if (!removed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(removed);

  // Ended by its caller: the folder stays (the caller removes it itself).
  std::filesystem::create_directories(profile);
  TExecOptions options;
  options.EndWithCaller = true;
  options.RemoveWithCaller = {profile};
  TChildProcess own;
  ASSERT_TRUE(own.Start({"sleep", "300"}, "", options));
  EXPECT_TRUE(KillOwnedChildren());
  EXPECT_TRUE(own.Wait(5000));
  EXPECT_EQ(own.Result().Signal, SIGKILL);
  EXPECT_FALSE(KillOwnedChildren());
  EXPECT_TRUE(std::filesystem::exists(profile));
}

}  // namespace
}  // namespace orb

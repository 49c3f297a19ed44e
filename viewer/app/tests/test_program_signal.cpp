// orbview, the program itself, offscreen, whose settings file cannot be
// written (a folder stands in its place): SIGTERM ends it without a box
// waiting for an answer, and the failure goes to its log.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "media/global_log.h"
#include "platform/cp1251.h"
#include "platform/process.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

namespace fs = std::filesystem;

TEST(ViewerProgram, ASignalEndsItWithoutWaitingOnTheSettingsBox) {
  testing::TempDir dir{"orb-view-signal"};
  const fs::path root = dir / "root";
  fs::create_directories(root / "orbview.ini");  // cannot be written
  TExecOptions o;
  o.Environment = testing::OffscreenProgramEnvironment(dir, root);
  TChildProcess view;
  ASSERT_TRUE(view.Start({ORBVIEW_PATH}, dir.Str("out.txt"), o)) << view.Result().Error;
  const fs::path log = root / cGlobalLog::FileName;
  const std::string started = Utf8ToCp1251("Запущен");
  for (int i = 0; i < 600 && view.Running(); ++i) {
    if (fs::exists(log) && testing::ReadFileBytes(log).find(started) != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(view.Running()) << testing::ReadFileBytes(dir / "out.txt");
  // The window is up (or about to be: a signal before the loop ends it too).
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ::kill(view.Pid(), SIGTERM);
  const bool ended = view.Wait(20000);
  if (!ended) view.Kill();
  ASSERT_TRUE(ended) << "orbview waits after SIGTERM\n" << testing::ReadFileBytes(dir / "out.txt");
  EXPECT_TRUE(view.Result().Exited) << view.Result().Signal;
  EXPECT_EQ(view.Result().ExitCode, 0);
  const std::string text = testing::ReadFileBytes(log);
  EXPECT_NE(text.find(Utf8ToCp1251("Невозможно сохранить файл настроек!")), std::string::npos) << Cp1251ToUtf8(text);
}

}  // namespace
}  // namespace orb

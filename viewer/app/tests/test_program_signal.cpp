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
#include "testing/offscreen_program.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

namespace fs = std::filesystem;

TEST(ViewerProgram, ASignalEndsItWithoutWaitingOnTheSettingsBox) {
  testing::OffscreenProgram view{"orb-view-signal"};
  ASSERT_TRUE(view.Start(ORBVIEW_PATH, "orbview.ini")) << view.process.Result().Error;  // cannot be written
  const fs::path log = view.root / cGlobalLog::FileName;
  view.WaitFor(log, Utf8ToCp1251("Запущен"));
  ASSERT_TRUE(view.process.Running()) << view.Out();
  // The window is up (or about to be: a signal before the loop ends it too).
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ::kill(view.process.Pid(), SIGTERM);
  const bool ended = view.process.Wait(20000);
  if (!ended) view.process.Kill();
  ASSERT_TRUE(ended) << "orbview waits after SIGTERM\n" << view.Out();
  EXPECT_TRUE(view.process.Result().Exited) << view.process.Result().Signal;
  EXPECT_EQ(view.process.Result().ExitCode, 0);
  const std::string text = testing::ReadFileBytes(log);
  EXPECT_NE(text.find(Utf8ToCp1251("Невозможно сохранить файл настроек!")), std::string::npos) << Cp1251ToUtf8(text);
}

}  // namespace
}  // namespace orb

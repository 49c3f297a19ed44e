// orbatlas, the program itself, offscreen, whose settings file "orbbd.ini"
// cannot be read (a folder stands in its place): a clear message in a box
// and on the error output, and the program ends with 2 (a start it could
// not make) once the box is closed (here by SIGTERM, which closes an open
// box), never with an abort.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/process.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

namespace fs = std::filesystem;

TEST(EditorProgram, ASettingsFileThatCannotBeReadIsAClearErrorNotAnAbort) {
  testing::TempDir dir{"orb-atlas-start"};
  const fs::path root = dir / "root";
  fs::create_directories(root / "orbbd.ini");
  TExecOptions o;
  o.Environment = testing::OffscreenProgramEnvironment(dir, root);
  TChildProcess atlas;
  ASSERT_TRUE(atlas.Start({ORBATLAS_PATH}, dir.Str("out.txt"), o)) << atlas.Result().Error;
  const std::string said = "Программа не может начать работу: ";
  for (int i = 0; i < 600 && atlas.Running(); ++i) {
    if (testing::ReadFileBytes(dir / "out.txt").find(said) != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const std::string out = testing::ReadFileBytes(dir / "out.txt");
  EXPECT_NE(out.find(said), std::string::npos) << out;
  EXPECT_NE(out.find((root / "orbbd.ini").string()), std::string::npos) << out;
  if (atlas.Running()) ::kill(atlas.Pid(), SIGTERM);  // closes the box
  const bool ended = atlas.Wait(20000);
  if (!ended) atlas.Kill();
  ASSERT_TRUE(ended) << out;
  EXPECT_TRUE(atlas.Result().Exited) << "signal " << atlas.Result().Signal << "\n" << out;
  EXPECT_EQ(atlas.Result().ExitCode, 2) << out;
}

}  // namespace
}  // namespace orb

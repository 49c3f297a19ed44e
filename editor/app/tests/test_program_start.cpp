// orbatlas, the program itself, offscreen. Whose settings file "orbbd.ini"
// cannot be read (a folder stands in its place): a clear message in a box
// and on the error output, and the program ends with 2 (a start it could
// not make) once the box is closed (here by SIGTERM, which closes an open
// box), never with an abort. And on the demo's database (embedded): its
// catalogue is shown, the engine having found its ICU library through the
// program's own dlopen.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "database/udtmdlorb.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "testing/firebird.h"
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

TEST(EditorProgram, ShowsTheCatalogueOfItsEmbeddedDatabase) {
  testing::TempDir dir{"orb-atlas-catalogue"};
  const fs::path root = dir / "root", firebird = dir / "firebird";
  fs::create_directories(root);
  fs::create_directories(dir / "lock");
  fs::create_directories(dir / "runtime");
  fs::permissions(dir / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  testing::MakeFirebirdRoot(firebird, {"UdfAccess = None"});
  {
    TRegistryStore reg(root / "registry.ini");
    reg.OpenKey(TdtmdlORB::kRegKey, true);
    reg.WriteString("ServerPath", firebird.string());
  }
  const std::map<std::string, std::string> env = {
      {"ORB_ROOT", root.string()}, {"FIREBIRD", firebird.string()}, {"FIREBIRD_LOCK", dir.Str("lock")}};
  fs::copy(ORB_SQL_DIR, dir / "SQL", fs::copy_options::recursive);
  ASSERT_EQ(testing::RunProgram({ORBDEMODB_PATH, root.string(), dir.Str("SQL")}, env, dir / "demodb.txt"), 0)
      << testing::ReadFileBytes(dir / "demodb.txt");

  TExecOptions o;
  o.Environment = {{"QT_QPA_PLATFORM", "offscreen"},
                   {"XDG_RUNTIME_DIR", dir.Str("runtime")},
                   {"HOME", dir.Str("home")},
                   {"ORB_FIRST_WINDOW_PROBE", "catalogue"}};
  for (const auto& [name, value] : env) o.Environment.emplace_back(name, value);
  TChildProcess atlas;
  ASSERT_TRUE(atlas.Start({ORBATLAS_PATH}, dir.Str("out.txt"), o)) << atlas.Result().Error;
  const bool ended = atlas.Wait(60000);
  if (!ended) atlas.Kill();
  const std::string out = testing::ReadFileBytes(dir / "out.txt");
  ASSERT_TRUE(ended) << out;
  EXPECT_NE(out.find("catalogue shown"), std::string::npos) << out;
  EXPECT_TRUE(atlas.Result().Exited) << "signal " << atlas.Result().Signal << "\n" << out;
  EXPECT_EQ(atlas.Result().ExitCode, 0) << out;
}

}  // namespace
}  // namespace orb

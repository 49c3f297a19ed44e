// orbatlas, the program itself, offscreen. Whose settings file "orbbd.ini"
// cannot be read (a folder stands in its place): a clear message in a box
// and on the error output, and the program ends with 2 (a start it could
// not make) once the box is closed (here by SIGTERM, which closes an open
// box), never with an abort. And on the demo's database (embedded): its
// catalogue is shown, the engine having found its ICU library through the
// program's own dlopen; also when that catalogue is the outside districts'.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "database/udtmdlorb.h"
#ifdef ORB_DORVIK_TABLES
#include "editor/core/tests/dorvik_tables.h"
#endif
#include "platform/process.h"
#include "platform/registry.h"
#include "testing/firebird.h"
#include "testing/offscreen_program.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

namespace fs = std::filesystem;

TEST(EditorProgram, ASettingsFileThatCannotBeReadIsAClearErrorNotAnAbort) {
  testing::OffscreenProgram atlas{"orb-atlas-start"};
  ASSERT_TRUE(atlas.Start(ORBATLAS_PATH, "orbbd.ini")) << atlas.process.Result().Error;
  const std::string said = "Программа не может начать работу: ";
  atlas.WaitFor(atlas.dir / "out.txt", said);
  const std::string out = atlas.Out();
  EXPECT_NE(out.find(said), std::string::npos) << out;
  EXPECT_NE(out.find((atlas.root / "orbbd.ini").string()), std::string::npos) << out;
  if (atlas.process.Running()) ::kill(atlas.process.Pid(), SIGTERM);  // closes the box
  const bool ended = atlas.process.Wait(20000);
  if (!ended) atlas.process.Kill();
  ASSERT_TRUE(ended) << out;
  EXPECT_TRUE(atlas.process.Result().Exited) << "signal " << atlas.process.Result().Signal << "\n" << out;
  EXPECT_EQ(atlas.process.Result().ExitCode, 2) << out;
}

// An install root with the demo's database (embedded) and orbatlas run on it
// until its catalogue is shown.
class DemoRoot {
 public:
  explicit DemoRoot(const char* name) : dir_{name} {}
  fs::path Root() const { return dir_ / "root"; }
  const testing::TempDir& Dir() const { return dir_; }

  void Make() {
    const fs::path firebird = dir_ / "firebird";
    fs::create_directories(Root());
    fs::create_directories(dir_ / "lock");
    fs::create_directories(dir_ / "runtime");
    fs::permissions(dir_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    testing::MakeFirebirdRoot(firebird, {"UdfAccess = None"});
    {
      TRegistryStore reg(Root() / "registry.ini");
      reg.OpenKey(TdtmdlORB::kRegKey, true);
      reg.WriteString("ServerPath", firebird.string());
    }
    env_ = {{"ORB_ROOT", Root().string()}, {"FIREBIRD", firebird.string()}, {"FIREBIRD_LOCK", dir_.Str("lock")}};
    fs::copy(ORB_SQL_DIR, dir_ / "SQL", fs::copy_options::recursive);
    ASSERT_EQ(testing::RunProgram({ORBDEMODB_PATH, Root().string(), dir_.Str("SQL")}, env_, dir_ / "demodb.txt"), 0)
        << testing::ReadFileBytes(dir_ / "demodb.txt");
  }

  // Runs the program with these arguments; it ends by itself once its
  // catalogue is shown.
  void RunToCatalogue(const std::vector<std::string>& args) {
    TExecOptions o;
    o.Environment = {{"QT_QPA_PLATFORM", "offscreen"},
                     {"XDG_RUNTIME_DIR", dir_.Str("runtime")},
                     {"HOME", dir_.Str("home")},
                     {"ORB_FIRST_WINDOW_PROBE", "catalogue"}};
    for (const auto& [name, value] : env_) o.Environment.emplace_back(name, value);
    std::vector<std::string> argv{ORBATLAS_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    TChildProcess atlas;
    ASSERT_TRUE(atlas.Start(argv, dir_.Str("out.txt"), o)) << atlas.Result().Error;
    const bool ended = atlas.Wait(60000);
    if (!ended) atlas.Kill();
    const std::string out = testing::ReadFileBytes(dir_ / "out.txt");
    ASSERT_TRUE(ended) << out;
    EXPECT_NE(out.find("catalogue shown"), std::string::npos) << out;
    EXPECT_TRUE(atlas.Result().Exited) << "signal " << atlas.Result().Signal << "\n" << out;
    EXPECT_EQ(atlas.Result().ExitCode, 0) << out;
  }

 private:
  testing::TempDir dir_;
  std::map<std::string, std::string> env_;
};

TEST(EditorProgram, ShowsTheCatalogueOfItsEmbeddedDatabase) {
  DemoRoot demo{"orb-atlas-catalogue"};
  ASSERT_NO_FATAL_FAILURE(demo.Make());
  demo.RunToCatalogue({});
}

#ifdef ORB_DORVIK_TABLES
// The outside districts' catalogue chosen last time: the program reads the
// district tables through the library it opens only then.
TEST(EditorProgram, ShowsTheOutsideDistrictsReadThroughTheLibraryItOpensThen) {
  DemoRoot demo{"orb-atlas-districts"};
  ASSERT_NO_FATAL_FAILURE(demo.Make());
  const fs::path tables = demo.Dir() / "dorvik";
  fs::create_directories(tables);
  dorviktest::WriteDistrictTables(tables);
  {
    std::ofstream ini(demo.Root() / "orbbd.ini");
    ini << "[View]\nSelBranchType=3\n";
  }
  ASSERT_NO_FATAL_FAILURE(demo.RunToCatalogue({"--dorvikpath", tables.string()}));
  // A district database that could not be read is said in the log.
  std::string logs;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(demo.Root() / "ORBBD" / "LOG", ec))
    logs += testing::ReadFileBytes(e.path());
  EXPECT_EQ(logs.find("ДОРВИК"), std::string::npos) << logs;
}
#endif

}  // namespace
}  // namespace orb

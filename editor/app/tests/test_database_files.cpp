// The database in use replaced from the window's commands: a new empty
// database, and a backup copy of the first restored into a third file. Each file is read back with the database's own
// query tool, beside the editor that holds it (the engine loads the content
// procedures of the program).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "database/udtmdlorb.h"
#include "editor/app/tests/main_window_fixture.h"
#include "editor/core/editor_start.h"
#include "testing/firebird.h"

namespace orb {
namespace {

namespace fs = std::filesystem;
using namespace apptest;

class DatabaseFilesTest : public MainWindowTest {
 protected:
  // The answer of the query tool to one statement on a database file (its
  // lines without blanks at their ends), or the tool's error.
  std::string Isql(const fs::path& file, const std::string& statement) {
    const fs::path script = Root() / "read.sql";
    const fs::path out = Root() / "read.out";
    {
      std::ofstream s(script, std::ios::trunc);
      s << "SET NAMES UTF8;\nCONNECT '" << file.string() << "' USER 'SYSDBA';\nSET HEADING OFF;\n" << statement << "\nQUIT;\n";
    }
    std::map<std::string, std::string> env{{"FIREBIRD", testing::FirebirdTestRoot().string()}};
    if (const char* lock = std::getenv("FIREBIRD_LOCK")) env["FIREBIRD_LOCK"] = lock;
    const int rc = testing::RunProgram({testing::IsqlPath(), "-q", "-b", "-i", script.string()}, env, out);
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    std::string answer;
    std::string line;
    while (std::getline(text, line)) {
      const auto first = line.find_first_not_of(" \t\r");
      if (first == std::string::npos) continue;
      const auto last = line.find_last_not_of(" \t\r");
      answer += (answer.empty() ? "" : "\n") + line.substr(first, last - first + 1);
    }
    return rc == 0 ? answer : "isql " + std::to_string(rc) + ": " + answer;
  }
  bool Told(const std::string& text) const {
    for (const auto& r : prompts_.Records())
      if (r.text == text) return true;
    return false;
  }
};

TEST_F(DatabaseFilesTest, CreateAndRestoreFromTheWindowReadBackByTheQueryTool) {
  if (!fs::exists(testing::IsqlPath())) GTEST_SKIP() << testing::IsqlPath() << " is not installed";
  options_.Switches = ParseEditorSwitches({"orbatlas", "debug"});
  TEditorMainWindow w(options_);
  ASSERT_NO_FATAL_FAILURE(ShowStarted(w, 1280));
  const std::string branches = "select NAME from BRANCH_LINES order by NAME;";
  const std::string ownBranches = Isql(db_, branches);
  ASSERT_NE(ownBranches.find("Альфа - Гамма"), std::string::npos) << ownBranches;

  // A backup copy of the first database, restored (below) into a third file,
  // which is then in use with the branches of the first.
  const fs::path copy = Root() / "orb.fbk";
  dialogs_.saveAnswer = copy.string();
  w.Action("Создать резервную копию БД")->trigger();
  ASSERT_TRUE(Told("Резервная копия БД создана.")) << (prompts_.Count() ? prompts_.Last().text : "");
  ASSERT_TRUE(fs::exists(copy));
  // A new database: empty, of the editor's version, and the one in use.
  const fs::path made = Root() / "made.fdb";
  dialogs_.saveAnswer = made.string();
  w.Action("Создать БД")->trigger();
  ASSERT_TRUE(Told("Файл БД создан.")) << (prompts_.Count() ? prompts_.Last().text : "");
  EXPECT_EQ(fs::path(w.DataModule()->DataBasePath()), made);
  EXPECT_TRUE(w.DataModule()->Connected());
  EXPECT_EQ(Isql(made, "select count(*) from BRANCH_LINES;"), "0");
  EXPECT_EQ(Isql(made, "select count(*) from RDB$PROCEDURES where RDB$PROCEDURE_NAME = 'GET_BRANCH_CONTENT';"), "1");

  const fs::path restored = Root() / "restored.fdb";
  dialogs_.openAnswer = copy.string();
  dialogs_.saveAnswer = restored.string();
  w.Action("Восстановить БД из резервной копии")->trigger();
  ASSERT_TRUE(Told("Файл БД создан из копии.")) << (prompts_.Count() ? prompts_.Last().text : "");
  EXPECT_EQ(fs::path(w.DataModule()->DataBasePath()), restored);
  EXPECT_EQ(Isql(restored, branches), ownBranches);
  EXPECT_GE(w.Branches().BranchCount(), 2);
}

}  // namespace
}  // namespace orb

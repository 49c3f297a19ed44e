// The database in use replaced from the window's commands: a new empty
// database, and a backup copy of the first restored into a third file; and
// another database's railway objects loaded into the one in use ("Загрузить
// из БД"). Each file is read back with the database's own query tool, beside
// the editor that holds it (the engine loads the content procedures of the
// program).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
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
  // The names in a folder, one a line.
  static std::string FolderNames(const fs::path& dir) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) names.insert(e.path().filename().string());
    std::string out;
    for (const std::string& n : names) out += n + "\n";
    return out;
  }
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
  // Another database with a few railway objects whose keys are those of the
  // database in use (both count from 1): the railway "Северная" (as in the
  // one in use) and a new one, "Восточная" with division 2, and on it the
  // branch "Бета - О'Мега" (the station "Бета" is also in the one in use)
  // with a way, two block sections and a route over its haul.
  void MakeOtherDatabase(const fs::path& other) {
    fs::copy_file(dbtest::TemplateDatabase(), other);
    dbtest::WriteDbSettings(Root(), other.string());
    dm_ = std::make_unique<TdtmdlORB>(TORBPro::orbproBDEditor);
    dm_->Connect("BDEDITOR");
    AddRoad(1, "Северная", {7});
    AddRoad(3, "Восточная", {2});
    const int branch = StoreBranch({{"Бета", 5}, {"О'Мега", 9}}, 1, 3, 2);
    const THaulWayParams way = StoreEvenWay(FirstHaul(branch), "1", 5.1f, 8.9f);
    StoreBlocks(way.HaulWayKey, {"6.000", "8.000"});
    Exec("insert into ROUTES (ROUTE_KEY, NAME) values (1, 'Бета - О''Мега')");
    Exec("insert into ROUTE_HAULS (ROUTE_KEY, HAUL_INDEX, HAUL_KEY, BEGIN_STN_KEY, END_STN_KEY) "
         "select 1, 0, H.HAUL_KEY, S1.STN_KEY, S2.STN_KEY from HAULS H, STATIONS S1, STATIONS S2 "
         "where S1.NAME = 'Бета' and S2.NAME = 'О''Мега'");
    dm_.reset();
    dbtest::WriteDbSettings(Root(), db_);
  }
  // What the database in use held before a merge, as the query tool reads it.
  std::string Stored(const std::string& db) {
    return Isql(db,
                "select BRANCH_KEY, ROAD_KEY, DIVISION, NAME, DIR_KEY from BRANCH_LINES order by BRANCH_KEY;"
                "select STN_KEY, NAME from STATIONS order by STN_KEY;"
                "select NODE_KEY, BRANCH_KEY, STN_KEY, AXIS_ORDINATE, EVEN_HAUL_KEY, ODD_HAUL_KEY from BRANCH_NODES "
                "order by NODE_KEY;"
                "select HAUL_KEY, BRANCH_KEY, EVEN_NODE_KEY, ODD_NODE_KEY from HAULS order by HAUL_KEY;"
                "select ROAD_KEY, NAME from RAIL_ROADS order by ROAD_KEY;"
                "select count(*) from BLOCKS; select count(*) from ROUTES; select count(*) from KILOMETRES;");
  }
  // The objects of the branch lines stored before (keys 1 and 2).
  static std::string Kept() {
    return "select BRANCH_KEY, ROAD_KEY, DIVISION, NAME, DIR_KEY from BRANCH_LINES where BRANCH_KEY <= 2 "
           "order by BRANCH_KEY;"
           "select STN_KEY, NAME from STATIONS where STN_KEY in (select STN_KEY from BRANCH_NODES "
           "where BRANCH_KEY <= 2) order by STN_KEY;"
           "select NODE_KEY, BRANCH_KEY, STN_KEY, AXIS_ORDINATE, EVEN_HAUL_KEY, ODD_HAUL_KEY from BRANCH_NODES "
           "where BRANCH_KEY <= 2 order by NODE_KEY;"
           "select HAUL_KEY, BRANCH_KEY, EVEN_NODE_KEY, ODD_NODE_KEY from HAULS where BRANCH_KEY <= 2 "
           "order by HAUL_KEY;";
  }
  std::string Count(const std::string& db, const std::string& table) {
    return Isql(db, "select count(*) from " + table + ";");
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

TEST_F(DatabaseFilesTest, AnotherDatabaseIsLoadedIntoTheOneInUseWithNewKeys) {
  if (!fs::exists(testing::IsqlPath())) GTEST_SKIP() << testing::IsqlPath() << " is not installed";
  const fs::path other = Root() / "другая база.fdb";
  MakeOtherDatabase(other);
  const std::string kept = Isql(db_, Kept());
  const std::string loaded = Isql(other.string(), "select NAME from BRANCH_LINES;");
  const std::string otherBefore = Stored(other.string());
  ASSERT_EQ(Isql(db_, "select max(BRANCH_KEY) from BRANCH_LINES;"), "2");
  options_.Paths.SQLDir = dbtest::OwnSqlDir(Root());
  // The merge works in a folder of its own in the user's cache, never in the
  // SQL folder (an installation's, shared by every user).
  testing::ScopedEnv cache("XDG_CACHE_HOME", (Root() / "cache").string());
  const auto sqlBefore = FolderNames(options_.Paths.SQLDir);
  TEditorMainWindow w(options_);
  w.resize(1280, 800);
  w.show();
  ASSERT_TRUE(w.Start());
  ASSERT_EQ(w.Branches().BranchCount(), 2);

  dialogs_.openAnswer = other.string();
  w.Action("Загрузить из БД")->trigger();
  ASSERT_TRUE(Told("Загрузка данных завершена успешно.")) << (prompts_.Count() ? prompts_.Last().text : "");
  // The editor is on its own database again, with the loaded branch line.
  EXPECT_EQ(fs::path(w.DataModule()->DataBasePath()), fs::path(db_));
  EXPECT_TRUE(w.DataModule()->Connected());
  EXPECT_EQ(w.Branches().BranchCount(), 3);
  EXPECT_FALSE(fs::exists(TdtmdlORB::MergeTempDir(options_.Paths.SQLDir.string())));
  EXPECT_EQ(FolderNames(options_.Paths.SQLDir), sqlBefore);
  // The merge's own folder there is gone.
  ASSERT_TRUE(fs::is_directory(Root() / "cache" / "orb"));
  EXPECT_EQ(FolderNames(Root() / "cache" / "orb").find("merge-"), std::string::npos);

  // Read back by the query tool: the objects stored before are all there
  // under their keys, unchanged; the loaded ones came with keys of their own.
  EXPECT_EQ(Isql(db_, Kept()), kept);
  EXPECT_EQ(Count(db_, "BRANCH_LINES"), "3");
  EXPECT_EQ(Isql(db_, "select NAME from BRANCH_LINES where BRANCH_KEY > 2;"), loaded);
  // "Бета" is the station stored before, now on two lines; "О'Мега" is new.
  EXPECT_EQ(Isql(db_, "select NAME || ' ' || NODAL from STATIONS order by NAME;"),
            "Альфа 0\nБета 1\nГамма 0\nДельта 0\nО'Мега 0\nЭпсилон 0");
  EXPECT_EQ(Isql(db_, "select count(*) from BRANCH_NODES N join STATIONS S on S.STN_KEY = N.STN_KEY "
                      "where S.NAME = 'Бета';"),
            "2");
  // The railway of the same name is the one stored; the new one and its
  // division came along; the block sections lie on the loaded way.
  EXPECT_EQ(Isql(db_, "select NAME from RAIL_ROADS order by NAME;"), "Восточная\nСеверная\nЮжная");
  EXPECT_EQ(Isql(db_, "select count(*) from DIVISIONS D join RAIL_ROADS R on R.ROAD_KEY = D.ROAD_KEY "
                      "where R.NAME = 'Восточная' and D.DIVISION = 2;"),
            "1");
  const std::string blocks = Count(other.string(), "BLOCKS");
  EXPECT_NE(blocks, "0");
  EXPECT_EQ(Isql(db_, "select count(*) from BLOCKS K join HAUL_WAYS W on W.HAUL_WAY_KEY = K.WAY_KEY "
                      "join HAULS H on H.HAUL_KEY = W.HAUL_KEY where H.BRANCH_KEY > 2;"),
            blocks);
  // The route runs over the loaded haul, from the stored "Бета" to "О'Мега".
  EXPECT_EQ(Isql(db_, "select R.NAME || ' / ' || S1.NAME || ' / ' || S2.NAME from ROUTES R "
                      "join ROUTE_HAULS RH on RH.ROUTE_KEY = R.ROUTE_KEY "
                      "join STATIONS S1 on S1.STN_KEY = RH.BEGIN_STN_KEY join STATIONS S2 on S2.STN_KEY = RH.END_STN_KEY "
                      "join HAULS H on H.HAUL_KEY = RH.HAUL_KEY where H.BRANCH_KEY > 2;"),
            "Бета - О'Мега / Бета / О'Мега");
  // The other database was only read.
  EXPECT_EQ(Stored(other.string()), otherBefore);
}

TEST_F(DatabaseFilesTest, ALoadThatFailsLeavesTheDatabaseInUseAsItWas) {
  if (!fs::exists(testing::IsqlPath())) GTEST_SKIP() << testing::IsqlPath() << " is not installed";
  // A file that is not a database, and a database whose last block section
  // names a division that no railway lists (made with its checks off): its
  // branch line, stations and way would load, the block section not.
  const fs::path junk = Root() / "не база.fdb";
  {
    std::ofstream f(junk, std::ios::binary);
    f << "это не база данных\n";
  }
  const fs::path broken = Root() / "broken.fdb";
  MakeOtherDatabase(broken);
  {
    dbtest::WriteDbSettings(Root(), broken.string());
    dm_ = std::make_unique<TdtmdlORB>(TORBPro::orbproBDEditor);
    dm_->Connect("BDEDITOR");
    Exec("update DB_STATE set TRIGGERS_ACTIVE = 0");
    Exec("update BLOCKS set ROAD_KEY = 9, DIVISION = 9 where BLOCK_KEY = (select max(BLOCK_KEY) from BLOCKS)");
    dm_.reset();
    dbtest::WriteDbSettings(Root(), db_);
  }
  const std::string before = Stored(db_);
  options_.Paths.SQLDir = dbtest::OwnSqlDir(Root());
  TEditorMainWindow w(options_);
  w.resize(1280, 800);
  w.show();
  ASSERT_TRUE(w.Start());

  dialogs_.openAnswer = junk.string();
  w.Action("Загрузить из БД")->trigger();
  ASSERT_GT(prompts_.Count(), 0u);
  const auto refused = prompts_.Last();
  EXPECT_EQ(refused.caption, "Загрузка данных из БД");
  EXPECT_EQ(refused.icon, TPromptIcon::Warning);
  EXPECT_FALSE(refused.text.empty());
  EXPECT_EQ(orb::testing::ReadFileBytes(junk), "это не база данных\n");
  EXPECT_EQ(fs::path(w.DataModule()->DataBasePath()), fs::path(db_));
  EXPECT_TRUE(w.DataModule()->Connected());
  EXPECT_EQ(Stored(db_), before);

  prompts_.Clear();
  dialogs_.openAnswer = broken.string();
  w.Action("Загрузить из БД")->trigger();
  // The box gives the database's own reason.
  EXPECT_TRUE(Told("Ошибка при загрузке данных!\r\nНомер ШЧ отсутствует в списке дистанций дороги"))
      << (prompts_.Count() ? prompts_.Last().text : "");
  EXPECT_FALSE(Told("Загрузка данных завершена успешно."));
  EXPECT_EQ(Stored(db_), before);
  EXPECT_EQ(Isql(db_, "select count(*) from STATIONS where NAME = 'О''Мега';"), "0");
  EXPECT_TRUE(w.DataModule()->Connected());
  EXPECT_EQ(w.Branches().BranchCount(), 2);
  EXPECT_FALSE(fs::exists(TdtmdlORB::MergeTempDir(options_.Paths.SQLDir.string())));

  // An installation without the scripts: the box names the missing file, and
  // the editor is on its database again.
  prompts_.Clear();
  const fs::path load = options_.Paths.SQLDir / "load_to_bd.sql";
  fs::remove(load);
  dialogs_.openAnswer = broken.string();
  w.Action("Загрузить из БД")->trigger();
  ASSERT_GT(prompts_.Count(), 0u);
  EXPECT_EQ(prompts_.Last().text.rfind("Ошибка при загрузке данных!\r\n", 0), 0u) << prompts_.Last().text;
  EXPECT_NE(prompts_.Last().text.find(load.string()), std::string::npos) << prompts_.Last().text;
  EXPECT_TRUE(w.DataModule()->Connected());
  EXPECT_EQ(w.Branches().BranchCount(), 2);
  EXPECT_EQ(Stored(db_), before);
}

}  // namespace
}  // namespace orb

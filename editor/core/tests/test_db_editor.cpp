// The catalogue view, the station search, the division list and the
// maintenance commands on an embedded database made by the test.
#include <gtest/gtest.h>

#include <deque>

#include "branches/branch_lines_catalogue.h"
#include "editor/core/tests/editor_db_fixture.h"
#include "editor/core/catalogue_view.h"
#include "editor/core/db_connection.h"
#include "editor/core/delete_objects.h"
#include "editor/core/early_connection.h"
#include "editor/core/small_dialogs.h"
#include "testing/scripted_prompts.h"

namespace orb {
namespace {

namespace fs = std::filesystem;
using dbtest::DbTest;
using dbtest::ObjectsTest;

// Two railways: "Северная" (divisions 7 and 10) with the branches
// Альфа - Бета - Гамма (division 7) and Дельта - Эпсилон (division 10), and
// "Южная" without branches. The first branch's first haul has the even way
// "1П" and the odd way "2П".
class CatalogueTest : public dbtest::EditorDbTest {
 protected:
  // The railways go in before the branches that belong to railway 1, and the catalogue is made
  // last. SetUp loads no branches: BranchCount() stays 0 until a test refreshes the display or
  // clicks a filter.
  void SetUp() override {
    EditorDbTest::SetUp();
    AddRoad(1, "Северная", {7, 10});
    AddRoad(2, "Южная");
    b1_ = StoreBranch({{"Альфа", 10}, {"Бета", 12}, {"Гамма", 15}}, 1, 1, 7);
    b2_ = StoreBranch({{"Дельта", 20}, {"Эпсилон", 25}}, 1, 1, 10);
    MakeCatalogue();
  }
  // The first haul of the current branch.
  int FirstHaulKey() { return branches_.CurrentBranch()->GetBranchItem(1)->ObjKey(); }
  std::vector<std::string> BranchNames() {
    return branches_.Lines(blkBranches).StringsVector();
  }

  // Database keys returned by StoreBranch. Tests compare these rather than positions or pointers,
  // because a position shifts with the filter.
  int b1_ = 0, b2_ = 0;
};

TEST_F(CatalogueTest, RailwayMenuCountsAndNotices) {
  c_->FillRoads();
  // Three entries for two railways: entry 0 stands for all of them, so the railways start at index
  // 1 and the count of entry 0 is the sum 2 + 0.
  ASSERT_EQ(c_->RoadMenu().size(), 3u);
  EXPECT_EQ(c_->RoadMenu()[0].Caption, "Все");
  EXPECT_EQ(c_->RoadMenu()[0].Count, 2);
  EXPECT_EQ(c_->RoadMenu()[1].Count, 2);
  EXPECT_EQ(c_->RoadMenu()[2].Count, 0);
  EXPECT_EQ(c_->CheckedRoad(), 0);
  EXPECT_FALSE(c_->DivisionsEnabled());
  c_->RefreshDisplay(false, true);
  EXPECT_EQ(branches_.BranchCount(), 2);
  EXPECT_EQ(c_->EmptyNotice(), "");

  // The argument is a position in RoadMenu(). Here position 2 and railway key 2 happen to coincide
  // because of the leading entry for all railways.
  c_->RoadItemClick(2);  // "Южная": no branches
  EXPECT_EQ(branches_.BranchCount(), 0);
  EXPECT_EQ(c_->EmptyNotice(), "В выбранной ж. д. нет веток!");

  c_->RoadItemClick(1);
  ASSERT_TRUE(c_->DivisionsEnabled());
  // Again one entry for all plus divisions 7 and 10. Clicking position 2 must therefore put the
  // division number 10 into the filter, not the position 2, and leave only the second branch.
  ASSERT_EQ(c_->DivisionMenu().size(), 3u);
  EXPECT_EQ(c_->DivisionMenu()[2].Caption, "ШЧ - 10");
  EXPECT_EQ(c_->CheckedDivision(), 0);
  EXPECT_EQ(branches_.BranchCount(), 2);
  c_->DivisionItemClick(2);
  EXPECT_EQ(dm_->FltrDivis(), 10);
  ASSERT_EQ(branches_.BranchCount(), 1);
  EXPECT_EQ(branches_.GetBranch(0)->ObjKey(), b2_);
}

// The editor's start prepares these ahead on its own thread and says nothing
// of a failure there (the window's reads report it): each must prepare on the
// editor's database, the content procedure's own statements with them.
TEST_F(CatalogueTest, EveryStatementTheStartPreparesAheadPrepares) {
  const std::vector<SqlCommand> ahead = EditorStatementsAhead();
  // An empty list would let the loop below pass without checking anything, so a minimum size is
  // required first.
  EXPECT_GT(ahead.size(), 10u);
  // The statements are prepared one at a time so that a failure prints the text of the one that
  // caused it.
  for (const SqlCommand& cmd : ahead) EXPECT_NO_THROW(dm_->PrepareAhead({cmd})) << cmd.Text();
  EXPECT_EQ(branches_.BranchCount(), 0);  // nothing was run
}

TEST_F(CatalogueTest, NameFilterAndUnknownSavedRailway) {
  // A saved filter can name a railway that this database lacks. FillRoads then falls back to the
  // entry for all railways and resets the stored filter to -1, otherwise the list would stay empty
  // for no visible reason.
  dm_->SetFltrRoad(99);  // a railway of another database
  c_->FillRoads();
  EXPECT_EQ(c_->CheckedRoad(), 0);
  EXPECT_EQ(dm_->FltrRoad(), -1);
  // The text is set with the filter still off; the toggle below switches it on and reloads,
  // leaving "Дельта - Эпсилон" only.
  c_->SetNameFilterInitial(false, "Дель");
  c_->ToggleNameFilter();
  ASSERT_EQ(branches_.BranchCount(), 1);
  EXPECT_EQ(branches_.GetBranch(0)->ObjKey(), b2_);
  // Zero branches here would not prove enough, since an emptied table gives the same result. The
  // count of 2 after the filter is switched off shows that the rows are still there.
  c_->SetNameFilterText("Д'); delete from BRANCH_LINES; --");
  EXPECT_EQ(branches_.BranchCount(), 0);
  c_->ToggleNameFilter();
  EXPECT_EQ(branches_.BranchCount(), 2);  // the quote reached the database as a value
}

TEST_F(CatalogueTest, RefreshAfterEditSelectsTheRememberedObject) {
  c_->FillRoads();
  c_->RefreshDisplay(false, true);
  // SelectBranch takes a position in the list, so the key is turned into an object and the object
  // into its index.
  branches_.SelectBranch(branches_.Lines(blkBranches).IndexOfObject(branches_.FindBranchByKey(b1_)));
  int haul = FirstHaulKey();
  // The ways are written straight to the database. The loaded branch knows nothing of them until
  // the refresh below, which is why two way items can be expected only after it.
  StoreEvenWay(haul, "1П", 10.1f, 11.9f);
  const THaulWayParams odd = StoreOddWay(haul, "2П", 2, 10.1f, 11.9f);

  TStation* beta = branches_.FindStationByName("Бета");
  ASSERT_NE(beta, nullptr);
  // SaveObject remembers type, object key and branch key; RefreshDisplay with true as its first
  // argument then selects that object in the reloaded data. The pointer beta is not used after the
  // reload.
  c_->SaveObject(rocStation, beta->ObjKey(), b1_);
  c_->RefreshDisplay(true, false);
  ASSERT_NE(branches_.CurrentObject(), nullptr);
  EXPECT_EQ(branches_.CurrentObject()->ObjType(), rocStation);
  EXPECT_EQ(branches_.CurrentObject()->ObjName(), "Бета");
  ASSERT_EQ(c_->WayItems().size(), 2u);

  // The odd way: the branch's way number follows it and the group shows it.
  branches_.SetBranchWayNumber(1);
  // Odd ways carry negative numbers in the branch: the way stored as odd number 2 is shown as -2.
  // Starting from way number 1 proves that selecting the object changes the number.
  c_->SaveObject(rocHaulWay, odd.HaulWayKey, b1_);
  c_->RefreshDisplay(true, false);
  ASSERT_NE(branches_.CurrentObject(), nullptr);
  EXPECT_EQ(branches_.CurrentObject()->ObjKey(), odd.HaulWayKey);
  EXPECT_EQ(branches_.BranchWayNumber(), -2);
  // SelectedWay() is used as an index on the next line, so a negative value has to stop the test
  // here.
  ASSERT_GE(c_->SelectedWay(), 0);
  EXPECT_EQ(c_->WayItems()[c_->SelectedWay()].Number, -2);

  // Switching to the tree and back keeps the object.
  c_->SetTreeMode(true);
  c_->SetTreeMode(false);
  EXPECT_EQ(branches_.CurrentObject()->ObjKey(), odd.HaulWayKey);
}

TEST_F(CatalogueTest, StationSearchSelectsOnFinding) {
  c_->FillRoads();
  c_->RefreshDisplay(false, true);
  // The model works on the same branches_ as the catalogue, so a click on a result moves the
  // catalogue's own selection. The options and the name are set before Show, which already runs
  // the search.
  TFindModel find(*dm_, branches_);
  find.UseBranchKey = true;
  find.FindWithSelect = true;
  find.FindName = "Гам";
  find.Show();
  ASSERT_EQ(find.Results().size(), 1u);
  // Comparing rfind at position 0 with 0 tests for a prefix; the text after the station's name is
  // left open.
  EXPECT_EQ(find.Results()[0].first.rfind("Гамма", 0), 0u) << find.Results()[0].first;
  find.Click(0);
  EXPECT_EQ(branches_.CurrentBranch()->ObjKey(), b1_);
  ASSERT_NE(branches_.CurrentStation(), nullptr);
  EXPECT_EQ(branches_.CurrentStation()->ObjName(), "Гамма");
  // The current branch is now the first one, yet "Эпсилон" of the second is found: the search
  // covers all the loaded branches.
  find.Search("Эп", true);
  ASSERT_EQ(find.Results().size(), 1u);
  // An empty text matches every haul: two in the three-station branch and one in the two-station
  // branch make 3.
  find.Search("", false);  // hauls
  EXPECT_EQ(find.Results().size(), 3u);
  find.Close();
  EXPECT_FALSE(find.FindStn);
}

TEST_F(CatalogueTest, DivisionList) {
  ASSERT_EQ(dm_->RailDivisionsList().size(), 2u);
  // The items are padded to two characters so that text order equals number order: " 3", " 7",
  // "10". Unpadded, "10" would come before "3". Add takes the number as typed, while Delete takes
  // the padded item.
  TDivisionsModel m(*dm_->RailDivisionsList()[0], prompts_);
  EXPECT_EQ(m.Items(), (std::vector<std::string>{" 7", "10"}));
  EXPECT_FALSE(m.Add(""));
  EXPECT_EQ(prompts_.Last().caption, "Добавление ШЧ");
  EXPECT_TRUE(m.Add("3"));
  EXPECT_EQ(m.Items(), (std::vector<std::string>{" 3", " 7", "10"}));
  EXPECT_TRUE(m.Delete(" 7"));
  EXPECT_EQ(m.Items(), (std::vector<std::string>{" 3", "10"}));
}

// Starts from the plain objects fixture, because the catalogue fixture would store branches.
class EmptyCatalogueTest : public ObjectsTest {};

TEST_F(EmptyCatalogueTest, NoBranchesInTheDatabase) {
  AddRoad(1, "Северная", {7});
  dm_->GetRoads();
  // Railway 1 exists, unlike the unknown key 99 in the earlier test, but the filter must still
  // fall back to -1 because the database holds no branches at all.
  dm_->SetFltrRoad(1);
  TORBBranches branches;
  TCatalogueController c(branches, dm_.get(), prompts_);
  c.BDLoaded = [] { return true; };
  c.FillRoads();
  EXPECT_EQ(dm_->FltrRoad(), -1);
  EXPECT_EQ(c.EmptyNotice(), "В текущей БД нет веток!");
  for (const auto& item : c.RoadMenu()) EXPECT_EQ(item.Count, 0);
}

// File dialogs that answer from a script. Saving and opening draw on one queue, so answers must be
// pushed in the order the flow asks for them; the titles and filters passed in are ignored.
class Dialogs : public IFileDialogs {
 public:
  std::deque<std::optional<std::string>> answers;
  std::optional<std::string> Next() {
    // An exhausted queue acts like a dialog closed without a choice, so an unexpected extra dialog
    // does not block the test.
    if (answers.empty()) return std::nullopt;
    auto a = answers.front();
    answers.pop_front();
    return a;
  }
  std::optional<std::string> SaveFile(const std::string&, const std::string&, const std::string&, const std::string&,
                                      const std::string&) override {
    return Next();
  }
  std::optional<std::string> OpenFile(const std::string&, const std::string&, const std::string&,
                                      const std::string&) override {
    return Next();
  }
};

class MaintenanceTest : public DbTest {};

// One flow goes through all the steps, and each relies on the connection the previous one left:
// the created database is copied, survives a failed copy, and is then replaced by the restored
// one.
TEST_F(MaintenanceTest, CreateBackupRestoreAndAFailedBackup) {
  TdtmdlORB dm(TORBPro::orbproBDEditor);
  TDataModuleDatabase db(dm);
  ScriptedPrompts prompts;
  Dialogs dialogs;
  TConnectionFlow flow(db, prompts, dialogs);
  flow.SQLDir = dbtest::SqlDir();
  flow.LogDir = Dir("log");

  std::string created = (Root() / "new.fdb").string();
  dialogs.answers.push_back(created);
  ASSERT_TRUE(flow.CreateDB());
  EXPECT_EQ(prompts.Records()[0].text, "Файл БД создан.");
  ASSERT_TRUE(flow.BDLoaded());
  int version = 0;
  EXPECT_TRUE(dm.CheckBDVersion(version));
  EXPECT_EQ(version, 65);

  std::string copy = (Root() / "copy.fbk").string();
  dialogs.answers.push_back(copy);
  flow.BackupDB();
  EXPECT_EQ(prompts.Last().text, "Резервная копия БД создана.");
  ASSERT_TRUE(fs::exists(copy));

  // A backup into a folder that does not exist: reported, nothing changed.
  dialogs.answers.push_back((Root() / "no" / "such" / "copy.fbk").string());
  flow.BackupDB();
  EXPECT_EQ(prompts.Last().caption, "Ошибка при создании резервной копии БД");
  // Only the beginning of the message is fixed; what follows it depends on the cause of the
  // failure.
  EXPECT_EQ(prompts.Last().text.rfind("Файл резервной копии БД не создан! ", 0), 0u);
  EXPECT_TRUE(dm.Connected());
  EXPECT_TRUE(dm.CheckBDVersion(version));
  EXPECT_FALSE(fs::exists(Root() / "no"));

  std::string restored = (Root() / "restored.fdb").string();
  // Restoring asks twice: first for the copy to read, then for the database file to create. Both
  // answers must be queued in that order.
  dialogs.answers.push_back(copy);
  dialogs.answers.push_back(restored);
  ASSERT_TRUE(flow.RestoreDB());
  EXPECT_EQ(prompts.Last().text, "Файл БД создан из копии.");
  EXPECT_TRUE(dm.Connected());
  // After restoring, the connection has moved from the created file to the restored one.
  EXPECT_EQ(dm.DataBasePath(), restored);
  EXPECT_TRUE(dm.CheckBDVersion(version));
}


// A database of the current version whose server code an earlier build made
// (no unique indexes of the names, no numbering of a taken name, no line of
// a merge's renamings) and that holds two branch lines and two routes of one
// name: connecting offers the update as for an older version, after a copy;
// the names become distinct, the indexes are there, and a merge works. Such
// a database merged from is only read, and a database made by this build is
// connected without a question.
TEST_F(MaintenanceTest, ServerCodeOfAnEarlierBuildIsUpdatedOnConnecting) {
  MakeDatabase();
  const std::string current = (Root() / "other.fdb").string();
  // The copy is taken before the server code is altered, so "other.fdb" keeps the code of this
  // build.
  fs::copy_file(db_, current);
  // Adds the line "Альфа - Бета" to a file and then runs the given statements, each as an
  // operation of its own. The data module is local, so it is gone before the file is copied or
  // opened by the flow.
  auto withDatabase = [](const std::string& file, const std::vector<std::string>& sqls) {
    TdtmdlORB dm(TORBPro::orbproBDEditor);
    dm.SetDataBaseName(file);
    dm.Connect("SYSDBA");
    dm.StartTransaction();
    dbtest::InsertAlphaBetaLine(dm);
    dm.SendFastSQL(SqlFormat(sqlMakeBranchName, {1}));
    dm.Commit();
    for (const std::string& sql : sqls) dm.RunOperation([&] { dm.SendFastSQL(SqlCommand::Raw(sql)); });
  };
  // The order matters: the indexes and triggers must go before the inserts, or the repeated names
  // would be refused or numbered. The second branch name differs from the first only in case and a
  // leading blank, which must still count as the same name.
  withDatabase(db_, {"drop index UX_BRANCH_LINES_NAME", "drop index UX_ROUTES_NAME", "drop trigger BRANCH_LINES_BI1",
                     "drop trigger ROUTES_BI0", "drop trigger HAULS_BD0", "drop procedure LOADED_LINE_NOTE",
                     "insert into BRANCH_LINES (BRANCH_KEY, NAME) values (2, ' альфа - бета')",
                     "insert into ROUTES (ROUTE_KEY, NAME) values (1, 'Альфа - Гамма')",
                     "insert into ROUTES (ROUTE_KEY, NAME) values (2, 'Альфа - Гамма')",
                     "insert into ROUTES (ROUTE_KEY, NAME) values (3, 'Альфа - Гамма (2)')"});
  withDatabase(current, {});
  // Taken after the ageing but before the update, so this file still has the old server code when
  // it is merged from below.
  const std::string earlier = (Root() / "earlier.fdb").string();
  fs::copy_file(db_, earlier);

  TdtmdlORB dm(TORBPro::orbproBDEditor);
  TDataModuleDatabase db(dm);
  ScriptedPrompts prompts;
  Dialogs dialogs;
  TConnectionFlow flow(db, prompts, dialogs);
  flow.SQLDir = dbtest::SqlDir();
  flow.LogDir = Dir("log");
  std::string chosen = db_;
  // The lambda reads chosen by reference, so assigning another path to it later redirects the next
  // OpenDB.
  flow.ChooseDatabase = [&] {
    dm.SetDataBaseName(chosen);
    return true;
  };
  // The value is read by field name, so a query passed here must return a column called NAME, if
  // necessary by an alias.
  auto names = [&](const std::string& sql) {
    std::vector<std::string> v;
    dm.RunOperation([&] { dm.ForEachFastRecord(SqlCommand::Raw(sql), [&] { v.push_back(dm.FastFieldByName("NAME").AsString()); }); });
    return v;
  };
  // Counts the copies made before an update by the beginning of their file names, so the rest of
  // the name does not matter.
  auto backups = [&](const std::string& stem) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(Root()))
      if (e.path().filename().string().rfind(stem + " BACKUP V65 ", 0) == 0) ++n;
    return n;
  };

  ASSERT_TRUE(flow.OpenDB());
  ASSERT_TRUE(flow.BDLoaded());
  ASSERT_GE(prompts.Records().size(), 3u);
  EXPECT_EQ(prompts.Records()[0].caption, "Разные версии редактора и БД!");
  // Both numbers are 65: the version alone would not call for an update, it is the outdated server
  // code that does.
  EXPECT_EQ(prompts.Records()[0].text, "Данная версия редактора работает с файлами БД версии 65.\r\nОбновить файл БД " +
                                           dm.DataBaseName() + " с версии 65 до версии 65?");
  EXPECT_EQ(prompts.Last().text, "Обновление завершено успешно.");
  EXPECT_EQ(backups("orb"), 1);
  EXPECT_TRUE(dm.ServerCodeCurrent());
  EXPECT_EQ(names("select NAME from BRANCH_LINES order by BRANCH_KEY"),
            (std::vector<std::string>{"Альфа - Бета", "альфа - бета (2)"}));
  // Route 1 keeps its name. Route 2 has the same name and would become "(2)", but route 3 already
  // holds that, so it gets "(3)" and route 3 stays as it was.
  EXPECT_EQ(names("select NAME from ROUTES order by ROUTE_KEY"),
            (std::vector<std::string>{"Альфа - Гамма", "Альфа - Гамма (3)", "Альфа - Гамма (2)"}));
  // The unique indexes as the tables' script of this build makes them.
  auto indexes = [&] {
    return names("select trim(RDB$INDEX_NAME) || ': ' || cast(RDB$EXPRESSION_SOURCE as varchar(200)) as NAME "
                 "from RDB$INDICES where RDB$INDEX_NAME in ('UX_BRANCH_LINES_NAME', 'UX_ROUTES_NAME') "
                 "and RDB$UNIQUE_FLAG = 1 order by 1");
  };
  // Kept for the end of the test, where the indexes of the database that never needed an update
  // must have the same definitions.
  const std::vector<std::string> updated = indexes();
  EXPECT_EQ(updated.size(), 2u);

  // The merges of a database of this build and of one of the earlier build:
  // neither is asked about.
  const std::size_t before = prompts.Records().size();
  dialogs.answers.push_back(current);
  ASSERT_TRUE(flow.LoadFromDB());
  // The target already has "Альфа - Бета" and "альфа - бета (2)". Numbering ignores case, so the
  // loaded branch gets the next free number, 3.
  EXPECT_EQ(prompts.Last().text,
            "Загрузка данных завершена успешно.\r\n\r\nВ БД уже были ветки или маршруты с этими именами, загруженные "
            "названы иначе:\r\nветка \"Альфа - Бета\" загружена как \"Альфа - Бета (3)\"");
  dialogs.answers.push_back(earlier);
  ASSERT_TRUE(flow.LoadFromDB());
  // The numbering goes on from the first merge: the branches take 4 and 5 although their case
  // differs, and the routes take 4 and 5 after the existing 2 and 3. A taken "Альфа - Гамма (2)"
  // gets its number after the whole name, giving "(2) (2)".
  EXPECT_EQ(prompts.Last().text,
            "Загрузка данных завершена успешно.\r\n\r\nВ БД уже были ветки или маршруты с этими именами, загруженные "
            "названы иначе:\r\nветка \"Альфа - Бета\" загружена как \"Альфа - Бета (4)\"\r\n"
            "ветка \"альфа - бета\" загружена как \"альфа - бета (5)\"\r\n"
            "маршрут \"Альфа - Гамма\" загружен как \"Альфа - Гамма (4)\"\r\n"
            "маршрут \"Альфа - Гамма\" загружен как \"Альфа - Гамма (5)\"\r\n"
            "маршрут \"Альфа - Гамма (2)\" загружен как \"Альфа - Гамма (2) (2)\"");
  // Only the prompts since the first merge are looked at, because the update above did ask this
  // question once.
  for (std::size_t i = before; i < prompts.Records().size(); ++i)
    EXPECT_NE(prompts.Records()[i].caption, "Разные версии редактора и БД!");
  EXPECT_EQ(backups("other") + backups("earlier"), 0);

  // Connecting to it: no question, no copy.
  chosen = current;
  const std::size_t merged = prompts.Records().size();
  ASSERT_TRUE(flow.OpenDB());
  EXPECT_TRUE(flow.BDLoaded());
  // An unchanged number of records means that no prompt at all appeared, neither a question nor a
  // report.
  EXPECT_EQ(prompts.Records().size(), merged);
  EXPECT_EQ(backups("other"), 0);
  EXPECT_EQ(indexes(), updated);
}

}  // namespace
}  // namespace orb

namespace orb {
namespace {

// Adds deletion on top of the catalogue fixture. The deleter reads the current selection from
// branches_ and its answers from prompts_, so both must be set up before Delete is called.
class DeleteTest : public CatalogueTest {
 protected:
  void SelectBranch(int key) {
    branches_.SelectBranch(branches_.Lines(blkBranches).IndexOfObject(branches_.FindBranchByKey(key)));
  }
  bool Delete(bool quick = false) {
    TObjectDeleter d(*dm_, branches_, *c_, prompts_);
    return d.Execute(quick);
  }
};

TEST_F(DeleteTest, MiddleStationTakesBothHaulsAndJoinsTheNeighbours) {
  c_->FillRoads();
  c_->RefreshDisplay(false, true);
  SelectBranch(b1_);
  branches_.SelectObject(branches_.FindStationByName("Бета"), false);
  auto questions = DeleteQuestions(branches_, false);
  // One question covers the station and both its hauls. Items alternate between stations and
  // hauls, so the hauls beside "Бета" (item 2) are items 1 and 3.
  ASSERT_EQ(questions.size(), 1u);
  const TBranchLine& line = *branches_.CurrentBranch();
  EXPECT_EQ(questions[0], "Вы действительно хотите удалить станцию \"Бета\" и перегоны \"" +
                              TrimRight(line.GetBranchItem(1)->ObjName()) + "\", \"" +
                              TrimRight(line.GetBranchItem(3)->ObjName()) +
                              "\" ?\r\nПри этом будет автоматически создан перегон \"Альфа - Гамма\".");
  prompts_.QueueAnswer(TPromptResult::Cancel);
  EXPECT_FALSE(Delete());
  // Three stations and two hauls make 5 items. Deleting the middle station removes three of them
  // and adds the joining haul, hence the 3 expected below.
  EXPECT_EQ(branches_.CurrentBranch()->BranchItemsCount(), 5);

  prompts_.QueueAnswer(TPromptResult::Ok);
  ASSERT_TRUE(Delete());
  ASSERT_NE(branches_.CurrentBranch(), nullptr);
  EXPECT_EQ(branches_.CurrentBranch()->ObjKey(), b1_);
  EXPECT_EQ(branches_.CurrentBranch()->BranchItemsCount(), 3);
  EXPECT_EQ(branches_.FindStationByName("Бета"), nullptr);
  EXPECT_EQ(branches_.CurrentObject()->ObjType(), rocBranch);  // the parent of the station
}

TEST_F(DeleteTest, BranchWithTwoQuestionsAndTheNeighbourSelected) {
  c_->FillRoads();
  c_->RefreshDisplay(false, true);
  ASSERT_EQ(branches_.BranchCount(), 2);
  TBranchLine* second = branches_.GetBranch(1);
  // The key is taken before the deletion because the catalogue is loaded anew afterwards and the
  // pointer should not be relied on.
  int secondKey = LineKey(*second);
  branches_.SelectBranch(0);
  ASSERT_EQ(DeleteQuestions(branches_, true).size(), 2u);
  EXPECT_EQ(DeleteQuestions(branches_, true)[1],
            "ВНИМАНИЕ! При удалении ветки " + TrimRight(branches_.CurrentBranch()->ObjName()) +
                " будут уничтожены все её объекты.\r\nВсе равно продолжить?");
  // Confirming the first question alone is not enough: Cancel at the second must leave both
  // branches in place.
  prompts_.QueueAnswer(TPromptResult::Ok);
  prompts_.QueueAnswer(TPromptResult::Cancel);
  EXPECT_FALSE(Delete(true));
  EXPECT_EQ(branches_.BranchCount(), 2);

  prompts_.QueueAnswer(TPromptResult::Ok);
  prompts_.QueueAnswer(TPromptResult::Ok);
  ASSERT_TRUE(Delete(true));
  ASSERT_EQ(branches_.BranchCount(), 1);
  EXPECT_EQ(branches_.CurrentBranch()->ObjKey(), secondKey);

  prompts_.QueueAnswer(TPromptResult::Ok);
  ASSERT_TRUE(Delete());
  EXPECT_EQ(branches_.BranchCount(), 0);
  // With the last branch gone there is no neighbour to select, so no object may stay remembered
  // for the next refresh.
  EXPECT_EQ(c_->SavedObjKey, 0);
}

TEST_F(DeleteTest, AFailingDeleteReportsAndKeepsTheCatalogue) {
  c_->FillRoads();
  c_->RefreshDisplay(false, true);
  SelectBranch(b1_);
  StoreEvenWay(FirstHaulKey(), "1П", 10.1f, 11.9f);
  // Remembering the branch and refreshing loads the way just stored, and the same branch becomes
  // current again.
  c_->SaveObject(rocBranch, b1_, b1_);
  c_->RefreshDisplay(true, false);
  // This pointer is taken after the refresh and used again after the failed deletion, which works
  // only as long as that deletion does not reload the branches.
  THaul* haul = dynamic_cast<THaul*>(branches_.CurrentBranch()->GetBranchItem(1));
  ASSERT_EQ(haul->WaysCount(), 1);
  branches_.SelectObject(haul->GetWay(0), false);
  EXPECT_EQ(DeleteQuestions(branches_, false)[0], "Вы действительно хотите удалить путь \"1П\" ?");
  // Without a connection the deletion itself fails. The queued Ok gets it past the question; a
  // cancelled deletion also returns false, so the caption is what tells the two apart.
  dm_->DisConnect();
  prompts_.QueueAnswer(TPromptResult::Ok);
  EXPECT_FALSE(Delete());
  EXPECT_EQ(prompts_.Last().caption, "Ошибка при удалении из БД");
  EXPECT_EQ(branches_.CurrentObject(), haul->GetWay(0));  // no reload
}

}  // namespace
}  // namespace orb

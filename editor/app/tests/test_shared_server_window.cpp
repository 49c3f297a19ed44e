// The editor's window beside another user on one database server (the
// test's private Firebird server on 127.0.0.1): what the window shows is
// what the server holds, or it says it is not. The other user is the test's
// own data module; the server is restarted (every connection dropped) and
// stopped (SIGSTOP) under the window's reads.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <chrono>
#include <filesystem>

#include "database/sqlstrings.h"
#include "editor/app/tests/main_window_fixture.h"
#include "editor/core/param_editor.h"
#include "model/rail_objects.h"
#include "platform/registry.h"
#include "testing/firebird.h"

namespace orb::apptest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class SharedServerWindowTest : public OtherUserWindowTest {
 protected:
  void MoreOnServer() override { route_ = dm_->RouteToBase(std::to_string(haul_), "Альфа - Бета"); }
  static void Click(QListWidget* list, int row) {
    list->setCurrentRow(row);
    emit list->itemClicked(list->item(row));
  }
  static int Blocks(TEditorMainWindow& w) {
    auto* haul = dynamic_cast<THaul*>(w.Branches().CurrentBranch()->GetBranchItem(1));
    return haul && haul->GetWay(0) ? haul->GetWay(0)->BlocksCount() : -1;
  }
  int route_ = 0;
};

// Kill and restart the server; the other user renames a station; a click
// on it shows the stored name, with nothing to tell: the read that found the
// connection broken connects again and reads.
TEST_F(SharedServerWindowTest, AfterAServerRestartAClickShowsWhatTheOtherUserStored) {
  auto w = Started();
  QListWidget* items = w->ContentList("Станции - Перегоны");
  Click(items, 0);
  ASSERT_TRUE(server_->Restart());
  OtherUser();
  Exec("update STATIONS set NAME = 'Бета-2' where NAME = 'Бета'");
  const std::size_t said = prompts_.Count();
  Click(items, 2);
  EXPECT_EQ(prompts_.Count(), said) << Said();
  EXPECT_EQ(w->ParamEditor()->Value("Название"), "Бета-2");
}

// A read on a stopped server: given up after its bound, told with the
// reason, the values shown as not read. The server back, the next action
// connects again and the window reads again what it shows (a station another
// user renamed meanwhile).
TEST_F(SharedServerWindowTest, AFailedReadIsToldAndAReconnectReadsAgainWhatIsShown) {
  auto w = Started();
  QListWidget* items = w->ContentList("Станции - Перегоны");
  Click(items, 0);
  const std::size_t said = prompts_.Count();
  server_->Pause();
  const auto t0 = Clock::now();
  Click(items, 4);  // "Гамма"
  const double took = std::chrono::duration<double>(Clock::now() - t0).count();
  EXPECT_LT(took, 4.5 * dbtest::ShortServerBound());
  ASSERT_GT(prompts_.Count(), said);
  EXPECT_EQ(prompts_.Last().caption, "Соединение с БД");
  EXPECT_NE(prompts_.Last().text.find("Потеряно соединение с сервером!"), std::string::npos) << Said();
  EXPECT_NE(prompts_.Last().text.find("сервер не ответил за "), std::string::npos) << Said();
  EXPECT_EQ(prompts_.Last().text.find("connection"), std::string::npos) << Said();
  const TParamEditor& ed = *w->ParamEditor();
  ASSERT_GT(ed.Count(), 1);
  EXPECT_EQ(ed.Value("Название"), "Гамма");
  EXPECT_FALSE(ed.Rows()[0].NotRead);
  EXPECT_TRUE(ed.Rows()[1].NotRead);

  server_->Resume();
  OtherUser();
  Exec("update STATIONS set NAME = 'Альфа-2' where NAME = 'Альфа'");
  const std::size_t before = prompts_.Count();
  Click(items, 2);  // the action that connects again
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  EXPECT_EQ(prompts_.Count(), before) << Said();
  items = w->ContentList("Станции - Перегоны");
  ASSERT_GT(items->count(), 0);
  EXPECT_EQ(items->item(0)->text().toStdString().find("Альфа-2"), 0u) << items->item(0)->text().toStdString();
  EXPECT_EQ(w->Branches().CurrentStation() ? w->Branches().CurrentStation()->ObjName() : "", "Бета");
  EXPECT_FALSE(w->ParamEditor()->Rows()[1].NotRead);
}

// Block sections the other user adds or deletes appear or go when the
// branch is clicked again; a section the other user deleted is said so
// when it is chosen from what the window still shows.
TEST_F(SharedServerWindowTest, ClickingTheBranchAgainReadsItsContentAgain) {
  auto w = Started();
  const int shown = Blocks(*w);
  ASSERT_EQ(shown, 2);
  const std::size_t added = StoreBlocks(way_, {"11.500"}).size();  // a group of its own
  const std::size_t said = prompts_.Count();
  MouseClick(w->CatalogueList(), 0);
  EXPECT_EQ(prompts_.Count(), said) << Said();
  EXPECT_EQ(Blocks(*w), shown + static_cast<int>(added));

  // Deleted by the other user while shown: chosen, it is said so.
  auto* haul = dynamic_cast<THaul*>(w->Branches().CurrentBranch()->GetBranchItem(1));
  TRailObject* block = haul->GetWay(0)->GetBlock(0);
  dm_->ExecKeyStatement("delete from BLOCKS where BLOCK_KEY = %D", block->ObjKey());
  w->Branches().SelectObject(block, false);
  ASSERT_GT(prompts_.Count(), said);
  EXPECT_NE(prompts_.Last().text.find("объект удалён из БД другим пользователем!"), std::string::npos) << Said();
  MouseClick(w->CatalogueList(), 0);
  EXPECT_EQ(Blocks(*w), shown + static_cast<int>(added) - 1);
}

// A route the other user deleted: clicked, it is said so and the list
// shows what the database holds.
TEST_F(SharedServerWindowTest, ARouteTheOtherUserDeletedIsSaidSoWhenClicked) {
  auto w = Started();
  w->CatalogueCombo()->setCurrentIndex(1);
  ASSERT_EQ(w->CatalogueList()->count(), 1);
  dm_->ExecKeyStatement(sqlDeleteRoute, route_);
  const std::size_t said = prompts_.Count();
  MouseClick(w->CatalogueList(), 0);
  ASSERT_GT(prompts_.Count(), said);
  EXPECT_NE(prompts_.Last().text.find("объект удалён из БД другим пользователем!"), std::string::npos) << Said();
  EXPECT_EQ(w->Branches().RouteCount(), 0);
}

// After a server restart the switch to "Маршруты" connects again and fills
// the list, with nothing to tell.
TEST_F(SharedServerWindowTest, ACatalogueSwitchAfterAServerRestartFillsTheList) {
  auto w = Started();
  ASSERT_TRUE(server_->Restart());
  const std::size_t said = prompts_.Count();
  w->CatalogueCombo()->setCurrentIndex(1);
  EXPECT_EQ(prompts_.Count(), said) << Said();
  ASSERT_EQ(w->CatalogueList()->count(), 1);
  EXPECT_EQ(w->CatalogueList()->item(0)->text().toStdString().find("Альфа - Бета"), 0u)
      << w->CatalogueList()->item(0)->text().toStdString();
}

// Another database, a file of this computer, is loaded into the one on the
// server: the other user reads the loaded branch line, joined to the stored
// one at the station of the same name.
TEST_F(SharedServerWindowTest, ALocalDatabaseLoadedIntoTheOneOnTheServerIsWhatTheOtherUserReads) {
  const std::string remote = dm_->DataBaseName();
  const fs::path local = OnLocalDatabase([&] {
    AddRoad(3, "Восточная", {2});
    StoreBranch({{"Бета", 5}, {"Омега", 9}}, 1, 3, 2);
  });

  auto w = LoadedFrom(local);
  ASSERT_EQ(prompts_.Last().text, "Загрузка данных завершена успешно.");
  EXPECT_EQ(w->DataModule()->DataBaseName(), remote);
  EXPECT_EQ(w->Branches().BranchCount(), 2);
  EXPECT_EQ(Value("select count(*) from BRANCH_LINES"), 2);
  EXPECT_EQ(Value("select NODAL from STATIONS where NAME = 'Бета'"), 1);
  EXPECT_EQ(Value("select count(*) from STATIONS"), 4);
  EXPECT_EQ(Value("select count(*) from BLOCKS"), static_cast<long long>(blocks_.size()));
}

}  // namespace
}  // namespace orb::apptest

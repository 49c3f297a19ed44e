// The editor's window and another user's connection on one database server
// (the test's private Firebird server on 127.0.0.1): a click on what the
// window shows reads it again, a route the other user deleted leaves the
// list with its name told, and a database loaded into the one on the server
// never leaves two branch lines or two routes of one name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <QListWidget>
#include <filesystem>
#include <string>

#include "database/sqlstrings.h"
#include "editor/app/tests/main_window_fixture.h"
#include "editor/core/param_editor.h"
#include "model/rail_objects.h"
#include "platform/format.h"
#include "testing/firebird.h"

namespace orb::apptest {
namespace {

namespace fs = std::filesystem;

class SeveralUsersWindowTest : public OtherUserWindowTest {
 protected:
  std::string Traction(TEditorMainWindow& w) const { return w.ParamEditor()->Value("Род тяги"); }
};

// The haul shown: the other user changes its traction; a click on the same
// haul shows the stored value. A read that failed on a stopped server leaves
// the values greyed; the server back, a click on the same haul reads them.
TEST_F(SeveralUsersWindowTest, AClickOnTheObjectShownReadsItAgain) {
  auto w = Started();
  QListWidget* items = w->ContentList("Станции - Перегоны");
  MouseClick(items, 1);
  ASSERT_EQ(w->Branches().CurrentObject()->ObjType(), rocHaul);
  const std::string before = Traction(*w);
  const long long stored = Value("select TRACTION from HAULS where HAUL_KEY = " + std::to_string(haul_));
  Exec(SqlFormat("update HAULS set TRACTION = %D where HAUL_KEY = %D", {stored == 1 ? 2 : 1, haul_}));
  const std::size_t said = prompts_.Count();
  MouseClick(w->ContentList("Станции - Перегоны"), 1);
  EXPECT_EQ(prompts_.Count(), said) << Said();
  EXPECT_NE(Traction(*w), before) << "the other user's traction is not shown";

  MouseClick(w->ContentList("Станции - Перегоны"), 0);
  server_->Pause();
  MouseClick(w->ContentList("Станции - Перегоны"), 1);
  server_->Resume();
  ASSERT_GT(prompts_.Count(), said);
  ASSERT_GT(w->ParamEditor()->Count(), 1);
  ASSERT_TRUE(w->ParamEditor()->Rows()[1].NotRead);
  MouseClick(w->ContentList("Станции - Перегоны"), 1);
  ASSERT_GT(w->ParamEditor()->Count(), 1);
  EXPECT_FALSE(w->ParamEditor()->Rows()[1].NotRead) << Said();
}

// Two routes; the other user deletes the one not chosen. Chosen, it is said
// so with its name, it leaves the list and nothing is left to delete.
TEST_F(SeveralUsersWindowTest, ARouteTheOtherUserDeletedIsNamedAndLeavesTheList) {
  dm_->RouteToBase(std::to_string(haul_), "Альфа - Бета");
  const int gone = dm_->RouteToBase(std::to_string(haul_), "Бета - Альфа");
  auto w = Started();
  w->CatalogueCombo()->setCurrentIndex(1);
  ASSERT_EQ(w->CatalogueList()->count(), 2);
  const int row = RowOfText(w->CatalogueList(), "Бета - Альфа");
  ASSERT_GE(row, 0);
  dm_->ExecKeyStatement(sqlDeleteRoute, gone);
  const std::size_t said = prompts_.Count();
  MouseClick(w->CatalogueList(), row);
  ASSERT_GT(prompts_.Count(), said);
  EXPECT_EQ(prompts_.Last().text, "Маршрут \"Бета - Альфа\": объект удалён из БД другим пользователем!") << Said();
  EXPECT_EQ(prompts_.Last().caption, kConflictTitle);
  EXPECT_EQ(w->CatalogueList()->count(), 1);
  EXPECT_EQ(RowOfText(w->CatalogueList(), "Бета - Альфа"), -1);
  EXPECT_EQ(w->Branches().RouteCount(), 1);
  EXPECT_FALSE(w->Action("Удалить")->isEnabled());
}

// A database of this computer holding a branch line and a route of the
// names stored on the server is loaded into it: the loaded ones get names of
// their own, the box lists them, and the other user reads both lines.
TEST_F(SeveralUsersWindowTest, ALoadedLineAndRouteOfAStoredNameGetNamesOfTheirOwn) {
  dm_->RouteToBase(std::to_string(haul_), "Альфа - Бета");
  const std::string line = Trim(Text("select NAME from BRANCH_LINES where BRANCH_KEY = " + std::to_string(branch_)));
  std::string loadedLine;
  const fs::path local = OnLocalDatabase([&] {
    AddRoad(1, "Северная", {7});
    const int other = StoreBranch({{"Альфа", 20}, {"Бета", 22}, {"Гамма", 25}}, 1, 1, 7);
    loadedLine = Trim(Text("select NAME from BRANCH_LINES where BRANCH_KEY = " + std::to_string(other)));
    dm_->RouteToBase(std::to_string(FirstHaul(other)), "Альфа - Бета");
  });
  ASSERT_EQ(loadedLine, line);

  auto w = LoadedFrom(local);
  ASSERT_EQ(prompts_.Last().text, "Загрузка данных завершена успешно.\r\n\r\n"
                                  "В БД уже были ветки или маршруты с этими именами, загруженные названы иначе:\r\n"
                                  "ветка \"" + line + "\" загружена как \"" + line + " (2)\"\r\n"
                                  "маршрут \"Альфа - Бета\" загружен как \"Альфа - Бета (2)\"");
  EXPECT_EQ(Value("select count(*) from BRANCH_LINES"), 2);
  EXPECT_EQ(Value("select count(distinct upper(trim(NAME))) from BRANCH_LINES"), 2);
  EXPECT_EQ(Value("select count(*) from ROUTES where NAME = 'Альфа - Бета (2)'"), 1);
  EXPECT_EQ(Value("select count(*) from ROUTES where NAME = 'Альфа - Бета'"), 1);
  EXPECT_EQ(w->Branches().BranchCount(), 2);
}

// A catalogue switch on a stopped server: "Отмена" closes the box at once
// (the call ends behind it), and the catalogue shown before is back: its name
// in the combo box and the caption, its lines in the list.
TEST_F(SeveralUsersWindowTest, OtmenaOfACatalogueSwitchClosesTheBoxAtOnceAndKeepsTheCatalogueShown) {
  auto w = Started();
  ASSERT_EQ(w->CatalogueList()->count(), 1);
  const QString line = w->CatalogueList()->item(0)->text();
  const QString title = w->windowTitle();
  bool pressed = false, goneAtOnce = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QDialog* box = DatabaseWaitBox(*w);
    if (pressed || !box || !box->isVisible()) return;
    pressed = true;
    for (QPushButton* b : box->findChildren<QPushButton*>())
      if (b->text() == "Отмена") b->click();
    goneAtOnce = !box->isVisible();
  });
  poll.start(20);
  server_->Pause();
  w->CatalogueCombo()->setCurrentIndex(1);
  server_->Resume();
  poll.stop();
  ASSERT_TRUE(pressed) << "no wait box";
  EXPECT_TRUE(goneAtOnce) << "the box stayed until the call ended";
  EXPECT_EQ(w->CatalogueCombo()->currentIndex(), 0);
  EXPECT_EQ(w->windowTitle(), title);
  ASSERT_EQ(w->CatalogueList()->count(), 1);
  EXPECT_EQ(w->CatalogueList()->item(0)->text(), line);
}

}  // namespace
}  // namespace orb::apptest

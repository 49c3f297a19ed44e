// The outside districts' catalogue of orbatlas offscreen: the editor starts
// with a folder of district tables made by the test, lists the districts,
// opens one, saves it as a branch file and stores that file in its database.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QListWidget>
#include <cstdlib>

#include "editor/app/editor_main_window.h"
#include "widgets/branch_scheme.h"
#include "editor/app/tests/window_options.h"
#include "editor/core/tests/dorvik_tables.h"
#include "editor/core/tests/editor_db_fixture.h"
#include "model/rail_objects.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

namespace fs = std::filesystem;

class DorvikWindowTest : public dbtest::ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    // The railway of the districts under the same key.
    AddRoad(10, "Северная", {7});
    StoreBranch({{"Омега", 100}, {"Ипсилон", 102}}, 1, 10, 7);
    dm_.reset();  // the window has the editor's data module
    fs::path tables = Root() / "dorvik";
    fs::create_directories(tables);
    dorviktest::WriteDistrictTables(tables);
    options_ = dbtest::WindowOptions(Root(), Dir("log"), prompts_, dialogs_);
    options_.Switches.DorvikPath = tables.string();
    options_.Switches.DorvikPathValid = true;
  }
  TEditorOptions options_;
  dbtest::AnswerDialogs dialogs_;
};

TEST_F(DorvikWindowTest, DistrictTablesThatCannotBeReadAreLeftOutWithoutABox) {
  // The district folder is gone: the editor starts without the districts,
  // and only its log says why.
  fs::remove_all(options_.Switches.DorvikPath);
  TEditorMainWindow w(options_);
  ASSERT_TRUE(w.Start());
  EXPECT_EQ(prompts_.Count(), 0u) << (prompts_.Count() ? prompts_.Last().text : "");
  EXPECT_EQ(w.CatalogueCombo()->count(), 3);
  EXPECT_EQ(w.Dorvik(), nullptr);
  const std::string log = testing::ReadFileBytes(options_.Paths.LogDir / kEditorLogName);
  EXPECT_NE(log.find("Соединение с БД ДОРВИК"), std::string::npos) << log;
}

TEST_F(DorvikWindowTest, ADistrictIsOpenedSavedAsABranchFileAndStored) {
  TEditorMainWindow w(options_);
  w.resize(1200, 800);
  w.show();
  ASSERT_TRUE(w.Start());
  ASSERT_EQ(w.CatalogueCombo()->count(), 4);
  EXPECT_EQ(w.CatalogueCombo()->itemText(3), "Участки БД ДОРВИК");

  // The districts: the first one split where its axis changes.
  w.CatalogueCombo()->setCurrentIndex(3);
  ASSERT_EQ(w.CatalogueList()->count(), 2);
  EXPECT_EQ(w.CatalogueList()->item(0)->text(), "Альфа - Вега");
  EXPECT_EQ(w.CatalogueList()->item(1)->text(), "Вега - Дельта");
  w.CatalogueList()->setCurrentRow(0);
  ASSERT_NE(w.Branches().CurrentBranch(), nullptr);
  QListWidget* items = w.ContentList("Станции - Перегоны");
  ASSERT_EQ(items->count(), 5);
  EXPECT_EQ(items->item(2)->text(), "Бета");
  EXPECT_TRUE(w.WayGroup()->isVisible());
  items->setCurrentRow(1);
  emit items->itemClicked(items->currentItem());
  EXPECT_EQ(w.ContentList("Пути")->count(), 1);
  EXPECT_EQ(w.ContentList("Участки")->count(), 2);
  EXPECT_FALSE(w.grab().toImage().isNull());
  EXPECT_EQ(prompts_.Count(), 0u) << (prompts_.Count() ? prompts_.Last().text : "");

  // Saved as a branch file, then stored in the database from that file.
  const std::string file = (Root() / "Альфа - Вега.orbbr").string();
  dialogs_.answers.push_back(file);
  w.Action("Сохранить ветку (маршрут, сеанс) как ...")->trigger();
  ASSERT_TRUE(fs::exists(fs::u8path(file)));
  w.CatalogueCombo()->setCurrentIndex(0);
  ASSERT_EQ(w.CatalogueList()->count(), 1);
  dialogs_.answers.push_back(file);
  w.Action("Загрузить ветку из файла")->trigger();
  EXPECT_EQ(prompts_.Count(), 0u) << (prompts_.Count() ? prompts_.Last().text : "");
  EXPECT_EQ(w.CatalogueList()->count(), 2);
  TBranchLine* line = w.Branches().CurrentBranch();
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(line->BranchItemsCount(), 5);
  EXPECT_EQ(line->GetBranchItem(0)->ObjName(), "Альфа");
  auto* haul = dynamic_cast<THaul*>(line->GetBranchItem(1));
  ASSERT_NE(haul, nullptr);
  ASSERT_EQ(haul->WaysCount(), 1);
  EXPECT_EQ(haul->GetWay(0)->BlocksCount(), 2);
  EXPECT_EQ(haul->GetWay(0)->GetBlock(1)->JTCsCount(), 2);
}

// A district's scheme draws its stations and circuits as the same branch
// does once stored in the database.
TEST_F(DorvikWindowTest, ADistrictsSchemeDrawsItsStationsAndCircuits) {
  TEditorMainWindow w(options_);
  w.resize(1200, 800);
  w.show();
  ASSERT_TRUE(w.Start());
  auto drawn = [&] {
    std::vector<std::string> names;
    w.Scheme()->RenderStrip();
    for (const TSchemeShape* s : w.Scheme()->Scene().FindAll(smkStationName)) names.push_back(s->Text);
    return names;
  };
  w.CatalogueCombo()->setCurrentIndex(3);
  w.CatalogueList()->setCurrentRow(0);
  ASSERT_NE(w.Branches().CurrentBranch(), nullptr);
  const std::vector<std::string> district = drawn();
  EXPECT_EQ(district, (std::vector<std::string>{"АЛЬФА", "БЕТА", "ВЕГА"}));  // the scheme's capitals
  EXPECT_FALSE(w.Scheme()->Scene().FindAll(smkCircuitName).empty());
  EXPECT_EQ(prompts_.Count(), 0u) << (prompts_.Count() ? prompts_.Last().text : "");
}

}  // namespace
}  // namespace orb

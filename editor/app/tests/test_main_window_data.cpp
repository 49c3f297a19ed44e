// What the editor's window writes to the database: only the database's own
// lines, new routes and block sections with their names and numbers, joined
// stations with their branches named anew, and circuits and translations kept
// inside their block sections (which the route check then walks).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <filesystem>
#include <fstream>

#include "database/udtmdlorb.h"
#include "editor/app/branch_dialogs.h"
#include "editor/app/editor_dialogs.h"
#include "editor/app/param_panel.h"
#include "editor/app/route_panel.h"
#include "editor/app/tests/main_window_fixture.h"
#include "model/rail_objects.h"
#include "tools/demo/demo_route.h"

namespace orb {
namespace {

namespace fs = std::filesystem;
using namespace apptest;

QStringList Texts(QListWidget* list) {
  QStringList r;
  for (int i = 0; i < list->count(); ++i) r << list->item(i)->text();
  return r;
}

// Every empty row of a form the user can fill: the first item of a pick
// list, else `number`.
void FillEmptyRows(TParamEditor& ed, const std::string& number = "0") {
  for (int i = 0; i < ed.Count(); ++i) {
    const TParamRow& r = ed.Rows()[static_cast<std::size_t>(i)];
    if (!ed.Selectable(i) || !r.Value.empty()) continue;
    const auto items = r.PickItems();
    ed.SetValue(i, items.empty() ? number : items.front());
  }
}

// The route "A - C" of the database, its lines read back by the window.
std::int32_t DatabaseRouteKey(TEditorMainWindow& w) {
  w.CatalogueCombo()->setCurrentIndex(1);  // "Маршруты"
  const int row = RowOfText(w.CatalogueList(), kDemoRouteName);
  if (row < 0) return -1;
  w.CatalogueList()->setCurrentRow(row);
  return w.Branches().CurrentBranch() ? w.Branches().CurrentBranch()->RouteParams().RouteKey : -1;
}

// A route file of the catalogue folder that carries the key of the
// database's route "A - C": a line of the folder is never edited, deleted
// or reversed in the database, whatever keys it holds.
TEST_F(DemoLineTest, ALineOfTheCatalogueFolderIsNeverWrittenToTheDatabase) {
  TEditorMainWindow w(options_);
  ASSERT_NO_FATAL_FAILURE(ShowStarted(w));
  const std::int32_t key = DatabaseRouteKey(w);
  ASSERT_GT(key, 0);
  const fs::path folder = Dir("files");
  {
    TBranchLine file(nullptr);
    FillDemoRoute(file);
    file.SetRouteParams(TRouteParams{key, "Из файла"});
    file.ParamsToParamsList();
    file.SaveToFile((folder / "demo.orbrt").string());
  }
  w.CatalogueCombo()->setCurrentIndex(0);
  ChooseBranchFilesFolder(w, folder.string());
  ASSERT_EQ(w.CatalogueCombo()->currentText(), "Из каталога");
  ASSERT_EQ(w.CatalogueList()->count(), 1);
  // The file's line chosen with the mouse, as the user does.
  const QPoint at = w.CatalogueList()->visualItemRect(w.CatalogueList()->item(0)).center();
  QMouseEvent press(QEvent::MouseButtonPress, at, w.CatalogueList()->viewport()->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.CatalogueList()->viewport(), &press);
  w.CatalogueList()->setCurrentRow(0);
  ASSERT_NE(w.Branches().CurrentBranch(), nullptr);
  ASSERT_EQ(w.Branches().CurrentBranch()->RouteParams().Name, "Из файла");

  for (const char* command : {"Редактировать", "Удалить", "Обратный маршрут", "Добавить"})
    EXPECT_FALSE(w.Action(command)->isEnabled()) << command;
  // Neither the command nor the Delete key reaches the database.
  w.Action("Редактировать")->trigger();
  EXPECT_FALSE(w.ParamEditor()->Editing);
  w.Action("Обратный маршрут")->trigger();
  w.CatalogueList()->setFocus();
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(w.CatalogueList(), &del);
  EXPECT_EQ(prompts_.Count(), 1u) << prompts_.Last().text;  // the folder dialog's only
  ASSERT_EQ(fs::exists(folder / "demo.orbrt"), true);

  // The database's routes as they were: "A - C" alone, by its name.
  w.CatalogueCombo()->setCurrentIndex(1);
  EXPECT_EQ(Texts(w.CatalogueList()), QStringList{kDemoRouteName});
}

// "Маршрут" while the catalogue folder is shown: the catalogue turns to
// "Маршруты" (the combo box says so); the new route is named by the stations
// it runs between, and shown selected under that name.
TEST_F(MainWindowTest, ANewRouteIsNamedByItsEndStations) {
  TEditorMainWindow w(options_);
  ASSERT_NO_FATAL_FAILURE(ShowStarted(w));
  w.Branches().SetFileBranchesDirName(Dir("empty folder"));
  w.CatalogueCombo()->setCurrentIndex(2);  // "Из каталога"
  ASSERT_EQ(w.CatalogueList()->count(), 0);
  w.Action("Маршрут")->trigger();
  ASSERT_TRUE(w.ParamEditor()->RouteCreating);
  EXPECT_EQ(w.CatalogueCombo()->currentText(), "Маршруты");
  QListWidget* offered = RoutePanelOf(w)->Offered();
  for (const char* haul : {"Альфа - Бета", "Бета - Гамма"}) {
    auto found = offered->findItems(haul, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << haul;
    offered->setCurrentItem(found[0]);
    RoutePanelOf(w)->AddButton()->click();
  }
  ParamPanelOf(w)->ApplyButton()->click();
  EXPECT_EQ(prompts_.Count(), 0u) << (prompts_.Count() ? prompts_.Last().text : "");
  EXPECT_EQ(w.CatalogueCombo()->currentText(), "Маршруты");
  ASSERT_NE(w.Branches().CurrentBranch(), nullptr);
  EXPECT_EQ(TrimRight(w.Branches().CurrentBranch()->RouteParams().Name), "Альфа - Гамма");
  ASSERT_NE(w.CatalogueList()->currentItem(), nullptr);
  EXPECT_EQ(w.CatalogueList()->currentItem()->text(), "Альфа - Гамма");
  // The question before deleting it names it too.
  prompts_.QueueAnswer(TPromptResult::Cancel);
  const QPoint at = w.CatalogueList()->visualItemRect(w.CatalogueList()->currentItem()).center();
  QMouseEvent press(QEvent::MouseButtonPress, at, w.CatalogueList()->viewport()->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.CatalogueList()->viewport(), &press);
  w.Action("Удалить")->trigger();
  ASSERT_EQ(prompts_.Count(), 1u);
  EXPECT_EQ(prompts_.Last().text, "Вы действительно хотите удалить маршрут \"Альфа - Гамма\" ?");
}

// The way to be cut into block sections.
using NewBlocksTest = WayTest;

// "Блок-участки" with the senior signal 4: the sections are named and
// numbered by their signals 4 and 2, the last one by the station's entrance
// signal; each can be edited as it stands. "Трансляции" with the senior
// translation 2 stores the translations 2 and 1 the dialog showed.
TEST_F(NewBlocksTest, NewBlockSectionsAndTranslationsHaveTheirNumbers) {
  TEditorMainWindow w(options_);
  ASSERT_NO_FATAL_FAILURE(BeginBlockSections(w));
  TParamEditor& ed = *w.ParamEditor();
  ASSERT_TRUE(ed.SetValue(ed.RowOf("Ординаты сигн. точек, км"), "10,7 11,3"));
  ASSERT_TRUE(ed.SetValue(ed.RowOf("Тональный"), "нет"));
  ASSERT_TRUE(ed.SetValue(ed.RowOf("Заканчивается изостыком"), "да"));
  FillEmptyRows(ed, "50");
  ParamPanelOf(w)->ApplyButton()->click();
  ASSERT_EQ(prompts_.Count(), 0u) << prompts_.Last().text;
  QListWidget* blocks = w.ContentList("Участки");
  EXPECT_EQ(Texts(blocks), (QStringList{"4", "2", "Ч"}));
  ASSERT_NE(w.Branches().CurrentWay(), nullptr);
  std::vector<int> numbers;
  for (int i = 0; i < w.Branches().CurrentWay()->BlocksCount(); ++i)
    numbers.push_back(w.Branches().CurrentWay()->GetBlock(i)->Params().Signal);
  EXPECT_EQ(numbers, (std::vector<int>{4, 2, 0}));

  // A section as it was made is edited without typing anything; its signal
  // stays on its way.
  ClickRow(blocks, 0);
  w.Action("Редактировать")->trigger();
  ASSERT_TRUE(ed.Editing);
  const int signal = ed.RowOf("Ордината сигнала, км");
  ASSERT_GE(signal, 0);
  const std::string made = ed.Rows()[static_cast<std::size_t>(signal)].Value;
  ASSERT_TRUE(ed.SetValue(signal, "12,5"));
  ParamPanelOf(w)->ApplyButton()->click();
  ASSERT_EQ(prompts_.Count(), 1u);
  EXPECT_EQ(prompts_.Last().text,
            "Блок-участок \"4\" (10,100 - 12,500 км) выходит за пределы пути \"1\" (10,100 - 11,900 км)!");
  prompts_.Clear();
  ASSERT_TRUE(ed.SetValue(signal, made));
  ParamPanelOf(w)->ApplyButton()->click();
  EXPECT_EQ(prompts_.Count(), 0u) << prompts_.Last().text;
  EXPECT_FALSE(ed.Editing);

  // Two translations in section 4 (10.1 to 10.7 km), the senior one first.
  ClickRow(w.ContentList("Участки"), 0);
  ASSERT_TRUE(w.Action("Трансляции")->isEnabled());
  w.Action("Трансляции")->trigger();
  ASSERT_TRUE(ed.Editing);
  ASSERT_TRUE(ed.SetValue(ed.RowOf("Номер старшей трансляции"), "2"));
  ASSERT_TRUE(ed.SetValue(ed.RowOf("Ординаты трансляций, км"), "10,3 10,5"));
  FillEmptyRows(ed);
  ParamPanelOf(w)->ApplyButton()->click();
  ASSERT_EQ(prompts_.Count(), 0u) << prompts_.Last().text;
  TBlock* block = w.Branches().CurrentBlock();
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(block->TranslationsCount(), 2);
  EXPECT_EQ(block->GetTranslation(0)->Params().TranslNumber, 2);
  EXPECT_FLOAT_EQ(block->GetTranslation(0)->Params().TranslOrdinate, 10.3f);
  EXPECT_EQ(block->GetTranslation(1)->Params().TranslNumber, 1);
  EXPECT_FLOAT_EQ(block->GetTranslation(1)->Params().TranslOrdinate, 10.5f);
}

// Joining stations through the window: the chosen station "Эпсилон" gives way
// to the current "Гамма", and its branch is named by its stations again;
// two stations of one branch are not joined (the branch would run from a
// station to itself), and nothing changes.
class JoinTest : public MainWindowTest {
 protected:
  void MoreBranches() override { b3_ = StoreBranch({{"Бета", 12}, {"Жета", 30}}, 1, 1, 7); }
  int b3_ = 0;
};

TEST_F(JoinTest, JoinedStationsLeaveEachBranchNamedByItsStations) {
  TEditorMainWindow w(options_);
  ASSERT_NO_FATAL_FAILURE(ShowStarted(w));
  auto join = [&](const char* branch, int row, const char* chosen) {
    const int line = RowOfText(w.CatalogueList(), branch);
    ASSERT_GE(line, 0) << branch;
    w.CatalogueList()->setCurrentRow(line);
    ClickRow(w.ContentList("Станции - Перегоны"), row);
    ASSERT_TRUE(w.Action("Объединить со станцией")->isEnabled());
    bool shown = false;
    WhenShown<TFindDialog>([&](TFindDialog* d) {
      shown = true;
      d->NameEdit()->setText(chosen);
      ASSERT_GT(d->Results()->count(), 0);
      d->Results()->setCurrentRow(0);
      emit d->Results()->itemClicked(d->Results()->item(0));
      for (auto* b : d->findChildren<QPushButton*>())
        if (b->text() == "Выбрать") b->click();
    });
    prompts_.QueueAnswer(TPromptResult::Ok);
    w.Action("Объединить со станцией")->trigger();
    EXPECT_TRUE(shown);
  };
  // "Гамма" (the end of Альфа - Гамма) and "Эпсилон" (the end of Дельта - Эпсилон).
  join("Альфа - Гамма", 4, "Эпс");
  EXPECT_EQ(prompts_.Records().back().caption, "Объединение станций");
  EXPECT_EQ(Texts(w.CatalogueList()), (QStringList{"Альфа - Гамма", "Бета - Жета", "Дельта - Гамма"}));

  // "Жета" and "Бета" both lie on Бета - Жета.
  prompts_.Clear();
  join("Бета - Жета", 2, "Бет");
  ASSERT_GE(prompts_.Count(), 2u);
  EXPECT_EQ(prompts_.Last().caption, "Ошибка при объединении станций");
  EXPECT_NE(prompts_.Last().text.find("Бета - Жета"), std::string::npos) << prompts_.Last().text;
  EXPECT_EQ(Texts(w.CatalogueList()), (QStringList{"Альфа - Гамма", "Бета - Жета", "Дельта - Гамма"}));
  w.CatalogueList()->setCurrentRow(RowOfText(w.CatalogueList(), "Бета - Жета"));
  EXPECT_EQ(Texts(w.ContentList("Станции - Перегоны")), (QStringList{"Бета", "Бета - Жета", "Жета"}));
}

// The demo line's track circuit 2Т ends its block section 2 (0.7 to 1.3 km).
// An end outside the section is refused with both spans named; an end that
// leaves the section's last 50 m without a circuit is taken, and the route
// check lists those metres as the block section's.
TEST_F(DemoLineTest, ACircuitStaysInItsBlockSectionAndTheRouteCheckFindsItsGap) {
  options_.Switches = ParseEditorSwitches({"orbatlas", "debug"});
  TEditorMainWindow w(options_);
  ASSERT_NO_FATAL_FAILURE(ShowStarted(w));
  auto open2T = [&] {
    w.CatalogueCombo()->setCurrentIndex(0);
    w.CatalogueList()->setCurrentRow(RowOfText(w.CatalogueList(), kDemoRouteName));
    ClickRow(w.ContentList("Станции - Перегоны"), 1);
    ClickRow(w.ContentList("Пути"), 0);
    ClickRow(w.ContentList("Участки"), 1);
    ClickRow(w.ContentList("РЦ"), 0);
    ASSERT_EQ(w.Branches().CurrentObject()->ObjName(), "2Т");
  };
  open2T();
  TParamEditor& ed = *w.ParamEditor();
  w.Action("Редактировать")->trigger();
  ASSERT_TRUE(ed.Editing);
  const int end = ed.RowOf("Ордината конца ТРЦ, км");
  ASSERT_GE(end, 0);
  ASSERT_TRUE(ed.SetValue(end, "0,5"));
  ParamPanelOf(w)->ApplyButton()->click();
  ASSERT_EQ(prompts_.Count(), 1u);
  EXPECT_EQ(prompts_.Last().text,
            "ТРЦ \"2Т\" (0,700 - 0,500 км) выходит за пределы блок-участка \"2\" (0,700 - 1,300 км)!");
  EXPECT_TRUE(ed.Editing);  // the rows stay for correction
  ASSERT_TRUE(ed.SetValue(end, "1,25"));
  ParamPanelOf(w)->ApplyButton()->click();
  ASSERT_EQ(prompts_.Count(), 1u) << prompts_.Last().text;
  EXPECT_FALSE(ed.Editing);

  // The route check walks the route A - C: 1.250 to 1.300 km has no circuit.
  w.CatalogueCombo()->setCurrentIndex(1);
  w.CatalogueList()->setCurrentRow(RowOfText(w.CatalogueList(), kDemoRouteName));
  std::vector<std::string> lines;
  WhenShown<TRouteCheckDialog>([&lines](TRouteCheckDialog* d) {
    for (int i = 0; i < 100000 && !d->FinishButton()->isEnabled(); ++i) QApplication::processEvents();
    for (const QString& l : d->Log()->toPlainText().split('\n', Qt::SkipEmptyParts)) lines.push_back(l.toStdString());
    d->FinishButton()->click();
  });
  w.Action("Проверка маршрута")->trigger();
  EXPECT_EQ(prompts_.Last().text, "Некорректный маршрут!");
  std::size_t inBlock = 0;
  for (const std::string& l : lines)
    if (l.find("\"2\"") != std::string::npos) ++inBlock;
  EXPECT_GE(inBlock, 49u);
  EXPECT_LE(inBlock, 51u);
  // The distances and ordinates with the decimal comma.
  const QRegularExpression line("^Расст\\. [0-9]+,[0-9]{3}, орд\\. -?[0-9]+,[0-9]{3} км, ");
  std::vector<std::string> pointed;
  for (const std::string& l : lines)
    if (!line.match(QString::fromStdString(l)).hasMatch()) pointed.push_back(l);
  EXPECT_TRUE(pointed.empty()) << pointed.size() << " lines, the first: " << pointed.front();
}

}  // namespace
}  // namespace orb

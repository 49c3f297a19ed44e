// After "Применить" the object just edited or made stays the current one: in
// the lists, in the tree of the branch and in the parameter panel, also once
// the events that the reload left behind have run (as in the running
// program, whose event loop runs them at once).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "editor/app/param_panel.h"
#include "editor/app/tests/main_window_fixture.h"
#include "model/rail_objects.h"
#include "platform/format.h"
#include "tools/demo/demo_route.h"

namespace orb {
namespace {

using namespace apptest;

// The current object, the item current in its list and the panel's first
// row name the same object.
void ExpectCurrent(TEditorMainWindow& w, TRailObjConst kind, const std::string& name, const char* list,
                   const char* panelType) {
  // The ASSERT_ checks guard the dereferences below them, but a failed one leaves only this
  // helper: the calling test runs on unless it wraps the call in ASSERT_NO_FATAL_FAILURE.
  TRailObject* obj = w.Branches().CurrentObject();
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->ObjType(), kind) << obj->ObjName();
  EXPECT_EQ(obj->ObjName(), name);
  QListWidget* l = w.ContentList(list);
  ASSERT_NE(l->currentItem(), nullptr) << list;
  EXPECT_EQ(l->currentItem()->text().toStdString(), name) << list;
  ASSERT_GT(w.Params()->rowCount(), 0);
  // Row 0, column 1 of the panel holds the kind of object, such as "Перегон" for a haul, not its
  // name.
  EXPECT_EQ(w.Params()->item(0, 1)->text().toStdString(), panelType);
}

class EditStaysCurrentTest : public DemoLineTest {
 protected:
  // Setting the current row does not emit itemClicked, so the signal is emitted by hand to reach
  // the handlers of a real click. The row must exist, since item(row) would otherwise be null.
  void Click(TEditorMainWindow& w, const char* list, int row) {
    QListWidget* l = w.ContentList(list);
    ASSERT_GT(l->count(), row) << list;
    l->setCurrentRow(row);
    emit l->itemClicked(l->item(row));
    QApplication::processEvents();
  }
  // "Редактировать", one value changed in its cell, "Применить", and the
  // events that follow.
  void EditAndApply(TEditorMainWindow& w, const char* caption, const QString& value,
                    const std::vector<std::pair<const char*, QString>>& more = {}) {
    w.Action("Редактировать")->trigger();
    ASSERT_TRUE(w.ParamEditor()->Editing);
    SetCell(w, caption, value);
    // The further values go in after the first and in the order given, all within one edit, so a
    // single "Применить" stores them together.
    for (const auto& [c, v] : more) SetCell(w, c, v);
    ParamPanelOf(w)->ApplyButton()->click();
    QApplication::processEvents();
    // A second pass runs whatever the first one left queued, so a late event that moves the
    // selection shows up before the caller's checks.
    QApplication::processEvents();
    EXPECT_EQ(prompts_.Count(), 0u) << (prompts_.Count() ? prompts_.Last().text : "");
    ASSERT_FALSE(w.ParamEditor()->Editing);
  }
  static void SetCell(TEditorMainWindow& w, const char* caption, const QString& value) {
    QTableWidget* t = w.Params();
    const int row = w.ParamEditor()->RowOf(caption);
    ASSERT_GE(row, 0) << caption;
    t->setCurrentCell(row, 1);
    // indexWidget gives null for a cell without an editor widget, so a parameter that cannot be
    // edited here fails under its caption.
    QWidget* cell = t->indexWidget(t->model()->index(row, 1));
    ASSERT_NE(cell, nullptr) << caption;
    if (auto* box = qobject_cast<QComboBox*>(cell)) {
      // findText gives -1 for a text that is not listed, and setCurrentIndex(-1) would silently
      // clear the choice instead of failing.
      ASSERT_GE(box->findText(value), 0) << value.toStdString();
      box->setCurrentIndex(box->findText(value));
    } else if (auto* edit = qobject_cast<QLineEdit*>(cell)) {
      edit->setText(value);
    } else {
      FAIL() << caption;
    }
  }
};

TEST_F(EditStaysCurrentTest, TheHaulTheCircuitAndTheBlockSectionJustEditedStayCurrent) {
  TEditorMainWindow w(options_);
  ASSERT_NO_FATAL_FAILURE(ShowStarted(w, 1280));
  w.CatalogueList()->setCurrentRow(0);
  ASSERT_EQ(w.CatalogueList()->currentItem()->text().toStdString(), kDemoRouteName);
  QApplication::processEvents();

  Click(w, "Станции - Перегоны", 1);
  ExpectCurrent(w, rocHaul, "A - B", "Станции - Перегоны", "Перегон");
  EditAndApply(w, "Род тяги", "переменная");
  ExpectCurrent(w, rocHaul, "A - B", "Станции - Перегоны", "Перегон");
  EXPECT_EQ(w.ParamEditor()->Value("Род тяги"), "переменная");

  Click(w, "Пути", 0);
  Click(w, "Участки", 1);
  Click(w, "РЦ", 0);
  ExpectCurrent(w, rocJTC, "2Т", "РЦ", "ТРЦ");
  // This edit changes the name itself, so the circuit has to be found again as "2ТА"; a selection
  // restored by the old name "2Т" would miss it.
  EditAndApply(w, "Название", "2ТА");
  ExpectCurrent(w, rocJTC, "2ТА", "РЦ", "ТРЦ");

  Click(w, "Участки", 1);
  // The name is copied before the edit, as the reload may replace the object it came from.
  const std::string block = w.Branches().CurrentObject()->ObjName();
  EditAndApply(w, "Питающая частота, Гц", "75", {{"Ж. д.", "Северная"}, {"ШЧ", "7"}});
  ExpectCurrent(w, rocBlock, block, "Участки", "Блок-участок");
  EXPECT_EQ(w.ParamEditor()->Value("Питающая частота, Гц"), "75");
}

// A way of the haul Альфа - Бета (even, 10.1 to 11.9 km) cut into two tonal
// block sections; the first gets a group of tonal circuits.
class NewCircuitsTest : public WayTest {
 protected:
  void MoreBranches() override {
    WayTest::MoreBranches();
    TBlockParams bp;
    bp.WayKey = way_.HaulWayKey;
    bp.Tonal = 1;
    bp.Signal = 2;
    // One inner ordinate makes two sections: 10.1 to 11.0 km and 11.0 to 11.9 km.
    dm_->BlocksGroupToBase(bp, {"11.000"});
  }
};

TEST_F(NewCircuitsTest, TheBlockSectionOfANewCircuitGroupStaysCurrent) {
  TEditorMainWindow w(options_);
  ASSERT_NO_FATAL_FAILURE(ShowStarted(w, 1280));
  ASSERT_NO_FATAL_FAILURE(ClickTheWay(w));
  QListWidget* blocks = w.ContentList("Участки");
  ASSERT_EQ(blocks->count(), 2);
  blocks->setCurrentRow(1);
  emit blocks->itemClicked(blocks->item(1));
  QApplication::processEvents();
  TBlock* block = w.Branches().CurrentBlock();
  ASSERT_NE(block, nullptr);
  // Only this copy is used after "Применить"; the block section is then fetched again through
  // CurrentBlock(), because the old pointer may not outlive the reload.
  const std::string name = block->ObjName();
  ASSERT_EQ(block->Params().Tonal, 1);
  ASSERT_TRUE(w.Action("ТРЦ")->isEnabled());
  w.Action("ТРЦ")->trigger();
  TParamEditor& ed = *w.ParamEditor();
  ASSERT_TRUE(ed.Editing);
  // Begin may be the larger ordinate, depending on direction, so the two are sorted first. For a
  // section from 11.0 to 11.9 km the circuits end at 11.45 and 11.9, the last one on the section's
  // border.
  const float begin = std::min(block->Params().BeginOrdinate, block->Params().EndOrdinate);
  const float end = std::max(block->Params().BeginOrdinate, block->Params().EndOrdinate);
  const std::string middle = FloatToStrPoint((begin + end) / 2, 3), last = FloatToStrPoint(end, 3);
  // The lists are separated by blanks and hold one entry per circuit, so a count of 2 needs two
  // names, ordinates, carriers and modulation frequencies.
  for (const auto& [caption, value] : std::vector<std::pair<const char*, std::string>>{
           {"Количество ТРЦ", "2"},
           {"Нач. РЦ заканч. генер.", "да"},
           {"Названия", "1Т 2Т"},
           {"Конечные ординаты ТРЦ, км", middle + " " + last},
           {"Несущие частоты ТРЦ, Гц", "420 480"},
           {"Частоты модуляции ТРЦ, Гц", "8 12"}}) {
    const int row = ed.RowOf(caption);
    ASSERT_GE(row, 0) << caption;
    ASSERT_TRUE(ed.SetValue(row, value)) << caption;
  }
  ParamPanelOf(w)->ApplyButton()->click();
  QApplication::processEvents();
  QApplication::processEvents();
  // The message is evaluated only when the check fails, so Last() is never asked for on an empty
  // record.
  ASSERT_EQ(prompts_.Count(), 0u) << prompts_.Last().text;
  ASSERT_FALSE(ed.Editing);
  ExpectCurrent(w, rocBlock, name, "Участки", "Блок-участок");
  ASSERT_NE(w.Branches().CurrentBlock(), nullptr);
  EXPECT_EQ(w.Branches().CurrentBlock()->JTCsCount(), 2);
}

}  // namespace
}  // namespace orb

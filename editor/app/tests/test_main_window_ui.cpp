// How the editor's window answers the mouse and the keys: the list clicked
// last and the keys of a list choose the object and the commands, a double
// click opens a pick list, the signal-point dialog shows its columns whole,
// the file dialogs open in the install root, numbers read with the comma in
// either mode, F1 opens the editor's page in front of whatever asked for it,
// and a command that cannot work without a database says so.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextBrowser>
#include <QWindow>
#include <filesystem>
#include <functional>

#include "editor/app/editor_dialogs.h"
#include "editor/app/group_editor_dialog.h"
#include "editor/app/param_panel.h"
#include "editor/app/tests/main_window_fixture.h"
#include "editor/app/tools_window.h"
#include "model/rail_objects.h"
#include "testing/scripted_prompts.h"
#include "widgets/tests/manual_captions.h"
#include "tools/demo/demo_route.h"
#include "widgets/help_window.h"
#include "widgets/value_list_editor.h"

namespace orb {
namespace {

namespace fs = std::filesystem;
using namespace apptest;

// A mouse button goes down on a line of a list, as the user presses it.
void PressOn(QListWidget* list, int row) {
  const QPoint at = list->visualItemRect(list->item(row)).center();
  QMouseEvent press(QEvent::MouseButtonPress, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &release);
}

void Key(QWidget* w, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QApplication::processEvents();
}

// A route is chosen in the list of routes, then a station of it: the
// commands follow the list the mouse went down in last, also when that is the
// route's line that is current already. In "Станции - Перегоны" the arrow,
// Home and End keys choose the object as a click does.
TEST_F(DemoLineTest, TheListClickedLastAndTheKeysOfAListChoose) {
  TEditorMainWindow w(options_);
  ASSERT_NO_FATAL_FAILURE(ShowStarted(w));
  w.CatalogueCombo()->setCurrentIndex(1);  // "Маршруты": the route is current
  ASSERT_EQ(w.CatalogueList()->count(), 1);
  ASSERT_EQ(w.CatalogueList()->currentRow(), 0);
  QListWidget* items = w.ContentList("Станции - Перегоны");
  PressOn(items, 2);
  emit items->itemClicked(items->item(2));
  EXPECT_FALSE(w.Action("Редактировать")->isEnabled());  // a station of a route is not edited
  PressOn(w.CatalogueList(), 0);  // the route's own line, current already
  EXPECT_TRUE(w.Action("Редактировать")->isEnabled());
  EXPECT_TRUE(w.Action("Удалить")->isEnabled());

  w.CatalogueCombo()->setCurrentIndex(0);
  w.CatalogueList()->setCurrentRow(0);
  ASSERT_GE(items->count(), 5);
  PressOn(items, 0);
  emit items->itemClicked(items->item(0));
  ASSERT_EQ(w.Branches().CurrentObject(), w.Branches().CurrentBranch()->GetBranchItem(0));
  items->setFocus();
  const int last = items->count() - 1;
  const std::pair<int, int> keys[] = {{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_End, last},
                                      {Qt::Key_Up, last - 1}, {Qt::Key_Home, 0}};
  for (const auto& [key, row] : keys) {
    Key(items, key);
    EXPECT_EQ(items->currentRow(), row) << key;
    EXPECT_EQ(w.Branches().CurrentObject(), w.Branches().CurrentBranch()->GetBranchItem(row)) << key;
    EXPECT_EQ(w.Params()->item(0, 1)->text(), row % 2 ? "Перегон" : "Станция") << key;
  }
}

// The double click on "Род тяги" as a hand does it: the first click makes
// the cell current and puts its list box over it, the second click of the
// pair and its release land on that box. The list stays open.
TEST_F(MainWindowTest, ADoubleClickOnAPickListRowLeavesItsListOpen) {
  TEditorMainWindow w(options_);
  ASSERT_NO_FATAL_FAILURE(EditTheFirstHaul(w));
  QTableWidget* t = w.Params();
  const int traction = w.ParamEditor()->RowOf("Род тяги");
  const QPoint at = t->visualItemRect(t->item(traction, 1)).center();
  // Each event goes where the mouse is: the popup that grabs it, else the
  // widget under it.
  auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
    const QPoint global = t->viewport()->mapToGlobal(at);
    QWidget* target = nullptr;
    if (QWidget* popup = QApplication::activePopupWidget()) {
      // The popup grabs the mouse; the widget of the popup under it gets the event.
      QWidget* under = popup->childAt(popup->mapFromGlobal(global));
      target = under ? under : popup;
    } else {
      target = t->viewport()->childAt(at) ? t->viewport()->childAt(at) : t->viewport();
    }
    QMouseEvent e(type, target->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
    QApplication::processEvents();

  };
  DoubleClick(send);
  auto* box = qobject_cast<QComboBox*>(t->indexWidget(t->model()->index(traction, 1)));
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->view()->isVisible());
  box->hidePopup();
  ParamPanelOf(w)->CancelButton()->click();
}

// Every column of the signal-point dialog shows its title whole, and the
// tonal circuits' five columns (with their list boxes) fit without a
// horizontal scroll bar.
TEST_F(MainWindowTest, TheSignalPointDialogShowsItsColumnsWhole) {
  TGroupEditorSetup ordinates = SignalPoints();
  TGroupEditorSetup tonal;
  tonal.Mode = TGroupEditorMode::TonalParams;
  tonal.Caption = "Параметры ТРЦ";
  tonal.FloatItemCount = 3;
  tonal.FixedListText = "ГЕНЕРАТОР ПРИЕМНИК ГЕНЕРАТОР";
  tonal.FixedCaption = "Вид ТРЦ";
  tonal.OrdinsColumnCaption = "Ордината, км";
  tonal.TonalNameColumnCaption = "Название";
  tonal.TonalFreqColumnCaption = "Fнес., Гц";
  tonal.TonalModColumnCaption = "Fм., Гц";
  tonal.TonalFreqList = "420,480,580,720,780";
  tonal.TonalModList = "8,12";
  for (TGroupEditorSetup* setup : {&ordinates, &tonal}) {
    TGroupEditorDialog d(nullptr, *setup, prompts_);
    d.show();
    QApplication::processEvents();
    QTableWidget* grid = d.Grid();
    QHeaderView* header = grid->horizontalHeader();
    for (int c = 0; c < grid->columnCount(); ++c) {
      const QString title = grid->horizontalHeaderItem(c)->text();
      EXPECT_GE(header->sectionSize(c), header->fontMetrics().horizontalAdvance(title) + 8) << title.toStdString();
    }
    EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0) << setup->Caption;
    if (setup == &tonal) {
      // A carrier's list box stands whole in its cell.
      grid->setCurrentCell(0, 3);
      grid->editItem(grid->item(0, 3));
      auto* box = qobject_cast<QComboBox*>(grid->indexWidget(grid->model()->index(0, 3)));
      ASSERT_NE(box, nullptr);
      EXPECT_GE(grid->columnWidth(3), box->sizeHint().width());
    }
    d.reject();
  }
}

// The program runs from a folder of its own (a build tree, say): the branch
// file dialogs open in the install root's "ORBBD", which is made for them,
// and propose the line's name there; the dialog of a new database opens
// where the database in use is (the fixture's, in the install root).
TEST_F(MainWindowTest, BranchFileDialogsOpenInTheInstallRoot) {
  options_.Paths.ProgramDir = Dir("bin");
  TEditorMainWindow w(options_);
  w.show();
  ASSERT_TRUE(w.Start());
  w.CatalogueList()->setCurrentRow(0);
  const fs::path folder = Root() / "ORBBD";
  w.Action("Сохранить ветку (маршрут, сеанс) как ...")->trigger();
  w.Action("Загрузить ветку из файла")->trigger();
  w.Action("Создать БД")->trigger();
  ASSERT_EQ(dialogs_.folders.size(), 3u);
  EXPECT_EQ(fs::path(dialogs_.folders[0]), folder);
  EXPECT_EQ(fs::path(dialogs_.folders[1]), folder);
  EXPECT_EQ(fs::path(dialogs_.folders[2]), Root());
  EXPECT_TRUE(fs::is_directory(folder));
  ASSERT_EQ(dialogs_.names.size(), 2u);
  EXPECT_EQ(fs::path(dialogs_.names[0]).parent_path(), folder);
  EXPECT_EQ(fs::path(dialogs_.names[0]).filename(), "Альфа - Гамма.orbbr");
}

// Decimal values read with the comma while an object is edited too, in the
// rows the user types and in those only shown.
TEST_F(DemoLineTest, DecimalsReadWithTheCommaWhileEditing) {
  TEditorMainWindow w(options_);
  ASSERT_NO_FATAL_FAILURE(ShowStarted(w));
  w.CatalogueList()->setCurrentRow(0);  // the demo line, stored as a branch
  ASSERT_EQ(w.CatalogueList()->currentItem()->text().toStdString(), kDemoRouteName);
  for (const auto& [list, row] : std::vector<std::pair<const char*, int>>{
           {"Станции - Перегоны", 1}, {"Пути", 0}, {"Участки", 1}, {"РЦ", 0}}) {
    QListWidget* l = w.ContentList(list);
    l->setCurrentRow(row);
    emit l->itemClicked(l->item(row));
  }
  ASSERT_EQ(w.Branches().CurrentObject()->ObjName(), "2Т");
  const QRegularExpression pointed("^-?[0-9]+\\.[0-9]+$");
  auto pointedCells = [&] {
    QStringList found;
    for (int r = 0; r < w.Params()->rowCount(); ++r)
      if (pointed.match(w.Params()->item(r, 1)->text()).hasMatch())
        found << w.Params()->item(r, 0)->text() + "=" + w.Params()->item(r, 1)->text();
    return found;
  };
  EXPECT_TRUE(pointedCells().isEmpty()) << pointedCells().join(", ").toStdString();
  EXPECT_EQ(w.Params()->item(w.ParamEditor()->RowOf("Ордината конца ТРЦ, км"), 1)->text(), "1,300");
  w.Action("Редактировать")->trigger();
  ASSERT_TRUE(w.ParamEditor()->Editing);
  EXPECT_TRUE(pointedCells().isEmpty()) << pointedCells().join(", ").toStdString();
  ParamPanelOf(w)->CancelButton()->click();
}

// F1 anywhere in the editor opens its page of the manual; opened from a
// dialog, the help window stands in front of that dialog and is not blocked
// by it.
TEST_F(MainWindowTest, F1OpensTheEditorsPageInFrontOfTheDialogThatAsked) {
  TEditorMainWindow w(options_);
  w.showMaximized();
  ASSERT_TRUE(w.Start());
  THelpWindow& help = THelpWindow::Instance();
  help.close();
  Key(w.CatalogueList(), Qt::Key_F1);
  ASSERT_TRUE(help.isVisible());
  EXPECT_EQ(help.findChild<QTextBrowser*>("helpBrowser")->documentTitle().toStdString(), "Редактор базы данных");
  help.close();

  bool asked = false;
  WhenShown<TToolsDialog>([&](TToolsDialog* d) {
    asked = true;
    Key(EditorPrefPage(*d), Qt::Key_F1);
    EXPECT_TRUE(help.isVisible());
    ASSERT_NE(help.windowHandle(), nullptr);
    EXPECT_EQ(help.windowHandle()->transientParent(), d->windowHandle());
    EXPECT_TRUE(help.isEnabled());
    d->reject();
  });
  w.Action("Настройки")->trigger();
  EXPECT_TRUE(asked);
  help.close();
}

// The commands that need a database are off from the window's first showing
// until one is connected: under the boxes of the start (no database named,
// then the failed connection skipped) and after them.
TEST_F(MainWindowTest, CommandsThatNeedADatabaseAreOffUntilOneIsConnected) {
  const char* needing[] = {"Сохранить БД как...", "Настройки", "Загрузить из БД", "Загрузить ветку из файла",
                           "Список ШЧ", "Поиск станции (перегона) по названию", "Добавить", "Редактировать",
                           "Удалить", "ШЧ"};
  struct Watching : ScriptedPrompts {
    std::function<void(const std::string&)> OnBox;
    TPromptResult Answer(const Record& box) override {
      if (OnBox) OnBox(box.caption);
      return ScriptedPrompts::Answer(box);
    }
  } prompts;
  prompts.QueueAnswer(TPromptResult::Cancel);  // "Создание БД": no new database
  prompts.QueueAnswer(TPromptResult::Ignore);  // "Соединение с БД": "Пропустить"
  dbtest::WriteDbSettings(Root(), "");
  options_.Prompts = &prompts;
  TEditorMainWindow w(options_);
  std::vector<std::string> boxes;
  auto enabled = [&] {
    std::vector<std::string> on;
    for (const char* c : needing)
      if (w.Action(c)->isEnabled()) on.push_back(c);
    return on;
  };
  prompts.OnBox = [&](const std::string& caption) {
    boxes.push_back(caption);
    EXPECT_EQ(enabled(), std::vector<std::string>{}) << caption;
  };
  w.show();
  ASSERT_TRUE(w.Start());
  EXPECT_EQ(boxes, (std::vector<std::string>{"Создание БД", "Соединение с БД"}));
  EXPECT_EQ(enabled(), std::vector<std::string>{});
  EXPECT_FALSE(w.ContentList("Узлы станции")->parentWidget()->isVisible());
}

// Without a database "Добавить" - "Ветку" and "Маршрут" say why nothing is
// added.
TEST_F(MainWindowTest, AddingWithoutADatabaseSaysWhy) {
  fs::remove(db_);
  prompts_.QueueAnswer(TPromptResult::Ignore);
  TEditorMainWindow w(options_);
  w.show();
  ASSERT_TRUE(w.Start());
  ASSERT_EQ(prompts_.Count(), 1u);
  for (const char* command : {"Ветку", "Маршрут"}) {
    ASSERT_TRUE(w.Action(command)->isEnabled()) << command;
    const std::size_t before = prompts_.Count();
    w.Action(command)->trigger();
    ASSERT_EQ(prompts_.Count(), before + 1) << command;
    EXPECT_EQ(prompts_.Last().caption, "Добавление ж.-д. объекта");
    EXPECT_EQ(prompts_.Last().text.rfind("Нет соединения с БД!", 0), 0u) << prompts_.Last().text;
    EXPECT_FALSE(w.ParamEditor()->Editing);
  }
}

// The manual's page of the editor names the window's own captions: its
// menus and commands (in the debug mode, whose commands the page names too)
// and its catalogues (the page's part on the editor's dialogs aside).
TEST_F(MainWindowTest, TheManualNamesTheWindowsOwnCaptions) {
  options_.Switches.DebugMode = true;
  TEditorMainWindow w(options_);
  w.show();
  ASSERT_TRUE(w.Start());
  const std::set<std::string> shown = testing::ShownCaptions(w);
  const std::vector<std::string> quoted = testing::ManualCaptions("orbatlas.html", "", "Окна редактора");
  EXPECT_GE(quoted.size(), 8u);
  for (const std::string& caption : quoted)
    EXPECT_TRUE(shown.count(caption)) << "the manual names \"" << caption << "\", the editor's window has no such caption";
}

}  // namespace
}  // namespace orb

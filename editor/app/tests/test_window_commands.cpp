// The editor's window around its commands: the result of the kilometre load
// in front of the user, the tool bar's "Добавить" as the menu's, the way
// group after a click on another way, the divisions dialog with an empty
// field, the station search from its first key, each dialog's own page of
// the manual on F1, the hint above the parameters wrapped, numbers with the
// comma, track circuits without a name kept out of the lists, and the
// group dialogs reached on the demo database's second line.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <filesystem>
#include <fstream>

#include "database/udtmdlorb.h"
#include "editor/app/branch_dialogs.h"
#include "editor/app/editor_dialogs.h"
#include "editor/app/group_editor_dialog.h"
#include "editor/app/param_panel.h"
#include "editor/app/tests/main_window_fixture.h"
#include "editor/app/tools_window.h"
#include "model/rail_objects.h"
#include "testing/scripted_prompts.h"
#include "tools/demo/demo_route.h"
#include "widgets/help_window.h"
#include "widgets/qt_prompts.h"

namespace orb {
namespace {

namespace fs = std::filesystem;
using namespace apptest;

// The tool bar's button of a drop-down command.
QToolButton* ToolButton(TEditorMainWindow& w, const QString& text) {
  for (QToolButton* b : w.findChildren<QToolBar*>().front()->findChildren<QToolButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

// Prompts that tell whether a wait window was on the screen when a box came.
class WatchingPrompts : public ScriptedPrompts {
 public:
  TPromptResult MessageBox(const std::string& caption, const std::string& text, TPromptIcon icon,
                           TPromptButtons buttons, int defaultButton) override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TWaitDialog*>(w) && w->isVisible()) waitOver.push_back(caption);
    return ScriptedPrompts::MessageBox(caption, text, icon, buttons, defaultButton);
  }
  std::vector<std::string> waitOver;
};

// The kilometre lengths of a file: the wait window is gone before the box
// that tells how many were loaded.
TEST_F(DemoLineTest, TheKilometreLoadsResultIsNotHiddenByTheWaitWindow) {
  WatchingPrompts prompts;
  options_.Prompts = &prompts;
  const fs::path csv = Root() / "km.csv";
  std::ofstream(csv) << "a;b;1;1010\r\na;b;2;990\r\na;b;3;1000\r\na;b;4;1000\r\n";
  dialogs_.openAnswer = csv.string();
  TEditorMainWindow w(options_);
  ASSERT_NO_FATAL_FAILURE(ShowStarted(w, 1280));
  w.CatalogueList()->setCurrentRow(0);
  ASSERT_EQ(w.CatalogueList()->currentItem()->text().toStdString(), kDemoRouteName);
  ASSERT_TRUE(w.Action("Загрузить километры")->isEnabled());
  w.Action("Загрузить километры")->trigger();
  ASSERT_GE(prompts.Count(), 1u);
  EXPECT_EQ(prompts.Records()[0].caption, "Загрузка километров");
  EXPECT_EQ(prompts.Records()[0].text, "Загружено 3 километров");
  EXPECT_TRUE(prompts.waitOver.empty()) << prompts.waitOver.front();
  QApplication::processEvents();
  for (QWidget* top : QApplication::topLevelWidgets()) EXPECT_FALSE(qobject_cast<TWaitDialog*>(top) && top->isVisible());
}

// The tool bar's "Добавить" is enabled exactly when the menu's is: not for a
// file of the catalogue folder, not without a database.
TEST_F(MainWindowTest, TheToolBarsAddFollowsTheMenu) {
  {
    TEditorMainWindow w(options_);
    w.show();
    ASSERT_TRUE(w.Start());
    QToolButton* add = ToolButton(w, "Добавить");
    ASSERT_NE(add, nullptr);
    ClickRow(w.ContentList("Станции - Перегоны"), 0);
    EXPECT_TRUE(w.Action("Добавить")->isEnabled());
    EXPECT_TRUE(add->isEnabled());
    w.CatalogueCombo()->setCurrentIndex(2);  // "Из каталога"
    EXPECT_FALSE(w.Action("Добавить")->isEnabled());
    EXPECT_FALSE(add->isEnabled());
    w.CatalogueCombo()->setCurrentIndex(0);
    w.CatalogueList()->setCurrentRow(0);
    EXPECT_TRUE(add->isEnabled());
  }
  fs::remove(db_);
  prompts_.QueueAnswer(TPromptResult::Ignore);
  TEditorMainWindow w(options_);
  w.show();
  ASSERT_TRUE(w.Start());
  EXPECT_FALSE(w.Action("Добавить")->isEnabled());
  ASSERT_NE(ToolButton(w, "Добавить"), nullptr);
  EXPECT_FALSE(ToolButton(w, "Добавить")->isEnabled());
}

// A second way on the first haul (odd, number 1): "Пути ветки " offers both;
// a click in "Пути" on the way the scheme does not follow leaves no way of
// the group chosen, a click on the group's way follows it.
class TwoWaysTest : public MainWindowTest {
 protected:
  void MoreBranches() override {
    const int haul = FirstHaul(b1_);
    StoreEvenWay(haul, "1", 10.2f, 11.8f);
    StoreOddWay(haul, "2", 1, 10.2f, 11.8f);
    // A branch of one way.
    const int single = StoreBranch({{"Каппа", 30}, {"Лямбда", 34}}, 1, 1, 7);
    StoreEvenWay(FirstHaul(single), "1", 30.2f, 33.8f);
  }
};

TEST_F(TwoWaysTest, TheWayGroupLeavesAWayTheSchemeDoesNotFollow) {
  TEditorMainWindow w(options_);
  ASSERT_NO_FATAL_FAILURE(ShowStarted(w, 1280));
  w.CatalogueList()->setCurrentRow(0);
  QApplication::processEvents();
  const QList<QRadioButton*> ways = w.WayGroup()->findChildren<QRadioButton*>();
  ASSERT_EQ(ways.size(), 2);
  auto checked = [&] {
    QStringList on;
    for (QRadioButton* b : w.WayGroup()->findChildren<QRadioButton*>())
      if (b->isChecked()) on << b->text();
    return on;
  };
  ways.front()->click();  // the scheme follows the group's first way
  QApplication::processEvents();
  ASSERT_EQ(checked().size(), 1);
  const QString followedWay = checked().front();
  const int followed = w.Branches().BranchWayNumber();
  ClickRow(w.ContentList("Станции - Перегоны"), 1);
  QListWidget* list = w.ContentList("Пути");
  ASSERT_EQ(list->count(), 2);
  for (int row = 0; row < 2; ++row) {
    ClickRow(list, row);
    auto* way = dynamic_cast<THaulWay*>(w.Branches().CurrentWay());
    ASSERT_NE(way, nullptr);
    const bool same = way->Params().WayNumber * (2 * way->Params().Even - 1) == followed;
    EXPECT_EQ(checked().size(), same ? 1 : 0) << row;
  }
  // The group's other way: the scheme follows it, and the group shows it.
  for (QRadioButton* b : w.WayGroup()->findChildren<QRadioButton*>())
    if (b->text() != followedWay) {
      b->click();
      break;
    }
  QApplication::processEvents();
  EXPECT_NE(w.Branches().BranchWayNumber(), followed);
  EXPECT_EQ(checked().size(), 1);

  // Each branch with ways clicked with the mouse has a way of the group
  // chosen: one of one way ("Каппа - Лямбда") has its way, whichever way the
  // scheme followed before.
  QListWidget* catalogue = w.CatalogueList();
  for (const char* name : {"Каппа", "Альфа", "Каппа"}) {
    SCOPED_TRACE(name);
    int row = -1;
    for (int r = 0; r < catalogue->count(); ++r)
      if (catalogue->item(r)->text().contains(QString::fromUtf8(name))) row = r;
    ASSERT_NO_FATAL_FAILURE(MouseClick(catalogue, row));
    EXPECT_EQ(checked().size(), 1);
    ASSERT_NE(w.Branches().CurrentBranch(), nullptr);
  }
}

// "Список ШЧ": "Добавить" with the field empty says so in Russian under the
// command's title; a number is added.
TEST_F(MainWindowTest, TheDivisionsDialogAsksForTheNumber) {
  TEditorMainWindow w(options_);
  w.show();
  ASSERT_TRUE(w.Start());
  QAction* road = nullptr;
  for (QAction* a : w.RoadMenu()->actions())
    if (a->text() == "Северная") road = a;
  ASSERT_NE(road, nullptr);
  road->trigger();
  ASSERT_TRUE(w.Action("Список ШЧ")->isEnabled());
  QStringList listed;
  WhenShown<TDivisionsDialog>([&](TDivisionsDialog* d) {
    d->NewDivision()->clear();
    d->Add();
    d->NewDivision()->setText("12");
    d->Add();
    for (int i = 0; i < d->List()->count(); ++i) listed << d->List()->item(i)->text();
    d->reject();
  });
  w.Action("Список ШЧ")->trigger();
  ASSERT_EQ(prompts_.Count(), 1u);
  EXPECT_EQ(prompts_.Last().caption, "Добавление ШЧ");
  EXPECT_EQ(prompts_.Last().text, "Не все поля заполнены!");
  EXPECT_EQ(listed, (QStringList{" 7", "12"}));
}

// The station search takes the first key typed after it opens: the name
// field has the focus.
TEST_F(MainWindowTest, TheStationSearchTakesTheFirstKey) {
  TEditorMainWindow w(options_);
  w.show();
  ASSERT_TRUE(w.Start());
  QString typed, item;
  int found = -1;
  WhenShown<TFindDialog>([&](TFindDialog* d) {
    // The key goes where the user's key goes: the focused widget of the dialog.
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != d) focus = d->focusWidget();
    if (!focus) focus = d;
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, "Б");
    QApplication::sendEvent(focus, &press);
    QApplication::processEvents();
    typed = d->NameEdit()->text();
    found = d->Results()->count();
    if (found > 0) item = d->Results()->item(0)->text();
    d->reject();
  });
  w.Action("Поиск станции (перегона) по названию")->trigger();
  EXPECT_EQ(typed, "Б");
  EXPECT_EQ(found, 1);
  // The station's ordinate in the list has a decimal comma.
  EXPECT_TRUE(item.contains(QRegularExpression("\\d,\\d"))) << item.toStdString();
  EXPECT_FALSE(item.contains(QRegularExpression("\\d\\.\\d"))) << item.toStdString();
}

// F1 in a dialog opens that dialog's own page of the manual.
TEST_F(MainWindowTest, F1InADialogOpensItsOwnPage) {
  TEditorMainWindow w(options_);
  w.show();
  ASSERT_TRUE(w.Start());
  THelpWindow& help = THelpWindow::Instance();
  auto shownAnchor = [&] {
    auto* browser = help.findChild<QTextBrowser*>();
    return browser ? browser->source().fragment().toStdString() : std::string();
  };
  auto pressF1 = [](QWidget* d) {
    QWidget* target = d->focusWidget() ? d->focusWidget() : d;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::processEvents();
  };
  std::string settings, search;
  WhenShown<TToolsDialog>([&](TToolsDialog* d) {
    pressF1(d);
    settings = shownAnchor();
    d->reject();
  });
  w.Action("Настройки")->trigger();
  WhenShown<TFindDialog>([&](TFindDialog* d) {
    pressF1(d);
    search = shownAnchor();
    d->reject();
  });
  w.Action("Поиск станции (перегона) по названию")->trigger();
  help.close();
  EXPECT_EQ(settings, "settings");
  EXPECT_EQ(search, "find");
}

// The hint above the parameters wraps its text in its own width: nothing of
// it scrolls sideways or is cut at the right (a text longer than its room
// scrolls down).
TEST_F(MainWindowTest, TheHintWrapsInThePanel) {
  // The desktop's font, larger than the bare platform's: the hint needs
  // more lines than the panel gives it.
  const QFont font = QApplication::font();
  QFont large = font;
  large.setPixelSize(18);
  QApplication::setFont(large);
  struct Restore {
    QFont font;
    ~Restore() { QApplication::setFont(font); }
  } restore{font};
  for (const QSize size : {QSize(1600, 1000), QSize(1280, 800)}) {
    TEditorMainWindow w(options_);
    w.resize(size);
    w.show();
    ASSERT_TRUE(w.Start());
    w.CatalogueList()->setCurrentRow(0);
    ClickRow(w.ContentList("Станции - Перегоны"), 1);
    w.Action("Путь")->trigger();
    ASSERT_TRUE(w.ParamEditor()->Editing);
    QApplication::processEvents();
    QTextEdit* hint = ParamPanelOf(w)->Hint();
    ASSERT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->horizontalScrollBar()->maximum(), 0) << size.width();
    EXPECT_LE(hint->document()->size().width(), hint->viewport()->width() + 1) << size.width();
    ParamPanelOf(w)->CancelButton()->click();
  }
}

// A box's title stands whole: the box is wide enough for it beside the
// window's buttons.
TEST(MessageBoxTitle, TheTitleIsNotCut) {
  TQtPrompts prompts;
  const QString title = "Ошибка при редактировании объекта ветки";
  int width = 0;
  WhenShown<QMessageBox>([&](QMessageBox* box) {
    width = box->width();
    box->accept();
  });
  prompts.ShowWarning(title.toStdString(), "Нет.");
  QFont bold = QApplication::font("QMdiSubWindowTitleBar");
  bold.setBold(true);
  EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(title) + 150);
}

// Numbers of the station nodes and of the tree, and the latitude of a
// station as it was stored.
TEST_F(MainWindowTest, NumbersShowTheCommaWithoutFloatNoise) {
  dm_ = std::make_unique<TdtmdlORB>(TORBPro::orbproBDEditor);
  dm_->Connect("BDEDITOR");
  Exec("update STATIONS set AXIS_LATITUDE = 55.4 where NAME = 'Бета'");
  dm_.reset();
  std::unique_ptr<TEditorMainWindow> window = StartAtBeta();
  TEditorMainWindow& w = *window;
  const int row = w.ParamEditor()->RowOf("Широта оси");
  ASSERT_GE(row, 0);
  EXPECT_EQ(w.Params()->item(row, 1)->text(), "55,4000000");
  w.SetTreeMode(true);
  QStringList nodes;
  for (QTreeWidgetItemIterator it(w.Tree()); *it; ++it)
    if ((*it)->text(0).startsWith("Узел")) nodes << (*it)->text(0);
  ASSERT_FALSE(nodes.isEmpty());
  for (const QString& n : nodes) EXPECT_TRUE(n.contains(',') && !n.contains('.')) << n.toStdString();
  w.SetTreeMode(false);
}

// Block sections stored as the editor makes them carry a track circuit
// without a name: no blank line in "РЦ" or in the tree.
TEST_F(MainWindowTest, CircuitsWithoutANameAreNotListed) {
  dm_ = std::make_unique<TdtmdlORB>(TORBPro::orbproBDEditor);
  dm_->Connect("BDEDITOR");
  const THaulWayParams way = StoreEvenWay(FirstHaul(b1_), "1", 10.1f, 11.9f);
  StoreBlocks(way.HaulWayKey, {"11.000"});
  dm_.reset();
  TEditorMainWindow w(options_);
  ASSERT_NO_FATAL_FAILURE(ShowStarted(w, 1280));
  w.CatalogueList()->setCurrentRow(0);
  ClickRow(w.ContentList("Станции - Перегоны"), 1);
  ClickRow(w.ContentList("Пути"), 0);
  ClickRow(w.ContentList("Участки"), 0);
  QListWidget* circuits = w.ContentList("РЦ");
  for (int i = 0; i < circuits->count(); ++i) EXPECT_FALSE(circuits->item(i)->text().trimmed().isEmpty()) << i;
  w.SetTreeMode(true);
  for (QTreeWidgetItemIterator it(w.Tree()); *it; ++it) EXPECT_FALSE((*it)->text(0).trimmed().isEmpty());
  w.SetTreeMode(false);
}

// The demo's database: the demo line with its route, and the second line.
class DemoDatabaseTest : public MainWindowTest {
 protected:
  void MoreBranches() override {
    StoreDemoRoute(*dm_);
    StoreDemoWorkLine(*dm_);
  }
};

// On the demo database's second line each group of new objects that is
// typed in "Ординаты сигнальных точек" can be begun: block sections on a way
// without any, translations in a block section with its joints and none,
// tonal circuits in a tonal block section without any. The row's "…" opens
// the dialog.
TEST_F(DemoDatabaseTest, EachGroupDialogIsReachedOnTheSecondLine) {
  struct Case {
    const char* haul;
    int block;  // the way's block section to choose; -1: the way alone
    const char* command;
    std::vector<std::pair<const char*, const char*>> typed;
    const char* listRow;
    const char* dialog;
  } cases[] = {
      {"E - F", -1, "Блок-участки", {{"Номер старшего сигнала", "4"}}, "Ординаты сигн. точек, км",
       "Ординаты сигнальных точек"},
      {"D - E", 0, "Трансляции", {{"Номер старшей трансляции", "2"}}, "Ординаты трансляций, км",
       "Ординаты трансляций"},
      {"D - E", 2, "ТРЦ", {{"Нач. РЦ заканч. генер.", "да"}, {"Количество ТРЦ", "2"}}, "Названия", "Параметры ТРЦ"},
  };
  TEditorMainWindow w(options_);
  ASSERT_NO_FATAL_FAILURE(ShowStarted(w, 1280));
  const int line = RowOfText(w.CatalogueList(), "D - F");
  ASSERT_GE(line, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    w.CatalogueList()->setCurrentRow(line);
    QApplication::processEvents();
    QListWidget* items = w.ContentList("Станции - Перегоны");
    ASSERT_NO_FATAL_FAILURE(ClickRow(items, RowOfText(items, c.haul)));
    ASSERT_NO_FATAL_FAILURE(ClickRow(w.ContentList("Пути"), 0));
    if (c.block >= 0) {
      QListWidget* blocks = w.ContentList("Участки");
      ASSERT_EQ(blocks->count(), 3);
      ASSERT_NO_FATAL_FAILURE(ClickRow(blocks, c.block));
    }
    for (const char* other : {"Блок-участки", "Трансляции", "ТРЦ"})
      EXPECT_EQ(w.Action(other)->isEnabled(), std::string(other) == c.command) << other;
    w.Action(c.command)->trigger();
    TParamEditor& ed = *w.ParamEditor();
    ASSERT_TRUE(ed.Editing);
    for (const auto& [caption, value] : c.typed) ASSERT_TRUE(ed.SetValue(ed.RowOf(caption), value)) << caption;
    const int listRow = ed.RowOf(c.listRow);
    ASSERT_GE(listRow, 0);
    QTableWidget* table = ParamPanelOf(w)->Table();
    table->setCurrentCell(listRow, 1);  // opens the cell's editor
    QWidget* cell = table->indexWidget(table->model()->index(listRow, 1));
    ASSERT_NE(cell, nullptr);
    auto* button = cell->findChild<QToolButton*>();
    ASSERT_NE(button, nullptr);
    QString shown;
    WhenShown<TGroupEditorDialog>([&](TGroupEditorDialog* d) {
      shown = d->windowTitle();
      d->reject();
    });
    button->click();
    EXPECT_EQ(shown.toStdString(), c.dialog);
    EXPECT_EQ(prompts_.Count(), 0u) << (prompts_.Count() ? prompts_.Last().text : "");
    ParamPanelOf(w)->CancelButton()->click();
    QApplication::processEvents();
  }
}

}  // namespace
}  // namespace orb

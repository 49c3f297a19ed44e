// The main window of orbatlas offscreen: it starts on a database made by the
// test, opens a branch, finds and selects a station, switches to the tree,
// renders itself and writes its settings on closing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBrowser>
#include <QWheelEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTableView>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolBar>
#include <QToolTip>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <cstdlib>
#include <fstream>
#include <utility>

#include "database/operation_value.h"
#include "database/tests/db_objects_support.h"
#include "database/tests/trip_session.h"
#include "database/udtmdlorb.h"
#include "editor/app/branch_dialogs.h"
#include "editor/app/editor_dialogs.h"
#include "editor/app/editor_guard.h"
#include "editor/app/editor_main_window.h"
#include "editor/app/tests/main_window_fixture.h"
#include "editor/app/tests/window_options.h"
#include "editor/app/group_editor_dialog.h"
#include "editor/app/param_panel.h"
#include "editor/app/route_panel.h"
#include "editor/app/tools_window.h"
#include "widgets/value_list_editor.h"
#include "tools/demo/demo_route.h"
#include "tools/demo/testing/demo_files.h"
#include "widgets/about_form.h"
#include "widgets/branch_scheme.h"
#include "widgets/event_guard.h"
#include "widgets/help_window.h"
#include "testing/slot_failure.h"
#include "testing/temp_dir.h"
#include "widgets/tests/layout_check.h"
#include "widgets/tests/message_boxes.h"
#include "widgets/tests/typing.h"

namespace orb {
namespace {

// True when the main window's tool bar hides commands behind its extension button.
bool ToolBarOverflows(QWidget& w) {
  for (QToolBar* bar : w.findChildren<QToolBar*>())
    for (QToolButton* b : bar->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
      if (b->isVisible()) return true;
  return false;
}

namespace fs = std::filesystem;
using namespace apptest;

// The railway filter "Ж. д." holds all railways and the two of the database;
// the one at index is bold (it has branches) and, chosen, lists count
// branches; the railway chosen before is chosen again.
void ExpectRoadWithBranches(TEditorMainWindow& w, int index, int count) {
  ASSERT_EQ(w.RoadMenu()->actions().size(), 3);
  QAction* road = w.RoadMenu()->actions()[index];
  EXPECT_TRUE(road->font().bold()) << index;
  int before = -1;
  for (int i = 0; i < 3; ++i)
    if (w.RoadMenu()->actions()[i]->isChecked()) before = i;
  road->trigger();
  EXPECT_EQ(w.CatalogueList()->count(), count) << index;
  if (before >= 0 && before != index) w.RoadMenu()->actions()[before]->trigger();
}

// A third branch through "Бета": a nodal station of two branches.
class NodalStationTest : public MainWindowTest {
 protected:
  void MoreBranches() override { b3_ = StoreBranch({{"Бета", 12}, {"Жета", 30}}, 1, 1, 7); }
  int b3_ = 0;
};

TEST_F(NodalStationTest, TheStationsNodesLeadToItsOtherBranchAndTheTreeSelects) {
  std::unique_ptr<TEditorMainWindow> window = StartAtBeta();
  TEditorMainWindow& w = *window;
  ASSERT_NE(w.Branches().CurrentStation(), nullptr);
  // "Узлы станции": a line per branch through the station, the current one chosen.
  QListWidget* nodes = w.ContentList("Узлы станции");
  ASSERT_TRUE(nodes->isVisibleTo(&w));
  ASSERT_EQ(nodes->count(), 2);
  ASSERT_GE(nodes->currentRow(), 0);
  EXPECT_NE(nodes->currentItem()->text().toStdString().find("Альфа - Гамма"), std::string::npos);
  const int other = 1 - nodes->currentRow();
  EXPECT_NE(nodes->item(other)->text().toStdString().find("Бета - Жета"), std::string::npos);
  // A station that only one branch passes has none.
  ClickFirstBranchRow(w, 0);
  EXPECT_FALSE(nodes->isVisibleTo(&w));
  ClickFirstBranchRow(w, 2);

  // The other line: its branch at the same station.
  nodes->setCurrentRow(other);
  emit nodes->itemClicked(nodes->item(other));
  EXPECT_EQ(prompts_.Count(), 0u) << (prompts_.Count() ? prompts_.Last().text : "");
  ASSERT_NE(w.Branches().CurrentBranch(), nullptr);
  EXPECT_EQ(w.Branches().CurrentBranch()->ObjKey(), b3_);
  ASSERT_NE(w.Branches().CurrentStation(), nullptr);
  EXPECT_EQ(w.Branches().CurrentStation()->ObjName(), "Бета");
  EXPECT_EQ(w.CatalogueList()->currentItem()->text().toStdString(), "Бета - Жета");

  // The tree shows the current object and makes the node chosen in it current.
  w.SetTreeMode(true);
  ASSERT_NE(w.Tree()->currentItem(), nullptr);
  EXPECT_EQ(w.Tree()->currentItem()->text(0).toStdString(), "Бета");
  QTreeWidgetItem* last = nullptr;
  for (QTreeWidgetItemIterator it(w.Tree()); *it; ++it)
    if ((*it)->text(0) == "Жета") last = *it;
  ASSERT_NE(last, nullptr);
  w.Tree()->setCurrentItem(last);
  ASSERT_NE(w.Branches().CurrentStation(), nullptr);
  EXPECT_EQ(w.Branches().CurrentStation()->ObjName(), "Жета");
  EXPECT_EQ(w.Params()->item(w.ParamEditor()->RowOf("Название"), 1)->text().toStdString(), "Жета");
  w.SetTreeMode(false);
  EXPECT_EQ(w.Branches().CurrentStation()->ObjName(), "Жета");
}

TEST_F(DemoLineTest, TheSchemeDrawsTheChosenRouteAtTheScaleOfThePreferences) {
  TEditorMainWindow w(options_);
  ASSERT_NO_FATAL_FAILURE(ShowStarted(w, 1400, 900));
  TBranchSchemeWidget* scheme = w.Scheme();
  ASSERT_NE(scheme, nullptr);
  EXPECT_TRUE(scheme->isVisible());
  EXPECT_DOUBLE_EQ(scheme->RtScale(), w.Settings().BranchPlanZoom());  // 5 m a pixel by default
  EXPECT_EQ(scheme->Drawer()->EditMode(), true);

  w.CatalogueCombo()->setCurrentIndex(1);  // "Маршруты"
  int row = -1;
  for (int i = 0; i < w.CatalogueList()->count(); ++i)
    if (w.CatalogueList()->item(i)->text() == kDemoRouteName) row = i;
  ASSERT_GE(row, 0);
  w.CatalogueList()->setCurrentRow(row);
  ASSERT_NE(w.Branches().CurrentBranch(), nullptr);
  EXPECT_EQ(prompts_.Count(), 0u) << (prompts_.Count() ? prompts_.Last().text : "");

  // The route's stations and block sections stand where the scheme draws them.
  const QImage strip = scheme->RenderStrip();
  std::vector<std::string> drawn;
  for (const TSchemeShape* s : scheme->Scene().FindAll(smkStationName)) drawn.push_back(s->Text);
  for (const TSchemeShape* s : scheme->Scene().FindAll(smkCircuitName)) drawn.push_back(s->Text);
  for (const std::string& name : DemoRouteObjectNames())
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), name), drawn.end()) << name;
  EXPECT_FALSE(strip.isNull());
  int inked = 0;
  for (int y = 0; y < strip.height(); ++y)
    for (int x = 0; x < strip.width(); ++x)
      if (strip.pixel(x, y) != qColorFromBgr(scheme_colors::kBackground).rgb()) ++inked;
  EXPECT_GT(inked, 500);

  // A click on the scheme moves the position there: the object there becomes current.
  const TSchemeShape* b = scheme->Scene().Find(smkStationName);
  for (const TSchemeShape* s : scheme->Scene().FindAll(smkStationName))
    if (s->Text == "B") b = s;
  ASSERT_TRUE(b && b->Text == "B");
  const QPoint at((b->X + b->X2) / 2, 10);
  QMouseEvent press(QEvent::MouseButtonPress, at, scheme->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(scheme, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, scheme->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(scheme, &release);
  ASSERT_NE(w.Branches().CurrentStation(), nullptr);
  EXPECT_EQ(w.Branches().CurrentStation()->ObjName(), "B");

  // The wheel's scale becomes the preference the editor keeps.
  const double before = scheme->RtScale();
  QWheelEvent wheel(QPointF(at), scheme->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 1200), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(scheme, &wheel);
  EXPECT_GT(scheme->RtScale(), before);
  EXPECT_EQ(w.Settings().BranchPlanZoom(), static_cast<int>(scheme->RtScale()));
}

TEST_F(MainWindowTest, AboutShowsTheEditorsNameAndTheDatabaseVersion) {
  TEditorMainWindow w(options_);
  w.show();
  ASSERT_TRUE(w.Start());
  bool seen = false;
  WhenShown<TFrmAbout>([&](TFrmAbout* box) {
    seen = true;
    EXPECT_EQ(box->CaptionLabel()->text().toStdString(), "Редактор БД ОРБ-АЛС, версия " + BuildVersion());
    QStringList texts;
    for (auto* label : box->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains("Поддерживаемая версия базы данных - 65")) << texts.join("|").toStdString();
    EXPECT_TRUE(texts.contains(TAboutTexts::FixedLine));
    // Keys do nothing in the editor's box; "Закрыть" closes it.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(box, &key);
    EXPECT_TRUE(box->isVisible());
    box->CloseButton()->click();
  });
  w.Action("О программе")->trigger();
  EXPECT_TRUE(seen);
  EXPECT_EQ(prompts_.Count(), 0u);
}

// The scale and the track-ordinate notation stored in the settings act on the
// scheme: a Shift+click there tells the ordinate in all three notations.
TEST_F(DemoLineTest, TheStoredScaleAndOrdinateNotationActOnTheScheme) {
  std::ofstream(options_.Paths.SettingsFile) << "[EditorPreferences]\n"
                                                "Pref0=Масштаб схемы ветки, м/пкс=2\n"
                                                "Pref1=Отображение путейской ординаты на схеме=1\n";
  TEditorMainWindow w(options_);
  ASSERT_NO_FATAL_FAILURE(ShowStarted(w, 1400, 900));
  EXPECT_EQ(prompts_.Count(), 0u) << (prompts_.Count() ? prompts_.Last().text : "");
  TBranchSchemeWidget* scheme = w.Scheme();
  EXPECT_DOUBLE_EQ(scheme->RtScale(), 2);
  EXPECT_TRUE(scheme->ShowPOrdin());
  w.CatalogueCombo()->setCurrentIndex(1);
  w.CatalogueList()->setCurrentRow(0);
  ASSERT_NE(w.Branches().CurrentBranch(), nullptr);
  const QPoint at(scheme->XOfDistance(1.2), 30);
  QMouseEvent press(QEvent::MouseButtonPress, at, scheme->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::ShiftModifier);
  QApplication::sendEvent(scheme, &press);
  const QString hint = QToolTip::text();  // the hint at the click
  EXPECT_EQ(hint.count('\n'), 2) << hint.toStdString();
  EXPECT_TRUE(hint.contains(QString::fromUtf8("п"))) << hint.toStdString();
}

// A failure under the catalogue's combo box comes up as a box and the window
// goes on: a route whose content the server cannot give (the loader's own
// box), and a damaged file of the catalogue folder, which nothing below the
// window catches.
TEST_F(DemoLineTest, AFailureUnderTheCatalogueComboBoxIsShownAndTheEditorGoesOn) {
  TEditorMainWindow w(options_);
  w.show();
  ASSERT_TRUE(w.Start());
  ASSERT_EQ(w.CatalogueCombo()->currentIndex(), 0);
  // The server's route content fails from now on.
  auto routeContent = [](const std::string& body) {
    TdtmdlORB admin(TORBPro::orbproTerminal);
    admin.Connect("SYSDBA");
    admin.RunOperation([&] {
      admin.SendFastSQL(SqlCommand::Raw("ALTER PROCEDURE GET_ROUTE_CONTENT (IN_ROUTE_KEY INTEGER) "
                                        "RETURNS (BRANCH_LINE_BLOB BLOB SUB_TYPE BINARY) " + body));
    });
  };
  routeContent("AS DECLARE I INTEGER; BEGIN I = 1 / 0; SUSPEND; END");
  std::size_t before = prompts_.Count();
  w.CatalogueCombo()->setCurrentIndex(1);  // "Маршруты": the first route is loaded
  ASSERT_EQ(prompts_.Count(), before + 1);
  EXPECT_EQ(prompts_.Last().caption, "Ошибка при загрузке маршрута");
  EXPECT_NE(prompts_.Last().text.find("divide"), std::string::npos) << prompts_.Last().text;
  EXPECT_EQ(w.CatalogueList()->count(), 1);

  // A damaged branch file in the catalogue folder.
  const fs::path folder = Root() / "files";
  fs::create_directories(folder);
  std::ofstream(folder / "Испорченная.orbbr") << "not a branch line";
  w.Branches().SetFileBranchesDirName(folder.string());
  before = prompts_.Count();
  w.CatalogueCombo()->setCurrentIndex(2);  // "Из каталога"
  ASSERT_EQ(prompts_.Count(), before + 1);
  EXPECT_EQ(prompts_.Last().caption, "Ошибка");
  EXPECT_TRUE(w.isVisible());

  // Both work again once their source does.
  routeContent("EXTERNAL NAME 'orb_content!get_route_content' ENGINE UDR");
  w.CatalogueCombo()->setCurrentIndex(1);
  ASSERT_NE(w.Branches().CurrentBranch(), nullptr);
  EXPECT_EQ(w.Branches().CurrentBranch()->RouteParams().Name, kDemoRouteName);
  EXPECT_GT(w.Branches().CurrentBranch()->StationsCount(), 0);
  fs::remove(folder / "Испорченная.orbbr");
  {
    TBranchLine file(nullptr);
    FillDemoRoute(file);
    file.SaveToFile((folder / "demo.orbrt").string());
  }
  w.CatalogueCombo()->setCurrentIndex(0);
  w.CatalogueCombo()->setCurrentIndex(2);
  ASSERT_EQ(w.CatalogueList()->count(), 1);
  ASSERT_NE(w.Branches().CurrentBranch(), nullptr);
  EXPECT_GT(w.Branches().CurrentBranch()->StationsCount(), 0);
}

// The start reads its catalogue in a few transactions, not one per read; a
// first branch whose content fails is said, and the reads after it (the
// railways' branch counts) are still made.
TEST_F(MainWindowTest, TheStartReadsItsCatalogueTogetherAndAFailedFirstBranchLeavesTheRestRead) {
  auto asAdmin = [](const std::function<void(TdtmdlORB&)>& f) {
    TdtmdlORB admin(TORBPro::orbproTerminal);
    admin.Connect("SYSDBA");
    f(admin);
  };
  auto lastTransaction = [&] {
    int n = 0;
    asAdmin([&](TdtmdlORB& admin) {
      n = OperationInt(admin, SqlCommand::Raw("select CURRENT_TRANSACTION as N from RDB$DATABASE"), "N");
    });
    return n;
  };
  auto branchContent = [&](const std::string& body) {
    asAdmin([&](TdtmdlORB& admin) {
      admin.RunOperation([&] {
        admin.SendFastSQL(SqlCommand::Raw("ALTER PROCEDURE GET_BRANCH_CONTENT (IN_BRANCH_KEY INTEGER) "
                                          "RETURNS (BRANCH_LINE_BLOB BLOB SUB_TYPE BINARY) " + body));
      });
    });
  };
  const int probe = lastTransaction(), probeCost = lastTransaction() - probe;
  {
    TEditorMainWindow w(options_);
    w.show();
    const int before = lastTransaction();
    ASSERT_TRUE(w.Start());
    const int used = lastTransaction() - before - probeCost;
    // The connection's checks, the railways with the preferences, and the
    // catalogue with its first branch.
    EXPECT_LE(used, 4) << used;
    EXPECT_EQ(w.CatalogueList()->count(), 2);
    ASSERT_NE(w.Branches().CurrentBranch(), nullptr);
    EXPECT_GT(w.Branches().CurrentBranch()->StationsCount(), 0);
    // "Ж. д.": all railways and the two; the first railway's two branches.
    ExpectRoadWithBranches(w, 1, 2);
  }

  branchContent("AS DECLARE I INTEGER; BEGIN I = 1 / 0; SUSPEND; END");
  TEditorMainWindow w(options_);
  w.show();
  const std::size_t before = prompts_.Count();
  ASSERT_TRUE(w.Start());
  ASSERT_EQ(prompts_.Count(), before + 1);
  EXPECT_EQ(prompts_.Last().caption, "Ошибка при загрузке ветки");
  EXPECT_NE(prompts_.Last().text.find("divide"), std::string::npos) << prompts_.Last().text;
  EXPECT_EQ(w.CatalogueList()->count(), 2);
  // No notice of an empty catalogue among the branches.
  for (int i = 0; i < w.CatalogueList()->count(); ++i)
    EXPECT_NE(w.CatalogueList()->item(i)->flags(), Qt::NoItemFlags) << w.CatalogueList()->item(i)->text().toStdString();
  // "Ж. д.": all railways and the first railway with branches, as before the
  // failure.
  ASSERT_EQ(w.RoadMenu()->actions().size(), 3);
  EXPECT_TRUE(w.RoadMenu()->actions()[0]->font().bold());
  EXPECT_TRUE(w.RoadMenu()->actions()[1]->font().bold());
  ASSERT_NE(w.DataModule(), nullptr);
  EXPECT_FALSE(w.DataModule()->InTransaction());

  // The second branch loads, and the first once its content can be read.
  w.CatalogueList()->setCurrentRow(1);
  branchContent("EXTERNAL NAME 'orb_content!get_branch_content' ENGINE UDR");
  w.CatalogueList()->setCurrentRow(0);
  ASSERT_NE(w.Branches().CurrentBranch(), nullptr);
  EXPECT_GT(w.Branches().CurrentBranch()->StationsCount(), 0);
}

TEST_F(MainWindowTest, OpensABranchFindsAStationAndRenders) {
  {
    TEditorMainWindow w(options_);
    ASSERT_FALSE(w.Failed());
    w.resize(1200, 800);
    w.show();
    ASSERT_TRUE(w.Start());
    EXPECT_EQ(prompts_.Count(), 0u) << (prompts_.Count() ? prompts_.Last().text : "");
    EXPECT_NE(w.windowTitle().toStdString().find("Файл БД - "), std::string::npos);
    ASSERT_EQ(w.CatalogueList()->count(), 2);
    EXPECT_EQ(w.CatalogueCombo()->currentText(), "Ж.-д. ветки");

    // The branch list is sorted by name: Альфа - Гамма first.
    w.CatalogueList()->setCurrentRow(0);
    ASSERT_NE(w.Branches().CurrentBranch(), nullptr);
    EXPECT_EQ(w.Branches().CurrentBranch()->ObjKey(), b1_);
    EXPECT_EQ(w.ContentList("Станции - Перегоны")->count(), 5);
    EXPECT_TRUE(w.Commands().NewStation);

    w.CatalogueList()->setCurrentRow(1);
    WhenShown<TFindDialog>([](TFindDialog* d) {
      d->NameEdit()->setText("Гам");
      d->Results()->setCurrentRow(0);
      d->reject();
    });
    w.ShowFindDialog();
    ASSERT_NE(w.Branches().CurrentBranch(), nullptr);
    EXPECT_EQ(w.Branches().CurrentBranch()->ObjKey(), b1_);
    ASSERT_NE(w.Branches().CurrentStation(), nullptr);
    EXPECT_EQ(w.Branches().CurrentStation()->ObjName(), "Гамма");
    bool shown = false;
    for (int r = 0; r < w.Params()->rowCount(); ++r)
      shown = shown || (w.Params()->item(r, 0)->text() == "Название" && w.Params()->item(r, 1)->text() == "Гамма");
    EXPECT_TRUE(shown);
    EXPECT_TRUE(w.Commands().JoinStations);
    EXPECT_FALSE(w.Commands().SplitBranch);  // the last station of its branch

    w.SetTreeMode(true);
    EXPECT_GT(w.Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(w.Branches().CurrentStation()->ObjName(), "Гамма");
    w.TreeLevel(2);
    w.SetTreeMode(false);

    // The window fits both screen sizes with a station chosen: nothing of its
    // lists, parameter panel and tool bar is cut off (the images stay in the
    // test's folder).
    for (const QSize size : {QSize(1600, 1000), QSize(1280, 800)}) {
      const std::string file = "orbatlas_" + std::to_string(size.width()) + "x" + std::to_string(size.height());
      EXPECT_FALSE(testing::RenderAtSize(w, size, file).isNull());
      EXPECT_LE(w.width(), size.width()) << file;
      EXPECT_LE(w.height(), size.height()) << file;
      const QStringList clipped = testing::ClippedTexts(w);
      EXPECT_TRUE(clipped.isEmpty()) << file << ":\n" << clipped.join('\n').toStdString();
    }
    w.resize(1200, 800);

    QImage image = w.grab().toImage();
    EXPECT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(QString::fromStdString((Root() / "orbatlas.png").string())));
    w.close();
  }
  std::string ini = testing::ReadFileBytes(Root() / "orbbd.ini");
  EXPECT_NE(ini.find("[EditorPreferences]"), std::string::npos);
  EXPECT_NE(ini.find("FindFltrName=Гам"), std::string::npos);
}

// A failure that leaves one of the window's slots comes up as a box under the
// editor's title and goes to the editor's log; the window stays.
TEST_F(MainWindowTest, AFailureInASlotIsShownAndLoggedAndTheProgramGoesOn) {
  TEventGuardScope none({});
  GuardEditorEvents(options_.Paths);
  TEditorMainWindow w(options_);
  ASSERT_FALSE(w.Failed());
  w.show();
  ASSERT_TRUE(w.Start());
  const testing::TSlotFailure f = testing::FailInASlot(w, [] { throw Exception("Ошибка чтения БД"); });
  EXPECT_TRUE(f.WentOn);
  EXPECT_TRUE(w.isVisible());
  ASSERT_EQ(f.Boxes.size(), 1u);
  EXPECT_EQ(f.Boxes[0].Title, kEditorTitle);
  EXPECT_EQ(f.Boxes[0].Text, "Ошибка чтения БД");
  const std::string log = testing::ReadFileBytes(EditorLogFile(options_.Paths));
  EXPECT_NE(log.find("Ошибка: Ошибка чтения БД"), std::string::npos) << log;
}

TEST_F(MainWindowTest, DeleteKeyRemovesTheCurrentStation) {
  TEditorMainWindow w(options_);
  w.show();
  ASSERT_TRUE(w.Start());
  QListWidget* items = ClickFirstBranchRow(w, 4);
  ASSERT_EQ(items->count(), 5);
  ASSERT_EQ(w.Branches().CurrentStation()->ObjName(), "Гамма");
  items->setFocus();
  prompts_.QueueAnswer(TPromptResult::Ok);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(items, &press);
  ASSERT_GE(prompts_.Count(), 1u);
  EXPECT_EQ(prompts_.Records()[0].caption, "Удаление из БД");
  EXPECT_EQ(w.ContentList("Станции - Перегоны")->count(), 3);
  EXPECT_EQ(w.Branches().FindStationByName("Гамма"), nullptr);
}

TEST_F(MainWindowTest, EditsAStationThroughTheParameterPanel) {
  std::unique_ptr<TEditorMainWindow> window = StartAtBeta();
  QApplication::processEvents();  // the window active, as the program's is once started
  TEditorMainWindow& w = *window;
  ASSERT_NE(w.Branches().CurrentStation(), nullptr);
  QAction* copyForAdding = ParamPanelOf(w)->CopyForAddAction();
  EXPECT_TRUE(copyForAdding->isEnabled());  // a station can be copied for a new one
  const QColor black = w.WayGroup()->palette().color(QPalette::WindowText);

  w.Action("Редактировать")->trigger();
  ASSERT_TRUE(w.ParamEditor()->Editing);
  EXPECT_TRUE(ParamPanelOf(w)->ApplyPanel()->isVisible());
  EXPECT_FALSE(w.menuBar()->isEnabled());  // the catalogue and the commands wait for Apply or Cancel
  // While editing the captions are grey and the catalogue cannot be switched.
  EXPECT_EQ(w.WayGroup()->palette().color(QPalette::WindowText), QColor(0x80, 0x80, 0x80));
  EXPECT_FALSE(w.CatalogueCombo()->isEnabled());
  EXPECT_FALSE(copyForAdding->isEnabled());
  QTableWidget* t = w.Params();
  EXPECT_FALSE(t->item(0, 1)->flags() & Qt::ItemIsEditable);  // the caption row

  // The name through its line edit; the auto-correction, which is not stored for a station, is shown only.
  int nameRow = w.ParamEditor()->RowOf("Название");
  t->setCurrentCell(nameRow, 1);
  auto* edit = qobject_cast<QLineEdit*>(t->indexWidget(t->model()->index(nameRow, 1)));
  ASSERT_NE(edit, nullptr);
  edit->setText("Бета-Новая");
  int autoRow = w.ParamEditor()->RowOf("Автокоррекция ординаты");
  EXPECT_FALSE(t->item(autoRow, 1)->flags() & Qt::ItemIsEditable);
  std::string autoCorrection = w.ParamEditor()->Value("Автокоррекция ординаты");
  QImage editing = w.grab().toImage();
  EXPECT_FALSE(editing.isNull());

  ParamPanelOf(w)->ApplyButton()->click();
  EXPECT_EQ(prompts_.Count(), 0u) << (prompts_.Count() ? prompts_.Last().text : "");
  EXPECT_FALSE(w.ParamEditor()->Editing);
  EXPECT_EQ(w.WayGroup()->palette().color(QPalette::WindowText), black);
  EXPECT_TRUE(w.CatalogueCombo()->isEnabled());
  EXPECT_TRUE(copyForAdding->isEnabled());
  EXPECT_FALSE(ParamPanelOf(w)->ApplyPanel()->isVisible());
  EXPECT_TRUE(w.menuBar()->isEnabled());
  TStation* st = w.Branches().FindStationByName("Бета-Новая");
  ASSERT_NE(st, nullptr);
  EXPECT_EQ(w.Branches().CurrentObject(), st);
  EXPECT_EQ(t->item(w.ParamEditor()->RowOf("Название"), 1)->text().toStdString(), "Бета-Новая");

  // Cancel throws a typed value away.
  w.Action("Редактировать")->trigger();
  t->setCurrentCell(w.ParamEditor()->RowOf("Название"), 1);
  edit = qobject_cast<QLineEdit*>(t->indexWidget(t->model()->index(w.ParamEditor()->RowOf("Название"), 1)));
  ASSERT_NE(edit, nullptr);
  edit->setText("Не та");
  ParamPanelOf(w)->CancelButton()->click();
  EXPECT_EQ(w.ParamEditor()->Value("Название"), "Бета-Новая");
  EXPECT_EQ(w.ParamEditor()->Value("Автокоррекция ординаты"), autoCorrection);

  w.Action("Редактировать")->trigger();
  ASSERT_TRUE(w.ParamEditor()->Editing);
  // While editing, on both screen sizes: nothing is cut off, the names stay
  // beside their values (the table never scrolls sideways), the tool bar
  // holds all its commands.
  for (const QSize size : {QSize(1600, 1000), QSize(1280, 800)}) {
    const std::string file = "orbatlas_editing_" + std::to_string(size.width()) + "x" + std::to_string(size.height());
    testing::RenderAtSize(w, size, file);
    const QStringList clipped = testing::ClippedTexts(w) + testing::ClippedCells(*t);
    EXPECT_TRUE(clipped.isEmpty()) << file << ":\n" << clipped.join('\n').toStdString();
    EXPECT_EQ(t->horizontalScrollBar()->maximum(), 0) << file;
    EXPECT_FALSE(ToolBarOverflows(w)) << file;
  }
  w.resize(1200, 800);
  ParamPanelOf(w)->CancelButton()->click();
}

// Decimal numbers in the parameter panel: shown with the user's comma, typed
// with it (a second separator dropped), and taken with it however they come
// into the field.
TEST_F(MainWindowTest, NumberFieldsShowAndTakeTheDecimalComma) {
  std::unique_ptr<TEditorMainWindow> window = StartAtBeta();
  TEditorMainWindow& w = *window;
  QTableWidget* t = w.Params();
  const int row = w.ParamEditor()->RowOf("Ордината оси, км");
  ASSERT_GE(row, 0);
  EXPECT_EQ(t->item(row, 1)->text(), "12,000");
  auto valueEdit = [&] {
    t->setCurrentCell(row, 1);
    return qobject_cast<QLineEdit*>(t->indexWidget(t->model()->index(row, 1)));
  };

  w.Action("Редактировать")->trigger();
  ASSERT_TRUE(w.ParamEditor()->Editing);
  EXPECT_EQ(t->item(row, 1)->text(), "12,000");
  QLineEdit* edit = valueEdit();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), "12,000");
  edit->selectAll();
  testing::TypeKeys(edit, "13,5,.");
  EXPECT_EQ(edit->text(), "13,5");
  ParamPanelOf(w)->ApplyButton()->click();
  EXPECT_EQ(prompts_.Count(), 0u) << (prompts_.Count() ? prompts_.Last().text : "");
  ASSERT_NE(w.Branches().FindStationByName("Бета"), nullptr);
  EXPECT_FLOAT_EQ(w.Branches().FindStationByName("Бета")->Params().AxisOrdinate, 13.5f);
  EXPECT_EQ(t->item(row, 1)->text(), "13,500");

  // A comma that comes without the key filter (a pasted text) is taken too.
  w.Action("Редактировать")->trigger();
  edit = valueEdit();
  ASSERT_NE(edit, nullptr);
  edit->setText("12,25");
  ParamPanelOf(w)->ApplyButton()->click();
  EXPECT_EQ(prompts_.Count(), 0u) << (prompts_.Count() ? prompts_.Last().text : "");
  EXPECT_FLOAT_EQ(w.Branches().FindStationByName("Бета")->Params().AxisOrdinate, 12.25f);
}

// "Применить" with a field left empty names the field and puts the cursor
// into it; the typed values stay.
TEST_F(MainWindowTest, AnEmptyFieldIsNamedAndGetsTheCursor) {
  std::unique_ptr<TEditorMainWindow> window = StartAtBeta();
  TEditorMainWindow& w = *window;
  QTableWidget* t = w.Params();
  w.Action("Редактировать")->trigger();
  const int nameRow = w.ParamEditor()->RowOf("Название");
  t->setCurrentCell(nameRow, 1);
  auto* edit = qobject_cast<QLineEdit*>(t->indexWidget(t->model()->index(nameRow, 1)));
  ASSERT_NE(edit, nullptr);
  edit->clear();
  t->setCurrentCell(w.ParamEditor()->RowOf("Ордината оси, км"), 1);
  ParamPanelOf(w)->ApplyButton()->click();
  ASSERT_EQ(prompts_.Count(), 1u);
  EXPECT_EQ(prompts_.Last().caption, "Ошибка при добавлении объекта");
  EXPECT_EQ(prompts_.Last().text, "Не все поля заполнены!\n\"Название\"");
  EXPECT_TRUE(w.ParamEditor()->Editing);
  EXPECT_EQ(t->currentRow(), nameRow);
  EXPECT_EQ(t->currentColumn(), 1);
  EXPECT_NE(t->indexWidget(t->model()->index(nameRow, 1)), nullptr);  // its editor open
  ParamPanelOf(w)->CancelButton()->click();
  EXPECT_EQ(w.Branches().CurrentStation()->ObjName(), "Бета");
}

// A double click on the value of a pick-list row ("Род тяги" of a haul) opens
// its list; nothing of the editing fails on the way.
// A row that takes a choice from its list: a typed text chooses the first
// entry it begins; a text no entry begins is refused with a message and the
// row keeps its value.
TEST_F(MainWindowTest, ATextTypedIntoAPickListRowChoosesOrIsRefused) {
  TEditorMainWindow w(options_);
  ASSERT_NO_FATAL_FAILURE(EditTheFirstHaul(w));
  QTableWidget* t = w.Params();
  const int traction = w.ParamEditor()->RowOf("Род тяги");
  const struct {
    const char* typed;
    bool intoOpenList;
    const char* value;
    bool refused;
  } cases[] = {{"пе", false, "переменная", false},
               {"3", false, "переменная", true},
               {"3", true, "переменная", true},
               {"а", false, "автономная", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.intoOpenList ? " (open list)" : ""));
    t->setCurrentCell(traction, 1);
    auto* box = qobject_cast<QComboBox*>(t->indexWidget(t->model()->index(traction, 1)));
    ASSERT_NE(box, nullptr);
    if (c.intoOpenList) box->showPopup();
    const std::size_t before = prompts_.Count();
    testing::TypeKeys(c.intoOpenList ? static_cast<QWidget*>(box->view()) : box, c.typed);
    EXPECT_FALSE(box->view()->isVisible());
    QApplication::processEvents();
    t->setCurrentCell(w.ParamEditor()->RowOf("Однопутный"), 1);  // the row is left: its value is written
    QApplication::processEvents();
    EXPECT_EQ(w.ParamEditor()->Value("Род тяги"), c.value);
    ASSERT_EQ(prompts_.Count(), before + (c.refused ? 1 : 0));
    if (c.refused) {
      EXPECT_EQ(prompts_.Last().text, "В поле введено недопустимое значение!");
    }
  }
  ParamPanelOf(w)->CancelButton()->click();
}

TEST_F(MainWindowTest, DoubleClickOpensThePickListOfARow) {
  static QStringList warnings;
  warnings.clear();
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
    if (type == QtWarningMsg && m.startsWith("edit:")) warnings << m;
  });
  TEditorMainWindow w(options_);
  ASSERT_NO_FATAL_FAILURE(EditTheFirstHaul(w));
  QTableWidget* t = w.Params();
  const int traction = w.ParamEditor()->RowOf("Род тяги");
  t->setCurrentCell(w.ParamEditor()->RowOf("Однопутный"), 1);
  const QPoint at = t->visualItemRect(t->item(traction, 1)).center();
  auto mouse = [&](QEvent::Type type, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, t->viewport()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(t->viewport(), &e);
  };
  DoubleClick(mouse);
  auto* box = qobject_cast<QComboBox*>(t->indexWidget(t->model()->index(traction, 1)));
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->view()->isVisible());
  EXPECT_GT(box->count(), 1);
  box->hidePopup();
  ParamPanelOf(w)->CancelButton()->click();
  qInstallMessageHandler(previous);
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// The caption the window system shows names the editor once; the captions
// of a block section's parameters stand whole in the panel at both sizes.
TEST_F(MainWindowTest, TheTitleNamesTheEditorOnceAndLongCaptionsStandWhole) {
  NameEditorApplication();
  TEditorMainWindow w(options_);
  w.show();
  ASSERT_TRUE(w.Start());
  // Qt adds an application display name set apart from the name to every
  // window's caption; probe whether the program set one.
  const QString name = QCoreApplication::applicationName();
  QCoreApplication::setApplicationName("probe");
  const QString display = QGuiApplication::applicationDisplayName();
  QCoreApplication::setApplicationName(name);
  QString shown = w.windowTitle();
  if (display != "probe" && !shown.endsWith(display)) shown += " — " + display;
  EXPECT_EQ(shown.count("Редактор БД"), 1) << shown.toStdString();

  // A way of the first haul cut into two block sections.
  w.CatalogueList()->setCurrentRow(0);
  TBranchLine* line = w.Branches().CurrentBranch();
  ASSERT_NE(line, nullptr);
  THaulWayParams way;
  way.HaulKey = line->GetBranchItem(1)->ObjKey();
  way.Name = "1П";
  way.Even = 1;
  way.WayNumber = 1;
  way.OddOrdinate = 10.1f;
  way.EvenOrdinate = 11.9f;
  w.DataModule()->HaulWayToBase(way);
  TBlockParams block;
  block.WayKey = way.HaulWayKey;
  w.DataModule()->BlocksGroupToBase(block, {"11.000"});
  w.CatalogueList()->setCurrentRow(1);
  ClickFirstBranchRow(w, 1);
  for (const char* list : {"Пути", "Участки"}) {
    QListWidget* items = w.ContentList(list);
    ASSERT_GT(items->count(), 0) << list;
    items->setCurrentRow(0);
    emit items->itemClicked(items->item(0));
  }
  ASSERT_EQ(w.Branches().CurrentObject()->ObjType(), rocBlock);
  ASSERT_GE(w.ParamEditor()->RowOf("Заканчивается изостыком"), 0);
  // Shown, edited, and as the rows of all block sections of the way.
  for (const char* mode : {"shown", "edited", "group"}) {
    if (mode == std::string("edited")) w.Action("Редактировать")->trigger();
    if (mode == std::string("group")) {
      ParamPanelOf(w)->CancelButton()->click();
      QListWidget* ways = w.ContentList("Пути");
      emit ways->itemDoubleClicked(ways->item(0));
      w.Action("Редактировать")->trigger();
      ASSERT_TRUE(w.ParamEditor()->EditAllWayBlocks);
    }
    for (const QSize size : {QSize(1600, 1000), QSize(1280, 800)}) {
      const std::string file = std::string("orbatlas_block_") + mode + "_" + std::to_string(size.width());
      testing::RenderAtSize(w, size, file);
      const QStringList clipped = testing::ClippedTexts(w) + testing::ClippedCells(*w.Params());
      EXPECT_TRUE(clipped.isEmpty()) << file << ":\n" << clipped.join('\n').toStdString();
      // Every name with the margin of its column, in the bold of a caption row.
      QTableWidget* t = w.Params();
      QFont bold = t->font();
      bold.setBold(true);
      for (int r = 0; r < t->rowCount(); ++r)
        EXPECT_LE(QFontMetrics(bold).horizontalAdvance(t->item(r, 0)->text()) + 12, t->columnWidth(0))
            << file << ": " << t->item(r, 0)->text().toStdString();
    }
  }
  ParamPanelOf(w)->CancelButton()->click();
}

using testing::TypeKeys;

// Types text into a row's value through the value list's in-place editor and
// commits it with Enter.
void TypeIntoValue(TValueListEditor* page, int row, const QString& text) {
  page->setCurrentCell(row, 1);
  page->editItem(page->item(row, 1));
  auto* edit = page->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  edit->clear();
  TypeKeys(edit, text);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(edit, &enter);
  QApplication::processEvents();  // the view commits the value queued
}

TEST_F(MainWindowTest, SettingsDialogStoresADefaultValue) {
  TEditorMainWindow w(options_);
  w.show();
  ASSERT_TRUE(w.Start());
  WhenShown<TToolsDialog>([](TToolsDialog* d) {
    EXPECT_EQ(d->Tabs()->count(), 3);
    EXPECT_EQ(d->Tabs()->currentWidget(), EditorPrefPage(*d));
    EXPECT_EQ(EditorPrefPage(*d)->rowCount(), 5);
    EXPECT_FALSE(d->grab().toImage().isNull());
    // The row commands: hinted side buttons, and the same four in the grid's popup menu.
    QStringList hints, items;
    for (auto* b : d->findChildren<QPushButton*>())
      if (!b->toolTip().isEmpty()) hints << b->text() + "=" + b->toolTip();
    EXPECT_EQ(hints, (QStringList{"+=Добавить строку", "/\\=Переместить вверх", "\\/=Переместить вниз",
                                  "Х=Удалить строку"}));
    ASSERT_NE(d->RowsMenu(), nullptr);
    EXPECT_EQ(d->RowsMenu()->objectName(), "pmnRows");
    for (QAction* a : d->RowsMenu()->actions()) items << a->text();
    EXPECT_EQ(items, (QStringList{"Добавить строку", "Переместить вверх", "Переместить вниз", "Удалить строку"}));
    d->RowsMenu()->actions()[0]->trigger();  // "Добавить строку"
    TGridEditorQtModel* m = GridModelOf(*d);
    ASSERT_EQ(m->rowCount(), 1);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(), "Объект");
    m->setData(m->index(0, 0), QString("Путь перегона"), Qt::EditRole);
    // The parameters offered are those a new way of a branch is given.
    EXPECT_EQ(m->Choices(m->index(0, 1)),
              (std::vector<std::string>{"Номер пути", "Четный", "Ордината Ч, км", "Широта Ч", "Долгота Ч",
                                        "Ордината Н, км", "Широта Н", "Долгота Н", "Возм. движ. по неправ. пути"}));
    m->setData(m->index(0, 1), QString("Возм. движ. по неправ. пути"), Qt::EditRole);
    EXPECT_EQ(m->Choices(m->index(0, 2)), (std::vector<std::string>{"нет", "да"}));
    m->setData(m->index(0, 2), QString("да"), Qt::EditRole);
    // The editor's own preferences: a typed scale and a choice.
    TypeIntoValue(EditorPrefPage(*d), 0, "7");
    auto* byDate = qobject_cast<QComboBox*>(EditorPrefPage(*d)->cellWidget(2, 1));
    ASSERT_NE(byDate, nullptr);
    byDate->setCurrentText("нет");
    for (auto* b : d->findChildren<QPushButton*>())
      if (b->text() == "Применить") b->click();
  });
  w.Action("Настройки")->trigger();
  EXPECT_EQ(w.Settings().PrefValue(0), "7");
  EXPECT_EQ(w.Settings().PrefValue(2), "0");
  auto rows = DefaultValueRows(w.Settings().DefaultPrmsValues);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Value, "да");

  // The new way form starts with that value.
  ClickFirstBranchRow(w, 1);
  w.Action("Путь")->trigger();
  ASSERT_TRUE(w.ParamEditor()->Editing);
  EXPECT_EQ(w.ParamEditor()->Value("Возм. движ. по неправ. пути"), "да");
  ParamPanelOf(w)->CancelButton()->click();
}

// Decimal numbers in the settings read with the user's comma, typed with it
// (or with a point by habit) and are stored with a point: the database's
// tolerance and a default ordinate.
TEST_F(MainWindowTest, SettingsDialogTakesAndShowsDecimalsWithTheComma) {
  TEditorMainWindow w(options_);
  w.show();
  ASSERT_TRUE(w.Start());
  const QString tolerance = "Допуск совпадения ординат, км";
  auto rowOf = [](TValueListEditor* page, const QString& caption) {
    for (int r = 0; r < page->rowCount(); ++r)
      if (page->item(r, 0) && page->item(r, 0)->text() == caption) return r;
    return -1;
  };
  // Types into the default value of row 0 through the grid's cell editor.
  auto typeDefault = [](TToolsDialog* d, const QString& text) {
    TGridEditorQtModel* m = GridModelOf(*d);
    QModelIndex cell = m->index(0, 2);
    QStyleOptionViewItem option;
    std::unique_ptr<QWidget> editor(d->Grid()->itemDelegate()->createEditor(d->Grid()->viewport(), option, cell));
    auto* edit = qobject_cast<QLineEdit*>(editor.get());
    ASSERT_NE(edit, nullptr);
    TypeKeys(edit, text);
    d->Grid()->itemDelegate()->setModelData(edit, m, cell);
  };
  struct Case {
    const char* typed;
    const char* stored;
  } cases[] = {{"1,5", "1.5"}, {"2.25", "2.25"}};  // the comma, or a point by habit
  for (const Case& c : cases) {
    bool shown = false;
    WhenShown<TToolsDialog>([&](TToolsDialog* d) {
      shown = true;
      TValueListEditor* page = DatabasePrefPage(*d);
      const int row = rowOf(page, tolerance);
      ASSERT_GE(row, 0);
      TypeIntoValue(page, row, c.typed);
      EXPECT_EQ(page->Value(row), UserDecimalText(c.stored)) << c.typed;
      if (GridModelOf(*d)->rowCount() == 0) {
        d->AddRow();
        TGridEditorQtModel* m = GridModelOf(*d);
        m->setData(m->index(0, 0), QString("Путь перегона"), Qt::EditRole);
        m->setData(m->index(0, 1), QString("Ордината Ч, км"), Qt::EditRole);
      }
      typeDefault(d, c.typed);
      EXPECT_EQ(GridModelOf(*d)->index(0, 2).data().toString().toStdString(), UserDecimalText(c.stored));
      for (auto* b : d->findChildren<QPushButton*>())
        if (b->text() == "Применить") b->click();
    });
    w.Action("Настройки")->trigger();
    ASSERT_TRUE(shown);
    EXPECT_EQ(prompts_.Count(), 0u) << (prompts_.Count() ? prompts_.Last().text : "");
    const TStringList& pref = w.DataModule()->BDPref();
    EXPECT_EQ(pref.Values(tolerance.toStdString()), c.stored) << c.typed;
    auto rows = DefaultValueRows(w.Settings().DefaultPrmsValues);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Value, c.stored) << c.typed;
  }
  // Opened again, both show the comma.
  bool shown = false;
  WhenShown<TToolsDialog>([&](TToolsDialog* d) {
    shown = true;
    const int row = rowOf(DatabasePrefPage(*d), tolerance);
    ASSERT_GE(row, 0);
    EXPECT_EQ(DatabasePrefPage(*d)->Value(row), "2,25");
    EXPECT_EQ(GridModelOf(*d)->index(0, 2).data().toString(), "2,25");
    d->reject();
  });
  w.Action("Настройки")->trigger();
  EXPECT_TRUE(shown);
}

// "Выбрать каталог с файлами веток": the path dialog's "..." asks for the
// folder, starting at the current one; the chosen folder becomes the
// catalogue's folder of branch files.
TEST_F(MainWindowTest, TheFolderOfBranchFilesIsChosenThroughTheFolderDialog) {
  TEditorMainWindow w(options_);
  w.show();
  ASSERT_TRUE(w.Start());
  const std::string before = w.Branches().FileBranchesDirName();
  const std::string chosen = Dir("branch files");
  ChooseBranchFilesFolder(w, chosen);
  EXPECT_EQ(w.Branches().FileBranchesDirName(), chosen);
  bool asked = false;
  for (const auto& r : prompts_.Records())
    if (r.isFolder) {
      asked = true;
      EXPECT_EQ(r.caption, "Выбор каталога с файлами *.orbbr, *.orbrt, *.orbsn");
      EXPECT_EQ(r.text, before);
    }
  EXPECT_TRUE(asked);
}

// "Сохранить БД как...": the open database is copied to the file chosen,
// replacing one that is there, and the editor goes on with its own database.
TEST_F(MainWindowTest, SaveDatabaseAsCopiesTheDatabaseFile) {
  TEditorMainWindow w(options_);
  w.show();
  ASSERT_TRUE(w.Start());
  const fs::path copy = fs::path(Dir("copies")) / "copy.fdb";
  testing::WriteFileBytes(copy, "old");
  dialogs_.saveAnswer = copy.string();
  w.Action("Сохранить БД как...")->trigger();
  EXPECT_GT(fs::file_size(copy), 1000u);
  EXPECT_EQ(prompts_.Count(), 0u) << (prompts_.Count() ? prompts_.Last().text : "");
  w.CatalogueList()->setCurrentRow(0);
  EXPECT_NE(w.Branches().CurrentBranch(), nullptr);
}

TEST_F(MainWindowTest, SettingsDialogFiltersTypedValuesByTheirRowsKind) {
  TEditorMainWindow w(options_);
  w.show();
  ASSERT_TRUE(w.Start());
  bool shown = false;
  WhenShown<TToolsDialog>([&shown](TToolsDialog* d) {
    shown = true;
    // The scale row of the editor tab takes digits only, whatever row the database tab has current.
    if (DatabasePrefPage(*d)->rowCount() > 0) DatabasePrefPage(*d)->setCurrentCell(0, 1);
    TValueListEditor* page = EditorPrefPage(*d);
    TypeIntoValue(page, 0, "a1b2");
    EXPECT_EQ(page->Value(0), "12");
    // The choice rows are read-only and offer their captions only.
    EXPECT_FALSE(page->item(1, 1)->flags() & Qt::ItemIsEditable);
    auto* shown = qobject_cast<QComboBox*>(page->cellWidget(1, 1));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->count(), 2);
    shown->setCurrentIndex(1 - shown->currentIndex());
    EXPECT_EQ(page->Value(1), shown->currentText().toStdString());
    // A default value takes what its parameter's kind allows: a way's number digits only.
    d->AddRow();
    TGridEditorQtModel* m = GridModelOf(*d);
    m->setData(m->index(0, 0), QString("Путь перегона"), Qt::EditRole);
    m->setData(m->index(0, 1), QString("Номер пути"), Qt::EditRole);
    QStyleOptionViewItem option;
    std::unique_ptr<QWidget> editor(
        d->Grid()->itemDelegate()->createEditor(d->Grid()->viewport(), option, m->index(0, 2)));
    auto* edit = qobject_cast<QLineEdit*>(editor.get());
    ASSERT_NE(edit, nullptr);
    TypeKeys(edit, "x7,-");
    EXPECT_EQ(edit->text(), "7");
    d->reject();
  });
  w.Action("Настройки")->trigger();
  EXPECT_TRUE(shown);
}

// The default values' grid by its cells' kinds: a double click opens a
// cell's editor, a pick list with its list shown, as the parameter editor
// does; a typed text goes into a cell that can take it (a choice by its
// first letters, a typed value through its key filter) and is refused with a
// message where the cell cannot take it, the cell keeping its value.
TEST_F(MainWindowTest, TheDefaultValuesGridFollowsItsCellKinds) {
  enum Editor { None, Line, List };
  struct Case {
    const char* object;  // the row's object and parameter ("" none)
    const char* parameter;
    int column;
    Editor opened;  // by a double click
    const char* typed;
    const char* after;  // the cell's text after typing
    bool refused;
  } cases[] = {
      {"", "", 0, List, "Бл", "Блок-участок", false},
      {"", "", 0, List, "3", "", true},
      {"Блок-участок", "", 1, List, "3,5", "", true},
      {"Блок-участок", "Питающая частота, Гц", 2, List, "7", "75", false},
      {"Блок-участок", "Питающая частота, Гц", 2, List, "3,5", "", true},
      {"Путь перегона", "Номер пути", 2, Line, "3,5", "35", false},  // the key filter: digits only
      {"Путь перегона", "", 2, None, "3", "", true},                 // no parameter: no value
  };
  TEditorMainWindow w(options_);
  w.show();
  ASSERT_TRUE(w.Start());
  bool shown = false;
  WhenShown<TToolsDialog>([&](TToolsDialog* d) {
    shown = true;
    d->Tabs()->setCurrentIndex(2);
    d->AddRow();
    TGridEditorQtModel* m = GridModelOf(*d);
    QTableView* grid = d->Grid();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.object) + " / " + c.parameter + " / " + c.typed);
      m->setData(m->index(0, 0), QString(c.object), Qt::EditRole);
      m->setData(m->index(0, 1), QString(c.parameter), Qt::EditRole);
      const QModelIndex cell = m->index(0, c.column);
      grid->setFocus();
      grid->setCurrentIndex(cell);
      const QPoint at = grid->visualRect(cell).center();
      DoubleClick([&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &e);
      });
      QApplication::processEvents();
      QWidget* editor = grid->indexWidget(cell);
      auto* list = qobject_cast<QComboBox*>(editor);
      EXPECT_EQ(c.opened == List, list && list->view()->isVisible());
      EXPECT_EQ(c.opened == Line, qobject_cast<QLineEdit*>(editor) != nullptr);
      if (list) list->hidePopup();
      if (editor) grid->closePersistentEditor(cell);
      grid->setCurrentIndex(m->index(0, 0));
      grid->setCurrentIndex(cell);
      QApplication::processEvents();
      ASSERT_EQ(grid->indexWidget(cell), nullptr);

      const std::size_t before = prompts_.Count();
      for (QChar ch : QString(c.typed)) {
        TypeKeys(grid->indexWidget(cell) ? grid->indexWidget(cell) : grid, QString(ch));
        QApplication::processEvents();
        if (prompts_.Count() > before) break;
      }
      // The value typed is written when the cell is left.
      if (grid->indexWidget(cell)) grid->setCurrentIndex(m->index(0, c.column == 0 ? 1 : 0));
      QApplication::processEvents();
      EXPECT_EQ(prompts_.Count(), before + (c.refused ? 1 : 0));
      if (prompts_.Count() > before) {
        EXPECT_EQ(prompts_.Last().caption, "Значения параметров по умолчанию");
        EXPECT_EQ(prompts_.Last().text, "В поле введено недопустимое значение!");
      }
      EXPECT_EQ(m->index(0, c.column).data().toString().toStdString(), c.after);
    }
    d->reject();
  });
  w.Action("Настройки")->trigger();
  EXPECT_TRUE(shown);
}

TEST_F(MainWindowTest, SignalPointDialogKeepsItsRowsUntilAllAreFilled) {
  TGroupEditorSetup setup = SignalPoints();
  TGroupEditorDialog d(nullptr, setup, prompts_);
  d.show();
  EXPECT_EQ(d.Grid()->rowCount(), 2);
  EXPECT_FALSE(d.AutoFillButton()->isVisible());  // ordinates only
  d.Model().SetCell(0, 1, "11.5");
  d.accept();
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(prompts_.Last().text, "Не все ординаты введены!");
  d.Model().SetCell(1, 1, "11.0");
  d.accept();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(setup.FloatListText, "11.5 11.0");
}

// Decimal ordinates in the signal-point dialog of new block sections: typed
// with the comma (or a point by habit), kept with points, shown again with
// the comma, the bounds too.
TEST_F(WayTest, SignalPointDialogTakesAndShowsDecimalsWithTheComma) {
  TEditorMainWindow w(options_);
  ASSERT_NO_FATAL_FAILURE(BeginBlockSections(w));
  TParamEditor& ed = *w.ParamEditor();
  const int listRow = ed.RowOf("Ординаты сигн. точек, км");
  // The row's "…" button opens the dialog.
  auto openDialog = [&] {
    QTableWidget* table = ParamPanelOf(w)->Table();
    table->setCurrentCell(listRow, 1);
    table->editItem(table->item(listRow, 1));
    auto* button = table->viewport()->findChild<QToolButton*>();
    ASSERT_NE(button, nullptr);
    button->click();
  };
  bool shown = false;
  WhenShown<TGroupEditorDialog>([&](TGroupEditorDialog* d) {
    shown = true;
    EXPECT_NE(d->findChild<QLabel*>("stctxtOrdinBounds")->text().toStdString().find("от 10,100 до 11,900 км"),
              std::string::npos);
    const std::pair<const char*, const char*> typed[] = {{"10,5", "10,5"}, {"11.5", "11,5"}};  // a point by habit
    for (int row : {0, 1}) {
      QModelIndex cell = d->Grid()->model()->index(row, 1);
      QStyleOptionViewItem option;
      std::unique_ptr<QWidget> editor(d->Grid()->itemDelegate()->createEditor(d->Grid()->viewport(), option, cell));
      auto* edit = qobject_cast<QLineEdit*>(editor.get());
      ASSERT_NE(edit, nullptr);
      TypeKeys(edit, typed[row].first);
      EXPECT_EQ(edit->text().toStdString(), typed[row].second);
      d->Grid()->itemDelegate()->setModelData(edit, d->Grid()->model(), cell);
    }
    for (auto* b : d->findChildren<QPushButton*>())
      if (b->text() == "Применить") b->click();
  });
  openDialog();
  ASSERT_TRUE(shown);
  EXPECT_EQ(ed.Value("Ординаты сигн. точек, км"), "10.5 11.5");
  EXPECT_EQ(ParamPanelOf(w)->Table()->item(listRow, 1)->text(), "10,5 11,5");
  shown = false;
  WhenShown<TGroupEditorDialog>([&](TGroupEditorDialog* d) {
    shown = true;
    EXPECT_EQ(d->Grid()->item(0, 1)->text(), "10,5");
    EXPECT_EQ(d->Grid()->item(1, 1)->text(), "11,5");
    d->reject();
  });
  openDialog();
  EXPECT_TRUE(shown);
  ParamPanelOf(w)->CancelButton()->click();
}

TEST_F(MainWindowTest, BuildsARouteInTheRoutePanel) {
  TEditorMainWindow w(options_);
  w.show();
  ASSERT_TRUE(w.Start());
  w.Action("Маршрут")->trigger();
  ASSERT_TRUE(w.ParamEditor()->RouteCreating);
  EXPECT_TRUE(RoutePanelOf(w)->isVisible());
  EXPECT_FALSE(w.Params()->isVisible());
  QListWidget* offered = RoutePanelOf(w)->Offered();
  auto pick = [&](const char* text) {
    auto found = offered->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text;
    offered->setCurrentItem(found[0]);
    RoutePanelOf(w)->AddButton()->click();
  };
  // The railway filter narrows the offer while no haul is chosen.
  auto road = [&](const char* name) {
    QAction* chosen = nullptr;  // the menu is filled again when an item is chosen
    for (QAction* a : w.RoadMenu()->actions())
      if (a->text() == name) chosen = a;
    ASSERT_NE(chosen, nullptr) << name;
    chosen->trigger();
  };
  const int all = offered->count();
  ASSERT_GT(all, 0);
  EXPECT_TRUE(w.RoadMenu()->menuAction()->isEnabled());
  EXPECT_TRUE(w.menuBar()->isEnabled());
  for (QAction* a : w.menuBar()->actions()) {
    if (a->text() != "Фильтрация") {
      EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    }
  }
  road("Южная");
  EXPECT_EQ(offered->count(), 0);
  EXPECT_FALSE(RoutePanelOf(w)->AddButton()->isEnabled());
  road("Все");
  EXPECT_EQ(offered->count(), all);
  pick("Альфа - Бета");
  road("Южная");  // a haul is chosen: the offer goes on from it
  EXPECT_GT(offered->count(), 0);
  road("Все");
  pick("Бета - Гамма");
  EXPECT_EQ(RoutePanelOf(w)->Chosen()->count(), 2);
  EXPECT_FALSE(RoutePanelOf(w)->Filter()->isVisible());
  EXPECT_FALSE(w.grab().toImage().isNull());
  // The route's hint shows whole, without a scroll bar of its own.
  for (const QSize size : {QSize(1600, 1000), QSize(1280, 800)}) {
    testing::RenderAtSize(w, size, "orbatlas_route_" + std::to_string(size.width()));
    QTextEdit* hint = ParamPanelOf(w)->Hint();
    ASSERT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->verticalScrollBar()->maximum(), 0) << size.width();
    EXPECT_TRUE(testing::ClippedTexts(w).isEmpty()) << testing::ClippedTexts(w).join('\n').toStdString();
  }
  ParamPanelOf(w)->ApplyButton()->click();
  EXPECT_EQ(prompts_.Count(), 0u) << (prompts_.Count() ? prompts_.Last().text : "");
  EXPECT_FALSE(w.ParamEditor()->Editing);
  EXPECT_TRUE(w.Action("Настройки")->isEnabled());  // the menu as it was
  EXPECT_FALSE(RoutePanelOf(w)->isVisible());
  EXPECT_TRUE(w.Params()->isVisible());
  ASSERT_NE(w.Branches().CurrentBranch(), nullptr);
  EXPECT_EQ(w.Branches().CurrentBranch()->BranchType(), brtpRoute);
}

TEST_F(MainWindowTest, SplitsABranchAndShiftsItsOrdinatesFromTheMenu) {
  TEditorMainWindow w(options_);
  w.show();
  ASSERT_TRUE(w.Start());
  ClickFirstBranchRow(w, 2);
  ASSERT_EQ(w.Branches().CurrentStation()->ObjName(), "Бета");
  ASSERT_TRUE(w.Action("Разбить ветку")->isEnabled());
  prompts_.QueueAnswer(TPromptResult::Ok);
  w.Action("Разбить ветку")->trigger();
  EXPECT_EQ(prompts_.Last().caption, "Разбиение ветки");
  EXPECT_EQ(w.CatalogueList()->count(), 3);
  ASSERT_NE(w.Branches().CurrentStation(), nullptr);
  EXPECT_EQ(w.Branches().CurrentStation()->ObjName(), "Бета");

  // The first part moved up by 1.5 km: the copy of the database, the script, connected again.
  WhenShown<TBranchOffsetDialog>([](TBranchOffsetDialog* d) {
    EXPECT_FALSE(d->grab().toImage().isNull());
    d->IncreaseButton()->setChecked(true);
    // The bounds read with the comma: 10 and 12 km, so 10 km down and 9988 km up at most.
    QStringList boxes;
    for (auto* box : d->findChildren<QLineEdit*>())
      if (box->isReadOnly()) boxes << box->text();
    EXPECT_EQ(boxes, (QStringList{"10,000", "12,000", "10,000", "9988,000"}));
    for (QChar c : QString("1,5x")) {  // the comma stays, the letter is dropped
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(d->OffsetEdit(), &press);
    }
    EXPECT_EQ(d->OffsetEdit()->text(), "1,5");
    d->Apply();
  });
  w.Action("Сдвиг ординат ветки")->trigger();
  EXPECT_EQ(prompts_.Last().text, "Сдвиг ординат ветки завершен.");
  ASSERT_TRUE(w.DataModule()->Connected());
  ASSERT_NE(w.Branches().CurrentBranch(), nullptr);
  TBranchLine* line = w.Branches().CurrentBranch();
  EXPECT_EQ(line->ObjName(), "Альфа - Бета");
  EXPECT_FLOAT_EQ(static_cast<TStation*>(line->GetBranchItem(0))->Params().AxisOrdinate, 11.5f);
}

// The debug panel's "Использовать текущую БД" shows the data module's choice
// when the editor starts and hands its own to it: ticked, a script runs on
// the open database; unticked, a script must name its database.
TEST_F(MainWindowTest, TheScriptBoxUsesTheOpenDatabaseWhileItsBoxIsTicked) {
  options_.Switches = ParseEditorSwitches({"orbatlas", "debug"});
  TEditorMainWindow w(options_);
  w.show();
  TdtmdlORB& dm = *w.DataModule();
  dm.SetUseCurrentBD(false);
  ASSERT_TRUE(w.Start());
  QCheckBox* useCurrent = nullptr;
  for (auto* box : w.findChildren<QCheckBox*>())
    if (box->text() == "Использовать текущую БД") useCurrent = box;
  ASSERT_NE(useCurrent, nullptr);
  ASSERT_TRUE(useCurrent->isVisible());
  EXPECT_FALSE(useCurrent->isChecked());
  QPlainTextEdit* script = nullptr;
  for (auto* memo : w.findChildren<QPlainTextEdit*>())
    if (!memo->isReadOnly()) script = memo;
  ASSERT_NE(script, nullptr);
  auto run = [&](const char* lanes) {
    script->setPlainText(QString("update PREFERENCES set PREF_VALUE = '%1' where PREF_KEY = 1;").arg(lanes));
    for (auto* b : w.findChildren<QPushButton*>())
      if (b->text() == "Выполнить скрипт") b->click();
    return dm.BDPref().Values("Число путей нового перегона");
  };
  const struct {
    bool ticked;
    const char* lanes;
    const char* after;  // the preference after the script
  } cases[] = {{true, "3", "3"}, {false, "4", "3"}, {true, "5", "5"}};
  for (const auto& c : cases) {
    prompts_.Clear();
    useCurrent->setChecked(c.ticked);
    EXPECT_EQ(dm.UseCurrentBD(), c.ticked);
    EXPECT_EQ(run(c.lanes), c.after) << c.ticked;
    if (c.ticked) {
      EXPECT_EQ(prompts_.Count(), 0u) << (prompts_.Count() ? prompts_.Last().text : "");
    } else {
      ASSERT_EQ(prompts_.Count(), 1u);
      EXPECT_EQ(prompts_.Last().caption, "Ошибка при выполнении скрипта");
      EXPECT_NE(prompts_.Last().text.find("CONNECT"), std::string::npos) << prompts_.Last().text;
    }
  }
}

TEST_F(MainWindowTest, ChecksARouteMetreByMetre) {
  // Hidden without the debug switch, in "Редактирование" with it.
  auto editMenuCommand = [](TEditorMainWindow& w) -> QAction* {
    for (QAction* menu : w.menuBar()->actions())
      if (menu->text() == "Редактирование" && menu->menu())
        for (QAction* a : menu->menu()->actions())
          if (a->text() == "Проверка маршрута") return a;
    return nullptr;
  };
  {
    TEditorMainWindow plain(options_);
    ASSERT_TRUE(plain.Start());
    ASSERT_NE(editMenuCommand(plain), nullptr);
    EXPECT_FALSE(editMenuCommand(plain)->isVisible());
  }
  options_.Switches = ParseEditorSwitches({"orbatlas", "debug"});
  TEditorMainWindow w(options_);
  w.show();
  ASSERT_TRUE(w.Start());
  // Альфа - Бета - Гамма with a way cut into block sections on each haul, and the route over it.
  w.CatalogueList()->setCurrentRow(0);
  EXPECT_FALSE(editMenuCommand(w)->isEnabled());  // a branch, not a route
  TBranchLine* line = w.Branches().CurrentBranch();
  TdtmdlORB& dm = *w.DataModule();
  std::string hauls;
  for (int i = 1; i < line->BranchItemsCount(); i += 2) {
    float from = static_cast<TStation*>(line->GetBranchItem(i - 1))->Params().AxisOrdinate + 0.1f;
    float to = static_cast<TStation*>(line->GetBranchItem(i + 1))->Params().AxisOrdinate - 0.1f;
    THaulWayParams way;
    way.HaulKey = line->GetBranchItem(i)->ObjKey();
    way.Name = "1П";
    way.Even = 1;
    way.WayNumber = 1;
    way.OddOrdinate = from;
    way.EvenOrdinate = to;
    dm.HaulWayToBase(way);
    TBlockParams block;
    block.WayKey = way.HaulWayKey;
    dm.BlocksGroupToBase(block, {FloatToStrPoint((from + to) / 2, 3)});
    hauls += (hauls.empty() ? "" : " ") + std::to_string(way.HaulKey);
  }
  dm.RouteToBase(hauls, "");
  w.CatalogueCombo()->setCurrentIndex(1);
  w.CatalogueList()->setCurrentRow(0);
  ASSERT_NE(w.Branches().CurrentBranch(), nullptr);
  ASSERT_EQ(w.Branches().CurrentBranch()->BranchType(), brtpRoute);
  QAction* check = editMenuCommand(w);
  ASSERT_NE(check, nullptr);
  ASSERT_TRUE(check->isVisible());
  ASSERT_TRUE(check->isEnabled());

  bool walked = false;
  WhenShown<TRouteCheckDialog>([&walked](TRouteCheckDialog* d) {
    // Paused at once, then let through to the end.
    d->ToggleButton()->click();
    EXPECT_EQ(d->ToggleButton()->text(), "Продолжить");
    EXPECT_TRUE(d->FinishButton()->isEnabled());
    d->ToggleButton()->click();
    EXPECT_FALSE(d->FinishButton()->isEnabled());
    for (int i = 0; i < 10000 && !d->FinishButton()->isEnabled(); ++i) QApplication::processEvents();
    walked = d->FinishButton()->isEnabled() && !d->ToggleButton()->isEnabled();
    EXPECT_FALSE(d->grab().toImage().isNull());
    d->FinishButton()->click();
  });
  check->trigger();
  EXPECT_TRUE(walked);
  EXPECT_EQ(prompts_.Last().caption, "Проверка маршрута");
  EXPECT_EQ(prompts_.Last().text, "Проверка завершена успешно.");
}

TEST_F(MainWindowTest, ASessionsResultsStandInTheirPanel) {
  // A session of the catalogue folder with one block result of two ALSN codes.
  const fs::path folder = Root() / "trips";
  fs::create_directories(folder);
  {
    TBranchLine session(nullptr);
    dbtest::TripSession t = dbtest::BuildTripSession(session);
    auto* r = new TBlockResults(&session);
    r->SetParams(dbtest::TripResult(1, 6, -1));
    r->ParamsToParamsList();
    t.A->AddBlockResults(r);
    r->AddALSNResults(dbtest::TripALSN(1));
    r->AddALSNResults(dbtest::TripALSN(2));
    session.SaveToFile((folder / "Луга - Псков.orbsn").string());
  }
  TEditorMainWindow w(options_);
  ASSERT_NO_FATAL_FAILURE(ShowStarted(w));
  EXPECT_FALSE(w.ResultsPanel()->isVisible());
  w.Branches().SetFileBranchesDirName(folder.string());
  w.CatalogueCombo()->setCurrentIndex(2);  // "Из каталога"
  ASSERT_EQ(w.CatalogueList()->count(), 1);
  w.CatalogueList()->setCurrentRow(0);
  ASSERT_NE(w.Branches().CurrentBranch(), nullptr);
  ASSERT_EQ(w.Branches().CurrentBranch()->BranchType(), brtpSession);
  EXPECT_EQ(prompts_.Count(), 0u) << (prompts_.Count() ? prompts_.Last().text : "");
  // "Результаты измерений РЦ" in place of the content lists.
  EXPECT_TRUE(w.ResultsPanel()->isVisible());
  EXPECT_FALSE(w.ContentList("Станции - Перегоны")->isVisible());
  ASSERT_EQ(w.ResultsList()->count(), 1);
  ASSERT_EQ(w.ResultItems()->count(), 2);
  EXPECT_EQ(w.ResultItems()->width(), 130);
  // A result item chosen becomes the current object, its values shown.
  w.ResultItems()->setCurrentRow(1);
  emit w.ResultItems()->itemClicked(w.ResultItems()->item(1));
  ASSERT_NE(w.Branches().CurrentObject(), nullptr);
  EXPECT_EQ(w.Branches().CurrentObject()->ObjType(), rocALSNResults);
  EXPECT_EQ(w.Branches().CurrentObject()->ObjName(), w.ResultItems()->item(1)->text().toStdString());
  EXPECT_GT(w.Params()->rowCount(), 1);
  // The tree takes the panel's place; the lists bring it back.
  w.SetTreeMode(true);
  EXPECT_FALSE(w.ResultsPanel()->isVisible());
  w.SetTreeMode(false);
  EXPECT_TRUE(w.ResultsPanel()->isVisible());
  EXPECT_FALSE(w.ContentList("Станции - Перегоны")->isVisible());
  w.CatalogueCombo()->setCurrentIndex(0);
  EXPECT_FALSE(w.ResultsPanel()->isVisible());
  EXPECT_TRUE(w.ContentList("Станции - Перегоны")->isVisible());
}

TEST_F(MainWindowTest, SecondInstanceNeverWritesSettings) {
  options_.SecondInstance = true;
  {
    TEditorMainWindow w(options_);
    ASSERT_TRUE(w.Start());
    w.close();
  }
  EXPECT_FALSE(fs::exists(Root() / "orbbd.ini"));
}

TEST_F(MainWindowTest, MissingDatabaseIgnoredLeavesAnEmptyCatalogue) {
  fs::remove(db_);
  prompts_.QueueAnswer(TPromptResult::Ignore);
  TEditorMainWindow w(options_);
  ASSERT_TRUE(w.Start());
  ASSERT_EQ(prompts_.Count(), 1u);
  EXPECT_EQ(prompts_.Last().caption, "Соединение с БД");
  EXPECT_EQ(w.CatalogueList()->count(), 0);
  EXPECT_NE(w.windowTitle().toStdString().find("Нет соединения с БД!"), std::string::npos);
  EXPECT_FALSE(w.Action("Настройки")->isEnabled());
}

TEST_F(MainWindowTest, HelpOpensTheUserManual) {
  TEditorMainWindow w(options_);
  ASSERT_TRUE(w.Start());
  const std::size_t shown = prompts_.Count();
  w.Action("Справка")->trigger();
  EXPECT_EQ(prompts_.Count(), shown);  // no "not found" box
  EXPECT_TRUE(THelpWindow::Instance().isVisible());
  EXPECT_EQ(THelpWindow::Instance().findChild<QTextBrowser*>("helpBrowser")->documentTitle().toStdString(),
            "Руководство пользователя ОРБ-АЛС");
  THelpWindow::Instance().close();
}

}  // namespace
}  // namespace orb

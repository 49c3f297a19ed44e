// The route in the terminal's main window: the demo line's route chosen from
// a real embedded database, its objects in the combo boxes bound to the
// catalogue, the scheme following the choice, the percent scale of the edit
// and of the wheel, the division label and the drawer settings.
#include <gtest/gtest.h>

// The simulator's headers first: their namespace "signals" is a Qt keyword.
#include "terminal/app/tests/terminal_rig.h"
// clang-format off
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QCoreApplication>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>
#include <filesystem>
#include <memory>

#include "branches/branch_lines.h"
#include "database/tests/db_test_support.h"
#include "model/rail_objects.h"
#include "platform/prompts.h"
#include "terminal/app/term_main_window.h"
#include "terminal/app/tests/demo_route_database.h"
#include "terminal/app/tests/window_test_support.h"
#include "terminal/core/term_engine.h"
#include "terminal/core/term_main_form.h"
#include "tools/demo/demo_route.h"
#include "widgets/branch_scheme.h"
#include "widgets/qt_dispatcher.h"
// clang-format on

namespace orb {
namespace {

namespace fs = std::filesystem;

QStringList Items(QComboBox* c) {
  QStringList r;
  for (int i = 0; i < c->count(); ++i) r << c->itemText(i);
  return r;
}

struct RouteWindow : ::testing::Test, test::TerminalRig {
  std::unique_ptr<testing::ScopedEnv> env;
  std::unique_ptr<TTermMainWindow> window;

  RouteWindow() : TerminalRig("orb-route-window") {}

  void SetUp() override {
    env = std::make_unique<testing::ScopedEnv>("ORB_ROOT", root.Str());
    test::MakeDemoRouteDatabase(root.Path());
    WriteSettings();
    MakeEngine();
    engine->Sets().SelectRouteDef = 0;
    window = std::make_unique<TTermMainWindow>(*form);
    window->resize(1280, 860);
    window->Scheme()->resize(900, 120);
  }
  void TearDown() override {
    window.reset();
    Close();
  }
};

TEST_F(RouteWindow, TheDatabaseRouteFillsTheCombosAndTheSchemeFollowsThem) {
  // No route: no combo boxes, no division.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(test::RouteCombo(*window, i)->isHidden());
  test::RouteSource(*window, 1)->click();
  ASSERT_EQ(engine->Modes().SelectRoute, 1);
  ASSERT_NE(engine->Drawer().Branch(), nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(test::RouteCombo(*window, i)->isHidden()) << i;
  QComboBox* items = test::RouteCombo(*window, 0);
  EXPECT_EQ(Items(items), (QStringList{"A", "A - B", "B", "B - C", "C"}));

  // The database gives block section 2 a supply of 75 Hz and station B a division.
  TBranchLine* line = engine->Drawer().Branch();
  TBlock* block2 = static_cast<THaul*>(line->GetBranchItem(1))->GetWay(0)->GetBlock(1);
  block2->Params().SupplyFreq = 75;
  static_cast<TStation*>(line->GetBranchItem(2))->Params().Division = 12;
  QLabel* division = window->DivisionLabel();
  ASSERT_NE(division, nullptr);

  // Picking the first haul shows its way and its block sections; picking a
  // block section moves the scheme's position into it and sets the ALSN
  // frequency of its supply.
  items->setCurrentIndex(1);
  items->activated(1);
  EXPECT_EQ(Items(test::RouteCombo(*window, 1)), QStringList{"1"});
  EXPECT_EQ(Items(test::RouteCombo(*window, 2)), (QStringList{"1", "2"}));
  EXPECT_TRUE(division->isHidden());
  QComboBox* blocks = test::RouteCombo(*window, 2);
  blocks->setCurrentIndex(1);
  blocks->activated(1);
  EXPECT_EQ(engine->Branches().CurrentBlock(), block2);
  EXPECT_GE(engine->Drawer().Distance(), block2->BeginDistance());
  EXPECT_EQ(engine->Sets().SelectHz, 75);
  // At station B the next way is the operator's to pick; its division shows.
  items->setCurrentIndex(2);
  items->activated(2);
  ASSERT_NE(engine->Branches().CurrentStation(), nullptr);
  EXPECT_EQ(engine->Branches().CurrentStation()->ObjName(), "B");
  EXPECT_FALSE(division->isHidden());
  EXPECT_EQ(division->text(), "12");
  // The ordinate button follows the position the route put the car at,
  // without waiting for a capture.
  EXPECT_EQ(window->OrdinateButton()->text().toStdString(),
            engine->Drawer().OrdinString(static_cast<TOrdinType>(engine->Modes().TypeOrdin)));
  EXPECT_NE(window->OrdinateButton()->text(), "0,000");
  QComboBox* next = test::RouteCombo(*window, 3);
  ASSERT_EQ(Items(next), QStringList{"1"});
  next->setCurrentIndex(0);
  next->activated(0);
  TRailObject* haul = engine->Drawer().Branch()->GetBranchItem(3);
  ASSERT_NE(static_cast<THaul*>(haul)->SelectedWay(), nullptr);

  // The scale edit is a percent of the coarsest scale: 250 becomes 100.
  TBranchSchemeWidget* scheme = window->Scheme();
  QLineEdit* edit = window->findChild<QLineEdit*>("edRouteScale");
  ASSERT_NE(edit, nullptr);
  edit->clear();
  QTest::keyClicks(edit, "250");
  EXPECT_EQ(edit->text(), "100");
  EXPECT_EQ(engine->Sets().ScaleBD, 100u);
  EXPECT_EQ(scheme->PercentScale(), 100);
  // The wheel zooms in: the track bar and the edit follow.
  QWheelEvent wheel(QPointF(50, 50), scheme->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -1200), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(scheme, &wheel);
  EXPECT_LT(scheme->PercentScale(), 100);
  QSlider* slider = window->findChild<QSlider*>("trbRouteScale");
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->value(), scheme->PercentScale());
  EXPECT_EQ(edit->text(), QString::number(scheme->PercentScale()));
  EXPECT_EQ(engine->Sets().ScaleBD, static_cast<std::uint32_t>(scheme->PercentScale()));

  // The drawer takes the settings of the scheme.
  engine->Sets().ShowPOrdinBD = true;
  engine->Sets().HighLightLimitsBD = false;
  engine->Sets().EnabledCorrBD = true;
  window->Refresh();
  EXPECT_TRUE(scheme->ShowPOrdin());
  EXPECT_FALSE(scheme->HighLightLimits());
  EXPECT_FALSE(engine->Drawer().ManualCorrection());

  // Back to no route: the combo boxes go.
  test::RouteSource(*window, 0)->click();
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(test::RouteCombo(*window, i)->isHidden());
}

// The main sheet whole on the car's two screens (the window's inside under
// a window manager), for every kind of terminal, with a database route
// chosen: its combo boxes, the route list, the trip parameters (antenna
// heights and all) and the block's panel, every control at least as high
// as it needs and inside the sheet, the window no larger than the screen.
class MainSheetOfKind : public ::testing::TestWithParam<int> {};

TEST_P(MainSheetOfKind, IsWholeOnBothScreensWithADatabaseRoute) {
  // The desktop's font a size above the windowless default: a screen of a
  // little more than 96 dpi (the X server's 100) needs that room too.
  const QFont saved = QApplication::font();
  QFont font = saved;
  font.setPointSize(saved.pointSize() + 1);
  QApplication::setFont(font);
  for (const QSize size : {QSize(1600, 981), QSize(1280, 781)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    test::TerminalRig rig("orb-route-kinds");
    testing::ScopedEnv env("ORB_ROOT", rig.root.Str());
    test::MakeDemoRouteDatabase(rig.root.Path());
    rig.WriteSettings("TypeWagon=" + std::to_string(GetParam()) + "\r\n", "[ORB_ShCh]\r\nSelectRouteDef=0\r\n");
    rig.MakeEngine();
    TTermMainWindow& w = rig.MakeApp();
    w.resize(size);
    w.show();
    QCoreApplication::processEvents();
    test::RouteSource(w, 1)->click();
    ASSERT_EQ(rig.engine->Modes().SelectRoute, 1);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(w.size(), size);
    QWidget* sheet = w.Pages()->widget(0);
    const QRect room = sheet->rect();
    // The sheet needs no more height than the screen leaves it.
    EXPECT_LE(sheet->minimumSizeHint().height(), sheet->height());
    int checked = 0;
    for (QWidget* c : sheet->findChildren<QWidget*>()) {
      if (!c->isVisible() || !(qobject_cast<QComboBox*>(c) || qobject_cast<QLineEdit*>(c) ||
                               qobject_cast<QAbstractButton*>(c) || qobject_cast<QLabel*>(c) ||
                               qobject_cast<QListWidget*>(c) || qobject_cast<QSlider*>(c)))
        continue;
      const QLabel* l = qobject_cast<QLabel*>(c);
      const std::string name = std::string(c->metaObject()->className()) + " '" + c->objectName().toStdString() +
                               "' " + (l ? l->text().toStdString() : std::string());
      const int need = qobject_cast<QListWidget*>(c) ? 3 * c->fontMetrics().height() : c->minimumSizeHint().height();
      EXPECT_GE(c->height(), need) << name;
      // Inside every box around it (a box squeezed below its need clips
      // what it holds), and inside the sheet.
      for (QWidget* p = c->parentWidget(); p && p != sheet; p = p->parentWidget())
        EXPECT_TRUE(p->rect().contains(QRect(c->mapTo(p, QPoint(0, 0)), c->size())))
            << name << " cut by " << p->metaObject()->className() << " '" << p->objectName().toStdString() << "'";
      EXPECT_TRUE(room.contains(QRect(c->mapTo(sheet, QPoint(0, 0)), c->size()))) << name;
      ++checked;
    }
    EXPECT_GT(checked, 20);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(test::RouteCombo(w, i)->isVisible()) << i;
    rig.Close();
  }
  QApplication::setFont(saved);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MainSheetOfKind, ::testing::Values(1, 2, 3, 100),
                         [](const ::testing::TestParamInfo<int>& i) { return "Kind" + std::to_string(i.param); });

}  // namespace
}  // namespace orb

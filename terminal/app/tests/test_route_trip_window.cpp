// A trip along the demo line's database route recorded in the terminal's
// window, offscreen, over the simulator on loopback: the route chosen and
// the next way picked in the window's combo boxes, the capture started with
// its key, the ordinate dialog following the car's sector while it is open,
// the route's end stopping the capture; then the journal, the session's
// block results and the scheme's result bands.
#include <gtest/gtest.h>

// The simulator's headers first: their namespace "signals" is a Qt keyword.
#include "testing/signals/scenario.h"
#include "testing/hostsim/host_simulator.h"
#include "terminal/core/tests/engine_fixture.h"
#include "terminal/app/tests/terminal_rig.h"
// clang-format off
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "branches/branch_lines.h"
#include "database/tests/db_test_support.h"
#include "model/rail_objects.h"
#include "platform/component_stream.h"
#include "platform/format.h"
#include "platform/prompts.h"
#include "terminal/app/dlg_ordinate.h"
#include "terminal/app/term_app.h"
#include "terminal/app/term_main_window.h"
#include "terminal/app/tests/demo_route_database.h"
#include "terminal/app/tests/window_test_support.h"
#include "terminal/core/term_engine.h"
#include "terminal/core/term_main_form.h"
#include "tools/demo/demo_route.h"
#include "tools/demo/testing/demo_files.h"
#include "widgets/branch_scheme.h"
#include "widgets/qt_dispatcher.h"
// clang-format on
#undef signals

namespace orb {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::PumpUntil;
using test::BlockResultsOf;
using test::WhenOpen;

void Pick(QComboBox* Combo, int Index) {
  Combo->setCurrentIndex(Index);
  emit Combo->activated(Index);
}

struct RouteTripWindow : ::testing::Test, test::TerminalRig {
  std::unique_ptr<testing::ScopedEnv> env;

  RouteTripWindow() : TerminalRig("orb-route-trip-window") {}

  void SetUp() override {
    env = std::make_unique<testing::ScopedEnv>("ORB_ROOT", root.Str());
    test::MakeDemoRouteDatabase(root.Path());
    // The car stands at the start of the line until the capture starts,
    // however long the operator takes to choose the route.
    hostsim::HostSimConfig run = hostsim::LoopbackConfig(test::DemoScenario(), 11);
    run.Synth.HoldUntilRecording = true;
    StartSimulator(run);
    WriteSettings("SAUT=1\r\nIzS=1\r\nTRC=1\r\n");
    MakeEngine(true);
    engine->Sets().SelectRouteDef = 0;
    MakeApp().resize(1600, 1000);
  }
  void TearDown() override { Close(); }
};

TEST_F(RouteTripWindow, TheDemoLineIsRecordedAlongItsDatabaseRoute) {
  Window().show();
  ASSERT_TRUE(PumpUntil([&] { return form->StartEnabled() && engine->LinkState() == stWork; }, 120s));
  // The database route, chosen in the window; at station B the operator
  // picks the next way, then goes back to the start of the route.
  test::RouteSource(Window(), 1)->click();
  ASSERT_EQ(engine->Modes().SelectRoute, 1);
  QComboBox* items = test::RouteCombo(Window(), 0);
  ASSERT_EQ(items->count(), 5);
  Pick(items, 2);
  ASSERT_NE(engine->Branches().CurrentStation(), nullptr);
  ASSERT_EQ(test::RouteCombo(Window(), 3)->count(), 1);
  Pick(test::RouteCombo(Window(), 3), 0);
  auto* haul = static_cast<THaul*>(engine->Drawer().Branch()->GetBranchItem(3));
  ASSERT_NE(haul->SelectedWay(), nullptr);
  Pick(items, 0);
  EXPECT_NEAR(engine->Drawer().Distance(), 0.0, 1e-6);

  Window().Action("start")->trigger();
  ASSERT_TRUE(engine->Capturing());
  const std::string trip = engine->TripDir();

  // F8 while the car travels, kept open up to the end of the route: the
  // dialog's limits follow the sector the car is in, and the limits the
  // route's end leaves.
  std::string opened, followed, sector;
  WhenOpen<TDlgOrdinate>([&](TDlgOrdinate& d) {
    opened = d.Model().LimitsText();
    PumpUntil([&] { return !engine->Capturing(); }, 90s);
    const TRouteSector s = engine->Drawer().Sectors()->GetSector(engine->Drawer().FindCurrentSector());
    const TFormatSettings& comma = CommaFormatSettings();
    sector = Format(comma, "Допустимый для ввода диапазон ординат от %.3F км. до %.3F км.",
                    {static_cast<float>(s.LeftOrdinLimit), static_cast<float>(s.RightOrdinLimit)});
    PumpUntil([&] { return d.Model().LimitsText() == sector; }, 5s);
    followed = d.Model().LimitsText();
    d.reject();
  });
  Window().Action("ordinate")->trigger();
  // The end of the route stopped the capture.
  ASSERT_FALSE(engine->Capturing());
  EXPECT_FALSE(opened.empty());
  EXPECT_EQ(followed, sector);
  EXPECT_NE(followed, opened);

  // The main sheet after the route's end, as after an operator's stop: the
  // next capture continues the trip on the database's route, whose database
  // is still named.
  Window().Refresh();
  EXPECT_TRUE(test::RouteSource(Window(), 2)->isChecked());
  auto* dbLine = Window().findChild<QLineEdit*>("edRouteFromBD");
  ASSERT_NE(dbLine, nullptr);
  EXPECT_NE(dbLine->text().indexOf("(версия  65)"), -1) << dbLine->text().toStdString();
  // The route's end put the pause down.
  EXPECT_TRUE(Window().Action("pause")->isChecked());
  EXPECT_EQ(Window().Action("pause")->toolTip().toStdString(), " Пауза - запись не ведётся ");

  // The trip ran to its route's end: nothing of the route lies ahead, so
  // neither "Старт" nor F12 continues it, with the pause down or lifted by
  // the operator.
  auto startRefused = [&](const char* When) {
    SCOPED_TRACE(When);
    // An activation of the window initialises the block anew: the start
    // waits for its answer first, then tells why the route refuses it.
    Window().activateWindow();
    QApplication::setActiveWindow(&Window());
    const std::string refused = "Старт недоступен: маршрут поездки пройден до конца";
    PumpUntil([&] {
      Window().Refresh();
      return Window().WaitLine()->text().toStdString() == refused;
    }, 60s);
    EXPECT_EQ(Window().WaitLine()->text().toStdString(), refused);
    EXPECT_FALSE(Window().Action("start")->isEnabled());
    QTest::keyClick(&Window(), Qt::Key_F12);
    QApplication::processEvents();
    EXPECT_FALSE(engine->Capturing());
    EXPECT_FALSE(JournalHas("Продолжена незавершённая поездка"));
  };
  startRefused("after the route's end");
  Window().Action("pause")->trigger();
  QApplication::processEvents();
  startRefused("after the pause at the end");
  Window().Action("pause")->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(Window().Action("pause")->isChecked());

  // F8 now: the sector list, the admissible range, the quick buttons and
  // the check of "Ввод" tell one range, the one the continued trip admits.
  std::string item, limits, refusal;
  float left = 0, right = 0;
  std::vector<std::pair<double, bool>> quick;
  bool accepted = false;
  WhenOpen<TDlgOrdinate>([&](TDlgOrdinate& d) {
    item = d.Sectors()->currentText().toStdString();
    limits = d.Model().LimitsText();
    // The range as the dialog states it ("… от <left> км. до <right> км.").
    const std::string from = " от ", middle = " км. до ", end = " км.";
    const std::size_t a = limits.find(from), b = limits.find(middle), c = limits.rfind(end);
    ASSERT_TRUE(a != std::string::npos && b != std::string::npos && c != std::string::npos && c > b) << limits;
    left = static_cast<float>(StrToFloat(limits.substr(a + from.size(), b - a - from.size()), CommaFormatSettings()));
    right = static_cast<float>(StrToFloat(limits.substr(b + middle.size(), c - b - middle.size()), CommaFormatSettings()));
    for (int i = 0; i < 5; ++i)
      quick.emplace_back(d.QuickButton(i)->text().toDouble(), d.QuickButton(i)->isEnabled());
    const TFormatSettings& comma = CommaFormatSettings();
    const std::size_t asked = prompts.Count();
    d.Field(0)->setText(QString::fromStdString(Format(comma, "%.3F", {std::min(left, right) - 0.5})));
    d.OkButton()->click();
    if (prompts.Count() > asked) refusal = prompts.Last().text;
    d.Field(0)->setText(QString::fromStdString(Format(comma, "%.3F", {(left + right) / 2})));
    d.OkButton()->click();
    accepted = !d.isVisible();
    if (!accepted) d.reject();
  });
  Window().Action("ordinate")->trigger();
  {
    const TFormatSettings& comma = CommaFormatSettings();
    EXPECT_EQ(item, Format(comma, "от %.3F до %.3F км", {left, right}));
    EXPECT_EQ(limits, Format(comma, "Допустимый для ввода диапазон ординат от %.3F км. до %.3F км.", {left, right}));
    EXPECT_NE(refusal.find(Format(comma, "( от %.3F км. до %.3F км.)", {left, right})), std::string::npos) << refusal;
    ASSERT_EQ(quick.size(), 5u);
    for (const auto& [km, enabled] : quick)
      EXPECT_EQ(enabled, km >= std::min(left, right) - 1e-6 && km <= std::max(left, right) + 1e-6) << km;
    EXPECT_TRUE(accepted);
  }

  std::vector<std::string> passed;
  for (const auto& p : engine->PassedItems()) passed.push_back(p.ObjectName);
  EXPECT_EQ(passed, DemoRouteObjectNames());

  // The journal: the database, the session, the recording, the changes of
  // circuit, what the detectors found along the line (a joint in each
  // circuit, the code changes, the tonal generators, the current fall, the
  // SAUT point), the passed objects, the stop.
  for (const char* line : {" Терминал работает с базой данных (БД) версии  65.",
                           " База данных расположена: ",
                           " Железная дорога: ",
                           "Начата поездка по маршруту: A - C.",
                           "км. - Записывается файл с данными: ",
                           " - обнаружения изолирующих стыков",
                           "продолжена.",
                           "Произошла смена рельсовой цепи. Импульсы ДПС=",
                           "Произошла смена КПТ-7 на КПТ-5.",
                           "Обнаружен генератор ТРЦ-3. Частота генератора  420 /  8 Гц",
                           "Обнаружен генератор ТРЦ-3. Частота генератора  480 / 12 Гц",
                           "Обнаружен перепад тока АЛСН c амплитудой -1,6",
                           "км. - Обнаружен шлейф САУТ-Ц ( 19 кГц ).",
                           "Конец (признак - отсутствует)  станции B.",
                           "прекращена, в связи с достижением конца маршрута."})
    EXPECT_TRUE(JournalHas(line)) << line;
  EXPECT_EQ(JournalCount("км. - Обнаружен изостык."), 2);
  // The session's block results: one per object in route order, each from
  // where the previous one ended to its object's end; the objects crossed
  // whole are measured whole and their length is their object's.
  TBranchLine session(nullptr);
  ReadComponentFromTextFile((fs::path(trip) / "A - C.orbsn").string(), &session);
  const std::vector<const TBlockResults*> results = BlockResultsOf(session);
  ASSERT_EQ(results.size(), DemoRouteObjectNames().size());
  for (std::size_t i = 0; i < results.size(); ++i) {
    const TBlockResultsParams& p = results[i]->Params();
    const TRailObject* owner = results[i]->RailParent();
    SCOPED_TRACE(owner->ObjName());
    EXPECT_EQ(owner->ObjName(), DemoRouteObjectNames()[i]);
    EXPECT_EQ(p.BlockNumber, static_cast<std::int32_t>(i + 1));
    EXPECT_NEAR(p.MeasureLength, p.EndDistance - p.BeginDistance, 1e-5);
    EXPECT_NEAR(p.EndDistance, owner->EndDistance(), 0.03);
    if (i > 0) {
      EXPECT_NEAR(p.BeginDistance, results[i - 1]->Params().EndDistance, 1e-4);
    }
    if (i > 0 && i + 1 < results.size()) {
      EXPECT_EQ(p.FullMeasure, 1);
      EXPECT_NEAR(p.MeasureLength, owner->EndDistance() - owner->BeginDistance(), 0.03);
    }
  }

  // The scheme across the trip: a band per block result, numbered with "+",
  // found by the scheme's own hit-testing where the result lies.
  TBranchSchemeWidget* scheme = Window().Scheme();
  ASSERT_NE(scheme, nullptr);
  scheme->resize(1400, 120);
  scheme->Scale(sclTrip, false);
  scheme->RenderStrip();
  const std::vector<const TSchemeShape*> numbers = scheme->Scene().FindAll(smkResultNumber);
  ASSERT_EQ(numbers.size(), static_cast<std::size_t>(engine->Drawer().Branch()->BlockResultsCount()));
  for (int i = 0; i < engine->Drawer().Branch()->BlockResultsCount(); ++i) {
    TRailObject* r = engine->Drawer().Branch()->GetBlockResult(i);
    const TSchemeShape* band = scheme->Scene().Find(smkResultBand, r);
    ASSERT_NE(band, nullptr) << i;
    const int mid = scheme->XOfDistance((r->BeginDistance() + r->EndDistance()) / 2);
    bool hit = false;
    for (const TSchemeShape& s : scheme->Scene().Shapes()) hit = hit || (s.Contains(mid, 93) && s.Object == r);
    EXPECT_TRUE(hit) << i;
    EXPECT_EQ(scheme->Scene().Find(smkResultNumber, r)->Text,
              "+" + std::to_string(static_cast<TBlockResults*>(r)->Params().BlockNumber));
  }
  EXPECT_NE(scheme->Scene().Find(smkPositionMarker), nullptr);

  // The close after the route's end asks about the block as it does after
  // the operator's stop (a block seen elsewhere); Cancel keeps the window.
  form->IsOwnAddress = [](const std::string&) { return false; };
  const std::size_t asked = prompts.Count();
  prompts.QueueAnswer(TPromptResult::Cancel);
  EXPECT_FALSE(Window().close());
  ASSERT_EQ(prompts.Count(), asked + 1);
  EXPECT_EQ(prompts.Last().text, "Выключить БИВм?");
}

// A route source without its route starts nothing: the database's routes
// filtered down to none leave "Старт" disabled (F12 too) with the reason in
// the status line, and a start asked for all the same is refused with the
// reason in the journal, before any trip directory is made.
TEST_F(RouteTripWindow, ARouteSourceWithoutItsRouteStartsNoCapture) {
  Window().show();
  ASSERT_TRUE(PumpUntil([&] { return form->StartEnabled() && engine->LinkState() == stWork; }, 120s));
  test::RouteSource(Window(), 1)->click();
  ASSERT_EQ(engine->Modes().SelectRoute, 1);
  ASSERT_TRUE(Window().Action("start")->isEnabled());
  auto* filter = Window().findChild<QLineEdit*>("edFilteringRoutes");
  ASSERT_NE(filter, nullptr);
  QTest::keyClicks(filter, "Z");
  QApplication::processEvents();
  ASSERT_EQ(engine->Branches().CurrentBranch(), nullptr);
  EXPECT_FALSE(Window().Action("start")->isEnabled());
  EXPECT_FALSE(form->StartEnabled());
  EXPECT_EQ(Window().WaitLine()->text().toStdString(), "Старт недоступен: маршрут не выбран");
  EXPECT_TRUE(Window().WaitLine()->isVisible());
  Window().activateWindow();
  QApplication::setActiveWindow(&Window());
  QTest::keyClick(&Window(), Qt::Key_F12);
  QApplication::processEvents();
  EXPECT_FALSE(engine->Capturing());
  EXPECT_FALSE(JournalHas("Начата поездка по маршруту"));

  auto entries = [&] {
    std::size_t n = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(engine->Modes().PathDataFiles, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
      ++n;
    return n;
  };
  const std::size_t before = entries();
  EXPECT_FALSE(engine->StartCapture());
  EXPECT_FALSE(engine->Capturing());
  EXPECT_TRUE(JournalHas("аварийное завершение старта"));
  EXPECT_TRUE(JournalHas("маршрут не выбран"));
  EXPECT_FALSE(JournalHas("Начата поездка по маршруту"));
  EXPECT_EQ(entries(), before);

  // The filter emptied: the route is back, and so is the start.
  filter->selectAll();
  QTest::keyClick(filter, Qt::Key_Backspace);
  QApplication::processEvents();
  ASSERT_NE(engine->Branches().CurrentBranch(), nullptr);
  EXPECT_TRUE(Window().Action("start")->isEnabled());
  EXPECT_TRUE(Window().WaitLine()->text().isEmpty());
}

}  // namespace
}  // namespace orb

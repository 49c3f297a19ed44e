// The terminal's window as the program puts it together, offscreen, over the
// simulator on loopback: a capture along the demo line with the push-button
// box on a pseudo-terminal pair, a service system asking over TCP and raw
// SAUT recording on, the joint detector dropping out now and then; the
// journal, the notices, the pages and the tabs.
#include <gtest/gtest.h>

// The simulator's headers first: their namespace "signals" is a Qt keyword.
#include "testing/signals/scenario.h"
#include "tools/demo/demo_route.h"
#include "testing/hostsim/host_simulator.h"
#include "terminal/core/tests/engine_fixture.h"
#include "terminal/app/tests/terminal_rig.h"
// clang-format off
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <span>
#include <thread>

#include "links/svc_conn.h"
#include "platform/binary.h"
#include "platform/net.h"
#include "platform/prompts.h"
#include "processing/saut_process_files.h"
#include "terminal/app/dlg_terminal.h"
#include "terminal/app/tab_joints_view.h"
#include "terminal/app/tab_views.h"
#include "terminal/app/term_live_wiring.h"
#include "terminal/app/term_main_window.h"
#include "terminal/app/tests/window_test_support.h"
#include "terminal/core/term_engine.h"
#include "terminal/core/term_main_form.h"
#include "testing/pty_pair.h"
#include "testing/temp_dir.h"
#include "widgets/qt_dispatcher.h"
#include "widgets/tests/layout_check.h"
// clang-format on
#undef signals

namespace orb {
namespace {

using namespace std::chrono_literals;
using test::PumpUntil;

// One query of the service system from its own thread while the window's
// loop runs.
TRawFrame Ask(std::uint16_t Port, TRawFrame f) {
  std::atomic<bool> done{false};
  std::thread t([&] {
    try {
      UniqueFd c = TcpConnect({IPv4Endpoint::kLoopback, Port}, NetClock::now() + 2s);
      std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(&f), sizeof f);
      if (!SendAll(c.Get(), bytes, NetClock::now() + 2s) || !RecvAll(c.Get(), bytes, NetClock::now() + 5s))
        f.Result = 99;
    } catch (const std::exception&) {
      f.Result = 99;
    }
    done = true;
  });
  PumpUntil([&] { return done.load(); }, 10s);
  t.join();
  return f;
}

TRawFrame Ask(std::uint16_t Port, std::uint32_t Code) {
  TRawFrame f{};
  f.Signature = kServSysSignature;
  f.Query = Code;
  return Ask(Port, f);
}

TEST(TermLiveWindow, RecordsTheLineWithTheButtonBoxTheServiceSystemAndRawSAUT) {
  // The box's pair outlives the engine that reads it.
  testing::PtyPair box;
  test::TerminalRig rig("orb-live-window");
  // The joint detector is there, but drops out for two seconds of every twenty.
  signals::Scenario run = test::LongTonalScenario();
  run.UOIS.Present = true;
  for (int k = 1; k < 1800; ++k) run.UOISOff.push_back({20.0 * k, 20.0 * k + 2});
  rig.StartSimulator(hostsim::LoopbackConfig(run, 7));
  rig.WriteSettings("UsedPDV=1\r\nSAUT=1\r\nIzS=1\r\nTRC=1\r\nRecSAUTRaw=1\r\nShowBalloons=1\r\n");
  rig.MakeEngine();
  auto [engine, form, prompts] = rig.Parts();
  engine.Sets().SelectRouteDef = 0;  // no route: the window's start chooses it
  {
    TTermMainWindow window(form);
    TTabViews tabs(engine, prompts, &rig.dispatcher);
    for (const TTabViewEntry& e : tabs.Views()) window.AddTabForm(e.View, e.Title);
    TTermDialogs dialogs(engine, prompts, &window);
    int about = 0;
    window.Wire("about", [&] { ++about; });
    WireLiveParts(window, tabs, dialogs, {box.SlavePath(), 0});
    ASSERT_NE(engine.ButtonBox(), nullptr);
    ASSERT_NE(engine.ServSys(), nullptr);
    const std::uint16_t ssPort = engine.ServSys()->Port();

    // The sheets in their order and words.
    QStringList sheets;
    for (int i = 0; i < window.Pages()->count(); ++i) sheets << window.Pages()->tabText(i);
    EXPECT_EQ(sheets, QStringList({" Главная ", " АЛС ", " ТРЦ ", " САУТ ", "Магн. поле", " Изо. стыки ", "Спектр",
                                   " Метки "}));
    // The main sheet's buttons run the window's commands.
    auto* aboutButton = window.findChild<QPushButton*>("about");
    ASSERT_NE(aboutButton, nullptr);
    ASSERT_NE(window.findChild<QPushButton*>("help"), nullptr);
    aboutButton->click();
    EXPECT_EQ(about, 1);

    window.resize(1600, 1000);
    window.show();
    ASSERT_TRUE(PumpUntil([&] { return form.StartEnabled() && engine.LinkState() == stWork; }, 90s));
    // Outside a capture the service system is told so.
    EXPECT_EQ(Ask(ssPort, QC_PING).Result, kSSNoCapture);

    window.Action("start")->trigger();
    ASSERT_TRUE(engine.Capturing());
    // The capture brings the ALS page forward.
    EXPECT_EQ(window.ActiveSheet(), static_cast<int>(TTermSheet::ALS));
    ASSERT_TRUE(PumpUntil([&] { return engine.RecordedBlocks() >= 5; }));

    // The box: two presses of the first button and one of the second.
    ASSERT_TRUE(box.Send({1, 1, 2}));
    ASSERT_TRUE(PumpUntil([&] { return rig.JournalHas("Оператор отметил сигнальную точку."); }));
    EXPECT_EQ(rig.JournalCount("Оператор отметил километровый столб."), 1);

    const TRawFrame ping = Ask(ssPort, QC_PING);
    EXPECT_EQ(ping.Result, kSSDone);
    EXPECT_EQ(ping.Data[0] & 8, 8);  // SAUT
    EXPECT_EQ(Ask(ssPort, QC_GET_SAUT).Result, kSSDone);
    // A SAUT coefficient the service system sets reaches the running SAUT
    // processing.
    TRawFrame calibr = Ask(ssPort, QC_GET_CALIBR);
    ASSERT_EQ(calibr.Result, kSSDone);
    calibr.Query = QC_SET_CALIBR;
    PutLE<double>(std::span(reinterpret_cast<std::uint8_t*>(&calibr), sizeof calibr), 108, 2.5);
    EXPECT_EQ(Ask(ssPort, calibr).Result, kSSDone);
    EXPECT_DOUBLE_EQ(engine.Sets().Koef_SAUT[engine.Sets().Work_Ch][0], 2.5);
    ASSERT_TRUE(engine.Saut().Processing().Initialized());
    EXPECT_FLOAT_EQ(engine.Saut().Koef().K(0), 2.5f);
    EXPECT_TRUE(rig.JournalHas("Получена команда СО"));

    // The line's track circuits are announced while the ALS page is in
    // front: without a notification area, on the status line.
    ASSERT_TRUE(PumpUntil([&] { return window.NoticeLine()->text().contains("ТРЦ"); }, 90s));
    // Each drop-out of the joint detector and its return are journalled (a
    // capture that began inside a drop-out journals a return first).
    EXPECT_TRUE(PumpUntil([&] {
      return rig.JournalHas(" Восстановлен приём данных от УОИС.") && rig.JournalHas(" Прекратился приём данных от УОИС.");
    }, 90s));
    // The joints page shows the receiver's boost and frequency.
    EXPECT_EQ(tabs.Joints()->BoostLabel()->text(),
              QString::fromStdString(UORBoostText(engine.Sets().ModeUOR.BoostUOR)));
    EXPECT_FALSE(tabs.Joints()->FrequencyLabel()->text().isEmpty());
    // Without a route there is no division to show, also once the tool bar
    // has laid out its widgets again.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_FALSE(window.DivisionLabel()->isVisibleTo(&window));

    window.Action("start")->trigger();
    ASSERT_FALSE(engine.Capturing());
    const std::string trip = engine.TripDir();
    int raw = 0;
    for (const auto& f : std::filesystem::directory_iterator(trip))
      raw += f.path().extension() == ".sautcd" && std::filesystem::file_size(f.path()) > 1440;
    EXPECT_GE(raw, 1);

    // Every page with the trip's data fits the screens of the car's
    // computers: rendered at both sizes (the images stay in the test's
    // folder), no label, button, tab or table header is cut off.
    QTabWidget* pages = window.Pages();
    for (const QSize size : {QSize(1600, 1000), QSize(1280, 800)}) {
      for (int i = 0; i < pages->count(); ++i) {
        if (!pages->isTabVisible(i)) continue;
        pages->setCurrentIndex(i);
        const std::string name = "terminal_page" + std::to_string(i) + "_" + std::to_string(size.width()) + "x" +
                                 std::to_string(size.height());
        EXPECT_FALSE(testing::RenderAtSize(window, size, name).isNull()) << name;
        EXPECT_LE(window.width(), size.width()) << name;
        EXPECT_LE(window.height(), size.height()) << name;
        const QStringList clipped = testing::ClippedTexts(window);
        EXPECT_TRUE(clipped.isEmpty()) << name << ":\n" << clipped.join('\n').toStdString();
      }
    }
    EXPECT_TRUE(window.close());
  }
}

}  // namespace
}  // namespace orb

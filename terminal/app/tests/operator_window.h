// The operator window tests' fixture: orbrecorder's window offscreen over a
// real engine and the measuring-computer simulator on loopback, with the
// helpers the tests of its windows share (the main window, the tabs, the
// dialogs, the trip parameters).
#pragma once

#include <gtest/gtest.h>

// The simulator's headers first: their namespace "signals" is a Qt keyword.
#include "testing/signals/scenario.h"
#include "testing/hostsim/host_simulator.h"
#include "terminal/core/tests/engine_fixture.h"
#include "terminal/app/tests/terminal_rig.h"
// clang-format off
#include <QAction>
#include <QLabel>
#include <QAbstractSlider>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPoint>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <QTextEdit>
#include <QTableWidget>
#include <QScrollBar>
#include <QTest>
#include <QMessageBox>
#include <QPointer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <thread>

#include "branches/branch_lines.h"
#include "links/host_conn.h"
#include "media/orb_markers.h"
#include "platform/about_box.h"
#include "model/rail_objects.h"
#include "platform/component_stream.h"
#include "platform/datetime.h"
#include "platform/format.h"
#include "platform/prompts.h"
#include "processing/frame_records.h"
#include "processing/rail_wagon.h"
#include "processing/saut_process_files.h"
#include "processing/tonal.h"
#include "terminal/app/dlg_calibration.h"
#include "terminal/app/dlg_frequency.h"
#include "terminal/app/dlg_options.h"
#include "terminal/app/dlg_ordinate.h"
#include "terminal/app/dlg_terminal.h"
#include "terminal/app/tab_als_view.h"
#include "terminal/app/tab_joints_view.h"
#include "terminal/app/tab_magnet_view.h"
#include "terminal/app/tab_markers_view.h"
#include "terminal/app/tab_saut_view.h"
#include "terminal/app/tab_spectrum_view.h"
#include "terminal/app/tab_journal_view.h"
#include "terminal/app/tab_views.h"
#include "terminal/app/term_app.h"
#include "terminal/app/term_main_window.h"
#include "terminal/app/tests/window_test_support.h"
#include "terminal/app/trip_params_panel.h"
#include "terminal/core/engine_observer.h"
#include "terminal/core/tab_joints.h"
#include "terminal/core/tab_live.h"
#include "terminal/core/term_block.h"
#include "terminal/core/term_calibr.h"
#include "terminal/core/term_engine.h"
#include "terminal/core/term_main_form.h"
#include "terminal/core/term_version.h"
#include "testing/temp_dir.h"
#include "widgets/chart_widget.h"
#include "widgets/dock_tabs.h"
#include "widgets/tests/chart_ticks.h"
#include "widgets/qt_dispatcher.h"
// clang-format on
#undef signals

namespace orb {

// A line typed into an edit and left (Enter or focus elsewhere).
inline void Enter(QLineEdit* Edit, const QString& Text) {
  Edit->setText(Text);
  emit Edit->editingFinished();
}

// The control record of a "CTRL" message as the block received it.
inline std::optional<TFromTermData> ControlRecord(const hostsim::OutMessage& m) {
  if (m.Payload.size() < sizeof(TFromTermData)) return std::nullopt;
  TFromTermData r{};
  std::memcpy(&r, m.Payload.data(), sizeof(r));
  return r;
}

// The running tonal detector's factor of the 420 Hz carrier on the working
// channel, as the frames find it.
class TonalFactor : public IEngineObserver {
 public:
  explicit TonalFactor(TTerminalEngine& Engine) : engine_(Engine) { engine_.Subscribe(this); }
  ~TonalFactor() override { engine_.Unsubscribe(this); }
  void OnFrame(const TFrameContext& C) override {
    if (!C.Tonal) return;
    const TTRC& trc = C.Tonal->GetTRC(tfreq420);
    Factor = C.Sets.Work_Ch == PK2 ? trc.KoeffPK2() : trc.KoeffPK1();
  }
  double Factor = 0;

 private:
  TTerminalEngine& engine_;
};

class OperatorWindow : public ::testing::Test, public test::TerminalRig {
 protected:
  OperatorWindow() : TerminalRig("orb-term-operator") {}

  // A run of ten hours at 60 km/h on one green ALSN code of 50 Hz.
  // ExtraScenario: more lines of the simulator's scenario.
  void Open(const std::string& ExtraModes = "", const std::string& ExtraShCh = "",
            const std::string& ExtraScenario = "") {
    StartSimulator(hostsim::LoopbackConfig(test::LongGreenScenario(ExtraScenario), 3));
    WriteSettings(ExtraModes, "[ORB_ShCh]\r\nSelectRouteDef=0\r\n" + ExtraShCh);
    MakeEngine(true);
    MakeApp().resize(1280, 860);
    Window().show();
  }

  void TearDown() override { Close(); }

  // The block answered, was set up and its program started; frames come.
  void WaitReady() {
    ASSERT_TRUE(
        test::PumpUntil([&] { return form->StartEnabled() && engine->LinkState() == stWork; }, std::chrono::seconds(120)));
  }

  void StartCapture() {
    Window().Action("start")->trigger();
    ASSERT_TRUE(engine->Capturing());
    ASSERT_TRUE(test::PumpUntil([&] { return engine->RecordedBlocks() >= 3; }));
  }

  // The options dialog's wheel diameter typed and entered.
  void TypeWheelInOptions(const char* Diameter) {
    test::WhenOpen<TDlgOptions>([Diameter](TDlgOptions& d) {
      QLineEdit* wheel = d.Field(TOptionsField::Wheel);
      wheel->setText(Diameter);
      emit wheel->textEdited(wheel->text());  // as typed
      d.EnterButton()->click();
    });
    Window().Action("options")->trigger();
  }

  // A tab view's page is shown on the window.
  bool PageShown(QWidget* View) {
    QTabWidget* pages = Window().Pages();
    return pages->isTabVisible(pages->indexOf(View->parentWidget()));
  }

  // The settings file as the next start of the program reads it.
  std::unique_ptr<TSettingsFile> SavedSettings() {
    auto s = std::make_unique<TSettingsFile>(ini, root.Path());
    s->LoadSettings();
    return s;
  }

  std::vector<TFromTermData> ControlRecords() const {
    std::vector<TFromTermData> r;
    for (const auto& m : sim->Messages())
      if (m.Signature == kSigCTRL)
        if (auto c = ControlRecord(m)) r.push_back(*c);
    return r;
  }
};

// --- The window's parts as the operator reads them, at the car's two screens.

// A text of a label shown whole in its field (or, cut with "…", whole in its hint).
inline ::testing::AssertionResult ShownWhole(const QLabel* Label) {
  if (!Label->isVisible()) return ::testing::AssertionFailure() << "hidden: " << Label->text().toStdString();
  const int need = Label->fontMetrics().horizontalAdvance(Label->text());
  const int room = Label->contentsRect().width() - 4;
  if (need <= room) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "'" << Label->text().toStdString() << "' needs " << need << " px, has "
                                       << room;
}

// A text of a word-wrapped label shown whole: every row of it in the label.
inline ::testing::AssertionResult WrappedWhole(const QLabel* Label) {
  if (!Label->isVisible()) return ::testing::AssertionFailure() << "hidden: " << Label->text().toStdString();
  const QRect room = Label->contentsRect();
  const QRect need = Label->fontMetrics().boundingRect(room, Qt::TextWordWrap, Label->text());
  if (need.height() <= room.height() && need.width() <= room.width()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "'" << Label->text().toStdString() << "' needs " << need.width() << "x"
                                       << need.height() << " px, has " << room.width() << "x" << room.height();
}

// The widget of a tab chart.
inline TChartWidget* ChartOf(QWidget* View, TTabChart& Chart) {
  for (TChartWidget* w : View->findChildren<TChartWidget*>())
    if (w->Model() == &Chart.Model) return w;
  return nullptr;
}

class WindowParts : public OperatorWindow, public ::testing::WithParamInterface<QSize> {
 protected:
  void OpenAtSize(const std::string& ExtraModes = "", const std::string& ExtraShCh = "",
                  const std::string& ExtraScenario = "") {
    Open(ExtraModes, ExtraShCh, ExtraScenario);
    Window().resize(GetParam());
    QApplication::processEvents();
  }
  // The page of a tab view brought to the front and laid out.
  void ShowPage(QWidget* View) {
    Window().Pages()->setCurrentWidget(View->parentWidget());
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    app->Tabs().Refresh();
    QApplication::processEvents();
  }
};

}  // namespace orb

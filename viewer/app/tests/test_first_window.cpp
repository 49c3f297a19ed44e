// The main window's first show waits for the trip-open form alone: the
// signal pages are made when first needed (the main panel shown, a trip
// loaded, a page's part asked for) and then stand as if made with the
// window: shown at once, the debug mode's report button under the magnetic
// page's chart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>

#include "platform/prompts.h"
#include "testing/scripted_prompts.h"
#include "testing/temp_dir.h"
#include "viewer/app/signal_pages_view.h"
#include "viewer/app/view_main_window.h"
#include "viewer/core/trip_loader.h"
#include "widgets/chart_widget.h"

namespace orb {
namespace {

struct FirstWindow {
  testing::TempDir dir{"viewer-first-window"};
  testing::ScopedEnv root{"ORB_ROOT", dir.Str("root")};
  ScriptedPrompts prompts;
  TViewerSettings settings;
  TViewerSettingsFile file{dir / "orbview.ini", prompts, dir.Str("view.log")};
  std::unique_ptr<TViewDataFrm> w;

  explicit FirstWindow(bool Debug) {
    file.LoadProgramSettings(settings);
    settings.SelectDirSession = dir.Str("data");
    w = std::make_unique<TViewDataFrm>(settings, file, prompts, Debug, MakeTripLoaderFactory(settings));
    w->resize(1280, 800);
    w->show();
    QApplication::processEvents();
  }
  // The trip-open form's close button.
  void CloseTripOpen() {
    for (QPushButton* b : w->findChildren<QPushButton*>())
      if (b->text().trimmed() == "Закрыть" && b->isVisible()) return b->click();
    ADD_FAILURE() << "no close button";
  }
};

// The layout index in Page's box of the item holding Part; -1 when none.
int IndexIn(QWidget* Page, QWidget* Part) {
  auto* box = qobject_cast<QBoxLayout*>(Page->layout());
  if (!box) return -1;
  for (int i = 0; i < box->count(); ++i)
    if (QWidget* item = box->itemAt(i)->widget(); item && (item == Part || item->isAncestorOf(Part))) return i;
  return -1;
}

TEST(ViewerFirstWindow, SignalPagesAreMadeOnFirstNeedAndShownAtOnce) {
  for (const bool debug : {false, true}) {
    FirstWindow f(debug);
    TViewDataFrm& w = *f.w;
    // The first window: the trip-open form, neither the main panel nor a
    // page made yet.
    EXPECT_FALSE(w.MainPanelVisible());
    EXPECT_EQ(w.findChild<QWidget*>("splMain"), nullptr);
    EXPECT_TRUE(w.Pages()->findChildren<TChartWidget*>().isEmpty());
    EXPECT_EQ(w.findChild<QToolButton*>("spdbtnMagnReport"), nullptr);

    // Closed without a trip: the main panel with its pages, the shown page's
    // charts on screen before any event ran.
    f.CloseTripOpen();
    ASSERT_TRUE(w.MainPanelVisible());
    ASSERT_FALSE(w.Pages()->findChildren<TChartWidget*>().isEmpty());  // the pages made
    QWidget* shown = w.Pages()->currentWidget();
    const auto charts = shown->findChildren<TChartWidget*>();
    ASSERT_FALSE(charts.isEmpty()) << debug;
    for (TChartWidget* c : charts) EXPECT_TRUE(c->isVisible()) << debug;

    // The debug mode's report button under the magnetic page's chart.
    QToolButton* report = w.findChild<QToolButton*>("spdbtnMagnReport");
    EXPECT_EQ(report != nullptr, debug);
    if (report) {
      QWidget* magnet = w.Pages()->widget(pgMagnet);
      TChartWidget* chart = magnet->findChild<TChartWidget*>();
      ASSERT_NE(chart, nullptr);
      EXPECT_LT(IndexIn(magnet, chart), IndexIn(magnet, report));
      EXPECT_GE(IndexIn(magnet, chart), 0);
      EXPECT_FALSE(report->isEnabled());  // no markers
    }
  }
}

// A part of a page asked for before any page was shown makes them all, in
// the order they have with the window (the charts' names by that order).
TEST(ViewerFirstWindow, AnAccessorMakesThePages) {
  FirstWindow f(false);
  TSignalPagesView& view = *f.w->PagesView();
  ASSERT_TRUE(f.w->Pages()->findChildren<TChartWidget*>().isEmpty());  // no page made
  ASSERT_NE(view.SAUTList(), nullptr);
  EXPECT_FALSE(f.w->Pages()->findChildren<TChartWidget*>().isEmpty());
  const auto& charts = view.Charts();
  ASSERT_FALSE(charts.empty());
  for (std::size_t k = 0; k < charts.size(); ++k) EXPECT_EQ(charts[k]->objectName(), QString("chart%1").arg(k));
  EXPECT_TRUE(f.w->Pages()->widget(pgALS)->isAncestorOf(charts[0]));
}

}  // namespace
}  // namespace orb

// The junction trip (a route whose ordinates rise, jump at a junction and
// fall) with a one-loop SAUT point in the middle of "1П", opened in the
// viewer's main window through its trip-open form, as an analyst opens it.
// Include it first: the trip's synthesis must come before Qt, whose
// "signals" keyword would hide its namespace.
#pragma once

#include "testing/scripted_prompts.h"
#include "testing/trips/junction_trip.h"
#include "testing/trips/loaded_trip.h"

#include <functional>
#include <memory>
#include <string>

#include <QSize>
#include <QTabWidget>

#include "analysis/load_from_orbbd.h"
#include "testing/temp_dir.h"
#include "viewer/app/signal_pages_view.h"
#include "viewer/app/tests/form_test_support.h"
#include "viewer/app/trip_open_form.h"
#include "viewer/app/view_main_window.h"
#include "viewer/core/trip_loader.h"
#include "widgets/chart_widget.h"

namespace orb::testing {

struct JunctionWindowOptions {
  QSize Size{1600, 1000};
  bool Open = true;    // open the trip through the trip-open form
  bool Debug = false;  // the window's debug mode
  // Changes the SAUT point's record and calibration before it is written.
  std::function<void(TSAUTOutInf&, TSAUTCalibrKoef&)> Point{};
  // Changes the settings the window starts with.
  std::function<void(TViewerSettings&)> Settings{};
};

struct JunctionWindow {
  TempDir dir;
  ScopedEnv root{"ORB_ROOT", dir.Str("root")};
  JunctionTrip rec{dir.Str("data/2025.01.15 10-00")};
  ScriptedPrompts prompts;
  TViewerSettings settings;
  TViewerSettingsFile file{dir / "orbview.ini", prompts, dir.Str("view.log")};
  std::unique_ptr<TViewDataFrm> w;

  JunctionWindow(const std::string& Name, const JunctionWindowOptions& O) : dir(Name) {
    WriteFileBytes(dir.Str("data/2025.01.15 10-00/p.saut"),
                   SautPointFile(0.5f, rec.rec.EndCounts[12], analysis::StoredFileStem(rec.rec.Files[0]),
                                 {0.1f, 0.4f, 0.2f}, O.Point));
    file.LoadProgramSettings(settings);
    settings.SelectDirSession = dir.Str("data");
    if (O.Settings) O.Settings(settings);
    w = std::make_unique<TViewDataFrm>(settings, file, prompts, O.Debug, MakeTripLoaderFactory(settings));
    w->resize(O.Size);
    w->show();
    if (O.Open) OpenFirstTrip(*w, dir.Str("data"));
  }

  // Lets the window lay itself out (see SettleCharts).
  void Settle() const { SettleCharts(*w); }
  const analysis::TInfoDB& trip() const { return w->LoadedTrip(); }
  // The entry holding a data point.
  int EntryOf(int Point) const { return EntryOfPoint(trip(), Point); }
  // The first entry of the named rail circuit and its middle point.
  TNumberRecord PositionIn(const std::string& NameRC) const {
    for (const analysis::TNumObj& o : trip().NumObj) {
      if (o.NameRC != NameRC) continue;
      const analysis::TData& d = trip().Data[static_cast<std::size_t>(o.RCIndex)];
      return {o.RCIndex, (d.DataPointBegin + d.DataPointEnd) / 2};
    }
    return {-1, -1};
  }
  // Shows a page of the signal pages, drawn and laid out.
  void ShowPage(int Page) const {
    w->Pages()->setCurrentIndex(Page);
    w->PagesView()->Redraw();
    Settle();
  }
  // The chart widget that draws a chart model; nullptr when none does.
  TChartWidget* ChartOf(const TChartModel& Model) const {
    for (TChartWidget* c : w->findChildren<TChartWidget*>())
      if (c->Model() == &Model) return c;
    return nullptr;
  }
};

}  // namespace orb::testing

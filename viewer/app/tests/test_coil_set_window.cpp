// The other coil set on the demo trip (recorded by the terminal engine along
// the demo line): what the window shows after the press is the trip decoded
// again from that set, at once: the position's row and label, the ALSN
// values, the ALS-EN records and the oscillograms, read from the window and
// compared with the loaded trip's records and with a fresh drawing.
#include <gtest/gtest.h>

// First: the synthesis comes before Qt.
#include "viewer/app/tests/demo_trip_window.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include "platform/format.h"
#include "testing/temp_dir.h"
#include "viewer/app/result_grid_view.h"
#include "viewer/app/signal_pages_view.h"
#include "viewer/app/tests/form_test_support.h"
#include "viewer/app/trip_open_form.h"
#include "viewer/app/view_main_window.h"
#include "viewer/core/trip_loader.h"

namespace orb {
namespace {

QString Cell(const TSignalPagesView& View, const TGridModel& Model, int Col, int Row) {
  for (TResultGridView* g : View.Grids())
    if (&g->Model() == &Model) {
      const QTableWidgetItem* item = g->item(Row, Col);
      return item ? item->text().trimmed() : QString();
    }
  ADD_FAILURE() << "no table";
  return {};
}

// The КПТ bars of the trip chart: (x, label).
std::vector<std::pair<double, std::string>> KPTBars(TViewDataFrm& W) {
  const TChartModel& chart = W.TripChartModel();
  const TChartSeries& s = chart.Series(chart.FindSeries("КПТ"));
  std::vector<std::pair<double, std::string>> bars;
  for (std::size_t k = 0; k < s.Count(); ++k) bars.push_back({s.X[k], s.Labels[k]});
  return bars;
}

TEST(ViewerCoilSet, TheOtherCoilSetIsShownAtOnce) {
  testing::RecordedDemoLine demo("viewer-coil-set");
  ASSERT_EQ(demo.rec.ExitCode, 0) << demo.rec.Output;
  testing::ViewerRig& viewer = demo.viewer;
  viewer.settings.SelectedSignals.ALSEN = true;
  const std::unique_ptr<TViewDataFrm> window = viewer.Open({1600, 1000});
  TViewDataFrm& w = *window;
  ASSERT_TRUE(w.MainPanelVisible());
  w.Pages()->setCurrentIndex(pgALS);
  QToolButton* pk1 = testing::ToolButton(w, "ПК1");
  QToolButton* pk2 = testing::ToolButton(w, "ПК2");
  ASSERT_NE(pk2, nullptr);
  ASSERT_TRUE(pk2->isEnabled());
  // The position line over the oscillograms, in the row of the page tabs.
  auto* label = qobject_cast<QLabel*>(w.Pages()->cornerWidget(Qt::TopRightCorner));
  ASSERT_NE(label, nullptr);
  TSignalPages& pages = w.SignalPages();
  const TSignalPagesView& view = *w.PagesView();
  const auto freshBars = KPTBars(w);
  for (QToolButton* b : {pk2, pk1, pk2}) {
    // A place inside the trip first, so that the press has a picture to replace.
    const analysis::TInfoDB& before = w.LoadedTrip();
    if (!before.DataPoint.empty()) {
      const int mid = static_cast<int>(before.DataPoint.size()) / 2;
      int entry = 0;
      for (int i = 0; i < before.Count; ++i)
        if (before.Data[i].DataPointBegin <= mid && mid <= before.Data[i].DataPointEnd) entry = i;
      w.NavLine()->SetPosition({entry, mid});
    }
    b->click();
    const std::string at = b->text().toStdString();
    EXPECT_TRUE(b->isChecked()) << at;
    const analysis::TInfoDB& trip = w.LoadedTrip();
    const TNumberRecord p = w.NavLine()->Position();
    const bool point = p.NDataPoint >= 0 && p.NDataPoint < static_cast<int>(trip.DataPoint.size());
    // The position row and the label: the trip's point, or no point at all
    // (a coil set that found none).
    if (point) {
      const std::string time = FormatDateTime("hh:nn:ss", trip.DataPoint[static_cast<std::size_t>(p.NDataPoint)].Time);
      EXPECT_EQ(Cell(view, pages.Grids.ViewData, 1, 1).toStdString(), time) << at;
      EXPECT_TRUE(label->text().contains(QString::fromStdString(time))) << at << " " << label->text().toStdString();
    } else {
      EXPECT_EQ(Cell(view, pages.Grids.ViewData, 0, 1), "") << at;
      EXPECT_FALSE(label->text().contains(':')) << at << " " << label->text().toStdString();
      EXPECT_TRUE(pages.Osc.ChartN.Series(0).Y.empty()) << at;
    }
    // The ALS-EN rows: the position's records only.
    const analysis::TDataPoint* d = point ? &trip.DataPoint[static_cast<std::size_t>(p.NDataPoint)] : nullptr;
    const int records = d && analysis::DataPointHasALSEN(trip, p.NDataPoint) ? d->ALSENEND - d->ALSENBGN + 1 : 0;
    for (int r = 1; r < pages.Grids.ALSEN.RowCount(); ++r)
      EXPECT_EQ(Cell(view, pages.Grids.ALSEN, 1, r).isEmpty(), r > records) << at << " row " << r;
    // What is shown is what a fresh drawing of the position shows.
    const std::vector<float> n = pages.Osc.ChartN.Series(0).Y, en = pages.Osc.ChartEN.Series(0).Y;
    const QString shownLabel = label->text();
    const QString shownRow = Cell(view, pages.Grids.ViewData, 0, 1);
    w.PagesView()->Redraw();
    EXPECT_EQ(pages.Osc.ChartN.Series(0).Y, n) << at;
    EXPECT_EQ(pages.Osc.ChartEN.Series(0).Y, en) << at;
    EXPECT_EQ(Cell(view, pages.Grids.ViewData, 0, 1), shownRow) << at;
    EXPECT_EQ(label->text(), shownLabel) << at;
  }
  // Back on the first set: the КПТ changes the trip holds, as a fresh load
  // shows them, and none of the set loaded before.
  pk1->click();
  const auto bars = KPTBars(w);
  EXPECT_EQ(bars, freshBars);
  ASSERT_FALSE(bars.empty());
  // The changes are those orbtrip-dump reads from the points' code
  // transmitter kinds (the chart in distances).
  QToolButton* km = testing::ToolButton(w, " Км или Сек на графиках токов (F6)");
  ASSERT_NE(km, nullptr);
  if (!km->isChecked()) km->click();
  const auto kmBars = KPTBars(w);
  ASSERT_EQ(kmBars.size(), bars.size());
  QProcess dump;
  dump.start(ORBTRIP_DUMP, {"--channel", "0", "--points", "--", QString::fromStdString(w.LoadedTrip().PathFile)});
  ASSERT_TRUE(dump.waitForFinished(120000));
  const QJsonArray points = QJsonDocument::fromJson(dump.readAllStandardOutput()).object()["alsn"].toArray();
  ASSERT_FALSE(points.isEmpty());
  // The dump's changes between the kinds 5 and 7.
  std::vector<std::pair<double, std::string>> changes;
  for (int k = 0; k + 1 < points.size(); ++k) {
    const int from = points[k]["kpt"].toInt(), to = points[k + 1]["kpt"].toInt();
    if ((from == 5 && to == 7) || (from == 7 && to == 5))
      changes.push_back({points[k]["km"].toDouble(), Format("КПТ%D  КПТ%D", {from, to})});
  }
  ASSERT_EQ(kmBars.size(), changes.size());
  for (std::size_t i = 0; i < changes.size(); ++i) {
    // The bar stands where the change is confirmed: a few points on.
    EXPECT_EQ(kmBars[i].second, changes[i].second);
    EXPECT_GE(kmBars[i].first, changes[i].first - 1e-3) << changes[i].second;
    EXPECT_LT(kmBars[i].first, changes[i].first + 0.25) << changes[i].second;
  }
}

}  // namespace
}  // namespace orb

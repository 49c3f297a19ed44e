// The main window on a trip along a route whose ordinates rise, jump at a
// junction and fall, opened through the trip-open form: the kilometre marks
// and the ordinate notation follow the route, the rail-circuit page names
// the circuit by its parents and tells when no code was found, the SAUT page
// shows its point, and the coil-set buttons decode the trip again.
// First: the trip's synthesis comes before Qt.
#include "viewer/app/tests/junction_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <set>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QListWidget>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QWheelEvent>

#include "analysis/load_from_orbbd.h"
#include "branches/branch_lines_drawer.h"
#include "branches/branch_scheme_scene.h"
#include "media/orb_markers.h"
#include "testing/temp_dir.h"
#include "viewer/app/saut_point_view.h"
#include "viewer/app/signal_pages_view.h"
#include "viewer/app/tests/form_test_support.h"
#include "viewer/app/trip_open_form.h"
#include "viewer/app/view_main_window.h"
#include "viewer/core/trip_loader.h"
#include "widgets/branch_scheme.h"
#include "widgets/chart_widget.h"

namespace orb {
namespace {

// The junction window in an ordinate notation (OrdinateP: by the P
// ordinates), its SAUT page on.
struct JunctionWindow : testing::JunctionWindow {
  explicit JunctionWindow(int TypeOrdin, bool OrdinateP = false, QSize Size = {1600, 1000},
                          const std::function<void(TViewerSettings&)>& Tweak = {})
      : testing::JunctionWindow("viewer-junction", {.Size = Size, .Settings = [=](TViewerSettings& s) {
                                                      s.TypeOrdin = TypeOrdin;
                                                      s.SelectOrdinateP = OrdinateP;
                                                      s.SelectedSignals.SAUT = true;
                                                      if (Tweak) Tweak(s);
                                                    }}) {}
};

TEST(ViewerAnalystWindow, OrdinatesFollowTheRouteInTheChosenNotation) {
  JunctionWindow j(1);  // kilometre, picket and metres
  TViewDataFrm& w = *j.w;
  ASSERT_TRUE(w.MainPanelVisible());
  const analysis::TInfoDB& trip = j.trip();
  ASSERT_FALSE(trip.DataPoint.empty());

  // Kilometre marks: 11 and 12 while the ordinates rise to the junction,
  // then 6 and 5 as they fall; not the 7 a straight run on from the
  // junction's ordinate would give.
  w.SelectKm(true);
  const TChartModel& chart = w.TripChartModel();
  std::set<std::string> marks;
  for (int s = 0; s < chart.SeriesCount(); ++s)
    if (chart.Series(s).Title == "Км") marks.insert(chart.Series(s).Labels.begin(), chart.Series(s).Labels.end());
  EXPECT_TRUE(marks.count("12")) << ::testing::PrintToString(marks);
  EXPECT_TRUE(marks.count("6")) << ::testing::PrintToString(marks);
  EXPECT_TRUE(marks.count("5")) << ::testing::PrintToString(marks);
  EXPECT_FALSE(marks.count("7")) << ::testing::PrintToString(marks);

  // The block section's boundary stands at its signal, 50 m before the end
  // of its last circuit.
  const TNumberRecord circuit = j.PositionIn("1П");
  ASSERT_GE(circuit.NData, 0);
  const TChartSeries* blocks = nullptr;
  for (int s = 0; s < chart.SeriesCount(); ++s)
    if (chart.Series(s).Title == "БУ") blocks = &chart.Series(s);
  ASSERT_NE(blocks, nullptr);
  ASSERT_EQ(blocks->Count(), 1u);
  EXPECT_EQ(blocks->Labels[0], "1");
  EXPECT_NEAR(blocks->X[0], trip.ArrObj[static_cast<std::size_t>(circuit.NData)].EndDistance - 0.05, 1e-4);

  // The bottom axis names the kilometres and, in the room between them, the
  // pickets with their kilometre ("11,3", not a bare "3" that reads as a
  // kilometre of its own), at the whole trip's scale and close up.
  const auto seriesTitled = [&](const std::string& Title) {
    for (int s = 0; s < chart.SeriesCount(); ++s)
      if (chart.Series(s).Title == Title) return s;
    return -1;
  };
  EXPECT_EQ(chart.Axis(axBottom).LabelSeries, seriesTitled("Км"));
  EXPECT_EQ(chart.Axis(axBottom).MinorLabelSeries, seriesTitled("Пикеты"));
  const TChartSeries& pickets = chart.Series(seriesTitled("Пикеты"));
  ASSERT_FALSE(pickets.Labels.empty());
  std::set<std::string> picketKm;
  for (const std::string& l : pickets.Labels) {
    ASSERT_NE(l.find(','), std::string::npos) << l;
    picketKm.insert(l.substr(0, l.find(',')));
  }
  // The rising kilometres before the junction and the falling ones after.
  EXPECT_TRUE(picketKm.count("11") && picketKm.count("5")) << ::testing::PrintToString(picketKm);
  TChartWidget* axisPlot = testing::TripChart(w);
  ASSERT_NE(axisPlot, nullptr);
  for (const double metresPerPixel : {w.Scheme().RtScale(), 2.0}) {
    w.Scheme().SetRtScale(metresPerPixel);
    QApplication::processEvents();
    axisPlot->SyncNow();
    axisPlot->replot();
    const QVector<QString> shown = axisPlot->xAxis->tickVectorLabels();
    ASSERT_FALSE(shown.isEmpty()) << metresPerPixel;
    for (const QString& l : shown) EXPECT_TRUE(l.contains(',') || marks.count(l.toStdString())) << l.toStdString();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const QString& l) { return l.contains(','); }))
        << metresPerPixel;
  }
  // The block's name (a mark of height 0) stands clear above the axis and
  // its labels, not on them.
  const QCPAxis* layers = axisPlot->PlotAxis(blocks->YAxis);
  ASSERT_NE(layers, nullptr);
  EXPECT_GE(axisPlot->axisRect()->bottom() - layers->coordToPixel(0), 10);

  // A click on the legend: the circuits' names follow the circuits.
  TChartModel& model = w.TripChartModel();
  const int rc = seriesTitled("РЦ"), names = seriesTitled("Названия РЦ");
  ASSERT_GE(rc, 0);
  ASSERT_TRUE(model.OnLegendCheck);
  model.SetVisible(rc, false);
  model.OnLegendCheck(rc, false);
  EXPECT_FALSE(model.Series(names).Visible);

  // The position row and a new marker write the ordinate in the notation.
  const int last = static_cast<int>(trip.DataPoint.size()) - 5;
  w.NavLine()->SetPosition({j.EntryOf(last), last});
  w.Pages()->setCurrentIndex(pgALS);
  w.PagesView()->Redraw();
  const std::string row = w.SignalPages().Grids.ViewData.Text(2, 1);
  EXPECT_EQ(row, trip.OrdinText(trip.DataPoint[static_cast<std::size_t>(last)].KPIOrd, 1));
  EXPECT_EQ(row.rfind("5км,", 0), 0u) << row;
  // So does the line over the oscillograms (in the row of the page tabs,
  // shown with their page).
  auto* over = qobject_cast<QLabel*>(w.Pages()->cornerWidget(Qt::TopRightCorner));
  ASSERT_NE(over, nullptr);
  EXPECT_TRUE(over->isVisible());
  EXPECT_TRUE(over->text().contains(QString::fromStdString(row))) << over->text().toStdString();
  QToolButton* add = testing::ToolButton(w, "Добавить метку");
  ASSERT_NE(add, nullptr);
  add->click();
  ASSERT_NE(w.Markers().Markers(), nullptr);
  ASSERT_EQ(w.Markers().Markers()->MarkersCount(), 1);
  EXPECT_EQ(w.Markers().Markers()->GetMarker(0).Text, row);

  // The cursor over the trip chart: a cross inside the plot, the arrow
  // outside, the sizing cursor while the left button is held.
  TChartWidget* plot = nullptr;
  for (TChartWidget* c : w.findChildren<TChartWidget*>())
    if (c->Model() == &w.TripChartModel()) plot = c;
  ASSERT_NE(plot, nullptr);
  QApplication::processEvents();
  plot->SyncNow();
  plot->replot();
  const QPointF inside = plot->axisRect()->rect().center();
  auto mouse = [&](QEvent::Type Type, QPointF At, Qt::MouseButtons Held) {
    QMouseEvent e(Type, At, plot->mapToGlobal(At), Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Held,
                  Qt::NoModifier);
    QApplication::sendEvent(plot, &e);
    return plot->cursor().shape();
  };
  EXPECT_EQ(mouse(QEvent::MouseMove, inside, Qt::NoButton), Qt::CrossCursor);
  EXPECT_EQ(mouse(QEvent::MouseMove, QPointF(1, 1), Qt::NoButton), Qt::ArrowCursor);
  EXPECT_EQ(mouse(QEvent::MouseMove, inside, Qt::LeftButton | Qt::RightButton), Qt::SizeHorCursor);
  EXPECT_EQ(mouse(QEvent::MouseMove, inside, Qt::RightButton), Qt::SplitHCursor);

  // The loader's settings went back to the window's: the wagon kind, the
  // ALS-EN caption.
  EXPECT_EQ(j.settings.SelectStenvar, 1);
  EXPECT_EQ(w.PagesView()->ENHeader(), "Параметры сигнала АЛС-ЕН (Москва - СПб)");
}

TEST(ViewerAnalystWindow, RailCircuitAndSautPagesAndCoilSets) {
  JunctionWindow j(0);
  TViewDataFrm& w = *j.w;
  ASSERT_TRUE(w.MainPanelVisible());
  TSignalPagesView& pages = *w.PagesView();

  // The rail-circuit page: the circuit by its parents, the no-code label on
  // the circuit whose carrier had no code only.
  QTabWidget* tabs = w.Pages();
  ASSERT_TRUE(tabs->isTabVisible(pgRC));
  tabs->setCurrentIndex(pgRC);
  const TNumberRecord circuit = j.PositionIn("1П");
  ASSERT_GE(circuit.NData, 0);
  w.NavLine()->SetPosition(circuit);
  pages.Redraw();
  EXPECT_EQ(w.SignalPages().Grids.NameRC.rfind("Рельсовая цепь: A - B", 0), 0u) << w.SignalPages().Grids.NameRC;
  EXPECT_NE(w.SignalPages().Grids.NameRC.find("1П"), std::string::npos);
  EXPECT_FALSE(pages.NoCodeALSNLabel()->isHidden());
  // The first circuit, "A", has no points: the scheme's place in it.
  w.Scheme().SetDistance(w.LoadedTrip().ArrObj[0].BeginDistance);
  ASSERT_EQ(w.NavLine()->Position().NData, 0);
  pages.Redraw();
  EXPECT_TRUE(pages.NoCodeALSNLabel()->isHidden());
  EXPECT_TRUE(pages.NoCodeALSENLabel()->isHidden());

  // The rail-circuit list beside the scheme: one row per circuit, named by
  // its parents and result; a row chosen makes its circuit current.
  QListWidget* list = w.RCList();
  ASSERT_EQ(list->count(), static_cast<int>(j.trip().NumObj.size()));
  const int row = circuit.NData >= 0 ? [&] {
    for (int k = 0; k < static_cast<int>(j.trip().NumObj.size()); ++k)
      if (j.trip().NumObj[static_cast<std::size_t>(k)].NameRC == "1П") return k;
    return -1;
  }() : -1;
  ASSERT_GE(row, 0);
  EXPECT_EQ(list->item(row)->text().left(5), "A - B");
  list->setCurrentRow(0);
  list->setCurrentRow(row);
  EXPECT_EQ(w.Scheme().CurrentRCIndex(), row);
  QToolButton* show = testing::ToolButton(w, "список РЦ");
  ASSERT_NE(show, nullptr);
  show->click();
  EXPECT_TRUE(list->isHidden());
  show->click();
  EXPECT_FALSE(list->isHidden());

  // The SAUT page: the point listed by its ordinate, its loop shown.
  const analysis::TInfoDB& trip = j.trip();
  ASSERT_EQ(trip.AllSAUT.size(), 1u);
  ASSERT_TRUE(tabs->isTabVisible(pgSAUT));
  tabs->setCurrentIndex(pgSAUT);
  w.NavLine()->SetPosition(circuit);
  pages.Redraw();
  ASSERT_EQ(pages.SAUTList()->count(), 1);
  EXPECT_EQ(pages.SAUTList()->item(0)->text().toStdString(), Format("%.3f", {trip.AllSAUT[0].Ord_SAUT}));
  EXPECT_GT(trip.AllSAUT[0].Ord_SAUT, 10.3);
  TSautPointView* point = pages.SAUTPoint();
  ASSERT_NE(point->ParamGrid()->item(1, 1), nullptr);
  EXPECT_EQ(point->ParamGrid()->item(1, 1)->text(), "19 кГц");
  EXPECT_EQ(point->PlaceGrid()->item(1, 0)->text().toStdString(), point->Model()->SAUTinfo().Ordin);
  EXPECT_TRUE(testing::HasContent(testing::RenderToFile(w, "analyst_window_saut")));

  // The second coil set: the trip is decoded again from it.
  QToolButton* pk1 = testing::ToolButton(w, "ПК1");
  QToolButton* pk2 = testing::ToolButton(w, "ПК2");
  ASSERT_NE(pk1, nullptr);
  ASSERT_NE(pk2, nullptr);
  EXPECT_TRUE(pk1->isChecked());
  ASSERT_TRUE(pk2->isEnabled());
  pk2->click();
  EXPECT_EQ(w.OpenModel().Loader()->Channel(), 1);
  EXPECT_TRUE(pk2->isChecked());
  EXPECT_NE(w.Status().Text().find("Загрузка данных завершена"), std::string::npos) << w.Status().Text();
  EXPECT_EQ(pages.ENHeader(), "Параметры сигнала АЛС-ЕН (Москва - СПб)");
  pk1->click();
  EXPECT_EQ(w.OpenModel().Loader()->Channel(), 0);
  EXPECT_FALSE(trip.DataPoint.empty());
}

// What stands inside a scroll area of a page is seen without scrolling.
bool WhollyShown(const QWidget* W) {
  for (const QWidget* p = W->parentWidget(); p; p = p->parentWidget())
    if (const auto* area = qobject_cast<const QScrollArea*>(p)) {
      const QRect r(W->mapTo(area->viewport(), QPoint(0, 0)), W->size());
      return area->viewport()->rect().contains(r);
    }
  return true;
}

// Every row and column of a table stands whole in its viewport.
void ExpectWholeTable(const QTableWidget* T, const std::string& Where) {
  EXPECT_LE(T->verticalHeader()->length(), T->viewport()->height()) << Where << " " << T->objectName().toStdString();
  EXPECT_LE(T->horizontalHeader()->length(), T->viewport()->width()) << Where << " " << T->objectName().toStdString();
}

// At both screen sizes: every chart of every page keeps its least plot
// height, every table shows its rows whole, the trip chart's legend stands
// under a plot taller than it, and each value of the SAUT point (grids,
// captions, telegram) is seen whole without scrolling. On the large screen
// no page needs scrolling at all.
TEST(ViewerAnalystWindow, PagesChartsAndTablesAreWholeAtBothScreenSizes) {
  for (const QSize size : {QSize(1600, 1000), QSize(1280, 800)}) {
    JunctionWindow j(0, false, size);
    TViewDataFrm& w = *j.w;
    ASSERT_TRUE(w.MainPanelVisible());
    const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
    const bool large = size.width() >= 1600;
    const TNumberRecord circuit = j.PositionIn("1П");
    w.NavLine()->SetPosition(circuit);
    QTabWidget* tabs = w.Pages();
    for (int p = 0; p < tabs->count(); ++p) {
      if (!tabs->isTabVisible(p)) continue;
      tabs->setCurrentIndex(p);
      w.PagesView()->Redraw();
      j.Settle();
      const std::string page = at + " page " + tabs->tabText(p).toStdString();
      for (TChartWidget* c : tabs->widget(p)->findChildren<TChartWidget*>()) {
        if (!c->isVisible()) continue;
        EXPECT_GE(c->axisRect()->height(), TSignalPagesView::kMinPlotHeight) << page << " " << c->objectName().toStdString();
        if (large) { EXPECT_TRUE(WhollyShown(c)) << page << " " << c->objectName().toStdString(); }
      }
      for (QTableWidget* t : tabs->widget(p)->findChildren<QTableWidget*>())
        if (t->isVisible()) {
          ExpectWholeTable(t, page);
          if (large) { EXPECT_TRUE(WhollyShown(t)) << page << " " << t->objectName().toStdString(); }
        }
    }
    testing::RenderToFile(w, "analyst_window_" + at);
    // The window itself stays within the screen: what the pages cannot show
    // they scroll, they do not push the window beyond it.
    EXPECT_LE(w.height(), size.height()) << at;
    EXPECT_LE(w.minimumSizeHint().height(), size.height()) << at;

    // The trip chart: its plot readable, its legend whole under it.
    TChartWidget* chart = testing::TripChart(w);
    EXPECT_GE(chart->axisRect()->height(), TSignalPagesView::kMinPlotHeight) << at;
    EXPECT_LE(chart->legend->outerRect().bottom(), chart->height()) << at;
    EXPECT_LT(chart->legend->outerRect().height(), chart->axisRect()->height()) << at;

    // The SAUT point: every value whole and in sight.
    tabs->setCurrentIndex(pgSAUT);
    w.PagesView()->Redraw();
    j.Settle();
    TSautPointView* point = w.PagesView()->SAUTPoint();
    for (QTableWidget* g : {point->PlaceGrid(), point->ParamGrid(), point->DecodeGrid()}) {
      ExpectWholeTable(g, at + " SAUT");
      EXPECT_TRUE(WhollyShown(g)) << at;
      for (int r = 0; r < g->rowCount(); ++r)
        for (int c = 0; c < g->columnCount(); ++c)
          if (const QTableWidgetItem* item = g->item(r, c)) {
            EXPECT_LE(g->fontMetrics().horizontalAdvance(item->text()), g->columnWidth(c))
                << at << " " << item->text().toStdString();
          }
    }
    EXPECT_FALSE(point->ParamGrid()->item(1, 1)->text().isEmpty());
    for (QLabel* l : {point->CaptionLabel(), point->DeltaLabel(), point->LBULabel()}) {
      if (l->text().isEmpty()) continue;
      EXPECT_GE(l->width(), l->sizeHint().width()) << at << " " << l->text().toStdString();
      EXPECT_TRUE(WhollyShown(l)) << at;
    }
    QPlainTextEdit* memo = point->DecodeMemo();
    EXPECT_FALSE(memo->toPlainText().isEmpty());
    EXPECT_GE(memo->viewport()->height(), 4 * memo->fontMetrics().lineSpacing()) << at;
    EXPECT_TRUE(WhollyShown(memo)) << at;
    // Nothing of the point stands on another part of it.
    const QList<QWidget*> parts = {point->PlaceGrid(), point->ParamGrid(), point->DeltaLabel(), point->DecodeGrid(),
                                   point->LBULabel(), memo};
    for (int a = 0; a < parts.size(); ++a)
      for (int b = a + 1; b < parts.size(); ++b)
        if (parts[a]->isVisible() && parts[b]->isVisible() && parts[a]->height() > 0 && parts[b]->height() > 0) {
          EXPECT_FALSE(parts[a]->geometry().intersects(parts[b]->geometry())) << at << " " << a << " " << b;
        }
  }
}

// What has no data shows none: the SAUT chart of a trip without SAUT points.
TEST(ViewerAnalystWindow, PagesClearWhatHasNoData) {
  JunctionWindow j(0);
  TViewDataFrm& w = *j.w;
  const TNumberRecord circuit = j.PositionIn("1П");
  w.NavLine()->SetPosition(circuit);
  QTabWidget* tabs = w.Pages();
  TSignalPages& pages = w.SignalPages();
  const auto points = [](const TChartModel& m) {
    std::size_t n = 0;
    for (int s = 0; s < m.SeriesCount(); ++s) n += m.Series(s).Count();
    return n;
  };
  tabs->setCurrentIndex(pgSAUT);
  w.PagesView()->Redraw();
  ASSERT_GT(points(pages.SAUT.Chart), 0u);

  // The same trip without its SAUT point, opened again.
  std::filesystem::remove(j.dir / "data/2025.01.15 10-00/p.saut");
  testing::OpenForm(w)->SelectData();
  testing::OpenForm(w)->SelectLine(0);
  testing::OpenForm(w)->OpenTrip();
  ASSERT_TRUE(j.trip().AllSAUT.empty());
  tabs->setCurrentIndex(pgSAUT);
  w.PagesView()->Redraw();
  EXPECT_EQ(points(pages.SAUT.Chart), 0u);
  EXPECT_FALSE(w.PagesView()->SAUTList()->isEnabled());
}

TEST(ViewerAnalystWindow, RouteSchemeDrawsTheRouteUnderThePosition) {
  JunctionWindow j(0, true);
  TViewDataFrm& w = *j.w;
  ASSERT_TRUE(w.MainPanelVisible());
  w.SelectKm(true);
  ASSERT_NE(testing::RouteStrip(w), nullptr);
  TBranchSchemeWidget& strip = *testing::RouteStrip(w);
  ASSERT_NE(strip.Drawer(), nullptr);
  ASSERT_NE(strip.Drawer()->Branch(), nullptr);
  // The track-department ordinate as the options say.
  EXPECT_TRUE(strip.ShowPOrdin());

  // The route's stations, the block with its signal and its circuit.
  strip.RenderStrip();
  std::set<std::string> stations;
  for (const TSchemeShape* s : strip.Scene().FindAll(smkStationName)) stations.insert(s->Text.substr(0, 1));
  EXPECT_EQ(stations, (std::set<std::string>{"A", "B", "C"}));
  EXPECT_NE(strip.Scene().Find(smkBlockSignal), nullptr);
  const TSchemeShape* circuitName = strip.Scene().Find(smkCircuitName);
  ASSERT_NE(circuitName, nullptr);
  EXPECT_EQ(circuitName->Text, "1П");

  // The navigation's position is the strip's marker: under it the circuit
  // "1П", its block "1" and the haul A - B.
  const TNumberRecord circuit = j.PositionIn("1П");
  ASSERT_GE(circuit.NData, 0);
  w.NavLine()->SetPosition(circuit);
  EXPECT_NEAR(strip.Drawer()->Distance(), w.Scheme().Distance(), 1e-9);
  strip.RenderStrip();
  const TSchemeShape* marker = strip.Scene().Find(smkPositionMarker);
  ASSERT_NE(marker, nullptr);
  const int x = (marker->X + marker->X2) / 2;
  EXPECT_NEAR(x, strip.XOfDistance(w.NavLine()->Distance()), 2);
  ASSERT_NE(strip.ObjectAt(x, 60), nullptr);
  EXPECT_EQ(strip.ObjectAt(x, 60)->ObjName(), "1П");
  ASSERT_NE(strip.ObjectAt(x, 30), nullptr);
  EXPECT_EQ(strip.ObjectAt(x, 30)->ObjName(), "1");

  // The strip stands over the chart's plot: in distance mode the strip's
  // marker and the chart's bar are at one x of the window, at the whole
  // trip's scale and zoomed in, on both screen sizes.
  w.SelectKm(true);
  TChartWidget* plot = testing::TripChart(w);
  ASSERT_NE(plot, nullptr);
  for (const QSize size : {QSize(1600, 1000), QSize(1280, 800)}) {
    w.resize(size);
    for (const bool zoomed : {false, true}) {
      if (zoomed) w.Navigation().ZoomPlus();
      else w.Navigation().ZoomNorm();
      w.NavLine()->SetPosition(circuit);
      for (int pass = 0; pass < 3; ++pass) {  // the window's layout, then the chart's
        QApplication::processEvents();
        plot->SyncNow();
        plot->replot();
      }
      const auto range = w.TripChartModel().EffectiveRange(axBottom);
      ASSERT_GT(w.NavLine()->BarX(), range.first);
      ASSERT_LT(w.NavLine()->BarX(), range.second);
      const int stripX = strip.mapTo(&w, QPoint(strip.XOfDistance(strip.Drawer()->Distance()), 0)).x();
      const int barX = plot->mapTo(&w, QPoint(qRound(plot->xAxis->coordToPixel(w.NavLine()->BarX())), 0)).x();
      EXPECT_NEAR(stripX, barX, 2) << size.width() << (zoomed ? " zoomed" : " whole trip");
      // The plot's edges are the strip's.
      EXPECT_NEAR(strip.mapTo(&w, QPoint(0, 0)).x(), plot->mapTo(&w, plot->axisRect()->topLeft()).x(), 1);
      EXPECT_NEAR(strip.width(), plot->axisRect()->width(), 1);
      // The list of circuits keeps its room right of the strip.
      EXPECT_GE(w.RCList()->width(), 150);
      EXPECT_GE(w.RCList()->x(), strip.x() + strip.width());
    }
  }
  // The window grown with the whole trip shown: the wider strip would show
  // more than the route at its scale; it shows the chart's range still.
  w.resize(1280, 800);
  w.Navigation().ZoomNorm();
  w.resize(1600, 1000);
  w.NavLine()->SetPosition(circuit);
  for (int pass = 0; pass < 3; ++pass) {
    QApplication::processEvents();
    plot->SyncNow();
    plot->replot();
  }
  EXPECT_NEAR(strip.BeginScreenDistance(), w.TripChartModel().EffectiveRange(axBottom).first, 1e-3);
  EXPECT_NEAR(strip.EndScreenDistance(), w.TripChartModel().EffectiveRange(axBottom).second, 1e-3);
  EXPECT_NEAR(strip.mapTo(&w, QPoint(strip.XOfDistance(strip.Drawer()->Distance()), 0)).x(),
              plot->mapTo(&w, QPoint(qRound(plot->xAxis->coordToPixel(w.NavLine()->BarX())), 0)).x(), 2);

  // A click on the strip over C moves the position there: the scheme's
  // circuit is the last result, the navigation's entry the last one.
  const TSchemeShape* c = nullptr;
  for (const TSchemeShape* s : strip.Scene().FindAll(smkStationName))
    if (s->Text.rfind("C", 0) == 0) c = s;
  ASSERT_NE(c, nullptr);
  const int cx = c->X + 3;  // the scene is built afresh at each paint
  const QPointF at(cx, 40);
  QMouseEvent press(QEvent::MouseButtonPress, at, strip.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&strip, &press);
  EXPECT_NEAR(w.Scheme().Distance(), strip.DistanceAtX(cx), 1e-6);
  EXPECT_EQ(w.Scheme().CurrentRCIndex(), static_cast<int>(j.trip().NumObj.size()) - 1);
  EXPECT_EQ(w.NavLine()->Position().NData, j.trip().Count - 1);
  EXPECT_EQ(w.RCList()->currentRow(), w.Scheme().CurrentRCIndex());

  // The wheel zooms the strip; the scheme and the trip chart show its range.
  const double before = w.Scheme().EndScreenDistance() - w.Scheme().BeginScreenDistance();
  const QPointF mid(strip.width() / 2.0, 40);
  QWheelEvent wheel(mid, strip.mapToGlobal(mid), QPoint(), QPoint(0, -600), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(&strip, &wheel);
  strip.RenderStrip();
  const double after = w.Scheme().EndScreenDistance() - w.Scheme().BeginScreenDistance();
  EXPECT_LT(after, before * 0.9);
  EXPECT_NEAR(w.Scheme().BeginScreenDistance(), strip.BeginScreenDistance(), 1e-6);
  const auto range = w.TripChartModel().EffectiveRange(axBottom);
  EXPECT_NEAR(range.first, w.Scheme().BeginScreenDistance(), 1e-6);
  EXPECT_NEAR(range.second, w.Scheme().EndScreenDistance(), 1e-6);

  // Another coil set decodes the trip again under the same strip.
  QToolButton* pk2 = testing::ToolButton(w, "ПК2");
  ASSERT_NE(pk2, nullptr);
  pk2->click();
  EXPECT_EQ(strip.Drawer(), &w.OpenModel().Loader()->Stream()->Drawer());
  QApplication::processEvents();

  // The trip opened again: the new loader's route reads the ordinates (the
  // old loader, going, leaves the new trip's readers alone) and the strip
  // draws the new loader's drawer.
  const analysis::TStreamORBBD* first = w.OpenModel().Loader()->Stream();
  testing::OpenForm(w)->SelectData();
  testing::OpenForm(w)->SelectLine(0);
  testing::OpenForm(w)->OpenTrip();
  ASSERT_NE(w.OpenModel().Loader(), nullptr);
  EXPECT_NE(w.OpenModel().Loader()->Stream(), first);
  EXPECT_EQ(strip.Drawer(), &w.OpenModel().Loader()->Stream()->Drawer());
  ASSERT_TRUE(static_cast<bool>(j.trip().DistanceToOrdin));
  ASSERT_TRUE(static_cast<bool>(j.trip().OrdinText));
  EXPECT_NEAR(j.trip().DistanceToOrdin(w.Scheme().Distance()), strip.Drawer()->DistanceToOrdin(w.Scheme().Distance()),
              1e-6);
  QApplication::processEvents();
}

}  // namespace
}  // namespace orb

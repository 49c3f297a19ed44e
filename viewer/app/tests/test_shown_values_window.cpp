// What the main window shows belongs to the place and the unit it claims: the
// values are read from the window (its grids, charts, buttons and files) and
// compared with the loaded trip's records, on two recorded trips: one along
// the junction line (a route whose ordinates rise, jump back at B and fall,
// a SAUT point in "1П") and one recorded without a route, with ALS-EN.
// Before Qt, whose "signals" keyword would hide the synthesis' namespace.
#include "testing/scripted_prompts.h"
#include "testing/trips/junction_trip.h"
#include "testing/trips/loaded_trip.h"
#include "viewer/core/tests/recorded_trip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include "analysis/load_from_orbbd.h"
#include "media/orb_files_info.h"
#include "platform/format.h"
#include "testing/temp_dir.h"
#include "viewer/app/captures.h"
#include "viewer/app/result_grid_view.h"
#include "viewer/app/signal_pages_view.h"
#include "viewer/app/tests/form_test_support.h"
#include "viewer/app/tests/shown_values_protocol.h"
#include "viewer/app/text_editor_form.h"
#include "viewer/app/trip_open_form.h"
#include "viewer/app/view_main_window.h"
#include "viewer/core/trip_loader.h"
#include "widgets/chart_widget.h"
#include "widgets/event_guard.h"
#include "widgets/tests/typing.h"

namespace orb {
namespace {

namespace fs = std::filesystem;

constexpr const char* kJunction = "2025.01.15 10-00";
constexpr const char* kNoRoute = "2025.01.16 11-00";

// The main window over a data folder holding the junction trip (with a SAUT
// point in the middle of "1П") and, when asked, a trip without a route.
struct ShownWindow {
  testing::TempDir dir{"viewer-shown-values"};
  testing::ScopedEnv root{"ORB_ROOT", dir.Str("root")};
  testing::JunctionTrip rec{dir.Str(std::string("data/") + kJunction)};
  ScriptedPrompts prompts;
  TViewerSettings settings;
  std::unique_ptr<TViewerSettingsFile> file;
  std::unique_ptr<TViewDataFrm> w;

  explicit ShownWindow(bool NoRouteTrip = false, const std::string& Ini = "") {
    testing::WriteFileBytes(dir.Str(std::string("data/") + kJunction + "/p.saut"),
                            testing::SautPointFile(0.5f, rec.rec.EndCounts[12], analysis::StoredFileStem(rec.rec.Files[0]),
                                                   {0.1f, 0.4f, 0.2f}));
    if (NoRouteTrip) testing::RecordSyntheticTrip(testing::ViewerPagesScenario(), dir.Str(std::string("data/") + kNoRoute));
    if (!Ini.empty()) dir.Write("orbview.ini", Ini);
    file = std::make_unique<TViewerSettingsFile>(dir / "orbview.ini", prompts, dir.Str("view.log"));
    file->LoadProgramSettings(settings);
    settings.SelectDirSession = dir.Str("data");
    settings.SelectedSignals.SAUT = true;
    settings.SelectedSignals.ALSEN = true;
  }
  void Make(QSize Size = {1600, 1000}) {
    w = std::make_unique<TViewDataFrm>(settings, *file, prompts, false, MakeTripLoaderFactory(settings));
    w->resize(Size);
    w->show();
  }
  // Opens the trip of the folder through the trip-open form.
  void Open(const std::string& Folder) {
    w->OpenModel().OpenDataDirectory(dir.Str("data"));
    testing::OpenForm(*w)->SelectData();
    QListWidget* list = testing::OpenForm(*w)->TripList();
    int line = -1;
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->text().contains(QString::fromStdString(Folder))) line = i;
    ASSERT_GE(line, 0) << Folder;
    testing::OpenForm(*w)->SelectLine(line);
    testing::OpenForm(*w)->OpenTrip();
    ASSERT_TRUE(w->MainPanelVisible());
    ASSERT_NE(trip().PathFile.find(Folder), std::string::npos) << trip().PathFile;
  }
  void Settle() const { testing::SettleCharts(*w); }
  const analysis::TInfoDB& trip() const { return w->LoadedTrip(); }
  int EntryOf(int Point) const { return testing::EntryOfPoint(trip(), Point); }
  // The window's table that shows the grid model.
  QTableWidget* Table(const TGridModel& Model) const {
    for (TResultGridView* g : w->PagesView()->Grids())
      if (&g->Model() == &Model) return g;
    ADD_FAILURE() << "no table";
    return nullptr;
  }
  static QString Text(QTableWidget* T, int Col, int Row) {
    const QTableWidgetItem* item = T->item(Row, Col);
    return item ? item->text().trimmed() : QString();
  }
  TChartWidget* ChartOf(const TChartModel& Model) const {
    for (TChartWidget* c : w->findChildren<TChartWidget*>())
      if (c->Model() == &Model) return c;
    ADD_FAILURE() << "no chart";
    return nullptr;
  }
  // A click on a page's tab, as the user makes it.
  void ClickTab(int Page) const {
    QTabBar* bar = w->Pages()->tabBar();
    const QPoint at = bar->tabRect(Page).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    QApplication::sendEvent(bar, &release);
    QApplication::processEvents();
  }
};

// The ALS-EN table lists the records of the position and nothing else: a
// place with fewer records after one with more, and another trip after
// both, leave no row of the place before.
TEST(ViewerShownValues, ALSENTableHoldsTheRecordsOfThePositionOnly) {
  ShownWindow s(true);
  s.Make();
  s.Open(kNoRoute);
  const analysis::TInfoDB& trip = s.trip();
  ASSERT_FALSE(trip.ALSEN.empty());
  // The point with the most records, and one with fewer after it.
  int most = -1, fewer = -1;
  auto count = [&](int p) {
    const analysis::TDataPoint& d = trip.DataPoint[static_cast<std::size_t>(p)];
    return analysis::DataPointHasALSEN(trip, p) ? d.ALSENEND - d.ALSENBGN + 1 : 0;
  };
  for (int p = 0; p < static_cast<int>(trip.DataPoint.size()); ++p)
    if (most < 0 || count(p) > count(most)) most = p;
  ASSERT_GE(count(most), 5);  // more than the table's first rows
  for (int p = 0; p < static_cast<int>(trip.DataPoint.size()); ++p)
    if (count(p) < count(most)) fewer = p;
  ASSERT_GE(fewer, 0);
  QTableWidget* table = s.Table(s.w->SignalPages().Grids.ALSEN);
  ASSERT_NE(table, nullptr);
  s.w->Pages()->setCurrentIndex(pgALS);
  const auto rowsShown = [&] {
    std::vector<std::string> rows;
    for (int r = 1; r < table->rowCount(); ++r) rows.push_back(ShownWindow::Text(table, 0, r).toStdString());
    return rows;
  };
  const auto expected = [&](int Point) {
    std::vector<std::string> rows(static_cast<std::size_t>(table->rowCount() - 1));
    const analysis::TDataPoint& d = trip.DataPoint[static_cast<std::size_t>(Point)];
    for (int k = 0; analysis::DataPointHasALSEN(trip, Point) && k <= d.ALSENEND - d.ALSENBGN; ++k)
      rows[static_cast<std::size_t>(k)] =
          FormatDateTime("hh:nn:ss", trip.ALSEN[static_cast<std::size_t>(d.ALSENBGN + k)].Time);
    return rows;
  };
  for (const int p : {most, fewer, most, fewer}) {
    s.w->NavLine()->SetPosition({s.EntryOf(p), p});
    EXPECT_EQ(rowsShown(), expected(p)) << p;
  }
  // A place with five records in a table of eight rows, then the trip
  // without a route opened again (the table cleared by the load).
  s.w->NavLine()->SetPosition({s.EntryOf(most), most});
  s.Open(kJunction);
  s.w->Pages()->setCurrentIndex(pgALS);
  for (int r = 1; r < table->rowCount(); ++r)
    for (int c = 0; c < table->columnCount(); ++c) EXPECT_EQ(ShownWindow::Text(table, c, r), "") << c << " " << r;
}


// The right selector's signal stands against an axis of its own, with
// numbers and the signal's title, that reaches the trip's highest value.
TEST(ViewerShownValues, TheRightSignalHasAnAxisWithNumbersAndTitle) {
  for (const QSize size : {QSize(1600, 1000), QSize(1280, 800)}) {
    ShownWindow s;
    s.Make(size);
    s.Open(kJunction);
    const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
    QToolButton* right = testing::ToolButton(*s.w, "Сигнал правой оси");
    ASSERT_NE(right, nullptr);
    TChartWidget* chart = testing::TripChart(*s.w);
    struct Case {
      const char* item;
      const char* title;
      double highest;  // of the trip's values the axis carries
    };
    double speed = 0, alsn = 0;
    for (const analysis::TDataPoint& p : s.trip().DataPoint) {
      speed = std::max(speed, p.Speed * 3.6);
      alsn = std::max<double>(alsn, p.ALSN.Curr);
    }
    ASSERT_GT(speed, 100);
    // "АЛСН" is the left one's: the right takes speed, then back to "--".
    for (const Case& c : {Case{"СКОР.", "Скорость, км / ч", speed}, Case{"--", "", 0}}) {
      QAction* item = nullptr;
      for (QAction* a : right->menu()->actions())
        if (a->text() == c.item) item = a;
      ASSERT_NE(item, nullptr) << c.item;
      item->trigger();
      s.Settle();
      EXPECT_EQ(right->text(), c.item);
      if (std::string(c.item) == "--") {
        EXPECT_FALSE(chart->yAxis2->visible()) << at;
        continue;
      }
      EXPECT_TRUE(chart->yAxis2->visible()) << at << " " << c.item;
      EXPECT_TRUE(chart->yAxis2->tickLabels()) << at;
      // (On a low plot the title stands in two lines.)
      EXPECT_EQ(chart->yAxis2->label().replace('\n', ' ').toStdString(), c.title) << at;
      const QVector<QString> labels = chart->yAxis2->tickVectorLabels();
      EXPECT_GE(labels.size(), 2) << at;
      EXPECT_GE(chart->yAxis2->range().upper, c.highest) << at;
      // The axis stands inside the chart, its title too.
      EXPECT_LE(chart->axisRect()->right() + chart->yAxis2->offset(), chart->width()) << at;
    }
    // The left one keeps its own: the ALSN current's.
    EXPECT_EQ(chart->yAxis->label().toStdString(), "Ток АЛСН, А");
    EXPECT_GE(chart->yAxis->range().upper, alsn);
  }
}

// The rail-circuit page's times stand in the unit their headers name, and
// the unit chosen in the options ("секунды") is the one of both pages'
// headers at once, without a restart.
// The open options dialog's choice of the ALSN intervals' unit (milliseconds
// or "секунды"); null without it.
QComboBox* IntervalUnitBox() {
  auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  if (dialog)
    for (QComboBox* box : dialog->findChildren<QComboBox*>())
      if (box->count() == 2 && box->itemText(1).startsWith("секунды")) return box;
  return nullptr;
}

TEST(ViewerShownValues, TimesStandInTheUnitTheirHeadersName) {
  ShownWindow s;
  s.Make();
  s.Open(kJunction);
  TViewDataFrm& w = *s.w;
  // A circuit with a green code: its first intervals.
  int entry = -1;
  for (int i = 0; i < s.trip().Count && entry < 0; ++i)
    if (analysis::MinInt1(s.trip().Data[static_cast<std::size_t>(i)].TimeParam) > 0) entry = i;
  ASSERT_GE(entry, 0);
  const analysis::TData& d = s.trip().Data[static_cast<std::size_t>(entry)];
  const analysis::TTimeParamALSN& t = d.TimeParam;
  w.Pages()->setCurrentIndex(pgRC);
  w.NavLine()->SetPosition({entry, (d.DataPointBegin + d.DataPointEnd) / 2});
  QTableWidget* rc = s.Table(w.SignalPages().Grids.RCALSNTime);
  QTableWidget* point = s.Table(w.SignalPages().Grids.TimeAmp);
  ASSERT_NE(rc, nullptr);
  ASSERT_NE(point, nullptr);
  const int ms[6] = {analysis::MinInt1(t), analysis::AverInt1(t), analysis::MaxInt1(t),
                     analysis::MinPulse1(t), analysis::AverPulse1(t), analysis::MaxPulse1(t)};
  const auto expectRow = [&](bool Seconds) {
    for (int c = 0; c < 6; ++c) {
      const QString head = ShownWindow::Text(rc, c, 0);
      EXPECT_TRUE(head.endsWith(Seconds ? ", с" : ", мс")) << head.toStdString();
      const std::string value = ShownWindow::Text(rc, c, 1).toStdString();
      const std::string want = Seconds ? Format(CommaFormatSettings(), "%.2f", {ms[c] / 1000.0}) : IntToStr(ms[c]);
      EXPECT_EQ(value.substr(0, value.find(' ')), want) << c;
    }
  };
  expectRow(false);
  // The ALS page's interval row: milliseconds.
  w.Pages()->setCurrentIndex(pgALS);
  EXPECT_EQ(ShownWindow::Text(point, 0, 1), "Интерв., мс");

  // "секунды" in Параметры → АЛСН, then "Ввод".
  bool chosen = false;
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    if (QComboBox* unit = IntervalUnitBox()) {
      EXPECT_EQ(unit->currentIndex(), 0);
      unit->setCurrentIndex(1);
      emit unit->activated(1);
      chosen = true;
    }
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
      if (b->text().trimmed() == "Ввод") b->click();
  });
  w.ShowOptions();
  ASSERT_TRUE(chosen);
  ASSERT_TRUE(s.settings.IntTimeALSNSec);
  EXPECT_EQ(ShownWindow::Text(point, 0, 1), "Интерв., с");
  w.Pages()->setCurrentIndex(pgRC);
  expectRow(true);
  // The options show the unit the settings hold.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    QComboBox* unit = IntervalUnitBox();
    EXPECT_TRUE(unit && unit->currentIndex() == 1);
    dialog->reject();
  });
  w.ShowOptions();
}

// The TRC chart around a place by the ordinate jump shows its stretch: the
// kilometre marks and the bottom axis stay within the 1,5 km around it.
TEST(ViewerShownValues, TRCChartShowsItsStretchAtTheOrdinateJump) {
  ShownWindow s;
  s.settings.SelectedSignals.TRC = true;
  s.Make();
  s.Open(kJunction);
  TViewDataFrm& w = *s.w;
  // Places before, at and after the jump at B (the route's distance where
  // the ordinate falls back).
  const analysis::TInfoDB& trip = s.trip();
  double jump = -1;
  for (std::size_t k = 1; k < trip.DataPoint.size(); ++k)
    if (trip.DataPoint[k].KPIOrd < trip.DataPoint[k - 1].KPIOrd - 1) jump = trip.DataPoint[k].KPIDist;
  ASSERT_GT(jump, 0);
  ASSERT_TRUE(w.Pages()->isTabVisible(pgTRC));
  w.Pages()->setCurrentIndex(pgTRC);
  const TChartModel& chart = w.SignalPages().TRC.Chart;
  TChartWidget* widget = s.ChartOf(chart);
  ASSERT_NE(widget, nullptr);
  for (const double at : {jump - 0.5, jump - 0.05, jump + 0.05, jump + 0.5}) {
    int point = 0;
    for (std::size_t k = 0; k < trip.DataPoint.size(); ++k)
      if (std::fabs(trip.DataPoint[k].KPIDist - at) < std::fabs(trip.DataPoint[point].KPIDist - at))
        point = static_cast<int>(k);
    w.NavLine()->SetPosition({s.EntryOf(point), point});
    s.Settle();
    const double d = w.NavLine()->Distance();
    const TChartSeries& km = chart.Series(w.SignalPages().TRC.KmSeries);
    for (std::size_t k = 0; k < km.Count(); ++k) {
      EXPECT_GE(km.X[k], d - 0.85) << at << " " << km.Labels[k];
      EXPECT_LE(km.X[k], d + 0.85) << at << " " << km.Labels[k];
      // The mark names the kilometre the route has there.
      const double ordinate = trip.DistanceToOrdin(km.X[k] + 1e-6);
      EXPECT_EQ(km.Labels[k], IntToStr(static_cast<int>(std::floor(ordinate + 1e-6)))) << at;
    }
    const QCPRange range = widget->xAxis->range();
    EXPECT_GE(range.lower, d - 0.85) << at;
    EXPECT_LE(range.upper, d + 0.85) << at;
  }
}

// A trip recorded without a route offers no protocol and no rail-circuit
// page; the trip with a route offers both again.
TEST(ViewerShownValues, ATripWithoutARouteOffersNoProtocolNorCircuitPage) {
  ShownWindow s(true);
  s.Make();
  QToolButton* protocol = s.w->findChild<QToolButton*>("sbProtocol");
  ASSERT_NE(protocol, nullptr);
  for (const char* folder : {kNoRoute, kJunction, kNoRoute}) {
    s.Open(folder);
    const bool route = std::string(folder) == kJunction;
    EXPECT_EQ(protocol->isEnabled(), route) << folder;
    EXPECT_EQ(s.w->Pages()->isTabVisible(pgRC), route) << folder;
    s.w->ShowProtocolForm();
    EXPECT_EQ(s.w->MainPanelVisible(), !route) << folder;
    s.w->OpenRoad();
  }
}

// The first click on "САУТ" after a load shows the SAUT point nearest the
// position and leaves the position where it was.
TEST(ViewerShownValues, TheSAUTPageLeavesThePositionWhereItWas) {
  ShownWindow s;
  s.Make();
  s.Open(kJunction);
  TViewDataFrm& w = *s.w;
  ASSERT_TRUE(w.NavLine()->IsFirst());
  ASSERT_EQ(w.NavLine()->Position().NDataPoint, 0);
  const int first = w.NavLine()->Position().NData;
  const double before = w.NavLine()->Distance();
  ASSERT_TRUE(w.Pages()->isTabVisible(pgSAUT));
  s.ClickTab(pgSAUT);
  ASSERT_EQ(w.Pages()->currentIndex(), pgSAUT);
  EXPECT_EQ(w.NavLine()->Position().NData, first);
  EXPECT_EQ(w.NavLine()->Position().NDataPoint, 0);
  EXPECT_DOUBLE_EQ(w.NavLine()->Distance(), before);
  // The point is shown; a click on it in the list moves the position there.
  QListWidget* list = w.PagesView()->SAUTList();
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->currentRow(), 0);
  s.ClickTab(pgALS);
  s.ClickTab(pgSAUT);
  EXPECT_EQ(w.NavLine()->Position().NDataPoint, 0);
}

// "Копировать" puts the time parameters on the clipboard, the ALS-EN value
// among them: the cell (1, 5) of the ALS-EN table the window shows.
TEST(ViewerShownValues, CopyTakesTheALSENValueOfTheTable) {
  ShownWindow s(true);
  s.Make();
  s.Open(kNoRoute);
  const analysis::TInfoDB& trip = s.trip();
  int point = -1;
  for (int p = 0; p < static_cast<int>(trip.DataPoint.size()) && point < 0; ++p) {
    const analysis::TDataPoint& d = trip.DataPoint[static_cast<std::size_t>(p)];
    if (analysis::DataPointHasALSEN(trip, p) && d.ALSENEND - d.ALSENBGN >= 4) point = p;
  }
  ASSERT_GE(point, 0);
  s.w->Pages()->setCurrentIndex(pgALS);
  s.w->NavLine()->SetPosition({s.EntryOf(point), point});
  QTableWidget* table = s.Table(s.w->SignalPages().Grids.ALSEN);
  ASSERT_NE(table, nullptr);
  const QString shown = ShownWindow::Text(table, 1, 5);
  ASSERT_FALSE(shown.isEmpty());
  QToolButton* copy = testing::ToolButton(*s.w, "Копировать временные параметры в буфер обмена");
  ASSERT_NE(copy, nullptr);
  QApplication::clipboard()->clear();
  copy->click();
  const QStringList lines = QApplication::clipboard()->text().split("\r\n");
  ASSERT_EQ(lines.size(), 5);
  const QString head = "Среднее значение тока АЛС-ЕН, А\t";
  ASSERT_TRUE(lines[4].startsWith(head)) << lines[4].toStdString();
  EXPECT_EQ(lines[4].mid(head.size()).trimmed(), shown);
}

// A circuit whose current is below its limit by less than the cell's
// hundredths: the cells say why with as many decimals as it takes, the
// circuit is the viewer's faulty one and the protocol's "не норма" alike.
TEST(ViewerShownValues, AFaultyCurrentReadsBelowItsLimitAndIsTheProtocolsToo) {
  ShownWindow s;
  s.Make();
  s.Open(kJunction);
  TViewDataFrm& w = *s.w;
  const analysis::TInfoDB& trip = s.trip();
  // A point of a green-coded circuit and its current.
  int point = -1, rc = -1;
  for (int k = 0; k < static_cast<int>(trip.NumObj.size()) && point < 0; ++k) {
    const analysis::TNumObj& o = trip.NumObj[static_cast<std::size_t>(k)];
    if (o.RCIndex < 0 || o.NameRC == "1П" || !analysis::TrackCircuitHasData(trip, o.RCIndex)) continue;
    const analysis::TData& d = trip.Data[static_cast<std::size_t>(o.RCIndex)];
    for (int j = d.DataPointBegin + 4; j <= d.DataPointEnd - 4 && point < 0; ++j)
      if (!trip.DataPoint[static_cast<std::size_t>(j)].Wrong && trip.DataPoint[static_cast<std::size_t>(j)].ALSN.Curr > 1)
        point = j, rc = k;
  }
  ASSERT_GE(point, 0);
  // The lowest current of that circuit, and a limit a little above it that
  // reads the same in hundredths.
  const analysis::TData& d = trip.Data[static_cast<std::size_t>(trip.NumObj[static_cast<std::size_t>(rc)].RCIndex)];
  double lowest = 1e9;
  for (int j = d.DataPointBegin; j <= d.DataPointEnd; ++j)
    if (!trip.DataPoint[static_cast<std::size_t>(j)].Wrong)
      lowest = std::min(lowest, trip.DataPoint[static_cast<std::size_t>(j)].ALSN.Curr);
  const double limit = std::round(lowest * 100) / 100 > lowest + 1e-5 ? std::round(lowest * 100) / 100 : lowest + 2e-4;
  const std::string limitText = Format(CommaFormatSettings(), "%.4f", {limit});
  ASSERT_EQ(Format(CommaFormatSettings(), "%.2f", {lowest}), Format(CommaFormatSettings(), "%.2f", {limit}));
  ASSERT_FALSE(analysis::RCHasFailures(trip, rc));
  ASSERT_FALSE(testing::ProtocolMarksCircuit(trip, s.settings, rc));
  // The limit of every traction given in Параметры → АЛСН.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    QTabWidget* kinds = nullptr;
    for (QTabWidget* t : dialog->findChildren<QTabWidget*>())
      if (t->count() == 4 && t->tabText(0) == "Авт. АЛСН 25 Гц") kinds = t;
    ASSERT_NE(kinds, nullptr);
    for (int k = 0; k < 4; ++k) {
      QLineEdit* lowestField = kinds->widget(k)->findChildren<QLineEdit*>().value(0);
      ASSERT_NE(lowestField, nullptr);
      lowestField->setText(QString::fromStdString(limitText));
    }
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
      if (b->text().trimmed() == "Ввод") b->click();
  });
  w.ShowOptions();
  ASSERT_NEAR(s.settings.MinLimitCurrentALSN[0], limit, 1e-6);
  EXPECT_TRUE(analysis::RCHasFailures(trip, rc));
  EXPECT_TRUE(testing::ProtocolMarksCircuit(trip, s.settings, rc));
  // The lowest point's cell and the circuit's "Ток мин." cell.
  int low = d.DataPointBegin;
  for (int j = d.DataPointBegin; j <= d.DataPointEnd; ++j)
    if (!trip.DataPoint[static_cast<std::size_t>(j)].Wrong &&
        trip.DataPoint[static_cast<std::size_t>(j)].ALSN.Curr == lowest)
      low = j;
  ASSERT_TRUE(trip.DataPoint[static_cast<std::size_t>(low)].ALSNErr.Contains(analysis::alsnerrCurrentBelow));
  w.Pages()->setCurrentIndex(pgALS);
  w.NavLine()->SetPosition({trip.NumObj[static_cast<std::size_t>(rc)].RCIndex, low});
  w.Pages()->setCurrentIndex(pgRC);
  const auto readsWhy = [](const QString& Cell) {
    const QStringList parts = Cell.split(" < ");
    EXPECT_EQ(parts.size(), 2) << Cell.toStdString();
    if (parts.size() != 2) return;
    EXPECT_NE(parts[0].trimmed(), parts[1].trimmed()) << Cell.toStdString();
    EXPECT_LT(parts[0].trimmed().replace(',', '.').toDouble(), parts[1].trimmed().replace(',', '.').toDouble())
        << Cell.toStdString();
  };
  readsWhy(ShownWindow::Text(s.Table(w.SignalPages().Grids.RCALSNCurr), 2, 1));
  w.Pages()->setCurrentIndex(pgALS);
  readsWhy(ShownWindow::Text(s.Table(w.SignalPages().Grids.ALSNAmpl), 1, 0));
}

// The popup editor over the train number: Enter stores the typed number (no
// line break goes in); a text that is no number is refused with a message
// and the number stored stays.
TEST(ViewerShownValues, TheTrainNumberIsStoredOnEnterAndNeverAsZero) {
  ShownWindow s;
  const std::string folder = s.dir.Str(std::string("data/") + kJunction);
  {
    TORBFilesInfo info(folder);
    TORBExtraHeaderBlock h = info.ExtraHeader();
    h.NumTrain = 2402;
    info.SetExtraHeader(h);
  }
  s.Make();
  TFormOpenFileORBBD& form = *testing::OpenForm(*s.w);
  s.w->OpenModel().OpenDataDirectory(s.dir.Str("data"));
  form.SelectData();
  form.SelectLine(0);
  ASSERT_EQ(form.InfoGrid()->item(5, 1)->text(), "2402");
  QToolButton* edit = testing::ToolButton(form, "№ поезда");
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(edit->isEnabled());
  auto* editor = s.w->findChild<TfrmTextEditor*>();
  ASSERT_NE(editor, nullptr);
  const auto stored = [&] { return TORBFilesInfo(folder).ExtraHeader().NumTrain; };

  edit->click();
  ASSERT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->Memo()->toPlainText(), "2402");
  editor->Memo()->selectAll();
  testing::TypeKeys(editor->Memo(), "1235");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(editor->Memo(), &enter);
  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(stored(), 1235u);
  EXPECT_EQ(form.InfoGrid()->item(5, 1)->text(), "1235");

  // Pasted text that is no number: refused, said so, nothing stored.
  const std::size_t boxes = s.prompts.Count();
  edit->click();
  editor->Memo()->setPlainText("12a");
  editor->ApplyButton()->click();
  EXPECT_EQ(stored(), 1235u);
  EXPECT_EQ(form.InfoGrid()->item(5, 1)->text(), "1235");
  ASSERT_EQ(s.prompts.Count(), boxes + 1);
  EXPECT_NE(s.prompts.Last().text.find("12a"), std::string::npos) << s.prompts.Last().text;
  EXPECT_EQ(s.prompts.Last().icon, TPromptIcon::Warning);
}

// Exit with the options' fields all empty and a settings file whose every
// value is empty: no number is read from an empty text (no box but the
// options' own Russian one), and the settings are written.
TEST(ViewerShownValues, ExitWithEveryFieldEmptyReadsNoEmptyNumber) {
  // A settings file as the program writes it, then every value emptied.
  std::string ini;
  {
    ShownWindow first;
    first.Make();
    first.Open(kJunction);
    first.w->close();
    first.w.reset();
    std::ifstream in(first.dir / "orbview.ini");
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const auto eq = line.find('=');
      ini += (eq == std::string::npos || line.rfind("[", 0) == 0 ? line : line.substr(0, eq + 1)) + "\n";
    }
  }
  ASSERT_NE(ini.find("MinCurr_0="), std::string::npos);
  std::vector<std::string> failures;
  TEventGuardScope guard({"", [&](const std::string& Text) { failures.push_back(Text); }});
  // Boxes the guard opens are closed at once (the failure is kept above).
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->reject();
  });
  closer.start(20);
  {
    ShownWindow s(false, ini);
    s.Make();
    s.Open(kJunction);
    // Every field of the options emptied, "Ввод", then "Отмена".
    std::string message;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      for (QLineEdit* e : dialog->findChildren<QLineEdit*>()) e->clear();
      // The dialog's message box, answered as it comes.
      QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
          message = box->text().toStdString();
          box->accept();
        }
      });
      for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text().trimmed() == "Ввод") b->click();
      for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text().trimmed() == "Отмена") b->click();
    });
    s.w->ShowOptions();
    EXPECT_EQ(message, "Значение \"\" не является числом!");
    // The marker memo has the focus when the window goes.
    if (auto* memo = s.w->findChild<QPlainTextEdit*>("mmMarkerText")) memo->setFocus();
    QToolButton* exitButton = s.w->findChild<QToolButton*>("sbExit");
    ASSERT_NE(exitButton, nullptr);
    exitButton->click();
    QApplication::processEvents();
    s.w.reset();
    QApplication::processEvents();
    EXPECT_TRUE(failures.empty()) << failures.front();
    std::ifstream written(s.dir / "orbview.ini");
    const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("MinCurr_0=6"), std::string::npos);
  }
  EXPECT_TRUE(failures.empty()) << failures.front();
}

}  // namespace
}  // namespace orb

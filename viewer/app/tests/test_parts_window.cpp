// The main window on the junction trip, opened through the trip-open form
// at both screen sizes, as an analyst meets it: the pages' frames, marks and
// axis items, the trip chart's layers in their legend's colours, the wheel,
// the tool bar, the marker list and the trip-open form's texts, and Qt's own
// dialogs in Russian.
// First: the trip's synthesis comes before Qt.
#include "viewer/app/tests/junction_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <set>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include "analysis/load_from_orbbd.h"
#include "testing/temp_dir.h"
#include "viewer/app/result_grid_view.h"
#include "viewer/app/saut_point_view.h"
#include "viewer/app/signal_pages_view.h"
#include "viewer/app/tests/form_test_support.h"
#include "viewer/app/trip_open_form.h"
#include "viewer/app/view_main_window.h"
#include "viewer/core/trip_chart.h"
#include "viewer/core/trip_loader.h"
#include "model/rail_objects.h"
#include "model/rail_objects_streams.h"
#include "platform/component_stream.h"
#include "widgets/chart_widget.h"
#include "widgets/qt_translations.h"
#include "widgets/tests/manual_captions.h"

namespace orb {
namespace {

const QSize kScreens[] = {{1600, 1000}, {1280, 800}};

std::string At(QSize s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); }

// The junction trip with a one-loop SAUT point in "1П" whose current
// (0,99 A) is over the upper limit, opened in the main window.
struct PartsWindow : testing::JunctionWindow {
  explicit PartsWindow(QSize Size = {1600, 1000}, bool Open = true, bool Debug = false)
      : testing::JunctionWindow("viewer-parts", {.Size = Size,
                                                 .Open = Open,
                                                 .Debug = Debug,
                                                 .Point = [](TSAUTOutInf& inf, TSAUTCalibrKoef&) {
                                                   inf.I1 = 0.99f;
                                                   inf.Samples1 = 0.99f;
                                                 }}) {}
};

// The pixels of a colour (0x00BBGGRR) within a box of the image.
int PixelsOf(const QImage& Img, TChartColor Color, const QRect& Box) {
  const QColor c = ChartColorToQColor(Color);
  int n = 0;
  for (int y = Box.top(); y <= Box.bottom(); ++y)
    for (int x = Box.left(); x <= Box.right(); ++x)
      if (Img.valid(x, y) && QColor(Img.pixel(x, y)).rgb() == c.rgb()) ++n;
  return n;
}

// The chart as it is on screen, brought up to its model.
QImage ShownChart(TChartWidget& C) {
  C.SyncNow();
  C.replot();
  QApplication::processEvents();
  return C.grab().toImage();
}

QStringList TickLabels(TChartWidget& C, int ModelAxis) {
  ShownChart(C);
  QStringList out;
  for (const QString& l : C.PlotAxis(ModelAxis)->tickVectorLabels()) out << l;
  return out;
}

// A label whose text is shown whole.
void ExpectWholeLabel(const QWidget* W, const std::string& Where) {
  ASSERT_NE(W, nullptr) << Where;
  EXPECT_TRUE(W->isVisible()) << Where;
  EXPECT_GE(W->width(), W->sizeHint().width()) << Where;
}

// At both sizes, the signal pages: the SAUT current over its limit framed
// red, the phase view's items, the spectrum's nominal frequencies and its
// labelled sliders, the TRC points' caption in one line, the magnetic
// page's axis in Gs, the joint detector's seconds.
TEST(ViewerPartsWindow, SignalPagesFrameMarkAndLabel) {
  for (const QSize size : kScreens) {
    const std::string at = At(size);
    PartsWindow j(size, true, /*Debug=*/true);
    TViewDataFrm& w = *j.w;
    TSignalPages& pages = w.SignalPages();
    w.NavLine()->SetPosition(j.PositionIn("1П"));

    // SAUT: "0,99 > 0,60" in a red frame; the empty inner loop's cell none.
    j.ShowPage(pgSAUT);
    QTableWidget* param = w.PagesView()->SAUTPoint()->ParamGrid();
    ASSERT_NE(param->item(1, 6), nullptr);
    EXPECT_EQ(param->item(1, 6)->text().toStdString(), "0,99 > 0,60") << at;
    const QImage grid = param->grab().toImage();
    const QRect outer = param->visualItemRect(param->item(1, 6)).translated(param->viewport()->pos());
    const QRect inner = param->visualItemRect(param->item(2, 6)).translated(param->viewport()->pos());
    EXPECT_GE(PixelsOf(grid, 0x0000FF, outer), 2 * outer.width()) << at;
    EXPECT_EQ(PixelsOf(grid, 0x0000FF, inner), 0) << at;

    // ALS: the phase view's axis names -90, 0, 90 and 180 only.
    j.ShowPage(pgALS);
    QToolButton* phase = nullptr;
    for (QToolButton* b : w.Pages()->widget(pgALS)->findChildren<QToolButton*>())
      if (b->text() == "Фз") phase = b;
    ASSERT_NE(phase, nullptr);
    ASSERT_TRUE(phase->isVisible());
    phase->click();
    j.Settle();
    TChartWidget* en = j.ChartOf(pages.Osc.ChartEN);
    ASSERT_NE(en, nullptr);
    EXPECT_EQ(TickLabels(*en, axLeft), QStringList({"-90", "0", "90", "180"})) << at;
    testing::RenderToFile(*w.Pages()->widget(pgALS), "parts_phase_" + at);
    // (On a low plot the title stands in two lines.)
    EXPECT_EQ(en->PlotAxis(axLeft)->label().replace('\n', ' ').toStdString(), "Фаза, градусы");

    // Spectrum: the nominal frequencies over the plot, 25 Hz in the default
    // range, 5000 Hz in the widest; each slider named with its value.
    j.ShowPage(pgSpectrum);
    TChartWidget* bpf = j.ChartOf(pages.Osc.ChartBPF);
    ASSERT_NE(bpf, nullptr);
    EXPECT_TRUE(bpf->PlotAxis(axTop)->visible()) << at;
    EXPECT_TRUE(TickLabels(*bpf, axTop).contains("25")) << at << " " << TickLabels(*bpf, axTop).join(' ').toStdString();
    // Each slider's label beside it tells its value, as the slider's hint does.
    QWidget* spectrum = w.Pages()->widget(pgSpectrum);
    const char* texts[3] = {"Максимум:  1089 отсч.", "Минимальная:     0 Гц", "Максимальная:    49 Гц"};
    std::array<QLabel*, 3> labels{};
    for (int k = 0; k < 3; ++k) {
      for (QLabel* l : spectrum->findChildren<QLabel*>())
        if (l->text() == QString::fromUtf8(texts[k])) labels[static_cast<std::size_t>(k)] = l;
      ASSERT_NE(labels[static_cast<std::size_t>(k)], nullptr) << at << " " << texts[k];
      ExpectWholeLabel(labels[static_cast<std::size_t>(k)], at + " " + texts[k]);
    }
    QSlider* maxFrequency = nullptr;
    for (QSlider* slider : spectrum->findChildren<QSlider*>())
      if (slider->toolTip() == QString::fromUtf8(texts[2])) maxFrequency = slider;
    ASSERT_NE(maxFrequency, nullptr) << at;
    maxFrequency->setValue(999);
    j.Settle();
    testing::RenderToFile(*spectrum, "parts_spectrum_" + at);
    EXPECT_EQ(labels[2]->text().toStdString(), "Максимальная:  6993 Гц");
    EXPECT_EQ(maxFrequency->toolTip(), labels[2]->text());
    // The tonal carriers over 4 kHz (one at least where the width thins them).
    const QStringList wide = TickLabels(*bpf, axTop);
    EXPECT_TRUE(wide.contains("4545") || wide.contains("5000") || wide.contains("5555")) << at;

    // TRC: the points' check box says "Точки графиков" in one line.
    j.ShowPage(pgTRC);
    auto* points = w.findChild<QCheckBox*>("chkbxPointGraphTRC");
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->text().toStdString(), "Точки графиков");
    ExpectWholeLabel(points, at + " TRC points");

    // Magnetic field: the right axis in Gs, ten times the left one in mT.
    j.ShowPage(pgMagnet);
    TChartWidget* magnet = j.ChartOf(pages.Magnet.Chart);
    ASSERT_NE(magnet, nullptr);
    ShownChart(*magnet);
    EXPECT_TRUE(magnet->PlotAxis(axRight)->visible()) << at;
    EXPECT_TRUE(magnet->PlotAxis(axRight)->label().endsWith(QString::fromUtf8("Гс")))
        << magnet->PlotAxis(axRight)->label().toStdString();
    EXPECT_FALSE(TickLabels(*magnet, axRight).isEmpty()) << at;
    EXPECT_DOUBLE_EQ(magnet->PlotAxis(axRight)->range().upper, 10 * magnet->PlotAxis(axLeft)->range().upper);

    // Joints: the seconds over the plot, every two.
    ASSERT_TRUE(w.Pages()->isTabVisible(pgJoints));
    j.ShowPage(pgJoints);
    TChartWidget* sois = j.ChartOf(pages.SOIS.Chart);
    ASSERT_NE(sois, nullptr);
    ShownChart(*sois);
    EXPECT_TRUE(sois->PlotAxis(axTop)->visible()) << at;
    EXPECT_EQ(sois->PlotAxis(axTop)->label().toStdString(), "Время, с");
    const QStringList seconds = TickLabels(*sois, axTop);
    ASSERT_GE(seconds.size(), 3) << at;
    EXPECT_EQ(seconds.front(), "2");
  }
}

// The scroll area a widget of a page stands in.
QScrollArea* AreaOf(QWidget* W) {
  for (QWidget* p = W->parentWidget(); p; p = p->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(p)) return area;
  return nullptr;
}

// At 1280 x 800 the pages scroll to what does not fit: the ALS-EN
// oscillogram and the rail-circuit page's magnetogram come into sight whole,
// each with its 120-pixel plot, and the ALS-EN table with all its rows.
TEST(ViewerPartsWindow, SmallScreenPagesScrollToEveryChart) {
  PartsWindow j({1280, 800});
  TViewDataFrm& w = *j.w;
  w.NavLine()->SetPosition(j.PositionIn("1П"));
  TSignalPages& pages = w.SignalPages();
  struct Case {
    int Page;
    const TChartModel* Model;
  };
  for (const Case c : {Case{pgALS, &pages.Osc.ChartEN}, Case{pgRC, &pages.RC.ChartMagnet}}) {
    j.ShowPage(c.Page);
    TChartWidget* chart = j.ChartOf(*c.Model);
    ASSERT_NE(chart, nullptr);
    QScrollArea* area = AreaOf(chart);
    ASSERT_NE(area, nullptr) << c.Page;
    area->ensureWidgetVisible(chart, 0, 0);
    j.Settle();
    const QRect shown(chart->mapTo(area->viewport(), QPoint(0, 0)), chart->size());
    EXPECT_TRUE(area->viewport()->rect().contains(shown)) << c.Page;
    EXPECT_GE(chart->axisRect()->height(), TSignalPagesView::kMinPlotHeight) << c.Page;
  }
  j.ShowPage(pgALS);
  TResultGridView* table = nullptr;
  for (TResultGridView* g : w.PagesView()->Grids())
    if (&g->Model() == &pages.Grids.ALSEN) table = g;
  ASSERT_NE(table, nullptr);
  ASSERT_GT(table->rowCount(), 2);
  EXPECT_LE(table->verticalHeader()->length(), table->viewport()->height());
  QScrollArea* area = AreaOf(table);
  ASSERT_NE(area, nullptr);
  area->ensureWidgetVisible(table, 0, 0);
  j.Settle();
  EXPECT_TRUE(area->viewport()->rect().contains(QRect(table->mapTo(area->viewport(), QPoint(0, 0)), table->size())));
}

// The trip chart's layers in their legend's colours, in kilometres and in
// time, at both sizes: the block's name, the SAUT point (no picket square
// over it), the marker and the two limit lines.
TEST(ViewerPartsWindow, TripChartLayersTakeTheirLegendColours) {
  for (const QSize size : kScreens) {
    PartsWindow j(size);
    TViewDataFrm& w = *j.w;
    w.NavLine()->SetPosition(j.PositionIn("1П"));
    QToolButton* add = testing::ToolButton(w, "Добавить метку");
    ASSERT_NE(add, nullptr);
    add->click();
    TChartModel& model = w.TripChartModel();
    ASSERT_NE(testing::TripChart(w), nullptr);
    TChartWidget& chart = *testing::TripChart(w);
    for (const bool km : {true, false}) {
      w.SelectKm(km);
      w.Scheme().Scale(sclTrip, false);
      j.Settle();
      const std::string at = At(size) + (km ? " km" : " time");
      const QImage img = ShownChart(chart);
      for (const char* title : {"БУ", "САУТ", "Метки"}) {
        const int s = model.FindSeries(title);
        ASSERT_GE(s, 0) << title;
        const TChartSeries& series = model.Series(s);
        ASSERT_GE(series.Count(), 1u) << at << " " << title;
        const double px = chart.PlotAxis(series.XAxis)->coordToPixel(series.X[0]);
        const double py = chart.PlotAxis(series.YAxis)->coordToPixel(series.Y[0]);
        const QRect box(int(px) - 3, int(py) - 3, 7, 7);
        EXPECT_GE(PixelsOf(img, series.Color, box), 12) << at << " " << title;
      }
      // The kilometre and picket marks name the axis only.
      for (const char* title : {"Км", "Пикеты"}) EXPECT_FALSE(model.Series(model.FindSeries(title)).Pointer) << title;
      // The lower limits, each under its side's signal's limit title.
      for (const char* title : {DrawSignalInfo(DrawSignalFromInt(j.settings.LeftDrawSignal)).LimitTitle,
                                DrawSignalInfo(DrawSignalFromInt(j.settings.RightDrawSignal)).LimitTitle}) {
        const int s = model.FindSeries(title);
        ASSERT_GE(s, 0) << at << " " << title;
        const TChartSeries& series = model.Series(s);
        ASSERT_TRUE(series.Visible) << at << " " << title;
        ASSERT_GE(series.Count(), 2u);
        const int py = int(std::lround(chart.PlotAxis(series.YAxis)->coordToPixel(series.Y[0])));
        const QRect plot = chart.axisRect()->rect();
        EXPECT_GE(PixelsOf(img, series.Color, QRect(plot.left(), py - 1, plot.width(), 3)), plot.width() / 4)
            << at << " " << title;
      }
    }
  }
}

// A bar of full height keeps its label (the change of the code transmitter,
// "КПТ7  КПТ5") inside the plot, where it is seen.
TEST(ViewerPartsWindow, FullHeightBarShowsItsLabel) {
  TChartModel m;
  m.LegendVisible = false;
  m.SetAxisRange(axBottom, 0, 10);
  m.SetAxisRange(axLeft, 0, 100);
  const int kpt = m.AddSeries({.Title = "КПТ", .Kind = TSeriesKind::Bars, .Color = 0x008080, .LabelsVisible = true});
  m.Add(kpt, 5, 100, clChartDefault, "КПТ7  КПТ5");
  TChartWidget c;
  c.resize(600, 300);
  c.SetModel(&m);
  const QImage img = c.RenderImage({600, 300});
  const QRect plot = c.axisRect()->rect();
  // The label's ink in the plot's top band, away from the bar itself.
  const QRect band(plot.left(), plot.top(), plot.width(), 20);
  int ink = 0;
  for (int y = band.top(); y <= band.bottom(); ++y)
    for (int x = band.left(); x <= band.right(); ++x)
      if (std::abs(x - int(c.PlotAxis(axBottom)->coordToPixel(5))) > 2 && qGray(img.pixel(x, y)) < 160 &&
          QColor(img.pixel(x, y)) != QColor(Qt::black))
        ++ink;
  EXPECT_GE(ink, 20);
}

// The wheel over the trip chart: away from the user (a positive delta)
// coarsens the scale, towards the user refines it; the deltas of a few
// notches gather into a step.
TEST(ViewerPartsWindow, WheelOverTheTripChartScales) {
  PartsWindow j;
  TViewDataFrm& w = *j.w;
  ASSERT_NE(testing::TripChart(w), nullptr);
  TChartWidget& chart = *testing::TripChart(w);
  struct Case {
    int Delta;
    bool Coarser;
    double Start;  // metres per pixel; the whole route is about 3
  };
  for (const Case c : {Case{120, true, 1.5}, Case{-120, false, 100}}) {
    w.Scheme().SetRtScale(c.Start);
    j.Settle();
    const double before = w.Scheme().RtScale();
    const QPointF mid = chart.axisRect()->rect().center();
    for (int notch = 0; notch < 4; ++notch) {
      QWheelEvent wheel(mid, chart.mapToGlobal(mid), QPoint(), QPoint(0, c.Delta), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(&chart, &wheel);
    }
    j.Settle();
    if (c.Coarser) { EXPECT_GT(w.Scheme().RtScale(), before + 0.5) << c.Delta; }
    else EXPECT_LT(w.Scheme().RtScale(), before - 0.5) << c.Delta;
  }
}

// At both sizes: the settings, about, help and exit at the tool bar's right
// end, the marker list's columns whole, and before any trip the signal
// selectors name the settings' signals, not "--".
TEST(ViewerPartsWindow, ToolBarAndMarkerList) {
  for (const QSize size : kScreens) {
    const std::string at = At(size);
    PartsWindow fresh(size, false);
    // The main panel without a trip: the trip-open form closed.
    for (QPushButton* p : testing::OpenForm(*fresh.w)->findChildren<QPushButton*>())
      if (p->text().trimmed() == "Закрыть") p->click();
    for (QToolButton* b : {testing::ToolButton(*fresh.w, "Сигнал левой оси"), testing::ToolButton(*fresh.w, "Сигнал правой оси")}) {
      ASSERT_NE(b, nullptr);
      EXPECT_NE(b->text().toStdString(), "--") << at;
    }
    PartsWindow j(size);
    TViewDataFrm& w = *j.w;
    j.Settle();
    auto* bar = w.findChild<QWidget*>("pnlToolBar");
    ASSERT_NE(bar, nullptr);
    auto named = [&](const char* n) { return bar->findChild<QToolButton*>(n); };
    int leftEnd = 0;
    for (const char* n : {"sbOpenRoad", "sbProtocol", "spdbtnAddSelected", "spdbtnSaveSelected", "spdbtnPrintSelected",
                          "spdbtnCreateDocSD"}) {
      ASSERT_NE(named(n), nullptr) << n;
      leftEnd = std::max(leftEnd, named(n)->geometry().right());
    }
    int x = leftEnd + 50;  // past the room between the two ends
    for (const char* n : {"sbOption", "sbAbout", "sbHelp", "sbExit"}) {
      ASSERT_NE(named(n), nullptr) << n;
      EXPECT_GT(named(n)->x(), x) << at << " " << n;
      x = named(n)->x();
    }
    EXPECT_EQ(named("sbOption")->text().toStdString(), "Параметры");
    EXPECT_EQ(named("sbHelp")->text().toStdString(), "Помощь");
    EXPECT_GE(named("sbExit")->geometry().right(), bar->width() - 12) << at;

    // The marker list, shown, after a marker was added.
    auto* shown = w.findChild<QToolButton*>("sbMarkMarker");
    ASSERT_NE(shown, nullptr);
    if (!shown->isChecked()) shown->click();
    w.NavLine()->SetPosition(j.PositionIn("1П"));
    testing::ToolButton(w, "Добавить метку")->click();
    j.Settle();
    auto* grid = w.findChild<QTableWidget*>("sgEditorMarker");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(0, 1)->text().toStdString(), " Звук");
    for (int c = 0; c < 2; ++c)
      for (int r = 0; r < grid->rowCount(); ++r)
        EXPECT_LE(grid->fontMetrics().horizontalAdvance(grid->item(r, c)->text()) + 6, grid->columnWidth(c))
            << at << " " << grid->item(r, c)->text().toStdString();
    EXPECT_LE(grid->columnWidth(0) + grid->columnWidth(1) + 40, grid->viewport()->width()) << at;
  }
}

// The trip-open form at both sizes: the districts' and circuits' names
// whole, and a trip whose recording cannot be read says why it cannot be
// opened.
TEST(ViewerPartsWindow, TripOpenFormNamesWholeAndSaysWhyNot) {
  for (const QSize size : kScreens) {
    const std::string at = At(size);
    PartsWindow j(size, false);
    // Long station names, as the routes have them.
    {
      RegisterRailObjectClasses();
      const std::string session = j.dir.Str("data/2025.01.15 10-00/Узел.orbsn");
      TBranchLine line(nullptr);
      ReadComponentFromTextFile(session, &line);
      for (int i = 0; i < 3; ++i) {
        TStation* st = line.GetStation(i);
        st->Params().Name = "Станция " + std::to_string(i + 1) + " Сортировочная";
        st->ParamsToParamsList();
        st->SetObjNameAndKey();
      }
      line.SaveToFile(session);
    }
    // A trip whose only recording is damaged.
    std::filesystem::create_directories(j.dir / "data/2025.01.16 10-00");
    testing::WriteFileBytes(j.dir.Str("data/2025.01.16 10-00/trip 000.orb"), std::vector<std::uint8_t>(100, 7));
    TFormOpenFileORBBD& form = *testing::OpenForm(*j.w);
    form.SelectData();
    form.SelectLine(0);
    j.Settle();
    auto* districts = form.findChildren<QTableWidget*>().at(1);
    ASSERT_EQ(districts->horizontalHeaderItem(0)->text().toStdString(), "Участок");
    ASSERT_GE(districts->rowCount(), 1);
    EXPECT_NE(districts->item(0, 0)->text().toStdString().find("Станция 1"), std::string::npos)
        << districts->item(0, 0)->text().toStdString();
    for (QTableWidget* g : {districts, form.findChildren<QTableWidget*>().at(2)})
      for (int r = 0; r < g->rowCount(); ++r)
        for (int c = 0; c + 1 < g->columnCount(); ++c)
          if (const QTableWidgetItem* item = g->item(r, c)) {
            EXPECT_LE(g->fontMetrics().horizontalAdvance(item->text()) + 6, g->columnWidth(c))
                << at << " " << item->text().toStdString();
          }

    QPushButton* open = nullptr;
    for (QPushButton* b : form.findChildren<QPushButton*>())
      if (b->text() == " Открыть") open = b;
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->isEnabled());
    EXPECT_TRUE(open->toolTip().isEmpty());
    form.SelectLine(1);
    EXPECT_FALSE(open->isEnabled());
    const std::string why = open->toolTip().toStdString();
    EXPECT_EQ(why.rfind("Поездку открыть нельзя: trip 000.orb", 0), 0u) << why;
    EXPECT_NE(j.w->Status().Text().find(why), std::string::npos) << j.w->Status().Text();
  }
}

// The manual's pages of the analysis program name the captions of the
// windows they describe: the main window with its trip-open form and its
// protocol form (in the debug mode, whose buttons the manual names too), and
// the options dialog (with the button that opens it).
TEST(ViewerPartsWindow, TheManualNamesTheWindowsOwnCaptions) {
  PartsWindow j({1600, 1000}, true, /*Debug=*/true);
  TViewDataFrm& w = *j.w;
  std::set<std::string> options;
  QTimer::singleShot(0, [&] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      options = testing::ShownCaptions(*dialog);
      dialog->reject();
    }
  });
  auto* optionsButton = w.findChild<QToolButton*>("sbOption");
  ASSERT_NE(optionsButton, nullptr);
  optionsButton->click();
  ASSERT_FALSE(options.empty());
  w.ShowProtocolForm();
  const std::set<std::string> main = testing::ShownCaptions(w);
  options.insert(main.begin(), main.end());  // the dialog opens from the main window's button
  const struct {
    const char* page;
    const char* section;
    const std::set<std::string>& window;
  } pages[] = {{"orbview.html", "", main},          {"orbview-trip-open.html", "", main},
               {"orbview-protocol.html", "", main}, {"workflow.html", "3.", main},
               {"workflow.html", "4.", main},       {"orbview-options.html", "", options}};
  std::size_t named = 0;
  for (const auto& p : pages) {
    const std::vector<std::string> quoted = testing::ManualCaptions(p.page, p.section);
    named += quoted.size();
    for (const std::string& caption : quoted)
      EXPECT_TRUE(p.window.count(caption)) << p.page << " " << p.section << " names \"" << caption
                                           << "\", the window it describes has no such caption";
  }
  EXPECT_GE(named, 30u);
}

}  // namespace

// Qt's own dialogs and messages speak Russian once the programs' start has
// loaded Qt's catalogue (last: the catalogue stays in for the process).
namespace {
TEST(ViewerPartsWindow, QtDialogsSpeakRussian) {
  ASSERT_TRUE(LoadQtRussianTranslations(*QCoreApplication::instance())) << QtTranslationsFolder();
  QMessageBox box(QMessageBox::NoIcon, "", "?", QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text().toStdString(), "Отмена");
  QFileDialog files(nullptr, "", "");
  files.setOption(QFileDialog::DontUseNativeDialog);
  files.setAcceptMode(QFileDialog::AcceptSave);
  auto* buttons = files.findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().toStdString(), "Отмена");
  EXPECT_EQ(buttons->button(QDialogButtonBox::Save)->text().remove('&').toStdString(), "Сохранить");
  std::set<std::string> captions;
  for (QLabel* l : files.findChildren<QLabel*>()) captions.insert(l->text().toStdString());
  EXPECT_FALSE(captions.count("Look in:"));
  EXPECT_NE(QCoreApplication::translate("QPrintDialog", "Print to File (PDF)").toStdString(), "Print to File (PDF)");
  EXPECT_NE(QCoreApplication::translate("QColorDialog", "Select Color").toStdString(), "Select Color");
}

}  // namespace
}  // namespace orb

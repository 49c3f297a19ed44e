// The main window's signal pages on a trip recorded from the simulator and
// opened through the trip-open form: every page is visited and rendered,
// favourites are captured, listed and saved, and the rail-circuit picture of
// the protocol renders off-screen.
// The recorded trip first: its scenario's namespace is Qt's "signals".
#include "testing/scripted_prompts.h"
#include "viewer/core/tests/recorded_trip.h"
#include "viewer/core/tests/synthetic_trip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMenu>
#include <QTabWidget>

#include "viewer/app/captures.h"
#include "viewer/app/signal_pages_view.h"
#include "viewer/app/tests/form_test_support.h"
#include "viewer/app/tests/viewer_rig.h"
#include "viewer/app/view_main_window.h"
#include "widgets/branch_scheme.h"
#include "widgets/chart_widget.h"

namespace orb {
namespace {

TEST(ViewerSignalPages, EveryPageShowsTheRecordedTripAndCapturesAreKept) {
  testing::TempDir dir("viewer-pages-window");
  testing::ScopedEnv root("ORB_ROOT", dir.Str("root"));
  testing::RecordSyntheticTrip(testing::ViewerPagesScenario(), dir.Str("data/2025.01.15 10-00"));
  testing::ViewerRig viewer(dir, dir.Str("data"));
  const std::unique_ptr<TViewDataFrm> opened = viewer.Open({1280, 900});
  TViewDataFrm& w = *opened;
  ASSERT_TRUE(w.MainPanelVisible());
  ASSERT_NE(w.NavLine(), nullptr);
  ASSERT_NE(w.SignalPages().Signals(), nullptr);
  // A position inside the first tonal circuit's stretch.
  const auto& trip = w.LoadedTrip();
  int j = 0;
  while (j + 1 < static_cast<int>(trip.DataPoint.size()) && trip.DataPoint[j].KPIDist < 0.15) ++j;
  w.NavLine()->SetPosition({0, j});

  QTabWidget* tabs = w.Pages();
  // The favourites offer the window's parts by their keywords, each page
  // its own (the panels as a whole, not the grids inside them).
  std::map<int, std::set<std::string>> offered;
  for (int p = 0; p < tabs->count(); ++p) {
    if (!tabs->isTabVisible(p)) continue;
    tabs->setCurrentIndex(p);
    QApplication::processEvents();
    const QImage img = testing::RenderToFile(*tabs->widget(p), "signal_page_" + std::to_string(p));
    EXPECT_TRUE(testing::HasContent(img)) << p;
    QMenu menu;
    w.Favourites()->FillMenu(menu);
    for (QAction* a : menu.actions()) offered[p].insert(a->text().mid(QString("Добавить в избранное ").size()).toStdString());
  }
  const std::set<std::string> everywhere = {"окно программы", "панель сигналов и параметров", "схему маршрута",
                                            "список РЦ", "графики сигналов"};
  const std::map<int, std::set<std::string>> own = {
      {pgALS,
       {"осциллограмму тока АЛСН", "осциллограмму тока АЛС-ЕН", "таблицу параметров движения",
        "таблицы параметров сигнала АЛСН", "таблицу параметров сигнала АЛС-ЕН"}},
      {pgTRC, {"графики распределения токов ТРЦ", "таблицу параметров сигнала ТРЦ"}},
      {pgSAUT, {"графики токов шлейфов САУТ", "таблицы параметров шлейфа САУТ"}},
      {pgMagnet, {"графики распределения магнитной индукции"}},
      {pgSpectrum, {"осциллограмму сигнала с приемных катушек", "спектрограмму сигнала с приемных катушек"}},
      {pgRC, {"графики токов АЛС и магнитного поля для БУ", "таблицы усредненных параметров РЦ"}},
  };
  for (const auto& [page, keywords] : own) {
    if (!offered.count(page)) continue;
    std::set<std::string> expected = everywhere;
    expected.insert(keywords.begin(), keywords.end());
    EXPECT_EQ(offered[page], expected) << tabs->tabText(page).toStdString();
  }
  EXPECT_TRUE(offered.count(pgSAUT) && offered.count(pgALS));
  EXPECT_FALSE(offered.count(pgRC));  // recorded without a route: no circuits of its own
  TSignalPages& pages = w.SignalPages();
  EXPECT_EQ(pages.Osc.ChartN.Series(0).Count(), 2750u);          // visited "АЛС"
  EXPECT_EQ(pages.Osc.ChartBPF.Series(0).Count(), 16384u);       // visited "Спектр"
  EXPECT_GT(pages.TRC.Chart.Series(0).Count(), 0u);              // 420 Hz
  EXPECT_GT(pages.Magnet.Chart.Series(pages.Magnet.Series.R).Count(), 0u);
  EXPECT_EQ(pages.Grids.TimeAmp.Text(1, 1), " З");
  // Every chart of the pages renders through the facade.
  for (TChartWidget* c : w.PagesView()->Charts())
    EXPECT_TRUE(testing::HasContent(c->RenderImage({400, 200}))) << c->objectName().toStdString();

  // Favourites: the menu ends with the window; a chart and the window go in
  // the list with their descriptions, and the last one is saved.
  tabs->setCurrentIndex(pgTRC);
  QApplication::processEvents();
  QMenu menu;
  w.Favourites()->FillMenu(menu);
  ASSERT_GE(menu.actions().size(), 2);
  EXPECT_EQ(menu.actions().back()->text(), "Добавить в избранное окно программы");
  menu.actions().front()->trigger();
  w.Favourites()->SnapShot(&w);
  ASSERT_EQ(w.Captures().BitmapsCount(), 2);
  const TCustomBitmap& last = *w.Captures().LastBitmap();
  EXPECT_EQ(last.Width(), w.width());
  ASSERT_GE(last.Description().size(), 4u);
  EXPECT_EQ(last.Description()[1], "Окно программы");
  EXPECT_EQ(last.Description()[2], "Поездка: 2025.01.15 10-00");
  // The capture mode: Ctrl+Alt and a key, then a click on a part of the
  // window captures that part (the click goes no further); a key release
  // ends the mode. Meanwhile both route schemes, the window's and the
  // trip-open form's preview, keep their mouse cursor.
  TChartWidget* trcChart = nullptr;
  for (TChartWidget* c : w.PagesView()->Charts())
    if (c->Model() == &pages.TRC.Chart) trcChart = c;
  ASSERT_NE(trcChart, nullptr);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
  auto fixed = [&] {
    return std::vector<bool>{testing::RouteStrip(w)->FixedCursor(), testing::OpenForm(w)->RouteScheme()->FixedCursor()};
  };
  EXPECT_EQ(fixed(), (std::vector<bool>{false, false}));
  QApplication::sendEvent(trcChart, &press);
  EXPECT_TRUE(w.Favourites()->CaptureActive());
  EXPECT_EQ(fixed(), (std::vector<bool>{true, true}));
  const QPoint centre = trcChart->rect().center();
  QMouseEvent click(QEvent::MouseButtonPress, centre, trcChart->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(trcChart, &click);
  EXPECT_FALSE(w.Favourites()->CaptureActive());
  EXPECT_EQ(fixed(), (std::vector<bool>{true, true}));  // until the key is released
  ASSERT_EQ(w.Captures().BitmapsCount(), 3);
  EXPECT_EQ(w.Captures().LastBitmap()->Width(), trcChart->width());
  EXPECT_EQ(w.Captures().LastBitmap()->Description()[1], "Графики распределения токов ТРЦ");
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
  QApplication::sendEvent(trcChart, &release);
  EXPECT_FALSE(w.Favourites()->CaptureActive());
  EXPECT_EQ(fixed(), (std::vector<bool>{false, false}));

  const TCustomBitmap& window = w.Captures().Item(1);
  const std::string png = dir.Str("capture.png");
  ASSERT_TRUE(SaveCapture(window, png));
  ASSERT_TRUE(SaveCapture(window, dir.Str("capture.JPG")));  // not ".jpg": a bitmap
  QFile bmp(QString::fromStdString(dir.Str("capture.JPG")));
  ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
  EXPECT_EQ(bmp.read(2), QByteArray("BM"));
  QFile f(QString::fromStdString(png));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.read(4), QByteArray("\x89PNG", 4));
  const QImage described = ImageWithDescription(window);
  EXPECT_GT(described.height(), window.Height());
  EXPECT_TRUE(testing::HasContent(described));

  // The protocol's rail-circuit picture leaves the shown page alone.
  const int shown = tabs->currentIndex();
  ITripSignals* tripSignals = pages.Signals();
  TRCImageCharts charts(trip, viewer.settings, tripSignals);
  TRCImageRenderer renderer(charts);
  const QImage rc = renderer.Render(0, true, true);
  EXPECT_EQ(rc.width(), 800);
  EXPECT_EQ(rc.height(), 500);
  EXPECT_TRUE(testing::HasContent(rc));
  EXPECT_EQ(tabs->currentIndex(), shown);
  rc.save("rc_image.png");
  EXPECT_EQ(renderer.Render(0, false, true).height(), 500);
  EXPECT_TRUE(renderer.Render(0, false, false).isNull());
}

TEST(ViewerSignalPages, SAUTPictureOfAPointRendersOnWhite) {
  analysis::TInfoDB trip = testing::MakeSyntheticTrip();
  analysis::TSAUT p;
  for (int i = 0; i < 100; ++i) {
    p.DF.push_back(i * 0.0015f);
    p.S19.push_back(1.5f * std::sin(i / 30.0f));
    p.S23.push_back(0.5f);
  }
  p.S13 = p.S27 = p.S31 = std::vector<float>(100, 0.0f);
  trip.AllSAUT.push_back(p);
  TViewerSettings s;
  TSAUTDetail detail(trip, s);
  detail.Chart.BackColor = 0xD7DEDF;  // the page's colour comes back afterwards
  TSAUTImageRenderer renderer(detail);
  const QImage img = renderer.Render(0, {640, 240});
  EXPECT_EQ(img.size(), QSize(640, 240));
  EXPECT_TRUE(testing::HasContent(img));
  EXPECT_EQ(img.pixelColor(2, 2), QColor(Qt::white));
  EXPECT_EQ(detail.Chart.BackColor, 0xD7DEDFu);
  EXPECT_TRUE(detail.Chart.Series(TSAUTDetail::LimitSeries).Visible);  // 1.5 A passes the 1 A limit
}

}  // namespace
}  // namespace orb

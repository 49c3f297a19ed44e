// The viewer as its user meets it on the junction trip (a route whose
// ordinates jump back, a gap between two recording files): what the window
// shows is read from the window itself (the real save dialog, the chart's
// series and pixels, its tabs and status line) and compared with what
// orbtrip-dump --points reads from the same trip.
// Before Qt, whose "signals" keyword would hide the synthesis' namespace.
#include "testing/trips/junction_trip.h"
#include "testing/trips/trip_recording.h"

namespace orb::testing {
// A trip folder of a recording that got no frame: no recording file.
inline RecordedTrip RecordHeadersOnly(const std::string& Folder) {
  TripRecordingOptions none;
  none.Frames = 0;
  return RecordSyntheticTrip(signals::SteadyRun("empty", 5, 60), Folder, none);
}
}  // namespace orb::testing

#include "viewer/app/tests/junction_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include "platform/format.h"
#include "viewer/app/captures.h"
#include "viewer/app/view_main_window.h"
#include "widgets/tests/typing.h"

namespace orb {
namespace {

namespace fs = std::filesystem;

// What orbtrip-dump --points says of a trip folder.
QJsonObject TripDump(const std::string& Folder, int Channel = 0) {
  QProcess p;
  p.start(ORBTRIP_DUMP, {"--channel", QString::number(Channel), "--points", "--", QString::fromStdString(Folder)});
  EXPECT_TRUE(p.waitForFinished(120000));
  const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput());
  EXPECT_TRUE(doc.isObject()) << p.readAllStandardError().toStdString();
  return doc.object();
}

testing::JunctionWindowOptions Spectrum(QSize Size = {1600, 1000}) {
  testing::JunctionWindowOptions o;
  o.Size = Size;
  o.Settings = [](TViewerSettings& s) { s.SelectedSignals.Spectrum = true; };
  return o;
}

// A window whose trip is not opened.
testing::JunctionWindowOptions NotOpened() {
  testing::JunctionWindowOptions o;
  o.Open = false;
  return o;
}

// A trip folder whose recording is no recording.
void WriteDamagedTrip(const fs::path& folder) {
  fs::create_directories(folder);
  std::ofstream(folder / "y.orb") << "not a recording";
}

// The real save dialog while it is open: its proposed file name; Answer
// (empty: the name proposed) is typed in and the dialog accepted.
struct TSaveDialogReader {
  QString Proposed;
  QString Answer;
  int Tries = 0;
  void Arm() {
    Proposed.clear();
    Tries = 0;
    Next();
  }
  void Next() {
    QTimer::singleShot(50, [this] { Read(); });
  }
  // Whether the dialog has read its folder: a file of the name proposed
  // there stands selected in its list.
  bool FolderRead(QFileDialog& d) const {
    if (!d.directory().exists(Proposed)) return true;
    const auto* list = d.findChild<QListView*>("listView");
    return !list || list->selectionModel()->hasSelection();
  }
  // Until the dialog has closed (a busy machine may show it late, or its
  // button late), within ten seconds.
  void Read() {
    if (++Tries > 200) return;
    // A question of the dialog's own (a file of that name there already)
    // is answered Yes, so that the dialog never waits.
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
        if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
        else box->reject();
        Next();
        return;
      }
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* d = qobject_cast<QFileDialog*>(top);
      if (!d || !d->isVisible()) continue;
      QLineEdit* name = d->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      if (Proposed.isEmpty()) Proposed = name->text();
      // The dialog reads its folder on a thread of its own and, once read,
      // selects the file of the name proposed; a name typed into the focused
      // field takes that file's place. The answer is typed so, once the
      // folder is read and the field has the focus (two seconds at most).
      if (!Answer.isEmpty() && (!FolderRead(*d) || !name->hasFocus()) && Tries < 40) {
        d->activateWindow();
        name->setFocus();
        Next();
        return;
      }
      if (!Answer.isEmpty()) {
        name->selectAll();
        testing::TypeKeys(name, Answer);
      }
      Next();  // a question the dialog may ask
      d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
      return;
    }
    if (Proposed.isEmpty()) Next();  // not open yet
  }
};

// Избранное → "осциллограмму тока АЛСН" → Сохранить: the real dialog
// proposes the capture's name whole, with ".png", and saves a PNG there.
TEST(ViewerInUse, TheSaveDialogProposesTheCapturesWholeNameAsPng) {
  testing::JunctionWindow s("viewer-in-use-save", {});
  TViewDataFrm& w = *s.w;
  s.settings.OpenDialog = s.dir.Str("pictures") + "/";
  fs::create_directories(s.dir / "pictures");
  s.ShowPage(pgALS);
  QMenu menu;
  w.Favourites()->FillMenu(menu);
  QAction* osc = nullptr;
  for (QAction* a : menu.actions())
    if (a->text().contains("осциллограмму тока АЛСН")) osc = a;
  ASSERT_NE(osc, nullptr);
  osc->trigger();
  ASSERT_EQ(w.Captures().BitmapsCount(), 1);
  QToolButton* save = w.findChild<QToolButton*>("spdbtnSaveSelected");
  ASSERT_TRUE(save->isEnabled());
  TSaveDialogReader dialog;
  dialog.Arm();
  save->click();
  // The trip, the title and the ordinate ("... 0,038 км"), then ".png".
  EXPECT_TRUE(dialog.Proposed.startsWith("2025.01.15 10-00 ")) << dialog.Proposed.toStdString();
  EXPECT_TRUE(dialog.Proposed.contains("Осциллограмма тока АЛСН")) << dialog.Proposed.toStdString();
  EXPECT_TRUE(dialog.Proposed.endsWith(" км.png")) << dialog.Proposed.toStdString();
  const fs::path png = s.dir / "pictures" / dialog.Proposed.toStdString();
  ASSERT_TRUE(fs::exists(png)) << png;
  QFile f(QString::fromStdString(png.string()));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.read(4), QByteArray("\x89PNG", 4));
  // A name the user types with an extension of its own keeps it.
  dialog.Answer = "x.jpg";
  dialog.Arm();
  save->click();
  EXPECT_TRUE(fs::exists(s.dir / "pictures/x.jpg"));
  EXPECT_FALSE(fs::exists(s.dir / "pictures/x.jpg.png"));
}

// Right selector "СКОР.": the speed line runs along the trip and breaks
// where the trip has its gap, in both axis modes: no point goes back to the
// start, none stands inside the gap.
TEST(ViewerInUse, TheSpeedLineBreaksAtTheGap) {
  testing::JunctionWindow s("viewer-in-use-speed", {});
  TViewDataFrm& w = *s.w;
  const QJsonObject dump = TripDump(s.dir.Str("data/2025.01.15 10-00"));
  // The gap: the break entry's span.
  double gapBegin = NAN, gapEnd = NAN;
  for (const QJsonValue e : dump["entries"].toArray())
    if (e["break"].toBool()) {
      gapBegin = e["begin_km"].toDouble();
      gapEnd = e["end_km"].toDouble();
    }
  ASSERT_TRUE(std::isfinite(gapBegin)) << "the trip has no gap";
  const QJsonArray points = dump["alsn"].toArray();
  ASSERT_GT(points.size(), 10);
  QToolButton* right = testing::ToolButton(w, "Сигнал правой оси");
  ASSERT_NE(right, nullptr);
  for (QAction* a : right->menu()->actions())
    if (a->text() == "СКОР.") a->trigger();
  ASSERT_EQ(right->text(), "СКОР.");
  const TChartModel& chart = w.TripChartModel();
  const int speed = chart.FindSeries("Скорость");
  ASSERT_GE(speed, 0);
  QToolButton* km = testing::ToolButton(w, " Км или Сек на графиках токов (F6)");
  ASSERT_NE(km, nullptr);
  for (const bool distance : {true, false}) {
    if (km->isChecked() != distance) km->click();
    const TChartSeries& s2 = chart.Series(speed);
    ASSERT_GT(s2.Count(), 10u);
    const double gapB = distance ? gapBegin : analysis::DistanceToTime(s.trip(), gapBegin);
    const double gapE = distance ? gapEnd : analysis::DistanceToTime(s.trip(), gapEnd);
    double prev = -INFINITY;
    bool gapSeen = false;
    for (std::size_t k = 0; k < s2.Count(); ++k) {
      if (!std::isfinite(s2.Y[k])) {
        gapSeen = true;
        continue;
      }
      // Along the trip, never back, and never the break's 0 km/h.
      EXPECT_GE(s2.X[k], prev) << "point " << k << (distance ? " km" : " time");
      EXPECT_GT(s2.Y[k], 100) << "point " << k << (distance ? " km" : " time");
      prev = s2.X[k];
      EXPECT_FALSE(s2.X[k] > gapB + 1e-9 && s2.X[k] < gapE - 1e-9) << "inside the gap: " << s2.X[k];
    }
    EXPECT_TRUE(gapSeen) << (distance ? "km" : "time");
  }
}

// The first circuit after the gap: its page " РЦ" shows the currents of its
// own measured points (as orbtrip-dump --points reads them), not those of
// the break's filler points, and no fault they would make.
TEST(ViewerInUse, TheCircuitAfterTheGapShowsItsOwnCurrents) {
  testing::JunctionWindow s("viewer-in-use-after-gap", {});
  TViewDataFrm& w = *s.w;
  const QJsonObject dump = TripDump(s.dir.Str("data/2025.01.15 10-00"));
  const QJsonArray entries = dump["entries"].toArray(), points = dump["alsn"].toArray();
  int after = -1;
  for (qsizetype i = 0; i + 1 < entries.size(); ++i)
    if (entries[i]["break"].toBool()) after = static_cast<int>(i + 1);
  ASSERT_GE(after, 0) << "the trip has no gap";
  const QJsonArray range = entries[after]["alsn_points"].toArray();
  const int b = range[0].toInt(), e = range[1].toInt();
  ASSERT_LE(b, e);
  double lo = INFINITY, hi = -INFINITY;
  for (int k = b; k <= e; ++k) {
    const QJsonObject p = points[k].toObject();
    ASSERT_FALSE(p["filler"].toBool()) << k;
    lo = std::min(lo, p["current"].toDouble());
    hi = std::max(hi, p["current"].toDouble());
  }
  ASSERT_GT(lo, 1.0);
  w.Pages()->setCurrentIndex(pgRC);
  w.NavLine()->SetPosition({after, (b + e) / 2});
  w.PagesView()->Redraw();
  const TGridModel& g = w.SignalPages().Grids.RCALSNCurr;
  auto number = [&](int col) {
    const QString t = QString::fromStdString(g.Text(col, 1)).trimmed();
    EXPECT_FALSE(t.contains('<') || t.contains('>')) << t.toStdString();
    return QString(t).replace(',', '.').toDouble();
  };
  EXPECT_NEAR(number(2), lo, 0.006);
  EXPECT_NEAR(number(3), hi, 0.006);
  EXPECT_GE(number(0), lo - 0.006);
  EXPECT_FALSE(s.trip().Data[static_cast<std::size_t>(after)].ALSNFail.Contains(analysis::alsnerrCurrentBelow));
}

// Right after the trip opens, the page " РЦ " names the circuit that holds
// the first data point and shows that circuit's currents and charts: the
// junction trip's first entry has no points of its own, so a name taken
// from the route at the point and values taken from the first entry would
// speak of two circuits. The first and previous record buttons stay off.
TEST(ViewerInUse, TheCircuitPageRightAfterOpeningNamesTheCircuitItShows) {
  testing::JunctionWindow s("viewer-in-use-first-circuit", {});
  TViewDataFrm& w = *s.w;
  const QJsonObject dump = TripDump(s.dir.Str("data/2025.01.15 10-00"));
  const QJsonArray entries = dump["entries"].toArray(), points = dump["alsn"].toArray();
  int first = -1;
  for (qsizetype i = 0; i < entries.size() && first < 0; ++i) {
    const QJsonArray r = entries[i]["alsn_points"].toArray();
    if (r[0].toInt() == 0 && r[1].toInt() >= 0) first = static_cast<int>(i);
  }
  ASSERT_GT(first, 0) << "the trip's first entry holds the first point: it shows no fault";
  const QJsonArray range = entries[first]["alsn_points"].toArray();
  double lo = INFINITY, hi = -INFINITY;
  for (int k = range[0].toInt(); k <= range[1].toInt(); ++k) {
    lo = std::min(lo, points[k]["current"].toDouble());
    hi = std::max(hi, points[k]["current"].toDouble());
  }
  ASSERT_GT(lo, 1.0);
  s.ShowPage(pgRC);
  QString name;
  for (QLabel* l : w.findChildren<QLabel*>())
    if (l->isVisible() && l->text().startsWith("Рельсовая цепь: ")) name = l->text();
  const QString circuit = entries[first]["circuit"].toString();
  ASSERT_FALSE(circuit.isEmpty());
  EXPECT_TRUE(name.endsWith("\\ " + circuit)) << name.toStdString() << " / " << circuit.toStdString();
  const TGridModel& g = w.SignalPages().Grids.RCALSNCurr;
  auto number = [&](int col) { return QString::fromStdString(g.Text(col, 1)).trimmed().replace(',', '.').toDouble(); };
  EXPECT_NEAR(number(2), lo, 0.006);
  EXPECT_NEAR(number(3), hi, 0.006);
  const TChartModel& chart = w.SignalPages().RC.ChartALS;
  std::size_t shown = 0;
  for (int i = 0; i < chart.SeriesCount(); ++i) shown += chart.Series(i).Count();
  EXPECT_GT(shown, 0u);
  EXPECT_TRUE(w.NavLine()->IsFirst());
  for (const char* hint : {"Первая запись", "Предыдущая запись"}) {
    QToolButton* b = testing::ToolButton(w, hint);
    ASSERT_NE(b, nullptr) << hint;
    EXPECT_FALSE(b->isEnabled()) << hint;
  }
}

// The selectors: the right menu offers every kind but the left side's, and
// the left menu every kind but the right side's.
TEST(ViewerInUse, EachSelectorsMenuLeavesOutTheOtherSidesSignal) {
  testing::JunctionWindow s("viewer-in-use-menus", {});
  TViewDataFrm& w = *s.w;
  QToolButton* left = testing::ToolButton(w, "Сигнал левой оси");
  QToolButton* right = testing::ToolButton(w, "Сигнал правой оси");
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  auto item = [](QToolButton* b, const char* text) -> QAction* {
    for (QAction* a : b->menu()->actions())
      if (a->text() == text) return a;
    return nullptr;
  };
  auto enabledOf = [](QToolButton* b) {
    std::map<std::string, bool> m;
    for (QAction* a : b->menu()->actions()) m[a->text().toStdString()] = a->isEnabled();
    return m;
  };
  for (const char* l : {"АЛСН", "ТРЦ", "СКОР."}) {
    ASSERT_NE(item(left, l), nullptr) << l;
    item(left, l)->trigger();
    ASSERT_EQ(left->text(), l);
    for (const auto& [text, on] : enabledOf(right)) EXPECT_EQ(on, text != l) << "right " << text << " with left " << l;
    for (const auto& [text, on] : enabledOf(left))
      EXPECT_EQ(on, text != right->text().toStdString()) << "left " << text;
  }
}

// On the 1280x800 and the 1600x1000 screen (the window's inside under a
// window manager's title bar), with every signal selected, every chart of
// every page and the trip chart under them has a plot that holds four
// values of its vertical axis two lines apart: six lines of its tick font.
TEST(ViewerInUse, EveryChartsPlotHoldsFourValuesAtBothScreens) {
  for (const QSize size : {QSize(1280, 781), QSize(1600, 981)}) {
    testing::JunctionWindowOptions o = Spectrum(size);
    o.Debug = true;  // the joints' page
    o.Settings = [](TViewerSettings& s) {
      s.SelectedSignals.Spectrum = s.SelectedSignals.ALSEN = s.SelectedSignals.Magnet = true;
      s.SelectedSignals.SAUT = s.SelectedSignals.TRC = true;
    };
    testing::JunctionWindow s("viewer-in-use-plots", o);
    TViewDataFrm& w = *s.w;
    w.UpdateFormBySelectedSignals();
    w.NavLine()->SetPosition(s.PositionIn("1П"));
    TChartWidget* trip = testing::TripChart(w);
    ASSERT_NE(trip, nullptr);
    int pages = 0;
    for (int page = 0; page < w.Pages()->count(); ++page) {
      if (!w.Pages()->isTabVisible(page)) continue;
      s.ShowPage(page);
      QList<TChartWidget*> charts = w.Pages()->widget(page)->findChildren<TChartWidget*>();
      if (!charts.isEmpty()) ++pages;
      charts.push_back(trip);
      for (TChartWidget* c : charts) {
        if (!c->isVisible()) continue;
        const std::string where = std::to_string(size.width()) + "x" + std::to_string(size.height()) + " " +
                                  w.Pages()->tabText(page).toStdString() + " " + c->objectName().toStdString() +
                                  " " + c->Model()->Title;
        const int line = QFontMetrics(c->PlotAxis(axLeft)->tickLabelFont()).height();
        EXPECT_GE(c->axisRect()->height(), 6 * line) << where;
        // Whole in the room it is shown in: no scrolling brings a part in.
        QScrollArea* scroll = nullptr;
        for (QWidget* p = c->parentWidget(); p && !scroll; p = p->parentWidget()) scroll = qobject_cast<QScrollArea*>(p);
        QWidget* view = scroll ? scroll->viewport() : c->parentWidget();
        EXPECT_TRUE(view->rect().contains(QRect(c->mapTo(view, QPoint(0, 0)), c->size()))) << where;
      }
    }
    EXPECT_EQ(pages, 7) << "every page with charts";
  }
}

// On the 1280x800 screen every chart's vertical values, on the pages and on
// the trip chart, stand apart enough to be read one by one.
TEST(ViewerInUse, EveryChartsValuesAreReadableAtTheSmallScreen) {
  testing::JunctionWindow s("viewer-in-use-small-ticks", Spectrum({1280, 781}));
  TViewDataFrm& w = *s.w;
  s.settings.SelectedSignals.ALSEN = true;
  s.settings.SelectedSignals.Magnet = true;
  w.UpdateFormBySelectedSignals();
  w.NavLine()->SetPosition(s.PositionIn("1П"));
  for (int page : {pgALS, pgTRC, pgMagnet, pgRC}) {
    if (!w.Pages()->isTabVisible(page)) continue;
    s.ShowPage(page);
    QList<TChartWidget*> charts = w.Pages()->widget(page)->findChildren<TChartWidget*>();
    charts.push_back(w.findChild<TChartWidget*>("ctGraf"));
    for (TChartWidget* c : charts) {
      if (!c || !c->isVisible()) continue;
      c->replot();
      QApplication::processEvents();
      for (int a : {axLeft, axRight}) {
        QCPAxis* axis = c->PlotAxis(a);
        if (!axis->visible() || !axis->tickLabels() || c->Model()->Axis(a).LabelStyle != TAxisLabelStyle::Value) continue;
        const QVector<double> ticks = axis->tickVector();
        const int line = QFontMetrics(axis->tickLabelFont()).height();
        for (int k = 1; k < ticks.size(); ++k)
          EXPECT_GE(std::abs(axis->coordToPixel(ticks[k]) - axis->coordToPixel(ticks[k - 1])), line + 2)
              << w.Pages()->tabText(page).toStdString() << " " << c->objectName().toStdString() << " "
              << c->Model()->Title << " axis " << a << ": " << ticks[k - 1] << " and " << ticks[k];
      }
    }
  }
}

// At the size a 1280x800 screen leaves the window inside its frame, the
// pages with two charts show both whole, without scrolling, and each keeps
// its plot, while the grids beside them scroll on their own.
TEST(ViewerInUse, BothChartsOfAPageAreWholeAtTheSmallScreen) {
  testing::JunctionWindow s("viewer-in-use-two-charts", {.Size = {1280, 781}});
  TViewDataFrm& w = *s.w;
  s.settings.SelectedSignals.ALSEN = true;
  s.settings.SelectedSignals.Magnet = true;
  w.UpdateFormBySelectedSignals();
  // At the opening place (a circuit without points, whose charts have no
  // tick labels) and in a circuit with points, whose charts have them.
  for (const std::string& circuit : {std::string(), std::string("1П")})
  for (int page : {pgALS, pgRC}) {
    if (!circuit.empty()) w.NavLine()->SetPosition(s.PositionIn(circuit));
    ASSERT_TRUE(w.Pages()->isTabVisible(page));
    s.ShowPage(page);
    int shown = 0;
    for (TChartWidget* c : w.Pages()->widget(page)->findChildren<TChartWidget*>()) {
      if (!c->isVisible()) continue;
      ++shown;
      QScrollArea* scroll = nullptr;
      for (QWidget* p = c->parentWidget(); p && !scroll; p = p->parentWidget()) scroll = qobject_cast<QScrollArea*>(p);
      QWidget* view = scroll ? scroll->viewport() : w.Pages()->widget(page);
      const QRect r(c->mapTo(view, QPoint(0, 0)), c->size());
      EXPECT_TRUE(view->rect().contains(r)) << circuit << " " << w.Pages()->tabText(page).toStdString() << " "
                                            << c->Model()->Title << ": " << r.y() << "+" << r.height() << " in "
                                            << view->height();
      EXPECT_GE(c->axisRect()->height(), TSignalPagesView::kMinPlotHeight) << c->Model()->Title;
    }
    EXPECT_EQ(shown, 2) << w.Pages()->tabText(page).toStdString();
  }
  // The trip chart under them keeps its plot too: it is read with its ticks.
  TChartWidget* trip = testing::TripChart(w);
  ASSERT_NE(trip, nullptr);
  EXPECT_GE(trip->axisRect()->height(), TSignalPagesView::kMinPlotHeight);
}

// "Осц." on the spectrum page: the oscillogram takes the page; the
// spectrum with its tool row and sliders goes.
TEST(ViewerInUse, TheOscillogramTakesTheSpectrumPage) {
  testing::JunctionWindow s("viewer-in-use-osc", Spectrum());
  TViewDataFrm& w = *s.w;
  s.ShowPage(pgSpectrum);
  QWidget* page = w.Pages()->widget(pgSpectrum);
  QToolButton* osc = testing::ToolButton(*page, "Развернуть / свернуть осциллограмму");
  QToolButton* db = testing::ToolButton(*page, "Амплитуда в децибелах");
  ASSERT_NE(osc, nullptr);
  ASSERT_NE(db, nullptr);
  TChartWidget* oscChart = s.ChartOf(w.SignalPages().Osc.ChartOsc);
  TChartWidget* bpf = s.ChartOf(w.SignalPages().Osc.ChartBPF);
  ASSERT_TRUE(db->isVisible());
  const int half = oscChart->width();
  EXPECT_LT(half, page->width() * 3 / 4);
  osc->click();
  s.Settle();
  EXPECT_TRUE(osc->isVisible());
  EXPECT_FALSE(db->isVisible());
  EXPECT_FALSE(bpf->isVisible());
  for (QSlider* slider : page->findChildren<QSlider*>()) EXPECT_FALSE(slider->isVisible());
  EXPECT_GT(oscChart->width(), page->width() * 9 / 10);
  // Up again: both, the oscillogram at the left with half the page.
  osc->click();
  s.Settle();
  EXPECT_TRUE(db->isVisible());
  EXPECT_TRUE(bpf->isVisible());
  EXPECT_LT(oscChart->width(), page->width() * 3 / 4);
  // "Спектр": the spectrum takes the page, its own button stays.
  QToolButton* spectrum = testing::ToolButton(*page, "Развернуть / свернуть спектрограмму");
  spectrum->click();
  s.Settle();
  EXPECT_FALSE(oscChart->isVisible());
  EXPECT_TRUE(spectrum->isVisible());
  EXPECT_GT(bpf->width(), page->width() * 3 / 4);
}

// The trip-open form's status line speaks of the trip selected now: a
// damaged trip's reason goes with the next selection; an empty trip leaves
// no loading text behind.
TEST(ViewerInUse, TheTripOpenFormsStatusFollowsTheSelection) {
  testing::JunctionWindow s("viewer-in-use-status", NotOpened());
  TViewDataFrm& w = *s.w;
  // A damaged trip and one of headers only.
  WriteDamagedTrip(s.dir / "data/2025.01.16 11-00");
  testing::RecordHeadersOnly(s.dir.Str("data/2025.01.17 12-00"));
  w.OpenModel().OpenDataDirectory(s.dir.Str("data"));
  TFormOpenFileORBBD* form = testing::OpenForm(w);
  form->SelectData();
  QListWidget* list = form->TripList();
  auto line = [&](const char* Name) {
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->text().contains(Name)) return i;
    ADD_FAILURE() << Name;
    return -1;
  };
  form->SelectLine(line("2025.01.16 11-00"));
  EXPECT_EQ(w.Status().Text().rfind("  Поездку открыть нельзя: y.orb", 0), 0u) << w.Status().Text();
  form->SelectLine(line("2025.01.15 10-00"));
  EXPECT_EQ(Trim(w.Status().Text()), "") << w.Status().Text();
  form->SelectLine(line("2025.01.17 12-00"));
  form->OpenTrip();
  EXPECT_EQ(s.prompts.Last().text, "Поездку открыть нельзя: в каталоге нет файлов записи поездки (*.orb)");
  EXPECT_EQ(Trim(w.Status().Text()), "") << w.Status().Text();
  EXPECT_FALSE(w.MainPanelVisible());
}

// A status text longer than the status line is shown whole: it goes on in a
// further line beside the progress bar, never under it.
TEST(ViewerInUse, ALongStatusTextIsShownWhole) {
  testing::JunctionWindow s("viewer-in-use-long-status", {.Size = {1280, 781}, .Open = false});
  TViewDataFrm& w = *s.w;
  std::string text = "Поездка не найдена";
  while (text.size() < 400) text += ", открыта поездка из каталога данных по умолчанию";
  w.ShowInfo(text);
  for (int k = 0; k < 5; ++k) QApplication::processEvents();
  QLabel* label = nullptr;
  for (QLabel* l : w.findChildren<QLabel*>())
    if (l->text().trimmed().toStdString() == text) label = l;
  ASSERT_NE(label, nullptr);
  auto* bar = w.findChild<QWidget*>("prgrsbrOperations");
  ASSERT_NE(bar, nullptr);
  const QRect l(label->mapTo(&w, QPoint(0, 0)), label->size()), b(bar->mapTo(&w, QPoint(0, 0)), bar->size());
  EXPECT_FALSE(l.intersects(b));
  EXPECT_GE(label->height(), label->heightForWidth(label->width()));
  EXPECT_GE(label->height(), 2 * label->fontMetrics().height());  // in two lines
  EXPECT_LE(l.bottom(), w.rect().bottom());
}

// Without the debug mode and without a trip, "Закрыть" shows the main panel
// without the pages a trip or the debug mode brings.
TEST(ViewerInUse, ClosingTheTripOpenFormShowsNoPagesOfATrip) {
  testing::JunctionWindow s("viewer-in-use-close", NotOpened());
  TViewDataFrm& w = *s.w;
  QPushButton* close = nullptr;
  for (QPushButton* b : testing::OpenForm(w)->findChildren<QPushButton*>())
    if (b->text() == " Закрыть") close = b;
  ASSERT_NE(close, nullptr);
  close->click();
  ASSERT_TRUE(w.MainPanelVisible());
  QTabWidget* pages = w.Pages();
  for (int p : {pgJoints, pgRC, pgGeo}) EXPECT_FALSE(pages->isTabVisible(p)) << pages->tabText(p).toStdString();
  EXPECT_TRUE(pages->isTabVisible(pgALS));
}

// A mouse double click on a list's item, as the user makes it.
void DoubleClick(QListWidget* List, int Row) {
  QWidget* port = List->viewport();
  const QPoint at = List->visualItemRect(List->item(Row)).center();
  for (const QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                               QEvent::MouseButtonRelease}) {
    const bool down = t != QEvent::MouseButtonRelease;
    QMouseEvent e(t, at, port->mapToGlobal(at), Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(port, &e);
  }
}

// A trip opens by a double click and by Enter in the list; the form shown
// again has the trip loaded selected.
TEST(ViewerInUse, ATripOpensByDoubleClickAndEnterAndIsSelectedAgain) {
  testing::JunctionWindow s("viewer-in-use-open", NotOpened());
  TViewDataFrm& w = *s.w;
  WriteDamagedTrip(s.dir / "data/2025.01.14 09-00");
  w.OpenModel().OpenDataDirectory(s.dir.Str("data"));
  TFormOpenFileORBBD* form = testing::OpenForm(w);
  form->SelectData();
  QListWidget* list = form->TripList();
  ASSERT_EQ(list->count(), 2);
  ASSERT_TRUE(list->item(1)->text().contains("2025.01.15 10-00"));
  DoubleClick(list, 1);
  ASSERT_TRUE(w.MainPanelVisible());
  EXPECT_NE(w.LoadedTrip().PathFile.find("2025.01.15 10-00"), std::string::npos);
  // "Открыть сеанс поездки": the list with the loaded trip selected.
  testing::ToolButton(w, "Открыть сеанс поездки")->click();
  ASSERT_FALSE(w.MainPanelVisible());
  EXPECT_EQ(list->currentRow(), 1);
  // Enter in the list opens it again.
  list->setFocus();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(list, &enter);
  EXPECT_TRUE(w.MainPanelVisible());
}

// A mouse drag over a widget with one button, in steps.
void Drag(QWidget* W, Qt::MouseButton Button, QPoint From, QPoint To) {
  auto send = [&](QEvent::Type t, QPoint at, Qt::MouseButtons held) {
    QMouseEvent e(t, at, W->mapToGlobal(at), t == QEvent::MouseMove ? Qt::NoButton : Button, held, Qt::NoModifier);
    QApplication::sendEvent(W, &e);
  };
  send(QEvent::MouseButtonPress, From, Button);
  for (int k = 1; k <= 4; ++k) send(QEvent::MouseMove, From + (To - From) * k / 4, Button);
  send(QEvent::MouseButtonRelease, To, Qt::NoButton);
  QApplication::processEvents();
}

// The trip chart's mouse: a right drag pans the trip along the route and
// the route scheme follows; a left press places the navigation line, and a
// left drag zooms nothing (the layers' marks stay).
TEST(ViewerInUse, TheRightButtonPansTheTripChartAndTheLeftPlacesTheLine) {
  testing::JunctionWindow s("viewer-in-use-pan", {});
  TViewDataFrm& w = *s.w;
  TChartWidget* chart = testing::TripChart(w);
  ASSERT_NE(chart, nullptr);
  // The chart in distances, as the scheme.
  QToolButton* km = testing::ToolButton(w, " Км или Сек на графиках токов (F6)");
  if (!km->isChecked()) km->click();
  w.Scheme().SetRtScale(0.5);
  s.Settle();
  const double begin = w.Scheme().BeginScreenDistance(), end = w.Scheme().EndScreenDistance();
  ASSERT_LT(end - begin, s.rec.RouteLength / 2);
  const QRect plot = chart->axisRect()->rect();
  const QPoint mid = plot.center();
  // Dragged to the left by a quarter of the plot: the trip moves on.
  Drag(chart, Qt::RightButton, mid, mid - QPoint(plot.width() / 4, 0));
  const double moved = w.Scheme().BeginScreenDistance() - begin;
  EXPECT_NEAR(moved, (end - begin) / 4, (end - begin) / 20);
  EXPECT_NEAR(w.Scheme().EndScreenDistance() - w.Scheme().BeginScreenDistance(), end - begin, (end - begin) / 100);
  const auto shown = w.TripChartModel().EffectiveRange(axBottom);
  EXPECT_NEAR(shown.first, w.Scheme().BeginScreenDistance(), (end - begin) / 100);
  EXPECT_NEAR(shown.second, w.Scheme().EndScreenDistance(), (end - begin) / 100);
  // A left drag: the line goes where it was pressed; nothing is zoomed.
  const auto left = w.TripChartModel().EffectiveRange(axLeft);
  const QPoint at = mid - QPoint(plot.width() / 8, 0);
  const double pressed = chart->xAxis->pixelToCoord(at.x());
  Drag(chart, Qt::LeftButton, at, at + QPoint(plot.width() / 4, plot.height() / 4));
  EXPECT_FALSE(w.TripChartModel().Zoomed());
  EXPECT_EQ(w.TripChartModel().EffectiveRange(axLeft), left);
  EXPECT_NEAR(w.TripChartModel().EffectiveRange(axBottom).first, shown.first, 1e-6);
  EXPECT_NEAR(w.NavLine()->Distance(), pressed, (end - begin) / 50);
}

// The top axis' labels as drawn: each nominal frequency once, none over
// another.
void ExpectNominalFrequenciesReadable(TChartWidget& Chart, const std::string& At) {
  Chart.replot();
  QApplication::processEvents();
  QCPAxis* top = Chart.xAxis2;
  const QVector<double> ticks = top->tickVector();
  const QVector<QString> labels = top->tickVectorLabels();
  std::vector<int> shown;
  const QFontMetrics m(top->tickLabelFont());
  std::vector<QRect> rects;
  for (int i = 0; i < ticks.size(); ++i) {
    const QStringList lines = labels[i].split('\n');
    // A label stands in the row of its line with text (top axis: rows
    // upwards); the rows between it and the axis are blank.
    int row = 0;
    QString text;
    for (int k = 0; k < lines.size(); ++k)
      if (!lines[k].trimmed().isEmpty()) {
        text = lines[k].trimmed();
        row = lines.size() - 1 - k;
      }
    shown.push_back(text.toInt());
    const int w = m.horizontalAdvance(text), x = int(top->coordToPixel(ticks[i]));
    rects.push_back(QRect(x - w / 2, -row * m.height(), w, m.height()));
  }
  const std::vector<int> expected = {25, 50, 75, 175, 300, 420, 480, 580, 720, 780, 4545, 5000, 5555};
  EXPECT_EQ(shown, expected) << At;
  for (std::size_t i = 0; i < rects.size(); ++i)
    for (std::size_t k = i + 1; k < rects.size(); ++k)
      EXPECT_FALSE(rects[i].intersects(rects[k])) << At << ": " << shown[i] << " over " << shown[k];
  // Every label inside the chart.
  EXPECT_GE(Chart.axisRect()->top() - top->offset(), 0) << At;
}

// Runs the options dialog from the window: Edit changes its controls, then
// "Ввод" is pressed. Returns the texts of the boxes shown meanwhile (each
// answered); a dialog still open after "Ввод" is cancelled and noted.
std::vector<std::string> ApplyOptions(TViewDataFrm& w, const std::function<void(QDialog&)>& Edit) {
  std::vector<std::string> boxes;
  QTimer boxWatch;
  QObject::connect(&boxWatch, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxes.push_back(box->text().toStdString());
      box->accept();
    }
  });
  boxWatch.start(20);
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    Edit(*dialog);
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
      if (b->text().trimmed() == "Ввод") b->click();
    if (dialog->isVisible()) {
      boxes.push_back("(the dialog stayed open)");
      for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text().trimmed() == "Отмена") b->click();
    }
  });
  w.ShowOptions();
  return boxes;
}

// ALS-EN switched off and on again in the options while a trip is open, from
// each of the second oscillogram's five sources, each switch followed by a
// step: no box, the chart's title and its display length are those of the
// selection (the phase and the products fall back to the raw signal without
// ALS-EN, its button pressed), and the trip chart's menus follow.
TEST(ViewerInUse, SwitchingALSENWithATripOpenReLaysTheSecondOscillogramFromEverySource) {
  testing::JunctionWindow s("viewer-in-use-alsen-switch",
                            {.Settings = [](TViewerSettings& v) { v.SelectedSignals.ALSEN = true; }});
  TViewDataFrm& w = *s.w;
  TOscillogramCharts& osc = w.SignalPages().Osc;
  QButtonGroup* sources = nullptr;
  for (QButtonGroup* g : w.Pages()->widget(pgALS)->findChildren<QButtonGroup*>())
    if (g->buttons().size() == 5) sources = g;
  ASSERT_NE(sources, nullptr);
  QToolButton* next = testing::ToolButton(w, "Следующая запись");
  ASSERT_NE(next, nullptr);
  auto selectALSEN = [&](bool On) {
    return ApplyOptions(w, [On](QDialog& d) {
      for (QCheckBox* c : d.findChildren<QCheckBox*>())
        if (c->text() == " АЛС-ЕН") c->setChecked(On);
    });
  };
  QToolButton* right = testing::ToolButton(w, "Сигнал правой оси");
  ASSERT_NE(right, nullptr);
  auto rightMenuOffersALSEN = [&] {
    for (QAction* a : right->menu()->actions())
      if (a->text() == "АЛС-ЕН") return true;
    return false;
  };
  const std::size_t boxesBefore = s.prompts.Count();
  for (int source = alsenSrcRaw; source <= alsenSrcProducts; ++source) {
    const std::string at = "source " + std::to_string(source);
    w.NavLine()->SetPosition(s.PositionIn("1П"));
    s.ShowPage(pgALS);
    sources->button(source)->click();
    ASSERT_EQ(osc.ALSENSource, source) << at;
    // Off: the phase and the products fall back to the raw signal.
    const int off = source == alsenSrcPhase || source == alsenSrcProducts ? alsenSrcRaw : source;
    for (const bool on : {false, true}) {
      const std::string step = at + (on ? ", on again" : ", off");
      EXPECT_EQ(selectALSEN(on), std::vector<std::string>{}) << step;
      for (int k = 0; k < 2; ++k) {  // as "Ввод" leaves it, then after a step
        EXPECT_EQ(osc.ALSENSource, off) << step;
        EXPECT_EQ(sources->checkedId(), off) << step;
        EXPECT_EQ(osc.ChartEN.Title, TOscillogramCharts::ALSENOscTitle(off, on).Title) << step;
        EXPECT_EQ(osc.ALSENDisplay().size(), on ? 8250u : 2750u) << step;
        EXPECT_EQ(osc.ChartEN.Series(0).Count(), on ? 8250u : 2750u) << step;
        EXPECT_EQ(rightMenuOffersALSEN(), on) << step;
        next->click();
        QApplication::processEvents();
      }
    }
  }
  const auto records = s.prompts.Records();
  for (std::size_t i = boxesBefore; i < records.size(); ++i)
    ADD_FAILURE() << records[i].caption << ": " << records[i].text;
}

// The window's bar while a trip is archived from the trip-open form: it
// rises with the copying and the packing, each ends at 100 before the bar
// starts again, and it rests at 0 without a figure when the work is done.
TEST(ViewerInUse, TheBarRisesToItsEndWhileATripIsArchived) {
  testing::JunctionWindow s("viewer-in-use-archive-bar", {.Open = false});
  TViewDataFrm& w = *s.w;
  auto* bar = w.findChild<QProgressBar*>("prgrsbrOperations");
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->isTextVisible());  // idle: no "0%"
  std::vector<int> values;
  std::vector<bool> figures;
  QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) {
    values.push_back(v);
    figures.push_back(bar->isTextVisible());
  });
  TFormOpenFileORBBD* form = testing::OpenForm(w);
  const std::string zip = s.dir.Str("out/trip.zip");
  std::filesystem::create_directories(s.dir / "out");
  form->SaveDialog = [&](const std::string&, const std::string&) { return zip; };
  form->TripList()->setCurrentRow(0);
  form->ArchiveButton(true)->click();
  ASSERT_TRUE(std::filesystem::exists(zip));
  SCOPED_TRACE(::testing::PrintToString(values));
  EXPECT_GE(std::count_if(values.begin(), values.end(), [](int v) { return v > 0 && v < 100; }), 2);
  EXPECT_NE(std::find(values.begin(), values.end(), 100), values.end());
  for (std::size_t i = 1; i < values.size(); ++i)
    if (values[i] < values[i - 1]) {
      EXPECT_EQ(values[i - 1], 100) << "before " << values[i] << " at " << i;
    }
  ASSERT_FALSE(values.empty());
  EXPECT_EQ(values.back(), 0);
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(figures[i], values[i] > 0) << i;
}

// The nominal frequencies over the spectrum: all thirteen labelled and
// readable at the page's split and with the spectrum over the whole page.
TEST(ViewerInUse, EveryNominalFrequencyIsLabelledAndReadable) {
  testing::JunctionWindow s("viewer-in-use-nominal", Spectrum());
  TViewDataFrm& w = *s.w;
  QWidget* page = w.Pages()->widget(pgSpectrum);
  s.ShowPage(pgSpectrum);
  QSlider* max = nullptr;
  for (QSlider* sl : page->findChildren<QSlider*>())
    if (sl->orientation() == Qt::Horizontal && sl->toolTip().startsWith("Максимальная")) max = sl;
  ASSERT_NE(max, nullptr);
  max->setValue(999);
  s.ShowPage(pgSpectrum);
  TChartWidget* bpf = s.ChartOf(w.SignalPages().Osc.ChartBPF);
  ExpectNominalFrequenciesReadable(*bpf, "split");
  testing::ToolButton(*page, "Развернуть / свернуть спектрограмму")->click();
  s.Settle();
  ExpectNominalFrequenciesReadable(*bpf, "whole page");
}


}  // namespace
}  // namespace orb

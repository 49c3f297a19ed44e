#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTimer>
#include <map>

#include "media/orb_markers.h"
#include "platform/cp1251.h"
#include "platform/ini_file.h"
#include "testing/slot_failure.h"
#include "testing/temp_dir.h"
#include "viewer/app/tests/form_test_support.h"
#include "viewer/app/trip_open_form.h"
#include "viewer/app/view_main_window.h"
#include "viewer/app/viewer_guard.h"
#include "viewer/core/tests/synthetic_trip_loader.h"
#include "viewer/core/tests/viewer_home.h"
#include "widgets/event_guard.h"
#include "widgets/tests/layout_check.h"
#include "widgets/tests/message_boxes.h"
#include "widgets/tests/typing.h"

namespace orb {
namespace {

// A loader that fills the trip with a synthetic one of 20 rail circuits.
struct SyntheticLoader : testing::SyntheticTripLoader {
  explicit SyntheticLoader(analysis::TInfoDB& t)
      : SyntheticTripLoader(t, {.RailCircuits = 20, .PointsPerCircuit = 30}) {}
};

class ViewerMainWindow : public testing::ViewerHomeTest {
 protected:
  ViewerMainWindow() : ViewerHomeTest("viewer-main") {}
  static std::unique_ptr<ITripLoader> Synthetic(analysis::TInfoDB& t, const TProgressOperationProc&) {
    return std::make_unique<SyntheticLoader>(t);
  }
};

TEST_F(ViewerMainWindow, OpensATripStepsZoomsSwitchesAxisAndRenders) {
  dir.Write("orbview.ini", "[Viewer]\nLeftDrawSignal=0\nRightDrawSignal=4\nSelectTime=1\n");
  dir.Write("data/2024.05.06 07-08/x.txt", "x");
  TViewerSettingsFile& file = LoadSettings();
  settings.SelectDirSession = dir.Str("data");
  {
    TViewDataFrm w(settings, file, prompts, false, Synthetic);
    w.resize(1280, 900);
    w.show();
    EXPECT_FALSE(w.MainPanelVisible());  // the trip-open form first
    testing::RenderToFile(w, "main_window_start");
    // The window fits both screen sizes, the trip-open form first (its table
    // cells too), then every page of an opened trip; the images stay in the
    // test's folder.
    auto fits = [&w](const std::string& name, bool cells) {
      for (const QSize size : {QSize(1600, 1000), QSize(1280, 800)}) {
        const std::string file = name + "_" + std::to_string(size.width()) + "x" + std::to_string(size.height());
        EXPECT_TRUE(testing::HasContent(testing::RenderAtSize(w, size, file))) << file;
        EXPECT_LE(w.width(), size.width()) << file;
        EXPECT_LE(w.height(), size.height()) << file;
        const QStringList clipped = testing::ClippedTexts(w) + (cells ? testing::ClippedCells(w) : QStringList());
        EXPECT_TRUE(clipped.isEmpty()) << file << ":\n" << clipped.join('\n').toStdString();
      }
    };
    w.OpenModel().OpenDataDirectory(dir.Str("data"));
    testing::OpenForm(w)->SelectData();
    fits("viewer_trip_open", true);

    testing::OpenFirstTrip(w, dir.Str("data"));
    ASSERT_TRUE(w.MainPanelVisible());
    ASSERT_NE(w.NavLine(), nullptr);
    EXPECT_EQ(w.NavLine()->Position().NDataPoint, 0);
    EXPECT_NE(w.windowTitle().indexOf("[" + QString::fromStdString(dir.Str("data/2024.05.06 07-08")) + "]"), -1);
    EXPECT_GT(w.TripChartModel().Series(0).Count(), 0u);  // the ALSN trace

    // The record buttons follow the position: nothing back from the first
    // record, nothing on from the last.
    std::map<QString, QToolButton*> records;
    for (auto* b : w.findChildren<QToolButton*>()) records[b->toolTip()] = b;
    const auto enabled = [&records] {
      QString e;
      for (const char* hint : {"Первая запись", "Предыдущая запись", "Следующая запись", "Последняя запись"})
        e += records.at(hint)->isEnabled() ? '1' : '0';
      return e.toStdString();
    };
    EXPECT_EQ(enabled(), "0011");
    records.at("Последняя запись")->click();
    EXPECT_EQ(enabled(), "1100");
    records.at("Первая запись")->click();
    EXPECT_EQ(enabled(), "0011");

    testing::StepAndZoom(w);
    const double kmBar = w.NavLine()->BarX();
    w.SelectKm(false);
    EXPECT_GT(w.NavLine()->BarX(), 40000);  // a date-time on the time axis
    w.SelectKm(true);
    EXPECT_DOUBLE_EQ(w.NavLine()->BarX(), kmBar);
    QApplication::processEvents();
    EXPECT_TRUE(testing::HasContent(testing::RenderToFile(w, "main_window")));
    for (int i = 0; i < w.Pages()->count(); ++i) {
      if (!w.Pages()->isTabVisible(i)) continue;
      w.Pages()->setCurrentIndex(i);
      fits("viewer_page" + std::to_string(i), true);
    }
  }
  TIniFile ini(dir / "orbview.ini", TIniEncoding::Utf8);
  EXPECT_EQ(ini.ReadString("Viewer", "SelectTime", ""), "1");
  TStringList sections;
  ini.ReadSections(sections);
  EXPECT_GE(sections.IndexOf("Sound"), 0);
}

// Another trip's load that is cancelled leaves the loaded trip shown and
// working: the window's parts stay bound to it and the keys step through it.
TEST_F(ViewerMainWindow, ACancelledLoadKeepsTheLoadedTrip) {
  dir.Write("data/2024.05.06 07-08/x.txt", "x");
  dir.Write("data/2024.05.07 08-09/x.txt", "x");
  TViewerSettingsFile& file = LoadSettings();
  TViewDataFrm* window = nullptr;
  int loads = 0;
  TViewDataFrm w(settings, file, prompts, false, [&](analysis::TInfoDB& t, const TProgressOperationProc& progress) {
    auto loader = std::make_unique<SyntheticLoader>(t);
    if (++loads == 2)
      loader->onExecute = [&window, progress] {
        // The tool bar waits while the trip loads.
        EXPECT_FALSE(window->findChild<QWidget*>("pnlToolBar")->isEnabled());
        testing::OpenForm(*window)->CloseButton()->click();  // "Отмена" while it loads
        bool cancel = false;
        progress("Чтение", 50, cancel);
      };
    return loader;
  });
  window = &w;
  w.resize(1280, 900);
  w.show();
  testing::TBoxCloser closer;
  w.OpenModel().OpenDataDirectory(dir.Str("data"));
  testing::OpenForm(w)->SelectLine(0);
  testing::OpenForm(w)->OpenTrip();
  ASSERT_TRUE(w.MainPanelVisible());
  const ITripLoader* first = w.OpenModel().Loader();
  const std::string path = w.LoadedTrip().PathFile;
  const std::size_t points = w.TripChartModel().Series(0).Count();

  w.OpenRoad();
  testing::OpenForm(w)->SelectLine(1);
  testing::OpenForm(w)->OpenTrip();
  EXPECT_EQ(loads, 2);
  EXPECT_FALSE(w.MainPanelVisible());
  testing::OpenForm(w)->CloseButton()->click();  // the form closes: back to the trip
  ASSERT_TRUE(w.MainPanelVisible());
  EXPECT_EQ(w.OpenModel().Loader(), first);
  EXPECT_TRUE(w.findChild<QWidget*>("pnlToolBar")->isEnabled());
  EXPECT_EQ(w.LoadedTrip().PathFile, path);
  EXPECT_EQ(w.LoadedTrip().Count, first->DataCount());
  w.SelectKm(false);
  w.SelectKm(true);
  const int at = w.NavLine()->Position().NDataPoint;
  QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  QApplication::sendEvent(w.Pages(), &right);
  EXPECT_EQ(w.NavLine()->Position().NDataPoint, at + 1);
  EXPECT_EQ(w.TripChartModel().Series(0).Count(), points);
  EXPECT_TRUE(closer.Boxes.empty()) << closer.Boxes.front().Text.toStdString();
}

// A route whose ordinate jumps back at the end of its second kilometre and
// rises on from there (10 -> 12, then 5 -> 7): the trip chart's kilometre
// marks in distance mode follow the route's direction of motion, so the
// kilometre 5 begins where the jump is and no mark of the kilometre left
// behind falls before the route's start.
struct JumpLoader : testing::SyntheticTripLoader {
  explicit JumpLoader(analysis::TInfoDB& t) : SyntheticTripLoader(t, {.RailCircuits = 4, .PointsPerCircuit = 10}) {}
  void Execute(bool Full) override {
    SyntheticTripLoader::Execute(Full);
    const float begins[] = {10, 11, 5, 6};
    for (std::size_t i = 0; i < trip->ArrObj.size(); ++i) {
      trip->ArrObj[i].BeginOrdinate = begins[i];
      trip->ArrObj[i].EndOrdinate = begins[i] + 1;
    }
  }
};

TEST_F(ViewerMainWindow, KilometreMarksFollowTheRoutesDirectionOverAnOrdinateJump) {
  dir.Write("orbview.ini", "[Viewer]\nSelectTime=0\n");
  dir.Write("data/2024.05.06 07-08/x.txt", "x");
  TViewerSettingsFile& file = LoadSettings();
  settings.SelectDirSession = dir.Str("data");
  TViewDataFrm w(settings, file, prompts, false, [](analysis::TInfoDB& t, const TProgressOperationProc&) {
    return std::make_unique<JumpLoader>(t);
  });
  w.resize(1280, 900);
  w.show();
  testing::OpenFirstTrip(w, dir.Str("data"));
  ASSERT_TRUE(w.MainPanelVisible());
  QToolButton* km = testing::ToolButton(w, "Км");
  ASSERT_NE(km, nullptr);
  ASSERT_FALSE(km->isChecked());
  km->click();
  const TChartModel& chart = w.TripChartModel();
  std::map<std::string, std::vector<double>> marks;
  for (int s = 0; s < chart.SeriesCount(); ++s) {
    const TChartSeries& series = chart.Series(s);
    if (series.Title != "Км") continue;
    for (std::size_t i = 0; i < series.Labels.size(); ++i) marks[series.Labels[i]].push_back(series.X[i]);
  }
  EXPECT_EQ(chart.Axis(axBottom).Title, "Ордината, км");
  ASSERT_EQ(marks.size(), 5u) << ::testing::PrintToString(marks);
  for (const auto& [text, at] :
       {std::pair<std::string, double>{"11", 1.0}, {"12", 2.0}, {"5", 2.0}, {"6", 3.0}, {"7", 4.0}}) {
    ASSERT_EQ(marks[text].size(), 1u) << text << ": " << ::testing::PrintToString(marks[text]);
    EXPECT_NEAR(marks[text][0], at, 1e-6) << text;
  }
}

// The trip-open form's "..." asks for a folder, starting at the current one,
// and lists the trips of the folder chosen; a cancelled choice changes nothing.
TEST_F(ViewerMainWindow, TheTripFolderIsChosenThroughTheFolderDialog) {
  dir.Write("data/2024.05.06 07-08/x.txt", "x");
  dir.Write("other/2024.06.01 10-00/x.txt", "x");
  dir.Write("other/2024.06.02 11-00/x.txt", "x");
  TViewerSettingsFile& file = LoadSettings();
  TViewDataFrm w(settings, file, prompts, false, Synthetic);
  w.show();
  w.OpenModel().OpenDataDirectory(dir.Str("data"));
  QToolButton* choose = nullptr;
  for (auto* b : testing::OpenForm(w)->findChildren<QToolButton*>())
    if (b->toolTip() == "Выбор каталога с поездками") choose = b;
  ASSERT_NE(choose, nullptr);
  prompts.QueueFolder(std::nullopt);
  choose->click();
  EXPECT_EQ(testing::OpenForm(w)->TripList()->count(), 1);
  prompts.QueueFolder(dir.Str("other"));
  choose->click();
  EXPECT_EQ(testing::OpenForm(w)->TripList()->count(), 2);
  const auto records = prompts.Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_TRUE(records[1].isFolder);
  EXPECT_EQ(records[1].caption, "Выбор каталога с файлами *.orb, *.orbsn");
  EXPECT_EQ(records[1].text, dir.Str("data"));
}

// Text typed into the marker memo is stored as the selected marker's when
// the memo is left, and kept in the trip's marker file.
TEST_F(ViewerMainWindow, TheMarkerMemoTextIsSaved) {
  dir.Write("data/2024.05.06 07-08/x.txt", "x");
  TViewerSettingsFile& file = LoadSettings();
  const std::string markers = dir.Str("data/2024.05.06 07-08");
  TViewDataFrm w(settings, file, prompts, false, [&](analysis::TInfoDB& t, const TProgressOperationProc&) {
    auto loader = std::make_unique<SyntheticLoader>(t);
    loader->markersDir = markers;
    return loader;
  });
  w.resize(1280, 900);
  w.show();
  w.OpenModel().OpenDataDirectory(dir.Str("data"));
  testing::OpenForm(w)->SelectLine(0);
  testing::OpenForm(w)->OpenTrip();
  ASSERT_TRUE(w.MainPanelVisible());
  QToolButton* add = testing::ToolButton(w, "Добавить метку");
  ASSERT_NE(add, nullptr);
  add->click();
  ASSERT_EQ(w.LoadedTrip().Markers->MarkersCount(), 1);
  auto* memo = w.findChild<QPlainTextEdit*>("mmMarkerText");
  ASSERT_NE(memo, nullptr);
  ASSERT_TRUE(memo->isEnabled());
  QFocusEvent in(QEvent::FocusIn);
  QApplication::sendEvent(memo, &in);
  memo->selectAll();  // the text the marker was made with is typed over
  testing::TypeKeys(memo, QStringLiteral("Стык у светофора"));
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(memo, &out);
  EXPECT_EQ(w.LoadedTrip().Markers->GetMarker(0).Text, "Стык у светофора");
  TORBMarkers stored(markers, TSoundWindow{});
  ASSERT_EQ(stored.MarkersCount(), 1);
  EXPECT_EQ(stored.GetMarker(0).Text, "Стык у светофора");
}

// A failure that leaves one of the window's slots comes up as a box under the
// program's title and goes to the program log; the window stays.
TEST_F(ViewerMainWindow, AFailureInASlotIsShownAndLoggedAndTheProgramGoesOn) {
  TViewerSettingsFile& file = LoadSettings();
  GuardViewerEvents(file);
  TViewDataFrm w(settings, file, prompts, false, Synthetic);
  w.show();
  const testing::TSlotFailure f =
      testing::FailInASlot(w, [] { throw ERangeError("Неверный индекс (0) для списка Data!"); });
  EXPECT_TRUE(f.WentOn);
  EXPECT_TRUE(w.isVisible());
  ASSERT_EQ(f.Boxes.size(), 1u);
  EXPECT_EQ(f.Boxes[0].Title, kViewerTitle);
  EXPECT_EQ(f.Boxes[0].Text, "Неверный индекс (0) для списка Data!");
  // the log is in code page 1251
  const std::string log = Cp1251ToUtf8(testing::ReadFileBytes(dir / "view.log"));
  EXPECT_NE(log.find("Ошибка: Неверный индекс (0) для списка Data!"), std::string::npos) << log;
  SetEventGuard({});
}

}  // namespace
}  // namespace orb

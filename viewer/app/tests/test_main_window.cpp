#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTabWidget>

#include "platform/ini_file.h"
#include "testing/temp_dir.h"
#include "viewer/app/tests/form_test_support.h"
#include "viewer/app/trip_open_form.h"
#include "viewer/app/view_main_window.h"
#include "viewer/core/tests/synthetic_trip.h"

namespace orb {
namespace {

// A loader that fills the trip with the synthetic one.
struct SyntheticLoader : ITripLoader {
  analysis::TInfoDB& trip;
  explicit SyntheticLoader(analysis::TInfoDB& t) : trip(t) {}
  std::int64_t DataBlocksCount() const override { return 100; }
  void Execute(bool) override {
    const std::string path = trip.PathFile;
    trip = testing::MakeSyntheticTrip({.RailCircuits = 20, .PointsPerCircuit = 30});
    trip.PathFile = path;
  }
  int DataCount() const override { return trip.Count; }
  double MaxCurrALSN() const override { return 3; }
  double MaxCurrALSEN() const override { return 1.5; }
  double MaxSpeed() const override { return 17; }
  double BeginDistance() const override { return 0; }
  double EndDistance() const override { return 20; }
  int Channel() const override { return 0; }
  void SetChannel(int) override {}
};

TEST(ViewerMainWindow, OpensATripStepsZoomsSwitchesAxisAndRenders) {
  testing::TempDir dir("viewer-main");
  testing::ScopedEnv root("ORB_ROOT", dir.Str("root"));
  dir.Write("orbview.ini", "[Viewer]\nLeftDrawSignal=0\nRightDrawSignal=4\nSelectTime=1\n");
  dir.Write("data/2024.05.06 07-08/x.txt", "x");
  ScriptedPrompts prompts;
  TViewerSettings settings;
  TViewerSettingsFile file(dir / "orbview.ini", prompts, dir.Str("view.log"));
  file.LoadProgramSettings(settings);
  settings.SelectDirSession = dir.Str("data");
  {
    TViewDataFrm w(settings, file, prompts, false,
                   [](analysis::TInfoDB& t, const TProgressOperationProc&) {
                     return std::make_unique<SyntheticLoader>(t);
                   });
    w.resize(1280, 900);
    w.show();
    EXPECT_FALSE(w.MainPanelVisible());  // the trip-open form first
    testing::RenderToFile(w, "main_window_start");

    w.OpenModel().OpenDataDirectory(dir.Str("data"));
    w.TripOpenForm()->SelectData();
    w.TripOpenForm()->SelectLine(0);
    w.TripOpenForm()->OpenTrip();
    ASSERT_TRUE(w.MainPanelVisible());
    ASSERT_NE(w.NavLine(), nullptr);
    EXPECT_EQ(w.NavLine()->Position().NDataPoint, 0);
    EXPECT_NE(w.windowTitle().indexOf("[" + QString::fromStdString(dir.Str("data/2024.05.06 07-08")) + "]"), -1);
    EXPECT_GT(w.TripChartModel().Series(0).Count(), 0u);  // the ALSN trace

    // Right arrow steps the navigation line through the window's key filter.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(w.Pages(), &right);
    EXPECT_EQ(w.NavLine()->Position().NDataPoint, 1);
    w.Navigation().StepRailCircuit(false);
    EXPECT_EQ(w.NavLine()->Position().NData, 1);
    w.Navigation().ZoomPlus();
    w.Navigation().ZoomNorm();
    const double kmBar = w.NavLine()->BarX();
    w.SelectKm(false);
    EXPECT_GT(w.NavLine()->BarX(), 40000);  // a date-time on the time axis
    w.SelectKm(true);
    EXPECT_DOUBLE_EQ(w.NavLine()->BarX(), kmBar);
    QApplication::processEvents();
    EXPECT_TRUE(testing::HasContent(testing::RenderToFile(w, "main_window")));
  }
  TIniFile ini(dir / "orbview.ini", TIniEncoding::Utf8);
  EXPECT_EQ(ini.ReadString("Viewer", "SelectTime", ""), "1");
  EXPECT_TRUE(ini.HasSectionHeader("Sound"));
}

}  // namespace
}  // namespace orb

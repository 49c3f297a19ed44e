// The viewer's main window on a trip the terminal engine recorded from the
// measuring computer's simulator along the demo line: the trip opens through
// the trip loader, the navigation steps along it, the chart zooms and
// switches to the time axis, a marker is added in the marker panel and is
// there again when the trip is opened anew.
#include <gtest/gtest.h>

// First: the synthesis comes before Qt.
#include "viewer/app/tests/demo_trip_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include <cctype>
#include <set>

#include "media/global_log.h"
#include "platform/format.h"
#include "reports/protocol_options.h"
#include "terminal/core/term_main_form.h"
#include "terminal/core/term_version.h"
#include "editor/core/editor_start.h"
#include "testing/temp_dir.h"
#include "viewer/core/viewer_settings.h"
#include "viewer/app/tests/form_test_support.h"
#include "viewer/app/trip_open_form.h"
#include "viewer/app/view_main_window.h"
#include "branches/branch_lines_drawer.h"
#include "viewer/core/trip_loader.h"
#include "widgets/branch_scheme.h"
#include "widgets/tests/layout_check.h"

namespace orb {
namespace {

TEST(ViewerRecordedTrip, OpensStepsZoomsAndKeepsAMarker) {
  testing::RecordedDemoLine demo("viewer-recorded");
  ASSERT_EQ(demo.rec.ExitCode, 0) << demo.rec.Output;
  testing::ViewerRig& viewer = demo.viewer;
  {
    const std::unique_ptr<TViewDataFrm> window = viewer.Open({1280, 900});
    TViewDataFrm& w = *window;
    ASSERT_TRUE(w.MainPanelVisible());
    // The preview read the trip's session: its objects and their recording file.
    QTableWidget* objects = testing::OpenForm(w)->BranchGrid();
    ASSERT_EQ(objects->rowCount(), 6);
    EXPECT_EQ(objects->item(1, 0)->text(), "1П");
    EXPECT_TRUE(objects->item(1, 1)->text().endsWith(".orb"));
    EXPECT_EQ(testing::OpenForm(w)->DistrictsGrid()->item(0, 0)->text(), "A - C");
    // ... and drew its route.
    const TORBBranchDrawer* preview = testing::OpenForm(w)->RouteScheme()->Drawer();
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(preview->Branch(), nullptr);
    EXPECT_GT(preview->MainLen(), 0);
    EXPECT_TRUE(testing::HasContent(testing::OpenForm(w)->RoutePreview()->grab().toImage()));
    const analysis::TInfoDB& trip = w.LoadedTrip();
    // The demo line's six objects, each with its points.
    ASSERT_EQ(trip.Count, 6);
    EXPECT_EQ(trip.NumObj[1].NameRC, "1П");
    EXPECT_EQ(trip.NumObj[2].NameRC, "2Т");
    for (int i = 0; i < trip.Count; ++i) EXPECT_TRUE(analysis::TrackCircuitHasData(trip, i)) << i;
    ASSERT_NE(w.NavLine(), nullptr);
    EXPECT_GT(w.TripChartModel().Series(0).Count(), 50u);

    testing::StepAndZoom(w);
    w.SelectKm(true);
    const double kmBar = w.NavLine()->BarX();
    EXPECT_GT(kmBar, 0.1);  // within the line's 2.1 km
    EXPECT_LT(kmBar, 2.1);
    w.SelectKm(false);
    EXPECT_NE(w.NavLine()->BarX(), kmBar);  // the point's time on the time axis
    w.SelectKm(true);
    EXPECT_DOUBLE_EQ(w.NavLine()->BarX(), kmBar);

    QToolButton* add = testing::ToolButton(w, "Добавить метку");
    ASSERT_NE(add, nullptr);
    add->click();
    ASSERT_NE(w.Markers().Markers(), nullptr);
    EXPECT_EQ(w.Markers().Markers()->MarkersCount(), 1);
    QApplication::processEvents();
    EXPECT_TRUE(testing::HasContent(testing::RenderToFile(w, "recorded_trip_window")));

    // The protocol's form in the window fits both screen sizes: its texts,
    // lists and tables whole.
    w.ShowProtocolForm();
    ASSERT_NE(testing::ProtocolPage(w), nullptr);
    for (const QSize size : {QSize(1600, 1000), QSize(1280, 800)}) {
      const std::string name = "protocol_form_" + std::to_string(size.width()) + "x" + std::to_string(size.height());
      EXPECT_TRUE(testing::HasContent(testing::RenderAtSize(w, size, name))) << name;
      const QStringList clipped = testing::ClippedTexts(w) + testing::ClippedCells(w);
      EXPECT_TRUE(clipped.isEmpty()) << name << ":\n" << clipped.join('\n').toStdString();
    }
  }
  // Opened again: the marker was saved with the trip.
  const std::unique_ptr<TViewDataFrm> reopened = viewer.Open({1280, 900});
  TViewDataFrm& again = *reopened;
  ASSERT_NE(again.Markers().Markers(), nullptr);
  EXPECT_EQ(again.Markers().Markers()->MarkersCount(), 1);
  EXPECT_FALSE(again.Markers().Grid().Text(2, 1).empty());  // the ordinate text

  // A demo run names nothing with a stand-in word: the three programs'
  // window titles, the protocol's forms and the names of the files the run
  // left in the trip and the install roots hold only Russian words, the
  // programs' and the system's names and the files' extensions.
  // (The title without the trip's folder, which names the test's own folder.)
  const QString title = again.windowTitle();
  std::vector<std::string> names = {title.left(title.indexOf('[')).toStdString(), kEditorTitle, cGlobalLog::FileName,
                                    SettingsFileName("orbview").filename().string()};
  for (const std::uint8_t kind : {0, 1, 2, 3, 100}) names.push_back(KindLook(kind, OwnVersionText()).Caption);
  for (const int kind : {1, kTypeWagonTOLM}) {  // every standard form of both device kinds
    TProtocolOptions forms(TProtocolScope{kind, true, true}, DefaultProtocolFormsDir(), "");
    for (int i = 0; i < forms.Presets().Count(); ++i) names.push_back(forms.Presets().Strings(i));
  }
  for (const auto& e : std::filesystem::recursive_directory_iterator(demo.dir.Path()))
    names.push_back(e.path().filename().string());
  const std::set<std::string> allowed = {"orb",    "orbsn", "orbrslt", "orbrt",  "orbbr",       "saut",    "sautcd",
                                         "orbmrkrs", "wav", "log",     "ini",    "txt",         "rtf",     "pforb",
                                         "pdf",    "doc",   "orbview", "orbatlas", "orbrecorder", "orbclbr", "lock",
                                         "view",   "recorder", "root", "bak",   "fdb",         "registry", "DataFiles",
                                         "ORBResults", "CALIBRATE", "SoundMarkers"};
  std::size_t looked = 0;
  for (const std::string& name : names) {
    ++looked;
    std::string word;
    for (std::size_t i = 0; i <= name.size(); ++i) {
      const char c = i < name.size() ? name[i] : ' ';
      if (std::isalpha(static_cast<unsigned char>(c))) {
        word += c;
        continue;
      }
      if (word.size() >= 3 && !allowed.count(word)) ADD_FAILURE() << "\"" << word << "\" in \"" << name << "\"";
      word.clear();
    }
  }
  EXPECT_GT(looked, 20u);
}

// "Восстановить" rebuilds the trip's route from its results and "Отменить"
// takes the route back from its backup: after each the form shows the route
// the folder holds now, and "Отменить" is offered at once after a restore.
TEST(ViewerRecordedTrip, RestoreAndItsTakeBackShowTheRouteTheFolderHoldsNow) {
  testing::TempDir dir("viewer-restore");
  testing::ScopedEnv rootEnv("ORB_ROOT", dir.Str("root"));
  const testing::EngineTrip rec = testing::RecordDemoLine(testing::DemoRun(), dir.Str("recorder"));
  ASSERT_EQ(rec.ExitCode, 0) << rec.Output;
  // The trip's route without its results: the route copy beside the results.
  const std::filesystem::path trip(rec.TripDir), session = trip / "A - C.orbsn";
  ASSERT_TRUE(std::filesystem::exists(session));
  std::filesystem::copy_file(trip / "ORBResults" / "A - C.orbsn", session,
                             std::filesystem::copy_options::overwrite_existing);
  testing::ViewerRig viewer(dir, dir.Str("recorder/DataFiles"));
  const std::unique_ptr<TViewDataFrm> window = viewer.Window({1280, 900});
  TViewDataFrm& w = *window;
  w.OpenModel().OpenDataDirectory(viewer.settings.SelectDirSession);
  TFormOpenFileORBBD* form = testing::OpenForm(w);
  form->SelectData();
  form->SelectLine(0);
  QToolButton* restore = testing::ToolButton(*form, "Восстановить маршрут поездки");
  QToolButton* takeBack = testing::ToolButton(*form, "Отменить восстановление маршрута поездки");
  ASSERT_NE(restore, nullptr);
  ASSERT_NE(takeBack, nullptr);
  QTableWidget* objects = form->BranchGrid();
  const auto firstObject = [&] { return objects->item(1, 0) ? objects->item(1, 0)->text() : QString(); };
  EXPECT_EQ(firstObject(), "");
  ASSERT_TRUE(restore->isEnabled());
  EXPECT_FALSE(takeBack->isEnabled());

  restore->click();
  EXPECT_EQ(Trim(w.Status().Text()), "Маршрут восстановлен.");
  EXPECT_TRUE(std::filesystem::exists(trip / "A - C.orbsnbak2"));
  EXPECT_EQ(objects->rowCount(), 6);
  EXPECT_EQ(firstObject(), "1П");
  EXPECT_TRUE(takeBack->isEnabled());

  takeBack->click();
  EXPECT_EQ(Trim(w.Status().Text()), "Файл маршрута заменен из резервной копии.");
  EXPECT_EQ(firstObject(), "");
  // The restored route is the backup now: it can be taken back again.
  EXPECT_TRUE(takeBack->isEnabled());
}

}  // namespace
}  // namespace orb

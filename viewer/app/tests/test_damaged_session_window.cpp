// A trip whose session file is empty or damaged while the session's copy in
// the results folder and the results are whole: the trip-open form previews
// the session rebuilt from them, the window opens the trip with its circuits,
// the status line says which file was passed over, and that file stays as it
// was.
// The recorded trip first: its scenario's namespace is Qt's "signals".
#include "testing/scripted_prompts.h"
#include "viewer/core/tests/recorded_trip.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QTableWidget>

#include "database/trip_files.h"
#include "model/rail_objects.h"
#include "viewer/app/tests/form_test_support.h"
#include "viewer/app/trip_open_form.h"
#include "viewer/app/view_main_window.h"
#include "viewer/core/trip_loader.h"

namespace orb {
namespace {

namespace fs = std::filesystem;

// The empty-route session the terminal keeps in the results folder when a
// capture starts, and two results saved beside it.
void SaveSessionCopyAndResults(const std::string& Folder) {
  RegisterRailObjectClasses();
  TBranchLine copy(nullptr);
  copy.SetBranchType(brtpSession);
  copy.SetEmptyRoute(true);
  copy.ChangeEmptyRouteOrdins(0, 1);
  TTripFiles::CheckResultsDir(Folder);
  copy.SaveToFile(Folder + "/ORBResults/0,000 - 1,000.orbsn");
  TBlockResultsParams p;
  p.ParentType = 6;
  p.ParentKey = -1;
  for (float end : {0.3f, 0.6f}) {
    p.EndOrdinate = end;
    ++p.BlockNumber;
    TTripFiles::BlockResultsBackUp(*copy.AddBlockResults(p), Folder);
  }
}

TEST(ViewerDamagedSession, TheTripOpensFromTheSessionCopyWithANoteAndTheFileUntouched) {
  const std::string session = "0,000 - 1,000.orbsn";
  for (const std::string& damage : {std::string(), std::string("\x01\x02garbage\xFF", 11)}) {
    SCOPED_TRACE(damage.empty() ? "empty" : "damaged");
    testing::TempDir dir("viewer-damaged-session");
    testing::ScopedEnv root("ORB_ROOT", dir.Str("root"));
    testing::ScopedEnv cache("XDG_CACHE_HOME", dir.Str("cache"));
    const std::string folder = dir.Str("data/2025.01.15 10-00");
    testing::TripRecordingOptions frames;
    frames.Frames = 20;
    testing::RecordSyntheticTrip(testing::ViewerPagesScenario(10), folder, frames);
    SaveSessionCopyAndResults(folder);
    const fs::path damaged = fs::path(folder) / session;
    testing::WriteFileBytes(damaged, std::string_view(damage));

    ScriptedPrompts prompts;
    TViewerSettings settings;
    TViewerSettingsFile file(dir / "orbview.ini", prompts, dir.Str("view.log"));
    file.LoadProgramSettings(settings);
    settings.SelectDirSession = dir.Str("data");
    TViewDataFrm w(settings, file, prompts, false, MakeTripLoaderFactory(settings));
    w.resize(1280, 900);
    w.show();
    TFormOpenFileORBBD& form = *testing::OpenForm(w);
    w.OpenModel().OpenDataDirectory(dir.Str("data"));
    form.SelectData();
    form.SelectLine(0);
    // The preview: the rebuilt session's rows, no error box, the note in the
    // status line naming the damaged file.
    EXPECT_EQ(prompts.Count(), 0u) << (prompts.Count() ? prompts.Last().text : "");
    EXPECT_EQ(form.BranchGrid()->rowCount(), 2);
    EXPECT_NE(w.Status().Text().find("пуст или повреждён"), std::string::npos) << w.Status().Text();
    EXPECT_NE(w.Status().Text().find(damaged.string()), std::string::npos) << w.Status().Text();
    ASSERT_TRUE(form.OpenButton()->isEnabled());

    form.OpenTrip();
    ASSERT_TRUE(w.MainPanelVisible());
    EXPECT_EQ(prompts.Count(), 0u) << (prompts.Count() ? prompts.Last().text : "");
    const analysis::TInfoDB& trip = w.LoadedTrip();
    EXPECT_EQ(trip.Count, 2);
    EXPECT_NE(w.Status().Text().find("сеанс восстановлен в копии"), std::string::npos) << w.Status().Text();
    EXPECT_EQ(testing::ReadFileBytes(damaged), damage);
  }
}

}  // namespace
}  // namespace orb

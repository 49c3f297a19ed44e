// A trip whose session file is empty or damaged while the session's copy in
// the results folder and the results are whole: the trip-open form previews
// the session rebuilt from them, the window opens the trip with its circuits,
// the status line says which file was passed over, and that file stays as it
// was.
// The recorded trip first: its scenario's namespace is Qt's "signals".
#include "testing/scripted_prompts.h"
#include "testing/trips/loaded_trip.h"
#include "viewer/core/tests/recorded_trip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <QTableWidget>

#include "model/rail_objects.h"
#include "viewer/app/tests/viewer_rig.h"

namespace orb {
namespace {

namespace fs = std::filesystem;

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
    TBranchLine copy(nullptr);
    testing::SaveSessionCopy(copy, folder, {0.3f, 0.6f});
    const fs::path damaged = fs::path(folder) / session;
    testing::WriteFileBytes(damaged, std::string_view(damage));

    testing::ViewerRig viewer(dir, dir.Str("data"));
    const ScriptedPrompts& prompts = viewer.prompts;
    const std::unique_ptr<TViewDataFrm> window = viewer.Window({1280, 900});
    TViewDataFrm& w = *window;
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

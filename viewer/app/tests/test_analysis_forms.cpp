// The SAUT page and the trip-open form's archive buttons under offscreen Qt.
#include <gtest/gtest.h>

// Before Qt, whose "signals" keyword would hide the synthesis' namespace.
#include "testing/scripted_prompts.h"
#include "testing/trips/trip_recording.h"
using TScenario = orb::signals::Scenario;

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include "testing/temp_dir.h"
#include "viewer/app/saut_point_view.h"
#include "viewer/app/tests/form_test_support.h"
#include "viewer/app/tests/trip_open_form_rig.h"
#include "viewer/app/text_editor_form.h"
#include "viewer/app/trip_open_form.h"

namespace orb {
namespace {

namespace fs = std::filesystem;

TEST(ViewerSautPage, ListsThePointsAndShowsTheSelectedOne) {
  TSautPointView view;
  view.resize(900, 500);
  ASSERT_EQ(view.List()->count(), 4);
  EXPECT_FALSE(view.List()->isEnabled());

  std::vector<analysis::TSAUT> points(2);
  points[0].Ord_SAUT = 1.7;
  points[0].OneShl = true;
  points[0].F19 = true;
  points[0].L1_meas = 2.5f;
  points[0].I1 = 0.5f;
  points[0].S19 = {0.1f, 0.4f, 0.2f};
  points[0].DF = {1.69f, 1.70f, 1.71f};
  points[1] = points[0];
  points[1].Ord_SAUT = 2.25;
  points[1].Station = "B";
  points[1].PointType = 3;
  points[1].TPT = "ТПТ в норме";
  view.SetPoints(points, {0.4, 0.6});
  ASSERT_EQ(view.List()->count(), 2);
  EXPECT_TRUE(view.List()->isEnabled());
  EXPECT_EQ(view.List()->item(1)->text(), "2.250");
  EXPECT_EQ(view.ParamGrid()->item(1, 1)->text(), "19 кГц");
  EXPECT_EQ(view.CaptionLabel()->text(), "");
  view.List()->setCurrentRow(1);
  EXPECT_EQ(view.Model()->ListIndex(), 1);
  EXPECT_EQ(view.CaptionLabel()->text(), "Станция B, точка САУТ-У маршрутная");
  EXPECT_EQ(view.LBULabel()->text(), "Точка прицельного торможения: ТПТ в норме");
  EXPECT_TRUE(testing::HasContent(testing::RenderToFile(view, "saut_page")));
}

TEST(ViewerTripOpenArchive, ButtonsPackTheSelectedTripWhereTheDialogSays) {
  testing::TempDir dir("viewer-archive");
  testing::ScopedEnv root("ORB_ROOT", dir.Str("root"));
  TScenario sc;
  sc.Duration = 5;
  testing::TripRecordingOptions o;
  o.Frames = 3;
  const auto rec = testing::RecordSyntheticTrip(sc, dir.Str("data/2024.05.06 07-08"), o);
  const fs::path first = dir / "data/2024.05.06 07-08" / rec.Files[0];
  const std::string recorded = testing::ReadFileBytes(first);
  dir.Write("data/2024.05.06 07-08/notes.txt", "заметки");  // not a file of the recording
  testing::TripOpenFormRig rig(dir.Str("data"));
  TFormOpenFileORBBD& form = rig.form;
  ScriptedPrompts& prompts = rig.prompts;
  std::vector<std::string> asked, status;
  std::string answer;
  form.SaveDialog = [&](const std::string& title, const std::string& path) {
    asked.push_back(title + "|" + path);
    return answer;
  };
  form.OnStatus = [&](const std::string& s) { status.push_back(s); };
  std::vector<int> progress;  // the main window's progress bar
  rig.model.ShowProgress = [&](int p) { progress.push_back(p); };
  form.TripList()->setCurrentRow(0);
  ASSERT_TRUE(form.ArchiveButton(false)->isEnabled());
  // The two commands read apart: one packs everything, the other leaves the
  // oscillograms out; a TOLM device has none and is not offered the second.
  EXPECT_EQ(form.ArchiveButton(true)->text(), " В архив");
  EXPECT_EQ(form.ArchiveButton(false)->text(), " В архив без осциллограмм");
  EXPECT_TRUE(form.ArchiveButton(false)->isVisibleTo(&form));
  {
    TViewerSettings tolm = rig.settings;
    tolm.TypeWagon = TypeWagonTOLM;
    analysis::TInfoDB none;
    TTripOpenModel tolmModel(tolm, prompts, none);
    TFormOpenFileORBBD tolmForm(tolmModel, prompts, &rig.editor);
    EXPECT_FALSE(tolmForm.ArchiveButton(false)->isVisibleTo(&tolmForm));
    EXPECT_TRUE(tolmForm.ArchiveButton(true)->isVisibleTo(&tolmForm));
  }

  // Cancelled dialog: nothing written.
  form.ArchiveButton(true)->click();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "Упаковать файлы поездки|" + dir.Str("data") + "/2024.05.06 07-08.zip");
  EXPECT_TRUE(status.empty());

  answer = dir.Str("out/trip");  // the extension is added
  fs::create_directories(dir / "out");
  form.ArchiveButton(false)->click();
  EXPECT_EQ(asked.back().substr(0, asked.back().find('|')), "Упаковать файлы поездки, исключая осциллограммы");
  EXPECT_TRUE(fs::exists(dir / "out/trip.zip"));
  // Every file of the trip goes in, not only the recording's own.
  const std::string zip = testing::ReadFileBytes(dir / "out/trip.zip");
  EXPECT_NE(zip.find("2024.05.06 07-08/notes.txt"), std::string::npos);
  EXPECT_NE(zip.find("2024.05.06 07-08/" + rec.Files[0]), std::string::npos);
  EXPECT_FALSE(form.Archiving());
  EXPECT_FALSE(status.empty());
  // The archiver's fractions go to the bar (a trip this small is packed
  // before its first report of a fraction), which is reset at the end.
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 0);
  EXPECT_TRUE(form.ArchiveButton(true)->isEnabled());
  EXPECT_EQ(testing::ReadFileBytes(first), recorded);

  // Into the trip itself: refused with a warning.
  answer = dir.Str("data/2024.05.06 07-08/self.zip");
  prompts.Clear();
  form.ArchiveButton(true)->click();
  EXPECT_EQ(prompts.Count(), 1u);
  EXPECT_FALSE(fs::exists(answer));
  EXPECT_TRUE(testing::HasContent(testing::RenderToFile(form, "trip_open_archive")));
}

}  // namespace
}  // namespace orb

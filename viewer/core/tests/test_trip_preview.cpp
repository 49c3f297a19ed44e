// The trip-open form's preview of a trip with a session file: the session's
// name, times and database version, one row per block result and the
// districts of the route.
#include <gtest/gtest.h>

#include "model/rail_objects.h"
#include "testing/scripted_prompts.h"
#include "testing/temp_dir.h"
#include "tools/demo/demo_route.h"
#include "viewer/core/trip_open.h"

namespace orb {
namespace {

// The demo line as a session with a result on each of its six objects, the
// tonal circuit's with a SAUT point.
void WriteDemoSession(const std::string& FileName) {
  TBranchLine b(nullptr);
  FillDemoRoute(b);
  b.SetBranchType(brtpSession);
  TSessionParams& sp = b.SessionParams();
  sp.Name = "Демо";
  sp.StartTime = "14.12.2026 10:00:00";
  sp.FinishTime = "14.12.2026 10:03:00";
  sp.BDVersion = 65;
  TWay* w1 = b.GetHaul(0)->SelectedWay();
  TWay* w2 = b.GetHaul(1)->SelectedWay();
  float km = 0;
  auto params = [&](float length) {
    TBlockResultsParams p;
    p.RawFileName = "2026.12.14 10-00 (0,000 км).orb";
    p.BeginOrdinate = km;
    km += length;
    p.EndOrdinate = km;
    return p;
  };
  b.GetStation(0)->AddBlockResults(params(0.1f));
  w1->GetBlock(0)->GetTC(0)->AddBlockResults(params(0.6f));
  w1->GetBlock(1)->GetJTC(0)->AddBlockResults(params(0.6f))->AddSautResults(TSautResultsParams{});
  b.GetStation(1)->AddBlockResults(params(0.2f));
  w2->GetBlock(0)->GetTC(0)->AddBlockResults(params(0.5f));
  b.GetStation(2)->AddBlockResults(params(0.1f));
  b.SaveToFile(FileName);
}

TEST(TripOpenPreview, SessionRowsCircuitsAndDistricts) {
  testing::TempDir dir("viewer-preview");
  testing::ScopedEnv root("ORB_ROOT", dir.Str("root"));
  dir.Write("data/2026.12.14 10-00/x.txt", "x");
  WriteDemoSession(dir.Str("data/2026.12.14 10-00/Демо.orbsn"));
  dir.Write("data/2026.12.14 11-00/broken.orbsn", "not a session");
  TViewerSettings settings;
  settings.SelectDirSession = dir.Str("data");
  ScriptedPrompts prompts;
  analysis::TInfoDB loaded;
  TTripOpenModel model(settings, prompts, loaded);
  model.SelectData();
  model.SelectLine(0);

  const TTripPreview& p = model.Preview();
  EXPECT_EQ(p.SessionName, "Демо");
  EXPECT_EQ(p.SessionTimes, "14.12.2026 10:00:00 - 14.12.2026 10:03:00");
  EXPECT_EQ(p.DBVersion, "65");
  ASSERT_EQ(p.Circuits.size(), 6u);
  const char* objects[6] = {"A", "1П", "2Т", "B", "9П", "C"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(p.Circuits[i][0], objects[i]) << i;
    EXPECT_EQ(p.Circuits[i][1], "2026.12.14 10-00 (0,000 км).orb");
    EXPECT_EQ(p.Circuits[i][3], i == 2 ? "   +" : "") << i;
  }
  EXPECT_EQ(p.Circuits[1][2], "0.100");
  ASSERT_FALSE(p.Districts.empty());
  EXPECT_EQ(p.Districts[0][0], "A - C");
  EXPECT_EQ(prompts.Count(), 0u);

  // A session file that is not one, with no copy to stand for it: the trip
  // is read as one without a session, the note says so, no rows.
  model.SelectLine(1);
  EXPECT_EQ(prompts.Count(), 0u);
  EXPECT_NE(model.Preview().SessionNote.find("пуст или повреждён: поездка прочитана без сеанса"), std::string::npos)
      << model.Preview().SessionNote;
  EXPECT_TRUE(model.Preview().SessionFile.empty());
  EXPECT_TRUE(model.Preview().Circuits.empty());
  EXPECT_FALSE(model.Preview().Folder.empty());
}

}  // namespace
}  // namespace orb

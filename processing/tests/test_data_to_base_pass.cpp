// A synthetic pass along a route built in memory: the measuring computer's
// frames of a run at 60 km/h go through the position model, which drives the
// route travel, and through the detectors, whose findings the result
// collection keeps; every route object passed gets its block result with
// the findings made on it, saved as a result file of the trip.
//
//   route (ordinate = distance, km):  A 0.0-0.1 | 1П 0.1-0.7 | 2Т (tonal)
//   0.7-1.3 | B 1.3-1.5 | 9П 1.5-2.0 | C 2.0-2.1
//
//   along it (m): ALSN З КПТ 7 to 400, З КПТ 5 to 700, Ж КПТ 5 to 1300 with
//   the current falling by 1.6 A at 1000, З КПТ 5 after; ALS-EN code 0x2A
//   throughout; tonal circuits 420 Hz 150-650 and 480 Hz 750-1250; joints at
//   300 and 1600; a coded SAUT loop at 1700.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "branches/branch_lines.h"
#include "database/trip_files.h"
#include "model/rail_objects.h"
#include "platform/dispatcher.h"
#include "processing/alsn.h"
#include "processing/branch_drawer_route.h"
#include "processing/data_to_base.h"
#include "processing/detector_findings.h"
#include "processing/joints.h"
#include "processing/rail_wagon.h"
#include "processing/saut_process_files.h"
#include "processing/tonal.h"
#include "testing/detectors_on_car.h"
#include "testing/signals/frame_synth.h"
#include "testing/signals/saut_telegram.h"
#include "testing/temp_dir.h"
#include "tools/demo/demo_route.h"

namespace orb {
namespace {

// The route of the pass is the demo line: block section 2 holds a tonal
// circuit instead of a track circuit; 9П is numbered.
void FillPassRoute(TBranchLine& b) { FillDemoRoute(b); }

signals::Scenario PassScenario() {
  signals::Scenario sc = signals::SteadyRun("collection", 140);
  sc.ALSN = signals::CodedStretch(-50, {{400, signals::kCodeZ, 7, 3.0},
                                        {700, signals::kCodeZ, 5, 3.0},
                                        {1000, signals::kCodeZh, 5, 3.0},
                                        {1300, signals::kCodeZh, 5, 1.4},
                                        {2300, signals::kCodeZ, 5, 3.0}});
  sc.ALSEN.push_back({-50, 2300, 0x2A, 1.0, signals::kALSENCarrierHz});
  auto tonal = [&](double from, double to, int hz, int mod) {
    sc.Tonal.push_back(signals::HeardTonalCircuit(from, to, hz, mod));
  };
  tonal(150, 650, 420, 8);
  tonal(750, 1250, 480, 12);
  sc.UOIS.Present = true;
  sc.Joints.push_back({300, 0.2, true, true});
  sc.Joints.push_back({1600, 0.2, true, true});
  sc.Saut.push_back({1700.0, {{19, 0.0, 0.5, 1.0, 19630}}, signals::SautCWords(42)});
  return sc;
}

struct Passed {
  std::string name;
  TRouteItemParams item;
  TBlockResults* results = nullptr;
};

TEST(DataToBasePass, FindingsBecomeBlockResultsOfTheObjectsPassed) {
  orb::testing::TempDir trip;
  TSetsView sets;
  TModesView modes;
  sets.SelectHz = 25;
  modes.ALS_EN = true;
  modes.IzS = true;

  TORBBranches branches;
  branches.OnLoadBranchData = FillPassRoute;
  branches.AddRoute(TRouteParams{3, "A - C"});
  TORBBranchDrawer drawer;
  drawer.SetBranches(&branches);
  ASSERT_TRUE(branches.SelectRoute(0));
  TBranchDrawerRoute route(drawer);

  TRailWagon wagon;
  wagon.SetRoute(&route);
  testing::FrameDetectors detectors(wagon, sets, modes);
  TALSNProcessing& alsn = detectors.alsn;
  alsn.SetALSNFallParams();

  TDataBlockToBase list;
  TDataToBase collect(list);
  collect.SetRailWagon(&wagon);
  collect.SetALSN(&alsn);
  collect.FilesCount = [] { return 1; };
  collect.BindDrawer(drawer);
  collect.SetTripDir(trip.Str());
  TDetectorOutputs out{&sets, &route, &collect};

  TSAUT saut(sets, modes);
  saut.SetRailWagon(&wagon);
  saut.SetTripDir(trip.Str());
  saut.ProgramDir = trip.Path();
  ManualDispatcher disp;
  int sautPoints = 0;
  ASSERT_EQ(saut.InitSAUTProcessing(&disp,
                                    [&](TSAUTMsg m) {
                                      if (m != WMSAUT_MSG) return;
                                      const TSAUTOutInf& p = saut.Out().SAUTInf;
                                      collect.SAUTPoint(p, static_cast<float>(drawer.DistanceToOrdin(p.Km)));
                                      ++sautPoints;
                                    }),
            0u);

  // The session starts: the results of the first object are begun.
  drawer.StartTravel();
  ASSERT_TRUE(drawer.Travel());
  collect.ResetResultCollectors();
  collect.StampResultsTime();
  collect.BeginObjectResults(drawer.WaitObject(), -1);

  signals::FrameSynthesizer synth(PassScenario());
  std::vector<Passed> passed;
  auto frame = std::make_unique<t_host2term>();
  for (std::int64_t n = 0; n < synth.GetScenario().FrameCount() && drawer.Travel(); ++n) {
    synth.Next(*frame);
    const t_dsp2term_save& dsp = frame->dsp_data.dsp_save;
    wagon.SetIndexes(0, static_cast<std::int32_t>(n));
    wagon.PutData(*frame);
    alsn.SetFrameCounter(n);
    collect.SetFrameCounter(n);
    if (detectors.PassALSNCode(dsp, out)) collect.CollectALSNResult();
    if (alsn.ReadALSENCode(dsp)) collect.CollectALSENResult();
    detectors.PassTonalAndJoints(out, dsp, frame->syn_data, frame->geo_data);
    saut.ProcessSAUTFrame(*frame);
    disp.Pump();
    if (drawer.TravelProc()) {
      for (int i = 0; i < drawer.RouteItems().Count(); ++i) {
        const TRouteItemParams& item = drawer.RouteItems().Item(i);
        const TBlockResultsParams p =
            collect.ItemResultsParams(item, [&](double d) { return drawer.DistanceToOrdin(d); });
        TBlockResults* r = collect.CompleteObjectResults(item.RouteParent, p, item.BoundDistance, modes);
        passed.push_back({item.RouteParent->ObjName(), item, r});
        if (drawer.Travel()) collect.BeginObjectResults(drawer.WaitObject(), -1);
      }
    }
    collect.ClearFrameEvents();
  }
  saut.Processing().WaitProcessed();
  disp.Pump();
  saut.SAUTDone();

  // Every object of the route, in order, with a block result of its own on
  // it, numbered on, saved as a result file.
  std::vector<std::string> names;
  for (const Passed& p : passed) names.push_back(p.name);
  ASSERT_EQ(names, (std::vector<std::string>{"A", "1П", "2Т", "B", "9П", "C"}));
  std::map<std::string, TBlockResults*> r;
  for (std::size_t i = 0; i < passed.size(); ++i) {
    const Passed& p = passed[i];
    SCOPED_TRACE(p.name);
    ASSERT_NE(p.results, nullptr);
    EXPECT_EQ(p.results->RailParent(), p.item.RouteParent);
    EXPECT_EQ(p.item.RouteParent->BlockResultsList().Count(), 1);  // the provisional one was replaced
    EXPECT_EQ(p.results->Params().BlockNumber, static_cast<std::int32_t>(i + 1));
    EXPECT_NEAR(p.results->Params().EndDistance, p.item.BoundDistance, 1e-6);
    r[p.name] = p.results;
  }
  EXPECT_EQ(TTripFiles::ResultFiles(trip.Str()).size(), passed.size());
  EXPECT_EQ(r["A"]->Params().ParentType, kResultParentStation);
  EXPECT_EQ(r["1П"]->Params().ParentType, kResultParentTC);
  EXPECT_EQ(r["1П"]->Params().ParentKey, 101);
  EXPECT_EQ(r["2Т"]->Params().ParentType, kResultParentJTC);
  EXPECT_EQ(r["2Т"]->Params().ParentKey, 202);
  EXPECT_EQ(r["9П"]->Params().ParentType, kResultParentNumberedTC);
  EXPECT_EQ(r["9П"]->Params().ParentKey, 909);

  // ALSN: each object's codes, each result placed on its object; the КПТ
  // change on 1П splits its З codes into two runs.
  auto signals = [](const TBlockResults* b) {
    std::vector<std::string> s;
    for (int i = 0; i < b->ALSNResultsCount(); ++i) {
      const TALSNResultsParams& a = b->GetALSNResult(i)->Params();
      s.push_back(a.ALSNSignal);
      EXPECT_GE(a.ALSNDistance, b->Params().BeginDistance - 1e-6);
      EXPECT_LE(a.ALSNDistance, b->Params().EndDistance + 1e-6);
      EXPECT_GT(a.ALSNCount, 0);
    }
    return s;
  };
  EXPECT_EQ(signals(r["1П"]), (std::vector<std::string>{"З", "З"}));
  EXPECT_EQ(signals(r["2Т"]), (std::vector<std::string>{"Ж"}));
  for (const char* n : {"B", "9П"}) {
    const auto s = signals(r[n]);
    EXPECT_EQ(s, std::vector<std::string>(s.size(), "З")) << n;
    EXPECT_FALSE(s.empty()) << n;
  }
  int number = 0;
  for (const Passed& p : passed) {
    for (int i = 0; i < p.results->ALSNResultsCount(); ++i) EXPECT_EQ(p.results->GetALSNResult(i)->Params().ALSNnumber, ++number);
  }
  EXPECT_GT(r["2Т"]->ALSENResultsCount(), 0);
  EXPECT_EQ(r["2Т"]->GetALSENResult(0)->Params().ALSENCode, 0x2A);

  // The КПТ change near 400 m on 1П, the fall near 1000 m on 2Т.
  ASSERT_EQ(r["1П"]->KPTChangesCount(), 1);
  const TKPTChangeParams& k = r["1П"]->GetKPTChange(0)->Params();
  EXPECT_EQ(k.OldValue, 7);
  EXPECT_EQ(k.NewValue, 5);
  EXPECT_NEAR(k.KPTDistance, 0.4, 0.04);
  ASSERT_EQ(r["2Т"]->ALSNFallsCount(), 1);
  EXPECT_NEAR(r["2Т"]->GetALSNFall(0)->Params().ALSNFallDistance, 1.0, 0.04);
  EXPECT_NEAR(r["2Т"]->GetALSNFall(0)->Params().ALSNFallValue, -1.6, 0.05);

  // Tonal circuits on the objects where their generators were passed.
  ASSERT_EQ(r["1П"]->JTCResultsCount(), 1);
  EXPECT_EQ(r["1П"]->GetJTCResult(0)->Params().F0, 420);
  EXPECT_NEAR(r["1П"]->GetJTCResult(0)->Params().GenDistance, 0.65, 0.005);
  ASSERT_EQ(r["2Т"]->JTCResultsCount(), 1);
  EXPECT_EQ(r["2Т"]->GetJTCResult(0)->Params().F0, 480);
  EXPECT_EQ(r["2Т"]->GetJTCResult(0)->Params().Fmod, 12);
  EXPECT_NEAR(r["2Т"]->GetJTCResult(0)->Params().GenDistance, 1.25, 0.005);
  EXPECT_NEAR(r["2Т"]->GetJTCResult(0)->Params().Curr, 1.0, 0.05);
  EXPECT_EQ(r["2Т"]->GetJTCResult(0)->Params().JTCResNumber, 2);

  // Joints.
  ASSERT_EQ(r["1П"]->JointsCount(), 1);
  EXPECT_NEAR(r["1П"]->GetJoint(0)->Params().JointDistance, 0.3, 0.007);
  EXPECT_GT(r["1П"]->GetJoint(0)->Params().JointResistanceL, 0);
  ASSERT_EQ(r["9П"]->JointsCount(), 1);
  EXPECT_NEAR(r["9П"]->GetJoint(0)->Params().JointDistance, 1.6, 0.007);
  EXPECT_EQ(r["9П"]->GetJoint(0)->Params().JointNumber, 2);

  // The SAUT point with its telegram on 9П.
  EXPECT_EQ(sautPoints, 1);
  ASSERT_EQ(r["9П"]->SautResultsCount(), 1);
  const TSautResultsParams& s = r["9П"]->GetSautResult(0)->Params();
  EXPECT_EQ(s.Fsl1, 19);
  EXPECT_EQ(s.Fsl2, 0);
  EXPECT_FLOAT_EQ(s.Fsl1meas, 19.63f);
  EXPECT_NEAR(s.L1, 0.5, 0.01);
  EXPECT_NEAR(s.I1, 1.0, 0.02);
  EXPECT_NEAR(s.SautDistance, 1.7, 0.0005);
  EXPECT_NEAR(s.SautOrdinate, 1.7, 0.0005);
  const auto words = signals::SautCWords(42);
  EXPECT_NE(std::find(words.begin(), words.end(), static_cast<std::uint32_t>(s.SautCode1)), words.end());
  EXPECT_NE(std::find(words.begin(), words.end(), static_cast<std::uint32_t>(s.SautCode2)), words.end());

  // Nothing landed twice or on the stations without findings of those kinds.
  for (const char* n : {"A", "B", "C"}) {
    EXPECT_EQ(r[n]->JointsCount() + r[n]->SautResultsCount() + r[n]->JTCResultsCount() + r[n]->KPTChangesCount() +
                  r[n]->ALSNFallsCount(),
              0)
        << n;
  }
}

}  // namespace
}  // namespace orb

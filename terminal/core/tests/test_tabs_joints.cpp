// The joints tab: the receiver tables and texts, the level axis, and the tab
// on synthesised frames (bars, counters, shapes, the 3000-point window).
#include <gtest/gtest.h>

#include <memory>

#include "platform/format.h"
#include "processing/detector_findings.h"
#include "processing/rail_wagon.h"
#include "processing/tests/detector_support.h"
#include "terminal/core/tab_als.h"
#include "terminal/core/tab_joints.h"
#include "terminal/core/tests/tab_on_car.h"
#include "testing/scenario_frames.h"
#include "testing/signals/frame_synth.h"

namespace orb {
namespace {

// Indexes 0 to 63 fit 1000 + 25 * i, so 63 gives 2575. From 64 on the values sit one step higher
// (64 gives 2625, 119 gives 4000), so 2600 is skipped, and the cases stand on both sides of that
// gap. 120 and 121 are separate entries, and an index outside the table yields 0.
TEST(JointsTab, ReceiverTables) {
  struct Case {
    int i, hz;
  };
  for (const Case& c : {Case{0, 1000}, Case{63, 2575}, Case{64, 2625}, Case{119, 4000}, Case{120, 6037},
                        Case{121, 10037}, Case{122, 0}, Case{-1, 0}})
    EXPECT_EQ(UORFrequencyHz(c.i), c.hz) << c.i;
  EXPECT_EQ(UORModeWord(0, 9, 64), 1u);
  EXPECT_EQ(UORModeWord(1, 9, 64), 1u);
  // 589827 is 9 * 65536 + 3: the second argument goes into the upper 16 bits. In the next case
  // 4194313 is 64 * 65536 + 9, so there the third argument takes the upper half.
  EXPECT_EQ(UORModeWord(2, 9, 64), 589827u);
  EXPECT_EQ(UORModeWord(3, 9, 64), 4194313u);
  EXPECT_EQ(UORModeWord(4, 9, 64), 0u);
  EXPECT_EQ(UORFrequencyText(64), "Fуоис: 2625 Гц");
  EXPECT_EQ(UORBoostText(9), "Kуоис:  9");
}

TEST(JointsTab, TimeAndFilterChoicesReachTheDetectorAndClearTheGraphs) {
  TSets sets;
  TModes modes;
  // Set against the page's starting state, so that the reset in the model's constructor can be
  // seen.
  modes.DrawingByTimeUOIS = true;
  TJointsTabModel m(sets, modes);
  // The page starts over ordinate with both rails filtered.
  EXPECT_FALSE(modes.DrawingByTimeUOIS);
  EXPECT_TRUE(modes.FilteringUOIS_1 && modes.FilteringUOIS_2);
  TJointDetector detector;
  // A new detector draws by time, so SetDetector has to hand it the page's choice; otherwise the
  // two would disagree until the next click.
  ASSERT_TRUE(detector.DrawingByTime());
  m.SetDetector(&detector);
  EXPECT_FALSE(detector.DrawingByTime());
  auto fill = [&] {
    // One point in each series, so that a series found empty later was really cleared.
    for (TSoisChart& c : m.Charts)
      for (TTabSeries* s : {&c.Signal, &c.HoldLo, &c.Joints, &c.Km}) s->Add(1, 1);
  };
  fill();
  // The rail index is zero-based while the mode fields count from one: 1 switches FilteringUOIS_2
  // and empties Charts[1], leaving the other rail's chart alone.
  m.SetFiltering(1, false);
  EXPECT_FALSE(modes.FilteringUOIS_2);
  EXPECT_TRUE(m.Charts[1].Signal.Empty());
  EXPECT_FALSE(m.Charts[0].Signal.Empty());
  // A path jump empties the signal, threshold and joint series, not the marks.
  m.ClearGraphSOIS();
  for (const TSoisChart& c : m.Charts) {
    EXPECT_TRUE(c.Signal.Empty() && c.HoldLo.Empty() && c.Joints.Empty());
    EXPECT_FALSE(c.Km.Empty());
  }
  fill();
  // Changing between ordinate and time changes what X means, so here the kilometre marks go too,
  // unlike in ClearGraphSOIS.
  m.SetDrawingByTime(true);
  EXPECT_TRUE(modes.DrawingByTimeUOIS);
  EXPECT_TRUE(detector.DrawingByTime());
  EXPECT_TRUE(m.Charts[0].Km.Empty());
  sets.ModeUOR.BoostUOR = 9;
  sets.ModeUOR.FrqIndexUOR = 64;
  EXPECT_EQ(m.BoostText(), "Kуоис:  9");
  EXPECT_EQ(m.FrequencyText(), "Fуоис: 2625 Гц");
}

TEST(JointsTab, LevelAxisAndThreshold) {
  // The values fit 111 * (1 - position / range): 111 * 0.99 = 109.89. At the far end that would be
  // 0, but the top stays at 1, and a zero range gives the full 111 instead of a division by zero.
  EXPECT_NEAR(SOISLevelTop(1, 100), 109.89, 1e-9);
  EXPECT_DOUBLE_EQ(SOISLevelTop(100, 100), 1);
  EXPECT_DOUBLE_EQ(SOISLevelTop(5, 0), 111);
  TSets sets;
  TModes modes;
  TJointsTabModel m(sets, modes);
  m.Charts[0].Log = true;
  m.SetLevelScale(0, 1, 100);
  // A logarithmic axis cannot reach zero or below, so its minimum is 0.05 where the linear chart
  // starts at -1.
  EXPECT_DOUBLE_EQ(m.Charts[0].Level.Min, 0.05);
  m.SetLevelScale(1, 1, 100);
  EXPECT_DOUBLE_EQ(m.Charts[1].Level.Min, -1);
  // The format settings are shared by the whole process; they are put back at the end so that
  // other tests do not inherit the comma.
  const TFormatSettings saved = UserFormatSettings();
  UserFormatSettings().DecimalSeparator = ',';
  m.SetThresholdPosition(74);
  EXPECT_FLOAT_EQ(sets.ModeUOR.AvgHoldLevel, 0.74f);
  EXPECT_EQ(m.ThresholdText(), "Порог / сигнал: 0,74");
  EXPECT_EQ(SOISThresholdText(0.5f, 0.62f), "Порог / сигнал: 0,50 - 0,62");
  UserFormatSettings() = saved;
}

// Runs a scenario frame by frame through a joint detector and the tab model, keeping what the
// tests cannot read from the model afterwards: which rails each joint had, the number of notices
// and the longest signal series.
struct JointsRun : test::TabOnCar<TSets, TModes, TJointDetector, TJointsTabModel> {
  std::vector<std::pair<bool, bool>> journal;
  int notices = 0;
  int peakSignal = 0;

  JointsRun() {
    sets.EnabledCorrBD = true;
    modes.IzS = true;
    modes.VisibleTermSOIS = true;
    Wire([&] { return CreateJointDetector(sets, modes, &car.wagon); });
    model->Ports.Notice = [this](const TNotice&) { ++notices; };
    model->JointsPageActive = [] { return false; };
    model->RouteOrdinate = [this] { return car.drawer.Ordin(); };
  }

  void Run(const signals::Scenario& sc) {
    testing::RunFrames(sc, car.wagon, [&](const t_host2term& frame, std::int64_t n) {
      model->SelfTest(frame.dsp_data.dsp_save, n + 1);
      detector->PutData(frame.dsp_data.dsp_save, frame.syn_data, frame.geo_data);
      // The frame loop passes the joints on (results, bound events, the
      // journal's line) and the tab shows them.
      std::vector<TJointPoint> passed;
      // The findings can be passed on once PutData has processed the frame, and ComparateSOIS then
      // takes the same list, so these calls must keep their order.
      PassJointFindings(*detector, &car.wagon, model->Ports.Outputs, &passed);
      // A negative current means that the joint was not found on that rail, so a joint on the
      // first rail alone is journalled as (true, false).
      for (const TJointPoint& j : passed) journal.emplace_back(j.JointCurr[0] >= 0, j.JointCurr[1] >= 0);
      model->ComparateSOIS(passed);
      model->DrawOsc();
      // Taken after each frame, so a series that outgrew its window in mid-run would show even if
      // it were trimmed later.
      peakSignal = std::max(peakSignal, static_cast<int>(model->Charts[0].Signal.Count()));
    });
  }
};

signals::Scenario JointLine(double standFrom) {
  signals::Scenario sc;
  sc.Name = "joints";
  sc.Duration = 70;
  // Two points at the same place make a step from 60 to 0. With 1000 both joints are passed before
  // it; with 0 the car stands from the start.
  sc.Speed = {{0, 60}, {standFrom, 60}, {standFrom, 0}};
  sc.UOIS.Present = true;
  sc.Joints.push_back({300, 0.2, true, false});
  sc.Joints.push_back({700, 0.2, true, true});
  return sc;
}

TEST(JointsTab, JointsOfASynthesisedRun) {
  JointsRun r;
  r.Run(JointLine(1000));
  ASSERT_EQ(r.journal.size(), 2u);
  EXPECT_EQ(r.journal[0], std::make_pair(true, false));
  EXPECT_EQ(r.journal[1], std::make_pair(true, true));
  // One notice per joint, not per rail: the two joints touch three rail ends, yet the count is 2.
  // The ALS graph and the bound events below count the same way.
  EXPECT_EQ(r.notices, 2);
  // The first rail has both joints, the second rail just the one at 700.
  EXPECT_EQ(r.model->Counts(), (std::array<std::string, 2>{"2", "1"}));
  EXPECT_EQ(r.model->Shapes(), (std::array<bool, 2>{true, true}));
  EXPECT_EQ(r.alsGraph.Joints.Count(), 2u);
  int jointEvents = 0;
  for (const TBoundEvent& e : r.car.drawer.events) jointEvents += e.EvntType == bndtpJoint ? 1 : 0;
  EXPECT_EQ(jointEvents, 2);
  // The window holds the newest 3000 signal points; the bars of joints that
  // left the threshold series' range are gone.
  EXPECT_EQ(r.peakSignal, 3000);
  EXPECT_EQ(r.model->Charts[0].HoldLo.Count(), 3000u);
  for (const TSoisChart& c : r.model->Charts)
    for (double x : c.Joints.X) EXPECT_GE(x, c.HoldLo.X.front());
  EXPECT_EQ(r.model->TermText(), " 20°C");
}

TEST(JointsTab, AStandingCarTakesNoJoints) {
  JointsRun r;
  signals::Scenario sc = JointLine(0);
  sc.Joints = {{0.5, 0.2, true, true}};  // under the standing car
  r.Run(sc);
  EXPECT_TRUE(r.journal.empty());
  // Not one signal point was added on any frame, so the standing car leaves the chart empty as
  // well as the journal.
  EXPECT_EQ(r.peakSignal, 0);
  EXPECT_TRUE(r.model->Charts[0].Joints.Empty());
}

}  // namespace
}  // namespace orb

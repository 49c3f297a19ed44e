// The ALS tab: the graph's window, scale and bars, the markers, and the whole
// tab driven by synthesised frames.
#include <gtest/gtest.h>

#include <memory>

#include "processing/detector_findings.h"
#include "processing/rail_wagon.h"
#include "processing/tests/detector_support.h"
#include "terminal/core/tab_als.h"
#include "terminal/core/term_settings.h"
#include "testing/scenario_frames.h"
#include "testing/signals/frame_synth.h"

namespace orb {
namespace {

// Builds n points evenly spaced from zero: point i lies at step * i seconds and samplesStep * i
// samples, and no current is set. Tests can therefore work out an expected window from a point's
// index alone.
TGraphCurrentArray TimedGraph(int n, double step, std::int64_t samplesStep = 10) {
  TGraphCurrentArray g(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    g[static_cast<std::size_t>(i)].Time = step * i;
    g[static_cast<std::size_t>(i)].Samples = samplesStep * i;
  }
  return g;
}

TEST(AlsGraph, WindowFollowsTheNewestPoint) {
  struct Case {
    bool ByTime;
    int N;
    std::int64_t W;
    bool Applied;
    TAxisRange Range;
  };
  const TAxisRange kept{0, 0};
  // The graph's 150 points end at 74.5 s and 1490 samples. By time, 25 is the time of point 50,
  // and 124 is 25 plus twice the 49.5 s from there to the newest point. By samples the window
  // reaches 500 either side of 1490, so 990 to 1990. No points, or a zero sample window, is
  // refused and the axis keeps its old range.
  for (const Case& c : {Case{true, 0, 0, false, kept}, Case{true, 50, 0, true, {1.8, 400}},
                        Case{true, 150, 0, true, {25, 124}}, Case{false, 150, 500, true, {990, 1990}},
                        Case{false, 150, 0, false, kept}}) {
    TAlsGraphModel m;
    m.Options().DrawingByTime = c.ByTime;
    m.Options().WindowSamples = c.W;
    const TGraphCurrentArray g = TimedGraph(150, 0.5);
    EXPECT_EQ(m.MoveWindow(g, c.N), c.Applied) << c.N;
    EXPECT_EQ(m.Bottom(), c.Range) << c.N << " by time " << c.ByTime;
  }
}

TEST(AlsGraph, DrawingScrollsUnlessZoomed) {
  TGraphCurrentArray g = TimedGraph(3, 300);  // 0, 300, 600 s
  TAlsGraphModel m;
  for (std::int64_t n = 0; n < 2; ++n) m.AddPoint(g, n);
  // Point 0 lies at the bottom maximum 0: the window moves to the first 400 s.
  EXPECT_EQ(m.Bottom(), (TAxisRange{1.8, 400}));
  // A zoomed graph still stores every point, but its bottom axis stays where it was, so new data
  // cannot pull the view away from what the operator is looking at.
  TAlsGraphModel z;
  z.SetZoomed(true, {});
  for (std::int64_t n = 0; n < 3; ++n) z.AddPoint(g, n);
  EXPECT_EQ(z.Bottom(), (TAxisRange{0, 0}));
  EXPECT_EQ(z.ALSN.Count(), 3u);
  // Undoing the zoom follows the newest point again.
  z.SetZoomed(false, g);
  EXPECT_EQ(z.Bottom(), (TAxisRange{1.8, 400}));
}

TEST(AlsGraph, ScaleRuleAndGrowth) {
  TAlsGraphModel m;
  m.Options().RelScale = 2;
  // The right axis is the left one times RelScale: 10 * 2 = 20. Its minimum lies a hundredth of
  // that below zero, -0.2.
  m.ApplyScale(10);
  EXPECT_DOUBLE_EQ(m.Right().Min, -0.2);
  EXPECT_DOUBLE_EQ(m.Right().Max, 20);
  m.Clear();
  EXPECT_DOUBLE_EQ(m.Left().Max, 2);
  // All-zero currents keep the scale; ALS-EN / RelScale drives growth.
  TGraphCurrentArray g = TimedGraph(3, 1);
  m.Rescale(g, 3);
  EXPECT_DOUBLE_EQ(m.Left().Max, 2);
  m.Options().ALS_EN = true;
  g[2].CurrentALS_EN = 11;  // / 2 = 5.5 → 6
  m.AddPoint(g, 2);
  EXPECT_DOUBLE_EQ(m.Left().Max, 6);
  EXPECT_DOUBLE_EQ(m.Right().Max, 12);
  // 61 outweighs the 5.5 that ALS-EN still contributes, so the left maximum goes to the next ten,
  // 70.
  g[1].CurrentALSN = 61;
  m.Rescale(g, 3);
  EXPECT_DOUBLE_EQ(m.Left().Max, 70);
  // The results fit cutting the value to its leading digit towards zero and adding one unit of
  // that place. An exact step therefore still grows, 0.05 to 0.06, which leaves room above the
  // curve, and -5.5 becomes -5 + 1 = -4.
  EXPECT_DOUBLE_EQ(RoundUpScale(0.234), 0.3);
  EXPECT_DOUBLE_EQ(RoundUpScale(0.05), 0.06);
  EXPECT_DOUBLE_EQ(RoundUpScale(-5.5), -4);
}

TEST(AlsGraph, OutOfLimitPointsAreColoured) {
  TGraphCurrentArray g = TimedGraph(2, 1);
  g[1].ExitForAdmissionsALSN = true;
  TAlsGraphModel m;
  m.AddPoint(g, 0);
  m.AddPoint(g, 1);
  EXPECT_EQ(m.ALSN.Colors, (std::vector<TTabColor>{kColorALSN, kColorALSNOut}));
  // With colouring off the same flagged point takes the ordinary colour. The series is emptied
  // first, so Colors[0] belongs to point 1 added again and not to point 0.
  m.Options().Colorized = false;
  m.ALSN.Clear();
  m.AddPoint(g, 1);
  EXPECT_EQ(m.ALSN.Colors[0], kColorALSN);
}

TEST(AlsGraph, TimeWaySwitch) {
  TAlsGraphModel m;
  // Needed before the switch: over samples a zero window is refused, as the window test shows.
  m.Options().WindowSamples = 100;
  m.TimeWayChange({});  // empty graph: stays over time
  EXPECT_TRUE(m.Options().DrawingByTime);
  TGraphCurrentArray g = TimedGraph(50, 2, 10);
  for (auto& p : g) p.Time += 1000;  // a restarted measurement: times do not start at 0
  // The switch flips the mode and refills the series from the whole graph, with samples as x. The
  // last of 50 points is at 49 * 10 = 490, and the window is 100 either side of it.
  m.TimeWayChange(g);
  EXPECT_FALSE(m.Options().DrawingByTime);
  EXPECT_EQ(m.ALSN.Count(), 50u);
  EXPECT_DOUBLE_EQ(m.ALSN.X.back(), 490);
  EXPECT_EQ(m.Bottom(), (TAxisRange{390, 590}));
  EXPECT_EQ(m.BottomCaption(), "Ордината, км");
  // Back over time the axis starts at the first point's own time, 1000, and not at zero. The
  // points span 98 s, so the maximum is 1000 + 98 * 220 / 50 = 1431.2.
  m.TimeWayChange(g);
  EXPECT_DOUBLE_EQ(m.Bottom().Min, 1000);
  EXPECT_DOUBLE_EQ(m.Bottom().Max, 1000 + 98.0 * 220 / 50);
}

TEST(AlsGraph, LimitLinesCoverEveryPosition) {
  TAlsGraphModel m;
  // Each limit is a two-point line whose ends lie far outside any window in use, so it needs no
  // redrawing when the graph scrolls or changes between time and samples. Drawing only places the
  // lines; ShowLimits makes them active.
  m.DrawLimits(1.2f, 25, 0.25f, 3);
  ASSERT_EQ(m.LimitMin.Count(), 2u);
  EXPECT_LT(m.LimitMin.X[0], -1e9);
  EXPECT_GT(m.LimitMin.X[1], 1e9);
  EXPECT_TRUE(m.LimitMinEN.Empty());  // ALS-EN not selected
  EXPECT_FALSE(m.LimitMin.Active);
  m.ShowLimits();
  EXPECT_TRUE(m.LimitMin.Active && m.LimitMax.Active);
  EXPECT_FALSE(m.LimitMinEN.Active);
}

TEST(AlsGraph, MarkerSamplesLookup) {
  const TGraphCurrentArray g = TimedGraph(5, 10, 100);  // t 0..40, samples 0..400
  EXPECT_FLOAT_EQ(GraphSamplesAtTime({}, 5), 0);
  struct Case {
    double t;
    float s;
  };
  // The lookup takes the last point at or before the time and does not interpolate: 10.5 s gives
  // 100, not 105. Times outside the graph take the nearest end, and an empty graph gives 0.
  for (const Case& c : {Case{-3, 0}, Case{55, 400}, Case{20, 200}, Case{25, 200}, Case{40, 400}, Case{0, 0},
                        Case{10.5, 100}}) {
    EXPECT_FLOAT_EQ(GraphSamplesAtTime(g, c.t), c.s) << c.t;
  }
}

TEST(AlsGraph, TractionText) {
  EXPECT_EQ(TractionText(0), "(тяга - авт.)");
  EXPECT_EQ(TractionText(1), "(тяга - перем.)");
  EXPECT_EQ(TractionText(2), "(тяга - пост.)");
}

TEST(AlsOscillograms, KindButtonsTitlesAndManualScale) {
  TModes m;
  // The envelope and the filter exclude each other, so choosing one kind clears the other's flag.
  // The change also asks for a new scale.
  SetOscKindALSN(m, TOscKind::Envelope);
  EXPECT_EQ(m.DetectALSN, 1);
  EXPECT_EQ(m.FilterOnALSN, 0);
  EXPECT_TRUE(m.ResetScaleALSN);
  SetOscKindALSN(m, TOscKind::Filtered);
  EXPECT_EQ(m.DetectALSN, 0);
  EXPECT_EQ(m.FilterOnALSN, 1);
  // The second oscillogram has no envelope: the button changes nothing.
  SetOscKindALSEN(m, TOscKind::Filtered);
  SetOscKindALSEN(m, TOscKind::Envelope);
  EXPECT_EQ(m.FilterOnALS_EN, 1);
  EXPECT_EQ(m.DetectALS_EN, 0);

  EXPECT_EQ(OscTitleALSN(TOscKind::Raw), "Осциллограмма тока АЛСН   (без  фильтрации)");
  EXPECT_EQ(OscTitleALSN(TOscKind::Envelope), "Осциллограмма тока АЛСН (огибающая)");
  // The first argument says whether ALS-EN is selected; without it the second oscillogram is
  // titled as АЛСН.
  EXPECT_EQ(OscTitleALSEN(true, TOscKind::Filtered), "Осциллограмма тока АЛС-ЕН (после фильтрации)");
  EXPECT_EQ(OscTitleALSEN(false, TOscKind::Raw), "Осциллограмма тока АЛСН (без  фильтрации)");

  // Track bar 1..50: the limit's ceiling from the top, the limit capped at the end.
  struct {
    double hi;
    int position;
  } const positions[] = {{2.5, 47}, {3.0, 47}, {0.2, 49}, {80, 0}};
  // Position is 50 minus the rounded-up limit: 2.5 becomes 3 and gives 47, 0.2 becomes 1 and gives
  // 49, and 80 is capped at 50 and gives 0.
  for (const auto& c : positions) EXPECT_EQ(OscScalePosition(c.hi, 50), c.position) << c.hi;
  struct {
    int position;
    bool envelope;
    TAxisRange range;
  } const ranges[] = {{47, false, {-3, 3}}, {50, false, {-0.5, 0.5}}, {47, true, {-0.01, 3}}, {50, true, {-0.01, 0.5}}};
  // The reverse way: 50 - 47 = 3 gives a range of ±3. Position 50 would leave a zero range, so 0.5
  // is used instead. An envelope has no negative half, and its minimum is just under zero.
  for (const auto& c : ranges) EXPECT_EQ(OscManualRange(50, c.position, c.envelope), c.range) << c.position;
}

// --- The tab on synthesised frames. ---

struct AlsRun {
  TSets sets;
  TModes modes;
  test::Car car{1.0};
  std::unique_ptr<TALSNProcessing> proc;
  std::unique_ptr<TAlsTabModel> model;
  test::RecordingDrawer* drawer = &car.drawer;
  std::vector<std::pair<std::string, std::string>> journal;

  // Wires the processing and the tab model to one car. The journal port captures this and drawer
  // points into car, so an instance must stay where it was built. Members are destroyed in reverse
  // order, the model before the processing and both before the car.
  AlsRun() {
    sets.SelectHz = 25;
    sets.TractionLocomotive = 0;
    modes.DrawingByTimeALS = true;
    sets.EnabledCorrBD = true;
    sets.AutoCorrectionBD = TAutoCorrectionTypesBD::FromBits(0x1F);
    modes.ALS_EN = true;
    ApplySettingsToWagon(car.wagon, sets, modes);
    car.wagon.Reset();
    proc = std::make_unique<TALSNProcessing>(sets, modes);
    proc->SetRailWagon(&car.wagon);
    model = std::make_unique<TAlsTabModel>(sets, modes, *proc);
    // Findings go to the car's recording drawer, which is where the test later counts the bound
    // events.
    model->Ports.Outputs = {&sets, &car.drawer, nullptr};
    model->Ports.Journal = [this](const std::string& p, const std::string& t) { journal.emplace_back(p, t); };
    model->Clear();
  }

  // Plays a scenario through the wagon and, for each frame, does the frame loop's work in order:
  // the frame counter, the ALS-EN slots, a new ALSN code, then the oscillogram. May be called only
  // on a fully built fixture.
  void Run(const signals::Scenario& sc) {
    testing::RunFrames(sc, car.wagon, [&](const t_host2term& frame, std::int64_t n) {
      const t_dsp2term_save& dsp = frame.dsp_data.dsp_save;
      proc->SetFrameCounter(n);
      std::vector<TAls_EN_ParamCode> slots;
      if (proc->ReadALSENCode(dsp, &slots)) model->EvaluateALSEN(slots);
      if (proc->ReadALSNCode(dsp)) {
        // As the frame loop evaluates a new code and the tab then shows it.
        const TALSNPlace place{0, static_cast<float>(car.wagon.KPIRouteDistance()),
                               static_cast<float>(car.wagon.KPIRouteOrdinate())};
        const int t = TractionIndex(sets);
        const TALSNEvaluation ev = proc->EvaluateALSNCode(place, sets.MinCurr[t], sets.MaxCurr[t]);
        model->ShowKPTChange(ev);
        PassALSNFindings(*proc, ev, model->Ports.Outputs);
        model->ShowEvaluatedCode();
        // One entry per decoded code, so the length can be compared with the number of graph
        // points.
        codes.push_back(proc->LatestCode().Code);
        kptChanges += ev.KPTChange ? 1 : 0;
      }
      // Stands outside the code branch because samples gather on every frame, while drawing waits
      // until the call reports that there is something to draw.
      if (proc->AccumulateALSNOsc(&frame.dsp_data.dsp_disp)) model->DrawOscALSN();
    });
  }
  std::vector<std::int32_t> codes;
  int kptChanges = 0;
};

signals::Scenario AlsLine() {
  signals::Scenario sc;
  sc.Name = "als";
  sc.Duration = 80;
  sc.Speed = {{0, 60}};
  // Both sections carry the same code and current and differ only in КПТ, 7 then 5. The run must
  // get past 600 for the change to be seen. Starting at -50 puts the signal under the car from the
  // first frame.
  sc.ALSN.push_back(signals::CodedSection(-50, 600, signals::kCodeZ, 7, 3.0));
  sc.ALSN.push_back(signals::CodedSection(600, 2000, signals::kCodeZ, 5, 3.0));
  sc.ALSEN.push_back({-50, 2000, 0x2A, 1.0, signals::kALSENCarrierHz});
  return sc;
}

TEST(AlsTab, SynthesisedRunShowsCodesLimitsAndAKPTChange) {
  AlsRun r;
  r.Run(AlsLine());
  ASSERT_FALSE(r.codes.empty());
  EXPECT_EQ(r.codes.back(), signals::kCodeZ);
  EXPECT_EQ(r.model->ALSNRow()[0], " З");
  EXPECT_EQ(r.model->CurrentLabel().Warn, "");
  EXPECT_FALSE(r.model->CurrentLabel().Red);
  // The label is written with the user's decimal separator, and this parse accepts only a point.
  EXPECT_NEAR(StrToFloat(r.model->CurrentLabel().Text, PointFormatSettings()), 3.0, 0.05);
  // ALS-EN 0x2A on the Moscow table, all speed categories.
  EXPECT_EQ(r.model->ALSENRow(), (std::array<std::string, 5>{"2", "A", "<", "1", "20"}));
  // One КПТ change 7 → 5 with its bar and bound event.
  EXPECT_EQ(r.kptChanges, 1);
  ASSERT_EQ(r.proc->KPTLabels().size(), 1u);
  EXPECT_EQ(r.proc->KPTLabels()[0].OldKPT, 7);
  EXPECT_EQ(r.proc->KPTLabels()[0].NewKPT, 5);
  EXPECT_EQ(r.model->Graph().KPT.Labels, (std::vector<std::string>{"КПТ-7 КПТ-5"}));
  int kptEvents = 0;
  // The drawer may hold bound events of other types, so only the КПТ ones are counted.
  for (const TBoundEvent& e : r.drawer->events) kptEvents += e.EvntType == bndtpKPT ? 1 : 0;
  EXPECT_EQ(kptEvents, 1);
  // Every code is a graph point; the graph follows them over time.
  EXPECT_EQ(r.model->Graph().ALSN.Count(), r.codes.size());
  EXPECT_EQ(r.model->Graph().ALS_EN.Count(), r.codes.size());
  EXPECT_GT(r.model->Graph().Bottom().Max, 0);
  EXPECT_EQ(r.model->OscALSN().Count(), 2500u);
  EXPECT_TRUE(r.journal.empty());
}

TEST(AlsTab, MarkersAndTheBlockLabel) {
  AlsRun r;
  EXPECT_EQ(r.model->CurrentLabelUser(), "");
  // Marker times are in days, as is the start in the second argument. Ten seconds is 10 / 86400 of
  // a day, and the model stores the difference in seconds; the tolerance covers the rounding of
  // the day fraction.
  r.model->MarkersChanged({1.0 + 10.0 / 86400}, 1.0);
  ASSERT_EQ(r.model->Markers().size(), 1u);
  EXPECT_NEAR(r.model->Markers()[0].Time, 10, 1e-6);
  EXPECT_EQ(r.model->Graph().Markers.Labels, (std::vector<std::string>{"1"}));
  EXPECT_EQ(r.model->CurrentLabelUser(), "1");
  // Reading the label uses it up, so a marker is reported once; the marker count is not affected.
  EXPECT_EQ(r.model->CurrentLabelUser(), "");
  EXPECT_EQ(r.model->CountLabelUser(), 1);
}

}  // namespace
}  // namespace orb

// The rules of the signal pages that need no recorded signal: titles, the
// windows and axes of the detail charts, the grids' texts and cell rules,
// and the rail-circuit charts, on trips made up in memory.
#include <gtest/gtest.h>

#include <algorithm>

#include "viewer/core/signal_pages.h"
#include "viewer/core/tests/synthetic_trip.h"

namespace orb {
namespace {

using namespace analysis;

// The source index picks the words in brackets and the value axis. For the second chart the flag
// also decides which system is named, since it shows the ALSN current when ALS-EN is not selected.
TEST(OscillogramTitles, FollowTheSourceAndTheSelection) {
  EXPECT_EQ(TOscillogramCharts::ALSNOscTitle(0), "Осциллограмма тока АЛСН (без фильтрации)");
  EXPECT_EQ(TOscillogramCharts::ALSNOscTitle(1), "Осциллограмма тока АЛСН (после фильтрации)");
  EXPECT_EQ(TOscillogramCharts::ALSNOscTitle(2), "Осциллограмма огибающей тока АЛСН");
  struct Case {
    int source;
    bool en;
    const char* title;
    const char* sub;
    bool phase;
  } cases[] = {
      {0, true, "Осциллограмма тока АЛС-ЕН (без фильтрации)", "Ток, А", false},
      {1, false, "Осциллограмма тока АЛСН (после фильтрации)", "Ток, А", false},
      {2, true, "Осциллограмма огибающей тока АЛС-ЕН", "Ток, А", false},
      {4, true, "Осциллограмма тока подканалов АЛС-E\u041d", "Ток, А", false},  // Latin E
      {3, true, "Осциллограмма относительного изменения фазы АЛС-ЕН ", "Фаза, градусы", true},
  };
  for (const Case& c : cases) {
    const TALSENOscTitle t = TOscillogramCharts::ALSENOscTitle(c.source, c.en);
    EXPECT_EQ(t.Title, c.title) << c.source;
    EXPECT_EQ(t.SubTitle, c.sub) << c.source;
    EXPECT_EQ(t.PhaseItems, c.phase) << c.source;
    // Currents keep at least one decimal, while whole degrees are shown without any.
    EXPECT_STREQ(t.ValueFormat, c.phase ? "##0.##" : "##0.0#");
  }
}

TEST(OscillogramCharts, BuffersFollowTheSelectionAndThePhaseFallsBack) {
  auto trip = testing::MakeSyntheticTrip();
  TViewerSettings s;
  TOscillogramCharts osc(trip, s);
  // The ALS-EN buffer holds three times as many samples as the ALSN one: 3 x 2750 = 8250.
  EXPECT_EQ(osc.ALSNDisplay().size(), 2750u);
  EXPECT_EQ(osc.ALSENDisplay().size(), 8250u);
  EXPECT_TRUE(osc.ALSENDisplay2().empty());
  // Choosing the source does not allocate anything; the second buffer, for the other subchannel,
  // appears with the next sizing.
  osc.ALSENSource = alsenSrcProducts;
  osc.SizeOscillogramBuffers();
  EXPECT_EQ(osc.ALSENDisplay2().size(), 8250u);
  // Without ALS-EN the second chart shows the ALSN current, so its source, its buffer length and
  // its title all have to change together.
  s.SelectedSignals.ALSEN = false;
  osc.SizeOscillogramBuffers();
  EXPECT_EQ(osc.ALSENSource, alsenSrcRaw);  // the products need ALS-EN
  EXPECT_EQ(osc.ALSENDisplay().size(), 2750u);
  EXPECT_EQ(osc.ALSENDisplay2().size(), 8250u);  // never shrinks
  EXPECT_EQ(osc.ChartEN.Title, "Осциллограмма тока АЛСН (без фильтрации)");
}

// A signal source that counts its reads and serves a fixed sine.
struct CountingSignals : ITripSignals {
  int reads = 0;
  std::vector<std::pair<int, double>> entries;  // StartEntry calls
  int ends = 0;
  std::vector<double> ReadBlock(const TNumberRecord&) override {
    ++reads;
    // Plain zeros, so a chart drawn from them falls back to its smallest range.
    return std::vector<double>(9000, 0.0);
  }
  std::vector<double> ReadBlockBPF(const TNumberRecord&) override {
    ++reads;
    // Eight times the length of the unfiltered block.
    return std::vector<double>(72000, 0.0);
  }
  // Fixed, whatever the trip holds; it limits the block windows.
  std::int64_t DataBlocksCount() const override { return 1000; }
  double OffsetKPI() const override { return 0.0; }
  void StartEntry(int Entry, double Distance) override { entries.emplace_back(Entry, Distance); }
  // Ten blocks make a kilometre, so block 10 lies at 1.0 km. Three right and two left points keep
  // the rails apart by their number.
  void MagnetBlock(std::int64_t Block, std::vector<TPointDMP>& R, std::vector<TPointDMP>& L) override {
    TPointDMP p;
    p.Distance = static_cast<float>(Block) / 10.0f;
    p.Magn = 1;
    R.assign(3, p);
    L.assign(2, p);
  }
  // The right rail carries the block number as its value, and the ordinate runs 100 ahead of the
  // distance, so a mixed-up field would show.
  void JointBlock(std::int64_t Block, TJointBlock& Out) override {
    Out.Right.fill(static_cast<double>(Block));
    Out.Left.fill(1);
    Out.Distance = static_cast<double>(Block) / 10.0;
    Out.Ordinate = Out.Distance + 100;
  }
  // Counted, because a run of reads has to be closed once, however many circuits it crosses.
  void EndRun() override { ++ends; }
};

TEST(OscillogramCharts, GuardsKeepBadPositionsFromReading) {
  auto trip = testing::MakeSyntheticTrip();
  TViewerSettings s;
  TOscillogramCharts osc(trip, s);
  CountingSignals sig;
  osc.Signals = &sig;
  // The upper bound for the circuit index: a position at circuit trip.Count is the first one
  // refused.
  osc.DataCount = trip.Count;
  for (TNumberRecord p : {TNumberRecord{-1, 0}, TNumberRecord{0, -1}, TNumberRecord{trip.Count, 0},
                          TNumberRecord{0, 25} /* a point of the next circuit */}) {
    osc.DrawOsc(p);
    osc.DrawOscSpectrum(p);
  }
  EXPECT_EQ(sig.reads, 0);
  // Point 3 does belong to circuit 0, so the same object now reads, and one block serves the draw.
  osc.DrawOsc({0, 3});
  EXPECT_EQ(sig.reads, 1);
  // All zeros: the smallest symmetric range.
  const auto r = osc.ChartN.EffectiveRange(axLeft);
  EXPECT_DOUBLE_EQ(r.first, -0.1);
  EXPECT_DOUBLE_EQ(r.second, 0.1);
  // The phase has its own range in degrees, wide even though the data is all zero.
  osc.ALSENSource = alsenSrcPhase;
  osc.DrawOsc({0, 3});
  const auto p = osc.ChartEN.EffectiveRange(axLeft);
  EXPECT_DOUBLE_EQ(p.first, -120);
  EXPECT_DOUBLE_EQ(p.second, 210);
}

// The window takes in the frames up to 1 km away on either side: at 2.0 km these are frames 1 to
// 3. At an end it is cut to the frames that exist, and far outside the track it shrinks to the one
// end frame.
TEST(TRCDetail, WindowAndAxis) {
  TTonalRecords records;
  for (int i = 0; i < 5; ++i) {
    TLinkTRC r{};
    r.Distance = static_cast<float>(i);  // 0..4 km
    records.Append(0, r);
  }
  const TTonalTrack list = records[0];
  struct Case {
    double d;
    int first, last;
  } cases[] = {{0.0, 0, 1}, {2.0, 1, 3}, {4.0, 3, 4}, {10.0, 4, 4}, {-5.0, 0, 0}};
  for (const Case& c : cases) {
    int f = 0, l = 0;
    TTRCDetail::Window(list, c.d, f, l);
    EXPECT_EQ(f, c.first) << c.d;
    EXPECT_EQ(l, c.last) << c.d;
  }
  int f = 0, l = 0;
  TTRCDetail::Window(records[1], 1.0, f, l);  // a carrier without frames
  // Last below first means empty, so a loop from first to last does not run.
  EXPECT_LT(l, f);
  // The axis ends above the greatest value, here by 0.5 both times, so that the curve does not
  // touch the frame.
  EXPECT_DOUBLE_EQ(TTRCDetail::AxisMaximum(3.5), 4.0);
  EXPECT_DOUBLE_EQ(TTRCDetail::AxisMaximum(5.0), 5.5);
}

TEST(SAUTDetail, AxisLimitAndActivityRules) {
  TInfoDB trip = testing::MakeSyntheticTrip();
  TSAUT p;
  // Offsets in kilometres: the second sample is 0.5 m after the first and is joined with it, the
  // others stand 1.5 m and 2 m apart.
  p.DF = {0.0f, 0.0005f, 0.002f, 0.004f};
  p.S13 = {0.5f, 0.6f, 0.4f, 0.2f};
  p.S19 = {0.02f, 0.05f, 0.01f, 0.0f};
  p.S23 = p.S27 = p.S31 = {0, 0, 0, 0};
  p.F19 = true;
  p.UseF13 = false;
  // The list takes a copy, so the same variable can be altered for the second point. That one has
  // 13 kHz in use with a peak of 1.6 A, and its 19 kHz flag is off.
  trip.AllSAUT.push_back(p);
  p.UseF13 = true;
  p.S13 = {0.5f, 1.6f, 0.4f, 0.2f};
  p.F19 = false;
  trip.AllSAUT.push_back(p);
  TViewerSettings s;
  TSAUTDetail saut(trip, s);

  // No point (a trip without any): no loop is shown or offered.
  saut.Draw(-1);
  // The limit line is the last series and is included in the loop.
  for (int k = 0; k <= TSAUTDetail::LimitSeries; ++k) EXPECT_FALSE(saut.Chart.Series(k).Visible) << k;
  EXPECT_FALSE(saut.Chart.LegendVisible);

  saut.Draw(0);
  EXPECT_TRUE(saut.Chart.LegendVisible);
  EXPECT_EQ(saut.Chart.Series(0).Count(), 0u);  // no 13 kHz on this point
  EXPECT_FALSE(saut.Chart.Series(0).Visible);
  EXPECT_TRUE(saut.Chart.Series(1).Visible);  // 0.05 A, but its flag is set
  EXPECT_EQ(saut.Chart.Series(1).Count(), 3u);  // two samples within 1 m became one
  EXPECT_FALSE(saut.Chart.Series(2).Visible);
  // No shown current exceeds 1 A, so there is no limit to draw and the axis stays fixed at 1.0.
  EXPECT_FALSE(saut.Chart.Series(TSAUTDetail::LimitSeries).Visible);
  EXPECT_FALSE(saut.Chart.Axis(axLeft).Automatic);
  EXPECT_DOUBLE_EQ(saut.Chart.Axis(axLeft).Max, 1.0);

  saut.Draw(1);
  EXPECT_TRUE(saut.Chart.Series(0).Visible);
  EXPECT_FALSE(saut.Chart.Series(1).Visible);  // 0.05 A without its flag
  // The 1.6 A peak is over the limit. The line appears, and the axis has to become automatic,
  // since a fixed 1.0 would cut the curve off.
  EXPECT_TRUE(saut.Chart.Series(TSAUTDetail::LimitSeries).Visible);
  const TChartSeries& lim = saut.Chart.Series(TSAUTDetail::LimitSeries);
  // Fatal when it fails, because the checks below index both points.
  ASSERT_EQ(lim.Count(), 2u);
  EXPECT_FLOAT_EQ(lim.Y[0], 1.0f);
  // The line runs to the last sample, so it spans the same stretch as the curves.
  EXPECT_DOUBLE_EQ(lim.X[1], p.DF.back());
  EXPECT_TRUE(saut.Chart.Axis(axLeft).Automatic);

  s.SAUTGraphBottomAxisManual = true;
  s.SAUTGraphBottomAxisMax = 40;
  // Takes the changed settings over to the chart already drawn, without another draw.
  saut.ApplyBottomAxis();
  EXPECT_DOUBLE_EQ(saut.Chart.EffectiveRange(axBottom).second, 40);
  EXPECT_EQ(TSAUTDetail::ManualScaleCaption(40), "Показать до 40 м");
}

TEST(MagnetDetail, AxisCountsOnlyActiveSeriesAndWidens) {
  auto ext = [](double mn, double mx) {
    TChartExtents e;
    // Has to be cleared, or the extents would count as having no points.
    e.Empty = false;
    e.MinY = mn;
    e.MaxY = mx;
    return e;
  };
  // The inactive series with its 50 either way is left out. Both ends then move outwards by a
  // fifth: -2 x 1.2 = -2.4 and 3 x 1.2 = 3.6.
  TMagnetAxis a = MagnetAxis({{ext(-2, 3), true}, {ext(-50, 50), false}});
  EXPECT_DOUBLE_EQ(a.Min, -2.4);
  EXPECT_DOUBLE_EQ(a.Max, 3.6);
  // A positive least value is multiplied by 0.8 instead, since 1.2 would move the lower end up
  // into the data. Both series count here, so the ends are 1 and 3.
  a = MagnetAxis({{ext(1, 3), true}, {ext(2, 2.5), true}});
  EXPECT_DOUBLE_EQ(a.Min, 0.8);
  EXPECT_DOUBLE_EQ(a.Max, 3.6);
}

TEST(MagnetDetail, AStretchIntoTheNextCircuitRestartsTheOdometryThere) {
  TInfoDB trip = testing::MakeSyntheticTrip();  // 10 circuits of 1 km, 20 points each
  // Blocks of the magnetic points: 10 per circuit.
  for (std::size_t k = 0; k < trip.DMPPointsR.size(); ++k) trip.DMPPointsR[k].BlockIndex = static_cast<std::int64_t>(k / 2);
  // Circuit 0 owns blocks 0 to 9, circuit 1 blocks 10 to 19 and so on, which agrees with the
  // distances the fake source serves.
  for (int i = 0; i < trip.Count; ++i) {
    trip.Data[static_cast<std::size_t>(i)].BeginBlockNumber = i * 10;
    trip.Data[static_cast<std::size_t>(i)].EndBlockNumber = i * 10 + 9;
  }
  TViewerSettings s;
  s.DMP_Threshold = 25;
  CountingSignals sig;
  ITripSignals* p = &sig;
  TMagnetDetail m(trip, s, p);
  // Without a margin the circuits read depend on the drawn stretch alone.
  m.Reader.Margin = 0;
  m.Draw(1.0);  // 0.25 .. 1.75 km: circuits 0 and 1
  // One entry per circuit touched. Fatal when it fails, as both entries are indexed below.
  ASSERT_EQ(sig.entries.size(), 2u);
  EXPECT_EQ(sig.entries[0].first, 0);
  EXPECT_EQ(sig.entries[1].first, 1);
  // The second entry starts at its circuit's own beginning, 1.0 km, and not at the distance
  // counted up in the first.
  EXPECT_DOUBLE_EQ(sig.entries[1].second, 1.0);
  // Both circuits belong to a single run, closed once after the last block.
  EXPECT_EQ(sig.ends, 1);
  EXPECT_GT(m.Chart.Series(m.Series.R).Count(), 0u);
  EXPECT_DOUBLE_EQ(m.Chart.Series(m.Threshold).LineY, 250);  // Gs on the right axis
  EXPECT_EQ(m.Chart.Series(m.Series.R).Color, clMagnetRight);
  // Outside the trip: nothing read, the series empty.
  sig.entries.clear();
  m.Draw(50);
  EXPECT_TRUE(sig.entries.empty());
  // The earlier draw left points in this series, so a count of zero shows that they were removed
  // and not merely that none were added.
  EXPECT_EQ(m.Chart.Series(m.Series.R).Count(), 0u);
}

TEST(SOISDetail, WindowIsClampedToTheTripsBlocks) {
  // Fifty blocks each way, cut to the blocks of the trip. Block 10 gives 0 to 60, and 997 of 1000
  // gives 947 to 999, as the last block is count - 1. A trip of 5 blocks is shown whole.
  struct Case {
    std::int64_t n, count, first, last;
  } cases[] = {{10, 1000, 0, 60}, {997, 1000, 947, 999}, {500, 1000, 450, 550}, {3, 5, 0, 4}};
  for (const Case& c : cases) {
    std::int64_t f = 0, l = 0;
    TSOISDetail::Window(c.n, c.count, f, l);
    EXPECT_EQ(f, c.first) << c.n;
    EXPECT_EQ(l, c.last) << c.n;
  }
  TInfoDB trip = testing::MakeSyntheticTrip();
  CountingSignals sig;
  ITripSignals* p = &sig;
  TSOISDetail sois(trip, p);
  sois.Draw(0.0);
  const TChartSeries& r = sois.Chart.Series(sois.Right);
  // At the start of the trip the window is cut on one side, but enough samples must remain for the
  // checks by index.
  ASSERT_GE(r.Count(), 25u);
  // The samples are spaced by 18, and the first stands at 18, not at zero.
  EXPECT_DOUBLE_EQ(r.X[0], 18);
  EXPECT_DOUBLE_EQ(r.X[1], 36);
  EXPECT_EQ(sig.ends, 1);
  // Acts on the chart already drawn; a scale of 30 puts the top of the left axis at 70.
  sois.SetScale(30);
  EXPECT_DOUBLE_EQ(sois.Chart.EffectiveRange(axLeft).second, 70);
}

TEST(RCImage, SectionPointsGrayBeyondTheCircuitAndBars) {
  TInfoDB trip = testing::MakeSyntheticTrip();
  // Everything is put into one section first, then circuit 4 is taken out of it. It then has
  // foreign neighbours on both sides, whose points are the ones drawn in gray.
  for (auto& n : trip.NumObj) n.NameBU = "1П";  // one block section
  for (int i = 0; i < trip.Count; ++i) trip.Data[static_cast<std::size_t>(i)].CurrParam.CurrMax = 3.0f;
  // Circuit 4 alone in its section.
  trip.NumObj[4].NameBU = "X";
  TViewerSettings s;
  ITripSignals* none = nullptr;
  TRCImageCharts rc(trip, s, none);
  rc.Draw({4, 85});
  const TChartSeries& a = rc.ChartALS.Series(rc.ALSNCurr);
  ASSERT_EQ(a.Count(), 20u + 6u);  // its own points and 3 on each side
  EXPECT_EQ(a.Colors.front(), clRCGray);
  EXPECT_EQ(a.Colors.back(), clRCGray);
  // Exactly the three points on each side; none of the circuit's own points may turn gray.
  EXPECT_EQ(std::count(a.Colors.begin(), a.Colors.end(), clRCGray), 6);
  EXPECT_EQ(std::count(a.Colors.begin(), a.Colors.end(), clRCALSNFault), 1);  // point 3 has a fault
  EXPECT_EQ(rc.ChartALS.Series(rc.ALSENCurr).Count(), 20u + 12u);
  EXPECT_DOUBLE_EQ(rc.ChartALS.EffectiveRange(axLeft).second, 4.0);  // Ceil(1.1 x 3)
  // The bars mark all circuits of the trip, not only those of the drawn section.
  EXPECT_EQ(rc.ChartALS.Series(rc.Bounds).Count(), static_cast<std::size_t>(trip.Count));
  EXPECT_GT(rc.ChartALS.Series(rc.Names).Count(), 0u);
  for (const std::string& l : rc.ChartMagnet.Series(rc.MagnKm).Labels) EXPECT_EQ(l, " ");

  // The trip's first circuit: the stretch starts at its first point.
  rc.Draw({0, 0});
  // Nothing lies before the first point, so the stretch cannot be extended to the left. Compared
  // as float, the type in which the distance is recorded.
  EXPECT_FLOAT_EQ(static_cast<float>(rc.MinDistance()), trip.DataPoint[0].KPIDist);

  // Magnetisation only: bars both ways from the magnetic maximum.
  s.TypeWagon = TypeWagonTOLM;
  // The greatest magnetisation in the trip sets the height of the bars: 1.1 x 10 = 11, and -11
  // downwards.
  trip.Data[4].MagnetParams.MaxMagnR = 10;
  rc.Draw({4, 85});
  const TChartSeries& b = rc.ChartALS.Series(rc.Bounds);
  EXPECT_FLOAT_EQ(*std::max_element(b.Y.begin(), b.Y.end()), 11);
  EXPECT_FLOAT_EQ(*std::min_element(b.Y.begin(), b.Y.end()), -11);
  // Without the ALS chart the ends, names and blocks move to the magnetic
  // chart, whose marks and rails go to its bottom axis.
  rc.ApplyLayout(UpdateRCGraph(false, true));
  // The layout sets visibility and axes at once, but the points change charts only with a new
  // draw.
  rc.Draw({4, 85});
  EXPECT_EQ(rc.ChartALS.Series(rc.Bounds).Count(), 0u);
  // The magnetic chart takes two points for each circuit, where the ALS chart took one for each
  // while currents were shown.
  EXPECT_EQ(rc.ChartMagnet.Series(rc.MagnBounds).Count(), 2u * static_cast<std::size_t>(trip.Count));
  EXPECT_GT(rc.ChartMagnet.Series(rc.MagnNames).Count(), 0u);
  EXPECT_TRUE(rc.ChartMagnet.Series(rc.MagnBounds).Visible);
  EXPECT_FALSE(rc.ChartALS.Series(rc.Bounds).Visible);
  EXPECT_EQ(rc.ChartMagnet.Series(rc.MagnR).XAxis, axBottom);
  EXPECT_TRUE(rc.ChartMagnet.Axis(axBottom).Visible);
  // With both charts back the magnetic series return to the top axis, and no draw is needed for
  // that.
  rc.ApplyLayout(UpdateRCGraph(true, true));
  EXPECT_EQ(rc.ChartMagnet.Series(rc.MagnR).XAxis, axTop);
  EXPECT_FALSE(rc.ChartMagnet.Axis(axBottom).Visible);
}

TEST(RCImage, LayoutAndPictureSize) {
  // The magnetic chart fills the page only when it is alone; as soon as the ALS chart is shown,
  // the layers go there.
  EXPECT_TRUE(UpdateRCGraph(false, true).MagnetFills);
  EXPECT_FALSE(UpdateRCGraph(true, true).MagnetFills);
  EXPECT_TRUE(UpdateRCGraph(true, true).LayersOnALSChart);
  const TRCImageSize both = RCImageSize(true, true, 300, 200);
  EXPECT_EQ(both.Width, 800);
  // The two heights are added: 300 + 200 = 500.
  EXPECT_EQ(both.Height, 500);
  EXPECT_EQ(RCImageSize(false, true, 300, 200).Height, 500);  // it fills the page
  // With no chart shown there is no picture, and the width is zero.
  EXPECT_EQ(RCImageSize(false, false).Width, 0);
}

class ResultGridsTest : public ::testing::Test {
 protected:
  TInfoDB trip = testing::MakeSyntheticTrip();
  TViewerSettings s;
  // Gives a reference, so a change made through it is seen by the grids, which read the same trip.
  TDataPoint& Point(int j) { return trip.DataPoint[static_cast<std::size_t>(j)]; }
};

TEST_F(ResultGridsTest, ALSNPointGrids) {
  TResultGrids g(trip, s);
  TDataPoint& p = Point(5);
  // Without a code there are no pulses or intervals to show: the row holds only the word for it,
  // in a red frame because the code itself is the error.
  p.ALSN.Code = C_NON;
  p.ALSNErr.Include(alsnerrCode);
  g.FillALSNPointGrids({0, 5});
  // Filling writes the texts and this call sets frames and bold type, so it has to be repeated
  // after each fill.
  g.ApplyCellRules({0, 5});
  EXPECT_EQ(g.TimeAmp.Text(1, 1), " Нет");
  for (int c = 2; c <= 8; ++c) EXPECT_EQ(g.TimeAmp.Text(c, 1), "") << c;
  EXPECT_TRUE(g.TimeAmp.Cell(1, 1).RedFrame);
  EXPECT_EQ(g.TimeAmp.Cell(1, 1).Box, 0xFFFFFFu);

  p.ALSN.Code = C_YELLOW;
  p.ALSN.Int[0] = 350;
  // A value for the third pulse is there, yet columns 6 and 7 must stay empty, as the yellow code
  // does not use them.
  p.ALSN.Pulse[2] = 100;
  p.ALSNErr = {};
  p.ALSNErr.Include(alsnerrIntervalAbove);
  s.IntTimeALSNSec = true;
  g.FillALSNPointGrids({0, 5});
  g.ApplyCellRules({0, 5});
  EXPECT_EQ(g.TimeAmp.Text(1, 1), " Ж");
  EXPECT_EQ(g.TimeAmp.Text(6, 1), "");
  EXPECT_EQ(g.TimeAmp.Text(7, 1), "");
  // The 350 ms interval beside the 180 ms limit it exceeds, both turned into seconds.
  EXPECT_EQ(g.TimeAmp.Text(3, 1), "0,35 > 0,18");
  EXPECT_TRUE(g.TimeAmp.Cell(3, 1).RedFrame);
  EXPECT_TRUE(g.TimeAmp.Cell(3, 1).Bold);
  s.IntTimeALSNSec = false;
  p.ALSNErr = {};
  g.FillALSNPointGrids({0, 5});
  // With the error gone the same interval is shown alone, in milliseconds again.
  EXPECT_EQ(g.TimeAmp.Text(3, 1), "350");

  // The current with the limit it broke (traction 0, 25 Hz: 1.4 A).
  p.ALSN.Curr = 1.0;
  p.ALSNErr.Include(alsnerrCurrentBelow);
  g.FillALSNPointGrids({0, 5});
  EXPECT_EQ(g.ALSNAmpl.Text(1, 0), "  1,00 < 1,40");
  // Decided from the finished text: a comparison with a limit means out of tolerance, while
  // padding or an empty cell does not.
  EXPECT_TRUE(TResultGrids::IsOutOfTolerance(g.ALSNAmpl.Text(1, 0)));
  EXPECT_FALSE(TResultGrids::IsOutOfTolerance("  1,00  "));
  EXPECT_FALSE(TResultGrids::IsOutOfTolerance(""));
}

TEST_F(ResultGridsTest, ALSENRowsCarryTheirFaultSuffixesInOrder) {
  TALSEN& e = trip.ALSEN[5];
  e.Curr = 1.23f;
  // Set in the opposite order to the one shown. The suffixes follow a fixed order, with 'PAM'
  // before 'COD'.
  e.ALSENErr.Include(alsenerrCode);
  e.ALSENErr.Include(alsenerrPAM);
  e.DeCode.K1 = "1";
  TResultGrids g(trip, s);
  g.FillALSENPointGrid({0, 5});
  EXPECT_EQ(g.ALSEN.Text(1, 1), "  1,23   'PAM' 'COD'");
  EXPECT_EQ(g.ALSEN.Text(2, 1), "1");
  EXPECT_EQ(g.ALSEN.Text(1, 2), "");
}

TEST_F(ResultGridsTest, TRCGridTakesTheRecordAtTheNavigationLine) {
  // The made-up trip brings records of its own, which would otherwise be found here.
  trip.TRCArr.Clear();
  TLinkTRC r{};
  r.Distance = 0.5f;
  r.Params.Freq = 420;
  r.Params.Freq_Real = 420.04f;
  r.Params.Modulation = 10;
  r.Params.Curr = 1.25f;
  // The first argument is the carrier, and its row is one further down because of the header:
  // carrier 0 fills row 1, carrier 5 fills row 6.
  trip.TRCArr.Append(0, r);
  r.Params.Freq = 4545;
  r.Params.Freq_Real = 4545.4f;
  r.Params.Modulation = 12;
  r.Params.Freq_Mod_Real = 12.0234f;
  trip.TRCArr.Append(5, r);
  TResultGrids g(trip, s);
  g.FillTRCGrid({0, 5}, 5.0);  // every record lies before: the last one
  // The measured 420.04 is shown with one decimal, whereas 4545.4 on the high carrier is shown
  // with none.
  EXPECT_EQ(g.TRC.Text(1, 1), "    420,0");
  // This record has no measured modulation frequency, so the nominal 10 alone is not enough for a
  // text. The other one shows 12 with the measured value in brackets.
  EXPECT_EQ(g.TRC.Text(2, 1), "Не определ.");
  EXPECT_EQ(g.TRC.Text(3, 1), "    1,25");
  EXPECT_EQ(g.TRC.Text(1, 6), "     4545");
  EXPECT_EQ(g.TRC.Text(2, 6), "  12  [ 12,023 ]");
  EXPECT_EQ(g.TRC.Text(0, 6), "     4545");
}

TEST_F(ResultGridsTest, RailCircuitGridsAndTheirHighlights) {
  TData& d = trip.Data[2];
  // The errors of a circuit decide which cell is highlighted: an interval too short marks the
  // times, not the currents, and the left rail marks row 2 only.
  d.ALSNFail.Include(alsnerrIntervalBelow);
  d.MagnetFail.Include(magnerrLeftAbove);
  d.MagnetParams.MaxMagnL = 30;
  // Under the least interval of 120 ms, so the text shows both numbers.
  d.TimeParam.Int1MinGr = 100;
  s.DMP_Threshold = 25;
  TResultGrids g(trip, s);
  g.FillRCGrids({2, 45});
  g.ApplyCellRules({2, 45});
  EXPECT_TRUE(g.RCALSNTime.Cell(0, 1).Highlight);
  EXPECT_FALSE(g.RCALSNCurr.Cell(0, 1).Highlight);
  EXPECT_FALSE(g.RCMagnet.Cell(1, 1).Highlight);
  EXPECT_TRUE(g.RCMagnet.Cell(1, 2).Highlight);
  EXPECT_EQ(g.RCMagnet.Text(1, 2), "30,00 > 25,00");
  // The times in the unit of their headers: milliseconds, or seconds.
  EXPECT_EQ(g.RCALSNTime.Text(0, 1), "100 < 120");
  EXPECT_EQ(g.RCALSNTime.Text(1, 0), "1инт. сp., мс");  // Latin p
  s.IntTimeALSNSec = true;
  // The headers are filled by a call of their own, so after a change of the unit both calls are
  // needed, or the times would stand under the old unit.
  g.FillRCNameAndHeaders("");
  g.FillRCGrids({2, 45});
  EXPECT_EQ(g.RCALSNTime.Text(0, 1), "0,10 < 0,12");
  EXPECT_EQ(g.RCALSNTime.Text(1, 0), "1инт. сp., с");
  s.IntTimeALSNSec = false;
  // No position: the highlights of the circuit shown before have to go.
  g.ApplyCellRules({-1, -1});
  EXPECT_FALSE(g.RCMagnet.Cell(1, 2).Highlight);

  // Magnetisation only: the other summaries stay empty.
  s.TypeWagon = TypeWagonTOLM;
  // A new object, because the first one still holds texts from earlier fills and could not show
  // that these cells are left empty.
  TResultGrids m(trip, s);
  m.FillRCGrids({2, 45});
  EXPECT_EQ(m.RCALSNCurr.Text(0, 1), "");
  EXPECT_EQ(m.RCALSEN.Text(0, 1), "");
  EXPECT_NE(m.RCMagnet.Text(1, 1), "");
}

TEST_F(ResultGridsTest, PositionRowAndGeo) {
  TResultGrids g(trip, s);
  g.FillPositionRow({1, 25}, {});
  EXPECT_EQ(g.ViewData.Text(0, 1), "1 : 25");
  EXPECT_EQ(g.ViewData.Text(3, 1), " 60,00  ");
  // The trip has 200 points, so 999 does not exist. The row then shows the time and the place
  // passed in, and the position stays empty.
  g.FillPositionRow({1, 999}, {trip.DataPoint[0].Time, "12 км"});
  EXPECT_EQ(g.ViewData.Text(0, 1), "");
  EXPECT_EQ(g.ViewData.Text(2, 1), "12 км");
  g.FillGeoGrid({1, 25});
  EXPECT_EQ(g.Geo.Text(1, 0), "");  // an all-zero record
  // Once the record is no longer all zero it counts as a fix, and its cells are filled, the
  // altitude with three decimals.
  Point(25).GeoParams.Latitude = 55.5f;
  Point(25).GeoParams.Altitude = 150.25f;
  g.FillGeoGrid({1, 25});
  EXPECT_NE(g.Geo.Text(1, 0), "");
  EXPECT_EQ(g.Geo.Text(1, 3), "150,250");
}

}  // namespace
}  // namespace orb

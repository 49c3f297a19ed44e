// The signal pages over a trip recorded from the simulator: each page shows
// the synthesised signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "viewer/core/signal_pages.h"
#include "viewer/core/tests/recorded_trip.h"

namespace orb {
namespace {

using namespace analysis;

class SignalPagesOnRecordedTrip : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { rec = new testing::RecordedViewerTrip; }
  static void TearDownTestSuite() {
    delete rec;
    rec = nullptr;
  }
  void SetUp() override {
    pages = std::make_unique<TSignalPages>(rec->trip, settings);
    pages->SetSignals(rec->Signals.get(), rec->loader->DataCount());
  }
  TSignalPages::TPosition At(double km) {
    TSignalPages::TPosition p;
    const int j = rec->PointAt(km);
    p.Record = {0, j};
    for (int i = 0; i < rec->trip.Count; ++i)
      if (DataPointInRC(rec->trip, i, j)) p.Record.NData = i;
    p.Distance = rec->trip.DataPoint[j].KPIDist;
    return p;
  }
  // The frequency of the largest spectrum bin in [lo, hi] Hz.
  double PeakBetween(double lo, double hi) const {
    const TChartSeries& s = pages->Osc.ChartBPF.Series(0);
    std::size_t best = 0;
    float top = -1;
    for (std::size_t i = 0; i < s.Count(); ++i)
      if (s.X[i] >= lo && s.X[i] <= hi && s.Y[i] > top) {
        top = s.Y[i];
        best = i;
      }
    return s.X[best];
  }

  static testing::RecordedViewerTrip* rec;
  TViewerSettings settings;
  std::unique_ptr<TSignalPages> pages;
};
testing::RecordedViewerTrip* SignalPagesOnRecordedTrip::rec = nullptr;

TEST_F(SignalPagesOnRecordedTrip, SpectrumPeaksAtTheCarriersHeardThere) {
  ASSERT_GT(rec->trip.DataPoint.size(), 20u);
  pages->DrawOscillograms(pgSpectrum, At(0.15));
  const TChartSeries& s = pages->Osc.ChartBPF.Series(0);
  ASSERT_EQ(s.Count(), 16384u);
  EXPECT_NEAR(PeakBetween(300, 3000), 420, 1.0);   // the tonal circuit
  EXPECT_NEAR(PeakBetween(30, 120), 50, 1.0);      // the ALSN carrier
  EXPECT_NEAR(PeakBetween(140, 250), 174.38, 1.0); // ALS-EN
  EXPECT_EQ(pages->Osc.ChartOsc.Series(0).Count(), 60000u);

  pages->DrawOscillograms(pgSpectrum, At(0.6));
  EXPECT_NEAR(PeakBetween(300, 6000), 4545, 1.0);
  // The dB view of the same position: 20 log10 of the linear peak.
  const double linear = *std::max_element(pages->Osc.ChartBPF.Series(0).Y.begin(), pages->Osc.ChartBPF.Series(0).Y.end());
  TSelectModes m = settings.SelectModes;
  m.SpectrumAmplLog = true;
  pages->Osc.SetSpectrumModes(m, At(0.6).Record);
  const double db = *std::max_element(pages->Osc.ChartBPF.Series(0).Y.begin(), pages->Osc.ChartBPF.Series(0).Y.end());
  EXPECT_NEAR(db, 20 * std::log10(linear), 0.01);
  EXPECT_TRUE(pages->Osc.SpectrumModes().SpectrumAmplLog);
  EXPECT_EQ(pages->Osc.ChartBPF.Axis(axLeft).Title, "Амплитуда, дБ");
}

TEST_F(SignalPagesOnRecordedTrip, OscillogramsShowTheCodeAndItsWindow) {
  pages->DrawOscillograms(pgALS, At(0.3));
  const TChartSeries& n = pages->Osc.ChartN.Series(0);
  ASSERT_EQ(n.Count(), 2750u);
  const auto inside = std::count(n.Colors.begin(), n.Colors.end(), clOscALSN);
  EXPECT_GT(inside, 1000);  // a cycle of the green code
  EXPECT_LT(inside, 2750);
  const auto r = pages->Osc.ChartN.EffectiveRange(axLeft);
  EXPECT_EQ(r.first, -r.second);  // symmetric
  const float peak = *std::max_element(n.Y.begin(), n.Y.end());
  EXPECT_GT(peak, 2.0f);  // the 3 A code current (amplitude above its rms)
  EXPECT_LE(peak, r.second);
  EXPECT_EQ(pages->Osc.ChartEN.Series(0).Count(), 8250u);

  pages->DrawGrids(pgALS, At(0.3));
  EXPECT_EQ(pages->Grids.TimeAmp.Text(1, 1), " З");
  EXPECT_EQ(pages->Grids.TimeAmp.Cell(1, 1).Box, 0x00D500u);
  EXPECT_NE(pages->Grids.ALSNAmpl.Text(1, 0), "");
  EXPECT_NE(pages->Grids.ALSEN.Text(1, 1), "");

  // The signals of another trip or coil set: the position's values go with
  // the old ones (the headers stay).
  pages->SetSignals(rec->Signals.get(), rec->loader->DataCount());
  EXPECT_EQ(pages->Grids.ViewData.Text(1, 1), "");
  EXPECT_EQ(pages->Grids.TimeAmp.Text(1, 1), "");
  EXPECT_EQ(pages->Grids.ALSEN.Text(1, 1), "");
  EXPECT_EQ(pages->Grids.ALSEN.Text(0, 0), " Время");
  // A position without a data point shows no oscillogram.
  pages->DrawOscillograms(pgALS, TSignalPages::TPosition{});
  EXPECT_EQ(pages->Osc.ChartN.Series(0).Count(), 0u);
  EXPECT_EQ(pages->Osc.ChartEN.Series(0).Count(), 0u);
}

TEST_F(SignalPagesOnRecordedTrip, TRCGridAndChartShowTheCircuitsCarriers) {
  const auto p = At(0.15);
  pages->DrawOscillogramsAndGrids(pgTRC, p);
  const TGridModel& g = pages->Grids.TRC;
  EXPECT_EQ(Trim(g.Text(0, 1)), "420");
  EXPECT_NEAR(StrToFloat(Trim(g.Text(1, 1)), pages->Grids.Fs), 420, 2);
  EXPECT_NE(g.Text(2, 1).find("8"), std::string::npos) << g.Text(2, 1);
  EXPECT_NEAR(StrToFloat(Trim(g.Text(3, 1)), pages->Grids.Fs), 1.5, 0.3);
  EXPECT_GT(pages->TRC.Chart.Series(0).Count(), 0u);  // 420 Hz around the position
  const auto r = pages->TRC.Chart.EffectiveRange(axLeft);
  EXPECT_DOUBLE_EQ(r.first, -0.05);
  EXPECT_DOUBLE_EQ(r.second, 4.0);
}

TEST_F(SignalPagesOnRecordedTrip, MagnetChartShowsTheSpotsAtFullResolution) {
  const auto p = At(0.3);
  pages->DrawOscillograms(pgMagnet, p);
  const TChartSeries& r = pages->Magnet.Chart.Series(pages->Magnet.Series.R);
  ASSERT_GT(r.Count(), 100u);
  // Both spots stand out of the right rail; the one at 450 m is the stronger.
  const auto top = std::max_element(r.Y.begin(), r.Y.end()) - r.Y.begin();
  EXPECT_NEAR(r.X[static_cast<std::size_t>(top)], 0.45, 0.05);
  float near200 = 0, quiet = 0;
  for (std::size_t i = 0; i < r.Count(); ++i) {
    if (std::fabs(r.X[i] - 0.2) < 0.05) near200 = std::max(near200, r.Y[i]);
    if (std::fabs(r.X[i] - 0.33) < 0.03) quiet = std::max(quiet, r.Y[i]);
  }
  EXPECT_GT(near200, r.Y[static_cast<std::size_t>(top)] * 0.5f);
  EXPECT_LT(quiet, near200 * 0.2f);
  EXPECT_GT(r.Count(), rec->trip.DMPPointsR.size() / 4);  // more than the decimated points
  const auto b = pages->Magnet.Chart.EffectiveRange(axBottom);
  EXPECT_NEAR(b.first, p.Distance - 0.75, 1e-9);

  // Moving inside the kept stretch reads no block again.
  const auto read = pages->Magnet.Reader.BlocksProcessed();
  pages->DrawOscillograms(pgMagnet, At(0.32));
  EXPECT_EQ(pages->Magnet.Reader.BlocksProcessed(), read);
  EXPECT_GT(pages->Magnet.Chart.Series(pages->Magnet.Series.R).Count(), 100u);
}

TEST_F(SignalPagesOnRecordedTrip, JointsChartShowsTheRailCurrents) {
  pages->DrawOscillograms(pgJoints, At(0.25));
  const TChartSeries& r = pages->SOIS.Chart.Series(pages->SOIS.Right);
  ASSERT_GT(r.Count(), 0u);
  EXPECT_EQ(r.Count() % 25, 0u);
  EXPECT_EQ(r.X[1] - r.X[0], 18);
  const float hi = *std::max_element(r.Y.begin(), r.Y.end());
  const float lo = *std::min_element(r.Y.begin(), r.Y.end());
  EXPECT_GT(hi, 0.0f);
  EXPECT_LT(lo, hi);  // the dip at the joint
}

TEST_F(SignalPagesOnRecordedTrip, RailCircuitPageDrawsTheSection) {
  pages->DrawOscillogramsAndGrids(pgRC, At(0.3));
  EXPECT_GT(pages->RC.ChartALS.Series(pages->RC.ALSNCurr).Count(), 0u);
  EXPECT_GT(pages->RC.ChartALS.Series(pages->RC.Bounds).Count(), 0u);
  EXPECT_GT(pages->RC.ChartMagnet.Series(pages->RC.MagnR).Count(), 0u);
  EXPECT_NE(pages->Grids.RCALSNCurr.Text(0, 1), "");
}

}  // namespace
}  // namespace orb

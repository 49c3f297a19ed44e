// Magnetic-field points: the min-max decimation, the scale of the sensor
// samples, a synthesised magnetised spot, and the biquad section.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "analysis/magnet.h"
#include "analysis/tests/synthesised_run.h"

namespace orb::analysis {
namespace {

std::vector<std::pair<float, float>> Decimate(int n, std::initializer_list<float> magns,
                                              std::initializer_list<float> dists = {}) {
  // Each point also to a decimator that makes the points it may keep only,
  // and to one that passes over the runs CountWithin counts: all three
  // keep the same.
  TMinMaxDecimator d(n), made(n), runs(n);
  std::vector<float> ds(dists), ms(magns);
  auto point = [&](std::size_t k) {
    TPointDMP p;
    p.Magn = ms[k];
    p.Distance = ds.empty() ? static_cast<float>(k) : ds[k];
    return p;
  };
  for (std::size_t k = 0; k < ms.size(); ++k) {
    d.Add(point(k));
    made.AddMade(ms[k], [&] { return point(k); });
  }
  for (std::size_t k = 0; k < ms.size(); ++k) {
    k += runs.CountWithin(ms.data() + k, ms.size() - k);
    if (k < ms.size()) runs.AddMade(ms[k], [&] { return point(k); });
  }
  auto of = [](const TMinMaxDecimator& D) {
    std::vector<std::pair<float, float>> out;  // (distance, magnitude)
    for (const TPointDMP& p : D.Points()) out.emplace_back(p.Distance, p.Magn);
    return out;
  };
  EXPECT_EQ(of(made), of(d));
  EXPECT_EQ(of(runs), of(d));
  return of(d);
}

using Out = std::vector<std::pair<float, float>>;

TEST(MinMaxDecimator, WindowsGiveTheirExtremesInDistanceOrder) {
  EXPECT_EQ(Decimate(3, {5, 1, 9, 9, 1, 3}), (Out{{1, 1}, {2, 9}}));
  EXPECT_EQ(Decimate(3, {7, 7, 7, 7, 7, 7}), (Out{{0, 7}, {0, 7}}));
  EXPECT_EQ(Decimate(1, {5, 1, 9}), (Out{{0, 5}, {1, 1}, {2, 9}}));
  EXPECT_EQ(Decimate(0, {5, 1}), (Out{{0, 5}, {1, 1}}));
  // The maximum first on equal distances.
  EXPECT_EQ(Decimate(1, {}), Out{});
  EXPECT_EQ(Decimate(2, {2, 8, 4, 6}, {1, 1, 1, 1}), (Out{{1, 8}, {1, 2}}));
  // An unfinished window gives nothing yet.
  EXPECT_EQ(Decimate(3, {5, 1, 9, 9, 1}), Out{});
}

TEST(MinMaxDecimator, PointsThatAreNoExtremeAreNotMade) {
  // Long windows over noise: the points made are the windows' first and
  // those that beat an extreme, far fewer than those counted.
  TMinMaxDecimator d(50), made(50);
  int making = 0;
  std::uint32_t noise = 12345;
  for (int i = 0; i < 10000; ++i) {
    TPointDMP p;
    noise = noise * 1664525u + 1013904223u;
    p.Magn = static_cast<float>(noise >> 8) / 65536.0f;
    p.Distance = static_cast<float>(i);
    d.Add(p);
    made.AddMade(p.Magn, [&] {
      ++making;
      return p;
    });
  }
  ASSERT_EQ(made.DMPPointsCount(), d.DMPPointsCount());
  for (std::size_t i = 0; i < d.DMPPointsCount(); ++i) {
    EXPECT_EQ(made.Point(i).Distance, d.Point(i).Distance) << i;
    EXPECT_EQ(made.Point(i).Magn, d.Point(i).Magn) << i;
  }
  EXPECT_LT(making, 10000 / 4);
}

TEST(MinMaxDecimator, RunsWithinTheExtremesAreCountedUpToTheWindowsLastPoint) {
  // Noise over windows of several lengths, the runs passed over in pieces
  // of several lengths (a window ending within a piece, or after it).
  for (int n : {1, 2, 3, 7, 50}) {
    for (std::size_t piece : {1u, 3u, 4u, 13u, 560u}) {
      SCOPED_TRACE(testing::Message() << "window " << 2 * n << ", piece " << piece);
      TMinMaxDecimator d(n), runs(n);
      std::vector<float> ms(3000);
      std::uint32_t noise = 777;
      for (float& m : ms) {
        noise = noise * 1664525u + 1013904223u;
        m = static_cast<float>((noise >> 8) % 64);  // equal values too
      }
      auto point = [&](std::size_t k) {
        TPointDMP p;
        p.Magn = ms[k];
        p.Distance = static_cast<float>(k);
        return p;
      };
      for (std::size_t k = 0; k < ms.size(); ++k) d.Add(point(k));
      for (std::size_t from = 0; from < ms.size(); from += piece) {
        const std::size_t to = std::min(ms.size(), from + piece);
        for (std::size_t k = from; k < to; ++k) {
          k += runs.CountWithin(ms.data() + k, to - k);
          if (k < to) runs.AddMade(ms[k], [&] { return point(k); });
        }
      }
      ASSERT_EQ(runs.DMPPointsCount(), d.DMPPointsCount());
      for (std::size_t i = 0; i < d.DMPPointsCount(); ++i) {
        EXPECT_EQ(runs.Point(i).Distance, d.Point(i).Distance) << i;
        EXPECT_EQ(runs.Point(i).Magn, d.Point(i).Magn) << i;
      }
    }
  }
}

TEST(MinMaxDecimator, ResetKeepsTheHalfFilledWindow) {
  TMinMaxDecimator d(2);
  TPointDMP p;
  for (float m : {1.0f, 2.0f, 3.0f, 4.0f, 9.0f}) {
    p.Magn = m;
    d.Add(p);
  }
  ASSERT_EQ(d.DMPPointsCount(), 2u);
  d.Reset();
  EXPECT_EQ(d.DMPPointsCount(), 0u);
  for (float m : {0.5f, 3.0f, 3.0f}) {
    p.Magn = m;
    d.Add(p);
  }
  ASSERT_EQ(d.DMPPointsCount(), 2u);
  EXPECT_EQ(d.Point(0).Magn, 9.0f);
  EXPECT_EQ(d.Point(1).Magn, 0.5f);
  EXPECT_THROW(d.Point(2), ERangeError);
}

TEST(DMPDetector, ScaleAndCountOfTheSensorSamples) {
  TDMPDetector det;
  det.SetDecimKoeff(1);
  auto dsp = std::make_unique<t_dsp2term_save>();
  t_syn2host syn{};
  t_geoparams geo{};
  for (int p = 0; p < kDMPMaxPoints; ++p) {
    for (int s = 0; s < kCoils; ++s) syn.ADC1[s][p] = syn.ADC2[s][p] = syn.ADC3[s][p] = 2048;
  }
  syn.ADC1[0][0] = 4095;
  syn.ADC3[1][1] = 0;
  syn.DMPCount = 2;
  det.PutData(*dsp, syn, geo);
  ASSERT_EQ(det.DMPPointsRCount(), 2u);
  EXPECT_NEAR(det.GetDMPPointR(0).Magn, 4.99878, 1e-4);
  EXPECT_NEAR(det.GetDMPPointR(0).MagnX, 4.99878, 1e-4);
  EXPECT_EQ(det.GetDMPPointR(1).Magn, 0.0f);
  EXPECT_EQ(det.GetDMPPointL(0).Magn, 0.0f);
  EXPECT_NEAR(det.GetDMPPointL(1).MagnZ, -2048 * 0.0024420025, 1e-4);
  EXPECT_NEAR(det.KoefDMPGs(), 0.024420025, 1e-9);

  syn.DMPCount = 0;
  det.PutData(*dsp, syn, geo);
  syn.DMPCount = -7;
  det.PutData(*dsp, syn, geo);
  EXPECT_EQ(det.DMPPointsRCount(), 2u);
  syn.DMPCount = 100000;  // a damaged count reads the block's 560 samples only
  det.PutData(*dsp, syn, geo);
  EXPECT_EQ(det.DMPPointsRCount(), 2u + kDMPMaxPoints);
  det.Reset();
  EXPECT_EQ(det.DMPPointsLCount(), 0u);
  det.SetDecimKoeff(-3);
  EXPECT_EQ(det.DecimKoeff(), 1);
}

TEST(DMPDetector, EveryPointsFieldIsTheSensorsScaledAxesAndTheirMagnitude) {
  // Every point kept (no decimation), of a count that is no multiple of the
  // points worked at a time: each as the scalar formula gives it, bit for bit.
  TDMPDetector det;
  det.SetDecimKoeff(1);
  auto dsp = std::make_unique<t_dsp2term_save>();
  auto syn = std::make_unique<t_syn2host>();
  t_geoparams geo{};
  std::uint32_t noise = 99;
  for (int s = 0; s < kCoils; ++s)
    for (int p = 0; p < kDMPMaxPoints; ++p)
      for (std::uint16_t* a : {&syn->ADC1[s][p], &syn->ADC2[s][p], &syn->ADC3[s][p]}) {
        noise = noise * 1664525u + 1013904223u;
        *a = static_cast<std::uint16_t>((noise >> 12) % 4096);
      }
  det.SetKoefDMPGs(0.024420025f);
  const double k = 0.024420025f / 10.0f;
  syn->DMPCount = kDMPMaxPoints - 1;
  det.PutData(*dsp, *syn, geo);
  auto axis = [&](std::uint16_t adc) { return static_cast<float>((static_cast<int>(adc) - 2048) * k); };
  for (int s = 0; s < kCoils; ++s) {
    ASSERT_EQ((s == 0 ? det.DMPPointsRCount() : det.DMPPointsLCount()), static_cast<std::size_t>(kDMPMaxPoints - 1));
    for (int p = 0; p < kDMPMaxPoints - 1; ++p) {
      const TPointDMP& q = s == 0 ? det.GetDMPPointR(static_cast<std::size_t>(p)) : det.GetDMPPointL(static_cast<std::size_t>(p));
      const float x = axis(syn->ADC1[s][p]), y = axis(syn->ADC2[s][p]), z = axis(syn->ADC3[s][p]);
      EXPECT_EQ(q.MagnX, x);
      EXPECT_EQ(q.MagnY, y);
      EXPECT_EQ(q.MagnZ, z);
      EXPECT_EQ(q.Magn, std::sqrt(x * x + y * y + z * z)) << s << " " << p;
    }
  }
}

TEST(DMPDetector, SynthesisedSpotIsFoundAtItsPlace) {
  signals::Scenario sc;
  sc.Name = "magnet";
  sc.Duration = 20;
  sc.Speed = {{0, 36}};
  sc.Magnets.push_back({100.0, 0.5, true, false, 400, -300, 200});
  test::Car car(0.0);
  TDMPDetector det;
  det.RailWagon = &car.wagon;
  test::RunScenario(sc, car, [&](const t_host2term& frame) {
    det.PutData(frame.dsp_data.dsp_save, frame.syn_data, frame.geo_data);
  });
  auto peak = [](const std::vector<TPointDMP>& pts) {
    const TPointDMP* best = &pts.front();
    for (const TPointDMP& p : pts) {
      if (p.Magn > best->Magn) best = &p;
    }
    return *best;
  };
  ASSERT_GT(det.DMPPointsRCount(), 100u);
  const TPointDMP r = peak(det.PointsR());
  EXPECT_NEAR(r.Magn, std::sqrt(400.0 * 400 + 300 * 300 + 200 * 200) * 0.0024420025, 0.1);
  EXPECT_NEAR(r.Distance, 0.1, 0.002);
  EXPECT_LT(peak(det.PointsL()).Magn, 0.2);  // the spot lies on the other rail
  for (std::size_t i = 1; i < det.PointsR().size(); ++i) {
    EXPECT_GE(det.PointsR()[i].Distance, det.PointsR()[i - 1].Distance - 1e-6);
  }
}

TEST(GEODetector, KeepsTheLastBlocksPosition) {
  TGEODetector det;
  auto dsp = std::make_unique<t_dsp2term_save>();
  t_syn2host syn{};
  t_geoparams geo{55.5f, 37.25f, 10.0f, 150.0f, 46000.5, 3};
  det.PutData(*dsp, syn, geo);
  // The record is packed: its fields are compared as copies, never bound to
  // a reference (a double there need not be aligned for one).
  const float latitude = det.GeoParams().Latitude;
  const double dateTime = det.GeoParams().DateTime;
  EXPECT_EQ(latitude, 55.5f);
  EXPECT_EQ(dateTime, 46000.5);
}

TEST(BiquadFilter, IdentityPiecesAndInPlace) {
  std::vector<double> x(100);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.3 * static_cast<double>(i)) + (i % 7);
  std::vector<double> y(100);
  TBiquadState st;
  BiquadFilter(x, y, TBiquadCoef{}, x.size(), st);
  EXPECT_EQ(x, y);

  const TBiquadCoef lp{-1.8865454221, 0.8897940001, 0.00081214449217, 0.0016242889843, 0.00081214449217};
  std::vector<double> whole(100);
  TBiquadState s1;
  BiquadFilter(x, whole, lp, x.size(), s1);
  std::vector<double> pieces = x;  // in place, in two pieces
  TBiquadState s2;
  BiquadFilter(std::span<const double>(pieces).first(37), std::span<double>(pieces).first(37), lp, 37, s2);
  BiquadFilter(std::span<const double>(pieces).subspan(37), std::span<double>(pieces).subspan(37), lp, 63, s2);
  for (std::size_t i = 0; i < x.size(); ++i) EXPECT_DOUBLE_EQ(pieces[i], whole[i]) << i;

  // A constant converges to itself (gain 1 at 0 Hz).
  std::vector<double> c(4000, 2.5);
  TBiquadState s3;
  BiquadFilter(c, c, lp, c.size(), s3);
  EXPECT_NEAR(c.back(), 2.5, 1e-3);

  BiquadFilter(x, y, lp, 0, s3);  // nothing to do
  EXPECT_THROW(BiquadFilter(x, y, lp, 101, s3), ERangeError);

  std::vector<double> a{-1.5, 2.0, -0.0};
  AbsArray(a, a, a.size());
  EXPECT_EQ(a, (std::vector<double>{1.5, 2.0, 0.0}));
}

}  // namespace
}  // namespace orb::analysis

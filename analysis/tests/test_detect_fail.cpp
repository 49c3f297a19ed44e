// The fault search on small hand-made trips.
#include <gtest/gtest.h>

#include <limits>

#include "analysis/detect_fail.h"

#include <cmath>

namespace orb::analysis {
namespace {

// The check works on Lbu_real - Lbu_saut, here against 500 m. From -30 to +50 m is normal, and the
// text gives the distance beyond that range: 600 is 100 over, so 50 m; 450 is 50 short, so -20 m.
// At 400 the shortfall of 100 m counts as a passed signal and is shown less 75, as 25 m.
TEST(StoppingPoint, TextsAndFlags) {
  struct Case {
    std::int32_t real;
    const char* text;
    std::uint8_t bits;
  };
  const std::uint8_t proezd = TSAUTErrors{sauterrProezdSignala}.Bits();
  const std::uint8_t nedo = TSAUTErrors{sauterrNedoezd}.Bits();
  const std::uint8_t pere = TSAUTErrors{sauterrPereezd}.Bits();
  for (const Case& c : {Case{400, "Проезд сигн. 25 м", proezd}, Case{600, "Недоезд ТПТ 50 м", nedo},
                        Case{450, "Переезд ТПТ -20 м", pere}, Case{469, "Переезд ТПТ -1 м", pere},
                        Case{470, "ТПТ в норме", 0}, Case{500, "ТПТ в норме", 0}, Case{550, "ТПТ в норме", 0},
                        Case{551, "Недоезд ТПТ 1 м", nedo}}) {
    TSAUT s;
    s.OneShl = true;
    s.Lbu_saut = 500;
    s.Lbu_real = c.real;
    CheckTPT(s);
    EXPECT_EQ(s.TPT, c.text) << c.real;
    EXPECT_EQ(s.SAUTErrors.Bits(), c.bits) << c.real;
  }
  // The same 100 m shortfall gives no text when F13 is set, or when OneShl is off and the type is
  // 2. With Lbu_saut 0 there is no length to compare with.
  TSAUT s;
  s.OneShl = true;
  s.Lbu_saut = 500;
  s.Lbu_real = 400;
  s.F13 = true;
  CheckTPT(s);
  EXPECT_EQ(s.TPT, "");
  s.F13 = false;
  s.OneShl = false;
  s.Code.TypeSAUT = 2;
  CheckTPT(s);
  EXPECT_EQ(s.TPT, "");
  s.Code.TypeSAUT = 0;
  s.Lbu_saut = 0;
  CheckTPT(s);
  EXPECT_EQ(s.TPT, "");
}

// The limits belong to the normal range: 120 and 180 ms are fine, 119 and 181 are not. Below 75 or
// above 240 ms the false-interval flag is set instead of the ordinary one, not along with it. In
// tens, halves round up: 115 becomes 120 and passes, while 185 becomes 190 and is flagged.
TEST(ALSNInterval, WindowAndRounding) {
  struct Case {
    bool tens;
    std::int32_t I;
    std::uint8_t bits;
  };
  const auto B = [](TALSNError e) { return TALSNErrors{e}.Bits(); };
  for (const Case& c : {Case{false, 119, B(alsnerrIntervalBelow)}, Case{false, 120, 0}, Case{false, 180, 0},
                        Case{false, 181, B(alsnerrIntervalAbove)}, Case{false, 74, B(alsnerrFalseIntervalBelow)},
                        Case{false, 241, B(alsnerrFalseIntervalAbove)}, Case{true, 115, 0},
                        Case{true, 114, B(alsnerrIntervalBelow)}, Case{true, 184, 0},
                        Case{true, 185, B(alsnerrIntervalAbove)}, Case{true, 74, B(alsnerrFalseIntervalBelow)},
                        Case{true, 244, 0},  // just outside the window, rounded onto its end

                        Case{true, 245, B(alsnerrFalseIntervalAbove)}}) {
    TFaultLimits L;
    L.IntTimeALSNSec = c.tens;
    TALSNErrors f;
    ALSNIntervalFlags(c.I, L, f);
    EXPECT_EQ(f.Bits(), c.bits) << c.tens << " " << c.I;
  }
  // A limit at the end of the integers, as a hand-edited settings file may hold, rounds without overflow.
  TFaultLimits L;
  // The next ten above 2147483647 is 2147483650, which does not fit into 32 bits. With both limits
  // there, 150 ms is simply below the range.
  L.IntTimeALSNSec = true;
  L.MinInterval_1 = std::numeric_limits<std::int32_t>::max();
  L.MaxInterval_1 = std::numeric_limits<std::int32_t>::max();
  TALSNErrors f;
  ALSNIntervalFlags(150, L, f);
  EXPECT_EQ(f.Bits(), B(alsnerrIntervalBelow));
}

// A trip of one entry with the given ALSN points (current, code, interval).
struct Trip {
  TInfoDB t;
  // The points lie 10 m apart and all belong to entry 0. Only the first interval varies; the first
  // pulse is 300 ms throughout.
  explicit Trip(std::initializer_list<std::tuple<double, TALSNColor, int>> points, std::int16_t traction = 0) {
    t.Count = 1;
    t.ArrObj.resize(1);
    t.Data.resize(1);
    TNumObj n;
    n.RCIndex = 0;
    n.Traction = traction;
    n.Falsn = 1;
    t.NumObj.push_back(n);
    float km = 0;
    for (auto [curr, code, int1] : points) {
      TDataPoint p;
      p.ALSN.Curr = curr;
      p.ALSN.Code = code;
      p.ALSN.Int[0] = int1;
      p.ALSN.Pulse[0] = 300;
      p.KPIDist = km;
      km += 0.01f;
      t.DataPoint.push_back(p);
    }
    t.Data[0].BlockResNumber = 0;
    t.Data[0].DataPointBegin = 0;
    // The end index is inclusive, hence the - 1.
    t.Data[0].DataPointEnd = static_cast<int>(t.DataPoint.size()) - 1;
  }
};

TEST(FaultSearch, ALSNPointFlagsAndCollection) {
  // An unknown code is no fault where the block has no ALSN supply (without
  // a branch there is none to look up).
  Trip tr({{3, C_GREEN, 150}, {3, C_NON, 150}, {3, C_GREEN, 150}, {3, C_GREEN, 150}, {3, C_NON, 150},
           {3, C_GREEN, 150}, {3, C_GREEN, 150}, {1.0, C_GREEN, 150}, {3, C_GREEN, 60}, {3, C_GREEN, 150},
           {3, C_GREEN, 150}, {3, C_GREEN, 150}});
  TFaultLimits L;
  // The null branch means that no supply data can be looked up, which is why the points without a
  // colour stay unflagged.
  TDetectFail(tr.t, L, nullptr, 0).Execute();
  const TInfoDB& t = tr.t;
  EXPECT_FALSE(t.Data[0].ALSNFail.Contains(alsnerrCode));
  EXPECT_FALSE(t.DataPoint[4].ALSNErr.Contains(alsnerrCode));
  EXPECT_TRUE(t.Data[0].ALSNFail.Contains(alsnerrCurrentBelow));  // 1.0 A < 1.4 A
  // The implausible interval makes the point Wrong, without interval or current flags.
  EXPECT_TRUE(t.DataPoint[8].Wrong);
  EXPECT_TRUE(t.DataPoint[8].ALSNErr.Empty());
  // The implausible 60 ms must not enter the statistics: with it the minimum would be 60 and the
  // mean of the ten green points (9 x 150 + 60) / 10 = 141. No point is yellow, so that mean stays
  // 0.
  EXPECT_EQ(t.Data[0].TimeParam.Int1AverGr, 150);
  EXPECT_EQ(t.Data[0].TimeParam.Int1MinGr, 150);
  EXPECT_EQ(t.Data[0].TimeParam.Int1AverYl, 0);
  EXPECT_NEAR(t.Data[0].CurrParam.CurrMin, 1.0, 1e-6);
  EXPECT_NEAR(t.Data[0].CurrParam.CurrMax, 3.0, 1e-6);
}

TEST(FaultSearch, UnknownTractionEndsTheSearch) {
  Trip tr({{3, C_GREEN, 150}, {3, C_GREEN, 150}}, 3);
  TFaultLimits L;
  // The message is checked as well as the type, because it carries the offending value to the
  // user.
  try {
    TDetectFail(tr.t, L, nullptr, 0).Execute();
    FAIL();
  } catch (const ETractionError& e) {
    EXPECT_EQ(std::string(e.what()), "Неверно задан тип тяги, значение=3! ");
  }
}

TEST(FaultSearch, ALSENRatioCodeAndDip) {
  Trip tr({{4.996, C_GREEN, 150}, {4.994, C_GREEN, 150}, {3.0, C_GREEN, 150}});
  TInfoDB& t = tr.t;
  // Appends an ALS-EN reading and widens the range of the ALSN point it belongs to. The range is
  // one stretch of indexes, so the readings of a point have to be added one after another.
  auto en = [&](float curr, int alsn, const char* code, bool decod) {
    TALSEN e;
    e.Curr = curr;
    e.ALSNIND = alsn;
    e.DeCode.Code = code;
    e.DeCode.Decod = decod;
    t.ALSEN.push_back(e);
    TDataPoint& p = t.DataPoint[static_cast<std::size_t>(alsn)];
    if (p.ALSENBGN < 0) p.ALSENBGN = static_cast<int>(t.ALSEN.size()) - 1;
    p.ALSENEND = static_cast<int>(t.ALSEN.size()) - 1;
  };
  en(0.5f, 0, "$2A", true);    // 5.00 / 0.50 = 10: flagged
  en(0.5f, 1, "$2A", true);    // 4.99 / 0.50: not
  en(0.004f, 2, "$00", false); // shows as 0.00 A: no ratio; "$00" not current-checked; unknown code
  t.Data[0].DataPointBeginEN = 0;
  t.Data[0].DataPointEndEN = 2;
  TFaultLimits L;
  TDetectFail d(t, L, nullptr, 0);
  d.ALSENFaults();
  EXPECT_TRUE(t.ALSEN[0].ALSENErr.Contains(alsenerrRatio));
  EXPECT_FALSE(t.ALSEN[1].ALSENErr.Contains(alsenerrRatio));
  EXPECT_FALSE(t.ALSEN[2].ALSENErr.Contains(alsenerrRatio));
  EXPECT_FALSE(t.ALSEN[2].ALSENErr.Contains(alsenerrCurrentBelow));
  EXPECT_TRUE(t.ALSEN[2].ALSENErr.Contains(alsenerrCode));
  EXPECT_TRUE(t.Data[0].ALSENFail.Contains(alsenerrCode));
  // The third reading would give 3.0 / 0.004 = 750 if it were not left out of the ratio.
  EXPECT_NEAR(t.Data[0].CurrParam.MaxScale, 10.0, 1e-5);
}

// Entry 1 holds 1 and 3: mean 2, deviation sqrt((1 + 1) / 1), so the divisor is n - 1. For the
// single point of entry 0 that divisor would be 0, and the value itself, 5, is given instead.
TEST(FaultSearch, MagnetStatisticsAndThreshold) {
  TInfoDB t;
  t.Count = 2;
  t.Data.resize(2);
  t.ArrObj.resize(2);
  for (float m : {5.0f, 1.0f, 3.0f}) {
    TPointDMP p;
    p.Magn = m;
    t.DMPPointsR.push_back(p);
  }
  t.Data[0].DMPBeginIndR = t.Data[0].DMPEndIndR = 0;
  t.Data[1].DMPBeginIndR = 1;
  t.Data[1].DMPEndIndR = 2;
  TFaultLimits L;
  L.DMP_Threshold = 4.0;
  L.TypeWagon = 100;  // the magnetic part runs for every wagon kind
  TDetectFail(t, L, nullptr, 0).Execute();
  EXPECT_EQ(t.Data[0].MagnetParams.MaxMagnR, 5.0f);
  EXPECT_EQ(t.Data[0].MagnetParams.AVGMagnR, 5.0f);
  EXPECT_EQ(t.Data[0].MagnetParams.SKOMagnR, 5.0f);
  EXPECT_EQ(t.Data[1].MagnetParams.AVGMagnR, 2.0f);
  EXPECT_NEAR(t.Data[1].MagnetParams.SKOMagnR, std::sqrt(2.0), 1e-6);
  EXPECT_TRUE(t.Data[0].MagnetFail.Contains(magnerrRightAbove));
  EXPECT_FALSE(t.Data[1].MagnetFail.Contains(magnerrRightAbove));
  // The same trip is searched again, so this also shows that a new search drops the flags of the
  // one before.
  L.DMP_Threshold = 5.0;  // strictly above
  TDetectFail(t, L, nullptr, 0).Execute();
  EXPECT_TRUE(t.Data[0].MagnetFail.Empty());
}

// Only the border step is run, on currents of 8, 7, 6.5, 7 and 7 A behind a joint at 3 A.
TEST(FaultSearch, BordersMarkTheRisingCurrentAfterAJoint) {
  // Two entries; the second starts with a current that still falls for two
  // points: those points become Wrong and the minimum is its entry current.
  Trip tr({{3, C_GREEN, 150}, {3, C_GREEN, 150}, {3, C_GREEN, 150}, {8, C_GREEN, 150}, {7, C_GREEN, 150},
           {6.5, C_GREEN, 150}, {7, C_GREEN, 150}, {7, C_GREEN, 150}});
  TInfoDB& t = tr.t;
  t.Count = 2;
  t.ArrObj.resize(2);
  t.Data.resize(2);
  TNumObj n = t.NumObj[0];
  n.RCIndex = 1;
  t.NumObj.push_back(n);
  // The helper gave all eight points to entry 0; they are split here into 0 to 2 and 3 to 7.
  t.Data[0].DataPointEnd = 2;
  t.Data[1].BlockResNumber = 1;
  t.Data[1].DataPointBegin = 3;
  t.Data[1].DataPointEnd = 7;
  // Sets the points 5 m apart instead of the helper's 10 m, each kilometre worked out from the
  // point's index.
  for (auto& p : t.DataPoint) p.KPIDist = static_cast<float>(&p - t.DataPoint.data()) * 0.005f;
  TFaultLimits L;
  TDetectFail(t, L, nullptr, 0).CurrentBorders();
  // The falling points are marked Wrong but stay in the entry: its begin index does not move to
  // the minimum.
  EXPECT_EQ(t.Data[1].DataPointBegin, 3);
  EXPECT_NEAR(t.Data[1].CurrParam.CurrSt, 6.5, 1e-6);
  EXPECT_TRUE(t.DataPoint[3].Wrong);
  EXPECT_TRUE(t.DataPoint[4].Wrong);
  EXPECT_FALSE(t.DataPoint[5].Wrong);
  EXPECT_NEAR(t.Data[0].CurrParam.CurrSt, 3.0, 1e-6);
}

}  // namespace
}  // namespace orb::analysis

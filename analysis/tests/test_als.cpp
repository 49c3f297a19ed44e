// The analysis ALSN and ALS-EN detectors: the computations of one point on
// hand-made blocks, the two state machines over point sequences, and a run
// of the signal synthesis with codes, a КПТ change and a current fall.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "analysis/als.h"
#include "analysis/als_en.h"
#include "processing/alsn.h"
#include "analysis/tests/synthesised_run.h"

namespace orb::analysis {
namespace {

// One signal block to fill by hand and put into a detector. The synchronisation and geometry parts
// stay zeroed, so only the DSP part decides what a detector finds.
struct Block {
  std::unique_ptr<t_dsp2term_save> dsp = std::make_unique<t_dsp2term_save>();
  t_syn2host syn{};
  t_geoparams geo{};

  void Clear() { *dsp = t_dsp2term_save{}; }
  // An ALSN code in sub-block i of coil c.
  void Code(int i, TPK c, int code, std::int32_t current, std::initializer_list<std::int32_t> tp,
            std::int32_t noCode = 0) {
    // The bit is what makes a sub-block count as coded. It is OR-ed in, so other codes or
    // measurements already marked in the same sub-block remain.
    dsp->Inf[i] |= 1u << InfALSNCodeBit(c);
    dsp->Code_ALSN[c][i] = code;
    dsp->Crnt_ALSN[c][i] = current;
    dsp->Crnt_No_Code[c][i] = noCode;
    int k = 0;
    // Times the list does not give keep their former value, which is 0 after Clear.
    for (std::int32_t t : tp) dsp->TP_ALSN[c][i][k++] = t;
  }
  void Put(TProcessBlock& p) const { p.PutData(*dsp, syn, geo); }
};

// The correction shortens pulses and lengthens intervals by 8, 6 or 3 ms for carriers 0, 1 and 2.
// The long last interval of green and yellow is left alone, so the green cycle drops from 1620 to
// 1612 ms, while red-yellow corrects both its intervals and stays at 1600. Times without a colour
// are not touched.
TEST(ALSNTimes, CorrectionByCarrierAndColour) {
  struct Case {
    int carrier;
    TALSNColor color;
    std::array<std::int32_t, 6> in, out;
  };
  const Case cases[] = {
      {0, C_GREEN, {220, 120, 220, 120, 220, 720}, {212, 128, 212, 128, 212, 720}},
      {1, C_YELLOW, {400, 200, 400, 800, 0, 0}, {394, 206, 394, 800, 0, 0}},
      {2, C_RED_YELLOW, {230, 570, 230, 570, 0, 0}, {227, 573, 227, 573, 0, 0}},
      {0, C_NON, {230, 570, 230, 570, 0, 0}, {230, 570, 230, 570, 0, 0}},
  };
  for (const Case& c : cases) {
    std::int32_t tp[6];
    std::copy(c.in.begin(), c.in.end(), tp);
    CorrectALSNTimes(c.color, ALSNTimeCorrection(c.carrier), tp);
    EXPECT_TRUE(std::equal(c.out.begin(), c.out.end(), tp)) << c.carrier << " " << int(c.color);
  }
  EXPECT_THROW(ALSNTimeCorrection(3), ERangeError);
}

// Sub-blocks 3 and 7 both carry a code, but only the first becomes a point, so a block adds at
// most one per channel. The raw current 300 at 0.01 gives 3 A, and the corrected green cycle of
// 1612 ms gives КПТ 5.
TEST(ALSNDetector, FirstCodedSubBlockGivesTheBlocksOnePoint) {
  TALSNDetector det;
  TALSNChannel& ch = det.Channel(PK1, 0);
  ch.Koeff = 0.01;
  Block b;
  b.Code(3, PK1, 3, 300, {220, 120, 220, 120, 220, 720});
  b.dsp->TA_ALSN[PK1][3][5] = 30;
  b.Code(7, PK1, 2, 900, {400, 200, 400, 800});
  b.Put(det);
  ASSERT_EQ(ch.ALSNPointsCount(), 1);
  TALSNPoint p;
  ASSERT_TRUE(ch.DecodeCurr(p));
  EXPECT_EQ(p.DSPIndex, 3);
  EXPECT_EQ(p.Color, C_GREEN);
  EXPECT_FLOAT_EQ(p.Current, 3.0f);
  EXPECT_EQ(p.Cycl, 1612);
  EXPECT_EQ(p.KPT, 5);
  EXPECT_NEAR(p.SNR, 20.0, 1e-4);  // 3 A over the sixth amplitude 30 x 0.01
  EXPECT_FALSE(p.OutLimitCurr);
  // Every channel reads the working coil; the other coil's bits are ignored.
  EXPECT_EQ(det.Channel(PK2, 2).ALSNPointsCount(), 1);

  // A block without the working coil's code bit adds nothing.
  b.Clear();
  // The same block is put twice below: with PK1 as the working coil its PK2 code goes unseen, and
  // after the switch to PK2 it adds a point.
  b.Code(4, PK2, 3, 300, {220, 120, 220, 120, 220, 720});
  b.Put(det);
  EXPECT_EQ(ch.ALSNPointsCount(), 1);
  // DecodeCurr speaks of the last block put, not of the last stored point, so it is false although
  // the channel still holds one.
  EXPECT_FALSE(ch.DecodeCurr(p));
  det.WorkChannel = PK2;
  b.Put(det);
  EXPECT_EQ(ch.ALSNPointsCount(), 2);
}

// The noise reference depends on the code: green takes the sixth amplitude, yellow the fourth. A
// yellow 1.4 A over 14 x 0.01 = 0.14 A is ten times the noise, so 20 dB; 36 A over 0.36 A is 40
// dB. Where no ratio can be formed the result is 0 dB rather than an infinite value.
TEST(ALSNDetector, CurrentsReferenceAndLimits) {
  struct Case {
    int code;
    std::int32_t current, noCode, ref4, ref6;
    float expectCurrent, expectSNR;
    bool outCurr;
  };
  const Case cases[] = {
      {3, -50, 0, 0, 10, 0.0f, 0.0f, true},        // negative current counts as 0; 0 dB
      {1, 100, 0, 0, 0, 1.0f, 0.0f, true},         // no reference: 0 dB, below 1.4 A
      {2, 140, 0, 14, 0, 1.4f, 20.0f, false},      // 1.4 A lies on the limit; ten times the noise
      {2, 3600, 0, 36, 0, 36.0f, 40.0f, true},     // above 35 A
      {0, 500, 250, 25, 0, 2.5f, 0.0f, false},     // no colour: the current without code
  };
  for (const Case& c : cases) {
    TALSNDetector det;
    TALSNChannel& ch = det.Channel(PK1, 1);
    ch.Koeff = 0.01;
    Block b;
    b.Code(0, PK1, c.code, c.current, {380, 120, 380, 720}, c.noCode);
    b.dsp->TA_ALSN[PK1][0][3] = c.ref4;
    b.dsp->TA_ALSN[PK1][0][5] = c.ref6;
    b.Put(det);
    TALSNPoint p;
    ASSERT_TRUE(ch.DecodeCurr(p));
    EXPECT_FLOAT_EQ(p.Current, c.expectCurrent) << c.code << " " << c.current;
    EXPECT_FLOAT_EQ(p.SNR, c.expectSNR) << c.code << " " << c.current;
    EXPECT_EQ(p.OutLimitCurr, c.outCurr) << c.code << " " << c.current;
    // The cycle 380 + 120 + 380 + 720 = 1600 ms would give КПТ 5 to a coloured point; without a
    // colour the КПТ stays 0.
    if (c.code == 0) { EXPECT_EQ(p.KPT, 0); }
  }
}

// The limits apply to the corrected interval and are themselves out of bounds. Without rounding,
// 112 becomes 120 and is out while 113 becomes 121 and is in; at the top 171 becomes 179 and 172
// becomes 180. With RoundLimitInt1 the range widens by 5 ms each way: 107 becomes 115 and is out,
// 176 becomes 184 and is in.
TEST(ALSNDetector, FirstIntervalLimitsAndCycleKinds) {
  struct Case {
    bool round;
    std::int32_t int1;
    bool out;
  };
  // 25 Hz green: interval 1 grows by 8 ms in the correction.
  for (const Case& c : {Case{false, 112, true}, Case{false, 113, false}, Case{false, 172, true},
                        Case{false, 171, false}, Case{true, 107, true}, Case{true, 108, false},
                        Case{true, 177, true}, Case{true, 176, false}}) {
    TALSNDetector det;
    TALSNChannel& ch = det.Channel(PK1, 0);
    ch.RoundLimitInt1 = c.round;
    Block b;
    b.Code(0, PK1, 3, 300, {350, c.int1, 220, 120, 220, 570});
    b.Put(det);
    TALSNPoint p;
    ASSERT_TRUE(ch.DecodeCurr(p));
    EXPECT_EQ(p.OutLimitInt1, c.out) << c.round << " " << c.int1;
  }
  // КПТ 5 covers cycles of 1001 to 1730 ms and КПТ 7 those of 1731 to 2199 ms; outside both there
  // is none.
  for (auto [cycle, kpt] : std::initializer_list<std::pair<int, int>>{
           {1000, 0}, {1001, 5}, {1730, 5}, {1731, 7}, {2199, 7}, {2200, 0}}) {
    EXPECT_EQ(KPTOfCycle(cycle), kpt) << cycle;
  }
}

// Times of a damaged block at the ends of their range: the corrected times
// and the cycle are held to the 32-bit range (no wrap), the first interval
// is out of its limits, and the cycle gives no КПТ.
TEST(ALSNDetector, HostileTimesAreHeldToTheirRangeNeverWrapped) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  struct Case {
    std::initializer_list<std::int32_t> tp;
    std::int32_t cycle;
  };
  // The green correction alone would leave the range, with kMax + 8 for an interval or kMin - 8
  // for a pulse, and the sum of six such times would leave it again, so both steps have to
  // saturate.
  for (const Case& c : {Case{{kMax, kMax, kMax, kMax, kMax, kMax}, kMax}, Case{{kMin, kMin, kMin, kMin, kMin, kMin}, kMin}}) {
    TALSNDetector det;
    TALSNChannel& ch = det.Channel(PK1, 0);
    Block b;
    b.Code(0, PK1, 3, 300, c.tp);
    b.Put(det);
    TALSNPoint p;
    ASSERT_TRUE(ch.DecodeCurr(p));
    EXPECT_EQ(p.Cycl, c.cycle);
    EXPECT_TRUE(p.OutLimitInt1);
    EXPECT_EQ(p.KPT, 0);
  }
}

// Puts one green point per block with the given current (A) and cycle.
void PutPoints(TALSNDetector& det, std::initializer_list<std::pair<double, int>> points) {
  // One block serves all the points, so it is cleared before each; otherwise the previous code
  // would remain in it.
  Block b;
  for (auto [amps, cycle] : points) {
    b.Clear();
    // The added 8 makes up for what the green correction takes from the whole cycle at 25 Hz, and
    // cycle % 2 for the halving. For 1600 the times are 800, 120 and 688, together 1608, which
    // come out as 1600. The current is rounded because a product just below a whole number would
    // otherwise lose a count.
    b.Code(0, PK1, 3, static_cast<std::int32_t>(std::lround(amps * 100)),
           {cycle / 2, 120, 0, 0, 0, cycle / 2 - 120 + (cycle % 2) + 8});
    b.Put(det);
  }
}

// The fall is measured from the last steady point to the settled level, 10.0 to 8.4 A, not from
// step to step. It is reported only at the fifth point, when the lower current has lasted, and the
// point handed back is the one before the fall.
TEST(ALSNDetector, CurrentJumpReportsTheFallAndWhereItBegan) {
  TALSNDetector det;
  TALSNChannel& ch = det.Channel(PK1, 0);
  ch.Koeff = 0.01;
  std::vector<bool> jumps;
  TALSNPoint p;
  // Each point's cycle a little longer than the one before: the cycle tells
  // which point the jump reports.
  int cycle = 1600;
  // The cycles run 1602, 1604, 1606 and so on, so the two points of 10 A can be told apart.
  for (double amps : {10.0, 10.0, 8.5, 8.4, 8.4}) {
    PutPoints(det, {{amps, cycle += 2}});
    jumps.push_back(ch.DecodeALSNJump(p));
  }
  EXPECT_EQ(jumps, (std::vector<bool>{false, false, false, false, true}));
  EXPECT_NEAR(ch.LastJumpValue(), -1.6, 1e-5);
  EXPECT_FLOAT_EQ(p.Current, 10.0f);
  // The jump began at the second point.
  ASSERT_NE(ch.Point(0).Cycl, ch.Point(1).Cycl);
  EXPECT_EQ(p.Cycl, ch.Point(1).Cycl);

  // A fall that comes back within the interval is no jump.
  TALSNDetector det2;
  // Here the current drops by 2 A, more than the reported fall above, but is back one point later.
  det2.Channel(PK1, 0).Koeff = 0.01;
  for (double amps : {10.0, 10.0, 8.0, 10.0, 10.0, 10.0}) {
    PutPoints(det2, {{amps, 1600}});
    EXPECT_FALSE(det2.Channel(PK1, 0).DecodeALSNJump(p)) << amps;
  }
}

// A new КПТ is confirmed by its third reading in a row, at index 4 of the first case, while a loss
// of КПТ takes eight readings without one, index 8 of the second. The point handed back is the
// last one with the old КПТ, not the one that confirms the change.
TEST(ALSNDetector, KPTChangeIsConfirmedByLaterReadings) {
  struct Case {
    std::vector<int> cycles;  // 1600 -> КПТ 5, 1860 -> КПТ 7, 900 -> none
    int reportedAt;
    TKPTChange kind;
    int oldKindPoint;
  };
  const std::vector<Case> cases = {
      {{1600, 1600, 1860, 1860, 1860}, 4, kptch57, 1},
      {{1600, 900, 900, 900, 900, 900, 900, 900, 900}, 8, kptch50, 0},
      {{1860, 1600, 1860, 1860, 1860}, -1, kptchNoChange, -1},  // one reading is not a change
      {{900, 900, 1860, 1860, 1860}, 4, kptch07, 1},
  };
  for (const Case& c : cases) {
    TALSNDetector det;
    TALSNChannel& ch = det.Channel(PK1, 0);
    ch.Koeff = 0.01;
    int at = -1;
    int oldPoint = -1;
    TKPTChange kind = kptchNoChange;
    TALSNPoint p;
    for (std::size_t k = 0; k < c.cycles.size(); ++k) {
      // The current tells the point: 3 A + 0.01 A per point.
      PutPoints(det, {{3.0 + 0.01 * static_cast<double>(k), c.cycles[k]}});
      const TKPTChange found = ch.DecodeChangeKPT(p);
      if (found != kptchNoChange) {
        // The change must be reported once; the readings that follow must not report it again.
        EXPECT_EQ(at, -1) << "a second change";
        at = static_cast<int>(k);
        kind = found;
        // Reads the point's number back from its current: 3.01 A is point 1.
        oldPoint = static_cast<int>(std::lround((p.Current - 3.0) * 100));
      }
    }
    EXPECT_EQ(at, c.reportedAt) << c.cycles.size();
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(oldPoint, c.oldKindPoint);
  }
}

// A carrier measurement comes in a block of its own, after the codes it belongs to. It is written
// back into the points stored since the last measurement and is also kept for the points that
// follow.
TEST(ALSNDetector, MeasuredCarrierGoesBackToTheColouredPointsSinceTheLastMeasurement) {
  TALSNDetector det;
  TALSNChannel& ch = det.Channel(PK1, 0);
  Block b;
  b.Code(2, PK1, 3, 300, {350, 120, 220, 120, 220, 570});
  b.Put(det);
  b.Put(det);
  // Without the clearing the measuring block would still carry its code and add a third point, and
  // the index checks below would be off by one.
  b.Clear();
  b.dsp->Inf[10] |= 1u << InfALSNFreqBit(PK1, 0);
  // Carrier measurements come in thousandths of a hertz: 25030 is 25.03 Hz.
  b.dsp->freq_25[PK1][10] = 25030;
  b.dsp->Inf[11] |= 1u << InfALSNFreqBit(PK1, 1);  // another carrier: not this channel's
  b.dsp->freq_50[PK1][11] = 50100;
  b.Put(det);
  EXPECT_FLOAT_EQ(ch.Point(0).Freq, 25.03f);
  EXPECT_FLOAT_EQ(ch.Point(1).Freq, 25.03f);
  EXPECT_FLOAT_EQ(det.Channel(PK1, 1).MeasFrequency, 50.1f);
  b.Clear();
  b.Code(0, PK1, 3, 300, {350, 120, 220, 120, 220, 570});
  b.Put(det);
  EXPECT_FLOAT_EQ(ch.Point(2).Freq, 25.03f);  // the current point takes the last measurement
  EXPECT_THROW(ch.Point(3), ERangeError);
}

TEST(ALSENDetector, NoiseAndLimitsOfTheFirstSlot) {
  struct Case {
    std::int32_t raw;  // current in 0.001 A
    std::int32_t code;
    bool out;
  };
  for (const Case& c : {Case{50, -2, true}, Case{62, -2, true}, Case{63, 0x2A, true}, Case{-400, -2, true},
                        Case{250, 0x2A, false}, Case{3000, 0x2A, false}, Case{3001, 0x2A, true}}) {
    TALSENDetector det;
    TALSENChannel& ch = det.Channel(PK1);
    ch.Koeff = 0.001;
    Block b;
    b.dsp->Inf[5] |= 1u << InfALSENBit(PK1);
    b.dsp->Code_ALS_EN[PK1][5] = 0x2A;
    b.dsp->Crnt_ALS_EN[PK1][5] = c.raw;
    // A strong second code in a later slot. It must not be used, not even when slot 5 turns out to
    // be noise.
    b.dsp->Inf[9] |= 1u << InfALSENBit(PK1);
    b.dsp->Code_ALS_EN[PK1][9] = 0x11;
    b.dsp->Crnt_ALS_EN[PK1][9] = 1000;
    b.Put(det);
    TALSENPoint p;
    ASSERT_TRUE(ch.DecodeCurr(p));
    EXPECT_EQ(ch.ALSENPointsCount(), 1);
    EXPECT_EQ(p.Code, c.code) << c.raw;
    EXPECT_EQ(p.OutLimitCurr, c.out) << c.raw;
    EXPECT_EQ(ALSENCodeHighText(p.Code), c.code == -2 ? "Шум" : "2") << c.raw;
  }
}

TEST(ALSENDetector, AChannelWithoutItsPointsGivesEachBlocksPoint) {
  // The trip loader's channels keep their last point alone: each block's
  // point is the one a channel that keeps them all gives.
  TALSENDetector all, last;
  last.Channel(PK1).KeepPoints = false;
  for (TALSENDetector* d : {&all, &last}) d->Channel(PK1).Koeff = 0.001;
  for (int k = 0; k < 5; ++k) {
    Block b;
    // In the empty block DecodeCurr must be false for both channels, although the one without
    // KeepPoints still holds the point of the block before.
    if (k != 2) {  // a block without a point between
      b.dsp->Inf[3 + k] |= 1u << InfALSENBit(PK1);
      b.dsp->Code_ALS_EN[PK1][3 + k] = 0x20 + k;
      b.dsp->Crnt_ALS_EN[PK1][3 + k] = 500 + 100 * k;
    }
    b.Put(all);
    b.Put(last);
    TALSENPoint a, l;
    ASSERT_EQ(all.Channel(PK1).DecodeCurr(a), k != 2);
    ASSERT_EQ(last.Channel(PK1).DecodeCurr(l), k != 2);
    if (k == 2) continue;
    EXPECT_EQ(l.Code, a.Code);
    EXPECT_EQ(l.Code, 0x20 + k);
    EXPECT_EQ(l.Current, a.Current);
  }
  // Five blocks, one of them empty, leave four points where all are kept and one where only the
  // last is.
  EXPECT_EQ(all.Channel(PK1).ALSENPointsCount(), 4);
  EXPECT_EQ(last.Channel(PK1).ALSENPointsCount(), 1);
}

TEST(ALSENDetector, ANewDetectorResetsTheLineType) {
  TALSENDetector first;
  first.SetTableIndex(TALSENTable::entblAdlerSochi);
  EXPECT_EQ(ALSENDefaultTable(), TALSENTable::entblAdlerSochi);
  // The table choice is shared by all detectors, and constructing one sets it back. A detector
  // made after SetTableIndex therefore undoes the choice for those that already exist.
  TALSENDetector second;
  EXPECT_EQ(first.TableIndex(), TALSENTable::entblMoscowSPB);
}

// ---------------------------------------------------------------------------
// Synthesised run.

TEST(ALSDetectorsOnSynthesisedBlocks, CodesKPTChangeFallAndALSEN) {
  signals::Scenario sc = signals::SteadyRun("analysis", 120);
  // Each entry gives the metre where it ends, the code, the КПТ and the current. The КПТ changes
  // once, at 600 m, and the current falls once, at 1200 m; the rise at 1600 m must not count as a
  // fall.
  sc.ALSN = signals::CodedStretch(-50, {{600, signals::kCodeZ, 7, 3.0},
                                        {1200, signals::kCodeZ, 5, 3.0},
                                        {1600, signals::kCodeZh, 5, 1.2},
                                        {2100, signals::kCodeKZh, 5, 3.0}});
  // The second code is sent at 0.03 A, below the noise limit, so the detector should show noise
  // there instead of 0x65.
  sc.ALSEN.push_back({-50, 1000, 0x2A, 1.0, signals::kALSENCarrierHz});
  sc.ALSEN.push_back({1000, 2100, 0x65, 0.03, signals::kALSENCarrierHz});

  test::Car car(0.0);
  TALSNDetector alsnDet;
  TALSENDetector alsenDet;
  // The detectors take their kilometres from this car, which RunScenario moves before it hands
  // over the frame.
  alsnDet.RailWagon = &car.wagon;
  alsenDet.RailWagon = &car.wagon;
  TALSNChannel& ch = alsnDet.Channel(PK1, 0);
  // The channels use the scenario's own calibration, so the currents come back in the amperes
  // given above.
  ch.Koeff = sc.Calib.KoefALSN[0][0];
  alsenDet.Channel(PK1).Koeff = sc.Calib.KoefALSEN[0];

  struct Found {
    TKPTChange kind;
    float km;
  };
  std::vector<Found> kpt;
  std::vector<float> falls;
  test::RunScenario(sc, car, [&](const t_host2term& frame) {
    alsnDet.PutData(frame.dsp_data.dsp_save, frame.syn_data, frame.geo_data);
    alsenDet.PutData(frame.dsp_data.dsp_save, frame.syn_data, frame.geo_data);
    TALSNPoint p;
    // The distance is stored before DecodeALSNJump runs, since that call may write another point
    // into the same variable.
    if (const TKPTChange k = ch.DecodeChangeKPT(p); k != kptchNoChange) kpt.push_back({k, p.KPIDistance});
    if (ch.DecodeALSNJump(p)) falls.push_back(p.KPIDistance);
  });
  ASSERT_GT(ch.ALSNPointsCount(), 50);
  int colours[4] = {};
  for (std::int32_t i = 0; i < ch.ALSNPointsCount(); ++i) {
    const TALSNPoint& p = ch.Point(static_cast<std::size_t>(i));
    ++colours[p.Color];
    const double m = p.KPIDistance * 1000.0;
    // The 20 m on either side of a change are left out, as a cycle there may contain both codes.
    if (m < 580) {
      EXPECT_EQ(p.Color, C_GREEN) << m;
      EXPECT_EQ(p.KPT, 7) << m;
      EXPECT_NEAR(p.Current, 3.0, 0.02) << m;
      EXPECT_NEAR(p.Freq, 25.0, 0.01) << m;
    } else if (m > 620 && m < 1180) {
      EXPECT_EQ(p.KPT, 5) << m;
    } else if (m > 1220 && m < 1580) {
      EXPECT_EQ(p.Color, C_YELLOW) << m;
      EXPECT_NEAR(p.Current, 1.2, 0.02) << m;
      // 1.2 A lies below the 1.4 A limit.
      EXPECT_TRUE(p.OutLimitCurr) << m;
    } else if (m > 1620 && m < 2080) {
      EXPECT_EQ(p.Color, C_RED_YELLOW) << m;
    }
    if (i > 0) { EXPECT_GE(p.Time, ch.Point(static_cast<std::size_t>(i - 1)).Time); }
  }
  EXPECT_GT(colours[C_GREEN], 0);
  EXPECT_GT(colours[C_YELLOW], 0);
  EXPECT_GT(colours[C_RED_YELLOW], 0);
  // The colour changes at 1200 and 1600 m keep КПТ 5 and so must not be reported as changes.
  ASSERT_EQ(kpt.size(), 1u);
  EXPECT_EQ(kpt[0].kind, kptch75);
  EXPECT_NEAR(kpt[0].km, 0.6, 0.04);
  ASSERT_EQ(falls.size(), 1u);
  EXPECT_NEAR(falls[0], 1.2, 0.04);

  const TALSENChannel& en = alsenDet.Channel(PK1);
  ASSERT_GT(en.ALSENPointsCount(), 100);
  for (std::int32_t i = 0; i < en.ALSENPointsCount(); ++i) {
    const TALSENPoint& p = en.Point(static_cast<std::size_t>(i));
    const double m = p.Distance * 1000.0;
    if (m < 980) {
      EXPECT_EQ(p.Code, 0x2A) << m;
      EXPECT_NEAR(p.Current, 1.0, 0.01) << m;
    } else if (m > 1020) {
      EXPECT_EQ(p.Code, -2) << m;  // 0.03 A: noise
    }
  }
}

}  // namespace
}  // namespace orb::analysis

#include "processing/alsn.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/exception.h"
#include "platform/format.h"

namespace orb {
namespace {

class ALSNTest : public ::testing::Test {
 protected:
  TSetsView sets;
  TModesView modes;
  std::unique_ptr<t_dsp2term_save> dsp = std::make_unique<t_dsp2term_save>();
  std::unique_ptr<TALSNProcessing> alsn;
  char savedSeparator = '.';

  void SetUp() override {
    savedSeparator = UserFormatSettings().DecimalSeparator;
    UserFormatSettings().DecimalSeparator = ',';  // the terminal's screen texts
    sets.TimeCorrectionALSN = false;
    alsn = std::make_unique<TALSNProcessing>(sets, modes);
    alsn->SetClock([] { return 1.0; });
  }
  void TearDown() override { UserFormatSettings().DecimalSeparator = savedSeparator; }

  // A code in sub-sample i of coil c.
  void PutCode(int c, int i, int code, std::int32_t crnt, std::int32_t noCode, std::int32_t t1 = 350) {
    dsp->Inf[i] |= 1u << (c + 1);
    dsp->Code_ALSN[c][i] = code;
    dsp->Crnt_ALSN[c][i] = crnt;
    dsp->Crnt_No_Code[c][i] = noCode;
    dsp->TP_ALSN[c][i][0] = t1;
  }

  TALSN_Code Format3(std::vector<std::int32_t> t, bool seconds = false) {
    TALSNDecodedCode code;
    code.Code = static_cast<std::int32_t>(t.size() == 6 ? 3 : t[0]);
    if (t.size() == 5) t.erase(t.begin());  // {kind, t1..t4}
    for (std::size_t i = 0; i < t.size(); ++i) code.TP[i] = t[i];
    TALSN_Code rec;
    float current = 0;
    if (seconds) {
      alsn->FormatALSNCodeSeconds(code, rec, current);
    } else {
      alsn->FormatALSNCodeMilliseconds(code, rec, current);
    }
    return rec;
  }
};

TEST_F(ALSNTest, ReadsTheLastCodeOfTheWorkCoil) {
  sets.Work_Ch = PK2;
  sets.SelectHz = 50;
  sets.KoefALSN[PK2][1] = 0.002;
  sets.Altitude.Koef[sf50] = 1.5;
  PutCode(PK1, 22, 1, 9999, 9999);           // the other coil: ignored
  PutCode(PK2, 5, 2, 1000, 500);
  PutCode(PK2, 20, 3, 2000, 400, 342);       // the last one wins
  dsp->TA_ALSN[PK2][20][5] = 77;
  ASSERT_TRUE(alsn->ReadALSNCode(*dsp));
  const TALSNDecodedCode& c = alsn->LatestCode();
  EXPECT_EQ(c.Code, 3);
  EXPECT_EQ(c.TP[0], 342);
  EXPECT_EQ(c.TA[5], 77);
  EXPECT_FLOAT_EQ(c.Curr, 6.0f);
  EXPECT_FLOAT_EQ(c.CurrNoCode, 1.2f);

  // No code bit of the work coil: false, the latest code stays.
  auto other = std::make_unique<t_dsp2term_save>();
  other->Inf[3] = 1u << 1;
  other->Code_ALSN[PK1][3] = 1;
  EXPECT_FALSE(alsn->ReadALSNCode(*other));
  EXPECT_EQ(alsn->LatestCode().Code, 3);
}

TEST_F(ALSNTest, BadCarrierOrCoilIsARangeError) {
  sets.SelectHz = 30;
  EXPECT_FALSE(alsn->ReadALSNCode(*dsp));  // no code: nothing to scale
  PutCode(PK1, 0, 3, 100, 100);
  EXPECT_THROW(alsn->ReadALSNCode(*dsp), ERangeError);
  sets.SelectHz = 25;
  sets.Work_Ch = 2;
  EXPECT_THROW(alsn->ReadALSNCode(*dsp), ERangeError);
}

TEST_F(ALSNTest, ReadsTheCarrierFrequencyOfTheWorkCoil) {
  sets.Work_Ch = PK2;
  sets.SelectHz = 75;
  dsp->Inf[2] |= 1u << 20;  // PK2, 75 Hz
  dsp->freq_75[PK2][2] = 75100;
  dsp->Inf[9] |= 1u << 20;
  dsp->freq_75[PK2][9] = 75020;
  dsp->Inf[15] |= 1u << 17;  // PK1's 75 Hz bit
  dsp->freq_75[PK1][15] = 1;
  EXPECT_TRUE(alsn->ReadALSNFrequency(*dsp));
  EXPECT_FLOAT_EQ(alsn->MeasuredFrequency(), 75.02f);
  sets.SelectHz = 30;
  EXPECT_FALSE(alsn->ReadALSNFrequency(*dsp));
  EXPECT_EQ(alsn->MeasuredFrequency(), 0.0f);
}

// A code outside the ALS-EN code table marks its own slot; the slots after
// it are still read.
TEST_F(ALSNTest, EveryALSENSlotIsReadPastAnOutOfTableCode) {
  sets.Work_Ch = PK1;
  // Sub-sample, code and whether the code is an error (300 lies outside the table).
  struct Slot {
    int i, code, error;
  };
  const Slot slots[] = {{3, 0x2A, 0}, {10, 300, 1}, {20, 0x65, 0}};
  for (const Slot& s : slots) {
    dsp->Inf[s.i] |= 1u << 21;
    dsp->Code_ALS_EN[PK1][s.i] = s.code;
    dsp->Crnt_ALS_EN[PK1][s.i] = 3000;  // 1.03 A
  }
  dsp->Crnt_ALS_EN[PK1][20] = 10000;  // 3.43 A: above the 3 A limit
  dsp->Inf[12] |= 1u << 22;           // the other coil
  std::vector<TAls_EN_ParamCode> got;
  ASSERT_TRUE(alsn->ReadALSENCode(*dsp, &got));
  ASSERT_EQ(got.size(), std::size(slots));
  for (std::size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].Code, slots[k].code) << k;
    EXPECT_EQ(got[k].Error, slots[k].error) << k;
  }
  EXPECT_NEAR(got[0].Current, 3000 * 0.000343434, 1e-6);
  EXPECT_FALSE(got[0].ExitForAdmissions);
  EXPECT_TRUE(got[2].ExitForAdmissions);
  EXPECT_EQ(alsn->ALSENCode().Code, 0x65);
}

TEST_F(ALSNTest, OscillogramsCompleteEveryFifthFrame) {
  auto disp = std::make_unique<t_dsp2term_disp>();
  for (int i = 0; i < kOscALSENSamples; ++i) disp->Osc_ALS_EN[PK1][i] = i;
  std::vector<int> full;
  for (int frame = 1; frame <= 15; ++frame) {
    disp->Osc_ALSN[PK1][499] = frame;
    if (alsn->AccumulateALSNOsc(disp.get())) full.push_back(frame);
    alsn->AccumulateALSENOsc(disp.get());
  }
  EXPECT_EQ(full, (std::vector<int>{5, 10, 15}));
  EXPECT_EQ(alsn->ALSNOsc().Samples[2499], 15.0f);
  EXPECT_EQ(alsn->ALSNOsc().Samples[499], 11.0f);
  // ALS-EN off: the first 20 of each group of 60 samples.
  EXPECT_EQ(alsn->ALSENOsc().Samples[20], 60.0f);
  EXPECT_EQ(alsn->ALSENOsc().Samples[499], 1459.0f);
  // A recorded block has no display part.
  EXPECT_FALSE(alsn->AccumulateALSNOsc(nullptr));
  EXPECT_EQ(alsn->ALSNOsc().Counter, 0);
  // A new measurement empties the first three display arrays only.
  for (TSignalArr& a : alsn->OscArrays()) a.assign(3, TAlsnOscPoint{1, 2});
  alsn->ClearALSNOscArrays();
  for (std::size_t i = 0; i < alsn->OscArrays().size(); ++i) EXPECT_EQ(alsn->OscArrays()[i].size(), i < 3 ? 0u : 3u) << i;
}

TEST_F(ALSNTest, CodeCycleGivesTheTransmitter) {
  const std::pair<std::int32_t, const char*> cycles[] = {
      {1000, "Нет"}, {1001, "КПТ 5"}, {1730, "КПТ 5"}, {1731, "КПТ 7"}, {2199, "КПТ 7"}, {2200, "Нет"}};
  for (auto [cycle, label] : cycles) {
    TALSN_Code rec;
    rec.Color = " З";
    rec.Cycl_ = cycle;
    alsn->KPTFromCodeCycle(rec);
    EXPECT_EQ(alsn->KPTLabel(), label) << cycle;
  }
  TALSN_Code white;
  SetALSNCodeColor("БЕЛЫЙ", white);
  EXPECT_EQ(white.Color, "БЕЛ");
  white.Cycl_ = 1600;
  alsn->KPTFromCodeCycle(white);
  EXPECT_EQ(alsn->KPTLabel(), "Нет");

  EXPECT_EQ(Format3({350, 120, 220, 120, 220, 570}).Cycl_, 1600);
  TALSN_Code k7 = Format3({400, 130, 250, 130, 250, 700});
  EXPECT_EQ(k7.Cycl_, 1860);
  EXPECT_EQ(k7.Cycl, " 1860 ");
  alsn->KPTFromCodeCycle(k7);
  EXPECT_EQ(alsn->KPTLabel(), "КПТ 7");
  EXPECT_EQ(KPTNumberFromText("КПТ 7"), 7);
  EXPECT_EQ(KPTNumberFromText("Нет"), 0);
}

TEST_F(ALSNTest, DurationsAreCorrectedByCarrierKeepingTheCycle) {
  sets.TimeCorrectionALSN = true;
  struct Case {
    std::uint8_t hz;
    std::vector<std::int32_t> in;  // З: six values; КЖ/Ж: kind then four
    std::vector<std::string> texts;
    std::int32_t cycle;
  };
  const Case cases[] = {
      {25, {350, 120, 220, 120, 220, 570}, {"  342 ", "  125", "  215 ", "  125 ", "  215 ", "  578 "}, 1600},
      {50, {1, 230, 570, 230, 570}, {"  224 ", "  576 ", "  224 ", "  576 ", "", ""}, 1600},
      {75, {2, 380, 120, 380, 720}, {"  377 ", "  122", "  378 ", "  723 ", "", ""}, 1600},
      {30, {350, 120, 220, 120, 220, 570}, {"  350 ", "  120", "  220 ", "  120 ", "  220 ", "  570 "}, 1600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.hz));
    sets.SelectHz = c.hz;
    const TALSN_Code r = Format3(c.in);
    EXPECT_EQ((std::vector<std::string>{r.Imp1, r.Int1, r.Imp2, r.Int2, r.Imp3, r.Int3}), c.texts);
    EXPECT_EQ(r.Cycl_, c.cycle);
  }
}

TEST_F(ALSNTest, FirstIntervalIsTestedAgainstItsLimits) {
  sets.MinInt1 = 120;
  sets.MaxInt1 = 150;
  struct Case {
    std::int32_t t2;
    bool seconds;
    const char* text;
    bool out;
  };
  const Case cases[] = {
      {151, false, "  151 >150", true}, {150, false, "  150", false}, {119, false, "  119 <120", true},
      {154, true, " 0,15", false},      {156, true, " 0,16 >0,15", true},  {115, true, " 0,12", false},
      {114, true, " 0,11 <0,12", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const TALSN_Code r = Format3({350, c.t2, 220, 120, 220, 570}, c.seconds);
    EXPECT_EQ(r.Int1, c.text);
    EXPECT_EQ(r.ExitForAdmissions, c.out);
  }
  // A half of 10 ms beyond the upper limit is out of limits in seconds.
  const TALSN_Code half = Format3({350, 155, 220, 120, 220, 570}, true);
  EXPECT_TRUE(half.ExitForAdmissions);
  EXPECT_NE(half.Int1.find(">0,15"), std::string::npos);
  // КЖ has no limit test; a non-code is white light with the no-code current.
  EXPECT_FALSE(Format3({1, 230, 10, 230, 570}).ExitForAdmissions);
  TALSNDecodedCode none;
  none.Code = 0;
  none.CurrNoCode = 2.5f;
  TALSN_Code rec;
  float current = 0;
  alsn->FormatALSNCodeSeconds(none, rec, current);
  EXPECT_EQ(rec.Color, "БЕЛ");
  EXPECT_EQ(current, 2.5f);
}

// History scenarios: each push appends a graph point with that КПТ label and
// runs the change detection; the expected reports are (push number, Index).
TEST_F(ALSNTest, KPTChangesAreDetectedOnceWithTheirDelay) {
  struct Case {
    std::int32_t S;
    std::vector<int> kpt;
    std::vector<std::pair<int, int>> reports;
    std::int8_t holdOff;
  };
  const Case cases[] = {
      {0, {7, 7, 5, 5, 5}, {{4, 0}}, 0},
      {2, {7, 7, 7, 5, 5, 5, 5, 5}, {{6, 1}}, 0},
      {3, {7, 7, 7, 7, 7, 7, 7, 5, 5, 5, 5, 5, 5}, {{9, 0}}, 0},
      // Near miss: a single КПТ 5 cycle among КПТ 7 cycles.
      {3, {7, 7, 7, 7, 7, 5, 7, 7, 7, 7}, {}, 0},
      // S = 10: the window is cut to the 13 entries.
      {10, {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 7, 7}, {{15, 0}}, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.S);
    sets.NumExeptCyclKPT = c.S;
    TALSNProcessing p(sets, modes);
    std::vector<std::pair<int, int>> got;
    for (std::size_t n = 0; n < c.kpt.size(); ++n) {
      p.SetKPTLabel(c.kpt[n] == 5 ? "КПТ 5" : "КПТ 7");
      p.AddALSNGraphPoint(0, static_cast<float>(n), 0);
      std::int8_t index = -1;
      if (p.DetectKPTChange(index)) got.emplace_back(static_cast<int>(n + 1), index);
    }
    EXPECT_EQ(got, c.reports);
    EXPECT_EQ(p.KPTHoldOff(), c.holdOff);
  }
}

TEST_F(ALSNTest, KPTHistoryHoldsThePlaceOfEachPoint) {
  sets.NumExeptCyclKPT = 0;
  for (int n = 0; n < 4; ++n) {
    alsn->SetKPTLabel(n < 2 ? "КПТ 7" : "КПТ 5");
    alsn->SetFrameCounter(100 + n);
    alsn->AddALSNGraphPoint(2, 10.0f + n, 110.0f + n);
    std::int8_t index = -1;
    EXPECT_EQ(alsn->DetectKPTChange(index), n == 3);
  }
  const TKPTHistory& h = alsn->KPTHistory();
  EXPECT_EQ(h[0].KPT, 5);
  EXPECT_EQ(h[0].Index, 3);
  EXPECT_EQ(h[0].BlockNum, 103);
  EXPECT_FLOAT_EQ(h[2].Distance, 11.0f);
  EXPECT_EQ(h[2].FileNum, 2);
  EXPECT_EQ(h[2].KPT, 7);

  TNotice got;
  alsn->ShowKPTChangeBalloon([&](const TNotice& n) { got = n; }, 12.3456f);
  EXPECT_EQ(got.Title, "Смена КПТ АЛСН");
  EXPECT_EQ(got.Text, "Произошла смена КПТ-7 на КПТ-5\rОрдината CТ: 12,346 км");
}

TEST_F(ALSNTest, EvaluationOfACode) {
  sets.UnitsOfMeasureTP_ALSN = false;
  alsn->SetMeasurementStart(1.0 - 10.0 / 86400);  // the clock says 10 s later
  alsn->SetFrameCounter(42);
  alsn->MutableALSENCode().Current = 0.7f;
  TALSNDecodedCode& code = alsn->MutableLatestCode();
  code.Code = 3;
  const std::int32_t t[6] = {350, 190, 220, 120, 220, 570};  // first interval above 180
  std::copy(std::begin(t), std::end(t), code.TP);
  code.Curr = 2.0f;
  code.CurrNoCode = 0.3f;

  TALSNEvaluation ev = alsn->EvaluateALSNCode({3, 1.5f, 101.5f}, 1.4f, 25.0f);
  EXPECT_EQ(ev.Rec.Color, " З");
  EXPECT_EQ(ev.Rec.Int1, "  190 >180");
  EXPECT_FLOAT_EQ(ev.Current, 2.0f);
  EXPECT_FALSE(ev.OutOfLimits);
  ASSERT_EQ(alsn->Graph().size(), 1u);
  const TGrafCurrent& p = alsn->Graph()[0];
  EXPECT_NEAR(p.Time, 10.0, 1e-6);
  EXPECT_EQ(p.Samples, -1);  // no position model
  EXPECT_EQ(p.BlockNum, 42);
  EXPECT_EQ(p.FileNum, 3);
  EXPECT_FLOAT_EQ(p.Distance, 1.5f);
  EXPECT_FLOAT_EQ(p.CurrentALSN, 2.0f);
  EXPECT_FLOAT_EQ(p.CurrentALS_EN, 0.7f);
  EXPECT_TRUE(p.ExitForAdmissionsALSN);
  EXPECT_EQ(alsn->KPTLabel(), "КПТ 5");

  // White light: a code current of exactly a third of the lower limit.
  code.Code = 3;
  code.Curr = 0.5f;
  code.CurrNoCode = 0.45f;
  ev = alsn->EvaluateALSNCode({3, 1.6f, 101.6f}, 1.5f, 25.0f);
  EXPECT_EQ(ev.Rec.Color, "БЕЛ");
  EXPECT_FLOAT_EQ(ev.Current, 0.45f);
  EXPECT_TRUE(ev.OutOfLimits);
  EXPECT_EQ(alsn->KPTLabel(), "Нет");
  EXPECT_TRUE(alsn->Graph()[1].ExitForAdmissionsALSN);
}

// A КПТ change along the route, code by code through the frames: found once,
// at the place of the last old cycle; a code current that falls by 1.6 A is
// reported by the fall detector.
TEST_F(ALSNTest, FramesOfAKPTChangeAndACurrentFall) {
  sets.NumExeptCyclKPT = 3;
  sets.ALSNFallIntBD = 2;
  alsn->SetALSNFallParams();
  sets.SelectHz = 25;
  sets.KoefALSN[PK1][0] = 0.001;
  const std::vector<int> kpt7 = {400, 130, 250, 130, 250, 700};
  const std::vector<int> kpt5 = {350, 120, 220, 120, 220, 570};
  std::vector<std::pair<int, int>> changes;
  std::vector<std::pair<int, float>> falls;
  for (int n = 0; n < 16; ++n) {
    auto f = std::make_unique<t_dsp2term_save>();
    f->Inf[24] = 1u << 1;
    f->Code_ALSN[PK1][24] = 3;
    const auto& d = n < 8 ? kpt7 : kpt5;
    for (int j = 0; j < 6; ++j) f->TP_ALSN[PK1][24][j] = d[static_cast<std::size_t>(j)];
    f->Crnt_ALSN[PK1][24] = n < 12 ? 5000 : 3400;  // 5.0 A, then 3.4 A
    f->Crnt_No_Code[PK1][24] = 100;
    ASSERT_TRUE(alsn->ReadALSNCode(*f));
    const TALSNEvaluation ev = alsn->EvaluateALSNCode({0, static_cast<float>(n), 0}, 1.4f, 25.0f);
    if (ev.KPTChange) changes.emplace_back(n, ev.KPTDelay);
    if (ev.Fall) falls.emplace_back(static_cast<int>(ev.FallPoint.Distance), ev.FallValue);
  }
  EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{9, 0}}));
  ASSERT_EQ(falls.size(), 1u);
  EXPECT_EQ(falls[0].first, 11);  // the point before the fall
  EXPECT_NEAR(falls[0].second, -1.6f, 1e-4);
  EXPECT_EQ(alsn->LatestCode().KPT, 5);
}

}  // namespace
}  // namespace orb

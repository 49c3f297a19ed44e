// The ALS tab's evaluation texts: current judging, signal/noise, the ALS-EN
// grid row, headers, the КПТ label.
#include <gtest/gtest.h>

#include "platform/exception.h"
#include "platform/format.h"
#include "terminal/core/code_eval.h"

namespace orb {
namespace {

// Expected texts here use a decimal comma, but the format settings are shared by the whole
// process. The fixture copies them before changing the separator and puts them back in TearDown,
// which runs after a failed assertion too, so later tests see the settings they expect.
class UserComma : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = UserFormatSettings();
    UserFormatSettings().DecimalSeparator = ',';
  }
  void TearDown() override { UserFormatSettings() = saved_; }
  TFormatSettings saved_;
};

using CodeEval = UserComma;

TEST_F(CodeEval, ALSNCurrentAgainstTheTractionLimits) {
  struct Case {
    float I;
    const char* Text;
    const char* Warn;
    bool Out;
  };
  // The limits themselves are allowed: exactly 1.2 and 2.5 give no warning. Outside them the
  // warning names the limit that was crossed.
  for (const Case& c : {Case{2.5f, "2,50", "", false}, Case{1.2f, "1,20", "", false}, Case{2.6f, "2,60", ">2,5", true},
                        Case{1.1f, "1,10", "<1,2", true}}) {
    // The last argument is the converter factor. It has no effect while the raw flag is false, so
    // 2.5 stays "2,50" despite the factor 0.001.
    const TCurrentLabel l = JudgeALSNCurrent(c.I, 1.2f, 2.5f, false, 0.001);
    EXPECT_EQ(l.Text, c.Text) << c.I;
    EXPECT_EQ(l.Warn, c.Warn) << c.I;
    EXPECT_EQ(l.Out, c.Out) << c.I;
    EXPECT_EQ(l.Red, c.Out) << c.I;
  }
  // ALS-EN limits are written with two decimals, ">3,00", unlike the ">2,5" of ALSN.
  EXPECT_EQ(JudgeALSENCurrent(3.5f, 0.25f, 3.0f, false, 1).Warn, ">3,00");
  EXPECT_EQ(JudgeALSENCurrent(0.1f, 0.25f, 3.0f, false, 1).Warn, "<0,25");
  // Raw converter values: current / factor; a zero factor cannot be shown.
  EXPECT_EQ(JudgeALSNCurrent(2.0f, 1.2f, 2.5f, true, 0.5).Text, "4,00");
  EXPECT_EQ(JudgeALSNCurrent(2.0f, 1.2f, 2.5f, true, 0.0).Text, "Ошиб.");
}

TEST_F(CodeEval, SignalToNoise) {
  const std::int32_t amps[6] = {0, 0, 0, 10, 0, 0};
  const std::int32_t noFifth[6] = {0, 0, 0, 10, 0, 0};
  // code 1, I = 2, R = 10, K = 0.01: 20 log10(20) = 26 dB.
  TSNRLabel l = ALSNSignalToNoise(1, amps, 2.0f, 0.01, 20);
  EXPECT_EQ(l.Text, "26");
  EXPECT_FALSE(l.Red);
  EXPECT_FALSE(l.WarnVisible);
  // Code 2 uses the same amplitude as code 1, so the ratio is again 26 dB; only the limit of 30
  // turns it red.
  l = ALSNSignalToNoise(2, amps, 2.0f, 0.01, 30);
  EXPECT_EQ(l.Text, "26");
  EXPECT_TRUE(l.Red);
  EXPECT_TRUE(l.WarnVisible);
  // Code 3 takes the sixth amplitude: zero there → no ratio, no warning.
  for (int code : {3, 0, 5}) {
    l = ALSNSignalToNoise(code, noFifth, 2.0f, 0.01, 20);
    EXPECT_EQ(l.Text, "—") << code;
    EXPECT_FALSE(l.Red) << code;
    EXPECT_FALSE(l.WarnVisible) << code;
  }
  // No current or no calibration never reaches the logarithm.
  l = ALSNSignalToNoise(1, amps, 0.0f, 0.01, 20);
  EXPECT_EQ(l.Text, "—");
  // A zero current shows the warning along with the dash, whereas a missing amplitude or a code
  // without one shows the dash alone.
  EXPECT_TRUE(l.WarnVisible);
  EXPECT_EQ(ALSNSignalToNoise(1, amps, 2.0f, 0.0, 20).Text, "—");
  EXPECT_EQ(SNRWarningText(20), "<20");
}

TEST_F(CodeEval, ALSENGridRow) {
  std::array<std::string, 5> row;
  FillALSENGridRow(0x2A, 1.0f, 0.08f, 0, 0, row);
  EXPECT_EQ(row, (std::array<std::string, 5>{"2", "A", "<", "1", "20"}));
  // Category 6 picks the last of the six speeds, 60; category 0 lists all six, as the next call
  // shows.
  FillALSENGridRow(0x9A, 1.0f, 0.08f, 0, 6, row);
  EXPECT_EQ(row[4], "60");
  FillALSENGridRow(0x9A, 1.0f, 0.08f, 0, 0, row);
  EXPECT_EQ(row[4], "80/80/80/80/80/60");
  FillALSENGridRow(0x65, 1.0f, 0.08f, 1, 3, row);
  EXPECT_EQ(row, (std::array<std::string, 5>{"6", "5", "<", "2", "50"}));
  FillALSENGridRow(-1, 1.0f, 0.08f, 0, 0, row);
  EXPECT_EQ(row, (std::array<std::string, 5>{"Нет", "Нет", "", "", ""}));
  FillALSENGridRow(-2, 1.0f, 0.08f, 0, 0, row);
  EXPECT_EQ(row, (std::array<std::string, 5>{"Шум", "Шум", "", "", ""}));
  // The row is reused between calls, so a negative code with no text of its own must blank all
  // five cells, or the previous "Шум" would remain.
  FillALSENGridRow(-5, 1.0f, 0.08f, 0, 0, row);
  EXPECT_EQ(row, (std::array<std::string, 5>{}));
  // A current below the threshold is noise whatever the code.
  FillALSENGridRow(0x2A, 0.05f, 0.08f, 0, 0, row);
  EXPECT_EQ(row, (std::array<std::string, 5>{"Шум", "Шум", "", "", ""}));
  // No table row: the hex cells are written, then the range error.
  EXPECT_THROW(FillALSENGridRow(0x1F3, 1.0f, 0.08f, 0, 0, row), ERangeError);
  // The cells take only the two low hex digits of 0x1F3, F and 3. They are written before the
  // throw, so whoever catches the error holds a partly updated row.
  EXPECT_EQ(row[0], "F");
  EXPECT_EQ(row[1], "3");
}

TEST_F(CodeEval, ALSENSlotsGoOnPastACodeWithoutRow) {
  TALSENEvalSettings set;
  std::vector<TAls_EN_ParamCode> slots(3);
  slots[0].Code = 0x2A;
  slots[0].Current = 1.0f;
  slots[1].Code = 300;
  slots[1].Current = 1.0f;
  slots[2].Code = 0x65;
  slots[2].Current = 3.5f;
  // Code 300 has no table row. Its error is collected instead of ending the loop, and the third
  // slot still supplies the row and the current, 3.5 against a limit of 3.00.
  const TALSENFrameView v = EvaluateALSENSlots(slots, set);
  EXPECT_TRUE(v.Any);
  ASSERT_EQ(v.Errors.size(), 1u);
  EXPECT_EQ(v.Row[0], "6");
  EXPECT_EQ(v.Row[4], "160/140/140/140/120/90");
  EXPECT_TRUE(v.Current.Out);
  EXPECT_EQ(v.Current.Warn, ">3,00");
  EXPECT_FALSE(EvaluateALSENSlots({}, set).Any);
}

TEST(CodeEvalTexts, Headers) {
  const char* kSpeed[] = {"     К.ск. (все кат.),км/ч", "     К.ск. 0-ой кат.,км/ч", "     К.ск. 1-ой кат.,км/ч",
                          "     К.ск. 2-ой кат.,км/ч",  "     К.ск. 3-ей кат.,км/ч", "     К.ск. 4-ой кат.,км/ч",
                          "     К.ск. 5-ой кат.,км/ч",  "     К.ск. (все кат.),км/ч"};
  // Category c is titled with c - 1, so 1 is the "0-ой" and 6 the "5-ой". Both 0 and 7 stand for
  // all categories.
  for (int c = 0; c <= 7; ++c) EXPECT_EQ(ALSENGridHeaders(0, c)[4], kSpeed[c]) << c;
  // For table type 1 the speed heading does not name the category, even with 3 passed.
  EXPECT_EQ(ALSENGridHeaders(1, 3)[4], "     Контр. скорость, км/ч");
  EXPECT_EQ(ALSENGridHeaders(2, 0)[0], " 1п/к");
  EXPECT_EQ(ALSENHeaderCaption(0), "Параметры сигнала АЛС-ЕН (Москва - СПб)");
  EXPECT_EQ(ALSENHeaderCaption(2), "Параметры сигнала АЛС-ЕН (Адлер - Сочи)");
  EXPECT_EQ(ALSENHeaderCaption(7), "Параметры сигнала АЛС-ЕН (неизвестный тип)");
  EXPECT_EQ(ALSNTimingCaption(true), "Временные параметры кода АЛСН, сек");
  EXPECT_EQ(ALSNTimingCaption(false), "Временные параметры кода АЛСН, мс");
  EXPECT_EQ(ALSNGridHeaders()[2], "       Инт.1");
  EXPECT_EQ(CodeColorBox("КЖ"), TCodeColorBox::YellowRed);
  // One-letter codes carry a leading space, the same form the tab puts in its ALSN row.
  EXPECT_EQ(CodeColorBox(" Ж"), TCodeColorBox::Yellow);
  EXPECT_EQ(CodeColorBox(" З"), TCodeColorBox::Green);
  EXPECT_EQ(CodeColorBox("БЕЛ"), TCodeColorBox::White);
  EXPECT_TRUE(IntervalOutOfLimit(" >0,18 "));
  EXPECT_FALSE(IntervalOutOfLimit(" 0,12 "));
}

TEST(CodeEvalTexts, KPTLabel) {
  TGraphCurrentArray graph(10);
  // Time equals the index and Samples a hundred times it, so a label's fields show directly which
  // point it was made from.
  for (std::size_t i = 0; i < graph.size(); ++i) {
    graph[i].Time = static_cast<double>(i);
    graph[i].Samples = 100 * static_cast<std::int64_t>(i);
  }
  TKPTHistory h{};
  // Each entry holds its own index, so OldKPT names the entry it was read from. Entry 0 is then
  // set to 5 to stand for the new value.
  for (int i = 0; i < kKPTHistorySize; ++i) h[static_cast<std::size_t>(i)].KPT = static_cast<std::uint8_t>(i);
  h[0].KPT = 5;
  std::int32_t count = 0;
  TLabels_KPT l;
  // j = n - D - 1 = 9 - 2 - 1 = 6; old from entry NumExeptCyclKPT + 3 = 6.
  ASSERT_TRUE(MakeKPTLabel(graph, 9, 2, h, 3, count, l));
  EXPECT_EQ(l.Num, 1);
  EXPECT_DOUBLE_EQ(l.Time, 6);
  EXPECT_FLOAT_EQ(l.Samples, 600);
  EXPECT_EQ(l.NewKPT, 5);
  EXPECT_EQ(l.OldKPT, 6);
  // NumExeptCyclKPT 10: entry 12 at most.
  ASSERT_TRUE(MakeKPTLabel(graph, 9, 2, h, 10, count, l));
  // 10 + 3 would be entry 13, so the index is held at 12.
  EXPECT_EQ(l.OldKPT, 12);
  EXPECT_EQ(count, 2);
  // j <= 0 and j beyond the graph: nothing, the counter stays.
  EXPECT_FALSE(MakeKPTLabel(graph, 3, 2, h, 3, count, l));
  EXPECT_FALSE(MakeKPTLabel(graph, 20, 2, h, 3, count, l));
  EXPECT_EQ(count, 2);
}

}  // namespace
}  // namespace orb

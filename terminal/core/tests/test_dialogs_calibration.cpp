// The calibration dialog's corrections.
#include <gtest/gtest.h>

#include <vector>

#include "platform/format.h"
#include "terminal/core/dialog_calibration.h"
#include "testing/scripted_prompts.h"

namespace orb {
namespace {

// Checks how a coefficient is corrected: K times B over A, refused when either is zero or the
// result leaves its limits. The fixture's tests then run the model's ALSN, SAUT and TRC
// corrections, which change the shared settings, for SAUT after a confirmation. Activate comes
// before the corrections, and Cancel takes them back.
TEST(CalibrationMath, CorrectCoeffAndLimits) {
  struct Case {
    double K, A, B;
    bool ok;
    double result;
  };
  // A refused correction leaves K as it was. 1e-8 × 0.99 drops below the lower limit, while 2e-8 ×
  // 1/2 lands on it and passes; 1e20 × 2e9 = 2e29 is too large.
  for (const Case& c : {Case{1, 0, 2, false, 1}, Case{1, 2, 0, false, 1}, Case{1e-8, 1, 0.99, false, 1e-8},
                        Case{2e-8, 2, 1, true, 1e-8}, Case{1e20, 1, 2e9, false, 1e20},
                        Case{0.00129, 2.0, 2.2, true, 0.001419}}) {
    double K = c.K;
    EXPECT_EQ(CorrectCoeff(K, c.A, c.B), c.ok) << c.K << " " << c.A << " " << c.B;
    EXPECT_NEAR(K, c.result, c.result * 1e-9);
  }
  EXPECT_TRUE(Limit_Koef(1e-8));
  EXPECT_FALSE(Limit_Koef(9.9e-9));
  EXPECT_FALSE(Limit_Koef(2e29));
}

class Calibration : public ::testing::Test {
 protected:
  // The format settings outlive the fixture: the expected texts need the comma, and TearDown puts
  // the former settings back for later tests.
  void SetUp() override {
    saved_ = UserFormatSettings();
    UserFormatSettings().DecimalSeparator = ',';
    // Packs channel and frequency index into one number: channel 0 with index 1 is logged as 1.
    model.GetNewCalibrate = [this](int ch, int frq) { written.push_back(ch * 100 + frq); };
    model.Activate();
  }
  void TearDown() override { UserFormatSettings() = saved_; }
  TFormatSettings saved_;
  TSets sets;
  ScriptedPrompts prompts;
  TCalibrationModel model{sets, prompts};
  std::vector<int> written;
};

TEST_F(Calibration, ALSNWithTheAutomaticALSENRule) {
  sets.SelectHz = 50;
  sets.KoefALSN[0][1] = 0.00129;
  sets.AutoCalibr_EN[0] = true;
  model.Activate();
  EXPECT_FALSE(model.ALSENEnabled());
  model.CalibrCurrentALSN = 2.0f;
  // 0.00129 × 2.2 / 2.0 = 0.001419; the automatic rule derives the ALS-EN coefficient from that
  // result.
  ASSERT_TRUE(model.CorrectALSN(2.2));
  EXPECT_NEAR(sets.KoefALSN[0][1], 0.001419, 1e-9);
  EXPECT_NEAR(sets.KoefALS_EN[0], 0.001419 * kAutoALSENFactor, 1e-12);
  EXPECT_EQ(written, (std::vector<int>{1}));  // the ALSN entry only: no ALS-EN file write
  // A nonzero current is given, so the refusal comes from the rule and not from a zero divisor.
  model.CalibrCurrentALS_EN = 1.0f;
  EXPECT_FALSE(model.CorrectALSEN(1.1));  // disabled by the rule
  model.Cancel();
  EXPECT_DOUBLE_EQ(sets.KoefALSN[0][1], 0.00129);
}

TEST_F(Calibration, SAUTManualAndFromALSN) {
  sets.Koef_SAUT[0][0] = 5550;
  prompts.QueueAnswer(TPromptResult::Yes);
  ASSERT_TRUE(model.CorrectSAUT(0, 1.10, 1.00));
  EXPECT_NEAR(sets.Koef_SAUT[0][0], 6105, 1e-6);
  EXPECT_EQ(prompts.Last().text,
            "При корректировке коэффициентов САУТ 13060 Гц значение\r\nкорректировочного коэффициента меняется\r\n"
            "с 5550,00 на 6105,00 \r\n\r\n          Принять новое значение?");
  sets.KoefALSN[0][0] = 0.002525;
  EXPECT_EQ(Format("%.2f", {*SAUTFromALSN(sets, 0, 25)}), "13857,01");
  EXPECT_EQ(Format("%.2f", {*SAUTFromALSN(sets, 4, 25)}), "9468,55");
  EXPECT_FALSE(SAUTFromALSN(sets, 0, 60).has_value());
  prompts.QueueAnswer(TPromptResult::No);
  EXPECT_FALSE(model.SAUTByALSN(4, 25));
  EXPECT_NEAR(sets.Koef_SAUT[0][4], 5763, 1e-6);
  prompts.QueueAnswer(TPromptResult::Yes);
  EXPECT_TRUE(model.SAUTByALSNAll(25));
  EXPECT_NEAR(sets.Koef_SAUT[0][4], 9468.55, 0.01);
}

TEST_F(Calibration, TRCNeedsAMeasuredLink) {
  EXPECT_FALSE(model.CorrectTRC(1, 1.0));  // no capture: nothing measured, nothing changed
  model.LastTRCCurrent = [](int c) -> std::optional<double> {
    if (c == 1) return 0.5;
    return std::nullopt;
  };
  const double old = sets.Koef_TRC[0][1];
  // Circuit 1 measured 0.5 against the given 1.0, so its coefficient doubles; circuit 2 has no
  // measurement and is refused.
  EXPECT_TRUE(model.CorrectTRC(1, 1.0));
  EXPECT_NEAR(sets.Koef_TRC[0][1], old * 2, 1e-12);
  EXPECT_FALSE(model.CorrectTRC(2, 1.0));
}

}  // namespace
}  // namespace orb

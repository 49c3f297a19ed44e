// The frequency and channel dialogs and the wheel-diameter run.
#include <gtest/gtest.h>

#include "platform/format.h"
#include "terminal/core/dialog_frequency.h"
#include "terminal/core/dialog_wheel_run.h"
#include "testing/scripted_prompts.h"

namespace orb {
namespace {

TEST(FrequencyDialog, SetSelectHz) {
  struct Case {
    int from, hz;
    bool changed;
    int after;
  };
  for (const Case& c : {Case{50, 50, false, 50}, Case{50, 75, true, 75}, Case{50, 60, false, 50},
                        Case{75, 25, true, 25}, Case{25, 0, false, 25}}) {
    TSets sets;
    sets.SelectHz = static_cast<std::uint8_t>(c.from);
    TDialogResult r = TDialogResult::Ok;
    EXPECT_EQ(SetSelectHz(sets, c.hz, &r), c.changed) << c.from << "→" << c.hz;
    EXPECT_EQ(r, c.changed ? TDialogResult::Ok : TDialogResult::Cancel);
    EXPECT_EQ(sets.SelectHz, c.after);
  }
}

TEST(ChannelDialog, OnlyAChoiceEndsIt) {
  TChannelDialogModel d;
  d.Show();
  EXPECT_EQ(d.Index(), -1);
  EXPECT_FALSE(d.CanClose());
  EXPECT_EQ(d.Choose(-1), TMeasuringChannel::None);
  EXPECT_EQ(d.Choose(1), TMeasuringChannel::PK2);
  EXPECT_TRUE(d.CanClose());
  d.Show();  // reopened: no item chosen again
  EXPECT_EQ(d.Index(), -1);
  EXPECT_EQ(d.Choose(0), TMeasuringChannel::PK1);
}

class WheelRun : public ::testing::Test {
 protected:
  void SetUp() override {
    modes.TypeWagon = 1;
    sets.DiametrWheel = 0.916f;
    run.RouteOrdinate = [this] { return ordinate; };
    run.RealSampleWay = [this] { return count; };
    run.SamplesToDistance = [](std::int64_t n) { return n * 0.0005; };  // 0.5 m per count
    run.Reset();
  }
  TSets sets;
  TModes modes;
  ScriptedPrompts prompts;
  TWheelRunModel run{sets, modes, prompts};
  double ordinate = 100;
  std::int64_t count = 1000;
};

TEST_F(WheelRun, AHandWorkedRun) {
  EXPECT_TRUE(run.StartEnabled() && run.StopEnabled());
  EXPECT_FALSE(run.CalculateEnabled());
  run.Start();
  EXPECT_FALSE(run.StartEnabled());
  // 2000 counts = 1.000 km measured, with a path jump of +300 counts on the way.
  count = 1500;
  run.PathJump(1500, 1800);
  count = 3300;
  ordinate = 101.02;
  run.Stop();
  EXPECT_EQ(run.Run().CountDiff, 2000);
  EXPECT_FLOAT_EQ(run.Run().MeasuredDistance, 1.0f);
  EXPECT_EQ(run.MeasuredDistanceText, "1,000");
  EXPECT_EQ(run.MeasuredStart, "100,000");
  EXPECT_TRUE(run.CalculateEnabled());
  // True length 1.02 km: the wheel is larger than the settings say.
  run.TrueDistanceText = "1,02";
  prompts.QueueAnswer(TPromptResult::Yes);
  EXPECT_TRUE(run.Calculate(false));
  EXPECT_NEAR(sets.DiametrWheel, 0.916 * 1.02, 1e-6);
  const std::string q = prompts.Last().text;
  EXPECT_EQ(q, "При корректировке значение диаметра колеса\rменяется с 0.9160 на 0.9343м.\r\r\rПринять новое значение?");
  EXPECT_FALSE(run.Run().Started);  // reset after the accepted value
}

// A run started before a capture counts from the capture's first frames: the
// position model begins its path count anew there.
TEST_F(WheelRun, ARunStartedBeforeACaptureCountsFromItsFirstFrames) {
  run.Start();
  run.CaptureBegan(5);
  count = 2005;
  run.Stop();
  EXPECT_EQ(run.Run().CountDiff, 2000);
  // A run not started keeps nothing.
  run.Reset();
  run.CaptureBegan(7);
  EXPECT_EQ(run.Run().StartCount, 0);
}

TEST_F(WheelRun, RefusedRuns) {
  run.Start();
  run.Stop();  // no movement
  EXPECT_FALSE(run.Calculate(false));
  EXPECT_EQ(prompts.Last().text,
            "Начальная и конечная ординаты, измеренные ОРБ-АЛС, совпадают!\r\rКорректировка диаметра колеса невозможна!");
  run.Reset();
  run.Start();
  count += 2000;
  run.Stop();
  run.TrueDistanceText = "0";
  EXPECT_FALSE(run.Calculate(false));
  EXPECT_EQ(prompts.Last().text,
            "Пройденное расстояние, указанное как истинное, равно нулю! \r\rКорректировка диаметра колеса невозможна!");
  run.TrueStartText = "12,5";
  run.TrueStopText = "12,5";
  EXPECT_FALSE(run.Calculate(true));
  EXPECT_EQ(run.FocusField, "edStartCDW_Real");
  run.TrueStopText = "x";
  EXPECT_FALSE(run.Calculate(true));
  EXPECT_EQ(prompts.Last().text, "В поле \"Истинная конечная ордината\"  \rбыло введено некорректное значение!");
  // 0.916 × 1.7 = 1.557 m: out of range, the setting stays.
  run.TrueDistanceText = "1,7";
  EXPECT_FALSE(run.Calculate(false));
  EXPECT_NE(prompts.Last().text.find("диаметр колеса составил 1.557 м."), std::string::npos);
  EXPECT_FLOAT_EQ(sets.DiametrWheel, 0.916f);
  EXPECT_TRUE(run.Run().Stopped);  // the run is kept for another try
}

TEST_F(WheelRun, PathCodeStepOfAKindTwoCar) {
  modes.TypeWagon = 2;
  sets.ResolutionRoadStenvar = 5.0f;
  EXPECT_EQ(run.PageCaption(), "Шаг кодовых посылок пути");
  run.Start();
  count += 2000;
  run.Stop();
  run.TrueDistanceText = "0,9";  // 4.5 mm: the lower limit is accepted
  prompts.QueueAnswer(TPromptResult::Yes);
  EXPECT_TRUE(run.Calculate(false));
  EXPECT_NEAR(sets.ResolutionRoadStenvar, 4.5, 1e-6);
  EXPECT_EQ(prompts.Last().text.rfind("При корректировке значение \rшага кодовых посылок пути\r", 0), 0u);
}

}  // namespace
}  // namespace orb

// The frame loop with frames handed over as the link hands them (no network):
// the first frame of a capture, the recording pause, the control-word echo,
// failures of observers.
#include <gtest/gtest.h>

#include "platform/dispatcher.h"
#include "platform/prompts.h"
#include "processing/rail_wagon.h"
#include "terminal/core/term_engine.h"
#include "terminal/core/tests/engine_fixture.h"
#include "testing/signals/frame_synth.h"
#include "testing/signals/scenario.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

struct EngineFrames : ::testing::Test, test::FedEngine {
  EngineFrames() : FedEngine("orb-frames") {}

  // Stands for 5 s, then runs at 40 km/h.
  void Make(const char* speeds = "speed t=0 v=0\nspeed t=5 v=0\nspeed t=5.5 v=40\nspeed t=60 v=40\n") {
    TEngineConfig c{root / "orbrecorder.ini", root.Path(), (root / "orbrecorder").string(), root.Str()};
    engine = std::make_unique<TTerminalEngine>(c, dispatcher, prompts);
    engine->SelectNoRoute(10.0f);
    synth = std::make_unique<signals::FrameSynthesizer>(
        signals::ParseScenario(std::string("scenario name=t duration=60\ncar kind=wheel\n") + speeds));
  }
  // One frame as the link hands it over; returns the frame's number in the capture.
  void Feed(std::uint32_t reInf = 0, bool useReInf = false) {
    if (!useReInf) return FeedOne();
    FeedOne([&](t_host2term& f) { f.dsp_data.dsp_save.ReInf[0] = reInf; });
  }
};

TEST_F(EngineFrames, FramesOutsideACaptureAreDroppedAndTheFirstOfACaptureIsNotProcessed) {
  Make();
  struct Count : IEngineObserver {
    std::vector<std::int64_t> blocks;
    void OnFrame(const TFrameContext& c) override { blocks.push_back(c.BlockCounter); }
  } obs;
  engine->Subscribe(&obs);
  Feed();
  Feed();
  EXPECT_EQ(engine->BlockCounter(), 0);
  ASSERT_TRUE(engine->StartCapture());
  Feed();
  EXPECT_EQ(engine->BlockCounter(), 1);
  EXPECT_TRUE(obs.blocks.empty());
  Feed();
  Feed();
  EXPECT_EQ(obs.blocks, (std::vector<std::int64_t>{2, 3}));
  engine->StopCapture(kStopOperator);
  // A second capture counts from the start again.
  ASSERT_TRUE(engine->StartCapture());
  Feed();
  EXPECT_EQ(engine->BlockCounter(), 1);
  engine->StopCapture(kStopOperator);
}

TEST_F(EngineFrames, RecordingPausesWhileTheCarStandsUnlessTheOperatorOverrides) {
  Make();
  ASSERT_TRUE(engine->StartCapture());
  for (int i = 0; i < 6; ++i) Feed();  // standing (2.7 s)
  EXPECT_EQ(engine->RecordedBlocks(), 0);
  EXPECT_TRUE(engine->AutoPause());
  // The operator's command while standing: recording runs.
  engine->TogglePause();
  Feed();
  Feed();
  EXPECT_EQ(engine->RecordedBlocks(), 2);
  engine->TogglePause();
  Feed();
  EXPECT_EQ(engine->RecordedBlocks(), 2);
  // The car moves: recording runs and the operator's command changes nothing.
  for (int i = 0; i < 40 && engine->Wagon().CurrentSpeed() == 0; ++i) Feed();
  ASSERT_GT(engine->Wagon().CurrentSpeed(), 0);
  const std::int64_t before = engine->RecordedBlocks();
  Feed();
  Feed();
  EXPECT_FALSE(engine->AutoPause());
  engine->TogglePause();
  Feed();
  EXPECT_EQ(engine->RecordedBlocks(), before + 3);
  EXPECT_GE(JournalCount(" приостановлена."), 1);
  EXPECT_GE(JournalCount(" продолжена."), 1);
  engine->StopCapture(kStopOperator);
}

TEST_F(EngineFrames, AMissingEchoIsJournalledFromTheFifthFrameAfterASend) {
  Make("speed t=0 v=40\nspeed t=60 v=40\n");
  std::vector<std::pair<std::string, bool>> status;
  engine->OnStatus = [&](int p, const std::string& t, bool red) {
    if (p == kPanelData) status.emplace_back(t, red);
  };
  // A link that never connects still builds and keeps the control words.
  engine->ConnectHost("127.0.0.1", 9);
  ASSERT_TRUE(engine->StartCapture());
  ASSERT_EQ(engine->EchoGraceCount(), 4);
  const std::uint32_t wrong = engine->Host()->WordOfManage().Inf_0 + 1;
  for (int i = 0; i < 4; ++i) Feed(wrong, true);
  EXPECT_EQ(JournalCount("чтении ReInf"), 0);
  EXPECT_EQ(status.back(), std::make_pair(std::string("Не подтвержд. получение упр. слова!"), true));
  Feed(wrong, true);
  ASSERT_EQ(JournalCount("чтении ReInf"), 1);
  EXPECT_NE(engine->Journal().Lines().back().Text.find(" Блок данных № 5."), std::string::npos);
  // The right echo: black again, nothing journalled.
  Feed(engine->Host()->WordOfManage().Inf_0, true);
  EXPECT_EQ(status.back(), std::make_pair(std::string("Данные приняты"), false));
  EXPECT_EQ(JournalCount("чтении ReInf"), 1);
  // Silent mode never complains.
  engine->Modes().ShadowMode = true;
  Feed(wrong, true);
  EXPECT_EQ(status.back(), std::make_pair(std::string("Данные приняты"), false));
  engine->StopCapture(kStopOperator);
  engine->DisconnectHost();
}

TEST_F(EngineFrames, AFailingObserverIsJournalledAndTheOthersStillRun) {
  Make("speed t=0 v=40\nspeed t=60 v=40\n");
  struct Throwing : IEngineObserver {
    void OnFrame(const TFrameContext&) override { throw Exception("сбой вида"); }
  } bad;
  struct Count : IEngineObserver {
    int frames = 0;
    void OnFrame(const TFrameContext&) override { ++frames; }
  } good;
  engine->Subscribe(&bad);
  engine->Subscribe(&good);
  ASSERT_TRUE(engine->StartCapture());
  for (int i = 0; i < 4; ++i) Feed();
  EXPECT_EQ(good.frames, 3);
  EXPECT_EQ(JournalCount("сбой вида"), 3);
  EXPECT_EQ(engine->RecordedBlocks(), 3);
  engine->StopCapture(kStopOperator);
}

}  // namespace
}  // namespace orb

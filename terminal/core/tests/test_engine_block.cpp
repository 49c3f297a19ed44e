// The measuring block's initialisation through the engine against the
// simulator's remote control on loopback: the commands run on the block
// controller's worker while the loop goes on, their answers come back
// through the dispatcher in the order of the sequence.
#include <gtest/gtest.h>

#include <algorithm>

#include "terminal/core/tests/engine_fixture.h"

namespace orb {
namespace {

using namespace std::chrono_literals;
using test::DemoScenario;
using EngineBlock = test::EngineFixture;

int CountLines(const std::vector<std::string>& lines, const std::string& text) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), text));
}

TEST_F(EngineBlock, TheBlockIsPingedSetUpAndStartedWithoutHoldingTheLoop) {
  hostsim::HostSimulator sim(hostsim::LoopbackConfig(DemoScenario(), 3));
  sim.Start();
  auto engine = MakeEngine();
  engine->SetBlockCommandsOnWorker(true);
  engine->InitBlock("127.0.0.1", sim.UdpPort(), 4005);
  const TBlockController& block = *engine->BlockController();
  EXPECT_EQ(engine->InfoLines().back(), " Инициализация БИВм...");

  // The ping goes out on the timer; the loop takes other work meanwhile.
  now += kPingIntervalMs;
  engine->Tick(now);
  EXPECT_TRUE(block.Busy());
  bool ran = false;
  dispatcher.Post([&] { ran = true; });
  dispatcher.Pump();
  EXPECT_TRUE(ran);

  ASSERT_TRUE(PumpUntil(*engine, [&] {
    now += 100;
    return block.Initialised() && !block.CountingDown();
  }));
  // Loopback is this computer: the countdown shows its last step only.
  const std::vector<std::string> expected = {
      " Терминал запущен в режиме \"ССПС\".",
      " БИВм успешно инициализирован.",
      " Версии программного обеспечения БИВм:  SIM:1.0.0.1.",
      " Время наработки БИВм: ",
      " Cерийный номер ОРБ: 000042.",
  };
  const auto& lines = engine->InfoLines();
  ASSERT_GE(lines.size(), expected.size() + 1);
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i].substr(0, expected[i].size()), expected[i]);
  EXPECT_EQ(lines.back(), " БИВм стартовал. Выберите режимы измерения.");
  EXPECT_EQ(CountLines(lines, " До старта БИВм осталось  0,0  сек..."), 0);  // replaced by the outcome
  EXPECT_EQ(engine->Sets().ORB_MNum, "000042");
  EXPECT_EQ(engine->Modes().VersionHOST, "SIM:1.0.0.1");
  EXPECT_EQ(block.BlockVersions().value_or(""), "SIM:1.0.0.1");
  // Nothing left pending: no command under way, no countdown.
  EXPECT_FALSE(block.Busy());
  EXPECT_FALSE(block.CountingDown());
  sim.Stop();
}

TEST_F(EngineBlock, ABlockThatDoesNotAnswerIsReportedOnceAndPingedOn) {
  hostsim::HostSimConfig config = hostsim::LoopbackConfig(DemoScenario(), 3);
  config.Fault = hostsim::UdpFault::Mute;
  hostsim::HostSimulator sim(config);
  sim.Start();
  auto engine = MakeEngine();
  engine->SetBlockCommandsOnWorker(true);
  engine->InitBlock("127.0.0.1", sim.UdpPort(), 4005);
  const TBlockController& block = *engine->BlockController();
  const std::string noAnswer = " Нет ответа. БИВм выключен или ещё не загружен...";
  // Three pings, each answered by its time-out.
  for (int ping = 0; ping < 3; ++ping) {
    now += kPingIntervalMs;
    engine->Tick(now);
    ASSERT_TRUE(block.Busy());
    ASSERT_TRUE(PumpUntil(*engine, [&] { return !block.Busy(); }, 20s));
  }
  EXPECT_EQ(CountLines(engine->InfoLines(), noAnswer), 1);
  EXPECT_EQ(engine->InfoLines().back(), noAnswer);
  EXPECT_TRUE(block.Pinging());
  EXPECT_FALSE(block.Initialised());
  EXPECT_FALSE(block.BlockVersions().has_value());
  // Nothing of the set-up was asked.
  EXPECT_TRUE(engine->Sets().ORB_MNum.empty());
  sim.Stop();
}

}  // namespace
}  // namespace orb

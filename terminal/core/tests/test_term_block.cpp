/*
 * Drives the block controller through pinging, setup, countdown and start against a scripted
 * block, with no real network or clock. Time enters only through the argument of Tick, so each
 * test advances it by whole ping or countdown steps. The controller's calls are recorded in order
 * by the fake, and its messages are gathered in memo as the user would see them. Tests set the
 * modes and the script before InitAndPing, then tick and compare calls, messages and the settings
 * that were filled in.
 */
#include <gtest/gtest.h>

#include <deque>

#include "terminal/core/term_block.h"
#include "terminal/core/term_settings.h"

namespace orb {
namespace {

// A block that answers from a script and records the commands it got.
struct FakeBlock : IBlockControl {
  // Answers are taken from the front, one per ping. When the script runs out, pingDefault applies,
  // and its 1 counts as an answering block.
  std::deque<int> pings;
  int pingDefault = 1;
  int startResult = 1;
  std::int32_t state = 1;
  std::vector<std::string> calls;
  int Ping() override {
    calls.push_back("ping");
    if (pings.empty()) return pingDefault;
    int r = pings.front();
    pings.pop_front();
    return r;
  }
  // The comma operator records the call first and returns the last value. The methods below do the
  // same, some also filling their output in between.
  int StartProgram() override { return calls.push_back("start"), startResult; }
  int StopProgram() override { return calls.push_back("stop"), 1; }
  int GetState(std::int32_t& s) override { return calls.push_back("state"), s = state, 1; }
  int Reboot() override { return calls.push_back("reboot"), 1; }
  // The one command here that fails by default, which gives BlockCommandTexts its "no answer"
  // line.
  int Shutdown() override { return calls.push_back("shutdown"), 0; }
  int GetVersions(std::string& t) override { return calls.push_back("versions"), t = "1.2.3.4", 1; }
  int GetRunTime(std::int32_t& m) override { return calls.push_back("runtime"), m = 125, 1; }
  int GetSerialNumber(std::string& t) override { return calls.push_back("serial"), t = "10068", 1; }
  int GetDeviceType(std::int32_t& v) override { return calls.push_back("type"), v = 2, 1; }
  int GetKSKPType(std::int32_t& v) override { return calls.push_back("kskp"), v = 4, 1; }
  int dmpResult = 1;
  int GetDMPType(std::int32_t& v) override { return calls.push_back("dmp"), v = 0, dmpResult; }
  int GetUORMode() override { return calls.push_back("uor"), 3; }
};

struct TermBlock : ::testing::Test {
  FakeBlock block;
  TSets sets;
  TModes modes;
  // Built from references to the three members above, so it has to be declared after them.
  TBlockController c{block, sets, modes};
  std::vector<std::string> memo;
  int controlSends = 0;
  bool local = true;

  TermBlock() {
    c.OnInfo = [this](const std::string& l, bool replace) {
      // A replacing message overwrites the last line, as the countdown does. With an empty memo
      // there is nothing to replace and the line is appended.
      if (replace && !memo.empty()) memo.back() = l;
      else memo.push_back(l);
    };
    c.OnSendControl = [this] { ++controlSends; };
    c.BlockIsLocal = [this] { return local; };
  }
};

TEST_F(TermBlock, FailedPingsShowTheirReasonOnceAndKeepPinging) {
  // The second -101 repeats the reason already shown and adds no line. The last one follows a
  // different reason and is shown again, so eight pings give seven lines after the two opening
  // ones.
  block.pings = {-101, -101, -100, 0, -1, -102, 5, -101};
  c.InitAndPing(0);
  std::int64_t t = 0;
  for (int i = 0; i < 8; ++i) c.Tick(t += kPingIntervalMs);
  EXPECT_EQ(memo, (std::vector<std::string>{
                      " Терминал запущен в режиме \"ССПС\".",
                      " Инициализация БИВм...",
                      " Нет ответа. БИВм выключен или ещё не загружен...",
                      " Нет ответа на команду. Возможно не подключена сеть.",
                      " Невозможно выполнить команду.",
                      " Неверные аргументы.",
                      " БИВм ещё не инициализирован.",
                      " Неизвестная ошибка",
                      " Нет ответа. БИВм выключен или ещё не загружен...",
                  }));
  EXPECT_TRUE(c.Pinging());
  EXPECT_FALSE(c.Initialised());
  // Nothing happens between the ticks.
  c.Tick(t + kPingIntervalMs - 1);
  // One millisecond short of the next interval: the count stays at the eight scripted pings.
  EXPECT_EQ(block.calls.size(), 8u);
}

TEST_F(TermBlock, AnsweredPingSetsTheBlockUpInOrder) {
  modes.TypeWagon = 1;
  c.InitAndPing(0);
  c.Tick(kPingIntervalMs);
  EXPECT_EQ(block.calls, (std::vector<std::string>{"ping", "versions", "runtime", "serial", "type", "kskp", "uor",
                                                   "dmp", "start"}));
  EXPECT_TRUE(c.Initialised());
  EXPECT_FALSE(c.Pinging());
  EXPECT_EQ(sets.ORB_MNum, "10068");
  EXPECT_EQ(sets.TypeKSKP, 4);
  EXPECT_EQ(sets.TypeUOR, 3);
  EXPECT_EQ(modes.VersionHOST, "1.2.3.4");
  EXPECT_EQ(controlSends, 1);
  // The initialisation line is replaced by the success.
  EXPECT_EQ(memo[1], " БИВм успешно инициализирован.");
  EXPECT_EQ(memo[2], " Версии программного обеспечения БИВм:  1.2.3.4.");
  // The 125 reported by the fake is in minutes and is shown as whole hours: 125 / 60 gives 2.
  EXPECT_EQ(memo[3], " Время наработки БИВм: 2 ч.");
  // A block on this computer: the countdown's last step only, then the outcome.
  EXPECT_EQ(memo.back(), " До старта БИВм осталось  0,0  сек...");
  c.Tick(kPingIntervalMs + kCountdownStepMs);
  EXPECT_EQ(memo.back(), " БИВм стартовал. Выберите режимы измерения.");
  EXPECT_FALSE(c.CountingDown());
}

TEST_F(TermBlock, KindTOLMAsksNoKSKPNorUOR) {
  modes.TypeWagon = kKindTOLM;
  c.InitAndPing(0);
  c.Tick(kPingIntervalMs);
  // Neither query may be sent for this kind, and the messages name the device БПЦ instead of БИВм.
  EXPECT_EQ(std::count(block.calls.begin(), block.calls.end(), "kskp"), 0);
  EXPECT_EQ(std::count(block.calls.begin(), block.calls.end(), "uor"), 0);
  EXPECT_EQ(memo[1], " БПЦ успешно инициализирован.");
}

// A sensor type the block does not report is no sensor, not the first type.
TEST_F(TermBlock, AFailedSensorQueryMeansNoSensor) {
  // The fake still writes 0 into the output, but the failed result must win: TypeDMP becomes -1.
  block.dmpResult = 0;
  c.InitAndPing(0);
  c.Tick(kPingIntervalMs);
  EXPECT_EQ(sets.TypeDMP, -1);
  EXPECT_NE(std::find(memo.begin(), memo.end(), " Тип ДМП: -1 (отсутствует)."), memo.end());
}

TEST_F(TermBlock, RemoteBlockCountsDownInTimerSteps) {
  local = false;
  // The start command fails here, yet this is reported only once the countdown has ended.
  block.startResult = 0;
  c.InitAndPing(0);
  c.Tick(kPingIntervalMs);
  EXPECT_TRUE(c.CountingDown());
  EXPECT_EQ(memo.back(), " До старта БИВм осталось  14,0  сек...");
  // Tick takes absolute time, so counting goes on from the moment of the ping.
  std::int64_t t = kPingIntervalMs;
  std::vector<std::string> seen{memo.back()};
  while (c.CountingDown()) {
    c.Tick(t += kCountdownStepMs);
    seen.push_back(memo.back());
  }
  // The counter is in hundredths of a second: 1400 is the 14,0 s shown first, and each step takes
  // off 0,2 s. That makes 71 countdown lines, the last at index 70, plus the outcome.
  EXPECT_EQ(seen.size(), 72u);  // 1400 .. 0 in steps of 20, then the outcome
  EXPECT_EQ(seen[70], " До старта БИВм осталось  0,0  сек...");
  EXPECT_EQ(seen[71], " Нет ответа на команду. Перезапустите программу.");
}

TEST_F(TermBlock, ShadowModeWaitsForTheLeadingTerminal) {
  modes.ShadowMode = true;
  c.InitAndPing(0);
  c.Tick(kPingIntervalMs);
  EXPECT_EQ(memo.back(), " Ожидается старт ведущего Терминала...");
  EXPECT_FALSE(c.Initialised());
  // State is still 1, so a further interval changes nothing. Only state 2 ends the wait.
  c.Tick(2 * kPingIntervalMs);
  EXPECT_FALSE(c.Initialised());
  block.state = 2;
  c.Tick(3 * kPingIntervalMs);
  EXPECT_TRUE(c.Initialised());
  EXPECT_NE(std::find(memo.begin(), memo.end(), " Ведущий Tерминал стартовал."), memo.end());
  // The leading terminal started the program: this one starts nothing.
  EXPECT_EQ(std::count(block.calls.begin(), block.calls.end(), "start"), 0);
  EXPECT_EQ(controlSends, 1);
}

TEST_F(TermBlock, NoNetworkIsReportedWithoutAsking) {
  // With this hook returning false the failure is reported directly, and not even a ping reaches
  // the block.
  c.NetworkPresent = [] { return false; };
  c.InitAndPing(0);
  c.Tick(kPingIntervalMs);
  EXPECT_EQ(memo.back(), " Нет ответа на команду. Возможно не подключена сеть.");
  EXPECT_TRUE(block.calls.empty());
}

TEST_F(TermBlock, BlockCommandTexts) {
  // Commands work without InitAndPing. Each appends its own line, worded by the result: stop and
  // reboot return 1, shutdown returns 0.
  c.StopHOSTProgram();
  c.ShutDownHOST();
  c.ReStartHOST();
  EXPECT_EQ(memo, (std::vector<std::string>{" Программа БИВм перезапущена.", " Нет ответа на команду выключения БИВм.",
                                            " Выполняется команда перезагрузки БИВм."}));
}

}  // namespace
}  // namespace orb

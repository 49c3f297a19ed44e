/*
 * Checks the scenario text format from several sides: what ParseScenario makes of a text, which
 * message a bad text yields, and whether ScenarioText and ParseScenario undo each other. The
 * built-in scenarios, the generated line run and the file loader come last, and that test writes a
 * small file into the current folder and removes it again. Expected SAUT telegrams are built with
 * the encoder functions instead of being spelled out as words. The tests share no state, so their
 * order does not matter.
 */
#include "testing/signals/scenario.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "testing/signals/saut_telegram.h"

namespace orb::signals {
namespace {

TEST(Scenario, TextGivesEveryItem) {
  // The raw string starts with a line break, so the parser must also accept an empty first line.
  const Scenario s = ParseScenario(R"(
# a comment line
scenario name=test duration=12.5
car kind=wheel diameter=0.95 imp=50 channels=2 start_count=5000 offset_kpi=1.5 base=8 coil=2
speed t=10 v=60   # after the comment marker nothing counts
speed t=0 v=0
jump t=3 counts=-70
alsn from=0 to=100 hz=50 code=Ж kpt=7 current=2.5 carrier_current=2.0 noise=0.1 freq=50.2 timing=400/200/400/860
alsn from=100 to=200 code=none
alsen from=0 to=300 code=0x2A current=0.8
tonal from=0 to=100 hz=5000 mod=0 current=0.4 current_end=0.6 freq=5001 back=3 back_current=0.3
noise tonal=0 adc_per_amp=500
saut at=50 loop=19:0:3.0:1.2 loop=23:1:1.0:0.9:23300 telegram=info:0x82A/0xC2A
saut at=80 loop=19:0:0.5:1 telegram=c:42
joint at=40 depth=0.3 side=left
magnet at=20 length=0.4 rail=1 x=100 y=-50 z=25
uois current=2.0 right=2.2 temp=-5 status=0x1FF2
gps lat=50 lon=30 heading=90 alt=10
start date=2024-03-01 time=08:30:00
fault kind=dmp_overflow from=5 to=6
fault kind=dmp_error from=7 to=8
version dsp=0x0203
)");
  EXPECT_EQ(s.Name, "test");
  EXPECT_EQ(s.FrameCount(), 28);  // 12.5 / 0.448 rounded up
  EXPECT_DOUBLE_EQ(s.Car.WheelDiameter, 0.95);
  EXPECT_EQ(s.Car.NumImpDP, 50u);
  EXPECT_TRUE(s.Car.AllChannels);
  // Four counts for each of the 50 given by imp=.
  EXPECT_EQ(s.Car.NumImpSyn(), 200u);
  EXPECT_EQ(s.Car.StartCount, 5000u);
  EXPECT_EQ(s.Car.LeadCoil, PK2);
  EXPECT_DOUBLE_EQ(s.Car.WagonBase, 8.0);
  ASSERT_EQ(s.Speed.size(), 2u);
  // The text gives t=10 before t=0, so the order here can only come from sorting.
  EXPECT_EQ(s.Speed[0].Time, 0.0);  // sorted by time
  EXPECT_EQ(s.Speed[1].SpeedKmh, 60.0);
  ASSERT_EQ(s.Jumps.size(), 1u);
  EXPECT_EQ(s.Jumps[0].Counts, -70);
  ASSERT_EQ(s.ALSN.size(), 2u);
  EXPECT_EQ(s.ALSN[0].CarrierHz, 50);
  EXPECT_EQ(s.ALSN[0].Code, kCodeZh);
  // The four durations of timing= add up: 400 + 200 + 400 + 860 = 1860.
  EXPECT_EQ(s.ALSN[0].CycleMs(), 1860);
  // carrier_current=2.0 takes precedence over current=2.5 for the carrier.
  EXPECT_DOUBLE_EQ(s.ALSN[0].CarrierCurrentA(), 2.0);
  // freq= is the frequency really sent, while CarrierHz above keeps the nominal 50.
  EXPECT_DOUBLE_EQ(s.ALSN[0].MeasuredHz(), 50.2);
  EXPECT_EQ(s.ALSN[1].Code, kCodeNone);
  EXPECT_EQ(s.ALSN[1].CycleMs(), 1600);
  EXPECT_EQ(s.ALSEN[0].Code, 0x2A);
  // The current runs linearly from 0.4 at 0 to 0.6 at 100, so halfway it is 0.4 + 0.2 * 0.5 = 0.5.
  EXPECT_DOUBLE_EQ(s.Tonal[0].CurrentAt(50), 0.5);
  EXPECT_EQ(s.Tonal[0].ModulationHz, 0);
  EXPECT_DOUBLE_EQ(s.TonalNoise, 0.0);
  EXPECT_DOUBLE_EQ(s.ADCPerAmp, 500.0);
  ASSERT_EQ(s.Saut.size(), 2u);
  ASSERT_EQ(s.Saut[0].Loops.size(), 2u);
  // The optional fifth field of a loop is its frequency; the first loop leaves it out.
  EXPECT_DOUBLE_EQ(s.Saut[0].Loops[1].FreqHz, 23300.0);
  // Values after info: are encoded into full words, one for each part between slashes.
  EXPECT_EQ(s.Saut[0].Telegram, (std::vector<std::uint32_t>{SautEncodeWord(0x82A), SautEncodeWord(0xC2A)}));
  EXPECT_EQ(s.Saut[1].Telegram, SautCWords(42));
  EXPECT_FALSE(s.Joints[0].Right);
  EXPECT_TRUE(s.Joints[0].Left);
  EXPECT_FALSE(s.Magnets[0].Rail0);
  EXPECT_TRUE(s.UOIS.Present);
  EXPECT_DOUBLE_EQ(s.UOIS.CurrentRight, 2.2);
  // Only current=2.0 and right=2.2 are given, so the left side falls back to the common current.
  EXPECT_DOUBLE_EQ(s.UOIS.CurrentLeft, 2.0);
  EXPECT_TRUE(s.UOIS.StatusMode);
  EXPECT_EQ(s.UOIS.Status, 0x1FF2u);
  EXPECT_DOUBLE_EQ(s.GPS.Heading, 90.0);
  // date= and time= are separate keys but end up in one date-time value.
  EXPECT_DOUBLE_EQ(s.GPS.Start, EncodeDateTime(2024, 3, 1, 8, 30, 0, 0));
  EXPECT_EQ(s.DMPOverflow.size(), 1u);
  EXPECT_TRUE(s.DMPErrors[0].Contains(7.5));
  EXPECT_EQ(s.DSPVersion, 0x0203u);
}

TEST(Scenario, BadTextNamesTheLine) {
  const struct {
    const char* text;
    const char* part;
  } cases[] = {
      {"speed t=1 v=2\nbogus a=1", "line 2 (bogus): unknown keyword"},
      {"car wheels=3", "unknown key 'wheels'"},
      {"speed t=x v=1", "'t=x' is not a number"},
      {"jump t=1", "'counts' is missing"},
      {"alsn from=10 to=5", "'from' must lie before 'to'"},
      {"alsn from=0 to=5 code=Q", "unknown ALSN code 'Q'"},
      {"alsn from=0 to=5 hz=60", "25, 50 or 75"},
      {"alsn from=0 to=5 code=З timing=1/2/3/4", "6 durations"},
      {"tonal from=0 to=5 hz=421", "unknown carrier 421"},
      {"saut at=1", "at least one loop"},
      {"saut at=1 loop=19:0:0.5", "carrier:offset:length:current"},
      {"saut at=1 loop=19:0:0.5:1 telegram=z:1", "expected c:, info: or words:"},
      {"speed t=1 v", "unexpected 'v'"},
      {"start date=2024-13-01", "is not a date"},
      {"car coil=3", "coil must be 1 or 2"},
  };
  for (const auto& c : cases) {
    try {
      ParseScenario(c.text);
      // Records the failure without leaving the loop, so the remaining cases still run. An
      // exception of another type is not caught here and fails the whole test.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const EScenarioError& e) {
      EXPECT_NE(std::string(e.what()).find(c.part), std::string::npos) << e.what();
    }
  }
}

// A scenario written as text reads back to the same run: every number
// exact, the telegrams word for word, the ALSN carrier the line was given.
TEST(Scenario, TextReadsBackTheSameRun) {
  // Adds a DMP error interval and a status to the demo, so that the round trip covers these too.
  Scenario demo = BuiltinScenario("demo");
  demo.DMPErrors.push_back({30, 31.5});
  demo.UOIS.StatusMode = true;
  demo.UOIS.Status = 0x1FF2;
  for (const Scenario& s : {LineScenario(10, 62.5, 50), demo}) {
    const std::string text = ScenarioText(s);
    const Scenario back = ParseScenario(text);
    // Comparing the texts covers whatever the writer puts out, but a field it left out would be
    // missing from both. The direct comparisons below are there for that.
    EXPECT_EQ(ScenarioText(back), text);
    // The sizes are asserted, not just expected, because the loops below index both lists.
    ASSERT_EQ(back.ALSN.size(), s.ALSN.size());
    ASSERT_EQ(back.Saut.size(), s.Saut.size());
    for (std::size_t i = 0; i < s.ALSN.size(); ++i) {
      EXPECT_EQ(back.ALSN[i].CarrierHz, s.ALSN[i].CarrierHz);
      EXPECT_EQ(back.ALSN[i].Code, s.ALSN[i].Code);
      // Exact equality on purpose: the text must carry enough digits to restore the same double.
      EXPECT_EQ(back.ALSN[i].Current, s.ALSN[i].Current);
    }
    for (std::size_t i = 0; i < s.Saut.size(); ++i) EXPECT_EQ(back.Saut[i].Telegram, s.Saut[i].Telegram);
    EXPECT_EQ(back.Tonal.back().CurrentEnd, s.Tonal.back().CurrentEnd);
    EXPECT_EQ(back.FrameCount(), s.FrameCount());
    EXPECT_EQ(back.GPS.Start, s.GPS.Start);
    EXPECT_EQ(back.UOIS.Status, s.UOIS.Status);
  }
  EXPECT_EQ(LineScenario(1, 60, 50).ALSN.front().CarrierHz, 50);
}

TEST(Scenario, BuiltinsAndFiles) {
  for (const auto& name : BuiltinScenarioNames()) {
    const Scenario s = BuiltinScenario(name);
    EXPECT_EQ(s.Name, name);
    EXPECT_GT(s.FrameCount(), 0);
  }
  EXPECT_THROW(BuiltinScenario("nothing"), EScenarioError);

  const Scenario line = LineScenario(10, 60);
  // 10 km at 60 km/h take 600 s; 600 / 0.448 = 1339.3, rounded up to 1340.
  EXPECT_EQ(line.FrameCount(), 1340);  // 600 s / 0.448 s
  // Positions are in metres, so the last ALSN section must reach the end of the 10 km.
  EXPECT_GE(line.ALSN.back().To, 10000.0);
  EXPECT_FALSE(line.Saut.empty());
  EXPECT_FALSE(line.Joints.empty());

  const std::string path = "scenario_test.txt";
  {
    // The inner block closes the stream, so the text is on disk before it is loaded.
    std::ofstream f(path);
    f << "scenario duration=4.48\nspeed t=0 v=30\n";
  }
  const Scenario s = LoadScenarioFile(path);
  // 4.48 / 0.448 is a whole number of frames, and rounding up must not add an eleventh.
  EXPECT_EQ(s.FrameCount(), 10);
  // The file gives no name=, so its path serves as the name.
  EXPECT_EQ(s.Name, path);
  std::remove(path.c_str());
  EXPECT_THROW(LoadScenarioFile("no/such/scenario.txt"), EScenarioError);
}

}  // namespace
}  // namespace orb::signals

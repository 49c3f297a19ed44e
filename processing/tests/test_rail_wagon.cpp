#include "processing/rail_wagon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace orb {
namespace {

// A straight route: ordinate = StartOrdinate + Direct x distance. Travel
// follows the drawer's own rule: a backward or too long step is replaced by
// the last accepted one.
class FakeDrawer : public IRouteDrawer {
 public:
  double distance = 0;
  double startOrdinate = 100;
  std::int32_t direct = 1;
  double prevTravel = 0, prevDelta = 0;
  int travelCalls = 0, distanceJumps = 0;
  std::int64_t lastSamples = -1, lastBlock = -1;
  std::int32_t lastFile = -1;

  double Distance() const override { return distance; }
  void SetDistance(double v) override { distance = v; }
  double Ordin() const override { return DistanceToOrdin(distance); }
  double DistanceToOrdin(double d) const override { return startOrdinate + direct * d; }
  std::int32_t DirectOfMotion() const override { return direct; }
  void SetTravelDistanceAndSamples(double TravelDist, std::int64_t TravelSmpl, std::int64_t TravelBlck,
                                   std::int32_t TravelFile) override {
    ++travelCalls;
    double delta = TravelDist - prevTravel;
    if (delta < 0 || delta > 0.05) {
      ++distanceJumps;
      delta = prevDelta;
    }
    distance += delta;
    prevTravel = TravelDist;
    prevDelta = delta;
    lastSamples = TravelSmpl;
    lastBlock = TravelBlck;
    lastFile = TravelFile;
  }
  std::string OrdinString(std::uint8_t t) const override { return "ordinate " + std::to_string(t); }
};

// km per count of the default car: a wheel of 0.916 m, 84 counts per turn.
// The diameter is held in single precision, so the factor agrees to about 1e-7.
const double kKs = 3.425831988914584e-5;
const double kKsTolerance = kKs * 1.2e-7;

// Builds blocks of a synthetic run: the path count of every sub-sample.
struct SyntheticBlock {
  std::unique_ptr<t_dsp2term_save> dsp = std::make_unique<t_dsp2term_save>();
  t_syn2host syn{};
  t_geoparams geo{};

  void Set(std::int64_t first, std::int64_t step, std::uint32_t period, bool forward = true) {
    for (int i = 0; i < kSubSamples; ++i) dsp->Imp_DP[i] = static_cast<std::uint32_t>(first + step * i);
    syn.Speed = period;
    syn.State = forward ? 1u : 0u;
  }
};

class RailWagonTest : public ::testing::Test {
 protected:
  FakeDrawer drawer;
  TRailWagon wagon;
  SyntheticBlock run;
  std::vector<std::vector<std::int64_t>> jumps;

  void SetUp() override {
    drawer.distance = 5.0;
    wagon.SetRoute(&drawer);
    wagon.CalculateDistanceKoeff();
    wagon.Reset();
  }
  void Feed() { wagon.PutData(*run.dsp, run.syn, run.geo); }
};

TEST_F(RailWagonTest, SyntheticRunConstantSpeedStopReverseAndJump) {
  wagon.OnJumpWay = [&](std::int64_t a, std::int64_t b, float w) {
    jumps.push_back({a, b, std::llround(w / kKs)});
  };
  ASSERT_NEAR(wagon.Ks(), kKs, kKsTolerance);
  // 20 m/s: the period in 8 us ticks of one wheel turn's worth of pulses.
  const std::uint32_t period = 17986;  // 20 m/s

  // Constant speed: 10 counts per sub-sample, three blocks.
  std::int64_t count = 1000;
  for (int f = 0; f < 3; ++f) {
    run.Set(count, 10, period);
    Feed();
    count += 250;
  }
  // The first block starts counting at its own first sub-sample.
  const std::int64_t way1 = 24 * 10 + 2 * 250;
  EXPECT_NEAR(wagon.CurrentWay(), way1 * kKs, 1e-6);
  EXPECT_NEAR(wagon.CurrentSpeed(), 20, 0.01);  // m/s
  EXPECT_TRUE(wagon.Moving());
  EXPECT_EQ(wagon.MovingDirection(), 1);
  EXPECT_EQ(wagon.RealSampleWay(), 1000 + 2 * 250 + 240);
  EXPECT_NEAR(drawer.distance, 5.0 + way1 * kKs, 1e-6);
  EXPECT_FLOAT_EQ(wagon.FirstRouteDistance(), 5.0f);  // the route distance the run began at
  EXPECT_NEAR(wagon.FrameRouteDistance(), drawer.distance, 1e-6);
  EXPECT_EQ(wagon.DeltaSampleWay(), 250);
  // Sub-sample positions interpolate between the block ends by count.
  for (int i : {0, 12, 24}) {
    EXPECT_NEAR(wagon.SampleRouteDistance(i), 5.0 + (1500 + 10 * i - 1000) * kKs, 2e-6) << i;
    EXPECT_NEAR(wagon.SampleRouteOrdinate(i), 100.0 + wagon.SampleRouteDistance(i), 1e-9) << i;
    EXPECT_NEAR(wagon.ExactWay(i), (500 + 10 * i) * kKs, 1e-6) << i;
  }
  EXPECT_TRUE(jumps.empty());

  // Stop: two blocks without counts.
  count = 1000 + 3 * 250 - 10;  // last count seen
  const float wayAtStop = wagon.CurrentWay();
  for (int f = 0; f < 2; ++f) {
    run.Set(count, 0, 0);
    Feed();
  }
  EXPECT_FALSE(wagon.Moving());
  EXPECT_EQ(wagon.CurrentWay(), wayAtStop);
  EXPECT_EQ(wagon.CurrentSpeed(), 0);
  EXPECT_EQ(wagon.DistancePerSample(wagon.RealSampleWay(), count), 0);
  EXPECT_NEAR(wagon.SampleRouteDistance(7), wagon.PrevRouteDistance(), 1e-9);

  // Reverse: the direction bit is clear and the counts run back.
  run.Set(count - 10, -10, period, false);
  Feed();
  EXPECT_EQ(wagon.MovingDirection(), -1);
  EXPECT_NEAR(wagon.CurrentWay(), wayAtStop - 250 * kKs, 1e-6);
  EXPECT_NEAR(drawer.distance, 5.0 + wagon.CurrentWay(), 1e-6);
  // The newest sub-sample lies at the block's end distance, the others
  // between the previous and the current end.
  EXPECT_NEAR(wagon.SampleWagonRouteDistance(24), wagon.FrameRouteDistance(), 1e-6);
  EXPECT_NEAR(wagon.SampleWagonRouteDistance(0), wagon.PrevRouteDistance() - 10 * kKs, 1e-6);
  count -= 250;

  // Forward again with a path-count jump of 5000 counts at sub-sample 10.
  run.Set(count + 10, 10, period);
  for (int i = 10; i < kSubSamples; ++i) run.dsp->Imp_DP[i] += 5000;
  const float wayBefore = wagon.CurrentWay();
  Feed();
  ASSERT_EQ(jumps.size(), 1u);
  EXPECT_EQ(jumps[0][0], count + 100);
  EXPECT_EQ(jumps[0][1], count + 110 + 5000);
  EXPECT_EQ(jumps[0][2], 5010);
  EXPECT_TRUE(wagon.Error().Contains(rweWayError));
  // The jump counts as the last accepted step: 25 steps of 10 counts.
  EXPECT_NEAR(wagon.CurrentWay() - wayBefore, 25 * 10 * kKs, 1e-6);
  EXPECT_EQ(wagon.ExCorrSmpl(10), count + 100 + 10);
  // The block's advance without the jump step.
  EXPECT_EQ(wagon.DeltaSampleWay(), 24 * 10);
  EXPECT_EQ(wagon.CorrectSampleWay(), run.dsp->Imp_DP[23] + 10);

  // The next block counts on from the new value, without a jump.
  run.Set(run.dsp->Imp_DP[24] + 10, 10, period);
  Feed();
  EXPECT_EQ(jumps.size(), 1u);
  EXPECT_TRUE(wagon.Error().Empty());
  EXPECT_EQ(wagon.BlockCount(), 8);
  EXPECT_EQ(wagon.ProcessedBlockNumber(), 8);
}

TEST_F(RailWagonTest, JumpWithoutEventIsCorrectedSilently) {
  run.Set(1000, 10, 0);
  Feed();
  run.Set(1250, 10, 0);
  run.dsp->Imp_DP[5] += 100;  // a single spike: two jumps (up and back)
  Feed();
  EXPECT_TRUE(wagon.Error().Empty());
  EXPECT_NEAR(wagon.CurrentWay(), (240 + 250) * kKs, 1e-6);
}

// Frames lost to a link break in the middle of a frame: the counter ran on
// meanwhile, and the first block after the break brings their travel as its
// own first step (no jump), however many frames were lost. A step at a
// block's start that goes against the counts, or further than any car goes
// in the time between the blocks' GPS times, stays a jump.
TEST_F(RailWagonTest, ABlockAfterLostFramesBringsTheirTravel) {
  struct Case {
    const char* what;
    std::int64_t next;  // first count of the block after 1000 .. 1240
    double seconds;     // between the blocks' GPS times (0: none)
    bool jump;
  };
  const Case cases[] = {
      {"one frame lost", 1500, 0, false},
      {"three frames lost", 2000, 0, false},
      {"two hundred frames lost", 1250 + 200 * 250, 0, false},
      {"two hundred frames lost by the GPS time", 1250 + 200 * 250, 201 * 0.448, false},
      {"a jump far beyond what a car goes in a frame's time", 1250 + 50000, 0.448, true},
      {"a jump back", 1240 - 600, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TRailWagon w;
    FakeDrawer d;
    w.SetRoute(&d);
    w.CalculateDistanceKoeff();
    w.Reset();
    int jumpsSeen = 0;
    w.OnJumpWay = [&](std::int64_t, std::int64_t, float) { ++jumpsSeen; };
    run.Set(1000, 10, 17986);
    run.geo.DateTime = c.seconds > 0 ? 45000.5 : 0;
    w.PutData(*run.dsp, run.syn, run.geo);
    run.Set(c.next, 10, 17986);
    if (c.seconds > 0) run.geo.DateTime += c.seconds / 86400;
    w.PutData(*run.dsp, run.syn, run.geo);
    EXPECT_EQ(jumpsSeen, c.jump ? 1 : 0);
    const std::int64_t travel = c.jump ? 240 + 10 + 240 : c.next + 240 - 1000;
    EXPECT_NEAR(w.CurrentWay(), travel * kKs, 1e-6);
  }
}

// Breaks that lose 0 to 30 frames of a car at 80 km/h: the way and the
// route position after each come from the counters, live (the route drawer
// led along the travel) and from recorded blocks, with and without GPS
// times in the blocks.
TEST_F(RailWagonTest, TheWayAfterABreakComesFromTheCountersWhateverTheFramesLost) {
  constexpr std::int64_t kStep = 12;  // counts per sub-sample at about 80 km/h
  for (bool live : {true, false}) {
    for (bool gps : {true, false}) {
      for (int lost = 0; lost <= 30; ++lost) {
        SCOPED_TRACE(std::string(live ? "live" : "recorded") + (gps ? ", GPS" : ", no GPS") + ", frames lost: " +
                     std::to_string(lost));
        TRailWagon w;
        FakeDrawer d;
        d.distance = 5.0;
        w.SetRoute(&d);
        w.CalculateDistanceKoeff();
        w.Reset();
        int jumpsSeen = 0;
        w.OnJumpWay = [&](std::int64_t, std::int64_t, float) { ++jumpsSeen; };
        std::int64_t frame = 0;
        auto feed = [&] {
          SyntheticBlock b;
          b.Set(1000 + frame * 25 * kStep, kStep, 17986);
          b.geo.DateTime = gps ? 45000.5 + frame * 0.448 / 86400 : 0;
          if (live) {
            auto f = std::make_unique<t_host2term>();
            f->dsp_data.dsp_save = *b.dsp;
            f->syn_data = b.syn;
            f->geo_data = b.geo;
            w.PutData(*f);
          } else {
            w.PutData(*b.dsp, b.syn, b.geo);
          }
          ++frame;
        };
        for (int k = 0; k < 4; ++k) feed();
        frame += lost;
        for (int k = 0; k < 4; ++k) feed();
        const double travel = static_cast<double>((frame - 1) * 25 * kStep + 24 * kStep) * kKs;
        EXPECT_EQ(jumpsSeen, 0);
        EXPECT_NEAR(w.CurrentWay(), travel, 1e-5);
        EXPECT_NEAR(d.distance, 5.0 + travel, 1e-5);
        EXPECT_EQ(d.distanceJumps, 0);
      }
    }
  }
}

TEST_F(RailWagonTest, LiveBlocksDriveTheRouteTravel) {
  wagon.SetIndexes(3, 41);
  const std::uint32_t period = 20000;
  std::int64_t count = 7;
  for (int f = 0; f < 3; ++f) {
    run.Set(count, 10, period);
    auto frame = std::make_unique<t_host2term>();
    frame->dsp_data.dsp_save = *run.dsp;
    frame->syn_data = run.syn;
    wagon.PutData(*frame);
    count += 250;
  }
  EXPECT_EQ(drawer.travelCalls, 3);
  EXPECT_EQ(drawer.lastSamples, wagon.RealSampleWay());
  EXPECT_EQ(drawer.lastBlock, 41);
  EXPECT_EQ(drawer.lastFile, 3);
  EXPECT_NEAR(drawer.prevTravel, wagon.CurrentWay(), 1e-9);
  EXPECT_NEAR(drawer.distance, 5.0 + wagon.CurrentWay(), 1e-6);
  EXPECT_NEAR(wagon.Time(), 3 * 0.448 / 86400, 1e-15);
  EXPECT_NEAR(wagon.SampleTime(0), (3 * 0.448 - 24 * 0.01792) / 86400, 1e-15);
}

TEST_F(RailWagonTest, SpeedJumpsAndKindsOfCar) {
  std::vector<float> speedJumps;
  wagon.OnJumpSpeed = [&](std::int64_t, std::int64_t, float j) { speedJumps.push_back(j); };
  run.Set(0, 0, 20000);
  Feed();
  run.Set(0, 0, 19000);  // a small change
  Feed();
  run.Set(0, 0, 10000);  // doubling the speed
  Feed();
  ASSERT_EQ(speedJumps.size(), 1u);
  EXPECT_NEAR(speedJumps[0], 35.971 - 18.932, 2e-3);  // m/s at periods 10 000 and 19 000
  EXPECT_TRUE(wagon.Error().Contains(rweSpeedError));
}

TEST(RailWagon, DistanceAndSpeedFactors) {
  TRailWagon w;
  // Before the factor is computed every way is 0 counts and 0 km.
  EXPECT_EQ(w.Ks(), 0);
  EXPECT_EQ(w.DistanceToSamples(0.002f, 0), 0);
  EXPECT_EQ(w.NumImpSyn(), 84u);
  w.CalculateDistanceKoeff();
  EXPECT_NEAR(w.Ks(), kKs, kKsTolerance);
  EXPECT_EQ(w.DistanceToSamples(0.002f, 0), 58);  // the 2 m jump limit
  EXPECT_EQ(w.DistanceToSamples(1.0f, 0.25), 4);
  EXPECT_NEAR(w.SamplesToSpeed(21583), 16.6665, 1e-4);  // m/s
  EXPECT_EQ(w.SamplesToSpeed(0), 0);

  w.SetSelectChannelsDPS(scAll);
  EXPECT_EQ(w.NumImpSyn(), 168u);
  w.CalculateDistanceKoeff();
  EXPECT_NEAR(w.Ks(), kKs / 2, kKsTolerance / 2);
  EXPECT_EQ(w.DistanceToSamples(0.002f, 0), 117);  // both channels: twice the counts for 2 m
  w.SetNumImpDP(84);
  EXPECT_EQ(w.NumImpSyn(), 336u);
  // The wheel speed scales with 42 / NumImpDP.
  EXPECT_NEAR(w.SamplesToSpeed(21583), 16.6665 / 2, 1e-4);

  // No pulses per turn: no factor and no speed, never infinite.
  w.SetNumImpDP(0);
  w.CalculateDistanceKoeff();
  EXPECT_EQ(w.Ks(), 0);
  EXPECT_EQ(w.SamplesToSpeed(10000), 0);

  // Road-sensor kinds.
  for (std::uint8_t kind : {2, 100}) {
    TRailWagon r;
    r.SetTypeWagon(kind);
    EXPECT_EQ(r.MinCountForExactDMP(), 150);
    r.CalculateDistanceKoeff();
    EXPECT_NEAR(r.Ks(), 1e-6, 1e-18);  // 5 µm per count / 5
    EXPECT_NEAR(r.SamplesToSpeed(1000000), 100.48, 1e-3);
    r.SetResolutionRoad(0);
    r.CalculateDistanceKoeff();
    EXPECT_EQ(r.Ks(), 0);
  }
  TRailWagon d;
  d.SetDiametrWheel(0);
  d.CalculateDistanceKoeff();
  EXPECT_EQ(d.Ks(), 0);

  EXPECT_EQ(SelectChannelsFromNumChannelsSyn(1), scFirst);
  EXPECT_EQ(SelectChannelsFromNumChannelsSyn(2), scSecond);
  EXPECT_EQ(SelectChannelsFromNumChannelsSyn(3), scAll);
  EXPECT_EQ(SelectChannelsFromNumChannelsSyn(0), scAll);
}

TEST(RailWagon, SettingsApplied) {
  TSetsView sets;
  TModesView modes;
  sets.Offset_KPI = 0.003f;
  sets.VagonBase = 0.01f;
  sets.TypeLocomotive = "ВЛ80С-1234567890123456789012345678901";
  sets.NumTrain = 2001;
  sets.NumChannelsSyn = 3;
  TRailWagon w;
  ApplySettingsToWagon(w, sets, modes);
  EXPECT_EQ(w.OffsetKPI(), 0.003f);
  EXPECT_EQ(w.WagonBase(), 0.01f);
  EXPECT_EQ(w.TypeTrain(), "ВЛ80С-12345678901234567890123456");  // 32 characters
  EXPECT_EQ(w.NumTrain(), 2001u);
  EXPECT_EQ(w.SelectChannelsDPS(), scAll);
  EXPECT_NEAR(w.Ks(), kKs / 2, kKsTolerance / 2);
  EXPECT_EQ(w.OffsetKPIInSamples(), 175);  // 3 m at 1.713 cm per count
  // The default of two synchroniser channels counts the second channel only;
  // a road-sensor kind uses its resolution.
  sets.NumChannelsSyn = 2;
  modes.TypeWagon = 2;
  ApplySettingsToWagon(w, sets, modes);
  EXPECT_EQ(w.SelectChannelsDPS(), scSecond);
  EXPECT_EQ(w.NumImpSyn(), 84u);
  EXPECT_NEAR(w.Ks(), 1e-6, 1e-18);
}

TEST_F(RailWagonTest, DMPFifoResolutionAndUntrustedCount) {
  std::vector<bool> fifo;
  std::vector<TResolutionDMP> res;
  wagon.OnStateFIFO_DMP = [&](bool s, float) { fifo.push_back(s); };
  wagon.OnChangeResolutionDMP = [&](TResolutionDMP r, float) { res.push_back(r); };
  auto feedDMP = [&](std::int32_t n) {
    run.Set(1000, 0, 0);
    run.syn.DMPCount = n;
    for (int i = 0; i < kDMPMaxPoints; ++i) run.syn.DMPDistance[i] = 2000 + i;
    Feed();
  };
  feedDMP(600);
  EXPECT_EQ(wagon.DMPCount(), 560);  // the frame holds no more
  EXPECT_TRUE(wagon.OverFIFO_DMP());
  feedDMP(600);
  feedDMP(300);
  EXPECT_EQ(fifo, (std::vector<bool>{false, true}));  // edges only
  EXPECT_EQ(res, (std::vector<TResolutionDMP>{rdmpLow}));
  feedDMP(371);
  feedDMP(200);
  EXPECT_EQ(wagon.ResolutionDMP(), rdmpLow);
  feedDMP(100);
  EXPECT_EQ(wagon.ResolutionDMP(), rdmpHigh);
  EXPECT_EQ(res, (std::vector<TResolutionDMP>{rdmpLow, rdmpHigh}));

  // A huge or negative count is limited to what the frame holds.
  feedDMP(1 << 30);
  EXPECT_EQ(wagon.DMPCount(), 560);
  EXPECT_EQ(wagon.RawDMPCount(), 1 << 30);
  EXPECT_NEAR(wagon.DMPPointRouteDistance(559), wagon.PrevRouteDistance(), 1e-6);
  feedDMP(-5);
  EXPECT_EQ(wagon.DMPCount(), 0);
  EXPECT_THROW(wagon.DMPPointRouteDistance(0), ERangeError);
}

TEST_F(RailWagonTest, DMPWayAndResolution) {
  std::vector<std::int64_t> dmpJumps;
  wagon.OnJumpWayDMP = [&](std::int64_t a, std::int64_t b, float) { dmpJumps.push_back(b - a); };
  // 100 points per block, 4 counts apart.
  std::int64_t c = 5000;
  for (int f = 0; f < 2; ++f) {
    run.Set(1000 + 250 * f, 10, 0);
    run.syn.DMPCount = 100;
    for (int i = 0; i < 100; ++i) run.syn.DMPDistance[i] = static_cast<std::uint32_t>(c + 4 * i);
    Feed();
    c += 400;
  }
  EXPECT_NEAR(wagon.DMPWay(), (99 + 100) * 4 * kKs, 1e-7);
  // The way after each point of the last block, each point at its time in
  // the block.
  EXPECT_FLOAT_EQ(wagon.DMPWayAt(99), wagon.DMPWay());
  EXPECT_NEAR(wagon.DMPWayAt(0), wagon.DMPWay() - 99 * 4 * kKs, 1e-7);
  EXPECT_THROW(wagon.DMPWayAt(560), ERangeError);
  EXPECT_DOUBLE_EQ(wagon.GetDMPTime(99, 100), wagon.Time());
  EXPECT_NEAR(wagon.GetDMPTime(49, 100) * 86400, 2 * 0.448 - 50 * 0.448 / 100, 1e-9);
  EXPECT_NEAR(wagon.RealResolutionDMP(), 4 * kKs, 1e-9);
  EXPECT_EQ(wagon.GetDMPSample(99), c - 4);
  // ДМП points lie between the previous block end and this one.
  EXPECT_NEAR(wagon.DMPPointRouteDistance(99), wagon.FrameRouteDistance(), 1e-6);
  EXPECT_GT(wagon.DMPPointRouteDistance(0), wagon.PrevRouteDistance());
  EXPECT_TRUE(dmpJumps.empty());
  // Limit 0.05 km / 100 points = 15 counts: a step of 40 is a jump.
  run.Set(1500, 10, 0);
  run.syn.DMPCount = 100;
  for (int i = 0; i < 100; ++i) run.syn.DMPDistance[i] = static_cast<std::uint32_t>(c + 4 * i + (i >= 50 ? 40 : 0));
  Feed();
  EXPECT_EQ(dmpJumps, (std::vector<std::int64_t>{44}));
  EXPECT_TRUE(wagon.Error().Contains(rweWayDMPError));
  EXPECT_EQ(wagon.DMPCorrSmpl(50), c + 4 * 49 + 4);
}

TEST(RailWagon, WithoutRouteTheCountersStillStart) {
  TRailWagon w;
  w.CalculateDistanceKoeff();
  std::vector<int> jumps;
  w.OnJumpWay = [&](std::int64_t, std::int64_t, float) { jumps.push_back(1); };
  SyntheticBlock run;
  run.Set(100000, 10, 0);
  try {
    w.PutData(*run.dsp, run.syn, run.geo);
    FAIL() << "a block without a route must fail";
  } catch (const EInvalideRoute& e) {
    EXPECT_STREQ(e.what(), "Отсутствует ссылка на класс маршрута");
  }
  EXPECT_NEAR(w.CurrentWay(), 240 * kKs, 1e-7);
  EXPECT_THROW(w.RouteDistance(), EInvalideRoute);
  EXPECT_THROW(w.SampleRouteOrdinate(0), EInvalideRoute);
  try {
    w.SampleRouteOrdinate(0);
  } catch (const EInvalideRoute& e) {
    EXPECT_STREQ(e.what(), "не указан маршрут");
  }
  // The first block initialised the counts: a route set now continues
  // without a false jump.
  FakeDrawer drawer;
  w.SetRoute(&drawer);
  run.Set(100250, 10, 0);
  w.PutData(*run.dsp, run.syn, run.geo);
  EXPECT_TRUE(jumps.empty());
  EXPECT_EQ(w.RouteOrdinateStr(1), "ordinate 1");
}

TEST(RailWagon, SamplesBeforeTheFirstBlock) {
  TRailWagon w;
  try {
    w.GetDSPSample(0);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "нет данных для получения импульсов пути");
  }
  try {
    w.DMPCount();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "нет данных для получения импульсов пути ДМП");
  }
  EXPECT_FALSE(w.Moving());
  EXPECT_THROW(w.ExactWay(25), ERangeError);
}

TEST(OrdinateAxis, KilometreAndPicketMarks) {
  struct Case {
    double from, to;
    int dir;
    bool km;  // a kilometre mark (else a picket mark)
    const char* text;
    double back;
  };
  const std::vector<Case> cases = {
      {12.34, 12.41, 1, false, "4", 0.01},
      {12.95, 13.02, 1, true, "13", 0.02},
      {13.02, 12.95, -1, true, "13", 0.05},
      {-0.29, -0.34, -1, false, "7", 0.04},
      {12.41, 12.34, -1, false, "4", 0.06},  // backwards: the boundary 12.4 lies 0.06 back
      {0.05, -0.05, -1, true, "0", 0.05},    // the sign changes
  };
  TRailWagon wagon;
  wagon.CalculateDistanceKoeff();
  for (const auto& c : cases) {
    TOrdinateAxis axis(&wagon);
    axis.SetPrevOrdinate(c.from);
    axis.PutOrdinate(100000, 50.0, c.to, c.dir);
    EXPECT_EQ(axis.KMsCount(), c.km ? 1 : 0) << c.from << "->" << c.to;
    EXPECT_EQ(axis.PicketsCount(), c.km ? 0 : 1) << c.from << "->" << c.to;
    const TOrdAxisValue v = c.km ? axis.FetchKM() : axis.FetchPicket();
    EXPECT_EQ(v.GetValue(), c.text) << c.from << "->" << c.to;
    EXPECT_NEAR(v.Distance, 50.0 - c.back, 1e-9) << c.from << "->" << c.to;
    EXPECT_EQ(v.Samples, 100000 - wagon.DistanceToSamples(static_cast<float>(c.back), 0)) << c.from;
    EXPECT_EQ(axis.PrevOrdinate(), c.to);
  }
  // Within one picket nothing is marked; an empty axis fetches Samples -1.
  TOrdinateAxis axis;
  axis.SetPrevOrdinate(12.31);
  axis.PutOrdinate(5, 1, 12.39, 1);
  EXPECT_EQ(axis.KMsCount() + axis.PicketsCount(), 0);
  EXPECT_EQ(axis.FetchKM().Samples, -1);
  EXPECT_TRUE(axis.FetchPicket().GetValue().empty());
  // Without a car the mark keeps the given count.
  axis.PutOrdinate(5, 1, 12.41, 1);
  EXPECT_EQ(axis.FetchPicket().Samples, 5);

  TOrdAxisValue v;
  v.SetValue("1234567");
  EXPECT_EQ(v.GetValue(), "123456");
  v.SetValue("ПК1234567");
  EXPECT_EQ(v.GetValue(), "ПК1234");
}

TEST_F(RailWagonTest, AxesFollowTheRoute) {
  // Start 40 m before kilometre 101 (ordinates grow with the distance) and
  // run about 200 m.
  drawer.distance = 0.96;
  drawer.startOrdinate = 100;
  wagon.Reset();
  wagon.RefreshAxisOrdins();
  EXPECT_NEAR(wagon.OrdinAxisALS().PrevOrdinate(), 100.96, 1e-12);
  std::int64_t count = 0;
  for (int f = 0; f < 24; ++f) {
    run.Set(count, 10, 20000);
    Feed();
    count += 250;
  }
  ASSERT_GT(wagon.CurrentWay(), 0.2);
  ASSERT_LT(wagon.CurrentWay(), 0.3);
  for (TOrdinateAxis* axis : {&wagon.OrdinAxisALS(), &wagon.OrdinAxisTRC(), &wagon.OrdinAxisSOIS()}) {
    ASSERT_EQ(axis->KMsCount(), 1);
    const TOrdAxisValue km = axis->FetchKM();
    EXPECT_EQ(km.GetValue(), "101");
    EXPECT_NEAR(km.Distance, 1.0, 1e-5);
    EXPECT_NEAR(static_cast<double>(km.Samples) * kKs, 0.04, 1e-4);
    ASSERT_EQ(axis->PicketsCount(), 1);
    const TOrdAxisValue picket = axis->FetchPicket();
    EXPECT_EQ(picket.GetValue(), "1");
    EXPECT_NEAR(picket.Distance, 1.1, 1e-5);
  }
  EXPECT_EQ(wagon.OrdinAxisDMP().KMsCount(), 0);

  // A car that does not fill its axes (as the trip loader's) leaves them
  // empty over the next pickets.
  EXPECT_TRUE(wagon.CalculateOrdins());
  wagon.SetCalculateOrdins(false);
  for (int f = 0; f < 24; ++f) {
    run.Set(count, 10, 20000);
    Feed();
    count += 250;
  }
  ASSERT_GT(wagon.CurrentWay(), 0.4);  // past the pickets at 1.2 and 1.3
  for (TOrdinateAxis* axis : {&wagon.OrdinAxisALS(), &wagon.OrdinAxisTRC(), &wagon.OrdinAxisSOIS()}) {
    EXPECT_EQ(axis->KMsCount(), 0);
    EXPECT_EQ(axis->PicketsCount(), 0);
  }
}

}  // namespace
}  // namespace orb

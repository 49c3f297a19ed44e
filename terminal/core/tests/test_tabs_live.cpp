// The live tabs over the engine: a capture of the simulator's line (every
// kind of signal) fed frame by frame through the engine, and what each tab
// model shows of it; a stop and a new start leave nothing of the old
// capture's objects behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <set>

#include "branches/branch_lines_catalogue.h"
#include "platform/dispatcher.h"
#include "platform/format.h"
#include "platform/prompts.h"
#include "terminal/core/tab_live.h"
#include "terminal/core/term_engine.h"
#include "terminal/core/tests/engine_fixture.h"
#include "terminal/core/tests/multicast_listener.h"
#include "processing/alsen_codes.h"
#include "processing/spectrum.h"
#include "testing/signals/control_words.h"
#include "testing/signals/frame_synth.h"
#include "testing/signals/saut_telegram.h"
#include "testing/signals/scenario.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

struct LiveTabs : ::testing::Test, test::FedEngine {
  std::unique_ptr<TLiveTabs> tabs;
  int changes = 0;

  LiveTabs() : FedEngine("orb-live-tabs") {}

  // The line of every signal kind; with KPT7, its second kilometre's code
  // comes from a КПТ-7 transmitter (a change in and a change out).
  static signals::Scenario Line(bool KPT7 = false) {
    signals::Scenario s = signals::LineScenario(2, 120);
    if (KPT7)
      for (signals::ALSNSection& a : s.ALSN)
        if (a.From == 1000.0) a.KPT = 7;
    return s;
  }
  void SetUp() override {
    saved = UserFormatSettings();
    UserFormatSettings().DecimalSeparator = ',';
    engine = test::MakeTabsEngine(root, dispatcher, prompts, [](TTerminalEngine& e) {
      e.Sets().SelectHz = 25;  // the line's ALSN carrier
    });
    tabs = std::make_unique<TLiveTabs>(engine->Sets(), engine->Modes(), engine->Wagon(), engine->Saut(), prompts);
    tabs->OnChanged = [this] { ++changes; };
    engine->Subscribe(tabs.get());
    synth = std::make_unique<signals::FrameSynthesizer>(Line());
  }
  void TearDown() override {
    engine->Unsubscribe(tabs.get());
    UserFormatSettings() = saved;
  }
  void Feed(int n) {
    for (int i = 0; i < n; ++i) FeedOne();
  }
  TFormatSettings saved;
};

TEST_F(LiveTabs, ACaptureOfTheLineShowsOnEveryTab) {
  ASSERT_TRUE(engine->StartCapture());
  Feed(160);  // about 2.4 km at 120 km/h

  // ALS: codes with their timing row and current, the graph, both oscillograms.
  TAlsTabModel& als = tabs->Als();
  // The newest code is that of the third kilometre: КЖ of КПТ-5 (230/570 ms,
  // pulses shortened and intervals lengthened by the 25 Hz time correction)
  // at 3 A.
  EXPECT_EQ(als.ALSNRow(),
            (std::array<std::string, 8>{"КЖ", " 0,22 ", " 0,58 ", " 0,22 ", " 0,58 ", "", "", " 1,60 "}));
  EXPECT_EQ(als.CurrentLabel().Text, "3,00");
  // ALS-EN code 0x65 at 1 A throughout, with its code-table texts.
  const int type = engine->Modes().ControlSpeedALS_EN;
  EXPECT_EQ(als.ALSENRow(), (std::array<std::string, 5>{"6", "5", ALSENCodeSignText(0x65), ALSENCodeBlocksText(0x65),
                                                          ALSENCodeSpeedText(0x65, type)}));
  EXPECT_EQ(als.ALSENRow()[4], "160/140/140/140/120/90");
  EXPECT_EQ(als.CurrentLabelEN().Text, "1,00");
  EXPECT_GE(als.Graph().ALSN.Count(), 10u);
  EXPECT_EQ(als.Graph().ALSN.Count(), static_cast<std::size_t>(engine->GraphPointCount()));
  EXPECT_FALSE(als.OscALSN().Empty());
  EXPECT_FALSE(als.OscALSEN().Empty());
  EXPECT_GT(als.Graph().Left().Max, 0);

  // TRC: a generator was found, the grid holds currents, the graph grew.
  TTrcTabModel& trc = tabs->Trc();
  EXPECT_GT(trc.LastGenerator().Params.Curr, 0);
  EXPECT_TRUE(std::any_of(trc.Grid().begin(), trc.Grid().end(), [](const auto& row) { return !row[3].empty(); }));
  EXPECT_TRUE(std::any_of(trc.Carriers.begin(), trc.Carriers.end(), [](const TTabSeries& s) { return !s.Empty(); }));
  EXPECT_FALSE(trc.Osc.Empty());

  // Joints: both rails' levels with their threshold.
  for (const TSoisChart& c : tabs->Joints().Charts) {
    EXPECT_FALSE(c.Signal.Empty());
    EXPECT_EQ(c.Signal.Count(), c.HoldLo.Count());
  }
  EXPECT_FALSE(tabs->Joints().ThresholdText().empty());
  // A joint at each block boundary: two passed on both rails.
  for (const std::string& n : tabs->Joints().Counts()) EXPECT_GE(std::stoi(n), 1);

  // Spectrum: 8192 bars whose largest one stands at a carrier of the line.
  TSpectrumTabModel& spec = tabs->Spectrum();
  ASSERT_EQ(spec.Bars.Count(), 8192u);
  EXPECT_FALSE(spec.Osc.Empty());
  EXPECT_FALSE(spec.Nominal.Empty());
  const auto peak = std::max_element(spec.Bars.Y.begin(), spec.Bars.Y.end()) - spec.Bars.Y.begin();
  const double peakHz = spec.Bars.X[static_cast<std::size_t>(peak)];
  const std::vector<int> nominal = SpectrumNominalFrequencies(true, true, true);
  EXPECT_TRUE(std::any_of(nominal.begin(), nominal.end(), [&](int hz) { return std::abs(peakHz - hz) < 15; }))
      << peakHz;

  // Magnetic field: the shown stretch ends at the car; its strong points lie
  // at the magnetised spots of each rail (every 500 m from 250 m on the
  // right rail, every 1000 m on the left), and every spot in it shows.
  const double metresPerCount = synth->GetScenario().Car.MetresPerCount();
  const double carAt = synth->Truth().Position[kSubSamples - 1];
  for (int rail = 0; rail < 2; ++rail) {
    SCOPED_TRACE(rail);
    const TTabSeries& magnitude = tabs->Magnet().Charts[static_cast<std::size_t>(rail)].Values[0];
    ASSERT_FALSE(magnitude.Empty());
    const double spacing = rail == 0 ? 500 : 1000;
    auto at = [&](std::size_t i) { return carAt - (magnitude.X.back() - magnitude.X[i]) * metresPerCount; };
    const double half = magnitude.MaxY() / 2;
    ASSERT_GT(half, 0);
    std::set<long> seen;
    for (std::size_t i = 0; i < magnitude.Count(); ++i) {
      if (magnitude.Y[i] < half) continue;
      const double spot = 250 + spacing * std::round((at(i) - 250) / spacing);
      EXPECT_NEAR(at(i), spot, 1);
      seen.insert(std::lround(spot));
    }
    std::set<long> shown;
    for (double spot = 250; spot < carAt - 1; spot += spacing)
      if (spot > at(0) + 1) shown.insert(std::lround(spot));
    EXPECT_EQ(seen, shown);
    EXPECT_GE(shown.size(), 2u);
  }
  EXPECT_GT(changes, 150);
  engine->StopCapture(kStopOperator);
}

TEST_F(LiveTabs, ANewCaptureStartsEmptyAndAStoppedOneLeavesNoDetectors) {
  ASSERT_TRUE(engine->StartCapture());
  Feed(40);
  ASSERT_FALSE(tabs->Als().Graph().ALSN.Empty());
  engine->StopCapture(kStopOperator);
  // The engine freed its detectors: the tabs ask none of them.
  for (const std::string& t : tabs->Trc().CalibrationTexts()) EXPECT_EQ(t, "");
  tabs->Joints().DrawOsc();

  ASSERT_TRUE(engine->StartCapture());
  EXPECT_TRUE(tabs->Als().Graph().ALSN.Empty());
  EXPECT_TRUE(tabs->Als().ALSNRow()[0].empty());
  for (const TTabSeries& s : tabs->Trc().Carriers) EXPECT_TRUE(s.Empty());
  EXPECT_TRUE(tabs->Joints().Charts[0].Signal.Empty());
  Feed(10);
  EXPECT_FALSE(tabs->Joints().Charts[0].Signal.Empty());
  engine->StopCapture(kStopOperator);
}

TEST_F(LiveTabs, TheTripsOperatorMarkersReachTheALSGraph) {
  ASSERT_TRUE(engine->StartCapture());
  Feed(20);
  TMarkersTabModel& m = tabs->Markers();
  ASSERT_NE(m.Markers(), nullptr);
  m.NewMarker();
  ASSERT_EQ(m.List().size(), 1u);
  EXPECT_EQ(m.Selected(), 0);
  EXPECT_EQ(tabs->Als().Graph().Markers.Count(), 1u);
  EXPECT_EQ(tabs->Als().CurrentLabelUser(), "1");
  EXPECT_EQ(tabs->Als().CurrentLabelUser(), "");
  EXPECT_FALSE(TORBMarkers::FindMarkersFile(engine->TripDir()).empty());
  engine->StopCapture(kStopOperator);
  EXPECT_EQ(m.Markers(), nullptr);
  EXPECT_FALSE(m.RecordEnabled());
}

// Records what the engine hands over besides the frames: the labels of the
// recorded blocks.
struct BlockLabels : IEngineObserver {
  std::vector<std::string> labels;
  void OnFrame(const TFrameContext& c) override {
    if (c.Recorded) labels.push_back(c.BlockLabel);
  }
};

TEST_F(LiveTabs, JointsKPTChangesAndSautPointsReachTheTabsAsTheyAreFound) {
  engine->Modes().SAUT = true;
  engine->Settings().SaveSettings();
  synth = std::make_unique<signals::FrameSynthesizer>(Line(true));
  ASSERT_TRUE(engine->StartCapture());
  Feed(160);  // about 2.4 km: joints at 1 and 2 km, КПТ changes there, a SAUT point at 500 m

  // Joints: a bar on each rail per joint, one kilometre apart along the path
  // count, with the counters and both indicators on.
  const double metresPerCount = synth->GetScenario().Car.MetresPerCount();
  for (const TSoisChart& c : tabs->Joints().Charts) {
    ASSERT_EQ(c.Joints.Count(), 2u);
    EXPECT_NEAR((c.Joints.X[1] - c.Joints.X[0]) * metresPerCount, 1000.0, 10.0);
  }
  EXPECT_EQ(tabs->Joints().Counts(), (std::array<std::string, 2>{"2", "2"}));
  EXPECT_EQ(tabs->Joints().Shapes(), (std::array<bool, 2>{true, true}));

  // КПТ: a bar where the code changed its transmitter, labelled old and new.
  const TTabSeries& kpt = tabs->Als().Graph().KPT;
  ASSERT_GE(kpt.Count(), 1u);
  EXPECT_EQ(kpt.Labels[0], "КПТ-5 КПТ-7");
  EXPECT_EQ(tabs->Als().CountLabelKPT(), static_cast<std::int32_t>(kpt.Count()));

  // SAUT: the point of one 19 kHz loop at 500 m with its САУТ-Ц telegram,
  // decoded on the processing thread and delivered through the loop.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  dispatcher.WaitPumping(
      [&] { return tabs->SautPoints().Count() >= 1 || std::chrono::steady_clock::now() > end; });
  ASSERT_EQ(tabs->SautPoints().Count(), 1);
  tabs->SautPoints().SetIndex(0);
  const TSautPoint p = tabs->SautPoints().Load();
  EXPECT_TRUE(p.Inf.F19);
  EXPECT_TRUE(p.Inf.OneShl);
  EXPECT_NEAR(p.Inf.DF19, 19.622, 0.01);
  EXPECT_NEAR(p.Inf.Len1, 0.5, 0.1);
  // Half a metre at 120 km/h holds about one word of the telegram.
  ASSERT_GE(p.Inf.Code.NumCodes, 1);
  const std::vector<std::uint32_t> words = signals::SautCWords(40);
  for (int i = 0; i < p.Inf.Code.NumCodes; ++i)
    EXPECT_NE(std::find(words.begin(), words.end(), p.Inf.Code.Block[i]), words.end()) << std::hex << p.Inf.Code.Block[i];
  TSautTabModel& saut = tabs->Saut();
  EXPECT_EQ(saut.NavigationLabel(), SautNavigationLabel(0, 1));
  EXPECT_FALSE(saut.Grid()[0][0].empty());
  // The point starts two sub-samples before its loop, 10 km + 500 m.
  std::string ordinate = saut.Labels()[1];
  std::replace(ordinate.begin(), ordinate.end(), ',', '.');
  EXPECT_NEAR(std::stod(ordinate), 10.5, 0.011) << saut.Labels()[1];
  EXPECT_FALSE(saut.Series[1].Empty());
  EXPECT_FALSE(saut.Memo().empty());
  // Its file in the trip directory, named after the recording it lies in.
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(engine->TripDir()))
    if (e.path().extension() == ".saut") files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  const TSAUTPointFile file = ReadSAUTPointFile(files[0].string());
  EXPECT_TRUE(file.Inf.F19);
  EXPECT_FLOAT_EQ(file.Inf.Len1, p.Inf.Len1);
  EXPECT_EQ(file.Header.FileName, std::filesystem::path(engine->Recorder().RecordFileName()).stem().string());
  engine->StopCapture(kStopOperator);

  // After the stop the tab still pages through the trip's point files; the
  // next capture starts with an empty list.
  saut.Navigate(TSautNavigation::Begin);
  EXPECT_EQ(saut.NavigationLabel(), SautNavigationLabel(0, 1));
  EXPECT_FALSE(saut.Memo().empty());
  ASSERT_TRUE(engine->StartCapture());
  EXPECT_EQ(tabs->SautPoints().Count(), 0);
  EXPECT_EQ(tabs->SautPoints().Index(), -1);
  EXPECT_TRUE(saut.NavigationLabel().empty());
  EXPECT_TRUE(saut.Memo().empty());
  engine->StopCapture(kStopOperator);
}

TEST_F(LiveTabs, TheNewestMarkersNumberLabelsTheNextRecordedBlockOnce) {
  BlockLabels blocks;
  engine->Subscribe(&blocks);
  ASSERT_TRUE(engine->StartCapture());
  Feed(20);  // the car moves: every frame is recorded
  tabs->Markers().NewMarker();
  Feed(3);
  tabs->Markers().NewMarker();
  Feed(2);
  engine->StopCapture(kStopOperator);
  engine->Unsubscribe(&blocks);

  std::vector<std::string> marked;
  for (std::size_t i = 0; i < blocks.labels.size(); ++i)
    if (!blocks.labels[i].empty()) marked.push_back(std::to_string(i) + ":" + blocks.labels[i]);
  const std::size_t n = blocks.labels.size();
  ASSERT_GE(n, 5u);
  EXPECT_EQ(marked, (std::vector<std::string>{std::to_string(n - 5) + ":1", std::to_string(n - 2) + ":2"}));
}

TEST_F(LiveTabs, TheSpectrumTabsSautCodeSourceShowsTheTelegramAtItsRate) {
  // A 40 m loop of 19 kHz with a САУТ-Ц telegram, crossed at 40 km/h: the
  // code channel carries the telegram's line signal, repeated word after word.
  signals::Scenario sc;
  sc.Speed = {{0, 40}};
  signals::SautPoint point;
  point.At = 20;
  point.Loops = {{19, 0.0, 40.0, 1.0, 0}};
  point.Telegram = signals::SautCWords(40);
  sc.Saut.push_back(point);
  const signals::SautTelegramSignal telegram(point.Telegram);
  // The strongest line of a signal at a rate (Hz), by the tab's transform.
  auto strongestLine = [](std::span<const double> samples, double rate) {
    TSpectrum transform;
    transform.CreateSpectrumFilter(32768);
    transform.CalcSpectrum(samples);
    const auto& mag = transform.Magnitudes();
    const auto peak = static_cast<std::size_t>(std::max_element(mag.begin() + 4, mag.end()) - mag.begin());
    return transform.Frequencies()[peak] * rate / kADCSampleRate;
  };

  struct Case {
    bool raw;
    double rate;  // of the oscillogram's samples
  };
  for (const Case& c : {Case{false, signals::kSautCodeRate}, Case{true, signals::kSautRawRate}}) {
    SCOPED_TRACE(c.raw ? "raw samples" : "code words");
    engine->Modes().RecSAUTRaw = c.raw;
    engine->Settings().SaveSettings();
    synth = std::make_unique<signals::FrameSynthesizer>(sc);
    signals::ControlSettings control;
    control.SautRaw = c.raw;
    synth->ApplyControl(signals::MakeControlBlock(control));
    TSpectrumTabModel& spec = tabs->Spectrum();
    spec.SetSource(0);
    ASSERT_TRUE(engine->StartCapture());
    spec.SetSource(1);
    spec.SetDisplayTime(600);
    // Into the loop far enough for the window to lie wholly in its field.
    for (int i = 0; i < 30 && synth->Truth().Position[kSubSamples - 1] < 32; ++i) Feed(1);
    ASSERT_LT(synth->Truth().Position[kSubSamples - 1], 60);
    engine->StopCapture(kStopOperator);

    // The window holds 600 ms at the source's own rate.
    ASSERT_EQ(spec.Osc.Count(), static_cast<std::size_t>(std::lround(0.6 * c.rate)));
    EXPECT_NEAR(spec.Osc.X.back(), 600, 0.1);
    EXPECT_GT(spec.Osc.MaxY(), 10000);  // the telegram, not the hiss between points

    // Its strongest line is the synthesised telegram's.
    std::vector<double> sent(32768);
    for (std::size_t g = 0; g < sent.size(); ++g)
      sent[g] = c.raw ? telegram.AtRaw(static_cast<std::int64_t>(g)) : telegram.At(static_cast<std::int64_t>(g));
    const double expected = strongestLine(sent, c.rate);
    EXPECT_GT(expected, 500);
    EXPECT_NEAR(strongestLine(spec.Osc.Y, c.rate), expected, 3);
    // The coil's spectrum goes on beside it.
    EXPECT_EQ(spec.Bars.Count(), 8192u);
  }
}

TEST_F(LiveTabs, AKindTwoTerminalAnnouncesAKTSMCircuitAtOnce) {
  test::MulticastListener listener;
  TModes& m = engine->Modes();
  m.TypeWagon = kKindStenvar;
  m.MultiCast.IP_Client = listener.group;
  m.MultiCast.Port_Client = listener.port;
  engine->Settings().SaveSettings();
  engine->SetMulticastInterface("127.0.0.1");
  // The road sensor of a kind-2 car; the first kilometre is a КТСМ circuit
  // (unmodulated 5000 Hz), the next one an ordinary 420 Hz circuit.
  signals::Scenario s = Line();
  s.Car.Kind = signals::CarKind::Road;
  for (signals::TonalCircuit& c : s.Tonal)
    if (c.From == 0.0) {
      c.CarrierHz = 5000;
      c.ModulationHz = 0;
    }
  synth = std::make_unique<signals::FrameSynthesizer>(s);
  ASSERT_TRUE(engine->StartCapture());
  ASSERT_NE(engine->Multicast(), nullptr);
  for (int i = 0; i < 150 && tabs->Trc().LastGenerator().Params.Freq != 5000; ++i) Feed(1);
  const TLinkTRC ktsm = tabs->Trc().LastGenerator();
  ASSERT_EQ(ktsm.Params.Freq, 5000);
  ASSERT_TRUE(ktsm.KTSM);

  // The circuit's ordinate and samples; the place is the current object of
  // the catalogue (without a route, the empty route's line, in quotes).
  const std::vector<tMCBuffer> got =
      listener.Take([](const std::vector<tMCBuffer>& g) { return !g.empty(); }, std::chrono::seconds(10));
  ASSERT_FALSE(got.empty());
  const tMCBuffer& b = got.front();
  EXPECT_EQ(b.Sign, kMCSignature);
  EXPECT_EQ(b.BndType, kMCBndTypeKTSM);
  EXPECT_EQ(b.Sample, static_cast<std::uint32_t>(ktsm.Sample));
  EXPECT_EQ(b.Km, static_cast<std::int32_t>(ktsm.Ordinate));
  EXPECT_NEAR(b.Km + b.Picket / 1000.0, ktsm.Ordinate, 0.001);
  EXPECT_NEAR(ktsm.Ordinate, 11.0, 0.1);  // it ends at the kilometre
  const std::string place = KTSMBlockNameText(engine->Branches().CurrentObject());
  EXPECT_EQ(place.front(), '"');
  EXPECT_EQ(test::NameOf(b), place);
  EXPECT_EQ(std::string(b.BlockName + place.size(), sizeof b.BlockName - place.size()),
            std::string(sizeof b.BlockName - place.size(), '\0'));
  engine->StopCapture(kStopOperator);
  engine->Close();
}

}  // namespace
}  // namespace orb

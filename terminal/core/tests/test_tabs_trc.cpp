// The TRC tab: the КТСМ message, the graph window and axis, and the tab on
// synthesised frames.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "model/tests/test_kinds.h"
#include "platform/cp1251.h"
#include "processing/rail_wagon.h"
#include "processing/tests/detector_support.h"
#include "terminal/core/tab_als.h"
#include "terminal/core/tab_trc.h"
#include "terminal/core/tests/tab_on_car.h"
#include "testing/scenario_frames.h"
#include "testing/signals/frame_synth.h"

namespace orb {
namespace {

using test::TTestKind;

TEST(TrcTab, KTSMMessagePlaceTexts) {
  // Each child gets a raw pointer to its parent. Declaring the parents first means they are
  // destroyed last.
  auto haul = std::make_unique<TTestKind>(nullptr, rocHaul);
  haul->SetObjName("Альфа - Бета  ");
  auto way = std::make_unique<TTestKind>(nullptr, rocHaulWay, haul.get());
  way->SetObjName("1");
  auto block = std::make_unique<TTestKind>(nullptr, rocBlock, way.get());
  block->SetObjName("2Ч ");
  auto tc = std::make_unique<TTestKind>(nullptr, rocTC, block.get());
  tc->SetObjName("5П  ");
  auto station = std::make_unique<TTestKind>(nullptr, rocStation);
  station->SetObjName("Альфа   ");
  auto other = std::make_unique<TTestKind>(nullptr, rocOtherObject);
  other->SetObjName("Мост");

  EXPECT_EQ(KTSMBlockNameText(nullptr), "");
  EXPECT_EQ(KTSMBlockNameText(station.get()), " станции Альфа");
  // The text is gathered by climbing from the track circuit through block and way to the haul.
  // Trailing blanks of the stored names are dropped, and so "5П  " appears as "5П".
  EXPECT_EQ(KTSMBlockNameText(tc.get()), "РЦ \"5П\" БУ \"2Ч\" пути \"1\" по перегону \"Альфа - Бета\"");
  EXPECT_EQ(KTSMBlockNameText(other.get()), "\"Мост\"");

  TLinkTRC link{};
  link.Sample = 0x1'0000'0005;  // beyond 32 bits: the low word is sent
  // Splits into kilometre 123 and a remainder of 0.25 km, sent as 250 m in Picket. The value is
  // exact in a float, so no rounding blurs the check.
  link.Ordinate = 123.25f;
  const tMCBuffer m = MakeKTSMMessage(link, station.get());
  EXPECT_EQ(m.Sign, kMCSignature);
  EXPECT_EQ(m.BndType, 8);
  EXPECT_EQ(m.Sample, 5u);
  EXPECT_EQ(m.Km, 123);
  EXPECT_EQ(m.Picket, 250);
  // The field holds CP1251, one byte per Cyrillic letter, so the expected text is converted before
  // the bytes are compared. The rest of the field must be zero.
  const std::string ansi = Utf8ToCp1251(" станции Альфа");
  EXPECT_EQ(std::memcmp(m.BlockName, ansi.data(), ansi.size()), 0);
  for (std::size_t i = ansi.size(); i < sizeof m.BlockName; ++i) ASSERT_EQ(m.BlockName[i], 0) << i;

  // A long name is cut to the 255 bytes of the field.
  other->SetObjName(std::string(300, 'x'));
  // The quoted name would take 302 bytes. The cut at 255 loses the closing quote, so the last byte
  // is still an 'x'.
  const tMCBuffer cut = MakeKTSMMessage(link, other.get());
  EXPECT_EQ(cut.BlockName[0], '"');
  EXPECT_EQ(cut.BlockName[254], 'x');
}

TEST(TrcTab, WindowAndAxis) {
  TSetsView sets;
  TModesView modes;
  TTrcTabModel m(sets, modes);
  // Sixty points run from 100 to 159. Trimming keeps the newest 50, so the window starts at 110;
  // the kilometre mark at 105 falls out and the one at 130 stays.
  for (int i = 0; i < 60; ++i) m.Carriers[0].Add(100.0 + i, 1.0);
  for (int i = 0; i < 60; ++i) m.Carriers[3].Add(100.0 + i, 3.33);
  m.Km.Add(105, 0, kTabColorDefault, "1");
  m.Km.Add(130, 0, kTabColorDefault, "2");
  m.TrimAndScale();
  EXPECT_EQ(m.Carriers[0].Count(), 50u);
  EXPECT_DOUBLE_EQ(m.Carriers[3].X.front(), 110);
  EXPECT_EQ(m.Km.Labels, (std::vector<std::string>{"2"}));
  EXPECT_EQ(m.Left(), (TAxisRange{-0.05, 3.7}));
  // A hidden carrier does not scale the axis; below 2 A it stays at 2.
  m.Carriers[3].Active = false;
  // Sized by Count() after the trim, which keeps Y as long as X.
  m.Carriers[0].Y.assign(m.Carriers[0].Count(), 1.9);
  m.TrimAndScale();
  EXPECT_EQ(m.Left(), (TAxisRange{-0.05, 2}));
}

// Runs the detector and the tab together on a simulated car and keeps a copy of LastGenerator()
// each time Step reports a new one.
struct TrcRun : test::TabOnCar<TSetsView, TModesView, TTonalDetector, TTrcTabModel> {
  std::vector<TLinkTRC> generators;

  explicit TrcRun(int kind) {
    // The kind and the settings are filled in before Wire, whose factory creates the detector from
    // them.
    modes.TypeWagon = static_cast<std::uint8_t>(kind);
    sets.EnabledCorrBD = true;
    Wire([&] { return CreateTonalDetector(sets, &car.wagon); });
    model->Clear();
  }

  void Run(const signals::Scenario& sc) {
    testing::RunFrames(sc, car.wagon, [&](const t_host2term& frame, std::int64_t) {
      // The detector gets the frame before the tab steps, so that Step works with measurements
      // that already include this frame.
      detector->PutData(frame.dsp_data.dsp_save, frame.syn_data, frame.geo_data);
      if (model->Step(frame)) generators.push_back(model->LastGenerator());
    });
  }
};

signals::Scenario TonalLine(double standFrom) {
  signals::Scenario sc;
  sc.Name = "trc";
  sc.Duration = 90;
  // Two entries at standFrom make the speed fall from 60 to 0 at once, without a ramp. With 0 the
  // car stands from the start.
  sc.Speed = {{0, 60}, {standFrom, 60}, {standFrom, 0}};
  auto tonal = [&](double from, double to, int hz, int mod) {
    sc.Tonal.push_back({.From = from, .To = to, .CarrierHz = hz, .ModulationHz = mod, .Current = 1.0});
  };
  tonal(100, 400, 420, 8);
  tonal(400, 700, 580, 12);
  tonal(700, 1000, 5000, 0);  // КТСМ
  // A fourth section, which the run test does not expect among its generators: it lists 420, 580
  // and 5000 Hz only.
  tonal(1000, 1600, 480, 8);
  return sc;
}

TEST(TrcTab, GeneratorsOfASynthesisedRun) {
  // Both wagon kinds must give the same results. Each gets a fresh TrcRun, and the trace names the
  // kind when a check fails.
  for (int kind : {2, 1}) {
    SCOPED_TRACE(kind);
    TrcRun r(kind);
    r.Run(TonalLine(1000));
    // Fatal on a mismatch, because the lines below index the list up to 2.
    ASSERT_EQ(r.generators.size(), 3u);
    EXPECT_EQ(r.generators[0].Params.Freq, 420u);
    EXPECT_EQ(r.generators[2].Params.Freq, 5000u);
    // Carrier and modulation, the latter padded to two places: 8 becomes "420/ 8".
    EXPECT_EQ(r.alsGraph.TRC.Labels, (std::vector<std::string>{"420/ 8", "580/12", "5000/ 0"}));
    int tonalEvents = 0;
    for (const TBoundEvent& e : r.car.drawer.events) tonalEvents += e.EvntType == bndtpTonal ? 1 : 0;
    EXPECT_EQ(tonalEvents, 3);
    EXPECT_TRUE(r.generators[2].KTSM);
    // The graph holds a short window of the latest measurements.
    EXPECT_FALSE(r.model->Carriers[0].Empty());
    EXPECT_LE(r.model->Carriers[0].Count(), 50u);
    EXPECT_LE(r.model->Carriers[0].X.front(), r.model->Carriers[3].X.front());
    EXPECT_EQ(r.model->Osc.Count(), 7500u);
    EXPECT_EQ(r.model->Grid()[0][0], "       420");
  }
}

TEST(TrcTab, StandingCarUpdatesTheGridButNotTheGraph) {
  signals::Scenario sc = TonalLine(0);
  // Surrounds the car's position at 0. The sections from TonalLine begin at 100, so this one alone
  // can fill the 720 Hz row of the grid.
  sc.Tonal.push_back({-50, 50, 720, 8, 1.5});  // heard while standing at 0
  TrcRun r(1);
  r.Run(sc);
  // No distance is covered, so the graph gains no points while the grid and the oscillogram still
  // do.
  for (const TTabSeries& s : r.model->Carriers) EXPECT_TRUE(s.Empty()) << s.Title;
  EXPECT_NE(r.model->Grid()[3][3], "");
  EXPECT_EQ(r.model->Osc.Count(), 7500u);
}

}  // namespace
}  // namespace orb

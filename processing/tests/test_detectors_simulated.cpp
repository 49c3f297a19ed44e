// The four detectors on frames of the signal synthesis: a run at 60 km/h
// along a line with a КПТ change, ALSN current falls, insulated joints and a
// run of tonal track circuits with alternating carriers; each sign must be
// found once near its place, and the near misses (a fall under the
// threshold, a shallow joint, a circuit too short) must not be.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "processing/alsn.h"
#include "processing/detector_findings.h"
#include "processing/joints.h"
#include "processing/rail_wagon.h"
#include "processing/tests/detector_support.h"
#include "processing/tonal.h"
#include "testing/detectors_on_car.h"
#include "testing/signals/frame_synth.h"

namespace orb {
namespace {

class Findings : public IDetectorFindings {
 public:
  struct KPT {
    std::int8_t index;
    TKPTHistory history;
  };
  std::vector<std::pair<TGrafCurrent, float>> falls;
  std::vector<KPT> kpt;
  std::vector<TLinkTRC> trc;
  std::vector<TJointPoint> joints;

  void ALSNFall(const TGrafCurrent& p, float v) override { falls.emplace_back(p, v); }
  void KPTChange(std::int8_t i, const TKPTHistory& h) override { kpt.push_back({i, h}); }
  void TonalCircuit(const TLinkTRC& t) override { trc.push_back(t); }
  void Joint(const TJointPoint& j) override { joints.push_back(j); }
};

constexpr double kStartKm = 1.0;

signals::Scenario Line() {
  signals::Scenario sc;
  sc.Name = "detectors";
  sc.Duration = 230;
  sc.Speed = {{0, 60}};
  // ALSN 25 Hz, code З: КПТ 7 then КПТ 5 (a change at 800 m); the current
  // falls by 0.8 A at 1600 m (under the 1 A threshold) and comes back at
  // 2000 m, then falls by 1.6 A at 2400 m.
  auto alsn = [&](double from, double to, int kpt, double amps) {
    sc.ALSN.push_back(signals::CodedSection(from, to, signals::kCodeZ, kpt, amps));
  };
  alsn(-50, 800, 7, 3.0);
  alsn(800, 1600, 5, 3.0);
  alsn(1600, 2000, 5, 2.2);
  alsn(2000, 2400, 5, 3.0);
  alsn(2400, 3600, 5, 1.4);
  sc.ALSEN.push_back({-50, 3600, 0x2A, 1.0, signals::kALSENCarrierHz});
  // Tonal circuits, one after another, with the other coil hearing each for
  // 3 m past its end; the last one is too short to count.
  auto tonal = [&](double from, double to, int hz, int mod) {
    sc.Tonal.push_back(signals::HeardTonalCircuit(from, to, hz, mod));
  };
  tonal(100, 400, 420, 8);
  tonal(400, 700, 480, 12);
  tonal(700, 1000, 4545, 8);  // a ТРЦ-4 generator on a high carrier
  tonal(1000, 1300, 5000, 0);  // a КТСМ circuit
  tonal(1300, 1600, 580, 8);
  tonal(1700, 1701, 720, 8);   // three entries: too few
  // Joints: both rails, the right rail only, and a shallow one.
  sc.UOIS.Present = true;
  sc.Joints.push_back({500, 0.2, true, true});
  sc.Joints.push_back({1500, 0.2, true, false});
  sc.Joints.push_back({2500, 0.9, true, true});
  return sc;
}

TEST(DetectorsOnSynthesisedFrames, EverySignIsFoundOnceNearItsPlace) {
  const signals::Scenario sc = Line();
  signals::FrameSynthesizer synth(sc);

  TSetsView sets;
  TModesView modes;
  sets.Work_Ch = PK1;
  sets.SelectHz = 25;
  sets.EnabledCorrBD = true;
  sets.AutoCorrectionBD = TAutoCorrectionTypesBD::FromBits(0x1F);  // every kind of sign corrects the travel
  modes.ALS_EN = true;

  testing::DetectorsOnCar run(sets, modes, kStartKm);
  test::Car& car = run.car;
  TALSNProcessing& alsn = run.detectors.alsn;

  Findings found;
  TDetectorOutputs out{&sets, &car.drawer, &found};
  std::vector<std::int32_t> alsenCodes;
  auto frame = std::make_unique<t_host2term>();
  const std::int64_t frames = sc.FrameCount();
  for (std::int64_t n = 0; n < frames; ++n) {
    synth.Next(*frame);
    const t_dsp2term_save& dsp = frame->dsp_data.dsp_save;
    car.wagon.SetIndexes(0, static_cast<std::int32_t>(n));
    car.wagon.PutData(dsp, frame->syn_data, frame->geo_data);
    alsn.SetFrameCounter(n);
    if (alsn.ReadALSENCode(dsp)) alsenCodes.push_back(alsn.ALSENCode().Code);
    run.detectors.PassALSNCode(dsp, out);
    run.detectors.PassTonalAndJoints(out, dsp, frame->syn_data, frame->geo_data);
  }
  auto km = [](double m) { return kStartKm + m / 1000.0; };

  // ALSN: one КПТ change 7 -> 5 near 800 m, one fall of 1.6 A near 2400 m.
  ASSERT_EQ(found.kpt.size(), 1u);
  const auto& k = found.kpt[0];
  EXPECT_EQ(k.history[0].KPT, 5);
  EXPECT_EQ(k.history[static_cast<std::size_t>(k.index + 2)].KPT, 7);
  EXPECT_NEAR(k.history[static_cast<std::size_t>(k.index + 2)].Distance, km(800), 0.04);
  ASSERT_EQ(found.falls.size(), 1u);
  EXPECT_NEAR(found.falls[0].second, -1.6, 0.05);
  EXPECT_NEAR(found.falls[0].first.Distance, km(2400), 0.04);
  EXPECT_FALSE(alsenCodes.empty());
  EXPECT_EQ(alsenCodes.back(), 0x2A);

  // Tonal: five circuits in carrier order, each ended near its end.
  ASSERT_EQ(found.trc.size(), 5u);
  const std::uint32_t carriers[] = {420, 480, 4545, 5000, 580};
  const double ends[] = {400, 700, 1000, 1300, 1600};
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(carriers[i]);
    EXPECT_EQ(found.trc[i].Params.Freq, carriers[i]);
    EXPECT_TRUE(found.trc[i].Detected);
    EXPECT_EQ(found.trc[i].KTSM, carriers[i] == 5000);
    EXPECT_NEAR(found.trc[i].Distance, km(ends[i]), 0.005);
    EXPECT_NEAR(found.trc[i].Params.Curr, 1.0, 0.05);
  }
  EXPECT_EQ(found.trc[2].Params.Modulation, 8);

  // Joints: one on both rails near 500 m, one on the right rail near 1500 m.
  ASSERT_EQ(found.joints.size(), 2u);
  EXPECT_NEAR(found.joints[0].Distance, km(500), 0.007);
  EXPECT_GT(found.joints[0].JointCurr[1], 0);
  EXPECT_NEAR(found.joints[1].Distance, km(1500), 0.007);
  EXPECT_FLOAT_EQ(found.joints[1].JointCurr[1], -20.0f);
  EXPECT_NEAR(run.detectors.joints->Term(), 20.0, 0.5);

  // Every finding also became a bound event of its kind.
  std::vector<int> kinds(8, 0);
  for (const TBoundEvent& e : car.drawer.events) ++kinds[e.EvntType];
  EXPECT_EQ(kinds[bndtpKPT], 1);
  EXPECT_EQ(kinds[bndtpALSNFall], 1);
  EXPECT_EQ(kinds[bndtpTonal], 5);
  EXPECT_EQ(kinds[bndtpJoint], 2);
}

}  // namespace
}  // namespace orb

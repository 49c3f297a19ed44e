/*
 * Checks how detector results are handed on: a bound event enters the drawer's queue when the
 * settings allow its kind, and a listener callback reports the finding itself. Some tests call the
 * event builders directly; the ALSN, joint and tonal tests run a whole pass, which takes the
 * settings, drawer and listener bundled as one value. Two of them depend on state kept between
 * calls: the joint list that a pass empties, and the tonal detection that waits for the next
 * frame.
 */
#include "processing/detector_findings.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/exception.h"
#include "processing/tests/detector_support.h"

namespace orb {
namespace {

class Findings : public IDetectorFindings {
 public:
  int falls = 0, kpt = 0, trc = 0, joints = 0;
  std::int8_t kptIndex = -1;
  void ALSNFall(const TGrafCurrent&, float) override { ++falls; }
  void KPTChange(std::int8_t i, const TKPTHistory&) override {
    ++kpt;
    kptIndex = i;
  }
  void TonalCircuit(const TLinkTRC&) override { ++trc; }
  void Joint(const TJointPoint&) override { ++joints; }
};

TGraphCurrentArray GraphOf(int n) {
  TGraphCurrentArray g;
  for (int i = 0; i < n; ++i) {
    TGrafCurrent p;
    p.Distance = 1.0f + 0.1f * static_cast<float>(i);
    // Samples carries the point's index, so a test can tell which point was picked: 1007 means
    // point 7.
    p.Samples = 1000 + i;
    p.FileNum = 2;
    p.BlockNum = 50 + i;
    g.push_back(p);
  }
  return g;
}

TEST(DetectorFindings, BoundEventsOnlyWhenTheirCorrectionIsOn) {
  TSetsView sets;  // EnabledCorrBD off; the default kinds: SAUT, joints, tonal
  test::RecordingDrawer drawer;
  TDetectorOutputs out{&sets, &drawer, nullptr};
  TJointPoint j;
  j.Distance = 2.5f;
  j.Samples = 77;
  j.FileIndex = 3;
  j.BlockIndex = 9;
  EXPECT_FALSE(QueueBoundEvent(out, actJoint, BoundEventOfJoint(j)));
  sets.EnabledCorrBD = true;
  EXPECT_TRUE(QueueBoundEvent(out, actJoint, BoundEventOfJoint(j)));
  EXPECT_FALSE(QueueBoundEvent(out, actKPT, BoundEventOfJoint(j)));  // not in the default set
  ASSERT_EQ(drawer.events.size(), 1u);
  const TBoundEvent& e = drawer.events[0];
  EXPECT_EQ(e.EvntType, bndtpJoint);
  EXPECT_FLOAT_EQ(e.Distance, 2.5f);
  EXPECT_EQ(e.Samples, 77);
  EXPECT_EQ(e.FileNum, 3);
  EXPECT_EQ(e.BlockNum, 9);

  TLinkTRC l{};
  l.Distance = 4.0f;
  l.Sample = 5;
  l.FileIndex = 1;
  // The link's Index becomes the event's BlockNum and its FileIndex the FileNum; 8 and 1 differ so
  // that a swap would fail.
  l.Index = 8;
  const TBoundEvent t = BoundEventOfTRC(l);
  EXPECT_EQ(t.EvntType, bndtpTonal);
  EXPECT_EQ(t.BlockNum, 8);
  EXPECT_EQ(t.FileNum, 1);
}

TEST(DetectorFindings, KPTChangeIsPlacedBehindTheNewestPoint) {
  const TGraphCurrentArray g = GraphOf(10);  // H = 9
  EXPECT_EQ(BoundEventOfKPTChange(g, 0).Samples, 1007);  // H - 0 - 2
  EXPECT_EQ(BoundEventOfKPTChange(g, 3).Samples, 1004);
  // With D = 8, H - D - 2 would be -1, before the first point, so point 9 is used.
  EXPECT_EQ(BoundEventOfKPTChange(g, 8).Samples, 1009);  // H < D + 2: the newest point
  EXPECT_EQ(BoundEventOfKPTChange(g, 3).EvntType, bndtpKPT);
}

TEST(DetectorFindings, ALSNFindingsGoToTheCollectionAndTheDrawer) {
  TSetsView sets;
  sets.EnabledCorrBD = true;
  sets.AutoCorrectionBD.Include(actKPT);
  TModesView modes;
  TALSNProcessing alsn(sets, modes);
  for (int i = 0; i < 3; ++i) alsn.AddALSNGraphPoint(0, static_cast<float>(i), 0);
  test::RecordingDrawer drawer;
  Findings f;
  TALSNEvaluation ev;
  ev.Fall = true;
  ev.FallPoint.Distance = 7.0f;
  ev.KPTChange = true;
  ev.KPTDelay = 0;
  PassALSNFindings(alsn, ev, {&sets, &drawer, &f});
  // The listener hears of the fall although its kind is off: the set of kinds filters the drawer's
  // queue, not the callbacks.
  EXPECT_EQ(f.falls, 1);
  EXPECT_EQ(f.kpt, 1);
  EXPECT_EQ(f.kptIndex, 0);
  ASSERT_EQ(drawer.events.size(), 1u);  // the fall's kind is not in the set
  EXPECT_EQ(drawer.events[0].EvntType, bndtpKPT);
  EXPECT_FLOAT_EQ(drawer.events[0].Distance, 0.0f);  // point H - 2 = 0
}

TEST(DetectorFindings, JointsOfAStandingCarAreDropped) {
  TSetsView sets;
  sets.EnabledCorrBD = true;
  TModesView modes;
  test::Car car;
  test::BlockRun run(10.0, 5);
  auto det = CreateJointDetector(sets, modes, &car.wagon);
  // Blocks with a dip of both rails to 40 % over 50 sub-samples every 400.
  int block = 0;
  // The block number is captured by reference and runs on across both feeds, so k never restarts
  // and the second feed continues the dip pattern where the first stopped.
  auto feed = [&](int blocks) {
    for (int b = 0; b < blocks; ++b, ++block) {
      for (int i = 0; i < kSubSamples; ++i) {
        const int k = block * kSubSamples + i;
        const std::uint32_t v = (k % 400 >= 300 && k % 400 < 350) ? 800 : 2000;
        run.dsp->Stk.ADCR[i] = v;
        run.dsp->Stk.ADCL[i] = v;
        run.dsp->Stk.DistanceArr[i] = static_cast<std::uint32_t>(k);
      }
      run.Advance();
      car.wagon.PutData(*run.dsp, run.syn, run.geo);
      det->PutData(*run.dsp, run.syn, run.geo);
    }
  };
  // The detector keeps its own wagon; this second one, at rest, is only given to the first pass,
  // because the pass judges motion by the wagon it receives.
  test::Car standing;
  test::BlockRun still(0.0, 0);
  still.Advance();
  standing.wagon.PutData(*still.dsp, still.syn, still.geo);
  ASSERT_FALSE(standing.wagon.Moving());

  Findings f;
  std::vector<TJointPoint> passed;
  feed(16);
  ASSERT_EQ(det->JointsCount(), 1);
  EXPECT_EQ(PassJointFindings(*det, &standing.wagon, {&sets, &car.drawer, &f}, &passed), 0);
  // Dropped joints are removed, not kept for later, so the count of 1 after the next feed is a new
  // joint.
  EXPECT_EQ(det->JointsCount(), 0);
  EXPECT_EQ(f.joints, 0);
  feed(16);
  ASSERT_EQ(det->JointsCount(), 1);
  EXPECT_EQ(PassJointFindings(*det, &car.wagon, {&sets, &car.drawer, &f}, &passed), 1);
  EXPECT_EQ(f.joints, 1);
  ASSERT_EQ(passed.size(), 1u);
  ASSERT_EQ(car.drawer.events.size(), 1u);
  EXPECT_EQ(car.drawer.events[0].EvntType, bndtpJoint);
  EXPECT_FLOAT_EQ(car.drawer.events[0].Distance, passed[0].Distance);
}

TEST(DetectorFindings, ADrawerWithoutAQueueRefusesEvents) {
  // AddBoundEvent is not overridden here, so the call below reaches the base version, which
  // throws.
  class NoQueue : public IRouteDrawer {
   public:
    double Distance() const override { return 0; }
    void SetDistance(double) override {}
    double Ordin() const override { return 0; }
    double DistanceToOrdin(double) const override { return 0; }
    std::int32_t DirectOfMotion() const override { return 1; }
    void SetTravelDistanceAndSamples(double, std::int64_t, std::int64_t, std::int32_t) override {}
    std::string OrdinString(std::uint8_t) const override { return {}; }
  } drawer;
  try {
    drawer.AddBoundEvent(TBoundEvent{});
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Список событий не существует!");
  }
}


// Two carriers that end their circuits in the same frame: the first in
// carrier order is passed at once, the second on the next frame.
TEST(DetectorFindings, TonalDetectionsOfOneFrameAreAllPassed) {
  TTonalDetector det;
  for (int f = 0; f < kTonalCarriers; ++f) det.GetTRC(static_cast<TTonalFreq>(f)).SetKoeffPK1(0.001);
  auto dsp = std::make_unique<t_dsp2term_save>();
  t_syn2host syn{};
  t_geoparams geo{};
  for (TTonalFreq f : {tfreq420, tfreq480}) {
    for (int s = 0; s < kSubSamples; ++s) {
      const bool tone = s < 6;
      // Bit 0 is set during the tone, and the carrier in tenths of a hertz starts at bit 1: 420 Hz
      // gives 4200, which needs 13 bits and so stays clear of the field at bit 16. From the
      // seventh sub-sample on the word is 0, which ends the circuit.
      dsp->TonalRes.TonalResPK1[f][s] = tone ? (1u | ((kTonalFreqHz[f] * 10) << 1) | (1u << 16) | (8000u << 18)) : 0u;
      // After the tone the amplitude runs 11, 12, 13 and then stays at 13, the level the later
      // blocks repeat, so no jump appears at the block border.
      dsp->TonalRes.AmplitudesPK1[f][s] = static_cast<std::uint32_t>(tone ? 1000 + 100 * f + s : (s < 9 ? 5 + s : 13));
    }
  }
  TSetsView sets;
  sets.EnabledCorrBD = true;
  test::RecordingDrawer drawer;
  Findings found;
  // Lives outside the loop because it holds the waiting detection between blocks; a new one for
  // each block would lose the 480 circuit.
  TTonalFindingsStep step;
  std::vector<std::uint32_t> passed;
  for (int block = 0; block < 3; ++block) {
    det.PutData(*dsp, syn, geo);
    TLinkTRC chosen{};
    if (step.Pass(det, {&sets, &drawer, &found}, chosen)) passed.push_back(chosen.Params.Freq);
    // The next blocks bring no new data.
    for (TTonalFreq f : {tfreq420, tfreq480}) {
      for (int s = 0; s < kSubSamples; ++s) {
        dsp->TonalRes.TonalResPK1[f][s] = 0;
        dsp->TonalRes.AmplitudesPK1[f][s] = 13;
      }
    }
  }
  // The first round passes 420, the second the waiting 480 and the third nothing, so neither
  // circuit is reported twice.
  EXPECT_EQ(passed, (std::vector<std::uint32_t>{420, 480}));
  EXPECT_EQ(found.trc, 2);
  EXPECT_EQ(drawer.events.size(), 2u);
  EXPECT_EQ(step.PendingCount(), 0u);
}

}  // namespace
}  // namespace orb

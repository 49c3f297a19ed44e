/*
 * Feeds made-up rail currents, block by block, through a car position model and then into the
 * joint detector, and compares the joints found with the place where the currents dip or rise.
 * Each sub-sample has a running number k, so a test describes its current as a function of k and
 * looks up the route position of the same k afterwards. The position model has to take a block
 * before the detector does, since the detector is created on that car. Further tests cover the
 * frame-ready flags, temperature, display curves, mode tables and the texts of the notices.
 */
#include "processing/joints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "processing/tests/detector_support.h"

namespace orb {
namespace {

constexpr std::uint32_t kNormal = 2000;  // raw: 2.44 A

using Currents = std::function<std::pair<std::uint32_t, std::uint32_t>(int k)>;

// A flat dip of the raw current to 40 % over `length` sub-samples from
// `from`, deepest (35 %) at from + deepest.
std::uint32_t Dip(int k, int from, int length, int deepest) {
  // The dip is half-open: Dip(k, 400, 50, 45) covers k = 400 to 449, with its lowest value at 445.
  if (k < from || k >= from + length) return kNormal;
  // Multiplying before dividing keeps the integer values exact: 2000 * 35 / 100 = 700 and 2000 *
  // 40 / 100 = 800.
  return k == from + deepest ? kNormal * 35 / 100 : kNormal * 40 / 100;
}

// A position model at 10 m/s (a base of 39 sub-samples) and a detector made
// from the settings; every block's sub-samples are numbered k from 0.
class JointRig {
 public:
  test::Car car;
  test::BlockRun run;
  TSetsView sets;
  TModesView modes;
  std::unique_ptr<TJointDetector> det;
  // The index equals k only while blocks come through Feed. A bare Put appends a block's entries
  // without advancing the block number, so later entries would be shifted.
  std::vector<float> dist;             // route distance of sub-sample k (reference point)
  std::vector<std::int64_t> samples;   // path count of sub-sample k
  std::vector<TJointPoint> joints;
  int block = 0;

  // Passing make = false leaves det null, so that a test can change sets first; Make must then be
  // called before the first Feed.
  explicit JointRig(double speed = 10.0, bool make = true) : run(speed, 5) {
    if (make) Make();
  }
  void Make() { det = CreateJointDetector(sets, modes, &car.wagon); }

  // The block number carries on between calls, so k keeps growing over several Feeds. Other words
  // of the frame, such as temperature, are not touched here and may be set beforehand.
  void Feed(int blocks, const Currents& current) {
    for (int b = 0; b < blocks; ++b, ++block) {
      auto& stk = run.dsp->Stk;
      for (int i = 0; i < kSubSamples; ++i) {
        const int k = block * kSubSamples + i;
        const auto [r, l] = current(k);
        stk.ADCR[i] = r;
        stk.ADCL[i] = l;
        stk.DistanceArr[i] = static_cast<std::uint32_t>(k);
      }
      Put();
    }
  }
  void Put() {
    run.Advance();
    // The car goes first so that the detector works with the positions of this same block.
    car.wagon.PutData(*run.dsp, run.syn, run.geo);
    det->PutData(*run.dsp, run.syn, run.geo);
    for (int i = 0; i < kSubSamples; ++i) {
      dist.push_back(car.wagon.SampleWagonRouteDistance(i));
      samples.push_back(car.wagon.GetDSPSample(i));
    }
    while (det->JointsCount() > 0) joints.push_back(det->FetchJoint());
  }
};

TEST(JointDetector, BaseLengthFollowsTheSpeed) {
  // A sub-sample lasts 0.01792 s, so at 10 m/s it spans 0.1792 m and a 7 m base takes 39.06,
  // rounded to 39; at 20 m/s it is 19.5, rounded to 20. At standstill the quotient has no value
  // and 750 is expected.
  const std::pair<double, std::uint32_t> cases[] = {{0.0, 750}, {20.0, 20}, {10.0, 39}};
  for (auto [speed, base] : cases) {
    JointRig rig(speed);
    rig.Feed(1, [](int) { return std::make_pair(kNormal, kNormal); });
    EXPECT_EQ(rig.det->NumSamplesPerVagonBase(), base) << speed;
  }
}

// A dip of both currents to 40 % over more than a wagon base gives exactly one
// joint, half a wagon base behind the deepest point, with both currents.
TEST(JointDetector, DipOnBothRailsIsOneJoint) {
  JointRig rig;
  rig.Feed(40, [](int k) { return std::make_pair(Dip(k, 400, 50, 45), Dip(k, 400, 50, 45)); });
  ASSERT_EQ(rig.joints.size(), 1u);
  const TJointPoint& j = rig.joints[0];
  // 700 is the lowest raw value of the dip, 35 % of 2000, so the joint carries the minimum and not
  // the 800 of the flat part.
  EXPECT_FLOAT_EQ(j.JointCurr[0], static_cast<float>(700 * kUOISAmpPerRaw) * 20);
  EXPECT_FLOAT_EQ(j.JointCurr[1], j.JointCurr[0]);
  // Distances are in km: 0.0035 is 3.5 m, half of the 7 m base.
  EXPECT_FLOAT_EQ(j.Distance, rig.dist[445] - 0.0035f);
  EXPECT_EQ(j.Samples, rig.samples[445] - rig.car.wagon.WagonBaseInSamples() / 2);
  EXPECT_FLOAT_EQ(j.Ordinate, static_cast<float>(100.0 + j.Distance));
  EXPECT_GT(j.HoldLo[0], 0);
  EXPECT_EQ(rig.det->RightJointsCount(), 1u);
  EXPECT_EQ(rig.det->LeftJointsCount(), 1u);
}

TEST(JointDetector, ShortDipIsNoJoint) {
  JointRig rig;
  // Five sub-samples are about 0.9 m of travel, far below the 39 of a base.
  rig.Feed(40, [](int k) { return std::make_pair(Dip(k, 400, 5, 2), Dip(k, 400, 5, 2)); });
  EXPECT_TRUE(rig.joints.empty());
}

TEST(JointDetector, DipOnTheRightRailOnly) {
  JointRig rig;
  rig.Feed(40, [](int k) { return std::make_pair(Dip(k, 400, 50, 45), kNormal); });
  ASSERT_EQ(rig.joints.size(), 1u);
  EXPECT_GT(rig.joints[0].JointCurr[0], 0);
  // A side without a joint holds -1, which the display factor of 20 turns into -20.
  EXPECT_FLOAT_EQ(rig.joints[0].JointCurr[1], -20.0f);
  EXPECT_EQ(rig.det->LeftJointsCount(), 0u);

  TNotice n;
  ShowJointBalloon(true, false, [&](const TNotice& x) { n = x; }, 101.25f);
  EXPECT_EQ(n.Title, "Обнаружен изостык");
  EXPECT_EQ(n.Text, "Обнаружен только правый изостык!\rОрдината изостыка 101.250 км");
}

// A left dip within half a base after a right one: one joint at the right
// side's place with both currents.
TEST(JointDetector, RightThenLeftWithinHalfABase) {
  JointRig rig;
  // The deepest points are at 445 and 455, 10 sub-samples apart, while half a base is about 19.
  rig.Feed(40, [](int k) { return std::make_pair(Dip(k, 400, 50, 45), Dip(k, 410, 50, 45)); });
  ASSERT_EQ(rig.joints.size(), 1u);
  EXPECT_GT(rig.joints[0].JointCurr[0], 0);
  EXPECT_GT(rig.joints[0].JointCurr[1], 0);
  EXPECT_FLOAT_EQ(rig.joints[0].Distance, rig.dist[445] - 0.0035f);
}

TEST(JointDetector, NoJointWhileLockedAfterCreation) {
  JointRig rig;
  // The dip at k = 10 to 59 falls into the first three blocks. The run goes on to k = 499 so that
  // the lock has ended by the check below.
  rig.Feed(20, [](int k) { return std::make_pair(Dip(k, 10, 50, 45), Dip(k, 10, 50, 45)); });
  EXPECT_TRUE(rig.joints.empty());
  EXPECT_FALSE(rig.det->LockDetection());
  // Fetching from an empty queue is allowed and gives a joint with current -1, here without the
  // display factor.
  EXPECT_EQ(rig.det->FetchJoint().JointCurr[0], -1.0f);
}

TEST(JointDetector, RisesNeedTheDoubleHold) {
  // A step up to twice the current, then a slow return: with the double
  // hold the peak is a joint; without it nothing is.
  auto rise = [](int k) {
    std::uint32_t v = kNormal;
    if (k >= 400 && k < 500) v = kNormal * 2;
    // The current falls by 10 per sub-sample, from 4000 at k = 500 through 3000 at 600 to 2010 at
    // 699, so the return has no sharp edge.
    if (k >= 500 && k < 700) v = kNormal * 2 - kNormal * static_cast<std::uint32_t>(k - 500) / 200;
    return std::make_pair(v, v);
  };
  // DoubleHold is switched on in both runs; type 2 ignores the setting and type 3 takes it up.
  for (std::uint32_t type : {2u, 3u}) {
    JointRig rig(10.0, false);
    rig.sets.ModeUOR.DoubleHold = true;
    rig.sets.StateUOR.ORB_JST_Type = type;
    rig.Make();
    EXPECT_EQ(rig.det->DoubleHold(), type >= 3);
    rig.Feed(40, rise);
    // The joint must lie before the place of k = 500, which ties it to the plateau and not to the
    // slow return.
    for (const auto& j : rig.joints) EXPECT_LT(j.Distance, rig.dist[500]);
    EXPECT_EQ(rig.joints.size(), type >= 3 ? 1u : 0u) << type;
  }
}

TEST(JointDetector, FramesWithoutJointData) {
  JointRig rig;
  rig.Feed(6, [](int) { return std::make_pair(kNormal, kNormal); });
  const double before = rig.det->OscCurrRight()[24];
  EXPECT_FALSE(rig.det->ReadyChangeSOIS());
  // One marked sub-sample is enough to make the whole frame count as not ready. The odd current of
  // 1 would show up in the curve if the frame were taken over.
  rig.run.dsp->Stk.DistanceArr[24] = kNoJointData;
  rig.run.dsp->Stk.ADCR[24] = 1;
  rig.Put();
  EXPECT_FALSE(rig.det->ReadyDataSOIS());
  EXPECT_TRUE(rig.det->ReadyChangeSOIS());
  EXPECT_EQ(rig.det->OscCurrRight()[24], before);
  // Feed writes k over the mark, so data are ready again. The change flag is up for this block and
  // drops with the next one that brings no change.
  rig.Feed(1, [](int) { return std::make_pair(kNormal, kNormal); });
  EXPECT_TRUE(rig.det->ReadyDataSOIS());
  EXPECT_TRUE(rig.det->ReadyChangeSOIS());
  rig.Feed(1, [](int) { return std::make_pair(kNormal, kNormal); });
  EXPECT_FALSE(rig.det->ReadyChangeSOIS());
}

TEST(JointDetector, TemperatureOfTwentyBlocks) {
  // Temperature words: renewed every 20 blocks from their mean.
  JointRig rig;
  for (int b = 0; b < 20; ++b) {
    EXPECT_EQ(rig.det->Term(), 0.0f);
    // The words run from 1200 to 1390 in steps of 10, which gives the mean of 1295 used below. The
    // check above also shows that Term is still 0 after 19 blocks.
    for (auto& t : rig.run.dsp->Stk.Term) t = static_cast<std::uint32_t>(1200 + 10 * b);
    rig.Feed(1, [](int) { return std::make_pair(kNormal, kNormal); });
  }
  EXPECT_EQ(rig.det->StructVersion(), jsvUOR);
  EXPECT_NEAR(rig.det->Term(), (1295 * 0.00122 - 0.65 * 2) / 0.00144, 0.01);

  // The interface's control words: the temperature word + 97; the kind sticks.
  JointRig ctrl;
  for (int b = 0; b < 20; ++b) {
    auto& stk = ctrl.run.dsp->Stk;
    // The marker is present in the first five blocks only, yet the kind must still be reported
    // after the twentieth.
    stk.SetUORType(b < 5 ? kUORStatusMarker2 : 0);
    stk.SetUORTerm(117);
    ctrl.Feed(1, [](int) { return std::make_pair(kNormal, kNormal); });
  }
  EXPECT_EQ(ctrl.det->StructVersion(), jsvCtrlUOR);
  EXPECT_FLOAT_EQ(ctrl.det->Term(), 20.0f);
}

TEST(JointDetector, OscillogramsAreScaledForDisplay) {
  JointRig rig;
  rig.Feed(10, [](int) { return std::make_pair(kNormal, 1000u); });
  EXPECT_NEAR(rig.det->OscCurrLeft()[0], 1000 * kUOISAmpPerRaw * 20, 1e-9);  // smoothed, settled
  rig.det->SetGiveFiltredOsc(1, false);
  // With a constant current the unsmoothed curve has the same value as the settled smoothed one.
  EXPECT_NEAR(rig.det->OscCurrLeft()[0], 1000 * kUOISAmpPerRaw * 20, 1e-9);
  // The holds lie 26 % below and above the current: 1480 and 2520 raw for 2000. The dips to 800
  // and the rise to 4000 in the other tests go well past them.
  EXPECT_NEAR(rig.det->OscHoldLoRight()[0], kNormal * kUOISAmpPerRaw * 0.74 * 20, 1e-4);
  EXPECT_NEAR(rig.det->OscHoldHiRight()[0], kNormal * kUOISAmpPerRaw * 1.26 * 20, 1e-4);
  EXPECT_THROW(rig.det->SetGiveFiltredOsc(2, true), ERangeError);
}

TEST(JointDetector, ModeTablesAndSettings) {
  TSetsView sets;
  // A refused mode still changes the setting: 2 becomes 3 and 23 becomes 22, so false does not
  // mean that sets was left alone.
  EXPECT_FALSE(SetUORMode(sets, 2));
  EXPECT_EQ(sets.ModeUOR.BoostUOR, 3);
  EXPECT_FALSE(SetUORMode(sets, 23));
  EXPECT_EQ(sets.ModeUOR.BoostUOR, 22);
  EXPECT_TRUE(SetUORMode(sets, 9));
  EXPECT_EQ(sets.ModeUOR.BoostUOR, 9);
  EXPECT_EQ(UORModeNumber(9), 15);
  EXPECT_EQ(UORModeNumber(20), 1);
  EXPECT_EQ(UORModeNumber(2), -1);
  std::uint8_t row = 0, col = 0;
  EXPECT_TRUE(UORModeCell(15, row, col));
  EXPECT_EQ(row, 4);
  EXPECT_EQ(col, 3);
  // The value 99 shows that a failed lookup leaves the caller's row as it was.
  row = col = 99;
  EXPECT_FALSE(UORModeCell(21, row, col));
  EXPECT_EQ(row, 99);

  TJointDetector d;
  d.SetAutoHoldMax(1.5f);
  d.SetAutoHoldMin(-0.5f);
  EXPECT_EQ(d.AutoHoldMax(), 1.0f);
  EXPECT_EQ(d.AutoHoldMin(), 0.0f);
  d.SetCorrelationInterval(3);
  EXPECT_EQ(d.CorrelationInterval(), 3.0f);
}

TEST(JointDetector, SelfTestNotice) {
  TNotice n;
  auto tray = [&](const TNotice& x) { n = x; };
  TJLS2STResult r{};
  r.Connected = true;
  // True means passed: the notice lists the right antenna and the left coil, whose flags stay
  // false from the initialisation.
  r.LeftAM = r.RightKPI = r.UOR = true;
  ShowUOISSelfTestBalloon(r, tray);
  EXPECT_EQ(n.Title, "ВНИМАНИЕ! Не пройден ВСК УОИС!");
  EXPECT_EQ(n.Icon, TNoticeIcon::Warning);
  EXPECT_EQ(n.Text,
            " При ВСК УОИС диагностирован отказ:\r - правая антенна АМ-1 (Прд. 2)\r - левая катушка КПИ-3 (Прм. 1)"
            "\rИнформация занесена в протокол.\rСообщите об этом разработчикам.");
  // Without a link the part flags are not reported, although they are unchanged from the case
  // above.
  r.Connected = false;
  ShowUOISSelfTestBalloon(r, tray);
  EXPECT_EQ(n.Text, "Связь с УОИС-2 отсутствует.\rИнформация занесена в протокол.\rСообщите об этом разработчикам.");
}

}  // namespace
}  // namespace orb

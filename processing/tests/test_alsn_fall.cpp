#include "processing/alsn_fall.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/exception.h"

namespace orb {
namespace {

// Feeds the currents one graph point at a time; returns the indexes of the
// points at which a jump was reported.
struct FallRun {
  TGraphCurrentArray graph;
  TALSNJumpDetector det{&graph};
  std::vector<int> reports;

  void Feed(const std::vector<float>& currents) {
    for (float c : currents) {
      TGrafCurrent p;
      p.CurrentALSN = c;
      graph.push_back(p);
      if (det.FSMDetect()) reports.push_back(static_cast<int>(graph.size() - 1));
    }
  }
};

struct FallCase {
  const char* name;
  std::vector<float> currents;
  std::vector<int> reports;
  float value;    // LastJumpValue of the last report
  int index;      // LastCurrIndex
  float holdDown = 1.0f;
};

TEST(ALSNJumpDetector, FallsOfTheDefaultDetector) {
  const FallCase cases[] = {
      // A fall of 1.6 A held for two points.
      {"sustained fall", {5.0f, 5.0f, 3.5f, 3.6f, 3.4f}, {4}, -1.6f, 1},
      // Just under the 1 A threshold: a 0.95 A fall is never reported.
      {"fall under the threshold", {5.0f, 5.0f, 4.05f, 4.05f, 4.05f, 4.05f}, {}, 0.0f, -1},
      // The current comes back within Epsylon: abandoned.
      {"abandoned", {5.0f, 4.8f, 5.0f, 5.0f}, {}, 0.0f, -1},
      // The first point of a fall is not part of the minimum.
      {"one-point notch", {5.0f, 2.0f, 4.5f, 4.5f}, {}, 0.0f, -1},
      // The same fall under a lower threshold.
      {"fall over a lower threshold", {5.0f, 5.0f, 4.05f, 4.05f, 4.05f, 4.05f}, {4}, -0.95f, 1, 0.9f},
      // A higher threshold lets the sustained fall pass.
      {"fall under a higher threshold", {5.0f, 5.0f, 3.5f, 3.6f, 3.4f}, {}, 0.0f, -1, 2.0f},
      // A rise is ignored without UseUpJump.
      {"rise", {2.0f, 5.0f, 5.0f, 5.0f}, {}, 0.0f, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FallRun run;
    EXPECT_EQ(run.det.HoldDown(), 1.0f);  // the default
    run.det.SetHoldDown(c.holdDown);
    EXPECT_EQ(run.det.HoldDown(), c.holdDown);
    run.Feed(c.currents);
    EXPECT_EQ(run.reports, c.reports);
    EXPECT_NEAR(run.det.LastJumpValue(), c.value, 1e-5);
    EXPECT_EQ(run.det.LastCurrIndex(), c.index);
  }
}

TEST(ALSNJumpDetector, RisesUseTheSpeedFactor) {
  auto runWith = [](const std::vector<float>& currents, float holdUp = 1.0f) {
    auto run = std::make_unique<FallRun>();
    EXPECT_EQ(run->det.HoldUp(), 1.0f);  // the default
    run->det.SetHoldUp(holdUp);
    run->det.SetUseUpJump(true);
    run->det.SetKvUp(TALSNJumpDetector::KvUpFromSpeed(30));  // threshold 3 x HoldUp
    run->Feed(currents);
    return run;
  };
  EXPECT_TRUE(runWith({1.0f, 3.5f, 3.5f, 3.5f})->reports.empty());                        // 2.5 A
  EXPECT_EQ(runWith({1.0f, 3.5f, 3.5f, 3.5f}, 0.8f)->reports, std::vector<int>{3});  // over 2.4 A
  auto run = runWith({1.0f, 4.5f, 4.6f, 4.6f});                     // 3.5 A held
  ASSERT_EQ(run->reports, std::vector<int>{3});
  EXPECT_NEAR(run->det.LastJumpValue(), 3.6f, 1e-5);
  EXPECT_EQ(run->det.LastCurrIndex(), 0);
  EXPECT_FLOAT_EQ(TALSNJumpDetector::KvUpFromSpeed(10), 1.0f);
}

TEST(ALSNJumpDetector, OnlyNewPointsAdvanceTheMachine) {
  FallRun run;
  // One point right after creation is not looked at.
  run.Feed({5.0f});
  EXPECT_EQ(run.det.State(), alsnfsmstAccum);
  run.Feed({3.0f});
  EXPECT_EQ(run.det.State(), alsnfsmstDownJumpAccum);
  // A second call without a new point changes nothing.
  EXPECT_FALSE(run.det.FSMDetect());
  EXPECT_EQ(run.det.State(), alsnfsmstDownJumpAccum);

  // A reset keeps the newest point seen; the graph emptied and grown again
  // starts from its new point.
  run.det.ResetFSM();
  EXPECT_EQ(run.det.LastCurrIndex(), -1);
  run.graph.clear();
  EXPECT_FALSE(run.det.FSMDetect());
  run.Feed({4.0f, 4.0f, 2.0f, 2.0f, 2.0f});
  EXPECT_EQ(run.reports, std::vector<int>{4});
  EXPECT_EQ(run.det.LastCurrIndex(), 1);
}

TEST(ALSNJumpDetector, FallNote) {
  TNotice got;
  FormatALSNFallNote([&](const TNotice& n) { got = n; }, -1.6f, 123.456f);
  EXPECT_EQ(got.Title, "Перепад тока АЛСН");
  EXPECT_EQ(got.Text, "Ордината перепада: 123.456 км\rАмплитуда перепада: -1.600 А");
  FormatALSNFallNote({}, 1, 1);  // no callback: nothing
}

}  // namespace
}  // namespace orb

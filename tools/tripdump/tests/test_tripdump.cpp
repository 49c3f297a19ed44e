// orbtrip-dump on a recorded trip: the program runs, loads the trip and
// prints what the synthesis planted; bad arguments are refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/process.h"
#include "testing/temp_dir.h"
#include "testing/trips/trip_recording.h"

namespace orb {
namespace {

std::string Program() { return (std::filesystem::canonical("/proc/self/exe").parent_path() / "orbtrip-dump").string(); }

TEST(TripDump, PrintsTheLoadedTripAsJson) {
  testing::TempDir dir{"orb-dump"};
  signals::Scenario sc;
  sc.Name = "dump";
  sc.Duration = 30;
  sc.Speed = {{0, 60}};
  signals::ALSNSection a;
  a.From = -50;
  a.To = 1000;
  a.Code = signals::kCodeZh;
  sc.ALSN.push_back(a);
  signals::TonalCircuit t;
  t.From = 100;
  t.To = 300;
  sc.Tonal.push_back(t);
  testing::RecordSyntheticTrip(sc, dir.Str("trip"));
  const auto out = dir / "out.json";
  const TExecResult r = ExecAndWait({Program(), dir.Str("trip")}, out.string(), 60000);
  ASSERT_TRUE(r.Success()) << r.Error << " " << r.ExitCode << testing::ReadFileBytes(out);
  const std::string json = testing::ReadFileBytes(out);
  EXPECT_NE(json.find("\"entries\": 1"), std::string::npos) << json;
  EXPECT_NE(json.find("\"Ж\": "), std::string::npos);
  EXPECT_NE(json.find("\"code\": \"420/8\""), std::string::npos);
  EXPECT_NE(json.find("\"notes\": []"), std::string::npos);

  EXPECT_EQ(ExecAndWait({Program()}, "", 10000).ExitCode, 2);
  EXPECT_EQ(ExecAndWait({Program(), dir.Str("trip"), "--bogus"}, "", 10000).ExitCode, 2);
  EXPECT_EQ(ExecAndWait({Program(), dir.Str("missing")}, "", 10000).ExitCode, 2);
}

}  // namespace
}  // namespace orb

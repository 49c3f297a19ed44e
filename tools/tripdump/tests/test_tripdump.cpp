// orbtrip-dump on a recorded trip: the program runs, loads the trip and
// prints what the synthesis planted; bad arguments are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "testing/temp_dir.h"
#include "testing/trips/trip_recording.h"

namespace orb {
namespace {

std::string Program() { return (std::filesystem::canonical("/proc/self/exe").parent_path() / "orbtrip-dump").string(); }

TEST(TripDump, PrintsTheLoadedTripAsJson) {
  testing::TempDir dir{"orb-dump"};
  signals::Scenario sc = signals::SteadyRun("dump", 30);
  sc.ALSN.push_back({.From = -50, .To = 1000, .Code = signals::kCodeZh});
  sc.Tonal.push_back({.From = 100, .To = 300});
  testing::RecordSyntheticTrip(sc, dir.Str("trip"));
  auto listing = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir / "trip")) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto pristine = listing();
  const auto out = dir / "out.json";
  const TExecResult r = ExecAndWait({Program(), dir.Str("trip")}, out.string(), 60000);
  ASSERT_TRUE(r.Success()) << r.Error << " " << r.ExitCode << testing::ReadFileBytes(out);
  EXPECT_EQ(listing(), pristine);  // no markers table, no clip folder
  const std::string json = testing::ReadFileBytes(out);
  EXPECT_NE(json.find("\"entries\": 1"), std::string::npos) << json;
  EXPECT_NE(json.find("\"Ж\": "), std::string::npos);
  EXPECT_NE(json.find("\"code\": \"420/8\""), std::string::npos);
  EXPECT_NE(json.find("\"notes\": []"), std::string::npos);

  // The dump writes nothing into the trip, and a marker row whose time is no
  // number is left out with a note.
  testing::WriteFileBytes(dir / "trip" / "trip.orbmrkrs",
                          "TripTime;Time;Text;Sound;SoundLen\r0,0001;45000;kept;;0\r;45000;dropped;;0\r");
  const auto before = listing();
  const TExecResult marked = ExecAndWait({Program(), dir.Str("trip")}, out.string(), 60000);
  const std::string json2 = testing::ReadFileBytes(out);
  ASSERT_TRUE(marked.Success()) << marked.ExitCode << json2;
  EXPECT_NE(json2.find("\"kept\""), std::string::npos) << json2;
  EXPECT_EQ(json2.find("\"dropped\""), std::string::npos) << json2;
  EXPECT_NE(json2.find("метка 2 пропущена"), std::string::npos) << json2;
  EXPECT_EQ(listing(), before);

  EXPECT_EQ(ExecAndWait({Program()}, "", 10000).ExitCode, 2);
  EXPECT_EQ(ExecAndWait({Program(), dir.Str("trip"), "--bogus"}, "", 10000).ExitCode, 2);
  EXPECT_EQ(ExecAndWait({Program(), dir.Str("missing")}, "", 10000).ExitCode, 2);
}

}  // namespace
}  // namespace orb

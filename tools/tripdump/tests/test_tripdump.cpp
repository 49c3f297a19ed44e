// orbtrip-dump on a recorded trip: the program runs, loads the trip and
// prints what the synthesis planted; bad arguments are refused.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "testing/temp_dir.h"
#include "testing/trips/junction_trip.h"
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

// The trip folder's file a kept input of the trip folder's fuzzing harness
// becomes: its first byte picks the name (as the harness does), the rest is
// the file.
void PlaceFuzzInput(const std::string& Input, const std::filesystem::path& Trip) {
  static const char* const kNames[] = {"trip.orbsn", "ORBResults/copy.orbsn",
                                       "ORBResults/2025.01.15 10-00-00-000 (1).orbrslt", "trip.orbmrkrs",
                                       "point.saut"};
  if (Input.empty()) return;
  std::filesystem::create_directories(Trip / "ORBResults");
  const char* name = kNames[static_cast<unsigned char>(Input[0]) % (sizeof kNames / sizeof *kNames)];
  testing::WriteFileBytes(Trip / name, Input.substr(1));
}

// Whatever a trip holds (a NaN in a SAUT point file, names whose bytes are
// not UTF-8), the dump is JSON: each kept fuzzing input of the trip folder's
// harness beside a short recording (named as the harness's SAUT point names
// its recording) in a folder whose name is not UTF-8, parsed by a strict JSON
// parser.
TEST(TripDump, TheDumpOfEveryKeptFuzzingInputIsJson) {
  testing::TempDir dir{"orb-dump-json"};
  const testing::RecordedTrip rec = testing::RecordSyntheticTrip(signals::SteadyRun("json", 10), dir.Str("recorded"));
  ASSERT_EQ(rec.Files.size(), 1u);
  std::filesystem::rename(dir / "recorded" / rec.Files[0], dir / "recorded" / "поездка.orb");
  std::vector<std::filesystem::path> inputs;
  for (const auto& e : std::filesystem::directory_iterator(ORB_TRIP_FOLDER_INPUTS)) inputs.push_back(e.path());
  std::sort(inputs.begin(), inputs.end());
  ASSERT_FALSE(inputs.empty());
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.filename().string());
    const auto trip = dir / (input.filename().string() + " \xC0\xFF");
    std::filesystem::copy(dir / "recorded", trip, std::filesystem::copy_options::recursive);
    PlaceFuzzInput(testing::ReadFileBytes(input), trip);
    const auto out = dir / (input.filename().string() + ".json");
    const TExecResult r = ExecAndWait({Program(), trip.string()}, out.string(), 60000);
    const std::string json = testing::ReadFileBytes(out);
    ASSERT_TRUE(r.Success()) << r.ExitCode << "\n" << json;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError)
        << error.errorString().toStdString() << " at " << error.offset << ": "
        << json.substr(static_cast<std::size_t>(std::max(0, error.offset - 40)), 80);
    EXPECT_TRUE(doc.isObject());
  }
}

// A trip whose recording breaks between two files: the break keeps its two
// filler points (0 A, 0 km/h) for itself; the circuit after it has the
// values and faults of its own measured points only.
TEST(TripDump, TheCircuitAfterARecordingBreakCountsOnlyItsOwnPoints) {
  testing::TempDir dir{"orb-dump-break"};
  testing::JunctionTrip rec(dir.Str("trip"));
  const auto out = dir / "out.json";
  const TExecResult r = ExecAndWait({Program(), "--points", dir.Str("trip")}, out.string(), 60000);
  const std::string json = testing::ReadFileBytes(out);
  ASSERT_TRUE(r.Success()) << r.ExitCode << "\n" << json.substr(0, 2000);
  const QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
  const QJsonArray entries = doc["entries"].toArray(), points = doc["alsn"].toArray();
  auto range = [](const QJsonObject& e) {
    const QJsonArray a = e["alsn_points"].toArray();
    return std::pair{a[0].toInt(), a[1].toInt()};
  };
  int fillers = 0;
  for (const QJsonValue& p : points) fillers += p.toObject()["filler"].toBool();
  EXPECT_EQ(fillers, 2);
  int checked = 0;
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const QJsonObject e = entries[i].toObject();
    const auto [b, end] = range(e);
    if (e["break"].toBool()) {
      // The break holds its filler points and nothing else counts them.
      ASSERT_LE(b, end) << i;
      for (int k = b; k <= end; ++k) EXPECT_TRUE(points[k].toObject()["filler"].toBool()) << k;
      ASSERT_LT(i + 1, entries.size());
      const QJsonObject next = entries[i + 1].toObject();
      const auto [nb, ne] = range(next);
      ASSERT_LE(nb, ne);
      double lo = 1e9, sum = 0;
      for (int k = nb; k <= ne; ++k) {
        const QJsonObject p = points[k].toObject();
        EXPECT_FALSE(p["filler"].toBool()) << k;
        lo = std::min(lo, p["current"].toDouble());
        sum += p["current"].toDouble();
      }
      const QJsonObject cur = next["current"].toObject();
      EXPECT_NEAR(cur["min"].toDouble(), lo, 1e-4);
      EXPECT_NEAR(cur["avg"].toDouble(), sum / (ne - nb + 1), 1e-3);
      EXPECT_GE(cur["start"].toDouble(), lo - 1e-4);
      EXPECT_GT(lo, 1.0);  // a measured current, not a filler's 0
      EXPECT_FALSE(next["alsn_fail"].toArray().contains("CurrentBelow")) << json.substr(0, 4000);
      ++checked;
      continue;
    }
    for (int k = b; k <= end && k >= 0; ++k) EXPECT_FALSE(points[k].toObject()["filler"].toBool()) << i << " " << k;
  }
  EXPECT_EQ(checked, 1);
}

// A recording without a data block: the dump prints what it read and ends
// with 1, as the viewer's summary does for it.
TEST(TripDump, ARecordingWithoutDataBlocksEndsWith1) {
  testing::TempDir dir{"orb-dump-empty"};
  testing::TripRecordingOptions none;
  none.Frames = 0;
  testing::RecordSyntheticTrip(signals::SteadyRun("empty", 5), dir.Str("trip"), none);
  const auto out = dir / "out.txt";
  const TExecResult r = ExecAndWait({Program(), dir.Str("trip")}, out.string(), 60000);
  const std::string text = testing::ReadFileBytes(out);
  EXPECT_EQ(r.ExitCode, 1) << text;
  EXPECT_EQ(text.rfind("{", 0), 0u) << text;
  EXPECT_NE(text.find("\"blocks\": 0"), std::string::npos) << text;
}

// A NUL byte in a block's operator label: the label is shown without it,
// with a note, and the trip loads.
TEST(TripDump, ALabelWithANulIsANote) {
  testing::TempDir dir{"orb-dump-nul"};
  testing::TripRecordingOptions o;
  o.Markers = {{4, std::string("1\0" "2", 3)}};
  testing::RecordSyntheticTrip(signals::SteadyRun("nul", 10), dir.Str("trip"), o);
  const auto out = dir / "out.json";
  const TExecResult r = ExecAndWait({Program(), dir.Str("trip")}, out.string(), 60000);
  const std::string json = testing::ReadFileBytes(out);
  ASSERT_TRUE(r.Success()) << r.ExitCode << "\n" << json;
  EXPECT_NE(json.find("\"text\": \"12\""), std::string::npos) << json;
  EXPECT_NE(json.find("метка блока 4 содержит недопустимые символы"), std::string::npos) << json;
}

// Paths that cannot be walked (a folder that is a symbolic-link loop, one
// inside a trip, a path longer than the system takes) and recordings whose
// headers are bad: a clear error and an exit code, never an abort; a trip
// that could not be opened still prints its JSON with the reason.
TEST(TripDump, UnwalkablePathsAndBadHeadersEndWithAnExitCode) {
  testing::TempDir dir{"orb-dump-hostile"};
  std::filesystem::create_directory_symlink(dir / "loop", dir / "loop");
  std::string deep = dir.Str("x");
  while (deep.size() < 5000) deep += "/" + std::string(200, 'd');
  const auto out = dir / "out.json";
  for (const std::string& path : {dir.Str("loop"), deep}) {
    SCOPED_TRACE(path.substr(0, 80));
    const TExecResult r = ExecAndWait({Program(), path}, out.string(), 60000);
    EXPECT_TRUE(r.Exited) << r.Signal;
    EXPECT_EQ(r.ExitCode, 2);
  }
  // A trip holding a link loop beside its recording loads.
  testing::RecordSyntheticTrip(signals::SteadyRun("loop", 5), dir.Str("trip"));
  std::filesystem::create_directory_symlink(dir / "trip" / "a.orb", dir / "trip" / "a.orb");
  std::filesystem::create_directory_symlink(dir / "trip" / "b.orbsn", dir / "trip" / "b.orbsn");
  {
    const TExecResult r = ExecAndWait({Program(), dir.Str("trip")}, out.string(), 60000);
    EXPECT_TRUE(r.Exited) << r.Signal;
    EXPECT_EQ(testing::ReadFileBytes(out).rfind("{", 0), 0u);
  }
  // Recordings with bad headers only: exit 1 with the JSON of what was read.
  std::filesystem::create_directories(dir / "bad");
  std::string header(72 + 49 + 200, '\0');
  header.replace(0, 4, "XXXX");
  testing::WriteFileBytes(dir / "bad" / "a.orb", header);
  const TExecResult r = ExecAndWait({Program(), dir.Str("bad")}, out.string(), 60000);
  const std::string json = testing::ReadFileBytes(out);
  EXPECT_EQ(r.ExitCode, 1) << json;
  EXPECT_EQ(json.rfind("{", 0), 0u) << json;
  EXPECT_NE(json.find("\"blocks\": 0"), std::string::npos) << json;
  EXPECT_NE(json.find("\"error\": "), std::string::npos) << json;
  QJsonParseError error{};  // the error line follows the JSON
  QJsonDocument::fromJson(QByteArray::fromStdString(json.substr(0, json.find("\n}") + 2)), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
}

// A trip folder whose name begins with '-': after "--", or named as it
// stands when it exists; an option that is no folder stays an error.
TEST(TripDump, AFolderNamedLikeAnOptionIsTaken) {
  testing::TempDir dir{"orb-dump-dash"};
  testing::RecordSyntheticTrip(signals::SteadyRun("dash", 5), dir.Str("-trip"));
  TExecOptions here;
  here.WorkingDirectory = dir.Path();
  EXPECT_EQ(ExecAndWait({Program(), "--", "-trip"}, "", 60000, here).ExitCode, 0);
  EXPECT_EQ(ExecAndWait({Program(), "-trip"}, "", 60000, here).ExitCode, 0);
  EXPECT_EQ(ExecAndWait({Program(), "-trap"}, "", 60000, here).ExitCode, 2);
  EXPECT_EQ(ExecAndWait({Program(), "--", "--points"}, "", 60000, here).ExitCode, 2);
}

}  // namespace
}  // namespace orb

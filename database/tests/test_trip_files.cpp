/*
 * Checks how a trip's results are saved one per file and how a session file is rebuilt from them.
 * The fixture puts a copy of the session and the result files into the trip's ORBResults folder;
 * RestoreSession hangs the results onto the copy and writes the session into the trip folder,
 * where the tests read it back as a component tree. That tree is compared with expected parents
 * and counts, or with a live session saved with its results in place. Other tests cover the file
 * names, the moves between a session file and its backup, and the refusals, after which no session
 * file may appear.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "database/tests/tree_compare.h"
#include "database/tests/trip_session.h"
#include "database/trip_files.h"
#include "model/rail_objects.h"
#include "platform/component_stream.h"
#include "platform/exception.h"
#include "platform/file_operations.h"
#include "testing/messages.h"
#include "testing/temp_dir.h"

using namespace orb;
using namespace orb::dbtest;
namespace fs = std::filesystem;

namespace {

class TripFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reading a component file makes objects by the class name written in it, so the classes must
    // be known before a test reads one.
    RegisterRailObjectClasses();
    trip_ = dir_.Str("2024.05.06 10-11");
    fs::create_directories(trip_);
  }

  // The folder name has to match the one TTripFiles uses; the first test compares the two.
  std::string ResultsDir() const { return trip_ + "/ORBResults"; }

  // The copy of the session taken when the capture started.
  void WriteCopy(const std::string& name = "Луга - Псков.orbsn") {
    // The rebuilt session gets the file name of this copy, which is why the tests look for that
    // name in the trip folder.
    TBranchLine copy(nullptr);
    BuildTripSession(copy);
    // Makes the ORBResults folder, which must exist before the copy can be saved into it.
    TTripFiles::CheckResultsDir(trip_);
    copy.SaveToFile(ResultsDir() + "/" + name);
  }

  // One result file per entry (parent type, parent key), each with an ALSN code.
  // With original set, the live session with its results is saved there too.
  void WriteResults(const std::vector<std::pair<int, int>>& parents, const std::string& original = "") {
    TBranchLine live(nullptr);
    TripSession t = BuildTripSession(live);
    int number = 0;
    for (auto [type, key] : parents) {
      ++number;
      // The key chooses only between the two stations, and only for type 0; types 1 to 5 each have
      // one fixed object. {0, 999} therefore hangs under station A here, while its file carries a
      // key that no station of the copy has.
      TRailObject* parent = key == 42 ? t.C : t.A;
      switch (type) {
        case 1: parent = t.Way; break;
        case 2: parent = t.Block; break;
        case 3: parent = t.TC0; break;
        case 4: parent = t.TC1; break;
        case 5: parent = t.JTC; break;
        default: break;
      }
      auto* r = new TBlockResults(&live);
      r->SetParams(TripResult(number, type, key));
      r->ParamsToParamsList();
      parent->AddBlockResults(r);
      r->AddALSNResults(TripALSN(number));
      // Written after the ALSN code was added, so the file holds the code as well.
      TTripFiles::BlockResultsBackUp(*r, trip_);
    }
    if (!original.empty()) live.SaveToFile(original);
  }

  std::unique_ptr<TBranchLine> ReadSession(const std::string& file) {
    // Null when the root of the file is not a TBranchLine; the tests check for that before they
    // use the tree.
    return std::unique_ptr<TBranchLine>(dynamic_cast<TBranchLine*>(ReadComponentFromTextFile(file)));
  }

  orb::testing::TempDir dir_{"orb-trip"};
  // One level below dir_: a file put straight into dir_ is outside the trip and is not found as
  // its session.
  std::string trip_;
};

TEST_F(TripFiles, ResultFilesWithinOneMillisecondGetDistinctNamesAndComponentNames) {
  TBranchLine live(nullptr);
  TripSession t = BuildTripSession(live);
  TBlockResults* r1 = t.A->AddBlockResults(TripResult(1, 0, 40));
  TBlockResults* r2 = t.C->AddBlockResults(TripResult(2, 0, 42));
  // Two saves in a row can fall within the same millisecond, so the time alone would not tell the
  // files apart; the counter in brackets does.
  std::string f1 = TTripFiles::BlockResultsBackUp(*r1, trip_);
  std::string f2 = TTripFiles::BlockResultsBackUp(*r2, trip_);
  EXPECT_NE(f1, f2);
  EXPECT_NE(r1->Name(), r2->Name());
  // Date, time to the millisecond, then the counter, which is the only captured group.
  std::regex form(R"(^\d{4}\.\d\d\.\d\d \d\d-\d\d-\d\d-\d{3} \((\d+)\)\.orbrslt$)");
  std::smatch m1, m2;
  std::string n1 = ExtractFileName(f1), n2 = ExtractFileName(f2);
  ASSERT_TRUE(std::regex_match(n1, m1, form)) << n1;
  ASSERT_TRUE(std::regex_match(n2, m2, form)) << n2;
  EXPECT_EQ(ExtractFileDir(f1), ResultsDir());
  // The component in the file carries the file's counter.
  std::string text = orb::testing::ReadFileBytes(f2);
  // rfind with position 0 matches only at the start of the text, so this is the very first line of
  // the file.
  EXPECT_EQ(text.rfind("object BlockResults" + m2[1].str() + ": TBlockResults\r\n", 0), 0u) << text.substr(0, 80);
  // Compared as numbers: as texts, "10" would come before "9".
  EXPECT_GT(std::stoll(m2[1].str()), std::stoll(m1[1].str()));
}

TEST_F(TripFiles, ResultFilesAreTakenInTheOrderTheyWereSaved) {
  TTripFiles::CheckResultsDir(trip_);
  // Copies a file manager made beside a result ("Копия …", "… (copy)") are
  // no results of the trip.
  for (const char* name : {"2024.05.06 10-11-13-001 (100).orbrslt", "2024.05.06 10-11-12-999 (5).orbrslt",
                           "2024.05.06 10-11-13-001 (99).orbrslt", "notes.txt", "x.orbrsltbak",
                           "Копия 2024.05.06 10-11-13-001 (99).orbrslt", "2024.05.06 10-11-13-001 (99) (copy).orbrslt",
                           "2024.05.06 10-11-13-001 (99) (1).orbrslt", "2024.05.06 10-11-13-001 ().orbrslt",
                           "2024.05.06 10-11-13 (7).orbrslt"})
    orb::testing::WriteFileBytes(ResultsDir() + "/" + name, "");
  // Ordered by time first and then by the counter as a number: 99 comes before 100, though as text
  // "(100)" would sort ahead of "(99)".
  std::vector<std::string> expected{"2024.05.06 10-11-12-999 (5).orbrslt", "2024.05.06 10-11-13-001 (99).orbrslt",
                                    "2024.05.06 10-11-13-001 (100).orbrslt"};
  EXPECT_EQ(TTripFiles::ResultFiles(trip_), expected);
  // Files with the right extension but a name of another form are listed apart, in plain text
  // order; notes.txt and x.orbrsltbak appear in neither list.
  std::vector<std::string> stray{"2024.05.06 10-11-13 (7).orbrslt", "2024.05.06 10-11-13-001 ().orbrslt",
                                 "2024.05.06 10-11-13-001 (99) (1).orbrslt",
                                 "2024.05.06 10-11-13-001 (99) (copy).orbrslt",
                                 "Копия 2024.05.06 10-11-13-001 (99).orbrslt"};
  EXPECT_EQ(TTripFiles::StrayResultFiles(trip_), stray);
}

TEST_F(TripFiles, SessionFileBackupsAreFoundByTheirExactExtension) {
  for (const char* name : {"x.orbsnbak", "x.orbsn", "Y.ORBSN", "a.orbsnbak2"})
    orb::testing::WriteFileBytes(trip_ + "/" + name, name);
  // Case counts: Y.ORBSN is not taken for a session file. The name comes back without its folder.
  EXPECT_EQ(TTripFiles::FindORBSN(trip_), "x.orbsn");
  EXPECT_EQ(TTripFiles::FindORBSNBackup(trip_), "x.orbsnbak");
  EXPECT_EQ(TTripFiles::FindORBSNBackup2(trip_), "a.orbsnbak2");

  // A continued capture moves the session aside, replacing the older backup.
  EXPECT_TRUE(TTripFiles::BackupORBSN(trip_));
  EXPECT_FALSE(fs::exists(trip_ + "/x.orbsn"));
  // Each file was filled with its own name, so the content shows that the session replaced the
  // older backup.
  EXPECT_EQ(orb::testing::ReadFileBytes(trip_ + "/x.orbsnbak"), "x.orbsn");
  // An empty name means that no session file was found.
  EXPECT_EQ(TTripFiles::FindORBSN(trip_), "");
  EXPECT_TRUE(TTripFiles::BackupORBSN(trip_));  // nothing to move

  EXPECT_TRUE(TTripFiles::RestoreORBSN(trip_));
  EXPECT_EQ(orb::testing::ReadFileBytes(trip_ + "/x.orbsn"), "x.orbsn");
  EXPECT_FALSE(fs::exists(trip_ + "/x.orbsnbak"));

  EXPECT_TRUE(TTripFiles::HideORBSN(trip_, true));
  EXPECT_TRUE(FileHidden(trip_ + "/x.orbsn"));
  // Hiding the file does not keep it from being found.
  EXPECT_EQ(TTripFiles::FindORBSN(trip_), "x.orbsn");
  EXPECT_TRUE(TTripFiles::HideORBSN(trip_, false));
  EXPECT_FALSE(FileHidden(trip_ + "/x.orbsn"));
}

TEST_F(TripFiles, AFailedMoveIsReported) {
  orb::testing::WriteFileBytes(trip_ + "/x.orbsn", "session");
  fs::create_directory(trip_ + "/x.orbsnbak");  // a folder where the backup goes
  // Keeps the folder from being empty, so it cannot give way to the backup as an empty one might.
  orb::testing::WriteFileBytes(trip_ + "/x.orbsnbak/keep", "");
  EXPECT_FALSE(TTripFiles::BackupORBSN(trip_));
  // After a failed move the session must still be in its place, unchanged.
  EXPECT_EQ(orb::testing::ReadFileBytes(trip_ + "/x.orbsn"), "session");
}

TEST_F(TripFiles, ResultsFolderThatCannotBeMadeIsNamed) {
  // A plain file under the folder's name makes creating the folder fail.
  orb::testing::WriteFileBytes(ResultsDir(), "a file in the way");
  EXPECT_EQ(test::MessageOf([&] { TTripFiles::CheckResultsDir(trip_); }), "не удалось создать каталог " + ResultsDir());
}

TEST_F(TripFiles, RebuiltSessionKeepsTheResultsOfEveryObjectKind) {
  WriteCopy();
  // Station, way, block section, both kinds of track circuit, tonal track
  // circuit, and one result whose station is not on the route.
  WriteResults({{0, 40}, {1, 61}, {2, 71}, {3, 71}, {4, 81}, {5, 91}, {0, 999}, {0, 42}});
  ASSERT_TRUE(TTripFiles::RestoreSession(trip_, ""));
  std::string rebuilt = trip_ + "/Луга - Псков.orbsn";
  ASSERT_TRUE(fs::exists(rebuilt));
  auto session = ReadSession(rebuilt);
  ASSERT_TRUE(session);
  EXPECT_EQ(session->BranchType(), brtpSession);
  // Eight files but seven results: the one with key 999 finds no station in the copy and is left
  // out, without failing the rebuild.
  ASSERT_EQ(session->BlockResultsCount(), 7);
  std::vector<std::pair<TRailObjConst, int>> parents;
  for (int i = 0; i < session->BlockResultsCount(); ++i) {
    TBlockResults* r = session->GetBlockResult(i);
    auto* parent = dynamic_cast<TRailObject*>(r->Parent());
    ASSERT_TRUE(parent);
    parents.emplace_back(parent->ObjType(), r->Params().BlockNumber);
    ASSERT_EQ(r->ALSNResultsCount(), 1);
    // Both numbers were made from the same counter, so their match shows that each code came back
    // under its own result.
    EXPECT_EQ(r->GetALSNResult(0)->Params().ALSNnumber, r->Params().BlockNumber);
  }
  // Types 3 and 4 are both rocTC, and the numbers go from 6 to 8 because result 7 is the one left
  // out.
  std::vector<std::pair<TRailObjConst, int>> expected{{rocStation, 1}, {rocHaulWay, 2}, {rocBlock, 3}, {rocTC, 4},
                                                      {rocTC, 5},      {rocJTC, 6},     {rocStation, 8}};
  // The branch's list follows the stream (station A, the haul's objects,
  // station C); every result hangs under its own object.
  std::sort(parents.begin(), parents.end(), [](auto& a, auto& b) { return a.second < b.second; });
  EXPECT_EQ(parents, expected);
  // Station C has result 8 alone, so the result without a station was not moved here.
  EXPECT_EQ(session->GetStation(1)->BlockResultsCount(), 1);

  // Under another name (the trip-open form's temporary file).
  ASSERT_TRUE(TTripFiles::RestoreSession(trip_, "tempsession.orbsntmp"));
  EXPECT_TRUE(fs::exists(trip_ + "/tempsession.orbsntmp"));
  // A name that leads out of the trip folder is refused.
  EXPECT_THROW(TTripFiles::RestoreSession(trip_, "../elsewhere.orbsn"), Exception);
}

TEST_F(TripFiles, RebuiltSessionEqualsTheSessionTheTerminalKept) {
  WriteCopy();
  // Kept outside the trip folder, where it cannot be mistaken for the trip's own session file.
  std::string original = dir_.Str("original.orbsn");
  WriteResults({{0, 40}, {5, 91}, {4, 81}, {3, 71}, {2, 71}, {1, 61}, {0, 42}}, original);
  ASSERT_TRUE(TTripFiles::RestoreSession(trip_, ""));
  auto kept = ReadSession(original);
  auto rebuilt = ReadSession(trip_ + "/Луга - Псков.orbsn");
  ASSERT_TRUE(kept && rebuilt);
  // Two trees without results would also be equal; the count makes sure that the comparison covers
  // all seven.
  ASSERT_EQ(rebuilt->BlockResultsCount(), 7);
  dbtest::ExpectSameTree(*kept, *rebuilt);
}

// The stations of a route file all have key 0: each result goes back to the
// station of its place in the route, as in the session the terminal kept.
TEST_F(TripFiles, RebuiltSessionOfARouteFileTripEqualsTheKeptOne) {
  {
    TBranchLine copy(nullptr);
    BuildTripSession(copy, true);
    copy.CalculateRouteTrace(false);  // the route as the terminal traced it
    TTripFiles::CheckResultsDir(trip_);
    copy.SaveToFile(ResultsDir() + "/Луга - Псков.orbsn");
  }
  const std::string original = dir_.Str("original.orbsn");
  {
    TBranchLine live(nullptr);
    TripSession t = BuildTripSession(live, true);
    // Traced in the same way as the copy, so that the distances in the results fit the stations
    // there.
    live.CalculateRouteTrace(false);
    // With every key 0 only the distances tell the stations apart, so their stretches must not
    // overlap.
    ASSERT_LT(t.A->EndDistance(), t.C->BeginDistance());
    int number = 0;
    // Result 1 goes to A, results 2 and 3 to C; putting them all on the first station with key 0
    // would give counts of 3 and 0 below.
    for (TStation* station : {t.A, t.C, t.C}) {
      ++number;
      TBlockResultsParams p = TripResult(number, 0, 0);
      p.BeginDistance = static_cast<float>(station->BeginDistance());
      p.EndDistance = static_cast<float>(station->EndDistance());
      auto* r = new TBlockResults(&live);
      r->SetParams(p);
      r->ParamsToParamsList();
      station->AddBlockResults(r);
      r->AddALSNResults(TripALSN(number));
      TTripFiles::BlockResultsBackUp(*r, trip_);
    }
    live.SaveToFile(original);
  }
  ASSERT_TRUE(TTripFiles::RestoreSession(trip_, ""));
  auto kept = ReadSession(original);
  auto rebuilt = ReadSession(trip_ + "/Луга - Псков.orbsn");
  ASSERT_TRUE(kept && rebuilt);
  EXPECT_EQ(rebuilt->GetStation(0)->BlockResultsCount(), 1);
  EXPECT_EQ(rebuilt->GetStation(1)->BlockResultsCount(), 2);
  dbtest::ExpectSameTree(*kept, *rebuilt);
}

TEST_F(TripFiles, NoRebuildWithoutTheCopyOrWithoutResults) {
  EXPECT_FALSE(TTripFiles::RestoreSession(trip_, ""));  // no ORBResults at all
  WriteCopy();
  // The copy alone is not enough: without a result file the answer is false and no session is
  // written.
  EXPECT_FALSE(TTripFiles::RestoreSession(trip_, ""));
  EXPECT_EQ(TTripFiles::FindORBSN(trip_), "");
  // Now the other way round: a result file but no copy to hang it on.
  fs::remove(ResultsDir() + "/Луга - Псков.orbsn");
  WriteResults({{0, 40}});
  EXPECT_FALSE(TTripFiles::RestoreSession(trip_, ""));
  EXPECT_EQ(TTripFiles::FindORBSN(trip_), "");
}

TEST_F(TripFiles, DamagedResultFileStopsTheRebuildAndWritesNothing) {
  WriteCopy();
  WriteResults({{0, 40}});
  // The year 2099 sorts this file last, so the good result comes before the damaged one and still
  // nothing may be written. TFoo is a class the reader does not know.
  orb::testing::WriteFileBytes(ResultsDir() + "/2099.01.01 00-00-00-000 (1).orbrslt",
                          "object X: TFoo\r\n  Params = (\r\n    'a=1')\r\nend\r\n");
  EXPECT_THROW(TTripFiles::RestoreSession(trip_, ""), EFilerError);
  EXPECT_EQ(TTripFiles::FindORBSN(trip_), "");
  // A known class this time, but the text breaks off in the middle of a property.
  orb::testing::WriteFileBytes(ResultsDir() + "/2099.01.01 00-00-00-000 (1).orbrslt", "object X: TBlockResults\r\n  Par");
  EXPECT_THROW(TTripFiles::RestoreSession(trip_, ""), EFilerError);
  // A copy that is no session at all.
  fs::remove(ResultsDir() + "/2099.01.01 00-00-00-000 (1).orbrslt");
  // The copy now holds the bytes of a result file, so its root is a TBlockResults. ResultFiles
  // gives bare names, hence the folder put in front.
  orb::testing::WriteFileBytes(ResultsDir() + "/Луга - Псков.orbsn",
                          orb::testing::ReadFileBytes(TTripFiles::ResultFiles(trip_).at(0).insert(0, ResultsDir() + "/")));
  EXPECT_THROW(TTripFiles::RestoreSession(trip_, ""), EFilerError);
  EXPECT_EQ(TTripFiles::FindORBSN(trip_), "");
}

// An empty route has no stations or blocks to carry results, so they hang directly under the
// branch, here with type 6 and key -1.
TEST_F(TripFiles, EmptyRouteSessionTakesItsResultsItself) {
  TBranchLine copy(nullptr);
  copy.SetBranchType(brtpSession);
  copy.SetEmptyRoute(true);
  copy.ChangeEmptyRouteOrdins(100, 101);
  TTripFiles::CheckResultsDir(trip_);
  copy.SaveToFile(ResultsDir() + "/100,000 - 101,000.orbsn");

  TBranchLine live(nullptr);
  live.SetBranchType(brtpSession);
  live.SetEmptyRoute(true);
  // The live route ends at 103 and the copy at 101; the check of EndOrdin at the end relies on the
  // two being different.
  live.ChangeEmptyRouteOrdins(100, 103);
  for (int n = 1; n <= 2; ++n) {
    TBlockResults* r = live.AddBlockResults(TripResult(n, 6, -1));
    r->AddALSNResults(TripALSN(n));
    TTripFiles::BlockResultsBackUp(*r, trip_);
  }
  ASSERT_TRUE(TTripFiles::RestoreSession(trip_, ""));
  // The file keeps the name of the copy, although the route it holds now ends elsewhere.
  auto session = ReadSession(trip_ + "/100,000 - 101,000.orbsn");
  ASSERT_TRUE(session);
  EXPECT_TRUE(session->EmptyRoute());
  ASSERT_EQ(session->BlockResultsCount(), 2);
  EXPECT_EQ(session->GetBlockResult(1)->ALSNResultsCount(), 1);
  // Neither the copy's 101 nor the live 103: the end of the rebuilt route follows from the results
  // added to it.
  EXPECT_FLOAT_EQ(session->EndOrdin(), 102.5f);
}

TEST_F(TripFiles, RepairBringsBackASessionFile) {
  WriteCopy();
  WriteResults({{0, 40}});
  // With a copy and a result at hand the session is rebuilt, and its bare file name is returned.
  EXPECT_EQ(TTripFiles::RepairSessionFile(trip_), "Луга - Псков.orbsn");
  // With a backup only: the backup goes back.
  orb::testing::TempDir other("orb-trip2");
  // This folder has no ORBResults, so only the backup is left. Its text is no session, yet it goes
  // back as it is: the repair moves the file without reading it as one.
  orb::testing::WriteFileBytes(other.Str("y.orbsnbak"), "old");
  EXPECT_EQ(TTripFiles::RepairSessionFile(other.Str()), "y.orbsn");
  EXPECT_EQ(orb::testing::ReadFileBytes(other.Str("y.orbsn")), "old");
}

}  // namespace

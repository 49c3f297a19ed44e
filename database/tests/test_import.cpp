// Branch files stored in the database and read back, routes and their
// content, on real embedded databases.
#include <gtest/gtest.h>

#include "database/tests/branch_file.h"
#include "database/tests/db_objects_support.h"
#include "database/tests/import_both_ways.h"
#include "database/tests/tree_compare.h"
#include "platform/component_stream.h"
#include "database/sql_batch.h"
#include "testing/messages.h"
#include "tools/demo/demo_route.h"

namespace orb {
namespace {

using dbtest::BuildFileBranch;
using dbtest::DatabaseKeys;
using dbtest::ExpectSameTree;
using dbtest::FileBranchOptions;
using dbtest::ObjectsTest;

class ImportTest : public ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    AddRoad(1, "Октябрьская", {3});
    dm_->OnScriptProgressProc = [&](TScriptOperationType op, int progress, const std::string& text) {
      if (op == scrptopStart) started_ = text;
      if (op == scrptopProgress) progress_.push_back(progress);
      if (op == scrptopStop) ++stopped_;
    };
  }
  std::string SaveFile(TBranchLine& b, const std::string& name = "ветка.orbbr") {
    std::string file = (Root() / name).string();
    b.SaveToFile(file);
    return file;
  }

  std::string started_;
  std::vector<int> progress_;
  int stopped_ = 0;
};

TEST_F(ImportTest, BranchFileReadBackFromTheDatabaseIsTheSameTree) {
  TBranchLine file(nullptr);
  BuildFileBranch(file);
  std::string name = SaveFile(file);
  int key = dm_->BranchLineToBDFromFile(name);
  ASSERT_GT(key, 0);
  EXPECT_EQ(started_, "загрузка ветки из файла");
  EXPECT_EQ(progress_, (std::vector<int>{33, 66}));
  EXPECT_EQ(stopped_, 1);
  EXPECT_EQ(prompts_.Count(), 0u);

  TORBBranches fromFile;
  fromFile.LoadSingleBranch(name);
  TORBBranches fromBase;
  LoadBranch(fromBase, key);
  const TBranchLine& a = *fromFile.CurrentBranch();
  const TBranchLine& b = *fromBase.CurrentBranch();
  EXPECT_EQ(b.RailStructVersion(), 11);
  EXPECT_TRUE(b.LoadedFull());
  ASSERT_EQ(b.StationsCount(), 3);
  ExpectSameTree(a, b, DatabaseKeys());
  EXPECT_NEAR(a.EndDistance(), b.EndDistance(), 1e-6);
  EXPECT_GT(b.EndDistance(), 20);

  // Kilometres: 999.5 m and 1002.25 m written, 1000.0004 m left at 1000.
  EXPECT_EQ(Count("KILOMETRES"), 21);
  EXPECT_EQ(Count("KILOMETRES", "KM_LENGTH <> 1000"), 2);
  EXPECT_EQ(Value("select count(*) from KILOMETRES where KM_VALUE = 105 and KM_LENGTH = 999.5"), 1);

  // Changed, then deleted.
  TBlockParams row;
  int blockKey = b.GetHaul(0)->GetWay(0)->GetBlock(1)->Params().BlockKey;
  dm_->GetBlockParams(blockKey, row);
  EXPECT_EQ(row.Signal, 3);
  EXPECT_EQ(row.KPT, 7);
  EXPECT_EQ(row.SignalOffset, 50);
  row.Name = "3А";
  dm_->UpdateBlock(row);
  TORBBranches again;
  LoadBranch(again, key);
  EXPECT_EQ(again.CurrentBranch()->GetHaul(0)->GetWay(0)->GetBlock(1)->Params().Name, "3А");
  dm_->DeleteBranch(again);
  for (const char* table : {"BRANCH_LINES", "BRANCH_NODES", "HAULS", "HAUL_WAYS", "BLOCKS", "BLOCK_TRANSLATIONS", "JTCS",
                            "OTHER_OBJECTS", "KILOMETRES", "NODES_DIRECTIONS"})
    EXPECT_EQ(Count(table), 0) << table;
  EXPECT_EQ(Count("SAUT_POINTS", "STATIONS_POINT = 0"), 0);
}

TEST_F(ImportTest, TwoStationsOneHaulAndAStationAlreadyInTheDatabase) {
  StoreBranch({{"Луга", 5}, {"Батецкая", 30}});
  long long stations = Count("STATIONS");
  TBranchLine file(nullptr);
  FileBranchOptions o;
  o.ThirdStation = false;
  o.BranchName = "Луга - Серебрянка";
  BuildFileBranch(file, o);
  int key = dm_->BranchLineToBD(file);
  EXPECT_EQ(progress_, (std::vector<int>{50}));
  EXPECT_EQ(Count("BRANCH_LINES", "BRANCH_KEY = " + std::to_string(key)), 1);
  EXPECT_EQ(Count("HAULS", "BRANCH_KEY = " + std::to_string(key)), 1);
  // Луга was there: no new station, a new node, and it is nodal now.
  EXPECT_EQ(Count("STATIONS"), stations + 1);
  EXPECT_EQ(Value("select NODAL from STATIONS where NAME = 'Луга'"), 1);
  EXPECT_EQ(Count("BRANCH_NODES", "STN_KEY = (select STN_KEY from STATIONS where NAME = 'Луга')"), 2);
  // Луга keeps its own SAUT points; the new station would have brought its own.
  EXPECT_EQ(Count("SAUT_POINTS", "STATIONS_POINT = 1"), 0);
  // Way 1: two block sections from one group with its own values each; the
  // odd way's single section.
  EXPECT_EQ(Count("BLOCKS"), 3);
  EXPECT_EQ(Value("select SIGNAL from BLOCKS where NAME = '3'"), 3);
  EXPECT_EQ(Value("select AUTO_CORRECTION from BLOCKS where NAME = '1'"), 1);
  EXPECT_EQ(Text("select TC_NAME from BLOCK_TRANSLATIONS"), "1-1П");
  EXPECT_EQ(Value("select JTC_GENERATOR from JTCS where NAME = '2ТРЦ'"), 0);
  EXPECT_EQ(Value("select JTC_GENERATOR from JTCS where NAME = '1 ТРЦ'"), 1);
}

TEST_F(ImportTest, UserSkipsOrStopsAtAFailingItem) {
  // Block sections of a road that does not exist: the group step fails.
  TBranchLine file(nullptr);
  FileBranchOptions o;
  o.BlockRoadKey = 77;
  BuildFileBranch(file, o);

  // OK: that way's block sections are skipped, the rest is stored.
  prompts_.SetDefaultAnswer(TPromptResult::Ok);
  int key = dm_->BranchLineToBD(file);
  EXPECT_GT(key, 0);
  ASSERT_GE(prompts_.Count(), 1u);
  EXPECT_EQ(prompts_.Last().caption, "Загрузка ветки из файла");
  EXPECT_EQ(prompts_.Records()[0].text.rfind("Ошибка при загрузке ветки: Дорога с ключом 77", 0), 0u)
      << prompts_.Records()[0].text;
  EXPECT_NE(prompts_.Records()[0].text.find(".\r\nПродолжить загрузку?"), std::string::npos);
  EXPECT_EQ(Count("HAUL_WAYS"), 3);
  EXPECT_EQ(Count("BLOCKS"), 0);
  EXPECT_EQ(Count("BRANCH_NODES", "BRANCH_KEY = " + std::to_string(key)), 3);
  EXPECT_EQ(Count("OTHER_OBJECTS"), 0);  // the rest of the way goes with them

  // Cancel on the first question: the line, its first stations, haul and way stay.
  dm_->DeleteStation(key, static_cast<int>(Value("select STN_KEY from STATIONS where NAME = 'Псков'")));
  Exec("delete from BRANCH_LINES");
  Exec("delete from STATIONS");
  prompts_.Clear();
  prompts_.SetDefaultAnswer(std::nullopt);
  prompts_.QueueAnswer(TPromptResult::Cancel);
  key = dm_->BranchLineToBD(file);
  EXPECT_GT(key, 0);
  EXPECT_EQ(prompts_.Count(), 1u);
  EXPECT_EQ(Count("BRANCH_LINES"), 1);
  EXPECT_EQ(Count("BRANCH_NODES"), 2);
  EXPECT_EQ(Count("HAULS"), 1);
  EXPECT_EQ(Count("HAUL_WAYS"), 1);
  EXPECT_EQ(stopped_, 2);
  EXPECT_FALSE(dm_->InTransaction());
}

TEST_F(ImportTest, AFailureNobodyIsAskedAboutLeavesNoHalfStoredBranch) {
  // The third station on the second's ordinate: the server refuses its node.
  TBranchLine file(nullptr);
  BuildFileBranch(file);
  file.GetStation(2)->Params().AxisOrdinate = 110;
  file.GetStation(2)->GetBranchNode(0)->Params().AxisOrdinate = 110;
  EXPECT_THROW(dm_->BranchLineToBD(file), EDatabaseError);
  for (const char* table : {"BRANCH_LINES", "STATIONS", "BRANCH_NODES", "HAULS", "HAUL_WAYS", "BLOCKS", "SAUT_POINTS"})
    EXPECT_EQ(Count(table), 0) << table;
  EXPECT_EQ(stopped_, 1);

  // Without anybody to ask, a failing item takes the whole import back too.
  TBranchLine bad(nullptr);
  FileBranchOptions o;
  o.BlockRoadKey = 77;
  BuildFileBranch(bad, o);
  dm_->Prompts = nullptr;
  EXPECT_THROW(dm_->BranchLineToBD(bad), ERailObjError);
  EXPECT_EQ(Count("BRANCH_LINES"), 0);

  // A line of one station is refused before anything is written.
  TBranchLine one(nullptr);
  one.AddStation(TStationParams{});
  EXPECT_EQ(test::MessageOf([&] { dm_->BranchLineToBD(one); }), "ветка содержит менее чем 2 станции");
  EXPECT_FALSE(dm_->InTransaction());
}

TEST_F(ImportTest, NamesFromTheFileAreStoredAsTheyStand) {
  TBranchLine file(nullptr);
  FileBranchOptions o;
  o.WayName = "1'; --";
  o.BlockName = "'); drop";
  BuildFileBranch(file, o);
  file.GetStation(1)->Params().Name = "Р'); delete --";
  file.GetStation(1)->ParamsToParamsList();
  std::string name = SaveFile(file, "hostile.orbbr");
  int key = dm_->BranchLineToBDFromFile(name);
  EXPECT_GT(key, 0);
  EXPECT_EQ(Count("STATIONS"), 3);
  EXPECT_EQ(Count("STATIONS", "NAME = 'Р''); delete --'"), 1);
  EXPECT_EQ(Count("HAUL_WAYS", "NAME = '1''; --'"), 1);
  EXPECT_EQ(Count("BLOCKS", "NAME = '''); drop'"), 1);
}

TEST_F(ImportTest, RouteOverTwoLinesJoinsAtTheirCommonStation) {
  int b1 = StoreBranch({{"А", 1}, {"Б", 2}, {"В", 3}});
  StoreBranch({{"Б", 10}, {"Г", 20}});
  dm_->GetRouteView("", -1, -1);
  TRouteHauls& hauls = dm_->RouteSelHauls();
  std::string text;
  for (const char* t : {"А - Б", "Б - Г"}) text += (text.empty() ? "" : " ") + std::to_string(hauls.Objects(hauls.IndexOf(t))->RouteHaulParams().HaulKey);
  int route = dm_->RouteToBase(text, "А - Г");
  // Ways for the route's hauls (a route needs its ways to be travelled).
  for (int h : {0, 1}) {
    THaulWayParams wp =
        StoreEvenWay(hauls.Objects(hauls.IndexOf(h == 0 ? "А - Б" : "Б - Г"))->RouteHaulParams().HaulKey, "1",
                     h == 0 ? 1.1f : 10.1f, h == 0 ? 1.9f : 19.9f);
    TBlockParams bp;
    bp.WayKey = wp.HaulWayKey;
    dm_->BlocksGroupToBase(bp, {});
  }
  std::unique_ptr<TBranchLine> r = dbtest::LineOfStream(content::RouteStream(*dm_, route));
  ASSERT_EQ(r->BranchItemsCount(), 5);
  EXPECT_EQ(r->GetStation(0)->Params().Name, "А");
  EXPECT_EQ(r->GetStation(1)->Params().Name, "Б");
  EXPECT_EQ(r->GetStation(2)->Params().Name, "Г");
  // No directions stored: the trace makes them, a new one where the junction
  // says the ordinates go on in another system.
  EXPECT_EQ(r->RailStructVersion(), 10);
  EXPECT_FLOAT_EQ(r->GetStation(1)->Params().AxisOrdinate, 2);
  EXPECT_FLOAT_EQ(r->GetStation(1)->Params().OutAxisOrdinate, 10);
  EXPECT_EQ(r->NodesDirectionsCount(), 2);
  EXPECT_EQ(r->GetStation(1)->Params().BranchKey, b1);
  EXPECT_EQ(r->GetHaul(1)->Params().Name, "Б - Г");
  EXPECT_EQ(r->GetHaul(1)->Params().Even, 1);

  // Into the catalogue: travelled as one route.
  TORBBranches cat;
  LoadOnlyRoute(cat);
  if (HasFatalFailure()) return;
  const TBranchLine& line = *cat.CurrentBranch();
  EXPECT_EQ(line.StationsCount(), 3);
  EXPECT_TRUE(line.LoadedFull());
  EXPECT_NEAR(line.EndDistance(), 1.0 + 10.0, 1e-3);
  EXPECT_THROW(content::RouteStream(*dm_, route + 100), ERailObjError);
}

// The demo line (a route line, no branch record of its own) under Cyrillic
// names: a track circuit, a block section of one tonal circuit only, and a
// block section whose single circuit is numbered as if after a translation.
void BuildCyrillicRoute(TBranchLine& b) {
  FillDemoRoute(b, {.A = "Альфа", .B = "Бета", .C = "Гамма", .LastCircuit = "9ЧП"});
}

// Kind and name of every object below the line but the kilometres, in order.
std::vector<std::string> ObjectNames(const TRailObject& o) {
  std::vector<std::string> names;
  for (int i = 0; i < o.RailObjectsCount(); ++i) {
    const TRailObject& c = *o.GetRailObject(i);
    if (c.ObjType() == rocKilometer) continue;
    names.push_back(c.ClassName() + " " + c.ObjName());
    for (std::string& n : ObjectNames(c)) names.push_back(std::move(n));
  }
  return names;
}

TEST_F(ImportTest, RouteLineReadBackKeepsItsNamesCircuitsAndDirection) {
  TBranchLine file(nullptr);
  BuildCyrillicRoute(file);
  const int branch = dm_->BranchLineToBD(file);
  ASSERT_GT(branch, 0);
  dm_->GetRouteView("", -1, -1);
  const TRouteHauls& hauls = dm_->RouteSelHauls();
  std::string keys;
  for (const char* name : {"Альфа - Бета", "Бета - Гамма"}) {
    const int i = hauls.IndexOf(name);
    ASSERT_GE(i, 0) << name;
    keys += (keys.empty() ? "" : " ") + std::to_string(hauls.Objects(i)->RouteHaulParams().HaulKey);
  }
  const int route = dm_->RouteToBase(keys, "Альфа - Гамма");
  EXPECT_EQ(Count("BLOCKS", "TC_NAME = '9ЧП'"), 1);

  // From the tables and from the content procedure's stream alike.
  TORBBranches cat;
  LoadOnlyRoute(cat);
  if (HasFatalFailure()) return;
  const std::unique_ptr<TBranchLine> tables = dbtest::LineOfStream(content::RouteStream(*dm_, route));
  for (const TBranchLine* read : {cat.CurrentBranch(), tables.get()}) {
    // The same objects under the same names (the nodes are named by the database).
    std::vector<std::string> expected = ObjectNames(file), got = ObjectNames(*read);
    std::erase_if(expected, [](const std::string& n) { return n.rfind("TBranchNode", 0) == 0; });
    std::erase_if(got, [](const std::string& n) { return n.rfind("TBranchNode", 0) == 0; });
    EXPECT_EQ(got, expected);
    ASSERT_EQ(read->HaulsCount(), 2);
    for (int h = 0; h < 2; ++h) {
      EXPECT_EQ(read->GetHaul(h)->Params().Even, 1);
      EXPECT_EQ(read->GetHaul(h)->GetWay(0)->Params().Even, 1);
    }
    const TBlock* tonal = read->GetHaul(0)->GetWay(0)->GetBlock(1);
    EXPECT_EQ(tonal->TCsCount(), 0);
    ASSERT_EQ(tonal->JTCsCount(), 1);
    EXPECT_EQ(tonal->GetJTC(0)->Params().Name, "2Т");
    const TBlock* last = read->GetHaul(1)->GetWay(0)->GetBlock(0);
    ASSERT_EQ(last->TCsCount(), 1);
    EXPECT_EQ(last->GetTC(0)->Params().Name, "9ЧП");
    EXPECT_EQ(last->GetTC(0)->Params().TCNumber, 0);
  }
  EXPECT_TRUE(cat.CurrentBranch()->LoadedFull());
}

TEST_F(ImportTest, AContentStreamTheServerAnswersIsLoadedAsItStands) {
  int key = StoreBranch({{"А", 1}, {"Б", 2}});
  TBranchLine file(nullptr);
  BuildFileBranch(file);
  std::vector<std::uint8_t> binary = WriteComponentToBinary(&file);
  dm_->DisConnect();
  {
    TdtmdlORB admin(TORBPro::orbproTerminal);
    admin.Connect("SYSDBA");
    admin.RunOperation([&] { admin.SendFastSQL(SqlCommand::Raw("create table TEST_BLOBS (B blob sub_type binary)")); });
    admin.RunOperation([&] {
      admin.SendFastSQL(SqlCommand("insert into TEST_BLOBS (B) values (?)",
                                   {SqlBytes{std::string(binary.begin(), binary.end())}}));
      admin.SendFastSQL(SqlCommand::Raw(
          "alter procedure GET_BRANCH_CONTENT (IN_BRANCH_KEY integer) returns (BRANCH_LINE_BLOB blob sub_type binary) "
          "as begin select first 1 B from TEST_BLOBS into :BRANCH_LINE_BLOB; suspend; end"));
      admin.SendFastSQL(SqlCommand::Raw("grant select on TEST_BLOBS to procedure GET_BRANCH_CONTENT"));
    });
  }
  dm_->Connect("BDEDITOR");
  TORBBranches cat;
  cat.OnLoadBranchData = [&](TBranchLine&) { dm_->GetBranchContent(cat); };
  dm_->GetBranches(cat);
  ASSERT_EQ(cat.BranchCount(), 1);
  EXPECT_EQ(cat.GetBranch(0)->BranchParams().BranchKey, key);
  cat.ActivateLine(blkBranches, 0);
  ASSERT_TRUE(cat.CurrentBranch());
  // The stream's own line, not the one the tables hold.
  const TBranchLine& line = *cat.CurrentBranch();
  ASSERT_EQ(line.StationsCount(), 3);
  EXPECT_EQ(line.GetStation(2)->Params().Name, "Псков");
}

// A haul at a time or object by object, the database holds the same rows
// under the same keys: the file's line and the demo route line after it.
// Where a statement of a haul fails, the haul is stored object by object: the
// user is asked the same and the same objects are stored.
TEST_F(ImportTest, AHaulAtATimeStoresTheSameRowsAsObjectByObject) {
  const std::string second = (Root() / "second.fdb").string();
  dm_->DisConnect();
  dbtest::fs::copy_file(db_, second);
  dm_->Connect("BDEDITOR");
  TBranchLine file(nullptr), route(nullptr), many(nullptr);
  BuildFileBranch(file);
  BuildCyrillicRoute(route);
  dbtest::BuildManyHauls(many, "Линия", 6, 1);
  for (TBranchLine* line : {&file, &route}) {
    const dbtest::TStoredBothWays both = dbtest::StoreBothWays(*dm_, prompts_, *line, db_, second);
    EXPECT_TRUE(both.AskedAtOnce.empty());
    dbtest::ExpectSameDatabase(both.ObjectByObject, both.AtOnce);
  }
  const dbtest::TStoredBothWays both = dbtest::StoreBothWays(*dm_, prompts_, many, db_, second);
  EXPECT_TRUE(both.AskedObjectByObject.empty());
  EXPECT_TRUE(both.AskedAtOnce.empty());
  dbtest::ExpectSameDatabase(both.ObjectByObject, both.AtOnce);
  EXPECT_GT(both.AtOnce.at("BLOCKS").size(), 60u);
  EXPECT_GT(both.AtOnce.at("BLOCK_TRANSLATIONS").size(), 100u);
  // Far fewer statements (round trips to a server) than object by object.
  EXPECT_LT(both.StatementsAtOnce * 10, both.StatementsObjectByObject)
      << both.StatementsAtOnce << " " << both.StatementsObjectByObject;

  // A tonal circuit's name too long for its column: its group fails.
  TBranchLine bad(nullptr);
  FileBranchOptions o;
  o.BranchName = "Вторая";
  BuildFileBranch(bad, o);
  for (int s = 0; s < bad.StationsCount(); ++s) bad.GetStation(s)->Params().Name += " 2";
  bad.GetHaul(0)->GetWay(0)->GetBlock(0)->GetJTC(0)->Params().Name = std::string(40, 'T');
  prompts_.SetDefaultAnswer(TPromptResult::Ok);
  const dbtest::TStoredBothWays failing = dbtest::StoreBothWays(*dm_, prompts_, bad, db_, second);
  ASSERT_EQ(failing.AskedObjectByObject.size(), 1u);
  EXPECT_EQ(failing.AskedAtOnce, failing.AskedObjectByObject);
  dbtest::ExpectSameRowCounts(failing.ObjectByObject, failing.AtOnce);
  EXPECT_EQ(failing.AtOnce.at("JTCS").size(), both.AtOnce.at("JTCS").size());
}

// Many statements in few blocks: split within the engine's limits of a
// statement's text and messages, each value bound and answered by index.
TEST_F(ImportTest, ABatchOfManyStatementsIsSplitWithinTheEnginesLimits) {
  std::string name;
  for (int k = 0; k < 22; ++k) name += "Ж";
  SqlBatch batch;
  std::vector<std::size_t> results;
  for (int k = 1; k <= 1500; ++k) {
    batch.Add(SqlFormat(sqlInsertOtherObj, {k, 7, name, 1.5 + k, 0.0, 0.0, 10, 1}));
    if (k % 50 == 0)
      results.push_back(batch.AddValue(SqlFormat("select NAME || '%S' from OTHER_OBJECTS where OBJ_KEY = %D", {"'; --", k}), 300));
  }
  const auto blocks = batch.Blocks();
  EXPECT_GT(blocks.size(), 3u);
  for (const auto& b : blocks) EXPECT_LE(b.Cmd.Text().size(), SqlBatch::kMaxText);
  std::vector<std::string> values;
  dm_->RunOperation([&] { values = dm_->RunBatch(batch); });
  EXPECT_EQ(Count("OTHER_OBJECTS"), 1500);
  EXPECT_EQ(Count("OTHER_OBJECTS", "OBJ_ORDINATE = 1501.5 and NAME = '" + name + "'"), 1);
  ASSERT_EQ(values.size(), results.size());
  for (std::size_t i : results) EXPECT_EQ(values[i], name + "'; --");

  // One failing statement: its block is not done at all.
  SqlBatch failing;
  failing.Add(SqlFormat(sqlInsertOtherObj, {5000, 7, "a", 1.0, 0.0, 0.0, 10, 1}));
  failing.Add(SqlFormat(sqlInsertOtherObj, {5001, 7, std::string(40, 'x'), 1.0, 0.0, 0.0, 10, 1}));
  EXPECT_THROW(dm_->RunOperation([&] { dm_->RunBatch(failing); }), EDatabaseError);
  EXPECT_EQ(Count("OTHER_OBJECTS"), 1500);
}

// Blobs are read whole whatever their size: empty, within one segment, at a
// segment's bound and beyond it, and of a long line's content (megabytes).
TEST_F(ImportTest, BlobsOfEverySizeAreReadBackWhole) {
  dm_->DisConnect();
  TdtmdlORB admin(TORBPro::orbproTerminal);
  admin.Connect("SYSDBA");
  admin.RunOperation([&] { admin.SendFastSQL(SqlCommand::Raw("create table TEST_BLOBS (N integer, B blob sub_type binary)")); });
  const std::vector<std::size_t> sizes = {0, 1, 32767, 32768, 65535, 65536, 65537, 3 * 65535 + 17, 5'000'003};
  std::vector<std::string> stored;
  for (std::size_t n : sizes) {
    std::string data(n, '\0');
    for (std::size_t k = 0; k < n; ++k) data[k] = static_cast<char>((k * 131 + n) % 251);
    stored.push_back(data);
  }
  admin.RunOperation([&] {
    for (std::size_t i = 0; i < sizes.size(); ++i)
      admin.SendFastSQL(SqlCommand("insert into TEST_BLOBS (N, B) values (?, ?)",
                                   {static_cast<int>(i), SqlBytes{stored[i]}}));
  });
  std::vector<std::string> read(sizes.size());
  admin.RunOperation([&] {
    admin.ForEachFastRecord(SqlCommand::Raw("select N, B from TEST_BLOBS"), [&] {
      read.at(static_cast<std::size_t>(admin.FastFieldByName("N").AsInteger())) = admin.FastFieldByName("B").AsBytes();
    });
  });
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    SCOPED_TRACE(sizes[i]);
    EXPECT_EQ(read[i].size(), sizes[i]);
    EXPECT_TRUE(read[i] == stored[i]);
  }
}

}  // namespace
}  // namespace orb

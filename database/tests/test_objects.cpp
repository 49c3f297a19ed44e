// Reading and writing railway objects on real embedded databases: operations
// and their transactions, roads and divisions, the branch and route lists,
// stations, hauls and their nodes, ways and what lies on them, routes, the
// route view and the editor's searches.
#include <gtest/gtest.h>

#include "database/tests/db_objects_support.h"
#include "testing/messages.h"

namespace orb {
namespace {

using dbtest::ObjectsTest;

// Operations nest: a failing inner one is undone alone, while the outer one can still be kept.
// Division 2 goes in without trouble but is lost with the duplicate after it, so divisions 1 and 3
// are what remains.
TEST_F(ObjectsTest, AFailingInnerOperationTakesBackOnlyItsOwnStatements) {
  AddRoad(1, "Октябрьская");
  dm_->RunOperation([&] {
    dm_->SendFastSQL(SqlFormat(sqlInsertDivision, {1, 1}));
    // The exception is caught inside the outer lambda. If it got out, the outer operation would
    // fail too and division 1 would be lost with it.
    EXPECT_THROW(dm_->RunOperation([&] {
      dm_->SendFastSQL(SqlFormat(sqlInsertDivision, {1, 2}));
      dm_->SendFastSQL(SqlFormat(sqlInsertDivision, {1, 1}));  // a duplicate: fails
    }),
                 EDatabaseError);
    dm_->SendFastSQL(SqlFormat(sqlInsertDivision, {1, 3}));
  });
  EXPECT_EQ(Count("DIVISIONS", "ROAD_KEY = 1"), 2);
  EXPECT_EQ(Count("DIVISIONS", "DIVISION = 2"), 0);
  // A failing outer operation takes everything back.
  EXPECT_THROW(dm_->RunOperation([&] {
    dm_->SendFastSQL(SqlFormat(sqlInsertDivision, {1, 4}));
    // This inner operation ends normally, yet division 5 lasts only if the outer one succeeds. The
    // throw below takes back both 4 and 5, so the count stays at 2.
    dm_->RunOperation([&] { dm_->SendFastSQL(SqlFormat(sqlInsertDivision, {1, 5})); });
    throw ERailObjError("stop");
  }),
               ERailObjError);
  EXPECT_EQ(Count("DIVISIONS", "ROAD_KEY = 1"), 2);
  EXPECT_FALSE(dm_->InTransaction());
  EXPECT_FALSE(dm_->InOperation());

  // A transaction left open by someone else is undone with an error.
  dm_->StartTransaction();
  // The row is written in a transaction that no operation opened. The next operation must neither
  // join it nor commit it, so MakeBranchName is used here just to start one.
  dm_->SendFastSQL(SqlFormat(sqlInsertDivision, {1, 9}));
  EXPECT_EQ(test::MessageOf<ERailObjError>([&] { dm_->MakeBranchName(1); }),
            "Транзакция предыдущей операции не была завершена и отменена!");
  EXPECT_EQ(Count("DIVISIONS", "DIVISION = 9"), 0);
}

TEST_F(ObjectsTest, RoadsDivisionsAndTheirChecks) {
  AddRoad(1, "Октябрьская", {3, 1});
  AddRoad(2, "Московская");
  dm_->GetRoads();
  auto& roads = dm_->RailDivisionsList();
  ASSERT_EQ(roads.size(), 2u);
  // The result is a position in the list, not a key, and -1 when the road is absent. It is
  // therefore checked before it is used as an index.
  int oct = dm_->FindRailNumberByKey(1);
  ASSERT_GE(oct, 0);
  EXPECT_EQ(roads[oct]->Name(), "Октябрьская");
  EXPECT_EQ(roads[oct]->RoadIndex(), oct);
  // The divisions were stored as 3, 1 and come back in ascending order.
  EXPECT_EQ(roads[oct]->Divisions(), (std::vector<int>{1, 3}));
  EXPECT_EQ(dm_->FindRailNumberByKey(99), -1);

  roads[oct]->AddDivison(7);
  EXPECT_EQ(roads[oct]->Divisions(), (std::vector<int>{1, 3, 7}));
  // Another program deletes a division: the database is asked, not the list.
  {
    // The second connection completes its own operation before the block ends, so the deletion is
    // there for dm_ to see while the list of dm_ still holds division 3.
    TdtmdlORB other(TORBPro::orbproTerminal);
    other.Connect("TERMINAL");
    other.RunOperation([&] { other.SendFastSQL(SqlFormat(sqlDeleteDivision, {1, 3})); });
  }
  EXPECT_FALSE(roads[oct]->ExistsDivision(3));
  // Asking about one division does not refresh the list, so the deleted 3 is still in it.
  // DelDivison below does read it again: both 7 and 3 disappear, and just 1 is left.
  EXPECT_EQ(roads[oct]->Divisions(), (std::vector<int>{1, 3, 7}));
  roads[oct]->DelDivison(7);
  EXPECT_EQ(roads[oct]->Divisions(), (std::vector<int>{1}));
  // A failing insert leaves the list as it was.
  EXPECT_THROW(roads[oct]->AddDivison(1), EDatabaseError);
  EXPECT_EQ(roads[oct]->Divisions(), (std::vector<int>{1}));

  // A division missing under an existing road is inserted. Road 0 means that no road is set and is
  // passed over, while an unknown road such as 99 is an error.
  dm_->CheckDivision(2, 5);
  EXPECT_EQ(Count("DIVISIONS", "ROAD_KEY = 2 and DIVISION = 5"), 1);
  dm_->CheckDivision(2, 5);  // present: nothing more
  EXPECT_EQ(Count("DIVISIONS", "ROAD_KEY = 2"), 1);
  dm_->CheckDivision(0, 5);  // no road: nothing to check
  EXPECT_THROW(dm_->CheckDivision(99, 1), ERailObjError);
  EXPECT_EQ(dm_->GetRoadBranchesCount(0), 0);
}

TEST_F(ObjectsTest, BranchListIsFilteredByRoadDivisionAndCyrillicNameAndOrderedByName) {
  AddRoad(1, "Октябрьская", {3});
  AddRoad(2, "Московская", {5});
  // The last two arguments are the road and the division: this line belongs to road 2, division 5,
  // and the next two to road 1, division 3.
  StoreBranch({{"Москва", 10}, {"Тверь", 20}}, 1, 2, 5);
  StoreBranch({{"Мга", 5}, {"Волхов", 30}}, 1, 1, 3);
  StoreBranch({{"Луга", 100}, {"Псков", 120}, {"Остров", 150}}, 1, 1, 3);
  EXPECT_EQ(dm_->GetRoadBranchesCount(1), 2);
  auto names = [&] {
    // A fresh catalogue for each call keeps the lines found under an earlier filter out of the
    // result.
    TORBBranches cat;
    dm_->GetBranches(cat);
    std::vector<std::string> n;
    for (int i = 0; i < cat.BranchCount(); ++i) {
      n.push_back(cat.GetBranch(i)->BranchParams().Name);
      EXPECT_TRUE(cat.GetBranch(i)->Correct());
    }
    return n;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"Луга - Остров", "Мга - Волхов", "Москва - Тверь"}));
  dm_->SetFltrName("мо");
  EXPECT_EQ(names(), (std::vector<std::string>{"Москва - Тверь"}));
  dm_->SetFltrName("");
  dm_->SetFltrRoad(1);
  EXPECT_EQ(names(), (std::vector<std::string>{"Луга - Остров", "Мга - Волхов"}));
  // Filters stay set in dm_ and work together. Road 1 is still in force, so "м" finds "Мга -
  // Волхов" but not "Москва - Тверь", which lies on road 2.
  dm_->SetFltrDivis(3);
  dm_->SetFltrName("м");
  EXPECT_EQ(names(), (std::vector<std::string>{"Мга - Волхов"}));
  // Filter texts are values: apostrophes and wildcards match literally.
  for (const char* text : {"О'Хара", "%", "'); delete from BRANCH_LINES; --"}) {
    dm_->SetFltrName(text);
    EXPECT_TRUE(names().empty()) << text;
  }
  // The last filter text contains a delete statement. Three remaining lines show that it was
  // compared as text and not run.
  EXPECT_EQ(Count("BRANCH_LINES"), 3);
  TORBBranches cat;
  dm_->SetFltrName("");
  // With road 0 the division filter of 3 set earlier holds nothing back either: the line of
  // division 5 is in the result, last by name.
  dm_->SetFltrRoad(0);
  dm_->GetBranches(cat);
  ASSERT_EQ(cat.BranchCount(), 3);
  EXPECT_EQ(cat.GetBranch(0)->BranchParams().RoadName, "Октябрьская");
  EXPECT_EQ(cat.GetBranch(2)->BranchParams().Division, 5);
}

TEST_F(ObjectsTest, StationsNodesAndHaulsAreWiredByTheLineDirection) {
  // One row of BRANCH_NODES. A haul key of -1 means that no haul joins the node on that side, as
  // at the ends of a line.
  struct Node {
    int Stn, Even, Odd;
    double Axis;
  };
  auto node = [&](int key) {
    Node n{};
    dm_->RunOperation([&] {
      // The fields belong to the current statement, so they are copied into n before
      // ResetFastFields and while the operation is still open.
      dm_->SendFastSQL(SqlFormat("select * from BRANCH_NODES where NODE_KEY = %D", {key}));
      n = {dm_->FastFieldByName("STN_KEY").AsInteger(), dm_->FastFieldByName("EVEN_HAUL_KEY").AsInteger(),
           dm_->FastFieldByName("ODD_HAUL_KEY").AsInteger(), dm_->FastFieldByName("AXIS_ORDINATE").AsDouble()};
      dm_->ResetFastFields();
    });
    return n;
  };
  // Each pass uses its own pair of station names. A repeated name would reuse the station already
  // stored instead of creating a new one.
  for (int even : {1, 0}) {
    SCOPED_TRACE(even);
    TBranchParams bp;
    bp.Name = "x";
    bp.Even = even;
    TStationParams s1, s2;
    s1.Name = even ? "А" : "В";
    s1.AxisOrdinate = 10;
    s2.Name = even ? "Б" : "Г";
    s2.AxisOrdinate = 20;
    THaulParams h;
    h.Traction = 2;
    h.SingleWay = 1;
    // The call writes the new keys back into its arguments: the line, both stations, both nodes
    // and the haul. The checks below depend on them.
    dm_->BranchToBase(bp, s1, s2, h);
    EXPECT_GT(bp.BranchKey, 0);
    EXPECT_EQ(s1.BranchKey, bp.BranchKey);
    int haulEven = static_cast<int>(
        Value(SqlFormat("select EVEN_NODE_KEY from HAULS where HAUL_KEY = %D", {h.HaulKey})));
    int haulOdd = static_cast<int>(Value(SqlFormat("select ODD_NODE_KEY from HAULS where HAUL_KEY = %D", {h.HaulKey})));
    // Even line: the haul runs from the first station (odd end) to the second.
    EXPECT_EQ(haulEven, even ? s2.NodeKey : s1.NodeKey);
    EXPECT_EQ(haulOdd, even ? s1.NodeKey : s2.NodeKey);
    Node n1 = node(s1.NodeKey), n2 = node(s2.NodeKey);
    EXPECT_EQ(n1.Stn, s1.StnKey);
    // On an even line the haul lies on the even side of the first node and on the odd side of the
    // second. On an odd line the sides change places, and the outer sides stay at -1.
    EXPECT_EQ(n1.Even, even ? h.HaulKey : -1);
    EXPECT_EQ(n1.Odd, even ? -1 : h.HaulKey);
    EXPECT_EQ(n2.Even, even ? -1 : h.HaulKey);
    EXPECT_EQ(n2.Odd, even ? h.HaulKey : -1);
    EXPECT_DOUBLE_EQ(n2.Axis, 20);
    // The server named the line after its end stations.
    std::string name = Text("select NAME from BRANCH_LINES where BRANCH_KEY = " + std::to_string(bp.BranchKey));
    // The name follows the direction of the line, not the ordinates: on the odd line В is at 10
    // and Г at 20, yet the name is "Г - В".
    EXPECT_EQ(name, even ? "А - Б" : "Г - В");
  }

  // A station of a name already in the database: no new station, a new node
  // on this line, and the station becomes nodal.
  long long stations = Count("STATIONS");
  int key = StoreBranch({{"Б", 5}, {"Д", 15}});
  // Only Д is new. Б was stored by the even pass above and now has one node on each of two lines.
  EXPECT_EQ(Count("STATIONS"), stations + 1);
  int stnB = static_cast<int>(Value("select STN_KEY from STATIONS where NAME = 'Б'"));
  EXPECT_EQ(Count("BRANCH_NODES", "STN_KEY = " + std::to_string(stnB)), 2);
  EXPECT_EQ(Value("select NODAL from STATIONS where NAME = 'Б'"), 1);
  // The search ignores letter case and gives the key of the station found, or 0 when the name is
  // free.
  EXPECT_EQ(dm_->CheckStationUniq("б"), stnB);
  EXPECT_EQ(dm_->CheckStationUniq("Ж"), 0);

  // A station put into the line's haul: two hauls in place of one.
  int oldHaul = FirstHaul(key);
  int nodeB = static_cast<int>(
      Value(SqlFormat("select NODE_KEY from BRANCH_NODES where BRANCH_KEY = %D and STN_KEY = %D", {key, stnB})));
  int nodeD = static_cast<int>(
      Value(SqlFormat("select NODE_KEY from BRANCH_NODES where BRANCH_KEY = %D and STN_KEY <> %D", {key, stnB})));
  THaulParams before, after;
  before.Even = 1;
  before.BranchKey = after.BranchKey = key;
  TStationParams s;
  s.Name = "Е";
  s.BranchKey = key;
  s.AxisOrdinate = 10;
  // NodeKey is used both ways. It goes in as the node after the new station, here Д, and comes
  // back as the node created for Е. OddHaulKey names the haul to be split, and nodeB is passed
  // separately as the node before.
  s.NodeKey = nodeD;
  s.OddHaulKey = oldHaul;
  dm_->InsertStationToBase(before, after, s, nodeB);
  EXPECT_EQ(Count("HAULS", "HAUL_KEY = " + std::to_string(oldHaul)), 0);
  EXPECT_EQ(Count("HAULS", "BRANCH_KEY = " + std::to_string(key)), 2);
  // The old haul from Б to Д becomes "before", from Б to Е, and "after", from Е to Д. The inner
  // sides of the nodes Б and Д must then point to the new hauls.
  EXPECT_EQ(Value(SqlFormat("select EVEN_NODE_KEY from HAULS where HAUL_KEY = %D", {before.HaulKey})), s.NodeKey);
  EXPECT_EQ(Value(SqlFormat("select ODD_NODE_KEY from HAULS where HAUL_KEY = %D", {before.HaulKey})), nodeB);
  EXPECT_EQ(Value(SqlFormat("select EVEN_NODE_KEY from HAULS where HAUL_KEY = %D", {after.HaulKey})), nodeD);
  EXPECT_EQ(node(nodeB).Even, before.HaulKey);
  EXPECT_EQ(node(nodeD).Odd, after.HaulKey);
  EXPECT_EQ(Text("select NAME from BRANCH_LINES where BRANCH_KEY = " + std::to_string(key)), "Б - Д");
  // An ordinate outside the neighbours is refused by the server; nothing stays.
  long long hauls = Count("HAULS");
  TStationParams bad = s;
  bad.Name = "Ж";
  // The haul being split runs from Е at 10 to Д at 15, so 50 lies beyond its far end.
  bad.AxisOrdinate = 50;
  bad.NodeKey = nodeD;
  bad.OddHaulKey = after.HaulKey;
  // The failing call gets copies, so that the keys in before and after stay usable for the checks
  // and updates that follow.
  THaulParams b2 = before, a2 = after;
  EXPECT_THROW(dm_->InsertStationToBase(b2, a2, bad, s.NodeKey), EDatabaseError);
  EXPECT_EQ(Count("HAULS"), hauls);
  EXPECT_EQ(Count("STATIONS", "NAME = 'Ж'"), 0);

  // Changes and deletion.
  TStationParams edit;
  // No node key is given: the node to change is found from the station and the line. The name goes
  // to STATIONS and the ordinate to BRANCH_NODES.
  edit.StnKey = s.StnKey;
  edit.BranchKey = key;
  edit.Name = "Е-2";
  edit.AxisOrdinate = 11;
  edit.AxisLatitude = 59.5f;
  dm_->UpdateStation(edit);
  EXPECT_EQ(Text("select NAME from STATIONS where STN_KEY = " + std::to_string(s.StnKey)), "Е-2");
  EXPECT_EQ(Value(SqlFormat("select AXIS_ORDINATE from BRANCH_NODES where NODE_KEY = %D", {s.NodeKey})), 11);
  THaulParams hp = after;
  hp.Traction = 3;
  hp.SingleWay = 1;
  dm_->UpdateHaul(hp);
  EXPECT_EQ(Value(SqlFormat("select TRACTION from HAULS where HAUL_KEY = %D", {after.HaulKey})), 3);
  // Removing the station between Б and Д joins its two hauls into one again. Е was on no other
  // line, so its station record goes as well.
  dm_->DeleteStation(key, s.StnKey);
  EXPECT_EQ(Count("HAULS", "BRANCH_KEY = " + std::to_string(key)), 1);
  EXPECT_EQ(Count("STATIONS", "STN_KEY = " + std::to_string(s.StnKey)), 0);
}

TEST_F(ObjectsTest, WaysBlockSectionsAndWhatLiesOnThem) {
  AddRoad(1, "Октябрьская", {3});
  int branch = StoreBranch({{"А", 100}, {"Б", 110}});
  int haul = FirstHaul(branch);
  THaulWayParams wp = StoreEvenWay(haul, "1 'гл'", 100.1f, 109.9f);
  EXPECT_GT(wp.HaulWayKey, 0);
  EXPECT_EQ(Text("select NAME from HAUL_WAYS where HAUL_WAY_KEY = " + std::to_string(wp.HaulWayKey)), "1 'гл'");

  // Three block sections: one group call with the two signal ordinates between them.
  TBlockParams bp;
  bp.WayKey = wp.HaulWayKey;
  bp.Signal = 1;
  bp.SupplyFreq = 50;
  bp.KPT = 5;
  bp.RoadKey = 1;
  bp.Division = 3;
  // Two ordinates cut the way into three sections. The middle one begins at 103.3, has its signal
  // at 106.6 and is linked to its neighbours by their keys. With an empty list the whole way is
  // one section, as tested further down.
  std::vector<int> blocks = dm_->BlocksGroupToBase(bp, {"103.300", "106.600"});
  ASSERT_EQ(blocks.size(), 3u);
  TBlockParams row;
  dm_->GetBlockParams(blocks[1], row);
  EXPECT_FLOAT_EQ(row.BeginOrdinate, 103.3f);
  EXPECT_FLOAT_EQ(row.SignalOrdinate, 106.6f);
  EXPECT_EQ(row.KPT, 5);
  EXPECT_EQ(row.OddBlockKey, blocks[0]);
  EXPECT_EQ(row.EvenBlockKey, blocks[2]);
  row.Name = "Ч'2";
  row.Signal = 12;
  row.AutoCorrection = 1;
  dm_->UpdateBlock(row);
  TBlockParams back;
  dm_->GetBlockParams(blocks[1], back);
  EXPECT_EQ(back.Name, "Ч'2");
  EXPECT_EQ(back.Signal, 12);
  EXPECT_EQ(back.AutoCorrection, 1);
  // One block section: no ordinates.
  THaulWayParams wp2 = wp;
  // The copy still carries the key of the first way. HaulWayToBase replaces it with the new one,
  // which has to happen before bp2 takes it over.
  wp2.Name = "2";
  wp2.Even = 0;
  dm_->HaulWayToBase(wp2);
  TBlockParams bp2 = bp;
  bp2.WayKey = wp2.HaulWayKey;
  EXPECT_EQ(dm_->BlocksGroupToBase(bp2, {}).size(), 1u);
  dm_->UpdateBlocksGroup(wp.HaulWayKey, [&] {
    TBlockParams g;
    g.SupplyFreq = 25;
    g.KPT = 7;
    return g;
  }());
  EXPECT_EQ(Count("BLOCKS", "WAY_KEY = " + std::to_string(wp.HaulWayKey) + " and KPT = 7 and SUPPLY_FREQ = 25"), 3);

  // Translations, tonal circuits with names that hold blanks and quotes.
  TTranslationParams tp;
  tp.BlockKey = blocks[0];
  tp.TranslNumber = 2;  // the senior translation first, numbered down in the order of travel
  // Numbering starts from TranslNumber and goes down: the translation at 101.000 gets 2 and the
  // one at 102.000 gets 1.
  std::vector<int> transls = dm_->TranslGroupToBase(tp, {"101.000", "102.000"});
  ASSERT_EQ(transls.size(), 2u);
  TTranslationParams tr;
  dm_->GetTranslParams(transls[1], tr);
  EXPECT_EQ(tr.TranslNumber, 1);
  EXPECT_FLOAT_EQ(tr.TranslOrdinate, 102);
  tr.Enabled = 0;
  tr.TranslLatitude = 59.1234567f;
  dm_->UpdateTransl(tr);
  TTranslationParams tr2;
  dm_->GetTranslParams(transls[1], tr2);
  EXPECT_EQ(tr2.Enabled, 0);
  // A float near 59 has steps of about 0.000004, so the stored latitude can be compared only
  // within a tolerance.
  EXPECT_NEAR(tr2.TranslLatitude, 59.1234567, 1e-5);
  TJTCParams jp;
  jp.BlockKey = blocks[0];
  jp.JTCNumber = 1;
  jp.JTCGenerator = 1;
  std::vector<int> jtcs =
      dm_->JTCSToBase(jp, {"1 ТРЦ", "2\"Б\""}, {"101.500", "103.300"}, {"480", "580"}, {"8", "12"});
  ASSERT_EQ(jtcs.size(), 2u);
  TJTCParams j;
  dm_->GetJTCParams(jtcs[1], j);
  EXPECT_EQ(j.Name, "2\"Б\"");
  EXPECT_EQ(j.Frequency, 580);
  EXPECT_EQ(j.Modulation, 12);
  EXPECT_EQ(j.JTCNumber, 2);
  j.Joint = 1;
  j.Name = "2Б";
  dm_->UpdateJTC(j);
  dm_->GetJTCParams(jtcs[1], j);
  EXPECT_EQ(j.Joint, 1);
  EXPECT_EQ(j.Name, "2Б");
  // Lists of different lengths are refused by the server and nothing stays.
  EXPECT_THROW(dm_->JTCSToBase(jp, {"a", "b"}, {"101.5"}, {"480"}, {"8"}), EDatabaseError);
  EXPECT_EQ(Count("JTCS"), 2);

  // Track-circuit names: the block section's own and a translation's.
  TTCParams tc;
  tc.BlockKey = blocks[0];
  tc.Name = "3П";
  dm_->UpdateTC(tc);
  // The same call now names a translation. With no circuit number set, the name went to the block
  // section; with a number and a translation key it goes to that translation's row.
  tc.TCNumber = 1;
  tc.TranslKey = transls[0];
  tc.Name = "1П";
  dm_->UpdateTC(tc);
  EXPECT_EQ(Text("select TC_NAME from BLOCKS where BLOCK_KEY = " + std::to_string(blocks[0])), "3П");
  EXPECT_EQ(Text("select TC_NAME from BLOCK_TRANSLATIONS where TRANSL_KEY = " + std::to_string(transls[0])), "1П");

  // SAUT points and other objects.
  TSautParams sp;
  // A SAUT point hangs on a block section, while the other object below hangs on the way itself.
  // ParentKey therefore holds a different kind of key in each.
  sp.ParentKey = blocks[0];
  sp.Name = "С'1";
  sp.PointOrdinate = 101.25f;
  sp.F_SL1 = 19;
  sp.L_SL1 = 12.5f;
  dm_->SautToBase(sp);
  EXPECT_GT(sp.SautKey, 0);
  sp.HaulCode = 77;
  dm_->UpdateSaut(sp.SautKey, sp);
  EXPECT_EQ(Value("select HAUL_CODE from SAUT_POINTS where SAUT_KEY = " + std::to_string(sp.SautKey)), 77);
  TOtherObjectParams op;
  op.ParentKey = wp.HaulWayKey;
  op.Name = "Мост";
  op.ObjOrdinate = 104;
  op.ObjLength = 40;
  op.ObjVariant = 2;
  dm_->OtherObjToBase(op);
  op.ObjLength = 45;
  dm_->UpdateOtherObj(op.OthObjKey, op);
  EXPECT_EQ(Value("select OBJ_LENGTH from OTHER_OBJECTS where OBJ_KEY = " + std::to_string(op.OthObjKey)), 45);

  THaulWayParams changed = wp;
  changed.Name = "1А";
  changed.WrongWay = 1;
  dm_->UpdateHaulWay(wp.HaulWayKey, changed);
  EXPECT_EQ(Text("select NAME from HAUL_WAYS where HAUL_WAY_KEY = " + std::to_string(wp.HaulWayKey)), "1А");

  // The branch's ways, with their signed numbers.
  THaulWayParams odd = wp;
  odd.Name = "Н1";
  odd.Even = 0;
  odd.WayNumber = 1;
  dm_->HaulWayToBase(odd);
  const TKeyedList& ways = dm_->GetBranchWays(branch);
  // Three ways are stored, but the second and third are both odd and share the number -1. The list
  // holds each signed number once, hence two entries.
  ASSERT_EQ(ways.size(), 2u);
  EXPECT_EQ(ways[0].second, 1);
  EXPECT_EQ(ways[1].second, -1);
  EXPECT_EQ(dm_->GetBranchWays(9999).size(), 0u);

  // Deleting a way takes what lies on it.
  dm_->ExecKeyStatement(sqlDeleteHaulWay, wp.HaulWayKey);
  EXPECT_EQ(Count("BLOCKS", "WAY_KEY = " + std::to_string(wp.HaulWayKey)), 0);
  // Nothing was put on the other two ways, so the whole tables can be checked for being empty.
  EXPECT_EQ(Count("SAUT_POINTS"), 0);
  EXPECT_EQ(Count("OTHER_OBJECTS"), 0);
  EXPECT_EQ(Count("JTCS"), 0);
}

TEST_F(ObjectsTest, SingleRecordsOfAMissingKeyAreAnError) {
  TBlockParams b;
  TTranslationParams t;
  TJTCParams j;
  TStationParams s;
  EXPECT_THROW(dm_->GetBlockParams(12345, b), ERailObjError);
  EXPECT_THROW(dm_->GetTranslParams(12345, t), ERailObjError);
  EXPECT_THROW(dm_->GetJTCParams(12345, j), ERailObjError);
  EXPECT_THROW(dm_->GetStnParams(12345, s), ERailObjError);
  EXPECT_THROW(dm_->GetDirKey(12345), ERailObjError);
  // Each failed read must also have closed its transaction, or the next operation would be
  // refused.
  EXPECT_FALSE(dm_->InTransaction());
  int key = StoreBranch({{"А", 1}, {"Б", 2}});
  int node = static_cast<int>(Value(SqlFormat("select min(NODE_KEY) from BRANCH_NODES where BRANCH_KEY = %D", {key})));
  // The key asked for is that of the node, not of the station, which is how the record also knows
  // its line. The lowest node key belongs to А, stored first.
  dm_->GetStnParams(node, s);
  EXPECT_EQ(s.Name, "А");
  EXPECT_EQ(s.BranchKey, key);
  float lo = 0, hi = 0;
  dm_->GetBranchBoundOrdins(key, lo, hi);
  EXPECT_FLOAT_EQ(lo, 1);
  EXPECT_FLOAT_EQ(hi, 2);
  // An existing line without a direction gives -1, whereas a missing line throws, as checked
  // above.
  EXPECT_EQ(dm_->GetDirKey(key), -1);
}

TEST_F(ObjectsTest, RouteViewFollowsThePreviousHaulAndRefusesADuplicateText) {
  // А - Б - В on one line, Б - Г on another, and a second haul "А - Б".
  StoreBranch({{"А", 1}, {"Б", 2}, {"В", 3}});
  StoreBranch({{"Б", 10}, {"Г", 20}});
  StoreBranch({{"а", 30}, {"б", 40}});
  // An empty text and two keys of -1 set no condition, so the view offers every haul a route could
  // begin with.
  dm_->GetRouteView("", -1, -1);
  TRouteHauls& hauls = dm_->RouteSelHauls();
  // Four hauls, the second "А - Б" (letter case aside) refused.
  ASSERT_EQ(hauls.Count(), 3);
  int ab = hauls.IndexOf("а - б");
  ASSERT_GE(ab, 0);
  // A copy is needed: the next GetRouteView fills the same list again, and the objects it held are
  // replaced.
  TRouteHaulParams p = hauls.Objects(ab)->RouteHaulParams();
  // The hauls that go on from Б without going back to А.
  dm_->GetRouteView("", p.BeginStnKey, p.EndStnKey);
  std::vector<std::string> next;
  for (int i = 0; i < hauls.Count(); ++i) next.push_back(hauls.Strings(i));
  std::sort(next.begin(), next.end());
  EXPECT_EQ(next, (std::vector<std::string>{"Б - В", "Б - Г"}));
  dm_->GetRouteView("Б", -1, -1);
  // The text is matched from its beginning: "Б - В" and "Б - Г" are found, but "А - Б" is not.
  EXPECT_EQ(hauls.Count(), 2);
  dm_->GetRouteView("'", -1, -1);
  EXPECT_EQ(hauls.Count(), 0);

  // A route of two hauls and its reverse.
  dm_->GetRouteView("", -1, -1);
  TRouteHauls& chosen = dm_->RouteHauls();
  for (const char* text : {"А - Б", "Б - Г"}) {
    int i = hauls.IndexOf(text);
    ASSERT_GE(i, 0) << text;
    auto h = std::make_unique<TRouteHaul>();
    // The object in the view belongs to that list, so the route gets a copy of its own.
    h->Assign(*hauls.Objects(i));
    // AddObject takes the pointer over and empties it only when the text is new, and returns its
    // position. For a text already present it returns -1 and leaves the object with the caller, as
    // the later "б - г" shows.
    int added = chosen.AddObject(text, h);
    EXPECT_EQ(added, chosen.Count() - 1);
    EXPECT_FALSE(h);
  }
  std::string routeText = chosen.HaulKeysText();
  int route = dm_->RouteToBase(routeText, "А - Г 'экспресс'");
  EXPECT_EQ(Count("ROUTE_HAULS", "ROUTE_KEY = " + std::to_string(route)), 2);
  int back = dm_->InvertRouteToBase(route);
  // The name is turned round at the dash, and everything after it moves to the front: "Г
  // 'экспресс'" comes before "А".
  EXPECT_EQ(Text("select NAME from ROUTES where ROUTE_KEY = " + std::to_string(back)), "Г 'экспресс' - А");
  dm_->UpdateRoute(TRouteParams{route, "Туда"});
  TORBBranches cat;
  dm_->FillRoutes(cat, true);
  ASSERT_EQ(cat.RouteCount(), 2);
  // Routes are ordered by name, so the reverse route, beginning with Г, comes first and "Туда"
  // second.
  EXPECT_EQ(cat.GetRoute(1)->RouteParams().Name, "Туда");
  EXPECT_TRUE(cat.GetRoute(1)->Correct());
  dm_->SetFltrName("ту");
  TORBBranches cat2;
  dm_->FillRoutes(cat2, false);
  EXPECT_EQ(cat2.RouteCount(), 1);
  auto again = std::make_unique<TRouteHaul>();
  EXPECT_EQ(chosen.AddObject("б - г", again), -1);
  EXPECT_TRUE(again);  // still the caller's
  chosen.Delete(0);
  EXPECT_EQ(chosen.Count(), 1);
  // Removing the first haul moves the second down to position 0.
  EXPECT_EQ(chosen.Strings(0), "Б - Г");
  EXPECT_THROW(dm_->RouteToBase("1 x", "bad"), EDatabaseError);
}

TEST_F(ObjectsTest, SearchesForNodesStationsAndHauls) {
  AddRoad(1, "Октябрьская", {3});
  int b1 = StoreBranch({{"Луга", 100}, {"Псков", 120}}, 1, 1, 3);
  int b2 = StoreBranch({{"Луга", 5}, {"Батецкая", 30}});
  int luga = dm_->CheckStationUniq("Луга");
  const TKeyedList& nodes = dm_->FindNodes(luga);
  ASSERT_EQ(nodes.size(), 2u);
  std::vector<std::pair<std::string, int>> sorted(nodes.begin(), nodes.end());
  std::sort(sorted.begin(), sorted.end());
  // The entries are sorted as text, so "100.000" comes before "5.000". The number paired with each
  // is the key of its line.
  EXPECT_EQ(sorted[0], std::make_pair(std::string("100.000   Луга - Псков"), b1));
  EXPECT_EQ(sorted[1], std::make_pair(std::string("5.000   Луга - Батецкая"), b2));
  // Stations whose name starts with the search text, without the current line.
  const TKeyedList& found = dm_->FindStnOrHaul(true, true, "лу", true, b1, 0);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].second, b2);
  EXPECT_NE(found[0].first.find("Луга"), std::string::npos);
  // An empty search text, no road filter and the current line left out.
  EXPECT_EQ(dm_->FindStnOrHaul(true, false, "", true, b1, 0).size(), 2u);
  EXPECT_EQ(dm_->FindStnOrHaul(true, false, "", false, 0, luga).size(), 2u);
  const TKeyedList& hauls = dm_->FindStnOrHaul(false, true, "", false, 0, 0);
  ASSERT_EQ(hauls.size(), 2u);
  dm_->SetFltrRoad(1);
  // The road filter applies to these searches too. Only the first line was stored with road 1, so
  // one node and one haul are left.
  EXPECT_EQ(dm_->FindNodes(luga).size(), 1u);
  EXPECT_EQ(dm_->FindStnOrHaul(false, true, "", false, 0, 0).size(), 1u);
  EXPECT_EQ(dm_->FindStnOrHaul(true, true, "'", false, 0, 0).size(), 0u);
}

TEST_F(ObjectsTest, CatalogueOperationsWorkOnTheCurrentObjects) {
  int key = StoreBranch({{"А", 1}, {"Б", 2}, {"В", 3}});
  TORBBranches cat;
  // GetBranches lists the lines, and the handler loads the content of a line when it is activated.
  // It must be set before ActivateLine, and it refers to cat, which has to outlive it.
  cat.OnLoadBranchData = [&](TBranchLine&) { dm_->GetBranchContent(cat); };
  dm_->GetBranches(cat);
  cat.ActivateLine(blkBranches, 0);
  ASSERT_TRUE(cat.CurrentBranch());
  ASSERT_EQ(cat.CurrentBranch()->StationsCount(), 3);
  // Station 1 is Б, the middle one. The overload taking a catalogue deletes the selected station,
  // which leaves two nodes joined by one haul.
  cat.SelectObject(cat.CurrentBranch()->GetStation(1), true);
  dm_->DeleteStation(cat);
  EXPECT_EQ(Count("BRANCH_NODES", "BRANCH_KEY = " + std::to_string(key)), 2);
  EXPECT_EQ(Count("HAULS", "BRANCH_KEY = " + std::to_string(key)), 1);
  dm_->DeleteBranch(cat);
  EXPECT_EQ(Count("BRANCH_LINES"), 0);
  TORBBranches empty;
  // A catalogue with nothing current gives these operations no object to work on, and they report
  // it instead of doing nothing.
  EXPECT_THROW(dm_->DeleteBranch(empty), ERailObjError);
  EXPECT_THROW(dm_->DeleteSaut(empty), ERailObjError);
}

}  // namespace
}  // namespace orb

namespace orb {
namespace {

TEST_F(ObjectsTest, AnotherDatabaseIsMergedThroughTheTool) {
  namespace fs = std::filesystem;
  // The blank and the Cyrillic letters in the name check that such a path gets through the script
  // and the tool unharmed.
  std::string other = (Root() / "другая база.fdb").string();
  fs::copy_file(dbtest::TemplateDatabase(), other);
  std::string sqlDir = Dir("sql"), logDir = (Root() / "log").string();
  // The first script runs on the other database and the second on this one. Road 5 must therefore
  // turn up only there and road 6 here.
  orb::testing::WriteFileBytes(fs::path(sqlDir) / "extract.sql",
                               "INSERT INTO RAIL_ROADS (ROAD_KEY, NAME) VALUES (5, 'из другой');\n");
  orb::testing::WriteFileBytes(fs::path(sqlDir) / "load.sql",
                               "INSERT INTO RAIL_ROADS (ROAD_KEY, NAME) VALUES (6, 'в эту');\n");
  EXPECT_THROW(dm_->LoadFromBD(other, "missing.sql", "load.sql", sqlDir, logDir), Exception);
  // The missing script is noticed before anything is prepared, so the log directory has not been
  // created.
  EXPECT_FALSE(fs::exists(logDir));
  // A name that would end the tool's quoted name early is refused.
  for (const std::string& bad : {other + "' USER 'SYSDBA", other + "\nDROP DATABASE;", std::string("a\"b.fdb")})
    EXPECT_THROW(dm_->LoadFromBD(bad, "extract.sql", "load.sql", sqlDir, logDir), Exception) << bad;

  bool merged = dm_->LoadFromBD(other, "extract.sql", "load.sql", sqlDir, logDir);
  // When the merge fails, each log file is added to the test output, since the result alone would
  // not show which step went wrong.
  if (!merged && fs::exists(logDir))
    for (const auto& e : fs::directory_iterator(logDir))
      ADD_FAILURE() << e.path().filename() << ":\n" << orb::testing::ReadFileBytes(e.path());
  ASSERT_TRUE(merged);
  EXPECT_EQ(Count("RAIL_ROADS", "ROAD_KEY = 6"), 1);
  EXPECT_EQ(Count("RAIL_ROADS", "ROAD_KEY = 5"), 0);
  std::string script = orb::testing::ReadFileBytes(fs::path(sqlDir) / "bd_aggregation.sql");
  EXPECT_NE(script.find("CONNECT '" + other + "' ;"), std::string::npos) << script;
  // The script stays on disk after the run, so it must not contain a password.
  EXPECT_EQ(script.find("PASSWORD"), std::string::npos);
  // The other database got what its part of the script put there.
  dm_.reset();
  // The settings now point to the other file, so the new connection below opens that database
  // under the same user name.
  dbtest::WriteDbSettings(Root(), other);
  TdtmdlORB check(TORBPro::orbproTerminal);
  check.Connect("TERMINAL");
  check.RunOperation([&] {
    check.SendFastSQL(SqlCommand::Raw("select count(*) from RAIL_ROADS where ROAD_KEY = 5"));
    EXPECT_EQ(check.FastStatement()->Field(0).AsInteger(), 1);
    check.ResetFastFields();
  });
}

}  // namespace
}  // namespace orb

namespace orb {
namespace {

TEST_F(ObjectsTest, ABrokenLineIsLoadedAsFarAsItsHaulsJoin) {
  int key = StoreBranch({{"А", 1}, {"Б", 2}, {"В", 3}});
  // The haul with the highest key is the last one stored, from Б to В. Its nodes stay, so В still
  // belongs to the line but no haul leads to it.
  Exec(SqlFormat("delete from HAULS where HAUL_KEY = (select max(HAUL_KEY) from HAULS where BRANCH_KEY = %D)", {key}));
  TORBBranches cat;
  cat.OnLoadBranchData = [&](TBranchLine&) { dm_->GetBranchContent(cat); };
  dm_->GetBranches(cat);
  ASSERT_EQ(cat.BranchCount(), 1);
  // The break is already known from the list of lines, before any content is loaded.
  EXPECT_FALSE(cat.GetBranch(0)->Correct());
  cat.ActivateLine(blkBranches, 0);
  ASSERT_TRUE(cat.CurrentBranch());
  // Loading follows the hauls from station to station and stops at Б. The part that was reached is
  // kept and no error is raised.
  ASSERT_EQ(cat.CurrentBranch()->StationsCount(), 2);
  EXPECT_EQ(cat.CurrentBranch()->GetStation(1)->Params().Name, "Б");
}

}  // namespace
}  // namespace orb

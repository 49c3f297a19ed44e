/*
 * Checks branch lines, stations and block results: trees are built in memory, then their lists,
 * counters, parameter texts and streams are compared with values worked out by hand. TTestKind
 * objects take the place of hauls, ways, blocks and results, with Begin and End distances the
 * tests set themselves. Objects are created with the branch as owner, while a parent decides which
 * further list holds them, so adding and deleting results is checked on both the parent and the
 * branch. The stream tests share a fixture that registers class names before a tree is written and
 * read back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/rail_objects.h"
#include "model/tests/test_kinds.h"
#include "platform/component_stream.h"
#include "testing/messages.h"
#include "testing/routes.h"
#include "testing/temp_dir.h"

using namespace orb;
using orb::test::MessageOf;
using orb::test::NodeOf;
using orb::test::PatternsGuard;
using orb::test::RefreshAndExpect;
using orb::test::StationAt;
using orb::test::TTestKind;

namespace {

// A haul item between two stations (the hauls themselves are another kind).
TTestKind* AddHaulItem(TBranchLine& branch) {
  // Stations and hauls share one item list in which they alternate, so tests that look up a second
  // station by its index put a haul in between.
  auto* h = new TTestKind(&branch, rocHaul, &branch);
  // The value AddObject returns becomes the haul's number, its position in the shared list.
  h->SetNumber(branch.BranchItemsList().AddObject("haul", h));
  return h;
}

// A block result with its distances, hung on parent.
TTestKind* AddResult(TRailObject& parent, double begin, double end) {
  TBranchLine* branch = parent.RailOwner();
  auto* r = new TTestKind(branch, rocBlockResults);
  // The distances must be set before the result is added, because adding compares them with the
  // results already held and drops those that reach beyond the new one.
  r->Begin = begin;
  r->End = end;
  parent.AddBlockResults(r);
  return r;
}

}  // namespace

// Follows the counts and the start and end ordinates while a station, a haul and a second station
// are added, then checks the texts for bad indexes.
TEST(BranchLine, ItemsCountsAndIndexMessages) {
  TBranchLine branch(nullptr);
  // A branch without an owner starts with structure version 11; an owned one starts with 0, as the
  // empty route test shows.
  EXPECT_EQ(branch.RailStructVersion(), 11);
  EXPECT_EQ(branch.StationsCount(), 0);
  EXPECT_EQ(branch.HaulsCount(), 0);
  // -1 stands for "no ordinate" as long as there is no station.
  EXPECT_FLOAT_EQ(branch.StartOrdin(), -1);
  EXPECT_FLOAT_EQ(branch.EndOrdin(), -1);
  EXPECT_EQ(branch.GetEndDistance(), 0);

  TStation* a = branch.AddStation(StationAt("A", 10.5f, 1));
  EXPECT_EQ(branch.StationsCount(), 1);
  EXPECT_EQ(branch.HaulsCount(), 0);
  EXPECT_FLOAT_EQ(branch.StartOrdin(), 10.5f);
  // A single station is both the start and the end of the branch.
  EXPECT_FLOAT_EQ(branch.EndOrdin(), 10.5f);
  AddHaulItem(branch);
  TStation* b = branch.AddStation(StationAt("B", 14.25f, 2));
  EXPECT_EQ(branch.BranchItemsCount(), 3);
  EXPECT_EQ(branch.StationsCount(), 2);
  EXPECT_EQ(branch.HaulsCount(), 1);
  EXPECT_EQ(branch.GetStation(1), b);
  // The number is the position among all items, not among stations: A is 0, the haul 1 and B 2.
  EXPECT_EQ(b->Number(), 2);
  EXPECT_FLOAT_EQ(branch.EndOrdin(), 14.25f);
  EXPECT_EQ(branch.BranchItemsList().Strings(0), "A");
  EXPECT_EQ(branch.KindCount(rocStation), 2);
  EXPECT_EQ(a->Parent(), &branch);

  EXPECT_EQ(MessageOf([&] { branch.GetBranchItem(3); }), "Неверный индекс (3) для списка BranchItems!");
  // The message names the item index, not the station index: station n stands at item 2 * n, so
  // asking for station 2 reports 4.
  EXPECT_EQ(MessageOf([&] { branch.GetStation(2); }), "Неверный индекс (4) для списка BranchItems!");
  EXPECT_EQ(MessageOf([&] { branch.GetNodesDirection(0); }), "Неверный индекс (0) для списка NodesDirections!");
  EXPECT_EQ(MessageOf([&] { a->GetBranchNode(0); }), "Неверный индекс (0) для списка BranchNodes!");
  EXPECT_THROW(branch.GetStation(-1), ERailObjError);
}

TEST(BranchLine, SearchesAndCounters) {
  TBranchLine branch(nullptr);
  branch.AddStation(StationAt("A", 1, 11));
  TStation* b = branch.AddStation(StationAt("B", 2, 12));
  TNodesDirection* d = branch.AddDirection(TNodesDirectionParams{7, 0, 0, "A - B"});
  // The key alone does not identify an object: 12 is found as a station, while the same key asked
  // for as a haul gives nullptr.
  EXPECT_EQ(branch.FindObjectByKey(12, rocStation), b);
  EXPECT_EQ(branch.FindObjectByKey(12, rocHaul), nullptr);
  EXPECT_EQ(branch.FindObjectByKey(7, rocNodesDirection), d);
  EXPECT_EQ(branch.FindDirection(7), d);
  EXPECT_EQ(branch.FindDirection(8), nullptr);
  EXPECT_EQ(branch.CurrentDirection(), d);
  // Key 7 is already held, so the text adds nothing and the result is false; the count of 2 below
  // comes from the first direction and key 8.
  EXPECT_FALSE(branch.AddDirection("dir_key=7;dir_name=again"));
  // An item with blanks in its value is quoted as a whole, name and equals sign included.
  EXPECT_TRUE(branch.AddDirection("dir_key=8;\"dir_name=B - C\""));
  EXPECT_EQ(branch.NodesDirectionsCount(), 2);
  EXPECT_EQ(branch.GetNodesDirection(1)->ObjName(), "B - C");
  EXPECT_EQ(branch.KindCount(rocNodesDirection), 2);
  // IncCount returns the new value and needs no object behind it, so this counter stands at 1 with
  // no fall in the branch.
  EXPECT_EQ(branch.IncCount(rocALSNFall), 1);
  EXPECT_EQ(branch.ALSNFallsCount(), 1);
  EXPECT_EQ(branch.IncCount(rocBranchNode), 0);  // no counter of its own
  TStation* c = branch.AddStation("stn_key=13;name=C;axis_ordinate=3.5");
  EXPECT_EQ(c->ObjName(), "C");
  EXPECT_EQ(c->ObjKey(), 13);
  EXPECT_FLOAT_EQ(c->Params().AxisOrdinate, 3.5f);
  EXPECT_EQ(branch.KindCount(rocStation), 3);

  // Clearing must also reset the counters and the current objects: the counter raised by hand has
  // no component whose removal could lower it, and the current pointers would otherwise refer to
  // destroyed objects.
  branch.ClearContent();
  EXPECT_EQ(branch.ComponentCount(), 0);
  EXPECT_EQ(branch.BranchItemsCount(), 0);
  EXPECT_EQ(branch.NodesDirectionsCount(), 0);
  EXPECT_EQ(branch.KindCount(rocStation), 0);
  EXPECT_EQ(branch.ALSNFallsCount(), 0);
  EXPECT_EQ(branch.CurrentStation(), nullptr);
  EXPECT_EQ(branch.CurrentDirection(), nullptr);
  EXPECT_FALSE(branch.TraceCalculated());
}

// The branch type chooses which record is turned into the parameter text and back, and which
// captions are displayed. The same branch is taken through all three roles in turn.
TEST(BranchLine, ParameterListsOfTheThreeRoles) {
  TBranchLine branch(nullptr);
  TBranchParams bp;
  bp.BranchKey = 5;
  bp.RoadKey = 2;
  bp.Division = 14;
  // The two trailing blanks are there to be dropped: the text below ends the name right after its
  // last letter.
  bp.Name = "Луга - Псков  ";
  bp.Even = 1;
  bp.DirKey = 3;
  bp.RoadName = "Октябрьская";
  branch.SetBranchParams(bp);
  branch.ParamsToParamsList();
  EXPECT_EQ(branch.ParamsList(),
            "branch_key=5;road_key=2;division=14;\"name=Луга - Псков\";even=1;dir_key=3;road_name=Октябрьская");
  // Emptying the record first proves that the values checked next come from the parameter text and
  // not from the earlier assignment.
  branch.SetBranchParams(TBranchParams{});
  branch.ParamsListToParams();
  EXPECT_EQ(branch.BranchParams().Name, "Луга - Псков");
  EXPECT_EQ(branch.BranchParams().Division, 14);
  branch.SetObjNameAndKey();
  EXPECT_EQ(branch.ObjName(), "Луга - Псков");
  EXPECT_EQ(branch.ObjKey(), 5);
  EXPECT_EQ(branch.ParamStrings(),
            "\"Тип объекта=Ветка\",\"Название=Луга - Псков\",\"Ж. д.=Октябрьская\",\"ШЧ=14\","
            "\"Основное направление=четное\"");
  // The reader must refuse the value rather than wrap it: as a signed 16-bit number 40000 would
  // turn into -25536.
  branch.SetParamsList("road_key=40000");
  EXPECT_THROW(branch.ParamsListToParams(), ERangeError);

  branch.SetBranchType(brtpRoute);
  branch.SetRouteParams(TRouteParams{9, "Маршрут 1"});
  branch.ParamsToParamsList();
  EXPECT_EQ(branch.ParamsList(), "route_key=9;\"name=Маршрут 1\"");
  EXPECT_EQ(branch.ParamStrings(), "\"Тип объекта=Маршрут\",\"Название=Маршрут 1\"");

  branch.SetBranchType(brtpSession);
  TSessionParams sp;
  sp.SnKey = 4;
  sp.Name = "Сеанс";
  sp.StartTime = "01.02.2023 10:00:00";
  // Unlike the trailing blanks of the branch name, the one in this value must survive both writing
  // and reading.
  sp.SnGUID = "{GUID} ";
  sp.SnFilesPath = "/data/trip";
  sp.Closed = 1;
  sp.BDVersion = 65;
  sp.StructVersion = 11;
  branch.SetSessionParams(sp);
  branch.ParamsToParamsList();
  // The finish time was left empty, yet its name is still written, so the list keeps the same
  // items in the same order.
  EXPECT_EQ(branch.ParamsList(),
            "sn_key=4;name=Сеанс;\"start_time=01.02.2023 10:00:00\";finish_time=;\"sn_guid={GUID} \";"
            "sn_files_path=/data/trip;closed=1;bd_version=65;struct_version=11");
  branch.SetSessionParams(TSessionParams{});
  branch.ParamsListToParams();
  EXPECT_EQ(branch.SessionParams().SnGUID, "{GUID} ");
  EXPECT_EQ(branch.SessionParams().BDVersion, 65);
  // The display text leaves out the session key and the GUID, and shows the closed flag 1 as a
  // word.
  EXPECT_EQ(branch.ParamStrings(),
            "\"Тип объекта=Сеанс\",\"Название=Сеанс\",\"Время начала сеанса=01.02.2023 10:00:00\","
            "\"Время окончания сеанса=\",\"Путь к каталогу с файлами=/data/trip\",\"Завершен=да\","
            "\"Версия БД=65\",\"Версия структуры=11\"");
}

TEST(BranchLine, CurrentObjects) {
  PatternsGuard g(ordntpKMPM, geotpGrad);
  TBranchLine branch(nullptr);
  TStation* a = branch.AddStation(StationAt("A", 1));
  auto* haul = AddHaulItem(branch);
  TStation* b = branch.AddStation(StationAt("B", 2));
  EXPECT_EQ(branch.CurrentStation(), b);  // the last added
  EXPECT_EQ(branch.CurrentTraceObject(), b);

  // The haul object also serves as the track circuit here; both pointers are set so that their
  // reset by the next refresh can be seen.
  branch.SetCurrentHaulObject(haul);
  branch.SetCurrentTC(haul);
  // Starts at a value other than -1, so that the reset to -1 is visible.
  int prev = 5;
  RefreshAndExpect(branch, a, prev, {.Station = a, .Haul = nullptr, .TC = nullptr, .Trace = a, .Prev = -1});

  // Kinds without current objects change nothing.
  RefreshAndExpect(branch, haul, prev, {.Station = a});
  RefreshAndExpect(branch, nullptr, prev, {.Station = a});

  // Showing the parameters of another object leaves the current objects alone.
  b->ParamStrings();
  // The station must still be A although B was the last one asked for its texts; display must not
  // move the current position.
  EXPECT_EQ(branch.CurrentStation(), a);
  EXPECT_TRUE(branch.NeedCalcLength());

  branch.SetCurrentStation(nullptr);
  // The haul and the track circuit were already reset by the first refresh, so without a station
  // the branch itself is what remains to trace.
  EXPECT_EQ(branch.CurrentTraceObject(), &branch);
}

// An empty route has no stations to take its ordinates from, so they are set directly. The same
// call is made before and after the flag is set, to show that the flag decides whether it has an
// effect.
TEST(BranchLine, EmptyRoutes) {
  TBranchLine owner(nullptr);
  TBranchLine route(&owner);
  EXPECT_EQ(route.RailStructVersion(), 0);  // owned branches get theirs from their stream
  route.ChangeEmptyRouteOrdins(1, 2);
  EXPECT_FLOAT_EQ(route.StartOrdin(), -1);  // only for an empty route
  route.SetEmptyRoute(true);
  // Setting the flag also raises the version of this owned branch from 0 to 11.
  EXPECT_EQ(route.RailStructVersion(), 11);
  route.ChangeEmptyRouteOrdins(12.5f, 14.25f);
  EXPECT_FLOAT_EQ(route.StartOrdin(), 12.5f);
  EXPECT_FLOAT_EQ(route.EndOrdin(), 14.25f);
  // The name is built from the two ordinates with three decimals and a decimal comma: 12.5 and
  // 14.25 give 12,500 - 14,250.
  EXPECT_EQ(route.ObjName(), "12,500 - 14,250");
  EXPECT_EQ(FormatPoint("%.1f", {1.5}), "1.5");  // the point settings stay as they were
}

// A result is listed by its parent and by the branch, and adding one may remove earlier ones. The
// distances are in kilometres, with a tolerance of half a metre on the end of a result.
TEST(BranchResults, AddingOverlapsAndDeletion) {
  TBranchLine branch(nullptr);
  TStation* st = branch.AddStation(StationAt("A", 1));
  // An object of another kind is refused with an exception. It was created with the branch as
  // owner, so the refusal does not leave it without one.
  EXPECT_THROW(st->AddBlockResults(new TTestKind(&branch, rocHaul)), ERailObjError);

  TTestKind* r1 = AddResult(*st, 0.0, 1.0);
  TTestKind* r2 = AddResult(*st, 1.0, 2.0);
  EXPECT_EQ(branch.BlockResultsCount(), 2);
  EXPECT_EQ(st->BlockResultsList().Count(), 2);
  EXPECT_EQ(r2->Parent(), st);
  EXPECT_EQ(r2->Number(), 1);
  EXPECT_EQ(branch.ContinuesResultsCount(), 2);
  EXPECT_EQ(branch.BlockResultsList().Strings(0), "Результаты измерений РЦ");

  // A result ending 0.0004 km beyond stays, 0.0006 km beyond goes.
  branch.DeleteOverlapResults(1.9996);
  EXPECT_EQ(branch.BlockResultsCount(), 2);
  branch.DeleteOverlapResults(1.9994);
  // The second result ends at 2.0, which is 0.0006 beyond the limit. It has to leave both the
  // branch's list and the station's, and the first result, ending at 1.0, stays.
  EXPECT_EQ(branch.BlockResultsCount(), 1);
  EXPECT_EQ(st->BlockResultsList().Count(), 1);
  EXPECT_EQ(branch.BlockResultsList().Objects(0), r1);

  // A new result measured further back replaces those beyond it.
  TTestKind* r3 = AddResult(*st, 0.5, 0.8);
  // The first result ends at 1.0, beyond the new begin of 0.5, so it goes although the two ranges
  // only partly overlap. The new one is then alone and takes number 0.
  EXPECT_EQ(branch.BlockResultsCount(), 1);
  EXPECT_EQ(branch.BlockResultsList().Objects(0), r3);
  EXPECT_EQ(r3->Number(), 0);
  // Results added, not results held; a cleared branch starts again.
  EXPECT_EQ(branch.ContinuesResultsCount(), 3);
  branch.ClearContent();
  EXPECT_EQ(branch.ContinuesResultsCount(), 0);
}

// Hangs one result on each of four kinds of parent and deletes from the newest back, checking
// after each step that the parent's list and the branch's list shrink together.
TEST(BranchResults, DeletionLeavesNoDanglingEntries) {
  TBranchLine branch(nullptr);
  branch.SetBranchType(brtpSession);
  TStation* st = branch.AddStation(StationAt("A", 1));
  auto* way = new TTestKind(&branch, rocHaulWay, &branch);
  auto* block = new TTestKind(&branch, rocBlock, way);
  auto* tc = new TTestKind(&branch, rocTC, block);
  std::vector<TRailObject*> parents{st, way, block, tc};
  double d = 0;
  // The ranges 0 to 1, 1 to 2, 2 to 3 and 3 to 4 touch without overlapping, so no addition removes
  // an earlier result.
  for (TRailObject* parent : parents) {
    AddResult(*parent, d, d + 1);
    d += 1;
  }
  // Measurements of the last result.
  TTestKind* last = static_cast<TTestKind*>(branch.BlockResultsList().Objects(3));
  // These two hang on the last result and must be destroyed along with it; the component count at
  // the end shows whether they were.
  new TTestKind(&branch, rocALSNResults, last);
  new TTestKind(&branch, rocJoint, last);
  // Taken after everything is built, so that the difference at the end is exactly what the
  // deletions destroyed.
  int components = branch.ComponentCount();

  // Runs backwards because DelLastBlockRes takes the newest result, and parent i holds result i.
  for (int i = 3; i >= 0; --i) {
    SCOPED_TRACE(i);
    TRailObject* parent = parents[static_cast<std::size_t>(i)];
    EXPECT_EQ(parent->BlockResultsList().Count(), 1);
    branch.DelLastBlockRes();
    EXPECT_EQ(parent->BlockResultsList().Count(), 0);
    EXPECT_EQ(branch.BlockResultsCount(), i);
  }
  EXPECT_EQ(branch.ComponentCount(), components - 6);  // four results and two measurements
  branch.DelLastBlockRes();                             // nothing left: nothing happens
}

// A result may hang directly on an empty route or on a station, and the name listed for it depends
// on which.
TEST(BranchResults, EmptyRouteResultsAndNames) {
  TBranchLine route(nullptr);
  route.SetBranchType(brtpRoute);
  route.SetEmptyRoute(true);
  TTestKind* r = AddResult(route, 0, 1);
  EXPECT_EQ(route.BlockResultsCount(), 1);
  EXPECT_EQ(r->Parent(), &route);
  r->SetObjName("Ц1 (1)");
  route.RefreshResultsNames();
  // A result hung on the route itself gets no parent name before it, just a leading blank.
  EXPECT_EQ(route.BlockResultsList().Strings(0), " Ц1 (1)");
  route.DelLastBlockRes();
  EXPECT_EQ(route.BlockResultsCount(), 0);

  TStation* st = [&] {
    TBranchLine* b = new TBranchLine(nullptr);
    return b->AddStation(StationAt("A", 1));
  }();
  // The lambda hands out only the station, so the branch created with new is reached through
  // RailOwner and owned from here on. The station lives as long as this pointer does.
  std::unique_ptr<TBranchLine> owner(st->RailOwner());
  owner->SetBranchType(brtpSession);
  AddResult(*st, 0, 1)->SetObjName("Ц1 (1)");
  st->SetObjName("Луга ");
  owner->RefreshResultsNames();
  // The entry joins the station's name and the result's name around a backslash. The trailing
  // blank in the station's name must not lead to two blanks before it.
  EXPECT_EQ(owner->BlockResultsList().Strings(0), "Луга \\ Ц1 (1)");
}

// The end axis comes from the end node if there is one, then from the out-axis ordinate if that is
// set, and otherwise from the station's own axis.
TEST(Stations, Axes) {
  TBranchLine branch(nullptr);
  TStationParams p = StationAt("A", 10);
  TStation* a = branch.AddStation(p);
  // With no nodes and no out-axis ordinate, both ends fall back on the station's axis, so neither
  // the direction nor the ordinate changes.
  EXPECT_FLOAT_EQ(a->BeginAxis(), 10);
  EXPECT_FLOAT_EQ(a->EndAxis(), 10);
  EXPECT_FALSE(a->ChangeNodeDir());
  EXPECT_FALSE(a->ChangeOrdin());
  a->Params().OutAxisOrdinate = -0.0004f;  // above -0.0005: a real out-axis ordinate
  EXPECT_FLOAT_EQ(a->EndAxis(), -0.0004f);
  a->Params().OutAxisOrdinate = 3;
  EXPECT_FLOAT_EQ(a->EndAxis(), 3);

  // Two nodes of different directions.
  a->AddNode(NodeOf(1, 100, 10));
  a->AddNode(NodeOf(2, 200, 20));
  // The begin and end nodes are chosen by direction key, not by position or node key: 100 picks
  // the first node and 200 the second.
  a->UpdateBeginNode(100);
  a->UpdateEndNode(200);
  EXPECT_TRUE(a->ChangeNodeDir());
  EXPECT_FLOAT_EQ(a->BeginAxis(), 10);
  // The out-axis ordinate is still 3 at this point, so the 20 shows that the end node takes
  // precedence over it.
  EXPECT_FLOAT_EQ(a->EndAxis(), 20);
  EXPECT_TRUE(a->ChangeOrdin());
  a->UpdateEndNode(999);  // no such direction: unchanged
  EXPECT_EQ(a->EndNode(), a->GetBranchNode(1));
  // Equal ordinates of 10 on both nodes end the ordinate change, although the nodes still belong
  // to different directions.
  a->GetBranchNode(1)->Params().AxisOrdinate = 10;
  EXPECT_FALSE(a->ChangeOrdin());
  // Begin and end now use the same node, so the direction no longer changes.
  a->UpdateEndNode(100);
  EXPECT_FALSE(a->ChangeNodeDir());
}

// A nodal station changes the ordinate when the ordinates run one way before it and the other way
// after it. For 10, 12, 11 the steps are +2 and -1, so it turns; for 10, 12, 14 both are positive,
// so it does not.
TEST(Stations, NodalStationsChangeOrdinWhenTheDirectionTurns) {
  struct Case {
    float prev, mid, next;
    std::int16_t nodal;
    bool expected;
  } cases[] = {
      {10, 12, 11, 1, true},   // rises, then falls
      {10, 12, 14, 1, false},  // rises on both sides
      {14, 12, 10, 1, false},  // falls on both sides
      {14, 12, 13, 1, true},
      {10, 12, 11, 0, false},  // not nodal
  };
  for (const auto& c : cases) {
    TBranchLine branch(nullptr);
    TStation* a = branch.AddStation(StationAt("A", c.prev));
    AddHaulItem(branch);
    TStationParams mid = StationAt("B", c.mid);
    mid.Nodal = c.nodal;
    TStation* b = branch.AddStation(mid);
    // The hauls keep the three stations at items 0, 2 and 4, the spacing that lookups by station
    // index rely on.
    AddHaulItem(branch);
    TStation* z = branch.AddStation(StationAt("C", c.next));
    EXPECT_EQ(b->ChangeOrdin(), c.expected) << c.prev << " " << c.mid << " " << c.next;
    // The first and the last station never turn.
    a->Params().Nodal = 1;
    // Both outer stations are made nodal, so that the false results come from the missing
    // neighbour and not from the flag.
    z->Params().Nodal = 1;
    EXPECT_FALSE(a->ChangeOrdin());
    EXPECT_FALSE(z->ChangeOrdin());
  }
}

// A node key is unique within its station: adding it again returns the node already there and
// ignores the new data, whether given as a record or as text.
TEST(Stations, NodesAreAddedOncePerKey) {
  TBranchLine branch(nullptr);
  TStation* a = branch.AddStation(StationAt("A", 10));
  TBranchNode* n1 = a->AddNode(NodeOf(1, 100, 10));
  TBranchNode* n2 = a->AddNode("node_key=2;dir_key=200;axis_ordinate=20.5");
  EXPECT_EQ(a->AddNode(NodeOf(1, 300, 30)), n1);
  EXPECT_EQ(a->AddNode("node_key=2;dir_key=5"), n2);
  EXPECT_EQ(a->BranchNodesCount(), 2);
  // Still 100: the second call offered direction 300 and ordinate 30 for the same key and changed
  // nothing.
  EXPECT_EQ(n1->Params().DirKey, 100);
  EXPECT_FLOAT_EQ(n2->Params().AxisOrdinate, 20.5f);
  EXPECT_EQ(n2->Number(), 1);
  EXPECT_EQ(a->BranchNodesList().Strings(1), "BranchNode2");
  EXPECT_EQ(n2->Parent(), a);
  EXPECT_EQ(n2->Owner(), &branch);
  // The station has no SAUT points, so the nodes begin at index 0 and the second node is found at
  // 1.
  EXPECT_EQ(a->GetRailObject(1), n2);  // SAUT points, then nodes
}

// Builds the station, node and result by hand with parents but without the Add calls, so that
// RestoreLinks has to enter them into the lists. A stored branch must come out without results;
// routes and sessions keep theirs.
TEST(Stations, ResultsOnlyOutsideBranches) {
  for (TBranchType type : {brtpBranch, brtpRoute, brtpSession}) {
    SCOPED_TRACE(static_cast<int>(type));
    TBranchLine branch(nullptr);
    branch.SetBranchType(type);
    auto* st = new TStation(&branch);
    st->SetParent(&branch);
    st->SetParamsList("name=A;stn_key=4");
    st->ParamsListToParams();
    auto* node = new TBranchNode(&branch);
    node->SetParent(st);
    auto* result = new TTestKind(&branch, rocBlockResults, st);
    // Must come after the parents and the parameter text are set, since the lists are filled from
    // what is already there.
    st->RestoreLinks();
    EXPECT_EQ(st->ObjName(), "A");
    EXPECT_EQ(branch.GetBranchItem(0), st);
    EXPECT_EQ(st->BranchNodesCount(), 1);
    EXPECT_EQ(st->GetBranchNode(0), node);
    bool withResults = type != brtpBranch;
    EXPECT_EQ(st->BlockResultsCount(), withResults ? 1 : 0);
    EXPECT_EQ(branch.BlockResultsCount(), withResults ? 1 : 0);
    EXPECT_EQ(st->RailObjectsCount(), withResults ? 2 : 1);
    std::vector<TComponent*> written;
    // Collects the children a stream would write. The node comes first, and the result is left out
    // for a stored branch just as it is left out of the lists.
    st->GetChildren([&](TComponent* c) { written.push_back(c); }, &branch);
    EXPECT_EQ(written.size(), withResults ? 2u : 1u);
    EXPECT_EQ(written[0], node);
    (void)result;
  }
}

// Registers the classes by name before each test, so that the reader can create objects from the
// class names in a stream. Build supplies a tree with nodes, a direction and kilometres.
class BranchStreams : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterClass<TBranchLine>("TBranchLine");
    RegisterClass<TStation>("TStation");
    RegisterClass<TNodesDirection>("TNodesDirection");
    RegisterClass<TKilometer>("TKilometer");
    RegisterClass<TBranchNode>("TBranchNode");
  }

  // A route's three stations with nodes and a direction of three kilometres.
  static void Build(TBranchLine& b) {
    b.SetBranchType(brtpRoute);
    // The apostrophes test quoting, because the text form of a stream puts its strings between
    // apostrophes.
    b.SetRouteParams(TRouteParams{21, "Маршрут 'A'"});
    // Follows the setting of the record, because the parameter text is made from it; the name and
    // key are then set as well, since a plain assignment of the record does not do it.
    b.ParamsToParamsList();
    b.SetObjNameAndKey();
    TStation* a = b.AddStation(StationAt("A", 10, 1));
    a->AddNode(NodeOf(1, 7, 10));
    b.AddStation(StationAt("B", 11, 2));
    TStation* c = b.AddStation(StationAt("C", 12.5f, 3));
    c->AddNode(NodeOf(2, 7, 12.5f));
    c->AddNode(NodeOf(3, 8, 0.5f));
    // Key 7 ties the direction to the nodes of A and C and to the kilometres below.
    TNodesDirection* d = b.AddDirection(TNodesDirectionParams{7, 1, 2, "A - C"});
    for (std::int16_t v : {11, 12, 13}) d->AddKilometer(TKilometerParams{0, v, 1000, 7});
  }
};

// Goes from binary to text, reads the text into a new branch and compares the result with the
// source.
TEST_F(BranchStreams, ReadBackRebuildsTheTree) {
  TBranchLine source(nullptr);
  Build(source);
  std::vector<std::uint8_t> binary = WriteComponentToBinary(&source);
  std::string text = ObjectBinaryToText(binary);
  // Searching backwards from position 0 can match only at the very start, so this compares the
  // header and ignores the rest; on failure the whole text is printed.
  EXPECT_EQ(text.rfind("object TBranchLine\r\n  MainParams = (\r\n    'DisplayGPS=1;BranchType=1;RailStructVersion=11;"
                       "EmptyRoute=0')\r\n",
                       0),
            0u)
      << text;

  std::vector<std::pair<int, int>> progress;
  std::unique_ptr<TBranchLine> read(new TBranchLine(nullptr));
  // Set before reading starts, so that the first progress call is recorded too.
  read->OnLoading = [&](int loaded, int full) { progress.emplace_back(loaded, full); };
  ReadComponentFromText(text, read.get());
  TBranchLine& b = *read;
  EXPECT_EQ(b.BranchType(), brtpRoute);
  EXPECT_EQ(b.RouteParams().Name, "Маршрут 'A'");
  EXPECT_EQ(b.ObjName(), "Маршрут 'A'");
  EXPECT_EQ(b.ObjKey(), 21);
  EXPECT_TRUE(b.LoadedFull());
  EXPECT_EQ(b.ComponentCount(), source.ComponentCount());
  // There is one call more than there are components, and the last one reports that all of them
  // are loaded.
  ASSERT_EQ(progress.size(), static_cast<std::size_t>(b.ComponentCount()) + 1);
  EXPECT_EQ(progress.back(), std::make_pair(b.ComponentCount(), b.ComponentCount()));

  // (Stations only: the hauls between them are written by their own kind.)
  ASSERT_EQ(b.BranchItemsCount(), 3);
  // Reads the item directly because no hauls were built: the third station stands at item 2, where
  // GetStation(2) would look for item 4.
  auto* c = dynamic_cast<TStation*>(b.GetBranchItem(2));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Params().Name, "C");
  EXPECT_EQ(c->Number(), 2);
  EXPECT_EQ(c->BranchNodesCount(), 2);
  EXPECT_EQ(c->GetBranchNode(1)->Params().DirKey, 8);
  EXPECT_EQ(c->GetBranchNode(1)->Parent(), c);
  EXPECT_EQ(b.GetStation(0)->Name(), "Station1");
  ASSERT_EQ(b.NodesDirectionsCount(), 1);
  EXPECT_EQ(b.GetNodesDirection(0)->KilometresCount(), 3);
  EXPECT_EQ(b.GetNodesDirection(0)->GetKilometer(2)->ObjName(), "13 км");
  EXPECT_EQ(b.GetNodesDirection(0)->GetKilometer(2)->Number(), 2);

  // Written again, the tree gives the same stream.
  EXPECT_EQ(WriteComponentToBinary(&b), binary);
}

TEST_F(BranchStreams, ABranchThatOwnedObjectsCompletesItsLoading) {
  TBranchLine source(nullptr);
  Build(source);
  std::vector<std::uint8_t> binary = WriteComponentToBinary(&source);
  TBranchLine target(nullptr);
  // This station exists before reading starts, so the loaded count has to take it in as well, or
  // it would never reach the component count.
  target.AddStation(StationAt("Old", 1));
  ReadComponentFromBinary(binary, &target);
  EXPECT_TRUE(target.LoadedFull());
  EXPECT_EQ(target.LoadedCount(), target.ComponentCount());
}

// The file carries the root name FileBranch, but the branch in memory must get its own name back,
// also when writing fails.
TEST_F(BranchStreams, SaveToFileKeepsTheBranchName) {
  orb::testing::TempDir dir;
  TBranchLine branch(nullptr);
  Build(branch);
  branch.SetName("Branch7");
  // The question mark is replaced by an underscore, so the file is looked for below as
  // route_1.orbrt.
  branch.SaveToFile(dir.Str("route?1.orbrt"));
  EXPECT_EQ(branch.Name(), "Branch7");
  EXPECT_TRUE(branch.NeedCalcLength());
  std::string file = orb::testing::ReadFileBytes(dir / "route_1.orbrt");
  EXPECT_EQ(file.rfind("object FileBranch: TBranchLine\r\n", 0), 0u);

  // Read back, a branch named FileBranch takes its number.
  TBranchLine read(nullptr);
  ReadComponentFromText(file, &read);
  EXPECT_EQ(read.Name(), "FileBranch0");
  EXPECT_EQ(read.BranchItemsCount(), 3);

  // A failed write restores the name and the trace recalculation too.
  EXPECT_ANY_THROW(branch.SaveToFile(dir.Str("missing/folder/x.orbrt")));
  EXPECT_EQ(branch.Name(), "Branch7");
  EXPECT_TRUE(branch.NeedCalcLength());

  // Sessions are saved with the newest structure version.
  branch.SetBranchType(brtpSession);
  branch.SaveToFile(dir.Str("s.orbsn"));
  // The version must reach both the session record and the parameter text; checking one would not
  // show that the other was refreshed.
  EXPECT_EQ(branch.SessionParams().StructVersion, 11);
  EXPECT_NE(branch.ParamsList().find("struct_version=11"), std::string::npos);
}

// The index found is that of the last item whose begin lies more than half a metre before the
// distance. With begins at 0, 1 and 3 km, 1.2 gives item 1 and 5.0 gives item 2.
TEST(BranchLine, ItemIndexByDistance) {
  TBranchLine branch(nullptr);
  branch.AddStation(StationAt("A", 0));
  TTestKind* haul = AddHaulItem(branch);
  haul->Begin = 1.0;
  TTestKind* second = AddHaulItem(branch);  // begins further on
  second->Begin = 3.0;
  // A distance before the first item still gives 0 rather than a negative index.
  EXPECT_EQ(branch.FindBranchItemIndex(-0.1), 0);
  EXPECT_EQ(branch.FindBranchItemIndex(0.5), 0);
  EXPECT_EQ(branch.FindBranchItemIndex(1.0004), 0);  // within 0.5 m of the haul's begin
  EXPECT_EQ(branch.FindBranchItemIndex(1.2), 1);
  EXPECT_EQ(branch.FindBranchItemIndex(5.0), 2);
}

// Support of the tests of the object operations: a connected editor data
// module on a fresh database, rows put in and counted with plain statements,
// and a branch line built in memory as a branch file holds it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "branches/branch_lines_catalogue.h"
#include "database/sqlstrings.h"
#include "database/tests/db_test_support.h"
#include "model/rail_objects.h"
#include "platform/prompts.h"
#include "testing/scripted_prompts.h"

namespace orb::dbtest {

class ObjectsTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    RegisterRailObjectClasses();
    MakeDatabase();
    dm_ = std::make_unique<TdtmdlORB>(TORBPro::orbproBDEditor);
    ASSERT_TRUE(dm_->ModuleErrors().Empty()) << int(dm_->ModuleErrors().Bits());
    dm_->Connect("BDEDITOR");
    dm_->Prompts = &prompts_;
  }
  void TearDown() override {
    dm_.reset();
    DbTest::TearDown();
  }

  // The database's branch line as the editor loads it (its content through
  // GET_BRANCH_CONTENT), current in the catalogue.
  void LoadBranch(TORBBranches& cat, int key) {
    cat.OnLoadBranchData = [&](TBranchLine&) { dm_->GetBranchContent(cat); };
    dm_->GetBranches(cat);
    for (int i = 0; i < cat.BranchCount(); ++i)
      if (cat.GetBranch(i)->BranchParams().BranchKey == key) cat.ActivateLine(blkBranches, i);
    ASSERT_TRUE(cat.CurrentBranch());
    ASSERT_EQ(cat.CurrentBranch()->BranchParams().BranchKey, key);
  }

  // The database's only route as the terminal and the editor load it (its
  // content through GET_ROUTE_CONTENT), current in the catalogue.
  void LoadOnlyRoute(TORBBranches& cat) {
    cat.OnLoadBranchData = [&](TBranchLine&) { dm_->FillRouteContent(cat); };
    dm_->FillRoutes(cat, false);
    ASSERT_EQ(cat.RouteCount(), 1);
    cat.ActivateLine(blkRoutes, 0);
    ASSERT_TRUE(cat.CurrentBranch());
  }

  // A statement in its own transaction.
  void Exec(const SqlCommand& cmd) {
    dm_->RunOperation([&] { dm_->SendFastSQL(cmd); });
  }
  void Exec(const std::string& text) { Exec(SqlCommand::Raw(text)); }
  // The first column of the first row (0 without a row).
  long long Value(const SqlCommand& cmd) { return FirstColumn(*dm_, cmd, &FbField::AsInt64); }
  long long Value(const std::string& text) { return Value(SqlCommand::Raw(text)); }
  std::string Text(const std::string& text) { return FirstColumn(*dm_, SqlCommand::Raw(text), &FbField::AsString); }
  long long Count(const std::string& table, const std::string& where = "") {
    return Value("select count(*) from " + table + (where.empty() ? "" : " where " + where));
  }
  void AddRoad(int key, const std::string& name, const std::vector<int>& divisions = {}) {
    Exec(SqlFormat("insert into RAIL_ROADS (ROAD_KEY, NAME) values (%D, '%S')", {key, name}));
    for (int d : divisions) Exec(SqlFormat(sqlInsertDivision, {key, d}));
  }

  // A branch line of stations (name, ordinate) joined by hauls with one even
  // way each, through BranchToBase and AddStation; the new branch key.
  int StoreBranch(const std::vector<std::pair<std::string, double>>& stations, int even = 1, int road = 0,
                  int division = 0) {
    TBranchParams bp;
    bp.RoadKey = static_cast<std::int16_t>(road);
    bp.Division = static_cast<std::int16_t>(division);
    bp.Name = "новая";
    bp.Even = even;
    auto station = [&](std::size_t i) {
      TStationParams s;
      s.Name = stations[i].first;
      s.StnKey = dm_->CheckStationUniq(s.Name);
      s.AxisOrdinate = static_cast<float>(stations[i].second);
      return s;
    };
    TStationParams s1 = station(0), s2 = station(1);
    THaulParams h;
    dm_->BranchToBase(bp, s1, s2, h);
    int lastNode = s2.NodeKey;
    for (std::size_t i = 2; i < stations.size(); ++i) {
      TStationParams prev = station(i - 1), cur = station(i);
      prev.BranchKey = cur.BranchKey = bp.BranchKey;
      prev.StnKey = -1;
      prev.NodeKey = lastNode;
      cur.NodeKey = -1;
      THaulParams haul;
      haul.BranchKey = bp.BranchKey;
      dm_->AddStation(bp, prev, cur, haul);
      lastNode = cur.NodeKey;
    }
    return bp.BranchKey;
  }

  // Way number 1, even, of a stored haul from odd to even ordinate, stored
  // through HaulWayToBase; its record with the new key.
  THaulWayParams StoreEvenWay(int haulKey, const std::string& name, float oddOrdinate, float evenOrdinate) {
    THaulWayParams wp = EvenWay(haulKey, name, oddOrdinate, evenOrdinate);
    dm_->HaulWayToBase(wp);
    return wp;
  }
  // An odd way of the given number, likewise.
  THaulWayParams StoreOddWay(int haulKey, const std::string& name, int number, float oddOrdinate,
                             float evenOrdinate) {
    THaulWayParams wp = EvenWay(haulKey, name, oddOrdinate, evenOrdinate);
    wp.Even = 0;
    wp.WayNumber = number;
    dm_->HaulWayToBase(wp);
    return wp;
  }
  static THaulWayParams EvenWay(int haulKey, const std::string& name, float oddOrdinate, float evenOrdinate) {
    THaulWayParams wp;
    wp.HaulKey = haulKey;
    wp.Name = name;
    wp.Even = 1;
    wp.WayNumber = 1;
    wp.OddOrdinate = oddOrdinate;
    wp.EvenOrdinate = evenOrdinate;
    return wp;
  }

  // The key of the stored branch's first haul: StoreBranch stores its hauls
  // in their order, and the rows of a table come back in no order of their own.
  int FirstHaul(int branchKey) {
    return static_cast<int>(Value(SqlFormat("select min(HAUL_KEY) from HAULS where BRANCH_KEY = %D", {branchKey})));
  }

  // Block sections of a stored way, one more than the signal ordinates, stored
  // through BlocksGroupToBase; their new keys.
  std::vector<int> StoreBlocks(int wayKey, const std::vector<std::string>& signOrdins) {
    TBlockParams bp;
    bp.WayKey = wayKey;
    return dm_->BlocksGroupToBase(bp, signOrdins);
  }

  // A stored line of two stations at ordinates 1 and 3 on road 1
  // "Октябрьская" (division 3); its haul has the even way "1" (1.1 -> 2.9)
  // with two block sections, split at 2.000.
  struct TShortLine {
    int Branch = 0;
    int Haul = 0;
    THaulWayParams Way;
    std::vector<int> Blocks;
  };
  TShortLine StoreShortLine(const std::string& firstStation, const std::string& secondStation) {
    TShortLine l;
    AddRoad(1, "Октябрьская", {3});
    l.Branch = StoreBranch({{firstStation, 1}, {secondStation, 3}});
    l.Haul = FirstHaul(l.Branch);
    l.Way = StoreEvenWay(l.Haul, "1", 1.1f, 2.9f);
    l.Blocks = StoreBlocks(l.Way.HaulWayKey, {"2.000"});
    return l;
  }

  // A block result of a session, stored as the terminal stores it on an
  // empty route.
  void StoreSessionResult(int session, TBlockResultsParams p) {
    p.SnKey = session;
    TBranchLine holder(nullptr);
    holder.SetBranchType(brtpSession);
    holder.SetEmptyRoute(true);
    dm_->BlockResultsToBase(*holder.AddBlockResults(p));
  }

  std::unique_ptr<TdtmdlORB> dm_;
  ScriptedPrompts prompts_;
};

}  // namespace orb::dbtest

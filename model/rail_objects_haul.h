// Hauls and their ways. A haul is the stretch of a branch line between two
// neighbouring stations (an odd item of the branch line). It holds its ways
// (tracks); one of them is the selected way, whose even and odd ordinates fix
// where the haul begins and ends along a route and whose direction key decides
// which nodes the neighbouring stations use. A way holds the block sections
// and other objects of its track and, on routes and sessions, results.
#pragma once

#include <cstdint>
#include <string>

#include "model/rail_objects_base.h"

namespace orb {

struct TBlockParams;
struct TBlockResultsParams;

constexpr std::size_t kHaulNameCapacity = 63;
constexpr std::size_t kWayNameCapacity = 10;

// A database row of a haul.
struct THaulParams {
  std::int32_t HaulKey = 0;
  std::int32_t BranchKey = 0;
  std::int32_t EvenNodeKey = 0;
  std::int32_t OddNodeKey = 0;
  std::int16_t Traction = 0;   // index into the haul traction list
  std::int16_t SingleWay = 0;  // 1: a single track
  std::string Name;            // 63 characters
  std::int16_t Even = 0;       // direction from the first station to the second: 1 even, 0 odd
};

// A database row of a haul way.
struct THaulWayParams {
  std::int32_t HaulWayKey = 0;
  std::int32_t HaulKey = 0;
  std::string Name;  // 10 characters
  std::int16_t Even = 0;
  float EvenOrdinate = -1;
  float EvenLatitude = 0;
  float EvenLongitude = 0;
  float OddOrdinate = -1;
  float OddLatitude = 0;
  float OddLongitude = 0;
  std::int16_t BoundType = 0;  // way-end kind; data of structure version below 3 only
  std::int16_t WrongWay = 0;
  std::int16_t WayNumber = 0;
  std::string RoadName;  // 30 characters
  std::int16_t Division = 0;
  std::int32_t DirKey = 0;
};

// The common base of ways: block sections, other objects and, on routes and
// sessions, results. Never created by itself.
class TWay : public TRailObject, public TOtherObjectsHolder {
 public:
  ~TWay() override;
  std::string ClassName() const override { return "TWay"; }

  ORB_RAIL_CHILD_LIST(Blocks, fBlocks)
  TBlock* GetBlock(int Index) const;

  TBlock* AddBlock(const TBlockParams& aBlockParams);
  TBlock* AddBlock(const std::string& aParamsList);
  // A result on this way; it takes the way's railway name and division.
  TBlockResults* AddBlockResults(const TBlockResultsParams& aBlockResultsParams);
  using TRailObject::AddBlockResults;

  // The haul of the way (its parent), nullptr when it has none.
  THaul* Haul() const;

  void ParamsListToParams() override {}
  void ParamsToParamsList() override {}
  void SetObjNameAndKey() override {}
  void RestoreLinks() override;
  // A way spans exactly its haul.
  double GetBeginDistance() const override;
  double GetEndDistance() const override;
  std::string ParamStrings() const override { return {}; }
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;

 protected:
  TWay(TComponent* AOwner, TRailObjConst aObjType);

 private:
  TRailObjList fBlocks;
};

class THaulWay : public TTabledRecord<TWay, THaulWayParams, HaulWayFields> {
 public:
  explicit THaulWay(TComponent* AOwner);
  std::string ClassName() const override { return "THaulWay"; }

  ORB_RAIL_OBJECT_RECORD_OVERRIDES;
  // Registers its block sections and derives their SAUT flags from their
  // SAUT points (a station point marks the end, any other the begin).
  void RestoreLinks() override;
  void BecomeCurrent(TBranchLine& Branch, int& PrevWayNumber, bool InWayListClick) override;
};

class THaul : public TTabledRecord<TRailObject, THaulParams, HaulFields> {
 public:
  explicit THaul(TComponent* AOwner);
  ~THaul() override;
  std::string ClassName() const override { return "THaul"; }

  ORB_RAIL_CHILD_LIST(Ways, fWays)
  THaulWay* GetWay(int Index) const;
  THaulWay* AddWay(const THaulWayParams& aWayParams);
  THaulWay* AddWay(const std::string& aParamsList);

  // --- the selected way ---
  THaulWay* SelectedWay() const { return fSelectedWay; }
  // Index of the selected way; -1 after creation. Clearing the selection
  // (a value outside the ways) keeps the last number.
  std::int32_t SelWayNumber() const { return fSelWayNumber; }
  // Selects way Value, or clears the selection for a value outside the ways.
  // Once the branch line is fully loaded, a change of the selected way moves
  // the neighbouring stations' nodes to the way's direction (routes and
  // sessions) and recalculates the route trace.
  void SetSelWayNumber(std::int32_t Value);
  void SelectFirstEvenWay();
  void SelectFirstOddWay();
  // Selects the way of track number |WayNumber|: an even way for 0 and
  // positive numbers, an odd way for negative ones; none when no way matches.
  void SelectWayByNumber(std::int32_t WayNumber);
  bool WayNumberIsPresent(std::int32_t WayNumber) const;
  // Index of the first way whose Even equals the argument; 0 when none does.
  int FindWayByEven(std::int16_t Even) const;
  // The highest way index whose block sections have a circuit with results;
  // Start when there is none.
  int LastWayWithResults(int Start) const;

  ORB_RAIL_OBJECT_RECORD_OVERRIDES;
  void RestoreLinks() override;
  double GetBeginDistance() const override;
  double GetEndDistance() const override;
  void BecomeCurrent(TBranchLine& Branch, int& PrevWayNumber, bool InWayListClick) override;
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;

 private:
  int FindWayByNumber(std::int32_t WayNumber) const;
  THaulWay* NewWay();

  TRailObjList fWays;
  std::int32_t fSelWayNumber = -1;
  THaulWay* fSelectedWay = nullptr;
};

}  // namespace orb

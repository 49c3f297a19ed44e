// Stations: the even items of a branch line. A station holds its branch
// nodes (one per direction of movement it lies on), its SAUT points and, on
// routes and sessions, the block results measured at it. Its begin and end
// axis decide where the route trace starts new sectors and directions.
#pragma once

#include <cstdint>
#include <string>

#include "model/rail_objects_base.h"

namespace orb {

struct TBranchNodeParams;
struct TBlockResultsParams;

constexpr std::size_t kStationNameCapacity = 30;

struct TStationParams {
  std::int32_t StnKey = 0;
  std::string Name;  // 30 characters
  std::int16_t Nodal = 0;
  std::int16_t Traction = 0;
  float AxisLatitude = 0;
  float AxisLongitude = 0;
  std::int32_t Cod = 0;
  std::int32_t NodeKey = 0;
  std::int32_t BranchKey = 0;
  float AxisOrdinate = -1;
  std::int32_t EvenHaulKey = 0;
  std::int32_t OddHaulKey = 0;
  std::int16_t AutoCorrection = 0;
  float OutAxisOrdinate = -1;  // below 0: the ordinate system does not change
  std::string RoadName;        // 30 characters
  std::int16_t Division = 0;
};

class TStation : public TTabledRecord<TRailObject, TStationParams, StationFields> {
 public:
  explicit TStation(TComponent* AOwner);
  ~TStation() override;
  std::string ClassName() const override { return "TStation"; }

  ORB_RAIL_CHILD_LIST(SautPaints, fSautPaints)
  ORB_RAIL_CHILD_LIST(BranchNodes, fBranchNodes)
  TBranchNode* GetBranchNode(int i) const;

  TBranchNode* BeginNode() const { return fBeginNode; }
  void SetBeginNode(TBranchNode* v) {
    fBeginNode = v;
    RailChanged();
  }
  TBranchNode* EndNode() const { return fEndNode; }
  void SetEndNode(TBranchNode* v) {
    fEndNode = v;
    RailChanged();
  }

  // AxisOrdinate of BeginNode when set, else the station's own.
  float BeginAxis() const;
  // AxisOrdinate of EndNode when set; else OutAxisOrdinate when above
  // -0.0005; else AxisOrdinate.
  float EndAxis() const;
  // Both nodes set and different.
  bool ChangeNodeDir() const;
  // The station changes the ordinate system or its direction.
  bool ChangeOrdin() const;
  // Route distance of the axis.
  double AxisDistance() const;

  // Adds a node unless the station has one with the same NodeKey (then
  // returns that one).
  TBranchNode* AddNode(const TBranchNodeParams& aNodeParams);
  TBranchNode* AddNode(const std::string& aParamsList);
  // BeginNode / EndNode := the first node of the direction; unchanged when none.
  void UpdateBeginNode(std::int32_t aDirKey);
  void UpdateEndNode(std::int32_t aDirKey);
  // Defined with the block results.
  TBlockResults* AddBlockResults(const TBlockResultsParams& aBlockResultsParams);
  using TRailObject::AddBlockResults;

  ORB_RAIL_OBJECT_RECORD_OVERRIDES;
  void RestoreLinks() override;
  double GetBeginDistance() const override;
  double GetEndDistance() const override;
  void BecomeCurrent(TBranchLine& Branch, int& PrevWayNumber, bool InWayListClick) override;
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;

 private:
  TBranchNode* FindNodeByKey(std::int32_t aNodeKey) const;
  // The first node of the direction, nullptr when none.
  TBranchNode* FindNodeByDir(std::int32_t aDirKey) const;
  TBranchNode* AppendNode(TBranchNode* aNode);

  TRailObjList fSautPaints;
  TRailObjList fBranchNodes;
  TBranchNode* fBeginNode = nullptr;
  TBranchNode* fEndNode = nullptr;
};

}  // namespace orb

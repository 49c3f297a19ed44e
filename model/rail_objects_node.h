// Branch nodes, directions of movement and kilometres: the kilometrage of a
// branch line. A station holds one node per direction it lies on, with its
// axis ordinate in that direction; a direction holds its kilometres, each
// with its real length.
#pragma once

#include <cstdint>
#include <string>

#include "model/rail_objects_base.h"

namespace orb {

struct TBranchNodeParams {
  std::int32_t NodeKey = 0;
  std::int32_t StnKey = 0;
  std::int32_t BranchKey = 0;
  float AxisOrdinate = 0;
  std::int32_t EvenHaulKey = 0;
  std::int32_t OddHaulKey = 0;
  std::int16_t AutoCorrection = 0;
  std::int32_t DirKey = 0;
};

constexpr std::size_t kDirNameCapacity = 85;

struct TNodesDirectionParams {
  std::int32_t DirKey = 0;
  std::int32_t OddNode = 0;
  std::int32_t EvenNode = 0;
  std::string DirName;  // at most 85 characters
};

struct TKilometerParams {
  std::int32_t KMKey = 0;
  std::int16_t KMValue = 0;
  float KMLength = 0;  // metres
  std::int32_t DirKey = 0;
  // The part of the kilometre inside the route (fractions 0..1 in the
  // direction of travel) and its route distances; set by the route trace.
  float KMBegin = 0;
  float KMEnd = 0;
  float KMBeginDist = 0;
  float KMEndDist = 0;

  // round(KMBegin x KMLength), halves to even; ERangeError beyond 16 bits.
  float KMBeginMeters() const;
  float KMEndMeters() const;
  // Picket (100 m, from 1) of the begin and of the end of the route's part;
  // Direction 1 counts from the kilometre's lower end.
  std::int16_t KMBeginPicket(std::int32_t Direction) const;
  std::int16_t KMEndPicket(std::int32_t Direction) const;
  // Length of the last picket (100 for a whole number of pickets).
  std::int16_t LastPicketLength() const;
  // trunc(Ordinate) + 1; ERangeError beyond 16 bits.
  static std::int16_t KMValueOfOrdinate(double Ordinate);
  bool KMHoldsOrdinate(double Ordinate) const { return KMValueOfOrdinate(Ordinate) == KMValue; }
};

class TBranchNode : public TTabledRecord<TRailObject, TBranchNodeParams, BranchNodeFields> {
 public:
  explicit TBranchNode(TComponent* AOwner);
  std::string ClassName() const override { return "TBranchNode"; }

  ORB_RAIL_OBJECT_RECORD_OVERRIDES;
  double GetBeginDistance() const override;
  double GetEndDistance() const override;
};

class TNodesDirection : public TTabledRecord<TRailObject, TNodesDirectionParams, DirectionFields> {
 public:
  explicit TNodesDirection(TComponent* AOwner);
  ~TNodesDirection() override;
  std::string ClassName() const override { return "TNodesDirection"; }

  TKilometer* AddKilometer(const TKilometerParams& aKMParams);
  TKilometer* AddKilometer(const std::string& aParamsList);
  ORB_RAIL_CHILD_LIST(Kilometres, fKilometres)
  TKilometer* GetKilometer(int Index) const;
  // True when aKMValue lies between the KMValue of the first and of the last
  // kilometre (in either order).
  bool KMPresent(double aKMValue) const;

  ORB_RAIL_OBJECT_RECORD_OVERRIDES;
  void RestoreLinks() override;
  double GetBeginDistance() const override;
  double GetEndDistance() const override;
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;

 private:
  TRailObjList fKilometres;
};

class TKilometer : public TTabledRecord<TRailObject, TKilometerParams, KilometerFields> {
 public:
  explicit TKilometer(TComponent* AOwner);
  std::string ClassName() const override { return "TKilometer"; }

  ORB_RAIL_OBJECT_RECORD_OVERRIDES;
  double GetBeginDistance() const override { return fParams.KMBeginDist; }
  double GetEndDistance() const override { return fParams.KMEndDist; }
};

}  // namespace orb

// SAUT track points and other objects. A SAUT point (САУТ) is a pair of track
// loops at one ordinate that tells the locomotive's speed-control system
// where it is; it belongs to a block section or to a station. An other object
// (bridge, level crossing ...) lies on a way with an ordinate and a length.
#pragma once

#include <cstdint>
#include <string>

#include "model/rail_objects_base.h"

namespace orb {

constexpr std::size_t kSautNameCapacity = 22;
constexpr std::size_t kOtherObjNameCapacity = 22;
// The value-list item shown for an other object of unset kind ("прочие").
constexpr int kOtherObjVariantOther = 5;

// A database row of a SAUT point.
struct TSautParams {
  std::int32_t SautKey = 0;
  std::int32_t ParentKey = 0;  // the containing block section or station
  std::int16_t StationsPoint = 0;
  std::string Name;  // 22 characters
  float PointOrdinate = -1;
  std::int16_t SignalOffset = 0;  // metres
  float PointLatitude = 0;
  float PointLongitude = 0;
  std::int16_t PointType = 0;  // index into the SAUT point type list
  std::int32_t HaulCode = 0;
  std::int16_t F_SL1 = 0;  // loop 1 frequency, kHz
  float L_SL1 = 0;         // loop 1 length, m
  std::int16_t F_SL2 = 0;  // loop 2 frequency, kHz; 0 without a second loop
  float L_SL2 = 0;
  float L_I = 0;  // distance between the loops, m
  std::int16_t Even = 0;
};

// A database row of an other object.
struct TOtherObjectParams {
  std::int32_t OthObjKey = 0;
  std::int32_t ParentKey = 0;  // the containing way (or block section)
  std::string Name;            // 22 characters
  float ObjOrdinate = -1;      // begin of the object
  float ObjLatitude = 0;
  float ObjLongitude = 0;
  std::int16_t ObjLength = 0;   // metres
  std::int16_t ObjVariant = 0;  // index into the other-object kinds; negative when unset
};

class TSaut : public TTabledRecord<TRailObject, TSautParams, SautFields> {
 public:
  explicit TSaut(TComponent* AOwner);
  std::string ClassName() const override { return "TSaut"; }

  ORB_RAIL_OBJECT_RECORD_OVERRIDES;
  // A point: the distance of its ordinate in the route sector of the haul
  // (or, for a station's point, of the station) that holds it.
  double GetBeginDistance() const override { return GetEndDistance(); }
  double GetEndDistance() const override;
  void BecomeCurrent(TBranchLine& Branch, int& PrevWayNumber, bool InWayListClick) override;
};

class TOtherObject : public TTabledRecord<TRailObject, TOtherObjectParams, OtherObjectFields> {
 public:
  explicit TOtherObject(TComponent* AOwner);
  std::string ClassName() const override { return "TOtherObject"; }

  // An unset kind is shown as "прочие" (-1) or empty; the record keeps it.
  ORB_RAIL_OBJECT_RECORD_OVERRIDES;
  // From the distance of its ordinate, ObjLength metres long.
  double GetBeginDistance() const override;
  double GetEndDistance() const override;
  void BecomeCurrent(TBranchLine& Branch, int& PrevWayNumber, bool InWayListClick) override;
};

}  // namespace orb

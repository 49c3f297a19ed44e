/*
 * Gives SAUT points and other track objects their parameter tables, their distances, their display
 * text and their effect on the branch line's current selection. A table function feeds the
 * TTabledRecord instantiated with it, and the stored ordinate is converted to a route distance
 * through the object's place in the tree. BecomeCurrent works upwards from the parent to find the
 * station, or the block section, way and haul, and outside a station it finishes with the circuit
 * at the object's end distance.
 */
#include "model/rail_objects_saut.h"

#include "model/prm_patterns.h"
#include "model/rail_objects_block.h"
#include "model/rail_objects_branch.h"
#include "model/rail_objects_fields.h"
#include "model/rail_objects_haul.h"
#include "model/rail_objects_kinds.h"
#include "model/rail_objects_station.h"
#include "platform/format.h"

namespace orb {

// --- TSaut ---

TSaut::TSaut(TComponent* AOwner) : TTabledRecord(AOwner, rocSAUT) {}

// The table is built on the first call and shared by all later ones. After key and member an entry
// gives the default, then the decimals of a number or the capacity of a string: a missing
// point_ordinate reads as -1, and the value has three decimals.
const TParamTable<TSautParams>& SautFields() {
  using P = TSautParams;
  static const TParamTable<P> t{{.Key = "saut_key", .Member = &P::SautKey},
                                {.Key = "parent_key", .Member = &P::ParentKey, .OldKey = "block_key"},
                                {"stations_point", &P::StationsPoint},
                                {"name", &P::Name, 0, kSautNameCapacity},
                                {"point_ordinate", &P::PointOrdinate, -1, 3},
                                {"signal_offset", &P::SignalOffset},
                                {"point_latitude", &P::PointLatitude, 0, 7},
                                {"point_longitude", &P::PointLongitude, 0, 7},
                                {"point_type", &P::PointType},
                                {"haul_code", &P::HaulCode},
                                {"f_sl1", &P::F_SL1},
                                {"l_sl1", &P::L_SL1, 0, 3},
                                {"f_sl2", &P::F_SL2},
                                {"l_sl2", &P::L_SL2, 0, 3},
                                {"l_i", &P::L_I, 0, 3},
                                {.Key = "even", .Member = &P::Even, .Flags = pfKeepBefore, .Since = 7}};
  return t;
}

// Generates the members of the base for this record here. SautFields is a template argument, so it
// has to be declared before this point.
template class TTabledRecord<TRailObject, TSautParams, SautFields>;

void TSaut::SetObjNameAndKey() { TakeNameAndKey(*this, fParams.Name, fParams.SautKey); }

// A point of a block section lies in the route sector of its haul; a point of
// a station (which has no haul above it) in the sector of its station.
double TSaut::GetEndDistance() const { return kinds::ObjectOrdinToDistance(*this, fParams.PointOrdinate); }

// Items appear in the order they are appended. The structure version decides on three of them: at
// version 7 the text has SignalOffset and Even but not StationsPoint, which needs 8.
std::string TSaut::ParamStrings() const {
  const TORBPrmPatterns& patterns = ORBPrmPatterns();
  const TParamPatterns* set = patterns.SautPrmPatterns();
  int version = RailStructVersion();
  std::string text = DisplayHead(patterns.GetObjTypeCaption(ObjType()), set, fParams.Name);
  AddOrdinateString(text, PatternCaption(set, "PointOrdinate"), fParams.PointOrdinate);
  AddLatitudeString(text, PatternCaption(set, "PointLatitude"), fParams.PointLatitude);
  AddLongitudeString(text, PatternCaption(set, "PointLongitude"), fParams.PointLongitude);
  if (version >= 3) AddParamString(text, PatternCaption(set, "SignalOffset"), IntToStr(fParams.SignalOffset));
  AddParamString(text, PatternCaption(set, "PointType"), patterns.GetSautTypeCaption(fParams.PointType));
  AddParamString(text, PatternCaption(set, "HaulCode"), IntToStr(fParams.HaulCode));
  AddParamString(text, PatternCaption(set, "F_SL1"), IntToStr(fParams.F_SL1));
  AddParamString(text, PatternCaption(set, "L_SL1"), FloatToStrPoint(fParams.L_SL1, 3));
  // A second frequency of 0 is shown as a dash, while a first frequency of 0 and the loop lengths
  // are still shown as numbers.
  AddParamString(text, PatternCaption(set, "F_SL2"), fParams.F_SL2 == 0 ? std::string("-") : IntToStr(fParams.F_SL2));
  AddParamString(text, PatternCaption(set, "L_SL2"), FloatToStrPoint(fParams.L_SL2, 3));
  AddParamString(text, PatternCaption(set, "L_I"), FloatToStrPoint(fParams.L_I, 3));
  // The bound agrees with Since = 7 of the "even" entry in SautFields; change the two together.
  if (version >= 7) AddParamString(text, PatternCaption(set, "Even"), patterns.GetFalseTrueCaption(fParams.Even));
  if (version >= 8)
    AddParamString(text, PatternCaption(set, "StationsPoint"), patterns.GetFalseTrueCaption(fParams.StationsPoint));
  return text;
}

// A point of a station makes the station current.
void TSaut::BecomeCurrent(TBranchLine& Branch, int& PrevWayNumber, bool InWayListClick) {
  TRailObject* parent = RailParent();
  // The station does the whole selection, so the function returns without looking for a circuit.
  if (auto* station = dynamic_cast<TStation*>(parent)) {
    station->BecomeCurrent(Branch, PrevWayNumber, InWayListClick);
    return;
  }
  auto* block = dynamic_cast<TBlock*>(parent);
  // With a parent that is neither a station nor a block section, or with none, the branch keeps
  // its current objects.
  if (!block) return;
  kinds::SetBlockCurrents(Branch, block, PrevWayNumber);
  // This call is given only the branch and a distance, no block section, so it comes after the
  // currents have been set.
  kinds::SetPointCircuit(Branch, EndDistance());
}

// --- TOtherObjectsHolder ---

TOtherObject* TOtherObjectsHolder::GetOtherObject(int Index) const {
  return kinds::ListItem<TOtherObject>(fOtherObjects, Index, "OtherObjects");
}
TOtherObject* TOtherObjectsHolder::AddOtherObj(const TOtherObjectParams& aOtherObjParams) {
  // Both overloads hand the same holder and list to one helper; they differ only in taking a
  // finished record or its parameter text.
  return kinds::AddNamedChild<TOtherObject>(fHolder, fOtherObjects, aOtherObjParams);
}
TOtherObject* TOtherObjectsHolder::AddOtherObj(const std::string& aParamsList) {
  return kinds::AddNamedChild<TOtherObject>(fHolder, fOtherObjects, aParamsList);
}

// --- TOtherObject ---

TOtherObject::TOtherObject(TComponent* AOwner) : TTabledRecord(AOwner, rocOtherObject) {}

const TParamTable<TOtherObjectParams>& OtherObjectFields() {
  using P = TOtherObjectParams;
  // Three decimals keep an ordinate in kilometres to the metre, and -1 stands for a missing one.
  // The length has no decimals because it is stored in whole metres.
  static const TParamTable<P> t{{"obj_key", &P::OthObjKey},
                                {"parent_key", &P::ParentKey},
                                {"name", &P::Name, 0, kOtherObjNameCapacity},
                                {"obj_ordinate", &P::ObjOrdinate, -1, 3},
                                {"obj_latitude", &P::ObjLatitude, 0, 7},
                                {"obj_longitude", &P::ObjLongitude, 0, 7},
                                {"obj_length", &P::ObjLength},
                                {"obj_variant", &P::ObjVariant}};
  return t;
}

template class TTabledRecord<TRailObject, TOtherObjectParams, OtherObjectFields>;

void TOtherObject::SetObjNameAndKey() { TakeNameAndKey(*this, fParams.Name, fParams.OthObjKey); }

// The ordinate marks the beginning of the object, and the end is derived from this distance.
double TOtherObject::GetBeginDistance() const { return kinds::ObjectOrdinToDistance(*this, fParams.ObjOrdinate); }

// Metres become kilometres, and the divisor 1000.0 keeps the fraction that integer division would
// drop: a begin of 12.5 and a length of 250 give 12.75. The length is added to the distance, not
// to the ordinate, so the end never depends on which way ordinates run.
double TOtherObject::GetEndDistance() const { return GetBeginDistance() + fParams.ObjLength / 1000.0; }

// Showing the parameters never changes them: an unset kind stays as stored.
std::string TOtherObject::ParamStrings() const {
  const TORBPrmPatterns& patterns = ORBPrmPatterns();
  const TParamPatterns* set = patterns.OtherObjPrmPatterns();
  std::string text;
  AddKindCaption(text, patterns.GetObjTypeCaption(ObjType()));
  AddParamString(text, PatternCaption(set, "ObjVariant"), patterns.GetOtherObjVarCaption(fParams.ObjVariant));
  AddParamString(text, PatternCaption(set, "Name"), fParams.Name);
  AddOrdinateString(text, PatternCaption(set, "ObjOrdinate"), fParams.ObjOrdinate);
  AddLatitudeString(text, PatternCaption(set, "ObjLatitude"), fParams.ObjLatitude);
  AddLongitudeString(text, PatternCaption(set, "ObjLongitude"), fParams.ObjLongitude);
  AddParamString(text, PatternCaption(set, "ObjLength"), IntToStr(fParams.ObjLength));
  return text;
}

// An object of a way lies in the block section that holds its ordinate; an
// object of a block section (older trees) in that block section.
void TOtherObject::BecomeCurrent(TBranchLine& Branch, int& PrevWayNumber, bool InWayListClick) {
  (void)InWayListClick;
  // Both pointers start as null and stay so when the parent is neither a block section nor a way,
  // or is missing.
  TRailObject* parent = RailParent();
  TWay* way = nullptr;
  TBlock* block = nullptr;
  if (auto* b = dynamic_cast<TBlock*>(parent)) {
    block = b;
    way = b->Way();
  } else if ((way = dynamic_cast<TWay*>(parent))) {
    // A way does not say which of its block sections is meant, so the branch looks it up from the
    // object itself.
    block = Branch.FindBlockByOtherObj(this);
  }
  THaul* haul = way ? way->Haul() : nullptr;
  // The currents are set even when null, which clears an earlier selection instead of leaving a
  // way, block section or haul that does not belong to this object. The station is cleared in
  // every case.
  Branch.SetCurrentWayObject(way);
  Branch.SetCurrentBlockObject(block);
  Branch.SetCurrentStation(nullptr);
  Branch.SetCurrentHaulObject(haul);
  kinds::SelectWayForCurrents(haul, way, PrevWayNumber);
  // The far end decides the circuit: an object from 12.5 to 12.75 asks for the one at 12.75. As
  // for a SAUT point, the currents are set first.
  kinds::SetPointCircuit(Branch, EndDistance());
}

}  // namespace orb

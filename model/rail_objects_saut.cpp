#include "model/rail_objects_saut.h"

#include "model/prm_patterns.h"
#include "model/rail_objects_block.h"
#include "model/rail_objects_branch.h"
#include "model/rail_objects_haul.h"
#include "model/rail_objects_kinds.h"
#include "model/rail_objects_station.h"
#include "platform/format.h"

namespace orb {

// --- TSaut ---

TSaut::TSaut(TComponent* AOwner) : TRailObject(AOwner, rocSAUT) {}

void TSaut::ParamsListToParams() {
  TParamsReader r(ParamsList());
  int version = RailStructVersion();
  fParams.SautKey = r.Int("saut_key");
  fParams.ParentKey = r.Int(version >= 3 ? "parent_key" : "block_key");
  fParams.StationsPoint = r.Int16("stations_point");
  fParams.Name = r.Text("name", kSautNameCapacity);
  fParams.PointOrdinate = r.Float("point_ordinate", -1);
  fParams.SignalOffset = r.Int16("signal_offset");
  fParams.PointLatitude = r.Float("point_latitude", 0);
  fParams.PointLongitude = r.Float("point_longitude", 0);
  fParams.PointType = r.Int16("point_type");
  fParams.HaulCode = r.Int("haul_code");
  fParams.F_SL1 = r.Int16("f_sl1");
  fParams.L_SL1 = r.Float("l_sl1", 0);
  fParams.F_SL2 = r.Int16("f_sl2");
  fParams.L_SL2 = r.Float("l_sl2", 0);
  fParams.L_I = r.Float("l_i", 0);
  if (version >= 7) fParams.Even = r.Int16("even");
}

void TSaut::ParamsToParamsList() {
  TParamsWriter w;
  w.AddInt("saut_key", fParams.SautKey)
      .AddInt("parent_key", fParams.ParentKey)
      .AddInt("stations_point", fParams.StationsPoint)
      .AddText("name", fParams.Name, kSautNameCapacity)
      .AddFloat("point_ordinate", fParams.PointOrdinate, 3)
      .AddInt("signal_offset", fParams.SignalOffset)
      .AddFloat("point_latitude", fParams.PointLatitude, 7)
      .AddFloat("point_longitude", fParams.PointLongitude, 7)
      .AddInt("point_type", fParams.PointType)
      .AddInt("haul_code", fParams.HaulCode)
      .AddInt("f_sl1", fParams.F_SL1)
      .AddFloat("l_sl1", fParams.L_SL1, 3)
      .AddInt("f_sl2", fParams.F_SL2)
      .AddFloat("l_sl2", fParams.L_SL2, 3)
      .AddFloat("l_i", fParams.L_I, 3)
      .AddInt("even", fParams.Even);
  SetParamsList(w.Text());
}

void TSaut::SetObjNameAndKey() {
  if (!ObjName().empty() || ObjKey() > 0) return;
  SetObjName(fParams.Name);
  SetObjKey(fParams.SautKey);
}

// A point of a block section lies in the route sector of its haul; a point of
// a station (which has no haul above it) in the sector of its station.
double TSaut::GetEndDistance() const { return kinds::ObjectOrdinToDistance(*this, fParams.PointOrdinate); }

std::string TSaut::ParamStrings() const {
  const TORBPrmPatterns& patterns = ORBPrmPatterns();
  const TParamPatterns* set = patterns.SautPrmPatterns();
  int version = RailStructVersion();
  std::string text;
  AddKindCaption(text, patterns.GetObjTypeCaption(ObjType()));
  AddParamString(text, PatternCaption(set, "Name"), fParams.Name);
  AddOrdinateString(text, PatternCaption(set, "PointOrdinate"), fParams.PointOrdinate);
  AddLatitudeString(text, PatternCaption(set, "PointLatitude"), fParams.PointLatitude);
  AddLongitudeString(text, PatternCaption(set, "PointLongitude"), fParams.PointLongitude);
  if (version >= 3) AddParamString(text, PatternCaption(set, "SignalOffset"), IntToStr(fParams.SignalOffset));
  AddParamString(text, PatternCaption(set, "PointType"), patterns.GetSautTypeCaption(fParams.PointType));
  AddParamString(text, PatternCaption(set, "HaulCode"), IntToStr(fParams.HaulCode));
  AddParamString(text, PatternCaption(set, "F_SL1"), IntToStr(fParams.F_SL1));
  AddParamString(text, PatternCaption(set, "L_SL1"), FloatToStrPoint(fParams.L_SL1, 3));
  AddParamString(text, PatternCaption(set, "F_SL2"), fParams.F_SL2 == 0 ? std::string("-") : IntToStr(fParams.F_SL2));
  AddParamString(text, PatternCaption(set, "L_SL2"), FloatToStrPoint(fParams.L_SL2, 3));
  AddParamString(text, PatternCaption(set, "L_I"), FloatToStrPoint(fParams.L_I, 3));
  if (version >= 7) AddParamString(text, PatternCaption(set, "Even"), patterns.GetFalseTrueCaption(fParams.Even));
  if (version >= 8)
    AddParamString(text, PatternCaption(set, "StationsPoint"), patterns.GetFalseTrueCaption(fParams.StationsPoint));
  return text;
}

// A point of a station makes the station current.
void TSaut::BecomeCurrent(TBranchLine& Branch, int& PrevWayNumber, bool InWayListClick) {
  TRailObject* parent = RailParent();
  if (auto* station = dynamic_cast<TStation*>(parent)) {
    station->BecomeCurrent(Branch, PrevWayNumber, InWayListClick);
    return;
  }
  auto* block = dynamic_cast<TBlock*>(parent);
  if (!block) return;
  kinds::SetBlockCurrents(Branch, block, PrevWayNumber);
  kinds::SetPointCircuit(Branch, EndDistance());
}

// --- TOtherObject ---

TOtherObject::TOtherObject(TComponent* AOwner) : TRailObject(AOwner, rocOtherObject) {}

void TOtherObject::ParamsListToParams() {
  TParamsReader r(ParamsList());
  fParams.OthObjKey = r.Int("obj_key");
  fParams.ParentKey = r.Int("parent_key");
  fParams.Name = r.Text("name", kOtherObjNameCapacity);
  fParams.ObjOrdinate = r.Float("obj_ordinate", -1);
  fParams.ObjLatitude = r.Float("obj_latitude", 0);
  fParams.ObjLongitude = r.Float("obj_longitude", 0);
  fParams.ObjLength = r.Int16("obj_length");
  fParams.ObjVariant = r.Int16("obj_variant");
}

void TOtherObject::ParamsToParamsList() {
  TParamsWriter w;
  w.AddInt("obj_key", fParams.OthObjKey)
      .AddInt("parent_key", fParams.ParentKey)
      .AddText("name", fParams.Name, kOtherObjNameCapacity)
      .AddFloat("obj_ordinate", fParams.ObjOrdinate, 3)
      .AddFloat("obj_latitude", fParams.ObjLatitude, 7)
      .AddFloat("obj_longitude", fParams.ObjLongitude, 7)
      .AddInt("obj_length", fParams.ObjLength)
      .AddInt("obj_variant", fParams.ObjVariant);
  SetParamsList(w.Text());
}

void TOtherObject::SetObjNameAndKey() {
  if (!ObjName().empty() || ObjKey() > 0) return;
  SetObjName(fParams.Name);
  SetObjKey(fParams.OthObjKey);
}

double TOtherObject::GetBeginDistance() const { return kinds::ObjectOrdinToDistance(*this, fParams.ObjOrdinate); }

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
  TRailObject* parent = RailParent();
  TWay* way = nullptr;
  TBlock* block = nullptr;
  if (auto* b = dynamic_cast<TBlock*>(parent)) {
    block = b;
    way = b->Way();
  } else if ((way = dynamic_cast<TWay*>(parent))) {
    block = Branch.FindBlockByOtherObj(this);
  }
  THaul* haul = way ? way->Haul() : nullptr;
  Branch.SetCurrentWayObject(way);
  Branch.SetCurrentBlockObject(block);
  Branch.SetCurrentStation(nullptr);
  Branch.SetCurrentHaulObject(haul);
  kinds::SelectWayForCurrents(haul, way, PrevWayNumber);
  kinds::SetPointCircuit(Branch, EndDistance());
}

}  // namespace orb

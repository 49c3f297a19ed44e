/*
 * Turns the route's share of a kilometre into metres and pickets, and gives nodes, directions and
 * kilometres their field tables, names and display texts. The fractions KMBegin and KMEnd become
 * whole metres first, and the pickets are worked out from those metres. A direction keeps its
 * kilometres in one list, which is filled either by AddKilometer or, after a stream has been read,
 * by RestoreLinks. The order of that list matters, because KMPresent looks only at its two ends.
 */
#include "model/rail_objects_node.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/prm_patterns.h"
#include "model/rail_objects_branch.h"
#include "model/rail_objects_fields.h"
#include "model/rail_objects_kinds.h"
#include "platform/format.h"

namespace orb {
namespace {

// The test is negated so that NaN fails it as well: comparisons with NaN are false, and a plain
// "below or above" test would let it reach the cast. The limits apply before truncation, so
// 32767.5 throws although its whole part would fit.
std::int16_t CheckedInt16(double v) {
  if (!(v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max()))
    throw ERangeError("Range check error");
  return static_cast<std::int16_t>(v);
}

// Kilometres are listed by number: the kind's caption and the new count.
template <class TSource>
TKilometer* AddKilometerTo(TNodesDirection& Direction, const TSource& Source) {
  return kinds::AddChild<TKilometer>(
      Direction, Direction.KilometresList(), Source,
      [](const TKilometer&, int Count) { return kinds::CountedCaption(rocKilometer, Count); });
}

}  // namespace

// --- TKilometerParams ---

float TKilometerParams::KMBeginMeters() const {
  // Halves go to the even neighbour: 0.5 of a kilometre 1001 m long is 500.5 and gives 500.
  return CheckedInt16(static_cast<double>(RoundHalfEven(static_cast<double>(KMBegin) * KMLength)));
}

float TKilometerParams::KMEndMeters() const {
  return CheckedInt16(static_cast<double>(RoundHalfEven(static_cast<double>(KMEnd) * KMLength)));
}

std::int16_t TKilometerParams::KMBeginPicket(std::int32_t Direction) const {
  double b = KMBeginMeters();
  double p;
  if (Direction == 1) {
    // Exactly on a picket boundary the route starts in the next picket.
    p = std::ceil(b / 100);
    // The metres are already whole, so a begin inside a picket has a fraction of about 0.01 or
    // more and the tolerance catches only boundaries. 200 m gives picket 3, 250 m also gives 3,
    // and 0 m gives 1.
    if (Frac(b / 100) < 0.0005) p += 1;
  } else {
    // The begin is measured along the travel, so the distance from the lower end is the rest of
    // the length: 200 m into 1000 m leaves 800 m, which is picket 8. A begin at the full length
    // gives 0 and is raised to 1 below.
    p = std::ceil((KMLength - b) / 100);
  }
  std::int16_t r = CheckedInt16(p);
  return r == 0 ? 1 : r;
}

// In Direction 1 an end on a boundary stays in the picket just passed: 200 m gives 2, where
// KMBeginPicket gives 3 for the same metre. A result of 0 becomes 1, as pickets count from 1.
std::int16_t TKilometerParams::KMEndPicket(std::int32_t Direction) const {
  double e = KMEndMeters();
  double p = Direction == 1 ? std::ceil(e / 100) : std::floor((KMLength - e) / 100);
  std::int16_t r = CheckedInt16(p);
  return r == 0 ? 1 : r;
}

// A length of 1045 m leaves 45. A remainder that rounds to 0 means a full last picket, so 1000 m
// and 1000.3 m both give 100.
std::int16_t TKilometerParams::LastPicketLength() const {
  std::int16_t r = CheckedInt16(static_cast<double>(RoundHalfEven(Frac(KMLength / 100.0) * 100)));
  return r == 0 ? 100 : r;
}

// Ordinate 12.345 lies in kilometre 13. The 1 is added before the range check, so a whole part of
// 32767 already throws.
std::int16_t TKilometerParams::KMValueOfOrdinate(double Ordinate) {
  return CheckedInt16(static_cast<double>(Trunc(Ordinate)) + 1);
}

// --- TBranchNode ---

TBranchNode::TBranchNode(TComponent* AOwner) : TTabledRecord(AOwner, rocBranchNode) {}

const TParamTable<TBranchNodeParams>& BranchNodeFields() {
  using P = TBranchNodeParams;
  // After key and member, a row gives the default and then the number of decimals, or the capacity
  // for a text field. The table is built on the first call, so it does not depend on the order in
  // which files initialise their statics.
  static const TParamTable<P> t{{"node_key", &P::NodeKey},
                                {"stn_key", &P::StnKey},
                                {"branch_key", &P::BranchKey},
                                {"axis_ordinate", &P::AxisOrdinate, -1, 3},
                                {"even_haul_key", &P::EvenHaulKey},
                                {"odd_haul_key", &P::OddHaulKey},
                                {"auto_correction", &P::AutoCorrection},
                                {"dir_key", &P::DirKey}};
  return t;
}

template class TTabledRecord<TRailObject, TBranchNodeParams, BranchNodeFields>;

void TBranchNode::SetObjNameAndKey() {
  TakeNameAndKey(*this, Format(UserFormatSettings(), "Узел (%.3f)", {fParams.AxisOrdinate}), fParams.NodeKey);
}

double TBranchNode::GetBeginDistance() const { return kinds::BeginOf(RailParent()); }

double TBranchNode::GetEndDistance() const { return kinds::EndOf(RailParent()); }

std::string TBranchNode::ParamStrings() const {
  const TORBPrmPatterns& patterns = ORBPrmPatterns();
  const TParamPatterns* set = patterns.StationPrmPatterns();
  std::string text;
  AddKindCaption(text, patterns.GetObjTypeCaption(ObjType()));
  AddOrdinateString(text, PatternCaption(set, "AxisOrdinate"), fParams.AxisOrdinate);
  AddParamString(text, PatternCaption(set, "AutoCorrection"), patterns.GetFalseTrueCaption(fParams.AutoCorrection));
  return text;
}

// --- TNodesDirection ---

TNodesDirection::TNodesDirection(TComponent* AOwner) : TTabledRecord(AOwner, rocNodesDirection) {
  RegisterList(&fKilometres);
}

TNodesDirection::~TNodesDirection() = default;

TKilometer* TNodesDirection::AddKilometer(const TKilometerParams& aKMParams) {
  return AddKilometerTo(*this, aKMParams);
}

// The parameter-list form keeps the text as it stands: the record stays empty.
TKilometer* TNodesDirection::AddKilometer(const std::string& aParamsList) {
  // The name and key are then taken from the empty record, so such a kilometre is called "0 км"
  // and has key 0 until its record is filled and they are taken again.
  return AddKilometerTo(*this, kinds::TUnreadParamsList{aParamsList});
}

TKilometer* TNodesDirection::GetKilometer(int Index) const {
  return kinds::ListItem<TKilometer>(fKilometres, Index, "Kilometres");
}

// The first and the last kilometre bound the direction's range whichever of
// them is the lower (kilometres of a falling direction run downwards).
bool TNodesDirection::KMPresent(double aKMValue) const {
  // GetKilometer would throw on an empty list. With kilometres running from 120 down to 100, the
  // value 110.5 is present and 120.5 is not.
  if (fKilometres.Empty()) return false;
  double first = GetKilometer(0)->Params().KMValue;
  double last = GetKilometer(KilometresCount() - 1)->Params().KMValue;
  return std::min(first, last) <= aKMValue && aKMValue <= std::max(first, last);
}

const TParamTable<TNodesDirectionParams>& DirectionFields() {
  using P = TNodesDirectionParams;
  static const TParamTable<P> t{{"dir_key", &P::DirKey},
                                {"odd_node", &P::OddNode},
                                {"even_node", &P::EvenNode},
                                {"dir_name", &P::DirName, 0, kDirNameCapacity, pfKeepBlanks}};
  return t;
}

template class TTabledRecord<TRailObject, TNodesDirectionParams, DirectionFields>;

void TNodesDirection::SetObjNameAndKey() { TakeNameAndKey(*this, fParams.DirName, fParams.DirKey); }

void TNodesDirection::RestoreLinks() {
  TRailObject::RestoreLinks();
  TBranchLine* branch = RailOwner();
  if (!branch) return;
  // Number is read off the list's new length, so it must directly follow the append. Neither list
  // is checked for an earlier entry, so this has to run once per object.
  branch->NodesDirectionsList().AddObject(ObjName(), this);
  SetNumber(branch->NodesDirectionsCount() - 1);
  kinds::ForEachChild(*this, [this](TRailObject* o) {
    if (o->ObjType() == rocKilometer) kinds::AppendChild(fKilometres, o);
  });
}

double TNodesDirection::GetBeginDistance() const { return kinds::BeginOf(RailOwner()); }

double TNodesDirection::GetEndDistance() const { return kinds::EndOf(RailOwner()); }

std::string TNodesDirection::ParamStrings() const {
  const TORBPrmPatterns& patterns = ORBPrmPatterns();
  return DisplayHead(patterns.GetObjTypeCaption(ObjType()), patterns.CommonPatterns(), ObjName());
}

void TNodesDirection::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
  TRailObject::GetChildren(proc, root);
  // Kilometres are passed in list order; reading them back in that order lets RestoreLinks rebuild
  // the same list.
  for (int i = 0; i < fKilometres.Count(); ++i) proc(fKilometres.Objects(i));
}

// --- TKilometer ---

TKilometer::TKilometer(TComponent* AOwner) : TTabledRecord(AOwner, rocKilometer) {}

const TParamTable<TKilometerParams>& KilometerFields() {
  using P = TKilometerParams;
  // The four route fields, KMBegin to KMEndDist, have no row here, so they do not travel through
  // the parameter list and have to be set again by the route trace.
  static const TParamTable<P> t{
      {"km_key", &P::KMKey}, {"km_value", &P::KMValue}, {"km_length", &P::KMLength, -1, 3}, {"dir_key", &P::DirKey}};
  return t;
}

template class TTabledRecord<TRailObject, TKilometerParams, KilometerFields>;

void TKilometer::SetObjNameAndKey() { TakeNameAndKey(*this, IntToStr(fParams.KMValue) + " км", fParams.KMKey); }

std::string TKilometer::ParamStrings() const {
  const TORBPrmPatterns& patterns = ORBPrmPatterns();
  std::string text = DisplayHead(patterns.GetObjTypeCaption(ObjType()), patterns.CommonPatterns(), ObjName());
  AddParamString(text, "Величина", IntToStr(fParams.KMValue));
  AddParamString(text, "Длина, м", FloatToStrPoint(fParams.KMLength, 3));
  return text;
}

}  // namespace orb

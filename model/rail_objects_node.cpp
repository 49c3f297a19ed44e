#include "model/rail_objects_node.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/prm_patterns.h"
#include "model/rail_objects_branch.h"
#include "model/rail_objects_kinds.h"
#include "platform/format.h"

namespace orb {
namespace {

std::int16_t CheckedInt16(double v) {
  if (!(v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max()))
    throw ERangeError("Range check error");
  return static_cast<std::int16_t>(v);
}

// Kilometres are listed by number: the kind's caption and the new count.
template <class TSource>
TKilometer* AddKilometerTo(TNodesDirection& Direction, const TSource& Source) {
  auto* km = kinds::AddChild<TKilometer>(
      Direction, Direction.KilometresList(), Source,
      [](const TKilometer&, int Count) { return kinds::CountedCaption(rocKilometer, Count); });
  km->SetObjNameAndKey();
  return km;
}

}  // namespace

// --- TKilometerParams ---

std::int16_t TKilometerParams::KMValueOfOrdinate(double Ordinate) {
  return CheckedInt16(static_cast<double>(Trunc(Ordinate)) + 1);
}

// --- TBranchNode ---

TBranchNode::TBranchNode(TComponent* AOwner) : TRailObject(AOwner, rocBranchNode) {}

void TBranchNode::ParamsListToParams() {
  TParamsReader r(ParamsList());
  fParams.NodeKey = r.Int("node_key");
  fParams.StnKey = r.Int("stn_key");
  fParams.BranchKey = r.Int("branch_key");
  fParams.AxisOrdinate = r.Float("axis_ordinate", -1);
  fParams.EvenHaulKey = r.Int("even_haul_key");
  fParams.OddHaulKey = r.Int("odd_haul_key");
  fParams.AutoCorrection = r.Int16("auto_correction");
  fParams.DirKey = r.Int("dir_key");
}

void TBranchNode::ParamsToParamsList() {
  TParamsWriter w;
  w.AddInt("node_key", fParams.NodeKey)
      .AddInt("stn_key", fParams.StnKey)
      .AddInt("branch_key", fParams.BranchKey)
      .AddFloat("axis_ordinate", fParams.AxisOrdinate, 3)
      .AddInt("even_haul_key", fParams.EvenHaulKey)
      .AddInt("odd_haul_key", fParams.OddHaulKey)
      .AddInt("auto_correction", fParams.AutoCorrection)
      .AddInt("dir_key", fParams.DirKey);
  SetParamsList(w.Text());
}

void TBranchNode::SetObjNameAndKey() {
  if (!ObjName().empty() || ObjKey() > 0) return;
  SetObjName(Format(UserFormatSettings(), "Узел (%.3f)", {fParams.AxisOrdinate}));
  SetObjKey(fParams.NodeKey);
}

double TBranchNode::GetBeginDistance() const {
  TRailObject* p = RailParent();
  return p ? p->BeginDistance() : 0;
}

double TBranchNode::GetEndDistance() const {
  TRailObject* p = RailParent();
  return p ? p->EndDistance() : 0;
}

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

TNodesDirection::TNodesDirection(TComponent* AOwner) : TRailObject(AOwner, rocNodesDirection) {
  RegisterList(&fKilometres);
}

TNodesDirection::~TNodesDirection() = default;

TKilometer* TNodesDirection::AddKilometer(const TKilometerParams& aKMParams) {
  return AddKilometerTo(*this, aKMParams);
}

// The parameter-list form keeps the text as it stands: the record stays empty.
TKilometer* TNodesDirection::AddKilometer(const std::string& aParamsList) {
  return AddKilometerTo(*this, kinds::TUnreadParamsList{aParamsList});
}

TKilometer* TNodesDirection::GetKilometer(int Index) const {
  return kinds::ListItem<TKilometer>(fKilometres, Index, "Kilometres");
}

// The first and the last kilometre bound the direction's range whichever of
// them is the lower (kilometres of a falling direction run downwards).
bool TNodesDirection::KMPresent(double aKMValue) const {
  if (fKilometres.Empty()) return false;
  double first = GetKilometer(0)->Params().KMValue;
  double last = GetKilometer(KilometresCount() - 1)->Params().KMValue;
  return std::min(first, last) <= aKMValue && aKMValue <= std::max(first, last);
}

void TNodesDirection::ParamsListToParams() {
  TParamsReader r(ParamsList());
  fParams.DirKey = r.Int("dir_key");
  fParams.OddNode = r.Int("odd_node");
  fParams.EvenNode = r.Int("even_node");
  fParams.DirName = r.Text("dir_name", kDirNameCapacity);
}

void TNodesDirection::ParamsToParamsList() {
  TParamsWriter w;
  w.AddInt("dir_key", fParams.DirKey)
      .AddInt("odd_node", fParams.OddNode)
      .AddInt("even_node", fParams.EvenNode)
      .AddText("dir_name", fParams.DirName, kDirNameCapacity, false);
  SetParamsList(w.Text());
}

void TNodesDirection::SetObjNameAndKey() {
  if (!ObjName().empty() || ObjKey() > 0) return;
  SetObjName(fParams.DirName);
  SetObjKey(fParams.DirKey);
}

void TNodesDirection::RestoreLinks() {
  TRailObject::RestoreLinks();
  TBranchLine* branch = RailOwner();
  if (!branch) return;
  branch->NodesDirectionsList().AddObject(ObjName(), this);
  SetNumber(branch->NodesDirectionsCount() - 1);
  kinds::ForEachChild(*this, [this](TRailObject* o) {
    if (o->ObjType() == rocKilometer) kinds::AppendChild(fKilometres, o);
  });
}

double TNodesDirection::GetBeginDistance() const {
  TBranchLine* b = RailOwner();
  return b ? b->BeginDistance() : 0;
}

double TNodesDirection::GetEndDistance() const {
  TBranchLine* b = RailOwner();
  return b ? b->EndDistance() : 0;
}

std::string TNodesDirection::ParamStrings() const {
  const TORBPrmPatterns& patterns = ORBPrmPatterns();
  std::string text;
  AddKindCaption(text, patterns.GetObjTypeCaption(ObjType()));
  AddParamString(text, PatternCaption(patterns.CommonPatterns(), "Name"), ObjName());
  return text;
}

void TNodesDirection::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
  TRailObject::GetChildren(proc, root);
  for (int i = 0; i < fKilometres.Count(); ++i) proc(fKilometres.Objects(i));
}

// --- TKilometer ---

TKilometer::TKilometer(TComponent* AOwner) : TRailObject(AOwner, rocKilometer) {}

void TKilometer::ParamsListToParams() {
  TParamsReader r(ParamsList());
  fParams.KMKey = r.Int("km_key");
  fParams.KMValue = r.Int16("km_value");
  fParams.KMLength = r.Float("km_length", -1);
  fParams.DirKey = r.Int("dir_key");
}

void TKilometer::ParamsToParamsList() {
  TParamsWriter w;
  w.AddInt("km_key", fParams.KMKey)
      .AddInt("km_value", fParams.KMValue)
      .AddFloat("km_length", fParams.KMLength, 3)
      .AddInt("dir_key", fParams.DirKey);
  SetParamsList(w.Text());
}

void TKilometer::SetObjNameAndKey() {
  if (!ObjName().empty() || ObjKey() > 0) return;
  SetObjName(IntToStr(fParams.KMValue) + " км");
  SetObjKey(fParams.KMKey);
}

std::string TKilometer::ParamStrings() const {
  const TORBPrmPatterns& patterns = ORBPrmPatterns();
  std::string text;
  AddKindCaption(text, patterns.GetObjTypeCaption(ObjType()));
  AddParamString(text, PatternCaption(patterns.CommonPatterns(), "Name"), ObjName());
  AddParamString(text, "Величина", IntToStr(fParams.KMValue));
  AddParamString(text, "Длина, м", FloatToStrPoint(fParams.KMLength, 3));
  return text;
}

}  // namespace orb

/*
 * Keeps a station's record, its nodes and SAUT points, and the ordinates at which a route enters
 * and leaves it. The chosen begin and end nodes take precedence over the station's own record in
 * BeginAxis and EndAxis. ChangeOrdin compares these axes, also with the neighbouring stations, and
 * the route trace closes a sector where it answers true. Nodes arrive through AddNode or, after a
 * stream read, through RestoreLinks, which files the children into the lists. Distances need the
 * sectors of a route trace: without them the conversion gives 0.
 */
#include "model/rail_objects_station.h"

#include <utility>

#include "model/prm_patterns.h"
#include "model/rail_objects_branch.h"
#include "model/rail_objects_fields.h"
#include "model/rail_objects_kinds.h"
#include "model/rail_objects_node.h"
#include "platform/format.h"

namespace orb {

using kinds::OnBranchOnly;

TStation::TStation(TComponent* AOwner) : TTabledRecord(AOwner, rocStation) {
  RegisterList(&fSautPaints);
  RegisterList(&fBranchNodes);
  // Only stations on routes and sessions list block results; on a plain branch the list stays
  // unregistered.
  if (!OnBranchOnly(*this)) RegisterList(&BlockResultsList());
}

TStation::~TStation() = default;

TBranchNode* TStation::GetBranchNode(int i) const {
  return kinds::ListItem<TBranchNode>(fBranchNodes, i, "BranchNodes");
}

// as_const picks the read-only Params(), because asking for the writable record counts as a
// change.
float TStation::BeginAxis() const { return fBeginNode ? std::as_const(*fBeginNode).Params().AxisOrdinate : fParams.AxisOrdinate; }

float TStation::EndAxis() const {
  if (fEndNode) return std::as_const(*fEndNode).Params().AxisOrdinate;
  // The default -1 means no second ordinate, while 0 is a real one; the small tolerance lets a
  // value just below 0 still count as 0. With AxisOrdinate 12.5, an OutAxisOrdinate of -1 gives
  // 12.5 and one of 0 gives 0.
  if (fParams.OutAxisOrdinate > -0.0005f) return fParams.OutAxisOrdinate;
  return fParams.AxisOrdinate;
}

// Compares the node objects, not their direction keys; one node serving as both begin and end is
// no change.
bool TStation::ChangeNodeDir() const { return fBeginNode && fEndNode && fBeginNode != fEndNode; }

bool TStation::ChangeOrdin() const {
  // Two different nodes are not enough: with equal axes the test goes on to the comparison with
  // the neighbours.
  if (ChangeNodeDir() && EndAxis() != BeginAxis()) return true;
  if (fParams.Nodal != 1) return false;
  TBranchLine* branch = RailOwner();
  if (!branch) return false;
  int i = Number();
  if (i <= 0 || i >= branch->BranchItemsCount() - 1) return false;
  // Stations are the even items, so the neighbouring stations lie two items away, with a haul
  // between. The first and last stations have a neighbour on one side only and cannot turn the
  // direction.
  if (i - 2 < 0 || i + 2 >= branch->BranchItemsCount()) return false;
  const TRailObject* prev = branch->GetBranchItem(i - 2);
  const TRailObject* next = branch->GetBranchItem(i + 2);
  if (!prev || !next || prev->ObjType() != rocStation || next->ObjType() != rocStation) return false;
  bool before = BeginAxis() - static_cast<const TStation*>(prev)->EndAxis() > 0;
  bool after = static_cast<const TStation*>(next)->BeginAxis() - EndAxis() > 0;
  // The ordinates turn when they rise on one side only. From 10 to 12 and on to 9 gives true and
  // false, so the direction changes; 10, 12, 15 gives true twice. Equal ordinates count as not
  // rising.
  return before != after;
}

double TStation::AxisDistance() const {
  TBranchLine* branch = RailOwner();
  if (!branch) return 0;
  // With false, FindSector returns the first sector that holds the item, so a station on a
  // boundary is measured in the sector that ends there. The station's own axis is used, whichever
  // nodes are set.
  return branch->OrdinToDistance(branch->FindSector(Number(), false), fParams.AxisOrdinate);
}

TBranchNode* TStation::FindNodeByKey(std::int32_t aNodeKey) const {
  for (int i = 0; i < fBranchNodes.Count(); ++i) {
    auto* node = static_cast<TBranchNode*>(fBranchNodes.Objects(i));
    if (node->Params().NodeKey == aNodeKey) return node;
  }
  return nullptr;
}

TBranchNode* TStation::AppendNode(TBranchNode* aNode) {
  // The label counts from 1, while the number is what AddObject returns for the new entry.
  aNode->SetNumber(fBranchNodes.AddObject("BranchNode" + IntToStr(fBranchNodes.Count() + 1), aNode));
  aNode->SetObjNameAndKey();
  return aNode;
}

TBranchNode* TStation::AddNode(const TBranchNodeParams& aNodeParams) {
  // An existing node is returned with its record untouched; the other parameters passed in are not
  // applied to it.
  if (TBranchNode* existing = FindNodeByKey(aNodeParams.NodeKey)) return existing;
  return AppendNode(kinds::NewChild<TBranchNode>(&kinds::BranchOf(*this), this, aNodeParams));
}

TBranchNode* TStation::AddNode(const std::string& aParamsList) {
  // A node_key that is not a number is looked up as 0.
  if (TBranchNode* existing = FindNodeByKey(StrToIntDef(GetParamValue(aParamsList, "node_key"), 0))) return existing;
  return AppendNode(kinds::NewChild<TBranchNode>(&kinds::BranchOf(*this), this, aParamsList));
}

TBranchNode* TStation::FindNodeByDir(std::int32_t aDirKey) const {
  for (int i = 0; i < fBranchNodes.Count(); ++i) {
    auto* node = static_cast<TBranchNode*>(fBranchNodes.Objects(i));
    if (node->Params().DirKey == aDirKey) return node;
  }
  return nullptr;
}

void TStation::UpdateBeginNode(std::int32_t aDirKey) {
  // The setter also calls RailChanged, so a direction without a node here causes no change notice
  // either.
  if (TBranchNode* node = FindNodeByDir(aDirKey)) SetBeginNode(node);
}

void TStation::UpdateEndNode(std::int32_t aDirKey) {
  if (TBranchNode* node = FindNodeByDir(aDirKey)) SetEndNode(node);
}

// A station's list holds its node on the line too; the station's own table
// holds the first fields.
const TParamTable<TStationParams>& StationFields() {
  using P = TStationParams;
  // Marks the fields that the station's own table has no column for.
  constexpr unsigned node = pfNoColumn;
  // Built once, on the first call, so the returned reference stays valid. The defaults of -1
  // repeat the initial values in TStationParams; keep the two in step.
  static const TParamTable<P> t{
      {"stn_key", &P::StnKey},
      {"name", &P::Name, 0, kStationNameCapacity},
      {"nodal", &P::Nodal},
      {.Key = "traction", .Member = &P::Traction, .Flags = pfNoColumn},
      {"axis_latitude", &P::AxisLatitude, 0, 7},
      {"axis_longitude", &P::AxisLongitude, 0, 7},
      {.Key = "cod", .Member = &P::Cod, .Column = "STN_COD"},
      {.Key = "auto_correction", .Member = &P::AutoCorrection, .Flags = node | pfOldKeyWritten, .OldKey = "bound_type"},
      {.Key = "node_key", .Member = &P::NodeKey, .Flags = node},
      {.Key = "branch_key", .Member = &P::BranchKey, .Flags = node},
      {"axis_ordinate", &P::AxisOrdinate, -1, 3, node},
      {.Key = "even_haul_key", .Member = &P::EvenHaulKey, .Flags = node},
      {.Key = "odd_haul_key", .Member = &P::OddHaulKey, .Flags = node},
      {"out_axis_ordinate", &P::OutAxisOrdinate, -1, 3, node},
      {.Key = "division", .Member = &P::Division, .Flags = node},
      {"road_name", &P::RoadName, 0, kRoadNameCapacity, node | pfTrimmedRead}};
  return t;
}

template class TTabledRecord<TRailObject, TStationParams, StationFields>;

void TStation::SetObjNameAndKey() { TakeNameAndKey(*this, fParams.Name, fParams.StnKey); }

// Block results of a station are registered on routes as well as on
// sessions, as the constructor lists them on both.
void TStation::RestoreLinks() {
  TRailObject::RestoreLinks();
  // Without a branch line the children are not filed into the lists.
  TBranchLine* branch = kinds::JoinBranchItems(*this, fParams.Name);
  if (!branch) return;
  kinds::ForEachChild(*this, [this](TRailObject* o) {
    switch (o->ObjType()) {
      case rocBranchNode: kinds::AppendChild(fBranchNodes, o); break;
      case rocSAUT: kinds::AppendChild(fSautPaints, o); break;
      case rocBlockResults: kinds::RegisterStreamResult(*this, o); break;
      default: break;
    }
  });
}

// The begin is where the selected way of the haul before ends, or BeginAxis when that haul has no
// selected way; the first station uses EndAxis.
double TStation::GetBeginDistance() const { return ItemBeginDistance(Number()); }

// At a station that changes the ordinate, the end is measured in the following sector, so each
// side keeps its own ordinate system.
double TStation::GetEndDistance() const { return ItemEndDistance(Number()); }

std::string TStation::ParamStrings() const {
  const TORBPrmPatterns& patterns = ORBPrmPatterns();
  const TParamPatterns* set = patterns.StationPrmPatterns();
  std::string text = DisplayHead(patterns.GetObjTypeCaption(ObjType()), set, fParams.Name);
  AddParamString(text, PatternCaption(set, "Nodal"), patterns.GetFalseTrueCaption(fParams.Nodal));
  AddParamString(text, PatternCaption(set, "Traction"), patterns.GetStnTractionCaption(fParams.Traction));
  AddOrdinateString(text, PatternCaption(set, "AxisOrdinate"), fParams.AxisOrdinate);
  AddLatitudeString(text, PatternCaption(set, "AxisLatitude"), fParams.AxisLatitude);
  AddLongitudeString(text, PatternCaption(set, "AxisLongitude"), fParams.AxisLongitude);
  if (fParams.OutAxisOrdinate >= 0)
    AddOrdinateString(text, PatternCaption(set, "OutAxisOrdinate"), fParams.OutAxisOrdinate);
  // One field with two readings: below version 3 its value is captioned as a boundary type, from 3
  // on as false or true.
  AddParamString(text, PatternCaption(set, "AutoCorrection"),
                 RailStructVersion() < 3 ? patterns.GetBndTypeCaption(fParams.AutoCorrection)
                                         : patterns.GetFalseTrueCaption(fParams.AutoCorrection));
  return text;
}

void TStation::BecomeCurrent(TBranchLine& Branch, int& PrevWayNumber, bool InWayListClick) {
  (void)PrevWayNumber;
  (void)InWayListClick;
  Branch.SetCurrentStation(this);
  // Everything below station level is cleared, or a haul, way, block section or circuit chosen
  // earlier would remain current beside this station.
  Branch.SetCurrentHaulObject(nullptr);
  Branch.SetCurrentWayObject(nullptr);
  Branch.SetCurrentBlockObject(nullptr);
  Branch.SetCurrentTC(nullptr);
}

void TStation::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
  TRailObject::GetChildren(proc, root);
  // A kind listed here needs its case in RestoreLinks to get back into its list after a read.
  kinds::ProcChildLists(*this, {&fSautPaints, &fBranchNodes}, proc);
}

}  // namespace orb

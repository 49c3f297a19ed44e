#include "model/rail_objects_station.h"

#include "model/prm_patterns.h"
#include "model/rail_objects_branch.h"
#include "model/rail_objects_kinds.h"
#include "model/rail_objects_node.h"
#include "platform/format.h"

namespace orb {

using kinds::OnBranchOnly;

TStation::TStation(TComponent* AOwner) : TRailObject(AOwner, rocStation) {
  RegisterList(&fSautPaints);
  RegisterList(&fBranchNodes);
  if (!OnBranchOnly(*this)) RegisterList(&BlockResultsList());
}

TStation::~TStation() = default;

TBranchNode* TStation::GetBranchNode(int i) const {
  return kinds::ListItem<TBranchNode>(fBranchNodes, i, "BranchNodes");
}

int TStation::BlockResultsCount() const { return OnBranchOnly(*this) ? 0 : BlockResultsList().Count(); }

float TStation::BeginAxis() const { return fBeginNode ? fBeginNode->Params().AxisOrdinate : fParams.AxisOrdinate; }

float TStation::EndAxis() const {
  if (fEndNode) return fEndNode->Params().AxisOrdinate;
  if (fParams.OutAxisOrdinate > -0.0005f) return fParams.OutAxisOrdinate;
  return fParams.AxisOrdinate;
}

bool TStation::ChangeNodeDir() const { return fBeginNode && fEndNode && fBeginNode != fEndNode; }

bool TStation::ChangeOrdin() const {
  if (ChangeNodeDir() && EndAxis() != BeginAxis()) return true;
  if (fParams.Nodal != 1) return false;
  TBranchLine* branch = RailOwner();
  if (!branch) return false;
  int i = Number();
  if (i <= 0 || i >= branch->BranchItemsCount() - 1) return false;
  if (i - 2 < 0 || i + 2 >= branch->BranchItemsCount()) return false;
  auto* prev = dynamic_cast<TStation*>(branch->GetBranchItem(i - 2));
  auto* next = dynamic_cast<TStation*>(branch->GetBranchItem(i + 2));
  if (!prev || !next) return false;
  bool before = BeginAxis() - prev->EndAxis() > 0;
  bool after = next->BeginAxis() - EndAxis() > 0;
  return before != after;
}

double TStation::AxisDistance() const {
  TBranchLine* branch = RailOwner();
  if (!branch) return 0;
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
  aNode->SetNumber(fBranchNodes.AddObject("BranchNode" + IntToStr(fBranchNodes.Count() + 1), aNode));
  aNode->SetObjNameAndKey();
  return aNode;
}

TBranchNode* TStation::AddNode(const TBranchNodeParams& aNodeParams) {
  if (TBranchNode* existing = FindNodeByKey(aNodeParams.NodeKey)) return existing;
  return AppendNode(kinds::NewChild<TBranchNode>(&kinds::BranchOf(*this), this, aNodeParams));
}

TBranchNode* TStation::AddNode(const std::string& aParamsList) {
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
  if (TBranchNode* node = FindNodeByDir(aDirKey)) fBeginNode = node;
}

void TStation::UpdateEndNode(std::int32_t aDirKey) {
  if (TBranchNode* node = FindNodeByDir(aDirKey)) fEndNode = node;
}

void TStation::ParamsListToParams() {
  TParamsReader r(ParamsList());
  fParams.StnKey = r.Int("stn_key");
  fParams.Name = r.Text("name", kStationNameCapacity);
  fParams.Nodal = r.Int16("nodal");
  fParams.Traction = r.Int16("traction");
  fParams.AxisLatitude = r.Float("axis_latitude", 0);
  fParams.AxisLongitude = r.Float("axis_longitude", 0);
  fParams.Cod = r.Int("cod");
  fParams.NodeKey = r.Int("node_key");
  fParams.BranchKey = r.Int("branch_key");
  fParams.AxisOrdinate = r.Float("axis_ordinate", -1);
  fParams.EvenHaulKey = r.Int("even_haul_key");
  fParams.OddHaulKey = r.Int("odd_haul_key");
  fParams.AutoCorrection = r.Int16(RailStructVersion() < 3 ? "bound_type" : "auto_correction");
  fParams.OutAxisOrdinate = r.Float("out_axis_ordinate", -1);
  fParams.RoadName = r.TrimmedText("road_name", kRoadNameCapacity);
  fParams.Division = r.Int16("division");
}

void TStation::ParamsToParamsList() {
  TParamsWriter w;
  w.AddInt("stn_key", fParams.StnKey)
      .AddText("name", fParams.Name, kStationNameCapacity)
      .AddInt("nodal", fParams.Nodal)
      .AddInt("traction", fParams.Traction)
      .AddFloat("axis_latitude", fParams.AxisLatitude, 7)
      .AddFloat("axis_longitude", fParams.AxisLongitude, 7)
      .AddInt("cod", fParams.Cod)
      .AddInt(RailStructVersion() < 3 ? "bound_type" : "auto_correction", fParams.AutoCorrection)
      .AddInt("node_key", fParams.NodeKey)
      .AddInt("branch_key", fParams.BranchKey)
      .AddFloat("axis_ordinate", fParams.AxisOrdinate, 3)
      .AddInt("even_haul_key", fParams.EvenHaulKey)
      .AddInt("odd_haul_key", fParams.OddHaulKey)
      .AddFloat("out_axis_ordinate", fParams.OutAxisOrdinate, 3)
      .AddInt("division", fParams.Division)
      .AddText("road_name", fParams.RoadName, kRoadNameCapacity);
  SetParamsList(w.Text());
}

void TStation::SetObjNameAndKey() {
  if (!ObjName().empty() || ObjKey() > 0) return;
  SetObjName(fParams.Name);
  SetObjKey(fParams.StnKey);
}

// Block results of a station are registered on routes as well as on
// sessions, as the constructor lists them on both.
void TStation::RestoreLinks() {
  TRailObject::RestoreLinks();
  TBranchLine* branch = RailOwner();
  if (!branch) return;
  SetNumber(branch->BranchItemsList().AddObject(fParams.Name, this));
  kinds::ForEachChild(*this, [this](TRailObject* o) {
    switch (o->ObjType()) {
      case rocBranchNode: kinds::AppendChild(fBranchNodes, o); break;
      case rocSAUT: kinds::AppendChild(fSautPaints, o); break;
      case rocBlockResults: kinds::RegisterStreamResult(*this, o); break;
      default: break;
    }
  });
}

double TStation::GetBeginDistance() const { return ItemBeginDistance(Number()); }

double TStation::GetEndDistance() const { return ItemEndDistance(Number()); }

std::string TStation::ParamStrings() const {
  const TORBPrmPatterns& patterns = ORBPrmPatterns();
  const TParamPatterns* set = patterns.StationPrmPatterns();
  std::string text;
  AddKindCaption(text, patterns.GetObjTypeCaption(ObjType()));
  AddParamString(text, PatternCaption(set, "Name"), fParams.Name);
  AddParamString(text, PatternCaption(set, "Nodal"), patterns.GetFalseTrueCaption(fParams.Nodal));
  AddParamString(text, PatternCaption(set, "Traction"), patterns.GetStnTractionCaption(fParams.Traction));
  AddOrdinateString(text, PatternCaption(set, "AxisOrdinate"), fParams.AxisOrdinate);
  AddLatitudeString(text, PatternCaption(set, "AxisLatitude"), fParams.AxisLatitude);
  AddLongitudeString(text, PatternCaption(set, "AxisLongitude"), fParams.AxisLongitude);
  if (fParams.OutAxisOrdinate >= 0)
    AddOrdinateString(text, PatternCaption(set, "OutAxisOrdinate"), fParams.OutAxisOrdinate);
  AddParamString(text, PatternCaption(set, "AutoCorrection"),
                 RailStructVersion() < 3 ? patterns.GetBndTypeCaption(fParams.AutoCorrection)
                                         : patterns.GetFalseTrueCaption(fParams.AutoCorrection));
  return text;
}

void TStation::BecomeCurrent(TBranchLine& Branch, int& PrevWayNumber, bool InWayListClick) {
  (void)PrevWayNumber;
  (void)InWayListClick;
  Branch.SetCurrentStation(this);
  Branch.SetCurrentHaulObject(nullptr);
  Branch.SetCurrentWayObject(nullptr);
  Branch.SetCurrentBlockObject(nullptr);
  Branch.SetCurrentTC(nullptr);
}

void TStation::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
  TRailObject::GetChildren(proc, root);
  kinds::ProcChildLists(*this, {&fSautPaints, &fBranchNodes}, proc);
}

}  // namespace orb

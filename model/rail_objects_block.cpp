#include "model/rail_objects_block.h"

#include <algorithm>
#include <cmath>

#include "model/prm_patterns.h"
#include "model/rail_objects_branch.h"
#include "model/rail_objects_haul.h"
#include "model/rail_objects_kinds.h"
#include "model/rail_objects_results.h"
#include "model/rail_objects_saut.h"
#include "model/rail_objects_tc.h"
#include "platform/format.h"

namespace orb {

using kinds::AddNamedChild;
using kinds::BranchOf;
using kinds::ListItem;
using kinds::OnBranchOnly;

namespace {

// A translation is listed under its "signal/number" name.
template <class TSource>
TTranslation* AddTranslation(TBlock& Block, TRailObjList& List, const TSource& Source) {
  auto* t = kinds::AddChild<TTranslation>(
      Block, List, Source, [](const TTranslation& child, int) { return TTranslation::TranslName(child.Params()); });
  t->SetObjNameAndKey();
  return t;
}

// A track circuit or tonal track circuit becomes the branch's current circuit.
template <class TChild, class TSource>
TChild* AddCircuit(TBlock& Block, TRailObjList& List, const TSource& Source) {
  auto* circuit = AddNamedChild<TChild>(Block, List, Source);
  BranchOf(Block).SetCurrentTC(circuit);
  circuit->SetObjNameAndKey();
  return circuit;
}

template <class TChild, class TSource>
TChild* AddPoint(TBlock& Block, TRailObjList& List, const TSource& Source) {
  auto* point = AddNamedChild<TChild>(Block, List, Source);
  point->SetObjNameAndKey();
  return point;
}

bool RangeHolds(double a, double b, double x) { return std::min(a, b) <= x && x <= std::max(a, b); }

}  // namespace

// --- TBlock ---

TBlock::TBlock(TComponent* AOwner) : TRailObject(AOwner, rocBlock) {
  RegisterList(&fTranslations);
  RegisterList(&fJTCs);
  RegisterList(&fTCs);
  RegisterList(&fSautPaints);
  RegisterList(&fOtherObjects);
  if (!OnBranchOnly(*this)) RegisterList(&BlockResultsList());
}

TBlock::~TBlock() = default;

int TBlock::BlockResultsCount() const { return OnBranchOnly(*this) ? 0 : BlockResultsList().Count(); }

TTranslation* TBlock::GetTranslation(int Index) const {
  return ListItem<TTranslation>(fTranslations, Index, "Translations");
}
TJTC* TBlock::GetJTC(int Index) const { return ListItem<TJTC>(fJTCs, Index, "JTCs"); }
TTC* TBlock::GetTC(int Index) const { return ListItem<TTC>(fTCs, Index, "TCs"); }
TSaut* TBlock::GetSautPoint(int Index) const { return ListItem<TSaut>(fSautPaints, Index, "SautPaints"); }
TOtherObject* TBlock::GetOtherObject(int Index) const {
  return ListItem<TOtherObject>(fOtherObjects, Index, "OtherObjects");
}

TTranslation* TBlock::AddTransl(const TTranslationParams& aTranslParams) {
  return AddTranslation(*this, fTranslations, aTranslParams);
}
TTranslation* TBlock::AddTransl(const std::string& aParamsList) {
  return AddTranslation(*this, fTranslations, aParamsList);
}
TTC* TBlock::AddTC(const TTCParams& aTCParams) { return AddCircuit<TTC>(*this, fTCs, aTCParams); }
TTC* TBlock::AddTC(const std::string& aParamsList) { return AddCircuit<TTC>(*this, fTCs, aParamsList); }
TJTC* TBlock::AddJTC(const TJTCParams& aJTCParams) { return AddCircuit<TJTC>(*this, fJTCs, aJTCParams); }
TJTC* TBlock::AddJTC(const std::string& aParamsList) { return AddCircuit<TJTC>(*this, fJTCs, aParamsList); }
TSaut* TBlock::AddSaut(const TSautParams& aSautParams) { return AddPoint<TSaut>(*this, fSautPaints, aSautParams); }
TSaut* TBlock::AddSaut(const std::string& aParamsList) { return AddPoint<TSaut>(*this, fSautPaints, aParamsList); }
TOtherObject* TBlock::AddOtherObj(const TOtherObjectParams& aOtherObjParams) {
  return AddPoint<TOtherObject>(*this, fOtherObjects, aOtherObjParams);
}
TOtherObject* TBlock::AddOtherObj(const std::string& aParamsList) {
  return AddPoint<TOtherObject>(*this, fOtherObjects, aParamsList);
}

TBlockResults* TBlock::AddBlockResults(const TBlockResultsParams& aBlockResultsParams) {
  return kinds::AddNewBlockResults(*this, kinds::OnRoad(aBlockResultsParams, fParams.RoadName, fParams.Division));
}

TWay* TBlock::Way() const { return dynamic_cast<TWay*>(RailParent()); }

float TBlock::DeriveEndOrdinate(const TBlockParams& p) {
  double s = p.SignalOrdinate >= p.BeginOrdinate ? 1 : -1;
  return static_cast<float>(static_cast<double>(p.SignalOrdinate) + s * p.SignalOffset / 1000.0);
}

TRailObject* TBlock::FirstCircuit() const {
  if (TCsCount() > 0) return GetTC(0);
  if (JTCsCount() > 0) return GetJTC(0);
  return nullptr;
}

void TBlock::ParamsListToParams() {
  TParamsReader r(ParamsList());
  int version = RailStructVersion();
  fParams.BlockKey = r.Int("block_key");
  fParams.BlockType = r.Int16("block_type");
  fParams.WayKey = r.Int("way_key");
  fParams.EvenBlockKey = r.Int("even_block_key");
  fParams.OddBlockKey = r.Int("odd_block_key");
  fParams.Name = r.Text("name", kBlockNameCapacity);
  fParams.Signal = r.Int16("signal");
  fParams.SignalOrdinate = r.Float("signal_ordinate", -1);
  fParams.SignalLatitude = r.Float("signal_latitude", 0);
  fParams.SignalLongitude = r.Float("signal_longitude", 0);
  fParams.BeginOrdinate = r.Float("begin_ordinate", -1);
  fParams.BlockLength = r.Int("block_length");
  fParams.SupplyFreq = r.Int16("supply_freq");
  fParams.KPT = r.Int16("kpt");
  fParams.Tonal = version >= 5 ? r.Int16("tonal") : 0;
  fParams.DielectricJoint = r.Int16("dielectric_joint");
  fParams.RoadKey = r.Int16("road_key");
  fParams.Division = r.Int16("division");
  fParams.Even = r.Int16("even");
  fParams.RoadName = r.Text("road_name", kRoadNameCapacity);
  fParams.AutoCorrection = r.Int16(version >= 3 ? "auto_correction" : "bound_type");
  fParams.SignalOffset = version >= 3 ? r.Int16("signal_offset") : 0;
  bool saut = version >= 8;
  fParams.JumpOrdinValue = saut ? r.Float("jump_ordin_value", 0) : 0;
  fParams.BeginSaut = saut ? r.Int16("begin_saut") : 0;
  fParams.EndSaut = saut ? r.Int16("end_saut") : 0;
}

void TBlock::ParamsToParamsList() {
  TParamsWriter w;
  w.AddInt("block_key", fParams.BlockKey)
      .AddInt("block_type", fParams.BlockType)
      .AddInt("way_key", fParams.WayKey)
      .AddInt("even_block_key", fParams.EvenBlockKey)
      .AddInt("odd_block_key", fParams.OddBlockKey)
      .AddText("name", fParams.Name, kBlockNameCapacity)
      .AddInt("signal", fParams.Signal)
      .AddFloat("signal_ordinate", fParams.SignalOrdinate, 3)
      .AddFloat("signal_latitude", fParams.SignalLatitude, 7)
      .AddFloat("signal_longitude", fParams.SignalLongitude, 7)
      .AddFloat("begin_ordinate", fParams.BeginOrdinate, 3)
      .AddInt("block_length", fParams.BlockLength)
      .AddInt("supply_freq", fParams.SupplyFreq)
      .AddInt("kpt", fParams.KPT)
      .AddInt("tonal", fParams.Tonal)
      .AddInt("dielectric_joint", fParams.DielectricJoint)
      .AddInt("road_key", fParams.RoadKey)
      .AddInt("division", fParams.Division)
      .AddInt("even", fParams.Even)
      .AddText("road_name", fParams.RoadName, kRoadNameCapacity)
      .AddInt("auto_correction", fParams.AutoCorrection)
      .AddInt("signal_offset", fParams.SignalOffset)
      .AddFloat("jump_ordin_value", fParams.JumpOrdinValue, 3)
      .AddInt("begin_saut", fParams.BeginSaut)
      .AddInt("end_saut", fParams.EndSaut);
  SetParamsList(w.Text());
}

void TBlock::SetObjNameAndKey() {
  if (!ObjName().empty() || ObjKey() > 0) return;
  SetObjName(fParams.Name);
  SetObjKey(fParams.BlockKey);
}

void TBlock::RestoreLinks() {
  TRailObject::RestoreLinks();
  fParams.EndOrdinate = DeriveEndOrdinate(fParams);
  if (TWay* way = Way()) SetNumber(way->BlocksCount() - 1);
  kinds::ForEachChild(*this, [this](TRailObject* o) {
    switch (o->ObjType()) {
      case rocTC: kinds::AppendChild(fTCs, o); break;
      case rocJTC: kinds::AppendChild(fJTCs, o); break;
      case rocTranslation: kinds::AppendChild(fTranslations, o); break;
      case rocSAUT: kinds::AppendChild(fSautPaints, o); break;
      case rocOtherObject: kinds::AppendChild(fOtherObjects, o); break;
      case rocBlockResults: kinds::RegisterStreamResult(*this, o); break;
      default: break;
    }
  });
}

double TBlock::GetBeginDistance() const { return kinds::ObjectOrdinToDistance(*this, fParams.BeginOrdinate); }

double TBlock::GetEndDistance() const { return kinds::ObjectOrdinToDistance(*this, fParams.EndOrdinate); }

std::string TBlock::ParamStrings() const {
  const TORBPrmPatterns& patterns = ORBPrmPatterns();
  const TParamPatterns* set = patterns.BlockPrmPatterns();
  int version = RailStructVersion();
  std::string text;
  AddKindCaption(text, patterns.GetObjTypeCaption(ObjType()));
  AddParamString(text, PatternCaption(set, "Name"), fParams.Name);
  AddParamString(text, PatternCaption(set, "Signal"), IntToStr(fParams.Signal));
  AddOrdinateString(text, PatternCaption(set, "BeginOrdinate"), fParams.BeginOrdinate);
  AddOrdinateString(text, PatternCaption(set, "EndOrdinate"), fParams.EndOrdinate);
  AddOrdinateString(text, PatternCaption(set, "SignalOrdinate"), fParams.SignalOrdinate);
  AddLatitudeString(text, PatternCaption(set, "SignalLatitude"), fParams.SignalLatitude);
  AddLongitudeString(text, PatternCaption(set, "SignalLongitude"), fParams.SignalLongitude);
  AddParamString(text, PatternCaption(set, "BlockLength"), IntToStr(ObjectLengthInMeters()));
  // The deviation compares the length along the route with the ordinate span.
  double deviation = ObjectLength() - std::fabs(static_cast<double>(fParams.EndOrdinate) - fParams.BeginOrdinate);
  AddParamString(text, PatternCaption(set, "LengthDeviation"), FloatToStrPoint(deviation, 3));
  AddParamString(text, PatternCaption(set, "SupplyFreq"), IntToStr(fParams.SupplyFreq));
  AddParamString(text, PatternCaption(set, "KPT"), patterns.GetKPTCaption(TORBPrmPatterns::_057To012(fParams.KPT)));
  if (version >= 5) AddParamString(text, PatternCaption(set, "Tonal"), patterns.GetFalseTrueCaption(fParams.Tonal));
  AddParamString(text, PatternCaption(set, "DielectricJoint"), patterns.GetFalseTrueCaption(fParams.DielectricJoint));
  AddParamString(text, PatternCaption(set, "AutoCorrection"),
                 version < 3 ? patterns.GetBlockBndTypeCaption(fParams.AutoCorrection)
                             : patterns.GetFalseTrueCaption(fParams.AutoCorrection));
  AddParamString(text, PatternCaption(set, "RoadName"), fParams.RoadName);
  AddParamString(text, PatternCaption(set, "Division"), IntToStr(fParams.Division));
  if (version >= 3) AddParamString(text, PatternCaption(set, "SignalOffset"), IntToStr(fParams.SignalOffset));
  if (version >= 8)
    AddParamString(text, PatternCaption(set, "JumpOrdinValue"), FloatToStrPoint(fParams.JumpOrdinValue, 3));
  return text;
}

void TBlock::BecomeCurrent(TBranchLine& Branch, int& PrevWayNumber, bool InWayListClick) {
  (void)InWayListClick;
  kinds::SetBlockCurrents(Branch, this, PrevWayNumber);
  Branch.SetCurrentTC(FirstCircuit());
}

void TBlock::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
  TRailObject::GetChildren(proc, root);
  kinds::ProcChildLists(*this, {&fTranslations, &fJTCs, &fTCs, &fSautPaints, &fOtherObjects}, proc);
}

// --- TTranslation ---

TTranslation::TTranslation(TComponent* AOwner) : TRailObject(AOwner, rocTranslation) {}

std::string TTranslation::TranslName(const TTranslationParams& p) {
  return IntToStr(p.SignalNumber) + "/" + IntToStr(p.TranslNumber);
}

void TTranslation::ParamsListToParams() {
  TParamsReader r(ParamsList());
  fParams.TranslKey = r.Int("transl_key");
  fParams.BlockKey = r.Int("block_key");
  fParams.SignalNumber = r.Int16("signal_number");
  fParams.TranslNumber = r.Int16("transl_number");
  fParams.TranslOrdinate = r.Float("transl_ordinate", -1);
  fParams.TranslLatitude = r.Float("transl_latitude", 0);
  fParams.TranslLongitude = r.Float("transl_longitude", 0);
  fParams.Enabled = r.Int16("enabled");
}

void TTranslation::ParamsToParamsList() {
  TParamsWriter w;
  w.AddInt("transl_key", fParams.TranslKey)
      .AddInt("block_key", fParams.BlockKey)
      .AddInt("signal_number", fParams.SignalNumber)
      .AddInt("transl_number", fParams.TranslNumber)
      .AddFloat("transl_ordinate", fParams.TranslOrdinate, 3)
      .AddFloat("transl_latitude", fParams.TranslLatitude, 7)
      .AddFloat("transl_longitude", fParams.TranslLongitude, 7)
      .AddInt("enabled", fParams.Enabled);
  SetParamsList(w.Text());
}

void TTranslation::SetObjNameAndKey() {
  if (!ObjName().empty() || ObjKey() > 0) return;
  SetObjName(TranslName(fParams));
  SetObjKey(fParams.TranslKey);
}

void TTranslation::RestoreLinks() {
  TRailObject::RestoreLinks();
  if (auto* block = dynamic_cast<TBlock*>(RailParent())) SetNumber(block->TranslationsCount() - 1);
}

double TTranslation::GetEndDistance() const { return kinds::ObjectOrdinToDistance(*this, fParams.TranslOrdinate); }

std::string TTranslation::ParamStrings() const {
  const TORBPrmPatterns& patterns = ORBPrmPatterns();
  const TParamPatterns* set = patterns.TranslPrmPatterns();
  std::string text;
  AddKindCaption(text, patterns.GetObjTypeCaption(ObjType()));
  AddParamString(text, PatternCaption(set, "Name"), ObjName());
  AddParamString(text, PatternCaption(set, "TranslNumber"), IntToStr(fParams.TranslNumber));
  AddOrdinateString(text, PatternCaption(set, "TranslOrdinate"), fParams.TranslOrdinate);
  AddLatitudeString(text, PatternCaption(set, "TranslLatitude"), fParams.TranslLatitude);
  AddLongitudeString(text, PatternCaption(set, "TranslLongitude"), fParams.TranslLongitude);
  AddParamString(text, PatternCaption(set, "Enabled"), patterns.GetFalseTrueCaption(fParams.Enabled));
  return text;
}

// The way is selected by its number first, so the previous way number ends
// as the way's own.
void TTranslation::BecomeCurrent(TBranchLine& Branch, int& PrevWayNumber, bool InWayListClick) {
  (void)InWayListClick;
  auto* block = dynamic_cast<TBlock*>(RailParent());
  TWay* way = block ? block->Way() : nullptr;
  THaul* haul = way ? way->Haul() : nullptr;
  if (haul && way) haul->SetSelWayNumber(way->Number());
  kinds::SetBlockCurrents(Branch, block, PrevWayNumber);
  kinds::SetPointCircuit(Branch, EndDistance());
}

// --- the branch line's searches of block sections ---

TBlock* TBranchLine::CurrentBlock() const { return dynamic_cast<TBlock*>(CurrentBlockObject()); }

void TBranchLine::FindBlockIndex(double aDistance, int& BranchItemIndex, int& BlockIndex) const {
  BranchItemIndex = FindBranchItemIndex(aDistance);
  BlockIndex = -1;
  if (BranchItemIndex < 0 || BranchItemIndex >= BranchItemsCount()) return;
  auto* haul = dynamic_cast<THaul*>(GetBranchItem(BranchItemIndex));
  if (!haul || !haul->SelectedWay()) return;
  THaulWay* way = haul->SelectedWay();
  for (int j = 0; j < way->BlocksCount(); ++j) {
    TBlock* block = way->GetBlock(j);
    if (RangeHolds(block->BeginDistance(), block->EndDistance(), aDistance)) {
      BlockIndex = j;
      return;
    }
  }
}

void TBranchLine::FindTCIndex(double aDistance, int& BranchItemIndex, int& BlockIndex, int& TCIndex) const {
  FindBlockIndex(aDistance, BranchItemIndex, BlockIndex);
  TCIndex = -1;
  if (BlockIndex < 0) return;
  TBlock* block = static_cast<THaul*>(GetBranchItem(BranchItemIndex))->SelectedWay()->GetBlock(BlockIndex);
  bool tcs = block->TCsCount() > 0;
  int count = tcs ? block->TCsCount() : block->JTCsCount();
  for (int k = 0; k < count; ++k) {
    TRailObject* circuit = tcs ? static_cast<TRailObject*>(block->GetTC(k)) : block->GetJTC(k);
    if (RangeHolds(circuit->BeginDistance(), circuit->EndDistance(), aDistance)) {
      TCIndex = k;
      return;
    }
  }
}

TBlock* TBranchLine::FindBlockByOtherObj(TOtherObject* aObj) const {
  if (!aObj) return nullptr;
  auto* way = dynamic_cast<TWay*>(aObj->RailParent());
  if (!way) return nullptr;
  double x = aObj->Params().ObjOrdinate;
  for (int j = 0; j < way->BlocksCount(); ++j) {
    TBlock* block = way->GetBlock(j);
    double lo = std::min(block->Params().BeginOrdinate, block->Params().EndOrdinate);
    double hi = std::max(block->Params().BeginOrdinate, block->Params().EndOrdinate);
    if (lo <= x && x < hi) return block;
  }
  return nullptr;
}

}  // namespace orb

#include "model/rail_objects_tc.h"

#include "model/prm_patterns.h"
#include "model/rail_objects_block.h"
#include "model/rail_objects_branch.h"
#include "model/rail_objects_kinds.h"
#include "model/rail_objects_results.h"
#include "platform/format.h"

namespace orb {

using kinds::BranchOf;
using kinds::OnBranchOnly;

namespace {

// A 16-bit value that reads as Default when missing or not an integer.
std::int16_t Int16Def(const TParamsReader& r, std::string_view Key, std::int16_t Default) {
  int v = 0;
  if (!TryStrToInt(r.Str(Key), v)) return Default;
  if (v < -32768 || v > 32767) throw ERangeError("Range check error");
  return static_cast<std::int16_t>(v);
}

}  // namespace

// --- TCircuit ---

TCircuit::TCircuit(TComponent* AOwner, TRailObjConst aObjType) : TRailObject(AOwner, aObjType) {
  if (!OnBranchOnly(*this)) RegisterList(&BlockResultsList());
}

int TCircuit::BlockResultsCount() const { return OnBranchOnly(*this) ? 0 : BlockResultsList().Count(); }

TBlock* TCircuit::Block() const { return dynamic_cast<TBlock*>(RailParent()); }

TBlockResults* TCircuit::AddBlockResults(const TBlockResultsParams& aBlockResultsParams) {
  TBranchLine& branch = BranchOf(*this);
  TBlockResultsParams p = aBlockResultsParams;
  if (TBlock* block = Block()) {
    p.RoadName = FixedText(block->Params().RoadName, kResultRoadNameCapacity);
    p.Division = block->Params().Division;
  }
  auto* results = new TBlockResults(&branch);
  results->SetParams(p);
  results->ParamsToParamsList();
  TRailObject::AddBlockResults(results);
  return results;
}

void TCircuit::RestoreLinks() {
  TRailObject::RestoreLinks();
  if (TBlock* block = Block()) SetNumber((ObjType() == rocTC ? block->TCsCount() : block->JTCsCount()) - 1);
  if (OnBranchOnly(*this)) return;
  kinds::ForEachChild(*this, [this](TRailObject* o) {
    if (o->ObjType() == rocBlockResults) kinds::RegisterStreamResult(*this, o);
  });
}

void TCircuit::BecomeCurrent(TBranchLine& Branch, int& PrevWayNumber, bool InWayListClick) {
  (void)InWayListClick;
  kinds::SetBlockCurrents(Branch, Block(), PrevWayNumber);
  Branch.SetCurrentTC(this);
}

void TCircuit::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
  TRailObject::GetChildren(proc, root);
  kinds::ProcChildLists(*this, {}, proc);
}

double TCircuit::CircuitDistance(double aOrdinate) const { return kinds::ObjectOrdinToDistance(*this, aOrdinate); }

// --- TTC ---

TTC::TTC(TComponent* AOwner) : TCircuit(AOwner, rocTC) {}

void TTC::ParamsListToParams() {
  TParamsReader r(ParamsList());
  fParams.TranslKey = r.Int("transl_key");
  fParams.BlockKey = r.Int("block_key");
  fParams.TCNumber = r.Int16("tc_number");
  fParams.Name = r.Text("name", kCircuitNameCapacity);
  fParams.BeginOrdinate = r.Float("begin_ordinate", -1);
  fParams.EndOrdinate = r.Float("end_ordinate", -1);
  fParams.Latitude = r.Float("latitude", 0);
  fParams.Longitude = r.Float("longitude", 0);
  fParams.AutoCorrection = Int16Def(r, "auto_correction", 1);
}

// The name is written as it is stored (blanks kept).
void TTC::ParamsToParamsList() {
  TParamsWriter w;
  w.AddInt("transl_key", fParams.TranslKey)
      .AddInt("block_key", fParams.BlockKey)
      .AddInt("tc_number", fParams.TCNumber)
      .AddText("name", fParams.Name, kCircuitNameCapacity, false)
      .AddFloat("begin_ordinate", fParams.BeginOrdinate, 3)
      .AddFloat("end_ordinate", fParams.EndOrdinate, 3)
      .AddFloat("latitude", fParams.Latitude, 7)
      .AddFloat("longitude", fParams.Longitude, 7)
      .AddInt("auto_correction", fParams.AutoCorrection);
  SetParamsList(w.Text());
}

// A circuit numbered 0 (or less) is the block section's own and bears its key.
void TTC::SetObjNameAndKey() {
  if (!ObjName().empty() || ObjKey() > 0) return;
  SetObjName(fParams.Name);
  SetObjKey(fParams.TCNumber > 0 ? fParams.TranslKey : fParams.BlockKey);
}

std::string TTC::ParamStrings() const {
  const TORBPrmPatterns& patterns = ORBPrmPatterns();
  const TParamPatterns* set = patterns.TCPrmPatterns();
  std::string text;
  AddKindCaption(text, patterns.GetObjTypeCaption(ObjType()));
  AddParamString(text, PatternCaption(set, "Name"), fParams.Name);
  AddOrdinateString(text, PatternCaption(set, "BeginOrdinate"), fParams.BeginOrdinate);
  AddOrdinateString(text, PatternCaption(set, "EndOrdinate"), fParams.EndOrdinate);
  AddParamString(text, PatternCaption(set, "Length"), IntToStr(ObjectLengthInMeters()));
  if (RailStructVersion() >= 3)
    AddParamString(text, PatternCaption(set, "AutoCorrection"), patterns.GetFalseTrueCaption(fParams.AutoCorrection));
  return text;
}

// --- TJTC ---

TJTC::TJTC(TComponent* AOwner) : TCircuit(AOwner, rocJTC) {}

void TJTC::ParamsListToParams() {
  int version = RailStructVersion();
  if (version < 3) return;
  TParamsReader r(ParamsList());
  fParams.JTCKey = r.Int("jtc_key");
  fParams.BlockKey = r.Int("block_key");
  fParams.StationsJTC = r.Int16("stations_jtc");
  fParams.JTCNumber = r.Int16("jtc_number");
  fParams.Name = r.Text("name", kCircuitNameCapacity);
  fParams.JTCGenerator = r.Int16("jtc_generator");
  fParams.Frequency = r.Int16("frequency");
  fParams.Modulation = r.Int16("modulation");
  fParams.Ordinate = r.Float("end_ordinate", -1);
  fParams.BeginOrdinate = r.Float("begin_ordinate", -1);
  fParams.Latitude = r.Float("latitude", 0);
  fParams.Longitude = r.Float("longitude", 0);
  fParams.AutoCorrection = Int16Def(r, "auto_correction", 1);
  fParams.Joint = version >= 9 ? r.Int16("joint") : 0;
}

void TJTC::ParamsToParamsList() {
  TParamsWriter w;
  w.AddInt("jtc_key", fParams.JTCKey)
      .AddInt("block_key", fParams.BlockKey)
      .AddInt("stations_jtc", fParams.StationsJTC)
      .AddInt("jtc_number", fParams.JTCNumber)
      .AddText("name", fParams.Name, kCircuitNameCapacity)
      .AddInt("jtc_generator", fParams.JTCGenerator)
      .AddInt("frequency", fParams.Frequency)
      .AddInt("modulation", fParams.Modulation)
      .AddFloat("end_ordinate", fParams.Ordinate, 3)
      .AddFloat("begin_ordinate", fParams.BeginOrdinate, 3)
      .AddFloat("latitude", fParams.Latitude, 7)
      .AddFloat("longitude", fParams.Longitude, 7)
      .AddInt("auto_correction", fParams.AutoCorrection)
      .AddInt("joint", fParams.Joint);
  SetParamsList(w.Text());
}

void TJTC::SetObjNameAndKey() {
  if (!ObjName().empty() || ObjKey() > 0) return;
  SetObjName(fParams.Name);
  SetObjKey(fParams.JTCKey);
}

std::string TJTC::ParamStrings() const {
  int version = RailStructVersion();
  if (version < 3) return {};
  const TORBPrmPatterns& patterns = ORBPrmPatterns();
  const TParamPatterns* set = patterns.JTCPrmPatterns();
  std::string text;
  AddKindCaption(text, patterns.GetObjTypeCaption(ObjType()));
  AddParamString(text, PatternCaption(set, "Name"), fParams.Name);
  AddParamString(text, PatternCaption(set, "JTCNumber"), IntToStr(fParams.JTCNumber));
  AddParamString(text, PatternCaption(set, "JTCGenerator"), patterns.GetFalseTrueCaption(fParams.JTCGenerator));
  AddOrdinateString(text, PatternCaption(set, "BeginOrdinate"), fParams.BeginOrdinate);
  AddOrdinateString(text, PatternCaption(set, "Ordinate"), fParams.Ordinate);
  AddParamString(text, PatternCaption(set, "Length"), IntToStr(ObjectLengthInMeters()));
  AddParamString(text, PatternCaption(set, "Frequency"), IntToStr(fParams.Frequency));
  AddParamString(text, PatternCaption(set, "Modulation"), IntToStr(fParams.Modulation));
  AddLatitudeString(text, PatternCaption(set, "Latitude"), fParams.Latitude);
  AddLongitudeString(text, PatternCaption(set, "Longitude"), fParams.Longitude);
  AddParamString(text, PatternCaption(set, "AutoCorrection"), patterns.GetFalseTrueCaption(fParams.AutoCorrection));
  if (version >= 9) AddParamString(text, PatternCaption(set, "Joint"), patterns.GetFalseTrueCaption(fParams.Joint));
  return text;
}

}  // namespace orb

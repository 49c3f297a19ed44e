/*
 * Implements track circuits and tonal track circuits on a common base, TCircuit. The base links a
 * circuit to its block section, attaches block results to it and converts its ordinates to route
 * distances. TTC and TJTC add their records, each described by a field table that ties parameter
 * keys to members, and the text shown for them. The structure version decides what a tonal circuit
 * reads and shows: nothing below 3, and the joint only from 9 on.
 */
#include "model/rail_objects_tc.h"

#include "model/prm_patterns.h"
#include "model/rail_objects_block.h"
#include "model/rail_objects_branch.h"
#include "model/rail_objects_fields.h"
#include "model/rail_objects_kinds.h"
#include "model/rail_objects_results.h"
#include "platform/format.h"

namespace orb {

using kinds::BranchOf;
using kinds::OnBranchOnly;

// --- TCircuit ---

TCircuit::TCircuit(TComponent* AOwner, TRailObjConst aObjType) : TRailObject(AOwner, aObjType) {
  // Matches the test in RestoreLinks: where the list is not registered, no results from a stream
  // are filed either.
  if (!OnBranchOnly(*this)) RegisterList(&BlockResultsList());
}

// The cast gives nullptr both for a missing parent and for a parent of another class, so callers
// have to test the result.
TBlock* TCircuit::Block() const { return dynamic_cast<TBlock*>(RailParent()); }

TBlockResults* TCircuit::AddBlockResults(const TBlockResultsParams& aBlockResultsParams) {
  TBranchLine& branch = BranchOf(*this);
  // Works on a copy, since the caller's record is const and the section's values replace two of
  // its fields.
  TBlockResultsParams p = aBlockResultsParams;
  if (TBlock* block = Block()) {
    // The name is fitted to the capacity of the result's field, which is set separately from the
    // block section's own.
    p.RoadName = FixedText(block->Params().RoadName, kResultRoadNameCapacity);
    p.Division = block->Params().Division;
  }
  // The branch line, not the circuit, is passed as the component owner; the circuit gets the
  // result through AddBlockResults below.
  auto* results = new TBlockResults(&branch);
  results->SetParams(p);
  // The parameter list is brought in line with the record before the result is attached, so it
  // joins the circuit complete.
  results->ParamsToParamsList();
  TRailObject::AddBlockResults(results);
  return results;
}

void TCircuit::RestoreLinks() {
  TRailObject::RestoreLinks();
  // Takes the last place in the section's list, so this circuit must already be listed there, as
  // the latest one: with three circuits listed it becomes number 2. Plain and tonal circuits are
  // counted separately. Without a block section the number is left alone.
  if (TBlock* block = Block()) SetNumber((ObjType() == rocTC ? block->TCsCount() : block->JTCsCount()) - 1);
  if (OnBranchOnly(*this)) return;
  kinds::ForEachChild(*this, [this](TRailObject* o) {
    // Children of other types are passed over.
    if (o->ObjType() == rocBlockResults) kinds::RegisterStreamResult(*this, o);
  });
}

void TCircuit::BecomeCurrent(TBranchLine& Branch, int& PrevWayNumber, bool InWayListClick) {
  (void)InWayListClick;
  kinds::SetBlockCurrents(Branch, Block(), PrevWayNumber);
  // Set after the section's currents, so that this circuit is the current one at the end whatever
  // was set before.
  Branch.SetCurrentTC(this);
}

void TCircuit::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
  TRailObject::GetChildren(proc, root);
  // The list is empty because a circuit declares no child lists of its own.
  kinds::ProcChildLists(*this, {}, proc);
}

// Both circuit kinds pass their begin and end ordinates through here, so the two ends are
// converted in the same way.
double TCircuit::CircuitDistance(double aOrdinate) const { return kinds::ObjectOrdinToDistance(*this, aOrdinate); }

// --- TTC ---

TTC::TTC(TComponent* AOwner) : TTabledRecord(AOwner, rocTC) {}

// The name is written as it is stored (blanks kept). Track circuits have no
// table of their own.
const TParamTable<TTCParams>& TCFields() {
  using P = TTCParams;
  constexpr unsigned none = pfNoColumn;
  // The defaults repeat the initial values in TTCParams, -1 for the ordinates and 1 for
  // auto_correction; change both together.
  static const TParamTable<P> t{{.Key = "transl_key", .Member = &P::TranslKey, .Flags = none},
                                {.Key = "block_key", .Member = &P::BlockKey, .Flags = none},
                                {.Key = "tc_number", .Member = &P::TCNumber, .Flags = none},
                                {"name", &P::Name, 0, kCircuitNameCapacity, none | pfKeepBlanks},
                                {"begin_ordinate", &P::BeginOrdinate, -1, 3, none},
                                {"end_ordinate", &P::EndOrdinate, -1, 3, none},
                                {"latitude", &P::Latitude, 0, 7, none},
                                {"longitude", &P::Longitude, 0, 7, none},
                                {"auto_correction", &P::AutoCorrection, 1, 0, none}};
  return t;
}

template class TTabledRecord<TCircuit, TTCParams, TCFields>;

// A circuit numbered 0 (or less) is the block section's own and bears its key.
void TTC::SetObjNameAndKey() {
  TakeNameAndKey(*this, fParams.Name, fParams.TCNumber > 0 ? fParams.TranslKey : fParams.BlockKey);
}

std::string TTC::ParamStrings() const {
  const TORBPrmPatterns& patterns = ORBPrmPatterns();
  const TParamPatterns* set = patterns.TCPrmPatterns();
  std::string text = DisplayHead(patterns.GetObjTypeCaption(ObjType()), set, fParams.Name);
  AddOrdinateString(text, PatternCaption(set, "BeginOrdinate"), fParams.BeginOrdinate);
  AddOrdinateString(text, PatternCaption(set, "EndOrdinate"), fParams.EndOrdinate);
  // The length is worked out by the object and is not a field of the record.
  AddParamString(text, PatternCaption(set, "Length"), IntToStr(ObjectLengthInMeters()));
  if (RailStructVersion() >= 3)
    AddParamString(text, PatternCaption(set, "AutoCorrection"), patterns.GetFalseTrueCaption(fParams.AutoCorrection));
  return text;
}

// --- TJTC ---

TJTC::TJTC(TComponent* AOwner) : TTabledRecord(AOwner, rocJTC) {}

const TParamTable<TJTCParams>& JTCFields() {
  using P = TJTCParams;
  // The circuit's end is the member Ordinate, known as end_ordinate in parameter lists and as
  // ORDINATE in the database table. The begin has no column, so a table row does not supply it.
  // The joint belongs to structures from version 9, the same limit that ParamStrings tests.
  static const TParamTable<P> t{{"jtc_key", &P::JTCKey},
                                {"block_key", &P::BlockKey},
                                {"stations_jtc", &P::StationsJTC},
                                {"jtc_number", &P::JTCNumber},
                                {"name", &P::Name, 0, kCircuitNameCapacity},
                                {"jtc_generator", &P::JTCGenerator},
                                {"frequency", &P::Frequency},
                                {"modulation", &P::Modulation},
                                {.Key = "end_ordinate",
                                 .Member = &P::Ordinate,
                                 .Default = -1,
                                 .Digits = 3,
                                 .Column = "ORDINATE"},
                                {"begin_ordinate", &P::BeginOrdinate, -1, 3, pfNoColumn},
                                {"latitude", &P::Latitude, 0, 7},
                                {"longitude", &P::Longitude, 0, 7},
                                {"auto_correction", &P::AutoCorrection, 1, 0, pfNoColumn},
                                {.Key = "joint", .Member = &P::Joint, .Since = 9}};
  return t;
}

template class TTabledRecord<TCircuit, TJTCParams, JTCFields>;

// Structures before version 3 keep no tonal circuits' parameters.
void TJTC::ParamsListToParams() {
  if (RailStructVersion() < 3) return;
  TTabledRecord::ParamsListToParams();
}

// Takes the circuit's own key whatever its number, unlike TTC, which falls back to the block
// section's key.
void TJTC::SetObjNameAndKey() { TakeNameAndKey(*this, fParams.Name, fParams.JTCKey); }

std::string TJTC::ParamStrings() const {
  int version = RailStructVersion();
  // Below version 3 ParamsListToParams leaves the record unfilled, so an empty text is returned
  // instead of a display of defaults.
  if (version < 3) return {};
  const TORBPrmPatterns& patterns = ORBPrmPatterns();
  const TParamPatterns* set = patterns.JTCPrmPatterns();
  std::string text = DisplayHead(patterns.GetObjTypeCaption(ObjType()), set, fParams.Name);
  AddParamString(text, PatternCaption(set, "JTCNumber"), IntToStr(fParams.JTCNumber));
  AddParamString(text, PatternCaption(set, "JTCGenerator"), patterns.GetFalseTrueCaption(fParams.JTCGenerator));
  AddOrdinateString(text, PatternCaption(set, "BeginOrdinate"), fParams.BeginOrdinate);
  // Ordinate is the end of the circuit, shown after its begin.
  AddOrdinateString(text, PatternCaption(set, "Ordinate"), fParams.Ordinate);
  AddParamString(text, PatternCaption(set, "Length"), IntToStr(ObjectLengthInMeters()));
  AddParamString(text, PatternCaption(set, "Frequency"), IntToStr(fParams.Frequency));
  AddParamString(text, PatternCaption(set, "Modulation"), IntToStr(fParams.Modulation));
  AddLatitudeString(text, PatternCaption(set, "Latitude"), fParams.Latitude);
  AddLongitudeString(text, PatternCaption(set, "Longitude"), fParams.Longitude);
  AddParamString(text, PatternCaption(set, "AutoCorrection"), patterns.GetFalseTrueCaption(fParams.AutoCorrection));
  // Keep this limit equal to the Since value of the joint in JTCFields, or the text would show a
  // field the structure does not have.
  if (version >= 9) AddParamString(text, PatternCaption(set, "Joint"), patterns.GetFalseTrueCaption(fParams.Joint));
  return text;
}

}  // namespace orb

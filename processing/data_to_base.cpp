/*
 * Collects detector findings as records ordered by route distance and turns them into numbered
 * block results of route objects. A finding method such as TonalCircuit fills fCurrent,
 * StoreDataToBase inserts it into the list, and PutLive also shows it in the live block. For a
 * passed object, ItemResultsParams makes the block's parameters, then CompleteObjectResults fills
 * a block from the first records and deletes them. BeginObjectResults shows the waiting records in
 * a provisional block, which leaves the running counters alone. Those counters sit in the
 * parameter structs and carry the numbering from one block to the next.
 */
#include "processing/data_to_base.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "branches/branch_lines_drawer.h"
#include "database/trip_files.h"
#include "model/rail_objects.h"
#include "model/prm_patterns.h"
#include "platform/cp1251.h"
#include "platform/exception.h"
#include "platform/format.h"
#include "processing/rail_wagon.h"

namespace orb {

namespace {

// a - b is below the tolerance: a lies at or before b.
bool NotAfter(float a, float b) { return static_cast<double>(a) - static_cast<double>(b) < kDataDistanceTolerance; }

// The index of a SAUT carrier given in kHz (13, 19 ...); -1 for another.
int CarrierIndexOfKHz(std::uint32_t kHz) {
  for (int k = 0; k < kSAUTCarriers; ++k) {
    if (kSAUTCarrierKHz[k] == kHz) return k;
  }
  return -1;
}

constexpr double kFullMeasureTolerance = 0.0001;  // km

// Where a finding was made: route distance, ordinate, path count, recording
// file and block.
void Place(TDataToBaseParams& r, float Distance, float Ordinate, std::int64_t Samples, std::int32_t FileNum,
           std::int64_t BlockNum) {
  r.Distance = Distance;
  r.Ordinate = Ordinate;
  r.Samples = Samples;
  r.FileNum = FileNum;
  r.BlockNum = BlockNum;
}

// A record of a kind that makes a single result into Results (the code
// kinds make theirs from runs of records: nothing).
void PutSingleResult(TDataToBase& Collect, TBlockResults& Results, const TDataToBaseParams& Rec) {
  // Records of the kinds sgntpRCChange and sgntpCustom also fall to the default: they stay in the
  // list but give no result.
  switch (Rec.DataType) {
    case sgntpKPT:
      Collect.PutKPTChange(Results, Rec);
      break;
    case sgntpTRC:
      Collect.PutTRCResult(Results, Rec);
      break;
    case sgntpSAUT:
      Collect.PutSAUTResult(Results, Rec);
      break;
    case sgntpJoint:
      Collect.PutJoint(Results, Rec);
      break;
    case sgntpJump:
      Collect.PutOrdinJump(Results, Rec);
      break;
    case sgntpALSNFall:
      Collect.PutALSNFall(Results, Rec);
      break;
    default:
      break;
  }
}

// The single results of the records of one kind among the first N of the list.
void PutSingleResults(TDataToBase& Collect, TBlockResults& Results, int N, TSignalsType Kind) {
  const TDataBlockToBase& list = Collect.List();
  // A negative N counts as none and one above the list's length as the whole list. List order is
  // kept, so results are numbered by distance.
  const int n = std::clamp(N, 0, list.DataBlocksCount());
  for (int i = 0; i < n; ++i) {
    if (list.DataBlock(i).DataType == Kind) PutSingleResult(Collect, Results, list.DataBlock(i));
  }
}

// The fillers of the measuring modes that are on (FillResultsByModes), the
// joints only when Joints is set.
void FillByModes(TDataToBase& Collect, TBlockResults& Results, int N, const TModesView& Modes, bool Joints) {
  // KPT changes and ALSN falls depend on the ALSN mode, while ordinate jumps are filled in
  // whatever modes are on.
  if (Modes.ALSN) {
    Collect.FillALSNResults(Results, N);
    Collect.FillKPTChanges(Results, N);
    Collect.FillALSNFalls(Results, N);
  }
  if (Modes.ALS_EN) Collect.FillALSENResults(Results, N);
  if (Modes.TRC) Collect.FillTRCResults(Results, N);
  if (Modes.SAUT) Collect.FillSAUTResults(Results, N);
  if (Joints) Collect.FillJoints(Results, N);
  Collect.FillOrdinJumps(Results, N);
}

}  // namespace

// --- TDataBlockToBase ---

int TDataBlockToBase::FindInsertPlace(float x) const {
  // Searching from the end puts a record after those of equal distance, so arrival order is kept
  // among them. With 1.0, 2.0 and 3.0 in the list and a tolerance far below 1, a new 2.0 gets
  // index 2.
  for (int i = DataBlocksCount() - 1; i >= 0; --i) {
    if (NotAfter(DataList[static_cast<std::size_t>(i)].Distance, x)) return i + 1;
  }
  return 0;
}

int TDataBlockToBase::AddDataBlock(const TDataToBaseParams& DataBlock) {
  const int at = FindInsertPlace(DataBlock.Distance);
  DataList.insert(DataList.begin() + at, DataBlock);
  return at;
}

int TDataBlockToBase::DeletePerfectBlocks(int N) {
  if (N < 1 || DataList.empty()) return 0;
  const int n = std::min(N, DataBlocksCount());
  DataList.erase(DataList.begin(), DataList.begin() + n);
  return n;
}

int TDataBlockToBase::DeleteBlocksWithNegativeDistance() {
  // Just the leading run of negative distances goes, which is enough while the list is ordered; a
  // negative record behind a non-negative one would stay. With no non-negative record the whole
  // list is emptied.
  auto first = std::find_if(DataList.begin(), DataList.end(), [](const TDataToBaseParams& r) { return r.Distance >= 0; });
  const int n = static_cast<int>(first - DataList.begin());
  DataList.erase(DataList.begin(), first);
  return n;
}

int TDataBlockToBase::FindDataBlockPlace(std::int64_t DataSamples, TSignalsType DataSignalType) const {
  for (int i = DataBlocksCount() - 1; i >= 0; --i) {
    const TDataToBaseParams& r = DataList[static_cast<std::size_t>(i)];
    if (r.Samples == DataSamples && r.DataType == DataSignalType) return i;
  }
  return -1;
}

int TDataBlockToBase::FindDataBlockPlace(std::int64_t FileNumber, std::int64_t BlockNumber,
                                         TSignalsType DataSignalType) const {
  for (int i = DataBlocksCount() - 1; i >= 0; --i) {
    const TDataToBaseParams& r = DataList[static_cast<std::size_t>(i)];
    if (r.FileNum == FileNumber && r.BlockNum == BlockNumber && r.DataType == DataSignalType) return i;
  }
  return -1;
}

int TDataBlockToBase::FindFirstDataBlockPlace(std::int64_t DataSamples) const {
  for (int i = 0; i < DataBlocksCount(); ++i) {
    if (DataList[static_cast<std::size_t>(i)].Samples == DataSamples) return i;
  }
  return -1;
}

int TDataBlockToBase::FindLastDataBlockPlace(std::int64_t DataSamples) const {
  for (int i = DataBlocksCount() - 1; i >= 0; --i) {
    if (DataList[static_cast<std::size_t>(i)].Samples == DataSamples) return i;
  }
  return -1;
}

void TDataBlockToBase::CheckIndex(int Index) const {
  if (Index < 0 || Index >= DataBlocksCount()) ThrowIndexError("DataList", Index);
}

void TDataBlockToBase::GetDataBlock(int Index, TDataToBaseParams& Data) const { Data = DataBlock(Index); }

const TDataToBaseParams& TDataBlockToBase::DataBlock(int Index) const {
  CheckIndex(Index);
  return DataList[static_cast<std::size_t>(Index)];
}

void TDataBlockToBase::SetDataBlock(int Index, const TDataToBaseParams& Data) {
  CheckIndex(Index);
  // The record stays at its index even if its Distance changed; SortByDistance must then restore
  // the order that FindInsertPlace and the deletions from the front rely on.
  DataList[static_cast<std::size_t>(Index)] = Data;
}

void TDataBlockToBase::SortByDistance() {
  std::stable_sort(DataList.begin(), DataList.end(),
                   [](const TDataToBaseParams& a, const TDataToBaseParams& b) { return a.Distance < b.Distance; });
}

bool TDataBlockToBase::Ordered() const {
  for (std::size_t i = 1; i < DataList.size(); ++i) {
    // Neighbours are compared with the same tolerance as in FindInsertPlace, so a step back
    // smaller than it still counts as ordered.
    if (!NotAfter(DataList[i - 1].Distance, DataList[i].Distance)) return false;
  }
  return true;
}

// --- parent types ---

std::int32_t ResultParentType(const TRailObject& RailObject) {
  switch (RailObject.ObjType()) {
    case rocStation:
      return kResultParentStation;
    case rocTC: {
      const auto* tc = dynamic_cast<const TTC*>(&RailObject);
      return tc && tc->Params().TCNumber != 0 ? kResultParentNumberedTC : kResultParentTC;
    }
    case rocJTC:
      return kResultParentJTC;
    default:
      return kResultParentBranch;
  }
}

// --- TDataToBase: context and state ---

TDataToBase::TDataToBase(TDataBlockToBase& List) : fList(List) { ResetResultCollectors(); }

void TDataToBase::BindDrawer(const TORBBranchDrawer& Drawer) {
  const TORBBranchDrawer* d = &Drawer;
  // The branch and its block are looked up at each call, so a change of branch is followed. The
  // lambda holds the drawer's address, so the drawer must live as long as the binding is used.
  LiveResults = [d]() -> TBlockResults* { return d->Branch() ? d->Branch()->CurrentResults() : nullptr; };
}

void TDataToBase::ResetResultCollectors() {
  // These structs are both templates and running counters of the results: the fillers copy one,
  // set its number and write the measured fields. Keys of -1 therefore pass into the copies. The
  // record list itself, the pause flag and the last detector findings are left as they are.
  TBlockResultsParams& b = fBlockResultsParams;
  b.SnKey = -1;
  b.ParentKey = -1;
  b.ParentType = -1;
  // The first item taken by ItemResultsParams thus becomes block 1; 0 is the number of a
  // provisional block.
  b.BlockNumber = 0;
  b.RawFileName.clear();
  b.RawFileBlockBeginSample = 0;
  b.RawFileBlockEndSample = 0;
  b.DecodeFileName.clear();
  b.DecodeFileBlockBeginSample = 0;
  b.DecodeFileBlockEndSample = 0;
  b.MagnFileName.clear();
  b.MagnFileBlockBeginSample = 0;
  b.MagnFileBlockEndSample = 0;

  fALSNParams = TALSNResultsParams{};
  fALSNParams.ALSNCodeKey = fALSNParams.BlockResKey = -1;
  fALSNParams.ALSNSample = 0;
  fALSNParams.ALSNDistance = fALSNParams.ALSNOrdinate = 0;
  fALSNParams.ALSNCount = 0;
  fALSENParams = TALSENResultsParams{};
  fALSENParams.ALSENCodeKey = fALSENParams.BlockResKey = -1;
  fALSENParams.ALSENSample = 0;
  fALSENParams.ALSENDistance = fALSENParams.ALSENOrdinate = 0;
  fALSENParams.ALSENCount = 0;
  fKPTParams = TKPTChangeParams{};
  fKPTParams.KPTKey = fKPTParams.BlockResKey = -1;
  fKPTParams.KPTSample = 0;
  fKPTParams.KPTDistance = fKPTParams.KPTOrdinate = 0;
  fJTCParams = TJTCResultsParams{};
  fJTCParams.JTCResKey = fJTCParams.BlockResKey = -1;
  fJTCParams.GenOrdinate = 0;
  fSautParams = TSautResultsParams{};
  fSautParams.SautResKey = fSautParams.BlockResKey = -1;
  fSautParams.SautSample = 0;
  fSautParams.SautDistance = fSautParams.SautOrdinate = 0;
  fJointsParams = TJointsParams{};
  fJointsParams.JointKey = fJointsParams.BlockResKey = -1;
  fJointsParams.JointSample = 0;
  fJointsParams.JointDistance = fJointsParams.JointOrdinate = 0;
  fJumpParams = TOrdinJumpParams{};
  fJumpParams.JumpKey = fJumpParams.BlockResKey = -1;
  fJumpParams.JumpNumber = 0;
  fJumpParams.JumpSample = 0;
  fJumpParams.JumpDistance = 0;
  fFallParams = TALSNFallParams{};
  fFallParams.ALSNFallKey = fFallParams.BlockResKey = -1;
  fFallParams.ALSNFallSample = 0;
  fFallParams.ALSNFallDistance = fFallParams.ALSNFallOrdinate = 0;
  fGraphFrom = 0;
}

void TDataToBase::StampResultsTime() {
  // ItemResultsParams later writes this text as a block's StartTime. A Clock that is set takes the
  // place of the system time.
  fResultsTime = FormatDateTime("dd.mm.yyyy hh:nn:ss", Clock ? Clock() : Now());
}

std::int32_t TDataToBase::ResultsNumber(TSignalsType Kind) const {
  switch (Kind) {
    case sgntpALSN:
      return fALSNParams.ALSNnumber;
    case sgntpALSEN:
      return fALSENParams.ALSENnumber;
    case sgntpTRC:
      return fJTCParams.JTCResNumber;
    case sgntpSAUT:
      return fSautParams.SautResNumber;
    case sgntpJoint:
      return fJointsParams.JointNumber;
    case sgntpKPT:
      return fKPTParams.KPTNumber;
    case sgntpJump:
      return fJumpParams.JumpNumber;
    case sgntpALSNFall:
      return fFallParams.ALSNFallNumber;
    default:
      return 0;
  }
}

void TDataToBase::SetResultsNumber(TSignalsType Kind, std::int32_t Number) {
  switch (Kind) {
    case sgntpALSN: fALSNParams.ALSNnumber = Number; break;
    case sgntpALSEN: fALSENParams.ALSENnumber = Number; break;
    case sgntpTRC: fJTCParams.JTCResNumber = Number; break;
    case sgntpSAUT: fSautParams.SautResNumber = Number; break;
    case sgntpJoint: fJointsParams.JointNumber = Number; break;
    case sgntpKPT: fKPTParams.KPTNumber = Number; break;
    case sgntpJump: fJumpParams.JumpNumber = Number; break;
    case sgntpALSNFall: fFallParams.ALSNFallNumber = Number; break;
    default: break;
  }
}

const TRailWagon& TDataToBase::NeedWagon() const {
  if (!fWagon) throw Exception("Не задана модель положения вагона для сбора результатов!");
  return *fWagon;
}

// Turns the count of files into the index of the last one; with no files or no callback the result
// is -1.
std::int32_t TDataToBase::CurrentFileNum() const { return (FilesCount ? FilesCount() : 0) - 1; }

TDataToBaseParams& TDataToBase::NewRecord(TSignalsType Kind) {
  // Cleared whole, so fields of the previous finding, perhaps of another kind, do not leak into
  // this one. The reference returned is fCurrent itself, which StoreDataToBase then copies into
  // the list.
  fCurrent = TDataToBaseParams{};
  fCurrent.DataType = Kind;
  return fCurrent;
}

// --- collectors ---

bool TDataToBase::StoreDataToBase() {
  // A false result also tells the finding methods not to show the record, so a pause holds back
  // both the list and the live block.
  if (fRecordPaused) return false;
  fList.AddDataBlock(fCurrent);
  fFrameEvents.Include(fCurrent.DataType);
  return true;
}

bool TDataToBase::CollectALSNResult() {
  if (fRecordPaused || !fALSN) return false;
  const TALSNDecodedCode& code = fALSN->LatestCode();
  // Written as a negated comparison, the test turns away a NaN current as well as zero and
  // negative ones.
  if (!(code.Curr > 0) || code.Code <= 0) return false;
  const TRailWagon& w = NeedWagon();
  TDataToBaseParams& r = NewRecord(sgntpALSN);
  // RealSampleWay is moved by the KPI offset, so the path count belongs to the same point as the
  // KPI distance and ordinate.
  Place(r, static_cast<float>(w.KPIRouteDistance()), static_cast<float>(w.KPIRouteOrdinate()),
        w.RealSampleWay() + w.OffsetKPIInSamples(), CurrentFileNum(), fFrameCounter);
  TALSN_DataToBaseParams& a = r.ALSN;
  a.Code = code.Code;
  a.Imp1 = code.TP[0];
  a.Int1 = code.TP[1];
  a.Imp2 = code.TP[2];
  a.Int2 = code.TP[3];
  a.Imp3 = code.TP[4];
  a.Int3 = code.TP[5];
  // Codes 1 and 2 are summed over two pairs of Imp and Int, code 3 over three: 300, 100, 200 and
  // 600 give 1200 for code 1. Other codes get no cycle here, and FillALSNResults skips records
  // whose Cycl is not above 0.
  if (code.Code == 1 || code.Code == 2) {
    a.Cycl = code.TP[0] + code.TP[1] + code.TP[2] + code.TP[3];
  } else if (code.Code == 3) {
    a.Cycl = code.TP[0] + code.TP[1] + code.TP[2] + code.TP[3] + code.TP[4] + code.TP[5];
  }
  a.KPT = fALSN->KPTHistory()[1].KPT;
  a.Curr = code.Curr;
  return StoreDataToBase();
}

bool TDataToBase::CollectALSENResult() {
  if (fRecordPaused || !fALSN) return false;
  const TAls_EN_ParamCode& en = fALSN->ALSENCode();
  if (!(en.Current > 0)) return false;
  const TRailWagon& w = NeedWagon();
  TDataToBaseParams& r = NewRecord(sgntpALSEN);
  Place(r, static_cast<float>(w.KPIRouteDistance()), static_cast<float>(w.KPIRouteOrdinate()),
        w.RealSampleWay() + w.OffsetKPIInSamples(), CurrentFileNum(), fFrameCounter);
  r.ALS_EN.Curr = en.Current;
  r.ALS_EN.Code = static_cast<std::int16_t>(en.Code);
  r.ALS_EN.FreqMeasure = 174.38f;
  return StoreDataToBase();
}

bool TDataToBase::CollectKPTChange(std::int8_t Index) {
  if (!fALSN) throw Exception("Не задана обработка АЛСН для сбора смены КПТ!");
  return CollectKPTChange(Index, fALSN->KPTHistory());
}

bool TDataToBase::CollectKPTChange(std::int8_t Index, const TKPTHistory& History) {
  // Index counts from entry 2 of the history: 0 takes entry 2 as the old value and entry 0 as the
  // new one, and the record gets the place stored in entry 2. The largest Index allowed is
  // kKPTHistorySize - 3.
  const int at = Index + 2;
  if (Index < 0 || at >= kKPTHistorySize) {
    throw ERangeError(Format("Индекс смены КПТ (%d) вне истории КПТ", {static_cast<int>(Index)}));
  }
  const TKPTHistoryItem& e = History[static_cast<std::size_t>(at)];
  TDataToBaseParams& r = NewRecord(sgntpKPT);
  Place(r, e.Distance, e.Ordinate, e.Samples, e.FileNum, e.BlockNum);
  r.KPT.Old_KPT = e.KPT;
  r.KPT.New_KPT = History[0].KPT;
  return StoreDataToBase();
}

bool TDataToBase::CollectTRCResult() {
  // Reads fLastTRC, so TonalCircuit must have stored the finding first; one marked KTSM makes no
  // record.
  if (fLastTRC.KTSM) return false;
  TDataToBaseParams& r = NewRecord(sgntpTRC);
  Place(r, fLastTRC.Distance, fLastTRC.Ordinate, fLastTRC.Sample, fLastTRC.FileIndex, fLastTRC.Index);
  r.TRC.Curr = fLastTRC.Params.Curr;
  r.TRC.F0 = static_cast<std::int16_t>(fLastTRC.Params.Freq);
  r.TRC.F0Measure = fLastTRC.Params.Freq_Real;
  r.TRC.Fmod = fLastTRC.Params.Modulation;
  r.TRC.FmodMeasure = fLastTRC.Params.Freq_Mod_Real;
  return StoreDataToBase();
}

bool TDataToBase::CollectSAUTResult(const TSAUTOutInf& Point, float Ordinate) {
  const TSAUTOutInf p = Point;  // the delivered point, copied whole
  TDataToBaseParams& r = NewRecord(sgntpSAUT);
  // The wagon model is optional here: without it the offset is 0, where CollectOrdinJump, for
  // example, would raise an error through NeedWagon.
  Place(r, p.Km, Ordinate, (fWagon ? fWagon->OffsetKPIInSamples() : 0) + static_cast<std::int64_t>(p.ImpDP),
        CurrentFileNum(), fFrameCounter);
  TSAUT_DataToBaseParams& s = r.SAUT;
  auto measured = [&p](std::uint32_t kHz) {
    const int k = CarrierIndexOfKHz(kHz);
    return k < 0 ? 0.0f : p.DF(k);
  };
  // With OneShl set, just F1 and F1_Meas are written, and F2 and F2_Meas keep the values of a
  // fresh record.
  if (p.OneShl) {
    // The loop measured last is the highest carrier present.
    for (int k = kSAUTCarriers - 1; k >= 0; --k) {
      if (p.F(k)) {
        s.F1 = static_cast<std::int16_t>(kSAUTCarrierKHz[k]);
        s.F1_Meas = p.DF(k);
        break;
      }
    }
  } else {
    s.F1 = static_cast<std::int16_t>(p.Vnesh);
    s.F2 = static_cast<std::int16_t>(p.Vnutr);
    s.F1_Meas = measured(p.Vnesh);
    s.F2_Meas = measured(p.Vnutr);
  }
  s.L1 = p.Len1;
  s.L2 = p.Len2;
  s.LI = p.Delta;
  s.I1 = p.I1;
  s.I2 = p.I2;
  // Only the point's own words: a point without a telegram has none.
  const int n = std::clamp(p.Code.NumCodes, 0, kSAUTMaxCodes);
  // With NumCodes 1 the first word is taken and the second stored as 0, whatever Block[1] still
  // holds.
  s.SAUT_Code1 = n >= 1 ? static_cast<std::int32_t>(p.Code.Block[0]) : 0;
  s.SAUT_Code2 = n >= 2 ? static_cast<std::int32_t>(p.Code.Block[1]) : 0;
  return StoreDataToBase();
}

bool TDataToBase::CollectJointResult(std::int16_t Kind) {
  // Kind 0 takes its place and currents from fLastJoint, so Joint must have set it. Other kinds
  // are placed at the wagon's own position, with -1 for the two resistances. The record is built
  // apart, so fCurrent stays as it was if NeedWagon throws.
  TDataToBaseParams r;
  r.DataType = sgntpJoint;
  r.JOINT.JointType = Kind;
  if (Kind == 0) {
    Place(r, fLastJoint.Distance, fLastJoint.Ordinate, fLastJoint.Samples, fLastJoint.FileIndex,
          fLastJoint.BlockIndex);
    r.JOINT.JointResistance_Right = fLastJoint.JointCurr[0];
    r.JOINT.JointResistance_Left = fLastJoint.JointCurr[1];
  } else {
    const TRailWagon& w = NeedWagon();
    Place(r, static_cast<float>(w.RouteDistance()), static_cast<float>(w.RouteOrdinate()), w.RealSampleWay(),
          CurrentFileNum(), fFrameCounter);
    r.JOINT.JointResistance_Right = -1;
    r.JOINT.JointResistance_Left = -1;
  }
  fCurrent = r;
  return StoreDataToBase();
}

bool TDataToBase::CollectOrdinJump(float Ordinate, float Distance, float Jump) {
  const TRailWagon& w = NeedWagon();
  TDataToBaseParams& r = NewRecord(sgntpJump);
  Place(r, Distance, Ordinate, w.RealSampleWay(), CurrentFileNum(), fFrameCounter);
  r.Jump = Jump;
  return StoreDataToBase();
}

bool TDataToBase::CollectALSNFall(const TGrafCurrent& Point, float Value) {
  TDataToBaseParams& r = NewRecord(sgntpALSNFall);
  // Placed by the graph point handed in, not by the wagon's present position, so no wagon model is
  // needed.
  Place(r, Point.Distance, Point.Ordinate, Point.Samples, Point.FileNum, Point.BlockNum);
  r.Fall = Value;
  return StoreDataToBase();
}

bool TDataToBase::CollectRCChange(float Distance) {
  const TRailWagon& w = NeedWagon();
  Place(NewRecord(sgntpRCChange), Distance, static_cast<float>(w.RouteOrdinate()), w.RealSampleWay(), w.FileIndex(),
        w.BlockIndex());
  return StoreDataToBase();
}

bool TDataToBase::CollectCustomMark() {
  const TRailWagon& w = NeedWagon();
  Place(NewRecord(sgntpCustom), static_cast<float>(w.KPIRouteDistance()), static_cast<float>(w.KPIRouteOrdinate()),
        w.RealSampleWay(), CurrentFileNum(), fFrameCounter);
  return StoreDataToBase();
}

// --- findings ---

void TDataToBase::PutLive(const TDataToBaseParams& Rec) {
  // Without a live block the record is still in the list, from which BeginObjectResults or the
  // completing call can make the result later.
  TBlockResults* live = LiveResults ? LiveResults() : nullptr;
  // Codes are shown through their own graphs.
  if (live) PutSingleResult(*this, *live, Rec);
}

void TDataToBase::ALSNFall(const TGrafCurrent& Point, float Value) {
  if (CollectALSNFall(Point, Value)) PutLive(fCurrent);
}

void TDataToBase::KPTChange(std::int8_t Index, const TKPTHistory& History) {
  if (CollectKPTChange(Index, History)) PutLive(fCurrent);
}

void TDataToBase::TonalCircuit(const TLinkTRC& TRC) {
  fLastTRC = TRC;
  if (CollectTRCResult()) PutLive(fCurrent);
}

void TDataToBase::Joint(const TJointPoint& Joint) {
  fLastJoint = Joint;
  if (CollectJointResult(0)) PutLive(fCurrent);
}

void TDataToBase::SAUTPoint(const TSAUTOutInf& Point, float Ordinate) {
  if (CollectSAUTResult(Point, Ordinate)) PutLive(fCurrent);
}

void TDataToBase::OrdinJump(float Ordinate, float Distance, float Jump) {
  if (CollectOrdinJump(Ordinate, Distance, Jump)) PutLive(fCurrent);
}

// --- single results ---

bool TDataToBase::Provisional(const TBlockResults& Results) const {
  // Both tests matter: a block that carries a number is final even if it has the address kept in
  // fProvisional.
  return &Results == fProvisional && Results.Params().BlockNumber == 0;
}

std::int32_t TDataToBase::NextNumber(std::int32_t& Counter, const TBlockResults& Results, int Shown) {
  // A provisional block must not use up numbers, since its records are filled again into the final
  // block. With Counter 7 and 2 results shown the next is 10 and Counter stays 7; the final fill
  // then gives 8, 9 and 10 to the same three.
  if (Provisional(Results)) return Counter + Shown + 1;
  return ++Counter;
}

template <class P>
P TDataToBase::Placed(P& Running, std::int32_t P::*Number, std::int64_t P::*Sample, float P::*Distance,
                      float P::*Ordinate, const TBlockResults& Results, int Shown, const TDataToBaseParams& Rec) {
  // Member pointers let one body serve the six single kinds. The number must be taken from Running
  // itself, not from the copy, so that the counter moves on for the next result.
  P p = Running;
  p.*Number = NextNumber(Running.*Number, Results, Shown);
  p.*Sample = Rec.Samples;
  p.*Distance = Rec.Distance;
  p.*Ordinate = Rec.Ordinate;
  return p;
}

TKPTChange* TDataToBase::PutKPTChange(TBlockResults& Results, const TDataToBaseParams& Rec) {
  using P = TKPTChangeParams;
  P p = Placed(fKPTParams, &P::KPTNumber, &P::KPTSample, &P::KPTDistance, &P::KPTOrdinate, Results,
               Results.KPTChangesCount(), Rec);
  p.OldValue = Rec.KPT.Old_KPT;
  p.NewValue = Rec.KPT.New_KPT;
  return Results.AddKPTChange(p);
}

TJTCResults* TDataToBase::PutTRCResult(TBlockResults& Results, const TDataToBaseParams& Rec) {
  using P = TJTCResultsParams;
  P p = Placed(fJTCParams, &P::JTCResNumber, &P::GenSample, &P::GenDistance, &P::GenOrdinate, Results,
               Results.JTCResultsCount(), Rec);
  p.Curr = Rec.TRC.Curr;
  p.F0 = Rec.TRC.F0;
  p.F0meas = Rec.TRC.F0Measure;
  p.Fmod = Rec.TRC.Fmod;
  p.Fmodmeas = Rec.TRC.FmodMeasure;
  return Results.AddJTCResults(p);
}

TSAUTResults* TDataToBase::PutSAUTResult(TBlockResults& Results, const TDataToBaseParams& Rec) {
  using P = TSautResultsParams;
  P p = Placed(fSautParams, &P::SautResNumber, &P::SautSample, &P::SautDistance, &P::SautOrdinate, Results,
               Results.SautResultsCount(), Rec);
  p.Fsl1 = Rec.SAUT.F1;
  p.Fsl2 = Rec.SAUT.F2;
  p.Fsl1meas = Rec.SAUT.F1_Meas;
  p.Fsl2meas = Rec.SAUT.F2_Meas;
  p.L1 = Rec.SAUT.L1;
  p.L2 = Rec.SAUT.L2;
  p.LI = Rec.SAUT.LI;
  p.I1 = Rec.SAUT.I1;
  p.I2 = Rec.SAUT.I2;
  p.SautCode1 = Rec.SAUT.SAUT_Code1;
  p.SautCode2 = Rec.SAUT.SAUT_Code2;
  return Results.AddSautResults(p);
}

TJoint* TDataToBase::PutJoint(TBlockResults& Results, const TDataToBaseParams& Rec) {
  using P = TJointsParams;
  P p = Placed(fJointsParams, &P::JointNumber, &P::JointSample, &P::JointDistance, &P::JointOrdinate, Results,
               Results.JointsCount(), Rec);
  p.JointResistanceR = Rec.JOINT.JointResistance_Right;
  p.JointResistanceL = Rec.JOINT.JointResistance_Left;
  p.JointType = Rec.JOINT.JointType;
  return Results.AddJoint(p);
}

TOrdinJump* TDataToBase::PutOrdinJump(TBlockResults& Results, const TDataToBaseParams& Rec) {
  using P = TOrdinJumpParams;
  P p = Placed(fJumpParams, &P::JumpNumber, &P::JumpSample, &P::JumpDistance, &P::JumpOrdinate, Results,
               Results.OrdinJumpsCount(), Rec);
  p.JumpValue = Rec.Jump;
  return Results.AddOrdinJump(p);
}

TALSNFall* TDataToBase::PutALSNFall(TBlockResults& Results, const TDataToBaseParams& Rec) {
  using P = TALSNFallParams;
  P p = Placed(fFallParams, &P::ALSNFallNumber, &P::ALSNFallSample, &P::ALSNFallDistance, &P::ALSNFallOrdinate,
               Results, Results.ALSNFallsCount(), Rec);
  p.ALSNFallValue = Rec.Fall;
  return Results.AddALSNFall(p);
}

// --- fillers ---

void TDataToBase::FillALSNResults(TBlockResults& Results, int N) {
  // Joins consecutive ALSN records of equal code and KPT into one result with mean timings.
  // Records of other kinds or without a cycle are passed over and do not break a run.
  const int n = std::clamp(N, 0, fList.DataBlocksCount());
  // Start values for the comparison below: a first record that differs calls emit with count 0,
  // which does nothing.
  std::int32_t code = 255;
  std::int16_t kpt = -1;
  long long sums[7] = {};
  double currSum = 0;
  int count = 0;
  int last = -1;
  auto emit = [&] {
    if (count <= 0) return;
    const TDataToBaseParams& lr = fList.DataBlock(last);
    auto avg = [&](int k) {
      // A half goes to the even neighbour: 300 and 301 average 300.5 and give 300. The clamp keeps
      // the cast to 16 bits in range.
      const long long v = RoundHalfEven(static_cast<double>(sums[k]) / count);
      return static_cast<std::int16_t>(std::clamp<long long>(v, INT16_MIN, INT16_MAX));
    };
    TALSNResultsParams p = fALSNParams;
    p.ALSNnumber = ++fALSNParams.ALSNnumber;
    p.ALSNSignal = Utf8Left(ORBPrmPatterns().GetALSNSignalCaption(code), kALSNSignalCapacity);
    p.Imp1 = avg(0);
    p.Int1 = avg(1);
    p.Imp2 = avg(2);
    p.Int2 = avg(3);
    p.Imp3 = avg(4);
    p.Int3 = avg(5);
    p.Cikl = avg(6);
    // The count field has 16 bits, so longer runs are shown as 32767; the means still divide by
    // the real count.
    p.ALSNCount = static_cast<std::int16_t>(std::min(count, 32767));
    p.ALSNSample = lr.Samples;
    p.ALSNDistance = lr.Distance;
    p.ALSNOrdinate = lr.Ordinate;
    p.ALSNIavg = static_cast<float>(currSum / count);
    p.ALSNI = lr.ALSN.Curr;
    Results.AddALSNResults(p);
  };
  for (int i = 0; i < n; ++i) {
    const TDataToBaseParams& r = fList.DataBlock(i);
    if (r.DataType != sgntpALSN || r.ALSN.Cycl <= 0) continue;
    if (r.ALSN.Code != code || r.ALSN.KPT != kpt) {
      emit();
      std::fill(std::begin(sums), std::end(sums), 0LL);
      currSum = 0;
      count = 0;
      last = -1;
      code = r.ALSN.Code;
      kpt = r.ALSN.KPT;
    }
    const TALSN_DataToBaseParams& a = r.ALSN;
    const std::int32_t v[7] = {a.Imp1, a.Int1, a.Imp2, a.Int2, a.Imp3, a.Int3, a.Cycl};
    for (int k = 0; k < 7; ++k) sums[k] += v[k];
    currSum += a.Curr;
    ++count;
    last = i;
  }
  emit();
}

void TDataToBase::FillALSENResults(TBlockResults& Results, int N) {
  // Groups records by code alone. Codes 5, 5 and 7 give one result for 5 with count 2, placed at
  // the record with 7, and one for 7 placed at that same record.
  const int n = std::clamp(N, 0, fList.DataBlocksCount());
  std::int32_t code = -1;
  double currSum = 0, freqSum = 0;
  int count = 0;
  int last = -1;
  // Place is the record that ends the group: the first record of the next
  // group, or the group's own last record at the end of the block.
  auto emit = [&](int place) {
    // This guard also keeps the place -1 of a list without such records from reaching DataBlock,
    // which would throw.
    if (count <= 0) return;
    const TDataToBaseParams& pr = fList.DataBlock(place);
    TALSENResultsParams p = fALSENParams;
    p.ALSENnumber = ++fALSENParams.ALSENnumber;
    p.ALSENCode = static_cast<std::int16_t>(code);
    p.MeasureFreq = static_cast<float>(freqSum / count);
    p.ALSENIavg = static_cast<float>(currSum / count);
    p.ALSENCount = static_cast<std::int16_t>(std::min(count, 32767));
    p.ALSENSample = pr.Samples;
    p.ALSENDistance = pr.Distance;
    p.ALSENOrdinate = pr.Ordinate;
    p.ALSENI = pr.ALS_EN.Curr;
    Results.AddALSENResults(p);
  };
  for (int i = 0; i < n; ++i) {
    const TDataToBaseParams& r = fList.DataBlock(i);
    if (r.DataType != sgntpALSEN) continue;
    if (r.ALS_EN.Code != code) {
      emit(i);
      currSum = freqSum = 0;
      count = 0;
      code = r.ALS_EN.Code;
    }
    currSum += r.ALS_EN.Curr;
    freqSum += r.ALS_EN.FreqMeasure;
    ++count;
    last = i;
  }
  emit(last);
}

void TDataToBase::FillKPTChanges(TBlockResults& Results, int N) { PutSingleResults(*this, Results, N, sgntpKPT); }

void TDataToBase::FillTRCResults(TBlockResults& Results, int N) { PutSingleResults(*this, Results, N, sgntpTRC); }

void TDataToBase::FillSAUTResults(TBlockResults& Results, int N) { PutSingleResults(*this, Results, N, sgntpSAUT); }

void TDataToBase::FillJoints(TBlockResults& Results, int N) { PutSingleResults(*this, Results, N, sgntpJoint); }

void TDataToBase::FillOrdinJumps(TBlockResults& Results, int N) { PutSingleResults(*this, Results, N, sgntpJump); }

void TDataToBase::FillALSNFalls(TBlockResults& Results, int N) { PutSingleResults(*this, Results, N, sgntpALSNFall); }

void TDataToBase::FillResultsByModes(TBlockResults& Results, int N, const TModesView& Modes) {
  // Joints are filled whatever the modes; CompleteEmptyRouteResults asks Modes.IzS instead.
  FillByModes(*this, Results, N, Modes, true);
}

// --- block results of route objects ---

namespace {

// AddBlockResults of the kinds that take block results from the collection.
TBlockResults* AddObjectResults(TRailObject& RailObject, const TBlockResultsParams& Params) {
  // The casts are static, so ObjType must tell the object's real class. Kinds not listed give a
  // null, which the callers below take as no block.
  switch (RailObject.ObjType()) {
    case rocBranch:
      return static_cast<TBranchLine&>(RailObject).AddBlockResults(Params);
    case rocStation:
      return static_cast<TStation&>(RailObject).AddBlockResults(Params);
    case rocTC:
    case rocJTC:
      return static_cast<TCircuit&>(RailObject).AddBlockResults(Params);
    default:
      return nullptr;
  }
}

}  // namespace

TBlockResults* TDataToBase::BeginObjectResults(TRailObject* RailObject, float Distance) {
  // Opens the block shown while an object is being passed. Number 0 marks it as provisional, and
  // the single results of the records still waiting in the list are put into it at once; code runs
  // are left to the completing call.
  if (!RailObject) return nullptr;
  TBlockResultsParams p;
  p.SnKey = -1;
  p.ParentKey = -1;
  p.ParentType = ResultParentType(*RailObject);
  p.BlockNumber = 0;
  p.RawFileBlockBeginSample = p.RawFileBlockEndSample = 0;
  p.DecodeFileBlockBeginSample = p.DecodeFileBlockEndSample = 0;
  p.MagnFileBlockBeginSample = p.MagnFileBlockEndSample = 0;
  p.BeginDistance = Distance > 0 ? Distance : static_cast<float>(RailObject->BeginDistance());
  p.EndDistance = static_cast<float>(RailObject->EndDistance());
  TBlockResults* block = AddObjectResults(*RailObject, p);
  // Without a block of its own the records would land in the block of the
  // object passed before.
  if (!block) return nullptr;
  // Set before the loop: the puts ask Provisional, and without it they would move the running
  // counters.
  fProvisional = block;
  for (int i = 0; i < fList.DataBlocksCount(); ++i) PutSingleResult(*this, *block, fList.DataBlock(i));
  return block;
}

TBlockResultsParams TDataToBase::ItemResultsParams(const TRouteItemParams& Item,
                                                   const std::function<double(double)>& Ordinate) {
  TRailObject* o = Item.RouteParent;
  if (!o) throw ERailObjError("Неизвестный объект маршрута!");
  TBlockResultsParams p = fBlockResultsParams;
  // The number is held in p alone and written back at the end, so an item refused by an exception
  // below does not use it up.
  p.BlockNumber = fBlockResultsParams.BlockNumber + 1;
  p.ParentKey = o->ObjKey();
  p.ParentType = ResultParentType(*o);
  p.RawFileBlockBeginSample = 0;
  p.RawFileBlockEndSample = Item.BoundSamples;
  // An item from -0.2 to 1.0 is measured from 0, giving a length of 1.0.
  p.BeginDistance = std::max(Item.BeginDistance, 0.0f);
  p.EndDistance = Item.BoundDistance;
  p.BeginOrdinate = Ordinate ? static_cast<float>(Ordinate(p.BeginDistance)) : -1.0f;
  p.EndOrdinate = Ordinate ? static_cast<float>(Ordinate(p.EndDistance)) : -1.0f;
  p.DistanceCorrection = Item.EndDistanceCorrect;
  p.MeasureLength = p.EndDistance - p.BeginDistance;
  // Checked before FillGraphCurrents, which moves fGraphFrom, so that a refused item leaves the
  // graph points for the next one.
  if (p.MeasureLength < 0) throw ERailObjError("Отрицательная длина БУ!");
  p.StartTime = fResultsTime;
  FillGraphCurrents(p);
  p.BoundType = Item.BndType;
  // Measured in full means both ends within 0.1 m of the object's own: for an object from 0 to 2.5
  // km, an item from 0 to 2.49995 is full and one from 0 to 2.4 is not.
  const bool full = std::abs(p.BeginDistance - o->BeginDistance()) < kFullMeasureTolerance &&
                    std::abs(p.EndDistance - o->EndDistance()) < kFullMeasureTolerance;
  p.FullMeasure = full ? 1 : 0;
  // Taken: the block number is used up.
  fBlockResultsParams.BlockNumber = p.BlockNumber;
  return p;
}

void TDataToBase::FillGraphCurrents(TBlockResultsParams& p) {
  p.IinALSN = p.IoutALSN = p.IinALSEN = p.IoutALSEN = -1.0f;
  if (!fALSN) {
    p.KPT = 0;
    return;
  }
  const TGraphCurrentArray& g = fALSN->Graph();
  const auto last = static_cast<std::int64_t>(g.size()) - 1;
  // Takes the points added since the previous call. With fGraphFrom 10 and 25 points, entries 10
  // and 24 give the currents at the beginning and end, and the next block starts at 25. With no
  // new point by then, last is 24 and below 25, so the -1 values stay.
  if (g.size() >= 2 && last >= fGraphFrom) {
    const TGrafCurrent& a = g[static_cast<std::size_t>(fGraphFrom)];
    const TGrafCurrent& b = g[static_cast<std::size_t>(last)];
    p.IinALSN = a.CurrentALSN;
    p.IoutALSN = b.CurrentALSN;
    if (fALSN->ALSENCode().Code >= 1) {
      p.IinALSEN = a.CurrentALS_EN;
      p.IoutALSEN = b.CurrentALS_EN;
    }
  }
  p.KPT = fALSN->LatestCode().KPT;
  fGraphFrom = static_cast<std::int64_t>(g.size());
}

TBlockResults* TDataToBase::CompleteObjectResults(TRailObject* RailObject, const TBlockResultsParams& Params,
                                                  float UpTo, const TModesView& Modes) {
  if (!RailObject) throw ERailObjError("Неизвестный объект маршрута!");
  // Negative records must go before the count is taken, as the count applies to the front of the
  // list as it then stands.
  fList.DeleteBlocksWithNegativeDistance();
  return CompleteObjectResults(RailObject, Params, fList.FindActualBlocksCount(UpTo), Modes);
}

TBlockResults* TDataToBase::CompleteObjectResults(TRailObject* RailObject, const TBlockResultsParams& Params,
                                                  int Count, const TModesView& Modes) {
  if (!RailObject) throw ERailObjError("Неизвестный объект маршрута!");
  const int n = std::clamp(Count, 0, fList.DataBlocksCount());
  TBlockResults* block = AddObjectResults(*RailObject, Params);
  if (!block) return nullptr;
  // The fill reads the first n records and the deletion takes the same n; the rest stay for the
  // next object.
  FillResultsByModes(*block, n, Modes);
  fList.DeletePerfectBlocks(n);
  // Cleared first, so that without a trip directory no name of an earlier block's file remains.
  // The backup follows the fill, so the block already has its results.
  fLastResultsFile.clear();
  if (!fTripDir.empty()) fLastResultsFile = TTripFiles::BlockResultsBackUp(*block, fTripDir);
  // The time at which this block was completed becomes the StartTime of the next
  // ItemResultsParams.
  StampResultsTime();
  return block;
}

TBlockResults* TDataToBase::CompleteEmptyRouteResults(TBranchLine& Branch, TBlockResultsParams Params, float Start,
                                                      const TModesView& Modes) {
  // FillGraphCurrents overwrites KPT with the latest one or 0, so the caller's value is kept aside
  // and put back.
  const std::int16_t kpt = Params.KPT;
  FillGraphCurrents(Params);
  Params.KPT = kpt;
  TBlockResults* block = Branch.AddBlockResults(Params);
  const int n = fList.DataBlocksCount();
  for (int i = 0; i < n; ++i) {
    TDataToBaseParams r = fList.DataBlock(i);
    // Distances become relative to Start: a record at 12.5 with Start 12.0 moves to 0.5. Taking
    // the same amount off each record keeps their order.
    r.Distance -= Start;
    fList.SetDataBlock(i, r);
  }
  FillByModes(*this, *block, n, Modes, Modes.IzS);
  // The shifted records are used up here, so none is left to mix with later ones on the unshifted
  // scale.
  fList.DeletePerfectBlocks(n);
  return block;
}

}  // namespace orb

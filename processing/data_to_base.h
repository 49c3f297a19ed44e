// Result collection for route objects. Every detector's finding (a decoded
// ALSN or ALS-EN code, a КПТ change, a tonal track circuit, a SAUT point, an
// insulated joint, an ordinate jump, a fall of the ALSN current, a change of
// track circuit) becomes one record that carries the route position where it
// was made. The records wait in one list ordered by route distance
// (TDataBlockToBase) until route travel reports that the car has passed a
// route object; then the records up to the object's end become the result
// objects of the block result of that object (TBlockResults and its eight
// result kinds): ALSN and ALS-EN records merged into one result per run of
// equal codes, every other record one result of its own.
//
// Everything here runs on the main thread, one frame at a time. The SAUT
// processing thread never touches the list: its points arrive through the
// dispatcher on the main thread, and CollectSAUTResult copies the point it
// is given before it reads it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "branches/branch_lines_events.h"
#include "model/rail_objects_results.h"
#include "platform/datetime.h"
#include "platform/enum_bits.h"
#include "processing/alsn.h"
#include "processing/detector_findings.h"
#include "processing/joints.h"
#include "processing/process_settings.h"
#include "processing/saut_process_records.h"
#include "processing/tonal.h"

namespace orb {

class TRailObject;
class TRailWagon;
class TORBBranchDrawer;
class TBranchLine;

// Kinds of findings.
enum TSignalsType : std::uint8_t {
  sgntpALSN = 0,
  sgntpALSEN = 1,
  sgntpTRC = 2,
  sgntpSAUT = 3,
  sgntpJoint = 4,
  sgntpKPT = 5,
  sgntpJump = 6,
  sgntpCustom = 7,  // the operator's mark of a block bound
  sgntpALSNFall = 8,
  sgntpRCChange = 9,
};
inline constexpr int kSignalsTypeCount = 10;

struct TALSN_DataToBaseParams {
  std::int32_t Code = 0;  // 1 КЖ, 2 Ж, 3 З
  std::int32_t Imp1 = 0;  // ms
  std::int32_t Int1 = 0;
  std::int32_t Imp2 = 0;
  std::int32_t Int2 = 0;
  std::int32_t Imp3 = 0;
  std::int32_t Int3 = 0;
  std::int32_t Cycl = 0;  // code cycle, ms; 0 for a record without a whole cycle
  std::int16_t KPT = 0;   // 5, 7 or 0
  float Curr = 0;         // A
};

struct TALSEN_DataToBaseParams {
  float Curr = 0;  // A
  std::int16_t Code = 0;
  float FreqMeasure = 0;  // Hz
};

struct TTRC_DataToBaseParams {
  float Curr = 0;  // A
  std::int16_t F0 = 0;  // Hz, nominal carrier
  float F0Measure = 0;
  std::int16_t Fmod = 0;  // Hz, nominal modulation (0: none)
  float FmodMeasure = 0;
};

struct TSAUT_DataToBaseParams {
  std::int16_t F1 = 0;  // kHz: 13, 19, 23, 27, 31 or 0
  std::int16_t F2 = 0;
  float F1_Meas = 0;  // kHz, measured
  float F2_Meas = 0;
  float L1 = 0;  // m
  float L2 = 0;
  float LI = 0;  // m, between the starts of the loops
  float I1 = 0;
  float I2 = 0;
  std::int32_t SAUT_Code1 = 0;  // telegram words; 0 when the point has none
  std::int32_t SAUT_Code2 = 0;
};

struct TJOINT_DataToBaseParams {
  float JointResistance_Right = 0;  // level at the joint; -1: no joint on that rail
  float JointResistance_Left = 0;
  std::int16_t JointType = 0;  // 0 found by the joint detector, else placed at the car
};

struct TKPT_DataToBaseParams {
  std::int16_t Old_KPT = 0;
  std::int16_t New_KPT = 0;
};

// One finding. The part of the record that DataType names holds its values;
// the other parts stay zero.
struct TDataToBaseParams {
  float Distance = 0;         // route distance of the finding, km (the list's order)
  float Ordinate = 0;         // km
  std::int64_t Samples = 0;   // wheel path count
  std::int32_t FileNum = 0;   // recording file
  std::int64_t BlockNum = 0;  // frame (block) number
  TSignalsType DataType = sgntpALSN;

  TALSN_DataToBaseParams ALSN;
  TALSEN_DataToBaseParams ALS_EN;
  TTRC_DataToBaseParams TRC;
  TSAUT_DataToBaseParams SAUT;
  TJOINT_DataToBaseParams JOINT;
  TKPT_DataToBaseParams KPT;
  float Jump = 0;  // km, an ordinate jump
  float Fall = 0;  // A, depth of an ALSN current fall
};

// Distances closer than this (km) count as equal.
inline constexpr double kDataDistanceTolerance = 1e-6;

// The records in non-decreasing Distance order; records closer than the
// tolerance keep the order in which they were added.
class TDataBlockToBase {
 public:
  // A copy of DataBlock goes after every record not farther than it (within
  // the tolerance). Returns its index.
  int AddDataBlock(const TDataToBaseParams& DataBlock);
  // Scanning from the last record backwards: the index after the first
  // record whose Distance - x is below the tolerance; 0 when there is none.
  int FindInsertPlace(float x) const;
  // The number of leading records at or before DataDistance (within the
  // tolerance).
  int FindActualBlocksCount(float DataDistance) const { return FindInsertPlace(DataDistance); }
  // Deletes the first min(N, count) records and returns how many; 0 for
  // N < 1.
  int DeletePerfectBlocks(int N);
  void Clear() { DataList.clear(); }
  // Deletes every record before the first one at a distance of 0 or more
  // (all records when every one lies before the route start). Returns how
  // many.
  int DeleteBlocksWithNegativeDistance();

  // The last record of these Samples and kind; -1 when none.
  int FindDataBlockPlace(std::int64_t DataSamples, TSignalsType DataSignalType) const;
  // The last record of that recording file, block and kind; -1 when none.
  int FindDataBlockPlace(std::int64_t FileNumber, std::int64_t BlockNumber, TSignalsType DataSignalType) const;
  // The first / last record with these Samples; -1 when none.
  int FindFirstDataBlockPlace(std::int64_t DataSamples) const;
  int FindLastDataBlockPlace(std::int64_t DataSamples) const;

  // EListIndexError for an index outside 0..count-1.
  void GetDataBlock(int Index, TDataToBaseParams& Data) const;
  const TDataToBaseParams& DataBlock(int Index) const;
  // Overwrites record Index in place; the caller keeps the order (a shift
  // of every distance by one value keeps it; SortByDistance puts the list
  // back in order after a correction that does not).
  void SetDataBlock(int Index, const TDataToBaseParams& Data);
  // Stable sort by distance.
  void SortByDistance();
  // True when the list is in distance order (within the tolerance).
  bool Ordered() const;

  int DataBlocksCount() const { return static_cast<int>(DataList.size()); }

 private:
  void CheckIndex(int Index) const;

  std::vector<TDataToBaseParams> DataList;
};

// A set of TSignalsType.
using TSignalsTypes = TEnumSet<TSignalsType, std::uint16_t>;

// ParentType of the block result of a route object: 0 a station, 3 a track
// circuit numbered 0, 4 a numbered track circuit, 5 a tonal track circuit,
// 6 anything else.
std::int32_t ResultParentType(const TRailObject& RailObject);

// The result collection of a measurement: the current record, the number of
// results of each kind, the block-results record of the session, the last
// tonal track circuit and joint, the time stamp of the results, and the
// kinds collected in the current frame. It takes the detectors' findings
// (IDetectorFindings): each finding is collected and, when LiveResults gives
// a block result, put into it at once so that the live results show it.
class TDataToBase : public IDetectorFindings {
 public:
  explicit TDataToBase(TDataBlockToBase& List);

  TDataBlockToBase& List() const { return fList; }

  // --- Context. ---
  // The position model: position of the findings at the car (may be null;
  // the collectors that need it raise without one).
  void SetRailWagon(const TRailWagon* Wagon) { fWagon = Wagon; }
  // The ALSN processing: the latest code, the ALS-EN code and the КПТ
  // history (may be null; CollectALSNResult and CollectALSENResult then
  // collect nothing).
  void SetALSN(const TALSNProcessing* ALSN) { fALSN = ALSN; }
  // The frame counter of the main window (frames since the measurement
  // started).
  void SetFrameCounter(std::int64_t Count) { fFrameCounter = Count; }
  // The recording pause ("Пауза [запись не ведётся]"): while it is on no
  // finding is collected.
  void SetRecordPaused(bool Value) { fRecordPaused = Value; }
  // The number of recording files of the trip; the newest one, FilesCount -
  // 1, is the file of a finding. Without it no file is counted (-1).
  std::function<std::int32_t()> FilesCount;
  // The block result that findings are put into as they are made (the
  // branch's current results); none when empty or null.
  std::function<TBlockResults*()> LiveResults;
  // The clock of the time stamp (Now when empty).
  std::function<TDateTime()> Clock;
  // The trip directory: each completed block result is saved there as a
  // result file (none when empty).
  void SetTripDir(const std::string& Dir) { fTripDir = Dir; }
  const std::string& TripDir() const { return fTripDir; }

  // LiveResults := the current results of the drawer's shown branch.
  void BindDrawer(const TORBBranchDrawer& Drawer);

  // --- State. ---
  // The block-results record of the session and every kind's record:
  // keys -1, numbers 0, values 0, no file names. At the terminal's start and
  // at each measurement start.
  void ResetResultCollectors();
  // Keeps the current time as "dd.mm.yyyy hh:nn:ss".
  void StampResultsTime();
  const std::string& ResultsTime() const { return fResultsTime; }
  void ClearLastTRCLink() { fLastTRC = TLinkTRC{}; }
  // The record the collectors filled last.
  const TDataToBaseParams& CurrentRecord() const { return fCurrent; }
  TBlockResultsParams& BlockResultsParams() { return fBlockResultsParams; }
  const TBlockResultsParams& BlockResultsParams() const { return fBlockResultsParams; }
  // Results of each kind numbered so far (the next one gets this + 1).
  std::int32_t ResultsNumber(TSignalsType Kind) const;
  // The numbering of a kind goes on from Number (a continued trip); other
  // kinds than those ResultsNumber tells change nothing.
  void SetResultsNumber(TSignalsType Kind, std::int32_t Number);

  // The kinds collected since the last ClearFrameEvents (the main window
  // clears them after every frame).
  TSignalsTypes FrameEvents() const { return fFrameEvents; }
  bool FrameEvent(TSignalsType Kind) const { return fFrameEvents.Contains(Kind); }
  void ClearFrameEvents() { fFrameEvents.Clear(); }

  // --- Collectors: each fills the current record and stores it. True when
  // the record went into the list. ---
  // Adds the current record to the list unless the recording is paused.
  bool StoreDataToBase();
  // The latest ALSN code (after its evaluation) at the receiver coils; only
  // for a code kind above 0 with a current above 0.
  bool CollectALSNResult();
  // The latest ALS-EN code at the receiver coils when its current is above 0.
  bool CollectALSENResult();
  // A КПТ change of the ALSN processing's history (DetectKPTChange's
  // index): placed at entry Index + 2, old КПТ of that entry, new of entry
  // 0. ERangeError when Index + 2 lies outside the history.
  bool CollectKPTChange(std::int8_t Index);
  bool CollectKPTChange(std::int8_t Index, const TKPTHistory& History);
  // The last tonal track circuit, unless it is a КТСМ one.
  bool CollectTRCResult();
  // A SAUT point (a copy of the delivered point) at the given ordinate:
  // carriers, loop lengths and currents, the first two telegram words (0
  // where the point has fewer).
  bool CollectSAUTResult(const TSAUTOutInf& Point, float Ordinate);
  // Kind 0: the last joint of the joint detector; other kinds: a joint the
  // operator placed at the car (no levels: -1).
  bool CollectJointResult(std::int16_t Kind);
  bool CollectOrdinJump(float Ordinate, float Distance, float Jump);
  bool CollectALSNFall(const TGrafCurrent& Point, float Value);
  bool CollectRCChange(float Distance);
  // The operator's mark of a block bound at the receiver coils.
  bool CollectCustomMark();

  // --- Findings of the detectors: collected, then put into LiveResults. ---
  void ALSNFall(const TGrafCurrent& Point, float Value) override;
  void KPTChange(std::int8_t Index, const TKPTHistory& History) override;
  void TonalCircuit(const TLinkTRC& TRC) override;
  void Joint(const TJointPoint& Joint) override;
  // A SAUT point delivered to the main thread.
  void SAUTPoint(const TSAUTOutInf& Point, float Ordinate);
  // An ordinate jump without correction (the drawer's ordinate and distance).
  void OrdinJump(float Ordinate, float Distance, float Jump);

  // --- Single results into a block result. Each takes the next number of
  // its kind; a block opened by BeginObjectResults only shows the numbers
  // its results will get when the object is completed. ---
  TKPTChange* PutKPTChange(TBlockResults& Results, const TDataToBaseParams& Rec);
  TJTCResults* PutTRCResult(TBlockResults& Results, const TDataToBaseParams& Rec);
  TSAUTResults* PutSAUTResult(TBlockResults& Results, const TDataToBaseParams& Rec);
  TJoint* PutJoint(TBlockResults& Results, const TDataToBaseParams& Rec);
  TOrdinJump* PutOrdinJump(TBlockResults& Results, const TDataToBaseParams& Rec);
  TALSNFall* PutALSNFall(TBlockResults& Results, const TDataToBaseParams& Rec);
  // The record of that kind into LiveResults (nothing without one).
  void PutLive(const TDataToBaseParams& Rec);

  // --- The first N records of the list into a block result (N is clipped
  // to the list). ---
  // One result per run of records of equal code and КПТ (records without a
  // whole code cycle skipped; other kinds do not break a run): the averages
  // of the durations (halves to even) and of the current, the place and the
  // current of the run's last record.
  void FillALSNResults(TBlockResults& Results, int N);
  // One result per run of equal codes: the mean current and frequency; the
  // place and the current of the record that ends the run (the first of the
  // next run), the last run's of its own last record.
  void FillALSENResults(TBlockResults& Results, int N);
  void FillKPTChanges(TBlockResults& Results, int N);
  void FillTRCResults(TBlockResults& Results, int N);
  void FillSAUTResults(TBlockResults& Results, int N);
  void FillJoints(TBlockResults& Results, int N);
  void FillOrdinJumps(TBlockResults& Results, int N);
  void FillALSNFalls(TBlockResults& Results, int N);
  // The fillers of the measuring modes that are on: ALSN results, КПТ
  // changes and falls with ALSN; ALS-EN results with ALS_EN; tonal circuits
  // with TRC; SAUT points with SAUT; joints and ordinate jumps always.
  void FillResultsByModes(TBlockResults& Results, int N, const TModesView& Modes);

  // --- Block results of route objects. ---
  // Opens a provisional block result on the route object the car approaches
  // (a station, a track circuit, a tonal track circuit or an empty route's
  // branch): from Distance when it is above 0, else from the object's begin,
  // to the object's end; then shows in it every listed record of the kinds
  // ТРЦ, SAUT, joint, КПТ, jump and fall (they stay in the list). Nothing
  // without an object or for an object of another kind. Returns the block.
  TBlockResults* BeginObjectResults(TRailObject* RailObject, float Distance);
  // The session's block-results record for a passed route item: the next
  // block number, the object's key and parent type, begin (0 when negative)
  // and end (the bound) with their ordinates (through Ordinate when given),
  // the correction, the length, the bound type, the stamped time, the ALSN
  // and ALS-EN currents at the first and the last graph point since the
  // previous item (-1 without two points), KPT and whether the whole object
  // was measured. ERailObjError "Отрицательная длина БУ!" for a negative
  // length.
  TBlockResultsParams ItemResultsParams(const TRouteItemParams& Item,
                                        const std::function<double(double)>& Ordinate = {});
  // A passed route item: the records before the route start are dropped,
  // the block result of Params is added to the item's object (replacing the
  // provisional one), filled by the modes with the records up to UpTo (the
  // item's bound), those records deleted, the block saved as a result file
  // of the trip (with a trip directory) and the time stamped. Null, with the
  // records kept, for an object that takes no block result.
  TBlockResults* CompleteObjectResults(TRailObject* RailObject, const TBlockResultsParams& Params, float UpTo,
                                       const TModesView& Modes);
  // The same with the first Count records of the list (the caller dropped
  // the records before the route start).
  TBlockResults* CompleteObjectResults(TRailObject* RailObject, const TBlockResultsParams& Params, int Count,
                                       const TModesView& Modes);
  // The stop of a trip without route: the block result of the whole trip
  // (Params, with the ALSN and ALS-EN currents of the graph points since the
  // last block result) added to the empty route's branch; every listed
  // record made relative to Start and filled in by the modes (joints only
  // with IzS), then dropped. No result file.
  TBlockResults* CompleteEmptyRouteResults(TBranchLine& Branch, TBlockResultsParams Params, float Start,
                                           const TModesView& Modes);
  // The file the last completed block result was saved to.
  const std::string& LastResultsFile() const { return fLastResultsFile; }

 private:
  const TRailWagon& NeedWagon() const;
  // The ALSN and ALS-EN currents at the first and the last graph point since
  // the previous block result (-1 without two points) and the KPT; the
  // points are used up.
  void FillGraphCurrents(TBlockResultsParams& P);
  std::int32_t CurrentFileNum() const;
  // A fresh current record of a kind.
  TDataToBaseParams& NewRecord(TSignalsType Kind);
  bool Provisional(const TBlockResults& Results) const;
  // The number of a new result of a kind: the next one, or, in the
  // provisional block, the one it will get (Shown results of the kind are
  // already there).
  std::int32_t NextNumber(std::int32_t& Counter, const TBlockResults& Results, int Shown);
  // A new result of a kind from its running record: the next number, and the
  // place (sample, distance, ordinate) of the finding Rec.
  template <class P>
  P Placed(P& Running, std::int32_t P::*Number, std::int64_t P::*Sample, float P::*Distance, float P::*Ordinate,
           const TBlockResults& Results, int Shown, const TDataToBaseParams& Rec);

  TDataBlockToBase& fList;
  const TRailWagon* fWagon = nullptr;
  const TALSNProcessing* fALSN = nullptr;
  std::int64_t fFrameCounter = 0;
  bool fRecordPaused = false;
  std::string fTripDir;

  TDataToBaseParams fCurrent;
  TBlockResultsParams fBlockResultsParams;
  TALSNResultsParams fALSNParams;
  TALSENResultsParams fALSENParams;
  TKPTChangeParams fKPTParams;
  TJTCResultsParams fJTCParams;
  TSautResultsParams fSautParams;
  TJointsParams fJointsParams;
  TOrdinJumpParams fJumpParams;
  TALSNFallParams fFallParams;
  TLinkTRC fLastTRC{};
  TJointPoint fLastJoint;
  std::string fResultsTime;
  TSignalsTypes fFrameEvents;
  TBlockResults* fProvisional = nullptr;  // compared, never dereferenced
  std::int64_t fGraphFrom = 0;            // first ALSN graph point of the next block result
  std::string fLastResultsFile;
};

}  // namespace orb

// Block results: everything measured during one pass of the measuring car
// over one route object (a station, a way, a block section, a track circuit,
// a tonal track circuit or, on an empty route, the branch line itself). The
// record describes the pass; eight lists hold its single measurements (the
// kinds of rail_objects_results_kinds.h). The lists never own their objects:
// the branch line does.
//
// A block result is saved on its own as a result file: the component text of
// the block result with its measurements nested inside it, in list order.
// Read back into a block result owned by a branch line, the measurements join
// the branch line's components and this block result's lists, as after the
// Add operations.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "model/rail_objects_base.h"
#include "model/rail_objects_results_kinds.h"

namespace orb {

constexpr std::size_t kResultFileNameCapacity = 255;
constexpr std::size_t kResultStartTimeCapacity = 19;
constexpr std::size_t kResultRoadNameCapacity = 30;

// ParentType codes of block results (stored in files and database rows).
enum : std::int32_t {
  kResultParentStation = 0,
  kResultParentWay = 1,
  kResultParentBlock = 2,
  kResultParentTC = 3,          // a track circuit numbered 0
  kResultParentNumberedTC = 4,  // a track circuit with a number
  kResultParentJTC = 5,
  kResultParentBranch = 6,  // results of an empty route
};

// One database row of block results. Defaults are the values a missing
// parameter reads as.
struct TBlockResultsParams {
  std::int32_t BlockResKey = 0;
  std::int32_t SnKey = 0;
  std::int32_t ParentKey = 0;
  std::int32_t ParentType = 0;
  std::int32_t BlockNumber = 0;
  std::string RawFileName;  // 255 characters
  std::int64_t RawFileBlockBeginSample = -1;
  std::int64_t RawFileBlockEndSample = -1;
  std::string DecodeFileName;  // 255 characters; empty without a decoding file
  std::int64_t DecodeFileBlockBeginSample = -1;
  std::int64_t DecodeFileBlockEndSample = -1;
  std::string MagnFileName;  // 255 characters; empty without a magnetisation file
  std::int64_t MagnFileBlockBeginSample = -1;
  std::int64_t MagnFileBlockEndSample = -1;
  float BeginDistance = -1;  // km
  float BeginOrdinate = -1;
  float EndDistance = -1;
  float EndOrdinate = -1;
  float DistanceCorrection = 0;
  float MeasureLength = 0;
  float IinALSN = 0;  // A; negative: not measured
  float IoutALSN = 0;
  float IinALSEN = 0;
  float IoutALSEN = 0;
  std::int16_t KPT = 0;        // as stored: 0 uncoded, 5, 7
  std::int16_t BoundType = 0;  // index into the bound-type list
  std::string StartTime;       // 19 characters
  std::string RoadName;        // 30 characters
  std::int16_t Division = 0;
  std::int16_t FullMeasure = 0;  // 1: the whole circuit was measured
  bool operator==(const TBlockResultsParams&) const = default;
};

class TBlockResults : public TTabledRecord<TRailObject, TBlockResultsParams, BlockResultsFields> {
 public:
  explicit TBlockResults(TComponent* AOwner);
  ~TBlockResults() override;
  std::string ClassName() const override { return "TBlockResults"; }

  // Position within its run of station or non-station results (set when a
  // branch numbers its results after loading).
  int InnerNumber() const { return fInnerNumber; }
  void SetInnerNumber(int v) { fInnerNumber = v; }

  // --- the eight lists ---
  ORB_RAIL_CHILD_LIST_VIEW(ALSNResults, fALSNResults)
  ORB_RAIL_CHILD_LIST_VIEW(ALSENResults, fALSENResults)
  ORB_RAIL_CHILD_LIST_VIEW(JTCResults, fJTCResults)
  ORB_RAIL_CHILD_LIST_VIEW(SautResults, fSautResults)
  ORB_RAIL_CHILD_LIST_VIEW(Joints, fJoints)
  ORB_RAIL_CHILD_LIST_VIEW(KPTChanges, fKPTChanges)
  ORB_RAIL_CHILD_LIST_VIEW(OrdinJumps, fOrdinJumps)
  int ALSNFallsCount() const { return fALSNFalls.Count(); }

  // Item getters: ERailObjError "Неверный индекс (%D) для списка <List>!" for
  // an index outside 0..count-1.
  TALSNResults* GetALSNResult(int Index) const;
  TALSENResults* GetALSENResult(int Index) const;
  TJTCResults* GetJTCResult(int Index) const;
  TSAUTResults* GetSautResult(int Index) const;
  TJoint* GetJoint(int Index) const;
  TKPTChange* GetKPTChange(int Index) const;
  TOrdinJump* GetOrdinJump(int Index) const;
  TALSNFall* GetALSNFall(int Index) const;

  // --- adding measurements ---
  // A new object of the kind, owned by this block result's owner (the branch
  // line), with this block result as parent and the record given; the
  // branch's count of the kind goes up and the entry text is that count. The
  // new object's Number is its index in the list; its name and key come from
  // the record. The parameter-list forms read the record from the text.
  // ERailObjError when this block result belongs to no branch line.
  TALSNResults* AddALSNResults(const TALSNResultsParams& aParams);
  TALSNResults* AddALSNResults(const std::string& aParamsList);
  TALSENResults* AddALSENResults(const TALSENResultsParams& aParams);
  TALSENResults* AddALSENResults(const std::string& aParamsList);
  TJTCResults* AddJTCResults(const TJTCResultsParams& aParams);
  TJTCResults* AddJTCResults(const std::string& aParamsList);
  TSAUTResults* AddSautResults(const TSautResultsParams& aParams);
  TSAUTResults* AddSautResults(const std::string& aParamsList);
  TJoint* AddJoint(const TJointsParams& aParams);
  TJoint* AddJoint(const std::string& aParamsList);
  TKPTChange* AddKPTChange(const TKPTChangeParams& aParams);
  TKPTChange* AddKPTChange(const std::string& aParamsList);
  TOrdinJump* AddOrdinJump(const TOrdinJumpParams& aParams);
  TOrdinJump* AddOrdinJump(const std::string& aParamsList);
  TALSNFall* AddALSNFall(const TALSNFallParams& aParams);
  TALSNFall* AddALSNFall(const std::string& aParamsList);

  // Adds a copy of every measurement of SourceResults, list by list.
  void CopyResults(const TBlockResults& SourceResults);
  // Attaches a measurement read from a stream: appended to the list of its
  // kind under its ObjName, Number := its index, the branch's count of the
  // kind goes up and the branch's last number of the kind is raised to the
  // measurement's number. Objects of other kinds are ignored.
  void FillResults(TRailObject* aRailObject) override;

  // --- the kind's contract ---
  // While ObjName is empty and ObjKey is below 1: ObjKey := BlockResKey,
  // ObjName := "Ц" + BlockNumber.
  void SetObjNameAndKey() override;
  // On an empty route the block result joins the branch's list and the route
  // is stretched to its end; then the measurements that name it as parent
  // are attached (FillResults).
  void RestoreLinks() override;
  double GetBeginDistance() const override { return fParams.BeginDistance; }
  double GetEndDistance() const override { return fParams.EndDistance; }
  std::string ParamStrings() const override;
  void BecomeCurrent(TBranchLine& Branch, int& PrevWayNumber, bool InWayListClick) override;
  // The measurements of the eight lists, list by list, each in entry order.
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;

 private:
  // A measurement from a record or a parameter list; one whose parameter
  // text does not read (a 16-bit value out of range) is not added and not
  // counted.
  template <class K, class TSource>
  K* NewResult(TRailObjList& aList, const TSource& Source);
  // Adds a copy of each measurement of From (counted before the first) to To.
  template <class K>
  void CopyList(const TRailObjList& From, TRailObjList& To);
  TRailObjList* ListOfKind(TRailObjConst aKind);

  TRailObjList fALSNResults;
  TRailObjList fALSENResults;
  TRailObjList fJTCResults;
  TRailObjList fSautResults;
  TRailObjList fJoints;
  TRailObjList fKPTChanges;
  TRailObjList fOrdinJumps;
  TRailObjList fALSNFalls;
  int fInnerNumber = 0;
};

}  // namespace orb

// The parameter-pattern catalogue: what each parameter of each object kind is
// called, how it is edited, the texts that stand for the model's numeric
// codes, and the current notations of ordinates and coordinates.
//
// Each program has one catalogue, reached through ORBPrmPatterns(). It is
// read-only after creation except for the notations (which reset the pattern
// types) and the rail-divisions text; it is used and changed on the main
// thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/geo_operations.h"
#include "model/rail_objects_types.h"

namespace orb {

// Parameter types: how a parameter is shown and edited.
enum TRailObjParmType : std::uint8_t {
  roptHidden = 0,           // not shown
  roptReadOnly = 1,         // shown, not editable
  roptCaption = 2,          // the object kind's caption row
  roptNumber = 3,           // integer
  roptFloat = 4,            // decimal number (also an ordinate in decimal km)
  roptSignedFloat = 5,      // signed decimal number (coordinates in decimal degrees)
  roptText = 6,             // free text
  roptFalseTrue = 7,        // pick lists ...
  roptStnTraction = 8,
  roptHaulTraction = 9,
  roptOddEven = 10,
  roptSupplyFreq = 11,
  roptKPT = 12,
  roptTonalFreq = 13,
  roptTonalMod = 14,
  roptSautFreq = 15,
  roptSautFreq2 = 16,
  roptSautType = 17,
  roptOtherObjVar = 18,
  roptBlockBndType = 19,
  roptWayBndType = 20,      // ... up to here
  roptGeoLatitude = 21,     // degrees, minutes, seconds through an edit mask
  roptGeoLongitude = 22,
  roptPOrdinKMPM = 23,      // kilometre, picket, metres through an edit mask
  roptPOrdinKMM = 24,       // kilometre and metres through an edit mask
  roptRailRoads = 25,       // pick a railway from RailList
  roptOrdinList = 26,       // dialogs of their own ...
  roptStations = 27,
  roptTranslOrdinList = 28,
  roptJTCNames = 29,
  roptJTCOrdins = 30,
  roptJTCFreqs = 31,
  roptJTCMods = 32,
};

// Editing styles of the parameter grid.
enum TEditStyle : std::uint8_t { esSimple, esEllipsis, esPickList };

// One parameter: its caption and its types when an existing object is edited
// and when new objects are entered.
class TParamPattern {
 public:
  TRailObjParmType EditType = roptHidden;
  TRailObjParmType NewType = roptHidden;
  std::string Caption;
  std::string fNewCaption;  // may be empty

  // The caption on the new-object grid: the new caption, else the caption.
  const std::string& NewCaption() const { return fNewCaption.empty() ? Caption : fNewCaption; }
};

// The patterns of one object kind, by parameter key (case-insensitive).
class TParamPatterns {
 public:
  TParamPatterns() = default;
  TParamPatterns(const TParamPatterns&) = delete;
  TParamPatterns& operator=(const TParamPatterns&) = delete;

  void AddPattern(const std::string& Name, const std::string& aCaption, const std::string& aNewCaption,
                  TRailObjParmType aEditType, TRailObjParmType aNewType);
  void Clear() { patterns_.clear(); }

  // The first pattern with this key; raises EListIndexError for a key that is
  // not in the set.
  TParamPattern* FindPattern(std::string_view Key) const;
  // The first pattern with this key, nullptr when none.
  TParamPattern* FindPatternOrNull(std::string_view Key) const;
  TParamPattern* GetPattern(int Index) const;
  const std::string& Key(int Index) const;
  // The Index-th pattern (from 0) whose NewType lies in roptCaption ..
  // roptPOrdinKMM; nullptr when there is no such pattern.
  TParamPattern* GetEditablePattern(int Index) const;

  int Count() const { return static_cast<int>(patterns_.size()); }
  // Patterns whose EditType is not roptHidden.
  int EditingCount() const;

  TRailObjConst ObjType() const { return objType_; }
  void SetObjType(TRailObjConst v) { objType_ = v; }
  TBranchType BranchType() const { return branchType_; }
  void SetBranchType(TBranchType v) { branchType_ = v; }

 private:
  std::vector<std::pair<std::string, std::unique_ptr<TParamPattern>>> patterns_;
  TRailObjConst objType_ = rocNil;
  TBranchType branchType_ = brtpBranch;
};

class TORBPrmPatterns {
 public:
  TORBPrmPatterns(TOrdinType aOrdinType, TGeoType aGeoType);
  ~TORBPrmPatterns();
  TORBPrmPatterns(const TORBPrmPatterns&) = delete;
  TORBPrmPatterns& operator=(const TORBPrmPatterns&) = delete;

  // The pattern sets. StnWayPrmPatterns is never filled (nullptr).
  TParamPatterns* BranchPrmPatterns() const { return branch_.get(); }
  TParamPatterns* SessionPrmPatterns() const { return session_.get(); }
  TParamPatterns* StationPrmPatterns() const { return station_.get(); }
  TParamPatterns* HaulPrmPatterns() const { return haul_.get(); }
  TParamPatterns* NodesDirPrmPatterns() const { return nodesDir_.get(); }
  TParamPatterns* KilometerPrmPatterns() const { return kilometer_.get(); }
  TParamPatterns* HaulWayPrmPatterns() const { return haulWay_.get(); }
  TParamPatterns* StnWayPrmPatterns() const { return nullptr; }
  TParamPatterns* BlockPrmPatterns() const { return block_.get(); }
  TParamPatterns* JTCPrmPatterns() const { return jtc_.get(); }
  TParamPatterns* TCPrmPatterns() const { return tc_.get(); }
  TParamPatterns* TranslPrmPatterns() const { return transl_.get(); }
  TParamPatterns* SautPrmPatterns() const { return saut_.get(); }
  TParamPatterns* OtherObjPrmPatterns() const { return otherObj_.get(); }
  TParamPatterns* CommonPatterns() const { return common_.get(); }

  // Value lists: comma texts whose item i is the text of code i.
  const std::string& FalseTrueList() const { return falseTrueList_; }
  const std::string& StnTractionList() const { return stnTractionList_; }
  const std::string& HaulTractionList() const { return haulTractionList_; }
  const std::string& SupplyFreqList() const { return supplyFreqList_; }
  const std::string& KPTList() const { return kptList_; }
  const std::string& BndTypeList() const { return bndTypeList_; }
  const std::string& TonalFreqList() const { return tonalFreqList_; }
  const std::string& TonalModList() const { return tonalModList_; }
  const std::string& OddEvenList() const { return oddEvenList_; }
  const std::string& SautFreqList() const { return sautFreqList_; }
  const std::string& SautFreqList2() const { return sautFreqList2_; }
  const std::string& SautTypeList() const { return sautTypeList_; }
  const std::string& OtherObjVarList() const { return otherObjVarList_; }
  const std::string& ObjTypeCaptList() const { return objTypeCaptList_; }
  const std::string& ALSNSignalList() const { return alsnSignalList_; }
  const std::string& BlockBndTypeList() const { return blockBndTypeList_; }
  const std::string& WayBndTypeList() const { return wayBndTypeList_; }
  const std::string& JointTypeList() const { return jointTypeList_; }
  const std::string& ResultObjCaptList() const { return resultObjCaptList_; }
  const std::string& FltrObjTypeCaptList() const { return fltrObjTypeCaptList_; }

  // New-object caption lists (comma texts).
  const std::string& TranslPrmPtrnList() const { return translPtrnList_; }
  const std::string& JTCPrmPtrnList() const { return jtcPtrnList_; }
  const std::string& StationPrmPtrnList() const { return stationPtrnList_; }
  const std::string& HaulWayPrmPtrnList() const { return haulWayPtrnList_; }
  const std::string& HaulPrmPtrnList() const { return haulPtrnList_; }
  const std::string& NodesDirPrmPtrnList() const { return nodesDirPtrnList_; }
  const std::string& KilometresPrmPtrnList() const { return kilometresPtrnList_; }
  const std::string& StnWayPrmPtrnList() const { return stnWayPtrnList_; }
  const std::string& OtherObjPrmPtrnList() const { return otherObjPtrnList_; }
  const std::string& BranchPrmPtrnList() const { return branchPtrnList_; }
  const std::string& SessionPrmPtrnList() const { return sessionPtrnList_; }
  const std::string& BlockPrmPtrnList() const { return blockPtrnList_; }
  const std::string& SautPrmPtrnList() const { return sautPtrnList_; }

  // Item Index of a comma text; empty for an empty text, a negative index or
  // an index beyond the items.
  static std::string GetStrFromCommaText(std::string_view InputString, int Index);

  std::string GetFalseTrueCaption(int Index) const { return GetStrFromCommaText(falseTrueList_, Index); }
  std::string GetStnTractionCaption(int Index) const { return GetStrFromCommaText(stnTractionList_, Index); }
  std::string GetHaulTractionCaption(int Index) const { return GetStrFromCommaText(haulTractionList_, Index); }
  std::string GetOddEvenCaption(int Index) const { return GetStrFromCommaText(oddEvenList_, Index); }
  // Index of the pick list (convert a stored KPT code with _057To012 first).
  std::string GetKPTCaption(int Index) const { return GetStrFromCommaText(kptList_, Index); }
  std::string GetBndTypeCaption(int Index) const { return GetStrFromCommaText(bndTypeList_, Index); }
  std::string GetBlockBndTypeCaption(int Index) const { return GetStrFromCommaText(blockBndTypeList_, Index); }
  std::string GetWayBndTypeCaption(int Index) const { return GetStrFromCommaText(wayBndTypeList_, Index); }
  std::string GetSautTypeCaption(int Index) const { return GetStrFromCommaText(sautTypeList_, Index); }
  // -1 stands for "прочие".
  std::string GetOtherObjVarCaption(int Index) const;
  std::string GetJointTypeCaption(int Index) const { return GetStrFromCommaText(jointTypeList_, Index); }
  std::string GetALSNSignalCaption(int Index) const { return GetStrFromCommaText(alsnSignalList_, Index); }
  // Caption of an object kind (low byte of the value); result kinds give an empty text.
  std::string GetObjTypeCaption(int ObjType) const;
  // Caption of a result kind (rocBlockResults .. rocALSNFall); other kinds give an empty text.
  std::string GetResultObjCaption(int ObjType) const;

  // New-object caption list and pattern set of a kind.
  std::string GetObjPrmList(TRailObjConst ObjType, TBranchType BranchType) const;
  TParamPatterns* GetObjPrmPtrns(TRailObjConst ObjType, TBranchType BranchType) const;

  // Editing properties of a parameter type. Types that change nothing
  // (roptCaption, roptSignedFloat) leave the arguments as they are.
  void GetParamProps(TRailObjParmType ParamType, bool& ReadOnly, TEditStyle& EditStyle, std::string& EditMask,
                     std::string& PickListText) const;

  // Railways and their divisions: items "railway=divisions comma text" with
  // delimiter '$' and quote '*'.
  void AddRailDivisions(const std::string& Value);
  void ClearRailDivisions() { railDivisions_.clear(); }
  // The whole text, as the items were added.
  const std::string& RailDivisions() const { return railDivisions_; }
  // Comma text of the railway names.
  std::string RailList() const;

  // Types of ordinate and coordinate parameters in the current notations.
  TRailObjParmType OrdinROPT() const;
  TRailObjParmType GeoROPTLatitude() const;
  TRailObjParmType GeoROPTLongitude() const;

  TOrdinType OrdinType() const { return ordinType_; }
  void SetOrdinType(TOrdinType v);
  TGeoType GeoType() const { return geoType_; }
  void SetGeoType(TGeoType v);
  // Sets the types of every pattern back to the catalogue's, with the
  // ordinate and coordinate types of the current notations.
  void RestoreDefaultPatternTypes();

  // KPT pick-list index <-> stored KPT code (0 uncoded, 5, 7).
  static std::int16_t _012To057(std::int16_t KPT);
  static std::int16_t _057To012(std::int16_t KPT);

 private:
  void FillSets(bool create);

  std::unique_ptr<TParamPatterns> branch_, session_, station_, haul_, nodesDir_, kilometer_, haulWay_, block_, jtc_,
      tc_, transl_, saut_, otherObj_, common_;

  std::string falseTrueList_, stnTractionList_, haulTractionList_, supplyFreqList_, kptList_, bndTypeList_,
      tonalFreqList_, tonalModList_, oddEvenList_, sautFreqList_, sautTypeList_, otherObjVarList_, objTypeCaptList_,
      alsnSignalList_, blockBndTypeList_, wayBndTypeList_, jointTypeList_, railDivisions_;
  std::string translPtrnList_, jtcPtrnList_, tcPtrnList_, stationPtrnList_, haulWayPtrnList_, haulPtrnList_,
      nodesDirPtrnList_, kilometresPtrnList_, stnWayPtrnList_, otherObjPtrnList_, branchPtrnList_, sessionPtrnList_,
      blockPtrnList_, sautPtrnList_;
  std::string resultObjCaptList_, sautFreqList2_, fltrObjTypeCaptList_;
  TGeoType geoType_;
  TOrdinType ordinType_;
};

// The program's catalogue. A program creates it at start with
// InitORBPrmPatterns; until then the first use creates it with the start-up
// notations (ordntpSCB, geotpGrad). Main thread only.
TORBPrmPatterns& ORBPrmPatterns();
void InitORBPrmPatterns(TOrdinType aOrdinType = ordntpSCB, TGeoType aGeoType = geotpGrad);

}  // namespace orb

// Block sections and translations. A block section is the stretch of a way
// between two signals, the unit in which the measuring car's results are
// collected; it holds its code translation points, tonal track circuits,
// track circuits, SAUT points, other objects and, on routes and sessions,
// results. A translation is a point of the block section, numbered under its
// signal, where the signal code is transmitted.
#pragma once

#include <cstdint>
#include <string>

#include "model/rail_objects_base.h"

namespace orb {

struct TTCParams;
struct TJTCParams;
struct TSautParams;
struct TBlockResultsParams;

constexpr std::size_t kBlockNameCapacity = 10;

// A database row of a block section.
struct TBlockParams {
  std::int32_t BlockKey = 0;
  std::int16_t BlockType = 0;
  std::int32_t WayKey = 0;
  std::int32_t EvenBlockKey = 0;
  std::int32_t OddBlockKey = 0;
  std::string Name;  // 10 characters
  std::int16_t Signal = 0;
  float SignalOrdinate = -1;
  float SignalLatitude = 0;
  float SignalLongitude = 0;
  float BeginOrdinate = -1;  // entry ordinate
  std::int32_t BlockLength = 0;  // stored length, metres
  std::int16_t SupplyFreq = 0;
  std::int16_t KPT = 0;  // stored code 0, 5 or 7
  std::int16_t Tonal = 0;
  std::int16_t DielectricJoint = 0;
  std::int16_t RoadKey = 0;
  std::int16_t Division = 0;
  std::int16_t SignalOffset = 0;  // metres from the signal to the end of the block section
  // 1: the car's ordinate is corrected here; data of structure version
  // below 3 holds the block bound type here instead.
  std::int16_t AutoCorrection = 0;
  float JumpOrdinValue = 0;  // jump of the initial ordinate, km
  std::int16_t Even = 0;
  std::string RoadName;   // 30 characters
  float EndOrdinate = 0;  // exit ordinate, derived from the signal and its offset
  std::int16_t BeginSaut = 0;  // a SAUT point lies at the begin
  std::int16_t EndSaut = 0;    // a station SAUT point lies at the end
};

// A database row of a translation point.
struct TTranslationParams {
  std::int32_t TranslKey = 0;
  std::int32_t BlockKey = 0;
  std::int16_t SignalNumber = 0;
  std::int16_t TranslNumber = 0;
  float TranslOrdinate = -1;
  float TranslLatitude = 0;
  float TranslLongitude = 0;
  std::int16_t Enabled = 0;
};

class TBlock : public TTabledRecord<TRailObject, TBlockParams, BlockFields>, public TOtherObjectsHolder {
 public:
  explicit TBlock(TComponent* AOwner);
  ~TBlock() override;
  std::string ClassName() const override { return "TBlock"; }

  // --- child lists ---
  ORB_RAIL_CHILD_LIST(Translations, fTranslations)
  ORB_RAIL_CHILD_LIST(JTCs, fJTCs)
  ORB_RAIL_CHILD_LIST(SautPaints, fSautPaints)
  ORB_RAIL_CHILD_LIST(TCs, fTCs)
  // Translations, tonal circuits, SAUT points, other objects and results
  // (track circuits are not counted).
  int ObjectsCount() const;

  TTranslation* GetTranslation(int Index) const;
  TJTC* GetJTC(int Index) const;
  TTC* GetTC(int Index) const;
  TSaut* GetSautPoint(int Index) const;

  // --- adding children ---
  TTranslation* AddTransl(const TTranslationParams& aTranslParams);
  TTranslation* AddTransl(const std::string& aParamsList);
  TTC* AddTC(const TTCParams& aTCParams);
  TTC* AddTC(const std::string& aParamsList);
  TJTC* AddJTC(const TJTCParams& aJTCParams);
  TJTC* AddJTC(const std::string& aParamsList);
  TSaut* AddSaut(const TSautParams& aSautParams);
  TSaut* AddSaut(const std::string& aParamsList);
  // A result on this block section; it takes the block section's railway
  // name and division.
  TBlockResults* AddBlockResults(const TBlockResultsParams& aBlockResultsParams);
  using TRailObject::AddBlockResults;
  void SetBegSautField(std::int16_t aBegSaut) { Params().BeginSaut = aBegSaut; }
  void SetEndSautField(std::int16_t aEndSaut) { Params().EndSaut = aEndSaut; }

  // The way of the block section (its parent), nullptr when it has none.
  TWay* Way() const;
  // EndOrdinate from the signal: SignalOrdinate + s x SignalOffset / 1000,
  // s = +1 when SignalOrdinate >= BeginOrdinate, else -1.
  static float DeriveEndOrdinate(const TBlockParams& p);
  // The block section's first track circuit, else its first tonal track
  // circuit, else nullptr.
  TRailObject* FirstCircuit() const;

  ORB_RAIL_OBJECT_RECORD_OVERRIDES;
  void RestoreLinks() override;
  double GetBeginDistance() const override;
  double GetEndDistance() const override;
  void BecomeCurrent(TBranchLine& Branch, int& PrevWayNumber, bool InWayListClick) override;
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;

 private:
  TRailObjList fTranslations;
  TRailObjList fJTCs;
  TRailObjList fSautPaints;
  TRailObjList fTCs;
};

class TTranslation : public TTabledRecord<TRailObject, TTranslationParams, TranslationFields> {
 public:
  explicit TTranslation(TComponent* AOwner);
  std::string ClassName() const override { return "TTranslation"; }

  // "SignalNumber/TranslNumber", e.g. 12/3.
  static std::string TranslName(const TTranslationParams& p);

  ORB_RAIL_OBJECT_RECORD_OVERRIDES;
  void RestoreLinks() override;
  // A translation is a point.
  double GetBeginDistance() const override { return GetEndDistance(); }
  double GetEndDistance() const override;
  void BecomeCurrent(TBranchLine& Branch, int& PrevWayNumber, bool InWayListClick) override;
};

}  // namespace orb

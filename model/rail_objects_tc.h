// Track circuits (РЦ) and tonal track circuits (ТРЦ): the leaves into which a
// block section is divided and, on routes and sessions, the objects that the
// measuring car's block results are attached to.
#pragma once

#include <cstdint>
#include <string>

#include "model/rail_objects_base.h"

namespace orb {

struct TBlockResultsParams;

constexpr std::size_t kCircuitNameCapacity = 22;

// A database row of a track circuit.
struct TTCParams {
  std::int32_t TranslKey = 0;  // the circuit's own database key
  std::int32_t BlockKey = 0;
  std::int16_t TCNumber = 0;  // 0 or less: the block section's own circuit
  std::string Name;           // 22 characters
  float BeginOrdinate = -1;
  float EndOrdinate = -1;
  float Latitude = 0;
  float Longitude = 0;
  std::int16_t AutoCorrection = 1;
};

// A database row of a tonal track circuit.
struct TJTCParams {
  std::int32_t JTCKey = 0;
  std::int32_t BlockKey = 0;
  std::int16_t StationsJTC = 0;
  std::int16_t JTCNumber = 0;
  std::string Name;  // 22 characters
  std::int16_t JTCGenerator = 0;
  std::int16_t Frequency = 0;
  std::int16_t Modulation = 0;
  float Ordinate = -1;  // end of the circuit
  float Latitude = 0;
  float Longitude = 0;
  std::int16_t Joint = 0;
  float BeginOrdinate = -1;
  std::int16_t AutoCorrection = 1;
};

// What both circuit kinds share: results and their distances.
class TCircuit : public TRailObject {
 public:
  std::string ClassName() const override { return "TCircuit"; }
  // The block section of the circuit (its parent), nullptr when it has none.
  TBlock* Block() const;
  // A result on this circuit; it takes the block section's railway name and
  // division (a circuit without a block section keeps the record's).
  TBlockResults* AddBlockResults(const TBlockResultsParams& aBlockResultsParams);
  using TRailObject::AddBlockResults;

  void RestoreLinks() override;
  void BecomeCurrent(TBranchLine& Branch, int& PrevWayNumber, bool InWayListClick) override;
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;

 protected:
  TCircuit(TComponent* AOwner, TRailObjConst aObjType);
  // Route distance of an ordinate of the circuit.
  double CircuitDistance(double aOrdinate) const;
};

class TTC : public TTabledRecord<TCircuit, TTCParams, TCFields> {
 public:
  explicit TTC(TComponent* AOwner);
  std::string ClassName() const override { return "TTC"; }

  ORB_RAIL_OBJECT_RECORD_OVERRIDES;
  double GetBeginDistance() const override { return CircuitDistance(fParams.BeginOrdinate); }
  double GetEndDistance() const override { return CircuitDistance(fParams.EndOrdinate); }
};

class TJTC : public TTabledRecord<TCircuit, TJTCParams, JTCFields> {
 public:
  explicit TJTC(TComponent* AOwner);
  std::string ClassName() const override { return "TJTC"; }

  // Tonal circuits do not exist in trees of structure version below 3: there
  // the record is left as it is.
  void ParamsListToParams() override;
  ORB_RAIL_OBJECT_RECORD_OVERRIDES;
  double GetBeginDistance() const override { return CircuitDistance(fParams.BeginOrdinate); }
  double GetEndDistance() const override { return CircuitDistance(fParams.Ordinate); }
};

}  // namespace orb

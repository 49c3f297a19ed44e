// The single measurements of one pass over a route object: ALSN and ALS-EN
// codes, tonal track-circuit generators, SAUT points, rail joints, KPT
// changes, ordinate jumps and falls of the ALSN current. Each is a leaf
// railway object held in one of the eight lists of its block result
// (TBlockResults) and owned, like every railway object, by the branch line.
//
// Every record starts with the kind's own database key, the key of the block
// result that holds it and the kind's running number in the trip, followed by
// the odometer pulse (sample), the route distance and the ordinate of the
// place. Defaults of the records are the values a missing parameter reads as.
#pragma once

#include <cstdint>
#include <string>

#include "model/rail_objects_base.h"

namespace orb {

// Capacity of the ALSN signal aspect ("Б", "КЖ", "Ж", "З").
constexpr std::size_t kALSNSignalCapacity = 2;

struct TALSNResultsParams {
  std::int32_t ALSNCodeKey = 0;
  std::int32_t BlockResKey = 0;
  std::int32_t ALSNnumber = 0;
  std::string ALSNSignal;  // 2 characters
  std::int16_t Imp1 = 0;   // ms
  std::int16_t Int1 = 0;
  std::int16_t Imp2 = 0;
  std::int16_t Int2 = 0;
  std::int16_t Imp3 = 0;
  std::int16_t Int3 = 0;
  std::int16_t Cikl = 0;
  std::int64_t ALSNSample = -1;
  float ALSNDistance = -1;  // km
  float ALSNOrdinate = -1;  // km
  std::int16_t ALSNCount = -1;  // 0 or less: the place is unknown
  float ALSNI = 0;     // A
  float ALSNIavg = 0;  // A
  bool operator==(const TALSNResultsParams&) const = default;
};

struct TALSENResultsParams {
  std::int32_t ALSENCodeKey = 0;
  std::int32_t BlockResKey = 0;
  std::int32_t ALSENnumber = 0;
  std::int16_t ALSENCode = 0;
  float MeasureFreq = 0;  // Hz
  std::int64_t ALSENSample = -1;
  float ALSENDistance = -1;
  float ALSENOrdinate = -1;
  std::int16_t ALSENCount = -1;
  float ALSENI = 0;
  float ALSENIavg = 0;
  bool operator==(const TALSENResultsParams&) const = default;
};

struct TJTCResultsParams {
  std::int32_t JTCResKey = 0;
  std::int32_t BlockResKey = 0;
  std::int32_t JTCResNumber = 0;
  std::int64_t GenSample = 0;
  float GenDistance = 0;   // km, the generator
  float GenOrdinate = -1;  // km
  float Curr = 0;          // A
  std::int16_t F0 = 0;     // Hz, nominal carrier
  float F0meas = 0;
  std::int16_t Fmod = 0;  // Hz, nominal modulation
  float Fmodmeas = 0;
  bool operator==(const TJTCResultsParams&) const = default;
};

struct TSautResultsParams {
  std::int32_t SautResKey = 0;
  std::int32_t BlockResKey = 0;
  std::int32_t SautResNumber = 0;
  std::int64_t SautSample = -1;
  float SautDistance = -1;
  float SautOrdinate = -1;
  std::int16_t Fsl1 = 0;  // kHz, nominal loop frequencies
  std::int16_t Fsl2 = 0;
  float Fsl1meas = 0;
  float Fsl2meas = 0;
  float L1 = 0;  // m, loop lengths
  float L2 = 0;
  float LI = 0;  // m, between the loops
  float I1 = 0;  // A, loop currents
  float I2 = 0;
  std::int32_t SautCode1 = 0;
  std::int32_t SautCode2 = 0;
  bool operator==(const TSautResultsParams&) const = default;
};

struct TJointsParams {
  std::int32_t JointKey = 0;
  std::int32_t BlockResKey = 0;
  std::int32_t JointNumber = 0;
  std::int64_t JointSample = -1;
  float JointDistance = -1;
  float JointOrdinate = -1;
  float JointResistanceR = 0;  // %, signal level at the right joint
  float JointResistanceL = 0;
  std::int16_t JointType = 0;  // index into the joint-type list
  bool operator==(const TJointsParams&) const = default;
};

struct TKPTChangeParams {
  std::int32_t KPTKey = 0;
  std::int32_t BlockResKey = 0;
  std::int32_t KPTNumber = 0;
  std::int64_t KPTSample = -1;
  float KPTDistance = -1;
  float KPTOrdinate = -1;
  std::int16_t OldValue = 0;  // KPT codes as stored: 0, 5 or 7
  std::int16_t NewValue = 0;
  bool operator==(const TKPTChangeParams&) const = default;
};

struct TOrdinJumpParams {
  std::int32_t JumpKey = 0;
  std::int32_t BlockResKey = 0;
  std::int32_t JumpNumber = -1;
  std::int64_t JumpSample = -1;
  float JumpDistance = -1;
  float JumpOrdinate = 0;
  float JumpValue = 0;  // km, size of the jump
  bool operator==(const TOrdinJumpParams&) const = default;
};

struct TALSNFallParams {
  std::int32_t ALSNFallKey = 0;
  std::int32_t BlockResKey = 0;
  std::int32_t ALSNFallNumber = 0;
  std::int64_t ALSNFallSample = -1;
  float ALSNFallDistance = -1;
  float ALSNFallOrdinate = -1;
  float ALSNFallValue = 0;  // A, size of the fall
  bool operator==(const TALSNFallParams&) const = default;
};

// What every measurement kind has beyond a railway object: its running number.
class TMeasureResult : public TRailObject {
 public:
  using TRailObject::TRailObject;
  // The kind's running number in the trip (ALSNnumber, JointNumber ...).
  virtual std::int32_t ResultNumber() const = 0;
  // Selecting a measurement selects its block result.
  void BecomeCurrent(TBranchLine& Branch, int& PrevWayNumber, bool InWayListClick) override;

 protected:
  // The first two items of every display list: the kind's caption and the name.
  std::string DisplayHead() const;
  // Appends a display item whose value is a float with Digits decimals.
  static void AddFloatString(std::string& Text, const std::string& Caption, double Value, int Digits);
};

// One measurement kind over its parameter record P. The record's keys,
// defaults and decimals are described once per kind by a field table.
template <class P>
class TResultKind : public TMeasureResult, public TParamsRecord<P> {
 public:
  TResultKind(TComponent* AOwner, TRailObjConst aObjType) : TMeasureResult(AOwner, aObjType) {}
  using TParamsRecord<P>::Params;

  std::int32_t ResultNumber() const override;
  void ParamsListToParams() override;
  void ParamsToParamsList() override;
  // While ObjName is empty and ObjKey is below 1: the kind's name prefix
  // followed by its number, and its own key.
  void SetObjNameAndKey() override;
  double GetBeginDistance() const override;
  double GetEndDistance() const override;

 protected:
  using TParamsRecord<P>::fParams;
  void RecordChanging() override { RailChanged(); }
};

extern template class TResultKind<TALSNResultsParams>;
extern template class TResultKind<TALSENResultsParams>;
extern template class TResultKind<TJTCResultsParams>;
extern template class TResultKind<TSautResultsParams>;
extern template class TResultKind<TJointsParams>;
extern template class TResultKind<TKPTChangeParams>;
extern template class TResultKind<TOrdinJumpParams>;
extern template class TResultKind<TALSNFallParams>;

// One decoded ALSN code; it spans the whole pass of its block result.
class TALSNResults : public TResultKind<TALSNResultsParams> {
 public:
  explicit TALSNResults(TComponent* AOwner) : TResultKind(AOwner, rocALSNResults) {}
  std::string ClassName() const override { return "TALSNResults"; }
  std::string ParamStrings() const override;
};

// One decoded ALS-EN code; it spans the whole pass of its block result.
class TALSENResults : public TResultKind<TALSENResultsParams> {
 public:
  explicit TALSENResults(TComponent* AOwner) : TResultKind(AOwner, rocALSENResults) {}
  std::string ClassName() const override { return "TALSENResults"; }
  std::string ParamStrings() const override;
};

// One tonal track-circuit generator met on the pass.
class TJTCResults : public TResultKind<TJTCResultsParams> {
 public:
  explicit TJTCResults(TComponent* AOwner) : TResultKind(AOwner, rocJTCResults) {}
  std::string ClassName() const override { return "TJTCResults"; }
  std::string ParamStrings() const override;
};

// One SAUT point.
class TSAUTResults : public TResultKind<TSautResultsParams> {
 public:
  explicit TSAUTResults(TComponent* AOwner) : TResultKind(AOwner, rocSAUTResults) {}
  std::string ClassName() const override { return "TSAUTResults"; }
  std::string ParamStrings() const override;
};

// One rail joint.
class TJoint : public TResultKind<TJointsParams> {
 public:
  explicit TJoint(TComponent* AOwner) : TResultKind(AOwner, rocJoint) {}
  std::string ClassName() const override { return "TJoint"; }
  std::string ParamStrings() const override;
};

// One change of the KPT code.
class TKPTChange : public TResultKind<TKPTChangeParams> {
 public:
  explicit TKPTChange(TComponent* AOwner) : TResultKind(AOwner, rocKPTChange) {}
  std::string ClassName() const override { return "TKPTChange"; }
  std::string ParamStrings() const override;
};

// One ordinate jump (a position correction); it spans
// [JumpDistance - JumpValue, JumpDistance], so a negative jump begins after
// it ends.
class TOrdinJump : public TResultKind<TOrdinJumpParams> {
 public:
  explicit TOrdinJump(TComponent* AOwner) : TResultKind(AOwner, rocOrdinJump) {}
  std::string ClassName() const override { return "TOrdinJump"; }
  std::string ParamStrings() const override;
};

// One fall of the ALSN current.
class TALSNFall : public TResultKind<TALSNFallParams> {
 public:
  explicit TALSNFall(TComponent* AOwner) : TResultKind(AOwner, rocALSNFall) {}
  std::string ClassName() const override { return "TALSNFall"; }
  std::string ParamStrings() const override;
};

// "%.2x": hexadecimal, upper-case digits, at least two (10 -> "0A").
std::string ResultCodeHex(std::int32_t Code);

}  // namespace orb

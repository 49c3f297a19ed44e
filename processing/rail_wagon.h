// The car position model: turns the wheel path-sensor counts and the ДМП
// point counts of each block into the travelled way, speed and direction,
// moves the route drawer along the route, places every sub-sample and every
// ДМП point of the block on the route (distance and ordinate), reports count
// jumps, speed jumps, ДМП FIFO overflow and ДМП resolution changes, and
// collects kilometre and picket marks for the charts.
//
// Distances are kilometres (route distance on the drawer's scale); speeds are
// metres per second (displays multiply by 3.6 for km/h).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/enum_bits.h"
#include "platform/exception.h"
#include "processing/frame_records.h"
#include "processing/orb_process.h"
#include "processing/orb_time.h"
#include "processing/process_settings.h"
#include "processing/route_drawer.h"

namespace orb {

// A route-dependent value was asked and no route is set.
class EInvalideRoute : public Exception {
 public:
  explicit EInvalideRoute(const std::string& Msg = std::string())
      : Exception(Msg.empty() ? "Отсутствует ссылка на класс маршрута" : Msg) {}
};

enum TRailWagonErrItem : std::uint8_t { rweWayError, rweSpeedError, rweWayDMPError };

// Set of TRailWagonErrItem: what went wrong in the last block.
using TRailWagonErr = TEnumSet<TRailWagonErrItem>;

// A kilometre or picket mark: its text (up to 6 characters), the path count
// and the route distance where it lies.
struct TOrdAxisValue {
  std::string fValue;
  std::int64_t Samples = -1;
  double Distance = 0;

  const std::string& GetValue() const { return fValue; }
  // Stores the text as the marks' 8-bit code page holds it: cut to 6
  // characters, characters outside the code page as '?'.
  void SetValue(const std::string& Value);
};

class TRailWagon;

// Kilometre and picket marks of one chart, appended as the ordinate crosses
// kilometre and picket (100 m) boundaries; the chart fetches them oldest first.
class TOrdinateAxis {
 public:
  explicit TOrdinateAxis(const TRailWagon* RailWagon = nullptr) : fRailWagon(RailWagon) {}

  void PutOrdinate(std::int64_t Samples, double Distance, double Ordinate, std::int32_t DirectOfMotion);
  // Empties both lists; with a route, PrevOrdinate := the drawer's ordinate.
  void RefreshOrdin();
  // Removes and returns the oldest mark; Samples -1 and an empty text when
  // there is none.
  TOrdAxisValue FetchKM();
  TOrdAxisValue FetchPicket();
  std::int32_t KMsCount() const { return static_cast<std::int32_t>(fKMs.size()); }
  std::int32_t PicketsCount() const { return static_cast<std::int32_t>(fPickets.size()); }

  double PrevOrdinate() const { return fPrevOrdinate; }
  void SetPrevOrdinate(double Value) { fPrevOrdinate = Value; }

 private:
  std::int64_t BackSamples(std::int64_t Samples, double o) const;

  std::deque<TOrdAxisValue> fPickets;
  std::deque<TOrdAxisValue> fKMs;
  double fPrevOrdinate = 0;
  const TRailWagon* fRailWagon;
};

// Defaults of the car.
inline constexpr float kDefaultDiametrWheel = 0.916f;  // m
inline constexpr std::uint32_t kDefaultNumImpDP = 42;
inline constexpr std::uint32_t kDefaultNumCannelsSyn = 2;
inline constexpr float kDefaultResolutionRoad = 5.0f;
inline constexpr float kSpeedJumpLimit = 4.0f;      // m/s
inline constexpr double kRoadSpeedFactor = 2.0096e10;

class TRailWagon : public TProcessBlock {
 public:
  using TJumpWay = std::function<void(std::int64_t BeginJumpSamples, std::int64_t EndJumpSamples, float JumpWay)>;
  using TJumpSpeed =
      std::function<void(std::int64_t BeginJumpSamples, std::int64_t EndJumpSamples, float JumpSpeed)>;
  using TChangeResolutionDMP = std::function<void(TResolutionDMP ResolutionDMP, float Speed)>;
  using TStateFIFO_DMP = std::function<void(bool StateFIFO, float Speed)>;

  TRailWagon();

  // Events (an unassigned event is skipped).
  TJumpWay OnJumpWay;
  TJumpSpeed OnJumpSpeed;
  TJumpWay OnJumpWayDMP;
  TStateFIFO_DMP OnStateFIFO_DMP;
  TChangeResolutionDMP OnChangeResolutionDMP;

  // Counters, way, speed and ДМП state cleared; with a route the previous
  // route distance is taken from the drawer.
  void Reset();
  void ResetTime() { fTimeMeasurer.Reset(); }
  // Ks from the car kind, wheel or road sensor: km per count.
  void CalculateDistanceKoeff();
  float SamplesToDistance(std::int64_t MyWay) const;
  // Counts of a way (km), rounded halves to even; aKs <= 0 uses Ks; 0 without
  // a factor.
  std::int64_t DistanceToSamples(float MyWay, double aKs) const;
  // Speed (m/s) from the wheel pulse period of the synchronisation unit.
  float SamplesToSpeed(std::int64_t MyPeriod) const;
  void SetIndexes(std::int32_t FileIndex, std::int32_t BlockIndex);
  void RefreshAxisOrdins();
  std::string RouteOrdinateStr(std::uint8_t OrdinType) const;

  // Settings of the car.
  float DiametrWheel() const { return fDiametrWheel; }
  void SetDiametrWheel(float Value) { fDiametrWheel = Value; }
  std::uint32_t NumImpDP() const { return fNumImpDP; }
  void SetNumImpDP(std::uint32_t Value);
  std::uint32_t NumImpSyn() const { return fNumImpSyn; }
  TSelectChannelsDPS SelectChannelsDPS() const { return fSelectChannelsDPS; }
  void SetSelectChannelsDPS(TSelectChannelsDPS Value);
  float ResolutionRoad() const { return fResolutionRoad; }
  void SetResolutionRoad(float Value) { fResolutionRoad = Value; }
  std::uint8_t TypeWagon() const { return fTypeWagon; }
  void SetTypeWagon(std::uint8_t Value);
  float OffsetKPI() const { return fOffsetKPI; }
  void SetOffsetKPI(float Value) { fOffsetKPI = Value; }
  float WagonBase() const { return fWagonBase; }
  void SetWagonBase(float Value) { fWagonBase = Value; }
  const std::string& TypeTrain() const { return fTypeTrain; }
  void SetTypeTrain(const std::string& Value);  // up to 32 characters
  std::uint32_t NumTrain() const { return fNumTrain; }
  void SetNumTrain(std::uint32_t Value) { fNumTrain = Value; }
  float StartOrdinate() const { return fStartOrdinate; }
  void SetStartOrdinate(float Value) { fStartOrdinate = Value; }
  // Whether each block fills the ordinate axes (the terminal's live pages
  // read them; a loaded trip takes its ordinates from the route drawer).
  bool CalculateOrdins() const { return fCalculateOrdins; }
  void SetCalculateOrdins(bool Value) { fCalculateOrdins = Value; }
  double Ks() const { return fKs; }
  std::int32_t MinCountForExactDMP() const { return fMinCountForExactDMP; }

  // The route drawer; not owned.
  IRouteDrawer* Route() const { return fRoute; }
  void SetRoute(IRouteDrawer* Value) { fRoute = Value; }

  // State after the last block.
  std::int32_t FileIndex() const { return fFileIndex; }
  std::int32_t BlockIndex() const { return fBlockIndex; }
  TRailWagonErr Error() const { return fError; }
  std::int64_t BlockCount() const { return fBlockCount; }
  std::int32_t MovingDirection() const { return fMovingDirection; }
  std::int64_t RealSampleWay() const { return fRealSampleWay; }
  std::int64_t DeltaSampleWay() const { return fDeltaSampleWay; }
  std::int64_t CorrectSampleWay() const { return fCorrectSampleWay; }
  float CurrentWay() const { return fCurrentWay; }
  float CurrentSpeed() const { return fCurrentSpeed; }  // m/s
  // The route distance at the first block after a reset.
  float FirstRouteDistance() const { return fFirstRouteDistance; }
  float PrevRouteDistance() const { return fPrevRouteDistance; }
  float FrameRouteDistance() const { return fFrameRouteDistance; }
  // fCurrentWay after sub-sample i / corrected count of sub-sample i.
  float ExactWay(int Index) const;
  std::int64_t ExCorrSmpl(int Index) const;
  float DMPWay() const { return fDMPWay; }
  // DMPWay after ДМП point i of the last block.
  float DMPWayAt(int Index) const;
  std::int64_t DMPCorrSmpl(int Index) const;
  bool OverFIFO_DMP() const { return fOverFIFO_DMP; }
  TResolutionDMP ResolutionDMP() const { return fResolutionDMP; }
  float RealResolutionDMP() const { return fRealResolutionDMP; }

  // Route position (EInvalideRoute without a route).
  double RouteDistance() const;
  double RouteOrdinate() const;
  double KPIRouteDistance() const;
  double KPIRouteOrdinate() const;
  std::int8_t DirectOfMotion() const;

  bool Moving() const;
  double Time() const { return fTimeMeasurer.Time(); }
  std::int64_t WagonBaseInSamples() const { return DistanceToSamples(fWagonBase, 0); }
  std::int64_t OffsetKPIInSamples() const { return DistanceToSamples(fOffsetKPI, 0); }

  // Per-point positions of the last block. Sub-samples 0..24, ДМП points
  // 0..DMPCount-1. DMPCount is the frame's count limited to the 560 points a
  // frame holds (a negative count is 0).
  std::int32_t DMPCount() const;
  std::int32_t RawDMPCount() const { return fRawDMPCount; }
  std::int64_t GetDSPSample(int Index) const;
  std::int64_t GetDMPSample(int Index) const;
  // At the receiver coils / at the car's reference point.
  float SampleRouteDistance(int Index) const;
  float SampleWagonRouteDistance(int Index) const;
  float DMPPointRouteDistance(int Index) const;
  double SampleRouteOrdinate(int Index) const;
  double SampleWagonRouteOrdinate(int Index) const;
  double DMPPointRouteOrdinate(int Index) const;
  double SampleTime(int Index) const { return fTimeMeasurer.SubSampleTime(Index); }
  // Time of ДМП point Index of Count in the current block.
  double GetDMPTime(int Index, int Count) const { return fTimeMeasurer.GetDMPTime(Index, Count); }
  // Route distance per count between the previous and the current block
  // ends: (FrameRouteDistance - PrevRouteDistance) / (A - B); 0 when A = B.
  double DistancePerSample(std::int64_t A, std::int64_t B) const;

  TOrdinateAxis& OrdinAxisALS() { return fOrdinAxisALS; }
  TOrdinateAxis& OrdinAxisTRC() { return fOrdinAxisTRC; }
  TOrdinateAxis& OrdinAxisSOIS() { return fOrdinAxisSOIS; }
  TOrdinateAxis& OrdinAxisDMP() { return fOrdinAxisDMP; }

 protected:
  void Process(const t_dsp2term_save& DSP, const t_syn2host& SYN, bool Live, const t_geoparams& GEO,
               const t_dsp2term_disp* Disp) override;

 private:
  void ClearState();
  void ProcessWay();
  void ProcessSpeed(std::uint32_t Period);
  void ProcessDMPWay();
  void CheckDMPResolution();
  void FillOrdinateAxes();
  IRouteDrawer& NeedRoute(const char* msg = nullptr) const;
  void NeedDSP() const;
  void NeedSYN() const;

  std::int32_t fFileIndex = 0;
  std::int32_t fBlockIndex = 0;
  TRailWagonErr fError;
  std::int64_t fBlockCount = 0;
  std::uint32_t fErrorWay = 0;
  std::int32_t fOldMovingDirection = 1;
  std::int32_t fMovingDirection = 1;
  std::int64_t fRealSampleWay = 0;
  std::int64_t fFirstSampleWay = 0;
  std::int64_t fDeltaSampleWay = 0;
  std::int64_t fDeltaSamplesFrame = 0;
  std::int64_t fCurrentSampleWay = 0;
  std::int64_t fCurrentSampleSpeed = 0;
  float fStartOrdinate = 0;
  float fCurrentWay = 0;
  float fCurrentSpeed = 0;
  float fFirstRouteDistance = 0;
  float fFrameRouteDistance = 0;
  float fPrevRouteDistance = 0;
  std::array<float, kSubSamples> fExactWayArr{};
  std::array<std::int64_t, kSubSamples> fExCorrSmplArr{};
  std::int64_t fPrevFrameSamples = 0;
  std::int64_t fLastSamples = 0;
  // GPS times of this block and the one before (0: none), and the travel
  // last given to the route drawer.
  double fGeoTime = 0, fPrevGeoTime = 0;
  float fDrawerTravel = 0;
  // This block's first step brought the travel of frames that never came.
  bool fLostTravel = false;
  float fLastDistanse = 0;
  float fOffsetKPI = 0;
  float fWagonBase = 0;
  std::string fTypeTrain;
  std::uint32_t fNumTrain = 0;
  IRouteDrawer* fRoute = nullptr;
  std::int64_t fBlockCountDMP = 0;
  bool fOverFIFO_DMP = false;
  std::int64_t fOldCountDMP = 0;
  std::array<float, kDMPMaxPoints> fDMPWayArr{};
  std::array<std::int64_t, kDMPMaxPoints> fDMPCorrSmplArr{};
  std::int64_t fPrevFrameSamplesDMP = 0;
  std::int64_t fDeltaSamplesFrameDMP = 0;
  std::int64_t fLastDMPSamples = 0;
  float fDMPWay = 0;
  TORBTimeMeasurer fTimeMeasurer;
  float fDiametrWheel = kDefaultDiametrWheel;
  std::uint32_t fNumImpDP = kDefaultNumImpDP;
  std::uint32_t fNumImpSyn = 0;
  [[maybe_unused]] std::uint32_t fNumCannelsSyn = kDefaultNumCannelsSyn;
  TSelectChannelsDPS fSelectChannelsDPS = scFirst;
  float fResolutionRoad = kDefaultResolutionRoad;
  TResolutionDMP fResolutionDMP = rdmpHigh;
  double fKs = 0;
  std::uint8_t fTypeWagon = 1;
  bool fCalculateOrdins = true;
  std::int64_t fCorrectSampleWay = 0;
  float fRealResolutionDMP = 0;
  std::int32_t fMinCountForExactDMP = 100;

  // The counts of the last block, kept so that the per-point positions stay
  // valid after the frame buffer is reused.
  bool fHaveData = false;
  std::array<std::uint32_t, kSubSamples> fImpDP{};
  std::int32_t fRawDMPCount = 0;
  std::int32_t fDMPCount = 0;
  std::array<std::uint32_t, kDMPMaxPoints> fDMPDistance{};

  TOrdinateAxis fOrdinAxisALS{this};
  TOrdinateAxis fOrdinAxisTRC{this};
  TOrdinateAxis fOrdinAxisSOIS{this};
  TOrdinateAxis fOrdinAxisDMP{this};
};

// Applies the car settings to the position model in the order the terminal
// uses: coil offset, car base, locomotive type, train number, terminal kind,
// path-sensor pulses, channel choice (SelectChannelsFromNumChannelsSyn),
// wheel diameter, road resolution, then the distance factor.
void ApplySettingsToWagon(TRailWagon& Wagon, const TSetsView& Sets, const TModesView& Modes);

}  // namespace orb

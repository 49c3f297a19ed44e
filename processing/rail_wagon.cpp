#include "processing/rail_wagon.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/cp1251.h"
#include "platform/format.h"

namespace orb {

namespace {

const char* const kNoSamples = "нет данных для получения импульсов пути";
const char* const kNoDMPSamples = "нет данных для получения импульсов пути ДМП";
const char* const kNoRoute = "не указан маршрут";

bool IsRoadKind(std::uint8_t typeWagon) { return typeWagon == 2 || typeWagon == 100; }

[[noreturn, gnu::cold, gnu::noinline]] void ThrowIndexOutOfRange(int index, int count, const char* what) {
  throw ERangeError(std::string(what) + ": index " + std::to_string(index) + " out of range 0.." +
                    std::to_string(count - 1));
}

// Asked per sub-sample and per ДМП point: the check stays inline, the
// message is made only when it fails.
inline void CheckIndex(int index, int count, const char* what) {
  if (index < 0 || index >= count) [[unlikely]]
    ThrowIndexOutOfRange(index, count, what);
}

// The value of one sub-sample, of one ДМП point.
template <class T>
T SubSampleAt(const std::array<T, kSubSamples>& values, int index) {
  CheckIndex(index, kSubSamples, "sub-sample");
  return values[static_cast<std::size_t>(index)];
}
template <class T>
T DMPPointAt(const std::array<T, kDMPMaxPoints>& values, int index) {
  CheckIndex(index, kDMPMaxPoints, "ДМП point");
  return values[static_cast<std::size_t>(index)];
}

}  // namespace

// ---------------------------------------------------------------------------
// TOrdAxisValue, TOrdinateAxis

void TOrdAxisValue::SetValue(const std::string& Value) {
  std::string ansi = Utf8ToCp1251(Value);
  if (ansi.size() > 6) ansi.resize(6);
  fValue = Cp1251ToUtf8(ansi);
}

std::int64_t TOrdinateAxis::BackSamples(std::int64_t Samples, double o) const {
  if (!fRailWagon) return Samples;
  return Samples - fRailWagon->DistanceToSamples(static_cast<float>(o), 0);
}

void TOrdinateAxis::PutOrdinate(std::int64_t Samples, double Distance, double Ordinate,
                                std::int32_t DirectOfMotion) {
  const int sN = Ordinate >= 0 ? 1 : -1;
  const int sP = fPrevOrdinate >= 0 ? 1 : -1;
  const long long kN = Trunc(Ordinate);
  const long long kP = Trunc(fPrevOrdinate);
  const long long tN = Trunc(Ordinate * 10);
  const long long tP = Trunc(fPrevOrdinate * 10);
  // Picket numbers 0..9 within the kilometre, counted away from zero.
  const long long pN = sN == 1 ? (tN + 10) % 10 : ((tN - 10) % 10) + 10;
  const long long pP = sP == 1 ? (tP + 10) % 10 : ((tP - 10) % 10) + 10;
  const bool forward = DirectOfMotion * sN == 1;
  // A mark o km back from the car.
  auto mark = [&](std::deque<TOrdAxisValue>& To, long long Number, double o) {
    TOrdAxisValue m;
    m.SetValue(IntToStr(Number));
    m.Samples = BackSamples(Samples, o);
    m.Distance = Distance - o;
    To.push_back(std::move(m));
  };

  if (kN == kP && sN == sP) {
    // A picket boundary crossed.
    if (tN != tP)
      mark(fPickets, forward ? pN : pP, forward ? std::fabs(Ordinate * 10 - tN) / 10 : std::fabs(Ordinate * 10 - tP) / 10);
  } else {
    // A kilometre boundary (or the sign) changed.
    mark(fKMs, forward ? kN : kP, forward ? std::fabs(Ordinate - kN) : std::fabs(Ordinate - kP));
  }
  fPrevOrdinate = Ordinate;
}

void TOrdinateAxis::RefreshOrdin() {
  fPickets.clear();
  fKMs.clear();
  if (fRailWagon && fRailWagon->Route()) fPrevOrdinate = fRailWagon->Route()->Ordin();
}

TOrdAxisValue TOrdinateAxis::FetchKM() {
  if (fKMs.empty()) return TOrdAxisValue{};
  TOrdAxisValue v = std::move(fKMs.front());
  fKMs.pop_front();
  return v;
}

TOrdAxisValue TOrdinateAxis::FetchPicket() {
  if (fPickets.empty()) return TOrdAxisValue{};
  TOrdAxisValue v = std::move(fPickets.front());
  fPickets.pop_front();
  return v;
}

// ---------------------------------------------------------------------------
// TRailWagon: settings and conversions

TRailWagon::TRailWagon() {
  // NumImpSyn follows NumImpDP from the start, so that the distance factor
  // computed before any setting is changed is the default car's.
  SetNumImpDP(kDefaultNumImpDP);
  ClearState();
  SetTypeWagon(1);
}

void TRailWagon::SetNumImpDP(std::uint32_t Value) {
  fNumImpDP = Value;
  fNumImpSyn = fNumImpDP * 2 * (fSelectChannelsDPS == scAll ? 2 : 1);
}

void TRailWagon::SetSelectChannelsDPS(TSelectChannelsDPS Value) {
  fSelectChannelsDPS = Value;
  fNumImpSyn = fNumImpDP * 2 * (fSelectChannelsDPS == scAll ? 2 : 1);
}

void TRailWagon::SetTypeWagon(std::uint8_t Value) {
  fTypeWagon = Value;
  fMinCountForExactDMP = IsRoadKind(Value) ? 150 : 100;
}

void TRailWagon::SetTypeTrain(const std::string& Value) { fTypeTrain = Utf8Left(Value, 32); }

void TRailWagon::CalculateDistanceKoeff() {
  if (IsRoadKind(fTypeWagon)) {
    fKs = fResolutionRoad != 0 ? fResolutionRoad * 1e-6 / 5.0 : 0;
  } else {
    // Without a count per turn there is no factor (rather than an infinite one).
    fKs = (fDiametrWheel > 0 && fNumImpSyn != 0)
              ? std::numbers::pi * fDiametrWheel / (static_cast<double>(fNumImpSyn) * 1000)
              : 0;
  }
}

float TRailWagon::SamplesToDistance(std::int64_t MyWay) const {
  return static_cast<float>(static_cast<double>(MyWay) * fKs);
}

std::int64_t TRailWagon::DistanceToSamples(float MyWay, double aKs) const {
  const double k = aKs <= 0 ? fKs : aKs;
  if (k > 0) return RoundHalfEven(static_cast<double>(MyWay) / k);
  return 0;
}

float TRailWagon::SamplesToSpeed(std::int64_t MyPeriod) const {
  if (MyPeriod == 0) return 0;
  if (IsRoadKind(fTypeWagon)) {
    return static_cast<float>(fResolutionRoad * 0.001 * kRoadSpeedFactor / static_cast<double>(MyPeriod));
  }
  if (fNumImpDP == 0) return 0;
  return static_cast<float>((42.0 / fNumImpDP) * std::numbers::pi * fDiametrWheel /
                            (static_cast<double>(MyPeriod) * 8e-6));
}

void TRailWagon::SetIndexes(std::int32_t FileIndex, std::int32_t BlockIndex) {
  fFileIndex = FileIndex;
  fBlockIndex = BlockIndex;
}

void TRailWagon::RefreshAxisOrdins() {
  fOrdinAxisALS.RefreshOrdin();
  fOrdinAxisTRC.RefreshOrdin();
  fOrdinAxisSOIS.RefreshOrdin();
  fOrdinAxisDMP.RefreshOrdin();
}

std::string TRailWagon::RouteOrdinateStr(std::uint8_t OrdinType) const {
  return NeedRoute().OrdinString(OrdinType);
}

// ---------------------------------------------------------------------------
// TRailWagon: state

void TRailWagon::ClearState() {
  fExactWayArr.fill(0);
  fDMPWayArr.fill(0);
  fBlockCount = 0;
  fErrorWay = 0;
  fFirstSampleWay = 0;
  fCurrentSampleWay = 0;
  fDeltaSampleWay = 0;
  fCurrentWay = 0;
  fCurrentSampleSpeed = 0;
  fCurrentSpeed = 0;
  fPrevFrameSamples = 0;
  fLastSamples = 0;
  fLastDistanse = 0;
  fDeltaSamplesFrame = 0;
  fGeoTime = fPrevGeoTime = 0;
  fDrawerTravel = 0;
  fLostTravel = false;
  fBlockCountDMP = 0;
  fOldCountDMP = 0;
  fDMPWay = 0;
  fLastDMPSamples = 0;
  fPrevFrameSamplesDMP = 0;
  fDeltaSamplesFrameDMP = 0;
  fOldMovingDirection = fMovingDirection = 1;
  fOverFIFO_DMP = false;
  fResolutionDMP = rdmpHigh;
}

void TRailWagon::Reset() {
  ClearState();
  if (fRoute) fPrevRouteDistance = static_cast<float>(fRoute->Distance());
}

IRouteDrawer& TRailWagon::NeedRoute(const char* msg) const {
  if (!fRoute) throw EInvalideRoute(msg ? msg : "");
  return *fRoute;
}

void TRailWagon::NeedDSP() const {
  if (!fHaveData) throw Exception(kNoSamples);
}

void TRailWagon::NeedSYN() const {
  if (!fHaveData) throw Exception(kNoDMPSamples);
}

float TRailWagon::ExactWay(int Index) const { return SubSampleAt(fExactWayArr, Index); }

std::int64_t TRailWagon::ExCorrSmpl(int Index) const { return SubSampleAt(fExCorrSmplArr, Index); }

float TRailWagon::DMPWayAt(int Index) const { return DMPPointAt(fDMPWayArr, Index); }

std::int64_t TRailWagon::DMPCorrSmpl(int Index) const { return DMPPointAt(fDMPCorrSmplArr, Index); }

double TRailWagon::RouteDistance() const { return NeedRoute().Distance(); }
double TRailWagon::RouteOrdinate() const { return NeedRoute().Ordin(); }
double TRailWagon::KPIRouteDistance() const { return RouteDistance() + fOffsetKPI; }
double TRailWagon::KPIRouteOrdinate() const { return NeedRoute().DistanceToOrdin(KPIRouteDistance()); }
std::int8_t TRailWagon::DirectOfMotion() const { return static_cast<std::int8_t>(NeedRoute().DirectOfMotion()); }

bool TRailWagon::Moving() const { return fHaveData && fImpDP[0] != fImpDP[kSubSamples - 1]; }

std::int32_t TRailWagon::DMPCount() const {
  NeedSYN();
  return fDMPCount;
}

std::int64_t TRailWagon::GetDSPSample(int Index) const {
  NeedDSP();
  return SubSampleAt(fImpDP, Index);
}

std::int64_t TRailWagon::GetDMPSample(int Index) const {
  NeedSYN();
  return DMPPointAt(fDMPDistance, Index);
}

double TRailWagon::DistancePerSample(std::int64_t A, std::int64_t B) const {
  if (A == B) return 0;
  return (static_cast<double>(fFrameRouteDistance) - static_cast<double>(fPrevRouteDistance)) /
         static_cast<double>(A - B);
}

float TRailWagon::SampleWagonRouteDistance(int Index) const {
  const double perSample = DistancePerSample(fRealSampleWay, fPrevFrameSamples);
  return static_cast<float>(static_cast<double>(fPrevRouteDistance) +
                            static_cast<double>(GetDSPSample(Index) - fPrevFrameSamples) * perSample);
}

float TRailWagon::SampleRouteDistance(int Index) const {
  const double perSample = DistancePerSample(fRealSampleWay, fPrevFrameSamples);
  return static_cast<float>(static_cast<double>(fPrevRouteDistance) + static_cast<double>(fOffsetKPI) +
                            static_cast<double>(GetDSPSample(Index) - fPrevFrameSamples) * perSample);
}

float TRailWagon::DMPPointRouteDistance(int Index) const {
  const std::int32_t n = DMPCount();
  CheckIndex(Index, n, "ДМП point");
  const double perSample = DistancePerSample(GetDMPSample(n - 1), fPrevFrameSamplesDMP);
  return static_cast<float>(static_cast<double>(fPrevRouteDistance) +
                            static_cast<double>(GetDMPSample(Index) - fPrevFrameSamplesDMP) * perSample);
}

double TRailWagon::SampleRouteOrdinate(int Index) const {
  return NeedRoute(kNoRoute).DistanceToOrdin(SampleRouteDistance(Index));
}

double TRailWagon::SampleWagonRouteOrdinate(int Index) const {
  return NeedRoute(kNoRoute).DistanceToOrdin(SampleWagonRouteDistance(Index));
}

double TRailWagon::DMPPointRouteOrdinate(int Index) const {
  return NeedRoute(kNoRoute).DistanceToOrdin(DMPPointRouteDistance(Index));
}

// ---------------------------------------------------------------------------
// TRailWagon: one block

namespace {
// The longest step of travel given to the route drawer at once when a block
// brings the travel of lost frames (the drawer takes a longer one, 50 m, for
// a jump).
constexpr double kDrawerTravelStep = 0.04;
}  // namespace

void TRailWagon::Process(const t_dsp2term_save& DSP, const t_syn2host& SYN, bool Live, const t_geoparams& GEO,
                         const t_dsp2term_disp* /*Disp*/) {
  fError.Clear();
  // Keep the block's counts. The ДМП count comes from the unit and is not
  // trusted: the frame holds at most 560 points.
  std::copy(std::begin(DSP.Imp_DP), std::end(DSP.Imp_DP), fImpDP.begin());
  fRawDMPCount = SYN.DMPCount;
  fDMPCount = std::clamp<std::int32_t>(SYN.DMPCount, 0, kDMPMaxPoints);
  std::copy(std::begin(SYN.DMPDistance), std::end(SYN.DMPDistance), fDMPDistance.begin());
  fHaveData = true;

  ++fBlockCount;
  fTimeMeasurer.Next();
  fOldMovingDirection = fMovingDirection;
  fMovingDirection = (SYN.State & 1u) ? 1 : -1;
  fRealSampleWay = fImpDP[kSubSamples - 1];
  fPrevGeoTime = fBlockCount == 1 ? 0 : fGeoTime;
  fGeoTime = std::isfinite(GEO.DateTime) && GEO.DateTime > 0 ? GEO.DateTime : 0;

  // Way, speed and ДМП counts do not depend on the route: they are counted
  // also when the route is missing, so that a route set later finds the
  // counters initialised; the missing route is reported after them.
  if (fBlockCount == 1) {
    fFirstSampleWay = fRealSampleWay;
    if (fRoute) {
      fFirstRouteDistance = static_cast<float>(fRoute->Distance());
      fPrevRouteDistance = fFirstRouteDistance;
    }
  } else {
    fPrevRouteDistance = fFrameRouteDistance;
  }

  ProcessWay();
  ProcessSpeed(SYN.Speed);
  if (fDMPCount > 0) ProcessDMPWay();
  CheckDMPResolution();

  IRouteDrawer& route = NeedRoute();
  if (Live) {
    // The travel of frames lost to a break reaches the drawer in steps it
    // takes as travel, not as one step it would take for a jump.
    if (fLostTravel && fBlockCount > 1) {
      const double from = fDrawerTravel, by = static_cast<double>(fCurrentWay) - from;
      const int steps = static_cast<int>(std::ceil(by / kDrawerTravelStep));
      for (int k = 1; k < steps; ++k)
        route.SetTravelDistanceAndSamples(from + by * k / steps, fRealSampleWay, fBlockIndex, fFileIndex);
    }
    route.SetTravelDistanceAndSamples(fCurrentWay, fRealSampleWay, fBlockIndex, fFileIndex);
    fDrawerTravel = fCurrentWay;
  } else {
    route.SetDistance(static_cast<double>(fFirstRouteDistance) + static_cast<double>(fCurrentWay));
  }
  fFrameRouteDistance = static_cast<float>(route.Distance());

  if (fCalculateOrdins) FillOrdinateAxes();
}

namespace {

// No car travels faster; a frame's time.
constexpr double kFastestCarKmh = 400;
constexpr double kFrameHours = 0.448 / 3600;

// The step from the last count of the previous block to the first of this
// one is the travel of frames that never came (a link break in the middle of
// a frame): the counter ran on meanwhile, however many frames were lost. It
// is taken as travel when it goes the way the counts go (this block's own,
// or the last accepted step's when the car stands in this block) and, where
// both blocks carry a GPS time, when no car goes that far in that time;
// anything else is a jump of the counter.
bool TravelOfLostFrames(std::int64_t d, std::int64_t last, std::int64_t first, std::int64_t lastStep, double km,
                        double prevTime, double time) {
  const std::int64_t way = last != first ? last - first : lastStep;
  if (way == 0 || (d > 0) != (way > 0)) return false;
  if (prevTime > 0 && time > 0) {
    const double hours = (time - prevTime) * 24 + kFrameHours;
    if (hours <= 0 || std::fabs(km) > kFastestCarKmh * hours) return false;
  }
  return true;
}

}  // namespace

void TRailWagon::ProcessWay() {
  const std::int64_t limit = DistanceToSamples(0.002f, 0);
  if (fBlockCount == 1) fLastSamples = fImpDP[0];
  fPrevFrameSamples = fLastSamples;
  fLostTravel = false;
  std::int64_t jumps = 0;
  for (int i = 0; i < kSubSamples; ++i) {
    const std::int64_t count = fImpDP[i];
    const std::int64_t d = count - fLastSamples;
    if (i == 0 && fBlockCount > 1 && std::llabs(d) > limit &&
        TravelOfLostFrames(d, fImpDP[kSubSamples - 1], fImpDP[0], fDeltaSamplesFrame, SamplesToDistance(d),
                           fPrevGeoTime, fGeoTime)) {
      fLostTravel = true;
      // The travel of the frames lost is this block's first step.
      fExCorrSmplArr[i] = count;
      fCurrentWay += SamplesToDistance(d);
      fExactWayArr[i] = fCurrentWay;
      fLastSamples = count;
      continue;
    }
    if (std::llabs(d) > limit) {
      // A jump: counted as the last accepted step; counting goes on from the
      // new value.
      jumps += d;
      if (OnJumpWay) {
        OnJumpWay(fLastSamples, count, SamplesToDistance(std::llabs(d)));
        fError.Include(rweWayError);
      }
    } else {
      fDeltaSamplesFrame = d;
    }
    fExCorrSmplArr[i] = fLastSamples + fDeltaSamplesFrame;
    fCurrentWay += SamplesToDistance(fDeltaSamplesFrame);
    fExactWayArr[i] = fCurrentWay;
    fLastSamples = count;
  }
  fDeltaSampleWay = fRealSampleWay - jumps - fPrevFrameSamples;
  fCorrectSampleWay = fExCorrSmplArr[kSubSamples - 1];
}

void TRailWagon::ProcessSpeed(std::uint32_t Period) {
  const std::int64_t p0 = fCurrentSampleSpeed;
  fCurrentSampleSpeed = Period;
  const float v = SamplesToSpeed(fCurrentSampleSpeed);
  if (fBlockCount == 1) fCurrentSpeed = v;
  const float limit =
      IsRoadKind(fTypeWagon) || fNumImpDP == 0 ? kSpeedJumpLimit : kSpeedJumpLimit * 42.0f / fNumImpDP;
  const float jump = std::fabs(fCurrentSpeed - v);
  if (jump > limit && OnJumpSpeed) {
    OnJumpSpeed(p0, fCurrentSampleSpeed, jump);
    fError.Include(rweSpeedError);
  }
  fCurrentSpeed = v;
}

void TRailWagon::ProcessDMPWay() {
  const std::int32_t n = fDMPCount;  // 1..560 here
  ++fBlockCountDMP;
  fOverFIFO_DMP = fRawDMPCount >= kDMPMaxPoints;
  if (fOverFIFO_DMP) {
    if (fOldCountDMP < kDMPMaxPoints && OnStateFIFO_DMP) OnStateFIFO_DMP(false, fCurrentSpeed);
  } else {
    if (fOldCountDMP >= kDMPMaxPoints && OnStateFIFO_DMP) OnStateFIFO_DMP(true, fCurrentSpeed);
  }
  const std::int64_t limit = (n < 1 || fOverFIFO_DMP) ? DistanceToSamples(0.05f, 0)
                                                       : DistanceToSamples(static_cast<float>(0.05 / n), 0);
  if (fBlockCountDMP == 1) fLastDMPSamples = fDMPDistance[0];
  fPrevFrameSamplesDMP = fLastDMPSamples;
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    const std::int64_t count = fDMPDistance[i];
    const std::int64_t d = count - fLastDMPSamples;
    if (i == 0 && fBlockCountDMP > 1 && n > 1 && std::llabs(d) > limit &&
        TravelOfLostFrames(d, fDMPDistance[n - 1], fDMPDistance[0], fDeltaSamplesFrameDMP, SamplesToDistance(d),
                           fPrevGeoTime, fGeoTime)) {
      // As for the path counter: the travel of the frames lost.
      fDMPCorrSmplArr[i] = count;
      const float r = SamplesToDistance(d);
      fDMPWay += r;
      fDMPWayArr[i] = fDMPWay;
      fLastDMPSamples = count;
      continue;
    }
    if (std::llabs(d) <= limit) {
      fDeltaSamplesFrameDMP = d;
    } else if (OnJumpWayDMP) {
      OnJumpWayDMP(fLastDMPSamples, count, SamplesToDistance(std::llabs(d)));
      fError.Include(rweWayDMPError);
    }
    fDMPCorrSmplArr[i] = fLastDMPSamples + fDeltaSamplesFrameDMP;
    const float r = SamplesToDistance(fDeltaSamplesFrameDMP);
    fDMPWay += r;
    fDMPWayArr[i] = fDMPWay;
    fLastDMPSamples = count;
    sum += r;
  }
  fOldCountDMP = fRawDMPCount;
  fRealResolutionDMP = n >= 1 ? static_cast<float>(sum / n) : 0;
}

void TRailWagon::CheckDMPResolution() {
  if (fDMPCount > 370 && fResolutionDMP == rdmpHigh) {
    fResolutionDMP = rdmpLow;
    if (OnChangeResolutionDMP) OnChangeResolutionDMP(rdmpLow, fCurrentSpeed);
  } else if (fDMPCount <= fMinCountForExactDMP && fResolutionDMP == rdmpLow) {
    fResolutionDMP = rdmpHigh;
    if (OnChangeResolutionDMP) OnChangeResolutionDMP(rdmpHigh, fCurrentSpeed);
  }
}

void TRailWagon::FillOrdinateAxes() {
  const std::int32_t dir = DirectOfMotion();
  const IRouteDrawer& route = NeedRoute(kNoRoute);
  // The ALS and ТРЦ axes take the same positions (at the receiver coils).
  std::array<float, kSubSamples> dist{};
  std::array<double, kSubSamples> ordin{};
  for (int i = 0; i < kSubSamples; ++i) {
    dist[i] = SampleRouteDistance(i);
    ordin[i] = route.DistanceToOrdin(dist[i]);
  }
  for (int i = 0; i < kSubSamples; ++i) fOrdinAxisALS.PutOrdinate(fImpDP[i], dist[i], ordin[i], dir);
  for (int i = 0; i < kSubSamples; ++i) fOrdinAxisTRC.PutOrdinate(fImpDP[i], dist[i], ordin[i], dir);
  for (int i = 0; i < kSubSamples; ++i) {
    const float d = SampleWagonRouteDistance(i);
    fOrdinAxisSOIS.PutOrdinate(fImpDP[i], d, route.DistanceToOrdin(d), dir);
  }
  for (int i = 0; i < fDMPCount; ++i) {
    const float d = DMPPointRouteDistance(i);
    fOrdinAxisDMP.PutOrdinate(fDMPDistance[i], d, route.DistanceToOrdin(d), dir);
  }
}

// ---------------------------------------------------------------------------

void ApplySettingsToWagon(TRailWagon& Wagon, const TSetsView& Sets, const TModesView& Modes) {
  Wagon.SetOffsetKPI(Sets.Offset_KPI);
  Wagon.SetWagonBase(Sets.VagonBase);
  Wagon.SetTypeTrain(Sets.TypeLocomotive);
  Wagon.SetNumTrain(Sets.NumTrain);
  Wagon.SetTypeWagon(Modes.TypeWagon);
  Wagon.SetNumImpDP(Sets.NumImpDP);
  Wagon.SetSelectChannelsDPS(SelectChannelsFromNumChannelsSyn(Sets.NumChannelsSyn));
  Wagon.SetDiametrWheel(Sets.DiametrWheel);
  Wagon.SetResolutionRoad(Sets.ResolutionRoadStenvar);
  Wagon.CalculateDistanceKoeff();
}

}  // namespace orb

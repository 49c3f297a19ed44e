// Block results of the route items the car passed: each item's records are
// corrected by the drawer's end correction and become the block result of
// the item's object; a station is cut into parts at the joints (or ALSN
// falls) found inside it; a trip without route gets one block result for
// the whole trip at its stop.
#include <cmath>
#include <cstdint>

#include "branches/branch_lines.h"
#include "branches/branch_lines_catalogue.h"
#include "branches/branch_lines_drawer.h"
#include "model/rail_objects.h"
#include "platform/format.h"
#include "processing/data_to_base.h"
#include "processing/rail_wagon.h"
#include "terminal/core/term_engine.h"

namespace orb {

namespace {

// Ends closer than this (km) count as the object's own.
constexpr double kPartTolerance = 0.0001;
// A partition sign this close (km) to a bound cuts nothing.
constexpr double kPartitionGap = 0.01;

bool Near(double a, double b) { return std::fabs(a - b) < kPartTolerance; }

}  // namespace

void TTerminalEngine::CorrectResultDistances(const TRouteItemParams& Passed, const TRouteItemParams& Current,
                                             int& Actual) {
  int index = Actual;
  const bool search = !Passed.OrdinJump && drawer_->Travel() && Passed.BndType >= bndtpJoint &&
                      Passed.BndType <= bndtpSAUT;
  if (search) {
    index = findings_->FindFirstDataBlockPlace(Passed.BoundSamples);
    if (index >= 0 && Passed.BndType == bndtpSAUT) Actual = index;
  }
  if (index < 0) {
    journal_->ExceptToProtocol(pesSaveDataTC, petException, "", "не найден объект корректировки");
    return;
  }
  if (std::fabs(Passed.EndDistanceCorrect) <= 1e-6) return;
  // The records since the last ordinate jump (else since the item's begin)
  // are stretched onto the corrected bound; those after it move with it.
  int base = -1;
  double baseDistance = Passed.BeginDistance;
  for (int i = index - 1; i >= 0; --i)
    if (findings_->DataBlock(i).DataType == sgntpJump) {
      base = i;
      baseDistance = findings_->DataBlock(i).Distance;
      break;
    }
  const double diff = Passed.BoundDistance - baseDistance;
  double k = 1;
  if (std::fabs(diff) > 1e-6) {
    const double d = Passed.EndDistanceCorrect / diff;
    k = std::fabs(1 - d) <= 1e-6 ? 1 : 1 / (1 - d);
  }
  const int count = findings_->DataBlocksCount();
  for (int i = base + 1; i < count; ++i) {
    TDataToBaseParams r = findings_->DataBlock(i);
    r.Distance = i < index ? static_cast<float>(baseDistance + (r.Distance - baseDistance) * k)
                           : r.Distance + Current.EndDistanceCorrect;
    r.Ordinate = static_cast<float>(drawer_->DistanceToOrdin(r.Distance));
    findings_->SetDataBlock(i, r);
  }
  if (!findings_->Ordered()) findings_->SortByDistance();
  if (search) Actual = index + 1;
}

bool TTerminalEngine::SplitStationByBound(const TRouteItemParams& Passed, TRouteItemParams& Current, bool First,
                                          int SplitPos, int Actual, int& StationNumber, int& Take) {
  if (Sets().AutoPartitionStationBD) {
    const TSignalsType kind = Sets().AutoPartitionTypeSignalBD;
    for (int i = 0; i < Actual && i < findings_->DataBlocksCount(); ++i) {
      const TDataToBaseParams& r = findings_->DataBlock(i);
      if (r.DataType != kind || i == SplitPos || r.Distance - Current.BoundDistance <= kPartitionGap ||
          std::fabs(r.Distance - Passed.BoundDistance) <= kPartitionGap)
        continue;
      Current.BndType = kind == sgntpALSNFall ? bndtpALSNFall : bndtpJoint;
      if (!First) Current.BeginDistance = Current.BoundDistance;
      Current.BoundDistance = r.Distance;
      Current.BoundSamples = r.Samples;
      Current.BoundFileNum = r.FileNum;
      Current.BoundBlockNum = static_cast<std::int32_t>(r.BlockNum);
      Current.EndDistanceCorrect = 0;
      ++StationNumber;
      Current.BlockName = "РЦ" + std::to_string(StationNumber) + Passed.BlockName;
      Take = i + 1;
      return true;
    }
  }
  TRouteItemParams last = Passed;
  if (!First) last.BeginDistance = Current.BoundDistance;
  Current = last;
  // A station's parts are named by their number within the station.
  ++StationNumber;
  Current.BlockName = "РЦ" + std::to_string(StationNumber) + Current.BlockName;
  Take = Actual;
  return false;
}

void TTerminalEngine::ProcessRouteItemResults(const TRouteItemParams& Item) {
  Step(pesDataProcessing, petException, "сохранении данных РЦ", false, [&] {
    if (!Item.RouteParent) throw ERailObjError("Неизвестный объект маршрута!");
    TRailObject& object = *Item.RouteParent;
    const TRouteItemParams passed = Item;
    TRouteItemParams current = Item;
    findings_->DeleteBlocksWithNegativeDistance();
    auto* station = dynamic_cast<TStation*>(&object);
    int splitPos = -1, stationNumber = 0;
    if (station) {
      const TSignalsType kind = Sets().AutoPartitionTypeSignalBD;
      if (kind == sgntpALSNFall && Item.BndType == bndtpALSNFall)
        splitPos = findings_->FindDataBlockPlace(Item.BoundFileNum, Item.BoundBlockNum, sgntpALSNFall);
      else if (kind != sgntpALSNFall && Item.BndType == bndtpJoint)
        splitPos = findings_->FindDataBlockPlace(Item.BoundFileNum, Item.BoundBlockNum, sgntpJoint);
      // The station's parts measured so far; the results begun for the
      // part now awaited (number 0) do not count.
      const TRailObjList& parts = station->BlockResultsList();
      for (int i = 0; i < parts.Count(); ++i)
        if (static_cast<const TBlockResults*>(parts.Objects(i))->Params().BlockNumber > 0) ++stationNumber;
      current.BoundDistance = current.BeginDistance;
    }
    bool first = true, last = false;
    do {
      const float upTo = drawer_->Travel() || passed.BndType == bndtpNone
                             ? passed.BoundDistance
                             : static_cast<float>(wagon_->RouteDistance());
      int actual = findings_->FindActualBlocksCount(upTo);
      if (first && findings_->DataBlocksCount() > 0) CorrectResultDistances(passed, current, actual);
      int take = actual;
      if (!station || !SplitStationByBound(passed, current, first, splitPos, actual, stationNumber, take)) {
        if (!station) current = passed;
        last = true;
      }
      if ((current.BndType == bndtpNone || current.BndType == bndtpCustom || current.BndType == bndtpSAUT) &&
          take > 0 && take <= findings_->DataBlocksCount()) {
        const TDataToBaseParams& r = findings_->DataBlock(take - 1);
        current.BoundSamples = r.Samples;
        current.BoundFileNum = r.FileNum;
        current.BoundBlockNum = static_cast<std::int32_t>(r.BlockNum);
      }
      TBlockResultsParams p =
          collect_->ItemResultsParams(current, [this](double d) { return drawer_->DistanceToOrdin(d); });
      p.FullMeasure = FullMeasure(object, p, first, last);
      const int before = findings_->DataBlocksCount();
      TBlockResults* r = collect_->CompleteObjectResults(&object, p, take, Modes());
      splitPos -= before - findings_->DataBlocksCount();
      first = false;
      if (r)
        passed_.push_back({object.ObjName(), collect_->LastResultsFile(), r->ALSNResultsCount(), r->ALSENResultsCount(),
                           r->JTCResultsCount(), r->JointsCount(), r->SautResultsCount(), r->KPTChangesCount(),
                           r->ALSNFallsCount()});
      if (Modes().TypeWagon == kKindStenvar)
        Step(pesDataProcessing, petException, "заполнении данных для многоадресной рассылки", false,
             [&] { FillMulticastMessage(current); });
    } while (!last);
  });
  if (multicast_) multicast_->SetStartSending(Modes().TypeWagon == kKindStenvar);
}

std::int16_t TTerminalEngine::FullMeasure(const TRailObject& Object, const TBlockResultsParams& P, bool First,
                                          bool Last) {
  if (Object.ObjType() != rocStation) {
    partState_ = Near(P.BeginDistance, Object.BeginDistance()) && Near(P.EndDistance, Object.EndDistance()) ? 0 : 1;
    return partState_ == 0 ? 1 : 0;
  }
  // A station cut into parts: only its first part can be whole at its
  // begin, only its last at its end.
  if (First && Last)
    partState_ = Near(P.BeginDistance, Object.BeginDistance()) && Near(P.EndDistance, Object.EndDistance()) ? 0 : 1;
  else if (First)
    partState_ = Near(P.BeginDistance, Object.BeginDistance()) ? 0 : 1;
  else if (Last)
    partState_ = Near(P.EndDistance, Object.EndDistance()) ? 0 : 1;
  const std::int16_t full = partState_ == 0 ? 1 : 0;
  partState_ = partState_ == 2 ? 3 : 0;
  return full;
}

void TTerminalEngine::CloseEmptyRouteResults() {
  TBranchLine* branch = branches_->CurrentBranch();
  if (!branch || !branches_->EmptyRouteActive()) return;
  Step(pteStopMeasurings, petException, "сохранении результатов поездки без маршрута", false, [&] {
    TBlockResultsParams p = collect_->BlockResultsParams();
    const double start = std::max(0.0f, drawer_->TravelStartDistance());
    const double end = drawer_->Distance();
    p.BlockNumber = 1;
    p.ParentKey = -1;
    p.ParentType = kResultParentBranch;
    p.RawFileBlockBeginSample = 0;
    p.RawFileBlockEndSample = wagon_->RealSampleWay();
    p.DecodeFileName.clear();
    p.MagnFileName.clear();
    p.DecodeFileBlockBeginSample = p.DecodeFileBlockEndSample = 0;
    p.MagnFileBlockBeginSample = p.MagnFileBlockEndSample = 0;
    p.BeginOrdinate = static_cast<float>(drawer_->DistanceToOrdin(start));
    p.EndOrdinate = static_cast<float>(drawer_->DistanceToOrdin(end));
    p.BeginDistance = 0;
    p.EndDistance = static_cast<float>(end - start);
    p.DistanceCorrection = 0;
    p.MeasureLength = p.EndDistance - p.BeginDistance;
    if (p.MeasureLength < 0) throw ERailObjError("Отрицательная длина БУ!");
    p.StartTime = collect_->ResultsTime();
    p.KPT = 0;
    p.BoundType = 2;
    p.Division = 0;
    p.FullMeasure = 1;
    // The whole trip is the one block result passed: what it holds counts
    // as what the capture found. It is named by the stretch measured, as
    // the session will be (the empty route still reaches 10 000 km ahead).
    if (TBlockResults* r = collect_->CompleteEmptyRouteResults(*branch, p, static_cast<float>(start), Modes()))
      passed_.push_back({Format(CommaFormatSettings(), "%.3f - %.3f", {p.BeginOrdinate, p.EndOrdinate}), std::string(), r->ALSNResultsCount(), r->ALSENResultsCount(),
                         r->JTCResultsCount(), r->JointsCount(), r->SautResultsCount(), r->KPTChangesCount(),
                         r->ALSNFallsCount()});
  });
}

}  // namespace orb

// A trip recorded from the signal synthesis along the junction line of
// testing/routes.h (ordinates rising from A to the junction B, jumping
// there, falling to C), with a session file whose results tile the route:
// station A, the track circuit "1П" of block "1" on the first haul (its
// signal 50 m before the block's end), the rest of the first haul's way, B,
// the second haul's way, C. Over "1П" (a 25 Hz block) the ALSN carrier has
// no code; elsewhere the code is green. The session's distances are those of the route
// while the car travelled only 1 / Stretch of them (the terminal corrected
// its position at the stations), so every entry has a distance per count of
// its own. A second recording file begins before C, after a gap of 10 m in
// the session; the results carry their start times as the time of day.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "model/rail_objects.h"
#include "platform/datetime.h"
#include "platform/format.h"
#include "testing/routes.h"
#include "testing/trips/trip_recording.h"

namespace orb::testing {

struct JunctionTrip {
  static constexpr double kStretch = 1.25;
  static constexpr double kSpeed = 150;  // km/h
  static constexpr double kBlockKm = 0.448 * kSpeed / 3600;
  RecordedTrip rec;
  std::vector<std::string> ResultNames;  // the parent object of each result, in order
  double RouteLength = 0;                // km

  // Records the trip into Folder (made when missing) and writes its session.
  explicit JunctionTrip(const std::string& Folder) {
    TBranchLine line(nullptr);
    test::FillJunctionLine(line);
    THaulWay* w1 = line.GetHaul(0)->SelectedWay();
    TBlockParams bp = test::BlockOf("1", 10.3f, 11.0f, 50);
    bp.SupplyFreq = 25;
    TTCParams tc = test::TCOf("1П", 10.3f, 11.0f);
    w1->AddBlock(bp)->AddTC(tc);
    line.CalculateRouteTrace(false);
    line.SetBranchType(brtpSession);
    line.SessionParams().Name = "Узел";
    line.SessionParams().StartTime = "15.01.2025 10:00:00";
    line.SessionParams().FinishTime = "15.01.2025 10:05:00";

    std::vector<TRailObject*> parts = {line.GetStation(0), w1->GetBlock(0)->GetTC(0), w1, line.GetStation(1),
                                       line.GetHaul(1)->SelectedWay(), line.GetStation(2)};
    RouteLength = parts.back()->GetEndDistance();
    const std::int64_t frames = static_cast<std::int64_t>(std::ceil(RouteLength / kStretch / kBlockKm)) + 3;
    // The second file begins where the car reaches C.
    const std::int64_t cFrame = BlockAt(parts.back()->GetBeginDistance() / kStretch);
    signals::Scenario sc = signals::SteadyRun("junction", static_cast<double>(frames) * 0.448 + 1, kSpeed);
    // Metres travelled: the circuit "1П" without code, green code around it.
    const double cBegin = parts[1]->GetBeginDistance() / kStretch * 1000, cEnd = parts[1]->GetEndDistance() / kStretch * 1000;
    signals::ALSNSection a;
    a.From = -100;
    a.To = cBegin;
    sc.ALSN.push_back(a);
    a.From = cBegin;
    a.To = cEnd;
    a.Code = signals::kCodeNone;
    sc.ALSN.push_back(a);
    a.From = cEnd;
    a.To = 6000;
    a.Code = signals::kCodeZ;
    sc.ALSN.push_back(a);
    TripRecordingOptions o;
    o.Frames = frames;
    o.NewFileAt = {cFrame};
    rec = RecordSyntheticTrip(sc, Folder, o);

    const TDateTime start = EncodeDateTime(2025, 1, 15, 10, 0, 0, 0);
    double begin = 0;
    for (std::size_t r = 0; r < parts.size(); ++r) {
      TRailObject* o2 = parts[r];
      TBlockResultsParams p;
      const bool last = r + 1 == parts.size();
      p.BeginDistance = static_cast<float>(last ? begin + 0.01 : begin);
      p.EndDistance = static_cast<float>(o2->GetEndDistance());
      p.BeginOrdinate = static_cast<float>(line.DistanceToOrdin(p.BeginDistance));
      p.EndOrdinate = static_cast<float>(line.DistanceToOrdin(p.EndDistance));
      p.MeasureLength = p.EndDistance - p.BeginDistance;
      p.FullMeasure = 1;
      const std::int64_t endFrame = std::min<std::int64_t>(BlockAt(p.EndDistance / kStretch), rec.Blocks - 1);
      p.RawFileName = last ? rec.Files[1] : rec.Files[0];
      p.RawFileBlockEndSample = rec.EndCounts[static_cast<std::size_t>(last ? rec.Blocks - 1 : endFrame)];
      // The time of day alone, as the terminal's older sessions hold it.
      const std::int64_t startFrame = last ? cFrame + 3 : BlockAt(begin / kStretch);
      p.StartTime = FormatDateTime("hh:nn:ss", start + (static_cast<double>(startFrame) * 0.448 + 1) / 86400.0);
      // The kind of the result's object: station 0, haul way 1, track circuit 3.
      if (auto* st = dynamic_cast<TStation*>(o2)) {
        p.ParentType = 0;
        st->AddBlockResults(p);
      } else if (auto* way = dynamic_cast<TWay*>(o2)) {
        p.ParentType = 1;
        way->AddBlockResults(p);
      } else {
        p.ParentType = 3;
        dynamic_cast<TCircuit&>(*o2).AddBlockResults(p);
      }
      ResultNames.push_back(o2->ObjName());
      begin = p.EndDistance;
    }
    line.SaveToFile(Folder + "/Узел.orbsn");
  }

  // The frame during which the car passes a travelled distance (km).
  static std::int64_t BlockAt(double Km) { return static_cast<std::int64_t>(std::floor(Km / kBlockKm)); }
};

}  // namespace orb::testing

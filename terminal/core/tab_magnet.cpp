/*
 * Turns the magnetic points of each frame into two charts, right and left, that share x positions
 * and one scale. Draw appends the points, trims the series to the shown length, drops marks that
 * fell off the left end, and then calls Scale and DrawLimits. The x value is either the path
 * sample or a running number, as DrawingByTimeDMP says; the two cannot share an axis, so
 * SetDrawingByTime empties the charts. The settings hold the shown length, the threshold and the
 * sensor scale.
 */
#include "terminal/core/tab_magnet.h"

#include <algorithm>
#include <limits>

#include "platform/format.h"
#include "processing/rail_wagon.h"

namespace orb {
namespace {

constexpr double kThresholdSpan = 1e12;  // the line crosses any range of either mode

}  // namespace

double DMPScaleOfType(std::int32_t TypeDMP) { return TypeDMP == 1 ? 0.0053259297 : 0.0024420025; }

std::string DMPScreenText(float ScreenKm) { return Format("%4.0F м.", {ScreenKm * 1000.0}); }

TMagnetTabModel::TMagnetTabModel(TSets& Sets, TModes& Modes) : fSets(Sets), fModes(Modes) {
  const char* names[4] = {"Модуль", "Коорд. X", "Коорд. Y", "Коорд. Z"};
  for (TMagnetChart& c : Charts) {
    for (int i = 0; i < 4; ++i) {
      c.Values[static_cast<std::size_t>(i)].Title = names[i];
      // The magnitude alone is shown at first; the components count in Scale once they are made
      // active.
      c.Values[static_cast<std::size_t>(i)].Active = i == 0;
    }
    c.Threshold.Title = "Порог";
    c.Km.Title = "Км";
    c.Pickets.Title = "Пикеты";
  }
  // Rounding, not truncation, so that a float just under a whole step does not lose one: 1.5 km
  // gives position 150.
  fScreenPos = static_cast<int>(RoundHalfEven(fSets.DMPScreenKm * 100));
  fScreenText = DMPScreenText(fSets.DMPScreenKm);
  Clear();
}

// The kilometre and picket marks stay; Clear and SetDrawingByTime remove them themselves.
void TMagnetTabModel::ClearGraph() {
  for (TMagnetChart& c : Charts) {
    for (TTabSeries& s : c.Values) s.Clear();
    c.Zoomed = false;
  }
  Trace.Clear();
  DrawLimits();
}

void TMagnetTabModel::Clear() {
  ClearGraph();
  for (TMagnetChart& c : Charts) {
    c.Km.Clear();
    c.Pickets.Clear();
    c.Left = {0, 1};
    c.Right = {0, 10};
  }
  fError = false;
}

// The line is two far-apart points at one height, in the units of the right axis: a MaxLevelDMP of
// 0.5 gives y = 5.
void TMagnetTabModel::DrawLimits() {
  const double y = fSets.MaxLevelDMP * 10.0;
  for (TMagnetChart& c : Charts) {
    c.Threshold.Clear();
    c.Threshold.Add(-kThresholdSpan, y);
    c.Threshold.Add(kThresholdSpan, y);
  }
}

void TMagnetTabModel::Draw(const std::vector<TPointDMP>& Points, bool FrameHadPoints, std::int32_t DecimationStep,
                           TRailWagon* Wagon) {
  const bool byTime = fModes.DrawingByTimeDMP;
  // Over ordinate, a frame with no new samples, or whose first and last points share one sample
  // position, adds nothing, so a standing car does not pile points on one x. Scale and the
  // threshold are still refreshed.
  const bool skip = Points.empty() ||
                    (!byTime && (!FrameHadPoints || Points.front().Samples == Points.back().Samples));
  if (!skip) {
    fError = false;
    TMagnetChart &r = Charts[0], &l = Charts[1];
    // Over numbers the frame's points follow the largest x before the frame.
    const TTabSeries& m = r.Values[0];
    // The -1 makes the first numbered point x = 0. If the series ends at 49, the next frame starts
    // at 50, and that point gets the label "50".
    const double maxX = m.Empty() ? -1 : *std::max_element(m.X.begin(), m.X.end());
    for (std::size_t i = 0; i < Points.size(); ++i) {
      const TPointDMP& p = Points[i];
      double x;
      std::string label;
      if (byTime) {
        x = maxX + 1 + static_cast<double>(i);
        const auto n = static_cast<long long>(x);
        if (n % 50 == 0) label = Format("%1D", {n});
      } else {
        if (Wagon) {
          // The first point of the frame empties both mark queues into the two charts; for the
          // later points the loops find nothing left.
          TOrdinateAxis& axis = Wagon->OrdinAxisDMP();
          while (axis.KMsCount() >= 1) {
            const TOrdAxisValue v = axis.FetchKM();
            for (TMagnetChart& c : Charts) c.Km.Add(static_cast<double>(v.Samples), 0, kTabColorDefault, v.GetValue());
          }
          while (axis.PicketsCount() >= 1) {
            const TOrdAxisValue v = axis.FetchPicket();
            for (TMagnetChart& c : Charts)
              c.Pickets.Add(static_cast<double>(v.Samples), 0, kTabColorDefault, v.GetValue());
          }
        }
        x = static_cast<double>(p.Samples);
        Trace.Add(x, p.Ordinate);
      }
      for (int k = 0; k < 4; ++k) {
        r.Values[static_cast<std::size_t>(k)].Add(x, p.Magnet[k], kTabColorDefault, k == 0 ? label : std::string());
        l.Values[static_cast<std::size_t>(k)].Add(x, p.Magnet[4 + k]);
      }
      // One bad point marks the whole frame; the flag was reset before the loop.
      fError = fError || p.Error;
    }
    // The shown length: Round(DMPScreenKm / d) points, d the metres per point.
    const double d = Wagon ? static_cast<double>(DecimationStep) * Wagon->RealResolutionDMP() : 0;
    if (d != 0) {
      // A length of 1.5 with d = 0.001 keeps the newest 1500 points. The max with 0 stops a
      // negative result from becoming a huge size_t. Without a wagon d is 0 and nothing is
      // trimmed.
      const auto keep = static_cast<std::size_t>(std::max<long long>(0, RoundHalfEven(fSets.DMPScreenKm / d)));
      for (TMagnetChart& c : Charts)
        for (TTabSeries& s : c.Values)
          if (s.Count() > keep) s.DropFront(s.Count() - keep);
    }
    if (!r.Values[0].Empty()) {
      // The oldest kept point sets the left edge; a mark exactly on it stays.
      const double start = r.Values[0].X.front();
      for (TMagnetChart& c : Charts) {
        while (!c.Km.Empty() && c.Km.X.front() < start) c.Km.DropFront(1);
        while (!c.Pickets.Empty() && c.Pickets.X.front() < start) c.Pickets.DropFront(1);
      }
      Trace.DropBelow(start);
    }
  }
  Scale();
  DrawLimits();
}

void TMagnetTabModel::Scale() {
  double top = 0, bottom = 0;
  bool component = false;
  for (const TMagnetChart& c : Charts) {
    for (std::size_t k = 0; k < c.Values.size(); ++k) {
      const TTabSeries& s = c.Values[k];
      if (!s.Active) continue;
      component = component || k > 0;
      if (s.Empty()) continue;
      top = std::max(top, s.MaxY());
      bottom = std::min(bottom, s.MinY());
    }
  }
  const double aMax = 1.1 * top, aMin = component ? 1.1 * bottom : 0;
  if (!(aMax > aMin)) return;  // nothing to show yet: the axes stay
  for (TMagnetChart& c : Charts) {
    // A zoomed chart keeps its range until ClearGraph drops the zoom.
    if (c.Zoomed) continue;
    c.Left = {aMin, aMax};
    c.Right = {10 * aMin, 10 * aMax};
  }
}

void TMagnetTabModel::ApplyTypeDMP(std::int32_t TypeDMP) {
  fSets.TypeDMP = TypeDMP;
  fSets.KoefDMP = static_cast<float>(DMPScaleOfType(TypeDMP));
}

void TMagnetTabModel::SetDrawingByTime(bool On) {
  // Written before the callback at the end, so the control word sent from there can carry the new
  // choice.
  fModes.DrawingByTimeDMP = On;
  ClearGraph();
  for (TMagnetChart& c : Charts) {
    c.Km.Clear();
    c.Pickets.Clear();
  }
  if (OnSendSynWord) OnSendSynWord();
}

void TMagnetTabModel::RecordingPaused(bool Paused) {
  if (!Paused && fModes.DrawingByTimeDMP) SetDrawingByTime(false);
}

std::string TMagnetTabModel::BottomTitle() const {
  return fModes.DrawingByTimeDMP ? "Отcчёты, ед." : "Ордината, км.";
}

// Position 7 is held at 10, which gives 0.1 km. A shorter length takes effect at the next Draw
// that adds points; a longer one does not bring back points already dropped.
void TMagnetTabModel::SetScreenPosition(int Position) {
  fScreenPos = std::clamp(Position, 10, 500);
  fSets.DMPScreenKm = static_cast<float>(fScreenPos) / 100;
  fScreenText = DMPScreenText(fSets.DMPScreenKm);
}

}  // namespace orb

#include "analysis/magnet.h"

#include <cmath>

#include "platform/exception.h"

namespace orb::analysis {

TMinMaxDecimator::TMinMaxDecimator(std::int32_t aDecimKoeff) { SetDecimKoeff(aDecimKoeff); }

void TMinMaxDecimator::SetDecimKoeff(std::int32_t Value) {
  fDecimKoeff = Value <= 0 ? 1 : Value;
  fWindowSize = fDecimKoeff == 1 ? 0 : 2 * static_cast<std::size_t>(fDecimKoeff);
  fFill = 0;
}

const TPointDMP& TMinMaxDecimator::Point(std::size_t i) const {
  if (i >= fPoints.size()) ThrowIndexError<ERangeError>("точек ДМП", static_cast<long long>(i));
  return fPoints[i];
}

TPointDMP TMinMaxDecimator::TExtreme::Placed() const {
  TPointDMP p = Point;
  if (Route) p.Ordinate = static_cast<float>(Route->DistanceToOrdin(p.Distance));
  return p;
}

void TMinMaxDecimator::Add(const TPointDMP& aPoint, const IRouteDrawer* Route) {
  if (fWindowSize == 0) {
    fPoints.push_back(TExtreme{aPoint, Route}.Placed());
    return;
  }
  if (fFill == 0) {
    fMax = fMin = TExtreme{aPoint, Route};
  } else if (aPoint.Magn > fMax.Point.Magn) {
    fMax = TExtreme{aPoint, Route};
  } else if (aPoint.Magn < fMin.Point.Magn) {
    fMin = TExtreme{aPoint, Route};
  }
  if (++fFill == fWindowSize) EndWindow();
}

void TMinMaxDecimator::EndWindow() {
  fFill = 0;
  const TPointDMP mx = fMax.Placed(), mn = fMin.Placed();
  if (mn.Distance < mx.Distance) {
    fPoints.push_back(mn);
    fPoints.push_back(mx);
  } else {
    fPoints.push_back(mx);
    fPoints.push_back(mn);
  }
}

// ---------------------------------------------------------------------------

TDMPDetector::TDMPDetector() = default;

void TDMPDetector::SetDecimKoeff(std::int32_t Value) {
  fRight.SetDecimKoeff(Value);
  fLeft.SetDecimKoeff(Value);
}

void TDMPDetector::Reset() {
  fRight.Reset();
  fLeft.Reset();
}

void TDMPDetector::Process(const t_dsp2term_save& /*DSP*/, const t_syn2host& SYN, bool /*Live*/,
                           const t_geoparams& /*GEO*/, const t_dsp2term_disp* /*Disp*/) {
  // The count comes from the file: never more than the block holds.
  const std::int32_t count = std::min<std::int32_t>(SYN.DMPCount, kDMPMaxPoints);
  if (count < 1) return;
  const double k = fKoefmT;
  auto axis = [k](std::uint16_t adc) { return static_cast<float>((static_cast<int>(adc) - 2048) * k); };
  const std::int32_t placed = RailWagon ? RailWagon->DMPCount() : 0;
  const IRouteDrawer* route = RailWagon ? RailWagon->Route() : nullptr;
  TPointDMP place;
  for (std::int32_t p = 0; p < count; ++p) {
    const float rx = axis(SYN.ADC1[0][p]), ry = axis(SYN.ADC2[0][p]), rz = axis(SYN.ADC3[0][p]);
    const float lx = axis(SYN.ADC1[1][p]), ly = axis(SYN.ADC2[1][p]), lz = axis(SYN.ADC3[1][p]);
    const float rm = std::sqrt(rx * rx + ry * ry + rz * rz), lm = std::sqrt(lx * lx + ly * ly + lz * lz);
    // Both rails' points stand at the same place, worked out once for
    // the rail that keeps the point (most are no extreme of their window).
    bool placeMade = false;
    auto at = [&](float X, float Y, float Z, float Magn) {
      if (!placeMade) {
        place = TPointDMP{};
        if (RailWagon && p < placed) {
          place.Time = RailWagon->Time();
          place.Samples = RailWagon->GetDMPSample(p);
          place.Distance = RailWagon->DMPPointRouteDistance(p);
          place.FileIndex = RailWagon->FileIndex();
          place.BlockIndex = RailWagon->BlockIndex();
        }
        placeMade = true;
      }
      TPointDMP q = place;
      q.MagnX = X;
      q.MagnY = Y;
      q.MagnZ = Z;
      q.Magn = Magn;
      return q;
    };
    // A point the wagon places gets its ordinate on the route when it is kept.
    const IRouteDrawer* placedOn = p < placed ? route : nullptr;
    fRight.AddMade(rm, [&] { return at(rx, ry, rz, rm); }, placedOn);
    fLeft.AddMade(lm, [&] { return at(lx, ly, lz, lm); }, placedOn);
  }
}

void TGEODetector::Process(const t_dsp2term_save& /*DSP*/, const t_syn2host& /*SYN*/, bool /*Live*/,
                           const t_geoparams& GEO, const t_dsp2term_disp* /*Disp*/) {
  fGeoParams = GEO;
}

// ---------------------------------------------------------------------------

void BiquadFilter(std::span<const double> Src, std::span<double> Dst, const TBiquadCoef& Coef, std::size_t Count,
                  TBiquadState& State) {
  if (Count > Src.size() || Count > Dst.size()) ThrowIndexError<ERangeError>("фильтра", static_cast<long long>(Count));
  double w1 = State.w1;
  double w2 = State.w2;
  double w0 = State.w0;
  for (std::size_t i = 0; i < Count; ++i) {
    w0 = Src[i] - Coef.a1 * w1 - Coef.a2 * w2;
    Dst[i] = Coef.b0 * w0 + Coef.b1 * w1 + Coef.b2 * w2;
    w2 = w1;
    w1 = w0;
  }
  State = {w0, w1, w2};
}

void AbsArray(std::span<const double> Src, std::span<double> Dst, std::size_t Count) {
  if (Count > Src.size() || Count > Dst.size()) ThrowIndexError<ERangeError>("массива", static_cast<long long>(Count));
  for (std::size_t i = 0; i < Count; ++i) Dst[i] = std::fabs(Src[i]);
}

}  // namespace orb::analysis

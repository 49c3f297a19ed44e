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
  if (++fFill < fWindowSize) return;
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
  for (std::int32_t p = 0; p < count; ++p) {
    TPointDMP r;
    // Both rails' points stand at the same place.
    if (RailWagon && p < placed) {
      r.Time = RailWagon->Time();
      r.Samples = RailWagon->GetDMPSample(p);
      r.Distance = RailWagon->DMPPointRouteDistance(p);
      r.FileIndex = RailWagon->FileIndex();
      r.BlockIndex = RailWagon->BlockIndex();
    }
    TPointDMP l = r;
    r.MagnX = axis(SYN.ADC1[0][p]);
    r.MagnY = axis(SYN.ADC2[0][p]);
    r.MagnZ = axis(SYN.ADC3[0][p]);
    l.MagnX = axis(SYN.ADC1[1][p]);
    l.MagnY = axis(SYN.ADC2[1][p]);
    l.MagnZ = axis(SYN.ADC3[1][p]);
    for (TPointDMP* q : {&r, &l}) {
      q->Magn = std::sqrt(q->MagnX * q->MagnX + q->MagnY * q->MagnY + q->MagnZ * q->MagnZ);
    }
    // A point the wagon places gets its ordinate on the route when it is kept.
    const IRouteDrawer* at = p < placed ? route : nullptr;
    fRight.Add(r, at);
    fLeft.Add(l, at);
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

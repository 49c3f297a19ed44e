#include "analysis/magnet.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

std::size_t TMinMaxDecimator::CountWithin(const float* Magn, std::size_t Count) {
  if (fWindowSize == 0 || fFill == 0) return 0;
  const std::size_t most = std::min(Count, fWindowSize - fFill - 1);
  const float mx = fMax.Point.Magn, mn = fMin.Point.Magn;
  std::size_t n = 0;
#if defined(__SSE2__)
  const __m128 vmx = _mm_set1_ps(mx), vmn = _mm_set1_ps(mn);
  for (; n + 4 <= most; n += 4) {
    const __m128 v = _mm_loadu_ps(Magn + n);
    if (_mm_movemask_ps(_mm_or_ps(_mm_cmpgt_ps(v, vmx), _mm_cmplt_ps(v, vmn))) != 0) break;
  }
#endif
  while (n < most && !(Magn[n] > mx) && !(Magn[n] < mn)) ++n;
  fFill += n;
  return n;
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

namespace {

// A sensor's axis in mT: the ADC count from its zero at 2048, scaled in
// double and then rounded to float.
float Axis(std::uint16_t Adc, double K) { return static_cast<float>((static_cast<int>(Adc) - 2048) * K); }

// The field's magnitude at each of a sensor's Count points, |(x, y, z)| in
// float, as Axis and the sum of the squares in that order give it; four
// points at a time where the processor has SSE2 (the same roundings: the
// scaling in double, each product and sum in float, a rounded square root).
void Magnitudes(const std::uint16_t* X, const std::uint16_t* Y, const std::uint16_t* Z, std::int32_t Count,
                double K, float* Magn) {
  std::int32_t p = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), offset = _mm_set1_epi32(2048);
  const __m128d k = _mm_set1_pd(K);
  auto axis4 = [&](const std::uint16_t* A) {
    const __m128i counts = _mm_sub_epi32(
        _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(A)), zero), offset);
    const __m128 lo = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtepi32_pd(counts), k));
    const __m128 hi = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(counts, 0x4E)), k));
    return _mm_movelh_ps(lo, hi);
  };
  for (; p + 4 <= Count; p += 4) {
    const __m128 x = axis4(X + p), y = axis4(Y + p), z = axis4(Z + p);
    const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
    _mm_storeu_ps(Magn + p, _mm_sqrt_ps(sum));
  }
#endif
  for (; p < Count; ++p) {
    const float x = Axis(X[p], K), y = Axis(Y[p], K), z = Axis(Z[p], K);
    Magn[p] = std::sqrt(x * x + y * y + z * z);
  }
}

}  // namespace

void TDMPDetector::Process(const t_dsp2term_save& /*DSP*/, const t_syn2host& SYN, bool /*Live*/,
                           const t_geoparams& /*GEO*/, const t_dsp2term_disp* /*Disp*/) {
  // The count comes from the file: never more than the block holds.
  const std::int32_t count = std::min<std::int32_t>(SYN.DMPCount, kDMPMaxPoints);
  if (count < 1) return;
  const double k = fKoefmT;
  // Both rails' magnitudes first, for the whole block: most points are no
  // extreme of their window, and only the magnitude of those is needed.
  float magnR[kDMPMaxPoints], magnL[kDMPMaxPoints];
  Magnitudes(SYN.ADC1[0], SYN.ADC2[0], SYN.ADC3[0], count, k, magnR);
  Magnitudes(SYN.ADC1[1], SYN.ADC2[1], SYN.ADC3[1], count, k, magnL);
  const std::int32_t placed = RailWagon ? RailWagon->DMPCount() : 0;
  const IRouteDrawer* route = RailWagon ? RailWagon->Route() : nullptr;
  // Point p of a coil: its place, as the wagon has it, and its field.
  auto pointAt = [&](std::int32_t p, int Coil, float Magn) {
    TPointDMP q;
    if (RailWagon && p < placed) {
      q.Time = RailWagon->Time();
      q.Samples = RailWagon->GetDMPSample(p);
      q.Distance = RailWagon->DMPPointRouteDistance(p);
      q.FileIndex = RailWagon->FileIndex();
      q.BlockIndex = RailWagon->BlockIndex();
    }
    q.MagnX = Axis(SYN.ADC1[Coil][p], k);
    q.MagnY = Axis(SYN.ADC2[Coil][p], k);
    q.MagnZ = Axis(SYN.ADC3[Coil][p], k);
    q.Magn = Magn;
    return q;
  };
  // Each rail's points in turn (each rail has a list of its own): the runs
  // of points within their window's extremes are only counted; a point the
  // wagon places gets its ordinate on the route when it is kept.
  auto rail = [&](TMinMaxDecimator& Rail, const float* Magn, int Coil) {
    for (std::int32_t p = 0; p < count; ++p) {
      p += static_cast<std::int32_t>(Rail.CountWithin(Magn + p, static_cast<std::size_t>(count - p)));
      if (p >= count) break;
      Rail.AddMade(Magn[p], [&] { return pointAt(p, Coil, Magn[p]); }, p < placed ? route : nullptr);
    }
  };
  rail(fRight, magnR, 0);
  rail(fLeft, magnL, 1);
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

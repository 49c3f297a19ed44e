/*
 * Places a frame's ДМП points on the route and scales their magnet readings. FillDMPPoints derives
 * a step from the settings and the resolution, then either takes the points one to one or merges
 * each run of them into one. Count and positions come from the wagon, readings and error words
 * from SYN under the same index, so both must describe the same frame.
 */
#include "processing/dmp_points.h"

#include <cmath>

#include "platform/format.h"

namespace orb {

namespace {

// The eight magnet values of ДМП point i.
void MagnetValues(const t_syn2host& SYN, int i, float k, float out[8]) {
  for (int j = 0; j < 2; ++j) {
    // Taking off 2048 makes the readings signed: 2148 gives 100 and 1948 gives -100.
    const int x = static_cast<int>(SYN.ADC1[j][i]) - 2048;
    const int y = static_cast<int>(SYN.ADC2[j][i]) - 2048;
    const int z = static_cast<int>(SYN.ADC3[j][i]) - 2048;
    out[j * 4 + 0] = static_cast<float>(std::sqrt(static_cast<double>(x * x + y * y + z * z)) * k);
    out[j * 4 + 1] = static_cast<float>(x * static_cast<double>(k));
    out[j * 4 + 2] = static_cast<float>(y * static_cast<double>(k));
    out[j * 4 + 3] = static_cast<float>(z * static_cast<double>(k));
  }
}

}  // namespace

void TDMPPoints::ClearDMPPoints() { fPoints.clear(); }

void TDMPPoints::FillDMPPoints(const t_syn2host& SYN, const TRailWagon& Wagon, const TSetsView& Sets) {
  const std::int32_t n = Wagon.DMPCount();  // 0..560
  if (n <= 0) return;
  long long s = 1;
  const float res = Wagon.RealResolutionDMP();
  if (res != 0) s = RoundHalfEven(static_cast<double>(Sets.DMPScreenKm) / (static_cast<double>(res) * 10000));
  if (s < 1) s = 1;
  // The cap of 2^30 keeps the cast within 32 bits. The computed step is stored even when s >= n
  // and no thinning follows.
  fStep = static_cast<std::int32_t>(std::min<long long>(s, 1 << 30));
  const float k = Sets.KoefDMP;

  auto place = [&](TPointDMP& p, int i) {
    p.Samples = Wagon.GetDMPSample(i);
    p.Distance = Wagon.DMPPointRouteDistance(i);
    p.Ordinate = static_cast<float>(Wagon.DMPPointRouteOrdinate(i));
    p.Error = (SYN.DMPErrInfo[i] & 0xFFu) != 0;
  };

  if (s == 1 || s >= n) {
    fPoints.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      place(fPoints[i], i);
      MagnetValues(SYN, i, k, fPoints[i].Magnet);
    }
    return;
  }
  const int step = static_cast<int>(s);
  // An incomplete last group is dropped: 25 points with step 10 give 2 groups, and points 20 to 24
  // are left out.
  const int count = n / step;
  fPoints.resize(static_cast<std::size_t>(count));
  for (int q = 0; q < count; ++q) {
    TPointDMP& p = fPoints[q];
    place(p, (q + 1) * step - 1);
    float ext[8];
    MagnetValues(SYN, q * step, k, ext);
    for (int i = q * step + 1; i < (q + 1) * step; ++i) {
      float v[8];
      MagnetValues(SYN, i, k, v);
      for (int j = 0; j < 2; ++j) {
        ext[j * 4] = std::max(ext[j * 4], v[j * 4]);
        // Each axis keeps its own extreme, so the three may come from different points and need
        // not match the magnitude.
        for (int a = 1; a < 4; ++a) {
          if (std::fabs(v[j * 4 + a]) > std::fabs(ext[j * 4 + a])) ext[j * 4 + a] = v[j * 4 + a];
        }
      }
    }
    std::copy(std::begin(ext), std::end(ext), p.Magnet);
  }
}

}  // namespace orb

/*
 * Thins a curve in one pass, with the outputs first sized for the worst case of one group per
 * point and cut to the real group count at the end.
 */
#include "processing/average_by_step.h"

#include <algorithm>

namespace orb {

void AverageByStep(std::span<const float> X, std::span<const float> Y, std::vector<float>& OutX, double Step,
                   std::vector<float>& OutY) {
  if (X.empty() || Y.empty()) {
    OutY.clear();
    return;
  }
  const std::size_t n = std::min(X.size(), Y.size());
  OutX.resize(n);
  OutY.resize(n);
  if (n == 1) {
    OutY[0] = Y[0];
    OutX[0] = X[0];
    return;
  }
  if (Step <= 0) {
    std::copy_n(Y.begin(), n, OutY.begin());
    std::copy_n(X.begin(), n, OutX.begin());
    return;
  }
  std::size_t k = 0;
  double sum = Y[0];
  int count = 1;
  double advance = 0;
  std::size_t first = 0;
  auto emit = [&] {
    OutY[k] = static_cast<float>(sum / count);
    OutX[k] = X[first];
    ++k;
  };
  for (std::size_t i = 1; i < n; ++i) {
    advance += static_cast<double>(X[i]) - static_cast<double>(X[i - 1]);
    if (i == n - 1) {
      sum += Y[i];
      ++count;
      emit();
    } else if (advance > Step) {
      // The point that oversteps opens the next group and stays out of this mean. X = 0, 1, 2, 3,
      // 4 with Step 1.5 gives groups at X 0 (two points) and 2 (three points).
      emit();
      sum = Y[i];
      count = 1;
      advance = 0;
      first = i;
    } else {
      sum += Y[i];
      ++count;
    }
  }
  OutX.resize(k);
  OutY.resize(k);
}

}  // namespace orb

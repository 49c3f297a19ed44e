#include "terminal/core/tab_common.h"

#include <algorithm>
#include <cmath>

#include "platform/format.h"

namespace orb {

void TTabSeries::Clear() {
  ++Epoch;
  X.clear();
  Y.clear();
  Colors.clear();
  Labels.clear();
}

void TTabSeries::Add(double x, double y, TTabColor color, std::string label) {
  X.push_back(x);
  Y.push_back(y);
  Colors.push_back(color);
  Labels.push_back(std::move(label));
}

void TTabSeries::DropFront(std::size_t First) {
  First = std::min(First, X.size());
  if (First == 0) return;
  ++Epoch;
  X.erase(X.begin(), X.begin() + static_cast<std::ptrdiff_t>(First));
  Y.erase(Y.begin(), Y.begin() + static_cast<std::ptrdiff_t>(First));
  Colors.erase(Colors.begin(), Colors.begin() + static_cast<std::ptrdiff_t>(First));
  Labels.erase(Labels.begin(), Labels.begin() + static_cast<std::ptrdiff_t>(First));
}

void TTabSeries::DropBelow(double Min) {
  std::size_t keep = 0;
  for (std::size_t i = 0; i < X.size(); ++i) {
    if (X[i] < Min) continue;
    X[keep] = X[i];
    Y[keep] = Y[i];
    Colors[keep] = Colors[i];
    Labels[keep] = std::move(Labels[i]);
    ++keep;
  }
  if (keep != X.size()) ++Epoch;
  X.resize(keep);
  Y.resize(keep);
  Colors.resize(keep);
  Labels.resize(keep);
}

double TTabSeries::MaxY() const { return Y.empty() ? 0 : *std::max_element(Y.begin(), Y.end()); }
double TTabSeries::MinY() const { return Y.empty() ? 0 : *std::min_element(Y.begin(), Y.end()); }

double RoundUpScale(double X) {
  const double a = std::fabs(X);
  if (a > 60) return static_cast<double>(Trunc(X / 10) + 1) * 10;
  if (a > 1) return static_cast<double>(Trunc(X) + 1);
  if (a > 0.1) return static_cast<double>(Trunc(10 * X) + 1) / 10;
  if (a > 0.01) return static_cast<double>(Trunc(100 * X) + 1) / 100;
  return static_cast<double>(Trunc(1000 * X) + 1) / 1000;
}

}  // namespace orb

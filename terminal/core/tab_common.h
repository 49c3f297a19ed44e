// What the live tabs share: the data of a chart series as the tab models fill
// it (the windows hand it to the chart facade), axis ranges, the scale
// rounding of the terminal's charts, colours as the settings store them, and
// the ports through which a tab reports (journal lines, notices, bound
// events, block results).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "processing/detector_findings.h"
#include "processing/notice.h"

namespace orb {

class TRailWagon;

// A colour as the settings and the original charts store it: red in the low
// byte, then green, then blue.
using TTabColor = std::uint32_t;
inline constexpr TTabColor kTabColorDefault = 0x1FFFFFFF;  // the series' own colour
inline constexpr TTabColor TabRGB(int r, int g, int b) {
  return static_cast<TTabColor>(r) | (static_cast<TTabColor>(g) << 8) | (static_cast<TTabColor>(b) << 16);
}

// One series of a tab's chart: points with an optional colour and label each.
struct TTabSeries {
  std::string Title;
  TTabColor Color = 0;
  bool Active = true;
  std::vector<double> X;
  std::vector<double> Y;
  std::vector<TTabColor> Colors;      // kTabColorDefault: the series colour
  std::vector<std::string> Labels;
  // Grows by one whenever points are changed other than by appending (Clear,
  // DropFront, DropBelow, Replaced), so a view that copied the points knows
  // whether it may append the new ones or must take the series whole.
  std::uint64_t Epoch = 0;

  std::size_t Count() const { return X.size(); }
  bool Empty() const { return X.empty(); }
  void Clear();
  void Add(double x, double y, TTabColor color = kTabColorDefault, std::string label = {});
  // Keeps the points from index First on.
  void DropFront(std::size_t First);
  // Drops the points whose x lies below Min.
  void DropBelow(double Min);
  // The columns were written directly (whole arrays).
  void Replaced() { ++Epoch; }
  double MaxY() const;  // 0 when empty
  double MinY() const;  // 0 when empty
};

// An ordinate named by the kilometre and picket marks it lies beyond, as
// the ordinate axes' marks number them: 5,414 km is "5км,4пк+14м".
std::string OrdinateMarkText(double Ordinate);

// Where the car was along an ordinate graph: pairs of x (the graph's sample
// count) and route ordinate (km), x growing. The graph's bottom axis names
// its ticks by the ordinate there (OrdinateMarkText), so it reads by its
// marks whether or not a kilometre post or a picket is in view.
class TOrdinateTrace {
 public:
  void Clear();
  // A place further on; one at an x below the last starts the trace anew
  // (the counts began again), one at the last x is left out.
  void Add(double X, double Ordinate);
  // Forgets the places before Min but the last of them, so that Min itself
  // is still named.
  void DropBelow(double Min);
  std::size_t Count() const { return fX.size(); }
  // The ordinate at X: between the two places around it, or along the two
  // nearest beyond either end; nothing without a place.
  std::optional<double> OrdinateAt(double X) const;
  // The ordinate at X in km with three decimals in the user's notation;
  // empty without a place.
  std::string Label(double X) const;

 private:
  std::vector<double> fX, fOrdinate;
};

// Adds the places of the frame's first and last sub-sample: x = the sample
// plus Offset, the ordinate as Ordinate gives it; nothing without a route.
void TraceFrame(TOrdinateTrace& Trace, const TRailWagon& Wagon, std::int64_t Offset,
                double (TRailWagon::*Ordinate)(int) const);

struct TAxisRange {
  double Min = 0;
  double Max = 0;
  bool operator==(const TAxisRange&) const = default;
};

// The upper limit of a chart axis for the value X (signed): |X| > 60 → next
// ten, > 1 → next integer, > 0.1 → next tenth, > 0.01 → next hundredth, else
// next thousandth (each by truncation toward zero, plus one step).
double RoundUpScale(double X);

// Ports of a live tab. Every one may be left empty.
struct TTabPorts {
  // A journal line: the place ("ТРЦ", "САУТ" ...) and the text.
  std::function<void(const std::string& Place, const std::string& Text)> Journal;
  // A tray notice.
  TNoticeSink Notice;
  // Block results and bound events of the findings (each part may be null).
  TDetectorOutputs Outputs;
};

}  // namespace orb

// The mouse cursor over the charts the navigation follows (the trip chart,
// the TRC and the magnetic-field charts): a cross inside the plot, the
// ordinary arrow outside, the horizontal split while the right button pans,
// the west-east sizing cursor while the left button zooms (it wins when both
// are held).
#pragma once

namespace orb {

enum class TChartCursor { Arrow, Cross, SplitH, SizeWE };

inline TChartCursor ChartCursorShape(bool InPlot, bool LeftHeld, bool RightHeld) {
  if (LeftHeld) return TChartCursor::SizeWE;
  if (RightHeld) return TChartCursor::SplitH;
  return InPlot ? TChartCursor::Cross : TChartCursor::Arrow;
}

}  // namespace orb

// The protocol's pictures of a trip: the viewer's rail-circuit and SAUT
// pictures, drawn by charts of their own off-screen, as the protocol builder
// takes them.
#pragma once

#include <QImage>

#include "reports/protocol_builder.h"
#include "viewer/app/captures.h"

namespace orb {

// The protocol's pictures of a trip: the rail-circuit and SAUT pictures drawn
// by charts of their own, so the window's pages stay as they are, each titled
// with what it shows.
class TProtocolPictureSource {
 public:
  TProtocolPictureSource(const analysis::TInfoDB& Trip, const TViewerSettings& Settings);
  ~TProtocolPictureSource();
  // The trip's raw signals (the magnetisation is re-read from them); null:
  // the pictures show what the results hold.
  ITripSignals* Signals = nullptr;
  // The pictures for the protocol builder (valid while this source lives).
  TProtocolPictures Pictures();
  // The renderers, as they drew last.
  const TRCImageRenderer& RailCircuitRenderer() const { return fRCRenderer; }
  const TSAUTImageRenderer& SAUTRenderer() const { return fSAUTRenderer; }

 private:
  const analysis::TInfoDB& fTrip;
  TRCImageCharts fRC;
  TSAUTDetail fSAUT;
  TRCImageRenderer fRCRenderer;
  TSAUTImageRenderer fSAUTRenderer;
};

// The picture as a report's bitmap.
TReportBitmap ReportBitmapOf(const QImage& Image);

}  // namespace orb

/*
 * Draws a trip's rail-circuit and SAUT pictures on charts of its own and hands them over as report
 * bitmaps. Pictures() returns two callbacks that set a chart's title, let the renderer draw, and
 * pass the image through ReportBitmapOf. The callbacks capture this source and share its charts,
 * so a call replaces the titles left by the call before it.
 */
#include "viewer/app/protocol_pictures.h"

#include "platform/format.h"
#include "viewer/core/chart_helpers.h"
#include "viewer/core/protocol_run.h"

namespace orb {

TReportBitmap ReportBitmapOf(const QImage& Image) {
  if (Image.isNull()) return {};
  // In this format a pixel is one 32-bit QRgb; without the conversion the cast of the scan line
  // would misread images of other depths.
  const QImage image = Image.convertToFormat(QImage::Format_ARGB32);
  TReportBitmap bitmap(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) bitmap.SetPixel(x, y, line[x]);
  }
  return bitmap;
}

TProtocolPictureSource::TProtocolPictureSource(const analysis::TInfoDB& Trip, const TViewerSettings& Settings)
    : fTrip(Trip), fRC(Trip, Settings, Signals), fSAUT(Trip, Settings), fRCRenderer(fRC), fSAUTRenderer(fSAUT) {
  // Where the kilometre and picket marks are too few for a picture's path
  // axis, its value ticks name the ordinate.
  auto ordinate = [&Trip](double Distance) {
    return Format(CommaFormatSettings(), "%.3f", {DistanceToOrdinate(Trip, Distance)});
  };
  fRC.ChartALS.Axis(axBottom).LabelProvider = ordinate;
  fRC.ChartMagnet.Axis(axBottom).LabelProvider = ordinate;
  fRC.ChartMagnet.Axis(axTop).LabelProvider = ordinate;
}

TProtocolPictureSource::~TProtocolPictureSource() = default;

TProtocolPictures TProtocolPictureSource::Pictures() {
  TProtocolPictures p;
  p.RailCircuit = [this](int Entry, bool ShowALS, bool ShowMagnet) {
    // The upper chart names the block section.
    const std::string title = SectionPictureTitle(fTrip, Entry);
    // Both titles are written on each call, so the chart that goes without one loses its title
    // from the previous entry.
    fRC.ChartALS.Title = ShowALS ? title : std::string();
    fRC.ChartMagnet.Title = ShowALS ? std::string() : title;
    return ReportBitmapOf(fRCRenderer.Render(Entry, ShowALS, ShowMagnet));
  };
  p.SAUT = [this](int Point) {
    fSAUT.Chart.Title = SAUTPictureTitle(fTrip, Point);
    return ReportBitmapOf(fSAUTRenderer.Render(Point));
  };
  return p;
}

}  // namespace orb

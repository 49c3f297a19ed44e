#include "viewer/app/protocol_pictures.h"

namespace orb {

TReportBitmap ReportBitmapOf(const QImage& Image) {
  if (Image.isNull()) return {};
  const QImage image = Image.convertToFormat(QImage::Format_ARGB32);
  TReportBitmap bitmap(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) bitmap.SetPixel(x, y, line[x]);
  }
  return bitmap;
}

TProtocolPictureSource::TProtocolPictureSource(const analysis::TInfoDB& Trip, const TViewerSettings& Settings)
    : fRC(Trip, Settings, Signals), fSAUT(Trip, Settings), fRCRenderer(fRC), fSAUTRenderer(fSAUT) {}

TProtocolPictureSource::~TProtocolPictureSource() = default;

TProtocolPictures TProtocolPictureSource::Pictures() {
  TProtocolPictures p;
  p.RailCircuit = [this](int Entry, bool ShowALS, bool ShowMagnet) {
    return ReportBitmapOf(fRCRenderer.Render(Entry, ShowALS, ShowMagnet));
  };
  p.SAUT = [this](int Point) { return ReportBitmapOf(fSAUTRenderer.Render(Point)); };
  return p;
}

}  // namespace orb

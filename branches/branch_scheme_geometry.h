// The geometry of the branch scheme: the drawing scale (metres per pixel)
// within its bounds, distance <-> pixel conversions, the zoom of the mouse
// wheel and the view's begin distance while the position moves. No Qt: the
// scheme widget (widgets/branch_scheme.h), the scene and tests use it.
#pragma once

#include <cstdint>

namespace orb {

enum TDrawScale : std::uint8_t { sclTrip = 0, sclBlock = 1 };

class TSchemeGeometry {
 public:
  // Metres per pixel, kept within MinScale..MaxScale.
  double RtScale() const { return rtScale_; }
  // False when the value was unchanged (after the clamp).
  bool SetRtScale(double value);
  double MinScale() const { return minScale_; }
  double MaxScale() const { return maxScale_; }
  // Only without AutoScaleBounds (ignored otherwise); below 1 becomes 1, and
  // RtScale moves into the new bounds.
  void SetMinScale(double value);
  void SetMaxScale(double value);
  bool AutoScaleBounds() const { return autoBounds_; }
  void SetAutoScaleBounds(bool value);
  // round(RtScale / MaxScale x 100); setting it sets RtScale.
  int PercentScale() const;
  void SetPercentScale(int value);

  // The route length (km) and the image width (px); with AutoScaleBounds:
  // MinScale 1, MaxScale ceil(MainLen x 1000 / width) but at least 1, and
  // RtScale lowered to MaxScale.
  void SetSize(double mainLen, int imageWidth);
  double MainLen() const { return mainLen_; }

  // round(d x 1000 / RtScale); 0 when RtScale <= 0.
  int DistanceToPixels(double distance) const;
  double PixelsToDistance(int pixels) const { return pixels * rtScale_ / 1000.0; }
  int PixelLength() const { return DistanceToPixels(mainLen_); }
  // The scroll bar is needed when the route is at least as wide as the image.
  bool ScrollNeeded() const { return imageWidth_ > 0 && PixelLength() >= imageWidth_; }
  double ViewWidthKm() const { return PixelsToDistance(imageWidth_); }

  // The scale that shows begin..end widened by 0.15 km on each side (within
  // 0..MainLen); the left end of that span.
  double ScaleToSpan(double begin, double end);
  // Shows begin..end (within 0..MainLen) over the image width; the begin.
  double ScaleByDistance(double begin, double end);
  // The wheel: the delta is gathered; step = round(-230 / (Max - Min) x
  // RtScale + (250 Max - 20 Min) / (Max - Min)); the scale becomes
  // round(RtScale) + gathered div step once that differs (and the gathered
  // delta is dropped). True when the scale changed.
  bool ScroolScale(int wheelDelta);

  // The view's begin distance after the position moved to distance: the
  // marker stays in view; centred (LabelInCenter, or not travelling) keeps
  // it in the middle, else the view jumps only when the marker left it.
  // viewBegin is the current begin (-1: none yet).
  double FollowPosition(double distance, bool centred, double viewBegin) const;

 private:
  void ClampScale();

  double rtScale_ = 20;
  double minScale_ = 1;
  double maxScale_ = 100;
  bool autoBounds_ = true;
  double mainLen_ = 0;
  int imageWidth_ = 0;
  int wheelGathered_ = 0;
};

}  // namespace orb

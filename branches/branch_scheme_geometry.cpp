/*
 * Keeps the drawing scale between its bounds and converts between route kilometres and image
 * pixels. Changes of scale, whether from a span, a percentage or the wheel, end in SetRtScale,
 * where ClampScale has the last word, so a span method may show more or less than was asked.
 * SetSize has to run before the span and follow methods give useful results, since they depend on
 * the route length and image width it stores.
 */
#include "branches/branch_scheme_geometry.h"

#include <algorithm>
#include <cmath>

namespace orb {

// The inner max keeps the upper bound from falling below the lower one, which std::clamp does not
// allow. With a minimum of 200 and a maximum of 100 the scale becomes 200.
void TSchemeGeometry::ClampScale() { rtScale_ = std::clamp(rtScale_, minScale_, std::max(minScale_, maxScale_)); }

bool TSchemeGeometry::SetRtScale(double value) {
  const double old = rtScale_;
  rtScale_ = value;
  ClampScale();
  return rtScale_ != old;
}

void TSchemeGeometry::SetMinScale(double value) {
  if (autoBounds_) return;
  minScale_ = std::max(1.0, value);
  ClampScale();
}

void TSchemeGeometry::SetMaxScale(double value) {
  if (autoBounds_) return;
  maxScale_ = std::max(1.0, value);
  ClampScale();
}

void TSchemeGeometry::SetAutoScaleBounds(bool value) {
  autoBounds_ = value;
  // Running SetSize again with the stored values derives the bounds at once when the automatic
  // mode is switched on.
  SetSize(mainLen_, imageWidth_);
}

int TSchemeGeometry::PercentScale() const { return maxScale_ > 0 ? int(std::lround(rtScale_ / maxScale_ * 100)) : 0; }

void TSchemeGeometry::SetPercentScale(int value) { SetRtScale(value * maxScale_ / 100.0); }

void TSchemeGeometry::SetSize(double mainLen, int imageWidth) {
  mainLen_ = mainLen;
  imageWidth_ = imageWidth;
  if (!autoBounds_ || imageWidth_ <= 0) return;
  minScale_ = 1;
  maxScale_ = std::max(1.0, std::ceil(mainLen_ * 1000.0 / imageWidth_));
  ClampScale();
}

int TSchemeGeometry::DistanceToPixels(double distance) const {
  if (rtScale_ <= 0) return 0;
  return int(std::lround(distance * 1000.0 / rtScale_));
}

double TSchemeGeometry::ScaleToSpan(double begin, double end) {
  const double left = std::max(0.0, begin - 0.15);
  const double right = std::min(mainLen_, end + 0.15);
  if (imageWidth_ > 0 && right > left) SetRtScale((right - left) * 1000.0 / imageWidth_);
  return left;
}

double TSchemeGeometry::ScaleByDistance(double begin, double end) {
  begin = std::max(0.0, begin);
  end = std::min(mainLen_, end);
  if (imageWidth_ > 0 && end > begin) SetRtScale((end - begin) * 1000.0 / imageWidth_);
  return begin;
}

bool TSchemeGeometry::ScroolScale(int wheelDelta) {
  if (maxScale_ == minScale_) return false;
  wheelGathered_ += wheelDelta;
  const double span = maxScale_ - minScale_;
  // The divisor falls in a straight line from 250 at the minimum scale to 20 at the maximum, so
  // zooming speeds up when zoomed out. With bounds 1..100 and scale 20 it is 206: a delta of 120
  // divides to 0 and stays gathered, a second one makes 240 and moves the scale to 21.
  const long step = std::lround(-230.0 / span * rtScale_ + (250.0 * maxScale_ - 20.0 * minScale_) / span);
  if (step == 0) return false;
  const double scale = double(std::lround(rtScale_) + wheelGathered_ / step);
  if (scale == rtScale_) return false;
  wheelGathered_ = 0;
  return SetRtScale(scale);
}

double TSchemeGeometry::FollowPosition(double distance, bool centred, double viewBegin) const {
  const int x = DistanceToPixels(distance);
  const int reach = centred ? imageWidth_ / 2 : imageWidth_;
  if (x < reach || !ScrollNeeded()) return 0;
  const double halfView = PixelsToDistance(imageWidth_ / 2);
  // Near the end of the route the view stops at its last full width instead of running past it.
  if (PixelLength() - x < reach) return PixelsToDistance(PixelLength() - imageWidth_);  // the right end
  const bool outside = viewBegin < 0 || distance < viewBegin || distance > viewBegin + ViewWidthKm();
  if (outside || centred) return distance - halfView;
  return viewBegin;
}

}  // namespace orb

// A look at a rendered window in the programs' window tests.
#pragma once

#include <QImage>

namespace orb::testing {

// True when the image has more than one colour.
inline bool HasContent(const QImage& img) {
  if (img.isNull()) return false;
  const QRgb first = img.pixel(0, 0);
  for (int y = 0; y < img.height(); y += 3)
    for (int x = 0; x < img.width(); x += 3)
      if (img.pixel(x, y) != first) return true;
  return false;
}

}  // namespace orb::testing

// Helpers of the viewer's form tests: render a widget to a PNG file of the
// test's run folder and check that it shows something.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <string>

namespace orb::testing {

// Renders the widget, saves it as <name>.png in the working folder and
// returns the image.
inline QImage RenderToFile(QWidget& w, const std::string& name) {
  w.ensurePolished();
  if (!w.isVisible()) w.show();
  QImage img = w.grab().toImage();
  img.save(QString::fromStdString(name + ".png"));
  return img;
}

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

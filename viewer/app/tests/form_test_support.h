// Helpers of the viewer's form tests: render a widget to a PNG file of the
// test's run folder and check that it shows something, find a tool button,
// open a trip and step through it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <string>

#include "testing/widget_image.h"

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

// The window's tool button whose hint or text is label; nullptr when none.
inline QToolButton* ToolButton(QWidget& w, const QString& label) {
  for (QToolButton* b : w.findChildren<QToolButton*>())
    if (b->toolTip() == label || b->text() == label) return b;
  return nullptr;
}

// Opens the first trip of the folder Data in the main window through its
// trip-open form, as the user does.
template <class TMainWindow>
void OpenFirstTrip(TMainWindow& w, const std::string& Data) {
  w.OpenModel().OpenDataDirectory(Data);
  w.TripOpenForm()->SelectData();
  w.TripOpenForm()->SelectLine(0);
  w.TripOpenForm()->OpenTrip();
}

// On an opened trip of the main window: the right arrow steps the navigation
// line a point on through the window's key filter, a step goes to the next
// rail circuit, the chart zooms in and back.
template <class TMainWindow>
void StepAndZoom(TMainWindow& w) {
  QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  QApplication::sendEvent(w.Pages(), &right);
  EXPECT_EQ(w.NavLine()->Position().NDataPoint, 1);
  w.Navigation().StepRailCircuit(false);
  EXPECT_EQ(w.NavLine()->Position().NData, 1);
  w.Navigation().ZoomPlus();
  w.Navigation().ZoomNorm();
}

}  // namespace orb::testing

// Helpers of the viewer's form tests: render a widget to a PNG file of the
// test's run folder and check that it shows something, find a tool button,
// the window's pages, the trip chart and the route strip, open a trip and
// step through it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <string>

#include "analysis/resources_bd.h"
#include "testing/widget_image.h"
#include "viewer/app/protocol_form.h"
#include "viewer/app/trip_open_form.h"
#include "widgets/branch_scheme.h"
#include "widgets/chart_widget.h"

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

// Lets a window lay itself out: the charts' minimum heights follow their
// first layout, the window's layout follows them (each shown chart drawn
// with its data as it stands).
inline void SettleCharts(QWidget& w) {
  for (int pass = 0; pass < 4; ++pass) {
    QApplication::processEvents();
    for (TChartWidget* c : w.findChildren<TChartWidget*>())
      if (c->isVisible()) {
        c->SyncNow();
        c->replot();
      }
  }
  QApplication::processEvents();
}

// The entry of a loaded trip that holds a data point; -1 when none does.
inline int EntryOfPoint(const analysis::TInfoDB& Trip, int Point) {
  for (int i = 0; i < Trip.Count; ++i) {
    const analysis::TData& d = Trip.Data[static_cast<std::size_t>(i)];
    if (d.DataPointBegin <= Point && Point <= d.DataPointEnd) return i;
  }
  return -1;
}

// The window's tool button whose hint or text is label; nullptr when none.
inline QToolButton* ToolButton(QWidget& w, const QString& label) {
  for (QToolButton* b : w.findChildren<QToolButton*>())
    if (b->toolTip() == label || b->text() == label) return b;
  return nullptr;
}

// The main window's trip-open form (a page of the window).
template <class TMainWindow>
TFormOpenFileORBBD* OpenForm(TMainWindow& w) {
  return w.template findChild<TFormOpenFileORBBD*>();
}

// The main window's protocol page once "Протокол проезда" has made it;
// nullptr before.
template <class TMainWindow>
TFormReportRoad* ProtocolPage(TMainWindow& w) {
  return w.template findChild<TFormReportRoad*>();
}

// The main window's trip chart: the chart widget that draws its trip chart
// model; nullptr when none does.
template <class TMainWindow>
TChartWidget* TripChart(TMainWindow& w) {
  w.Pages();  // the main panel is made on its first need
  for (TChartWidget* c : w.template findChildren<TChartWidget*>())
    if (c->Model() == &w.TripChartModel()) return c;
  return nullptr;
}

// The main window's route strip: its branch scheme, not the trip-open
// form's preview; nullptr when there is none.
template <class TMainWindow>
TBranchSchemeWidget* RouteStrip(TMainWindow& w) {
  w.Pages();  // the main panel is made on its first need
  for (TBranchSchemeWidget* s : w.template findChildren<TBranchSchemeWidget*>())
    if (s != testing::OpenForm(w)->RouteScheme()) return s;
  return nullptr;
}

// Opens the first trip of the folder Data in the main window through its
// trip-open form, as the user does.
template <class TMainWindow>
void OpenFirstTrip(TMainWindow& w, const std::string& Data) {
  w.OpenModel().OpenDataDirectory(Data);
  testing::OpenForm(w)->SelectData();
  testing::OpenForm(w)->SelectLine(0);
  testing::OpenForm(w)->OpenTrip();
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

// What the terminal's window tests share: the Qt loop pumped up to a state
// within a bound and an action on the next modal dialog; the look at a
// rendered window is the programs' common one.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "widgets/chart_widget.h"

#include "testing/widget_image.h"

namespace orb::test {

using testing::HasContent;

// Runs the Qt loop until Done or the bound; Done's last answer.
inline bool PumpUntil(const std::function<bool()>& Done, std::chrono::seconds Bound = std::chrono::seconds(60)) {
  const auto end = std::chrono::steady_clock::now() + Bound;
  while (!Done() && std::chrono::steady_clock::now() < end) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return Done();
}

// A widget of a window by its object name; a missing one fails the test
// (and is null).
template <class T = QWidget>
T* Named(const QWidget& W, const QString& Name) {
  T* found = W.findChild<T*>(Name);
  if (!found) ADD_FAILURE() << "no widget " << Name.toStdString();
  return found;
}

// The main window's status panel (0..4), route source (0 none, 1 a route of
// the database, 2 the trip continued) and route combo box (0 route section,
// 1 way, 2 block section, 3 next way).
inline QLabel* StatusPanel(const QWidget& W, int Index) { return Named<QLabel>(W, QString("StatusPanel%1").arg(Index)); }
inline QRadioButton* RouteSource(const QWidget& W, int Source) {
  return Named<QRadioButton>(W, QString("rgSelectRouts%1").arg(Source));
}
inline QComboBox* RouteCombo(const QWidget& W, int Index) {
  static const char* const kNames[] = {"cmbRouteCE", "cmbRouteWays", "cmbRouteRC", "cmbNextWay"};
  return Named<QComboBox>(W, kNames[Index]);
}

// Runs Act on the next modal dialog once it is open (within the command that
// opens it); Act ends the dialog.
template <class TDialog>
void WhenOpen(std::function<void(TDialog&)> Act) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, Act] {
    auto* d = qobject_cast<TDialog*>(QApplication::activeModalWidget());
    if (!d || !d->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    Act(*d);
  });
  timer->start(10);
}

// Every text a window shows the operator: its title, the captions of its
// labels, buttons, boxes and groups, the page titles, the hints of widgets
// and actions, and the titles of its charts, their axes and series.
inline std::set<std::string> WindowTexts(const QWidget& W) {
  std::set<std::string> t;
  auto add = [&t](const QString& s) {
    if (!s.isEmpty()) t.insert(s.toStdString());
  };
  add(W.windowTitle());
  std::vector<const QWidget*> all{&W};
  for (const QWidget* c : W.findChildren<QWidget*>()) all.push_back(c);
  for (const QWidget* w : all) {
    add(w->toolTip());
    for (const QAction* a : w->actions()) {
      add(a->text());
      add(a->toolTip());
    }
    if (auto* l = qobject_cast<const QLabel*>(w)) add(l->text());
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) add(b->text());
    if (auto* g = qobject_cast<const QGroupBox*>(w)) add(g->title());
    if (auto* p = qobject_cast<const QTabWidget*>(w))
      for (int i = 0; i < p->count(); ++i) add(p->tabText(i));
    if (auto* c = qobject_cast<const TChartWidget*>(w); c && c->Model()) {
      const TChartModel& m = *c->Model();
      t.insert(m.Title);
      for (int a = 0; a < m.AxisCount(); ++a) t.insert(m.Axis(a).Title);
      for (int i = 0; i < m.SeriesCount(); ++i) t.insert(m.Series(i).Title);
    }
  }
  t.erase("");
  return t;
}

}  // namespace orb::test

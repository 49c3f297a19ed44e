// Docking of tab views: each form lives in a page of a QTabWidget or, undocked,
// as a window of its own. A tab form is never closed: closing its window
// docks it back, and asking a docked form to close (ToggleDock) undocks it.
// A tab is torn off by dragging it: pressed on the tab bar and moved at
// least kDragStart pixels, it is dropped the moment it reaches the window's
// surface off the tab bar (or where it is let go there); its window opens at
// that point, whole on the screen. A drag that reaches a widget named by
// EndDragsOn ends there and tears nothing off; one let go on the tab bar or
// outside the window neither. The tab bar's row across the tab widget, and
// the few pixels between it and a drag end just above it, count as the tab
// bar. A page named by DragsFromSurface is dragged by
// a press on its own free surface as well. The place of an undocked window is
// remembered and used again the next time.
//
//   TTabDocker docker(ui->pages);
//   docker.AddForm(alsTab, " АЛС ");
//   docker.EndDragsOn(ui->schemeStrip);  // dragging a tab there drops nothing
//   docker.ToggleDock(alsTab);           // the tab form's close command
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>
#include <map>
#include <vector>

class QTabWidget;
class QWidget;

namespace orb {

class TTabDocker : public QObject {
  Q_OBJECT
 public:
  explicit TTabDocker(QTabWidget* tabs);

  // Puts the form into a new page with the title (docked).
  void AddForm(QWidget* form, const QString& title);
  bool IsDocked(QWidget* form) const;
  void Dock(QWidget* form);
  void Undock(QWidget* form);
  // Undocks a docked form, docks an undocked one.
  void ToggleDock(QWidget* form);
  // A widget of the window on which a dragged tab's drag ends without a drop.
  void EndDragsOn(QWidget* widget);
  // A page whose own surface (pressed where none of its controls is) starts
  // a drag of the page, as its tab does.
  void DragsFromSurface(QWidget* page);

  // Called after a form was docked (true) or undocked (false).
  std::function<void(QWidget* form, bool docked)> OnDockChanged;

  // The mouse travel that begins a drag of a tab, pixels.
  static constexpr int kDragStart = 5;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Entry {
    QWidget* page = nullptr;
    QRect floatingGeometry;
    bool docked = true;
  };
  Entry* Find(QWidget* form);
  const Entry* Find(QWidget* form) const;
  QWidget* FormOfPage(QWidget* page) const;
  // What lies under a point of the screen for a dragged tab.
  enum class TDragTarget { Outside, TabBar, DragEnd, Surface };
  TDragTarget TargetAt(const QPoint& global) const;
  // The point lies in the tab bar's row of the tab widget, or between it
  // and a drag end right above it (within kDragEndGap).
  bool InTabBarRow(const QPoint& global) const;
  static constexpr int kDragEndGap = 12;
  // The dragged tab at a point of the screen: dropped on the surface (the
  // drag ends), the drag ended on a drag end; Release: the button let go
  // there (the drag ends wherever it is).
  void DragTo(const QPoint& global, bool Release);
  // A drop of a dragged tab at a point of the screen.
  void Drop(QWidget* page, const QPoint& global);
  // The mouse on the tab bar or on a page's own surface: a press picks the
  // page to drag, a move drags it, a release ends the drag.
  void Press(QWidget* page, const QPoint& global);
  void Move(const QPoint& global, Qt::MouseButtons buttons, QWidget* cursorOn);
  void Release(const QPoint& global, Qt::MouseButton button, QWidget* cursorOn);
  // Keeps a window whole within the screen it is on.
  static void KeepOnScreen(QWidget* window);

  QTabWidget* tabs_;
  std::map<QWidget*, Entry> forms_;
  std::vector<QPointer<QWidget>> dragEnds_;
  std::vector<QPointer<QWidget>> dragSurfaces_;
  // The drag of a tab: the page pressed, where, and whether it moved enough.
  QWidget* pressedPage_ = nullptr;
  QPoint pressedAt_;
  bool dragging_ = false;
};

}  // namespace orb

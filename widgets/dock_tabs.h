// Docking of tab views: each form lives in a page of a QTabWidget or, undocked,
// as a window of its own. A tab form is never closed: closing its window
// docks it back, and asking a docked form to close (ToggleDock) undocks it.
// A tab is torn off by dragging it: pressed on the tab bar, moved at least
// kDragStart pixels and let go on the window's surface off the tab bar; the
// window opens there, whole on the screen. The place of an undocked window
// is remembered and used again the next time.
//
//   TTabDocker docker(ui->pages);
//   docker.AddForm(alsTab, " АЛС ");
//   docker.ToggleDock(alsTab);           // the tab form's close command
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <map>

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
  // A drop of a dragged tab at a point of the screen.
  void Drop(QWidget* page, const QPoint& global);
  // Keeps a window whole within the screen it is on.
  static void KeepOnScreen(QWidget* window);

  QTabWidget* tabs_;
  std::map<QWidget*, Entry> forms_;
  // The drag of a tab: the page pressed, where, and whether it moved enough.
  QWidget* pressedPage_ = nullptr;
  QPoint pressedAt_;
  bool dragging_ = false;
};

}  // namespace orb

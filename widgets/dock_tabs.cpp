#include "widgets/dock_tabs.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include "widgets/layouts.h"
#include "widgets/window_geometry.h"

namespace orb {

TTabDocker::TTabDocker(QTabWidget* tabs) : QObject(tabs), tabs_(tabs) { tabs_->tabBar()->installEventFilter(this); }

QWidget* TTabDocker::FormOfPage(QWidget* page) const {
  for (const auto& [form, entry] : forms_)
    if (entry.page == page && entry.docked) return form;
  return nullptr;
}

void TTabDocker::EndDragsOn(QWidget* widget) {
  if (widget) dragEnds_.emplace_back(widget);
}

void TTabDocker::DragsFromSurface(QWidget* page) {
  if (!page || tabs_->indexOf(page) < 0) return;
  dragSurfaces_.emplace_back(page);
  page->installEventFilter(this);
}

TTabDocker::TDragTarget TTabDocker::TargetAt(const QPoint& global) const {
  auto under = [&global](const QWidget* w) { return w->isVisible() && w->rect().contains(w->mapFromGlobal(global)); };
  if (!under(tabs_->window())) return TDragTarget::Outside;
  if (under(tabs_->tabBar())) return TDragTarget::TabBar;
  for (const QPointer<QWidget>& w : dragEnds_)
    if (w && w->window() == tabs_->window() && under(w)) return TDragTarget::DragEnd;
  if (InTabBarRow(global)) return TDragTarget::TabBar;
  return TDragTarget::Surface;
}

bool TTabDocker::InTabBarRow(const QPoint& global) const {
  // The tab bar's row across the tab widget, up to a drag end just above
  // it (the few pixels between them are no surface to drop a tab on): a
  // tab dragged up through them to the drag end goes on.
  QWidget* window = tabs_->window();
  const QPoint p = window->mapFromGlobal(global);
  const QRect pages(tabs_->mapTo(window, QPoint(0, 0)), tabs_->size());
  const QRect bar(tabs_->tabBar()->mapTo(window, QPoint(0, 0)), tabs_->tabBar()->size());
  int top = std::min(pages.top(), bar.top());
  for (const QPointer<QWidget>& w : dragEnds_) {
    if (!w || w->window() != window || !w->isVisible()) continue;
    const QRect end(w->mapTo(window, QPoint(0, 0)), w->size());
    const bool above = end.bottom() < bar.top() && end.left() <= pages.right() && end.right() >= pages.left();
    if (above && end.bottom() >= top - kDragEndGap) top = std::min(top, end.bottom() + 1);
  }
  return p.x() >= pages.left() && p.x() <= pages.right() && p.y() >= top && p.y() <= bar.bottom();
}

void TTabDocker::DragTo(const QPoint& global, bool Release) {
  QWidget* page = pressedPage_;
  const TDragTarget target = TargetAt(global);
  // Over the window's surface the tab drops at once; a drag end ends the
  // drag; the tab bar and the world outside keep it going until let go.
  if (!Release && target != TDragTarget::Surface && target != TDragTarget::DragEnd) return;
  pressedPage_ = nullptr;
  dragging_ = false;
  tabs_->tabBar()->unsetCursor();
  if (target == TDragTarget::Surface && page) Drop(page, global);
}

void TTabDocker::Drop(QWidget* page, const QPoint& global) {
  QWidget* form = FormOfPage(page);
  if (!form) return;  // a page of no tab form (the main sheet)
  Entry* e = Find(form);
  if (!e->floatingGeometry.isValid()) e->floatingGeometry = QRect(global, e->page->size());
  else e->floatingGeometry.moveTopLeft(global);
  Undock(form);
}

void TTabDocker::KeepOnScreen(QWidget* window) { KeepWholeOnScreen(*window); }

TTabDocker::Entry* TTabDocker::Find(QWidget* form) {
  auto it = forms_.find(form);
  return it == forms_.end() ? nullptr : &it->second;
}

const TTabDocker::Entry* TTabDocker::Find(QWidget* form) const { return const_cast<TTabDocker*>(this)->Find(form); }

void TTabDocker::AddForm(QWidget* form, const QString& title) {
  if (!form || Find(form)) return;
  auto* page = new QWidget;
  auto* layout = Marginless<QVBoxLayout>(page);
  layout->addWidget(form);
  tabs_->addTab(page, title);
  form->installEventFilter(this);
  forms_[form] = Entry{page, QRect(), true};
  connect(form, &QObject::destroyed, this, [this, form] { forms_.erase(form); });
}

bool TTabDocker::IsDocked(QWidget* form) const {
  const Entry* e = Find(form);
  return e && e->docked;
}

void TTabDocker::Undock(QWidget* form) {
  Entry* e = Find(form);
  if (!e || !e->docked) return;
  const int index = tabs_->indexOf(e->page);
  const QString title = tabs_->tabText(index).trimmed();
  const QSize size = e->page->size();
  e->docked = false;
  form->setParent(nullptr, Qt::Window);
  form->setWindowTitle(form->windowTitle().isEmpty() ? title : form->windowTitle());
  if (e->floatingGeometry.isValid())
    form->setGeometry(e->floatingGeometry);
  else if (size.isValid() && !size.isEmpty())
    form->resize(size);
  tabs_->setTabVisible(index, false);
  KeepOnScreen(form);
  form->show();
  KeepOnScreen(form);
  if (OnDockChanged) OnDockChanged(form, false);
}

void TTabDocker::Dock(QWidget* form) {
  Entry* e = Find(form);
  if (!e || e->docked) return;
  e->floatingGeometry = form->geometry();
  e->docked = true;
  form->hide();
  form->setParent(e->page, Qt::Widget);
  e->page->layout()->addWidget(form);
  form->show();
  const int index = tabs_->indexOf(e->page);
  tabs_->setTabVisible(index, true);
  tabs_->setCurrentIndex(index);
  if (OnDockChanged) OnDockChanged(form, true);
}

void TTabDocker::ToggleDock(QWidget* form) {
  if (IsDocked(form))
    Undock(form);
  else
    Dock(form);
}

void TTabDocker::Press(QWidget* page, const QPoint& global) {
  pressedPage_ = page;
  pressedAt_ = global;
  dragging_ = false;
}

void TTabDocker::Move(const QPoint& global, Qt::MouseButtons buttons, QWidget* cursorOn) {
  if (!pressedPage_ || !(buttons & Qt::LeftButton)) return;
  if (!dragging_ && (global - pressedAt_).manhattanLength() >= kDragStart) {
    dragging_ = true;
    if (FormOfPage(pressedPage_)) cursorOn->setCursor(Qt::DragMoveCursor);
  }
  if (dragging_) DragTo(global, false);
}

void TTabDocker::Release(const QPoint& global, Qt::MouseButton button, QWidget* cursorOn) {
  if (dragging_ && button == Qt::LeftButton) DragTo(global, true);
  pressedPage_ = nullptr;
  dragging_ = false;
  cursorOn->unsetCursor();
}

bool TTabDocker::eventFilter(QObject* watched, QEvent* event) {
  auto* bar = tabs_->tabBar();
  // The page pressed: a tab of the bar, or a page by its own surface.
  QWidget* surface = nullptr;
  if (watched != bar)
    for (const QPointer<QWidget>& w : dragSurfaces_)
      if (w && w == watched) surface = w;
  if (watched == bar || surface) {
    QWidget* on = surface ? surface : bar;
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(event);
        QWidget* page = nullptr;
        if (m->button() == Qt::LeftButton) {
          if (surface) {
            // Pressed on one of its controls, the press is the control's.
            if (!surface->childAt(m->position().toPoint())) page = surface;
          } else {
            const int index = bar->tabAt(m->position().toPoint());
            page = index >= 0 ? tabs_->widget(index) : nullptr;
          }
        }
        Press(page, m->globalPosition().toPoint());
        break;
      }
      case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(event);
        Move(m->globalPosition().toPoint(), m->buttons(), on);
        break;
      }
      case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(event);
        Release(m->globalPosition().toPoint(), m->button(), on);
        break;
      }
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }
  if (event->type() == QEvent::Close) {
    auto* form = qobject_cast<QWidget*>(watched);
    Entry* e = form ? Find(form) : nullptr;
    if (e) {
      // A tab form never closes: its window goes back into the tab.
      event->ignore();
      if (!e->docked) Dock(form);
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace orb

// The meta-object code of this file's classes is compiled with it, so that a
// program links only the widgets it uses (and their libraries).
#include "moc_dock_tabs.cpp"

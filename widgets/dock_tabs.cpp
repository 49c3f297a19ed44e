#include "widgets/dock_tabs.h"

#include <QCloseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include "widgets/layouts.h"

namespace orb {

TTabDocker::TTabDocker(QTabWidget* tabs) : QObject(tabs), tabs_(tabs) {
  connect(tabs_, &QTabWidget::tabBarDoubleClicked, this, [this](int index) {
    QWidget* page = tabs_->widget(index);
    for (auto& [form, entry] : forms_)
      if (entry.page == page && entry.docked) {
        Undock(form);
        return;
      }
  });
}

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
  form->show();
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

bool TTabDocker::eventFilter(QObject* watched, QEvent* event) {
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

// The route panel of orbatlas: the haul filter, the offered hauls, the "-->"
// and "<--" buttons and the chosen hauls, over TRouteBuilder. It stands in
// place of the parameter grid while a route is built; "Применить" and
// "Отмена " of the parameter panel finish it.
#pragma once
#include <QWidget>

#include "editor/core/route_builder.h"

class QLineEdit;
class QListWidget;
class QToolButton;

namespace orb {

class TRoutePanel : public QWidget {
  Q_OBJECT
 public:
  TRoutePanel(TRouteBuilder& builder, QWidget* parent = nullptr);
  QLineEdit* Filter() const { return filter_; }
  QListWidget* Offered() const { return offered_; }
  QListWidget* Chosen() const { return chosen_; }
  QToolButton* AddButton() const { return add_; }
  QToolButton* RemoveButton() const { return remove_; }
  void Refill();

 private:
  TRouteBuilder& builder_;
  QLineEdit* filter_;
  QListWidget* offered_;
  QListWidget* chosen_;
  QToolButton* add_;
  QToolButton* remove_;
  bool filling_ = false;
};

}  // namespace orb

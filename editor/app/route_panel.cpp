/*
 * Ties a filter box, two haul lists and two buttons to a TRouteBuilder, which holds the route's
 * state. User actions only call the builder; the lists and button states change when Refill()
 * copies that state back. The constructor does not call Refill(), so the lists start empty.
 */
#include "editor/app/route_panel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "widgets/layouts.h"
#include "widgets/qt_text.h"

namespace orb {

TRoutePanel::TRoutePanel(TRouteBuilder& builder, QWidget* parent) : QWidget(parent), builder_(builder) {
  setObjectName("pnlRoute");
  auto* layout = Marginless<QVBoxLayout>(this);
  filter_ = new QLineEdit(this);
  filter_->setObjectName("edtHaulFilter");
  offered_ = new QListWidget(this);
  offered_->setObjectName("lstbxRouteSelHauls");
  chosen_ = new QListWidget(this);
  chosen_->setObjectName("lstbxRouteHauls");
  add_ = new QToolButton(this);
  add_->setText("-->");
  add_->setToolTip("Добавить перегон в маршрут");
  remove_ = new QToolButton(this);
  remove_->setText("<--");
  remove_->setToolTip("Удалить последний перегон маршрута");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(add_);
  buttons->addWidget(remove_);
  buttons->addStretch();
  layout->addWidget(filter_);
  layout->addWidget(offered_, 1);
  layout->addLayout(buttons);
  layout->addWidget(chosen_, 1);
  connect(filter_, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (!filling_) builder_.SetFilterText(t.toStdString());
  });
  connect(offered_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!filling_) builder_.Select(row);
  });
  connect(add_, &QToolButton::clicked, this, [this] { builder_.Add(); });
  // Add() takes no row: the first click has already made the line current and so passed it to
  // Select().
  connect(offered_, &QListWidget::itemDoubleClicked, this, [this] { builder_.Add(); });
  connect(remove_, &QToolButton::clicked, this, [this] { builder_.Remove(); });
  connect(chosen_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    // With three chosen hauls only row 2 passes; Remove() takes no row either.
    if (chosen_->row(item) == chosen_->count() - 1) builder_.Remove();  // only the last one
  });
}

void TRoutePanel::Refill() {
  // Clearing and filling emit the same signals as the user's actions; the flag keeps them from
  // calling back into the builder.
  filling_ = true;
  offered_->clear();
  for (const auto& h : builder_.Offered()) offered_->addItem(Q(h));
  // Needs the items in place; -1 leaves no line current.
  offered_->setCurrentRow(builder_.Selected());
  chosen_->clear();
  for (const auto& h : builder_.Chosen()) chosen_->addItem(Q(h));
  filter_->setVisible(builder_.FilterVisible());
  // Setting an equal text again would throw the cursor to the end while the user types.
  if (builder_.FilterVisible() && filter_->text().toStdString() != builder_.FilterText())
    filter_->setText(Q(builder_.FilterText()));
  add_->setEnabled(builder_.AddEnabled());
  remove_->setEnabled(builder_.RemoveEnabled());
  filling_ = false;
}

}  // namespace orb

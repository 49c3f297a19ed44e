// The route parts of the terminal's main window: the route section, way,
// block section and next-way combo boxes bound to the catalogue, the
// scheme's scale controls and the drawer settings.
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QWidget>
#include <tuple>

#include "branches/branch_lines_drawer.h"
#include "terminal/app/term_main_window.h"
#include "terminal/core/term_engine.h"
#include "terminal/core/term_main_form.h"
#include "terminal/core/term_route.h"
#include "widgets/branch_scheme.h"
#include "widgets/catalogue_views.h"
#include "widgets/layouts.h"

namespace orb {

// Each row of the table becomes one grid column, caption in row 0 and combo box in row 1. The
// views object is created first because every combo box is bound through it. Both widgets are also
// kept in lists, so that RefreshRouteCombos can show or hide them together.
QWidget* TTermMainWindow::BuildRouteCombos() {
  TTerminalEngine& engine = form_.Engine();
  views_ = std::make_unique<TCatalogueViews>(engine.Branches());
  views_->SetHighLightSelectedControl(false);
  auto* box = new QWidget;
  auto* grid = Marginless<QGridLayout>(box);
  const std::tuple<const char*, const char*, TCatalogueList> combos[] = {
      {"Участок маршрута", "cmbRouteCE", clBranchItemsList},
      {"Путь", "cmbRouteWays", clWayList},
      {"БУ", "cmbRouteRC", clBlockList},
      {"Сл.путь", "cmbNextWay", clNextWayList}};
  int column = 0;
  for (const auto& [caption, name, role] : combos) {
    auto* label = new QLabel(caption);
    auto* combo = new QComboBox;
    combo->setObjectName(name);
    views_->BindList(role, combo, [this] { Refresh(); });
    grid->addWidget(label, 0, column);
    grid->addWidget(combo, 1, column);
    // Stretches are 3, 1, 1 and 1, so the route section gets about half of the spare width and the
    // others a sixth each.
    grid->setColumnStretch(column, role == clBranchItemsList ? 3 : 1);
    routeComboCaptions_.push_back(label);
    routeCombos_.push_back(combo);
    ++column;
  }
  return box;
}

void TTermMainWindow::RefreshRouteCombos() {
  TTerminalEngine& engine = form_.Engine();
  // The combo boxes belong to routes from the database (and their trips).
  const bool visible = engine.RouteChoice().RouteControlsShown();
  for (QWidget* w : routeCombos_) w->setVisible(visible);
  for (QWidget* w : routeComboCaptions_) w->setVisible(visible);
  ApplyDrawerSettings();
}

// The manual correction is the inverse of EnabledCorrBD. The next three settings reach the scheme
// only when they differ from what it holds, so a repeated call with unchanged settings skips those
// setters.
void TTermMainWindow::ApplyDrawerSettings() {
  TTerminalEngine& engine = form_.Engine();
  const TSets& sets = engine.Sets();
  engine.Drawer().SetManualCorrection(!sets.EnabledCorrBD);
  if (scheme_->ShowPOrdin() != sets.ShowPOrdinBD) scheme_->SetShowPOrdin(sets.ShowPOrdinBD);
  if (scheme_->ShowLabelText() != sets.ShowLabelTextBD) scheme_->SetShowLabelText(sets.ShowLabelTextBD);
  if (scheme_->HighLightLimits() != sets.HighLightLimitsBD) scheme_->SetHighLightLimits(sets.HighLightLimitsBD);
  scheme_->SetLabelInCenter(engine.Modes().LabelInCenterBD);
}

// With no route source the scheme leaves automatic bounds and takes a fixed maximum of 100;
// otherwise the bounds are automatic and it is scaled to the block section. Both branches end by
// bringing the slider and the edit into step.
void TTermMainWindow::ScaleRouteScheme() {
  if (form_.Engine().Modes().SelectRoute == kRouteNone) {
    scheme_->SetAutoScaleBounds(false);
    scheme_->SetMaxScale(100.0);
  } else {
    scheme_->SetAutoScaleBounds(true);
    scheme_->Scale(sclBlock, false);
  }
  ShowPercentScale();
}

void TTermMainWindow::ShowPercentScale() {
  // setValue emits valueChanged when the number changes, so the flag marks the change as the
  // program's own. The former value is put back rather than false, which keeps the flag up for an
  // outer update.
  const bool was = updatingRoute_;
  updatingRoute_ = true;
  scale_->setValue(scheme_->PercentScale());
  scaleEdit_->setText(QString::number(scheme_->PercentScale()));
  updatingRoute_ = was;
}

}  // namespace orb

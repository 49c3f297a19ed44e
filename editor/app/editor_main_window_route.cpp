// The editor's main window: the parameter panel and the route panel in its
// place, editing and adding objects, the route's check.
#include "editor/app/editor_main_window.h"

#include "editor/app/editor_guard.h"

#include <memory>
#include <utility>

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "database/udtmdlorb.h"
#include "editor/app/branch_dialogs.h"
#include "editor/app/editor_dialogs.h"
#include "editor/app/group_editor_dialog.h"
#include "editor/app/param_panel.h"
#include "editor/app/route_panel.h"
#include "editor/core/branch_commands.h"
#include "editor/core/branch_files.h"
#include "editor/app/tools_window.h"
#include "editor/core/dorvik_import.h"
#include "editor/core/delete_objects.h"
#include "editor/core/route_check.h"
#include "editor/core/small_dialogs.h"
#include "model/prm_patterns.h"
#include "model/rail_objects.h"
#include "platform/datetime.h"
#include "platform/exception.h"
#include "platform/file_operations.h"
#include "platform/format.h"
#include "platform/registry.h"
#include "platform/ini_file.h"
#include "platform/user_messages.h"
#include "widgets/about_form.h"
#include "widgets/branch_scheme.h"
#include "widgets/help_window.h"
#include "widgets/layouts.h"
#include "widgets/qt_prompts.h"
#include "widgets/qt_text.h"
#include "widgets/worker_wait.h"

namespace orb {

namespace {

constexpr char kAddingTitle[] = "Добавление ж.-д. объекта";
constexpr char kNoDatabaseForAdding[] =
    "Нет соединения с БД!\r\nОбъекты добавляются в БД: откройте её (\"Файл\" - \"Открыть БД\") или создайте новую "
    "(\"Файл\" - \"Создать БД\").";

}  // namespace

// Without a database this returns silently, unlike the adding commands, which explain themselves
// through DatabaseForAdding.
void TEditorMainWindow::CmdEdit() {
  if (!flow_->BDLoaded() || !paramEditor_) return;
  ParamCommand(&TParamEditor::StartEdit);
}

// One gate for editing and adding: it takes the editor's method as a member pointer and refuses it
// while an edit is running, so two edits cannot overlap. The method's bool result is not used. The
// commands are refreshed after success and failure alike.
void TEditorMainWindow::ParamCommand(bool (TParamEditor::*command)()) {
  if (!paramEditor_ || paramEditor_->Editing) return;
  try {
    (paramEditor_.get()->*command)();
  } catch (const std::exception& e) {
    ShowErrorBox(*prompts_, FailureTitle(e, "Ошибка"), e);
  }
  UpdateCommands();
}

// Runs after BuildWidgets and BuildMenus, because it needs paramsHolder_ and the actions
// registered by caption, and it needs the catalogue. dm_ must exist as well, since the route
// builder takes it by reference. The connections below add up, so a second call would make each
// command run twice.
void TEditorMainWindow::BuildParamPanel() {
  if (!catalogue_) return;
  paramEditor_ = std::make_unique<TParamEditor>(branches_, dm_.get(), *catalogue_, *prompts_, texts_);
  paramEditor_->SQLDir = options_.Paths.SQLDir.string();
  paramEditor_->LogDir = options_.Paths.LogDir.string();
  paramEditor_->DefaultPrmsValues = settings_.DefaultPrmsValues;
  paramPanel_ = new TParamPanel(*paramEditor_, *prompts_, paramsHolder_);
  // replaceWidget only swaps the widget in the layout and does not delete the old one, hence the
  // delete. params_ must then point at the new table at once: eventFilter uses it to tell whether
  // the focus is in the parameters.
  paramsHolder_->layout()->replaceWidget(params_, paramPanel_);
  delete params_;
  params_ = paramPanel_->Table();
  paramEditor_->RowsChanged = [this] { paramPanel_->Refill(); };
  paramEditor_->ModeChanged = [this] { EditingChanged(); };
  paramEditor_->DivisionsChanged = [this] { catalogue_->FillRoadDivisionsPatterns(); };
  paramEditor_->OpenStationPicker = [this](TFindModel& model) {
    TFindDialog dialog(this, model);
    dialog.Run();
    dialog.exec();
    // The answer is the key left in the model, not the dialog's result code: a key of 0 means that
    // no station was picked.
    return model.SelectedNodeKey() > 0;
  };
  paramEditor_->OpenGroupEditor = [this](TGroupEditorSetup& setup) {
    TGroupEditorDialog dialog(this, setup, *prompts_);
    return dialog.exec() == QDialog::Accepted;
  };
  paramPanel_->AfterEditing = [this] { UpdateCommands(); };

  // Routes: the route panel stands in the grid's place while one is built.
  routeBuilder_ = std::make_unique<TRouteBuilder>(*dm_, branches_, *catalogue_, *prompts_);
  routePanel_ = new TRoutePanel(*routeBuilder_, paramPanel_);
  // The cast relies on the panel's layout being a QVBoxLayout. Index 2 is the position in that
  // layout, so adding or removing items above it moves the route panel.
  static_cast<QVBoxLayout*>(paramPanel_->layout())->insertWidget(2, routePanel_, 1);
  routePanel_->setVisible(false);
  routeBuilder_->Changed = [this] { routePanel_->Refill(); };
  routeBuilder_->ClearScheme = [this] { drawer_.Clear(); };
  // While no haul is chosen, the offer follows the railway and division filters.
  catalogue_->FiltersChosen = [this] {
    if (routeBuilder_->Creating()) routeBuilder_->RefreshHaulChoice();
  };
  // The result of Finish goes back to the editor when the route is applied; on cancel there is
  // nothing to report and it is dropped.
  paramEditor_->ApplyRoute = [this] { return routeBuilder_->Finish(true); };
  paramEditor_->CancelRoute = [this] { routeBuilder_->Finish(false); };
  connect(Action("Маршрут"), &QAction::triggered, this, [this] {
    if (paramEditor_->Editing || !DatabaseForAdding()) return;
    // The builder starts first. If it fails, the message has been shown and StartRoute is not
    // reached, so the editor does not enter route mode without a route.
    if (!RunShowingFailure(*prompts_, [&] { routeBuilder_->Start(); })) return;
    paramEditor_->StartRoute(TRouteBuilder::kHintTitle, TRouteBuilder::HintText());
  });
  // Branch files.
  connect(Action("Сохранить ветку (маршрут, сеанс) как ..."), &QAction::triggered, this, [this] {
    // The helper lives for one command only and is built from the current state. Saving has no
    // test for a database here, while loading a branch file below requires one.
    TBranchFiles(dm_.get(), branches_, *catalogue_, *prompts_, *dialogs_, FilesRoot()).SaveLineAs();
  });
  connect(Action("Загрузить ветку из файла"), &QAction::triggered, this, [this] {
    if (!flow_->BDLoaded()) return;
    TBranchFiles(dm_.get(), branches_, *catalogue_, *prompts_, *dialogs_, FilesRoot()).LoadBranchFile();
    UpdateCommands();
  });
  connect(Action("Обратный маршрут"), &QAction::triggered, this, [this] {
    if (flow_->BDLoaded() && !paramEditor_->Editing) routeBuilder_->CreateInverted();
    UpdateCommands();
  });
  const std::pair<const char*, bool (TParamEditor::*)()> adds[] = {
      {"Ветку", &TParamEditor::NewBranch},          {"Станцию ", &TParamEditor::NewStationAtEnd},
      {"Станцию перед...", &TParamEditor::NewStationBefore}, {"Путь", &TParamEditor::NewWay},
      {"Блок-участки", &TParamEditor::NewBlocks},   {"Трансляции", &TParamEditor::NewTranslations},
      {"ТРЦ", &TParamEditor::NewJTCs},              {"САУТ", &TParamEditor::NewSaut},
      {"Другой объект", &TParamEditor::NewOther}};
  for (const auto& [caption, command] : adds) {
    // A plain copy for the lambda, as structured bindings cannot be captured before C++20.
    auto cmd = command;
    connect(Action(caption), &QAction::triggered, this, [this, cmd] {
      if (DatabaseForAdding()) ParamCommand(cmd);
    });
  }
  WireBranchCommands();
  FillParams(branches_.CurrentObject());
}

bool TEditorMainWindow::DatabaseForAdding() {
  if (flow_->BDLoaded()) return true;
  // "Ветку" and "Маршрут" stay offered without a database: the user learns why nothing is added.
  prompts_->ShowWarning(kAddingTitle, kNoDatabaseForAdding);
  return false;
}

void TEditorMainWindow::CmdCheckRoute() {
  TBranchLine* line = branches_.CurrentBranch();
  // The check walks the route through the drawer, so the current line must be a route and the
  // drawer must be showing this very set of branches.
  if (!line || line->BranchType() != brtpRoute || drawer_.Branches() != &branches_) return;
  TDrawerRouteScheme scheme(drawer_, branches_);
  if (!TRouteCheck::CanStart(scheme, *prompts_)) return;
  TRouteCheck check(scheme);
  {
    // One positioning per metre: the lists, the parameters and the scheme's
    // label follow only once the walk is over.
    branches_.SetView(nullptr);
    // A moved-from std::function is left in an unspecified state, so it is emptied explicitly. The
    // handler is put back after the dialog closes.
    auto label = std::move(drawer_.OnChangeLabelPosition);
    drawer_.OnChangeLabelPosition = nullptr;
    TRouteCheckDialog dialog(this, check, *dialogs_, *prompts_, options_.Paths.LogDir.string());
    dialog.exec();
    drawer_.OnChangeLabelPosition = std::move(label);
    branches_.SetView(this);
  }
  // With the view detached, the window heard nothing of the positions passed during the walk, so
  // the lists and parameters are brought up to date by hand. The verdict comes last, over a window
  // that is current again.
  ContentChanged(branches_);
  FillParams(branches_.CurrentObject());
  UpdateCommands();
  check.ShowVerdict(*prompts_);
}

void TEditorMainWindow::ShowEditingLook(bool editing) {
  // While an object is edited the window's captions are grey, and the
  // catalogue cannot be switched.
  const QColor text = editing ? QColor(0x80, 0x80, 0x80) : palette().color(QPalette::WindowText);
  auto paint = [&](QWidget* w) {
    QPalette p = w->palette();
    // The Disabled group matters here: the left and centre panels are disabled during an edit, and
    // without it their captions would keep the style's own disabled colour.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) p.setColor(group, QPalette::WindowText, text);
    w->setPalette(p);
  };
  for (QLabel* label : centralWidget()->findChildren<QLabel*>()) paint(label);
  for (QGroupBox* box : centralWidget()->findChildren<QGroupBox*>()) paint(box);
  combo_->setEnabled(!editing);
  // The lists paint on their viewports, so it is the viewport that has to be updated.
  for (auto& [name, list] : lists_) list->viewport()->update();
}

void TEditorMainWindow::EditingChanged() {
  bool editing = paramEditor_ && paramEditor_->Editing;
  // The parameter panel is not among these widgets: it must stay usable, being where the edit is
  // made and ended.
  for (QWidget* w : {leftPanel_, centrePanel_, static_cast<QWidget*>(toolBar_), static_cast<QWidget*>(menuBar())})
    if (w) w->setEnabled(!editing);
  if (!editing)
    if (QListWidget* blocks = ContentList("Участки")) blocks->setSelectionMode(QAbstractItemView::SingleSelection);
  ShowEditingLook(editing);
  if (paramPanel_) paramPanel_->ModeChanged();
  if (editing && paramPanel_) paramPanel_->CopyForAddAction()->setEnabled(false);
  if (!editing) UpdateCommands();
  bool route = paramEditor_ && paramEditor_->RouteCreating;
  // Building a route, the filter menu stays at hand: it narrows the hauls offered.
  if (route && menuStates_.empty()) {
    menuBar()->setEnabled(true);
    for (QAction* a : menuBar()->actions()) {
      menuStates_.emplace_back(a, a->isEnabled());
      a->setEnabled(a == filterMenu_->menuAction());
    }
  } else if (!route) {
    // Each menu returns to its own earlier state: one saved as disabled stays disabled. After an
    // ordinary edit the list is empty and nothing is changed.
    for (auto& [a, enabled] : menuStates_) a->setEnabled(enabled);
    menuStates_.clear();
  }
  if (routePanel_) {
    // The route panel and the parameter table share one place, so exactly one of them is made
    // visible.
    routePanel_->setVisible(route);
    paramPanel_->Table()->setVisible(!route);
    if (route) routePanel_->Refill();
  }
}

}  // namespace orb

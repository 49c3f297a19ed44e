// The editor's main window: the catalogue, the chosen line's content as lists
// or a tree, the parameters shown and the commands that follow the selection.
#include "editor/app/editor_main_window.h"

#include "editor/app/editor_guard.h"

#include <memory>
#include <utility>

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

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
#include "editor/core/db_connection.h"

namespace orb {

namespace {

// A track circuit without a name and without results (the block section's
// own circuit as the database makes it with a new block section) has no line
// of its own in the lists and the tree.
bool Unlisted(const TRailObject& obj) {
  // All three conditions must hold. A circuit with a blank name but one child object stays listed,
  // so that the child keeps its parent in the tree.
  return obj.ObjType() == rocTC && Trim(obj.ObjName()).empty() && obj.RailObjectsCount() == 0;
}

}  // namespace

TRailObject* TEditorMainWindow::ObjectOf(const QListWidgetItem* item) {
  // FillContent and FillResults store the object's address in UserRole. The item does not own the
  // object, so the lists must be emptied before the model objects go. A null item, or one without
  // stored data, gives null.
  return item ? reinterpret_cast<TRailObject*>(item->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

// ---- views of the catalogue ----

TBranchListKind TEditorMainWindow::CatalogueKind() const {
  // Without a catalogue the value 0 is used, and a type not named here falls back to the branches.
  switch (catalogue_ ? catalogue_->SelBranchType() : 0) {
    case sbtRoutes: return blkRoutes;
    case sbtFiles: return blkFiles;
    case sbtDorvik: return blkDorvik;
    default: return blkBranches;
  }
}

void TEditorMainWindow::FillCatalogueList() {
  // filling_ marks changes made by the program, which handlers such as TreeItemChosen ignore.
  // Unlike FillTree, this method ends with the flag false whatever it was before, so
  // ContentChanged raises it again for its own row change.
  filling_ = true;
  catalogueList_->clear();
  const auto& lines = branches_.Lines(CatalogueKind());
  TBranchLine* current = branches_.CurrentBranch();
  for (int i = 0; i < lines.Count(); ++i) {
    // Row i always holds line i, which lets LineSelected and ContentChanged use a line's index
    // directly as the row.
    auto* item = new QListWidgetItem(Q(lines.Strings(i)), catalogueList_);
    TBranchLine* line = lines.Objects(i);
    // The shade depends on the type of the current line, not of the line in this row: dark red
    // while a branch is current, bright red otherwise. With no current line nothing is coloured,
    // so the list is rebuilt when the content changes.
    if (catalogue_->SelBranchType() != sbtFiles && current && !line->Correct())
      item->setForeground(current->BranchType() == brtpBranch ? QColor(128, 0, 0) : QColor(255, 0, 0));
  }
  if (lines.Count() == 0 && !catalogue_->EmptyNotice().empty()) {
    auto* notice = new QListWidgetItem(Q(catalogue_->EmptyNotice()), catalogueList_);
    // Without flags the notice can be neither selected nor clicked, so it is never taken for a
    // line.
    notice->setFlags(Qt::NoItemFlags);
  }
  filling_ = false;
}

void TEditorMainWindow::LinesChanged(TORBBranches&, TBranchListKind kind) {
  // Lists of the other kinds are not kept up to date here; ShowCatalogueList fills the list anew
  // when the catalogue is switched.
  if (kind == CatalogueKind()) FillCatalogueList();
}

void TEditorMainWindow::LineSelected(TORBBranches&, TBranchListKind kind, int index) {
  if (kind != CatalogueKind()) return;
  filling_ = true;
  // An index of -1 leaves the list without a current row.
  catalogueList_->setCurrentRow(index);
  filling_ = false;
}

void TEditorMainWindow::ContentChanged(TORBBranches&) {
  FillContent();
  if (branches_.TreeMode()) FillTree();
  // Rebuilding the list loses its current row, so the row of the current line is looked up and set
  // again below.
  FillCatalogueList();
  if (TBranchLine* line = branches_.CurrentBranch()) {
    int index = branches_.Lines(CatalogueKind()).IndexOfObject(line);
    filling_ = true;
    catalogueList_->setCurrentRow(index);
    filling_ = false;
  }
  drawer_.OnChangeLabelPosition();
}

void TEditorMainWindow::ContentCleared(TORBBranches&) {
  for (auto& [name, list] : lists_) {
    QSignalBlocker block(list);  // emptied by the program, not chosen by the user
    list->clear();
  }
  // Tree items hold plain object addresses too, so they go together with the lists.
  tree_->clear();
  params_->setRowCount(0);
  scheme_->update();
}

void TEditorMainWindow::CurrentObjectChanged(TORBBranches&, TRailObject* obj) {
  // The mark is set again only after FillParams has returned. If filling throws, it stays null and
  // the next ShowParams reads the parameters.
  paramsShownFor_ = nullptr;
  FillContent();
  SelectTreeItem(obj);
  FillParams(obj);
  paramsShownFor_ = obj;
  UpdateCommands();
}

void TEditorMainWindow::ShowParams(TORBBranches&, TRailObject* obj) {
  // The catalogue tells the new current object, then shows its parameters:
  // those just shown (with the stored values read again) are not read twice.
  const TRailObject* shown = std::exchange(paramsShownFor_, nullptr);
  if (obj && shown == obj) return;
  FillParams(obj);
}

void TEditorMainWindow::FillContent() {
  // Fills one list from count objects fetched by index. Callers pass a count of 0 when the parent
  // object is null, so get never runs on a null parent.
  auto fill = [&](const char* caption, int count, auto get) {
    QListWidget* list = ContentList(caption);
    // Clearing the list and setting its current item would otherwise be reported as choices of the
    // user.
    QSignalBlocker block(list);
    list->clear();
    TRailObject* current = branches_.CurrentObject();
    for (int i = 0; i < count; ++i) {
      TRailObject* obj = get(i);
      // Skipped objects make a row differ from the model index, which is why a click is resolved
      // through the stored address and not through the row.
      if (!obj || Unlisted(*obj)) continue;
      auto* item = new QListWidgetItem(Q(obj->ObjName()), list);
      item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(obj)));
      if (auto* st = dynamic_cast<TStation*>(obj); st && st->Params().Nodal == 1 &&
                                                    catalogue_->SelBranchType() == sbtBranches) {
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
      }
      // Each list marks its own member of the current chain of station, haul, way, block and
      // circuit, so the path to the current object stays visible in all of them. When several
      // items match, the last one becomes current.
      bool selected = obj == current || obj == branches_.CurrentStation() || obj == branches_.CurrentHaul() ||
                      obj == branches_.CurrentWay() || obj == branches_.CurrentBlock() || obj == branches_.CurrentTC();
      if (selected) list->setCurrentItem(item);
    }
  };
  TBranchLine* line = branches_.CurrentBranch();
  THaul* haul = branches_.CurrentHaul();
  TWay* way = branches_.CurrentWay();
  TBlock* block = branches_.CurrentBlock();
  fill("Станции - Перегоны", line ? line->BranchItemsCount() : 0, [&](int i) { return line->GetBranchItem(i); });
  fill("Пути", haul ? haul->WaysCount() : 0, [&](int i) -> TRailObject* { return haul->GetWay(i); });
  fill("Участки", way ? way->BlocksCount() : 0, [&](int i) -> TRailObject* { return way->GetBlock(i); });
  int tcs = block ? block->TCsCount() : 0;
  fill("РЦ", block ? tcs + block->JTCsCount() : 0, [&](int i) -> TRailObject* {
    // The two kinds of circuits share one list, the TCs first: with 3 of them, index 4 gives
    // GetJTC(1).
    return i < tcs ? static_cast<TRailObject*>(block->GetTC(i)) : block->GetJTC(i - tcs);
  });
  fill("Трансляции", block ? block->TranslationsCount() : 0,
       [&](int i) -> TRailObject* { return block->GetTranslation(i); });
  fill("САУТ", block ? block->SautPaintsCount() : 0, [&](int i) -> TRailObject* { return block->GetSautPoint(i); });
  fill("Другие объекты", way ? way->OtherObjectsCount() : 0,
       [&](int i) -> TRailObject* { return way->GetOtherObject(i); });
  // Kilometres are taken from the first nodes direction alone; a line without directions leaves
  // the list empty.
  TNodesDirection* dir = line && line->NodesDirectionsCount() > 0 ? line->GetNodesDirection(0) : nullptr;
  fill("Км", dir ? dir->KilometresCount() : 0, [&](int i) -> TRailObject* { return dir->GetKilometer(i); });
  FillResults();
}

void TEditorMainWindow::FillResults() {
  QSignalBlocker blockResults(resultsList_), blockItems(resultItems_);
  resultsList_->clear();
  resultItems_->clear();
  TBranchLine* line = branches_.CurrentBranch();
  // Both lists have been cleared by now, so leaving a session for another line also removes its
  // results.
  if (!line || line->BranchType() != brtpSession) return;
  // The names are refreshed first because they become the captions below.
  line->RefreshResultsNames();
  // The first results are current until others are chosen.
  if (!line->CurrentResults() && line->BlockResultsCount() > 0) line->SetCurrentResultsObject(line->GetBlockResult(0));
  TBlockResults* current = line->CurrentResults();
  auto add = [&](QListWidget* list, TRailObject* obj) {
    auto* item = new QListWidgetItem(Q(obj->ObjName()), list);
    item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(obj)));
    if (obj == current || obj == branches_.CurrentObject()) list->setCurrentItem(item);
  };
  for (int i = 0; i < line->BlockResultsCount(); ++i) add(resultsList_, line->GetBlockResult(i));
  if (current)
    for (TRailObject* obj : ResultItemsOf(*current)) add(resultItems_, obj);
  // Used when the current object is not among the items. Signals are blocked, so this highlights a
  // row without changing the current object of branches_.
  if (resultItems_->count() > 0 && !resultItems_->currentItem()) resultItems_->setCurrentRow(0);
}

void TEditorMainWindow::ShowBlockResults(bool show) {
  resultsPanel_->setVisible(show);
  // The content lists return only when neither the results nor the tree takes their place.
  contentLists_->setVisible(!show && !branches_.TreeMode());
}

void TEditorMainWindow::FillTree() {
  // The old value is restored at the end, so a caller that already raised the flag keeps its
  // protection.
  const bool wasFilling = filling_;
  filling_ = true;
  tree_->clear();
  if (TBranchLine* line = branches_.CurrentBranch()) {
    // A std::function, because the lambda calls itself for the children. The line gets no node of
    // its own: its children are added with a null parent and become top-level items.
    std::function<void(TRailObject*, QTreeWidgetItem*)> add = [&](TRailObject* obj, QTreeWidgetItem* parent) {
      for (int i = 0; i < obj->RailObjectsCount(); ++i) {
        TRailObject* child = obj->GetRailObject(i);
        if (Unlisted(*child)) continue;
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
        item->setText(0, Q(child->ObjName()));
        item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(child)));
        add(child, item);
      }
    };
    add(line, nullptr);
    tree_->expandAll();
  }
  filling_ = wasFilling;
  // Clearing the tree lost its current item, so it is found again by the object's address.
  SelectTreeItem(branches_.CurrentObject());
}

TRailObject* TEditorMainWindow::TreeObject(const QTreeWidgetItem* item) {
  return item ? reinterpret_cast<TRailObject*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

void TEditorMainWindow::SelectTreeItem(TRailObject* obj) {
  // Outside tree mode the tree is not refilled on changes and may not match the content, so it is
  // left alone.
  if (!obj || !branches_.TreeMode()) return;
  QTreeWidgetItem* found = nullptr;
  // Walks the whole tree item by item and stops at the first match.
  for (QTreeWidgetItemIterator it(tree_); *it && !found; ++it)
    if (TreeObject(*it) == obj) found = *it;
  // An item that is already current is not scrolled to again, so the view does not jump under the
  // user's click.
  if (!found || found == tree_->currentItem()) return;
  const bool wasFilling = filling_;
  filling_ = true;
  tree_->setCurrentItem(found);
  tree_->scrollToItem(found);
  filling_ = wasFilling;
}

void TEditorMainWindow::TreeItemChosen(QTreeWidgetItem* item, bool clicked) {
  if (filling_) return;
  try {
    TRailObject* obj = TreeObject(item);
    // A click goes to the catalogue along with the editing state. A mere change of the current
    // item selects the object directly, and only if it differs from the current one, which avoids
    // selecting it twice.
    if (clicked)
      catalogue_->ObjectClicked(obj, paramEditor_ && paramEditor_->Editing);
    else if (obj && obj != branches_.CurrentObject())
      branches_.SelectObject(obj, false);
  } catch (const std::exception& e) {
    ShowErrorBox(*prompts_, FailureTitle(e, "Выбор объекта"), e);
  }
  UpdateCommands();
}

void TEditorMainWindow::TreeLevel(int button) {
  std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
    // Top-level items have depth 0. Collapsed items are walked too, so deeper levels already have
    // their state when a parent is opened later.
    item->setExpanded(TreeNodeExpanded(button, depth));
    for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
  };
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) walk(tree_->topLevelItem(i), 0);
}

void TEditorMainWindow::FillParams(TRailObject* obj) {
  if (paramEditor_) {
    // While values are being edited, the panel keeps its object, so a new selection cannot replace
    // the unfinished input.
    if (!paramEditor_->Editing) paramEditor_->ShowObject(obj);
    return;
  }
  // The plain table serves only while there is no parameter editor; a null object leaves it empty.
  params_->setRowCount(0);
  if (!obj) return;
  TStringList rows;
  rows.SetCommaText(obj->ParamStrings());
  params_->setRowCount(rows.Count());
  for (int i = 0; i < rows.Count(); ++i) {
    // A row with an empty name part puts its whole text into the first column.
    params_->setItem(i, 0, new QTableWidgetItem(Q(rows.Names(i).empty() ? rows.Strings(i) : rows.Names(i))));
    params_->setItem(i, 1, new QTableWidgetItem(Q(rows.ValueFromIndex(i))));
    // The first row serves as a heading and is bold in both columns.
    if (i == 0) {
      QFont f = params_->item(i, 0)->font();
      f.setBold(true);
      params_->item(i, 0)->setFont(f);
      params_->item(i, 1)->setFont(f);
    }
  }
}

void TEditorMainWindow::ContentClicked(QListWidget* list, int tag) {
  // Set before UpdateCommands below, which reads it to decide the commands for the clicked list.
  selectedList_ = tag;
  catalogue_->ObjectClicked(ObjectOf(list->currentItem()), paramEditor_ && paramEditor_->Editing);
  catalogue_->ContentClicked(tag);
  UpdateCommands();
}

void TEditorMainWindow::FillWayGroup() {
  // buttons() returns its own list, so removing and deleting buttons does not disturb the loop.
  for (QAbstractButton* b : wayButtons_->buttons()) {
    wayButtons_->removeButton(b);
    delete b;
  }
  const auto& items = catalogue_->WayItems();
  int columns = catalogue_->WayColumns();
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(Q(items[i].Caption), wayGroup_);
    // The item's index is the button's id, by which the selected way is looked up below.
    wayButtons_->addButton(b, static_cast<int>(i));
    // Rows fill from left to right: with 3 columns, item 4 goes to row 1, column 1. The column
    // count must not be 0 when there are items.
    wayLayout_->addWidget(b, static_cast<int>(i) / columns, static_cast<int>(i) % columns);
  }
  int selected = catalogue_->SelectedWay();
  if (selected >= 0 && wayButtons_->button(selected)) {
    QSignalBlocker block(wayButtons_);
    wayButtons_->button(selected)->setChecked(true);
  }
}

void TEditorMainWindow::FillFilterMenus() {
  auto fill = [&](QMenu* menu, QActionGroup* group, const std::vector<TFilterItem>& items, int checked, bool road) {
    // The actions leave the group before the menu is cleared, since clearing deletes the actions
    // the menu owns, and their connections with them.
    for (QAction* a : group->actions()) group->removeAction(a);
    menu->clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
      QAction* a = menu->addAction(Q(items[i].Caption));
      a->setCheckable(true);
      a->setChecked(static_cast<int>(i) == checked);
      group->addAction(a);
      if (road) {
        QFont f = a->font();
        // Bold shows a road whose count is at least 1; division entries keep the normal font.
        f.setBold(items[i].Count >= 1);
        a->setFont(f);
      }
      int index = static_cast<int>(i);
      // index and road are captured by value because both are gone once the menu has been filled.
      connect(a, &QAction::triggered, this, [this, index, road] {
        RunShowingFailure(*prompts_, [&] {
          if (road)
            catalogue_->RoadItemClick(index);
          else
            catalogue_->DivisionItemClick(index);
        });
      });
    }
  };
  fill(roadMenu_, roadGroup_, catalogue_->RoadMenu(), catalogue_->CheckedRoad(), true);
  fill(divisionMenu_, divisionGroup_, catalogue_->DivisionMenu(), catalogue_->CheckedDivision(), false);
  Action("ШЧ")->setEnabled(catalogue_->DivisionsEnabled());
  UpdateDBCommands();
  // The add, edit and delete commands follow the selection again (the
  // database commands above set them for the connection alone).
  if (!wait_.MainFormCreating) UpdateCommands();
}

void TEditorMainWindow::ShowCatalogueList() {
  // The combo box names the catalogue shown, also when a command switched it.
  if (combo_->currentIndex() != catalogue_->SelBranchType() && catalogue_->SelBranchType() < combo_->count()) {
    const bool wasFilling = filling_;
    filling_ = true;
    combo_->setCurrentIndex(catalogue_->SelBranchType());
    filling_ = wasFilling;
  }
  wayGroup_->setVisible(catalogue_->SelBranchType() == sbtBranches || catalogue_->SelBranchType() == sbtDorvik);
  FillCatalogueList();
}

void TEditorMainWindow::SetTreeMode(bool tree) {
  treePanel_->setVisible(tree);
  contentLists_->setVisible(!tree);
  // Hidden before the catalogue learns the mode, because that call may show the results again; in
  // the reverse order they would stay hidden.
  resultsPanel_->setVisible(false);
  catalogue_->SetTreeMode(tree);  // a session's results come back in the list view
  Action(tree ? "Дерево" : "Списки")->setChecked(true);
  if (tree) FillTree();
  FillContent();
}

// ---- commands and caption ----

void TEditorMainWindow::UpdateCommands() {
  // May be called while the window is still being built, before the catalogue exists.
  if (!catalogue_) return;
  TCommandInputs in;
  in.BDLoaded = flow_ && flow_->BDLoaded();
  in.SelBranchType = catalogue_->SelBranchType();
  in.SelectedList = selectedList_;
  in.NameFilterOn = catalogue_->NameFilterOn();
  in.FltrRoad = dm_ ? dm_->FltrRoad() : -1;
  // The previous states come from commands_ and not from the actions, since UpdateDBCommands
  // enables these actions without touching commands_.
  in.PrevAdd = commands_.Add;
  in.PrevEdit = commands_.Edit;
  in.PrevDelete = commands_.Delete;
  in.Editing = paramEditor_ && paramEditor_->Editing;
  ReadSelection(branches_, in);
  commands_ = ComputeCommands(in);
  const std::pair<const char*, bool> states[] = {
      {"Ветку", commands_.NewBranch},
      {"Станцию ", commands_.NewStation},
      {"Станцию перед...", commands_.NewStationBefore},
      {"Путь", commands_.NewWay},
      {"Блок-участки", commands_.NewBlocks},
      {"Трансляции", commands_.NewTransl},
      {"ТРЦ", commands_.NewJTC},
      {"САУТ", commands_.NewSaut},
      {"Другой объект", commands_.NewOther},
      {"Маршрут", commands_.NewRoute},
      {"Обратный маршрут", commands_.InvertRoute},
      {"Добавить", commands_.Add},
      {"Редактировать", commands_.Edit},
      {"Удалить", commands_.Delete},
      {"Сдвиг ординат ветки", commands_.ShiftOrdins},
      {"Объединить со станцией", commands_.JoinStations},
      {"Разбить ветку", commands_.SplitBranch},
      {"Проверка маршрута", commands_.RouteCheck},
      {"Загрузить километры", commands_.LoadKilometres},
  };
  // The captions are lookup keys and must match the actions exactly, including the trailing space
  // in the entry for a new station.
  for (const auto& [caption, on] : states) Action(caption)->setEnabled(on);
  if (paramPanel_) paramPanel_->CopyForAddAction()->setEnabled(commands_.CopyForAdding);
  for (const char* debugOnly : {"Проверка маршрута", "Создать резервную копию БД", "Восстановить БД из резервной копии"})
    Action(debugOnly)->setVisible(options_.Switches.DebugMode);
  // Must follow the new commands_, whose ShowNodes decides whether the nodes are visible.
  FillStationNodes();
}

void TEditorMainWindow::FillStationNodes() {
  QListWidget* list = ContentList("Узлы станции");
  list->parentWidget()->setVisible(commands_.ShowNodes);
  TStation* station = commands_.ShowNodes ? branches_.CurrentStation() : nullptr;
  TBranchLine* line = branches_.CurrentBranch();
  // The pair of station key and line key identifies what the list shows, with 0 for none. This
  // method runs after nearly each selection, and an unchanged pair spares refilling the list.
  const std::pair<std::int32_t, std::int32_t> shown{station ? station->ObjKey() : 0, line ? LineKey(*line) : 0};
  if (shown == nodesShown_) return;
  nodesShown_ = shown;
  QSignalBlocker block(list);
  list->clear();
  if (!station) return;
  catalogue_->FillStationNodes();
  for (const auto& node : catalogue_->StationNodes()) new QListWidgetItem(Q(node.Caption), list);
  catalogue_->SelectingNode = true;
  list->setCurrentRow(catalogue_->CurrentStationNode());
  catalogue_->SelectingNode = false;
}

void TEditorMainWindow::CmdChooseFolder() {
  TPathDialogModel model;
  model.InitFolder(branches_.FileBranchesDirName());
  TPathDialog dialog(this, model);
  dialog.ChooseFolder = [this, &model](const std::string& start) -> std::optional<std::string> {
    std::string folder;
    if (SelectFolderDialog(*prompts_, model.Caption(), folder, start)) return folder;
    return std::nullopt;
  };
  // Choosing the folder already in use counts as no change and does not switch the catalogue.
  if (dialog.exec() != QDialog::Accepted || model.PathValue == branches_.FileBranchesDirName()) return;
  branches_.SetFileBranchesDirName(model.PathValue);
  // The combo box changes silently and the catalogue is told explicitly below. It therefore
  // reloads even when the files were already shown and the box's index stayed the same.
  filling_ = true;
  combo_->setCurrentIndex(sbtFiles);
  filling_ = false;
  catalogue_->CatalogueComboChange(sbtFiles, true);
}

void TEditorMainWindow::CmdNameFilter() {
  RunShowingFailure(*prompts_, [&] { catalogue_->ToggleNameFilter(); });
  // The states are read back from the catalogue, so after a failed toggle the controls still show
  // what really applies.
  nameFilter_->setVisible(catalogue_->NameFilterOn());
  Action("Название")->setChecked(catalogue_->NameFilterOn());
  UpdateDBCommands();
}

void TEditorMainWindow::CmdDivisions() { ShowDivisionsDialog(); }

void TEditorMainWindow::ShowDivisionsDialog() {
  int road = catalogue_->CheckedRoad();
  // Road menu positions are one ahead of the list: position 1 is element 0, and position 0 stands
  // for no single road.
  if (!flow_->BDLoaded() || road <= 0 || road - 1 >= static_cast<int>(dm_->RailDivisionsList().size())) return;
  TDivisionsModel model(*dm_->RailDivisionsList()[road - 1], *prompts_);
  TDivisionsDialog dialog(this, model);
  dialog.exec();
  // The divisions are read again before the menus are rebuilt from them, whichever way the dialog
  // was closed.
  catalogue_->FillDivisions();
  FillFilterMenus();
}

void TEditorMainWindow::CmdFind() { ShowFindDialog(); }

void TEditorMainWindow::ShowFindDialog() {
  if (!flow_->BDLoaded()) return;
  // The search works on the branches, so another catalogue is switched to them first.
  if (catalogue_->SelBranchType() != sbtBranches) {
    filling_ = true;
    combo_->setCurrentIndex(sbtBranches);
    filling_ = false;
    catalogue_->CatalogueComboChange(sbtBranches, true);
  }
  TFindModel model(*dm_, branches_);
  model.UseBranchKey = true;
  model.FindStn = settings_.FindStn;
  model.FindName = dm_->FindFltrName();
  model.FindWithSelect = true;
  TFindDialog dialog(this, model);
  dialog.Run();
  dialog.exec();
  // Kept even when the dialog was cancelled, so the next search starts from the last input.
  settings_.FindStn = model.FindStn;
}

void TEditorMainWindow::CmdLists() { SetTreeMode(false); }
void TEditorMainWindow::CmdTree() { SetTreeMode(true); }

}  // namespace orb

/*
 * Keeps the bound lists, combo boxes and tree in step with the catalogue's current line and
 * objects, and turns clicks on them into selections there. Callbacks taking the catalogue refill
 * the controls through SetItems, Select or FillTree; clicks go through ListClicked or the tree's
 * handler to the catalogue. Each role stores its objects in row order, so a row number leads back
 * to its object, while tree nodes carry the pointer themselves. Signal blockers and the filling_,
 * treeUpdating_ and treeSelecting_ marks keep a refill from being taken for a click and a click
 * from echoing back.
 */
#include "widgets/catalogue_views.h"

#include <QComboBox>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <algorithm>

#include "branches/branch_lines.h"
#include "model/rail_objects.h"
#include "platform/exception.h"
#include "platform/user_messages.h"
#include "widgets/value_list_editor.h"

namespace orb {

namespace {

const QColor kNavy(0, 0, 128);

// Lines of the five line lists in the order of TBranchListKind.
bool IsLineList(int role) { return role >= clBranchList && role <= clDorvikDistrictsList; }

// The lists whose highlight is reset before another is highlighted.
constexpr int kResetSet[] = {
    clBranchList, clRouteList, clSessionList, clFileBranchList, clBranchItemsList,  clWayList,          clBlockList,
    clTranslList, clTCList,    clSautList,    clOthersObjList,  clBlockResultsList, clBlockResItemsList};

// Both palette roles are set because a list draws its items with Text while a combo box may draw
// its value with ButtonText. A role with no control passes null and is skipped.
void SetTextColor(QWidget* w, const QColor& color) {
  if (!w) return;
  QPalette pal = w->palette();
  pal.setColor(QPalette::Text, color);
  pal.setColor(QPalette::ButtonText, color);
  w->setPalette(pal);
}

// The data role holding a tree node's object.
constexpr int kObjectRole = Qt::UserRole + 1;

}  // namespace

// Picture number of a tree node, 0 for null and for types without a picture of their own.
int TreeImageIndex(const TRailObject* obj) {
  if (!obj) return 0;
  switch (obj->ObjType()) {
    case rocStation:
      return 1;
    case rocHaul:
      return 2;
    case rocNodesDirection:
      return 3;
    case rocBranchNode:
      return 4;
    case rocHaulWay:
      return 5;
    case rocKilometer:
      return 6;
    case rocBlock:
      return 7;
    case rocTC:
      return 8;
    case rocTranslation:
      return 9;
    case rocJTC:
      return static_cast<const TJTC*>(obj)->Params().JTCGenerator == 1 ? 10 : 11;
    case rocSAUT:
      return 12;
    case rocOtherObject: {
      const int variant = static_cast<const TOtherObject*>(obj)->Params().ObjVariant;
      // Variants 0 to 4 take pictures 13 to 17 and anything else falls back to 13: variant 3 gives
      // 16, variant 7 gives 13.
      return 13 + (variant >= 0 && variant <= 4 ? variant : 0);
    }
    default:
      return 0;
  }
}

TCatalogueViews::TCatalogueViews(TORBBranches& branches, QObject* parent) : QObject(parent), branches_(branches) {
  branches_.SetView(this);
}

TCatalogueViews::~TCatalogueViews() {
  // Another view may have been set since the constructor ran; only this object's own registration
  // is withdrawn.
  if (branches_.View() == this) branches_.SetView(nullptr);
}

// Binds a control to a role, replacing the one bound before. A null control just unbinds the role,
// and the same control again only changes the handler, keeping its rows and connections.
void TCatalogueViews::BindList(TCatalogueList role, QWidget* control, std::function<void()> after) {
  Binding& b = lists_[role];
  if (b.control == control) {
    b.after = std::move(after);
    return;
  }
  if (b.control) disconnect(b.control, nullptr, this, nullptr);
  // The stored objects go with the old control. When the new one is of an unsupported kind the
  // exception leaves the role unbound.
  b = Binding{};
  if (!control) return;
  if (auto* list = qobject_cast<QListWidget*>(control)) {
    connect(list, &QListWidget::itemClicked, this,
            [this, role, list](QListWidgetItem* item) { ListClicked(role, list->row(item)); });
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    // activated comes from the user alone, even when the same item is chosen again, so setting the
    // index from code never arrives here.
    connect(combo, &QComboBox::activated, this, [this, role](int index) { ListClicked(role, index); });
  } else {
    throw Exception("Список каталога должен быть списком или раскрывающимся списком");
  }
  b.control = control;
  b.after = std::move(after);
  // Line lists are filled at once, which needs b.control already set because SetItems ignores an
  // unbound role. Content lists wait for the next FillContent.
  if (IsLineList(role)) LinesChanged(branches_, TBranchListKind(role));
}

void TCatalogueViews::BindTree(QTreeWidget* tree, std::function<void()> after) {
  if (tree_) disconnect(tree_, nullptr, this, nullptr);
  tree_ = tree;
  treeAfter_ = std::move(after);
  if (!tree_) return;
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    // currentItemChanged fires for changes made by code too, so those made under treeUpdating_ are
    // dropped, as is a null item, which means no node is current.
    if (treeUpdating_ || !item) return;
    // While set, FollowInTree returns at once: the clicked node is already current and need not be
    // searched for.
    treeSelecting_ = true;
    branches_.SelectObject(static_cast<TRailObject*>(item->data(0, kObjectRole).value<void*>()), false);
    treeSelecting_ = false;
    if (treeAfter_) treeAfter_();
  });
}

void TCatalogueViews::BindParams(TValueListEditor* editor) { params_ = editor; }

void TCatalogueViews::SetHighLightSelectedControl(bool value) {
  highlight_ = value;
  // Switching off repaints the lists black immediately; switching on shows at the next
  // FillContent.
  if (!value) Highlight(-1);
}

int TCatalogueViews::ListCount(TCatalogueList role) const {
  const QWidget* c = lists_[role].control;
  if (auto* list = qobject_cast<const QListWidget*>(c)) return list->count();
  if (auto* combo = qobject_cast<const QComboBox*>(c)) return combo->count();
  return 0;
}

int TCatalogueViews::ListIndex(TCatalogueList role) const {
  const QWidget* c = lists_[role].control;
  if (auto* list = qobject_cast<const QListWidget*>(c)) return list->currentRow();
  if (auto* combo = qobject_cast<const QComboBox*>(c)) return combo->currentIndex();
  return -1;
}

// The bounds check lets callers pass a row of -1 or a stale index and get null.
TRailObject* TCatalogueViews::ListObject(TCatalogueList role, int index) const {
  const auto& objects = lists_[role].objects;
  return index >= 0 && index < int(objects.size()) ? objects[index] : nullptr;
}

// Texts and objects are rebuilt in one pass, so row i of the control is objects[i]. An unbound
// role stores nothing, and ListObject then gives null for it.
void TCatalogueViews::SetItems(TCatalogueList role, const std::vector<std::pair<std::string, TRailObject*>>& items) {
  Binding& b = lists_[role];
  if (!b.control) return;
  QStringList texts;
  b.objects.clear();
  for (const auto& [text, obj] : items) {
    texts << QString::fromStdString(text);
    b.objects.push_back(obj);
  }
  const QSignalBlocker block(b.control);
  if (auto* list = qobject_cast<QListWidget*>(b.control)) {
    list->clear();
    list->addItems(texts);
  } else if (auto* combo = qobject_cast<QComboBox*>(b.control)) {
    combo->clear();
    // Filling an empty combo box makes its first item current by itself, so a SelectObject after
    // the fill is needed to clear that when nothing matches.
    combo->addItems(texts);
  }
}

void TCatalogueViews::SetItems(TCatalogueList role, const TRailObjList* list) {
  std::vector<std::pair<std::string, TRailObject*>> items;
  if (list)
    for (int i = 0; i < list->Count(); ++i) items.emplace_back(list->Strings(i), list->Objects(i));
  SetItems(role, items);
}

// A negative index clears the selection, others pass through ClampIndex. An empty or unbound
// control is left alone, and signals are blocked so nobody listening to the control takes this for
// a user's choice.
void TCatalogueViews::Select(TCatalogueList role, int index) {
  QWidget* c = lists_[role].control;
  const int count = ListCount(role);
  if (!c || count == 0) return;
  index = index < 0 ? -1 : ClampIndex(count, index);
  const QSignalBlocker block(c);
  if (auto* list = qobject_cast<QListWidget*>(c)) list->setCurrentRow(index);
  if (auto* combo = qobject_cast<QComboBox*>(c)) combo->setCurrentIndex(index);
}

void TCatalogueViews::SelectObject(TCatalogueList role, const TRailObject* obj) {
  const auto& objects = lists_[role].objects;
  auto it = std::find(objects.begin(), objects.end(), obj);
  // A null object or one not in the list becomes -1, so an old selection does not linger. The
  // first match wins if an object is listed twice.
  Select(role, obj && it != objects.end() ? int(it - objects.begin()) : -1);
}

void TCatalogueViews::LinesChanged(TORBBranches& Sender, TBranchListKind Kind) {
  const auto& lines = Sender.Lines(Kind);
  std::vector<std::pair<std::string, TRailObject*>> items;
  for (int i = 0; i < lines.Count(); ++i) items.emplace_back(lines.Strings(i), lines.Objects(i));
  // The cast relies on the line-list roles having the same numbers as TBranchListKind; ListClicked
  // casts the other way.
  SetItems(TCatalogueList(Kind), items);
  if (Sender.CurrentBranch()) SelectObject(TCatalogueList(Kind), Sender.CurrentBranch());
}

void TCatalogueViews::LineSelected(TORBBranches&, TBranchListKind Kind, int Index) {
  Select(TCatalogueList(Kind), Index);
}

void TCatalogueViews::ContentChanged(TORBBranches& Sender) {
  if (Sender.TreeMode())
    FillTree();
  else
    FillContent();
}

// In list mode the roles from clBranchItemsList to the end are emptied along with the parameters;
// in tree mode only the tree is.
void TCatalogueViews::ContentCleared(TORBBranches& Sender) {
  if (Sender.TreeMode()) {
    if (tree_) tree_->clear();
    return;
  }
  for (int role = clBranchItemsList; role < kCatalogueListCount; ++role) SetItems(TCatalogueList(role), nullptr);
  if (params_) params_->SetStrings({});
}

void TCatalogueViews::CurrentObjectChanged(TORBBranches& Sender, TRailObject* Obj) {
  if (Sender.TreeMode()) {
    FollowInTree(Obj);
    return;
  }
  // All content lists are refilled, not just reselected, since a new current way or block changes
  // what the lists below it hold.
  FillContent();
}

void TCatalogueViews::ShowParams(TORBBranches&, TRailObject* Obj) {
  if (!params_) return;
  if (Obj)
    params_->SetCommaText(Obj->ParamStrings());
  else
    params_->SetStrings({});
}

void TCatalogueViews::SetListsEnabled(TORBBranches&, bool Enabled) {
  // The session, block result, result item and kilometre lists are not named here and keep their
  // state whatever Enabled is.
  for (int role : {clBranchList, clRouteList, clFileBranchList, clBranchItemsList, clWayList, clNextWayList,
                   clBlockList, clTranslList, clTCList, clSautList, clOthersObjList})
    if (QWidget* c = lists_[role].control) c->setEnabled(Enabled);
}

// The content lists from the current line and its current objects.
void TCatalogueViews::FillContent() {
  // Works from the line downwards: each list shows the children of the current object one level
  // up, and a missing parent empties it.
  TBranchLine* line = branches_.CurrentBranch();
  // A counter and not a flag, so that a fill nested in another does not let clicks through before
  // the outer one ends.
  ++filling_;
  SetItems(clBranchItemsList, line ? &line->BranchItemsList() : nullptr);
  TStation* station = branches_.CurrentStation();
  THaul* haul = branches_.CurrentHaul();
  // A current station takes precedence over the haul, here and in the way list below, which stays
  // empty at a station.
  SelectObject(clBranchItemsList, station ? static_cast<TRailObject*>(station) : haul);

  TWay* way = branches_.CurrentWay();
  SetItems(clWayList, !station && haul ? &haul->WaysList() : nullptr);
  SelectObject(clWayList, way);

  // The ways of the haul after the current station.
  THaul* next = nullptr;
  if (line && station) {
    const int at = line->BranchItemsList().IndexOfObject(station);
    // With 6 items, a station at 2 looks at item 3, while one at 5 has no successor and the list
    // stays empty.
    if (at >= 0 && at + 1 < line->BranchItemsCount()) {
      TRailObject* item = line->BranchItemsList().Objects(at + 1);
      if (item->ObjType() == rocHaul) next = static_cast<THaul*>(item);
    }
  }
  SetItems(clNextWayList, next ? &next->WaysList() : nullptr);
  // The selected way number is a row of WaysList; NextWayListClick stores the clicked row in it
  // directly.
  if (next) Select(clNextWayList, next->SelWayNumber());

  TBlock* block = branches_.CurrentBlock();
  SetItems(clBlockList, way ? &way->BlocksList() : nullptr);
  SelectObject(clBlockList, block);
  TRailObject* tc = branches_.CurrentTC();
  SetItems(clTranslList, block ? &block->TranslationsList() : nullptr);
  // One control serves both kinds of circuit: it shows the JTC list when the current one is a JTC,
  // otherwise the TC list, so the selection below can find its row.
  SetItems(clTCList, block ? (tc && tc->ObjType() == rocJTC ? &block->JTCsList() : &block->TCsList()) : nullptr);
  SelectObject(clTCList, tc);
  SetItems(clSautList, block ? &block->SautPaintsList() : nullptr);
  // During a click on this list it is not refilled, so its rows stay put while the selection
  // changes the current way or block.
  if (!inOtherObjClick_) {
    // Other objects belong to the way from structure version 6 on.
    const bool ofWay = line && line->RailStructVersion() >= 6;
    SetItems(clOthersObjList,
             ofWay ? (way ? &way->OtherObjectsList() : nullptr) : (block ? &block->OtherObjectsList() : nullptr));
  }
  TRailObject* current = branches_.CurrentObject();
  // The current object is offered to all three lists; one that does not hold it loses its
  // selection.
  for (TCatalogueList role : {clTranslList, clSautList, clOthersObjList}) SelectObject(role, current);

  // Block results of a session line and the items of the current ones.
  const bool session = line && line->BranchType() == brtpSession;
  SetItems(clBlockResultsList, session ? &line->BlockResultsList() : nullptr);
  TBlockResults* results = line ? line->CurrentResults() : nullptr;
  SelectObject(clBlockResultsList, results);
  // Seven result lists and the ALSN falls are joined in a fixed order, so a row matches no index
  // in its source list. With 3 ALSN and 2 ALSEN results, row 4 is the second ALSEN one; clicks
  // find it through the stored objects.
  std::vector<std::pair<std::string, TRailObject*>> items;
  if (results)
    for (const TRailObjList* l :
         {&results->ALSNResultsList(), &results->ALSENResultsList(), &results->JTCResultsList(),
          &results->SautResultsList(), &results->JointsList(), &results->KPTChangesList(), &results->OrdinJumpsList()})
      for (int i = 0; i < l->Count(); ++i) items.emplace_back(l->Strings(i), l->Objects(i));
  if (results)  // the ALSN falls last; their list is reached through the getter
    for (int i = 0; i < results->ALSNFallsCount(); ++i)
      items.emplace_back(results->GetALSNFall(i)->ObjName(), results->GetALSNFall(i));
  SetItems(clBlockResItemsList, items);
  SelectObject(clBlockResItemsList, current);

  items.clear();
  if (line) {
    const TRouteKilometres& kms = line->Sectors().Kilometres();
    for (int i = 0; i < kms.KMCount(); ++i) items.emplace_back(kms.KMText(i), kms.KM(i));
  }
  SetItems(clKilometersList, items);
  SelectObject(clKilometersList, line ? line->CurrentKilometer() : nullptr);
  --filling_;
  // Comes after the fills and uses the object's type alone, so the list is coloured even if the
  // object has no row in it.
  if (highlight_) Highlight(HolderList(current));
}

// Has to agree with where FillContent puts each type, as Highlight colours the list named here. -1
// stands for null or a type no list shows.
int TCatalogueViews::HolderList(const TRailObject* obj) const {
  if (!obj) return -1;
  switch (obj->ObjType()) {
    case rocStation:
    case rocHaul:
      return clBranchItemsList;
    case rocHaulWay:
      return clWayList;
    case rocBlock:
      return clBlockList;
    case rocTC:
    case rocJTC:
      return clTCList;
    case rocTranslation:
      return clTranslList;
    case rocSAUT:
      return clSautList;
    case rocOtherObject:
      return clOthersObjList;
    case rocKilometer:
      return clKilometersList;
    case rocBlockResults:
      return clBlockResultsList;
    case rocALSNResults:
    case rocALSENResults:
    case rocJTCResults:
    case rocSAUTResults:
    case rocJoint:
    case rocKPTChange:
    case rocOrdinJump:
    case rocALSNFall:
      return clBlockResItemsList;
    default:
      return -1;
  }
}

void TCatalogueViews::Highlight(int role) {
  // The reset comes first because the role to highlight may itself be in the reset set.
  for (int r : kResetSet) SetTextColor(lists_[r].control, Qt::black);
  if (role >= 0 && lists_[role].control) SetTextColor(lists_[role].control, kNavy);
}

void TCatalogueViews::FillTree() {
  if (!tree_) return;
  // Clearing and filling can move the tree's current item, which must not select anything in the
  // catalogue.
  treeUpdating_ = true;
  tree_->clear();
  // Calls itself for each child, depth first; a null node means top level. The line gets no node
  // of its own, so its direct children are the roots.
  std::function<void(TRailObject*, QTreeWidgetItem*)> add = [&](TRailObject* parent, QTreeWidgetItem* node) {
    for (TRailObjList* list : parent->RailObjLists())
      for (int i = 0; i < list->Count(); ++i) {
        TRailObject* child = list->Objects(i);
        auto* item = node ? new QTreeWidgetItem(node) : new QTreeWidgetItem(tree_);
        item->setText(0, QString::fromStdString(child->ObjName()));
        item->setData(0, kObjectRole, QVariant::fromValue<void*>(child));
        // The picture number sits in Qt::UserRole, apart from the object pointer in kObjectRole.
        item->setData(0, Qt::UserRole, TreeImageIndex(child));
        add(child, item);
      }
  };
  if (TBranchLine* line = branches_.CurrentBranch()) add(line, nullptr);
  tree_->expandAll();
  treeUpdating_ = false;
}

// Searches node by node for the stored pointer and makes the first match current. If the object
// has no node, the tree keeps its present one.
void TCatalogueViews::FollowInTree(TRailObject* obj) {
  if (!tree_ || treeSelecting_ || !obj) return;
  for (QTreeWidgetItemIterator it(tree_); *it; ++it)
    if ((*it)->data(0, kObjectRole).value<void*>() == obj) {
      treeUpdating_ = true;
      tree_->setCurrentItem(*it);
      treeUpdating_ = false;
      return;
    }
}

void TCatalogueViews::ListClicked(TCatalogueList role, int index) {
  // A control may report a choice while FillContent is rebuilding the lists; acting on it would
  // use half-filled rows.
  if (filling_) return;
  Select(role, index);
  if (IsLineList(role)) {
    if (index >= 0) branches_.ActivateLine(TBranchListKind(role), index);
  } else if (role == clWayList) {
    WayListClick(index);
    return;  // runs the saved handler itself
  } else if (role == clNextWayList) {
    NextWayListClick(index);
  } else {
    // The mark is taken down on both the normal and the exception path; left set, it would stop
    // FillContent from refilling the list for good. It is down again before the saved handler
    // runs.
    if (role == clOthersObjList) inOtherObjClick_ = true;
    try {
      ObjectListClick(role, index);
    } catch (...) {
      inOtherObjClick_ = false;
      throw;
    }
    inOtherObjClick_ = false;
  }
  if (lists_[role].after) lists_[role].after();
}

// True only if the object was placed on the scheme and selected; WayListClick changes the haul's
// way only then.
bool TCatalogueViews::ObjectListClick(TCatalogueList role, int index) {
  TBranchLine* line = branches_.CurrentBranch();
  TRailObject* obj = ListObject(role, index);
  if (!line || !obj) return false;
  if (branches_.PlaceObjectOnScheme(obj)) {
    branches_.SelectObject(obj, false);
    return true;
  }
  // Outside what the scheme may show: back to the end of what was measured.
  TORBBranchDrawer* drawer = branches_.ORBBranchDrawer();
  // In edit mode, or without a drawer, a refused object changes nothing. Otherwise the line
  // becomes a route and, if it has results, the position goes to the end of the last one.
  if (drawer && !drawer->EditMode()) {
    line->SetBranchType(brtpRoute);
    const TRailObjList& results = line->BlockResultsList();
    if (results.Count() > 0) {
      const double end = results.Objects(results.Count() - 1)->EndDistance();
      const int at = line->FindResultsIndex(end);
      // The current results are set before the drawer moves. A negative index leaves them as they
      // were, but the position still changes.
      if (at >= 0) line->SetCurrentResultsObject(results.Objects(at));
      drawer->SetDistance(end);
    }
  }
  return false;
}

void TCatalogueViews::WayListClick(int index) {
  branches_.SetInWayListClick(true);
  // The destructor takes the mark down on every way out, exceptions included, and only after the
  // saved handler at the end has run.
  struct Reset {
    TORBBranches& b;
    ~Reset() { b.SetInWayListClick(false); }
  } reset{branches_};
  TORBBranchDrawer* drawer = branches_.ORBBranchDrawer();
  // The limits are worked out anew before ObjectListClick tries to place the way on the scheme.
  if (drawer) drawer->CalcDistLimits();
  const bool selected = ObjectListClick(clWayList, index);
  // Read after the click, because selecting the way may have changed the current objects.
  TBranchLine* line = branches_.CurrentBranch();
  THaul* haul = branches_.CurrentHaul();
  if (selected && line && haul) {
    haul->SetSelWayNumber(index);
    if (line->BranchType() == brtpRoute || line->BranchType() == brtpSession) {
      const int at = line->BranchItemsList().IndexOfObject(haul);
      // The haul is linked anew with both neighbours: for a haul at 5 the span is 4 to 6.
      branches_.LinkRouteObjects(at - 1, at + 1);
    }
    if (drawer) {
      drawer->CalcMainWayLen();
      // The kilometre list follows the route kilometre at the scheme's position.
      line->FindKMByDistance(drawer->Distance());
      SelectObject(clKilometersList, line->CurrentKilometer());
      // The drawer's handler is called by hand, so that the scheme widget, which chains itself to
      // it, learns of the new way.
      if (drawer->OnSchemeChanged) drawer->OnSchemeChanged();
    }
  }
  // Runs even when the way could not be selected.
  if (lists_[clWayList].after) lists_[clWayList].after();
}

// Sets the way of the haul following the current station without selecting that haul or moving the
// position. Nothing happens unless the next item is a haul, the same test FillContent makes when
// filling this list.
void TCatalogueViews::NextWayListClick(int index) {
  TBranchLine* line = branches_.CurrentBranch();
  TStation* station = branches_.CurrentStation();
  if (index < 0 || !line || !station) return;
  const int at = line->BranchItemsList().IndexOfObject(station);
  if (at < 0 || at + 1 >= line->BranchItemsCount()) return;
  TRailObject* item = line->BranchItemsList().Objects(at + 1);
  if (item->ObjType() != rocHaul) return;
  static_cast<THaul*>(item)->SetSelWayNumber(index);
  // Counted from the station here: a station at 4 has its haul at 5, so the span is 4 to 6, the
  // same as WayListClick gives for that haul.
  if (line->BranchType() == brtpRoute || line->BranchType() == brtpSession) branches_.LinkRouteObjects(at, at + 2);
  branches_.SetNextWayChanged(true);
  if (TORBBranchDrawer* drawer = branches_.ORBBranchDrawer()) {
    drawer->CalcMainWayLen();
    if (drawer->OnSchemeChanged) drawer->OnSchemeChanged();
  }
}

}  // namespace orb

// The meta-object code of this file's classes is compiled with it, so that a
// program links only the widgets it uses (and their libraries).
#include "moc_catalogue_views.cpp"

/*
 * Keeps the editor's catalogue in step with its source: it fills the list of lines for the chosen
 * kind, loads the content of a line, and maintains the railway, division and name filters, the
 * group of ways and the nodes of a station. Most changes run through RefreshDisplay, which fills
 * the list, selects a line and then updates commands, caption and branch counts. What must survive
 * a refill is held as keys in the Saved fields, since the line objects are replaced. The window is
 * reached through optional callbacks, each tested before it is called. Database reads go through
 * wrappers that repeat them after a server restart, so the code they run starts by clearing its
 * own results.
 */
#include "editor/core/catalogue_view.h"

#include "branches/branch_lines_catalogue.h"
#include "branches/branch_lines_drawer.h"
#include "database/edit_check.h"
#include "database/udtmdlorb.h"
#include "editor/core/param_editor.h"
#include "model/prm_patterns.h"
#include "model/rail_objects.h"
#include "platform/format.h"
#include "platform/user_messages.h"
#include "editor/core/db_connection.h"

namespace orb {

// The parity of the key chooses the way: 7 gives "I" with -1 and 12 gives "II" with 2. The numbers
// follow the signed form of SignedWayNumber, so they can be passed to SetBranchWayNumber directly.
TWayItem DorvikWayItem(int districtKey) {
  return districtKey % 2 != 0 ? TWayItem{"I", -1} : TWayItem{"II", 2};
}

// The sign carries the parity: way 1 with even 0 gives -1, way 2 with even 1 gives 2. The second
// argument must be 0 or 1, as another value would scale the number.
int SignedWayNumber(int number, int even) { return number * (2 * even - 1); }

// Button 1 opens nothing, button 2 opens depth 0, button 3 opens depths 0 and 1, and from button 4
// on every depth is open.
bool TreeNodeExpanded(int button, int depth) { return button >= 4 || depth < button - 1; }

// The keys come from separate fields for each kind of line, so the same number may stand for a
// branch and a route. Compare or look up a key only together with the kind it was taken from.
std::int32_t LineKey(const TBranchLine& line) {
  switch (line.BranchType()) {
    case brtpRoute: return line.RouteParams().RouteKey;
    case brtpSession: return line.SessionParams().SnKey;
    default: return line.BranchParams().BranchKey;
  }
}

// The vector holds pointers to the block's items, not copies, grouped by kind in the order of the
// calls below.
std::vector<TRailObject*> ResultItemsOf(const TBlockResults& r) {
  std::vector<TRailObject*> out;
  auto add = [&](int count, auto get) {
    for (int i = 0; i < count; ++i) out.push_back(get(i));
  };
  add(r.ALSNResultsCount(), [&](int i) -> TRailObject* { return r.GetALSNResult(i); });
  add(r.ALSENResultsCount(), [&](int i) -> TRailObject* { return r.GetALSENResult(i); });
  add(r.JTCResultsCount(), [&](int i) -> TRailObject* { return r.GetJTCResult(i); });
  add(r.SautResultsCount(), [&](int i) -> TRailObject* { return r.GetSautResult(i); });
  add(r.JointsCount(), [&](int i) -> TRailObject* { return r.GetJoint(i); });
  add(r.KPTChangesCount(), [&](int i) -> TRailObject* { return r.GetKPTChange(i); });
  add(r.OrdinJumpsCount(), [&](int i) -> TRailObject* { return r.GetOrdinJump(i); });
  add(r.ALSNFallsCount(), [&](int i) -> TRailObject* { return r.GetALSNFall(i); });
  return out;
}

// One column for each way up to six, and at least one when there are none: 0 gives 1, 4 gives 4,
// and 9 gives 6 with the rest on further rows.
int WayGroupColumns(int ways) { return ways < 7 ? (ways > 0 ? ways : 1) : 6; }

// The file list is not restored from a saved setting, nor are districts when they are unavailable.
// A value outside the known range also falls back to branches; the range test relies on sbtDorvik
// being the highest kind.
int TCatalogueController::NormalisedSelBranchType(int saved, bool dorvikAvailable) {
  if (saved == sbtFiles || (saved == sbtDorvik && !dorvikAvailable) || saved < 0 || saved > sbtDorvik)
    return sbtBranches;
  return saved;
}

bool TCatalogueController::Connected() const { return dm_ && dm_->Connected(); }

// The result tells whether a list was filled, even if it holds no lines. Branches or routes
// without a connection leave an empty list and give false, so RefreshDisplay then selects nothing.
bool TCatalogueController::FillBranchList(int kind) {
  bool filled = false;
  listUnread_ = false;
  if ((kind == sbtBranches || kind == sbtRoutes) && Connected()) {
    // The list is read first and shown after: a list that cannot be read (a
    // server that does not answer, a wait the user ended) leaves the one
    // shown as it was. A list read over a connection a server restart broke
    // is read again at once: the switch connects again and fills the list.
    TORBBranches read;
    // Stays set when the read below throws; CatalogueComboChange uses it to tell an unread list
    // from a failure that came later.
    listUnread_ = true;
    dm_->ReadAgainAfterRestart([&] {
      // The read may run a second time, and rows of a broken first attempt would otherwise appear
      // twice.
      read.ClearLines();
      if (kind == sbtBranches)
        dm_->GetBranches(read);
      else
        dm_->FillRoutes(read, false);
    });
    listUnread_ = false;
    branches_.ClearLines();
    emptyNotice_.clear();
    const TBranchListKind list = kind == sbtBranches ? blkBranches : blkRoutes;
    for (int i = 0; i < read.Lines(list).Count(); ++i) {
      const TBranchLine& l = *read.Lines(list).Objects(i);
      // The lines are rebuilt from their parameters, since the list read here is local and ends
      // with this block. The correct flag is not part of those parameters and is carried over
      // separately.
      TBranchLine* added = kind == sbtBranches ? branches_.AddBranch(l.BranchParams()) : branches_.AddRoute(l.RouteParams());
      added->SetCorrect(l.Correct());
    }
    branches_.Refresh();
    return true;
  }
  branches_.ClearLines();
  emptyNotice_.clear();
  switch (kind) {
    case sbtBranches:
    case sbtRoutes:
      break;
    case sbtFiles:
      TdtmdlORB::FillFileLines(branches_, TBranchTypes{brtpBranch, brtpRoute, brtpSession}, true);
      filled = true;
      break;
    case sbtDorvik:
      // The assignment inside the condition is intended: the list counts as filled only when
      // districts are available and the callback that fills them is set.
      if ((filled = DorvikAvailable && DorvikAvailable() && FillDorvikDistricts)) FillDorvikDistricts(branches_);
      break;
    default:
      break;
  }
  branches_.Refresh();
  return filled;
}

// New items drop the selection, because the old index would point into another list. Call
// SelectWayRadio afterwards, as LoadBranchData does.
void TCatalogueController::FillWayGroup(const std::vector<TWayItem>& items, int columns) {
  wayItems_ = items;
  wayColumns_ = columns;
  selectedWay_ = -1;
  if (WayGroupChanged) WayGroupChanged();
}

// Takes a signed way number, not an index. When no item has it, no radio button stays selected;
// the window is told in either case.
void TCatalogueController::SelectWayRadio(int number) {
  selectedWay_ = -1;
  for (std::size_t i = 0; i < wayItems_.size(); ++i)
    if (wayItems_[i].Number == number) selectedWay_ = static_cast<int>(i);
  if (WayGroupChanged) WayGroupChanged();
}

// Loads the content of a line according to the kind of list shown. Database and district failures
// are told here and then thrown on, so callers must not tell them again; a failed file only closes
// the wait window and passes its error on.
void TCatalogueController::LoadBranchData(TBranchLine& line) {
  auto failed = [&](const std::exception& e, const char* title, bool deleteStays) {
    // Commands are disabled and the wait window is closed before any message, so that the box does
    // not appear under it. The last argument leaves deletion enabled, which routes use: one that
    // cannot be loaded can still be deleted.
    if (SetEditCommands) SetEditCommands(false, false, deleteStays);
    if (CloseWait) CloseWait();
    // A line another user deleted since the list was read: said so with its
    // name, and the list is read again once its activation is over.
    if (dynamic_cast<const EObjectNotFound*>(&e)) {
      // Overrides the call above even for a route: a line already gone cannot be deleted again.
      if (SetEditCommands) SetEditCommands(false, false, false);
      deletedLineKey_ = LineKey(line);
      prompts_.ShowWarning(kConflictTitle, EObjectDeleted(ObjectTitleOf(line)).what());
      return;
    }
    ShowErrorBox(prompts_, FailureTitle(e, title), e);
  };
  // The mark must speak of this load only; one left from an earlier line would make
  // DropDeletedLine act on the wrong key.
  deletedLineKey_.reset();
  switch (selBranchType_) {
    case sbtBranches:
      if (branches_.CurrentBranch()) {
        if (ShowWait) ShowWait();
        try {
          std::vector<TWayItem> items;
          ReadLine([&] {
            items.clear();
            dm_->GetBranchContent(branches_);
            for (const auto& [name, number] : dm_->GetBranchWays(line.BranchParams().BranchKey))
              items.push_back({name, number});
          });
          // The group is filled before the selection, since filling resets it.
          FillWayGroup(items, WayGroupColumns(static_cast<int>(items.size())));
          SelectWayRadio(branches_.BranchWayNumber());
        } catch (const std::exception& e) {
          failed(e, "Ошибка при загрузке ветки", false);
          if (Drawer) Drawer->Clear();
          // Inside an operation (reads made together) the failed read undid its
          // own part already, and the reads after it go on in the operation's
          // transaction.
          if (!dm_->InOperation()) dm_->Rollback();
          throw;
        }
        if (CloseWait) CloseWait();
      }
      if (ShowBlockResults) ShowBlockResults(false);
      break;
    case sbtRoutes:
      if (branches_.CurrentBranch()) {
        if (ShowWait) ShowWait();
        try {
          ReadLine([&] { dm_->FillRouteContent(branches_); });
        } catch (const std::exception& e) {
          failed(e, "Ошибка при загрузке маршрута", true);
          throw;
        }
        if (CloseWait) CloseWait();
      }
      if (ShowBlockResults) ShowBlockResults(false);
      break;
    case sbtFiles:
      if (!branches_.CurrentBranch()) {
        if (ShowBlockResults) ShowBlockResults(false);
        break;
      }
      if (ShowWait) ShowWait();
      try {
        branches_.LoadCurrentFileBranch();
      } catch (...) {
        if (CloseWait) CloseWait();
        throw;
      }
      if (CloseWait) CloseWait();
      // Block results are shown only for a session, and only outside tree mode.
      if (ShowBlockResults) ShowBlockResults(line.BranchType() == brtpSession && !branches_.TreeMode());
      break;
    case sbtDorvik:
      if (branches_.CurrentBranch()) {
        try {
          if (FillDistrictContent) FillDistrictContent(line);
          TWayItem item = DorvikWayItem(LineKey(line));
          FillWayGroup({item}, 1);
          // The line's way is set before the radio button, so both show the same number.
          branches_.SetBranchWayNumber(item.Number);
          SelectWayRadio(item.Number);
        } catch (const std::exception& e) {
          failed(e, "Ошибка при загрузке участка", false);
          if (Drawer) Drawer->Clear();
          throw;
        }
      }
      if (ShowBlockResults) ShowBlockResults(false);
      break;
    default:
      break;
  }
}

void TCatalogueController::ReadLine(const std::function<void()>& read) {
  // Outside reads made together a server restart found on the way is
  // answered by reading again (connected anew).
  if (dm_->InOperation())
    read();
  else
    dm_->ReadAgainAfterRestart(read);
}

// Reads the current line again and tells whether it still exists. Key and title are copied first
// because the refresh replaces the line objects, and the title is still needed for the warning.
bool TCatalogueController::ReloadCurrentLine() {
  TBranchLine* line = branches_.CurrentBranch();
  if (!line || !DatabaseLinesShown() || !Connected()) return false;
  const bool route = selBranchType_ == sbtRoutes;
  const std::int32_t key = LineKey(*line);
  const std::string title = ObjectTitleOf(*line);
  SaveCurrentObject();
  // Without a current object the Saved fields may still describe another line, or hold no object
  // at all. The line itself is then remembered, so that the refresh has something to select.
  if (SavedBranchKey != key || SavedObjKey <= 0) SaveObject(line->ObjType(), line->ObjKey(), key);
  RefreshDisplay(true, false);
  const TBranchLine* found = route ? branches_.FindRouteByKey(key) : branches_.FindBranchByKey(key);
  if (found) return true;
  // Another user deleted it: said so, the list shows what the database holds.
  prompts_.ShowWarning(kConflictTitle, EObjectDeleted(title).what());
  return false;
}

bool TCatalogueController::DropDeletedLine() {
  if (!deletedLineKey_) return false;
  SavedBranchKey = *deletedLineKey_;
  // A key that is not positive makes RefreshDisplay skip the selection, so the list comes back
  // with no line chosen.
  SavedObjKey = -1;
  deletedLineKey_.reset();
  if (!DatabaseLinesShown() || !Connected()) return false;
  // The list as the database holds it now; the deleted line is not chosen.
  RefreshDisplay(true, false);
  return true;
}

// A current line is read again and kept selected. Without one the list is refilled, and
// RefreshDisplay then selects the first line.
void TCatalogueController::RereadShown() {
  if (!Connected() || !DatabaseLinesShown()) return;
  if (branches_.CurrentBranch()) {
    ReloadCurrentLine();
  } else {
    RefreshDisplay(false, false);
  }
}

// With afterEdit the remembered line and object are selected again, otherwise the first line of
// the list. The flag afterLoading only goes on to CheckRoadBranches, where it permits the railway
// filter to be reset. The closing updates run even when no list was filled, but not when a read
// throws.
void TCatalogueController::RefreshDisplay(bool afterEdit, bool afterLoading) {
  if (FillBranchList(selBranchType_)) {
    if (afterEdit) {
      TBranchLine* line = nullptr;
      if (selBranchType_ == sbtBranches) line = branches_.FindBranchByKey(SavedBranchKey);
      if (selBranchType_ == sbtRoutes) line = branches_.FindRouteByKey(SavedBranchKey);
      // Both are needed: a line deleted meanwhile is not found, and a saved key of 0 or below
      // means that no object is to be selected.
      if (line && SavedObjKey > 0) {
        if (selBranchType_ == sbtBranches)
          branches_.SelectBranch(branches_.Lines(blkBranches).IndexOfObject(line));
        else
          branches_.SelectRoute(branches_.Lines(blkRoutes).IndexOfObject(line));
        branches_.SelectObjectByKey(SavedObjKey, SavedObjType, true);
        if (selBranchType_ == sbtBranches) {
          if (auto* way = dynamic_cast<THaulWay*>(branches_.CurrentWay())) {
            // The object may lie on another way than the one set. For way 1 with even 0 the number
            // is -1; if 2 was set, the line is switched to -1 and the object is selected again on
            // that way.
            int number = SignedWayNumber(way->Params().WayNumber, way->Params().Even);
            if (number != branches_.BranchWayNumber()) {
              branches_.SetBranchWayNumber(number);
              branches_.SelectObjectByKey(SavedObjKey, SavedObjType, true);
            }
          }
          SelectWayRadio(branches_.BranchWayNumber());
        }
      }
    } else {
      switch (selBranchType_) {
        case sbtBranches: branches_.SelectBranch(0); break;
        case sbtRoutes: branches_.SelectRoute(0); break;
        case sbtFiles: branches_.SelectFileBranch(0); break;
        default: break;
      }
    }
  }
  if (UpdateCommands) UpdateCommands();
  if (UpdateCaption) UpdateCaption();
  if (BDLoaded && BDLoaded()) CheckRoadBranches(afterLoading);
  if (CloseWait) CloseWait();
}

// The drawer's distance is taken at the same moment, so RestoreDistance returns to the place seen
// when the object was remembered; without a drawer it is 0.
void TCatalogueController::SaveObject(TRailObjConst kind, std::int32_t key, std::int32_t branchKey) {
  SavedObjType = kind;
  SavedObjKey = key;
  SavedBranchKey = branchKey;
  SavedDistance = Drawer ? Drawer->Distance() : 0;
}

// When no object or no line is current, the earlier saved values stay, and callers must allow for
// them being old.
void TCatalogueController::SaveCurrentObject() {
  TRailObject* obj = branches_.CurrentObject();
  TBranchLine* line = branches_.CurrentBranch();
  if (obj && line) SaveObject(obj->ObjType(), obj->ObjKey(), LineKey(*line));
}

void TCatalogueController::RestoreDistance() {
  if (Drawer && Drawer->Branch()) Drawer->SetDistance(SavedDistance);
}

void TCatalogueController::ClearFilterMenus() {
  roadMenu_.clear();
  divisionMenu_.clear();
  checkedRoad_ = checkedDivision_ = -1;
  if (FilterMenusChanged) FilterMenusChanged();
}

// Entry 0 stands for all railways with tag -1, so entry i belongs to element i - 1 of the
// divisions list. FillDivisions depends on this shift, so keep the order when adding entries.
void TCatalogueController::FillRoads() {
  roadMenu_.clear();
  roadMenu_.push_back({"Все", -1, 0});
  for (const auto& road : dm_->RailDivisionsList()) roadMenu_.push_back({road->Name(), road->RoadKey(), 0});
  checkedRoad_ = -1;
  for (std::size_t i = 0; i < roadMenu_.size(); ++i)
    if (roadMenu_[i].Tag == dm_->FltrRoad()) checkedRoad_ = static_cast<int>(i);
  // A saved railway that this database lacks: all railways.
  if (checkedRoad_ < 0) {
    checkedRoad_ = 0;
    dm_->SetFltrRoad(-1);
  }
  // This call may reset the railway filter when the chosen one has no branches, which is why the
  // filter is tested again below and the checked entry returns to 0.
  CheckRoadBranches(true);
  if (dm_->FltrRoad() > 0) {
    divisionsEnabled_ = true;
    FillDivisions();
  } else {
    checkedRoad_ = 0;
    divisionsEnabled_ = false;
    divisionMenu_.clear();
    checkedDivision_ = -1;
    dm_->SetFltrDivis(-1);
  }
  FillRoadDivisionsPatterns();
  if (FilterMenusChanged) FilterMenusChanged();
}

// Counts the branches for each railway and sets the notice for an empty result. Without reset the
// saved filter is left alone and only the notice changes.
void TCatalogueController::CheckRoadBranches(bool reset) {
  if (roadMenu_.empty()) return;
  // The counts in one transaction (a database of many roads would otherwise
  // start as many transactions).
  ReadLine([&] {
   dm_->ReadTogether([&] {
    roadMenu_[0].Count = dm_->GetRoadBranchesCount(0);
    // A total of zero makes the single counts needless; they are set to 0 further down, so no old
    // number stays in the menu.
    if (roadMenu_[0].Count != 0)
      for (std::size_t i = 1; i < roadMenu_.size(); ++i)
        roadMenu_[i].Count = dm_->GetRoadBranchesCount(roadMenu_[i].Tag);
   });
  });
  bool none = false;
  if (roadMenu_[0].Count != 0) {
    if (dm_->FltrRoad() > 0 && checkedRoad_ > 0 && roadMenu_[checkedRoad_].Count == 0) {
      if (reset) dm_->SetFltrRoad(-1);
      emptyNotice_ = "В выбранной ж. д. нет веток!";
      none = true;
    }
  } else {
    if (reset) dm_->SetFltrRoad(-1);
    for (auto& item : roadMenu_) item.Count = 0;
    emptyNotice_ = "В текущей БД нет веток!";
    none = true;
  }
  // Only the list of branches is emptied, as the counts say nothing of routes, files or districts.
  if (none && selBranchType_ == sbtBranches) branches_.ClearLines();
  if (FilterMenusChanged) FilterMenusChanged();
}

// Needs the railway filter and the checked entry to be set already. With entry 3 checked the
// divisions come from roads[2].
void TCatalogueController::FillDivisions() {
  divisionMenu_.clear();
  checkedDivision_ = -1;
  if (dm_->FltrRoad() < 0 || checkedRoad_ <= 0) {
    dm_->SetFltrDivis(-1);
    return;
  }
  divisionMenu_.push_back({"Все ШЧ", -1, 0});
  const auto& roads = dm_->RailDivisionsList();
  if (checkedRoad_ - 1 < static_cast<int>(roads.size()))
    for (int d : roads[checkedRoad_ - 1]->Divisions()) divisionMenu_.push_back({"ШЧ - " + std::to_string(d), d, 0});
  for (std::size_t i = 0; i < divisionMenu_.size(); ++i)
    if (divisionMenu_[i].Tag == dm_->FltrDivis()) checkedDivision_ = static_cast<int>(i);
  // A saved division that this railway lacks falls back to all divisions, in the menu and in the
  // filter alike.
  if (dm_->FltrDivis() < 0 || checkedDivision_ < 0) {
    checkedDivision_ = 0;
    dm_->SetFltrDivis(-1);
  }
}

// Each railway becomes one "name=list" text: divisions 3 and 7 give the part "3,7" after the sign.
// The patterns are cleared first so that a repeated call does not add them twice.
void TCatalogueController::FillRoadDivisionsPatterns() {
  ORBPrmPatterns().ClearRailDivisions();
  for (const auto& road : dm_->RailDivisionsList()) {
    TStringList divisions;
    for (int d : road->Divisions()) divisions.Add(std::to_string(d));
    ORBPrmPatterns().AddRailDivisions(road->Name() + "=" + divisions.CommaText());
  }
}

void TCatalogueController::RoadItemClick(int index) {
  if (index < 0 || index >= static_cast<int>(roadMenu_.size())) return;
  checkedRoad_ = index;
  int tag = roadMenu_[index].Tag;
  // Compared before the new railway is stored. Another railway drops the division filter, while a
  // click on the same one keeps it.
  if (tag != dm_->FltrRoad()) dm_->SetFltrDivis(-1);
  dm_->SetFltrRoad(tag);
  if (tag < 0) {
    divisionsEnabled_ = false;
    divisionMenu_.clear();
    checkedDivision_ = -1;
    dm_->SetFltrDivis(-1);
  } else {
    divisionsEnabled_ = true;
    // The filter and the checked entry are set by now, and FillDivisions reads both.
    FillDivisions();
  }
  if (FilterMenusChanged) FilterMenusChanged();
  RefreshDisplay(false, false);
  if (FiltersChosen) FiltersChosen();
}

void TCatalogueController::DivisionItemClick(int index) {
  if (index < 0 || index >= static_cast<int>(divisionMenu_.size())) return;
  checkedDivision_ = index;
  dm_->SetFltrDivis(divisionMenu_[index].Tag);
  if (FilterMenusChanged) FilterMenusChanged();
  RefreshDisplay(false, false);
  if (FiltersChosen) FiltersChosen();
}

// Sets the filter without a refresh and accepts a missing database.
void TCatalogueController::SetNameFilterInitial(bool on, const std::string& text) {
  nameFilterOn_ = on;
  nameFilterText_ = text;
  if (dm_) dm_->SetFltrName(on ? text : std::string());
}

// The text is kept while the filter is off, so switching it on again restores the same search.
void TCatalogueController::ToggleNameFilter() {
  nameFilterOn_ = !nameFilterOn_;
  dm_->SetFltrName(nameFilterOn_ ? nameFilterText_ : std::string());
  RefreshDisplay(false, false);
}

void TCatalogueController::SetNameFilterText(const std::string& text) {
  nameFilterText_ = text;
  dm_->SetFltrName(text);
  RefreshDisplay(false, false);
}

// The state shown is copied before anything changes, so that a list that cannot be read leaves the
// window as it was. A call not made by the user only sets the kind and the controls and loads
// nothing; one made by the user refreshes even when the kind is the same.
void TCatalogueController::CatalogueComboChange(int kind, bool byUser) {
  const int shown = selBranchType_, shownBefore = prevSelBranchType_;
  const std::vector<TWayItem> shownWays = wayItems_;
  const int shownColumns = wayColumns_, shownWay = selectedWay_;
  selBranchType_ = kind;
  if (kind == PrevSelBranchType() && !byUser) return;
  FillWayGroup({}, 1);
  prevSelBranchType_ = kind;
  if (CatalogueListChanged) CatalogueListChanged();
  TBranchLine* line = branches_.CurrentBranch();
  if (ShowBlockResults) ShowBlockResults(line && line->BranchType() == brtpSession);
  if (!byUser) return;
  try {
    RefreshDisplay(false, false);
  } catch (...) {
    // The new list could not be read: the catalogue shown before is shown
    // again (its lines were kept), with its name in the combo box and the
    // caption. (A list read whose first line fails to load stays shown.)
    if (shown != kind && listUnread_) {
      selBranchType_ = shown;
      prevSelBranchType_ = shownBefore;
      wayItems_ = shownWays;
      wayColumns_ = shownColumns;
      selectedWay_ = shownWay;
      if (CatalogueListChanged) CatalogueListChanged();
      if (WayGroupChanged) WayGroupChanged();
      TBranchLine* current = branches_.CurrentBranch();
      if (ShowBlockResults) ShowBlockResults(current && current->BranchType() == brtpSession);
      if (UpdateCommands) UpdateCommands();
      if (UpdateCaption) UpdateCaption();
    }
    throw;
  }
}

void TCatalogueController::WayGroupClick(int index) {
  TBranchLine* line = branches_.CurrentBranch();
  if (!line || DontClickGroup || index < 0 || index >= static_cast<int>(wayItems_.size())) return;
  selectedWay_ = index;
  branches_.SetBranchWayNumber(wayItems_[index].Number);
  // The line as a whole is remembered, with the drawer's distance, so that RestoreDistance can
  // apply that position on the way just set.
  SaveObject(rocBranch, LineKey(*line), LineKey(*line));
  RestoreDistance();
}

// Selects the first way when a list has ways but none is chosen. WayGroupClick does not tell the
// window about the new selection, hence the call after it.
void TCatalogueController::BranchListReleased(bool WindowMade) {
  if (!WindowMade || selectedWay_ >= 0 || wayItems_.empty()) return;
  WayGroupClick(0);
  if (WayGroupChanged) WayGroupChanged();
}

void TCatalogueController::ContentClicked(int kind) {
  if (kind != rocHaulWay || selectedWay_ < 0) return;
  auto* way = dynamic_cast<THaulWay*>(branches_.CurrentWay());
  // Compared in signed form, because way numbers alone do not tell the direction. A way other than
  // the one set clears the radio button, but the line's way number stays.
  if (!way || SignedWayNumber(way->Params().WayNumber, way->Params().Even) == branches_.BranchWayNumber()) return;
  selectedWay_ = -1;
  if (WayGroupChanged) WayGroupChanged();
}

void TCatalogueController::ObjectClicked(TRailObject* obj, bool editing) {
  // The second argument is true only when the object is clicked again while already current, and
  // not during editing.
  if (obj) branches_.SelectObject(obj, obj == branches_.CurrentObject() && !editing);
}

void TCatalogueController::SetTreeMode(bool tree) {
  SaveCurrentObject();
  branches_.SetTreeMode(tree);
  // The object is found again by key and kind after the mode has changed. When nothing was
  // current, this may be one remembered earlier.
  if (SavedObjKey > 0) branches_.SelectObjectByKey(SavedObjKey, SavedObjType, true);
  TBranchLine* line = branches_.CurrentBranch();
  if (ShowBlockResults) ShowBlockResults(!tree && line && line->BranchType() == brtpSession);
}

void TCatalogueController::FillStationNodes() {
  stationNodes_.clear();
  TStation* station = branches_.CurrentStation();
  if (!station || !dm_ || !Connected()) return;
  // The same click reads the station itself and tells a failure of the
  // database once (the parameter editor's box): the list of its nodes read
  // in that click stays empty without a second box of the same failure.
  try {
    for (const auto& [caption, key] : dm_->FindNodes(station->ObjKey()))
      stationNodes_.push_back({StationNodeCaption(caption), key});
  } catch (const std::exception&) {
    // A failure halfway through the loop leaves no partial list.
    stationNodes_.clear();
  }
}

// Only the text before the first blank is changed: with a comma as separator "12.345 A.B" becomes
// "12,345 A.B". A line that does not begin with a number is returned unchanged.
std::string StationNodeCaption(const std::string& line) {
  // The database writes the ordinate with a point; the user reads the comma.
  const std::size_t end = line.find(' ');
  const std::string number = line.substr(0, end);
  double value = 0;
  if (!TryStrToFloatPoint(number, value)) return line;
  std::string shown = number;
  for (char& c : shown)
    if (c == '.') c = UserFormatSettings().DecimalSeparator;
  return end == std::string::npos ? shown : shown + line.substr(end);
}

// Gives the index of the node that lies on the current branch. Routes and sessions give -1, since
// their keys are of another kind.
int TCatalogueController::CurrentStationNode() const {
  TBranchLine* line = branches_.CurrentBranch();
  if (!line || line->BranchType() != brtpBranch) return -1;
  for (std::size_t i = 0; i < stationNodes_.size(); ++i)
    if (stationNodes_[i].BranchKey == line->BranchParams().BranchKey) return static_cast<int>(i);
  return -1;
}

void TCatalogueController::StationNodeClick(int index) {
  if (SelectingNode || index < 0 || index >= static_cast<int>(stationNodes_.size())) return;
  TBranchLine* line = branches_.CurrentBranch();
  TStation* station = branches_.CurrentStation();
  if (!line || !station) return;
  // Both keys are copied before the selection changes, as the current station and the node list
  // may be different afterwards.
  const std::int32_t stationKey = station->ObjKey();
  const std::int32_t branchKey = stationNodes_[static_cast<std::size_t>(index)].BranchKey;
  if (line->BranchType() == brtpBranch && line->BranchParams().BranchKey == branchKey) return;
  // The branch may be absent from the list, for example when a filter excludes it; the click then
  // does nothing.
  TBranchLine* target = branches_.FindBranchByKey(branchKey);
  if (!target) return;
  // Blocks a click raised by the selection itself while it is under way. It is cleared on the
  // error path too, otherwise later clicks would be ignored.
  SelectingNode = true;
  try {
    branches_.SelectBranch(branches_.Lines(blkBranches).IndexOfObject(target));
    branches_.SelectObjectByKey(stationKey, rocStation, true);
  } catch (...) {
    SelectingNode = false;
    throw;
  }
  SelectingNode = false;
  if (UpdateCommands) UpdateCommands();
}

}  // namespace orb

// What the editor's main window decides about its catalogue: which catalogue
// is shown (database branches, routes, files of the catalogue folder, outside
// districts) and how it is filled and filtered, how a chosen line's content is
// loaded, the refresh that re-selects the remembered object, the railway and
// division filter menus, the way group "Пути ветки ", the list and tree view
// and the tree-level buttons. The catalogue (TORBBranches) and the scheme
// model (TORBBranchDrawer) do the listing and selecting; the window's widgets
// follow through the callbacks.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/rail_objects_types.h"
#include "platform/prompts.h"

namespace orb {

class TORBBranches;
class TORBBranchDrawer;
class TBranchLine;
class TdtmdlORB;

// The catalogues of the combo box.
enum TSelBranchType : int { sbtBranches = 0, sbtRoutes = 1, sbtFiles = 2, sbtDorvik = 3 };

// An item of a filter menu: caption, tag (railway key or division number; -1
// for "all") and the branch count of a railway.
struct TFilterItem {
  std::string Caption;
  int Tag = -1;
  int Count = 0;
};

// An item of "Пути ветки ": caption and signed way number.
struct TWayItem {
  std::string Caption;
  int Number = 0;
};

// The way group's single item of an outside district: "I" (-1) for an odd
// key, "II" (2) for an even one.
TWayItem DorvikWayItem(int districtKey);
// Signed way number: positive for an even way, negative for an odd one.
int SignedWayNumber(int number, int even);
// Whether a tree node at depth (0 = top) is expanded after level button b (1..4).
bool TreeNodeExpanded(int button, int depth);
// The database key of a line: its branch, route or session key.
std::int32_t LineKey(const TBranchLine& line);
// A line of "Узлы станции" as the database gives it ("12.346   Альфа - Гамма")
// with the user's decimal separator.
std::string StationNodeCaption(const std::string& line);
// Columns of the way group: as many as ways below 7, else 6.
int WayGroupColumns(int ways);
// The items of block results as "Результаты измерений РЦ" lists them: ALSN,
// ALS-EN, tonal circuit and SAUT results, joints, KPT changes, ordinate jumps,
// ALSN falls.
class TBlockResults;
class TRailObject;
std::vector<TRailObject*> ResultItemsOf(const TBlockResults& results);

class TCatalogueController {
 public:
  TCatalogueController(TORBBranches& branches, TdtmdlORB* dm, IUserPrompts& prompts)
      : branches_(branches), dm_(dm), prompts_(prompts) {}

  TORBBranchDrawer* Drawer = nullptr;
  // The database is connected and its railways read.
  std::function<bool()> BDLoaded;
  // The outside-district module exists and is connected; lists its districts.
  std::function<bool()> DorvikAvailable;
  std::function<void(TORBBranches&)> FillDorvikDistricts;
  std::function<void(TBranchLine&)> FillDistrictContent;

  // ---- the window's side ----
  std::function<void()> ShowWait, CloseWait;
  std::function<void()> UpdateCommands, UpdateCaption;
  std::function<void(bool add, bool edit, bool del)> SetEditCommands;
  std::function<void(bool show)> ShowBlockResults;
  std::function<void()> WayGroupChanged;     // items or selection of "Пути ветки "
  std::function<void()> FilterMenusChanged;  // railway or division menu
  // A railway or division was chosen in the filter menus (after the refresh).
  std::function<void()> FiltersChosen;
  std::function<void()> CatalogueListChanged;  // which list is visible

  // ---- state ----
  int SelBranchType() const { return selBranchType_; }
  // The lines shown are the database's own (branches or routes): only they
  // are edited there. A file of the catalogue folder or an outside district
  // holds keys of its own source.
  bool DatabaseLinesShown() const { return selBranchType_ == sbtBranches || selBranchType_ == sbtRoutes; }
  // The kind the catalogue combo box handled last; -1 after showing.
  int PrevSelBranchType() const { return prevSelBranchType_; }
  void ResetPrevSelBranchType() { prevSelBranchType_ = -1; }
  // The saved catalogue kind normalised at showing: 2 (folder), or 3 without
  // the district module, become 0.
  static int NormalisedSelBranchType(int saved, bool dorvikAvailable);
  // A line of the catalogue list that is a notice, not a branch ("В текущей
  // БД нет веток!"); empty when none.
  const std::string& EmptyNotice() const { return emptyNotice_; }

  const std::vector<TFilterItem>& RoadMenu() const { return roadMenu_; }
  int CheckedRoad() const { return checkedRoad_; }  // index in RoadMenu, -1 none
  const std::vector<TFilterItem>& DivisionMenu() const { return divisionMenu_; }
  int CheckedDivision() const { return checkedDivision_; }
  bool DivisionsEnabled() const { return divisionsEnabled_; }

  const std::vector<TWayItem>& WayItems() const { return wayItems_; }
  int SelectedWay() const { return selectedWay_; }  // index in WayItems, -1 none
  int WayColumns() const { return wayColumns_; }
  bool DontClickGroup = false;

  // Remembered selection.
  std::int32_t SavedObjKey = 0;
  TRailObjConst SavedObjType = rocNil;
  std::int32_t SavedBranchKey = 0;
  double SavedDistance = 0;

  // ---- operations ----
  bool FillBranchList(int kind);
  // The catalogue's branch-data event.
  void LoadBranchData(TBranchLine& line);
  void RefreshDisplay(bool afterEdit, bool afterLoading);
  // The current branch or route read again from the database (a click on
  // the line already current): the lists refilled, the current object
  // selected again; a line another user deleted is said so. False when the
  // line is gone or none is shown.
  bool ReloadCurrentLine();
  // What the window shows read again (after the connection was made anew).
  void RereadShown();
  // After a line was chosen whose loading found it deleted by another user
  // (said so already): the list read again without it. False when there was none.
  bool DropDeletedLine();
  bool LineDeleted() const { return deletedLineKey_.has_value(); }
  void SaveObject(TRailObjConst kind, std::int32_t key, std::int32_t branchKey);
  // The current object (with the current line's key) remembered.
  void SaveCurrentObject();
  void RestoreDistance();
  void SelectWayRadio(int number);

  // Filters.
  void ClearFilterMenus();
  void FillRoads();
  void CheckRoadBranches(bool reset);
  void FillDivisions();
  void FillRoadDivisionsPatterns();
  void RoadItemClick(int index);
  void DivisionItemClick(int index);
  // The name filter on or off, and its text.
  bool NameFilterOn() const { return nameFilterOn_; }
  const std::string& NameFilterText() const { return nameFilterText_; }
  void SetNameFilterInitial(bool on, const std::string& text);
  void ToggleNameFilter();
  void SetNameFilterText(const std::string& text);

  // The combo box; byUser: the change came from the user or a command.
  void CatalogueComboChange(int kind, bool byUser);
  void WayGroupClick(int index);
  // The mouse released in the branch list: with no item of "Пути ветки "
  // chosen, the first one is (as clicked), once the window is made.
  void BranchListReleased(bool WindowMade);
  // A click in a content list of that kind (after the catalogue made the
  // object current): a way in "Пути" that the scheme does not follow leaves
  // no item of "Пути ветки " chosen.
  void ContentClicked(int kind);
  // A click on an object of a content list, the tree or the results: it
  // becomes current; the object already current is read again (another
  // user's change since, or a read that failed before), unless it is being
  // edited.
  void ObjectClicked(TRailObject* obj, bool editing);
  // "Списки" (false) and "Дерево" (true).
  void SetTreeMode(bool tree);

  // "Узлы станции": the branches through the current station (the line
  // "<ordinate>   <branch>" and the branch's key), read anew by FillStationNodes
  // (empty without a connection or a current station); the index of the
  // current branch's line, -1 when none.
  struct TStationNode {
    std::string Caption;
    std::int32_t BranchKey = 0;
  };
  const std::vector<TStationNode>& StationNodes() const { return stationNodes_; }
  int CurrentStationNode() const;
  void FillStationNodes();
  // A click on a node's line: its branch becomes current, and in it the same
  // station. Nothing while the list is being filled.
  void StationNodeClick(int index);
  bool SelectingNode = false;

 private:
  bool Connected() const;
  void ReadLine(const std::function<void()>& read);
  std::vector<TStationNode> stationNodes_;
  void FillWayGroup(const std::vector<TWayItem>& items, int columns);

  TORBBranches& branches_;
  TdtmdlORB* dm_;
  IUserPrompts& prompts_;
  int selBranchType_ = 0;
  std::optional<std::int32_t> deletedLineKey_;
  // The last list asked for from the database could not be read.
  bool listUnread_ = false;
  int prevSelBranchType_ = -1;
  std::string emptyNotice_;
  std::vector<TFilterItem> roadMenu_;
  int checkedRoad_ = -1;
  std::vector<TFilterItem> divisionMenu_;
  int checkedDivision_ = -1;
  bool divisionsEnabled_ = false;
  std::vector<TWayItem> wayItems_;
  int selectedWay_ = -1;
  int wayColumns_ = 1;
  bool nameFilterOn_ = false;
  std::string nameFilterText_;
};

}  // namespace orb

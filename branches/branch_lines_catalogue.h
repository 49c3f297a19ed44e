// The branch catalogue: the branch lines a program works with, in five lists
// by origin (database branches, database routes, trip sessions, branch files
// of a catalogue folder, districts of the outside Dorvik database), the
// current line with its current railway object, and the chain of route
// objects that the route travel walks.
//
// Activating a line loads its content: through OnLoadBranchData (the program
// reads it from the database or a file) or, for a catalogue file without a
// handler, by reading the file itself. The catalogue owns its lines (they are
// its components).
//
// Lists, tree and parameter editor of a program are views over the catalogue
// (IBranchesView): the catalogue tells them what changed, the view turns the
// user's clicks into ActivateLine / SelectObject calls.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "model/geo_operations.h"
#include "model/rail_objects_branch.h"
#include "platform/component.h"
#include "platform/string_list.h"

namespace orb {

class TORBBranchDrawer;
class TORBBranches;

// The five line lists.
enum TBranchListKind : std::uint8_t {
  blkBranches = 0,  // database branches
  blkRoutes = 1,    // database routes
  blkSessions = 2,  // trip sessions
  blkFiles = 3,     // files of the catalogue folder
  blkDorvik = 4,    // districts of the outside Dorvik database
};
inline constexpr int kBranchListKindCount = 5;

// What the catalogue tells its views. Every method has an empty default.
class IBranchesView {
 public:
  virtual ~IBranchesView() = default;
  // The lines of a list changed (added, cleared, one removed).
  virtual void LinesChanged(TORBBranches& Sender, TBranchListKind Kind) {
    (void)Sender;
    (void)Kind;
  }
  // Line Index of a list is being activated (the list's selection follows).
  virtual void LineSelected(TORBBranches& Sender, TBranchListKind Kind, int Index) {
    (void)Sender;
    (void)Kind;
    (void)Index;
  }
  // The current line's content is loaded or changed: refill the content
  // lists (or the tree in tree mode).
  virtual void ContentChanged(TORBBranches& Sender) { (void)Sender; }
  // The content lists (or the tree) are to be emptied.
  virtual void ContentCleared(TORBBranches& Sender) { (void)Sender; }
  // The current object changed: the lists or the tree follow it.
  virtual void CurrentObjectChanged(TORBBranches& Sender, TRailObject* Obj) {
    (void)Sender;
    (void)Obj;
  }
  // The parameter editor shows Obj (nullptr: empty it).
  virtual void ShowParams(TORBBranches& Sender, TRailObject* Obj) {
    (void)Sender;
    (void)Obj;
  }
  // While the car is followed the line and object lists are locked.
  virtual void SetListsEnabled(TORBBranches& Sender, bool Enabled) {
    (void)Sender;
    (void)Enabled;
  }
};

class TORBBranches : public TComponent {
 public:
  using TNotify = std::function<void(TORBBranches& Sender)>;
  using TLoadBranchData = std::function<void(TBranchLine& Branch)>;
  // A line's content could not be loaded; the activation went on without it.
  using TLoadError = std::function<void(TORBBranches& Sender, TBranchLine& Branch, const std::string& Message)>;

  explicit TORBBranches(TComponent* AOwner = nullptr);
  ~TORBBranches() override;
  std::string ClassName() const override { return "TORBBranches"; }

  // --- views and the drawer ---
  IBranchesView* View() const { return fView; }
  void SetView(IBranchesView* Value) { fView = Value; }
  // Set by the drawer (TORBBranchDrawer::SetBranches).
  TORBBranchDrawer* ORBBranchDrawer() const { return fBranchDrawer; }
  void SetORBBranchDrawer(TORBBranchDrawer* Value) { fBranchDrawer = Value; }
  // True while the catalogue itself moves the drawer to the current object.
  bool ObjectChanging() const { return fObjectChanging; }
  bool TreeMode() const { return fTreeMode; }
  void SetTreeMode(bool Value);
  // Set by the way list's click while it runs (selection by distance).
  bool InWayListClick() const { return fInWayListClick; }
  void SetInWayListClick(bool Value) { fInWayListClick = Value; }
  // Set when the operator chose the next way at a station; the route travel
  // reads it and every travel run clears it.
  bool NextWayChanged() const { return fNextWayChanged; }
  void SetNextWayChanged(bool Value) { fNextWayChanged = Value; }

  // --- lines ---
  TBranchLine* AddBranch(const TBranchParams& aBranchParams);
  TBranchLine* AddRoute(const TRouteParams& aRouteParams);
  TBranchLine* AddSession(const TSessionParams& aSessionParams);
  TBranchLine* AddBranchLine(const std::string& LineName, const std::string& LineShortPath, bool Correct);
  // A district: first and last station keys in RouteParams.RouteKey and
  // SessionParams.SnKey.
  TBranchLine* AddDorvikDistrict(const TBranchParams& aBranchParams, std::int32_t FirstStn, std::int32_t LastStn);
  // Frees every line (the empty route too) and resets the branch, route,
  // session and file counters; the district counter keeps counting.
  void ClearLines();

  int BranchCount() const { return fBranchLines.Count(); }
  int RouteCount() const { return fRouteLines.Count(); }
  int SessionCount() const { return fSessionLines.Count(); }
  int FileLinesCount() const { return fFileLines.Count(); }
  TBranchLine* GetBranch(int i) const { return fBranchLines.Objects(i); }
  TBranchLine* GetRoute(int i) const { return fRouteLines.Objects(i); }
  TBranchLine* GetSession(int i) const { return fSessionLines.Objects(i); }
  TBranchLine* GetFileLine(int i) const { return fFileLines.Objects(i); }
  // The list of a kind (text = line name, object = the line).
  const TStringListOf<TBranchLine>& Lines(TBranchListKind Kind) const;

  // --- activation ---
  // Activate line aNumber (clamped into the list) of a list; nothing on an
  // empty list (SelectRoute then returns false).
  void SelectBranch(int aNumber);
  bool SelectRoute(int aNumber);
  void SelectSession(int aNumber);
  void SelectFileBranch(int aNumber);
  void SelectBranchByKey(std::int32_t aKey);
  void SelectRouteByKey(std::int32_t aKey);
  void SelectSessionByKey(std::int32_t aKey);
  // The first line (in creation order) whose file lies in Dir (compared
  // without regard to case) is selected from the file list.
  void SelectSessionByDir(const std::string& Dir);
  // Activates line Index of a list as a click on the list does.
  void ActivateLine(TBranchListKind Kind, int Index);

  TBranchLine* CurrentBranch() const { return fCurrentBranch; }
  TBranchLine* PreviousBranch() const { return fPreviousBranch; }
  TRailObject* CurrentObject() const { return fCurrentObject; }
  TStation* CurrentStation() const;
  THaul* CurrentHaul() const;
  TWay* CurrentWay() const;
  TBlock* CurrentBlock() const;
  TRailObject* CurrentTC() const;
  TRailObject* CurrentTraceObject() const;
  // Division of the current block, else way, else station; -1 without.
  std::int32_t CurrentDivision() const;

  // --- loading ---
  // Reads a binary component stream (a database blob) into the current
  // line; nothing without one.
  void LoadBranchFromBlob(std::span<const std::uint8_t> Blob);
  // Makes a copy of aBranchLine the only line ("SingleBranch").
  void LoadSingleBranch(const TBranchLine& aBranchLine);
  // The same from a branch, route or session file (text component stream).
  void LoadSingleBranch(const std::string& FileName);
  // Reads the current file line's file (FileBranchesDirName + ShortPath).
  void LoadCurrentFileBranch();
  const std::string& FileBranchesDirName() const { return fFileBranchesDirName; }
  void SetFileBranchesDirName(const std::string& Value) { fFileBranchesDirName = Value; }
  // The file of a file line; ERailObjError when its short path would leave
  // the catalogue folder.
  std::string FileLinePath(const TBranchLine& Line) const;

  // --- route objects ---
  // Links the route objects between branch items First and Last of the
  // current line and rebuilds the route-object list.
  void LinkRouteObjects(int First, int Last);
  void UpdateNumbersInRoute();
  int RouteObjectsCount() const { return static_cast<int>(fRouteObjList.size()); }
  // ERailObjError "Неверный индекс (%D) для списка RouteObjects!" for a bad index.
  TRailObject* GetRouteObject(int i) const;

  // --- current object ---
  void SelectObject(TRailObject* SelObj, bool IgnorePrevObj);
  void SelectObjectByKey(std::int32_t aKey, TRailObjConst aType, bool IgnorePrevObj);
  // With Obj nullptr: moves the drawer to the current object and fires
  // OnChangeCurrentObject. With an Obj: only tells whether it can be shown.
  bool PlaceObjectOnScheme(TRailObject* Obj);
  // The drawer's call when its distance changes.
  void SelectObjectAtDistance(bool IgnorePrevObj, int& BranchItemIndex, int& TCIndex, int& BlockIndex,
                              double aDistance);

  // --- searches ---
  TBranchLine* FindBranchByKey(std::int32_t Key) const;
  TBranchLine* FindRouteByKey(std::int32_t Key) const;
  TBranchLine* FindSessionByKey(std::int32_t Key) const;
  // Names compared after right-trimming both, case-sensitive.
  TRailObject* FindObjectByName(const std::string& aName, TRailObjConst aType) const;
  TStation* FindStationByName(const std::string& aName) const;
  THaul* FindHaulByName(const std::string& aName) const;
  TRailObject* FindObjectByKey(std::int32_t aKey, TRailObjConst aType) const;
  // EIncorrectObjOrdin "Некорректная ордината объекта!" when the object lies
  // in no block section (it becomes the current object first).
  TBlock* FindBlockByOtherObj(TOtherObject* aObj);

  // --- empty route ---
  void CreateEmptyRoute(float aStartOrdin, float aEndOrdin);
  // Refused silently while the drawer travels.
  void ChangeEmptyRouteOrdins(float aStartOrdin, float aEndOrdin);
  void FreeEmptyRoute();
  bool EmptyRouteActive() const { return fEmptyRoute; }

  // --- ordinate texts of the current line ---
  // Kilometre texts are read with the length of the kilometre they fall in
  // (of the current station's or haul's sector); decimal texts with the
  // given separator. Bad text: Exception / EConvertError.
  float OrdinateFromString(const std::string& Value, TOrdinType aOrdinType, char aDecimalSeparator) const;
  std::string StringFromOrdinate(float Value, TOrdinType aOrdinType, char aDecimalSeparator) const;

  // --- views ---
  void Refresh();
  void RefreshContent();
  void ClearContentViews();

  // --- properties ---
  std::int32_t BranchWayNumber() const { return fBranchWayNumber; }
  void SetBranchWayNumber(std::int32_t Value);

  // --- events ---
  TNotify OnChangeCurrentObject;  // the current object changed
  TNotify OnBranchLoaded;
  TNotify OnRouteLoaded;
  TNotify OnSessionLoaded;
  TLoadBranchData OnLoadBranchData;
  TLoadError OnLoadError;
  // Handed to branch and route lines before they load.
  TRailObjectLoading OnLoading;

 protected:
  // Two lines may not share a component name: a clash gives the new line
  // the name's number plus 1000 (Branch3 -> Branch1003), plus 2000 ... while
  // that name is taken too (ValidateRenameClashFree).
  void ValidateRename(TComponent* AComponent, const std::string& CurName, const std::string& NewName) override {
    ValidateRenameClashFree(AComponent, CurName, NewName);
  }

 private:
  TStringListOf<TBranchLine>& ListOf(TBranchListKind Kind);
  TBranchLine* NewLine(TBranchListKind Kind, const std::string& Text, const char* Word, std::int32_t& Counter);
  // Frees a line's railway objects; the route-object list forgets them.
  void ClearLineContent(TBranchLine* Line);
  void ForgetLine(TBranchLine* Line);
  void DiscardLine(TBranchListKind Kind, int Index);
  void ChangeCurrentObjectEvent();
  void RebuildRouteObjects();
  double KMLengthAt(float aOrdinate) const;

  TStringListOf<TBranchLine> fBranchLines;
  TStringListOf<TBranchLine> fRouteLines;
  TStringListOf<TBranchLine> fSessionLines;
  TStringListOf<TBranchLine> fFileLines;
  TStringListOf<TBranchLine> fDorvikLines;
  TORBBranchDrawer* fBranchDrawer = nullptr;
  IBranchesView* fView = nullptr;
  bool fObjectChanging = false;
  bool fInWayListClick = false;
  bool fNextWayChanged = false;
  TRailObject* fCurrentObject = nullptr;
  TBranchLine* fCurrentBranch = nullptr;
  TBranchLine* fPreviousBranch = nullptr;
  TBranchLine* fEmptyRouteLine = nullptr;
  std::int32_t fBranchCount = 0;
  std::int32_t fRouteCount = 0;
  std::int32_t fSessionCount = 0;
  std::int32_t fLineCount = 0;
  std::int32_t fDorvikDistrictCount = 0;
  bool fTreeMode = false;
  std::string fFileBranchesDirName;
  std::int32_t fBranchWayNumber = 0;
  bool fEmptyRoute = false;
  std::vector<TRailObject*> fRouteObjList;
};

// True when the file name's extension is exactly ".orbbr", ".orbrt" or
// ".orbsn" (case-sensitive).
bool IsBranchFileExt(const std::string& FileName);

}  // namespace orb

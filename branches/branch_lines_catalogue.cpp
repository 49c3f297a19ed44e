/*
 * Keeps the branch lines in five lists and makes one of them current: activation empties the
 * previous line, has the new one filled by a handler or from its file, then refreshes the view and
 * the drawer and links the objects of a route or session into a chain. Selection works both ways,
 * from an object to the drawer's distance and from a distance to an object. The catalogue owns the
 * lines, while the lists, the current pointers, the chain and the drawer only refer to them. Those
 * references must therefore be dropped before a line or its content is freed.
 */
#include "branches/branch_lines_catalogue.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "branches/branch_lines_drawer.h"
#include "model/rail_objects.h"
#include "platform/component_stream.h"
#include "platform/cp1251.h"
#include "platform/file_operations.h"
#include "platform/format.h"

namespace orb {

namespace {

// Plain ordinates are read and written through these settings, so a text written with a separator
// reads back with the same one.
TFormatSettings SeparatorSettings(char aDecimalSeparator) {
  TFormatSettings fs = PointFormatSettings();
  fs.DecimalSeparator = aDecimalSeparator;
  return fs;
}

// Relies on the order of the enumeration: a kind placed between these two counts as a result item,
// and PlaceObjectOnScheme then puts it at its parent's place.
bool IsResultItemKind(TRailObjConst k) { return k >= rocALSNResults && k <= rocALSNFall; }

// The selected way of a haul runs against the haul's own direction.
bool AgainstHaul(const THaul* Haul) {
  // Without a selected way the answer is false, so callers fall back to the haul's own direction.
  // An odd way selected on an even haul gives true.
  const THaulWay* way = Haul->SelectedWay();
  return way && way->Params().Even != Haul->Params().Even;
}

}  // namespace

// The extension is compared exactly as ExtractFileExt returns it. ActivateLine makes a file line
// with another extension current but does not load it.
bool IsBranchFileExt(const std::string& FileName) {
  std::string ext = ExtractFileExt(FileName);
  return ext == ".orbbr" || ext == ".orbrt" || ext == ".orbsn";
}

// --- life ---

TORBBranches::TORBBranches(TComponent* AOwner) : TComponent(AOwner) { RegisterRailObjectClasses(); }

// The drawer is told while the lines still exist. The plain pointers are emptied here because the
// objects behind them are freed right after this body.
TORBBranches::~TORBBranches() {
  if (fBranchDrawer) fBranchDrawer->BranchesDestroyed();
  fBranchDrawer = nullptr;
  fRouteObjList.clear();
  fCurrentObject = nullptr;
  fCurrentBranch = nullptr;
  fPreviousBranch = nullptr;
  // The lines are components of the catalogue: the base frees them.
}

void TORBBranches::SetTreeMode(bool Value) {
  if (fTreeMode == Value) return;
  fTreeMode = Value;
  RefreshContent();
}

// --- lines ---

TStringListOf<TBranchLine>& TORBBranches::ListOf(TBranchListKind Kind) {
  // There is no default case, so a compiler can warn about a new kind without a list; a value
  // outside the enumeration ends at the throw.
  switch (Kind) {
    case blkBranches:
      return fBranchLines;
    case blkRoutes:
      return fRouteLines;
    case blkSessions:
      return fSessionLines;
    case blkFiles:
      return fFileLines;
    case blkDorvik:
      return fDorvikLines;
  }
  throw ERailObjError("Неизвестный список веток");
}

// Reuses the one switch for constant access; the list itself is handed out as const, so the cast
// lets nobody change it.
const TStringListOf<TBranchLine>& TORBBranches::Lines(TBranchListKind Kind) const {
  return const_cast<TORBBranches*>(this)->ListOf(Kind);
}

// Numbers count from 0 and names from 1: with Counter at 2, a new route gets number 2 and the name
// "Route3". Discarding a line does not lower the counter, so it can exceed the length of the list.
TBranchLine* TORBBranches::NewLine(TBranchListKind Kind, const std::string& Text, const char* Word,
                                   std::int32_t& Counter) {
  // A throw before the list has taken the line destroys it again; release then leaves it to the
  // catalogue, its owner.
  auto line = std::make_unique<TBranchLine>(this);
  line->SetNumber(Counter);
  line->SetName(Word + IntToStr(Counter + 1));
  ++Counter;
  ListOf(Kind).AddObject(Text, line.get());
  return line.release();
}

TBranchLine* TORBBranches::AddBranch(const TBranchParams& aBranchParams) {
  TBranchLine* line = NewLine(blkBranches, aBranchParams.Name, "Branch", fBranchCount);
  line->SetBranchType(brtpBranch);
  line->SetBranchParams(aBranchParams);
  return line;
}

TBranchLine* TORBBranches::AddRoute(const TRouteParams& aRouteParams) {
  TBranchLine* line = NewLine(blkRoutes, aRouteParams.Name, "Route", fRouteCount);
  line->SetBranchType(brtpRoute);
  line->SetRouteParams(aRouteParams);
  return line;
}

TBranchLine* TORBBranches::AddSession(const TSessionParams& aSessionParams) {
  TBranchLine* line = NewLine(blkSessions, aSessionParams.Name, "Session", fSessionCount);
  line->SetBranchType(brtpSession);
  line->SetSessionParams(aSessionParams);
  return line;
}

// Only registers the file, nothing is read yet. LineShortPath is relative to the branch file
// folder and is checked by FileLinePath when the line is loaded from there.
TBranchLine* TORBBranches::AddBranchLine(const std::string& LineName, const std::string& LineShortPath,
                                         bool Correct) {
  TBranchLine* line = NewLine(blkFiles, LineName, "BranchLine", fLineCount);
  line->SetShortPath(LineShortPath);
  line->SetCorrect(Correct);
  return line;
}

// The range of stations is kept in key fields that other kinds use for themselves: RouteKey holds
// FirstStn and SnKey holds LastStn.
TBranchLine* TORBBranches::AddDorvikDistrict(const TBranchParams& aBranchParams, std::int32_t FirstStn,
                                             std::int32_t LastStn) {
  TBranchLine* line = NewLine(blkDorvik, aBranchParams.Name, "Branch", fDorvikDistrictCount);
  line->SetBranchType(brtpBranch);
  line->SetRailStructVersion(11);
  line->SetBranchParams(aBranchParams);
  line->RouteParams().RouteKey = FirstStn;
  line->SessionParams().SnKey = LastStn;
  return line;
}

// Empties a line that stays in its list, so the line can be loaded again later. Null is accepted,
// since ActivateLine passes the previous line whether there is one or not.
void TORBBranches::ClearLineContent(TBranchLine* Line) {
  if (!Line) return;
  // The route-object list holds objects of the current line only; it never
  // outlives them.
  fRouteObjList.clear();
  // A current object inside the line is about to be freed; the line itself survives and takes its
  // place.
  if (fCurrentObject && fCurrentObject != Line && fCurrentObject->Owner() == Line) fCurrentObject = Line;
  // The drawer may hold objects of the line (its wait object).
  if (fBranchDrawer && fBranchDrawer->Branch() == Line) fBranchDrawer->Clear();
  // Comes last, when nothing in the catalogue or the drawer refers to the line's objects any more.
  Line->ClearContent();
}

// Drops the references to a line that is about to be deleted, but frees nothing: the caller does
// that afterwards. Unlike ClearLineContent it leaves no current object, since the line goes too.
// It asks the current object for its owner, so it must run while the line's objects are still
// alive.
void TORBBranches::ForgetLine(TBranchLine* Line) {
  if (!Line) return;
  if (fBranchDrawer && fBranchDrawer->Branch() == Line) fBranchDrawer->Clear();
  if (fCurrentBranch == Line) fCurrentBranch = nullptr;
  if (fPreviousBranch == Line) fPreviousBranch = nullptr;
  if (fCurrentObject == Line || (fCurrentObject && fCurrentObject->Owner() == Line)) fCurrentObject = nullptr;
  if (fEmptyRouteLine == Line) {
    fEmptyRouteLine = nullptr;
    fEmptyRoute = false;
  }
  fRouteObjList.clear();
}

// Leaves the catalogue empty: lines of all five lists, the empty route, current pointers and
// views. References go first, then the lines, and the view is told at the end.
void TORBBranches::ClearLines() {
  if (fCurrentBranch) ClearLineContent(fCurrentBranch);
  fRouteObjList.clear();
  if (fBranchDrawer) fBranchDrawer->Clear();
  for (auto* list : {&fBranchLines, &fRouteLines, &fSessionLines, &fFileLines, &fDorvikLines}) {
    // Entries keep their places until the list is cleared as a whole, so the index stays valid
    // while the lines behind it are deleted.
    for (int i = 0; i < list->Count(); ++i) {
      TBranchLine* line = list->Objects(i);
      ForgetLine(line);
      delete line;
    }
    list->Clear();
  }
  // An empty route is in no list; it goes with the others.
  if (fEmptyRouteLine) {
    TBranchLine* line = fEmptyRouteLine;
    ForgetLine(line);
    delete line;
  }
  fCurrentObject = nullptr;
  fCurrentBranch = nullptr;
  fPreviousBranch = nullptr;
  fBranchCount = 0;
  fRouteCount = 0;
  fSessionCount = 0;
  fLineCount = 0;
  // The view hears of it only when the lists are empty and the pointers null, so a view that asks
  // the catalogue back meets no deleted line.
  if (fView) {
    for (int k = 0; k < kBranchListKindCount; ++k) fView->LinesChanged(*this, static_cast<TBranchListKind>(k));
  }
  ClearContentViews();
}

// --- activation ---

void TORBBranches::SelectBranch(int aNumber) {
  // Numbers out of range are clamped: with three branches, 7 selects index 2 and -1 selects index
  // 0. The other selections by number do the same.
  if (fBranchLines.Empty()) return;
  ActivateLine(blkBranches, std::clamp(aNumber, 0, fBranchLines.Count() - 1));
}

// True means only that there was a route to activate; the activation may still have failed to load
// it or discarded it.
bool TORBBranches::SelectRoute(int aNumber) {
  if (fRouteLines.Empty()) return false;
  ActivateLine(blkRoutes, std::clamp(aNumber, 0, fRouteLines.Count() - 1));
  return true;
}

void TORBBranches::SelectSession(int aNumber) {
  if (fSessionLines.Empty()) return;
  ActivateLine(blkSessions, std::clamp(aNumber, 0, fSessionLines.Count() - 1));
}

void TORBBranches::SelectFileBranch(int aNumber) {
  if (fFileLines.Empty()) return;
  ActivateLine(blkFiles, std::clamp(aNumber, 0, fFileLines.Count() - 1));
}

// A key that no line has leaves the selection as it is; the same holds for routes and sessions.
void TORBBranches::SelectBranchByKey(std::int32_t aKey) {
  if (fBranchLines.Empty()) return;
  if (TBranchLine* line = FindBranchByKey(aKey)) SelectBranch(fBranchLines.IndexOfObject(line));
}

void TORBBranches::SelectRouteByKey(std::int32_t aKey) {
  if (fRouteLines.Empty()) return;
  if (TBranchLine* line = FindRouteByKey(aKey)) SelectRoute(fRouteLines.IndexOfObject(line));
}

void TORBBranches::SelectSessionByKey(std::int32_t aKey) {
  if (fSessionLines.Empty()) return;
  if (TBranchLine* line = FindSessionByKey(aKey)) SelectSession(fSessionLines.IndexOfObject(line));
}

void TORBBranches::SelectSessionByDir(const std::string& Dir) {
  // Both sides are compared without a trailing delimiter and without regard to case. A line with
  // the short path "a/b.orbbr" matches the folder "a" under the branch file folder; the first
  // match in component order wins.
  std::string want = ExcludePathDelimiter(Dir);
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* line = dynamic_cast<TBranchLine*>(Components(i));
    if (!line) continue;
    int index = fFileLines.IndexOfObject(line);
    if (index < 0) continue;
    std::string dir = ExtractFileDir(IncludePathDelimiter(fFileBranchesDirName) + line->ShortPath());
    if (SameText(ExcludePathDelimiter(dir), want)) {
      SelectFileBranch(index);
      return;
    }
  }
}

// The common path of all selections: show the choice, swap the loaded content if the line differs
// from the previous one, link a route or session, then report the current object. An index out of
// range does nothing.
void TORBBranches::ActivateLine(TBranchListKind Kind, int Index) {
  TStringListOf<TBranchLine>& list = ListOf(Kind);
  if (Index < 0 || Index >= list.Count()) return;
  if (Kind == blkBranches && fBranchCount <= 0) return;
  if (fView) fView->LineSelected(*this, Kind, Index);
  TBranchLine* line = list.Objects(Index);

  // Set before loading because LoadBranchFromBlob and LoadCurrentFileBranch, which a load handler
  // may call, fill the current line.
  fCurrentBranch = line;
  if (Kind == blkBranches || Kind == blkRoutes) line->OnLoading = OnLoading;
  fCurrentObject = line;

  // A line chosen twice running keeps its content and is not loaded again; a route or session is
  // still linked anew below.
  if (line != fPreviousBranch) {
    // Whatever the previous line was, its objects go before another line is
    // loaded (a line loaded twice would hold its objects twice).
    ClearLineContent(fPreviousBranch);
    fRouteObjList.clear();
    // Routes and sessions are recorded only after their load has succeeded, so one whose load
    // threw counts as new when it is chosen again.
    if (Kind == blkBranches || Kind == blkFiles || Kind == blkDorvik) fPreviousBranch = line;
    if (Kind == blkFiles) {
      if (IsBranchFileExt(IncludePathDelimiter(fFileBranchesDirName) + line->ShortPath())) {
        if (OnLoading) line->OnLoading = OnLoading;
        if (OnLoadBranchData)
          OnLoadBranchData(*line);
        else
          LoadCurrentFileBranch();
        RefreshContent();
        if (fBranchDrawer) fBranchDrawer->RefreshBranch();
      }
    } else {
      // After a failed load the line stays current but empty: partial content, views and drawer
      // are cleared and the message goes to OnLoadError. The return keeps the linking below from
      // running on it. File lines are loaded outside this block, so their exceptions reach the
      // caller.
      try {
        if (OnLoadBranchData) OnLoadBranchData(*line);
      } catch (const Exception& e) {
        ClearLineContent(line);
        ClearContentViews();
        if (fBranchDrawer) fBranchDrawer->Clear();
        if (OnLoadError) OnLoadError(*this, *line, e.Message());
        return;
      }
      // The way number chosen earlier carries over to the newly loaded branch, before the view and
      // the drawer are refreshed from it.
      if (Kind == blkBranches) line->SetBranchWayNumber(fBranchWayNumber);
      if (Kind == blkRoutes || Kind == blkSessions) fPreviousBranch = line;
      RefreshContent();
      if (fBranchDrawer) fBranchDrawer->RefreshBranch();
      if (Kind == blkBranches && OnBranchLoaded) OnBranchLoaded(*this);
    }
  }

  // Linking needs the loaded items and a drawer that has taken the line, hence its place after the
  // refresh above.
  if ((Kind == blkRoutes || Kind == blkSessions) && fBranchDrawer) {
    if (fBranchDrawer->Branch()) {
      LinkRouteObjects(0, line->BranchItemsCount() - 1);
      if (Kind == blkRoutes && OnRouteLoaded) OnRouteLoaded(*this);
      if (Kind == blkSessions && OnSessionLoaded) OnSessionLoaded(*this);
    }
    // In edit mode a line that cannot be travelled is kept, so it can be worked on. Otherwise it
    // is deleted, and the return is needed because line no longer exists and another activation
    // has already done the reporting.
    if (!fBranchDrawer->EditMode() && !fBranchDrawer->ReadyToTravel()) {
      DiscardLine(Kind, Index);
      return;
    }
  }

  // A handler called above may have selected some object; activation ends with the line itself as
  // the current object.
  fCurrentObject = fCurrentBranch;
  if (fView) fView->ShowParams(*this, fCurrentObject);
  // A session announces the change only while the drawer is in edit mode; other kinds announce it
  // each time.
  if (Kind != blkSessions || (fBranchDrawer && fBranchDrawer->EditMode())) ChangeCurrentObjectEvent();
}

// A route or session the drawer cannot travel is dropped from its list; the
// first remaining entry is activated in its place.
void TORBBranches::DiscardLine(TBranchListKind Kind, int Index) {
  TStringListOf<TBranchLine>& list = ListOf(Kind);
  TBranchLine* line = list.Objects(Index);
  if (fPreviousBranch) ClearLineContent(fPreviousBranch);
  // Kept in a local because ForgetLine sets the member to null. The previous line is often the
  // discarded one itself, hence the comparisons that follow.
  TBranchLine* previous = fPreviousBranch;
  ForgetLine(previous);
  if (previous != line) ForgetLine(line);
  // The entry leaves the list before the line is deleted, so the list holds no freed pointer when
  // the view reads it.
  list.Delete(Index);
  delete line;
  if (previous && previous != line) {
    // The previous line stays in its own list; only its content went.
    fPreviousBranch = nullptr;
  }
  if (fView) fView->LinesChanged(*this, Kind);
  if (!list.Empty()) {
    // This may discard the next line in turn. Each round removes one entry, so the recursion ends:
    // three routes that cannot be travelled give three nested calls, and the last finds the list
    // empty.
    ActivateLine(Kind, 0);
  } else {
    fCurrentBranch = nullptr;
    fCurrentObject = nullptr;
    ClearContentViews();
  }
}

void TORBBranches::ChangeCurrentObjectEvent() {
  if (OnChangeCurrentObject) OnChangeCurrentObject(*this);
}

// --- current objects ---

TStation* TORBBranches::CurrentStation() const { return fCurrentBranch ? fCurrentBranch->CurrentStation() : nullptr; }
THaul* TORBBranches::CurrentHaul() const { return fCurrentBranch ? fCurrentBranch->CurrentHaul() : nullptr; }
TWay* TORBBranches::CurrentWay() const { return fCurrentBranch ? fCurrentBranch->CurrentWay() : nullptr; }
TBlock* TORBBranches::CurrentBlock() const { return fCurrentBranch ? fCurrentBranch->CurrentBlock() : nullptr; }
TRailObject* TORBBranches::CurrentTC() const { return fCurrentBranch ? fCurrentBranch->CurrentTC() : nullptr; }

TRailObject* TORBBranches::CurrentTraceObject() const {
  return fCurrentBranch ? fCurrentBranch->CurrentTraceObject() : nullptr;
}

// Takes the division from the most exact current object: block section, then haul way, then
// station. A current way that is no haul way is passed over; -1 means that none was found.
std::int32_t TORBBranches::CurrentDivision() const {
  if (TBlock* block = CurrentBlock()) return block->Params().Division;
  if (auto* way = dynamic_cast<THaulWay*>(CurrentWay())) return way->Params().Division;
  if (TStation* station = CurrentStation()) return station->Params().Division;
  return -1;
}

// --- loading ---

void TORBBranches::LoadBranchFromBlob(std::span<const std::uint8_t> Blob) {
  // Reads into the line that ActivateLine has just made current; without one the data is ignored.
  if (!fCurrentBranch) return;
  ReadComponentFromBinary(Blob, fCurrentBranch);
}

// Makes the catalogue hold a copy of one line, carried over through the component stream, so the
// source may be freed afterwards. The source must not belong to this catalogue, because ClearLines
// deletes its lines before the copy is written.
void TORBBranches::LoadSingleBranch(const TBranchLine& aBranchLine) {
  ClearLines();
  std::vector<std::uint8_t> binary = WriteComponentToBinary(const_cast<TBranchLine*>(&aBranchLine));
  auto line = std::make_unique<TBranchLine>(this);
  fCurrentBranch = line.get();
  try {
    ReadComponentFromBinary(binary, line.get());
  } catch (...) {
    // The unique pointer frees the half-read line during unwinding, so the current pointer must
    // not keep its address.
    fCurrentBranch = nullptr;
    throw;
  }
  TBranchLine* l = line.release();
  l->SetNumber(0);
  l->SetBranchType(aBranchLine.BranchType());
  l->SetEmptyRoute(aBranchLine.EmptyRoute());
  l->SetRailStructVersion(aBranchLine.RailStructVersion());
  fBranchCount = 1;
  // Named after the read, so this name replaces one the stream may have brought.
  l->SetName("SingleBranch");
  fCurrentObject = l;
  // Counted as the previous line too, so activating it later finds it loaded and neither empties
  // nor reloads it.
  fPreviousBranch = l;
  switch (l->BranchType()) {
    case brtpBranch:
      fBranchLines.AddObject(l->BranchParams().Name, l);
      break;
    case brtpRoute:
      fRouteLines.AddObject(l->RouteParams().Name, l);
      break;
    case brtpSession:
      fSessionLines.AddObject(l->SessionParams().Name, l);
      break;
  }
  Refresh();
}

void TORBBranches::LoadSingleBranch(const std::string& FileName) {
  // The file is read into a line without an owner before the catalogue is cleared, so a file that
  // cannot be read leaves the present lines in place.
  auto temp = std::make_unique<TBranchLine>(nullptr);
  ReadComponentFromTextFile(FileName, temp.get());
  LoadSingleBranch(*temp);
}

std::string TORBBranches::FileLinePath(const TBranchLine& Line) const {
  const std::string& shortPath = Line.ShortPath();
  bool bad = shortPath.empty() || shortPath.front() == '/';
  std::size_t start = 0;
  // Whole path parts are compared: "a/../b" is refused at its second part, while "a..b/c" passes.
  // A trailing slash gives one last empty part, which start equal to the size still allows.
  while (!bad && start <= shortPath.size()) {
    std::size_t end = shortPath.find('/', start);
    if (end == std::string::npos) end = shortPath.size();
    if (shortPath.compare(start, end - start, "..") == 0) bad = true;
    start = end + 1;
  }
  if (bad) throw ERailObjError("Недопустимый путь файла ветки: \"" + shortPath + "\"");
  return IncludePathDelimiter(fFileBranchesDirName) + shortPath;
}

void TORBBranches::LoadCurrentFileBranch() {
  if (!fCurrentBranch) return;
  ReadComponentFromTextFile(FileLinePath(*fCurrentBranch), fCurrentBranch);
}

// --- route objects ---

void TORBBranches::LinkRouteObjects(int First, int Last) {
  // Chains the objects of items First to Last in travel order and rebuilds the flat list. A haul
  // is not in the chain itself; the circuits of its selected way are. A station, a haul with
  // blocks of two and one circuits and another station give station, circuit, circuit, circuit,
  // station.
  if (!fCurrentBranch) {
    RebuildRouteObjects();
    return;
  }
  if (fCurrentBranch->EmptyRoute()) return;
  const int count = fCurrentBranch->BranchItemsCount();
  // Callers may pass a range that sticks out: with 5 items, 3 to 5 becomes 3 to 4 and -1 to 1
  // becomes 0 to 1. An empty line makes First -1 and ends here.
  First = std::min(std::max(First, 0), count - 1);
  if (First < 0) return;
  Last = std::min(std::max(Last, 0), count - 1);
  if (Last < First) return;

  // A partial relink picks up the chain from the first item's own back link. Only stations carry
  // one, so a range should begin at a station.
  TRailObject* prev = First == 0 ? nullptr : fCurrentBranch->GetBranchItem(First)->PrevObjInRoute();
  auto link = [&prev](TRailObject* o) {
    o->SetPrevObjInRoute(prev);
    if (prev) prev->SetNextObjInRoute(o);
    prev = o;
  };
  // Ends the chain where the way cannot be followed: no selected way, no blocks, or a block
  // without circuits. The empty prev then stops the outer loop, and later items stay out of the
  // route list.
  auto gap = [&prev] {
    if (prev) prev->SetNextObjInRoute(nullptr);
    prev = nullptr;
  };
  for (int i = First; i <= Last; ++i) {
    TRailObject* item = fCurrentBranch->GetBranchItem(i);
    if (item->ObjType() == rocStation) {
      link(item);
    } else if (auto* haul = dynamic_cast<THaul*>(item)) {
      THaulWay* way = haul->SelectedWay();
      if (!way || way->BlocksCount() == 0) {
        gap();
      } else {
        for (int b = 0; b < way->BlocksCount(); ++b) {
          TBlock* block = way->GetBlock(b);
          // The TCs take precedence; the JTCs are used only in a block that has none.
          // SelectObjectAtDistance reads its circuit index by the same rule.
          if (block->TCsCount() > 0) {
            for (int k = 0; k < block->TCsCount(); ++k) link(block->GetTC(k));
          } else if (block->JTCsCount() > 0) {
            for (int k = 0; k < block->JTCsCount(); ++k) link(block->GetJTC(k));
          } else {
            gap();
            break;
          }
        }
      }
    }
    if (!prev) break;
  }
  // Only a range that reaches the last item closes the chain. After a partial relink the last
  // object keeps its old next link, which leads on to the untouched rest.
  if (prev && Last == count - 1) prev->SetNextObjInRoute(nullptr);
  RebuildRouteObjects();
}

// The list is a flat copy of the chain for access by index; it does not follow later changes of
// the links.
void TORBBranches::RebuildRouteObjects() {
  fRouteObjList.clear();
  if (!fCurrentBranch || fCurrentBranch->BranchItemsCount() == 0) return;
  // A chain never holds more objects than the line owns; the bound guards
  // against links left over from another selection of ways.
  const int limit = fCurrentBranch->ComponentCount() + 1;
  for (TRailObject* o = fCurrentBranch->GetBranchItem(0); o && static_cast<int>(fRouteObjList.size()) < limit;
       o = o->NextObjInRoute())
    fRouteObjList.push_back(o);
}

// Relinks the whole current line; no number is changed here.
void TORBBranches::UpdateNumbersInRoute() {
  if (fCurrentBranch) LinkRouteObjects(0, fCurrentBranch->BranchItemsCount() - 1);
}

TRailObject* TORBBranches::GetRouteObject(int i) const {
  if (i < 0 || i >= RouteObjectsCount()) ThrowIndexError<ERailObjError>("RouteObjects", i);
  return fRouteObjList[static_cast<std::size_t>(i)];
}

// --- current object ---

void TORBBranches::SelectObject(TRailObject* SelObj, bool IgnorePrevObj) {
  // A null object, such as a failed search by key gives, is ignored. Choosing the current object
  // again does nothing unless IgnorePrevObj asks for the work to be repeated.
  if (!fCurrentBranch || !fCurrentObject || !SelObj) return;
  if (SelObj == fCurrentObject && !IgnorePrevObj) return;
  fCurrentObject = SelObj;
  // If a step fails, the new object stays current and the view still shows its parameters before
  // the exception goes on to the caller.
  try {
    int prevWayNumber = -1;
    fCurrentBranch->RefreshCurrents(SelObj, prevWayNumber, fInWayListClick);
    TRailObjConst kind = SelObj->ObjType();
    // On a route or session, moving to another way of a haul changes the circuits the chain runs
    // through. The haul is relinked with its neighbours: for item 4, items 3 to 5. The kind test
    // relies on the order of the enumeration.
    if (kind >= rocHaulWay && kind <= rocOtherObject && fCurrentBranch->BranchType() != brtpBranch) {
      TWay* way = fCurrentBranch->CurrentWay();
      THaul* haul = fCurrentBranch->CurrentHaul();
      if (way && haul && way->Number() != prevWayNumber) LinkRouteObjects(haul->Number() - 1, haul->Number() + 1);
    }
    if (fView) fView->CurrentObjectChanged(*this, fCurrentObject);
  } catch (...) {
    if (fView) fView->ShowParams(*this, fCurrentObject);
    throw;
  }
  if (fView) fView->ShowParams(*this, fCurrentObject);
  PlaceObjectOnScheme(nullptr);
}

void TORBBranches::SelectObjectByKey(std::int32_t aKey, TRailObjConst aType, bool IgnorePrevObj) {
  SelectObject(FindObjectByKey(aKey, aType), IgnorePrevObj);
}

// Has two uses. With null it takes the current object, moves the drawer to it and announces the
// change; with an object it only tells whether that object's place lies within the drawer's
// limits. Without a drawer the answer is true.
bool TORBBranches::PlaceObjectOnScheme(TRailObject* Obj) {
  if (!fCurrentObject) return false;
  if (!fBranchDrawer) {
    if (!Obj) ChangeCurrentObjectEvent();
    return true;
  }
  TORBBranchDrawer& drawer = *fBranchDrawer;
  // The drawer is already in the middle of a move, so it must not be moved again from here. During
  // travel the change is still announced.
  if (drawer.DistanceChanging()) {
    if (drawer.Travel()) {
      ChangeCurrentObjectEvent();
      drawer.UpdateLastSamples();
    }
    return false;
  }
  TRailObject* target = Obj ? Obj : fCurrentObject;
  if (!target) return false;
  TRailObject* parent = target->RailParent();
  TRailObject* grand = parent ? parent->RailParent() : nullptr;
  const bool edit = drawer.EditMode();
  TBranchLine* line = fCurrentBranch;
  const bool onBranch = line && line->BranchType() == brtpBranch;

  // A negative distance means no place was found: kinds the switch does not handle keep it, and
  // the drawer is then not moved.
  double d = -1;
  TRailObjConst kind = target->ObjType();
  // The editor mostly shows the middle of an object, while travel uses the edge where the object
  // begins in the direction of the selected way.
  switch (kind) {
    case rocStation:
    case rocKilometer:
    case rocBlockResults:
      d = edit ? target->MiddleDistance() : target->BeginDistance();
      break;
    case rocHaul: {
      auto* haul = static_cast<THaul*>(target);
      d = target->BeginDistance();
      if (onBranch && (!haul->SelectedWay() || haul->SelectedWay()->BlocksCount() == 0)) d = target->MiddleDistance();
      break;
    }
    case rocHaulWay: {
      if (!parent) return false;
      auto* way = static_cast<TWay*>(target);
      double begin = target->BeginDistance(), end = target->EndDistance();
      // Choosing a parallel way in the list keeps the place if the new way covers it. On a way
      // from 2000 to 5000 a drawer at 3200 stays there; one at 5000 goes to 2000, as the end is
      // excluded.
      if (onBranch && fInWayListClick && begin <= drawer.Distance() && drawer.Distance() < end)
        d = drawer.Distance();
      else if (edit && way->BlocksCount() == 0)
        d = target->MiddleDistance();
      else
        d = begin;
      break;
    }
    case rocBlock: {
      auto* haul = dynamic_cast<THaul*>(grand);
      if (!haul) return false;
      auto* block = static_cast<TBlock*>(target);
      // In the editor a block with two or more circuits is shown at its start. Otherwise direction
      // decides: a block from 1000 to 1800 is placed at 1800 when the way runs against the haul,
      // but at 1000 on a branch.
      if (edit)
        d = (block->TCsCount() >= 2 || block->JTCsCount() >= 2) ? target->BeginDistance() : target->MiddleDistance();
      else
        d = (AgainstHaul(haul) && !onBranch) ? target->EndDistance() : target->BeginDistance();
      break;
    }
    case rocTC:
    case rocJTC: {
      // A circuit lies one level deeper than a block: its parent is the block and its grandparent
      // the way, so the haul is one step further up.
      auto* haul = grand ? dynamic_cast<THaul*>(grand->RailParent()) : nullptr;
      if (!haul) return false;
      if (edit)
        d = target->MiddleDistance();
      else
        d = (AgainstHaul(haul) && !onBranch) ? target->EndDistance() : target->BeginDistance();
      break;
    }
    case rocTranslation:
    case rocSAUT:
    case rocOtherObject:
      d = target->EndDistance();
      break;
    default:
      // Result items have no place of their own here and take that of their parent.
      if (IsResultItemKind(kind)) {
        if (!parent) return false;
        d = edit ? parent->MiddleDistance() : parent->BeginDistance();
      }
      break;
  }

  bool result = false;
  if (d >= 0) {
    result = drawer.WithinLimits(d);
    if (result && !Obj) {
      // The flag marks the drawer's move as caused by a selection. The destructor resets it even
      // if SetDistance throws; otherwise it would stay set.
      struct Flag {
        bool& f;
        explicit Flag(bool& v) : f(v) { f = true; }
        ~Flag() { f = false; }
      } changing{fObjectChanging};
      drawer.SetDistance(d);
    }
  }
  // Announced even when the place is unknown or outside the limits, since the current object has
  // changed all the same.
  if (!Obj) ChangeCurrentObjectEvent();
  return result;
}

void TORBBranches::SelectObjectAtDistance(bool IgnorePrevObj, int& BranchItemIndex, int& TCIndex, int& BlockIndex,
                                          double aDistance) {
  // The three indexes come from FindTCIndex and stay -1 where nothing was found, including when a
  // session's block result is selected instead.
  BranchItemIndex = TCIndex = BlockIndex = -1;
  if (!fCurrentBranch || fCurrentBranch->EmptyRoute()) return;
  if (fCurrentBranch->BranchType() == brtpSession) {
    int r = fCurrentBranch->FindResultsIndex(aDistance);
    if (r >= 0) {
      SelectObject(fCurrentBranch->GetBlockResult(r), IgnorePrevObj);
      return;
    }
  }
  fCurrentBranch->FindTCIndex(aDistance, BranchItemIndex, BlockIndex, TCIndex);
  if (BranchItemIndex < 0) return;
  TRailObject* item = fCurrentBranch->GetBranchItem(BranchItemIndex);
  THaul* haul = item && item->ObjType() == rocHaul ? static_cast<THaul*>(item) : nullptr;
  TRailObject* obj = nullptr;
  // Selects the deepest object found: circuit, else block, else the selected way of the haul, else
  // the item itself. A block index on a haul without a selected way selects nothing.
  if (BlockIndex < 0) {
    obj = haul && haul->SelectedWay() ? haul->SelectedWay() : item;
  } else if (haul && haul->SelectedWay()) {
    TBlock* block = haul->SelectedWay()->GetBlock(BlockIndex);
    if (TCIndex < 0)
      obj = block;
    else if (block->TCsCount() > 0)
      obj = block->GetTC(TCIndex);
    else if (block->JTCsCount() > 0)
      obj = block->GetJTC(TCIndex);
  }
  if (obj) SelectObject(obj, IgnorePrevObj);
  // In the editor a place of a block section that none of its circuits
  // covers has no current circuit (the block section chosen makes its first
  // one current): the route check finds such places by it.
  if (obj && BlockIndex >= 0 && TCIndex < 0 && obj->ObjType() == rocBlock && fBranchDrawer &&
      fBranchDrawer->EditMode())
    fCurrentBranch->SetCurrentTC(nullptr);
}

// --- searches ---

TBranchLine* TORBBranches::FindBranchByKey(std::int32_t Key) const {
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* line = dynamic_cast<TBranchLine*>(Components(i));
    if (line && line->BranchParams().BranchKey == Key) return line;
  }
  return nullptr;
}

TBranchLine* TORBBranches::FindRouteByKey(std::int32_t Key) const {
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* line = dynamic_cast<TBranchLine*>(Components(i));
    if (line && line->RouteParams().RouteKey == Key) return line;
  }
  return nullptr;
}

TBranchLine* TORBBranches::FindSessionByKey(std::int32_t Key) const {
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* line = dynamic_cast<TBranchLine*>(Components(i));
    if (line && line->SessionParams().SnKey == Key) return line;
  }
  return nullptr;
}

TRailObject* TORBBranches::FindObjectByName(const std::string& aName, TRailObjConst aType) const {
  if (!fCurrentBranch) return nullptr;
  // Trailing spaces are ignored on both sides, while leading spaces and case count. Of several
  // objects with the same name the first in component order is returned.
  const std::string want = TrimRight(aName);
  for (int i = 0; i < fCurrentBranch->ComponentCount(); ++i) {
    auto* o = dynamic_cast<TRailObject*>(fCurrentBranch->Components(i));
    if (o && o->ObjType() == aType && TrimRight(o->ObjName()) == want) return o;
  }
  return nullptr;
}

TStation* TORBBranches::FindStationByName(const std::string& aName) const {
  // The cast relies on the search having matched the object kind; a failed search passes through
  // as null.
  return static_cast<TStation*>(FindObjectByName(aName, rocStation));
}

THaul* TORBBranches::FindHaulByName(const std::string& aName) const {
  return static_cast<THaul*>(FindObjectByName(aName, rocHaul));
}

TRailObject* TORBBranches::FindObjectByKey(std::int32_t aKey, TRailObjConst aType) const {
  return fCurrentBranch ? fCurrentBranch->FindObjectByKey(aKey, aType) : nullptr;
}

TBlock* TORBBranches::FindBlockByOtherObj(TOtherObject* aObj) {
  if (!fCurrentBranch) return nullptr;
  TBlock* block = fCurrentBranch->FindBlockByOtherObj(aObj);
  // An object that lies in no block is made current and shown before the throw, so the user can
  // see whose ordinate is wrong. Null is returned only when there is no current line.
  if (!block) {
    fCurrentObject = aObj;
    if (fView) fView->ShowParams(*this, fCurrentObject);
    throw EIncorrectObjOrdin("Некорректная ордината объекта!");
  }
  return block;
}

// --- empty route ---

void TORBBranches::CreateEmptyRoute(float aStartOrdin, float aEndOrdin) {
  // Replaces all lines with a single route that has ordinates but is in no list. Only
  // fEmptyRouteLine leads to it, and ClearLines and FreeEmptyRoute use that pointer to delete it.
  ClearLines();
  auto line = std::make_unique<TBranchLine>(this);
  line->SetEmptyRoute(true);
  line->ChangeEmptyRouteOrdins(aStartOrdin, aEndOrdin);
  fEmptyRouteLine = line.release();
  fEmptyRoute = true;
  fCurrentBranch = fEmptyRouteLine;
  fCurrentObject = fEmptyRouteLine;
  if (fBranchDrawer) fBranchDrawer->RefreshBranch();
}

void TORBBranches::ChangeEmptyRouteOrdins(float aStartOrdin, float aEndOrdin) {
  // Does nothing during travel, so the ordinates do not change under a moving drawer.
  if (!fCurrentBranch || !fBranchDrawer || !fCurrentBranch->EmptyRoute() || fBranchDrawer->Travel()) return;
  fCurrentBranch->ChangeEmptyRouteOrdins(aStartOrdin, aEndOrdin);
  fBranchDrawer->RefreshBranch();
}

void TORBBranches::FreeEmptyRoute() {
  if (!fEmptyRoute || !fEmptyRouteLine) return;
  // Kept in a local because ForgetLine clears the member before the line is deleted.
  TBranchLine* line = fEmptyRouteLine;
  line->ClearContent();
  ForgetLine(line);
  delete line;
  fEmptyRoute = false;
}

// --- ordinate texts ---

// The length of the kilometre that holds an ordinate in the sector of the
// current station (else haul); 1000 m when there is none.
double TORBBranches::KMLengthAt(float aOrdinate) const {
  if (!fCurrentBranch || fCurrentBranch->EmptyRoute()) return 1000;
  TRailObject* item = fCurrentBranch->CurrentStation();
  if (!item) item = fCurrentBranch->CurrentHaul();
  if (!item) return 1000;
  int sector = fCurrentBranch->FindSector(item->Number(), false);
  TKilometer* km = fCurrentBranch->Sectors().KMByOrdin(sector, aOrdinate);
  return km ? static_cast<double>(km->Params().KMLength) : 1000;
}

float TORBBranches::OrdinateFromString(const std::string& Value, TOrdinType aOrdinType,
                                       char aDecimalSeparator) const {
  const TFormatSettings fs = SeparatorSettings(aDecimalSeparator);
  // The text is read twice, since the length of a kilometre is needed to convert it but the
  // kilometre is known only from the result. The first pass, with -1 as the length, serves only to
  // find the kilometre; the second uses its real length. A plain number ignores the length, so
  // both passes agree.
  auto parse = [&](double length) -> float {
    switch (aOrdinType) {
      case ordntpKMPM:
        return StrToOrdinate(Value, length);
      case ordntpKMM:
        return KMMStrToOrdinate(Value, length);
      default:
        return static_cast<float>(StrToFloat(Value, fs));
    }
  };
  double length = 1000;
  if (fCurrentBranch && !fCurrentBranch->EmptyRoute() &&
      (fCurrentBranch->CurrentStation() || fCurrentBranch->CurrentHaul()))
    length = KMLengthAt(parse(-1));
  return parse(length);
}

std::string TORBBranches::StringFromOrdinate(float Value, TOrdinType aOrdinType, char aDecimalSeparator) const {
  // Without a current line the text is empty. Here one pass is enough, as the ordinate that finds
  // the kilometre is already known.
  if (!fCurrentBranch) return {};
  double length = KMLengthAt(Value);
  switch (aOrdinType) {
    case ordntpKMPM:
      return OrdinateToKMPKMStr(length, Value);
    case ordntpKMM:
      return OrdinateToKMMStr(length, Value);
    default:
      return Format(SeparatorSettings(aDecimalSeparator), "%.3f", {Value});
  }
}

// --- views ---

void TORBBranches::Refresh() {
  // Lists come first, then content, then the drawer; LoadSingleBranch uses this because it does
  // not go through ActivateLine.
  if (fView) {
    for (int k = 0; k < kBranchListKindCount; ++k) fView->LinesChanged(*this, static_cast<TBranchListKind>(k));
  }
  RefreshContent();
  if (fBranchDrawer) fBranchDrawer->RefreshBranch();
}

void TORBBranches::RefreshContent() {
  if (fView) fView->ContentChanged(*this);
}

void TORBBranches::ClearContentViews() {
  if (fView) {
    fView->ContentCleared(*this);
    fView->ShowParams(*this, nullptr);
  }
}

void TORBBranches::SetBranchWayNumber(std::int32_t Value) {
  // Stored even without a current line, so that it applies to the next branch loaded. With one,
  // the number is read back, because the line may settle on another: if 3 is asked for and the
  // line takes 1, the catalogue keeps 1.
  fBranchWayNumber = Value;
  if (!fCurrentBranch) return;
  fCurrentBranch->SetBranchWayNumber(Value);
  fBranchWayNumber = fCurrentBranch->BranchWayNumber();
  if (fBranchDrawer) fBranchDrawer->CalcMainWayLen();
}

}  // namespace orb

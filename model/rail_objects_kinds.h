// Helpers shared by the infrastructure kinds (hauls, ways, block sections,
// circuits, SAUT points, other objects). Internal to the model.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include "model/geo_operations.h"
#include "model/rail_objects_base.h"
#include "model/rail_objects_branch.h"
#include "model/rail_objects_results.h"

namespace orb::kinds {

// The branch line of an object; ERailObjError when it belongs to none.
TBranchLine& BranchOf(const TRailObject& o);

// True when the object belongs to no branch line or to one of type brtpBranch
// (where no results are kept).
bool OnBranchOnly(const TRailObject& o);

// Index among the branch items of the station or haul that holds the object
// (the object itself when it is one); -1 when there is none.
int HoldingItemIndex(const TRailObject& o);

// The begin and the end distance of an object another one spans (its parent
// or its branch line); 0 without one.
double BeginOf(const TRailObject* Spanned);
double EndOf(const TRailObject* Spanned);

// Route distance of an ordinate of an object: in the route sector of the
// station or haul that holds it; 0 without a branch line.
double ObjectOrdinToDistance(const TRailObject& o, double aOrdinate);

// The stations of a branch line: its even items. A line whose items do not
// alternate is read as far as its even items are stations.
int StationSlots(const TBranchLine& b);
// Station j (item 2j), nullptr when that item is missing or no station.
TStation* StationAt(const TBranchLine& b, int j);

// Item i of a child list as a kind; ERailObjError "Неверный индекс (%D) для
// списка <ListName>!" for a bad index.
template <class T = TRailObject>
T* ListItem(const TRailObjList& List, int Index, const char* ListName) {
  if (!IsValidIndex(List, Index)) ThrowIndexError<ERailObjError>(ListName, Index);
  return static_cast<T*>(List.Objects(Index));
}

// Fills a new object from its record (then writes its parameter list) or
// from a parameter list (then reads its record from it).
template <class T, class TParams>
void Fill(T& Object, const TParams& aParams) {
  Object.SetParams(aParams);
  Object.ParamsToParamsList();
}
template <class T>
void Fill(T& Object, const std::string& aParamsList) {
  Object.SetParamsList(aParamsList);
  Object.ParamsListToParams();
  Object.RailChanged();
}
// A parameter list taken as it stands, the record left empty.
struct TUnreadParamsList {
  const std::string& Text;
};
template <class T>
void Fill(T& Object, const TUnreadParamsList& aParamsList) {
  Object.SetParamsList(aParamsList.Text);
}

// A new object owned by Owner whose parent is Parent, filled from a record or
// a parameter list; an object that does not fill (a value out of range in
// its parameter list) is deleted again and the error passed on.
template <class T, class TSource>
T* NewChild(TComponent* Owner, TComponent* Parent, const TSource& Source) {
  auto* child = new T(Owner);
  child->SetParent(Parent);
  try {
    Fill(*child, Source);
  } catch (...) {
    delete child;
    throw;
  }
  return child;
}

// The Add pattern of the kinds: a new child of Parent owned by Parent's
// branch line, filled from Source, counted under its kind and appended to
// List under the text EntryText(child, new count) gives; Number := its index
// there; the child takes its name and key from its record.
template <class T, class TSource, class FEntryText>
T* AddChild(TRailObject& Parent, TRailObjList& List, const TSource& Source, FEntryText EntryText) {
  TBranchLine& branch = BranchOf(Parent);
  T* child = NewChild<T>(&branch, &Parent, Source);
  int count = branch.IncCount(child->ObjType());
  child->SetNumber(List.AddObject(EntryText(*child, count), child));
  child->SetObjNameAndKey();
  return child;
}

// The entry text of kinds listed by name: the child's name.
template <class T>
std::string NameEntryText(const T& child, int) {
  return child.Params().Name;
}

// The same with the child's name as its entry text.
template <class T, class TSource>
T* AddNamedChild(TRailObject& Parent, TRailObjList& List, const TSource& Source) {
  return AddChild<T>(Parent, List, Source, NameEntryText<T>);
}

// The entry text of kinds listed by number: the kind's caption followed by
// its count ("Километр12").
std::string CountedCaption(TRailObjConst aKind, int Count);

// A block result made from a record joins Holder (TRailObject::
// AddBlockResults); it is deleted again when it cannot join.
TBlockResults* AddNewBlockResults(TRailObject& Holder, const TBlockResultsParams& aParams);
// The record of a block result taken on an object of a railway (road) and
// division: it takes their name (cut to the result's capacity) and number.
TBlockResultsParams OnRoad(TBlockResultsParams aParams, const std::string& RoadName, std::int16_t Division);

// Calls f for each railway object of Parent's branch line whose parent is
// Parent, in component order (the order a stream read them in).
template <class F>
void ForEachChild(const TRailObject& Parent, F f) {
  TBranchLine* b = Parent.RailOwner();
  if (!b) return;
  for (TComponent* c : b->ChildComponents(Parent)) {
    if (auto* o = dynamic_cast<TRailObject*>(c)) f(o);
  }
}

// The children a stream writes under o: each object of the lists in order,
// then o's block results unless o lies on a branch line only.
void ProcChildLists(const TRailObject& o, std::initializer_list<const TRailObjList*> Lists,
                    const std::function<void(TComponent*)>& proc);

// Appends a component of the branch whose parent is Parent to List (entry
// text: its ObjName) and sets its Number to its index there.
void AppendChild(TRailObjList& List, TRailObject* Child);

// A station or haul read from a stream joins the branch items of its branch
// line under Name, with Number := its index there. Returns the branch line;
// nullptr (and nothing done) when the item belongs to none.
TBranchLine* JoinBranchItems(TRailObject& Item, const std::string& Name);

// Registers a result read from a stream under Parent: on routes and sessions
// it joins Parent's result list and the branch's, with Number := its index
// among the branch's results.
void RegisterStreamResult(TRailObject& Parent, TRailObject* aResult);

// Selects a way of a haul for the current objects: PrevWayNumber := the
// haul's SelWayNumber, then the way becomes the selected one.
void SelectWayForCurrents(THaul* aHaul, TWay* aWay, int& PrevWayNumber);

// The block section, way and haul of a block section become the branch's
// current objects; the way is selected. CurrentStation := nullptr.
void SetBlockCurrents(TBranchLine& Branch, TBlock* aBlock, int& PrevWayNumber);

// The current circuit for a point object at aDistance: the track circuit
// (else tonal track circuit) of the current block section at the index that
// FindTCIndex finds (0 when none); nullptr without a current block section.
void SetPointCircuit(TBranchLine& Branch, double aDistance);

}  // namespace orb::kinds

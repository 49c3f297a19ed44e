// Helpers shared by the infrastructure kinds (hauls, ways, block sections,
// circuits, SAUT points, other objects). Internal to the model.
#pragma once

#include <string>

#include "model/rail_objects_base.h"
#include "model/rail_objects_branch.h"

namespace orb::kinds {

// The branch line of an object; ERailObjError when it belongs to none.
TBranchLine& BranchOf(const TRailObject& o);

// True when the object belongs to no branch line or to one of type brtpBranch
// (where no results are kept).
bool OnBranchOnly(const TRailObject& o);

// Index among the branch items of the station or haul that holds the object
// (the object itself when it is one); -1 when there is none.
int HoldingItemIndex(const TRailObject& o);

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
template <class T>
T* ListItem(const TRailObjList& List, int Index, const char* ListName) {
  if (Index < 0 || Index >= List.Count()) ThrowIndexError<ERailObjError>(ListName, Index);
  return static_cast<T*>(List.Objects(Index));
}

// Appends a component of the branch whose parent is Parent to List (entry
// text: its ObjName) and sets its Number to its index there.
void AppendChild(TRailObjList& List, TRailObject* Child);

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

// Reference data of the database editor: the railway roads with the numbers
// of their signalling divisions, and the hauls of the route view from which
// the editor assembles a route.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orb {

class TdtmdlORB;

// One railway road (a RAIL_ROADS row) with its division numbers as the
// database lists them.
class TRailDivisions {
 public:
  // The module whose connection the division operations use; the program's
  // data module (dtmdlORB) when none is given.
  TRailDivisions(std::string aName, std::int16_t aRoadKey, std::int16_t aRoadIndex, TdtmdlORB* aModule = nullptr)
      : fName(std::move(aName)), fRoadKey(aRoadKey), fRoadIndex(aRoadIndex), fModule(aModule) {}

  const std::string& Name() const { return fName; }
  const std::vector<int>& Divisions() const { return fDivisions; }
  std::vector<int>& Divisions() { return fDivisions; }
  std::int16_t RoadKey() const { return fRoadKey; }
  std::int16_t RoadIndex() const { return fRoadIndex; }

  // Adds (deletes) the division to (from) the road in the database, then
  // reloads the road's division list from it. A failure leaves the list as
  // it was and passes on.
  void AddDivison(int Number);
  void DelDivison(int Number);
  // Asks the database, not the list: true when the road has the division.
  bool ExistsDivision(int Number);
  // Reads the road's divisions from the database (in division order); a
  // failure leaves the list as it was and passes on.
  void Reload();

 private:
  TdtmdlORB& Module() const;

  std::string fName;
  std::vector<int> fDivisions;
  std::int16_t fRoadKey;
  std::int16_t fRoadIndex;
  TdtmdlORB* fModule;
};

// One hauls row of the route view.
struct TRouteHaulParams {
  std::int32_t HaulKey = 0;
  std::int32_t RoadKey = 0;
  std::int32_t Division = 0;
  std::int32_t BeginStnKey = 0;
  std::int32_t BeginStnCod = 0;
  std::string BeginStnName;
  std::int32_t EndStnKey = 0;
  std::int32_t EndStnCod = 0;
  std::string EndStnName;
  bool operator==(const TRouteHaulParams&) const = default;
};

class TRouteHaul {
 public:
  TRouteHaul() = default;
  explicit TRouteHaul(TRouteHaulParams p) : fRouteHaulParams(std::move(p)) {}
  const TRouteHaulParams& RouteHaulParams() const { return fRouteHaulParams; }
  void Assign(const TRouteHaul& Source) { fRouteHaulParams = Source.fRouteHaulParams; }

 private:
  TRouteHaulParams fRouteHaulParams;
};

// Hauls under their texts ("begin station - end station"), each text once
// (letter case ignored, Cyrillic included). The list owns its hauls.
class TRouteHauls {
 public:
  // Takes AObject and returns its index, or returns -1 and leaves AObject
  // with the caller when the text is in the list already.
  int AddObject(const std::string& S, std::unique_ptr<TRouteHaul>& AObject);
  void Clear() { fItems.clear(); }
  // Frees the haul of line Index and removes the line; std::out_of_range for
  // a bad index.
  void Delete(int Index);
  int IndexOf(const std::string& S) const;

  int Count() const { return static_cast<int>(fItems.size()); }
  const std::string& Strings(int Index) const { return fItems.at(static_cast<std::size_t>(Index)).first; }
  TRouteHaul* Objects(int Index) const { return fItems.at(static_cast<std::size_t>(Index)).second.get(); }
  // The haul keys in list order, separated by one blank (the text of a new
  // route).
  std::string HaulKeysText() const;

 private:
  std::vector<std::pair<std::string, std::unique_ptr<TRouteHaul>>> fItems;
};

}  // namespace orb

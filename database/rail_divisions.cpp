/*
 * Changes a road's divisions in the database first and then rereads them, so the list in memory
 * shows what the database holds, not what was asked for. The haul list lives in memory alone, and
 * its additions pass through IndexOf, which keeps the texts unique.
 */
#include "database/rail_divisions.h"

#include <stdexcept>

#include "database/operation_value.h"
#include "database/sqlstrings.h"
#include "database/udtmdlorb.h"
#include "platform/cp1251.h"
#include "platform/format.h"

namespace orb {

TdtmdlORB& TRailDivisions::Module() const {
  // Chosen at each call, so a road built before dtmdlORB is set works once it is.
  TdtmdlORB* m = fModule ? fModule : dtmdlORB;
  if (!m) throw ERailObjError("Не задан модуль данных для списка дистанций");
  return *m;
}

void TRailDivisions::AddDivison(int Number) {
  TdtmdlORB& m = Module();
  m.RunOperation([&] { m.SendFastSQL(SqlFormat(sqlInsertDivision, {fRoadKey, Number})); });
  Reload();
}

void TRailDivisions::DelDivison(int Number) {
  TdtmdlORB& m = Module();
  m.RunOperation([&] { m.SendFastSQL(SqlFormat(sqlDeleteDivision, {fRoadKey, Number})); });
  Reload();
}

bool TRailDivisions::ExistsDivision(int Number) {
  return OperationInt(Module(), SqlFormat(sqlCountDivision, {fRoadKey, Number}), "CNT") > 0;
}

void TRailDivisions::Reload() {
  TdtmdlORB& m = Module();
  // Filled aside and swapped in after the operation, so a failure halfway through the records
  // leaves fDivisions untouched.
  std::vector<int> divisions;
  m.RunOperation([&] {
    m.ForEachFastRecord(SqlFormat(sqlSelectDivisions, {fRoadKey}),
                        [&] { divisions.push_back(m.FastFieldByName("DIVISION").AsInteger()); });
  });
  fDivisions.swap(divisions);
}

int TRouteHauls::IndexOf(const std::string& S) const {
  for (std::size_t i = 0; i < fItems.size(); ++i)
    if (AnsiCompareText(fItems[i].first, S) == 0) return static_cast<int>(i);
  return -1;
}

int TRouteHauls::AddObject(const std::string& S, std::unique_ptr<TRouteHaul>& AObject) {
  if (IndexOf(S) >= 0) return -1;
  fItems.emplace_back(S, std::move(AObject));
  return Count() - 1;
}

void TRouteHauls::Delete(int Index) {
  if (Index < 0 || Index >= Count()) throw std::out_of_range("TRouteHauls::Delete");
  fItems.erase(fItems.begin() + Index);
}

std::string TRouteHauls::HaulKeysText() const {
  std::string text;
  for (const auto& item : fItems) {
    // AddObject accepts a null haul; such a line adds neither key nor blank, so keys 5, none, 7
    // give "5 7".
    if (!item.second) continue;
    if (!text.empty()) text += ' ';
    text += IntToStr(item.second->RouteHaulParams().HaulKey);
  }
  return text;
}

}  // namespace orb

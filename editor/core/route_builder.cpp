/*
 * Builds a route as a chain of hauls held in two lists of the data module: RouteSelHauls has the
 * candidates, RouteHauls the hauls taken so far. Starting, adding, removing and filtering go
 * through Offer, which asks for new candidates, and then Notify, which tells the window. Finish
 * stores the chain by its haul keys and leaves the building mode. CreateInverted needs no building
 * mode and ends in ShowRoutes as an applied route does.
 */
#include "editor/core/route_builder.h"

#include "branches/branch_lines_catalogue.h"
#include "database/udtmdlorb.h"
#include "editor/core/catalogue_view.h"
#include "platform/user_messages.h"
#include "editor/core/db_connection.h"

namespace orb {

const char* TRouteBuilder::HintText() {
  return " Для создания маршрута выбирайте последовательно перегоны в верхнем списке и добавляйте их в нижний "
         "список, нажав кнопку \"-->\". При выборе первого перегона можно набрать первые буквы названия перегона в "
         "поле в верхней части панели. При этом в списке будут отображаться только  те перегоны, названия которых "
         "начинаются с этих букв. При ошибочном вводе для удаления последнего добавленного перегона необходимо "
         "нажать \"<--\". После того, как выбраны все перегоны маршрута нажмите \"Применить\".";
}

std::vector<std::string> TRouteBuilder::Offered() const {
  std::vector<std::string> r;
  for (int i = 0; i < dm_.RouteSelHauls().Count(); ++i) r.push_back(dm_.RouteSelHauls().Strings(i));
  return r;
}

std::vector<std::string> TRouteBuilder::Chosen() const {
  std::vector<std::string> r;
  for (int i = 0; i < dm_.RouteHauls().Count(); ++i) r.push_back(dm_.RouteHauls().Strings(i));
  return r;
}

void TRouteBuilder::Notify() {
  if (Changed) Changed();
}

// Keys of -1 and -1 stand for no preceding haul; otherwise they are the stations of the last
// chosen one. The selection goes to the first candidate, or to -1 when there is none, which
// disables Add.
void TRouteBuilder::Offer(const std::string& name, int prevBegin, int prevEnd) {
  dm_.GetRouteView(name, prevBegin, prevEnd);
  selected_ = dm_.RouteSelHauls().Count() > 0 ? 0 : -1;
}

void TRouteBuilder::Start() {
  if (catalogue_.SelBranchType() != sbtBranches && catalogue_.SelBranchType() != sbtRoutes)
    catalogue_.CatalogueComboChange(sbtRoutes, true);
  creating_ = true;
  dm_.RouteHauls().Clear();
  filter_.clear();
  Offer("", -1, -1);
  Notify();
}

void TRouteBuilder::SetFilterText(const std::string& text) {
  filter_ = text;
  // With hauls chosen the text is only remembered; Remove applies it once the chain is empty
  // again.
  if (!Chosen().empty()) return;
  Offer(filter_, -1, -1);
  Notify();
}

bool TRouteBuilder::Add() {
  if (!AddEnabled()) return false;
  const TRouteHaul* haul = dm_.RouteSelHauls().Objects(selected_);
  const TRouteHaulParams p = haul->RouteHaulParams();
  // Duplicates are recognised by key, since different hauls can show the same text.
  for (int i = 0; i < dm_.RouteHauls().Count(); ++i)
    if (dm_.RouteHauls().Objects(i)->RouteHaulParams().HaulKey == p.HaulKey) {
      prompts_.ShowWarning("Добавление перегона в маршрут", "Данный перегон уже содержится в маршруте!");
      return false;
    }
  auto copy = std::make_unique<TRouteHaul>(p);
  // Two hauls with the same station names are told apart by their key.
  std::string text = dm_.RouteSelHauls().Strings(selected_);
  // Only the later haul gets the suffix: with key 57 a second "A - B" becomes "A - B (57)".
  if (dm_.RouteHauls().IndexOf(text) >= 0) text += " (" + std::to_string(p.HaulKey) + ")";
  dm_.RouteHauls().AddObject(text, copy);
  Offer("", p.BeginStnKey, p.EndStnKey);
  Notify();
  return true;
}

void TRouteBuilder::Remove() {
  int n = dm_.RouteHauls().Count();
  if (!creating_ || n == 0) return;
  dm_.RouteHauls().Delete(n - 1);
  // n is the count before the deletion. With n = 3, index 2 is gone and the offer continues from
  // index 1; with n = 1 the chain is empty and the filter counts again.
  if (n >= 2) {
    const TRouteHaulParams p = dm_.RouteHauls().Objects(n - 2)->RouteHaulParams();
    Offer("", p.BeginStnKey, p.EndStnKey);
  } else {
    Offer(filter_, -1, -1);
  }
  Notify();
}

void TRouteBuilder::RefreshHaulChoice() {
  if (!creating_ || !Chosen().empty()) return;
  Offer(filter_, -1, -1);
  Notify();
}

void TRouteBuilder::ShowRoutes(int key) {
  // The key is saved before the list is switched and redrawn, so that the redraw can select that
  // route.
  catalogue_.SaveObject(rocBranch, key, key);
  catalogue_.CatalogueComboChange(sbtRoutes, false);
  catalogue_.RefreshDisplay(true, false);
}

bool TRouteBuilder::Finish(bool apply) {
  int key = -1;
  // Applying an empty chain stores nothing, yet still closes the building and shows the routes
  // with key -1.
  if (apply && dm_.RouteHauls().Count() > 0) {
    try {
      key = dm_.RouteToBase(dm_.RouteHauls().HaulKeysText(), "");
    } catch (const std::exception& e) {
      ShowErrorBox(prompts_, FailureTitle(e, "Ошибка при создании маршрута"), e);
      if (ClearScheme) ClearScheme();
      dm_.Rollback();
      // The chain and creating_ are still untouched here, so the user can change the hauls and
      // apply again.
      return false;
    }
  }
  creating_ = false;
  selected_ = -1;
  dm_.RouteHauls().Clear();
  dm_.RouteSelHauls().Clear();
  if (apply) {
    ShowRoutes(key);
  } else {
    if (catalogue_.SelBranchType() == sbtBranches) catalogue_.SaveCurrentObject();
    catalogue_.RefreshDisplay(true, false);
  }
  Notify();
  return true;
}

int TRouteBuilder::CreateInverted() {
  TBranchLine* line = branches_.CurrentBranch();
  if (!line || line->BranchType() != brtpRoute || !catalogue_.DatabaseLinesShown()) return -1;
  // The source route is saved first and stays the saved object if the inversion fails; on success
  // ShowRoutes replaces it with the new key.
  catalogue_.SaveObject(rocBranch, LineKey(*line), LineKey(*line));
  int key = -1;
  try {
    key = dm_.InvertRouteToBase(line->RouteParams().RouteKey);
  } catch (const std::exception& e) {
    ShowErrorBox(prompts_, FailureTitle(e, "Ошибка при создании обратного маршрута"), e);
    if (ClearScheme) ClearScheme();
    dm_.Rollback();
    return -1;
  }
  ShowRoutes(key);
  return key;
}

}  // namespace orb

// "Маршрут": a new route built haul by haul, each next haul beginning where
// the last one ends, and "Обратный маршрут", the reverse of the current route.
// The data module offers the hauls (RouteSelHauls), keeps the chosen ones
// (RouteHauls) and stores the route; afterwards the catalogue shows the routes
// with the new one selected.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/prompts.h"

namespace orb {

class TdtmdlORB;
class TORBBranches;
class TCatalogueController;

class TRouteBuilder {
 public:
  TRouteBuilder(TdtmdlORB& dm, TORBBranches& branches, TCatalogueController& catalogue, IUserPrompts& prompts)
      : dm_(dm), branches_(branches), catalogue_(catalogue), prompts_(prompts) {}

  static constexpr char kHintTitle[] = " Создание нового маршрута";
  static const char* HintText();

  // The window's side: the lists changed; the scheme is to be cleared.
  std::function<void()> Changed;
  std::function<void()> ClearScheme;

  bool Creating() const { return creating_; }
  // The offered and the chosen hauls as the lists show them.
  std::vector<std::string> Offered() const;
  std::vector<std::string> Chosen() const;
  int Selected() const { return selected_; }
  void Select(int index) { selected_ = index; }
  bool AddEnabled() const { return creating_ && selected_ >= 0 && selected_ < static_cast<int>(Offered().size()); }
  bool RemoveEnabled() const { return creating_ && !Chosen().empty(); }
  bool FilterVisible() const { return Chosen().empty(); }
  const std::string& FilterText() const { return filter_; }

  // "Маршрут".
  void Start();
  void SetFilterText(const std::string& text);
  // The add button: false with the warning when the haul is in the route.
  bool Add();
  void Remove();
  // After a change of the railway or division filter while nothing is chosen.
  void RefreshHaulChoice();
  // "Применить" (true) and "Отмена " (false). With Apply a failing store
  // keeps the building open (false).
  bool Finish(bool apply);
  // "Обратный маршрут" of the current route; its key, -1 on a failure.
  int CreateInverted();

 private:
  void Offer(const std::string& name, int prevBegin, int prevEnd);
  void Notify();
  void ShowRoutes(int key);
  TdtmdlORB& dm_;
  TORBBranches& branches_;
  TCatalogueController& catalogue_;
  IUserPrompts& prompts_;
  bool creating_ = false;
  int selected_ = -1;
  std::string filter_;
};

}  // namespace orb

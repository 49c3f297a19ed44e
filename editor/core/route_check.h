// "Проверка маршрута": the current route walked metre by metre through the
// branch scheme; every metre whose current object is neither a station nor
// a track circuit (plain or tonal) is listed, and so is every error of the
// positioning. The walk goes a number of metres at a time so that the
// window can repaint and pause it in between; the verdict comes when the
// check is finished.
#pragma once
#include <string>
#include <vector>

#include "platform/prompts.h"

namespace orb {

class TRailObject;
class TORBBranches;
class TORBBranchDrawer;

// What the walk needs of the scheme and its catalogue.
class IRouteScheme {
 public:
  virtual ~IRouteScheme() = default;
  // Every haul has ways, every way block sections, every block section circuits.
  virtual bool ReadyToTravel() const = 0;
  virtual double MainLen() const = 0;  // km
  // Moves the position (km from the route's start); the objects there become current.
  virtual void SetDistance(double km) = 0;
  virtual double Distance() const = 0;
  virtual double Ordin() const = 0;
  // The innermost current object at the position, or none.
  virtual const TRailObject* CurrentTraceObject() const = 0;
};

// The editor's branch scheme and catalogue.
class TDrawerRouteScheme : public IRouteScheme {
 public:
  TDrawerRouteScheme(TORBBranchDrawer& drawer, TORBBranches& branches) : drawer_(drawer), branches_(branches) {}
  bool ReadyToTravel() const override;
  double MainLen() const override;
  void SetDistance(double km) override;
  double Distance() const override;
  double Ordin() const override;
  const TRailObject* CurrentTraceObject() const override;

 private:
  TORBBranchDrawer& drawer_;
  TORBBranches& branches_;
};

class TRouteCheck {
 public:
  static constexpr char kTitle[] = "Проверка маршрута";

  explicit TRouteCheck(IRouteScheme& scheme) : scheme_(scheme) {}

  // The command: false with the warning when the route lacks circuits.
  static bool CanStart(const IRouteScheme& scheme, IUserPrompts& prompts);

  // The dialog's activation: the walk from metre 0 to round(MainLen x 1000).
  void Start();
  // Walks at most `metres` metres; true while there is more to walk and the
  // walk is not paused.
  bool Step(int metres);
  // The toggle button: up pauses (at the next metre), pressed continues.
  void Pause();
  void Continue();

  bool Walking() const { return started_ && !paused_ && !checkFull_; }
  bool Paused() const { return paused_; }
  bool CheckFull() const { return checkFull_; }
  bool CheckGood() const { return checkGood_; }
  int CurrentIndex() const { return currentIndex_; }
  int MaxIndex() const { return maxIndex_; }
  // The toggle button is enabled until the walk is through; "Завершить"
  // and "Сохранить" only while it does not walk.
  bool ToggleEnabled() const { return !checkFull_; }
  bool FinishEnabled() const { return !Walking(); }
  std::string ToggleCaption() const { return paused_ ? "Продолжить" : "Остановить"; }
  const std::vector<std::string>& Lines() const { return lines_; }

  // "Завершить" (and closing the window): the verdict is an empty list.
  void Finish();
  // "Сохранить": the list in code page 1251, one line per listed metre,
  // replacing the file.
  void Save(const std::string& fileName) const;
  // The box shown after the dialog has closed.
  void ShowVerdict(IUserPrompts& prompts) const;

 private:
  void Walk(int i);

  IRouteScheme& scheme_;
  std::vector<std::string> lines_;
  bool started_ = false;
  bool paused_ = false;
  bool checkFull_ = false;
  bool checkGood_ = false;
  int currentIndex_ = 0;
  int maxIndex_ = 0;
};

}  // namespace orb

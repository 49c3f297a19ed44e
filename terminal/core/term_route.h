// The terminal's choice of a route before a capture: no route (an empty
// route from the current ordinate), a route from the railway-object database,
// or the continuation of an earlier trip from its session file.
//
// The database is opened only while routes come from it: a data module of the
// terminal's kind, connected as TERMINAL, whose database must be of the
// version this program reads. A source that cannot be had falls back: no
// database connection, a wrong version, a route list that cannot be read or
// an empty one fall back to no route; a trip that cannot be continued falls back to the database's routes
// (and so on). The fallbacks are a bounded loop, never a handler calling
// itself.
//
// The questions and warnings go to the prompts port; the route lists and the
// texts of the main sheet are read from here by the window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/udtmdlorb.h"

namespace orb {

class IUserPrompts;
class TORBBranches;
class TORBBranchDrawer;
struct TSets;
struct TModes;

// Route sources (TModes::SelectRoute).
inline constexpr std::uint8_t kRouteNone = 0;
inline constexpr std::uint8_t kRouteDataBase = 1;
inline constexpr std::uint8_t kRouteContinue = 2;

// The end of the empty route, km from its start, in the direction of motion.
inline constexpr float kEmptyRouteLength = 10000.0f;
// Largest scheme scale of the scale edit (metres per pixel).
inline constexpr std::uint32_t kMaxRouteScale = 100;

// The database line without a database.
inline constexpr const char* kNoDataBaseText = "БД не подключена";
// The current route's line without a route; also why a start is refused
// while a route source has no route.
inline constexpr const char* kNoRouteChosen = "маршрут не выбран";
// Why a continued trip is not started again once its route was travelled to
// the end: nothing beyond the end belongs to the route's objects.
inline constexpr const char* kTripRouteFinished = "маршрут поездки пройден до конца";

class TRouteChoice {
 public:
  TRouteChoice(TSets& Sets, TModes& Modes, TORBBranches& Branches, TORBBranchDrawer& Drawer, IUserPrompts& Prompts,
               TDataModuleDeps Deps);
  ~TRouteChoice();
  TRouteChoice(const TRouteChoice&) = delete;
  TRouteChoice& operator=(const TRouteChoice&) = delete;

  // The empty route is made by its owner (start ordinate, direction).
  std::function<void()> OnCreateEmptyRoute;
  // A route (or a continued trip) was loaded; Ready: it can be travelled.
  std::function<void(bool Ready)> OnRouteLoaded;
  // The database was opened (the journal notes its versions).
  std::function<void(const std::string& DataBase, int Version)> OnDataBaseOpened;
  // The settings' modes and database section are to be written.
  std::function<void()> OnSaveModes;
  std::function<void()> OnSaveDataBaseSettings;
  // The program's directory (the trip-folder search starts under DataFiles there).
  std::string ExeDir;

  // The operator chose a source: the fallbacks run until one holds. The
  // source that holds (also in TModes::SelectRoute).
  std::uint8_t SelectRouteSource(std::uint8_t Source);
  // The route list's filter changed: the list is refilled and its first route chosen.
  void SetRouteFilter(const std::string& Filter);
  // A route of the list chosen (source 1); false when there is none at Index.
  bool SelectRoute(int Index);
  std::vector<std::string> RouteNames() const;
  // When another route of the list carries the name of route Index: the
  // text that names them all (with their keys) and says none is chosen;
  // empty otherwise.
  std::string SameNameRoutes(int Index) const;
  // The "..." button of a continuation: another trip folder.
  void ChooseLastTrip();
  // The scale edit's text: the value kept (0 .. 100, empty: 1).
  std::uint32_t SetScaleText(const std::string& Text);

  // Texts of the main sheet.
  const std::string& CurrentRouteText() const { return currentRoute_; }
  const std::string& TripFromPathText() const { return tripFromPath_; }
  // The database line of the main sheet: "<database> (версия  65)" while
  // the route comes from the database, also once its trip is continued (the
  // stop of a trip on a database route chooses the continuation); "БД не
  // подключена" without a route, and until a database is opened.
  const std::string& DataBaseText() const { return shownDataBase_; }
  // The route's combo boxes are shown (with the database line's database).
  bool RouteControlsShown() const { return routeControls_; }
  // The open database's file and version (empty and 0 without one).
  std::string DataBaseName() const;
  int DataBaseVersion() const;
  bool RouteReady() const { return routeReady_; }
  TdtmdlORB* DataModule() const { return dm_.get(); }
  // A data module the source left is kept until this call frees it (its
  // farewell to the server may wait on the server): a capture's end frees
  // it after the trip's files are written.
  void ReleaseRetiredModule();

  // The route list and the catalogue refreshed for the current source
  // (also after a capture that continued a trip); false when it failed.
  bool RefreshRouteSelection();

 private:
  bool OpenDataBaseSession();
  // The database line and the route's combo boxes for the source that held.
  void ShowRouteControls(std::uint8_t Source);
  bool FillRouteList();
  bool ContinueTrip();
  bool ChooseTripFolder();
  void RouteLoaded();
  // The route list read again from the database, no route chosen.
  void ReadListWithoutChoice();
  std::string DeviceName() const;

  std::string shownDataBase_ = kNoDataBaseText;
  bool routeControls_ = false;
  TSets& sets_;
  TModes& modes_;
  TORBBranches& branches_;
  TORBBranchDrawer& drawer_;
  IUserPrompts& prompts_;
  TDataModuleDeps deps_;
  std::unique_ptr<TdtmdlORB> dm_;
  std::unique_ptr<TdtmdlORB> retired_;
  std::string currentRoute_;
  std::string tripFromPath_;
  int dbVersion_ = 0;
  bool routeReady_ = false;
  // The last choice was refused: two routes carry its name.
  bool ambiguous_ = false;
  bool routeDeleted_ = false;  // the route chosen is no longer in the database
  std::vector<std::string> dropped_;
  std::string loadError_;
};

// Why a loaded route cannot be travelled ("на перегоне ... нет блок-участков"),
// empty when nothing stops it.
std::string RouteNotReadyReason(const TBranchLine& Route);

}  // namespace orb

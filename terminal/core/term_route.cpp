#include "terminal/core/term_route.h"

#include <algorithm>
#include <utility>

#include "branches/branch_lines_catalogue.h"
#include "branches/branch_lines_drawer.h"
#include "database/edit_check.h"
#include "database/trip_files.h"
#include "database/udtmdlorb.h"
#include "model/rail_objects_branch.h"
#include "model/rail_objects_block.h"
#include "model/rail_objects_haul.h"
#include "platform/file_operations.h"
#include "platform/format.h"
#include "platform/prompts.h"
#include "terminal/core/term_settings.h"

namespace orb {

namespace {

constexpr const char* kCRLF = "\r\n";
// A continuation asks at most this often for another folder before it gives up.
constexpr int kMaxTripSearches = 20;

}  // namespace

TRouteChoice::TRouteChoice(TSets& Sets, TModes& Modes, TORBBranches& Branches, TORBBranchDrawer& Drawer,
                           IUserPrompts& Prompts, TDataModuleDeps Deps)
    : sets_(Sets), modes_(Modes), branches_(Branches), drawer_(Drawer), prompts_(Prompts), deps_(std::move(Deps)) {}

TRouteChoice::~TRouteChoice() {
  branches_.OnLoadBranchData = nullptr;
  if (dm_) dm_->DisConnect();
  retired_.reset();
}

std::string TRouteChoice::DeviceName() const { return orb::DeviceName(modes_); }

std::uint8_t TRouteChoice::SelectRouteSource(std::uint8_t Source) {
  // Each failing source falls back to the one before it, none last: at most
  // three rounds.
  std::uint8_t source = Source > kRouteContinue ? kRouteNone : Source;
  for (int round = 0; round <= kRouteContinue; ++round) {
    modes_.SelectRoute = source;
    modes_.DataBase = false;
    if (source != kRouteDataBase) {
      branches_.OnLoadBranchData = nullptr;
      if (dm_) retired_ = std::move(dm_);
    } else {
      modes_.DataBase = OpenDataBaseSession();
      if (!modes_.DataBase) {
        dm_.reset();
        source = kRouteNone;
        continue;
      }
    }
    if (RefreshRouteSelection()) {
      ShowRouteControls(source);
      if (OnSaveModes) OnSaveModes();
      return source;
    }
    if (source == kRouteNone) break;
    --source;
  }
  modes_.SelectRoute = source;
  ShowRouteControls(source);
  return source;
}

void TRouteChoice::ReleaseRetiredModule() { retired_.reset(); }

bool TRouteChoice::OpenDataBaseSession() {
  dm_.reset();
  retired_.reset();  // the program kind's lock goes with it
  dbVersion_ = 0;
  const std::string caption = "Терминал " + DeviceName();
  bool connected = false;
  try {
    dm_ = std::make_unique<TdtmdlORB>(TdtmdlORB::kOwnerTerminal, deps_);
    dm_->Connect("TERMINAL");
    connected = true;
    int version = 0;
    if (!dm_->CheckBDVersion(version)) {
      prompts_.ShowWarning(caption, "База данных этой версии не поддерживается Терминалом " + DeviceName() + "!" +
                                        kCRLF + kCRLF + "Файл БД: " + dm_->DataBaseName() + kCRLF +
                                        "Версия БД:  " + std::to_string(version) + kCRLF + kCRLF +
                                        "Запустите редактор базы данных (Редактор БД, orbatlas) и обновите версию базы данных до " +
                                        std::to_string(TdtmdlORB::CurrentBDVersion()) + "...");
      dm_->DisConnect();
      return false;
    }
    dbVersion_ = version;
  } catch (const std::exception& e) {
    // The operator is told which file and why: a file that is missing or
    // cannot be opened, or one that opens but holds no database of this
    // system (its version cannot be read).
    std::string file;
    try {
      if (dm_) file = dm_->DataBaseName();
    } catch (...) {
    }
    const std::string head = connected ? "Файл не является базой данных ОРБ-АЛС или повреждён"
                                        : "Не удалось подключиться к базе данных";
    // The second line sends the operator to the database editor, where a
    // database is chosen, made or mended; with no database set at all (a
    // new install root) it says that the editor makes one.
    const bool noFile = !connected && TrimRight(TdtmdlORB::ExtractBDPath(file)).empty();
    prompts_.ShowWarning(caption, head + kCRLF + "Файл БД: " + file + kCRLF + "Причина: " + e.what() + kCRLF +
                                      (noFile ? "Создайте или выберите базу данных в редакторе базы данных (Редактор БД, "
                                                "orbatlas): при первом запуске он предлагает создать её."
                                              : "Запустите редактор базы данных (Редактор БД, orbatlas)..."));
    if (connected) {
      try {
        dm_->DisConnect();
      } catch (...) {
      }
      return false;
    }
    return dm_ && dm_->Connected();
  }
  if (!dm_->Connected()) return false;
  modes_.DataBase = true;
  if (OnDataBaseOpened) OnDataBaseOpened(dm_->DataBaseName(), dbVersion_);
  return true;
}

void TRouteChoice::ShowRouteControls(std::uint8_t Source) {
  switch (Source) {
    case kRouteDataBase:
      routeControls_ = modes_.DataBase && dm_;
      shownDataBase_ = routeControls_ ? Format("%S (версия %3D)", {dm_->DataBaseName(), dbVersion_})
                                      : std::string(kNoDataBaseText);
      break;
    case kRouteContinue:
      // The continued trip is the database route's trip: its database stays named.
      break;
    default:
      routeControls_ = false;
      shownDataBase_ = kNoDataBaseText;
      break;
  }
}

std::string TRouteChoice::DataBaseName() const { return modes_.DataBase && dm_ ? dm_->DataBaseName() : std::string(); }

int TRouteChoice::DataBaseVersion() const { return modes_.DataBase && dm_ ? dbVersion_ : 0; }

bool TRouteChoice::RefreshRouteSelection() {
  branches_.FreeEmptyRoute();
  tripFromPath_.clear();
  routeReady_ = false;
  switch (modes_.SelectRoute) {
    case kRouteNone:
      branches_.ClearLines();
      if (OnCreateEmptyRoute) OnCreateEmptyRoute();
      currentRoute_ = kNoRouteChosen;
      return true;
    case kRouteDataBase:
      if (!dm_ || !dm_->Connected()) return false;
      dm_->SetFltrName(sets_.RouteFilter);
      if (FillRouteList()) return true;
      if (!loadError_.empty()) return false;  // told already, with the database's answer
      {
        std::string text = std::string("Ни одного маршрута не найдено!") + kCRLF;
        // Routes the list dropped: which, and why they cannot be travelled.
        for (const std::string& d : dropped_) text += "Маршрут " + d + kCRLF;
        prompts_.ShowInfo(" Продолжение поездки", text + "Будет установлена поездка без маршрута");
      }
      return false;
    case kRouteContinue:
      branches_.ClearLines();
      if (!ContinueTrip()) return false;
      currentRoute_ = ExtractFileName(ExcludePathDelimiter(modes_.LastTripPath));
      tripFromPath_ = modes_.LastTripPath;
      return true;
    default:
      return false;
  }
}

bool TRouteChoice::FillRouteList() {
  branches_.ClearLines();
  dropped_.clear();
  loadError_.clear();
  // A line's content comes from the database: a route's, or a trip
  // session's kept there.
  branches_.OnLoadBranchData = [this](TBranchLine& Line) {
    if (!dm_) return;
    try {
      if (Line.BranchType() == brtpSession)
        dm_->FillSessionContent(branches_);
      else
        dm_->FillRouteContent(branches_);
    } catch (const EObjectNotFound&) {
      routeDeleted_ = true;  // another user deleted it since the list was read
      throw;
    }
  };
  // A list that cannot be read (a server that stopped answering, a wait the
  // operator ended, the engine's own error) is told with its reason, and
  // the list is left empty: no route is chosen from half a catalogue.
  try {
    dm_->FillRoutes(branches_, true);
  } catch (const std::exception& e) {
    loadError_ = e.what();
    branches_.ClearLines();
    currentRoute_.clear();
    routeReady_ = false;
    prompts_.ShowWarning("Терминал " + DeviceName(),
                         std::string("Список маршрутов не прочитан из базы данных!") + kCRLF + "Причина: " + loadError_);
    return false;
  }
  // The first route is chosen; one whose name another route carries is not
  // (said so), and the list stays for the operator's choice.
  return SelectRoute(0) || ambiguous_;
}

void TRouteChoice::SetRouteFilter(const std::string& Filter) {
  sets_.RouteFilter = Filter;
  if (modes_.SelectRoute != kRouteDataBase || !dm_) return;
  dm_->SetFltrName(Filter);
  FillRouteList();
}

std::string TRouteChoice::SameNameRoutes(int Index) const {
  const auto& lines = branches_.Lines(blkRoutes);
  if (Index < 0 || Index >= lines.Count()) return {};
  const std::string name = Trim(lines.Strings(Index));
  std::vector<std::string> keys;
  for (int i = 0; i < lines.Count(); ++i)
    if (Trim(lines.Strings(i)) == name && lines.Objects(i))
      keys.push_back(std::to_string(lines.Objects(i)->RouteParams().RouteKey));
  if (keys.size() < 2) return {};
  std::string text = "Маршрут \"" + name + "\" не выбран: это имя носят несколько маршрутов базы данных:";
  for (const std::string& k : keys) text += std::string(kCRLF) + "  \"" + name + "\" (ключ " + k + ")";
  return text + kCRLF + "Переименуйте маршруты в редакторе базы данных, чтобы их имена различались.";
}

bool TRouteChoice::SelectRoute(int Index) {
  ambiguous_ = false;
  if (Index < 0 || Index >= branches_.RouteCount()) {
    currentRoute_.clear();
    return false;
  }
  // A route is chosen by its name (the operator reads only names): of two
  // that carry one name neither is chosen, so that no trip is tied to a route
  // the operator did not mean. Both are named; the route chosen before is
  // let go too (the list is read again without a choice).
  if (const std::string same = SameNameRoutes(Index); !same.empty()) {
    ambiguous_ = true;
    prompts_.ShowWarning("Терминал " + DeviceName(), same);
    if (branches_.CurrentBranch() && dm_) ReadListWithoutChoice();
    currentRoute_ = kNoRouteChosen;
    routeReady_ = false;
    return false;
  }
  // A route the catalogue cannot travel is dropped from the list when it is
  // loaded: its name and the reason are kept for the operator. A route
  // whose content the database refuses is reported with the refusal.
  const std::string name = branches_.Lines(blkRoutes).Strings(Index);
  std::string reason;
  loadError_.clear();
  auto loaded = branches_.OnRouteLoaded;
  branches_.OnRouteLoaded = [&](TORBBranches& Sender) {
    if (loaded) loaded(Sender);
    if (!drawer_.ReadyToTravel() && Sender.CurrentBranch()) reason = RouteNotReadyReason(*Sender.CurrentBranch());
  };
  auto failed = branches_.OnLoadError;
  branches_.OnLoadError = [&](TORBBranches& Sender, TBranchLine& Line, const std::string& Message) {
    if (failed) failed(Sender, Line, Message);
    loadError_ = Message.empty() ? std::string("нет ответа") : Message;
  };
  const int count = branches_.RouteCount();
  routeDeleted_ = false;
  try {
    branches_.ActivateLine(blkRoutes, Index);
  } catch (...) {
    branches_.OnRouteLoaded = loaded;
    branches_.OnLoadError = failed;
    throw;
  }
  branches_.OnRouteLoaded = loaded;
  branches_.OnLoadError = failed;
  if (routeDeleted_) {
    // Told as the editor tells it; the list is read again (without the
    // route) and nothing is chosen from it unseen.
    routeDeleted_ = false;
    prompts_.ShowWarning("Терминал " + DeviceName(), EObjectDeleted("Маршрут \"" + Trim(name) + "\"").what());
    ReadListWithoutChoice();
    return false;
  }
  if (!loadError_.empty()) {
    prompts_.ShowWarning("Терминал " + DeviceName(),
                         "Маршрут \"" + name + "\" не прочитан из базы данных!" + kCRLF + "Причина: " + loadError_);
    currentRoute_.clear();
    routeReady_ = false;
    return false;
  }
  if (branches_.RouteCount() < count)
    dropped_.push_back("\"" + name + "\" не готов к поездке: " + (reason.empty() ? std::string("не все объекты введены") : reason));
  if (!branches_.CurrentBranch()) return false;
  currentRoute_ = branches_.Lines(blkRoutes).Strings(Index);
  RouteLoaded();
  return true;
}

void TRouteChoice::ReadListWithoutChoice() {
  currentRoute_ = kNoRouteChosen;
  routeReady_ = false;
  branches_.ClearLines();
  try {
    dm_->FillRoutes(branches_, true);
  } catch (const std::exception&) {
    branches_.ClearLines();
  }
  branches_.Refresh();
}

std::vector<std::string> TRouteChoice::RouteNames() const {
  std::vector<std::string> names;
  const auto& lines = branches_.Lines(blkRoutes);
  for (int i = 0; i < lines.Count(); ++i) names.push_back(lines.Strings(i));
  return names;
}

void TRouteChoice::RouteLoaded() {
  drawer_.RefreshBranch();
  routeReady_ = drawer_.ReadyToTravel();
  if (!routeReady_)
    prompts_.ShowWarning(" " + DeviceName(), std::string("ВНИМАНИЕ! В данном маршруте не на всех перегонах введены РЦ!") +
                                                 "\r Поездка не будет привязана к такому маршруту!\r" +
                                                 "Этот маршрут будет удалён из списка маршрутов.");
  if (OnRouteLoaded) OnRouteLoaded(routeReady_);
}

std::string RouteNotReadyReason(const TBranchLine& Route) {
  for (int i = 0; i < Route.BranchItemsCount(); ++i) {
    auto* haul = dynamic_cast<THaul*>(Route.GetBranchItem(i));
    if (!haul) continue;
    const std::string at = "на перегоне \"" + Trim(haul->ObjName()) + "\"";
    if (haul->WaysCount() == 0) return at + " нет путей";
    for (int w = 0; w < haul->WaysCount(); ++w) {
      THaulWay* way = haul->GetWay(w);
      if (way->BlocksCount() == 0) return at + " нет блок-участков (путь " + Trim(way->ObjName()) + ")";
      for (int b = 0; b < way->BlocksCount(); ++b) {
        TBlock* block = way->GetBlock(b);
        if (block->TCsCount() == 0 && block->JTCsCount() == 0)
          return at + " у блок-участка " + Trim(block->ObjName()) + " нет РЦ";
      }
    }
  }
  return {};
}

bool TRouteChoice::ContinueTrip() {
  for (int attempt = 0; attempt < kMaxTripSearches; ++attempt) {
    try {
      if (modes_.LastTripPath.empty()) throw Exception("Нет поездки для продолжения");
      const std::string name = TTripFiles::FindORBSN(modes_.LastTripPath);
      if (name.empty()) throw Exception("Нет поездки для продолжения");
      branches_.LoadSingleBranch(JoinPath(modes_.LastTripPath, name));
      if (!branches_.CurrentBranch()) throw Exception("Нет поездки для продолжения");
      RouteLoaded();
      return true;
    } catch (const std::exception&) {
      if (!prompts_.AskYesNo(" Продолжение поездки",
                             std::string("Поездка не найдена!") + kCRLF + "Произвести поиск поездки вручную?"))
        return false;
      if (!ChooseTripFolder()) return false;
    }
  }
  return false;
}

bool TRouteChoice::ChooseTripFolder() {
  if (!DirectoryExists(modes_.LastTripPath)) modes_.LastTripPath = JoinPath(ExeDir, "DataFiles");
  std::string folder;
  // The c of "c поездкой" is the Latin letter, as the dialog always had it.
  if (!prompts_.SelectFolder("Выберите каталог c поездкой:", modes_.LastTripPath, folder)) return false;
  modes_.LastTripPath = folder;
  return true;
}

void TRouteChoice::ChooseLastTrip() {
  const std::string old = modes_.LastTripPath;
  ChooseTripFolder();
  branches_.ClearLines();
  if (!ContinueTrip()) {
    modes_.LastTripPath = old;
    if (!ContinueTrip()) {
      SelectRouteSource(kRouteDataBase);
      return;
    }
  }
  currentRoute_ = ExtractFileName(ExcludePathDelimiter(modes_.LastTripPath));
  tripFromPath_ = modes_.LastTripPath;
}

std::uint32_t TRouteChoice::SetScaleText(const std::string& Text) {
  int value = 1;
  if (!Text.empty() && !TryStrToInt(Text, value)) value = static_cast<int>(kMaxRouteScale);
  if (value < 0 || value > static_cast<int>(kMaxRouteScale)) value = static_cast<int>(kMaxRouteScale);
  sets_.ScaleBD = static_cast<std::uint32_t>(value);
  if (OnSaveDataBaseSettings) OnSaveDataBaseSettings();
  return sets_.ScaleBD;
}

}  // namespace orb

#include "viewer/core/trip_open.h"

#include <algorithm>
#include <filesystem>

#include "analysis/load_from_orbbd.h"
#include "database/trip_files.h"
#include "media/orb_files_info.h"
#include "platform/file_operations.h"
#include "model/rail_objects.h"
#include "model/rail_objects_streams.h"
#include "platform/component_stream.h"
#include "platform/format.h"

namespace fs = std::filesystem;

namespace orb {

using namespace analysis;

namespace {

constexpr char kNoRecordings[] = "в каталоге нет файлов записи поездки (*.orb)";

// The ordinate of a block result that was never placed.
constexpr float kNoOrdinate = -1;

std::string NoTrailing(const std::string& p) {
  std::string s = p;
  while (s.size() > 1 && (s.back() == '/' || s.back() == '\\')) s.pop_back();
  return s;
}

}  // namespace

bool IsCorrectTripName(const std::string& n) {
  static const char* mask = "9999.99.99 99-99";
  if (n.size() < 16) return false;
  for (int i = 0; i < 16; ++i) {
    const char m = mask[i], c = n[static_cast<std::size_t>(i)];
    if (m == '9' ? !(c >= '0' && c <= '9') : c != m) return false;
  }
  return true;
}

std::string TripSizeMB(const std::string& Folder) {
  return Format(CommaFormatSettings(), "%.1f", {static_cast<double>(FolderSize(Folder, false)) / 1048576.0});
}

std::string DistrictLine(const TInfoDB& Trip, const TDistrict& D) {
  TNumObj last;
  if (D.EndObj >= 0 && D.EndObj < static_cast<int>(Trip.NumObj.size())) last = Trip.NumObj[D.EndObj];
  return Format("%S (%S ж. д. ШЧ-%S, %S, %S)", {D.Name, last.RoadName, last.Division, last.Even, last.TypeTraction});
}

void TDataDirList::Assign(const std::vector<std::string>& Dirs) {
  fDirs.clear();
  for (const std::string& d : Dirs)
    if (std::find(fDirs.begin(), fDirs.end(), NoTrailing(d)) == fDirs.end()) fDirs.push_back(NoTrailing(d));
  const std::string def = DefaultDataDir();
  if (std::find(fDirs.begin(), fDirs.end(), def) == fDirs.end()) fDirs.insert(fDirs.begin(), def);
  CheckORBDirs();
}

void TDataDirList::UpdateORBDirs(const std::string& NewDir) {
  const std::string d = NoTrailing(NewDir);
  if (!d.empty() && std::find(fDirs.begin(), fDirs.end(), d) == fDirs.end()) fDirs.push_back(d);
  CheckORBDirs();
}

void TDataDirList::CheckORBDirs() {
  while (static_cast<int>(fDirs.size()) > MaxDirs) fDirs.erase(fDirs.begin() + 1);
}

TTripOpenModel::TTripOpenModel(TViewerSettings& Settings, IUserPrompts& Prompts, TInfoDB& Loaded)
    : fSettings(Settings), fPrompts(Prompts), fLoaded(Loaded) {
  fDirs.Assign(fSettings.DataDirs);
  fDirs.UpdateORBDirs(fSettings.SelectDirSession);
}

void TTripOpenModel::ClearPreview() {
  fSelected = -1;
  fPreview = {};
  fButtons = false;
}

void TTripOpenModel::SelectData() {
  ClearPreview();
  Info("");
  DoLog("-------------------------------");
  DoLog("Открытие поездки из файла сеанса");
  fLines.clear();
  const std::string dir = CurrentDir();
  if (!dir.empty() && !DirectoryExists(dir)) ForceDirectories(dir);
  for (const std::string& name : ListSubfolders(dir)) fLines.push_back({name, IsCorrectTripName(name)});
}

bool TTripOpenModel::LinesOutdated() const {
  const std::string dir = CurrentDir();
  if (dir.empty() || !DirectoryExists(dir)) return false;
  const std::vector<std::string> names = ListSubfolders(dir);
  if (names.size() != fLines.size()) return true;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] != fLines[i].Name) return true;
  return false;
}

void TTripOpenModel::OpenDataDirectory(const std::string& Dir) {
  const std::string d = NoTrailing(Dir);
  if (d.empty()) return;
  fDirs.UpdateORBDirs(d);
  fSettings.SelectDirSession = d;
  SelectData();
}

void TTripOpenModel::LevelUp() {
  const std::string parent = ExtractParentDir(CurrentDir());
  if (NoTrailing(parent) != NoTrailing(CurrentDir())) OpenDataDirectory(parent);
}

void TTripOpenModel::LevelDown() {
  if (!fPreview.Folder.empty()) OpenDataDirectory(fPreview.Folder);
}

void TTripOpenModel::ChooseDirectory() {
  std::string folder;
  if (SelectFolderDialog(fPrompts, FolderDialogTitle, folder, CurrentDir())) OpenDataDirectory(folder);
}

int TTripOpenModel::LoadedLine() const {
  if (fLoaded.PathFile.empty()) return -1;
  for (std::size_t i = 0; i < fLines.size(); ++i)
    if (NoTrailing(JoinPath(CurrentDir(), fLines[i].Name)) == NoTrailing(fLoaded.PathFile)) return static_cast<int>(i);
  return -1;
}

void TTripOpenModel::SelectLine(int Index) {
  // What the status said belongs to the trip selected before.
  Info("");
  ClearPreview();
  if (Index < 0 || Index >= static_cast<int>(fLines.size())) return;
  fSelected = Index;
  TTripPreview& p = fPreview;
  p.Folder = JoinPath(CurrentDir(), fLines[Index].Name);
  const std::string session = TTripFiles::FindORBSN(p.Folder);
  p.SessionFile = session.empty() ? "" : JoinPath(p.Folder, session);
  DoLog(session.empty() ? "Выбран каталог \"" + p.Folder + "\"" : "Выбран сеанс \"" + fLines[Index].Name + "\"");
  p.SelectLoadedTrip = NoTrailing(p.Folder) == NoTrailing(fLoaded.PathFile);
  try {
    TORBFilesInfo info(p.Folder);
    p.HasTrainInfo = info.Count() > 0 && !info.NoTrainInfo();
    if (p.HasTrainInfo) p.TrainInfo = ShowTrainInfo(info.ExtraHeader());
    p.TrainButtons = TrainInfoButtons(p.HasTrainInfo, fSettings.TypeWagon);
    fButtons = info.Count() > 0;
    if (!fButtons) {
      // The reason the trip cannot be opened: its first unreadable file
      // (named within the folder), else no recording at all.
      std::string why = kNoRecordings;
      if (!info.Notes().empty()) {
        why = info.Notes().front();
        const std::string prefix = IncludePathDelimiter(p.Folder);
        if (why.rfind(prefix, 0) == 0) why.erase(0, prefix.size());
      }
      p.OpenRefusal = std::string(OpenRefusalText) + why;
    }
  } catch (const std::exception& e) {
    fButtons = false;
    p.OpenRefusal = std::string(OpenRefusalText) + e.what();
  }
  if (!p.OpenRefusal.empty()) DoLog(p.OpenRefusal);
  if (fSettings.TypeWagon == TypeWagonTOLM) p.TrainInfo.AltitudeRight = p.TrainInfo.AltitudeLeft = "";
  p.RestoreEnabled = DirectoryExists(JoinPath(p.Folder, TTripFiles::kResultsDirName));
  p.CancelRestoreEnabled = !TTripFiles::FindORBSNBackup2(p.Folder).empty();
  p.SizeMB = TripSizeMB(p.Folder);
  if (!session.empty()) UnreadableSession(p);
  if (!p.SessionFile.empty()) {
    try {
      FillSessionPreview(p);
    } catch (const std::exception& e) {
      DoLog("Ошибка чтения из списка сеансов");
      fPrompts.MessageBox("", "Ошибка чтения из списка сеансов.", TPromptIcon::Error, TPromptButtons::Ok);
    }
  }
  DoLog(session.empty() ? "Файл orb загружен" : "Файл сеанса загружен");
}

void TTripOpenModel::UnreadableSession(TTripPreview& p) {
  // The session file as the loader will take it: an empty or damaged one is
  // read as a trip without a session, from its copy and the results rebuilt
  // in the user's cache; the trip's folder is not written.
  analysis::TInfoDB opened;
  try {
    analysis::OpenTripFolder(opened, p.Folder, true);
  } catch (const std::exception& e) {
    fButtons = false;
    p.OpenRefusal = std::string(OpenRefusalText) + e.what();
    p.SessionFile.clear();
    DoLog(p.OpenRefusal);
    return;
  }
  if (opened.SessionNote.empty()) return;
  p.SessionNote = opened.SessionNote;
  p.SessionFile = opened.SnFileName;
  DoLog(p.SessionNote);
}

void TTripOpenModel::FillSessionPreview(TTripPreview& p) {
  RegisterRailObjectClasses();
  // The line read stays for the load, with the file's stamp from before it
  // was read: the loader takes it while the file is unchanged.
  analysis::TFileStamp stamp;
  const bool stamped = analysis::FileStampOf(p.SessionFile, stamp);
  auto line = std::make_shared<TBranchLine>(nullptr);
  TBranchLine& session = *line;
  ReadComponentFromTextFile(p.SessionFile, &session);
  if (stamped) p.SessionRead = std::make_shared<const analysis::TSessionRead>(analysis::TSessionRead{stamp, line});
  const TSessionParams& sp = session.SessionParams();
  p.SessionName = sp.Name.empty() ? session.ObjName() : sp.Name;
  p.SessionTimes = sp.StartTime + " - " + sp.FinishTime;
  p.DBVersion = IntToStr(sp.BDVersion);
  analysis::TInfoDB objects;
  analysis::FillTripObjects(objects, session);
  for (int i = 0; i < objects.Count; ++i) {
    const analysis::TNumObj& n = objects.NumObj[static_cast<std::size_t>(i)];
    const TBlockResults* r = session.GetBlockResult(i);
    std::string file = r->Params().RawFileName;
    float begin = r->Params().BeginOrdinate;
    const bool open = analysis::OpenStretch(session, i);
    if (open && i > 0) {
      // The stretch the recording ended on goes on in the file of the item
      // before it, from where that item ended (as the loader reads it).
      const TBlockResultsParams& before = session.GetBlockResult(i - 1)->Params();
      if (file.empty()) file = before.RawFileName;
      if (begin == kNoOrdinate) begin = before.EndOrdinate;
    }
    if (file.empty()) file = open ? NoFileOpenText : NoFileText;
    p.Circuits.push_back({n.ParentName, file,
                          begin == kNoOrdinate ? std::string() : Format("%.3f", {static_cast<double>(begin)}),
                          r->SautResultsCount() > 0 ? "   +" : ""});
  }
  for (const analysis::TDistrict& d : objects.Districts) {
    const analysis::TNumObj& n = objects.NumObj[static_cast<std::size_t>(d.EndObj)];
    p.Districts.push_back({d.Name, n.RoadName, n.Division, n.Even, n.TypeTraction});
  }
}

bool TTripOpenModel::DeleteArchiveEnabled() const { return fButtons && !fPreview.SelectLoadedTrip; }

void TTripOpenModel::LoadingProgressProc(const std::string& Operation, int Progress, bool& Cancel) {
  if (ProcessEvents) ProcessEvents();
  Cancel = CancelLoading();
  if (Progress != fLastProgress && ShowProgress) ShowProgress(Progress);
  fLastProgress = Progress;
  if (!Operation.empty()) Info(Operation);
}

TOpenResult TTripOpenModel::Open() {
  if (fSelected < 0 || fLoading) return TOpenResult::Cancelled;
  fLoading = true;
  fCancelLoading = false;
  fLastProgress = -1;
  struct Unlock {
    bool& f;
    ~Unlock() { f = false; }
  } unlock{fLoading};

  // The trip is loaded into a record of its own: the loaded trip and its
  // loader stay as they are (the window goes on showing them while events
  // are handled) until the new one has loaded; a load that is cancelled,
  // empty or fails leaves them loaded.
  auto pending = std::make_unique<TInfoDB>();
  pending->PathFile = IncludePathDelimiter(fPreview.Folder);
  pending->SnFileName = fPreview.SessionFile;
  // The session the preview read goes to the loader (and is not kept here:
  // a load started again reads the file).
  pending->SessionRead = std::move(fPreview.SessionRead);
  pending->SessName = fLines[fSelected].Name;
  DoLog("Пошла загрузка");
  if (!LoaderFactory) return TOpenResult::NoLoader;

  std::unique_ptr<ITripLoader> loader;
  try {
    loader = LoaderFactory(*pending, [this](const std::string& o, int p, bool& c) { LoadingProgressProc(o, p, c); });
  } catch (const std::exception& e) {
    DoLog(std::string("Error  ") + e.what());
    fPrompts.MessageBox("", e.what(), TPromptIcon::None, TPromptButtons::Ok);
    Info("");  // no loading step goes on
    return TOpenResult::Empty;
  }
  if (!fCancelLoading) {
    if (loader->DataBlocksCount() == 0) {
      // A trip that cannot be opened is told why: an entry named as a
      // recording that is none (a folder, a pipe), a folder without any
      // recording; recordings without data blocks are an empty file.
      const bool withoutRecordings = fPreview.OpenRefusal == OpenRefusalText + std::string(kNoRecordings);
      const bool refused = !fPreview.OpenRefusal.empty() &&
                           (!withoutRecordings || ListFiles(fPreview.Folder, "*.orb").empty());
      const std::string text = refused ? fPreview.OpenRefusal : EmptyText;
      DoLog(text);
      fPrompts.MessageBox("", text, TPromptIcon::None, TPromptButtons::Ok);
      Info("");  // the opening's progress texts end with it
      return TOpenResult::Empty;
    }
    Info("Загрузка данных ...");
    if (ProcessEvents) ProcessEvents();
    try {
      loader->Execute(false);
    } catch (const std::exception&) {
      DoLog("Error  Ошибка Execute");
    }
    DoLog("Обработка файла закончена");
    Info("Обработка файла закончена");
  }
  if (fCancelLoading) {
    if (ShowProgress) ShowProgress(0);
    Info(CancelledText);
    return TOpenResult::Cancelled;
  }
  // The new trip takes the place of the old one; its loader works on that
  // record from now on. The old loader goes first: it unbinds its route
  // readers from the record it worked on.
  fLoader.reset();
  ClearDataArrays(fLoaded);
  fLoaded = std::move(*pending);
  loader->Rebind(fLoaded);
  fLoader = std::move(loader);
  fSettings.OpenDialog = fLoaded.PathFile;
  fPreview.SelectLoadedTrip = true;
  return TOpenResult::Loaded;
}

bool TTripOpenModel::Close() {
  if (fLoading) {
    fCancelLoading = true;
    return false;
  }
  Info("");
  return true;
}

}  // namespace orb

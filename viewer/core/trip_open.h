// The trip-open form's behaviour: the data-directory list, the trips of the
// current data directory, the preview of the selected trip (size, train
// information, whether its route can be rebuilt or taken back), and opening a
// trip through the trip loader with progress and cancel.
//
// Selecting a trip only reads it: a trip whose files cannot all be written
// is not repaired on preview (the route rebuild is the user's command).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/resources_bd.h"
#include "platform/prompts.h"
#include "viewer/core/trip_maintenance.h"
#include "viewer/core/viewer_settings.h"

namespace orb {

namespace analysis {
class TStreamORBBD;
}

// Progress of a long operation: text, 0..100, and the cancel flag the
// callee may set.
using TProgressOperationProc = std::function<void(const std::string& Operation, int Progress, bool& Cancel)>;

// The trip loader as the form drives it.
class ITripLoader {
 public:
  virtual ~ITripLoader() = default;
  virtual std::int64_t DataBlocksCount() const = 0;
  // Loads every rail circuit into the trip; polls the cancel flag through
  // the progress procedure it was made with.
  virtual void Execute(bool OnlyChangeChannel) = 0;
  virtual int DataCount() const = 0;
  virtual double MaxCurrALSN() const = 0;
  virtual double MaxCurrALSEN() const = 0;
  virtual double MaxSpeed() const = 0;
  virtual double BeginDistance() const = 0;
  virtual double EndDistance() const = 0;
  virtual int Channel() const = 0;
  virtual void SetChannel(int Channel) = 0;
  // The loaded trip was moved into Trip: the loader reads and writes that
  // record from now on.
  virtual void Rebind(analysis::TInfoDB& Trip) = 0;
  // What the loader asked the window to show: the coil set whose button is
  // pressed (0, 1) and the caption of the ALS-EN parameters.
  virtual int CoilSetButton() const { return Channel(); }
  virtual std::string ENHeader() const { return {}; }
  // The trip analysis's loader behind it (the signal pages read the trip's
  // blocks through it); null for loaders without one.
  virtual analysis::TStreamORBBD* Stream() { return nullptr; }
};
// Makes the loader of the trip whose PathFile, SnFileName and SessName are
// set (opens its files and route).
using TTripLoaderFactory =
    std::function<std::unique_ptr<ITripLoader>(analysis::TInfoDB& Trip, const TProgressOperationProc& Progress)>;

// A trip folder name starting "YYYY.MM.DD HH-MM".
bool IsCorrectTripName(const std::string& Name);
// Total size of the files directly in the folder, MB "%.1f" with ','.
std::string TripSizeMB(const std::string& Folder);
// "%S (%S ж. д. ШЧ-%S, %S, %S)" of a district and its last circuit.
std::string DistrictLine(const analysis::TInfoDB& Trip, const analysis::TDistrict& D);

// The combo box of data directories.
class TDataDirList {
 public:
  static constexpr int MaxDirs = 10;
  // From the settings' list; the default data folder goes in at 0 when it is
  // missing.
  void Assign(const std::vector<std::string>& Dirs);
  // Adds a directory that is not there yet, then CheckORBDirs.
  void UpdateORBDirs(const std::string& NewDir);
  // While more than 10 directories: the one at index 1 goes.
  void CheckORBDirs();
  // A plain edit field below 2 items, a drop-down list from 2.
  bool ListStyle() const { return fDirs.size() >= 2; }
  const std::vector<std::string>& Dirs() const { return fDirs; }

 private:
  std::vector<std::string> fDirs;
};

struct TTripLine {
  std::string Name;
  bool Correct = false;
};

struct TTripPreview {
  std::string Folder;  // empty: nothing selected
  std::string SizeMB;
  TTrainInfoRows TrainInfo;
  TTrainInfoButtons TrainButtons;
  bool HasTrainInfo = false;
  bool RestoreEnabled = false;        // the folder holds ORBResults
  bool CancelRestoreEnabled = false;  // the folder holds a *.orbsnbak2
  bool SelectLoadedTrip = false;
  // Why the trip cannot be opened (its recordings are missing or unreadable);
  // empty when it can.
  std::string OpenRefusal;
  std::string SessionFile;            // empty: none
  // The trip's session file is empty or damaged: why, and which copy the
  // preview read in its place (SessionFile then names that copy, or is
  // empty); the file itself stays as it is.
  std::string SessionNote;
  // From the session file: its name, "start - finish" and database version
  // (rows 0..2 of the information grid), one row per block result ("Объект",
  // "Имя файла поездки", "Нач км", "САУТ") and one per district ("Участок",
  // "Ж. д.", "ШЧ", "Направление", "Тяга").
  std::string SessionName, SessionTimes, DBVersion;
  std::vector<std::array<std::string, 4>> Circuits;
  std::vector<std::array<std::string, 5>> Districts;
  // The session file as read for the preview (handed to the loader by Open).
  std::shared_ptr<const analysis::TSessionRead> SessionRead;
};

enum class TOpenResult { Loaded, Cancelled, Empty, NoLoader };

class TTripOpenModel {
 public:
  static constexpr const char* CancelledText = "Загрузка данных поездки отменена пользователем";
  static constexpr const char* EmptyText = "Файл пуст.";
  static constexpr const char* FolderDialogTitle = "Выбор каталога с файлами *.orb, *.orbsn";
  static constexpr const char* OpenRefusalText = "Поездку открыть нельзя: ";
  // A session row without a recording file behind it: the object the
  // recording ended on, or a result that names none.
  static constexpr const char* NoFileOpenText = "нет записи: объект не пройден";
  static constexpr const char* NoFileText = "нет файла записи";

  TTripOpenModel(TViewerSettings& Settings, IUserPrompts& Prompts, analysis::TInfoDB& Loaded);

  // Program-wide services.
  std::function<void(const std::string&)> Log;
  std::function<void(const std::string&)> ShowInfo;   // the main window's status line
  std::function<void(int)> ShowProgress;              // its progress bar
  std::function<void()> ProcessEvents;                // one pass of the message loop
  TTripLoaderFactory LoaderFactory;

  TDataDirList& DataDirs() { return fDirs; }
  const std::string& CurrentDir() const { return fSettings.SelectDirSession; }

  // The trips of the current directory.
  void SelectData();
  const std::vector<TTripLine>& Lines() const { return fLines; }
  // The current directory's trips differ from the lines shown (a trip was
  // recorded, deleted or renamed since).
  bool LinesOutdated() const;
  void OpenDataDirectory(const std::string& Dir);
  void LevelUp();
  void LevelDown();
  // The folder dialog through the prompts port.
  void ChooseDirectory();

  // Selecting line i (-1: none).
  void SelectLine(int Index);
  int SelectedLine() const { return fSelected; }
  // The line of the trip loaded now (-1: none of the lines).
  int LoadedLine() const;
  const TTripPreview& Preview() const { return fPreview; }
  // Open enabled for a selection; delete and archive only when the selected
  // trip is not the loaded one.
  bool OpenEnabled() const { return fButtons; }
  bool DeleteArchiveEnabled() const;
  // A device without oscillograms (TOLM) packs its trips whole: the
  // archive-without-oscillograms command is not offered.
  bool ArchiveWithoutOscillogramsShown() const { return fSettings.TypeWagon != TypeWagonTOLM; }

  // Opens the selected trip. Loaded: the form hides and the main window
  // shows the trip. Until then the trip loaded before and its loader stay
  // as they were; any other result leaves them loaded.
  TOpenResult Open();
  bool Loading() const { return fLoading; }
  // The user's cancel of a running load: the loader reads it at its next
  // step (after the files, after the route, between blocks).
  bool CancelLoading() const { return fCancelLoading; }
  void SetCancelLoading(bool Cancel) { fCancelLoading = Cancel; }
  // The close button: cancels a load, else closes the form (true).
  bool Close();
  ITripLoader* Loader() const { return fLoader.get(); }
  // The progress procedure handed to the loader.
  void LoadingProgressProc(const std::string& Operation, int Progress, bool& Cancel);

  // Copies the combo's directories back into the settings' list.
  void StoreDirs() { fSettings.DataDirs = fDirs.Dirs(); }

 private:
  void DoLog(const std::string& s) const {
    if (Log) Log(s);
  }
  void Info(const std::string& s) const {
    if (ShowInfo) ShowInfo(s);
  }
  void ClearPreview();
  void FillSessionPreview(TTripPreview& p);
  // An empty or damaged session file: the preview takes the copy the loader
  // will read (SessionFile, SessionNote); a session entry the loader refuses
  // makes the trip one that cannot be opened.
  void UnreadableSession(TTripPreview& p);

  TViewerSettings& fSettings;
  IUserPrompts& fPrompts;
  analysis::TInfoDB& fLoaded;
  TDataDirList fDirs;
  std::vector<TTripLine> fLines;
  int fSelected = -1;
  TTripPreview fPreview;
  bool fButtons = false;
  bool fLoading = false;
  bool fCancelLoading = false;
  int fLastProgress = -1;
  std::unique_ptr<ITripLoader> fLoader;
};

}  // namespace orb

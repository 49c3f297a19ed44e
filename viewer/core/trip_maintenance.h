// Commands of the trip-open form that change a recorded trip on disk: delete
// a trip folder, rebuild its route (session) file from the stored results or
// take the rebuild back, and the train information of the recording files'
// extra header, and packing a trip into an archive (through the trip
// archiver).
//
// Safety: a command acts only on a trip folder that is a direct child of the
// chosen data directory, named by a plain folder name (not empty, no '/', not
// "." or ".."), and not a symbolic link; anything else is refused before the
// disk is touched. The route files are swapped by renames inside the trip
// folder, so a failure at any step leaves every content on disk under a name.
#pragma once

#include <stdexcept>

#include <functional>
#include <optional>
#include <string>

#include "links/orb_file_records.h"
#include "media/orb_archive.h"
#include "platform/prompts.h"

namespace orb {

class TTripMaintenance {
 public:
  static constexpr const char* TempSessionName = "tempsession.orbsntmp";
  static constexpr const char* DeleteCaption = "Удаление поездки";
  static constexpr const char* RefusedText = "Поездка \"%s\" не может быть удалена: это не каталог поездки в каталоге данных.";

  // Rebuilds the session file of a trip folder into the named file; the
  // default is the session-file rebuild from the trip's stored results.
  using TRestoreSessionProc = std::function<bool(const std::string& TripDir, const std::string& NewName)>;

  explicit TTripMaintenance(IUserPrompts& Prompts, TRestoreSessionProc Restore = {});

  // DataDir + "/" + Line when Line names a trip folder that may be acted on
  // (see the header comment; the folder need not exist); nullopt otherwise.
  static std::optional<std::string> TripFolder(const std::string& DataDir, const std::string& Line);

  // Asks, then deletes the trip folder Line of DataDir and tells the result
  // in a warning box. SessionName names the selected session in the busy
  // text. True when the folder was deleted.
  bool DeleteTrip(const std::string& DataDir, const std::string& Line, const std::string& SessionName);

  // What the archive's save dialog starts with: the data directory and the
  // trip folder's name with ".zip"; nullopt for a line that is not a trip
  // folder.
  struct TArchiveTarget {
    std::string TripDir, InitialFolder, FileName;
  };
  static constexpr const char* ArchiveCaption = "Архивирование поездки";
  static constexpr const char* ArchiveFilter = "Файлы архивов (*.zip);;Все файлы (*)";
  static std::optional<TArchiveTarget> ArchiveTarget(const std::string& DataDir, const std::string& Line);
  // Packs trip folder Line of DataDir into ArchiveName, with or without the
  // oscillograms, through Archiver (its events tell the progress). Refused
  // with a warning when Line is not a trip folder of DataDir or when the
  // archive would be written inside the trip folder. The trip itself is only
  // read. True when the archive was written.
  bool ArchiveTrip(TORBArchiver& Archiver, const std::string& DataDir, const std::string& Line,
                   const std::string& ArchiveName, bool WithOscillograms);

  // Rebuilds the route file of TripDir; the status-line text.
  std::string RestoreRoute(const std::string& TripDir);
  // Swaps the route file and its second backup when both exist and differ;
  // the status-line text, empty when one of them is missing.
  std::string TakeBackRestore(const std::string& TripDir);

 private:
  IUserPrompts& fPrompts;
  TRestoreSessionProc fRestore;
};

// The train-information rows 4..7 of the trip-information grid (column 1).
struct TTrainInfoRows {
  std::string Locomotive, NumTrain, AltitudeRight, AltitudeLeft;
  bool operator==(const TTrainInfoRows&) const = default;
};
TTrainInfoRows ShowTrainInfo(const TORBExtraHeaderBlock& H);

enum class TTrainInfoField { Locomotive, NumTrain, AltitudeRight, AltitudeLeft };
// The edit buttons' enabled states.
struct TTrainInfoButtons {
  bool Locomotive = false, NumTrain = false, AltitudeRight = false, AltitudeLeft = false;
};
TTrainInfoButtons TrainInfoButtons(bool HasTrainInfo, int TypeWagon);
// An edited number that is none (ETrainInfoEdit's message says so).
class ETrainInfoEdit : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// Puts an edited text into the header: false (nothing changed) for an empty
// text; a number field whose text is not a whole number of 32 bits raises
// ETrainInfoEdit and changes nothing; the locomotive is cut to 32 characters.
bool ApplyTrainInfoEdit(TORBExtraHeaderBlock& H, TTrainInfoField Field, const std::string& Text);

}  // namespace orb

// The analysis program's settings: one ini file named after the program, the
// values every window, chart, grid and the trip loader read, the order in
// which the file is read and written, the repair of bad values, and the start
// and end lines of the program log.
//
// Numbers in the file use ',' as decimal separator for reading and writing.
// Missing keys of [Viewer], [GeneratorsTF], [Word_Acts], [ResistBallast] and
// [BD] are added at start with their defaults (booleans then read "True" /
// "False", which as integers read back as the defaults); the writers write
// booleans as "1"/"0". The file is UTF-8; a file that is not valid UTF-8 is
// an older settings file in code page 1251 and stays in that code page.
#pragma once

#include <array>
#include <map>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analysis/resources.h"
#include "media/global_log.h"
#include "platform/prompts.h"

namespace orb {

struct TFormatSettings;

class TIniFile;

// Signal kinds of the two trip-chart sides, persisted as their ordinal.
enum TDrawSignal { dwsgnlALSN = 0, dwsgnlALSEN, dwsgnlTRC, dwsgnlMagnet, dwsgnlSpeed, dwsgnlNull };
// A persisted side value outside the kinds (the right side can be pushed past
// dwsgnlNull when both keys hold it) draws nothing.
TDrawSignal DrawSignalFromInt(int v);

// The navigation axis: time (mSc) or distance (mKm).
using analysis::mKm;
using analysis::mSc;
using analysis::tSelectTime;
using analysis::TSelectModes;

// The signal kinds the viewer shows and reports (ALSN always, no member).
struct TSelectedSignals {
  bool ALSEN = true;
  bool TRC = true;
  bool SAUT = true;
  bool Magnet = true;
  bool Spectrum = true;
  bool operator==(const TSelectedSignals&) const = default;
};


// Car type of the settings' [Modes] section: the rail-magnetisation device.
constexpr int TypeWagonTOLM = 100;

struct TViewerSettings {
  // [Modes]
  int TypeWagon = 1;

  // [Viewer]
  std::string OpenDialog;  // default: DefaultDataDir() with a trailing '/'
  int MinInterval_1 = 120;
  int MaxInterval_1 = 180;
  double MinLimitCurrentALS_EN = 0.28;
  double MaxLimitCurrentALS_EN = 4.0;
  double MinLimitCurrentTRC = 0.2;
  double MaxLimitCurrentTCR = 2.0;  // the TRC limit; the key keeps its spelling
  int Level_SNR_ALSN = 60;
  float Level_NoiseALS_EN = 0.05f;
  TSelectedSignals SelectedSignals;
  int SelectStenvar = -1;
  bool IntTimeALSNSec = false;
  bool EnableWriteLog = true;
  double DMP_Threshold = 0;
  double DMP_Distance = 0;
  double MinCurr_0 = 6.0;
  double MinCurr_0_EN = 0.8;
  bool SelectOrdinateP = false;
  int LeftDrawSignal = 0;
  int RightDrawSignal = 0;
  bool EnableDrawTRC = true;
  bool EnableDrawSAUT = true;
  bool EnableDrawBlocks = true;
  bool EnableDrawRCs = true;
  bool EnableDrawKPT = true;
  bool EnableDrawJoints = true;
  bool EnableDrawMarkers = true;
  bool EnableDrawLimits = true;
  int SelectTime = mSc;
  bool ViewGraphPointsLeft = false;
  bool ViewGraphPointsRight = false;
  bool ColorChartALSN = false;
  bool VisibleMarkers = false;
  int LeftGraphScale = 0;
  int RightGraphScale = 0;
  bool UseFileMapping = false;
  bool UseBlocksCache = false;
  TSelectModes SelectModes{false, 33, false, 0, 7};
  // Autonomous 25 Hz, autonomous 50 Hz, AC traction, DC traction.
  std::array<float, 4> MinLimitCurrentALSN{1.4f, 1.2f, 1.4f, 2.0f};
  std::array<float, 4> MaxLimitCurrentALSN{25.f, 25.f, 25.f, 25.f};
  analysis::TTractionValues MinLimits() const {
    return {MinLimitCurrentALSN[0], MinLimitCurrentALSN[1], MinLimitCurrentALSN[2], MinLimitCurrentALSN[3]};
  }
  analysis::TTractionValues MaxLimits() const {
    return {MaxLimitCurrentALSN[0], MaxLimitCurrentALSN[1], MaxLimitCurrentALSN[2], MaxLimitCurrentALSN[3]};
  }
  double MinCurrSaut = 0.4f;
  double MaxCurrSaut = 0.6f;
  bool WhiteBack = false;
  bool ShowGEO = false;
  bool SAUTGraphBottomAxisManual = false;
  int SAUTGraphBottomAxisMax = 70;
  int TypeOrdin = 0;
  double TrackingLengthSAUT = 0.071;  // km (metres in the file)
  int TypeALS_EN = 0;

  // [GeneratorsTF]
  int WaitFreq = 400;
  int WaitPause = 150;
  int WaitFreqNext = 10;
  bool SetModulation = false;

  // [Word_Acts]
  std::string TypeDK = "Стенвар";
  double Coefficient_CurrDiff = 10.0f;
  double Deep_PAM_EN = 0.3;

  // [BD]
  std::string SelectDirSession;  // default: DefaultDataDir()

  // [Sound]
  bool UseDirectSound = true;
  int InputDevice = 0;
  int OutputDevice = 0;
  int InputLevel = 100;
  int OutputLevel = 100;

  // The data-directory list ([ORBDataDirs] key names), owned by the main
  // window and shared with the trip-open form.
  std::vector<std::string> DataDirs;

  // [Splitters]: the sizes of the main window's splitters by name, as the
  // user left them (empty: the window's own choice).
  std::map<std::string, std::vector<int>> SplitterSizes;

  TViewerSettings();
};

// The wagon kind and the limits of the current check ([Viewer]) into a record
// that carries them under the settings' names (the fault search's limits, the
// protocol's settings).
template <class T>
void CopyCurrentCheckLimits(const TViewerSettings& S, T& To) {
  To.TypeWagon = S.TypeWagon;
  To.IntTimeALSNSec = S.IntTimeALSNSec;
  To.MinInterval_1 = S.MinInterval_1;
  To.MaxInterval_1 = S.MaxInterval_1;
  To.MinCurr_0 = S.MinCurr_0;
  To.MinCurr_0_EN = S.MinCurr_0_EN;
  To.MinLimitCurrentALS_EN = S.MinLimitCurrentALS_EN;
  To.MaxLimitCurrentALS_EN = S.MaxLimitCurrentALS_EN;
}

// The fixed lower and upper bounds of a trusted first-interval measurement
// (ms), written to the file for reference.
constexpr int MinIntDov_ALSN = 75;
constexpr int MaxIntDov_ALSN = 240;

// The data folder of the install root (OrbRoot()/DataFiles), without a
// trailing '/'.
std::string DefaultDataDir();

// The settings file of a program: "<program name>.ini" in the install root,
// where the other programs keep theirs and the demo writes it, wherever the
// program itself lies.
std::filesystem::path SettingsFileName(const std::filesystem::path& programPath);
// The running program's path (/proc/self/exe).
std::filesystem::path RunningProgramPath();

// A value of the settings file outside its range, named with the value
// taken instead.
inline constexpr const char* kRepairedSettingText = "Файл настроек: %S = %S вне допустимых пределов, принято %S";

class TViewerSettingsFile {
 public:
  static constexpr const char* SaveFailedText = "Невозможно сохранить файл настроек!";

  // Prompts show the [Viewer] writer's failure. LogPath empty: the program
  // log's usual place.
  TViewerSettingsFile(std::filesystem::path fileName, IUserPrompts& prompts, std::string logPath = {});
  ~TViewerSettingsFile();

  const std::filesystem::path& FileName() const { return fFileName; }

  // Reads the file into S (see the header comment for the order); any
  // failure is swallowed and leaves the values read so far. Starts the log.
  void LoadProgramSettings(TViewerSettings& S);

  // Section writers; each writes its section and the file. The [Viewer]
  // writer shows SaveFailedText on a failure and raises it on; the others
  // only raise.
  void WriteViewerSettings(const TViewerSettings& S);
  void WriteWordActsSettings(const TViewerSettings& S);
  void WriteGeneratorsSettings(const TViewerSettings& S);
  void WriteBDSettings(const TViewerSettings& S);
  void WriteSoundSettings(const TViewerSettings& S);

  // The close: every section once ([Viewer], [GeneratorsTF], [Word_Acts],
  // [BD], [Sound]; the first failure ends the writing silently), then the log
  // line "Закрыт …" and the log released.
  void SaveProgramSettings(const TViewerSettings& S);

  // The values the last load found outside their ranges and replaced, one
  // text each (also written to the log after its start lines).
  const std::vector<std::string>& RepairNotes() const { return fRepairNotes; }

  // The program log (null before the load and after the close).
  cGlobalLog* Log() const { return fLog.get(); }
  void WriteLog(const std::string& text) const;

 private:
  std::unique_ptr<TIniFile> OpenIni() const;

  std::filesystem::path fFileName;
  IUserPrompts& fPrompts;
  std::string fLogPath;
  std::unique_ptr<cGlobalLog> fLog;
  std::vector<std::string> fRepairNotes;
};

}  // namespace orb

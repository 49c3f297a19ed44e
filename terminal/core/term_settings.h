// The terminal's settings: the records TModes (what is measured, the terminal
// kind, link addresses, display and sound options) and TSets (calibration,
// thresholds, wheel and path sensor, joint detector, SAUT, database options,
// car and train data), and the settings file orbrecorder.ini that keeps them.
//
// The records extend the views that processing reads (TModesView, TSetsView):
// the terminal passes its records to processing as those views, so there is
// one copy of every value. The links and the recording writer get small
// settings records filled from them (the *From functions below).
//
// The settings file has the sections "Modes", "ORB_ShCh", "SAUT" and
// "ORB_BD" in code page 1251 with CR LF line ends. Integers are written in
// decimal, Booleans as 1/0 (read: any integer but 0 is true), floats with ','
// and 15 significant digits of their double value (a single-precision field
// shows its widened digits), strings as they stand. A value that cannot be
// converted, or that does not fit its field, reads as the key's default.
// Missing keys of "Modes", "ORB_ShCh" and "SAUT" are filled in with their
// defaults when the file is opened; "ORB_BD" appears at the first write of
// the database settings. Installation keys (addresses, ports, the terminal
// kind, silent mode) are read and never written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "links/commport.h"
#include "links/except_sink.h"
#include "links/host_thread.h"
#include "links/multicast.h"
#include "links/orb_file_writer.h"
#include "links/svc_conn.h"
#include "processing/data_to_base.h"
#include "platform/format.h"
#include "processing/process_settings.h"

namespace orb {

class IUserPrompts;
class TIniFile;

// The measuring computer's address of a new settings file (an installation value).
inline constexpr const char* kDefaultHostIP = "192.168.0.10";

struct TMultiCastOptions {
  std::string IP_Client = kMCEventGroupDefault;
  std::uint16_t Port_Client = kMCEventPortDefault;
  std::string Group_Serv = kMCServGroupDefault;
  std::uint16_t Port_Serv = kMCServPortDefault;
};

struct TSoundDevices {
  bool DirectSound = false;
  std::int32_t InputDevice = 0;
  std::int32_t OutputDevice = 0;
  std::int32_t InputLevel = 50;
  std::int32_t OutputLevel = 50;
};

// An operator marker drawn on the ALS sheet.
struct TMarkerUser {
  std::int32_t Num = 0;
  double Time = 0;
  float Samples = 0;
};

// Terminal kinds (TModes::TypeWagon).
inline constexpr std::uint8_t kKindSSPS = 1;      // ССПС
inline constexpr std::uint8_t kKindStenvar = 2;   // Стенвар
inline constexpr std::uint8_t kKindLab = 3;       // laboratory car
inline constexpr std::uint8_t kKindTOLM = 100;    // ТОЛМ, rail magnetisation only

struct TModes : TModesView {
  bool ModesSelected = false;  // run-time
  bool VisibleSpeed = true;
  bool VisibleTermSOIS = false;
  bool ShadowMode = false;
  bool DataBase = false;  // run-time: working with the database
  std::int32_t ControlSpeedALS_EN = 0;
  std::string IP = kDefaultHostIP;  // at most 20 characters
  std::int32_t Port = 705;
  std::int32_t PortSS = 18002;
  TMultiCastOptions MultiCast;
  std::int32_t TypeOrdin = 0;
  bool ShowBalloons = true;
  bool ShowBalloonsError = true;
  std::string CalibrFileName;
  std::string PathDataFiles;  // default: <install root>/DataFiles
  bool RoundingLimitALSN = true;
  bool UsedPDV = false;
  std::uint8_t FilterOnALSN = 0, FilterOnALS_EN = 0, DetectALSN = 0, DetectALS_EN = 0;  // run-time
  bool AutoScaleALSN = false, AutoScaleALS_EN = false, ResetScaleALSN = false, ResetScaleALS_EN = false;
  bool EnableLabelUser = false;
  std::uint8_t NumSeriesLimit = 0;
  bool ShowTRCInALS = true;
  bool ShowJointInALS = true;
  bool ShowMarkersInALS = true;
  bool ShowKPTInALS = true;
  bool LabelInCenterBD = false;
  bool ColorizedGraphALS = true;
  bool SpectrumAmplLog = true;
  std::int32_t SpectrumAmplMax = 33000;
  bool SpectrumFrqLog = false;
  std::int32_t SpectrumFrqMin = -1000;
  std::int32_t SpectrumFrqMax = 7000;
  bool DrawingByTimeALS = false, DrawingByTimeDMP = false;  // run-time
  TEnabledSAUT SelSAUT;
  bool ShowADC = false;  // run-time
  bool TractionFromRoute = true;
  std::string VersionHOST;  // run-time
  bool SAUTGraphBottomAxisManual = false;
  std::int32_t SAUTGraphBottomAxisMax = 500;
  std::uint8_t SelectRoute = 0;  // run-time
  std::string LastTripPath;
  TSoundDevices SoundDevices;
  std::int32_t TypeALS_EN = 0;
};

struct TSets : TSetsView {
  std::int32_t Seans = 0;
  std::string SeansDir, SeansName;  // run-time
  bool AutoCalibr_EN[kCoils] = {false, false};
  float Hold_ALSN = 0.5f;
  float MinSNR_ALSN = 15;
  std::int32_t NumDecode_EN = 1;
  float RelScale = 1;
  std::int32_t SavedFileSize = 1073741824;
  std::uint32_t Hold_SAUT[kCoils][5] = {{1000, 1000, 1500, 1000, 1000}, {1000, 1000, 1500, 1000, 1000}};
  std::uint32_t BoostSAUT = 1;
  float LevelForHoldSAUT = 0.1f;
  float MaxLevelDMP = 20;
  std::uint8_t CorrectionDPM = 0;
  std::int32_t HeightDMP[2] = {100, 100};
  std::uint8_t BoostUZPO_25 = 0, BoostUZPO_50 = 0, BoostUZPO_75 = 0, BoostUZPO_175 = 0, BoostUZPO_TRC = 0;
  bool ShowPOrdinBD = false;
  std::string DataBaseName;  // default: <install root>/BD_ORB/ORBRTBD.FDB
  std::uint32_t ScaleBD = 5;
  bool EnabledCorrBD_SOIS = false, EnabledCorrBD_TRC = false;  // run-time
  bool AutoSetFalsnByBD = true;
  bool AutoPartitionStationBD = true;
  TSignalsType AutoPartitionTypeSignalBD = sgntpJoint;
  bool ShowLabelTextBD = true;
  bool HighLightLimitsBD = true;
  std::uint32_t MaxErrorSyn = 8;
  std::uint8_t COM_PortPDV = 0;
  std::string ORB_MNum;  // run-time: reported by the measuring block
  std::int32_t ORBType = 0, TypeKSKP = 0, TypeDMP = 0;
  std::uint8_t TractionLocomotive = 1;  // 0 autonomous, 1 alternating, 2 direct current
  std::uint32_t CountLabelUser = 0, CountLabelKPT = 0;  // run-time
  std::uint8_t SelectRouteDef = 1;
  std::string RouteFilter;  // run-time
};

// The records of a new settings file (install paths under installRoot).
TModes DefaultModes(const std::filesystem::path& installRoot);
TSets DefaultSets(const std::filesystem::path& installRoot);

// The wheel diameter in metres (above 0,6, up to 1,5) and the path step of the
// code pulses in millimetres (4,5 to 5,5) the terminal measures with.
bool WheelDiameterInRange(float Metres);
bool RoadStepInRange(float Millimetres);

// Index of MinCurr/MaxCurr for the traction: autonomous 1 at 50 Hz, else 0;
// alternating 2; direct 3. Raises Exception "Неверно задан тип тяги, значение=N! ".
std::uint8_t TractionIndex(const TSets& Sets);
// "БПЦ" for the kind 100, else "БИВм".
std::string MeasuringUnitName(const TModes& Modes);
// The terminal's numbers: ',' as the decimal separator (settings file,
// journal, screen).
const TFormatSettings& TerminalFormat();
// "ТОЛМ" for the kind 100, else "ОРБ-АЛС".
std::string DeviceName(const TModes& Modes);
// The 25 Hz ALSN coefficient of the working channel (KoefALSN[Work_Ch][0]).
double GetALSNKoef25(const TSets& Sets);
// The settings file of a program: its path with the extension ".ini"
// ("<root>/orbrecorder" -> "<root>/orbrecorder.ini").
std::filesystem::path IniFileName(const std::filesystem::path& ProgramFile);

// The settings records of the links and the recording writer, from the terminal's.
THostControlSettings HostControlSettingsFrom(const TSets& Sets, const TModes& Modes);
TMultiCastSettings MultiCastSettingsFrom(const TModes& Modes);
TButtonBoxSettings ButtonBoxSettingsFrom(const TSets& Sets, const TModes& Modes);
TServSysSettings ServSysSettingsFrom(const TModes& Modes);
TTripRecordSettings TripRecordSettingsFrom(const TSets& Sets, const TModes& Modes, const std::string& exeDir);

// One key of a section: its name and its default (none: written empty).
using TIniDefault = std::variant<std::monostate, long long, bool, double, std::string>;
struct TIniKey {
  std::string Key;
  TIniDefault Default;
};
// The key tables of the four sections, in file order.
std::vector<TIniKey> ModesKeys(const std::filesystem::path& installRoot);
const std::vector<TIniKey>& ShChKeys();
const std::vector<TIniKey>& SAUTKeys();
std::vector<TIniKey> DBKeys(const std::filesystem::path& installRoot);

// The range of a numeric key of the settings file: a value outside it reads
// as the key's default, or (Hold) is held to the range; either way the
// journal says so once and the file's value is never written back.
struct TKeyRange {
  double Low = 0;
  double High = 0;
  bool Hold = false;
};
// The range of a key of a section; none for a key that is not read as a
// number (switches, texts, keys kept only as table entries).
std::optional<TKeyRange> SettingsKeyRange(std::string_view Section, std::string_view Key);

inline constexpr const char* kSecModes = "Modes";
inline constexpr const char* kSecShCh = "ORB_ShCh";
inline constexpr const char* kSecSAUT = "SAUT";
inline constexpr const char* kSecBD = "ORB_BD";

// The settings file and the records it fills. Not thread-safe: the main
// thread's.
class TSettingsFile {
 public:
  // Opens (or creates) the file and fills in the missing keys of "Modes",
  // "ORB_ShCh" and "SAUT"; the file is written at once. installRoot gives the
  // defaults of the data and database paths. A file that cannot be written
  // raises Exception.
  TSettingsFile(std::filesystem::path fileName, std::filesystem::path installRoot);
  ~TSettingsFile();

  const std::filesystem::path& FileName() const { return fileName_; }
  const std::filesystem::path& InstallRoot() const { return installRoot_; }
  // False after SaveSettings: the writers then do nothing.
  bool IsOpen() const { return static_cast<bool>(ini_); }

  // Where the reading rules report (the journal's ExceptToProtocol).
  TExceptMessage OnExcept;

  TModes Modes;
  TSets Sets;
  std::vector<TMarkerUser> MarkersUser;

  // ReadModes, ReadSets, ReadDBSettings, ReadSAUTFlags into Modes and Sets.
  void LoadSettings();
  // Writes every section, writes the file and closes it; errors are swallowed.
  // Later writes do nothing.
  void SaveSettings();

  // The number the records hold for a numeric key of a section (none for a
  // switch, a text or a key that is not read).
  std::optional<double> KeyValue(std::string_view Section, std::string_view Key) const;

  void ReadModes(TModes& m);
  void ReadSets(TSets& s);
  void ReadDBSettings(TSets& s);
  void ReadSAUTFlags(TEnabledSAUT& f);

  void WriteModes(const TModes& m);
  void WriteSAUTFlags(const TEnabledSAUT& f);
  // WriteSetsGeneral, WriteALSNKoefs, WriteALSENKoefs, WriteTRCKoefs,
  // WriteSAUTKoefs, WriteDBSettings.
  void WriteSets(const TSets& s);
  void WriteSetsGeneral(const TSets& s);
  void WriteALSNKoefs(const TSets& s);
  void WriteALSENKoefs(const TSets& s);
  void WriteTRCKoefs(const TSets& s);
  void WriteSAUTKoefs(const TSets& s);
  void WriteDBSettings(const TSets& s);

  // Shorthands on the records of this object; each also writes the file.
  void SaveModes() { WriteModes(Modes); Flush(); }
  void SaveSets() { WriteSets(Sets); Flush(); }
  void SaveSetsGeneral() { WriteSetsGeneral(Sets); Flush(); }
  void SaveALSNKoefs() { WriteALSNKoefs(Sets); Flush(); }
  void SaveALSENKoefs() { WriteALSENKoefs(Sets); Flush(); }

  // Writes pending changes to disk (atomically). Raises Exception on failure.
  void Flush();

  // When PathDataFiles is missing: <exe dir>/DataFiles is made and, when it
  // differs, the operator is asked for a folder. Modes is written in every
  // case. True when the operator chose a folder.
  bool CheckDataDirectory(IUserPrompts& prompts, const std::string& exeDir);

 private:
  void WriteMissingKeys(const char* section, const std::vector<TIniKey>& keys);
  // A value of the file mended (read as its default or held to its range):
  // journalled once for each value Text of the key.
  void Repaired(const char* Section, const std::string& Key, const std::string& Text);
  std::function<void(const std::string&, const std::string&)> RepairedIn(const char* Section);
  void WriteShChGroup(const TSets& s, char group);

  std::filesystem::path fileName_;
  std::filesystem::path installRoot_;
  // The out-of-range wheel diameter and road step reported last.
  std::optional<std::uint32_t> reportedDiameter_, reportedStep_;
  // The mended values reported, by section/key.
  std::map<std::string, std::string> reported_;
  std::vector<TIniKey> modesKeys_;
  std::vector<TIniKey> dbKeys_;
  std::unique_ptr<TIniFile> ini_;
};

}  // namespace orb

/*
 * Moves the program's settings between memory and an ini file through tables that tie each key
 * name to the address of a settings member. The same tables serve to add missing keys, to read and
 * to write, so a key's name and type are stated once. Loading adds missing keys and stores the
 * file, reads the values, repairs those out of range and only then opens the log, because the log
 * switch is itself a setting. Saving writes section by section, opening the file anew for each,
 * then closes the log.
 */
#include "viewer/core/viewer_settings.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <type_traits>
#include <variant>

#include "platform/cp1251.h"
#include "platform/datetime.h"
#include "platform/exception.h"
#include "platform/format.h"
#include "platform/ini_file.h"
#include "platform/registry.h"

namespace fs = std::filesystem;

namespace orb {

namespace {

constexpr const char* kModes = "Modes";
constexpr const char* kViewer = "Viewer";
constexpr const char* kDataDirs = "ORBDataDirs";
constexpr const char* kGenerators = "GeneratorsTF";
constexpr const char* kWordActs = "Word_Acts";
constexpr const char* kResistBallast = "ResistBallast";
constexpr const char* kBD = "BD";
constexpr const char* kSound = "Sound";
constexpr const char* kSplitters = "Splitters";

// How a key is held in memory and in the file.
enum class KeyKind {
  Plain,      // the variable in its own kind
  AddTrue,    // an integer whose missing key is added as "True"
  AddFalse,   // an integer whose missing key is added as "False"
  Metres,     // an integer of metres in the file, kilometres in memory
  WriteOnly,  // a fixed integer written for reference, never read
  Select,     // a member of SelectedSignals
};

using KeyRef = std::variant<int*, double*, float*, bool*, std::string*>;

// One row of a key table. The pointer in ref leads into the settings object the table was built
// from, so a table must not outlive that object.
struct KeyDef {
  const char* name;
  KeyRef ref;
  KeyKind kind = KeyKind::Plain;
  int fixed = 0;  // WriteOnly
};

// Builds the [Viewer] table over S. Row order matters: LeftDrawSignal has to stand before
// RightDrawSignal, because loading compares the two as soon as the right one is read.
std::vector<KeyDef> ViewerKeys(TViewerSettings& S) {
  // Static, so the pointers in the returned table stay good. They only fill the ref field of the
  // WriteOnly rows; the text and number written come from fixed.
  static int minIntDov = MinIntDov_ALSN, maxIntDov = MaxIntDov_ALSN;
  return {
      {"OpenDialog", &S.OpenDialog},
      {"MinInterval_1", &S.MinInterval_1},
      {"MaxInterval_1", &S.MaxInterval_1},
      {"MinLimitCurrentALS_EN", &S.MinLimitCurrentALS_EN},
      {"MaxLimitCurrentALS_EN", &S.MaxLimitCurrentALS_EN},
      {"MinLimitCurrentTRC", &S.MinLimitCurrentTRC},
      {"MaxLimitCurrentTCR", &S.MaxLimitCurrentTCR},
      {"Level_SNR_ALSN", &S.Level_SNR_ALSN},
      {"Level_NoiseALS_EN", &S.Level_NoiseALS_EN},
      {"SelectALS_EN", &S.SelectedSignals.ALSEN, KeyKind::Select},
      {"SelectTRC", &S.SelectedSignals.TRC, KeyKind::Select},
      {"SelectSAUT", &S.SelectedSignals.SAUT, KeyKind::Select},
      {"SelectMagnet", &S.SelectedSignals.Magnet, KeyKind::Select},
      {"SelectStenvar", &S.SelectStenvar, KeyKind::AddTrue},
      {"IntTimeALSNSec", &S.IntTimeALSNSec},
      {"EnableWriteLog", &S.EnableWriteLog},
      {"DMP_Threshold", &S.DMP_Threshold},
      {"DMP_Distance", &S.DMP_Distance},
      {"MinCurr_0", &S.MinCurr_0},
      {"MinCurr_0_EN", &S.MinCurr_0_EN},
      {"MinIntDov_ALSN", &minIntDov, KeyKind::WriteOnly, MinIntDov_ALSN},
      {"MaxIntDov_ALSN", &maxIntDov, KeyKind::WriteOnly, MaxIntDov_ALSN},
      {"SelectOrdinateP", &S.SelectOrdinateP},
      {"LeftDrawSignal", &S.LeftDrawSignal},
      {"RightDrawSignal", &S.RightDrawSignal},
      {"EnableDrawTRC", &S.EnableDrawTRC},
      {"EnableDrawSAUT", &S.EnableDrawSAUT},
      {"EnableDrawBlocks", &S.EnableDrawBlocks},
      {"EnableDrawRCs", &S.EnableDrawRCs},
      {"EnableDrawKPT", &S.EnableDrawKPT},
      {"EnableDrawJoints", &S.EnableDrawJoints},
      {"EnableDrawMarkers", &S.EnableDrawMarkers},
      {"EnableDrawLimits", &S.EnableDrawLimits},
      {"SelectTime", &S.SelectTime, KeyKind::AddFalse},
      {"ViewGraphPointsLeft", &S.ViewGraphPointsLeft},
      {"ViewGraphPointsRight", &S.ViewGraphPointsRight},
      {"ColorChartALSN", &S.ColorChartALSN},
      {"VisibleMarkers", &S.VisibleMarkers},
      {"LeftGraphScale", &S.LeftGraphScale},
      {"RightGraphScale", &S.RightGraphScale},
      {"UseFileMapping", &S.UseFileMapping},
      {"UseBlocksCache", &S.UseBlocksCache},
      {"SelectSpectrum", &S.SelectedSignals.Spectrum, KeyKind::Select},
      {"SpectrumAmplLog", &S.SelectModes.SpectrumAmplLog},
      {"SpectrumAmplMax", &S.SelectModes.SpectrumAmplMax},
      {"SpectrumFrqLog", &S.SelectModes.SpectrumFrqLog},
      {"SpectrumFrqMin", &S.SelectModes.SpectrumFrqMin},
      {"SpectrumFrqMax", &S.SelectModes.SpectrumFrqMax},
      {"MinLimitCurrentALSNAuto25", &S.MinLimitCurrentALSN[0]},
      {"MinLimitCurrentALSNAuto50", &S.MinLimitCurrentALSN[1]},
      {"MinLimitCurrentALSNVar", &S.MinLimitCurrentALSN[2]},
      {"MinLimitCurrentALSNConst", &S.MinLimitCurrentALSN[3]},
      {"MaxLimitCurrentAuto25", &S.MaxLimitCurrentALSN[0]},
      {"MaxLimitCurrentAuto50", &S.MaxLimitCurrentALSN[1]},
      {"MaxLimitCurrentVar", &S.MaxLimitCurrentALSN[2]},
      {"MaxLimitCurrentConst", &S.MaxLimitCurrentALSN[3]},
      {"MinCurrSaut", &S.MinCurrSaut},
      {"MaxCurrSaut", &S.MaxCurrSaut},
      {"WhiteBack", &S.WhiteBack},
      {"ShowGEO", &S.ShowGEO},
      {"SAUTGraphBottomAxisManual", &S.SAUTGraphBottomAxisManual},
      {"SAUTGraphBottomAxisMax", &S.SAUTGraphBottomAxisMax},
      {"TypeOrdin", &S.TypeOrdin},
      {"TrackingLengthSAUT", &S.TrackingLengthSAUT, KeyKind::Metres},
      {"TypeALS_EN", &S.TypeALS_EN},
  };
}

std::vector<KeyDef> GeneratorKeys(TViewerSettings& S) {
  return {{"WaitFreq", &S.WaitFreq},
          {"WaitPause", &S.WaitPause},
          {"WaitFreqNext", &S.WaitFreqNext},
          {"SetModulation", &S.SetModulation}};
}

// The three [Word_Acts] keys the program reads and writes.
std::vector<KeyDef> WordActsKeys(TViewerSettings& S) {
  return {{"TypeDK", &S.TypeDK}, {"Coefficient_CurrDiff", &S.Coefficient_CurrDiff}, {"Deep_PAM_EN", &S.Deep_PAM_EN}};
}

std::vector<KeyDef> SoundKeys(TViewerSettings& S) {
  return {{"UseDirectSound", &S.UseDirectSound},
          {"InputDevice", &S.InputDevice},
          {"OutputDevice", &S.OutputDevice},
          {"InputLevel", &S.InputLevel},
          {"OutputLevel", &S.OutputLevel}};
}

// The text a missing key is added with.
std::string AddedText(const KeyDef& k) {
  // These kinds have a text that differs from the plain form of the variable. For Metres, 0.25 km
  // in memory is added as "250".
  switch (k.kind) {
    case KeyKind::AddTrue: return "True";
    case KeyKind::AddFalse: return "False";
    case KeyKind::Metres: return IntToStr(RoundHalfEven(*std::get<double*>(k.ref) * 1000));
    case KeyKind::WriteOnly: return IntToStr(k.fixed);
    default: break;
  }
  // The variant's pointer type picks the conversion. Both floating kinds use the comma settings,
  // the same ones ReadKey and WriteKey use, so an added value can be read back.
  return std::visit(
      [](auto* p) -> std::string {
        using T = std::remove_pointer_t<decltype(p)>;
        if constexpr (std::is_same_v<T, int>) return IntToStr(*p);
        else if constexpr (std::is_same_v<T, double>) return FloatToStr(*p, CommaFormatSettings());
        else if constexpr (std::is_same_v<T, float>) return FloatToStr(static_cast<double>(*p), CommaFormatSettings());
        else if constexpr (std::is_same_v<T, bool>) return *p ? "True" : "False";
        else return *p;
      },
      k.ref);
}

void ReadKey(const TIniFile& ini, const char* section, const KeyDef& k) {
  // The constant in the program stays in force whatever number the file holds for it.
  if (k.kind == KeyKind::WriteOnly) return;
  if (k.kind == KeyKind::Metres) {
    double& km = *std::get<double*>(k.ref);
    // The value in memory is turned into metres to serve as the default, then the result goes back
    // to kilometres: 0.25 gives a default of 250 and returns as 0.25. Fractions of a metre do not
    // survive this.
    km = ini.ReadInteger(section, k.name, static_cast<int>(RoundHalfEven(km * 1000))) / 1000.0;
    return;
  }
  // Each variable's current value is passed as the default, so a key that is absent leaves it as
  // it was. The caller therefore has to hand over settings that are already initialised.
  std::visit(
      [&](auto* p) {
        using T = std::remove_pointer_t<decltype(p)>;
        if constexpr (std::is_same_v<T, int>) *p = ini.ReadInteger(section, k.name, *p);
        else if constexpr (std::is_same_v<T, double>) *p = ini.ReadFloat(section, k.name, *p, CommaFormatSettings());
        else if constexpr (std::is_same_v<T, float>)
          *p = static_cast<float>(ini.ReadFloat(section, k.name, *p, CommaFormatSettings()));
        else if constexpr (std::is_same_v<T, bool>) *p = ini.ReadBool(section, k.name, *p);
        else *p = ini.ReadString(section, k.name, *p);
      },
      k.ref);
}

void WriteKey(TIniFile& ini, const char* section, const KeyDef& k) {
  // Writes the constant again on each save, so a number edited by hand in the file is replaced.
  if (k.kind == KeyKind::WriteOnly) return ini.WriteInteger(section, k.name, k.fixed);
  if (k.kind == KeyKind::Metres)
    return ini.WriteInteger(section, k.name, static_cast<int>(RoundHalfEven(*std::get<double*>(k.ref) * 1000)));
  std::visit(
      [&](auto* p) {
        using T = std::remove_pointer_t<decltype(p)>;
        if constexpr (std::is_same_v<T, int>) ini.WriteInteger(section, k.name, *p);
        else if constexpr (std::is_same_v<T, double>) ini.WriteFloat(section, k.name, *p, CommaFormatSettings());
        else if constexpr (std::is_same_v<T, float>)
          ini.WriteFloat(section, k.name, static_cast<double>(*p), CommaFormatSettings());
        else if constexpr (std::is_same_v<T, bool>) ini.WriteBool(section, k.name, *p);
        else ini.WriteString(section, k.name, *p);
      },
      k.ref);
}

// Tests only whether the key exists; a key that is present keeps its value, even a bad one, which
// is left for Repair. The text goes in as a string, since AddedText has already formatted it for
// the key's kind.
void AddMissing(TIniFile& ini, const char* section, const std::vector<KeyDef>& keys) {
  for (const KeyDef& k : keys)
    if (!ini.ValueExists(section, k.name)) ini.WriteString(section, k.name, AddedText(k));
}

void WriteKeys(TIniFile& ini, const char* section, const std::vector<KeyDef>& keys) {
  for (const KeyDef& k : keys) WriteKey(ini, section, k);
}

// One section of the settings written into the opened file, and the file stored.
void WriteSection(std::unique_ptr<TIniFile> ini, const char* section, const TViewerSettings& S,
                  std::vector<KeyDef> (*keysOf)(TViewerSettings&)) {
  // The key tables need a writable object and point into it, so the constant settings are copied,
  // and the copy has to live until WriteKeys is done.
  TViewerSettings copy = S;
  WriteKeys(*ini, section, keysOf(copy));
  ini->UpdateFile();
}

// Repair of out-of-range values after reading; each value replaced that
// the file held (Held: its keys before the missing ones were added) is
// named in Notes with the value taken instead.
void Repair(TViewerSettings& S, const std::vector<std::string>& Held, std::vector<std::string>& Notes) {
  // Seven digits: a single-precision value as it was typed.
  auto Short = [](double v) { return FloatToStrF(v, TFloatFormat::ffGeneral, 7, 0, CommaFormatSettings()); };
  // Replaces a value when bad is true. The note is built before the assignment because it shows
  // the old value beside the new one: a MinInterval_1 of 0 in the file is noted with 0 and 120,
  // then becomes 120.
  auto fix = [&](const char* key, auto& value, bool bad, auto repaired) {
    if (!bad) return;
    // A key that was not in the file before loading is still corrected, but without a note, as the
    // user never entered that value.
    if (std::find(Held.begin(), Held.end(), key) != Held.end())
      Notes.push_back(Format(CommaFormatSettings(), kRepairedSettingText,
                           {std::string(key), Short(static_cast<double>(value)), Short(static_cast<double>(repaired))}));
    // The cast brings the replacement to the member's own type, so one lambda serves integers and
    // both floating kinds.
    value = static_cast<std::remove_reference_t<decltype(value)>>(repaired);
  };
  // Both ends are excluded: 0 and 1000 are replaced by 120, while 999 stays.
  fix("MinInterval_1", S.MinInterval_1, S.MinInterval_1 <= 0 || S.MinInterval_1 >= 1000, 120);
  fix("MaxInterval_1", S.MaxInterval_1, S.MaxInterval_1 >= 1000, 180);
  const char* minKeys[4] = {"MinLimitCurrentALSNAuto25", "MinLimitCurrentALSNAuto50", "MinLimitCurrentALSNVar",
                            "MinLimitCurrentALSNConst"};
  const char* maxKeys[4] = {"MaxLimitCurrentAuto25", "MaxLimitCurrentAuto50", "MaxLimitCurrentVar",
                            "MaxLimitCurrentConst"};
  // The index joins a key name to an array slot, so the order of both name lists has to match the
  // slots in ViewerKeys: Auto25 is 0, Auto50 is 1, Var is 2 and Const is 3. Otherwise a note would
  // name the wrong key.
  for (std::size_t i = 0; i < 4; ++i) {
    fix(minKeys[i], S.MinLimitCurrentALSN[i], S.MinLimitCurrentALSN[i] <= 0, 1.2f);
    fix(maxKeys[i], S.MaxLimitCurrentALSN[i], S.MaxLimitCurrentALSN[i] >= 100, 35.f);
  }
  fix("MinLimitCurrentALS_EN", S.MinLimitCurrentALS_EN, S.MinLimitCurrentALS_EN <= 0, 0.2);
  fix("MaxLimitCurrentALS_EN", S.MaxLimitCurrentALS_EN, S.MaxLimitCurrentALS_EN >= 10, 4.0);
  fix("MinLimitCurrentTRC", S.MinLimitCurrentTRC, S.MinLimitCurrentTRC <= 0, 0.1);
  fix("MaxLimitCurrentTCR", S.MaxLimitCurrentTCR, S.MaxLimitCurrentTCR >= 10, 4.0);
  fix("MinCurrSaut", S.MinCurrSaut, S.MinCurrSaut <= 0, static_cast<double>(0.4f));
  // Here the limit itself is allowed: exactly 1 stays and 1.5 becomes 0.6, whereas the other upper
  // limits also reject the limit value.
  fix("MaxCurrSaut", S.MaxCurrSaut, S.MaxCurrSaut > 1, static_cast<double>(0.6f));
  fix("Level_SNR_ALSN", S.Level_SNR_ALSN, S.Level_SNR_ALSN <= 0, 60);
  fix("Level_NoiseALS_EN", S.Level_NoiseALS_EN, S.Level_NoiseALS_EN <= 0, 0.1f);
  fix("DMP_Threshold", S.DMP_Threshold, S.DMP_Threshold <= 0, 4.0);
  fix("DMP_Distance", S.DMP_Distance, S.DMP_Distance <= 0, 10.0);
  fix("MinCurr_0", S.MinCurr_0, S.MinCurr_0 <= 0, 6.0);
  fix("MinCurr_0_EN", S.MinCurr_0_EN, S.MinCurr_0_EN <= 0, 0.28);
}

// Tells whether the text decodes as UTF-8 from start to end. Plain ASCII and an empty text pass,
// so such files are opened as UTF-8.
bool ValidUtf8(const std::string& s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t at = pos;
    char32_t c = Utf8Next(s, pos);
    // A decoded '?' counts as a decoding failure only when the byte it began at is not a real
    // question mark; without the second test, any file with a '?' in it would be taken for CP1251.
    if (c == U'?' && s[at] != '?') return false;
  }
  return true;
}

std::string NowText() {
  const TFormatSettings& fs = UserFormatSettings();
  return FormatDateTime(fs.ShortDateFormat + " " + fs.LongTimeFormat, Now(), fs);
}

}  // namespace

// Turns a stored integer into a drawing kind. Numbers outside the range become dwsgnlNull,
// including a right-hand one that loading has moved past the last kind.
TDrawSignal DrawSignalFromInt(int v) {
  return v >= dwsgnlALSN && v <= dwsgnlNull ? static_cast<TDrawSignal>(v) : dwsgnlNull;
}

std::string DefaultDataDir() { return (OrbRoot() / "DataFiles").string(); }

// OpenDialog gets a trailing slash and SelectDirSession does not, though both name the same
// folder.
TViewerSettings::TViewerSettings()
    : OpenDialog(DefaultDataDir() + "/"), SelectDirSession(DefaultDataDir()) {}

// Follows the Linux link to the running executable. If the link cannot be read, the bare name
// "orbview" is returned, which is enough for SettingsFileName, as it uses only the stem.
fs::path RunningProgramPath() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path("orbview") : exe;
}

// The file is named after the program but lies in OrbRoot(), not beside the executable: a program
// "orbview" gets "orbview.ini". A renamed copy of the program therefore has settings of its own.
fs::path SettingsFileName(const fs::path& programPath) { return OrbRoot() / (programPath.stem().string() + ".ini"); }

TViewerSettingsFile::TViewerSettingsFile(fs::path fileName, IUserPrompts& prompts, std::string logPath)
    : fFileName(std::move(fileName)), fPrompts(prompts), fLogPath(std::move(logPath)) {}

TViewerSettingsFile::~TViewerSettingsFile() = default;

std::unique_ptr<TIniFile> TViewerSettingsFile::OpenIni() const {
  TIniEncoding enc = TIniEncoding::Utf8;
  std::error_code ec;
  // The encoding has to be known before the file is opened, so the whole file is read once just to
  // test it. A file that does not exist yet is started as UTF-8.
  if (fs::exists(fFileName, ec) && !ValidUtf8(ReadWholeFile(fFileName))) enc = TIniEncoding::Cp1251;
  // Creates the folder ahead of the first save. The error code form is used, so a failure here
  // raises no exception at this point.
  if (fFileName.has_parent_path()) fs::create_directories(fFileName.parent_path(), ec);
  return std::make_unique<TIniFile>(fFileName, enc);
}

void TViewerSettingsFile::LoadProgramSettings(TViewerSettings& S) {
  // Set outside the try block, so it holds even when the file cannot be opened or read.
  UserFormatSettings().DecimalSeparator = ',';
  try {
    auto ini = OpenIni();
    // Missing keys are filled from a fresh object and not from S, so values the caller has already
    // changed do not reach the file as defaults.
    TViewerSettings defaults;
    // Has to be taken before AddMissing. Afterwards every viewer key would be present, and Repair
    // could not tell the user's values from added ones.
    const std::vector<std::string> held = ini->SectionKeys(kViewer);
    AddMissing(*ini, kViewer, ViewerKeys(defaults));
    AddMissing(*ini, kGenerators, GeneratorKeys(defaults));
    std::vector<KeyDef> wordActs = WordActsKeys(defaults);
    // These locals only supply starting texts for keys that have to exist in the file; loading
    // does not read them back into S. They must stay alive until AddMissing has used the pointers
    // to them.
    int checkCurrent = 1, checkInterval = 1, failEN = 5, failBU = 3, numberTrain = 0, rounding = 7;
    std::string locomotive = "МПТ-6.2";
    for (KeyDef k : std::initializer_list<KeyDef>{{"Check_CurrentALSN", &checkCurrent},
                                                 {"Check_Interval1", &checkInterval},
                                                 {"NumberFailENInBU", &failEN},
                                                 {"NumberFailInBU", &failBU},
                                                 {"TypeLocomotive", &locomotive},
                                                 {"NumberTrain", &numberTrain},
                                                 {"RoundingLimitALSN", &rounding}})
      wordActs.push_back(k);
    AddMissing(*ini, kWordActs, wordActs);
    double minLength = 0.4, scanning = 0.02, pogr = 5.0;
    AddMissing(*ini, kResistBallast,
               {{"MinLength_RL", &minLength}, {"Scaning_Length", &scanning}, {"Pogr_dI", &pogr}});
    int selectTypeOpen = 0;
    AddMissing(*ini, kBD, {{"SelectDirSession", &defaults.SelectDirSession}, {"SelectTypeOpen", &selectTypeOpen}});
    // Stored before any value is read, so the added keys are kept even if reading throws later.
    ini->UpdateFile();

    // Read ahead of the viewer keys, because the wagon type decides whether the signal selection
    // is taken from the file.
    S.TypeWagon = ini->ReadInteger(kModes, "TypeWagon", S.TypeWagon);
    for (const KeyDef& k : ViewerKeys(S)) {
      if (k.kind == KeyKind::Select && S.TypeWagon == TypeWagonTOLM) continue;
      // If both sides hold 2, for example, the left one stays 2 and the right one becomes 3.
      ReadKey(*ini, kViewer, k);
      // One kind is never on both sides: the right one moves to the next
      // (the one before at the end of the integers).
      if (std::string_view(k.name) == "RightDrawSignal" && S.RightDrawSignal == S.LeftDrawSignal)
        S.RightDrawSignal += S.RightDrawSignal == std::numeric_limits<int>::max() ? -1 : 1;
    }
    // Comes after the loop, so this wagon type ends with the same fixed selection whatever the
    // file or the caller held.
    if (S.TypeWagon == TypeWagonTOLM) S.SelectedSignals = {false, false, false, true, false};
    // The directories are the key names themselves, with empty values. Without the section, S
    // keeps the list it came with.
    if (ini->SectionExists(kDataDirs)) S.DataDirs = ini->SectionKeys(kDataDirs);
    if (ini->SectionExists(kSplitters))
      for (const std::string& name : ini->SectionKeys(kSplitters)) {
        // Positive sizes only; anything else leaves the window its own choice.
        std::vector<int> sizes;
        // "200,600" gives two sizes. "200,0,400" is dropped whole at the zero, and so is a list
        // with a word in it, since StrToIntDef turns the word into 0.
        std::istringstream text(ini->ReadString(kSplitters, name, ""));
        for (std::string part; std::getline(text, part, ',');) {
          const int v = StrToIntDef(Trim(part), 0);
          if (v <= 0) {
            sizes.clear();
            break;
          }
          sizes.push_back(v);
        }
        // A single size is ignored too, so an entry already in S for that name is replaced only by
        // a list of two or more.
        if (sizes.size() >= 2) S.SplitterSizes[name] = sizes;
      }
    // Cleared so that a second load does not log the notes of the first. Repair follows the viewer
    // loop because it checks only values read there.
    fRepairNotes.clear();
    Repair(S, held, fRepairNotes);
    for (const KeyDef& k : GeneratorKeys(S)) ReadKey(*ini, kGenerators, k);
    for (const KeyDef& k : WordActsKeys(S)) ReadKey(*ini, kWordActs, k);
    // Read with an empty default, so a missing key and a key with no value both end at the default
    // folder in the next step.
    S.SelectDirSession = ini->ReadString(kBD, "SelectDirSession", "");
    if (S.SelectDirSession.empty()) S.SelectDirSession = DefaultDataDir();
    // Sound keys are not among those added above, so for a missing one the value already in S
    // stays.
    for (const KeyDef& k : SoundKeys(S)) ReadKey(*ini, kSound, k);
  } catch (const std::exception&) {
    // The values read so far stay; the rest keep their defaults.
  }
  // A separate try block, because the log is wanted even after a failed read; S.EnableWriteLog
  // then has whatever value it had reached. If the log cannot be made with the path, one is made
  // with the switch off, and the program goes on.
  try {
    fLog = std::make_unique<cGlobalLog>(S.EnableWriteLog, fLogPath);
  } catch (const std::exception&) {
    fLog = std::make_unique<cGlobalLog>(false);
  }
  WriteLog(std::string(55, '='));
  WriteLog("Запущен " + NowText());
  // The notes wait in fRepairNotes until now because no log was open for this load when Repair
  // ran.
  for (const std::string& note : fRepairNotes) WriteLog(note);
}

void TViewerSettingsFile::WriteLog(const std::string& text) const {
  // Before loading and after SaveProgramSettings there is no log, and the text is dropped.
  if (fLog) fLog->Writelogfile(text);
}

void TViewerSettingsFile::WriteViewerSettings(const TViewerSettings& S) {
  try {
    // Copied because ViewerKeys takes a writable object; the directories and splitter sizes are
    // only read, so they come straight from S.
    TViewerSettings copy = S;
    auto ini = OpenIni();
    WriteKeys(*ini, kViewer, ViewerKeys(copy));
    for (const std::string& dir : S.DataDirs) ini->WriteString(kDataDirs, dir, "");
    for (const auto& [name, sizes] : S.SplitterSizes) {
      std::string text;
      // The comma goes before each size but the first, so {200, 600} becomes "200,600", the form
      // loading splits again.
      for (int v : sizes) text += (text.empty() ? "" : ",") + IntToStr(v);
      ini->WriteString(kSplitters, name, text);
    }
    ini->UpdateFile();
  } catch (const std::exception&) {
    // The user is told here, and the exception is then passed on so that the caller knows the save
    // failed.
    fPrompts.MessageBox("", SaveFailedText, TPromptIcon::None, TPromptButtons::Ok);
    throw;
  }
}

void TViewerSettingsFile::WriteWordActsSettings(const TViewerSettings& S) {
  WriteSection(OpenIni(), kWordActs, S, WordActsKeys);
}

void TViewerSettingsFile::WriteGeneratorsSettings(const TViewerSettings& S) {
  WriteSection(OpenIni(), kGenerators, S, GeneratorKeys);
}

void TViewerSettingsFile::WriteBDSettings(const TViewerSettings& S) {
  auto ini = OpenIni();
  // Only the folder is written; SelectTypeOpen in the same section keeps what the file holds.
  ini->WriteString(kBD, "SelectDirSession", S.SelectDirSession);
  ini->UpdateFile();
}

void TViewerSettingsFile::WriteSoundSettings(const TViewerSettings& S) {
  WriteSection(OpenIni(), kSound, S, SoundKeys);
}

void TViewerSettingsFile::SaveProgramSettings(const TViewerSettings& S) {
  UserFormatSettings().DecimalSeparator = ',';
  try {
    // Each call opens, changes and stores the file before the next one opens it, so the later
    // sections build on the earlier ones. An exception skips the remaining calls, while sections
    // already stored stay.
    WriteViewerSettings(S);
    WriteGeneratorsSettings(S);
    WriteWordActsSettings(S);
    WriteBDSettings(S);
    WriteSoundSettings(S);
  } catch (const std::exception&) {
  }
  // Written after a failed save as well, since the exception ends in the handler above. The log is
  // released last, because WriteLog does nothing without it.
  WriteLog("Закрыт " + NowText());
  fLog.reset();
}

}  // namespace orb

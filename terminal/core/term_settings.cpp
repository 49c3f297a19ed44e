/*
 * Keeps the program's settings in two records, Modes and Sets, and moves them to and from a cp1251
 * ini file. One visitor function per section pairs a key's index with its field, and the same
 * visitor serves reading, range checking, writing and lookup, so key tables, visitors and the
 * writer table must agree on the indices. The TSettingsFile constructor fills in missing keys but
 * loads nothing; LoadSettings then reads the modes first, because reading the sets depends on
 * them. The write methods leave UpdateFile to Flush or SaveSettings, and after SaveSettings the
 * ini object is gone. The free functions copy chosen settings into the smaller records that other
 * modules take.
 */
#include "terminal/core/term_settings.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <type_traits>

#include "platform/cp1251.h"
#include "platform/exception.h"
#include "platform/file_operations.h"
#include "platform/format.h"
#include "platform/ini_file.h"
#include "platform/prompts.h"
#include "processing/altitude.h"
#include "processing/joints.h"

namespace orb {

// Numbers in the ini file are both parsed and written with this one format, so a value written
// here reads back the same way whatever the locale of the machine.
const TFormatSettings& TerminalFormat() {
  return CommaFormatSettings();
}

namespace {

// The integer type behind a field: the type itself, or an enum's underlying type. The bool
// parameter selects the specialization, so std::underlying_type_t is named only for enums; for
// other types it would not compile.
template <class T, bool = std::is_enum_v<T>>
struct TIntegral {
  using type = T;
};
template <class T>
struct TIntegral<T, true> {
  using type = std::underlying_type_t<T>;
};

const TFormatSettings& Comma() { return TerminalFormat(); }

std::string DefaultDataPath(const std::filesystem::path& root) { return (root / "DataFiles").string(); }
std::string DefaultDataBaseName(const std::filesystem::path& root) {
  return (root / "BD_ORB" / "ORBRTBD.FDB").string();
}

// Which writer writes a key of "ORB_ShCh": G general, A ALSN, E ALS-EN,
// T tonal, S SAUT; none: never written.
const char* const kShChWriters[122] = {
    "G",  "G",  "",   "G",  "A",  "A",  "A",  "A",  "A",  "A",   // 0..9
    "E",  "E",  "E",  "E",  "G",  "G",  "G",  "G",  "",   "",    // 10..19
    "G",  "G",  "G",  "G",  "G",  "",   "",   "",   "GS", "GS",  // 20..29
    "GS", "GS", "GS", "GS", "GS", "GS", "GS", "GS", "G",  "",    // 30..39
    "",   "",   "",   "GT", "GT", "GT", "GT", "GT", "GT", "GT",  // 40..49
    "GT", "GT", "GT", "GT", "GT", "GT", "GT", "GT", "GT", "G",   // 50..59
    "G",  "G",  "G",  "G",  "G",  "G",  "G",  "G",  "G",  "G",   // 60..69
    "G",  "G",  "G",  "G",  "G",  "G",  "G",  "G",  "G",  "G",   // 70..79
    "G",  "G",  "G",  "G",  "G",  "G",  "G",  "G",  "G",  "",    // 80..89
    "G",  "G",  "G",  "G",  "G",  "G",  "G",  "G",  "G",  "G",   // 90..99
    "G",  "G",  "G",  "G",  "G",  "G",  "G",  "G",  "G",  "G",   // 100..109
    "G",  "G",  "G",  "G",  "G",  "G",  "G",  "G",  "G",  "G",   // 110..119
    "G",  "G"};                                                  // 120..121

// "Modes" keys written back (the first six not for the kind 100).
bool ModesKeyWritten(int i) {
  switch (i) {
    // WriteModes passes these by, so the file keeps what it holds for them even when the field in
    // memory has changed, as ReadModes may do to the address. Keys 11 and 20 have no field in
    // VisitModes at all.
    case 6: case 7: case 8: case 9: case 10: case 11: case 13: case 20: case 32: case 33: case 35: case 36:
      return false;
    default:
      return true;
  }
}

// The persisted fields of "Modes", by key index. Visit(i, field).
template <class M, class F>
void VisitModes(M& m, F&& f) {
  // Each number is the key's position in ModesKeys, so moving a key there without moving it here
  // would read one setting into another's field. M is deduced as const or not, which lets the same
  // list serve both the reading and the writing side. Positions 11 ("DataBase") and 20
  // ("RouteFromDataBase") are skipped: those keys get their default in the file, but no field is
  // filled from them.
  f(0, m.ALSN); f(1, m.ALS_EN); f(2, m.TRC); f(3, m.SAUT); f(4, m.IzS); f(5, m.DMP);
  f(6, m.IP); f(7, m.Port); f(8, m.VisibleSpeed); f(9, m.TypeWagon); f(10, m.ShadowMode);
  f(12, m.VisibleTermSOIS); f(13, m.PortSS); f(14, m.ControlSpeedALS_EN); f(15, m.TypeOrdin);
  f(16, m.ShowBalloons); f(17, m.ShowBalloonsError); f(18, m.PathDataFiles); f(19, m.RoundingLimitALSN);
  f(21, m.UsedPDV); f(22, m.ShowTRCInALS); f(23, m.ShowJointInALS); f(24, m.LabelInCenterBD);
  f(25, m.ColorizedGraphALS); f(26, m.Spectrum); f(27, m.SpectrumAmplLog); f(28, m.SpectrumAmplMax);
  f(29, m.SpectrumFrqLog); f(30, m.SpectrumFrqMin); f(31, m.SpectrumFrqMax); f(32, m.MultiCast.IP_Client);
  f(33, m.MultiCast.Port_Client); f(34, m.TractionFromRoute); f(35, m.MultiCast.Group_Serv);
  f(36, m.MultiCast.Port_Serv); f(37, m.SAUTGraphBottomAxisManual); f(38, m.SAUTGraphBottomAxisMax);
  f(39, m.RecSAUTRaw); f(40, m.LastTripPath); f(41, m.ShowMarkersInALS); f(42, m.ShowKPTInALS);
  f(43, m.SoundDevices.DirectSound); f(44, m.SoundDevices.InputDevice); f(45, m.SoundDevices.OutputDevice);
  f(46, m.SoundDevices.InputLevel); f(47, m.SoundDevices.OutputLevel); f(48, m.CalibrFileName);
  f(49, m.TypeALS_EN);
}

// The persisted fields of "ORB_ShCh", by key index.
template <class S, class F>
void VisitShCh(S& s, F&& f) {
  // The numbers are positions in ShChKeys and in kShChWriters alike. The gaps (2, 18, 19, 25, 26,
  // 39, 40, 89) are keys with no field here, and the writer table has an empty entry for each.
  f(0, s.Seans); f(1, s.Work_Ch); f(3, s.SelectHz);
  // Three frequencies per coil in the key order 25, 50, 75. For c = 1, h = 2 the index is 4 + 3 +
  // 2 = 9, the key "KoefALSN_Calibr_75_RC".
  for (int c = 0; c < kCoils; ++c)
    for (int h = 0; h < 3; ++h) f(4 + c * 3 + h, s.KoefALSN[c][h]);
  f(10, s.KoefALS_EN[0]); f(11, s.KoefALS_EN[1]); f(12, s.AutoCalibr_EN[0]); f(13, s.AutoCalibr_EN[1]);
  f(14, s.Hold_ALSN); f(15, s.Hold_ALS_EN); f(16, s.MinInt1); f(17, s.MaxInt1); f(20, s.MinCurr_EN);
  f(21, s.MaxCurr_EN); f(22, s.NumDecode_EN); f(23, s.RelScale); f(24, s.DirectOfMotion); f(27, s.CorrectionDPM);
  for (int c = 0; c < kCoils; ++c)
    for (int k = 0; k < 5; ++k) f(28 + c * 5 + k, s.Koef_SAUT[c][k]);
  f(38, s.MaxLevelDMP); f(41, s.NumChannelsSyn); f(42, s.TimeCorrectionALSN);
  // ShChKeys makes eight carrier keys per coil, so kTonalCarriers has to be 8: coil 1 then starts
  // at 43 + 8 = 51 ("KoefTRC_Calibr_0420_2") and ends at 58, just before the wheel diameter at 59.
  for (int c = 0; c < kCoils; ++c)
    for (int k = 0; k < kTonalCarriers; ++k) f(43 + c * kTonalCarriers + k, s.Koef_TRC[c][k]);
  f(59, s.DiametrWheel); f(60, s.SavedFileSize);
  for (int c = 0; c < kCoils; ++c)
    for (int k = 0; k < 5; ++k) f(61 + c * 5 + k, s.Hold_SAUT[c][k]);
  f(71, s.UnitsOfMeasureTP_ALSN); f(72, s.NumExeptCyclKPT); f(73, s.HeightDMP[0]); f(74, s.HeightDMP[1]);
  f(75, s.ResolutionRoadStenvar); f(76, s.BoostUZPO_25); f(77, s.BoostUZPO_50); f(78, s.BoostUZPO_75);
  f(79, s.BoostUZPO_175); f(80, s.Offset_KPI); f(81, s.VagonBase); f(82, s.ModeUOR.AvgHoldLevel);
  f(83, s.ModeUOR.CorrelationIntervalSOIS); f(84, s.BoostSAUT); f(85, s.ModeUOR.KoefTermalSOIS);
  f(86, s.TypeLocomotive); f(87, s.NumTrain); f(88, s.MaxErrorSyn); f(90, s.ModeUOR.BoostUOR);
  f(91, s.ModeUOR.MinLevelTrackerUOR); f(92, s.ModeUOR.MaxLevelTrackerUOR);
  f(93, s.ModeUOR.MinCorrIntForTrackerUOR); f(94, s.COM_PortPDV); f(95, s.BoostUZPO_TRC);
  f(96, s.ModeUOR.MaxCorrIntForTrackerUOR); f(97, s.LevelForHoldSAUT); f(98, s.NumImpDP); f(99, s.MinSNR_ALSN);
  f(100, s.ModeUOR.FrqIndexUOR); f(101, s.ModeUOR.AutoHold); f(102, s.ModeUOR.AutoHoldMin);
  f(103, s.ModeUOR.AutoHoldMax); f(104, s.ModeUOR.AutoHoldKoeff);
  for (int k = 0; k < 4; ++k) f(105 + k, s.MinCurr[k]);
  for (int k = 0; k < 4; ++k) f(109 + k, s.MaxCurr[k]);
  f(113, s.TractionLocomotive); f(114, s.Altitude.Enabled); f(115, s.Altitude.ValueMean);
  f(116, s.Altitude.ValueRight); f(117, s.Altitude.ValueLeft); f(118, s.TypeAntenna); f(119, s.ModeUOR.DoubleHold);
  f(120, s.SelectRouteDef); f(121, s.TrackingLength_SAUT);
}

// "ORB_BD" keys as fields: the correction set as five switches, the
// partition's signal kind as a switch (EnabledSavedBD is never read or written).
struct TDBSettingsFields {
  // Starts from the current settings, so the same object serves for writing them out and as the
  // target of a read, which Apply then brings back.
  explicit TDBSettingsFields(const TSets& s)
      : DataBaseName(s.DataBaseName),
        ScaleBD(s.ScaleBD),
        EnabledCorrBD(s.EnabledCorrBD),
        AutoSetFalsnByBD(s.AutoSetFalsnByBD),
        ShowLabelTextBD(s.ShowLabelTextBD),
        HighLightLimitsBD(s.HighLightLimitsBD),
        ShowPOrdinBD(s.ShowPOrdinBD),
        ALSNFallHoldBD(s.ALSNFallHoldBD),
        ALSNFallIntBD(s.ALSNFallIntBD),
        ALSNFallUseUpJampBD(s.ALSNFallUseUpJampBD),
        AutoPartitionStationBD(s.AutoPartitionStationBD),
        Joint(s.AutoPartitionTypeSignalBD == sgntpJoint) {
    // Switch i answers key 3 + i of the section, so kKinds has to keep the order of the
    // "CorrectionBD_" keys; actJoint, for one, stands behind "CorrectionBD_SOIS".
    for (int i = 0; i < 5; ++i) Correction[i] = s.AutoCorrectionBD.Contains(kKinds[i]);
  }
  // Includes or excludes just the five kinds of kKinds, so another member of the correction set
  // would stay as it was. The signal kind has two outcomes here: a partition kind other than
  // sgntpJoint goes out as false and comes back as sgntpALSNFall.
  void Apply(TSets& s) const {
    s.DataBaseName = DataBaseName;
    s.ScaleBD = ScaleBD;
    s.EnabledCorrBD = EnabledCorrBD;
    for (int i = 0; i < 5; ++i) {
      if (Correction[i]) s.AutoCorrectionBD.Include(kKinds[i]);
      else s.AutoCorrectionBD.Exclude(kKinds[i]);
    }
    s.AutoSetFalsnByBD = AutoSetFalsnByBD;
    s.ShowLabelTextBD = ShowLabelTextBD;
    s.HighLightLimitsBD = HighLightLimitsBD;
    s.ShowPOrdinBD = ShowPOrdinBD;
    s.ALSNFallHoldBD = ALSNFallHoldBD;
    s.ALSNFallIntBD = ALSNFallIntBD;
    s.ALSNFallUseUpJampBD = ALSNFallUseUpJampBD;
    s.AutoPartitionStationBD = AutoPartitionStationBD;
    s.AutoPartitionTypeSignalBD = Joint ? sgntpJoint : sgntpALSNFall;
  }
  static constexpr TAutoCorrectionTypeBD kKinds[5] = {actSAUT, actJoint, actTonal, actKPT, actALSNFall};
  std::string DataBaseName;
  std::uint32_t ScaleBD;
  bool EnabledCorrBD;
  bool Correction[5];
  bool AutoSetFalsnByBD, ShowLabelTextBD, HighLightLimitsBD, ShowPOrdinBD;
  float ALSNFallHoldBD;
  std::uint8_t ALSNFallIntBD;
  bool ALSNFallUseUpJampBD, AutoPartitionStationBD, Joint;
};

// Index 8 is left out because it belongs to "EnabledSavedBD"; the fields after the five switches
// therefore continue at 9.
template <class D, class F>
void VisitDB(D& d, F&& f) {
  f(0, d.DataBaseName); f(1, d.ScaleBD); f(2, d.EnabledCorrBD);
  for (int i = 0; i < 5; ++i) f(3 + i, d.Correction[i]);
  f(9, d.AutoSetFalsnByBD); f(10, d.ShowLabelTextBD); f(11, d.HighLightLimitsBD); f(12, d.ShowPOrdinBD);
  f(13, d.ALSNFallHoldBD); f(14, d.ALSNFallIntBD); f(15, d.ALSNFallUseUpJampBD); f(16, d.AutoPartitionStationBD);
  f(17, d.Joint);
}

template <class E, class F>
void VisitSAUT(E& e, F&& f) {
  f(0, e.SAUT_13); f(1, e.SAUT_19); f(2, e.SAUT_23); f(3, e.SAUT_27); f(4, e.SAUT_31); f(5, e.SAUT_Code);
}

// Reads key i of a section into a field of any persisted type, with the key's
// default when the value is absent, not convertible or does not fit the field.
class TKeyReader {
 public:
  // Repaired(key, text): a value present in the file that is no value of its
  // type (no number, beyond the type, not finite) was read as the default.
  using TRepaired = std::function<void(const std::string& Key, const std::string& Text)>;
  // Keeps references to the ini object and the key table and a bare pointer to the section name,
  // so all three must outlive the reader. Without a Repaired function, bad values still become
  // defaults, but silently.
  TKeyReader(const TIniFile& ini, const char* section, const std::vector<TIniKey>& keys, TRepaired repaired = {})
      : ini_(ini), section_(section), keys_(keys), repaired_(std::move(repaired)) {}

  // Switches and texts go straight through the ini object with the key's default and are not
  // reported through Repaired. For a bool field the compiler prefers this plain overload to the
  // integer template below, although bool is an integral type too.
  void operator()(int i, bool& v) const { v = ini_.ReadBool(section_, keys_[i].Key, DefBool(i)); }
  void operator()(int i, std::string& v) const { v = ini_.ReadString(section_, keys_[i].Key, DefString(i)); }
  void operator()(int i, float& v) const {
    // The limit is the largest float, so the cast below stays defined: "1E39" is a good double but
    // no float, and is reported and replaced by the default.
    const double x = Float(i, std::numeric_limits<float>::max());
    v = static_cast<float>(x);
  }
  void operator()(int i, double& v) const { v = Float(i, std::numeric_limits<double>::max()); }
  template <class T>
    requires std::is_integral_v<T> || std::is_enum_v<T>
  void operator()(int i, T& v) const {
    using U = typename TIntegral<T>::type;
    // The limits are those of the underlying type U, since numeric_limits says nothing useful
    // about an enum itself. A text "300" for a one-byte unsigned field converts to 300, exceeds
    // 255 and gives the default.
    long long def = DefInt(i);
    long long x = def;
    std::string s = ini_.ReadString(section_, keys_[i].Key, "");
    if (!TryStrToInt64(Trim(s), x) || x < static_cast<long long>(std::numeric_limits<U>::min()) ||
        x > static_cast<long long>(std::numeric_limits<U>::max())) {
      // Set back explicitly, because a number that converted but did not fit is still in x.
      x = def;
      // A blank value counts as an absent one: the default is taken and nothing is reported.
      if (!Trim(s).empty() && repaired_) repaired_(keys_[i].Key, s);
    }
    v = static_cast<T>(static_cast<U>(x));
  }
  // A number of the file no larger than Largest (a value that is none, or
  // not finite, never reaches the records: the default instead).
  double Float(int i, double Largest) const {
    // Read as text rather than with ReadFloat, because only the text tells a missing value (silent
    // default) from an unreadable one (default and report).
    const std::string s = ini_.ReadString(section_, keys_[i].Key, "");
    double x = 0;
    if (Trim(s).empty()) return DefFloat(i);
    if (TryStrToFloat(s, x, Comma()) && std::isfinite(x) && std::fabs(x) <= Largest) return x;
    if (repaired_) repaired_(keys_[i].Key, s);
    return DefFloat(i);
  }

  // The default as a whole number whatever type the table gives it: a switch becomes 1 or 0, a
  // fraction loses its decimals, and a text or a key without a default gives 0. DefBool and
  // DefFloat fall back on this.
  long long DefInt(int i) const {
    const auto& d = keys_[i].Default;
    if (auto p = std::get_if<long long>(&d)) return *p;
    if (auto p = std::get_if<bool>(&d)) return *p ? 1 : 0;
    if (auto p = std::get_if<double>(&d)) return static_cast<long long>(*p);
    return 0;
  }
  bool DefBool(int i) const { return DefInt(i) != 0; }
  // Takes a fraction as it is and leaves the rest to DefInt, so a whole default such as 100 in the
  // table also serves a floating-point field.
  double DefFloat(int i) const {
    const auto& d = keys_[i].Default;
    if (auto p = std::get_if<double>(&d)) return *p;
    return static_cast<double>(DefInt(i));
  }
  std::string DefString(int i) const {
    const auto& d = keys_[i].Default;
    if (auto p = std::get_if<std::string>(&d)) return *p;
    return {};
  }

 private:
  const TIniFile& ini_;
  const char* section_;
  const std::vector<TIniKey>& keys_;
  TRepaired repaired_;
};

// Writes a field of any persisted type as key i of a section.
class TKeyWriter {
 public:
  // The counterpart of TKeyReader, driven by the same visitors. It changes the ini object only;
  // the caller decides when UpdateFile follows.
  TKeyWriter(TIniFile& ini, const char* section, const std::vector<TIniKey>& keys)
      : ini_(ini), section_(section), keys_(keys) {}
  void operator()(int i, bool v) const { ini_.WriteBool(section_, keys_[i].Key, v); }
  void operator()(int i, const std::string& v) const { ini_.WriteString(section_, keys_[i].Key, v); }
  // Goes through the double overload so that floats get the same test for finite values.
  void operator()(int i, float v) const { (*this)(i, static_cast<double>(v)); }
  // A value that is not finite is never written: the key keeps what it holds.
  void operator()(int i, double v) const {
    // Skipping the write keeps the earlier number in the file, which is better than a text that
    // Float would refuse at the next start.
    if (std::isfinite(v)) ini_.WriteFloat(section_, keys_[i].Key, v, Comma());
  }
  template <class T>
    requires std::is_integral_v<T> || std::is_enum_v<T>
  void operator()(int i, T v) const {
    // Widened to 64 bits first, so an unsigned 32-bit value above 2147483647 is written as a
    // positive number.
    ini_.WriteInt64(section_, keys_[i].Key, static_cast<long long>(v));
  }

 private:
  TIniFile& ini_;
  const char* section_;
  const std::vector<TIniKey>& keys_;
};

// Writes a default by the type it has in the table. A key without a default (monostate) is written
// with an empty text, so that it still appears in the file.
void WriteDefault(TIniFile& ini, const char* section, const TIniKey& key) {
  std::visit(
      [&](const auto& d) {
        using D = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<D, std::monostate>) ini.WriteString(section, key.Key, "");
        else if constexpr (std::is_same_v<D, long long>) ini.WriteInt64(section, key.Key, d);
        else if constexpr (std::is_same_v<D, bool>) ini.WriteBool(section, key.Key, d);
        else if constexpr (std::is_same_v<D, double>) ini.WriteFloat(section, key.Key, d, Comma());
        else ini.WriteString(section, key.Key, d);
      },
      key.Default);
}

// Holds each numeric field of a section to its key's range (SettingsKeyRange):
// a value outside is read as the key's default, or held to the range where
// the range says so, and reported (Repaired) with the file's text.
class TKeyRangeCheck {
 public:
  using TRepaired = std::function<void(const std::string& Key, const std::string& Text)>;
  // Must run after TKeyReader over the same record, as it judges the value already in the field
  // and uses the file only for the text of the report. The same lifetimes apply: the ini object,
  // the section name and the key table have to outlive it.
  TKeyRangeCheck(const TIniFile& ini, const char* section, const std::vector<TIniKey>& keys, TRepaired repaired)
      : ini_(ini), section_(section), keys_(keys), repaired_(std::move(repaired)) {}

  // Switches and texts have no range; these two overloads let the visitors pass over them.
  void operator()(int, bool&) const {}
  void operator()(int, std::string&) const {}
  template <class T>
    requires std::is_arithmetic_v<T> || std::is_enum_v<T>
  void operator()(int i, T& v) const {
    const std::optional<TKeyRange> r = SettingsKeyRange(section_, keys_[i].Key);
    // A key without an entry in SettingsKeyRange has no limit beyond its type.
    if (!r) return;
    using U = typename TIntegral<T>::type;
    const double x = static_cast<double>(static_cast<U>(v));
    if (x >= r->Low && x <= r->High) return;
    if (repaired_) repaired_(keys_[i].Key, ini_.ReadString(section_, keys_[i].Key, ""));
    // Both ends of a range are allowed values. With Hold the nearer end is taken: "InputLevel" 150
    // becomes 100. Without it the default is: "NumExeptCyclKPT" 12 lies outside 3 to 9 and becomes
    // 3.
    double good = r->Hold ? std::clamp(x, r->Low, r->High) : DefaultOf(i);
    // The cast to an integer would cut decimals off, so a fractional bound or default is rounded
    // first.
    if constexpr (std::is_integral_v<U>) good = std::round(good);
    v = static_cast<T>(static_cast<U>(good));
  }

 private:
  double DefaultOf(int i) const {
    const auto& d = keys_[i].Default;
    if (auto p = std::get_if<double>(&d)) return *p;
    if (auto p = std::get_if<long long>(&d)) return static_cast<double>(*p);
    if (auto p = std::get_if<bool>(&d)) return *p ? 1 : 0;
    return 0;
  }
  const TIniFile& ini_;
  const char* section_;
  const std::vector<TIniKey>& keys_;
  TRepaired repaired_;
};

}  // namespace

// ---------------------------------------------------------------------------
// The ranges of the keys.

std::optional<TKeyRange> SettingsKeyRange(std::string_view Section, std::string_view Key) {
  // A range with both ends included; its optional third value, Hold, tells TKeyRangeCheck to clamp
  // instead of taking the default.
  struct TEntry {
    const char* Section;
    const char* Key;  // a key, or the start of the keys of a family ("KoefTRC_Calibr_")
    TKeyRange Range;
  };
  // The ranges are kept as doubles, which hold all 32-bit integers exactly, so one table serves
  // whole and fractional keys.
  constexpr double kInt32Max = std::numeric_limits<std::int32_t>::max();
  constexpr double kUInt32Max = std::numeric_limits<std::uint32_t>::max();
  constexpr double kPort = 65535;
  // A family's entry stands after the keys that only begin like it.
  static const TEntry kRanges[] = {
      // "Modes": ports, the sound devices' numbers and levels.
      {kSecModes, "Port", {1, kPort}},
      {kSecModes, "PortSS", {1, kPort}},
      {kSecModes, "Port_MultiCast", {1, kPort}},
      {kSecModes, "Port_MultiCast_Serv", {1, kPort}},
      {kSecModes, "TypeWagon", {0, 255}},
      {kSecModes, "ControlSpeedALS_EN", {0, 1000}},
      {kSecModes, "TypeOrdin", {0, 255}},
      {kSecModes, "SpectrumAmplMax", {1, kInt32Max}},
      {kSecModes, "SpectrumFrqMin", {-kInt32Max, kInt32Max}},
      {kSecModes, "SpectrumFrqMax", {-kInt32Max, kInt32Max}},
      {kSecModes, "SAUTGraphOrdMaxScale", {1, kInt32Max}},
      {kSecModes, "InputDevice", {0, kInt32Max, true}},
      {kSecModes, "OutputDevice", {0, kInt32Max, true}},
      {kSecModes, "InputLevel", {0, 100, true}},
      {kSecModes, "OutputLevel", {0, 100, true}},
      {kSecModes, "TypeALS_EN", {0, 255}},
      // "ORB_ShCh".
      {kSecShCh, "Seans", {0, kInt32Max}},
      {kSecShCh, "Work_Channel", {0, kCoils - 1}},
      {kSecShCh, "WorkFrequency_ALSN", {25, 75}},
      {kSecShCh, "KoefALSN_Calibr_", {kCalibrationMin, kCalibrationMax}},
      {kSecShCh, "KoefALS_EN_Calibr_", {kCalibrationMin, kCalibrationMax}},
      {kSecShCh, "KoefTRC_Calibr_", {kCalibrationMin, kCalibrationMax}},
      {kSecShCh, "KoefSAUT_Calibr_", {kSAUTCalibrationMin, kSAUTCalibrationMax}},
      {kSecShCh, "Hold_ALSN", {0, 100}},
      {kSecShCh, "Hold_ALS_EN", {0, 100}},
      {kSecShCh, "MinInterval_1", {0, 10000}},
      {kSecShCh, "MaxInterval_1", {0, 10000}},
      {kSecShCh, "CurrentMin_EN", {0, 100}},
      {kSecShCh, "CurrentMax_EN", {0, 100}},
      {kSecShCh, "NumDecode_EN", {1, 255}},
      {kSecShCh, "Scale", {0, 10}},
      {kSecShCh, "DirectMove", {-1, 1}},
      {kSecShCh, "CorrectionDPM", {0, 255}},
      {kSecShCh, "MaxLevelDMP", {0, 1000}},
      {kSecShCh, "NumChannelsSyn", {0, 255}},
      {kSecShCh, "DiameterWheel", {0.6, 1.5}},
      {kSecShCh, "SavedFileSize", {52428800, 2097152000, true}},
      {kSecShCh, "Hold_SAUT", {300, 65535, true}},
      {kSecShCh, "NumExeptCyclKPT", {3, 9}},
      {kSecShCh, "HeightDMP_", {0, 1000}},
      {kSecShCh, "ResolutionRoadStenvar", {4.5, 5.5}},
      {kSecShCh, "BoostUZPO_", {0, 255}},
      {kSecShCh, "Offset_KPI", {-1, 1}},
      {kSecShCh, "VagonBase", {0, 1}},
      {kSecShCh, "AvgHoldLevel", {0, 1}},
      {kSecShCh, "CorrelationIntervalSOIS", {1.5, 3.5}},
      {kSecShCh, "BoostSAUT", {1, 10, true}},
      {kSecShCh, "KoefTermalSOIS", {0, 1}},
      {kSecShCh, "NumTrain", {0, 999999999}},
      {kSecShCh, "MaxErrorSyn", {0, kUInt32Max}},
      {kSecShCh, "BoostUOR", {0, 255}},
      {kSecShCh, "MinLevelTraceUOR", {0, 100}},
      {kSecShCh, "MaxLevelTraceUOR", {0, 100}},
      {kSecShCh, "MinCorrIntForTraceUOR", {0, kUInt32Max}},
      {kSecShCh, "MaxCorrIntForTraceUOR", {0, kUInt32Max}},
      {kSecShCh, "COM_PortPDV", {0, 255}},
      {kSecShCh, "LevelForHoldSAUT", {0.085, 1, true}},
      {kSecShCh, "NumImpDP", {1, 32000, true}},
      {kSecShCh, "Min_SNR_ALSN", {6, 100}},
      {kSecShCh, "UORFrqIndex", {0, 121}},
      {kSecShCh, "AutoHoldMin", {0, 1}},
      {kSecShCh, "AutoHoldMax", {0, 1}},
      {kSecShCh, "AutoHoldKoeff", {0, 1}},
      {kSecShCh, "MinCurr", {0, 100}},
      {kSecShCh, "MaxCurr", {0, 100}},
      {kSecShCh, "TractionLocomotive", {0, 255}},
      {kSecShCh, "AltitudeValue", {100, 500}},
      {kSecShCh, "TypeAntenna", {0, 255}},
      {kSecShCh, "SelectRouteDef", {0, 255}},
      {kSecShCh, "TrackingLengthSAUT", {70, 500}},
      // "ORB_BD".
      {kSecBD, "Scale_BD", {1, 1000}},
      {kSecBD, "ALSNFallHoldBD", {0.5, 100}},
      {kSecBD, "ALSNFallIntBD", {1, 255}},
  };
  // The first entry that fits wins, which is why the order of the table matters where one name
  // begins another.
  for (const TEntry& e : kRanges) {
    if (Section != e.Section) continue;
    const std::string_view k = e.Key;
    // An entry matches its own name; one ending in "_" also matches by prefix, so
    // "KoefTRC_Calibr_" covers "KoefTRC_Calibr_0420_1". The four names listed here are prefixes
    // without the underscore: "Hold_SAUT" covers "Hold_SAUT13_1" and "MinCurr" covers
    // "MinCurrAuto25". Other names must be equal, so "Port" does not catch "PortSS". A new family
    // without a closing underscore has to be added to this list.
    if (Key == k || (k.back() == '_' && Key.starts_with(k)) ||
        ((k == "Hold_SAUT" || k == "MinCurr" || k == "MaxCurr" || k == "AltitudeValue") && Key.starts_with(k)))
      return e.Range;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Key tables.

std::vector<TIniKey> ModesKeys(const std::filesystem::path& installRoot) {
  // The one default here that depends on where the program is installed, and the reason this table
  // is built per installation rather than shared like ShChKeys.
  const std::string dataPath = DefaultDataPath(installRoot);
  // The position in this list is the key's index in VisitModes and ModesKeyWritten. A new key
  // belongs at the end; one put in the middle would shift those after it.
  return {
        {"ALSN", true}, {"ALS_EN", false}, {"TRC", true}, {"SAUT", true}, {"IzS", false}, {"DMP", true},
        {"IP", std::string(kDefaultHostIP)}, {"Port", 705LL}, {"VisibleSpeed", true}, {"TypeWagon", 1LL},
        {"ShadowMode", false}, {"DataBase", {}}, {"VisibleTermSOIS", false}, {"PortSS", 18002LL},
        {"ControlSpeedALS_EN", 0LL}, {"TypeOrdin", 0LL}, {"ShowBalloons", true}, {"ShowBalloonsError", true},
        {"PathDataFiles", dataPath}, {"RoundingLimitALSN", true}, {"RouteFromDataBase", true},
        {"UsedPDV", false}, {"ShowTRCInALS", true}, {"ShowJointInALS", true}, {"LabelInCenterBD", false},
        {"ColorizedGraphALS", true}, {"Spectrum", false}, {"SpectrumAmplLog", true},
        {"SpectrumAmplMax", 33000LL}, {"SpectrumFrqLog", false}, {"SpectrumFrqMin", -1000LL},
        {"SpectrumFrqMax", 7000LL}, {"IP_MultiCast", std::string(kMCEventGroupDefault)},
        {"Port_MultiCast", static_cast<long long>(kMCEventPortDefault)}, {"TractionFromRoute", true},
        {"Group_MultiCast_Serv", std::string(kMCServGroupDefault)},
        {"Port_MultiCast_Serv", static_cast<long long>(kMCServPortDefault)},
        {"SAUTGraphOrdManualScale", false}, {"SAUTGraphOrdMaxScale", 500LL}, {"RecSAUTRaw", false},
        {"LastTripPath", std::string()}, {"ShowMarkersInALS", true}, {"ShowKPTInALS", true},
        {"UseDirectSound", false}, {"InputDevice", 0LL}, {"OutputDevice", 0LL}, {"InputLevel", 50LL},
        {"OutputLevel", 50LL}, {"CalibrFileName", std::string()}, {"TypeALS_EN", 0LL}};
}

// Built once and shared for the life of the program, so readers and writers may keep references to
// it. Its 122 positions are the indices of VisitShCh and kShChWriters, which makes the order of
// the steps below part of the contract.
const std::vector<TIniKey>& ShChKeys() {
  static const std::vector<TIniKey> keys = [] {
    std::vector<TIniKey> k = {
        {"Seans", 0LL}, {"Work_Channel", 0LL}, {"LengthWheel", {}}, {"WorkFrequency_ALSN", 50LL},
        {"KoefALSN_Calibr_25_LC", 0.002525}, {"KoefALSN_Calibr_50_LC", 0.00129},
        {"KoefALSN_Calibr_75_LC", 0.0008777}, {"KoefALSN_Calibr_25_RC", 0.002525},
        {"KoefALSN_Calibr_50_RC", 0.00129}, {"KoefALSN_Calibr_75_RC", 0.0008777},
        {"KoefALS_EN_Calibr_LC", 0.000343434}, {"KoefALS_EN_Calibr_RC", 0.000343434},
        {"CalibrKoefALS_EN_Default_LC", false}, {"CalibrKoefALS_EN_Default_RC", false}, {"Hold_ALSN", 0.5},
        {"Hold_ALS_EN", 0.08}, {"MinInterval_1", 120LL}, {"MaxInterval_1", 180LL}, {"CurrentMin", 1.4},
        {"CurrentMax", 25.0}, {"CurrentMin_EN", 0.25}, {"CurrentMax_EN", 3.0}, {"NumDecode_EN", 1LL},
        {"Scale", 1.0}, {"DirectMove", 1LL}, {"ConnectionKPI_Front", {}}, {"ConnectionKPI_Back", {}},
        {"CorrectionDPM", 0LL}};
    const char* sautHz[5] = {"13", "19", "23", "27", "31"};
    const double sautK[5] = {5550, 7248, 6471, 7507, 5763};
    // Fills positions 28 to 37, coil by coil: for c = 2, i = 0 the key is "KoefSAUT_Calibr_13_2"
    // at 28 + 5 = 33. The names count the coils from 1, the fields from 0.
    for (int c = 1; c <= 2; ++c)
      for (int i = 0; i < 5; ++i)
        k.push_back({std::string("KoefSAUT_Calibr_") + sautHz[i] + "_" + std::to_string(c), sautK[i]});
    k.push_back({"MaxLevelDMP", 20.0});
    // Two keys with neither default nor field; they hold positions 39 and 40, so removing them
    // would shift what follows.
    k.push_back({"KoefTRC3_Calibr_1", {}});
    k.push_back({"KoefTRC3_Calibr_2", {}});
    k.push_back({"NumChannelsSyn", 2LL});
    k.push_back({"TimeCorrectionALSN", true});
    const char* trcHz[8] = {"0420", "0480", "0580", "0720", "0780", "4545", "5000", "5555"};
    const double trcK[8] = {0.000262, 0.000237, 0.00021, 0.000187, 0.00018, 0.000129, 0.000128, 0.000126};
    // Positions 43 to 58. The carrier names are padded to four digits, and their order is that of
    // the second index of Koef_TRC.
    for (int c = 1; c <= 2; ++c)
      for (int i = 0; i < 8; ++i)
        k.push_back({std::string("KoefTRC_Calibr_") + trcHz[i] + "_" + std::to_string(c), trcK[i]});
    k.push_back({"DiameterWheel", 0.916});
    k.push_back({"SavedFileSize", 1073741824LL});
    const long long holdSaut[5] = {1000, 1000, 1500, 1000, 1000};
    // Positions 61 to 70, with the same frequency order as the calibration keys above, so sautHz
    // serves both.
    for (int c = 1; c <= 2; ++c)
      for (int i = 0; i < 5; ++i)
        k.push_back({std::string("Hold_SAUT") + sautHz[i] + "_" + std::to_string(c), holdSaut[i]});
    // Starts at position 71 and ends at 121 with "TrackingLengthSAUT", the last index that
    // VisitShCh hands out.
    std::vector<TIniKey> rest = {
        {"UnitsOfMeasureTP_ALSN", true}, {"NumExeptCyclKPT", 3LL}, {"HeightDMP_0", 100LL}, {"HeightDMP_1", 100LL},
        {"ResolutionRoadStenvar", 5.0}, {"BoostUZPO_25", 0LL}, {"BoostUZPO_50", 0LL}, {"BoostUZPO_75", 0LL},
        {"BoostUZPO_175", 0LL}, {"Offset_KPI", 0.0}, {"VagonBase", 0.007}, {"AvgHoldLevel", 0.74},
        {"CorrelationIntervalSOIS", 2.0}, {"BoostSAUT", 1LL}, {"KoefTermalSOIS", 0.65},
        {"TypeLocomotive", std::string()}, {"NumTrain", 0LL}, {"MaxErrorSyn", 8LL}, {"ModeBoostUOR", 1LL},
        {"BoostUOR", 10LL}, {"MinLevelTraceUOR", 30.0}, {"MaxLevelTraceUOR", 85.0},
        {"MinCorrIntForTraceUOR", 10LL}, {"COM_PortPDV", 0LL}, {"BoostUZPO_TRC", 0LL},
        {"MaxCorrIntForTraceUOR", 10LL}, {"LevelForHoldSAUT", 0.1}, {"NumImpDP", 42LL}, {"Min_SNR_ALSN", 15.0},
        {"UORFrqIndex", 98LL}, {"AutoHold", false}, {"AutoHoldMin", 0.4}, {"AutoHoldMax", 0.85},
        {"AutoHoldKoeff", 0.4}, {"MinCurrAuto25", 1.4}, {"MinCurrAuto50", 1.2}, {"MinCurrVar", 1.4},
        {"MinCurrConst", 2.0}, {"MaxCurrAuto25", 25.0}, {"MaxCurrAuto50", 25.0}, {"MaxCurrVar", 25.0},
        {"MaxCurrConst", 25.0}, {"TractionLocomotive", 1LL}, {"AltitudeEnabled", false},
        {"AltitudeValue", 400LL}, {"AltitudeValueRight", 400LL}, {"AltitudeValueLeft", 400LL},
        {"TypeAntenna", 1LL}, {"DoubleHold", false}, {"SelectRouteDef", 1LL}, {"TrackingLengthSAUT", 71LL}};
    k.insert(k.end(), rest.begin(), rest.end());
    return k;
  }();
  return keys;
}

const std::vector<TIniKey>& SAUTKeys() {
  static const std::vector<TIniKey> keys = {{"SAUT_13", true}, {"SAUT_19", true}, {"SAUT_23", true},
                                            {"SAUT_27", true}, {"SAUT_31", true}, {"SAUT_Code", true}};
  return keys;
}

std::vector<TIniKey> DBKeys(const std::filesystem::path& installRoot) {
  // The position is the index in VisitDB. The constructor of TSettingsFile does not put these
  // defaults into the file, so until WriteDBSettings has run a missing key is simply read as the
  // default given here.
  return {{"DataBaseName", DefaultDataBaseName(installRoot)},
          {"Scale_BD", 5LL},
          {"EnabledCorrectionBD", false},
          {"CorrectionBD_SAUT", true},
          {"CorrectionBD_SOIS", true},
          {"CorrectionBD_TRC", true},
          {"CorrectionBD_KPT", false},
          {"CorrectionBD_Fall", false},
          {"EnabledSavedBD", true},
          {"AutoSetFalsnByBD", true},
          {"ShowLabelTextBD", true},
          {"HighLightLimits", true},
          {"ShowPOrdinBD", false},
          {"ALSNFallHoldBD", 1.0},
          {"ALSNFallIntBD", 3LL},
          {"ALSNFallUseUpJampBD", false},
          {"AutoPartitionStationBD", true},
          {"AutoPartitionStationJointBD", true}};
}

// ---------------------------------------------------------------------------
// Records and helpers.

TModes DefaultModes(const std::filesystem::path& installRoot) {
  // Apart from the data path, which depends on the installation, the fields keep the initial
  // values that TModes gives them.
  TModes m;
  m.PathDataFiles = DefaultDataPath(installRoot);
  return m;
}

TSets DefaultSets(const std::filesystem::path& installRoot) {
  TSets s;
  s.DataBaseName = DefaultDataBaseName(installRoot);
  return s;
}

// An index from 0 to 3 in the order of the "MinCurr" and "MaxCurr" keys: Auto25, Auto50, Var,
// Const. Only traction 0 looks at the frequency: 50 gives 1, while 25 and 75 both give 0. From 3
// upwards, which the key's range admits, the call throws, so a caller has to be ready for that.
std::uint8_t TractionIndex(const TSets& Sets) {
  switch (Sets.TractionLocomotive) {
    case 0:
      return Sets.SelectHz == 50 ? 1 : 0;
    case 1:
      return 2;
    case 2:
      return 3;
    default:
      throw Exception(Format(Comma(), "Неверно задан тип тяги, значение=%D! ", {Sets.TractionLocomotive}));
  }
}

bool WheelDiameterInRange(float Metres) { return Metres > 0.6f && Metres <= 1.5f; }
bool RoadStepInRange(float Millimetres) { return Millimetres >= 4.5f && Millimetres <= 5.5f; }

std::string MeasuringUnitName(const TModes& Modes) { return Modes.TypeWagon == kKindTOLM ? "БПЦ" : "БИВм"; }
std::string DeviceName(const TModes& Modes) { return Modes.TypeWagon == kKindTOLM ? "ТОЛМ" : "ОРБ-АЛС"; }

// Column 0 holds the 25 Hz coefficient. A working channel beyond the coils falls back to coil 0
// instead of indexing past the table.
double GetALSNKoef25(const TSets& Sets) { return Sets.KoefALSN[Sets.Work_Ch < kCoils ? Sets.Work_Ch : 0][0]; }

std::filesystem::path IniFileName(const std::filesystem::path& ProgramFile) {
  std::filesystem::path p = ProgramFile;
  // Only the extension changes, so the ini file lies beside the program and shares its name:
  // "orb.exe" leads to "orb.ini".
  p.replace_extension(".ini");
  return p;
}

THostControlSettings HostControlSettingsFrom(const TSets& Sets, const TModes& Modes) {
  // The record is filled anew on each call from both sources; a setting changed later reaches its
  // user only through another call.
  THostControlSettings h;
  h.Work_Ch = Sets.Work_Ch;
  h.SelectHz = Sets.SelectHz;
  for (int c = 0; c < kCoils; ++c)
    for (int k = 0; k < 5; ++k) h.Hold_SAUT[c][k] = Sets.Hold_SAUT[c][k];
  h.BoostSAUT = Sets.BoostSAUT;
  h.BoostUZPO_25 = Sets.BoostUZPO_25;
  h.BoostUZPO_50 = Sets.BoostUZPO_50;
  h.BoostUZPO_75 = Sets.BoostUZPO_75;
  h.BoostUZPO_175 = Sets.BoostUZPO_175;
  h.BoostUZPO_TRC = Sets.BoostUZPO_TRC;
  h.TypeKSKP = Sets.TypeKSKP;
  h.CorrectionDPM = Sets.CorrectionDPM;
  h.ResolutionDMP = Sets.ResolutionDMP;
  h.NumChannelsSyn = Sets.NumChannelsSyn;
  h.ALSN = Modes.ALSN;
  h.ALS_EN = Modes.ALS_EN;
  h.SelSAUT = Modes.SelSAUT;
  h.RecSAUTRaw = Modes.RecSAUTRaw;
  h.DetectALSN = Modes.DetectALSN;
  h.FilterOnALSN = Modes.FilterOnALSN;
  h.DetectALS_EN = Modes.DetectALS_EN;
  h.FilterOnALS_EN = Modes.FilterOnALS_EN;
  h.DrawingByTimeDMP = Modes.DrawingByTimeDMP;
  h.TypeWagon = Modes.TypeWagon;
  return h;
}

TMultiCastSettings MultiCastSettingsFrom(const TModes& Modes) {
  TMultiCastSettings m;
  // Takes the client pair of the multicast settings; the server pair (Group_Serv, Port_Serv) is
  // not passed on here.
  m.Group = Modes.MultiCast.IP_Client;
  m.Port = Modes.MultiCast.Port_Client;
  return m;
}

TButtonBoxSettings ButtonBoxSettingsFrom(const TSets& Sets, const TModes& Modes) {
  TButtonBoxSettings b;
  b.UsedPDV = Modes.UsedPDV;
  b.COM_PortPDV = Sets.COM_PortPDV;
  return b;
}

TServSysSettings ServSysSettingsFrom(const TModes& Modes) {
  TServSysSettings s;
  s.Port = Modes.PortSS;
  return s;
}

TTripRecordSettings TripRecordSettingsFrom(const TSets& Sets, const TModes& Modes, const std::string& exeDir) {
  TTripRecordSettings r;
  r.PathDataFiles = Modes.PathDataFiles;
  // Comes from the caller because neither settings record holds the program's directory.
  r.ExeDir = exeDir;
  r.TypeWagon = Modes.TypeWagon;
  r.SavedFileSize = Sets.SavedFileSize;
  r.VersionHOST = Modes.VersionHOST;
  r.TypeLocomotive = Sets.TypeLocomotive;
  r.NumTrain = Sets.NumTrain;
  r.ALSN = Modes.ALSN;
  r.ALS_EN = Modes.ALS_EN;
  r.TRC = Modes.TRC;
  r.SAUT = Modes.SAUT;
  r.IzS = Modes.IzS;
  r.DMP = Modes.DMP;
  r.DataBase = Modes.DataBase;
  r.AltitudeRight = Sets.Altitude.ValueRight;
  r.AltitudeLeft = Sets.Altitude.ValueLeft;
  return r;
}

// ---------------------------------------------------------------------------
// The settings file.

TSettingsFile::TSettingsFile(std::filesystem::path fileName, std::filesystem::path installRoot)
    : fileName_(std::move(fileName)),
      installRoot_(std::move(installRoot)),
      modesKeys_(ModesKeys(installRoot_)),
      dbKeys_(DBKeys(installRoot_)) {
  // The key tables above are built from the member installRoot_, as the parameter has been moved
  // from by then; installRoot_ therefore has to be declared before them in the class. The records
  // start out with defaults, so they can be used before LoadSettings.
  Modes = DefaultModes(installRoot_);
  Sets = DefaultSets(installRoot_);
  ini_ = std::make_unique<TIniFile>(fileName_, TIniEncoding::Cp1251);
  // Runs on each start, so a file made before a key existed gains that key. "ORB_BD" is not among
  // the three sections filled here.
  WriteMissingKeys(kSecModes, modesKeys_);
  WriteMissingKeys(kSecShCh, ShChKeys());
  WriteMissingKeys(kSecSAUT, SAUTKeys());
  ini_->UpdateFile();
}

// Defined here, where TIniFile is a complete type, as the unique_ptr needs that to delete it. It
// calls neither Flush nor SaveSettings, so saving is up to the owner.
TSettingsFile::~TSettingsFile() = default;

void TSettingsFile::WriteMissingKeys(const char* section, const std::vector<TIniKey>& keys) {
  // Compared as text, so the test does not depend on the caller passing the very same pointer.
  const bool isShCh = std::string_view(section) == kSecShCh;
  // A wheel circumference without a diameter: the conversion makes the diameter.
  const bool wheelToConvert = isShCh && !ini_->ReadString(section, "LengthWheel", "").empty() &&
                              !ini_->ValueExists(section, "DiameterWheel");
  for (const auto& key : keys) {
    // A key that is present is left alone even if its value is bad; the readers deal with that
    // when they load it.
    if (ini_->ValueExists(section, key.Key)) continue;
    // With the default diameter written here, ReadSets would find "DiameterWheel" present and
    // delete the circumference without converting it, and the wheel measured for this vehicle
    // would be lost.
    if (wheelToConvert && key.Key == "DiameterWheel") continue;
    WriteDefault(*ini_, section, key);
  }
}

void TSettingsFile::Flush() {
  // Does nothing once SaveSettings has dropped the ini object.
  if (ini_) ini_->UpdateFile();
}

void TSettingsFile::LoadSettings() {
  // Has to come before ReadSets, which looks at Modes.TypeWagon to settle the antenna and at
  // Modes.SourceSignalSO for the altitude coefficients.
  ReadModes(Modes);
  ReadSets(Sets);
  ReadDBSettings(Sets);
  ReadSAUTFlags(Modes.SelSAUT);
}

void TSettingsFile::SaveSettings() {
  // Works once: the ini object is dropped at the end, so a second call returns here, and later
  // reads and writes return at their own tests of ini_.
  if (!ini_) return;
  try {
    WriteModes(Modes);
    WriteSets(Sets);
    WriteSAUTFlags(Modes.SelSAUT);
    ini_->UpdateFile();
  } catch (...) {
  }
  // Reached after a failure too, since an exception from the writing is caught and not passed on;
  // the caller does not learn of it.
  ini_.reset();
}

void TSettingsFile::Repaired(const char* Section, const std::string& Key, const std::string& Text) {
  // Each value is reported once, however often the file is read again.
  const std::string where = std::string(Section) + "/" + Key;
  // Only the latest text per section and key is remembered. The same bad text stays silent on the
  // next read, but a different one is reported again.
  const auto it = reported_.find(where);
  if (it != reported_.end() && it->second == Text) return;
  // Stored even when OnExcept is not set, so the handler has to be attached before the first load;
  // one attached later does not hear of values already noted.
  reported_[where] = Text;
  if (OnExcept)
    OnExcept(pesOption, petException, Section == std::string(kSecShCh) ? "ССПС" : Section,
             "При чтении ini-файла " + Key + " оказался вне допуска");
}

std::function<void(const std::string&, const std::string&)> TSettingsFile::RepairedIn(const char* Section) {
  // Holds this object and the section pointer, not a copy of the name. The readers use it only
  // within one call, with the section constants.
  return [this, Section](const std::string& Key, const std::string& Text) { Repaired(Section, Key, Text); };
}

// The value now in memory, not the one in the file, found by visiting the fields of the section
// and comparing key names. Empty for an unknown section or key, and also for texts and switches.
std::optional<double> TSettingsFile::KeyValue(std::string_view Section, std::string_view Key) const {
  std::optional<double> value;
  auto take = [&](const std::vector<TIniKey>& keys) {
    return [&](int i, const auto& v) {
      using T = std::decay_t<decltype(v)>;
      // Switches are excluded by name because bool counts as arithmetic.
      if constexpr ((std::is_arithmetic_v<T> || std::is_enum_v<T>) && !std::is_same_v<T, bool>) {
        if (keys[static_cast<std::size_t>(i)].Key == Key)
          value = static_cast<double>(static_cast<typename TIntegral<T>::type>(v));
      }
    };
  };
  if (Section == kSecModes) VisitModes(Modes, take(modesKeys_));
  if (Section == kSecShCh) VisitShCh(Sets, take(ShChKeys()));
  if (Section == kSecBD) {
    TDBSettingsFields f(Sets);
    VisitDB(f, take(dbKeys_));
  }
  return value;
}

void TSettingsFile::ReadModes(TModes& m) {
  if (!ini_) return;
  // First the reader settles the type and the default, then the range check corrects what is a
  // valid number but out of bounds; the two always run in that order.
  TKeyReader read(*ini_, kSecModes, modesKeys_, RepairedIn(kSecModes));
  VisitModes(m, read);
  VisitModes(m, TKeyRangeCheck(*ini_, kSecModes, modesKeys_, RepairedIn(kSecModes)));
  m.IP = Utf8Left(m.IP, 20);
  // This kind works with DMP alone, whatever the file says. WriteModes leaves the first six keys
  // unwritten for it, so the forced switches do not replace the ones stored in the file.
  if (m.TypeWagon == kKindTOLM) {
    m.ALSN = m.ALS_EN = m.TRC = m.SAUT = m.IzS = false;
    m.DMP = true;
  }
  if (m.SoundDevices.InputDevice < 0) m.SoundDevices.InputDevice = 0;
  if (m.SoundDevices.OutputDevice < 0) m.SoundDevices.OutputDevice = 0;
}

void TSettingsFile::ReadSets(TSets& s) {
  if (!ini_) return;
  TKeyReader read(*ini_, kSecShCh, ShChKeys(), RepairedIn(kSecShCh));
  // The wheel's circumference of old files becomes its diameter.
  if (ini_->ValueExists(kSecShCh, "LengthWheel")) {
    // If both keys exist the diameter wins and the circumference is only deleted.
    if (!ini_->ValueExists(kSecShCh, "DiameterWheel")) {
      double length = ini_->ReadFloat(kSecShCh, "LengthWheel", 2.878, Comma());
      // Circumference over pi: 2.878 / 3.14159 gives 0.916, the same as the default diameter. The
      // result goes into the ini object because VisitShCh below reads it from there.
      float diameter = static_cast<float>(length / std::numbers::pi);
      ini_->WriteFloat(kSecShCh, "DiameterWheel", static_cast<double>(diameter), Comma());
    }
    // Deleted and saved at once, so the conversion happens a single time and a diameter changed
    // later is not overruled by the old circumference.
    ini_->DeleteKey(kSecShCh, "LengthWheel");
    ini_->UpdateFile();
  }
  VisitShCh(s, read);
  VisitShCh(s, TKeyRangeCheck(*ini_, kSecShCh, ShChKeys(), RepairedIn(kSecShCh)));
  // A value beyond its range is mended, and the journal says so.
  const auto mend = [&](bool outside, const char* key, auto& value, auto good) {
    if (!outside) return;
    Repaired(kSecShCh, key, ini_->ReadString(kSecShCh, key, ""));
    value = static_cast<std::decay_t<decltype(value)>>(good);
  };
  // A working channel beyond the two coils would index past the calibration tables.
  mend(s.Work_Ch >= kCoils, "Work_Channel", s.Work_Ch, 0);
  // A value such as 60 lies within the key's range of 25 to 75 but is none of the three
  // frequencies, so it is caught here and becomes 50.
  mend(s.SelectHz != 25 && s.SelectHz != 50 && s.SelectHz != 75, "WorkFrequency_ALSN", s.SelectHz, 50);
  // Zero is inside the key's range, yet it is no usable scale here; it becomes 1.
  mend(s.RelScale == 0, "Scale", s.RelScale, 1.0f);
  // A diameter or step beyond what the options accept (a diameter typed in
  // millimetres) would make every frame a long run: the default instead, and
  // the journal says so.
  // Each value is reported once, however often the file is read again.
  const auto reportOnce = [this](std::optional<std::uint32_t>& reported, float value, const char* text) {
    // Compared by bits, so the test is exact and would hold even for a NaN, which is never equal
    // to itself.
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    if (reported != bits && OnExcept) OnExcept(pesOption, petException, "ССПС", text);
    reported = bits;
  };
  if (!WheelDiameterInRange(s.DiametrWheel)) {
    reportOnce(reportedDiameter_, s.DiametrWheel, "При чтении ini-файла DiameterWheel оказался вне допуска");
    s.DiametrWheel = TSets{}.DiametrWheel;
  }
  if (!RoadStepInRange(s.ResolutionRoadStenvar)) {
    reportOnce(reportedStep_, s.ResolutionRoadStenvar, "При чтении ini-файла ResolutionRoadStenvar оказался вне допуска");
    s.ResolutionRoadStenvar = TSets{}.ResolutionRoadStenvar;
  }
  // The bounds are cast to the field's own type before comparing, which keeps signed and unsigned
  // numbers from being mixed. The calls below repeat the bounds of the Hold entries in
  // SettingsKeyRange, so a change to one belongs in the other too.
  const auto clamp = [&](const char* key, auto& value, auto low, auto high) {
    using V = std::decay_t<decltype(value)>;
    mend(value < static_cast<V>(low) || value > static_cast<V>(high), key, value,
         std::clamp(value, static_cast<V>(low), static_cast<V>(high)));
  };
  clamp("SavedFileSize", s.SavedFileSize, 52428800, 2097152000);
  // Spelled out only for the report, with the same indices as Hold_SAUT: coil, then frequency.
  static const char* const kHoldKeys[kCoils][5] = {
      {"Hold_SAUT13_1", "Hold_SAUT19_1", "Hold_SAUT23_1", "Hold_SAUT27_1", "Hold_SAUT31_1"},
      {"Hold_SAUT13_2", "Hold_SAUT19_2", "Hold_SAUT23_2", "Hold_SAUT27_2", "Hold_SAUT31_2"}};
  for (int c = 0; c < kCoils; ++c)
    for (int f = 0; f < 5; ++f) clamp(kHoldKeys[c][f], s.Hold_SAUT[c][f], 300u, 65535u);
  clamp("BoostSAUT", s.BoostSAUT, 1u, 10u);
  clamp("LevelForHoldSAUT", s.LevelForHoldSAUT, 0.085f, 1.0f);
  clamp("NumImpDP", s.NumImpDP, 1u, 32000u);
  s.TypeLocomotive = Utf8Left(s.TypeLocomotive, 32);
  // These three have no key in the file and are set to fixed values on each read, whatever the
  // record held before.
  s.ModeUOR.MinIntCompareSOIS = 10;
  s.ResolutionDMP = rdmpHigh;
  s.DMPScreenKm = 1.5f;
  if (!SetUORMode(s, s.ModeUOR.BoostUOR) && OnExcept)
    OnExcept(pesOption, petException, "СОИС", "При чтении ini-файла BoostUOR оказался вне допуска");
  std::uint8_t row = 0, col = 0;
  // The mode number is turned into a cell, whose row goes to BoostUOR_Prd and column to
  // BoostUOR_Prm. Without a positive number or a cell for it, both fields keep what they had.
  std::int32_t number = UORModeNumber(s.ModeUOR.BoostUOR);
  if (number > 0 && UORModeCell(static_cast<std::uint8_t>(number), row, col)) {
    s.ModeUOR.BoostUOR_Prd = row;
    s.ModeUOR.BoostUOR_Prm = col;
  }
  mend(s.TypeAntenna > taALA2, "TypeAntenna", s.TypeAntenna, taALA1);
  // For these kinds the antenna in memory is forced to none. WriteShChGroup writes that key for
  // two kinds only, which keeps a forced value from replacing the stored one elsewhere.
  if (Modes.TypeWagon < 2 || Modes.TypeWagon == kKindTOLM) s.TypeAntenna = taNone;
  // Comes last because it takes the antenna type settled just above and the altitude values
  // already read and checked.
  CalcAltitudeCoeffs(Modes.SourceSignalSO, s.TypeAntenna, s.Altitude);
}

void TSettingsFile::ReadDBSettings(TSets& s) {
  if (!ini_) return;
  TKeyReader read(*ini_, kSecBD, dbKeys_, RepairedIn(kSecBD));
  // Reading goes into this intermediate object, and Apply runs only after the range check, so the
  // settings never hold an unchecked value in between.
  TDBSettingsFields f(s);
  VisitDB(f, read);
  VisitDB(f, TKeyRangeCheck(*ini_, kSecBD, dbKeys_, RepairedIn(kSecBD)));
  f.Apply(s);
}

void TSettingsFile::ReadSAUTFlags(TEnabledSAUT& f) {
  if (!ini_) return;
  TKeyReader read(*ini_, kSecSAUT, SAUTKeys(), RepairedIn(kSecSAUT));
  // These are all switches, so no range check follows.
  VisitSAUT(f, read);
}

void TSettingsFile::WriteModes(const TModes& m) {
  if (!ini_) return;
  TKeyWriter write(*ini_, kSecModes, modesKeys_);
  VisitModes(m, [&](int i, const auto& v) {
    if (!ModesKeyWritten(i)) return;
    // Leaves the signal switches in the file as they are, since ReadModes has overridden them in
    // memory for this kind.
    if (i <= 5 && m.TypeWagon == kKindTOLM) return;
    write(i, v);
  });
}

void TSettingsFile::WriteSAUTFlags(const TEnabledSAUT& f) {
  if (!ini_) return;
  TKeyWriter write(*ini_, kSecSAUT, SAUTKeys());
  VisitSAUT(f, write);
}

void TSettingsFile::WriteShChGroup(const TSets& s, char group) {
  if (!ini_) return;
  TKeyWriter write(*ini_, kSecShCh, ShChKeys());
  VisitShCh(s, [&](int i, const auto& v) {
    // A key is written if its entry contains the group's letter: "GS" answers to both 'G' and 'S',
    // and an empty entry to none. An index added to VisitShCh needs an entry in kShChWriters, or
    // this would read past the table.
    if (!std::strchr(kShChWriters[i], group)) return;
    // Key 118 is "TypeAntenna". The kind is taken from the member Modes, not from the argument s.
    if (i == 118 && Modes.TypeWagon != kKindStenvar && Modes.TypeWagon != kKindLab) return;
    write(i, v);
  });
}

// Writes each group and then the database section. The SAUT and tonal coefficients are written
// twice with the same values, as they belong to 'G' and to their own group; the ALSN and ALS-EN
// ones have only their own writers, so leaving those calls out would lose changes to them.
void TSettingsFile::WriteSets(const TSets& s) {
  WriteSetsGeneral(s);
  WriteALSNKoefs(s);
  WriteALSENKoefs(s);
  WriteTRCKoefs(s);
  WriteSAUTKoefs(s);
  WriteDBSettings(s);
}

void TSettingsFile::WriteSetsGeneral(const TSets& s) { WriteShChGroup(s, 'G'); }
// The writers of a single group let a calibration be stored without touching the other settings:
// this one reaches keys 4 to 9 only.
void TSettingsFile::WriteALSNKoefs(const TSets& s) { WriteShChGroup(s, 'A'); }
void TSettingsFile::WriteALSENKoefs(const TSets& s) { WriteShChGroup(s, 'E'); }
void TSettingsFile::WriteTRCKoefs(const TSets& s) { WriteShChGroup(s, 'T'); }
void TSettingsFile::WriteSAUTKoefs(const TSets& s) { WriteShChGroup(s, 'S'); }

void TSettingsFile::WriteDBSettings(const TSets& s) {
  if (!ini_) return;
  TKeyWriter write(*ini_, kSecBD, dbKeys_);
  // Built from the settings at this moment, turning the correction set and the signal kind back
  // into switches.
  TDBSettingsFields f(s);
  VisitDB(f, write);
}

// Makes sure trips have a folder to go to. True only if the user picked one; false if the
// configured folder exists, if the fallback was taken, or if the choice was cancelled.
bool TSettingsFile::CheckDataDirectory(IUserPrompts& prompts, const std::string& exeDir) {
  bool chosen = false;
  if (!DirectoryExists(Modes.PathDataFiles)) {
    std::string x = JoinPath(exeDir, "DataFiles");
    // Created before the question is asked, so it can serve as the starting folder of the dialog
    // and as the fallback after a cancel.
    ForceDirectories(x);
    std::string folder = x;
    // If the missing folder was this default itself, it has just been created again and there is
    // nothing to ask.
    if (x != Modes.PathDataFiles) {
      std::string title = "Каталог \"" + Modes.PathDataFiles +
                          "\", в который сохранялись поездки, не найден.\r\nВыберите каталог для сохранения поездок:";
      chosen = prompts.SelectFolder(title, x, folder);
    }
    // After a cancel the variable folder is ignored, whatever the dialog left in it.
    Modes.PathDataFiles = chosen ? folder : x;
  }
  // Runs in each case, even when the path did not change, and stores the other writable "Modes"
  // keys along with it; the file itself is updated by a later Flush or SaveSettings.
  WriteModes(Modes);
  return chosen;
}

}  // namespace orb

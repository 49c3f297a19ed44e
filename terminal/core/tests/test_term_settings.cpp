/*
 * Checks how the recorder's settings travel between an ini file on disk and the records in memory.
 * The usual path is raw text put in place by WriteIni, a TSettingsFile that loads and mends it
 * into Modes and Sets, a save, and then a fresh look at the disk through Value or TIniFile.
 * OnExcept collects the journal lines raised on the way, so it has to be attached before the load.
 * SaveSettings also closes the object, so whatever is to be written must be set before it. A few
 * tests work on bare records or table functions and need no file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <map>
#include <numbers>
#include <optional>
#include <variant>
#include <tuple>

#include "platform/cp1251.h"
#include "platform/format.h"
#include "platform/ini_file.h"
#include "platform/prompts.h"
#include "terminal/core/term_settings.h"
#include "testing/scripted_prompts.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

// GoogleTest builds a new fixture for each test, so no settings file carries over and the ini is
// absent until WriteIni or a TSettingsFile makes it. The order of the fields matters: ini and root
// are derived from dir, which must be initialised first.
struct TermSettings : ::testing::Test {
  testing::TempDir dir{"orb-term-settings"};
  std::filesystem::path ini = dir / "orbrecorder.ini";
  std::filesystem::path root = dir / "root";

  // Writes a hand-made settings file in code page 1251 with CR LF.
  void WriteIni(const std::string& utf8) {
    // Test literals use a bare LF. Text that already held CR LF would come out with a doubled CR,
    // so callers must pass LF only.
    std::string text = StringReplaceAll(utf8, "\n", "\r\n");
    testing::WriteFileBytes(ini, Utf8ToCp1251(text));
  }
  std::string Value(const char* section, const char* key) {
    // A new TIniFile is opened on each call, so the answer comes from the disk and not from the
    // records of a live TSettingsFile. The marker "<absent>" tells a missing key from one that is
    // present but empty.
    TIniFile f(ini);
    return f.ReadString(section, key, "<absent>");
  }
};

// Nothing is written beforehand, so all that is found in the file afterwards came from the load
// alone; there is no save call.
TEST_F(TermSettings, FirstStartFillsTheThreeSectionsWithEveryDefault) {
  {
    TSettingsFile s(ini, root);
    s.LoadSettings();
  }
  TIniFile f(ini);
  EXPECT_EQ(f.SectionKeys(kSecModes).size(), 50u);
  // LengthWheel is filled in empty and the wheel conversion deletes it again.
  EXPECT_EQ(f.SectionKeys(kSecShCh).size(), 121u);
  EXPECT_FALSE(f.ValueExists(kSecShCh, "LengthWheel"));
  std::vector<std::string> saut = {"SAUT_13", "SAUT_19", "SAUT_23", "SAUT_27", "SAUT_31", "SAUT_Code"};
  EXPECT_EQ(f.SectionKeys(kSecSAUT), saut);
  TStringList sections;
  f.ReadSections(sections);
  // Loading leaves the database section out altogether. It appears only after SaveSettings, as the
  // close test further down shows.
  EXPECT_EQ(sections.IndexOf(kSecBD), -1);
  // Keys without a default are written empty; floats with ','; strings as they are.
  EXPECT_EQ(f.ReadString(kSecModes, "DataBase", "x"), "");
  EXPECT_EQ(f.ReadString(kSecModes, "PathDataFiles", ""), (root / "DataFiles").string());
  EXPECT_EQ(f.ReadString(kSecShCh, "KoefALSN_Calibr_75_RC", ""), "0,0008777");
  EXPECT_EQ(f.ReadString(kSecShCh, "KoefTRC_Calibr_5555_2", ""), "0,000126");
  EXPECT_EQ(f.ReadString(kSecShCh, "Hold_SAUT23_2", ""), "1500");
  EXPECT_EQ(f.ReadString(kSecShCh, "ConnectionKPI_Front", "x"), "");
  // The file's own line ends.
  EXPECT_NE(testing::ReadFileBytes(ini).find("[Modes]\r\nALSN=1\r\n"), std::string::npos);
}

TEST_F(TermSettings, KeyOrderFollowsTheTables) {
  {
    TSettingsFile s(ini, root);
    s.LoadSettings();
  }
  TIniFile f(ini);
  // The keys come back in file order, so comparing the two vectors checks the order as well as the
  // membership. LengthWheel is the one table entry left out, which turns 122 entries into 121
  // keys.
  auto keys = f.SectionKeys(kSecShCh);
  const auto& table = ShChKeys();
  ASSERT_EQ(table.size(), 122u);
  std::vector<std::string> expected;
  for (const auto& k : table)
    if (k.Key != "LengthWheel") expected.push_back(k.Key);
  EXPECT_EQ(keys, expected);
  // These zero-based positions pin the table itself. The comparison above would still pass if the
  // table and the file were reordered together; these lines would not.
  EXPECT_EQ(table[61].Key, "Hold_SAUT13_1");
  EXPECT_EQ(table[58].Key, "KoefTRC_Calibr_5555_2");
  EXPECT_EQ(table[37].Key, "KoefSAUT_Calibr_31_2");
  EXPECT_EQ(ModesKeys(root).size(), 50u);
  EXPECT_EQ(DBKeys(root).size(), 18u);
}

// The views that processing, the links and the writer had before the
// records existed hold the same defaults as a fresh settings file.
TEST_F(TermSettings, ViewsOfTheRecordsHoldTheDefaultsTheyHadBefore) {
  TSettingsFile s(ini, root);
  s.LoadSettings();
  // Holds only the type's own initial values, with no file involved, so it is the reference that
  // the loaded records are measured against.
  const TSetsView fresh;
  const TSetsView& read = s.Sets;
  // Each scalar setting read as a fresh record has it.
  const auto scalars = [](const TSetsView& v) {
    const TModeUOR& u = v.ModeUOR;
    // std::tie yields a tuple of references, not copies. That works because v is taken by
    // reference and both views outlive the comparison; taking v by value would leave the
    // references dangling.
    return std::tie(v.SelectHz, v.Work_Ch, v.TrackingLength_SAUT, v.MinInt1, v.MaxInt1, v.Hold_ALS_EN, v.MinCurr_EN,
                    v.MaxCurr_EN, v.ALSNFallHoldBD, v.ALSNFallIntBD, v.AutoCorrectionBD, v.DiametrWheel,
                    v.NumImpDP, v.NumChannelsSyn, v.ResolutionRoadStenvar, v.VagonBase, v.DirectOfMotion,
                    v.Altitude.ValueMean, v.TypeAntenna, u.BoostUOR, u.FrqIndexUOR, u.MinLevelTrackerUOR,
                    u.MaxLevelTrackerUOR, u.AvgHoldLevel, u.KoefTermalSOIS, u.AutoHoldMin, u.AutoHoldMax,
                    u.AutoHoldKoeff);
  };
  EXPECT_EQ(scalars(read), scalars(fresh));
  for (int c = 0; c < kCoils; ++c) {
    for (int h = 0; h < 3; ++h) EXPECT_EQ(read.KoefALSN[c][h], fresh.KoefALSN[c][h]);
    EXPECT_EQ(read.KoefALS_EN[c], fresh.KoefALS_EN[c]);
    for (int k = 0; k < kTonalCarriers; ++k) EXPECT_EQ(read.Koef_TRC[c][k], fresh.Koef_TRC[c][k]);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(read.Koef_SAUT[c][k], fresh.Koef_SAUT[c][k]);
  }
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(read.MinCurr[k], fresh.MinCurr[k]);
    EXPECT_EQ(read.MaxCurr[k], fresh.MaxCurr[k]);
  }

  const TModesView fm;
  const TModesView& m = s.Modes;
  EXPECT_EQ(std::tie(m.ALSN, m.ALS_EN, m.TRC, m.SAUT, m.IzS, m.DMP, m.Spectrum, m.TypeWagon, m.RecSAUTRaw),
            std::tie(fm.ALSN, fm.ALS_EN, fm.TRC, fm.SAUT, fm.IzS, fm.DMP, fm.Spectrum, fm.TypeWagon, fm.RecSAUTRaw));

  const THostControlSettings fh;
  // From here on the records are turned into the settings of each consumer, and the result is
  // compared with a default-built one. A default changed in the ini tables but not in the
  // consumer's type, or the other way round, fails here.
  THostControlSettings h = HostControlSettingsFrom(s.Sets, s.Modes);
  EXPECT_EQ(std::tie(h.Work_Ch, h.SelectHz, h.BoostSAUT, h.NumChannelsSyn, h.CorrectionDPM, h.ALSN, h.ALS_EN),
            std::tie(fh.Work_Ch, fh.SelectHz, fh.BoostSAUT, fh.NumChannelsSyn, fh.CorrectionDPM, fh.ALSN, fh.ALS_EN));
  for (int c = 0; c < kCoils; ++c)
    for (int k = 0; k < 5; ++k) EXPECT_EQ(h.Hold_SAUT[c][k], fh.Hold_SAUT[c][k]);
  const TMultiCastSettings fmc;
  TMultiCastSettings mc = MultiCastSettingsFrom(s.Modes);
  EXPECT_EQ(mc.Group, fmc.Group);
  EXPECT_EQ(mc.Port, fmc.Port);
  EXPECT_EQ(ServSysSettingsFrom(s.Modes).Port, TServSysSettings{}.Port);
  EXPECT_EQ(ButtonBoxSettingsFrom(s.Sets, s.Modes).UsedPDV, TButtonBoxSettings{}.UsedPDV);
  EXPECT_EQ(ButtonBoxSettingsFrom(s.Sets, s.Modes).COM_PortPDV, TButtonBoxSettings{}.COM_PortPDV);
  const TTripRecordSettings ft;
  // The program folder is an arbitrary text here, as only fields that do not hold a path are
  // compared.
  TTripRecordSettings t = TripRecordSettingsFrom(s.Sets, s.Modes, "/exe");
  EXPECT_EQ(t.SavedFileSize, ft.SavedFileSize);
  EXPECT_EQ(t.TypeWagon, ft.TypeWagon);
  EXPECT_EQ(t.NumTrain, ft.NumTrain);
}

// The settings file is named after the program; the 25 Hz ALSN coefficient
// is the working channel's.
TEST_F(TermSettings, FileNameAndTheWorkingChannelsALSNCoefficient) {
  // A name without an extension gets .ini added, while .exe is replaced by it, so both spellings
  // of the program lead to the same file.
  EXPECT_EQ(IniFileName("/opt/orb/orbrecorder"), std::filesystem::path("/opt/orb/orbrecorder.ini"));
  EXPECT_EQ(IniFileName("/opt/orb/orbrecorder.exe"), std::filesystem::path("/opt/orb/orbrecorder.ini"));
  TSets s;
  s.KoefALSN[0][0] = 0.25;
  s.KoefALSN[1][0] = 0.5;
  // The neighbouring value is there to catch a mixed-up second index: channel 1 must give 0.5 from
  // [1][0], not 0.75 from [1][1]. All three numbers are exact in binary, so plain equality is
  // enough.
  s.KoefALSN[1][1] = 0.75;
  s.Work_Ch = 1;
  EXPECT_EQ(GetALSNKoef25(s), 0.5);
  s.Work_Ch = 0;
  EXPECT_EQ(GetALSNKoef25(s), 0.25);
}

TEST_F(TermSettings, ReadingRulesMendValues) {
  WriteIni(
      "[Modes]\nIP=192.168.100.200.300.400.500\nInputDevice=-3\nTypeWagon=356\n"
      "[ORB_ShCh]\nWorkFrequency_ALSN=60\nScale=0\nSavedFileSize=1000\nHold_SAUT23_1=100\nBoostSAUT=25\n"
      "NumImpDP=40000\nLevelForHoldSAUT=0,01\nHold_ALSN=0.7\nWork_Channel=7\nMinInterval_1=abc\n"
      "DirectMove=-1\nTypeLocomotive=ВЛ80С-1234567890-1234567890-1234567890\n");
  TSettingsFile s(ini, root);
  s.LoadSettings();
  // The address is cut to 20 characters without regard to its dots, which is why a trailing dot
  // remains.
  EXPECT_EQ(s.Modes.IP, "192.168.100.200.300.");
  EXPECT_EQ(s.Modes.SoundDevices.InputDevice, 0);
  // The number is chosen so that plain truncation would show: 356 - 256 = 100, and 100 is itself a
  // kind with a meaning of its own (see the test of kind 100 below).
  EXPECT_EQ(s.Modes.TypeWagon, 1);  // beyond a byte: the default
  EXPECT_EQ(s.Sets.SelectHz, 50);
  EXPECT_EQ(s.Sets.RelScale, 1.0f);
  // 1000 is raised to the lower limit, 50 x 1024 x 1024 = 52428800, and not to the default, which
  // is 1073741824.
  EXPECT_EQ(s.Sets.SavedFileSize, 52428800);
  // The key's suffix is the coil counted from one, and the number before it picks the column in
  // the order 13, 19, 23, 27, 31. So Hold_SAUT23_1 lands in [0][2].
  EXPECT_EQ(s.Sets.Hold_SAUT[0][2], 300u);
  EXPECT_EQ(s.Sets.BoostSAUT, 10u);
  EXPECT_EQ(s.Sets.NumImpDP, 32000u);
  EXPECT_FLOAT_EQ(s.Sets.LevelForHoldSAUT, 0.085f);
  EXPECT_FLOAT_EQ(s.Sets.Hold_ALSN, 0.5f);  // '.' is not the separator: the default
  EXPECT_EQ(s.Sets.Work_Ch, 0);
  EXPECT_EQ(s.Sets.MinInt1, 120);
  EXPECT_EQ(s.Sets.DirectOfMotion, -1);
  // The limit counts characters, not UTF-8 bytes, in which a Cyrillic letter takes two. The text
  // given has 5 + 3 x 11 = 38 characters and is cut to 32.
  EXPECT_EQ(Utf8Length(s.Sets.TypeLocomotive), 32u);
}

TEST_F(TermSettings, ClampsAtTheOtherEnd) {
  WriteIni("[ORB_ShCh]\nSavedFileSize=2100000000\nBoostSAUT=0\nNumImpDP=0\nLevelForHoldSAUT=2\n"
           "[Modes]\nDMP=1\n");
  TSettingsFile s(ini, root);
  s.LoadSettings();
  // 2100000000 still fits a 32-bit signed integer (at most 2147483647), so it is read as a number
  // and then held to the upper limit, 2000 x 1024 x 1024 = 2097152000.
  EXPECT_EQ(s.Sets.SavedFileSize, 2097152000);
  EXPECT_EQ(s.Sets.BoostSAUT, 1u);
  EXPECT_EQ(s.Sets.NumImpDP, 1u);
  EXPECT_FLOAT_EQ(s.Sets.LevelForHoldSAUT, 1.0f);
  // Beyond a 32-bit integer: the default, which is inside the limits.
  WriteIni("[ORB_ShCh]\nSavedFileSize=3000000000\n");
  TSettingsFile t(ini, root);
  t.LoadSettings();
  EXPECT_EQ(t.Sets.SavedFileSize, 1073741824);
}

// A diameter or path step the options would refuse (a diameter typed in
// millimetres, the ends of a 32-bit integer) reads as the default, with a
// journal line for each value replaced.
TEST_F(TermSettings, WheelDiameterAndPathStepOutOfRangeReadAsTheDefault) {
  // In each row both values are refused or both are accepted. The last rows sit close to the
  // limits: a step of 5,51 is refused while 5,5 passes, and a diameter of 0,6 is refused while
  // 0,95 and 1,5 pass.
  const struct {
    const char* diameter;
    const char* step;
    float expectedDiameter;
    float expectedStep;
  } cases[] = {{"916", "2147483647", 0.916f, 5.0f},  {"-1", "-1", 0.916f, 5.0f},
               {"2147483647", "-2147483648", 0.916f, 5.0f}, {"-2147483648", "0", 0.916f, 5.0f},
               {"0,6", "5,51", 0.916f, 5.0f},            {"1,5", "4,5", 1.5f, 4.5f},
               {"0,95", "5,5", 0.95f, 5.5f}};
  for (const auto& c : cases) {
    WriteIni(std::string("[ORB_ShCh]\nDiameterWheel=") + c.diameter + "\nResolutionRoadStenvar=" + c.step + "\n");
    TSettingsFile s(ini, root);
    std::vector<std::string> lines;
    // Attached before LoadSettings because the lines are raised while the file is being read.
    s.OnExcept = [&](TProtocolExceptSource, TProtocolExceptType, const std::string& a, const std::string& b) {
      lines.push_back(a + "|" + b);
    };
    s.LoadSettings();
    EXPECT_FLOAT_EQ(s.Sets.DiametrWheel, c.expectedDiameter) << c.diameter;
    EXPECT_FLOAT_EQ(s.Sets.ResolutionRoadStenvar, c.expectedStep) << c.step;
    const auto said = [&](const std::string& key) {
      return std::count(lines.begin(), lines.end(), "ССПС|При чтении ini-файла " + key + " оказался вне допуска");
    };
    // No accepted row uses the default itself, so an expected value equal to the default means
    // that the file's value was replaced and must have been reported once.
    EXPECT_EQ(said("DiameterWheel"), c.expectedDiameter == 0.916f ? 1 : 0) << c.diameter;
    EXPECT_EQ(said("ResolutionRoadStenvar"), c.expectedStep == 5.0f ? 1 : 0) << c.step;
  }
}

// Garbage values: each is mended to its range (or read as its default) with
// one journal line, once however often the file is read; what is written
// back is the mended value, and a value that is no number (nan) is never
// written.
TEST_F(TermSettings, GarbageValuesAreMendedWithAJournalLineEach) {
  // Mixes the ways a value can be bad: outside its range, not a number at all, the word nan, and
  // 1e39, which is too large for a single-precision float (about 3.4e38).
  WriteIni("[ORB_ShCh]\nWork_Channel=77\nWorkFrequency_ALSN=33\nDiameterWheel=nan\nHold_ALSN=1e39\n"
           "BoostSAUT=25\nNumImpDP=x\nHold_SAUT19_2=7\n[Modes]\nTypeWagon=9999\n");
  TSettingsFile s(ini, root);
  std::vector<std::string> lines;
  s.OnExcept = [&](TProtocolExceptSource pes, TProtocolExceptType, const std::string& a, const std::string& b) {
    EXPECT_EQ(pes, pesOption);
    lines.push_back(a + "|" + b);
  };
  s.LoadSettings();
  EXPECT_EQ(s.Sets.Work_Ch, 0);
  EXPECT_EQ(s.Sets.SelectHz, 50);
  EXPECT_FLOAT_EQ(s.Sets.DiametrWheel, 0.916f);
  EXPECT_FLOAT_EQ(s.Sets.Hold_ALSN, 0.5f);
  EXPECT_EQ(s.Sets.BoostSAUT, 10u);
  EXPECT_EQ(s.Sets.NumImpDP, 42u);
  EXPECT_EQ(s.Sets.Hold_SAUT[1][1], 300u);
  EXPECT_EQ(s.Modes.TypeWagon, 1);
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  for (const char* key : {"Work_Channel", "WorkFrequency_ALSN", "DiameterWheel", "Hold_ALSN", "BoostSAUT", "NumImpDP",
                          "Hold_SAUT19_2"})
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("ССПС|При чтении ini-файла ") + key +
                                                         " оказался вне допуска"),
              1)
        << key << "\n"
        << all;
  // Keys of this section are journalled under "Modes", unlike those of ORB_ShCh above.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Modes|При чтении ini-файла TypeWagon оказался вне допуска"), 1)
      << all;
  // Seven keys from the loop and TypeWagon make eight. The total also proves that keys which were
  // merely absent from the file raised no line.
  EXPECT_EQ(lines.size(), 8u) << all;
  s.LoadSettings();
  EXPECT_EQ(lines.size(), 8u) << all;

  // Set after the load, so this nan never passed through the reading rules and it is up to the
  // save to keep it out of the file. The key must still show 0,000262 afterwards.
  s.Sets.Koef_TRC[0][0] = std::nan("");
  s.SaveSets();
  EXPECT_EQ(Value("ORB_ShCh", "Work_Channel"), "0");
  EXPECT_EQ(Value("ORB_ShCh", "WorkFrequency_ALSN"), "50");
  // A prefix test: rfind with position 0 can match only at the start. The field is single
  // precision and is written with the digits of its double value, so more digits follow 0,916.
  EXPECT_EQ(Value("ORB_ShCh", "DiameterWheel").rfind("0,916", 0), 0u) << Value("ORB_ShCh", "DiameterWheel");
  EXPECT_EQ(Value("ORB_ShCh", "KoefTRC_Calibr_0420_1"), "0,000262");
  const std::string text = testing::ReadFileBytes(ini);
  for (const char* bad : {"nan", "NAN", "inf", "INF"}) EXPECT_EQ(text.find(bad), std::string::npos) << bad;
}

// Every key a section reads as a number has its range. A value beyond
// either end (and the values met in the field: 1E300, 1E29, -5) reads as the
// key's default, or is held to the range where the range says so; the
// journal says it once however often the file is read; what a save writes
// is the value read, never the file's.
TEST_F(TermSettings, EveryNumericKeyOfEverySectionIsHeldToItsRange) {
  std::filesystem::create_directories(root);
  const struct {
    const char* Name;
    std::vector<TIniKey> Keys;
  } sections[] = {{kSecModes, ModesKeys(root)}, {kSecShCh, ShChKeys()}, {kSecSAUT, SAUTKeys()}, {kSecBD, DBKeys(root)}};
  int ranged = 0;
  for (const auto& sec : sections) {
    for (const TIniKey& key : sec.Keys) {
      {
        // With the old file gone and nothing loaded, the probe only answers whether the key is
        // read as a number; KeyValue gives an empty result otherwise.
        std::filesystem::remove(ini);
        TSettingsFile probe(ini, root);
        if (!probe.KeyValue(sec.Name, key.Key)) continue;  // a switch, a text, a key never read
      }
      const std::optional<TKeyRange> range = SettingsKeyRange(sec.Name, key.Key);
      ASSERT_TRUE(range) << sec.Name << "/" << key.Key << ": no range";
      ++ranged;
      // A default that is not a double is treated as an integer. If it holds no number either, 0
      // is taken as the expected default.
      const bool integral = !std::holds_alternative<double>(key.Default);
      const double def = integral ? static_cast<double>(std::get_if<long long>(&key.Default)
                                                            ? *std::get_if<long long>(&key.Default)
                                                            : 0)
                                  : std::get<double>(key.Default);
      // One value past each end, by the size of that end but at least by 1. A range of 3 to 22
      // would give 0 and 44; a lower end of 0 would give -1.
      std::vector<double> bad = {range->Low - std::max(1.0, std::fabs(range->Low)),
                                 range->High + std::max(1.0, std::fabs(range->High))};
      // Added only where they really lie outside, since -5, for instance, is valid for some keys
      // such as SpectrumFrqMin.
      for (double v : {1e300, 1e29, -5.0})
        if (v < range->Low || v > range->High) bad.push_back(v);
      for (double b : bad) {
        // Integer keys get plain digits as long as the number fits a long long; converting a
        // larger double to it would be undefined. The rest goes through the comma format that the
        // file uses.
        const std::string text = integral && std::fabs(b) < 9e18 ? std::to_string(static_cast<long long>(b))
                                                                  : FloatToStr(b, CommaFormatSettings());
        SCOPED_TRACE(::testing::Message() << sec.Name << "/" << key.Key << "=" << text);
        // A kind whose antenna is kept; the key in its own section.
        std::string file = std::string("[Modes]\n") + (key.Key == "TypeWagon" ? "" : "TypeWagon=2\n");
        // The text already opens with [Modes], so a key of that section is simply appended, and a
        // header is added only for the other sections.
        if (std::string(sec.Name) != kSecModes) file += std::string("[") + sec.Name + "]\n";
        file += key.Key + "=" + text + "\n";
        WriteIni(file);
        std::vector<std::string> lines;
        {
          TSettingsFile s(ini, root);
          s.OnExcept = [&](TProtocolExceptSource, TProtocolExceptType, const std::string&, const std::string& b2) {
            lines.push_back(b2);
          };
          s.LoadSettings();
          const double v = *s.KeyValue(sec.Name, key.Key);
          EXPECT_TRUE(v >= range->Low && v <= range->High) << v;
          // The tolerance is relative because many fields are single precision. For a default of 0
          // it shrinks to nothing and the value must be exact.
          if (!range->Hold) {
            EXPECT_NEAR(v, def, std::fabs(def) * 1e-6) << v;
          } else {
            // Both outcomes are allowed even where the range holds values. A number too large to
            // be read gives the default, while one that can be read is clamped; SavedFileSize
            // above does both, with 3000000000 and 2100000000.
            EXPECT_TRUE(std::fabs(v - def) <= std::fabs(def) * 1e-6 ||
                        std::fabs(v - std::clamp(b, range->Low, range->High)) <= range->High * 1e-6)
                << v;
          }
          // Exactly one line also means that the helper TypeWagon=2 was accepted silently. The
          // ASSERT form keeps the next line from indexing an empty vector.
          ASSERT_EQ(lines.size(), 1u);
          EXPECT_EQ(lines[0], "При чтении ini-файла " + key.Key + " оказался вне допуска");
          s.LoadSettings();
          EXPECT_EQ(lines.size(), 1u);
          s.SaveSettings();
        }
        // Written back: the value read (a key the program never writes keeps
        // the file's text).
        const std::string after = Value(sec.Name, key.Key.c_str());
        // In this section the bad text must have been replaced by the save, apart from the two
        // keys named here. Other sections hold keys that are never written and so may keep it.
        if (std::string(sec.Name) == kSecShCh && key.Key != "CorrectionDPM" && key.Key != "NumChannelsSyn") {
          EXPECT_NE(after, text);
        }
        if (after != text) {
          double written = 0;
          ASSERT_TRUE(TryStrToFloat(after, written, CommaFormatSettings())) << after;
          EXPECT_TRUE(written >= range->Low && written <= range->High) << after;
        }
        // A separate object reads the file as the save left it. The value must be in range whether
        // the text was rewritten or the bad one is still there.
        TSettingsFile again(ini, root);
        again.LoadSettings();
        const double v = *again.KeyValue(sec.Name, key.Key);
        EXPECT_TRUE(v >= range->Low && v <= range->High) << v;
      }
    }
  }
  // Guards the loops themselves: if KeyValue came back empty for the keys, they would all be
  // skipped and the test would pass without checking anything.
  EXPECT_GT(ranged, 100);
}

TEST_F(TermSettings, BoostUOROutOfRangeIsMendedAndJournalled) {
  struct Case {
    const char* value;
    int expected;
    int lines;
  };
  // 1 is raised to 3 and 30 is lowered to 22, one journal line each; 12 lies inside and passes
  // unchanged with no line.
  for (Case c : {Case{"1", 3, 1}, Case{"30", 22, 1}, Case{"12", 12, 0}}) {
    WriteIni(std::string("[ORB_ShCh]\nBoostUOR=") + c.value + "\n");
    TSettingsFile s(ini, root);
    std::vector<std::string> lines;
    s.OnExcept = [&](TProtocolExceptSource pes, TProtocolExceptType pet, const std::string& a, const std::string& b) {
      EXPECT_EQ(pes, pesOption);
      EXPECT_EQ(pet, petException);
      lines.push_back(a + "|" + b);
    };
    s.LoadSettings();
    EXPECT_EQ(s.Sets.ModeUOR.BoostUOR, c.expected) << c.value;
    EXPECT_EQ(static_cast<int>(lines.size()), c.lines) << c.value;
    if (!lines.empty()) { EXPECT_EQ(lines[0], "СОИС|При чтении ini-файла BoostUOR оказался вне допуска"); }
    // Two further gains of the record must stay at 1 or more for the lowest, the highest and a
    // middle BoostUOR.
    EXPECT_GE(s.Sets.ModeUOR.BoostUOR_Prd, 1);
    EXPECT_GE(s.Sets.ModeUOR.BoostUOR_Prm, 1);
  }
}

TEST_F(TermSettings, WheelCircumferenceBecomesDiameter) {
  WriteIni("[ORB_ShCh]\nLengthWheel=2,878\n");
  {
    TSettingsFile s(ini, root);
    s.LoadSettings();
    // The circumference is divided by pi: 2.878 / 3.14159 = 0.916096.
    EXPECT_FLOAT_EQ(s.Sets.DiametrWheel, static_cast<float>(2.878 / std::numbers::pi));
  }
  EXPECT_EQ(Value(kSecShCh, "LengthWheel"), "<absent>");
  // Only the first ten characters are compared, as the digits after them come from rounding to
  // single precision.
  EXPECT_EQ(Value(kSecShCh, "DiameterWheel").substr(0, 10), "0,91609585");

  // With both keys present the diameter in the file wins over the 0,916 that the circumference
  // would give, yet LengthWheel is still deleted.
  WriteIni("[ORB_ShCh]\nLengthWheel=2,878\nDiameterWheel=0,95\n");
  {
    TSettingsFile s(ini, root);
    s.LoadSettings();
    EXPECT_FLOAT_EQ(s.Sets.DiametrWheel, 0.95f);
  }
  EXPECT_EQ(Value(kSecShCh, "LengthWheel"), "<absent>");
  // The text is untouched. Had it been written back from the float, it would read
  // 0,949999988079071.
  EXPECT_EQ(Value(kSecShCh, "DiameterWheel"), "0,95");
}

TEST_F(TermSettings, KindTOLMMeasuresMagnetisationOnlyButKeepsTheFile) {
  // Each value is the opposite of what this kind forces in memory, so a forced value leaking into
  // the file on save would show.
  WriteIni("[Modes]\nTypeWagon=100\nALSN=1\nTRC=1\nDMP=0\n[ORB_ShCh]\nTypeAntenna=2\n");
  {
    TSettingsFile s(ini, root);
    s.LoadSettings();
    EXPECT_FALSE(s.Modes.ALSN);
    EXPECT_FALSE(s.Modes.TRC);
    EXPECT_TRUE(s.Modes.DMP);
    EXPECT_EQ(s.Sets.TypeAntenna, taNone);
    EXPECT_EQ(MeasuringUnitName(s.Modes), "БПЦ");
    EXPECT_EQ(DeviceName(s.Modes), "ТОЛМ");
    // Saved while memory holds the forced values; the checks after the block prove that the save
    // left the operator's own choices in the file.
    s.SaveSettings();
  }
  EXPECT_EQ(Value(kSecModes, "ALSN"), "1");
  EXPECT_EQ(Value(kSecModes, "DMP"), "0");
  EXPECT_EQ(Value(kSecShCh, "TypeAntenna"), "2");
}

TEST_F(TermSettings, TypeAntennaIsWrittenOnlyForKindsTwoAndThree) {
  for (int kind : {1, 2, 3}) {
    WriteIni("[Modes]\nTypeWagon=" + std::to_string(kind) + "\n[ORB_ShCh]\nTypeAntenna=2\n");
    TSettingsFile s(ini, root);
    s.LoadSettings();
    EXPECT_EQ(s.Sets.TypeAntenna, kind < 2 ? taNone : taALA2);
    // Changed for kind 1 as well, so that the 2 still found in its file can only mean that the key
    // was not written.
    s.Sets.TypeAntenna = taALA1;
    s.SaveSettings();
    EXPECT_EQ(Value(kSecShCh, "TypeAntenna"), kind < 2 ? "2" : "1") << kind;
  }
}

TEST_F(TermSettings, CloseWritesEveryWrittenKeyAndNeverTheInstallationKeys) {
  {
    TSettingsFile s(ini, root);
    s.LoadSettings();
    // Before the save the key still holds the default as text. After it the same setting reads
    // 0,400000005960464, because it has passed through a single-precision field.
    EXPECT_EQ(Value(kSecShCh, "AutoHoldMin"), "0,4");
    // Address, ports, kind, shadow mode and multicast group are changed only to prove that the
    // save ignores them; below, the file still has their defaults. TypeOrdin, LastTripPath and the
    // Sets fields are expected to arrive.
    s.Modes.IP = "10.1.1.1";
    s.Modes.Port = 1;
    s.Modes.TypeWagon = 3;
    s.Modes.ShadowMode = true;
    s.Modes.PortSS = 2;
    s.Modes.MultiCast.IP_Client = "239.1.1.1";
    s.Modes.TypeOrdin = 2;
    s.Modes.LastTripPath = "/trips/Альфа";
    s.Sets.TypeLocomotive = "ЧС2";
    s.Sets.KoefALSN[1][2] = 0.5;
    s.SaveSettings();
    // After the close the writers do nothing.
    s.Modes.TypeOrdin = 3;
    // The file must keep TypeOrdin=2 from the close. Before a close the same call does write, or
    // raises if it cannot, as the last test shows.
    s.SaveModes();
  }
  EXPECT_EQ(Value(kSecModes, "IP"), kDefaultHostIP);
  EXPECT_EQ(Value(kSecModes, "Port"), "705");
  EXPECT_EQ(Value(kSecModes, "TypeWagon"), "1");
  EXPECT_EQ(Value(kSecModes, "ShadowMode"), "0");
  EXPECT_EQ(Value(kSecModes, "PortSS"), "18002");
  EXPECT_EQ(Value(kSecModes, "IP_MultiCast"), kMCEventGroupDefault);
  EXPECT_EQ(Value(kSecModes, "TypeOrdin"), "2");
  EXPECT_EQ(Value(kSecModes, "LastTripPath"), "/trips/Альфа");
  EXPECT_EQ(Value(kSecShCh, "TypeLocomotive"), "ЧС2");
  EXPECT_EQ(Value(kSecShCh, "KoefALSN_Calibr_75_RC"), "0,5");
  // Single fields show the digits of their double value.
  EXPECT_EQ(Value(kSecShCh, "DiameterWheel"), "0,916000008583069");
  EXPECT_EQ(Value(kSecShCh, "Hold_ALS_EN"), "0,0799999982118607");
  EXPECT_EQ(Value(kSecShCh, "AutoHoldMin"), "0,400000005960464");
  EXPECT_EQ(Value(kSecBD, "DataBaseName"), (root / "BD_ORB" / "ORBRTBD.FDB").string());
  EXPECT_EQ(Value(kSecBD, "EnabledSavedBD"), "<absent>");
  TIniFile f(ini);
  // The table has 18 keys, and EnabledSavedBD is the one not written.
  EXPECT_EQ(f.SectionKeys(kSecBD).size(), 17u);
  // The Cyrillic text is stored in code page 1251.
  EXPECT_NE(testing::ReadFileBytes(ini).find(Utf8ToCp1251("ЧС2")), std::string::npos);
}

// Every written key reads back as it was set.
TEST_F(TermSettings, EveryKeyRoundTrips) {
  // Declared outside the block so that the values set there can still be compared after the first
  // object is gone.
  TModes m;
  TSets t;
  {
    TSettingsFile s(ini, root);
    s.LoadSettings();
    s.Modes.ALS_EN = true;
    s.Modes.VisibleTermSOIS = true;
    s.Modes.ControlSpeedALS_EN = 7;
    s.Modes.ShowBalloons = false;
    s.Modes.PathDataFiles = "/data";
    s.Modes.Spectrum = true;
    s.Modes.SpectrumFrqMin = -5;
    s.Modes.SAUTGraphBottomAxisMax = 123;
    s.Modes.SoundDevices.OutputLevel = 77;
    s.Modes.CalibrFileName = "x.orbclbr";
    s.Modes.TypeALS_EN = 2;
    s.Modes.SelSAUT.SAUT_27 = false;
    s.Sets.Seans = 5;
    s.Sets.Work_Ch = 1;
    s.Sets.SelectHz = 75;
    s.Sets.KoefALS_EN[1] = 0.001;
    s.Sets.AutoCalibr_EN[0] = true;
    s.Sets.Koef_TRC[1][7] = 0.0005;
    s.Sets.Koef_SAUT[1][4] = 6000;
    s.Sets.Hold_SAUT[1][4] = 2000;
    s.Sets.NumTrain = 123456789;
    s.Sets.Offset_KPI = 0.0125f;
    s.Sets.ModeUOR.BoostUOR = 15;
    s.Sets.MaxCurr[3] = 30;
    s.Sets.Altitude.ValueLeft = 300;
    s.Sets.TrackingLength_SAUT = 200;
    s.Sets.ScaleBD = 100;
    // Adds one member to whatever the set held after the load, which is why the whole bit pattern
    // is compared with the copy in t and not with a fixed value.
    s.Sets.AutoCorrectionBD.Include(actKPT);
    s.Sets.AutoPartitionTypeSignalBD = sgntpALSNFall;
    s.Sets.ALSNFallHoldBD = 2.5f;
    // Copied after the last change and before the save, so m and t hold exactly what was handed to
    // the writer.
    m = s.Modes;
    t = s.Sets;
    s.SaveSettings();
  }
  // A second object on the same path, so the values below can come only from the file.
  TSettingsFile r(ini, root);
  r.LoadSettings();
  EXPECT_EQ(r.Modes.ALS_EN, m.ALS_EN);
  EXPECT_EQ(r.Modes.VisibleTermSOIS, m.VisibleTermSOIS);
  EXPECT_EQ(r.Modes.ControlSpeedALS_EN, 7);
  EXPECT_FALSE(r.Modes.ShowBalloons);
  EXPECT_EQ(r.Modes.PathDataFiles, "/data");
  EXPECT_TRUE(r.Modes.Spectrum);
  EXPECT_EQ(r.Modes.SpectrumFrqMin, -5);
  EXPECT_EQ(r.Modes.SAUTGraphBottomAxisMax, 123);
  EXPECT_EQ(r.Modes.SoundDevices.OutputLevel, 77);
  EXPECT_EQ(r.Modes.CalibrFileName, "x.orbclbr");
  EXPECT_EQ(r.Modes.TypeALS_EN, 2);
  EXPECT_FALSE(r.Modes.SelSAUT.SAUT_27);
  EXPECT_EQ(r.Sets.Seans, 5);
  EXPECT_EQ(r.Sets.Work_Ch, 1);
  EXPECT_EQ(r.Sets.SelectHz, 75);
  EXPECT_DOUBLE_EQ(r.Sets.KoefALS_EN[1], 0.001);
  EXPECT_TRUE(r.Sets.AutoCalibr_EN[0]);
  EXPECT_DOUBLE_EQ(r.Sets.Koef_TRC[1][7], 0.0005);
  EXPECT_DOUBLE_EQ(r.Sets.Koef_SAUT[1][4], 6000);
  EXPECT_EQ(r.Sets.Hold_SAUT[1][4], 2000u);
  EXPECT_EQ(r.Sets.NumTrain, 123456789u);
  EXPECT_FLOAT_EQ(r.Sets.Offset_KPI, 0.0125f);
  EXPECT_EQ(r.Sets.ModeUOR.BoostUOR, 15);
  EXPECT_FLOAT_EQ(r.Sets.MaxCurr[3], 30);
  EXPECT_EQ(r.Sets.Altitude.ValueLeft, 300u);
  EXPECT_EQ(r.Sets.TrackingLength_SAUT, 200);
  EXPECT_EQ(r.Sets.ScaleBD, 100u);
  EXPECT_EQ(r.Sets.AutoCorrectionBD.Bits(), t.AutoCorrectionBD.Bits());
  EXPECT_EQ(r.Sets.AutoPartitionTypeSignalBD, sgntpALSNFall);
  EXPECT_FLOAT_EQ(r.Sets.ALSNFallHoldBD, 2.5f);
  EXPECT_EQ(Value(kSecShCh, "Offset_KPI"), "0,0125000001862645");
}

TEST_F(TermSettings, CyrillicValuesInCodePage1251Read) {
  WriteIni("[Modes]\nPathDataFiles=/поездки/Альфа\n[ORB_ShCh]\nTypeLocomotive=ВЛ80с\n");
  TSettingsFile s(ini, root);
  s.LoadSettings();
  EXPECT_EQ(s.Modes.PathDataFiles, "/поездки/Альфа");
  EXPECT_EQ(s.Sets.TypeLocomotive, "ВЛ80с");
}

TEST_F(TermSettings, TractionIndexByTraction) {
  TSets s;
  struct Case {
    int traction, hz, index;
  };
  // Frequency matters only for traction 0, where 50 Hz gives index 1 and both 25 and 75 give 0.
  // Tractions 1 and 2 give 2 and 3.
  for (Case c : {Case{0, 50, 1}, Case{0, 25, 0}, Case{0, 75, 0}, Case{1, 50, 2}, Case{2, 25, 3}}) {
    s.TractionLocomotive = static_cast<std::uint8_t>(c.traction);
    s.SelectHz = static_cast<std::uint8_t>(c.hz);
    EXPECT_EQ(TractionIndex(s), c.index);
  }
  s.TractionLocomotive = 5;
  // Written with try and not EXPECT_THROW because the message is compared too, including the bad
  // value in it. FAIL is reached only if the call returns normally.
  try {
    TractionIndex(s);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Неверно задан тип тяги, значение=5! ");
  }
}

TEST_F(TermSettings, DataDirectoryCheck) {
  std::filesystem::create_directories(dir / "exe");
  ScriptedPrompts prompts;
  TSettingsFile s(ini, root);
  // The loaded path is root/DataFiles, which nobody creates here, so the first check is bound to
  // find it missing.
  s.LoadSettings();
  // Missing: <exe>/DataFiles is made and the operator picks another folder.
  prompts.QueueFolder((dir / "chosen").string());
  // True is returned only when the operator picks a folder. A cancel changes the path as well but
  // gives false, so the result does not say whether PathDataFiles was changed.
  EXPECT_TRUE(s.CheckDataDirectory(prompts, (dir / "exe").string()));
  EXPECT_EQ(s.Modes.PathDataFiles, (dir / "chosen").string());
  EXPECT_TRUE(std::filesystem::is_directory(dir / "exe" / "DataFiles"));
  ASSERT_EQ(prompts.Records().size(), 1u);
  EXPECT_NE(prompts.Records()[0].caption.find("в который сохранялись поездки, не найден."), std::string::npos);
  // Missing again, the operator cancels: <exe>/DataFiles.
  prompts.QueueFolder(std::nullopt);
  EXPECT_FALSE(s.CheckDataDirectory(prompts, (dir / "exe").string()));
  EXPECT_EQ(s.Modes.PathDataFiles, (dir / "exe" / "DataFiles").string());
  // Present: nothing asked.
  EXPECT_FALSE(s.CheckDataDirectory(prompts, (dir / "exe").string()));
  // Still two records after three checks: the last one found the DataFiles folder made by the
  // first and did not ask.
  EXPECT_EQ(prompts.Records().size(), 2u);
}

TEST_F(TermSettings, AFileThatCannotBeWrittenRaises) {
  TSettingsFile s(ini, root);
  s.Modes.TypeOrdin = 2;
  // The file's place is taken by a folder: the rename over it fails for anyone.
  std::filesystem::remove(ini);
  std::filesystem::create_directory(ini);
  // A direct writer passes the failure on to its caller and leaves the folder in place.
  EXPECT_THROW(s.SaveModes(), Exception);
  EXPECT_TRUE(std::filesystem::is_directory(ini));
  // The close swallows the failure.
  s.SaveSettings();
  // The object counts as closed even though nothing could be written, so the caller gets neither
  // an exception nor a second chance to save through it.
  EXPECT_FALSE(s.IsOpen());
}

}  // namespace
}  // namespace orb

/*
 * Checks how the viewer's settings file is loaded, repaired and written back, and what goes to the
 * log. A test writes an ini text or leaves the file missing, loads it through a settings object,
 * then compares the fields, the note lines or the raw bytes on disk. Loading comes first and fills
 * the settings; the two writing calls then put them back, and a second load stands for the next
 * start. The tests share nothing, since the fixture gives each one its own folder, install root,
 * prompts and log name.
 */
#include <gtest/gtest.h>

#include "media/global_log.h"
#include "platform/cp1251.h"
#include "platform/ini_file.h"
#include "testing/scripted_prompts.h"
#include "testing/temp_dir.h"
#include "viewer/core/viewer_settings.h"

namespace orb {
namespace {

using testing::ReadFileBytes;
using testing::ScopedEnv;
using testing::TempDir;

class ViewerSettingsFile : public ::testing::Test {
 protected:
  // Must stay the first member: the initialisers of root, ini and log below call into it, and
  // members are built in declaration order.
  TempDir dir{"viewer-settings"};
  ScopedEnv root{"ORB_ROOT", dir.Str("root")};
  ScriptedPrompts prompts;
  std::filesystem::path ini = dir / "orbview.ini";
  std::string log = dir.Str("orbview.log");

  // The settings object ends with the call, so a later Load reads the file afresh, as a new start
  // would. Nothing is saved explicitly here; tests of the closing write build their own object.
  TViewerSettings Load() {
    TViewerSettingsFile file(ini, prompts, log);
    TViewerSettings s;
    file.LoadProgramSettings(s);
    return s;
  }
  void WriteIni(std::string_view text) { dir.Write("orbview.ini", text); }
};

TEST_F(ViewerSettingsFile, MissingFileGetsEveryKeyAtStartAndSoundAndDirsAtClose) {
  TViewerSettings s;
  {
    TViewerSettingsFile file(ini, prompts, log);
    file.LoadProgramSettings(s);
    std::string text = ReadFileBytes(ini);
    // Parsed anew from disk, so the checks see what the load wrote and not what the settings
    // object holds in memory.
    TIniFile f(ini, TIniEncoding::Utf8);
    EXPECT_EQ(f.SectionKeys("Viewer").size(), 65u);
    EXPECT_EQ(f.SectionKeys("Viewer").front(), "OpenDialog");
    EXPECT_EQ(f.SectionKeys("Viewer").back(), "TypeALS_EN");
    // Keys added by the load spell booleans as words; the save at the end of the test turns the
    // same key into "1".
    EXPECT_EQ(f.ReadString("Viewer", "SelectALS_EN", ""), "True");
    EXPECT_EQ(f.ReadString("Viewer", "SelectStenvar", ""), "True");
    EXPECT_EQ(f.ReadString("Viewer", "SelectTime", ""), "False");
    // Fractions are written with a decimal comma, whatever the C++ literal looks like.
    EXPECT_EQ(f.ReadString("Viewer", "MinLimitCurrentALS_EN", ""), "0,28");
    EXPECT_EQ(f.ReadString("Viewer", "TrackingLengthSAUT", ""), "71");
    EXPECT_EQ(f.ReadString("Word_Acts", "TypeDK", ""), "Стенвар");
    EXPECT_EQ(f.ReadString("Word_Acts", "TypeLocomotive", ""), "МПТ-6.2");
    EXPECT_EQ(f.SectionKeys("ResistBallast").size(), 3u);
    EXPECT_EQ(f.SectionKeys("GeneratorsTF").size(), 4u);
    EXPECT_EQ(f.SectionKeys("BD").size(), 2u);
    TStringList sections;
    f.ReadSections(sections);
    EXPECT_EQ(sections.IndexOf("Sound"), -1);
    EXPECT_EQ(sections.IndexOf("ORBDataDirs"), -1);
    // Words added for booleans read back as the defaults.
    EXPECT_TRUE(s.SelectedSignals.ALSEN);
    // This switch is an integer field, and the word True arrives in it as -1, not 1.
    EXPECT_EQ(s.SelectStenvar, -1);
    // The list becomes the key names of the ORBDataDirs section, in this order, which is checked
    // after the save.
    s.DataDirs = {"/data/a", DefaultDataDir()};
    file.SaveProgramSettings(s);
  }
  TIniFile f(ini, TIniEncoding::Utf8);
  EXPECT_EQ(f.ReadString("Viewer", "SelectALS_EN", ""), "1");
  EXPECT_EQ(f.ReadString("Viewer", "ColorChartALSN", ""), "0");
  EXPECT_EQ(f.SectionKeys("Sound"), (std::vector<std::string>{"UseDirectSound", "InputDevice", "OutputDevice",
                                                                "InputLevel", "OutputLevel"}));
  EXPECT_EQ(f.SectionKeys("ORBDataDirs"), (std::vector<std::string>{"/data/a", DefaultDataDir()}));
  std::string logText = ReadFileBytes(log);
  // The log is compared as bytes: 55 equals signs, CR LF, then the start line in code page 1251. A
  // search for the UTF-8 text would find nothing.
  EXPECT_NE(logText.find(std::string(55, '=') + "\r\n" + Utf8ToCp1251("Запущен ")), std::string::npos);
  EXPECT_NE(logText.find(Utf8ToCp1251("Закрыт ")), std::string::npos);
}

TEST_F(ViewerSettingsFile, BadValuesAreRepairedAndUnparsableOnesReadAsDefaults) {
  WriteIni(
      "[Viewer]\nMinInterval_1=0\nMaxInterval_1=1000\nMaxCurrSaut=1\nMaxLimitCurrentVar=100\n"
      "MinLimitCurrentALS_EN=0\nMinLimitCurrentALSNConst=-1\nMinCurr_0_EN=0\n"
      "MaxLimitCurrentALS_EN=1.5\nMinCurr_0=2,5\nLevel_SNR_ALSN=0x10\nIntTimeALSNSec=True\n");
  TViewerSettings s = Load();
  EXPECT_EQ(s.MinInterval_1, 120);
  EXPECT_EQ(s.MaxInterval_1, 180);
  // The upper bound is inclusive: 1 is kept here, while 1,01 further down is replaced by 0.6.
  EXPECT_DOUBLE_EQ(s.MaxCurrSaut, 1.0);
  EXPECT_FLOAT_EQ(s.MaxLimitCurrentALSN[2], 35.f);
  EXPECT_FLOAT_EQ(s.MinLimitCurrentALSN[3], 1.2f);
  EXPECT_DOUBLE_EQ(s.MinLimitCurrentALS_EN, 0.2);  // repair value, not the default 0.28
  EXPECT_DOUBLE_EQ(s.MinCurr_0_EN, 0.28);
  EXPECT_DOUBLE_EQ(s.DMP_Threshold, 4.0);          // missing: default 0, repaired
  EXPECT_DOUBLE_EQ(s.MaxLimitCurrentALS_EN, 4.0);  // '.' does not parse: the default
  EXPECT_DOUBLE_EQ(s.MinCurr_0, 2.5);
  // A 0x prefix is read as hexadecimal, so 0x10 gives 16.
  EXPECT_EQ(s.Level_SNR_ALSN, 16);
  // The word True in the file does not switch this field on, unlike the words in a freshly made
  // file, which stand beside matching defaults.
  EXPECT_FALSE(s.IntTimeALSNSec);

  WriteIni("[Viewer]\nMaxCurrSaut=1,01\n");
  // The expected value is the float 0.6 widened to double, about 0.60000002. A plain 0.6 would
  // miss the tolerance of EXPECT_DOUBLE_EQ.
  EXPECT_DOUBLE_EQ(Load().MaxCurrSaut, 0.6f);
}

// A value the file holds outside its range is replaced and said once: named
// in the load's notes and in the log, written back at the close, and quiet
// at the next start. Keys the file did not hold are not named.
TEST_F(ViewerSettingsFile, ARepairedValueIsSaidOnce) {
  WriteIni("[Viewer]\nMaxLimitCurrentAuto25=2150\nMinCurrSaut=0\nLevel_SNR_ALSN=0\nMinInterval_1=120\n");
  TViewerSettings s;
  {
    TViewerSettingsFile file(ini, prompts, log);
    file.LoadProgramSettings(s);
    // Comparing whole vectors fixes the number and order of the notes too. MinInterval_1=120 lies
    // in range and so must not appear.
    EXPECT_EQ(file.RepairNotes(),
              (std::vector<std::string>{
                  "Файл настроек: MaxLimitCurrentAuto25 = 2150 вне допустимых пределов, принято 35",
                  "Файл настроек: MinCurrSaut = 0 вне допустимых пределов, принято 0,4",
                  "Файл настроек: Level_SNR_ALSN = 0 вне допустимых пределов, принято 60"}));
    file.SaveProgramSettings(s);
  }
  EXPECT_FLOAT_EQ(s.MaxLimitCurrentALSN[0], 35.f);
  const std::string logText = Cp1251ToUtf8(ReadFileBytes(log));  // the log is kept in code page 1251
  EXPECT_NE(logText.find("MaxLimitCurrentAuto25 = 2150 вне допустимых пределов, принято 35"), std::string::npos);
  // A second object on the same path plays the next start; it stays quiet because the save above
  // stored the repaired values.
  TViewerSettingsFile again(ini, prompts, log);
  TViewerSettings next;
  again.LoadProgramSettings(next);
  EXPECT_TRUE(again.RepairNotes().empty());
  EXPECT_FLOAT_EQ(next.MaxLimitCurrentALSN[0], 35.f);
}

TEST_F(ViewerSettingsFile, SidesTolmDevicesAndSautLength) {
  WriteIni("[Modes]\nTypeWagon=100\n[Viewer]\nLeftDrawSignal=2\nRightDrawSignal=2\nSelectMagnet=0\n"
           "SelectTRC=1\nTrackingLengthSAUT=150\n[BD]\nSelectDirSession=\n");
  TViewerSettings s;
  {
    TViewerSettingsFile file(ini, prompts, log);
    file.LoadProgramSettings(s);
    // Both sides ask for signal 2, so the right one moves on to 3 and the axes show different
    // signals.
    EXPECT_EQ(s.RightDrawSignal, 3);
    // The file asks for TRC and not for the magnet, yet the load leaves just the fourth flag set;
    // the write below stores that choice as SelectMagnet=1 and SelectTRC=0.
    EXPECT_EQ(s.SelectedSignals, (TSelectedSignals{false, false, false, true, false}));
    // The file holds a length 1000 times the field: 150 loads as 0.15 and must be written back as
    // 150.
    EXPECT_DOUBLE_EQ(s.TrackingLengthSAUT, 0.15);
    EXPECT_EQ(s.SelectDirSession, DefaultDataDir());
    file.WriteViewerSettings(s);
  }
  TIniFile f(ini, TIniEncoding::Utf8);
  EXPECT_EQ(f.ReadString("Viewer", "TrackingLengthSAUT", ""), "150");
  EXPECT_EQ(f.ReadString("Viewer", "SelectMagnet", ""), "1");
  EXPECT_EQ(f.ReadString("Viewer", "SelectTRC", ""), "0");
  EXPECT_EQ(f.ReadString("Modes", "TypeWagon", ""), "100");
  EXPECT_EQ(DrawSignalFromInt(6), dwsgnlNull);

  // Both sides at the end of the integers: the right one differs without an overflow.
  WriteIni("[Viewer]\nLeftDrawSignal=2147483647\nRightDrawSignal=2147483647\n");
  TViewerSettings t;
  TViewerSettingsFile(ini, prompts, log).LoadProgramSettings(t);
  EXPECT_EQ(t.LeftDrawSignal, 2147483647);
  // Adding one to the largest int would overflow, so the right side steps down instead.
  EXPECT_EQ(t.RightDrawSignal, 2147483646);
}

TEST_F(ViewerSettingsFile, DataDirectoriesRemovedFromTheListComeBackFromTheFile) {
  WriteIni("[ORBDataDirs]\n/d/one=\n/d/two=\n");
  TViewerSettings s = Load();
  ASSERT_EQ(s.DataDirs, (std::vector<std::string>{"/d/one", "/d/two"}));
  s.DataDirs = {"/d/two", "/d/three"};
  TViewerSettingsFile(ini, prompts, log).WriteViewerSettings(s);
  // Writing merges and does not replace: /d/one is gone from the settings but stays in the file,
  // and /d/three is added after the existing keys.
  EXPECT_EQ(Load().DataDirs, (std::vector<std::string>{"/d/one", "/d/two", "/d/three"}));
}

TEST_F(ViewerSettingsFile, AFailedViewerWriteIsShownOnceAtClose) {
  // Taken from the good path first, so that the failure below comes from writing and not from
  // loading.
  TViewerSettings s = Load();
  // A folder where the file should be: nothing can be written.
  std::filesystem::create_directories(dir / "bad" / "orbview.ini");
  TViewerSettingsFile file(dir / "bad" / "orbview.ini", prompts, log);
  EXPECT_ANY_THROW(file.WriteViewerSettings(s));
  EXPECT_EQ(prompts.Last().text, TViewerSettingsFile::SaveFailedText);
  EXPECT_EQ(prompts.Last().caption, "");
  // Clears the prompt of the direct write, so the count below covers just the closing save, which
  // reports the failure without throwing.
  prompts.Clear();
  file.SaveProgramSettings(s);
  EXPECT_EQ(prompts.Count(), 1u);
}

TEST_F(ViewerSettingsFile, LegacyCodePageFileIsReadAndKeptInItsCodePage) {
  WriteIni(std::string("[Word_Acts]\nTypeDK=\xD2\xE5\xF1\xF2\n"));  // "Тест" in code page 1251
  TViewerSettings s = Load();
  EXPECT_EQ(s.TypeDK, "Тест");
  // Searches the raw bytes after the load: a file turned into UTF-8 would still read correctly but
  // fail here.
  EXPECT_NE(ReadFileBytes(ini).find("TypeDK=\xD2\xE5\xF1\xF2"), std::string::npos);
}

TEST_F(ViewerSettingsFile, TheProgramKeepsItsSettingsAndLogInTheInstallRoot) {
  // Even beside a program in a writable folder (a build tree).
  const std::filesystem::path program = dir / "bin" / "orbview";
  // The program's folder really exists, so the install root has to win over a usable alternative.
  std::filesystem::create_directories(program.parent_path());
  EXPECT_EQ(SettingsFileName(program), dir / "root" / "orbview.ini");
  EXPECT_EQ(cGlobalLog::DefaultLogPath(), (dir / "root" / "orbview.log").string());
}

TEST_F(ViewerSettingsFile, LogIsSilentWhenDisabled) {
  WriteIni("[Viewer]\nEnableWriteLog=0\n");
  Load();
  // The file's absence is the check: a log that was opened but left empty would fail too.
  EXPECT_FALSE(std::filesystem::exists(log));
}

}  // namespace
}  // namespace orb

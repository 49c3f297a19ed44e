// The trip parameters of the main sheet (checked edits into the settings)
// and the conversions between the settings' coefficients and the
// calibration table.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/prompts.h"
#include "terminal/core/term_calibr.h"
#include "terminal/core/term_settings.h"
#include "terminal/core/term_trip_params.h"
#include "testing/scripted_prompts.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

// Fixture for the trip parameter tests. The members build on each other in their order: settings
// needs the folder of root, and params works on the Sets and Modes of settings, so an edit through
// params can be checked in settings.Sets. The counters show how often each callback fired.
struct TripParams : ::testing::Test {
  testing::TempDir root{"orb-tripparams"};
  TSettingsFile settings{root / "orbrecorder.ini", root.Path()};
  TTripParameters params{settings.Sets, settings.Modes};
  int headers = 0, saves = 0, blocks = 0, heights = 0, channels = 0;

  TripParams() {
    params.OnHeadersChanged = [this] { ++headers; };
    // Besides counting, this callback writes the file, so a test can look for an accepted edit in
    // orbrecorder.ini or load it into a second TSettingsFile.
    params.OnSaveGeneral = [this] {
      ++saves;
      settings.SaveSetsGeneral();
    };
    params.OnSettingsBlock = [this] { ++blocks; };
    params.OnAltitudesChanged = [this] { ++heights; };
    params.OnWorkChannelChanged = [this] { ++channels; };
  }
};

// The typed metres are divided by 1000 for the settings: 12,5 becomes 0.0125. The text back has
// two decimals and a comma.
TEST_F(TripParams, CoilOffsetIsTypedInMetresAndKeptInKilometres) {
  EXPECT_TRUE(params.SetOffset("12,5").Ok);
  EXPECT_FLOAT_EQ(settings.Sets.Offset_KPI, 0.0125f);
  EXPECT_EQ(params.OffsetText(), "12,50");
  EXPECT_EQ(headers, 1);
  EXPECT_EQ(blocks, 1);
  // The field is a float, so the file shows the nearest float to 0.0125 at 15 significant digits,
  // again with a decimal comma.
  EXPECT_NE(testing::ReadFileBytes(root / "orbrecorder.ini").find("Offset_KPI=0,0125000001862645"),
            std::string::npos);
  // The same value again changes nothing.
  EXPECT_TRUE(params.SetOffset("12,5").Ok);
  EXPECT_EQ(headers, 1);

  struct Case {
    const char* text;
    const char* caption;
    const char* start;
  };
  const Case refused[] = {
      {"1000,1", " ОРБ-АЛС", "Вынос приёмных катушек относительно оператора,\r не должен превышать 1000 метров!"},
      {"-1000,5", " ОРБ-АЛС", "Вынос приёмных катушек относительно оператора,\r не должен превышать 1000 метров!"},
      {"1,2,3", "", "Введён некорректный вынос приёмных относительно оператора! \r'1,2,3'"},
      {"abc", "", "Введён некорректный вынос приёмных относительно оператора! \r'abc'"},
  };
  // An offset out of range and a text that is no number differ in caption and message. The message
  // is compared by its beginning, so it may go on after that. A refused edit must leave the 12,5 m
  // from above in place.
  for (const Case& c : refused) {
    TEditCheck r = params.SetOffset(c.text);
    EXPECT_FALSE(r.Ok) << c.text;
    EXPECT_EQ(r.Caption, c.caption) << c.text;
    EXPECT_EQ(r.Text.rfind(c.start, 0), 0u) << r.Text;
    EXPECT_FLOAT_EQ(settings.Sets.Offset_KPI, 0.0125f) << c.text;
  }
  // An empty edit is no offset; the negative side is allowed.
  EXPECT_TRUE(params.SetOffset("").Ok);
  EXPECT_EQ(settings.Sets.Offset_KPI, 0.0f);
  EXPECT_TRUE(params.SetOffset("-1000").Ok);
  // The limit itself is accepted: -1000 m is stored as -1 km, while -1000,5 was refused above.
  EXPECT_FLOAT_EQ(settings.Sets.Offset_KPI, -1.0f);
}

TEST_F(TripParams, AntennaHeightsAreHeldToTheirRange) {
  // Heights are clamped to 100..500 instead of being refused, and an empty edit gives the lower
  // limit. The returned height is the one stored.
  const std::pair<const char*, std::uint32_t> cases[] = {{"50", 100}, {"600", 500}, {"", 100}, {"320", 320}};
  for (const auto& [text, height] : cases) {
    EXPECT_EQ(params.ApplyHeight(true, text), height) << text;
    EXPECT_EQ(settings.Sets.Altitude.ValueRight, height);
    // The track position is 600 minus the height, so 100 stands at 500, 500 at 100 and 320 at 280;
    // the range maps onto itself.
    EXPECT_EQ(AntennaTrackPosition(height), 600 - static_cast<int>(height));
  }
  // Set past params, so this change fires no callback and is not in the count of heights at the
  // end.
  settings.Sets.Altitude.ValueLeft = 400;
  params.ApplyHeight(false, "401");
  // Changing one side recomputes the mean, in whole numbers: (320 + 401) / 2 = 360, the half being
  // dropped.
  EXPECT_EQ(settings.Sets.Altitude.ValueMean, (320u + 401u) / 2);
  // The track bar runs the other way.
  EXPECT_EQ(params.ApplyHeightFromTrack(true, 450), 150u);
  // 600 - 450 = 150, the inverse of AntennaTrackPosition.
  EXPECT_EQ(settings.Sets.Altitude.ValueRight, 150u);
  // Each change once: 50->100, 600->500, ""->100, 320, left 401, track 150.
  EXPECT_EQ(heights, 6);
}

TEST_F(TripParams, TrainNumberLocomotiveAndWorkChannel) {
  // An empty number is valid, and here it changes nothing, so the headers are not told.
  EXPECT_TRUE(params.SetTrainNumber("").Ok);
  EXPECT_EQ(params.TrainNumberText(), "");
  EXPECT_EQ(headers, 0);
  EXPECT_TRUE(params.SetTrainNumber("987654321").Ok);
  EXPECT_EQ(settings.Sets.NumTrain, 987654321u);
  EXPECT_EQ(params.TrainNumberText(), "987654321");
  EXPECT_EQ(headers, 1);
  EXPECT_EQ(saves, 1);
  TEditCheck bad = params.SetTrainNumber("12a");
  EXPECT_FALSE(bad.Ok);
  EXPECT_EQ(bad.Text, "Введён некорректный номер поезда! \r'12a' is not a valid integer value");
  // The refused text leaves the earlier number untouched.
  EXPECT_EQ(settings.Sets.NumTrain, 987654321u);

  // 32 characters of the code page, Cyrillic ones too.
  EXPECT_TRUE(params.SetLocomotiveType(std::string("ВЛ80") + std::string(40, 'x')));
  // The cut counts characters, not bytes: four from ВЛ80 and 28 of the 40 x make 32, though the
  // two Cyrillic letters take two bytes each in UTF-8.
  EXPECT_EQ(settings.Sets.TypeLocomotive, "ВЛ80" + std::string(28, 'x'));
  // False means no change: the text is what the cut above already stored. It therefore adds no
  // save, and the two saves are those of the number and the type.
  EXPECT_FALSE(params.SetLocomotiveType("ВЛ80" + std::string(28, 'x')));
  // Both are in the settings file at once (a capture's start reads it again).
  EXPECT_EQ(saves, 2);
  // A second object on the same file shows that the values reached the disk and not just the
  // memory of settings.
  TSettingsFile reread(root / "orbrecorder.ini", root.Path());
  reread.LoadSettings();
  EXPECT_EQ(reread.Sets.TypeLocomotive, settings.Sets.TypeLocomotive);
  EXPECT_EQ(reread.Sets.NumTrain, 987654321u);

  // The stored channel counts from 0 and the caption from 1, so the switch goes 0, 1, 0 with the
  // captions ПК 2 and ПК 1.
  settings.Sets.Work_Ch = 0;
  params.SwitchWorkChannel();
  EXPECT_EQ(settings.Sets.Work_Ch, 1);
  EXPECT_EQ(params.WorkChannelCaption(), "ПК 2");
  params.SwitchWorkChannel();
  EXPECT_EQ(params.WorkChannelCaption(), "ПК 1");
  EXPECT_EQ(channels, 2);
}

TEST_F(TripParams, CoefficientsAndTheCalibrationTableConvertBothWays) {
  TORBCalibr calibr(root.Str("CALIBRATE"));
  TSets& s = settings.Sets;
  // The table holds the reciprocals of the ALSN, ALS_EN and TRC coefficients, which are first held
  // to 0.00001..1 so that a zero cannot be divided by. The Koef_SAUT values pass over as they are.
  s.KoefALSN[0][0] = 0;    // held to 0.00001
  s.KoefALSN[0][1] = 2;    // held to 1
  s.KoefALS_EN[1] = 0.25;  // 4
  s.Koef_TRC[1][7] = 0.5;  // 2
  s.Koef_SAUT[0][2] = 1234.5;
  CalibrFromSettings(s, calibr);
  EXPECT_DOUBLE_EQ(calibr.GetCoeff(0, 0), 100000);
  EXPECT_DOUBLE_EQ(calibr.GetCoeff(0, 1), 1);
  EXPECT_DOUBLE_EQ(calibr.GetCoeff(1, 3), 4);
  // The first index is the table's row. In the columns, ALSN starts at 0, ALS_EN is 3, TRC starts
  // at 4 and SAUT at 12, so Koef_TRC[1][7] lands in cell (1, 11) and Koef_SAUT[0][2] in (0, 14).
  EXPECT_DOUBLE_EQ(calibr.GetCoeff(1, 11), 2);
  EXPECT_DOUBLE_EQ(calibr.GetCoeff(0, 14), 1234.5);
  // Written through the table: its temporary file holds them.
  EXPECT_TRUE(calibr.TempExists());

  // Changes made in the table alone must come back into the settings: 8 in column 4 becomes
  // Koef_TRC[0][0] = 1/8, and 777 in column 16 becomes Koef_SAUT[1][4] unchanged.
  calibr.SetCoeff(0, 4, 8);
  calibr.SetCoeff(1, 16, 777);
  CalibrItemFromSettings(s, calibr, 0, 17);  // no such cell: nothing
  ASSERT_TRUE(SettingsFromCalibr(s, calibr));
  // The way back gives the held values, not the first ones: 0 returns as 0.00001 and 2 as 1.
  EXPECT_DOUBLE_EQ(s.KoefALSN[0][0], 0.00001);
  EXPECT_DOUBLE_EQ(s.KoefALSN[0][1], 1);
  EXPECT_DOUBLE_EQ(s.KoefALS_EN[1], 0.25);
  EXPECT_DOUBLE_EQ(s.Koef_TRC[0][0], 0.125);
  EXPECT_DOUBLE_EQ(s.Koef_SAUT[1][4], 777);
  EXPECT_DOUBLE_EQ(s.Koef_SAUT[0][2], 1234.5);
}

TEST_F(TripParams, StartUpCheckMakesAFileFromTheSettingsOrReadsTheRememberedOne) {
  ScriptedPrompts prompts;
  const std::string dir = root.Str("CALIBRATE");
  settings.Sets.KoefALSN[1][2] = 0.01;
  // The folder has no calibration file yet, so this remembered name cannot be found and the
  // settings are the source left.
  settings.Modes.CalibrFileName = "2020.01.01 00-00-00.orbclbr";
  {
    TORBCalibr calibr(dir);
    CheckCalibrateFile(settings.Sets, settings.Modes, calibr, prompts);
    ASSERT_EQ(calibr.CalibrList().size(), 1u);
    EXPECT_EQ(settings.Modes.CalibrFileName, calibr.CalibrList()[0]);
    EXPECT_DOUBLE_EQ(calibr.GetCoeff(1, 2), 100);
    ASSERT_EQ(prompts.Count(), 1u);
    EXPECT_EQ(prompts.Last().caption, "Корректировка коэффициентов");
    EXPECT_EQ(prompts.Last().text,
              "ВНИМАНИЕ! Файл 2020.01.01 00-00-00.orbclbr\r\nс корректировочными коэффициентами не найден!\r\n"
              "Корректировочные коэффициенты восстановлены \r\nиз файла настроек и сохранены в файле\r\n" +
                  calibr.CurrentFilename() + ".");
  }
  // The next start reads the file back into the settings, without a word.
  prompts.Clear();
  // Differs from the file on purpose: the file holds 100, and reading it must bring back 1/100 =
  // 0.01 over this value.
  settings.Sets.KoefALSN[1][2] = 0.5;
  TORBCalibr calibr(dir);
  CheckCalibrateFile(settings.Sets, settings.Modes, calibr, prompts);
  EXPECT_DOUBLE_EQ(settings.Sets.KoefALSN[1][2], 0.01);
  EXPECT_EQ(prompts.Count(), 0u);
  // A remembered file that is gone: the newest one, with its warning.
  const std::string used = settings.Modes.CalibrFileName;
  // Now the folder does hold a file, so the coefficients come from it, the remembered name is
  // replaced, and the warning names a file as the source instead of the settings.
  settings.Modes.CalibrFileName = "gone.orbclbr";
  TORBCalibr again(dir);
  CheckCalibrateFile(settings.Sets, settings.Modes, again, prompts);
  EXPECT_EQ(settings.Modes.CalibrFileName, used);
  ASSERT_EQ(prompts.Count(), 1u);
  EXPECT_EQ(prompts.Last().text, "ВНИМАНИЕ! Файл gone.orbclbr\r\nс корректировочными коэффициентами не найден!\r\n"
                                 "Корректировочные коэффициенты восстановлены \r\nиз файла " +
                                     used + ".");
}

}  // namespace
}  // namespace orb

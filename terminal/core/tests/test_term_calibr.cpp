/*
 * Runs the calibration store against real files in a temporary folder. A coefficient change goes
 * to the temporary file, ReSave gives that file a dated name taken from its modification time, and
 * SelectFile loads a file back so that GetCoeff can be compared. Touch fixes the modification
 * time, which makes the dated names predictable. The later tests cover a folder that cannot be
 * created, a cell that is not a number, and numbers outside their row's range.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/cp1251.h"
#include "platform/datetime.h"
#include "platform/exception.h"
#include "terminal/core/term_calibr.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

struct TermCalibr : ::testing::Test {
  testing::TempDir root{"orb-calibr"};
  // The initializer reads root, so root has to stay declared above it. The folder itself is not
  // created here: the constructor under test has to do that.
  std::string dir = root.Str("CALIBRATE");

  // Sets a file's modification time.
  static void Touch(const std::string& file, int year, int sec) {
    // Only the year and the second vary, so Touch(file, 2024, 9) leads to the name "2024.05.06
    // 07-08-09.orbclbr". The conversion is by local time, which keeps the expected names the same
    // in every time zone.
    TDateTime t = EncodeDateTime(year, 5, 6, 7, 8, sec, 0);
    struct timespec ts[2];
    ts[0].tv_sec = ts[1].tv_sec = static_cast<std::time_t>(DateTimeToUnixLocal(t));
    ts[0].tv_nsec = ts[1].tv_nsec = 0;
    ::utimensat(AT_FDCWD, file.c_str(), ts, 0);
  }
};

TEST_F(TermCalibr, EmptyFolderEndsWithOneDatedFileOfTheDefaults) {
  TORBCalibr c(dir);
  EXPECT_EQ(c.SelectFile("missing.orbclbr"), 0);
  ASSERT_EQ(c.CalibrList().size(), 1u);
  EXPECT_NE(c.CurrentFilename(), kCalibrTempName);
  EXPECT_EQ(c.CalibrList()[0], c.CurrentFilename());
  TCSVTable t(std::vector<std::string>{});
  t.LoadFromFile(c.CalibrPath(c.CurrentFilename()));
  // Two channels of 17 rows each. A row is channel * 17 + index, so row 17 is the first of ПК2 and
  // row 33 is its last.
  EXPECT_EQ(t.RowCount(), 34);
  EXPECT_EQ(t.GetCellByName("Имя", 0).CellValue, "Kpk1_25");
  EXPECT_EQ(t.GetCellByName("Имя", 33).CellValue, "Kpk2_30978");
  EXPECT_EQ(t.GetCellByName("Сигнал", 3).CellValue, "175 Гц");
  EXPECT_EQ(t.GetCellByName("Группа", 20).CellValue, "АЛС-ЕН");
  EXPECT_EQ(t.GetCellByName("Канал", 17).CellValue, "ПК2");
  EXPECT_EQ(t.GetCellByName("Источник", 0).CellValue, "Оператор ОРБ");
  EXPECT_DOUBLE_EQ(t.GetCellByName("Значение", 17).AsFloat(), 401.344987471306);
  // The file itself: header, CR line ends, code page 1251.
  std::string bytes = testing::ReadFileBytes(c.CalibrPath(c.CurrentFilename()));
  // Searching backwards from position 0 can match only at the start, so this is a prefix test on
  // the raw bytes.
  EXPECT_EQ(bytes.rfind("\xC8\xEC\xFF;\xCA\xE0\xED\xE0\xEB;", 0), 0u);  // "Имя;Канал;"
  EXPECT_EQ(bytes.find('\n'), std::string::npos);
}

TEST_F(TermCalibr, CoefficientsAreNeverBelowOne) {
  TORBCalibr c(dir);
  c.SetCalibrateSource(clbrsrcSOORB);
  c.SetCoeff(0, 5, 0.25);
  EXPECT_EQ(c.GetCoeff(0, 5), 1.0);
  // Column 6, counted from 0, is "Источник"; it holds the source set before the coefficient was
  // changed.
  EXPECT_EQ(c.GetCell(6, 0, 5).CellValue, "СО-ОРБ");
  EXPECT_EQ(c.CurrentFilename(), kCalibrTempName);
  EXPECT_TRUE(c.TempExists());
  c.SetCoeff(1, 16, 6000.5);
  EXPECT_DOUBLE_EQ(c.GetCoeff(1, 16), 6000.5);
  // A table that holds rows: the defaults replace them, 34 again.
  c.SetDefault();
  EXPECT_EQ(c.Table().RowCount(), 34);
}

TEST_F(TermCalibr, ADatedNameIsNeverOverwritten) {
  TORBCalibr c(dir);
  c.SetCoeff(0, 0, 500);
  // ReSave builds the name from this time, so the file has to be touched after the change is
  // written and before the call.
  Touch(c.CalibrPath(kCalibrTempName), 2024, 9);
  EXPECT_TRUE(c.ReSave());
  const std::string first = "2024.05.06 07-08-09.orbclbr";
  EXPECT_EQ(c.CurrentFilename(), first);
  const std::string before = testing::ReadFileBytes(c.CalibrPath(first));
  // A second session within the same second.
  c.SetCoeff(0, 0, 600);
  // The same second again makes the wanted name one that is already taken. ReSave still reports
  // success, but the changes stay in the temporary file.
  Touch(c.CalibrPath(kCalibrTempName), 2024, 9);
  EXPECT_TRUE(c.ReSave());
  EXPECT_EQ(testing::ReadFileBytes(c.CalibrPath(first)), before);
  EXPECT_TRUE(c.TempExists());
  // The temporary file lists after the dated names and is not taken for the newest.
  ASSERT_EQ(c.CalibrList().size(), 2u);
  EXPECT_EQ(c.CalibrList()[1], kCalibrTempName);
  // An empty name picks the newest dated file, so the coefficient read back is 500 and not the 600
  // still in the temporary file.
  EXPECT_EQ(c.SelectFile(""), 0);
  EXPECT_EQ(c.CurrentFilename(), first);
  EXPECT_DOUBLE_EQ(c.GetCoeff(0, 0), 500);
}

TEST_F(TermCalibr, ALeftTemporaryFileGetsItsNameAtTheNextStart) {
  {
    TORBCalibr c(dir);
    c.SetCoeff(0, 1, 700);
    // The program ends without its session's end.
    std::filesystem::copy_file(c.CalibrPath(kCalibrTempName), root / "kept");
  }
  // The folder is rebuilt from the copy taken while the object lived, so nothing done at its
  // destruction can affect what the next start finds.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(root / "kept", std::filesystem::path(dir) / kCalibrTempName);
  // The time has to be set before the constructor below runs, because the constructor already does
  // the renaming.
  Touch(dir + "/" + kCalibrTempName, 2023, 1);
  TORBCalibr c(dir);
  EXPECT_FALSE(c.TempExists());
  EXPECT_EQ(c.CalibrList(), std::vector<std::string>{"2023.05.06 07-08-01.orbclbr"});
  EXPECT_EQ(c.SelectFile("2023.05.06 07-08-01.orbclbr"), 0);
  EXPECT_DOUBLE_EQ(c.GetCoeff(0, 1), 700);
}

TEST_F(TermCalibr, AFolderThatCannotBeMadeIsRefused) {
  // A plain file in the place of the parent folder makes creation fail whatever rights the test
  // runs with.
  testing::WriteFileBytes(root / "file", "x");
  try {
    TORBCalibr c(root.Str("file/CALIBRATE"));
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "не удалось создать каталог \"" + root.Str("file/CALIBRATE") + "\"");
  }
}

TEST_F(TermCalibr, ADamagedFileReadsAsAConversionError) {
  TORBCalibr c(dir);
  testing::WriteFileBytes(std::filesystem::path(dir) / "bad.orbclbr",
                          Utf8ToCp1251("Имя;Канал;Группа;Сигнал;Значение;Дата;Источник\rKpk1_25;ПК1;АЛСН;\"25 Гц\";0.5x;1;x\r"));
  // Selecting the file raises nothing; the bad cell shows up when its coefficient is read.
  c.SelectFile("bad.orbclbr");
  try {
    c.GetCoeff(0, 0);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("0.5x"), std::string::npos) << e.what();
  }
}

// A number outside its row's range (every row of both channels, each end,
// the values met in the field) reads as the row's default, is said once
// however often the file is read, and is never written back by a later save.
TEST_F(TermCalibr, ValuesOutsideTheirRowsRangeReadAsTheDefault) {
  TORBCalibr made(dir);
  made.SelectFile("missing.orbclbr");  // the defaults, saved as a dated file
  const std::string defaults = made.CurrentFilename();
  TCSVTable good(std::vector<std::string>{});
  good.LoadFromFile(made.CalibrPath(defaults));
  for (int row = 0; row < 34; ++row) {
    // Indexes 0 to 11 are limited to 1e5 and 12 to 16 to 1e8. Row 29, for example, is index 12 of
    // the second channel.
    const int index = row % kCalibrRowsPerChannel;
    const double largest = index < 12 ? 1e5 : 1e8;
    for (const char* bad : {"1E300", "-5", "1E29", "0,5", "0", "-1E300"}) {
      SCOPED_TRACE(::testing::Message() << "row " << row << ": " << bad);
      // Each pass starts from a fresh copy of the defaults, so exactly one row is bad.
      TCSVTable t = good;
      t.SetCellByName("Значение", row, TCSVCell(bad));
      t.SaveToFile(made.CalibrPath("bad.orbclbr"));
      // A new object for each value, since the record of what was already reported has to start
      // empty.
      TORBCalibr c(dir);
      std::vector<std::string> said;
      c.OnOutOfRange = [&](const std::string& r) { said.push_back(r); };
      c.SelectFile("bad.orbclbr");
      const auto ch = static_cast<std::uint8_t>(row / kCalibrRowsPerChannel);
      const auto i = static_cast<std::uint8_t>(index);
      EXPECT_DOUBLE_EQ(c.GetCoeff(ch, i), good.GetCellByName("Значение", row).AsFloat());
      ASSERT_EQ(said.size(), 1u);
      EXPECT_EQ(said[0], good.GetCellByName("Имя", row).CellValue);
      c.SelectFile("bad.orbclbr");
      EXPECT_EQ(said.size(), 1u);
      // Another row changed and saved: the bad value is not in the file saved.
      c.SetCoeff(ch, static_cast<std::uint8_t>((index + 1) % kCalibrRowsPerChannel), 2);
      TCSVTable saved(std::vector<std::string>{});
      saved.LoadFromFile(c.CalibrPath(kCalibrTempName));
      EXPECT_NE(saved.GetCellByName("Значение", row).CellValue, bad);
      EXPECT_LE(c.GetCoeff(ch, i), largest);
      // Left in place, the file would be found and renamed by the next pass's constructor.
      std::filesystem::remove(c.CalibrPath(kCalibrTempName));
    }
  }
}

}  // namespace
}  // namespace orb

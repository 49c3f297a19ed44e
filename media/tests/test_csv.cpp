/*
 * Checks how TCSVTable and TCSVCell turn values into semicolon-separated text and back. The
 * in-memory tests fill a table by rows, single cells or whole text and compare CSVText, where the
 * header is the first line and each line ends in a lone CR. Cells are addressed by column, then by
 * row, with row 0 being the first line after the header. The file tests save and load in a
 * temporary folder and compare raw bytes, which pins the encoding as well as the text.
 */
#include "media/csv.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "media/media_errors.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

namespace fs = std::filesystem;

struct QuoteCase {
  std::string field;
  std::string written;  // the line of one field a plus this field
  // Differs from field only where the writer replaced line breaks: CR LF becomes two blanks, one
  // for each character.
  std::string readBack;
};

TEST(MediaCSVTable, FieldsAreQuotedAsNeededAndReadBack) {
  const QuoteCase cases[] = {
      {"b", "a;b", "b"},
      {"b c", "a;\"b c\"", "b c"},
      {"x;y", "a;\"x;y\"", "x;y"},
      {"he said \"x\"", "a;\"he said \"\"x\"\"\"", "he said \"x\""},
      {"", "a;", ""},
      {"\x01", "a;\"\x01\"", "\x01"},
      // Line breaks inside a field are written as blanks: the line never breaks.
      {"l1\nl2", "a;\"l1 l2\"", "l1 l2"},
      {"l1\r\nl2", "a;\"l1  l2\"", "l1  l2"},
      {"Зв.", "a;Зв.", "Зв."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    TCSVTable t({"A", "B"});
    t.AddRow({"a", c.field});
    // substr(1) drops the leading a of written, which the literal before it already supplies after
    // the header line.
    EXPECT_EQ(t.CSVText(), "A;B\ra" + c.written.substr(1) + "\r");
    // Starts with a different header on purpose: column 1 exists below only because SetCSVText
    // takes the columns from the text.
    TCSVTable back({"x"});
    back.SetCSVText(t.CSVText());
    EXPECT_EQ(back.RowCount(), 1);
    EXPECT_EQ(back.GetCell(1, 0).CellValue, c.readBack);
  }
}

TEST(MediaCSVTable, HeaderWithABlankAndASingleEmptyField) {
  TCSVTable t({"a", "b c"});
  EXPECT_EQ(t.CSVText(), "a;\"b c\"\r");
  EXPECT_EQ(t.GetColName(1), "b c");
  TCSVTable one({""});
  // A lone empty field needs its quotes, since an empty line splits into no fields at all. After a
  // separator, as in "a;", nothing need be written.
  EXPECT_EQ(one.CSVText(), "\"\"\r");
  EXPECT_EQ(one.ColCount(), 1);
}

// An unquoted blank parts fields just as a semicolon does, which is why the writer quotes any
// field with a blank. In the case of four quotes, the outer two enclose a doubled one, which reads
// as a single quote.
TEST(MediaCSVTable, LinesAreReadByTheLenientRules) {
  struct {
    std::string line;
    std::vector<std::string> fields;
  } cases[] = {
      {"x;y;", {"x", "y", ""}},
      {" a ; b", {"a", "b"}},
      {"a b", {"a", "b"}},
      {"\"q;1\";\"\"\"\"", {"q;1", "\""}},
      {"\na;b", {"a", "b"}},  // LF of a CR LF file before the first field
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(TCSVTable::SplitLine(c.line), c.fields);
  }
}

TEST(MediaCSVTable, NumbersUseACommaAndFifteenDigits) {
  // The cell's text is the general comma-decimal one of fifteen digits; its
  // value reads back from it.
  EXPECT_EQ(TCSVCell(0.5).CellValue, "0,5");
  EXPECT_EQ(TCSVCell(5.18518518518519e-6).CellValue, "5,18518518518519E-6");
  for (double v : {0.5, 1.0 / 3.0, 5.18518518518519e-6, 123456789012345.0, -2.0, 0.0}) {
    SCOPED_TRACE(v);
    TCSVCell cell(v);
    EXPECT_EQ(cell.CellValue, FloatToStr(v, CommaFormatSettings()));
    // Rounding to 15 digits shifts a value by at most 5e-15 of its size, within this bound. For
    // 0.0 the bound is zero, so the match must be exact.
    EXPECT_NEAR(cell.AsFloat(), v, std::fabs(v) * 1e-14);  // 15 digits kept
  }
  // Beyond 15 integer digits the exponent form is used; the reader takes
  // positive exponents with or without their sign.
  TCSVCell big(1e20);
  EXPECT_NE(big.CellValue.find('E'), std::string::npos);
  EXPECT_DOUBLE_EQ(big.AsFloat(), 1e20);
  EXPECT_DOUBLE_EQ(TCSVCell("1E20").AsFloat(), 1e20);
  EXPECT_DOUBLE_EQ(TCSVCell("1E+20").AsFloat(), 1e20);

  // The decimal point is refused because only the comma separates decimals; empty text raises too
  // rather than counting as 0.
  EXPECT_THROW(TCSVCell("0.5").AsFloat(), EConvertError);
  EXPECT_THROW(TCSVCell("").AsFloat(), EConvertError);
  EXPECT_THROW(TCSVCell("abc").AsFloat(), EConvertError);
}

TEST(MediaCSVTable, RowValuesOfEveryKind) {
  TCSVTable t({"i", "b", "f", "c", "s", "t"});
  // A bool is written as -1 or 0, not 1 or 0, and a char as the character itself rather than its
  // code.
  t.AddRow({42, true, 2.25, 'z', std::string("текст"), false});
  EXPECT_EQ(t.CSVText(), "i;b;f;c;s;t\r42;-1;2,25;z;текст;0\r");
}

TEST(MediaCSVTable, ShapeAndOutOfRangeAccess) {
  TCSVTable t({"a", "b", "c", "d", "e"});
  EXPECT_EQ(t.RowCount(), 0);
  EXPECT_EQ(t.ColCount(), 5);
  EXPECT_EQ(t.ColumnIndex("C"), 2);
  EXPECT_EQ(t.ColumnIndex("z"), -1);
  EXPECT_EQ(t.GetColName(5), "");

  try {
    // Four values for five columns: the row must be refused whole, so the count below is still 0.
    t.AddRow({1, 2, 3, 4});
    FAIL();
  } catch (const ECSVError& e) {
    EXPECT_STREQ(e.what(), "Количество данных не соответствует количеству столбцов!");
  }
  EXPECT_EQ(t.RowCount(), 0);

  for (int i = 0; i < 3; ++i) t.AddRow({i, 0, 0, 0, 0});
  EXPECT_EQ(t.RowCount(), 3);
  // Three rows are numbered 0 to 2, so row 3 is the first one past the end. Reads there give an
  // empty cell and writes are ignored, while a negative column or a bad row in DeleteRow and
  // InsertRow raises.
  EXPECT_EQ(t.GetCell(0, 3).CellValue, "");
  EXPECT_EQ(t.GetCell(0, 4).CellValue, "");
  EXPECT_EQ(t.GetCell(7, 0).CellValue, "");
  std::string before = t.CSVText();
  t.SetCell(0, 3, TCSVCell("x"));
  t.SetCell(9, 0, TCSVCell("x"));
  t.SetCellByName("nope", 0, TCSVCell("x"));
  EXPECT_EQ(t.CSVText(), before);
  EXPECT_THROW(t.GetCell(-1, 0), EListIndexError);
  EXPECT_THROW(t.DeleteRow(3), EListIndexError);
  EXPECT_THROW(t.InsertRow(4, {0, 0, 0, 0, 0}), EListIndexError);

  t.InsertRow(3, {9, 0, 0, 0, 0});  // Row = RowCount appends
  t.InsertRow(0, {8, 0, 0, 0, 0});
  EXPECT_EQ(t.GetCellByName("A", 0).CellValue, "8");
  // The 9 was appended as row 3 and moved to row 4 when the 8 was inserted in front.
  EXPECT_EQ(t.GetCell(0, 4).CellValue, "9");
  t.DeleteRow(0);
  EXPECT_EQ(t.GetCell(0, 0).CellValue, "0");

  t.ClearRows();
  EXPECT_EQ(t.RowCount(), 0);
  EXPECT_EQ(t.ColCount(), 5);

  TCSVTable empty({"x"});
  // Empty text removes the header as well, whereas ClearRows keeps the columns.
  empty.SetCSVText("");
  EXPECT_EQ(empty.RowCount(), 0);
  EXPECT_EQ(empty.ColCount(), 0);
  EXPECT_EQ(empty.ColumnIndex("x"), -1);
}

TEST(MediaCSVTable, SetCellRebuildsTheLine) {
  TCSVTable t({"a", "b"});
  t.SetCSVText("a;b\r\"x\";\"y\"\r");
  // Changing one cell writes the whole line anew from its values, so the needless quotes around
  // the neighbouring x go too.
  t.SetCell(1, 0, TCSVCell("new value"));
  EXPECT_EQ(t.CSVText(), "a;b\rx;\"new value\"\r");
}

class MediaCSVFile : public ::testing::Test {
 protected:
  orb::testing::TempDir dir_{"orb_csv"};
  // Built from dir_, which must therefore stay declared above it.
  std::string path_ = dir_.Str("t.csv");
};

TEST_F(MediaCSVFile, SavedAsCodePage1251WithCarriageReturnsOnly) {
  TCSVTable t({"Text", "N"});
  t.AddRow({"метка", 1.5});
  t.SaveToFile(path_);
  EXPECT_EQ(orb::testing::ReadFileBytes(path_), "Text;N\r\xEC\xE5\xF2\xEA\xE0;1,5\r");
  TCSVTable back({"Text", "N"});
  back.LoadFromFile(path_);
  EXPECT_EQ(back.GetCellByName("text", 0).CellValue, "метка");
  EXPECT_DOUBLE_EQ(back.GetCellByName("N", 0).AsFloat(), 1.5);
  // Only the temporary file's final name remains.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator()), 1);
}

TEST_F(MediaCSVFile, ByteOrderMarksAreHonoured) {
  std::ofstream(path_, std::ios::binary) << "\xEF\xBB\xBF" << "a;b\r1;ж\r";
  TCSVTable utf8({"a", "b"});
  utf8.LoadFromFile(path_);
  EXPECT_EQ(utf8.GetCell(1, 0).CellValue, "ж");
  std::string u16 = "\xFF\xFE";
  for (char16_t c : std::u16string(u"a;b\r1;ж\r")) {
    // Low byte first, to match the FF FE mark: ж, U+0436, becomes 36 04.
    u16 += static_cast<char>(c & 0xFF);
    u16 += static_cast<char>(c >> 8);
  }
  std::ofstream(path_, std::ios::binary | std::ios::trunc) << u16;
  TCSVTable t({"a", "b"});
  t.LoadFromFile(path_);
  EXPECT_EQ(t.GetCell(1, 0).CellValue, "ж");
  t.SaveToFile(path_);  // written back as code page 1251
  EXPECT_EQ(orb::testing::ReadFileBytes(path_), "a;b\r1;\xE6\r");
}

TEST_F(MediaCSVFile, FailuresKeepWhatIsThere) {
  TCSVTable t({"a"});
  EXPECT_THROW(t.LoadFromFile((dir_ / "missing.csv").string()), ECSVError);
  // The failed load left the header in place.
  EXPECT_EQ(t.CSVText(), "a\r");

  t.SaveToFile(path_);
  if (::geteuid() != 0) {  // root writes into read-only folders
    // Without write permission the folder takes no new file, though t.csv itself could still be
    // overwritten. That the save fails shows it does not write straight into the old file, whose
    // content must survive.
    fs::permissions(dir_.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    t.AddRow({"b"});
    EXPECT_THROW(t.SaveToFile(path_), ECSVError);
    EXPECT_EQ(orb::testing::ReadFileBytes(path_), "a\r");
  }
  EXPECT_THROW(t.SaveToFile((dir_ / "no" / "such.csv").string()), ECSVError);
}

}  // namespace
}  // namespace orb

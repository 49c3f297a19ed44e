// The report document model: parts, table geometry, the progress and cancel
// protocol of the write-out (on the recording office) and the plain-file export.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/office_recorder.h"
#include "reports/report_data.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

struct Step {
  std::string text;
  int progress;
  bool operator==(const Step&) const = default;
};
void PrintTo(const Step& s, std::ostream* os) { *os << "(" << s.text << ", " << s.progress << ")"; }

// A report of n text parts "T0".."Tn-1" captioned "c0".. and a step recorder.
struct Report {
  TRecordingOffice office;
  TReportData report;
  std::vector<Step> steps;
  int cancelAt = -1;  // the step that asks to cancel
  explicit Report(int n) {
    for (int i = 0; i < n; ++i)
      report.CreateText("T" + std::to_string(i), "c" + std::to_string(i), MakeTextParams("текст" + std::to_string(i), taLeftJustify, {}));
    report.OnStep = [this](const std::string& text, int progress, bool& cancel) {
      if (static_cast<int>(steps.size()) == cancelAt) cancel = true;
      steps.push_back({text, progress});
    };
  }
  void Write(const std::string& file = "/tmp/отчёт.doc") { report.InsertToOODoc({.Bridge = &office}, file, opoLandscape); }
};

TEST(ReportData, ProgressRoundsHalvesToEvenAndEndsWithTheDoneText) {
  struct Case {
    int parts;
    std::vector<int> progress;
  } cases[] = {{3, {33, 67, 100}}, {8, {12, 25, 38, 50, 62, 75, 88, 100}}, {0, {}}};
  for (const auto& c : cases) {
    Report r(c.parts);
    r.Write();
    std::vector<Step> expected;
    for (int i = 0; i < c.parts; ++i) expected.push_back({"c" + std::to_string(i), c.progress[static_cast<std::size_t>(i)]});
    expected.push_back({kReportDoneText, 0});
    EXPECT_EQ(r.steps, expected) << c.parts << " parts";
    EXPECT_EQ(r.office.Stored().size(), 1u);
  }
}

TEST(ReportData, ACancelWritesThePartOfItsStepButStoresNothing) {
  for (int k : {1, 2}) {  // the middle part, and the last one
    Report r(3);
    r.cancelAt = k;
    r.Write();
    EXPECT_EQ(r.steps.size(), static_cast<std::size_t>(k + 2));
    EXPECT_EQ(r.steps.back(), (Step{kReportCancelledText, 0}));
    EXPECT_EQ(std::string(kReportCancelledText).substr(0, 1), "C");  // the Latin letter
    EXPECT_TRUE(r.office.Stored().empty()) << "cancel at " << k;
    // Each text part goes in at the document's cursor.
    const auto setText = r.office.CallsOf("Text.insertString");
    EXPECT_EQ(setText.size(), static_cast<std::size_t>(k + 1));
  }
}

TEST(ReportData, APartThatFailsStillReleasesTheWriterAndEndsTheProgress) {
  Report r(2);
  TReportImage& bad = r.report.CreateImage("G", "рисунок", TReportBitmap(4, 2));
  bad.Width = 0;
  EXPECT_THROW(r.Write(), Exception);
  EXPECT_EQ(r.office.Stored().size(), 1u);  // the parts before it
  EXPECT_EQ(r.steps.back(), (Step{kReportDoneText, 0}));
}

TEST(ReportData, NoSuiteIsAClearErrorBeforeAnyStep) {
  Report r(1);
  r.office.ConnectError = "нет";
  try {
    r.Write();
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "LibreOffice(OpenOffice) не установлен!");
  }
  EXPECT_TRUE(r.steps.empty());
}

TEST(ReportTable, GeometryAndColumnWidths) {
  TReportData report;
  TReportTable& t = report.CreateTable("T", "", {"a", "b", "c"});
  report.CreateText("x", "", MakeTextParams("x", taLeftJustify, {}));
  report.CreateTable("U", "", {"a"});
  EXPECT_EQ(report.PartsCount(), 3);
  EXPECT_EQ(report.TablesCount(), 2);
  EXPECT_EQ(t.ColCount(), 1);
  EXPECT_EQ(t.RowCountInHeader(), 1);
  EXPECT_EQ(t.RowCount(), 0);
  t.AddHeaderCellMerge(MakeMergedCell("h", 0, 0, 4, 1, {fsBold}, false));
  EXPECT_EQ(t.ColCount(), 5);
  EXPECT_EQ(t.RowCountInHeader(), 2);
  t.SetColWidths({1000, 2000});
  EXPECT_EQ(t.ColWidth(1), 2000);
  // A new cell resets the widths to equal shares.
  t.AddRowCellMerge(MakeMergedCell("a", 0, 0, 0, 1, {}, false));
  t.AddRowCellMerge(MakeMergedCell("b", 1, 0, 2, 0, {}, false));
  EXPECT_EQ(t.ColCount(), 3);  // now from the row cells
  EXPECT_EQ(t.RowCountInMerge(), 2);
  EXPECT_EQ(t.ColWidth(0), 3333);
  EXPECT_EQ(t.ColWidth(1), 3333);
  try {
    t.SetColWidths({5000, 5001});
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Общая ширина столбцов превышает 100%!");
  }
  EXPECT_EQ(t.ColWidth(0), 3333);
  t.SetColWidths({100, 200, 300, 400});  // surplus ignored
  EXPECT_EQ(t.ColWidth(2), 300);
  EXPECT_THROW(t.ColWidth(3), ERangeError);
  t.AddRow({1, "два\rстроки", 2.5});
  t.AddRow({3, "x", 4});
  EXPECT_THROW(t.AddRow({1, 2}), Exception);
  EXPECT_EQ(t.DataRowCount(), 2);
  EXPECT_EQ(t.RowCount(), 4);
  EXPECT_EQ(t.GetCellText("b", 0), "два\rстроки");  // line breaks stay in the cell
  EXPECT_EQ(t.GetCellText("c", 0), "2,5");
  EXPECT_EQ(t.GetCellText("нет", 0), "");
}

TEST(ReportTable, ClearedAndPlainLayouts) {
  TReportData report;
  TReportTable& t = report.CreateTable("T", "", {"км", "пикет", "ток"});
  t.AddHeaderCellMerge(MakeMergedCell("h", 0, 0, 1, 1, {}, false));
  t.AddRowCellMerge(MakeMergedCell("км", 0, 0, 0, 1, {}, false));
  t.SetColWidths({4000});
  t.ClearHeaderStructure();
  EXPECT_TRUE(t.HeaderStructure().empty());
  EXPECT_EQ(t.RowStructure().size(), 1u);
  EXPECT_EQ(t.ColWidth(0), 4000);  // the columns stay as they were
  t.ClearRowStructure();
  EXPECT_TRUE(t.RowStructure().empty());
  EXPECT_EQ(t.RowCountInMerge(), 1);

  // One single head cell and one single row cell per field, in field order.
  t.SetPlainCellsMerges();
  ASSERT_EQ(t.HeaderStructure().size(), 3u);
  ASSERT_EQ(t.RowStructure().size(), 3u);
  for (int i = 0; i < 3; ++i)
    for (const TMergedCell& c : {t.HeaderStructure()[i], t.RowStructure()[i]}) {
      EXPECT_EQ(c.ParamName, t.FieldNames()[i]);
      EXPECT_EQ(std::vector<int>({c.StartCol, c.StartRow, c.EndCol, c.EndRow}), std::vector<int>({i, 0, i, 0}));
    }
  EXPECT_EQ(t.ColCount(), 3);
  EXPECT_EQ(t.RowCountInHeader(), 1);
  EXPECT_EQ(t.ColWidth(0), 3333);
}

TEST(ReportData, PlainFilesOfTheParts) {
  testing::TempDir dir;
  TReportData report;
  report.CreateText("Текст", "", MakeTextParams("Aя\r", taCenter, {}));
  TReportTable& t = report.CreateTable("Таблица", "", {"a", "b"});
  t.AddRow({1, "x"});
  TReportBitmap picture(3, 2, 0xFF102030);
  report.CreateImage("Рисунок", "", picture);
  report.CreatePageBreak();
  report.Save(dir.Str());
  EXPECT_EQ(testing::ReadFileBytes(dir / "Текст.txt"), std::string("A\0\x4F\x04\r\0", 6));
  EXPECT_TRUE(std::filesystem::exists(dir / "Таблица.csv"));
  EXPECT_EQ(testing::ReadFileBytes(dir / "Рисунок.png").substr(1, 3), "PNG");
  // The picture's format follows the extension, letter case included.
  struct Case {
    const char* name;
    std::string magic;
  } cases[] = {{"a.JPG", "BM"}, {"a.jpg", "\xFF\xD8"}, {"a.bmp", "BM"}, {"a.png", "\x89P"}, {"a.gif", "BM"}};
  for (const auto& c : cases) {
    report.Parts(2).SaveToFile(dir.Str(c.name));
    EXPECT_EQ(testing::ReadFileBytes(dir / c.name).substr(0, 2), c.magic) << c.name;
  }
  EXPECT_EQ(testing::ReadFileBytes(dir / "a.bmp").size(), 54u + 2 * 12);
}

// A report's picture is kept packed: what it gives back (and so every file
// made of it) is the picture given, pixel for pixel, whether its rows are
// runs of a colour, pixels that runs would not make smaller, or a mix, and
// for widths that are and are not multiples of the sixteen pixels compared
// at a time.
TEST(ReportData, APackedPictureGivesBackEveryPixel) {
  auto drawn = [](int w, int h, auto colour) {
    TReportBitmap b(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b.SetPixel(x, y, colour(x, y));
    return b;
  };
  const struct {
    const char* what;
    TReportBitmap picture;
  } cases[] = {
      {"one colour", TReportBitmap(800, 5, 0xFFFFFFFFu)},
      {"one pixel", TReportBitmap(1, 1, 0xFF000000u)},
      {"a chart's lines on a background",
       drawn(37, 6, [](int x, int y) { return x == 16 || x == 36 || y == 2 ? 0xFF0000FFu : 0xFFFFFFFFu; })},
      {"a run ending at a sixteen-pixel block's edge",
       drawn(48, 2, [](int x, int) { return x < 32 ? 0xFF111111u : 0xFF222222u; })},
      {"every pixel its own (rows kept as pixels)",
       drawn(19, 3, [](int x, int y) { return 0xFF000000u + static_cast<std::uint32_t>(x * 7 + y); })},
      {"rows of both kinds",
       drawn(20, 4, [](int x, int y) { return y % 2 ? 0xFF000000u + static_cast<std::uint32_t>(x) : 0xFFABCDEFu; })},
  };
  for (const auto& c : cases) {
    const TPackedBitmap packed(c.picture);
    EXPECT_EQ(packed.Width(), c.picture.Width) << c.what;
    EXPECT_EQ(packed.Height(), c.picture.Height) << c.what;
    const TReportBitmap back = packed.Unpacked();
    EXPECT_EQ(back.Width, c.picture.Width) << c.what;
    EXPECT_EQ(back.Height, c.picture.Height) << c.what;
    EXPECT_EQ(back.Pixels, c.picture.Pixels) << c.what;
  }
  EXPECT_TRUE(TPackedBitmap(TReportBitmap()).Unpacked().Empty());
  // The part's size is the picture's.
  TReportData report;
  const TReportImage& image = report.CreateImage("Рисунок", "", cases[2].picture);
  EXPECT_EQ(image.Width, 37);
  EXPECT_EQ(image.Height, 6);
  EXPECT_EQ(EncodeBitmap(image.Image.Unpacked(), TBitmapFormat::Png),
            EncodeBitmap(cases[2].picture, TBitmapFormat::Png));
}

}  // namespace
}  // namespace orb

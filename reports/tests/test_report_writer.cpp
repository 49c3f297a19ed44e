// The report writer on the recording office: page set-up and header, table
// pieces, separators, merges (head cells right to left), joined equal cells,
// pictures and the stored file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <chrono>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "platform/exception.h"
#include "testing/office_recorder.h"
#include "reports/report_writer.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A table of n data rows with a two-row head over three columns.
TReportTable& SmallTable(TReportData& report, const std::string& name, const std::vector<std::string>& values) {
  TReportTable& t = report.CreateTable(name, "", {"a", "b", "c"});
  t.AddHeaderCellMerge(MakeMergedCell("шапка", 0, 0, 1, 0, {fsBold}, false));
  t.AddHeaderCellMerge(MakeMergedCell("c", 2, 0, 2, 1, {fsBold}, true));
  t.AddHeaderCellMerge(MakeMergedCell("a", 0, 1, 0, 1, {}, false));
  t.AddHeaderCellMerge(MakeMergedCell("b", 1, 1, 1, 1, {}, false));
  for (const char* f : {"a", "b", "c"})
    t.AddRowCellMerge(MakeMergedCell(f, static_cast<int>(f[0] - 'a'), 0, static_cast<int>(f[0] - 'a'), 0, {}, false));
  for (std::size_t i = 0; i < values.size(); ++i) t.AddRow({static_cast<int>(i), values[i], "x"});
  return t;
}

struct Writer {
  TRecordingOffice office;
  // The files handed to the desktop's opener.
  std::vector<std::string> shown;
  std::unique_ptr<TReportWriter> writer;
  explicit Writer(const std::string& file = "/tmp/протокол.doc") {
    TReportOutput output{&office, [this](const std::string& f) { shown.push_back(f); }};
    writer = std::make_unique<TReportWriter>(output, file);
  }
};

TEST(ReportWriter, NewDocumentIsHiddenA4WithTheHeaderLine) {
  Writer w;
  EXPECT_THAT(w.office.Calls(), ::testing::Contains(HasSubstr("loadComponentFromURL(\"private:factory/swriter\"")));
  EXPECT_EQ(w.office.PageStyle()->Properties["BottomMargin"].AsInt(), 500);
  w.writer->SetPaperOrientation(opoLandscape);
  EXPECT_EQ(w.writer->PaperOrientation(), opoLandscape);
  w.writer->AddHeadLine("ОРБ АЛС протокол");
  EXPECT_EQ(w.office.HeaderText(),
            "ОРБ\u00A0АЛС\u00A0протокол стр\u00A0[TextField.PageNumber]\u00A0из\u00A0[TextField.PageCount]\n");
  EXPECT_TRUE(w.office.PageStyle()->Properties["HeaderIsOn"].AsBool());
  EXPECT_EQ(w.office.PageStyle()->Properties["HeaderHeight"].AsInt(), 1000);
  EXPECT_EQ(w.office.PageStyle()->Properties["TopMargin"].AsInt(), 1000);
}

TEST(ReportWriter, LongTablesAreSplitIntoPiecesAfterPageBreaks) {
  Writer w;
  TReportData report;
  std::vector<std::string> values(17, "v");
  TReportTable& t = SmallTable(report, "P", values);
  TReportTable& headOnly = report.CreateTable("H", "", {});
  headOnly.AddHeaderCellMerge(MakeMergedCell("только шапка", 0, 0, 3, 1, {}, false));
  w.writer->AddTable(t);
  w.writer->AddTable(headOnly);
  std::vector<std::pair<std::string, int>> tables;
  for (const auto& table : w.office.Tables()) tables.push_back({table->Name(), table->Rows});
  EXPECT_THAT(tables, ElementsAre(std::pair<std::string, int>{"P0", 2 + 8}, std::pair<std::string, int>{"P1", 2 + 8},
                                  std::pair<std::string, int>{"P2", 2 + 1}, std::pair<std::string, int>{"H0", 2}));
  // Page breaks before the second and third piece only.
  std::string order;
  for (const std::string& call : w.office.Calls()) {
    if (call.find("BreakType := BreakType(4)") != std::string::npos) order += "|";
    if (call.find("TextTable.setName") != std::string::npos) order += "T";
  }
  EXPECT_EQ(order, "T|T|TT");
  EXPECT_EQ(w.office.Table("P2")->CellText("B3"), "v");
  EXPECT_EQ(w.office.Table("P1")->CellText("A3"), "8");
}

TEST(ReportWriter, SeparatorsAccumulateAndTheLastColumnTakesTheRest) {
  Writer w;
  TReportData report;
  TReportTable& t = report.CreateTable("S", "", {});
  for (int i = 0; i < 5; ++i) t.AddHeaderCellMerge(MakeMergedCell("", i, 0, i, 0, {}, false));
  t.SetColWidths({3360, 560, 500, 4750});
  w.writer->AddTable(t);
  auto seps = w.office.Table("S0")->Object->Properties["TableColumnSeparators"];
  std::vector<int> positions;
  for (const auto& s : seps.Items()) positions.push_back(s.Member("Position").AsInt());
  EXPECT_THAT(positions, ElementsAre(3360, 3920, 4420, 9170));
  // A new table's separators are written as they are (each visible), not
  // read from the suite first.
  for (const auto& s : seps.Items()) EXPECT_TRUE(s.Member("IsVisible").AsBool());
  EXPECT_THAT(w.office.Calls(), ::testing::Not(::testing::Contains(::testing::EndsWith(".TableColumnSeparators"))));
}

TEST(ReportWriter, HeadCellsAreMergedFromRightToLeftAndFormatted) {
  Writer w;
  TReportData report;
  SmallTable(report, "M", {"v"});
  w.writer->AddTable(static_cast<TReportTable&>(report.Parts(0)));
  EXPECT_THAT(w.office.Table("M0")->Merges, ElementsAre("C1:C2", "A1:B1"));
  EXPECT_EQ(w.office.Table("M0")->CellText("A1"), "шапка");
  EXPECT_EQ(w.office.Table("M0")->CellText("C1"), "c");
  // The look most cells have goes to the whole piece as one range (its
  // characters through the table's own cursor); the head rows mostly look
  // as the data rows do, so each region gets only its borders (a range's
  // borders are its edges); a cell of its own look gets only what differs,
  // through the table's own cursor moved onto it, which the merges then use.
  const auto own = w.office.CallsOf("TableCursor(M0.A1).");
  ASSERT_EQ(own.size(), 1u + 9u + 5u + 6u);
  EXPECT_EQ(own[0], "TableCursor(M0.A1).gotoCellByName(\"C3\", true)");
  EXPECT_THAT(std::vector<std::string>(own.begin() + 1, own.begin() + 10),
              ::testing::IsSupersetOf({"TableCursor(M0.A1).CharFontName := \"Arial\"",
                                       "TableCursor(M0.A1).CharWeight := float 100",
                                       "TableCursor(M0.A1).ParaAdjust := ParagraphAdjust(3)"}));
  EXPECT_THAT(std::vector<std::string>(own.begin() + 10, own.end()),
              ElementsAre("TableCursor(M0.A1).gotoCellByName(\"A1\", false)",
                          "TableCursor(M0.A1).CharWeight := float 150",
                          "TableCursor(M0.A1).gotoCellByName(\"C1\", false)",
                          "TableCursor(M0.A1).CharRotation := short 900", "TableCursor(M0.A1).CharWeight := float 150",
                          "TableCursor(M0.A1).gotoCellByName(\"C1\", false)",
                          "TableCursor(M0.A1).gotoCellByName(\"C2\", true)", "TableCursor(M0.A1).mergeRange()",
                          "TableCursor(M0.A1).gotoCellByName(\"A1\", false)",
                          "TableCursor(M0.A1).gotoCellByName(\"B1\", true)", "TableCursor(M0.A1).mergeRange()"));
  EXPECT_EQ(w.office.CallsOf("CellRange(M0.A1:C3).VertOrient").size(), 1u);
  EXPECT_TRUE(w.office.CallsOf("CellRange(M0.A1:C3).LeftBorder").empty());
  const auto border = w.office.CallsOf("CellRange(M0.A1:C2).LeftBorder");
  ASSERT_EQ(border.size(), 1u);
  EXPECT_THAT(border[0], HasSubstr("Color=0, InnerLineWidth=0, OuterLineWidth=1"));
  EXPECT_EQ(w.office.CallsOf("CellRange(M0.A3:C3).LeftBorder").size(), 1u);
  EXPECT_TRUE(w.office.CallsOf("CellRange(M0.A1:C2).Back").empty());
  EXPECT_TRUE(w.office.CallsOf("Cell(M0.B2)").empty());
  // The texts went in before the merges, in one call.
  EXPECT_EQ(w.office.CallsOf("CellRange(M0.A1:C3).setDataArray").size(), 1u);
}

TEST(ReportWriter, ARegionOfItsOwnLookGetsOnlyWhatDiffersFromThePiece) {
  Writer w;
  TReportData report;
  TReportTable& t = report.CreateTable("R", "", {"a", "b", "c"});
  for (int i = 0; i < 3; ++i) {
    t.AddHeaderCellMerge(MakeMergedCell(t.FieldNames()[static_cast<std::size_t>(i)], i, 0, i, 0, {fsBold}, false));
    t.AddRowCellMerge(MakeMergedCell(t.FieldNames()[static_cast<std::size_t>(i)], i, 0, i, 0, {}, false));
  }
  for (int i = 0; i < 3; ++i) t.AddRow({i, "v", "w"});
  w.writer->AddTable(t);
  const auto own = w.office.CallsOf("TableCursor(R0.A1).");
  ASSERT_EQ(own.size(), 1u + 9u + 3u);
  EXPECT_EQ(own[0], "TableCursor(R0.A1).gotoCellByName(\"C4\", true)");
  EXPECT_THAT(std::vector<std::string>(own.begin() + 10, own.end()),
              ElementsAre("TableCursor(R0.A1).gotoCellByName(\"A1\", false)",
                          "TableCursor(R0.A1).gotoCellByName(\"C1\", true)",
                          "TableCursor(R0.A1).CharWeight := float 150"));
  for (const char* region : {"CellRange(R0.A1:C1).", "CellRange(R0.A2:C4)."}) {
    const auto calls = w.office.CallsOf(region);
    EXPECT_EQ(calls.size(), 4u) << region;
    EXPECT_THAT(calls, ::testing::Each(HasSubstr("Border := "))) << region;
  }
  EXPECT_TRUE(w.office.CallsOf("Cell(").empty());
}

TEST(ReportWriter, EqualNeighboursOfAJoinedColumnShareOneCell) {
  struct Case {
    std::vector<std::string> values;
    std::vector<std::string> merges;
  } cases[] = {{{"A", "A", "B", "B", "B"}, {"B3:B4", "B5:B7"}}, {{"A", "B"}, {}}, {{"A", "A"}, {"B3:B4"}}};
  for (const auto& c : cases) {
    Writer w;
    TReportData report;
    TReportTable& t = SmallTable(report, "J", c.values);
    t.SetJoinLikeCells(1, true);
    w.writer->AddTable(t);
    auto merges = w.office.Table("J0")->Merges;
    merges.erase(std::remove_if(merges.begin(), merges.end(), [](const std::string& m) { return m[0] != 'B' || m == "B1"; }),
                 merges.end());
    EXPECT_EQ(merges, c.merges);
    EXPECT_EQ(w.office.Table("J0")->CellText("B3"), c.values[0]);
  }
}

TEST(ReportWriter, PicturesKeepTheirAspectAndComeFromATemporaryFile) {
  Writer w;
  TReportData report;
  TReportImage& image = report.CreateImage("График0", "график", TReportBitmap(400, 100));
  w.writer->AddImage(image);
  auto g = w.office.GraphicObject("График0");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->Properties["Width"].AsInt(), 15000);
  EXPECT_EQ(g->Properties["Height"].AsInt(), 3750);
  auto graphic = std::dynamic_pointer_cast<TFakeOfficeObject>(g->Properties["Graphic"].AsObject());
  const std::string url = graphic->Properties["URL"].AsString();
  EXPECT_THAT(url, HasSubstr(".jpg"));
  EXPECT_FALSE(std::filesystem::exists(url.substr(7)));  // removed after loading
}

TEST(ReportWriter, APictureMetAgainIsNotLoadedAgain) {
  Writer w;
  TReportData report;
  TReportBitmap other(400, 100);
  other.SetPixel(3, 3, 0xFF000000u);
  const TReportImage* images[] = {&report.CreateImage("Г0", "", TReportBitmap(400, 100)),
                                  &report.CreateImage("Г1", "", TReportBitmap(400, 100)),
                                  &report.CreateImage("Г2", "", other)};
  for (const TReportImage* image : images) w.writer->AddImage(*image);
  auto graphic = [&](const char* name) { return w.office.GraphicObject(name)->Properties["Graphic"].AsObject(); };
  EXPECT_EQ(graphic("Г0"), graphic("Г1"));
  EXPECT_NE(graphic("Г0"), graphic("Г2"));
  EXPECT_EQ(w.office.CallsOf("GraphicProvider.queryGraphic(").size(), 2u);
  EXPECT_EQ(w.office.GraphicObject("Г1")->Properties["Height"].AsInt(), 3750);
}

TEST(ReportWriter, StoredFileNamesAndTheirFormats) {
  struct Case {
    std::string file;
    std::string stored;
  } cases[] = {{"/tmp/r/a:b.doc", "file:///tmp/r/a_b.doc|MS Word 97"},
               {"/tmp/r/x.pdf", "file:///tmp/r/x.pdf|writer_pdf_Export"},
               {"/tmp/r/x.PDF", "file:///tmp/r/x.PDF|writer_pdf_Export"}};
  for (const auto& c : cases) {
    Writer w(c.file);
    w.writer->Release();
    EXPECT_THAT(w.office.Stored(), ElementsAre(c.stored));
    // A Word document and a PDF file alike go to the desktop's opener,
    // which starts the program the desktop associates with their type.
    ASSERT_EQ(w.shown.size(), 1u) << c.file;
    EXPECT_EQ("file://" + w.shown[0], c.stored.substr(0, c.stored.find('|')));
  }
  Writer w;
  w.writer->BreakSave = true;
  w.writer->Release();
  EXPECT_TRUE(w.office.Stored().empty());
  EXPECT_TRUE(w.shown.empty());
  // A headless output shows nothing.
  TRecordingOffice office;
  TReportWriter headless(TReportOutput{.Bridge = &office}, "/tmp/тихо.pdf");
  EXPECT_NO_THROW(headless.Release());
  EXPECT_EQ(office.Stored().size(), 1u);
}

// Two parts whose names with a piece's number read alike (a table of 81
// rows named T1, whose eleventh piece is T110, and a table T11, whose first
// piece is T110 too): each table of the document has a name of its own, as
// the suite requires.
TEST(ReportWriter, TablesWhoseNamesMeetGetNamesOfTheirOwn) {
  Writer w;
  TReportData report;
  TReportTable& first = SmallTable(report, "T1", std::vector<std::string>(81, "v"));
  TReportTable& second = SmallTable(report, "T11", {"w"});
  w.writer->AddTable(first);
  w.writer->AddTable(second);
  ASSERT_EQ(w.office.Tables().size(), 12u);
  EXPECT_EQ(w.office.Tables()[10]->Name(), "T110");
  EXPECT_EQ(w.office.Tables()[11]->Name(), "T110_2");
}

// A failure of the suite while a part is written names the part in the
// user's words (its caption and table), with the suite's own text beside;
// one while it is stored names the file.
TEST(ReportWriter, AFailureNamesThePartItHappenedIn) {
  const std::string suiteText = "at ./sw/source/core/unocore/unotbl.cxx:3007 (RuntimeException)";
  {
    Writer w;
    TReportData report;
    TReportTable& t = report.CreateTable("TableMagnet0_3", "Участок 1 БУ 4 - таблица магнитного поля", {"a"});
    t.AddHeaderCellMerge(MakeMergedCell("a", 0, 0, 0, 0, {}, false));
    t.AddRowCellMerge(MakeMergedCell("a", 0, 0, 0, 0, {}, false));
    t.AddRow({"1"});
    w.office.FailingCalls["setName(\"TableMagnet0_30\")"] = suiteText;
    try {
      w.writer->AddTable(t);
      w.writer->Release();
      ADD_FAILURE() << "written";
    } catch (const EReportWriteError& e) {
      EXPECT_STREQ(e.what(), "Не удалось записать в документ «Участок 1 БУ 4 - таблица магнитного поля» (TableMagnet0_30)");
      EXPECT_EQ(e.Detail(), suiteText);
      EXPECT_EQ(ReportErrorLogText(e), std::string(e.what()) + ": " + suiteText);
    }
  }
  Writer w("/tmp/r/протокол.pdf");
  w.office.FailingCalls["storeToURL"] = suiteText;
  try {
    w.writer->Release();
    ADD_FAILURE() << "stored";
  } catch (const EReportWriteError& e) {
    // The user reads why in the system's words with the real path; the
    // suite's own text goes to the log.
    EXPECT_EQ(std::string(e.what()), "Не удалось сохранить документ /tmp/r/протокол.pdf: папка /tmp/r не существует.");
    EXPECT_EQ(ReportErrorLogText(e), std::string(e.what()) + ": " + suiteText);
  }
  EXPECT_TRUE(w.shown.empty());
}

TEST(ReportWriter, AStoreThatFailsLeavesNoPartialFile) {
  const auto dir = std::filesystem::temp_directory_path() / ("orb-report-writer-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (const char* name : {"протокол.doc", "протокол.pdf"}) {
    const std::string file = (dir / name).string();
    Writer w(file);
    // The suite wrote part of the document, then the disk was full.
    auto truncate = [file](const TOfficeArgs&) -> TOfficeValue {
      std::ofstream(file, std::ios::binary) << "partial";
      throw Exception("Ошибка записи: нет места на устройстве");
    };
    w.office.Documents().back()->Methods["storeAsURL"] = truncate;
    w.office.Documents().back()->Methods["storeToURL"] = truncate;
    EXPECT_THROW(w.writer->Release(), Exception) << name;
    EXPECT_FALSE(std::filesystem::exists(file)) << name;
    EXPECT_TRUE(w.shown.empty());
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace orb

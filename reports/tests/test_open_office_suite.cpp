// The writer wrapper against the installed office suite: a few documents
// stored as ODT, DOC and PDF and read back. One suite serves every case of
// this program (each start costs seconds), so the program runs as one test.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "platform/office/uno/uno_office.h"
#include "platform/process.h"
#include "reports/open_office.h"
#include "reports/protocol_builder.h"
#include "reports/protocol_options.h"
#include "reports/report_writer.h"
#include "reports/trip_documents.h"
#include "testing/temp_dir.h"
#include "viewer/core/tests/synthetic_trip.h"

namespace orb {
namespace {

TUnoOfficeBridge& Suite() {
  static TUnoOfficeBridge* bridge = new TUnoOfficeBridge();
  return *bridge;
}

// A document kept open for the whole program, so that closing a test's
// document does not end the suite (it ends when its last frame closes).
TOfficeObjectPtr gKeeper;

class SuiteEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    try {
      auto desktop = Suite().ServiceManager()->Invoke("createInstance", {"com.sun.star.frame.Desktop"}).AsObject();
      gKeeper = desktop
                    ->Invoke("loadComponentFromURL", {"private:factory/swriter", "_blank", 0,
                                                      TOfficeValue::PropertyValues({{"Hidden", true}})})
                    .AsObject();
    } catch (const EOfficeError& e) {
      ADD_FAILURE() << e.what();
    }
  }
  void TearDown() override {
    gKeeper.reset();
    Suite().Shutdown();
  }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new SuiteEnvironment);

// A 24-bit BMP picture of width × height pixels.
std::string Bitmap(int width, int height) {
  auto le = [](std::string& s, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  int row = (width * 3 + 3) / 4 * 4;
  std::string s = "BM";
  le(s, 54 + row * height, 4);
  le(s, 0, 4);
  le(s, 54, 4);
  le(s, 40, 4);
  le(s, width, 4);
  le(s, height, 4);
  le(s, 1, 2);
  le(s, 24, 2);
  le(s, 0, 4);
  le(s, row * height, 4);
  le(s, 2835, 4);
  le(s, 2835, 4);
  le(s, 0, 8);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < row; ++x) s += static_cast<char>(x < width * 3 && (x / 3 + y) % 40 < 20 ? 0x40 : 0xE0);
  return s;
}

std::string PdfText(const std::filesystem::path& pdf) {
  std::filesystem::path txt = pdf;
  txt.replace_extension(".txt");
  TExecResult r = ExecAndWait({"pdftotext", "-layout", pdf.string(), txt.string()}, "", 30000);
  EXPECT_TRUE(r.Success()) << r.Error;
  std::ifstream in(txt);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The writer connected to the suite with a new hidden document open.
void OpenNewDocument(TOOWriter& writer) {
  writer.SetConnect(true);
  ASSERT_TRUE(writer.Connect()) << writer.ConnectError();
  writer.OpenDocument("", {oomHidden}, ommAlways);
}

// Likewise, printed on A4 paper of the given orientation.
void OpenNewA4(TOOWriter& writer, TOpenPO orientation) {
  ASSERT_NO_FATAL_FAILURE(OpenNewDocument(writer));
  writer.Printer().SetPaperFormat(opfA4);
  writer.Printer().SetPaperOrientation(orientation);
}

// A second bookmark of a name in use fails and adds nothing.
void ExpectAppendFails(TOOWriter& writer, TOOModelCursor& cursor) {
  try {
    writer.Bookmarks().Append("Пикет", cursor);
    ADD_FAILURE() << "a second bookmark of the same name";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Bookmark with specified name is already exists.");
  }
  EXPECT_EQ(writer.Bookmarks().Count(), 1);
}

TEST(OpenOfficeSuite, DocumentWithHeaderTablePictureAndLandscapePage) {
  testing::TempDir dir;
  TOOWriter writer(Suite());
  ASSERT_NO_FATAL_FAILURE(OpenNewA4(writer, opoLandscape));
  TOOWriterPageStyle& style = writer.PageStyles().Style(0);
  style.Margin().SetBottom(500);
  style.SetHeaderIsOn(true);
  style.SetHeaderHeight(1000);
  style.Margin().SetTop(1000);
  EXPECT_TRUE(style.Landscape());
  EXPECT_EQ(style.Width(), 29700);

  TOOModelCursor& header = style.ModelCursor(owhHeader);
  header.Font().SetFontName("Arial");
  header.Font().SetHeight(12);
  header.Para().SetHoriAlignment(ophBlock);
  header.SetText("ОРБ-АЛС\u00A0проверка стр\u00A0");
  header.CollapseToEnd();
  header.InsertPageNumber();
  header.SetText("\u00A0из\u00A0");
  header.CollapseToEnd();
  header.InsertPageCount();
  header.SetText("\n");

  TOOViewCursor& cursor = writer.ViewCursor();
  cursor.Font().SetWeight(150);
  cursor.Para().SetHoriAlignment(ophCenter);
  cursor.SetText("Протокол измерений");
  cursor.CollapseToEnd();

  TOOTables& tables = writer.Tables();
  tables.Insert(4, 3, "TableProbe0", cursor);
  TOOTable& table = tables.Table("TableProbe0");
  table.SetHoriOrient(ofhoCenter);
  table.SetWidth(14000);
  table.SetColumnSeparators({3360});
  EXPECT_NEAR(table.ColumnSeparator(0), 3360, 5);  // the suite keeps its own rounding
  EXPECT_TRUE(table.MergeCells(1, 0, 3, 0));
  table.Cell(0, 0).SetAsText("Участок");
  table.Cell(1, 0).SetAsText("действующее значение тока, А");
  for (int c = 0; c < 4; ++c) {
    TOOWriterCell& cell = table.Cell(c, 1);
    cell.Font().SetHeight(9);
    cell.Font().SetWeight(150);
    cell.Para().SetHoriAlignment(ophCenter);
    cell.SetVertAlignment(ofvoCenter);
    cell.Border().SetBottom(MakeBorderLine(0, 0, 35, 0));
    cell.SetAsText("знач" + std::to_string(c));
  }
  EXPECT_EQ(table.Cell(1, 1).AsText(), "знач1");
  cursor.GotoEnd(false);
  cursor.SetText("\r");
  cursor.CollapseToEnd();

  auto picture = dir.Write("chart.bmp", Bitmap(400, 200));
  TOOGraphicFrame& frame = writer.GraphicFrames().Append("GraphProbe", cursor);
  frame.SetWidth(15000);
  frame.SetHeight(frame.Width() * 200 / 400);
  frame.SetSurround(owmNone);
  frame.SetVertOrient(ofvoNone);
  frame.SetVertOrientRelation(oroChar);
  frame.LoadFromFile(picture.string());
  EXPECT_EQ(frame.Width(), 15000);
  EXPECT_EQ(frame.Height(), 7500);
  EXPECT_THROW(frame.LoadFromFile(dir.Write("t.txt", "text").string()), Exception);

  std::filesystem::path folder = dir / "Протокол";  // storing makes the folder
  writer.SaveDocument((folder / "a b").string(), "Writer");
  writer.SaveDocument((folder / "a b").string(), "Word97");
  writer.ExportToPDF((folder / "a b").string());
  EXPECT_GT(std::filesystem::file_size(folder / "a b.odt"), 0u);
  EXPECT_GT(std::filesystem::file_size(folder / "a b.doc"), 0u);
  std::string text = PdfText(folder / "a b.pdf");
  EXPECT_NE(text.find("ОРБ-АЛС"), std::string::npos) << text;
  EXPECT_NE(text.find("стр 1 из 1"), std::string::npos) << text;
  EXPECT_NE(text.find("Протокол измерений"), std::string::npos) << text;
  EXPECT_NE(text.find("действующее значение тока, А"), std::string::npos) << text;
  EXPECT_NE(text.find("знач3"), std::string::npos) << text;
  EXPECT_EQ(writer.PageCount(), 1);
  writer.CloseDocument();
  writer.SetConnect(false);
}

// A bookmark, a number format of a cell and the document's locale stay in
// the stored document: opened again, the suite finds them where they were.
// The document's printer (on a machine with no printer queue): A4 once told
// so, and the page with it; a print to a file writes the file, as the suite
// writes it (PostScript through its generic printer, or PDF where the suite
// has no printer at all), with the document's text and the pages asked for.
// The report writer's document is stored on A4 pages.
TEST(OpenOfficeSuite, APrintToAFileWritesTheFile) {
  testing::TempDir dir;
  TOOWriter writer(Suite());
  ASSERT_NO_FATAL_FAILURE(OpenNewA4(writer, opoPortrait));
  EXPECT_EQ(writer.Printer().PaperFormat(), opfA4);
  EXPECT_NEAR(writer.PageStyles().Style(0).Width(), 21000, 1);
  EXPECT_NEAR(writer.PageStyles().Style(0).Height(), 29700, 1);
  TOOModelCursor& c = writer.ModelCursor();
  c.SetText("Печать в файл");
  c.GotoEnd(false);
  c.AppendText("\r");
  c.GotoEnd(false);
  c.SetBreakType(obtPageBefore);
  c.AppendText("Вторая страница");
  const std::string out = dir.Str("печать.ps");
  for (bool pages : {false, true}) {
    SCOPED_TRACE(pages);
    std::filesystem::remove(out);
    std::filesystem::remove(out + ".pdf");
    writer.Printer().SetFileName(out);
    writer.Printer().SetPages("2");
    pages ? writer.Printer().PrintPages({optFileName, optPages}) : writer.Printer().Print({optFileName});
    // A file holds what its name says: PostScript in the file asked for, or
    // PDF (a suite with no printer) under its name with ".pdf", which the
    // printer's file name then gives.
    if (std::filesystem::exists(out)) {
      EXPECT_EQ(testing::ReadFileBytes(out).substr(0, 4), "%!PS");
      EXPECT_EQ(writer.Printer().FileName(), FileNameToURL(out));
      continue;
    }
    const std::string pdf = out + ".pdf";
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_EQ(testing::ReadFileBytes(pdf).substr(0, 4), "%PDF");
    EXPECT_EQ(writer.Printer().FileName(), FileNameToURL(pdf));
    TExecResult text = ExecAndWait({"pdftotext", pdf, dir.Str("печать.txt")}, "", 30000);
    ASSERT_TRUE(text.Success()) << text.Error;
    const std::string printed = testing::ReadFileBytes(dir / "печать.txt");
    EXPECT_NE(printed.find("Вторая страница"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Печать в файл") != std::string::npos, !pages) << printed;
  }
  writer.CloseDocument();

  // The report writer's document: A4, in landscape as the protocol has it.
  TReportWriter report(TReportOutput{&Suite(), {}}, dir.Str("протокол.pdf"));
  report.SetPaperOrientation(opoLandscape);
  EXPECT_EQ(report.OOW().Printer().PaperFormat(), opfA4);
  // Its text is Russian to the suite's spelling, whatever the suite's profile speaks.
  EXPECT_EQ(report.OOW().DocLocale(), (TOpenLocale{"ru", "RU", ""}));
  EXPECT_EQ(report.PaperOrientation(), opoLandscape);
  EXPECT_NEAR(report.OOW().PageStyles().Style(0).Width(), 29700, 1);
  EXPECT_NEAR(report.OOW().PageStyles().Style(0).Height(), 21000, 1);
  report.Release();
  ASSERT_TRUE(std::filesystem::exists(dir.Path() / "протокол.pdf"));
  TExecResult info = ExecAndWait({"pdfinfo", dir.Str("протокол.pdf")}, dir.Str("info.txt"), 30000);
  ASSERT_TRUE(info.Success()) << info.Error;
  EXPECT_NE(testing::ReadFileBytes(dir.Path() / "info.txt").find("(A4)"), std::string::npos)
      << testing::ReadFileBytes(dir.Path() / "info.txt");
}

// A store the suite refuses (a folder in the place of the file): the error
// names the file and says why in the system's words; the suite's own text is
// the detail the log keeps; what is in the way stays.
TEST(OpenOfficeSuite, AStoreTheSuiteRefusesTellsItsReason) {
  testing::TempDir dir;
  const std::string file = dir.Str("протокол.pdf");
  std::filesystem::create_directories(file);
  TReportWriter writer(TReportOutput{&Suite(), {}}, file);
  try {
    writer.Release();
    ADD_FAILURE() << "stored";
  } catch (const EReportWriteError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Не удалось сохранить документ " + file + ": на месте файла находится папка с тем же именем.");
    EXPECT_GT(e.Detail().size(), 10u);
    std::cout << "[ reason   ] " << e.Detail() << std::endl;
  }
  EXPECT_TRUE(std::filesystem::is_directory(file));
}

TEST(OpenOfficeSuite, BookmarksNumberFormatsAndTheLocaleAreStored) {
  testing::TempDir dir;
  const std::string file = (dir / "метки.odt").string();
  int stored = -1;
  {
    TOOWriter writer(Suite());
    ASSERT_NO_FATAL_FAILURE(OpenNewDocument(writer));
    writer.SetDocLocale({"en", "US", ""});
    EXPECT_EQ(writer.GlobalLocale().DecimalSeparator(), ".");
    EXPECT_EQ(writer.GlobalLocale().DecimalSeparator("ru", "RU", ""), ",");
    EXPECT_EQ(writer.GlobalLocale().MeasurementSystem("en", "US", ""), "US");

    TOOModelCursor& cursor = writer.ModelCursor();
    cursor.SetText("Начало. ");
    cursor.CollapseToEnd();
    cursor.SetText("Пикет 12");
    writer.Bookmarks().Append("Пикет", cursor);
    ExpectAppendFails(writer, cursor);
    cursor.GotoEnd(false);
    cursor.SetText(" конец.");
    cursor.CollapseToEnd();
    EXPECT_TRUE(writer.FindFirst("конец", {}));
    EXPECT_EQ(writer.ModelCursor().Text(), "конец");

    TOOTables& tables = writer.Tables();
    tables.Insert(1, 1, "Числа", writer.ViewCursor());
    EXPECT_EQ(writer.NumberFormats().Find("0.000"), -1);
    stored = writer.NumberFormats().Add("0.000");
    EXPECT_EQ(writer.NumberFormats().Add("0.000"), stored);
    TOOWriterCell& cell = tables.Table("Числа").Cell(0, 0);
    cell.SetFormat(stored);
    cell.SetAsNumber(12.5);
    EXPECT_EQ(cell.AsText(), "12.500");
    writer.SaveDocument(file, "Writer");
    writer.CloseDocument();
  }
  ASSERT_TRUE(std::filesystem::exists(file));

  TOOWriter writer(Suite());
  writer.SetConnect(true);
  writer.OpenDocument(file, {oomHidden}, ommAlways);
  EXPECT_EQ(writer.DocLocale(), (TOpenLocale{"en", "US", ""}));
  TOOBookmarks& bookmarks = writer.Bookmarks();
  EXPECT_EQ(bookmarks.Count(), 1);
  ASSERT_TRUE(bookmarks.IsExist("Пикет"));
  TOOModelCursor& cursor = writer.ModelCursor();
  cursor.GotoStart(false);
  bookmarks.Bookmark("Пикет").SetCursorPosition(cursor);
  EXPECT_EQ(cursor.Text(), "Пикет 12");
  const int key = writer.NumberFormats().Find("0.000");
  EXPECT_NE(key, -1);
  TOOWriterCell& cell = writer.Tables().Table("Числа").Cell(0, 0);
  EXPECT_EQ(cell.Format(), key);
  EXPECT_EQ(cell.AsText(), "12.500");
  bookmarks.DeleteByName("Пикет");
  EXPECT_EQ(bookmarks.Count(), 0);
  // A user's page style goes by its place in the family.
  TOOWriterPageStyles& styles = writer.PageStyles();
  const int count = styles.Count();
  styles.Append("Проба");
  ASSERT_EQ(styles.Count(), count + 1);
  int at = -1;
  for (int i = 0; i < styles.Count() && at < 0; ++i)
    if (styles.Style(i).Name() == "Проба") at = i;
  ASSERT_GE(at, 0);
  styles.DeleteByIndex(at);
  EXPECT_EQ(styles.Count(), count);
  writer.CloseDocument();
}

// Writer names the cells of a row by their position: after a horizontal
// merge the cells to its right take new names. Table heads are therefore
// merged from right to left.
TEST(OpenOfficeSuite, HorizontalMergesRenameTheCellsToTheirRight) {
  TOOWriter writer(Suite());
  writer.SetConnect(true);
  writer.OpenDocument("", {oomHidden}, ommAlways);
  writer.Tables().Insert(6, 2, "Guard", writer.ViewCursor());
  TOOTable& table = writer.Tables().Table("Guard");
  EXPECT_TRUE(table.MergeCells(3, 0, 4, 0));
  TOfficeValue names = table.Obj()->Invoke("getCellNames");
  std::vector<std::string> first;
  for (const auto& n : names.Items())
    if (n.AsString().back() == '1') first.push_back(n.AsString());
  EXPECT_EQ(first, (std::vector<std::string>{"A1", "B1", "C1", "D1", "E1"}));
  writer.CloseDocument();
}

// A table piece like one written before is that table stored once and
// inserted from its file: the same cells, merges, looks and paragraph after
// it as the piece made anew, with its own data texts, for a few calls; the
// stored files go with the writer.
// The writer's temporary files go to a test's folder.
struct TTmpDir {
  std::string Old;
  bool Had;
  explicit TTmpDir(const std::string& dir) : Old(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : ""), Had(std::getenv("TMPDIR")) {
    ::setenv("TMPDIR", dir.c_str(), 1);
  }
  ~TTmpDir() { Had ? ::setenv("TMPDIR", Old.c_str(), 1) : ::unsetenv("TMPDIR"); }
};

TEST(OpenOfficeSuite, APieceMetAgainIsTheStoredTableWithItsOwnTexts) {
  testing::TempDir dir;
  TTmpDir tmp(dir.Str(""));
  TReportData report;
  std::vector<TReportTable*> tables;
  // The first texts of the tables: the second piece's (blanks side by side
  // and at the end) and the third's (with a paragraph break) stand in the
  // stored file, the fourth's (a tab) is given by a call to the suite.
  const std::map<std::string, std::string> first = {
      {"A", "A1"}, {"B", " B  1 "}, {"C", "C<&>\"1\"\rвторая"}, {"D", "D\t1"}};
  for (const char* name : {"A", "B", "C", "D"}) {
    TReportTable& t = report.CreateTable(name, "", {"n", "v", "w"});
    t.AddHeaderCellMerge(MakeMergedCell("шапка", 0, 0, 1, 0, {fsBold}, false));
    t.AddHeaderCellMerge(MakeMergedCell("не норма", 2, 0, 2, 1, {fsBold}, true));
    t.AddHeaderCellMerge(MakeMergedCell("номер", 0, 1, 0, 1, {}, false));
    t.AddHeaderCellMerge(MakeMergedCell("значение", 1, 1, 1, 1, {}, false));
    for (int i = 0; i < 3; ++i) t.AddRowCellMerge(MakeMergedCell(t.FieldNames()[static_cast<std::size_t>(i)], i, 0, i, 0, {}, false));
    t.SetColWidths({2000, 5000});
    t.AddRow({first.at(name), "v", "#"});
    t.AddRow({std::string(name) + "2", "v", ""});
    tables.push_back(&t);
  }
  {
    TReportWriter writer({&Suite(), {}}, dir.Str("p.pdf"));
    writer.SetPaperOrientation(opoLandscape);
    std::vector<long long> calls;
    for (TReportTable* t : tables) {
      TReportText caption("T", "", MakeTextParams("Таблица " + t->PartName, taLeftJustify, {fsBold}));
      caption.Params.FontSize = 20;
      writer.AddText(caption);
      const long long before = Suite().Calls();
      writer.AddTable(*t);
      calls.push_back(Suite().Calls() - before);
    }
    // The second piece is stored (and inserted), the third and fourth only
    // inserted, the fourth then given its texts.
    EXPECT_LT(calls[2] * 2, calls[0]) << calls[0] << " " << calls[2];
    EXPECT_GT(calls[3], calls[2]);
    auto text = [&](const std::string& table, const std::string& cell) {
      return writer.OOW().Tables().Table(table).Obj()->Invoke("getCellByName", {cell}).AsObject()->Invoke("getString").AsString();
    };
    auto look = [&](const std::string& table, const std::string& cell, const char* property) {
      auto cursor = writer.OOW().Tables().Table(table).Obj()->Invoke("createCursorByCellName", {cell}).AsObject();
      return cursor->GetProperty(property).Describe();
    };
    const auto names = writer.OOW().Tables().Table("A0").Obj()->Invoke("getCellNames");
    // The third piece's first text as the suite gives it to a cell.
    writer.OOW().Tables().Table("A0").SetTexts(0, 3, {{first.at("C"), "", ""}});
    const std::string cText = text("A0", "A4");
    EXPECT_NE(cText.find("вторая"), std::string::npos);
    for (const char* t : {"B0", "C0", "D0"}) {
      EXPECT_EQ(writer.OOW().Tables().Table(t).Obj()->Invoke("getCellNames"), names) << t;
      EXPECT_EQ(text(t, "A1"), "шапка");
      EXPECT_EQ(text(t, "B1"), "не норма");  // the merged head's second cell
      EXPECT_EQ(text(t, "A3"), t[0] == 'C' ? cText : first.at(std::string(1, t[0])));
      EXPECT_EQ(text(t, "A4"), std::string(1, t[0]) + "2");
      EXPECT_EQ(text(t, "C4"), "");
      for (const char* property : {"CharWeight", "CharRotation", "CharHeight", "ParaAdjust"})
        for (const char* cell : {"A1", "B1", "A2", "B3"})
          EXPECT_EQ(look(t, cell, property), look("A0", cell, property)) << t << " " << cell << " " << property;
    }
    // The paragraphs after the tables look alike.
    std::vector<std::string> after;
    auto e = writer.OOW().Document()->Invoke("getText").AsObject()->Invoke("createEnumeration").AsObject();
    bool table = false;
    while (e->Invoke("hasMoreElements").AsBool()) {
      auto element = e->Invoke("nextElement").AsObject();
      if (element->Invoke("supportsService", {"com.sun.star.text.TextTable"}).AsBool()) {
        table = true;
      } else if (table) {
        after.push_back(element->GetProperty("CharHeight").Describe() + " " + element->GetProperty("CharWeight").Describe() +
                        " " + element->GetProperty("ParaFirstLineIndent").Describe());
        table = false;
      }
    }
    ASSERT_EQ(after.size(), 4u);
    for (std::size_t i = 1; i < after.size(); ++i) EXPECT_EQ(after[i], after[0]);
    writer.Release();
  }
  EXPECT_GT(std::filesystem::file_size(dir.Path() / "p.pdf"), 1000u);
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    EXPECT_EQ(entry.path().filename().string().rfind("orb-tables-", 0), std::string::npos) << entry.path();
}

// A document begun right after the suite died (killed while a cancelled
// document was left open in it) is written by a new suite, however late the
// machine shows the death: its first call does not go to the dead suite.
TEST(OpenOfficeSuite, ADocumentBegunRightAfterTheSuiteWasKilledIsWritten) {
  testing::TempDir dir;
  TUnoOfficeBridge bridge;  // its own: the suite this case kills is no other case's
  auto write = [&](const std::string& name, bool cancelled) {
    TReportWriter writer({&bridge, {}}, dir.Str(name));
    writer.AddText(TReportText("T", "", MakeTextParams("Протокол", taLeftJustify, {})));
    writer.BreakSave = cancelled;
    writer.Release();
  };
  write("отменённый.doc", true);
  const int pid = bridge.SuitePid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  try {
    write("протокол.doc", false);
  } catch (const std::exception& e) {
    ADD_FAILURE() << ReportErrorLogText(e);
  }
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "протокол.doc"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "отменённый.doc"));
  bridge.Shutdown();
}

// The lines of a PDF's page in reading order (a table cell's lines
// together), each without its blanks and hyphens (a line ending in one is
// read as a word going on in the next); empty lines left out.
std::vector<std::string> PageLines(const std::filesystem::path& pdf, int page) {
  const std::filesystem::path txt = pdf.string() + "." + std::to_string(page) + ".txt";
  const TExecResult r =
      ExecAndWait({"pdftotext", "-f", std::to_string(page), "-l", std::to_string(page), pdf.string(), txt.string()}, "",
                  30000);
  EXPECT_TRUE(r.Success()) << r.Error;
  std::ifstream in(txt);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    std::string squeezed;
    for (char c : line)
      if (!std::isspace(static_cast<unsigned char>(c)) && c != '-') squeezed += c;
    if (!squeezed.empty()) lines.push_back(squeezed);
  }
  return lines;
}

int PdfPages(const std::filesystem::path& pdf) {
  const std::filesystem::path out = pdf.string() + ".info";
  const TExecResult r = ExecAndWait({"pdfinfo", pdf.string()}, out.string(), 30000);
  EXPECT_TRUE(r.Success()) << r.Error;
  std::ifstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Pages:", 0) == 0) return std::stoi(line.substr(6));
  return 0;
}

// A long protocol with every option ticked (the magnetisation in the ALS
// section or in its own), a text in each section's header, on a trip whose
// block sections hold 1 to 11 rail circuits: its tables, headings and
// charts fall at every place of a page. On every page of the PDF each data
// row stands whole (no row's tail on the next page), each table head has a
// data row of its table under it (repeated on each page its table spans),
// and each section's heading has what it heads after it.
TEST(OpenOfficeSuite, NoPageOfALongProtocolHoldsOnlyAHeadAHeadingOrARowsTail) {
  testing::SyntheticTripShape shape;
  shape.RailCircuits = 80;
  shape.PointsPerCircuit = 4;
  analysis::TInfoDB trip = testing::MakeSyntheticTrip(shape);
  // Sections of 1, 6, 11, 5, 10 … circuits.
  for (int i = 0, section = 0, left = 1; i < shape.RailCircuits; ++i) {
    auto& o = trip.NumObj[static_cast<std::size_t>(i)];
    o.NameBU = std::to_string(section + 1) + "П";
    // Station names of one to seven lines in their column.
    if (i % 3 == 0) {
      o.NameObj = "Станция";
      for (int k = 0; k < i % 7; ++k) o.NameObj += " Ново-Александровская";
      o.NameObj += " " + std::to_string(i);
    }
    o.AddToReport = true;
    o.RoadName = "Южная";
    o.Traction = 0;
    if (--left == 0) left = 1 + (++section * 5) % 11;
  }
  for (auto& a : trip.ArrObj) a.MeasureLength = 1.0f;
  // Values of each circuit's own: a row is told from the others by them.
  for (std::size_t i = 0; i < trip.Data.size(); ++i) {
    const float v = static_cast<float>(i);
    trip.Data[i].MagnetParams = {v + 0.11f, v + 0.22f, v + 0.33f, v + 0.44f, v + 0.55f, v + 0.66f};
  }
  trip.Districts = {{"А - Б", 0, shape.RailCircuits - 1, true}};
  analysis::BuildBUList(trip);
  for (const bool magnetInALS : {true, false}) {
    SCOPED_TRACE(magnetInALS ? "magnetisation in the ALS section" : "magnetisation in its own section");
    testing::TempDir dir;
    TProtocolOptions options{TProtocolScope{}, dir.Path(), ""};
    options.SelectAll();
    options.FindNode("pfOtherNoShowWithoutErrors")->SetValueAsBool(false);
    options.FindNode("pfMagnetShowInALS")->SetValueAsBool(magnetInALS);
    const std::vector<std::string> headings = {"Раздел АЛС", "Раздел магнитной индукции", "Раздел САУТ"};
    options.FindNode("pfALSPartHeader")->SetValue(headings[0]);
    options.FindNode("pfMagnetPartHeader")->SetValue(headings[1]);
    options.FindNode("pfSAUTPartHeader")->SetValue(headings[2]);
    TProtocolSettings settings;
    TProtocolContext context;
    context.BranchName = "Ветка";
    TProtocolBuilder builder(trip, options.OptionsTree(), settings, context);
    builder.Pictures.RailCircuit = [](int, bool, bool) { return TReportBitmap(800, 500, 0xFF3060A0u); };
    std::unique_ptr<TReportData> report = builder.BuildReport();
    const std::filesystem::path pdf = dir.Path() / "p.pdf";
    report->InsertToOODoc({&Suite(), {}}, pdf.string(), opoLandscape);

    // The data rows of each table piece, each as its cells' texts without
    // blanks and hyphens (a joined column's aside: its text stands once for
    // several rows); the piece each section's heading heads.
    auto squeezed = [](const std::string& s) {
      std::string r;
      for (char c : s)
        if (!std::isspace(static_cast<unsigned char>(c)) && c != '-') r += c;
      return r;
    };
    struct TRow {
      int Piece;
      std::vector<std::string> Cells;
    };
    std::vector<TRow> rows;
    std::vector<std::pair<std::string, int>> headed;  // heading and piece, in the document's order
    int pieces = 0;
    for (int i = 0; i < report->PartsCount(); ++i) {
      const auto* t = dynamic_cast<const TReportTable*>(&report->Parts(i));
      if (!t) continue;
      if (const auto* h = i > 0 ? dynamic_cast<const TReportText*>(&report->Parts(i - 1)) : nullptr;
          h && t->DataRowCount() > 0)
        for (const std::string& heading : headings)
          if (h->Text.rfind(heading, 0) == 0) headed.emplace_back(squeezed(h->Text), pieces);
      for (int r = 0; r < t->DataRowCount(); ++r) {
        TRow row{pieces + r / t->PageRowCount, {}};
        for (int f = 0; f < t->FieldCount(); ++f)
          if (std::string c = squeezed(t->GetCellText(t->FieldNames()[static_cast<std::size_t>(f)], r));
              !c.empty() && !t->JoinLikeCells(f))
            row.Cells.push_back(c);
        rows.push_back(row);
      }
      pieces += (t->DataRowCount() + t->PageRowCount - 1) / t->PageRowCount;
    }
    ASSERT_GT(rows.size(), 100u);
    ASSERT_GE(headed.size(), 10u);
    const int pages = PdfPages(pdf);
    ASSERT_GT(pages, 20);
    std::vector<bool> whole(rows.size(), false);
    std::size_t headingsSeen = 0;
    for (int page = 1; page <= pages; ++page) {
      SCOPED_TRACE("page " + std::to_string(page));
      const std::vector<std::string> lines = PageLines(pdf, page);
      // A cell's text stands on the page as one to eight lines.
      std::set<std::string> texts;
      std::string all;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        all += lines[i];
        std::string t;
        for (std::size_t e = i; e < lines.size() && e < i + 8; ++e) texts.insert(t += lines[e]);
      }
      // The pieces with a whole row on the page.
      std::set<int> withRows;
      for (std::size_t r = 0; r < rows.size(); ++r)
        if (std::all_of(rows[r].Cells.begin(), rows[r].Cells.end(), [&](const std::string& c) { return texts.count(c); })) {
          whole[r] = true;
          withRows.insert(rows[r].Piece);
        }
      // Each table head on the page has rows of its piece under it, and each
      // piece with rows on the page has its head over them.
      int heads = 0;
      const std::string head = "дополнительнаяинформация";
      for (std::size_t h = all.find(head); h != std::string::npos; h = all.find(head, h + 1)) ++heads;
      EXPECT_EQ(heads, static_cast<int>(withRows.size())) << "table heads and pieces with rows differ:\n" << all;
      for (const std::string& line : lines) {
        if (headingsSeen < headed.size() && line == headed[headingsSeen].first) {
          EXPECT_TRUE(withRows.count(headed[headingsSeen++].second)) << "a heading apart from its table: " << line;
        }
      }
    }
    EXPECT_EQ(headingsSeen, headed.size());
    for (std::size_t r = 0; r < rows.size(); ++r)
      EXPECT_TRUE(whole[r]) << "a row split across pages: " << rows[r].Cells[0];
  }
}

// The trip's two small documents, written by the report writer into the
// trip's Протокол folder as Word 97 files.
TEST(OpenOfficeSuite, ScreenshotAndMagnetisationDocumentsOfATrip) {
  testing::TempDir dir;
  const std::string trip = dir.Str("2025.01.15 10-00");
  TReportBitmap picture(120, 60, 0xFF3060A0u);
  const std::vector<TCapturedImage> images = {{"\"ОРБ-АЛС анализ\",\"Графики сигналов\"", picture},
                                              {"один", picture}};
  TAVGDMP a;
  a.MagnR = 1.25f;
  a.Marker = 1;
  const TReportOutput out{&Suite(), {}};
  const std::string shots = WriteSnapshotsDocument(out, images, trip, {});
  const std::string magnet = WriteMagnetDocument(out, {a}, [](int i) { return "метка " + std::to_string(i); }, trip, {});
  EXPECT_EQ(shots, trip + "/Протокол/2025.01.15 10-00 снимки экрана.doc");
  EXPECT_EQ(magnet, trip + "/Протокол/2025.01.15 10-00 магнитное поле.doc");
  for (const std::string& f : {shots, magnet}) {
    ASSERT_TRUE(std::filesystem::exists(f)) << f;
    EXPECT_GT(std::filesystem::file_size(f), 1000u) << f;
  }
}

// Block sections as the protocol writes them, a page break before each but
// the first: a table piece, the chart's paragraph, another table piece (the
// first with equal neighbours of a joined column in one cell); the fifth
// section's table holds a tab, which its stored file cannot hold; every
// fourth section's second table has a row more (a second kind of run, stored
// in the same hidden document as the first kind). Written
// with its runs together, the document has the same paragraphs, looks, page
// breaks, tables and pictures as written part by part: the sections met
// again go in together, with one call for many, the fifth part by part
// between them; each page shows its own section's picture and its number of
// all.
TEST(OpenOfficeSuite, RunsOfTablesAndPicturesMetAgainAreInsertedWithTheirOwnTextsAndPictures) {
  testing::TempDir dir;
  TTmpDir tmp(dir.Str(""));
  constexpr int kSections = 12;
  // A colour of its own for each section's picture.
  std::uint32_t colours[kSections];
  for (int s = 0; s < kSections; ++s)
    colours[s] = 0xFF000000u | (s & 1 ? 0xD00000u : 0x200000u) | (s & 2 ? 0xD000u : 0x2000u) |
                 (s & 4 ? 0xD0u : 0x20u) | static_cast<std::uint32_t>(s / 8 * 0x404040);
  // The report of the first n sections.
  auto value = [](char table, int s) {
    return std::string(1, static_cast<char>(table - 'A' + 'a')) + (table == 'A' ? "<" : "&") + std::to_string(s) +
           (s == 4 && table == 'B' ? "\t>" : ">");
  };
  auto make = [&](TReportData& report, int n) {
    report.CreateText("Caption", "", MakeTextParams("Протокол", taCenter, {fsBold}));
    auto table = [&](const std::string& name, const std::string& value) {
      TReportTable& t = report.CreateTable(name, "", {"n", "v"});
      t.AddHeaderCellMerge(MakeMergedCell("номер", 0, 0, 0, 0, {fsBold}, false));
      t.AddHeaderCellMerge(MakeMergedCell("значение", 1, 0, 1, 0, {fsBold}, false));
      for (int i = 0; i < 2; ++i) t.AddRowCellMerge(MakeMergedCell(t.FieldNames()[static_cast<std::size_t>(i)], i, 0, i, 0, {}, false));
      t.AddRow({name, value});
      if (name[0] == 'B' && name.size() > 1 && std::stoi(name.substr(1)) % 4 == 3) t.AddRow({name, value + "!"});
      if (name[0] != 'A') return;
      t.AddRow({name, value + "+"});
      t.SetJoinLikeCells(0, true);
    };
    for (int s = 0; s < n; ++s) {
      const std::string k = std::to_string(s);
      if (s > 0) report.CreatePageBreak();
      table("A" + k, value('A', s));
      report.CreateImage("G" + k, "", TReportBitmap(200, 100, colours[s]));
      table("B" + k, value('B', s));
    }
  };
  TReportData report, half, two;
  make(report, kSections);
  make(half, kSections / 2);
  make(two, 2);
  // The document's paragraphs and tables in order: a paragraph by its look,
  // its break and the kinds of its portions.
  auto outline = [](TReportWriter& w) {
    std::vector<std::string> items;
    auto e = w.OOW().Document()->Invoke("getText").AsObject()->Invoke("createEnumeration").AsObject();
    while (e->Invoke("hasMoreElements").AsBool()) {
      auto element = e->Invoke("nextElement").AsObject();
      if (element->Invoke("supportsService", {"com.sun.star.text.TextTable"}).AsBool()) {
        items.push_back("table " + element->Invoke("getName").AsString() + " " +
                        element->Invoke("getCellNames").Describe());
        continue;
      }
      std::string item = "paragraph";
      for (const char* property :
           {"CharHeight", "CharWeight", "ParaAdjust", "ParaBackColor", "ParaFirstLineIndent", "BreakType", "PageDescName"})
        item += " " + element->GetProperty(property).Describe();
      auto portions = element->Invoke("createEnumeration").AsObject();
      while (portions->Invoke("hasMoreElements").AsBool())
        item += " " + portions->Invoke("nextElement").AsObject()->GetProperty("TextPortionType").AsString();
      items.push_back(item);
    }
    return items;
  };
  // Writes the report, its runs together (its pictures' files made ahead,
  // as a report does) or not; the calls it took.
  auto write = [&](TReportWriter& writer, bool together, TReportData& report) {
    writer.KeptParts = together;
    if (together) {
      std::vector<const TReportImage*> images;
      for (int i = 0; i < report.PartsCount(); ++i)
        if (auto* image = dynamic_cast<const TReportImage*>(&report.Parts(i))) images.push_back(image);
      writer.EncodeAhead(images);
    }
    writer.AddHeadLine("Проверка");
    const long long before = Suite().Calls();
    for (int i = 0; i < report.PartsCount(); ++i) report.Parts(i).AddToWriter(writer);
    writer.OOW();
    return Suite().Calls() - before;
  };
  std::vector<std::string> partByPart;
  long long partByPartCalls = 0;
  {
    TReportWriter writer({&Suite(), {}}, dir.Str("parts.pdf"));
    partByPartCalls = write(writer, false, report);
    partByPart = outline(writer);
    writer.BreakSave = true;
  }
  long long halfCalls = 0, twoCalls = 0;
  {
    TReportWriter writer({&Suite(), {}}, dir.Str("half.pdf"));
    halfCalls = write(writer, true, half);
    writer.BreakSave = true;
  }
  {
    TReportWriter writer({&Suite(), {}}, dir.Str("two.pdf"));
    twoCalls = write(writer, true, two);
    writer.BreakSave = true;
  }
  TReportWriter writer({&Suite(), {}}, dir.Str("runs.pdf"));
  Suite().ResetCallProfile();
  const long long calls = write(writer, true, report);
  EXPECT_EQ(outline(writer), partByPart);
  // Both kinds of runs were stored in one hidden document.
  EXPECT_EQ(Suite().CallProfile()["invoke loadComponentFromURL"].Count, 1);
  // The second half of the sections costs fewer calls than one section
  // written part by part.
  EXPECT_LT(calls, partByPartCalls);
  EXPECT_LT((calls - halfCalls) * kSections, partByPartCalls) << calls << " " << halfCalls << " " << partByPartCalls;
  // The first of two like sections is stored at once rather than written
  // part by part first and then made again for its stored file: the two
  // cost fewer calls than four sections written part by part.
  EXPECT_LT(twoCalls * kSections, 4 * partByPartCalls) << twoCalls << " " << partByPartCalls;
  auto text = [&](const std::string& table, const std::string& cell) {
    return writer.OOW().Tables().Table(table).Obj()->Invoke("getCellByName", {cell}).AsObject()->Invoke("getString").AsString();
  };
  auto graphics = writer.OOW().Document()->Invoke("getGraphicObjects").AsObject();
  for (int s = 0; s < kSections; ++s) {
    const std::string n = std::to_string(s);
    EXPECT_EQ(text("A" + n + "0", "B2"), value('A', s));
    EXPECT_EQ(text("A" + n + "0", "B3"), value('A', s) + "+");
    EXPECT_EQ(text("A" + n + "0", "A2"), "A" + n);  // the joined cell
    EXPECT_EQ(text("B" + n + "0", "B2"), value('B', s));
    EXPECT_EQ(text("B" + n + "0", "A1"), "номер");
    if (s % 4 == 3) { EXPECT_EQ(text("B" + n + "0", "B3"), value('B', s) + "!"); }
    ASSERT_TRUE(graphics->Invoke("hasByName", {"G" + n}).AsBool()) << n;
    EXPECT_EQ(graphics->Invoke("getByName", {"G" + n}).AsObject()->GetProperty("Height").AsInt(), 7500);
  }
  writer.Release();
  const std::string pdf = PdfText(dir.Path() / "runs.pdf");
  for (int s = 0; s < kSections; ++s)
    EXPECT_NE(pdf.find("стр " + std::to_string(s + 1) + " из " + std::to_string(kSections)), std::string::npos) << pdf;
  // Each page's picture is its section's own.
  const TExecResult r = ExecAndWait({"pdfimages", "-p", dir.Str("runs.pdf"), dir.Str("image")}, "", 30000);
  ASSERT_TRUE(r.Success()) << r.Error;
  for (int s = 0; s < kSections; ++s) {
    std::filesystem::path image;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
      int page = 0, number = 0;
      if (std::sscanf(entry.path().filename().string().c_str(), "image-%d-%d", &page, &number) == 2 && page == s + 1)
        image = entry.path();
    }
    ASSERT_FALSE(image.empty()) << "page " << s + 1;
    std::ifstream in(image, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    in >> magic >> width >> height >> maxval;
    in.get();
    unsigned char rgb[3] = {};
    in.read(reinterpret_cast<char*>(rgb), 3);
    ASSERT_EQ(magic, "P6") << image;
    EXPECT_EQ(width, 200);
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(rgb[k], (colours[s] >> (16 - 8 * k)) & 0xFF, 24) << "page " << s + 1 << " channel " << k;
  }
}

}  // namespace
}  // namespace orb

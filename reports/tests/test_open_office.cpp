// The office-suite writer wrapper on the recording office: the calls that
// reach the suite, in order, with their values.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/office/office_recorder.h"
#include "reports/open_office.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// f fails with exactly this message.
template <class F>
void ExpectError(F f, const char* message) {
  try {
    f();
    ADD_FAILURE() << "no error; expected: " << message;
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), message);
  }
}

TEST(OpenOfficeNames, UrlsCellNamesAndColours) {
  struct UrlCase {
    std::string file, url;
  } urls[] = {{"/tmp/Пр/a b.doc", "file:///tmp/%D0%9F%D1%80/a%20b.doc"},
              {"/tmp/r #1/50%?.doc", "file:///tmp/r%20%231/50%25%3F.doc"},
              {"/tmp/a\\b/../x", "file:///tmp/a/x"},
              {"/tmp/x", "file:///tmp/x"}};
  for (const auto& c : urls) EXPECT_EQ(FileNameToURL(c.file), c.url) << c.file;
  // A relative name is taken in the current folder, never under the root.
  EXPECT_EQ(FileNameToURL("trip/Протокол/x.doc"),
            FileNameToURL((std::filesystem::current_path() / "trip/Протокол/x.doc").string()));
  EXPECT_EQ(FileNameToURL("x").rfind("file:///", 0), 0u);
  struct CellCase {
    int col, row;
    const char* name;
  } cells[] = {{0, 0, "A1"}, {25, 4, "Z5"}, {26, 0, "AA1"}, {51, 2, "AZ3"}, {52, 0, "BA1"}};
  for (const auto& c : cells) EXPECT_EQ(CellName(c.col, c.row), c.name);
  EXPECT_EQ(SwapColor(0x0000FF), 0xFF0000);
  EXPECT_EQ(SwapColor(0x7FAABBCC), 0xCCBBAA);
}

// A writer connected to the recording office with a new hidden document.
struct Document {
  TRecordingOffice office;
  TOOWriter writer{office};
  Document() {
    writer.SetConnect(true);
    writer.OpenDocument("", {oomHidden}, ommAlways);
    office.ClearCalls();
  }
};

TEST(OpenOfficeDocument, OpeningLoadsAHiddenDocumentAndPutsBothCursorsAtItsEnd) {
  TRecordingOffice office;
  TOOWriter writer(office);
  EXPECT_FALSE(writer.Connect());
  writer.SetConnect(true);
  EXPECT_TRUE(writer.Connect());
  writer.OpenDocument("", {oomHidden}, ommAlways);
  auto calls = office.Calls();
  ASSERT_GE(calls.size(), 4u);
  EXPECT_THAT(calls, ::testing::Contains(
                         "Desktop.loadComponentFromURL(\"private:factory/swriter\", \"_blank\", 0, "
                         "[PropertyValue{Name=\"Hidden\", Value=true}, PropertyValue{Name=\"AsTemplate\", Value=false}, "
                         "PropertyValue{Name=\"ReadOnly\", Value=false}, PropertyValue{Name=\"MacroExecutionMode\", "
                         "Value=short 2}])"));
  EXPECT_THAT(office.CallsOf("ViewCursor"), ElementsAre("ViewCursor.gotoEnd(false)", "ViewCursor.collapseToEnd()"));
  EXPECT_THAT(office.CallsOf("ModelCursor"),
              ElementsAre("ModelCursor.gotoEnd(false)", "ModelCursor.collapseToEnd()"));
}

TEST(OpenOfficeDocument, NoSuiteLeavesConnectFalseWithoutAnError) {
  TRecordingOffice office;
  office.ConnectError = "Офисный пакет не найден.";
  TOOWriter writer(office);
  writer.SetConnect(true);
  EXPECT_FALSE(writer.Connect());
  EXPECT_EQ(writer.ConnectError(), "Офисный пакет не найден.");
  EXPECT_THAT(office.Calls(), ElementsAre("ServiceManager"));
}

TEST(OpenOfficeDocument, OpeningAnOpenDocumentAttachesToIt) {
  Document d;
  d.writer.SaveDocument("/tmp/r/x.odt", "");
  auto first = d.writer.Document();
  d.writer.SetConnect(false);
  EXPECT_TRUE(d.writer.Connect());  // writing false keeps the Desktop
  d.writer.OpenDocument("/TMP/R/X.ODT", {oomHidden}, ommAlways);
  EXPECT_EQ(d.writer.Document(), first);
  EXPECT_EQ(d.office.Documents().size(), 1u);
}

TEST(OpenOfficeDocument, FiltersAndExtensionsOfStoredFiles) {
  struct Case {
    std::string file, type, stored;
  } cases[] = {
      {"/r/x", "Word97", "file:///r/x.doc|MS Word 97"},
      {"/r/x.pdf", "Word97", "file:///r/x.pdf.doc|MS Word 97"},
      {"/r/x.ODT", "", "file:///r/x.ODT|writer8"},
      {"/r/x.doc", "Writer", "file:///r/x.doc|MS Word 97"},  // the first row matches by extension
      {"/r/x.rtf", "", "file:///r/x.rtf|Rich Text Format"},
      {"/r/x.txt", "", "file:///r/x.txt.odt|writer8"},
  };
  for (const auto& c : cases) {
    Document d;
    d.writer.SaveDocument(c.file, c.type);
    EXPECT_THAT(d.office.Stored(), ElementsAre(c.stored)) << c.file;
  }
  Document d;
  d.writer.ExportToPDF("/r/x.PDF");
  d.writer.ExportToPDF("/r/x");
  EXPECT_THAT(d.office.Stored(),
              ElementsAre("file:///r/x.PDF|writer_pdf_Export", "file:///r/x.pdf|writer_pdf_Export"));
}

TEST(OpenOfficeDocument, ClosingEndsTheSuiteOnlyWhenNoFrameIsLeft) {
  for (int extra : {0, 1}) {
    Document d;
    d.office.ExtraFrames = extra;
    d.writer.CloseDocument();
    EXPECT_EQ(d.office.Terminated, extra == 0);
    EXPECT_EQ(d.writer.Connect(), extra == 1);
    EXPECT_EQ(d.writer.Document(), nullptr);
  }
}

TEST(OpenOfficeDocument, VisibilityFollowsTheWindowSize) {
  Document d;
  EXPECT_FALSE(d.writer.Visible());
  d.writer.SetVisible(true);
  EXPECT_TRUE(d.writer.Visible());
}

TEST(OpenOfficeProperties, ColoursAndEnums) {
  Document d;
  TOOViewCursor& cursor = d.writer.ViewCursor();
  cursor.Font().SetColor(0x0000FF);
  cursor.Font().SetHeight(12);
  cursor.Font().SetWeight(150);
  cursor.Font().SetPosture(ofpItalic);
  cursor.Font().SetUnderline(ofuSingle);
  cursor.Para().SetHoriAlignment(ophCenter);
  cursor.Para().Margin().SetBottom(50);
  EXPECT_THAT(d.office.Calls(),
              ElementsAre("ViewCursor.CharColor := 16711680", "ViewCursor.CharHeight := float 12",
                          "ViewCursor.CharWeight := float 150", "ViewCursor.CharPosture := FontSlant(2)",
                          "ViewCursor.CharUnderline := short 1", "ViewCursor.ParaAdjust := ParagraphAdjust(3)",
                          "ViewCursor.ParaBottomMargin := 50"));
  std::dynamic_pointer_cast<TFakeOfficeObject>(cursor.Obj())->Properties["CharBackColor"] = 0xAABBCC;
  EXPECT_EQ(cursor.Font().BackColor(), 0xCCBBAA);
}

TEST(OpenOfficeProperties, AnUnboundGroupFails) {
  TOOCharProperties font;
  EXPECT_THROW(font.SetHeight(10), EOfficeError);
}

TEST(OpenOfficeProperties, BorderLinesAreStructuresReadMemberByMember) {
  Document d;
  TOOTables& tables = d.writer.Tables();
  tables.Insert(2, 2, "T", d.writer.ViewCursor());
  TOOWriterCell& cell = tables.Table("T").Cell(0, 0);
  d.office.ClearCalls();
  cell.Border().SetTop(MakeBorderLine(0x0000FF, 0, 35, 0));
  EXPECT_THAT(d.office.Calls(),
              ElementsAre("Cell(T.A1).TopBorder := BorderLine{Color=16711680, InnerLineWidth=0, OuterLineWidth=35, "
                          "LineDistance=0}"));
  d.office.ClearCalls();
  EXPECT_EQ(cell.Border().Top(), MakeBorderLine(0x0000FF, 0, 35, 0));
  EXPECT_EQ(d.office.Calls().size(), 4u);
}

TEST(OpenOfficeCursors, TextIsReplacedUntilTheCursorCollapses) {
  Document d;
  TOOViewCursor& cursor = d.writer.ViewCursor();
  cursor.SetText("один");
  cursor.SetText("два");
  EXPECT_EQ(d.office.BodyText(), "два");
  cursor.CollapseToEnd();
  cursor.SetText(" три");
  EXPECT_EQ(d.office.BodyText(), "два три");
}

TEST(OpenOfficeCursors, PageFieldsAreInsertedWithoutAbsorbingTheText) {
  Document d;
  TOOModelCursor& header = d.writer.PageStyles().Style(0).ModelCursor(owhHeader);
  header.SetText("ОРБ стр ");
  header.CollapseToEnd();
  d.office.ClearCalls();
  header.InsertPageNumber();
  EXPECT_THAT(d.office.Calls(),
              ElementsAre("Document.createInstance(\"com.sun.star.text.TextField.PageNumber\")",
                          "TextField.PageNumber.NumberingType := short 4",
                          "TextField.PageNumber.SubType := PageNumberType(1)", "HeaderTextCursor.getText()",
                          "HeaderText.insertTextContent(<object>, <object>, false)"));
  header.SetText(" из ");
  header.CollapseToEnd();
  header.InsertPageCount();
  EXPECT_EQ(d.office.HeaderText(), "ОРБ стр [TextField.PageNumber] из [TextField.PageCount]");
}

TEST(OpenOfficeCursors, WriterCursorsAreRequired) {
  Document d;
  TOOBaseCursor tableCursor;  // a cursor of another kind than the Writer's
  tableCursor.Bind(d.writer.Document());
  d.office.ClearCalls();
  for (auto action : std::vector<std::function<void()>>{
           [&] { d.writer.Tables().Insert(1, 1, "U", tableCursor); },
           [&] { d.writer.GraphicFrames().Append("G", tableCursor); },
           [&] { d.writer.TextFrames().Append("F", tableCursor); }})
    ExpectError(action, "Cursor must be a Writer property.");
  EXPECT_TRUE(d.office.Calls().empty());
}

TEST(OpenOfficeTables, InsertingMergingAndFormattingCells) {
  Document d;
  TOOTables& tables = d.writer.Tables();
  tables.Insert(5, 3, "P0", d.writer.ViewCursor());
  EXPECT_THAT(d.office.Calls(),
              ElementsAre("Document.createInstance(\"com.sun.star.text.TextTable\")", "TextTable.initialize(3, 5)",
                          "Document.getText()", "Text.insertTextContent(<object>, <object>, false)",
                          "TextTable.setName(\"P0\")"));
  TOOTable& table = tables.Table("P0");
  d.office.ClearCalls();
  EXPECT_TRUE(table.MergeCells(0, 0, 2, 0));
  EXPECT_THAT(d.office.Calls(),
              ElementsAre("TextTable(P0).createCursorByCellName(\"A1\")",
                          "TableCursor(P0.A1).gotoCellByName(\"C1\", true)", "TableCursor(P0.A1).mergeRange()"));
  // A merge of a single cell merges nothing.
  EXPECT_FALSE(table.MergeCells(3, 1, 3, 1));
  EXPECT_THAT(d.office.Table("P0")->Merges, ElementsAre("A1:C1"));

  // One cell wrapper: formatting after the second binding reaches B1 only;
  // the cell's table cursor is made when its characters are first written.
  table.Cell(0, 0).SetAsText("a");
  TOOWriterCell& b1 = table.Cell(1, 0);
  d.office.ClearCalls();
  b1.SetAsText("b");
  b1.Font().SetFontName("Arial");
  b1.SetVertAlignment(ofvoCenter);
  EXPECT_THAT(d.office.Calls(), ElementsAre("Cell(P0.B1).setString(\"b\")", "TextTable(P0).createCursorByCellName(\"B1\")",
                                            "TableCursor(P0.B1).CharFontName := \"Arial\"",
                                            "Cell(P0.B1).VertOrient := short 2"));
  EXPECT_EQ(d.office.Table("P0")->CellText("A1"), "a");
}

TEST(OpenOfficeTables, ColumnSeparatorsAreReadAndWrittenWhole) {
  Document d;
  d.writer.Tables().Insert(4, 1, "S", d.writer.ViewCursor());
  TOOTable& table = d.writer.Tables().Table("S");
  EXPECT_EQ(table.ColumnSeparator(0), 2500);
  table.SetColumnSeparators({2000, 6000, 7000, 9000});  // the surplus one is ignored
  EXPECT_EQ(table.ColumnSeparator(0), 2000);
  EXPECT_EQ(table.ColumnSeparator(1), 6000);
  EXPECT_EQ(table.ColumnSeparator(2), 7000);
  EXPECT_THROW(table.ColumnSeparator(3), EOfficeError);
}

TEST(OpenOfficeTables, RowsColumnsAndBorders) {
  Document d;
  d.writer.Tables().Insert(2, 2, "R", d.writer.ViewCursor());
  TOOTable& table = d.writer.Tables().Table("R");
  d.office.ClearCalls();
  table.Rows().Append(0);
  table.Rows().Insert(0, 0);
  table.Columns().Delete(0, -1);
  EXPECT_THAT(d.office.Calls(), ElementsAre("TextTable(R).getRows()", "Rows(R).getCount()", "Rows(R).insertByIndex(2, 0)"));
  d.office.ClearCalls();
  table.TableBorder().SetAll(MakeBorderLine(0, 0, 2, 0), otbOuter);
  ASSERT_EQ(d.office.Calls().size(), 1u);
  const std::string& set = d.office.Calls()[0];
  EXPECT_THAT(set, HasSubstr("LeftLine=BorderLine{Color=0, InnerLineWidth=0, OuterLineWidth=2"));
  EXPECT_THAT(set, HasSubstr("HorizontalLine=BorderLine{Color=0, InnerLineWidth=0, OuterLineWidth=0"));
  EXPECT_THAT(set, HasSubstr("IsVerticalLineValid=true, IsDistanceValid=false"));
}

TEST(OpenOfficeFrames, AppendingGraphicObjects) {
  Document d;
  d.writer.TextFrames().Append("F", d.writer.ViewCursor());
  ExpectError([&] { d.writer.GraphicFrames().Append("F", d.writer.ViewCursor()); },
              "Frame with specified name is already exists.");
  d.office.ClearCalls();
  d.writer.GraphicFrames().Append("", d.writer.ViewCursor());
  EXPECT_THAT(d.office.CallsOf("TextGraphicObject.setName"), ElementsAre());
  EXPECT_THAT(d.office.Calls(), ::testing::Contains("Text.insertTextContent(<object>, <object>, true)"));
}

TEST(OpenOfficeFrames, LoadingPictures) {
  testing::TempDir dir;
  auto picture = dir.Write("a.bmp", std::string("BM") + std::string(60, '\0'));
  auto second = dir.Write("b b.png", std::string("\x89PNG\r\n\x1a\n", 8));
  auto text = dir.Write("t.txt", "not a picture");
  Document d;
  TOOGraphicFrame& frame = d.writer.GraphicFrames().Append("G", d.writer.ViewCursor());
  d.office.ClearCalls();
  ExpectError([&] { frame.LoadFromFile(dir.Str("missing.bmp")); }, "File not found.");
  EXPECT_TRUE(d.office.Calls().empty());
  ExpectError([&] { frame.LoadFromFile(text.string()); }, "File format not support.");
  EXPECT_THAT(d.office.CallsOf("TextGraphicObject(G).Graphic"), ElementsAre());
  frame.LoadFromFile(picture.string());
  frame.LoadFromFile(second.string());
  EXPECT_THAT(d.office.CallsOf("TextGraphicObject(G).Graphic"),
              ElementsAre("TextGraphicObject(G).Graphic", "TextGraphicObject(G).Graphic := <object>",
                          "TextGraphicObject(G).Graphic", "TextGraphicObject(G).Graphic := empty",
                          "TextGraphicObject(G).Graphic := <object>"));
  auto graphic = d.office.GraphicObject("G")->Properties["Graphic"].AsObject();
  EXPECT_EQ(std::dynamic_pointer_cast<TFakeOfficeObject>(graphic)->Properties["URL"].AsString(),
            FileNameToURL(second.string()));
}

TEST(OpenOfficePageStyles, LandscapeSwapsTheSizeOnce) {
  Document d;
  TOOWriterPageStyle& style = d.writer.PageStyles().Style(0);
  style.SetLandscape(true);
  EXPECT_EQ(style.Width(), 29700);
  EXPECT_EQ(style.Height(), 21000);
  EXPECT_TRUE(style.Landscape());
  d.office.ClearCalls();
  style.SetLandscape(true);
  EXPECT_THAT(d.office.Calls(), ElementsAre("PageStyle(Standard).IsLandscape"));
  ExpectError([&] { style.SetName("Другой"); }, "Specified page style is the default style.");
}

TEST(OpenOfficePageStyles, HeaderCursorIsMadeAgainOnlyForAnotherKind) {
  Document d;
  TOOWriterPageStyle& style = d.writer.PageStyles().Style(0);
  TOOModelCursor* first = &style.ModelCursor(owhHeader);
  auto bound = first->Obj();
  style.ModelCursor(owhHeader);
  EXPECT_EQ(style.ModelCursor(owhHeader).Obj(), bound);
  style.ModelCursor(owhFooter);
  EXPECT_NE(style.ModelCursor(owhHeader).Obj(), bound);
  EXPECT_THROW(style.ModelCursor(owhNone), Exception);
  EXPECT_EQ(first->FWriterHFType, owhNone);
}

TEST(OpenOfficePrinter, SettingsArePassedBackWhole) {
  Document d;
  TOOWriterPrinter& printer = d.writer.Printer();
  EXPECT_EQ(printer.PaperFormat(), opfA4);
  printer.SetPaperOrientation(opoLandscape);
  EXPECT_EQ(printer.PaperOrientation(), opoLandscape);
  EXPECT_TRUE(d.writer.PageStyles().Style(0).Landscape());
  EXPECT_EQ(printer.PaperSize(), (TOpenSize{21000, 29700}));
  // A setting the suite does not report reads as nothing; writing it still
  // passes the settings back.
  EXPECT_EQ(printer.PageColumns(), 1);
  EXPECT_EQ(printer.VertMargin(), 0);
  d.office.ClearCalls();
  printer.SetVertMargin(5);
  EXPECT_THAT(d.office.Calls(), ElementsAre("Document.getPagePrintSettings()", ::testing::StartsWith("Document.setPagePrintSettings(")));
}

}  // namespace
}  // namespace orb

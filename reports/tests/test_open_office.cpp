// The office-suite writer wrapper on the recording office: the calls that
// reach the suite, in order, with their values.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "testing/office_recorder.h"
#include "reports/open_office.h"
#include "reports/report_writer.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// f fails with exactly this message.
template <class F>
void ExpectError(F f, const char* message) {
  // ADD_FAILURE records a nonfatal failure, so a call that returns normally is reported with the
  // message it should have given. An exception that is not an Exception is not caught here and
  // leaves through the test body.
  try {
    f();
    ADD_FAILURE() << "no error; expected: " << message;
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), message);
  }
}

// FileNameToURL percent-encodes the UTF-8 bytes of a name and keeps the slashes. П is the bytes D0
// 9F and р is D1 80, so "Пр" becomes %D0%9F%D1%80. The marks that have a meaning in a URL (#, %
// and ?) are encoded too. In the third case the backslash counts as a separator, and ".." then
// removes "b": a\b/../x gives a/x.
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
  // Three slashes show that the relative name was made absolute: the host part is empty and the
  // path begins at the root.
  EXPECT_EQ(FileNameToURL("x").rfind("file:///", 0), 0u);
  // Columns and rows count from zero and the column comes first. The letters run on without a zero
  // digit: 25 is Z, 26 is AA, 51 is AZ and 52 is BA. The row is written plus one, so (51, 2) is
  // AZ3.
  struct CellCase {
    int col, row;
    const char* name;
  } cells[] = {{0, 0, "A1"}, {25, 4, "Z5"}, {26, 0, "AA1"}, {51, 2, "AZ3"}, {52, 0, "BA1"}};
  for (const auto& c : cells) EXPECT_EQ(CellName(c.col, c.row), c.name);
  // The swap exchanges the lowest and the third byte, because the wrapper and the suite keep red
  // and blue at opposite ends. The top byte is dropped: 0x7FAABBCC gives 0xCCBBAA, with no trace
  // of 0x7F.
  EXPECT_EQ(SwapColor(0x0000FF), 0xFF0000);
  EXPECT_EQ(SwapColor(0x7FAABBCC), 0xCCBBAA);
}

// A writer connected to the recording office with a new hidden document.
struct Document {
  // The office is declared before the writer because the writer is constructed from it. Members
  // are destroyed in reverse, so the office also outlives the writer.
  TRecordingOffice office;
  TOOWriter writer{office};
  Document() {
    // The connection must come first, since the document is opened through the desktop it obtains.
    // The log is emptied last, so a test that uses this fixture can compare the whole log with its
    // own calls only.
    writer.SetConnect(true);
    writer.OpenDocument("", {oomHidden}, ommAlways);
    office.ClearCalls();
  }
};

TEST(OpenOfficeDocument, OpeningLoadsAHiddenDocumentAndPutsBothCursorsAtItsEnd) {
  TRecordingOffice office;
  TOOWriter writer(office);
  // Constructing a writer does not connect it; the flag turns true only after SetConnect(true) has
  // obtained a desktop.
  EXPECT_FALSE(writer.Connect());
  writer.SetConnect(true);
  EXPECT_TRUE(writer.Connect());
  writer.OpenDocument("", {oomHidden}, ommAlways);
  auto calls = office.Calls();
  // A fatal check, so a log that is too short stops the test here and the matchers below do not
  // add their own failures.
  ASSERT_GE(calls.size(), 4u);
  // An empty file name loads the factory URL of a new Writer document. The one mode passed,
  // oomHidden, sets Hidden to true, while the modes not passed are still sent, as false.
  EXPECT_THAT(calls, ::testing::Contains(
                         "Desktop.loadComponentFromURL(\"private:factory/swriter\", \"_blank\", 0, "
                         "[PropertyValue{Name=\"Hidden\", Value=true}, PropertyValue{Name=\"AsTemplate\", Value=false}, "
                         "PropertyValue{Name=\"ReadOnly\", Value=false}, PropertyValue{Name=\"MacroExecutionMode\", "
                         "Value=short 2}])"));
  // Going to the end and then collapsing leaves an empty selection, so the first text written goes
  // in after the content and replaces nothing.
  EXPECT_THAT(office.CallsOf("ViewCursor"), ElementsAre("ViewCursor.gotoEnd(false)", "ViewCursor.collapseToEnd()"));
  EXPECT_THAT(office.CallsOf("ModelCursor"),
              ElementsAre("ModelCursor.gotoEnd(false)", "ModelCursor.collapseToEnd()"));
}

TEST(OpenOfficeDocument, NoSuiteLeavesConnectFalseWithoutAnError) {
  TRecordingOffice office;
  // The recorder is told to refuse the connection with this text. SetConnect must keep the text
  // for ConnectError and not let an exception out.
  office.ConnectError = "Офисный пакет не найден.";
  TOOWriter writer(office);
  writer.SetConnect(true);
  EXPECT_FALSE(writer.Connect());
  EXPECT_EQ(writer.ConnectError(), "Офисный пакет не найден.");
  // Asking for the service manager is the only call: after the refusal no desktop is requested.
  EXPECT_THAT(office.Calls(), ElementsAre("ServiceManager"));
}

// A suite that gives no desktop (it is ending) is not connected, and says
// why: no later call meets an empty reference, and the report writer's
// error is one its caller shows.
TEST(OpenOfficeDocument, ASuiteWithoutADesktopIsNotConnected) {
  // This object answers whatever it is asked with an empty value, so the service manager exists
  // but the request for a desktop yields an empty reference.
  struct TNoDesktop : IOfficeObject {
    TOfficeValue Invoke(const std::string&, const TOfficeArgs&) override { return {}; }
    TOfficeValue GetProperty(const std::string&) override { return {}; }
    void SetProperty(const std::string&, const TOfficeValue&) override {}
  };
  struct TEndingSuite : IOfficeBridge {
    TOfficeObjectPtr ServiceManager() override { return std::make_shared<TNoDesktop>(); }
  } suite;
  TOOWriter writer(suite);
  writer.SetConnect(true);
  EXPECT_FALSE(writer.Connect());
  EXPECT_FALSE(writer.ConnectError().empty());
  try {
    // The report writer gets the same bridge and must fail in its constructor. Its what() is the
    // fixed text meant for the user, and the particular reason, equal to the writer's own
    // ConnectError, goes into Detail().
    TReportWriter report(TReportOutput{&suite, {}}, "/tmp/r/x.doc");
    ADD_FAILURE() << "connected";
  } catch (const EReportWriteError& e) {
    EXPECT_STREQ(e.what(), kNoOfficeText);
    EXPECT_EQ(e.Detail(), writer.ConnectError());
  }
}

TEST(OpenOfficeDocument, OpeningAnOpenDocumentAttachesToIt) {
  Document d;
  // Saving gives the document a location, which is what a later OpenDocument can compare with the
  // name it is asked for.
  d.writer.SaveDocument("/tmp/r/x.odt", "");
  auto first = d.writer.Document();
  d.writer.SetConnect(false);
  EXPECT_TRUE(d.writer.Connect());  // writing false keeps the Desktop
  // The name differs from the saved one in letter case only and still matches. The writer takes
  // the same document object again, and the suite's count of documents stays at one.
  d.writer.OpenDocument("/TMP/R/X.ODT", {oomHidden}, ommAlways);
  EXPECT_EQ(d.writer.Document(), first);
  EXPECT_EQ(d.office.Documents().size(), 1u);
}

TEST(OpenOfficeDocument, FiltersAndExtensionsOfStoredFiles) {
  // The extension and the type together choose the filter. An extension that the table knows for a
  // text format wins over the type, as "x.doc" with "Writer" shows. Otherwise the type decides and
  // its extension is appended, so "x.pdf" with "Word97" becomes "x.pdf.doc". With neither, writer8
  // and ".odt" are used, as for "x.txt".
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
    // A new document for each case keeps the list of stored files at one entry, so ElementsAre can
    // compare it whole.
    Document d;
    d.writer.SaveDocument(c.file, c.type);
    EXPECT_THAT(d.office.Stored(), ElementsAre(c.stored)) << c.file;
  }
  Document d;
  // The PDF extension is recognised in capitals and kept as written. A name without it gets ".pdf"
  // appended.
  d.writer.ExportToPDF("/r/x.PDF");
  d.writer.ExportToPDF("/r/x");
  EXPECT_THAT(d.office.Stored(),
              ElementsAre("file:///r/x.PDF|writer_pdf_Export", "file:///r/x.pdf|writer_pdf_Export"));
}

TEST(OpenOfficeDocument, ClosingEndsTheSuiteOnlyWhenNoFrameIsLeft) {
  // The number of extra frames stands for other windows still open in the suite. With none,
  // closing the document terminates the suite and drops the connection; with one, the suite and
  // the connection stay. In both cases the writer lets go of its document.
  for (int extra : {0, 1}) {
    Document d;
    d.office.ExtraFrames = extra;
    d.writer.CloseDocument();
    EXPECT_EQ(d.office.Terminated, extra == 0);
    EXPECT_EQ(d.writer.Connect(), extra == 1);
    EXPECT_EQ(d.writer.Document(), nullptr);
  }
  // A suite that ends while it is told to end has done what was asked.
  Document d;
  // The recorder makes terminate fail with this text, as happens when the bridge breaks during the
  // call. CloseDocument must absorb the error and still end up disconnected.
  d.office.FailingCalls["terminate"] = "Binary URP bridge already disposed";
  EXPECT_NO_THROW(d.writer.CloseDocument());
  EXPECT_FALSE(d.writer.Connect());
}

TEST(OpenOfficeDocument, VisibilityFollowsTheWindowSize) {
  Document d;
  // The fixture opened the document hidden, so the flag starts as false before SetVisible changes
  // it.
  EXPECT_FALSE(d.writer.Visible());
  d.writer.SetVisible(true);
  EXPECT_TRUE(d.writer.Visible());
}

TEST(OpenOfficeProperties, ColoursEnumsAndChangeEvents) {
  Document d;
  TOOViewCursor& cursor = d.writer.ViewCursor();
  std::vector<std::string> events;
  // The handlers compare the sender with the cursor. A wrong sender adds "?" to the list, so the
  // comparison of events below checks the sender as well as the number and order of events.
  cursor.FOnFontChange = [&](TOOBaseCursor* sender) { events.push_back(sender == &cursor ? "font" : "?"); };
  cursor.FOnParaChange = [&](TOOBaseCursor* sender) { events.push_back(sender == &cursor ? "para" : "?"); };
  // Each setter converts its value to the type the suite's property takes: the colour 0x0000FF is
  // swapped to 0xFF0000, which is 16711680, height and weight go as floats, underline as a 16-bit
  // integer, and posture and alignment as enum values.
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
  // The margin's change reaches the paragraph group and so the cursor.
  EXPECT_THAT(events, ElementsAre("font", "font", "font", "font", "font", "para", "para"));
  // The value is put straight into the fake's properties, past the wrapper, so this checks that
  // reading swaps the colour as well: the suite's 0xAABBCC is returned as 0xCCBBAA.
  std::dynamic_pointer_cast<TFakeOfficeObject>(cursor.Obj())->Properties["CharBackColor"] = 0xAABBCC;
  EXPECT_EQ(cursor.Font().BackColor(), 0xCCBBAA);
}

TEST(OpenOfficeProperties, AFailedWriteFiresNothing) {
  // A property group built on its own has no suite object behind it. A write to it throws, and the
  // change handler must not run.
  TOOCharProperties font;
  bool fired = false;
  font.FOnChange = [&](TOOPropertyGroup*) { fired = true; };
  EXPECT_THROW(font.SetHeight(10), EOfficeError);  // unbound
  Document d;
  TOOViewCursor& cursor = d.writer.ViewCursor();
  // Here the group is bound, but the suite refuses this one property. The event may fire only
  // after a successful write, so the shared flag must still be false after both failures.
  std::dynamic_pointer_cast<TFakeOfficeObject>(cursor.Obj())->FailingWrites["CharHeight"] = "UnknownPropertyException";
  cursor.FOnFontChange = [&](TOOBaseCursor*) { fired = true; };
  EXPECT_THROW(cursor.Font().SetHeight(10), EOfficeError);
  EXPECT_FALSE(fired);
}

TEST(OpenOfficeProperties, BorderLinesAreStructuresReadMemberByMember) {
  Document d;
  TOOTables& tables = d.writer.Tables();
  tables.Insert(2, 2, "T", d.writer.ViewCursor());
  // The cell is fetched before the log is cleared, so the calls that locate it do not mix with
  // those of the border.
  TOOWriterCell& cell = tables.Table("T").Cell(0, 0);
  d.office.ClearCalls();
  // A border line is written as one structure in a single property assignment, with its colour
  // swapped like the others: 0x0000FF becomes 16711680.
  cell.Border().SetTop(MakeBorderLine(0x0000FF, 0, 35, 0));
  EXPECT_THAT(d.office.Calls(),
              ElementsAre("Cell(T.A1).TopBorder := BorderLine{Color=16711680, InnerLineWidth=0, OuterLineWidth=35, "
                          "LineDistance=0}"));
  d.office.ClearCalls();
  EXPECT_EQ(cell.Border().Top(), MakeBorderLine(0x0000FF, 0, 35, 0));
  // Reading back takes four calls, as many as the line has members: the colour, the inner and
  // outer widths and the distance. The value equals what was written, so the colour has been
  // swapped back.
  EXPECT_EQ(d.office.Calls().size(), 4u);
}

TEST(OpenOfficeCursors, TextIsReplacedUntilTheCursorCollapses) {
  Document d;
  TOOViewCursor& cursor = d.writer.ViewCursor();
  // SetText leaves the cursor spanning what it wrote, so a second SetText replaces "один" with
  // "два". Once the cursor is collapsed to the end, the next text is added after it.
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
  // Without this collapse the cursor would still span the header text, and what comes next would
  // act on that selection and not on the place after it.
  header.CollapseToEnd();
  d.office.ClearCalls();
  header.InsertPageNumber();
  EXPECT_THAT(d.office.Calls(),
              ElementsAre("Document.createInstance(\"com.sun.star.text.TextField.PageNumber\")",
                          "TextField.PageNumber.NumberingType := short 4",
                          "TextField.PageNumber.SubType := PageNumberType(1)",
                          // the cursor was made in the header's text: no need to ask it
                          "HeaderText.insertTextContent(<object>, <object>, false)"));
  // No collapse is needed before this text: the field was inserted without being absorbed, so the
  // cursor is still empty and stands after it. SetText then selects " из ", which is why the line
  // below collapses again before the page count.
  header.SetText(" из ");
  header.CollapseToEnd();
  header.InsertPageCount();
  EXPECT_EQ(d.office.HeaderText(), "ОРБ стр [TextField.PageNumber] из [TextField.PageCount]");
}

TEST(OpenOfficeCursors, AppendedTextGoesInAtTheCursorWhichStaysAfterIt) {
  Document d;
  TOOModelCursor& header = d.writer.PageStyles().Style(0).ModelCursor(owhHeader);
  int changes = 0;
  // The counter ends at four: three appended texts and one page number field. CollapseToEnd moves
  // the cursor without changing the text and fires nothing.
  header.FOnTextChange = [&](TOOBaseCursor*) { ++changes; };
  header.AppendText("ОРБ");
  d.office.ClearCalls();
  // AppendText inserts through the text object with the absorb flag false, unlike SetText. Nothing
  // stays selected, so the page number can follow directly without a collapse.
  header.AppendText(" стр ");
  header.InsertPageNumber();
  header.CollapseToEnd();
  header.AppendText("\n");
  EXPECT_EQ(d.office.HeaderText(), "ОРБ стр [TextField.PageNumber]\n");
  EXPECT_EQ(changes, 4);
  // One call a text: the cursor knows the text it was made in.
  EXPECT_THAT(d.office.Calls(),
              ElementsAre("HeaderText.insertString(<object>, \" стр \", false)",
                          "Document.createInstance(\"com.sun.star.text.TextField.PageNumber\")",
                          "TextField.PageNumber.NumberingType := short 4",
                          "TextField.PageNumber.SubType := PageNumberType(1)",
                          "HeaderText.insertTextContent(<object>, <object>, false)", "HeaderTextCursor.collapseToEnd()",
                          "HeaderText.insertString(<object>, \"\n\", false)"));
}

TEST(OpenOfficeCursors, WriterCursorsAreRequired) {
  Document d;
  d.writer.Tables().Insert(2, 2, "T", d.writer.ViewCursor());
  // The table cursor and the bookmark are fetched before the log is cleared, because making them
  // calls the suite and the last check expects an empty log.
  TOOTextTableCursor& tableCursor = d.writer.Tables().Table("T").TextTableCursor();
  d.writer.Bookmarks().Append("B", d.writer.ViewCursor());
  TOOBookmark& bookmark = d.writer.Bookmarks().Bookmark("B");
  d.office.ClearCalls();
  // A table cursor belongs to a table and not to the text, so it can serve neither as a source of
  // a position nor as a place to insert. These six operations must refuse it with the same
  // message.
  for (auto action : std::vector<std::function<void()>>{
           [&] { d.writer.ModelCursor().SyncFrom(tableCursor); },
           [&] { d.writer.ViewCursor().SyncFrom(tableCursor); },
           [&] { bookmark.SetCursorPosition(tableCursor); },
           [&] { d.writer.Tables().Insert(1, 1, "U", tableCursor); },
           [&] { d.writer.GraphicFrames().Append("G", tableCursor); },
           [&] { d.writer.TextFrames().Append("F", tableCursor); }})
    ExpectError(action, "Cursor must be a Writer property.");
  // The kind of cursor is checked before anything is sent, so a refused operation leaves the
  // document untouched, with no half-made table or frame in it.
  EXPECT_TRUE(d.office.Calls().empty());
}

TEST(OpenOfficeTables, InsertingMergingAndFormattingCells) {
  Document d;
  TOOTables& tables = d.writer.Tables();
  // The wrapper takes columns first, while the suite's initialize takes rows first, so Insert(5,
  // 3) arrives as initialize(3, 5). The name is set only after the table has been inserted into
  // the text.
  tables.Insert(5, 3, "P0", d.writer.ViewCursor());
  EXPECT_THAT(d.office.Calls(),
              ElementsAre("Document.createInstance(\"com.sun.star.text.TextTable\")", "TextTable.initialize(3, 5)",
                          "Document.getText()", "Text.insertTextContent(<object>, <object>, false)",
                          "TextTable.setName(\"P0\")"));
  TOOTable& table = tables.Table("P0");
  d.office.ClearCalls();
  // A merge makes a cursor on the first cell, extends it to the last and merges the range: (0, 0)
  // to (2, 0) is A1 to C1.
  EXPECT_TRUE(table.MergeCells(0, 0, 2, 0));
  EXPECT_THAT(d.office.Calls(),
              ElementsAre("TextTable(P0).createCursorByCellName(\"A1\")",
                          "TableCursor(P0.A1).gotoCellByName(\"C1\", true)", "TableCursor(P0.A1).mergeRange()"));
  // A merge of a single cell merges nothing.
  EXPECT_FALSE(table.MergeCells(3, 1, 3, 1));
  // The list still has one entry, so the attempt on the single cell D2 changed nothing.
  EXPECT_THAT(d.office.Table("P0")->Merges, ElementsAre("A1:C1"));

  // One cell wrapper: formatting after the second binding reaches B1 only;
  // the cell's table cursor is made when its characters are first written.
  table.Cell(0, 0).SetAsText("a");
  // This call binds the shared wrapper to B1. A reference kept from an earlier Cell call would
  // from now on write to B1 too, so work on one cell has to be finished before the next is
  // requested.
  TOOWriterCell& b1 = table.Cell(1, 0);
  d.office.ClearCalls();
  // The text and the vertical alignment go to the cell itself, but the font goes to a table cursor
  // on that cell. That cursor appears in the log between the two, at the first font write.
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
  // Four columns have three separators, evenly spaced at first: 2500, 5000 and 7500. They are
  // relative positions, not lengths.
  EXPECT_EQ(table.ColumnSeparator(0), 2500);
  table.SetColumnSeparators({2000, 6000, 7000, 9000});  // the surplus one is ignored
  EXPECT_EQ(table.ColumnSeparator(0), 2000);
  EXPECT_EQ(table.ColumnSeparator(1), 6000);
  EXPECT_EQ(table.ColumnSeparator(2), 7000);
  // The valid indexes here are 0 to 2. Index 3 is the table's right edge, which has no separator,
  // so reading it throws.
  EXPECT_THROW(table.ColumnSeparator(3), EOfficeError);
}

TEST(OpenOfficeTables, RowsColumnsAndBorders) {
  Document d;
  d.writer.Tables().Insert(2, 2, "R", d.writer.ViewCursor());
  TOOTable& table = d.writer.Tables().Table("R");
  d.office.ClearCalls();
  // Append looks up the row count and inserts at that index, 2 here, and passes even a count of
  // zero on to the suite. Insert with a count of zero and Delete with a negative one return
  // without a call, so the three logged calls all belong to Append.
  table.Rows().Append(0);
  table.Rows().Insert(0, 0);
  table.Columns().Delete(0, -1);
  EXPECT_THAT(d.office.Calls(), ElementsAre("TextTable(R).getRows()", "Rows(R).getCount()", "Rows(R).insertByIndex(2, 0)"));
  d.office.ClearCalls();
  // The border of a table goes in one assignment that holds its lines together. With otbOuter the
  // outer lines get the width 2, while the inner ones are sent with width 0 and still marked
  // valid, which clears them. The distance is marked not valid, so it is left out of the change.
  table.TableBorder().SetAll(MakeBorderLine(0, 0, 2, 0), otbOuter);
  ASSERT_EQ(d.office.Calls().size(), 1u);
  const std::string& set = d.office.Calls()[0];
  EXPECT_THAT(set, HasSubstr("LeftLine=BorderLine{Color=0, InnerLineWidth=0, OuterLineWidth=2"));
  EXPECT_THAT(set, HasSubstr("HorizontalLine=BorderLine{Color=0, InnerLineWidth=0, OuterLineWidth=0"));
  EXPECT_THAT(set, HasSubstr("IsVerticalLineValid=true, IsDistanceValid=false"));
}

TEST(OpenOfficeFrames, AppendingGraphicObjects) {
  Document d;
  // Text frames and graphic objects share one set of names: the text frame "F" is enough to refuse
  // a graphic object called "F".
  d.writer.TextFrames().Append("F", d.writer.ViewCursor());
  ExpectError([&] { d.writer.GraphicFrames().Append("F", d.writer.ViewCursor()); },
              "Frame with specified name is already exists.");
  d.office.ClearCalls();
  // An empty name skips setName and leaves the naming to the suite. The insertion absorbs the
  // cursor's range, as the final true shows.
  d.writer.GraphicFrames().Append("", d.writer.ViewCursor());
  EXPECT_THAT(d.office.CallsOf("TextGraphicObject.setName"), ElementsAre());
  EXPECT_THAT(d.office.Calls(), ::testing::Contains("Text.insertTextContent(<object>, <object>, true)"));
}

TEST(OpenOfficeFrames, LoadingPictures) {
  testing::TempDir dir;
  // The two pictures hold little more than the opening bytes of their formats, which is enough for
  // LoadFromFile to accept them in this test.
  auto picture = dir.Write("a.bmp", std::string("BM") + std::string(60, '\0'));
  auto second = dir.Write("b b.png", std::string("\x89PNG\r\n\x1a\n", 8));
  auto text = dir.Write("t.txt", "not a picture");
  Document d;
  TOOGraphicFrame& frame = d.writer.GraphicFrames().Append("G", d.writer.ViewCursor());
  d.office.ClearCalls();
  // The existence of the file is checked first, before the suite is called, so a wrong path leaves
  // the frame as it was.
  ExpectError([&] { frame.LoadFromFile(dir.Str("missing.bmp")); }, "File not found.");
  EXPECT_TRUE(d.office.Calls().empty());
  ExpectError([&] { frame.LoadFromFile(text.string()); }, "File format not support.");
  EXPECT_THAT(d.office.CallsOf("TextGraphicObject(G).Graphic"), ElementsAre());
  // The first load reads Graphic, finds it empty and writes the new picture. The second finds a
  // picture there and writes empty before the new one, so the expected list has two entries for
  // the first load and three for the second.
  frame.LoadFromFile(picture.string());
  frame.LoadFromFile(second.string());
  EXPECT_THAT(d.office.CallsOf("TextGraphicObject(G).Graphic"),
              ElementsAre("TextGraphicObject(G).Graphic", "TextGraphicObject(G).Graphic := <object>",
                          "TextGraphicObject(G).Graphic", "TextGraphicObject(G).Graphic := empty",
                          "TextGraphicObject(G).Graphic := <object>"));
  // The object now in the frame must carry the URL of the second file, whose name has a space, so
  // the path has gone through the same encoding as a document's.
  auto graphic = d.office.GraphicObject("G")->Properties["Graphic"].AsObject();
  EXPECT_EQ(std::dynamic_pointer_cast<TFakeOfficeObject>(graphic)->Properties["URL"].AsString(),
            FileNameToURL(second.string()));
}

TEST(OpenOfficePageStyles, LandscapeSwapsTheSizeOnce) {
  Document d;
  TOOWriterPageStyle& style = d.writer.PageStyles().Style(0);
  // The sizes are in hundredths of a millimetre. The A4 page of 21000 by 29700 has its sides
  // exchanged when the style turns to landscape.
  style.SetLandscape(true);
  EXPECT_EQ(style.Width(), 29700);
  EXPECT_EQ(style.Height(), 21000);
  EXPECT_TRUE(style.Landscape());
  d.office.ClearCalls();
  // A second request reads the flag and stops. Without that check the sides would be exchanged
  // again, leaving a portrait sheet marked as landscape.
  style.SetLandscape(true);
  EXPECT_THAT(d.office.Calls(), ElementsAre("PageStyle(Standard).IsLandscape"));
  // The default style must keep its name, so the rename is refused.
  ExpectError([&] { style.SetName("Другой"); }, "Specified page style is the default style.");
}

TEST(OpenOfficePageStyles, HeaderCursorIsMadeAgainOnlyForAnotherKind) {
  Document d;
  TOOWriterPageStyle& style = d.writer.PageStyles().Style(0);
  // The style has one cursor wrapper, and its address stays the same while the suite object behind
  // it changes. That is why the test keeps both the pointer and the bound object.
  TOOModelCursor* first = &style.ModelCursor(owhHeader);
  auto bound = first->Obj();
  style.ModelCursor(owhHeader);
  EXPECT_EQ(style.ModelCursor(owhHeader).Obj(), bound);
  // Asking for the footer binds the wrapper to another text. Going back to the header therefore
  // makes a new suite cursor, and the object remembered above is no longer the one in use.
  style.ModelCursor(owhFooter);
  EXPECT_NE(style.ModelCursor(owhHeader).Obj(), bound);
  EXPECT_THROW(style.ModelCursor(owhNone), Exception);
  // The refused request still leaves its mark: the wrapper's kind is owhNone, so a later request
  // for a header does not match the old binding.
  EXPECT_EQ(first->FWriterHFType, owhNone);
}

TEST(OpenOfficePrinter, SettingsArePassedBackWhole) {
  Document d;
  TOOWriterPrinter& printer = d.writer.Printer();
  EXPECT_EQ(printer.PaperFormat(), opfA4);
  // Changing the printer's orientation also turns the default page style. The paper size is still
  // reported as 21000 by 29700, so only the orientation has changed on the printer's side.
  printer.SetPaperOrientation(opoLandscape);
  EXPECT_EQ(printer.PaperOrientation(), opoLandscape);
  EXPECT_TRUE(d.writer.PageStyles().Style(0).Landscape());
  EXPECT_EQ(printer.PaperSize(), (TOpenSize{21000, 29700}));
  // A setting the suite does not report reads as nothing; writing it still
  // passes the settings back.
  EXPECT_EQ(printer.PageColumns(), 1);
  EXPECT_EQ(printer.VertMargin(), 0);
  d.office.ClearCalls();
  // The suite takes the page settings as a whole, so changing one margin means one read of the
  // settings and one write that passes them back with the change.
  printer.SetVertMargin(5);
  EXPECT_THAT(d.office.Calls(), ElementsAre("Document.getPagePrintSettings()", ::testing::StartsWith("Document.setPagePrintSettings(")));
}

// Each simple move or query is one call of the member of the same name on the
// cursor, with the count as a 16-bit integer and the expansion flag.
TEST(OpenOfficeCursors, MovesAndQueriesCallTheirMembers) {
  Document d;
  TOOModelCursor& model = d.writer.ModelCursor();
  TOOViewCursor& view = d.writer.ViewCursor();
  // The rows share both cursors and run in order, so a result can depend on the row above:
  // IsCollapsed is expected to be true because CollapseToStart has just run. The page style is
  // written through PageDescName but read through PageStyleName, so its two rows name different
  // properties.
  struct Case {
    std::function<void()> act;
    const char* call;
  } cases[] = {
      {[&] { EXPECT_TRUE(model.GoLeft(3, true)); }, "ModelCursor.goLeft(short 3, true)"},
      {[&] { model.GoRight(1, false); }, "ModelCursor.goRight(short 1, false)"},
      {[&] { view.GoUp(2, false); }, "ViewCursor.goUp(short 2, false)"},
      {[&] { view.GoDown(4, true); }, "ViewCursor.goDown(short 4, true)"},
      {[&] { model.GotoStart(true); }, "ModelCursor.gotoStart(true)"},
      {[&] { model.CollapseToStart(); }, "ModelCursor.collapseToStart()"},
      {[&] { EXPECT_TRUE(model.IsCollapsed()); }, "ModelCursor.isCollapsed()"},
      {[&] { model.GotoNextWord(false); }, "ModelCursor.gotoNextWord(false)"},
      {[&] { model.GotoPreviousWord(true); }, "ModelCursor.gotoPreviousWord(true)"},
      {[&] { model.GotoStartOfWord(false); }, "ModelCursor.gotoStartOfWord(false)"},
      {[&] { model.GotoEndOfWord(true); }, "ModelCursor.gotoEndOfWord(true)"},
      {[&] { model.GotoNextSentence(false); }, "ModelCursor.gotoNextSentence(false)"},
      {[&] { model.GotoPreviousSentence(false); }, "ModelCursor.gotoPreviousSentence(false)"},
      {[&] { model.GotoStartOfSentence(true); }, "ModelCursor.gotoStartOfSentence(true)"},
      {[&] { model.GotoEndOfSentence(true); }, "ModelCursor.gotoEndOfSentence(true)"},
      {[&] { model.GotoNextParagraph(false); }, "ModelCursor.gotoNextParagraph(false)"},
      {[&] { model.GotoPreviousParagraph(false); }, "ModelCursor.gotoPreviousParagraph(false)"},
      {[&] { model.GotoStartOfParagraph(true); }, "ModelCursor.gotoStartOfParagraph(true)"},
      {[&] { model.GotoEndOfParagraph(true); }, "ModelCursor.gotoEndOfParagraph(true)"},
      {[&] { EXPECT_TRUE(model.IsStartOfWord()); }, "ModelCursor.isStartOfWord()"},
      {[&] { model.IsEndOfWord(); }, "ModelCursor.isEndOfWord()"},
      {[&] { model.IsStartOfSentence(); }, "ModelCursor.isStartOfSentence()"},
      {[&] { model.IsEndOfSentence(); }, "ModelCursor.isEndOfSentence()"},
      {[&] { model.IsStartOfParagraph(); }, "ModelCursor.isStartOfParagraph()"},
      {[&] { model.IsEndOfParagraph(); }, "ModelCursor.isEndOfParagraph()"},
      {[&] { EXPECT_TRUE(view.JumpToPage(7)); }, "ViewCursor.jumpToPage(short 7)"},
      {[&] { view.JumpToFirstPage(); }, "ViewCursor.jumpToFirstPage()"},
      {[&] { view.JumpToLastPage(); }, "ViewCursor.jumpToLastPage()"},
      {[&] { view.JumpToNextPage(); }, "ViewCursor.jumpToNextPage()"},
      {[&] { view.JumpToPreviousPage(); }, "ViewCursor.jumpToPreviousPage()"},
      {[&] { view.JumpToStartOfPage(); }, "ViewCursor.jumpToStartOfPage()"},
      {[&] { view.JumpToEndOfPage(); }, "ViewCursor.jumpToEndOfPage()"},
      {[&] { view.GotoStartOfLine(true); }, "ViewCursor.gotoStartOfLine(true)"},
      {[&] { view.GotoEndOfLine(false); }, "ViewCursor.gotoEndOfLine(false)"},
      {[&] { view.IsAtStartOfLine(); }, "ViewCursor.isAtStartOfLine()"},
      {[&] { view.IsAtEndOfLine(); }, "ViewCursor.isAtEndOfLine()"},
      {[&] { EXPECT_EQ(view.PageNumber(), 1); }, "ViewCursor.getPage()"},
      {[&] { view.SetPageStyleName("Landscape"); }, "ViewCursor.PageDescName := \"Landscape\""},
      {[&] { view.PageStyleName(); }, "ViewCursor.PageStyleName"},
  };
  for (const auto& c : cases) {
    // The log is emptied before the action, so ElementsAre with one string proves that the action
    // made exactly one call.
    d.office.ClearCalls();
    c.act();
    EXPECT_THAT(d.office.Calls(), ElementsAre(c.call));
  }
}

TEST(OpenOfficeCursors, GoingToTheEndOrStartSpansOrCollapses) {
  Document d;
  TOOViewCursor& cursor = d.writer.ViewCursor();
  cursor.SetText("абв");
  cursor.CollapseToEnd();
  // The cursor stands empty after the text. Moving to the start with expansion keeps the old end
  // in place, so the cursor spans "абв"; GotoEnd(true) below does the same in the other direction.
  cursor.GotoStart(true);
  EXPECT_EQ(cursor.Text(), "абв");
  cursor.CollapseToStart();
  EXPECT_TRUE(cursor.IsCollapsed());
  cursor.GotoEnd(true);
  EXPECT_EQ(cursor.Text(), "абв");
  // Moving without expansion drops the selection. The next SetText therefore adds "г" after the
  // text; with "абв" still selected it would have replaced it.
  cursor.GotoEnd(false);
  EXPECT_TRUE(cursor.IsCollapsed());
  cursor.SetText("г");
  EXPECT_EQ(d.office.BodyText(), "абвг");
}

TEST(OpenOfficeCursors, TextChangesAndDateFields) {
  Document d;
  TOOViewCursor& cursor = d.writer.ViewCursor();
  int changes = 0;
  // The handler counts a change only if the sender is this cursor, so a wrong sender shows up as a
  // count that is too low.
  cursor.FOnTextChange = [&](TOOBaseCursor* sender) { changes += sender == &cursor; };
  cursor.SetText("Дата: ");
  cursor.CollapseToEnd();
  EXPECT_EQ(changes, 1);
  // A field whose fixing the suite refuses still goes in, without the adjustment.
  auto document = std::dynamic_pointer_cast<TFakeOfficeObject>(d.writer.Document());
  // The original factory is copied before its slot is overwritten, and the replacement holds that
  // copy. The fields are still made as usual, but writing IsFixed to them now fails.
  auto create = document->Methods["createInstance"];
  document->Methods["createInstance"] = [create](const TOfficeArgs& a) {
    TOfficeValue made = create(a);
    std::dynamic_pointer_cast<TFakeOfficeObject>(made.AsObject())->FailingWrites["IsFixed"] = "IllegalArgument";
    return made;
  };
  d.office.ClearCalls();
  // The write of IsFixed is attempted and refused, and the insertion follows all the same. The
  // view cursor is asked for its text first, since it can stand in different texts of the
  // document.
  cursor.InsertDateTime(true, true, 36, 0);
  EXPECT_THAT(d.office.Calls(),
              ElementsAre("Document.createInstance(\"com.sun.star.text.TextField.DateTime\")",
                          "TextField.DateTime.IsDate := true", "TextField.DateTime.NumberFormat := 36",
                          "TextField.DateTime.IsFixed := true", "ViewCursor.getText()",
                          "Text.insertTextContent(<object>, <object>, false)"));
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(d.office.BodyText(), "Дата: [TextField.DateTime]");
  // A failed text write fires nothing.
  std::dynamic_pointer_cast<TFakeOfficeObject>(cursor.Obj())->Methods.erase("setString");
  // The fake has lost its setString method, so the write throws. The count stays at 2, because the
  // event comes only after a successful write.
  EXPECT_THROW(cursor.SetText("x"), EOfficeError);
  EXPECT_EQ(changes, 2);
}

TEST(OpenOfficeCursors, SynchronisedCursorsSpanWhatTheOtherSpans) {
  Document d;
  // The order matters: the cursor first goes to the other's start without expansion, which drops
  // its old selection, and then to the other's end with expansion. The same four steps serve in
  // both directions.
  d.writer.ModelCursor().SyncFrom(d.writer.ViewCursor());
  EXPECT_THAT(d.office.Calls(), ElementsAre("ViewCursor.getStart()", "ModelCursor.gotoRange(<object>, false)",
                                            "ViewCursor.getEnd()", "ModelCursor.gotoRange(<object>, true)"));
  d.office.ClearCalls();
  d.writer.ViewCursor().SyncFrom(d.writer.ModelCursor());
  EXPECT_THAT(d.office.Calls(), ElementsAre("ModelCursor.getStart()", "ViewCursor.gotoRange(<object>, false)",
                                            "ModelCursor.getEnd()", "ViewCursor.gotoRange(<object>, true)"));
}

TEST(OpenOfficeSearch, FindingSpansTheModelCursorOverTheFind) {
  Document d;
  ExpectError([&] { d.writer.FindNext(); }, "Method FindNext without FindFirst.");
  // A search that finds nothing returns false and does not count as a start: FindNext still fails
  // below with the same message. The options not passed are written as false, so the descriptor is
  // set completely.
  EXPECT_FALSE(d.writer.FindFirst("x", {ospCaseSensitive, ospRegExp}));
  EXPECT_THAT(d.office.CallsOf("SearchDescriptor"),
              ElementsAre("SearchDescriptor.SearchString := \"x\"", "SearchDescriptor.SearchBackwards := false",
                          "SearchDescriptor.SearchCaseSensitive := true", "SearchDescriptor.SearchWords := false",
                          "SearchDescriptor.SearchRegularExpression := true"));
  ExpectError([&] { d.writer.FindNext(); }, "Method FindNext without FindFirst.");

  // The suite finds a range: the model cursor becomes a text cursor over it;
  // the next search goes on from the range's end.
  auto document = std::dynamic_pointer_cast<TFakeOfficeObject>(d.writer.Document());
  // Three fakes play the found range, the text it lies in and the cursor made in that text. The
  // range returns itself as its start and end, which is enough to follow the calls.
  auto found = std::make_shared<TFakeOfficeObject>(d.office, "Found");
  auto foundText = std::make_shared<TFakeOfficeObject>(d.office, "FoundText");
  auto foundCursor = std::make_shared<TFakeOfficeObject>(d.office, "FoundCursor");
  found->Methods["getText"] = [=](const TOfficeArgs&) { return TOfficeValue(foundText); };
  found->Methods["getStart"] = found->Methods["getEnd"] = [=](const TOfficeArgs&) { return TOfficeValue(found); };
  foundText->Methods["createTextCursor"] = [=](const TOfficeArgs&) { return TOfficeValue(foundCursor); };
  foundCursor->Methods["gotoRange"] = [](const TOfficeArgs&) { return TOfficeValue(true); };
  document->Methods["findFirst"] = document->Methods["findNext"] = [=](const TOfficeArgs&) {
    return TOfficeValue(found);
  };
  d.office.ClearCalls();
  EXPECT_TRUE(d.writer.FindFirst("Пикет", {ospWholeWords, ospBackwards}));
  // The writer's model cursor is now bound to the cursor made in the found text. This lets it span
  // a find that lies outside the text it was made in.
  EXPECT_EQ(d.writer.ModelCursor().Obj(), foundCursor);
  EXPECT_THAT(d.office.Calls(),
              ::testing::IsSupersetOf({"SearchDescriptor.SearchBackwards := true", "SearchDescriptor.SearchWords := true",
                                       "Document.findFirst(<object>)", "Found.getText()",
                                       "FoundText.createTextCursor()", "FoundCursor.gotoRange(<object>, false)",
                                       "FoundCursor.gotoRange(<object>, true)"}));
  d.office.ClearCalls();
  EXPECT_TRUE(d.writer.FindNext());
  EXPECT_THAT(d.office.Calls(), ::testing::IsSupersetOf({"Found.getEnd()", "Document.findNext(<object>, <object>)"}));
  // A find the cursor cannot span is still a find.
  foundText->Methods.erase("createTextCursor");
  // The text can no longer make a cursor, so the spanning step fails. The result reports the
  // search itself and stays true.
  EXPECT_TRUE(d.writer.FindNext());

  d.office.ClearCalls();
  // Replacing uses a descriptor of its own, so it does not touch the one kept for FindNext. The
  // option not passed, whole words, is written as false.
  d.writer.ReplaceAll("км", "км.", {orpCaseSensitive});
  EXPECT_THAT(d.office.Calls(),
              ElementsAre("Document.createReplaceDescriptor()", "ReplaceDescriptor.SearchString := \"км\"",
                          "ReplaceDescriptor.ReplaceString := \"км.\"", "ReplaceDescriptor.SearchWords := false",
                          "ReplaceDescriptor.SearchCaseSensitive := true", "Document.replaceAll(<object>)"));
}

TEST(OpenOfficeDocument, LocaleModifiedFlagPreviewMacrosAndInsertedDocuments) {
  Document d;
  // The locale is read from the document, not kept in the writer: the log shows the property read
  // three times, as many as the locale has members.
  EXPECT_EQ(d.writer.DocLocale(), (TOpenLocale{"ru", "RU", ""}));
  EXPECT_THAT(d.office.Calls(), ElementsAre("Document.CharLocale", "Document.CharLocale", "Document.CharLocale"));
  d.writer.SetDocLocale({"en", "US", ""});
  EXPECT_EQ(d.writer.DocLocale(), (TOpenLocale{"en", "US", ""}));
  // The preview and macro rows go through a dispatch helper made from the service manager. The
  // preview is sent to the document's own frame, a macro to the desktop's current frame. For
  // insertion, oipCurrent does not move the cursor and oipEnd moves it to the end, while
  // oipEndNewPage sets a page break there and goes to the end again, so the content lands after
  // the break.
  struct Case {
    std::function<void()> act;
    std::vector<std::string> calls;
  } cases[] = {
      {[&] { EXPECT_TRUE(d.writer.Modified()); }, {"Document.isModified()"}},
      {[&] { d.writer.SetModified(false); }, {"Document.setModified(false)"}},
      {[&] { d.writer.ShowPreview(); },
       {"Document.getCurrentController()", "Controller.getFrame()", "ServiceManager",
        "ServiceManager.createInstance(\"com.sun.star.frame.DispatchHelper\")",
        "DispatchHelper.executeDispatch(<object>, \".uno:PrintPreview\", \"\", 0, [PropertyValue{}])"}},
      {[&] { d.writer.ClosePreview(); },
       {"Document.getCurrentController()", "Controller.getFrame()", "ServiceManager",
        "ServiceManager.createInstance(\"com.sun.star.frame.DispatchHelper\")",
        "DispatchHelper.executeDispatch(<object>, \".uno:ClosePreview\", \"\", 0, [PropertyValue{}])"}},
      {[&] { d.writer.ExecMacro("Standard.Module1.Main"); },
       {"Desktop.getCurrentFrame()", "ServiceManager",
        "ServiceManager.createInstance(\"com.sun.star.frame.DispatchHelper\")",
        "DispatchHelper.executeDispatch(<object>, \"macro:///Standard.Module1.Main\", \"\", 0, [PropertyValue{}])"}},
      {[&] { d.writer.InsertDocument("/r/a b.odt", oipCurrent); },
       {"ModelCursor.insertDocumentFromURL(\"file:///r/a%20b.odt\", [])"}},
      {[&] { d.writer.InsertDocument("/r/a.odt", oipEnd); },
       {"ModelCursor.gotoEnd(false)", "ModelCursor.collapseToEnd()",
        "ModelCursor.insertDocumentFromURL(\"file:///r/a.odt\", [])"}},
      {[&] { d.writer.InsertDocument("/r/a.odt", oipEndNewPage); },
       {"ModelCursor.gotoEnd(false)", "ModelCursor.collapseToEnd()", "ModelCursor.BreakType := BreakType(4)",
        "ModelCursor.gotoEnd(false)", "ModelCursor.collapseToEnd()",
        "ModelCursor.insertDocumentFromURL(\"file:///r/a.odt\", [])"}},
  };
  for (const auto& c : cases) {
    d.office.ClearCalls();
    c.act();
    // The vectors are compared whole, so an extra call, a missing one or a changed order fails the
    // row.
    EXPECT_EQ(d.office.Calls(), c.calls);
  }
}

TEST(OpenOfficeTables, TableCursorCellMergesSplitsAndArrays) {
  Document d;
  TOOTables& tables = d.writer.Tables();
  tables.Insert(4, 3, "P0", d.writer.ViewCursor());
  TOOTable& table = tables.Table("P0");
  d.office.ClearCalls();
  // The rows build on one another: the cursor made in the first is used again in the next ones and
  // stays extended to B2. Each request reads the table's name, because the cursor is kept for that
  // name. The separator row reads the whole list, changes only the second position from 5000 to
  // 6000 and writes the three back.
  struct Case {
    std::function<void()> act;
    std::vector<std::string> calls;
  } cases[] = {
      // The table's cursor is made on A1 once per table name.
      {[&] { table.TextTableCursor(); },
       {"TextTable(P0).getName()", "TextTable(P0).createCursorByCellName(\"A1\")"}},
      {[&] { table.TextTableCursor(); }, {"TextTable(P0).getName()"}},
      {[&] { EXPECT_TRUE(table.TextTableCursor().GotoCellByName("B2", true)); },
       {"TextTable(P0).getName()", "TableCursor(P0.A1).gotoCellByName(\"B2\", true)"}},
      {[&] { EXPECT_EQ(table.TextTableCursor().RangeName(), "A1:B2"); },
       {"TextTable(P0).getName()", "TableCursor(P0.A1).getRangeName()"}},
      {[&] { EXPECT_TRUE(table.TextTableCursor().MergeRange()); },
       {"TextTable(P0).getName()", "TableCursor(P0.A1).mergeRange()"}},
      {[&] { EXPECT_TRUE(table.TextTableCursor().SplitRange(2, true)); },
       {"TextTable(P0).getName()", "TableCursor(P0.A1).splitRange(short 2, true)"}},
      // A range spans its cursor from the first cell to the last, then merges.
      {[&] { EXPECT_TRUE(table.CellRange(0, 2, 2, 2).Merge()); },
       {"TextTable(P0).getCellRangeByPosition(0, 2, 2, 2)", "TextTable(P0).createCursorByCellName(\"A3:C3\")",
        "TableCursor(P0.A3:C3).gotoCellByName(\"C3\", true)", "TableCursor(P0.A3:C3).mergeRange()"}},
      {[&] { EXPECT_EQ(table.CellRange(1, 0, 3, 1).RangeName(), "B1:D2"); },
       {"TextTable(P0).getCellRangeByPosition(1, 0, 3, 1)", "TextTable(P0).createCursorByCellName(\"B1:D2\")",
        "TableCursor(P0.B1:D2).gotoCellByName(\"D2\", true)", "TableCursor(P0.B1:D2).getRangeName()"}},
      {[&] { EXPECT_TRUE(table.Cell(3, 0).Split(1, false)); },
       {"TextTable(P0).getCellByPosition(3, 0)", "TextTable(P0).createCursorByCellName(\"D1\")",
        "TableCursor(P0.D1).splitRange(short 1, false)"}},
      {[&] { table.SetColumnSeparator(1, 6000); },
       {"TextTable(P0).TableColumnSeparators",
        "TextTable(P0).TableColumnSeparators := [TableColumnSeparator{Position=short 2500, IsVisible=true}, "
        "TableColumnSeparator{Position=short 6000, IsVisible=true}, TableColumnSeparator{Position=short 7500, "
        "IsVisible=true}]"}},
  };
  for (const auto& c : cases) {
    d.office.ClearCalls();
    c.act();
    EXPECT_EQ(d.office.Calls(), c.calls);
  }
  // Two rows merged something: the table cursor over A1:B2 and the cell range A3:C3. The split
  // rows add nothing to this list.
  EXPECT_THAT(d.office.Table("P0")->Merges, ElementsAre("A1:B2", "A3:C3"));
  // A table of four columns has separators 0 to 2, so writing to index 3 is refused.
  EXPECT_THROW(table.SetColumnSeparator(3, 9000), EOfficeError);

  // A renamed table gets a cursor of its own again.
  table.SetName("P1");
  d.office.ClearCalls();
  table.TextTableCursor();
  // The name read now differs from the one the cursor was kept for, so a new cursor is made on A1.
  EXPECT_THAT(d.office.Calls(), ElementsAre("TextTable(P1).getName()", "TextTable(P1).createCursorByCellName(\"A1\")"));

  // The texts of a range go in and come out as rows of values.
  TOOWriterCellRange& range = table.CellRange(0, 0, 1, 1);
  // The outer sequence holds the rows and the inner ones their cells, so B2, the second cell of
  // the second row, receives "d". Reading back, row 1 and item 0 give "c", the text of A2.
  range.SetAsArray(TOfficeValue::Sequence({TOfficeValue::Sequence({"a", "b"}, "any"),
                                           TOfficeValue::Sequence({"c", "d"}, "any")},
                                          "[]any"));
  EXPECT_EQ(d.office.Table("P1")->CellText("B2"), "d");
  EXPECT_EQ(range.AsArray().Items()[1].Items()[0].AsString(), "c");
}

TEST(OpenOfficeTables, DeletingTablesTellsWhatWasMissing) {
  Document d;
  TOOTables& tables = d.writer.Tables();
  tables.Insert(1, 1, "A", d.writer.ViewCursor());
  tables.Insert(1, 1, "B", d.writer.ViewCursor());
  tables.Insert(1, 1, "C", d.writer.ViewCursor());
  // With three tables the valid indexes are 0 to 2. Both refused deletions must leave the count at
  // three.
  ExpectError([&] { tables.DeleteByIndex(3); }, "Table index out of bounds.");
  ExpectError([&] { tables.DeleteByName("Z"); }, "Table with specified name not exist.");
  EXPECT_EQ(tables.Count(), 3);
  // Indexes move up after a deletion: without "B" the tables are "A" and "C", so index 0 removes
  // "A" and only "C" is left.
  tables.DeleteByName("B");
  tables.DeleteByIndex(0);
  EXPECT_EQ(tables.Count(), 1);
  EXPECT_TRUE(tables.IsExist("C"));
  EXPECT_FALSE(tables.IsExist("A"));
}

TEST(OpenOfficeFrames, AGraphicObjectIsFoundByName) {
  Document d;
  d.writer.GraphicFrames().Append("G1", d.writer.ViewCursor());
  d.writer.GraphicFrames().Append("G2", d.writer.ViewCursor());
  TOOGraphicFrame& first = d.writer.GraphicFrames().GraphicFrame("G1");
  // "G2" was appended last, so a wrapper still bound to the newest object would fail here: the
  // lookup has to bind it to the object of the given name.
  EXPECT_EQ(first.Obj(), d.office.GraphicObject("G1"));
  EXPECT_EQ(first.Name(), "G1");
  EXPECT_THROW(d.writer.GraphicFrames().GraphicFrame("G3"), EOfficeError);
}

TEST(OpenOfficePageStyles, AppendingAndDeletingStyles) {
  Document d;
  TOOWriterPageStyles& styles = d.writer.PageStyles();
  ExpectError([&] { styles.Append(""); }, "Cannot append new page style with empty name.");
  styles.Append("Альбомный");
  styles.Append("Второй");
  // The count includes the default style, which a new document already has, besides the two
  // appended ones.
  EXPECT_EQ(styles.Count(), 3);
  struct Case {
    std::function<void()> act;
    const char* message;
  } failures[] = {
      {[&] { styles.DeleteByName("Нет"); }, "Page style with specified name not exist."},
      {[&] { styles.DeleteByName("Standard"); }, "Specified page style is the default style."},
      {[&] { styles.DeleteByIndex(-1); }, "Page style index out of bounds."},
      {[&] { styles.DeleteByIndex(3); }, "Page style index out of bounds."},
      {[&] { styles.DeleteByIndex(0); }, "Specified page style is the default style."},
  };
  for (const auto& f : failures) {
    d.office.ClearCalls();
    ExpectError(f.act, f.message);
    // The log may hold lookups, but no call that removes something: the checks come before the
    // removal. An empty log also meets this matcher.
    EXPECT_THAT(d.office.Calls(), ::testing::Each(::testing::Not(HasSubstr("remove"))));
  }
  EXPECT_EQ(styles.Count(), 3);
  styles.DeleteByName("Альбомный");
  // After the deletion by name, the default style is at index 0 and "Второй" has moved to index 1.
  styles.DeleteByIndex(1);
  EXPECT_EQ(styles.Count(), 1);
}

TEST(OpenOfficePrinter, PrintOptionsGoAsPropertyValuesOfThePrintCall) {
  Document d;
  TOOWriterPrinter& printer = d.writer.Printer();
  EXPECT_EQ(printer.CopyCount(), 1);
  EXPECT_FALSE(printer.Collate());
  EXPECT_EQ(printer.Pages(), "");
  // A count below one throws from the setter, and the stored count must not change, as the check
  // after the two calls shows.
  EXPECT_THROW(printer.SetCopyCount(0), ERangeError);
  EXPECT_THROW(printer.SetCopyCount(-2), ERangeError);
  EXPECT_EQ(printer.CopyCount(), 1);  // the old count stays
  const std::string none = "Document.print([])";
  // The folder's name is in Cyrillic on purpose, so the file name sent to the suite has to be
  // percent-encoded.
  const testing::TempDir dir("печать");
  const std::string out = dir.Str("out.ps");
  // An option is sent only if it is in the set given to the call; setting a value alone sends
  // nothing. The third row stores the values, so the fourth prints with the Collate value set
  // there.
  struct Case {
    std::function<void()> act;
    std::string call;
  } cases[] = {
      {[&] { printer.Print({}); }, none},
      {[&] { printer.Print({optCopyCount}); }, "Document.print([PropertyValue{Name=\"CopyCount\", Value=short 1}])"},
      {[&] {
         printer.SetCopyCount(3);
         printer.SetCollate(true);
         printer.SetPages("1-2;5");
         printer.SetFileName(out);
         printer.Print({optPages, optCollate, optFileName, optCopyCount});  // sent in their own order
       },
       // Printed to a file, the call waits for the file.
       "Document.print([PropertyValue{Name=\"CopyCount\", Value=short 3}, PropertyValue{Name=\"FileName\", "
       "Value=\"" + FileNameToURL(out) + "\"}, PropertyValue{Name=\"Collate\", "
       "Value=true}, PropertyValue{Name=\"Pages\", Value=\"1-2;5\"}, PropertyValue{Name=\"Wait\", Value=true}])"},
      {[&] { printer.PrintPages({optCollate}); },
       "Document.printPages([PropertyValue{Name=\"Collate\", Value=true}])"},
  };
  for (const auto& c : cases) {
    d.office.ClearCalls();
    c.act();
    EXPECT_THAT(d.office.Calls(), ElementsAre(c.call));
  }
  // FileName returns the stored name as a URL, not as the path that was passed in. The encoded
  // bytes in the next check are the folder name "печать".
  EXPECT_EQ(printer.FileName(), FileNameToURL(out));
  EXPECT_NE(printer.FileName().find("%D0%BF%D0%B5%D1%87%D0%B0%D1%82%D1%8C"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(out));
  // A print to a file that the suite does not write (no printer to print
  // with) is an error, not a silent success; a file from before that stays
  // as it was is none of this print's.
  auto& methods = d.office.Documents().back()->Methods;
  methods["printPages"] = [](const TOfficeArgs&) { return TOfficeValue(); };
  // The file from the earlier print is still there, unchanged. PrintPages must notice that this
  // call did not write it, so the mere existence of the file is not enough.
  EXPECT_THROW(printer.PrintPages({optFileName}), EOfficeError);
  printer.SetFileName(dir.Str("нет.ps"));
  EXPECT_THROW(printer.PrintPages({optFileName}), EOfficeError);
  // A suite without any printer (no name): the pages are stored as the
  // suite writes them, in PDF, with the pages asked for, under a name that
  // says PDF (a file named PDF keeps its name), which FileName then gives;
  // no file named PostScript holds PDF.
  printer.SetName("");
  std::vector<std::string> stores;
  // The replacement records the target and the properties of each store, and writes a file only
  // under the two names that are expected. A store under another name would leave no file behind.
  methods["storeToURL"] = [&](const TOfficeArgs& a) {
    stores.push_back(a.at(0).AsString() + " " + a.at(1).Describe());
    for (const char* name : {"нет.ps.pdf", "нет.PDF"})
      if (a.at(0).AsString() == FileNameToURL(dir.Str(name))) testing::WriteFileBytes(dir / name, "%PDF-1.6");
    return TOfficeValue();
  };
  printer.PrintPages({optFileName, optPages});
  // A fatal check, because the next line reads the first element, which does not exist if nothing
  // was stored.
  ASSERT_EQ(stores.size(), 1u);
  // The stored name is the requested one with ".pdf" added, and the page selection travels inside
  // FilterData as PageRange.
  EXPECT_EQ(stores[0], FileNameToURL(dir.Str("нет.ps.pdf")) +
                           " [PropertyValue{Name=\"FilterName\", Value=\"writer_pdf_Export\"}, PropertyValue{Name=\"Overwrite\", "
                           "Value=true}, PropertyValue{Name=\"FilterData\", Value=[PropertyValue{Name=\"PageRange\", "
                           "Value=\"1-2;5\"}]}]");
  EXPECT_EQ(testing::ReadFileBytes(dir / "нет.ps.pdf"), "%PDF-1.6");
  EXPECT_FALSE(std::filesystem::exists(dir / "нет.ps"));
  EXPECT_EQ(printer.FileName(), FileNameToURL(dir.Str("нет.ps.pdf")));
  // The extension is compared without regard to case, so "нет.PDF" gets no second ".pdf" and
  // FileName returns it unchanged.
  printer.SetFileName(dir.Str("нет.PDF"));
  printer.PrintPages({optFileName, optPages});
  EXPECT_EQ(testing::ReadFileBytes(dir / "нет.PDF"), "%PDF-1.6");
  EXPECT_EQ(printer.FileName(), FileNameToURL(dir.Str("нет.PDF")));
  // The options stay on this side across a release.
  printer.Release();
  EXPECT_EQ(d.writer.Printer().CopyCount(), 3);
}

TEST(OpenOfficePrinter, PaperSizeGoesToTheSettingOfThatName) {
  Document d;
  TOOWriterPrinter& printer = d.writer.Printer();
  // The size is 148 by 210 mm in hundredths of a millimetre. It is sent with setPrinter, the
  // printer's own settings, and must read back the same.
  printer.SetPaperSize({14800, 21000});
  EXPECT_EQ(printer.PaperSize(), (TOpenSize{14800, 21000}));
  EXPECT_THAT(d.office.Calls(), ::testing::Contains(HasSubstr("Document.setPrinter(")));
}

TEST(OpenOfficeBookmarks, AppendingFindingJumpingAndDeleting) {
  Document d;
  TOOBookmarks& bookmarks = d.writer.Bookmarks();
  TOOViewCursor& cursor = d.writer.ViewCursor();
  // SetText leaves the word selected, so the bookmarks appended here cover "Участок" and do not
  // mark a mere point.
  cursor.SetText("Участок");
  bookmarks.Append("", cursor);  // the suite's own name
  EXPECT_THAT(d.office.CallsOf("Bookmark.setName"), ElementsAre());
  d.office.ClearCalls();
  // The name is looked up before anything is made, so a duplicate is refused with no bookmark left
  // behind. The bookmark is inserted with its range absorbed and receives its name last.
  bookmarks.Append("Метка", cursor);
  EXPECT_THAT(d.office.Calls(),
              ElementsAre("Document.getBookmarks()", "Bookmarks.hasByName(\"Метка\")",
                          "Document.createInstance(\"com.sun.star.text.Bookmark\")", "Document.getText()",
                          "Text.insertTextContent(<object>, <object>, true)", "Bookmark.setName(\"Метка\")"));
  ExpectError([&] { bookmarks.Append("Метка", cursor); }, "Bookmark with specified name is already exists.");
  EXPECT_EQ(bookmarks.Count(), 2);
  EXPECT_TRUE(bookmarks.IsExist("Метка"));
  // Bookmark names are compared with their letter case, so "метка" is not "Метка".
  EXPECT_FALSE(bookmarks.IsExist("метка"));

  TOOBookmark& bookmark = bookmarks.Bookmark("Метка");
  EXPECT_EQ(bookmark.Name(), "Метка");
  d.office.ClearCalls();
  // The cursor ends up spanning the bookmark's range: it goes to the anchor's start without
  // expansion and then extends to the anchor's end.
  bookmark.SetCursorPosition(d.writer.ModelCursor());
  EXPECT_THAT(d.office.Calls(),
              ElementsAre("Bookmark(Метка).getAnchor()", "Anchor.getStart()", "ModelCursor.gotoRange(<object>, false)",
                          "Bookmark(Метка).getAnchor()", "Anchor.getEnd()", "ModelCursor.gotoRange(<object>, true)"));

  // Two bookmarks exist here, the unnamed one and "Метка", so index 2 is the first one out of
  // range.
  ExpectError([&] { bookmarks.DeleteByIndex(2); }, "Bookmark index out of bounds.");
  ExpectError([&] { bookmarks.DeleteByName("Нет"); }, "Bookmark with specified name not exist.");
  bookmarks.DeleteByName("Метка");
  EXPECT_FALSE(bookmarks.IsExist("Метка"));
  bookmarks.Append("Вторая", cursor);
  bookmarks.DeleteAll();
  EXPECT_EQ(bookmarks.Count(), 0);
  d.office.ClearCalls();
  bookmarks.DeleteAll();
  // With nothing left, DeleteAll asks for the count and stops, without a removal call.
  EXPECT_THAT(d.office.Calls(), ElementsAre("Document.getBookmarks()", "Bookmarks.getCount()"));
}

TEST(OpenOfficeFormats, NumberFormatsAndLocaleData) {
  Document d;
  TOONumberFormats& formats = d.writer.NumberFormats();
  // Find only queries: an unknown format gives -1 and is not added, as the two calls in the log
  // show.
  EXPECT_EQ(formats.Find("0,00"), -1);
  EXPECT_THAT(d.office.Calls(), ElementsAre("Document.getNumberFormats()",
                                            "NumberFormats.queryKey(\"0,00\", Locale{}, false)"));
  int key = formats.Add("0,00");
  d.office.ClearCalls();
  // Adding a format that already exists returns its key. The query comes before the addition, so
  // addNew is not called a second time.
  EXPECT_EQ(formats.Add("0,00"), key);
  EXPECT_EQ(formats.Find("0,00"), key);
  EXPECT_THAT(d.office.CallsOf("NumberFormats.addNew"), ElementsAre());
  // The key is what a cell's format takes.
  d.writer.Tables().Insert(1, 1, "N", d.writer.ViewCursor());
  d.office.ClearCalls();
  d.writer.Tables().Table("N").Cell(0, 0).SetFormat(key);
  EXPECT_THAT(d.office.Calls(), ::testing::Contains("Cell(N.A1).NumberFormat := " + std::to_string(key)));

  TOOGlobalLocale& locale = d.writer.GlobalLocale();
  struct Case {
    std::function<std::string()> item;
    const char* value;
  } cases[] = {
      {[&] { return locale.DecimalSeparator("ru", "RU", ""); }, ","},
      {[&] { return locale.DecimalSeparator("en", "US", ""); }, "."},
      {[&] { return locale.DateSeparator("ru", "RU", ""); }, "."},
      {[&] { return locale.TimeSeparator("en", "US", ""); }, ":"},
      {[&] { return locale.Time100SecSeparator("ru", "RU", ""); }, ","},
      {[&] { return locale.ThousandSeparator("en", "US", ""); }, ","},
      {[&] { return locale.MeasurementSystem("ru", "RU", ""); }, "metric"},
      {[&] { return locale.DecimalSeparator(); }, ","},  // the document's own locale
      {[&] { return locale.MeasurementSystem(); }, "metric"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.item(), c.value);
  d.office.ClearCalls();
  // A locale given by the caller is passed on with its three parts, and the document's own locale
  // is then not read at all.
  locale.DateSeparator("de", "DE", "x");
  EXPECT_THAT(d.office.Calls(), ::testing::Contains("LocaleData.getLocaleItem(Locale{Language=\"de\", "
                                                    "Country=\"DE\", Variant=\"x\"})"));
  EXPECT_THAT(d.office.Calls(), ::testing::Not(::testing::Contains("Document.CharLocale")));
  d.writer.SetDocLocale({"en", "US", ""});
  // The form without arguments takes the document's locale at the time of the call: it gave a
  // comma for ru-RU above and gives a point after the change to en-US.
  EXPECT_EQ(locale.DecimalSeparator(), ".");
}

}  // namespace
}  // namespace orb

// Writer tables of the office-suite writer wrapper.
#include <array>

#include "reports/open_office_internal.h"

namespace orb {

// Table collection.
void TOOTables::Release() {
  // The collection, the body text and the table wrapper belong to one document, so they go
  // together. FText is kept without a note of its document, so Release has to come before the
  // wrapper is given another one.
  FDocument.reset();
  FText.reset();
  FTables.reset();
  FTablesOf.reset();
  FTable.Release();
}

// Takes columns before rows, while the suite's initialize takes rows first. The size has to be set
// before the table goes into the text. The reference returned is the one shared FTable, which the
// next Insert or Table call binds to another table.
TOOTable& TOOTables::Insert(int cols, int rows, const std::string& tableName, TOOBaseCursor& cursor) {
  CheckWriterCursor(cursor);
  TOfficeObjectPtr table = CallObject(Bound(FDocument), "createInstance", {"com.sun.star.text.TextTable"});
  Call(table, "initialize", {rows, cols});
  if (!FText) FText = CallObject(FDocument, "getText");
  // The false keeps the cursor's selection in place instead of letting the table replace it.
  Call(FText, "insertTextContent", {cursor.Obj(), table, false});
  // With an empty name the table keeps the one the suite gave it.
  if (!tableName.empty()) Call(table, "setName", {tableName});
  FTable.Bind(table);
  return FTable;
}

void TOOTables::InsertStored(const std::string& fileName, TOOBaseCursor& cursor) {
  CheckWriterCursor(cursor);
  Call(cursor.Obj(), "insertDocumentFromURL",
       {FileNameToURL(fileName), TOfficeValue::PropertyValues({{"FilterName", "writer8"}})});
}

TOOTable& TOOTables::Table(const std::string& tableName) {
  // The collection is asked for again when FDocument has changed since the last lookup, so
  // repeated lookups by name in one document cost a single getTextTables call.
  if (!FTables || FTablesOf != FDocument) {
    FTables = CallObject(Bound(FDocument), "getTextTables");
    FTablesOf = FDocument;
  }
  FTable.Bind(CallObject(FTables, "getByName", {tableName}));
  return FTable;
}

int TOOTables::Count() const { return Call(CallObject(Bound(FDocument), "getTextTables"), "getCount").AsInt(); }

bool TOOTables::IsExist(const std::string& tableName) const {
  return Call(CallObject(Bound(FDocument), "getTextTables"), "hasByName", {tableName}).AsBool();
}

void TOOTables::DeleteByIndex(int index) {
  // The collection only finds tables; taking one out goes through the body text that holds it.
  // Both steps run inside the lambda, so a failed lookup and a failed removal are covered by the
  // same message.
  RemoveOrFail("Table index out of bounds.", [&] {
    TOfficeObjectPtr table = CallObject(CallObject(Bound(FDocument), "getTextTables"), "getByIndex", {index});
    Call(CallObject(FDocument, "getText"), "removeTextContent", {table});
  });
}

void TOOTables::DeleteByName(const std::string& tableName) {
  RemoveOrFail("Table with specified name not exist.", [&] {
    TOfficeObjectPtr table = CallObject(CallObject(Bound(FDocument), "getTextTables"), "getByName", {tableName});
    Call(CallObject(FDocument, "getText"), "removeTextContent", {table});
  });
}

// Table.
void TOOTable::Release() {
  // The kept cursor and range are dropped together with the table each was made for, and the old
  // name with them, so that nothing of this table is reused once another is bound.
  FMergeCursor.reset();
  FMergeCursorOf.reset();
  FRange.reset();
  FRangeOf.reset();
  FOldName.clear();
  TOOPropertyOwner::Release();
  FRows.Release();
  FColumns.Release();
  FCell.Release();
  FCursorCell.Release();
  FCellRange.Release();
  FTableBorder.Release();
  FTextTableCursor.Release();
  FMargin.Release();
}

std::string TOOTable::Name() const { return Call(FObj, "getName").AsString(); }
void TOOTable::SetName(const std::string& value) {
  Call(FObj, "setName", {value});
  // Forgetting the old name makes the next TextTableCursor call start a new cursor at A1.
  FOldName.clear();
}

ORB_OO_BOOL(TOOTable, RepeatHeadline, "RepeatHeadline")
ORB_OO_COLOR(TOOTable, BackColor, "BackColor")
ORB_OO_BOOL(TOOTable, BackColorTransparent, "BackTransparent")
ORB_OO_SHADOW(TOOTable, ShadowFormat, "ShadowFormat")
ORB_OO_ENUM(TOOTable, TOpenBT, BreakType, "BreakType", TOOKind::Enum, "com.sun.star.style.BreakType")
ORB_OO_ENUM(TOOTable, TOpenFHO, HoriOrient, "HoriOrient", TOOKind::Short)
ORB_OO_BOOL(TOOTable, KeepTogether, "KeepTogether")
ORB_OO_BOOL(TOOTable, Split, "Split")
ORB_OO_INT(TOOTable, PageNumberOffset, "PageNumberOffset", TOOKind::Short)
ORB_OO_STRING(TOOTable, PageDescName, "PageDescName")
ORB_OO_INT(TOOTable, HeaderRowCount, "HeaderRowCount")
ORB_OO_INT(TOOTable, Width, "Width")
ORB_OO_INT(TOOTable, RelativeWidth, "RelativeWidth", TOOKind::Short)
ORB_OO_BOOL(TOOTable, IsWidthRelative, "IsWidthRelative")

int TOOTable::ColumnSeparator(int index) const {
  // Separators lie between columns and count from 0, so an index equal to the number of separators
  // is already out of bounds.
  TOfficeValue separators = Read("TableColumnSeparators");
  if (index < 0 || static_cast<std::size_t>(index) >= separators.Items().size())
    throw EOfficeError("Column separator index out of bounds: " + std::to_string(index));
  return separators.Items()[static_cast<std::size_t>(index)].Member("Position").AsInt();
}

void TOOTable::SetColumnSeparator(int index, int value) {
  // The separators are read as a whole, one is changed in this local copy, and the whole sequence
  // is written back; without the final Write the table would not change. Positions are stored as
  // 16-bit values, so they must not exceed 32767.
  TOfficeValue separators = Read("TableColumnSeparators");
  if (index < 0 || static_cast<std::size_t>(index) >= separators.Items().size())
    throw EOfficeError("Column separator index out of bounds: " + std::to_string(index));
  separators.Items()[static_cast<std::size_t>(index)].SetMember(
      "Position", TOfficeValue::Short(static_cast<std::int16_t>(value)));
  Write("TableColumnSeparators", separators);
}

void TOOTable::SetColumnSeparators(const std::vector<int>& positions) {
  TOfficeValue separators = Read("TableColumnSeparators");
  auto& items = separators.Items();
  // Stops at the shorter of the two lists: with three separators and two positions the third
  // separator stays where it was, and surplus positions are ignored.
  for (std::size_t i = 0; i < items.size() && i < positions.size(); ++i)
    items[i].SetMember("Position", TOfficeValue::Short(static_cast<std::int16_t>(positions[i])));
  Write("TableColumnSeparators", separators);
}

// Builds the sequence from the positions alone, without reading the table's separators first.
// Their number is therefore not checked here, and the caller has to pass one position for each
// separator the table has. IsVisible is set because there is no earlier struct to take it from.
void TOOTable::SetNewTableColumnSeparators(const std::vector<int>& positions) {
  std::vector<TOfficeValue> items;
  items.reserve(positions.size());
  for (int p : positions)
    items.push_back(TOfficeValue::Struct("com.sun.star.text.TableColumnSeparator",
                                         {{"Position", TOfficeValue::Short(static_cast<std::int16_t>(p))},
                                          {"IsVisible", true}}));
  Write("TableColumnSeparators", TOfficeValue::Sequence(std::move(items), "com.sun.star.text.TableColumnSeparator"));
}

// Fills a block of cells with a single setDataArray call instead of one call per cell. The first
// row sets the width; a row of another length throws before anything is sent, so the table is then
// unchanged. Empty input does nothing.
void TOOTable::SetTexts(int left, int top, const std::vector<std::vector<std::string>>& rows) {
  if (rows.empty() || rows[0].empty()) return;
  std::vector<TOfficeValue> data;
  data.reserve(rows.size());
  for (const auto& row : rows) {
    if (row.size() != rows[0].size()) throw EOfficeError("Rows of different lengths for a cell range");
    std::vector<TOfficeValue> items(row.begin(), row.end());
    data.push_back(TOfficeValue::Sequence(std::move(items), "any"));
  }
  // Both corners are inclusive, hence the -1. Two rows of three texts at left 1, top 2 give right
  // 1+3-1=3 and bottom 2+2-1=3, exactly the size of the data, as setDataArray demands.
  const int right = left + static_cast<int>(rows[0].size()) - 1, bottom = top + static_cast<int>(rows.size()) - 1;
  Call(RangeObject(left, top, right, bottom), "setDataArray", {TOfficeValue::Sequence(std::move(data), "[]any")});
}

// Keeps the last range, keyed by the table and its four coordinates, so that filling a block and
// then formatting the same block asks the suite once. The reference is to the member itself and
// follows the next call with other coordinates.
const TOfficeObjectPtr& TOOTable::RangeObject(int left, int top, int right, int bottom) {
  const std::array<int, 4> at{left, top, right, bottom};
  if (!FRange || FRangeOf != Obj() || FRangeAt != at) {
    FRange = CallObject(Obj(), "getCellRangeByPosition", {left, top, right, bottom});
    FRangeOf = Obj();
    FRangeAt = at;
  }
  return FRange;
}

// One cursor per table serves merging and CursorRange; it is moved rather than made anew.
const TOfficeObjectPtr& TOOTable::OwnCursor(int col, int row) {
  if (!FMergeCursor || FMergeCursorOf != Obj()) {
    FMergeCursor = CallObject(Obj(), "createCursorByCellName", {CellName(col, row)});
    FMergeCursorOf = Obj();
  } else {
    // The false collapses whatever the cursor spanned before, so the new range starts at this cell
    // alone.
    Call(FMergeCursor, "gotoCellByName", {CellName(col, row), false});
  }
  return FMergeCursor;
}

bool TOOTable::MergeCells(int left, int top, int right, int bottom) {
  FRange.reset();  // a merge changes the cells a range holds
  const TOfficeObjectPtr& cursor = OwnCursor(left, top);
  // The cursor stands on the top left cell; true extends the selection to the opposite corner. A
  // single cell needs no extension.
  if (right != left || bottom != top) Call(cursor, "gotoCellByName", {CellName(right, bottom), true});
  return Call(cursor, "mergeRange").AsBool();
}

// Gives a cell wrapper over the shared cursor, for formatting a block through it. A later
// MergeCells or CursorRange moves that same cursor, and with it the cells an earlier result works
// on, so finish with one range before asking for the next.
TOOWriterBaseCell& TOOTable::CursorRange(int left, int top, int right, int bottom) {
  const TOfficeObjectPtr& cursor = OwnCursor(left, top);
  if (right != left || bottom != top) Call(cursor, "gotoCellByName", {CellName(right, bottom), true});
  FCursorCell.Release();
  FCursorCell.BindCursor(cursor);
  return FCursorCell;
}

TOOWriterCellRange& TOOTable::BoxRange(int left, int top, int right, int bottom) {
  // FCellRange is shared with CellRange, which gives it a table cursor. Release drops that cursor
  // first, since it would still span the other cells; no new one is bound here, so the result is
  // for work on the range object itself.
  FCellRange.Release();
  FCellRange.Bind(RangeObject(left, top, right, bottom));
  return FCellRange;
}

TOOWriterTableRows& TOOTable::Rows() { return BindChild(FRows, FObj); }
TOOWriterTableColumns& TOOTable::Columns() { return BindChild(FColumns, FObj); }
TOOMargin& TOOTable::Margin() { return BindChild(FMargin, FObj); }
TOOTableBorder& TOOTable::TableBorder() { return BindChild(FTableBorder, FObj); }

// The cursor keeps its position between calls as long as the table's name stays the same. A
// different name means another table, or a renamed one, and starts a new cursor at A1.
TOOTextTableCursor& TOOTable::TextTableCursor() {
  std::string name = Name();
  if (FOldName != name || !FTextTableCursor.IsBound()) {
    FTextTableCursor.Bind(CallObject(Obj(), "createCursorByCellName", {"A1"}));
    FOldName = name;
  }
  return FTextTableCursor;
}

TOOWriterCell& TOOTable::Cell(int col, int row) {
  FCell.Bind(CallObject(Obj(), "getCellByPosition", {col, row}));
  // The cell's table cursor (its characters and paragraphs) only when asked for.
  FCell.BindCursorWhenNeeded([table = Obj(), name = CellName(col, row)] {
    return CallObject(table, "createCursorByCellName", {name});
  });
  return FCell;
}

TOOWriterCellRange& TOOTable::CellRange(int left, int top, int right, int bottom) {
  FCellRange.Bind(CallObject(Obj(), "getCellRangeByPosition", {left, top, right, bottom}));
  std::string first = CellName(left, top), last = CellName(right, bottom);
  TOfficeObjectPtr cursor = CallObject(Obj(), "createCursorByCellName", {first + ":" + last});
  FCellRange.BindCursor(cursor);
  // The wrapper holds this same cursor object, so extending it after the bind changes the
  // wrapper's range too.
  Call(cursor, "gotoCellByName", {last, true});
  return FCellRange;
}

// Rows and columns.
TOfficeObjectPtr TOOWriterTableLines::Lines() const { return CallObject(Obj(), getter_); }
int TOOWriterTableLines::Count() const { return Call(Lines(), "getCount").AsInt(); }
void TOOWriterTableLines::Append(int count) {
  TOfficeObjectPtr lines = Lines();
  // Inserting at the index equal to the count puts the new lines behind the last: with 4 lines,
  // Append(2) inserts at 4, and the new ones become 4 and 5.
  Call(lines, "insertByIndex", {Call(lines, "getCount").AsInt(), count});
}
void TOOWriterTableLines::Insert(int index, int count) {
  // A count of zero or less is a quiet no-op, and the suite is not called.
  if (count > 0) Call(Lines(), "insertByIndex", {index, count});
}
void TOOWriterTableLines::Delete(int index, int count) {
  if (count > 0) Call(Lines(), "removeByIndex", {index, count});
}

void TOOWriterTableRows::Release() {
  TOOWriterTableLines::Release();
  FRow.Release();
}

TOOWriterTableRow& TOOWriterTableRows::Row(int index) {
  FRow.Bind(CallObject(Lines(), "getByIndex", {index}));
  return FRow;
}

ORB_OO_COLOR(TOOWriterTableRow, BackColor, "BackColor")
ORB_OO_BOOL(TOOWriterTableRow, BackColorTransparent, "BackTransparent")
ORB_OO_INT(TOOWriterTableRow, Height, "Height")
ORB_OO_BOOL(TOOWriterTableRow, AutoHeight, "IsAutoHeight")
ORB_OO_BOOL(TOOWriterTableRow, SplitAllowed, "IsSplitAllowed")

void TOOWriterTableRows::SetSplitAllowed(int count, bool value) {
  // Applies to the first count rows from the top. It works through the shared FRow, so a reference
  // from an earlier Row call refers to the last row handled here afterwards.
  if (count <= 0) return;
  const TOfficeObjectPtr lines = Lines();
  for (int i = 0; i < count; ++i) {
    FRow.Bind(CallObject(lines, "getByIndex", {i}));
    FRow.SetSplitAllowed(value);
  }
}

// Cells.
void TOOBaseCell::Release() {
  TOOPropertyOwner::Release();
  FFont.Release();
  FPara.Release();
  FBorder.Release();
}
TOOCharProperties& TOOBaseCell::Font() { return BindChild(FFont, FObj); }
TOOParaProperties& TOOBaseCell::Para() { return BindChild(FPara, FObj); }
TOOBorder& TOOBaseCell::Border() { return BindChild(FBorder, FObj); }
ORB_OO_INT(TOOBaseCell, Format, "NumberFormat")

void TOOWriterBaseCell::Release() {
  TOOBaseCell::Release();
  FTTCursor.reset();
  // The maker has to go as well as the cursor; otherwise the next request would make a cursor over
  // the old cell again.
  FMakeCursor = nullptr;
}
// Makes the cursor on first use and keeps it. Unlike MadeCursor, which may hand back null when
// there is neither a cursor nor a maker, the result goes through Bound.
const TOfficeObjectPtr& TOOWriterBaseCell::Cursor() const {
  if (!FTTCursor && FMakeCursor) FTTCursor = FMakeCursor();
  return Bound(FTTCursor);
}
const TOfficeObjectPtr& TOOWriterBaseCell::MadeCursor() {
  if (!FTTCursor && FMakeCursor) FTTCursor = FMakeCursor();
  return FTTCursor;
}
// Character and paragraph formatting of Writer cells goes through the table
// cursor over the same cells.
TOOCharProperties& TOOWriterBaseCell::Font() { return BindChild(FFont, MadeCursor()); }
TOOParaProperties& TOOWriterBaseCell::Para() { return BindChild(FPara, MadeCursor()); }
ORB_OO_COLOR(TOOWriterBaseCell, BackColor, "BackColor")
ORB_OO_BOOL(TOOWriterBaseCell, BackColorTransparent, "BackTransparent")
ORB_OO_ENUM(TOOWriterBaseCell, TOpenFVO, VertAlignment, "VertOrient", TOOKind::Short)
std::string TOOWriterBaseCell::RangeName() const { return Call(Cursor(), "getRangeName").AsString(); }
bool TOOWriterBaseCell::Merge() { return Call(Cursor(), "mergeRange").AsBool(); }
bool TOOWriterBaseCell::Split(int count, bool horizontal) {
  return Call(Cursor(), "splitRange", {TOfficeValue::Short(static_cast<std::int16_t>(count)), horizontal}).AsBool();
}
// The suite's number is cast unchanged, so the values of TOpenDT have to match the suite's cell
// types.
TOpenDT TOOWriterCell::DataType() const { return static_cast<TOpenDT>(Read("Type").AsInt()); }
std::string TOOWriterCell::AsText() const { return Call(FObj, "getString").AsString(); }
void TOOWriterCell::SetAsText(std::string value) { Call(FObj, "setString", {value}); }
double TOOWriterCell::AsNumber() const { return Call(FObj, "getValue").AsDouble(); }
void TOOWriterCell::SetAsNumber(double value) { Call(FObj, "setValue", {value}); }
// A date is the same plain number that AsNumber gives, with no conversion here; the cell's number
// format makes it show as a date.
double TOOWriterCell::AsDate() const { return Call(FObj, "getValue").AsDouble(); }
void TOOWriterCell::SetAsDate(double value) { Call(FObj, "setValue", {value}); }
std::string TOOWriterCell::AsFormula() const { return Call(FObj, "getFormula").AsString(); }
void TOOWriterCell::SetAsFormula(std::string value) { Call(FObj, "setFormula", {value}); }
TOfficeValue TOOWriterCellRange::AsArray() const { return Call(FObj, "getDataArray"); }
// The array has to be as many rows and columns as the range holds.
void TOOWriterCellRange::SetAsArray(const TOfficeValue& value) { Call(FObj, "setDataArray", {value}); }

// Table cursor.
std::string TOOTextTableCursor::RangeName() const { return Call(FObj, "getRangeName").AsString(); }
bool TOOTextTableCursor::GotoCellByName(const std::string& cellName, bool expand) {
  return Call(FObj, "gotoCellByName", {cellName, expand}).AsBool();
}
bool TOOTextTableCursor::MergeRange() { return Call(FObj, "mergeRange").AsBool(); }
bool TOOTextTableCursor::SplitRange(int count, bool horizontal) {
  return Call(FObj, "splitRange", {TOfficeValue::Short(static_cast<std::int16_t>(count)), horizontal}).AsBool();
}

// Table border.
namespace {
// The two arrays run in parallel: a line and its validity flag share an index. SetAll's use array
// follows this order too, so a change of order has to be made in all three places.
const char* const kTableLines[] = {"LeftLine", "RightLine", "TopLine", "BottomLine", "HorizontalLine", "VerticalLine"};
const char* const kTableLineFlags[] = {"IsLeftLineValid",   "IsRightLineValid",      "IsTopLineValid",
                                       "IsBottomLineValid", "IsHorizontalLineValid", "IsVerticalLineValid"};
}  // namespace

// The line is given by its member name in the TableBorder struct, such as "LeftLine".
TOpenBorderLine TOOTableBorder::ReadLine(const char* line) const {
  TOpenBorderLine r;
  r.Color = SwapColor(Read("TableBorder").Member(line).Member("Color").AsInt());
  r.InnerLineWidth = Read("TableBorder").Member(line).Member("InnerLineWidth").AsInt();
  r.OuterLineWidth = Read("TableBorder").Member(line).Member("OuterLineWidth").AsInt();
  r.LineDistance = Read("TableBorder").Member(line).Member("LineDistance").AsInt();
  return r;
}

// Changes one line and leaves the other five as they are: the suite applies just the members whose
// flag is true. For "TopLine" the flag at index 2 is true and the rest are false, so a fresh
// struct will do without reading the old border.
void TOOTableBorder::WriteLine(const char* line, const TOpenBorderLine& value) {
  TOfficeValue border = TOfficeValue::Struct("com.sun.star.table.TableBorder");
  for (int i = 0; i < 6; ++i) {
    bool it = std::string(kTableLines[i]) == line;
    if (it) border.SetMember(kTableLines[i], BorderLineValue(value));
    border.SetMember(kTableLineFlags[i], it);
  }
  // Keeps the table's present distance between border and contents.
  border.SetMember("IsDistanceValid", false);
  Write("TableBorder", border);
}

// Side() and SetSide(v) over the member SideLine of the table's border.
#define ORB_OO_TABLE_LINE(Side)                                                         \
  TOpenBorderLine TOOTableBorder::Side() const { return ReadLine(#Side "Line"); }      \
  void TOOTableBorder::Set##Side(TOpenBorderLine value) { WriteLine(#Side "Line", value); }
// The argument becomes both the method name and the member name, Left giving "LeftLine". It has to
// match an entry of kTableLines, or WriteLine would mark no line as valid.
ORB_OO_TABLE_LINE(Left)
ORB_OO_TABLE_LINE(Right)
ORB_OO_TABLE_LINE(Top)
ORB_OO_TABLE_LINE(Bottom)
ORB_OO_TABLE_LINE(Horizontal)
ORB_OO_TABLE_LINE(Vertical)
#undef ORB_OO_TABLE_LINE

void TOOTableBorder::SetAll(const TOpenBorderLine& value, TOpenTB lines) {
  TOfficeValue given = BorderLineValue(value), empty = BorderLineValue({});
  // Any choice but otbNone draws the four outer lines; the inner ones are added by hori and vert.
  // otbOuterHori, for instance, gives the outer four and the horizontal line, and the vertical
  // line is written empty.
  bool outer = lines != otbNone;
  bool hori = lines == otbOuterHori || lines == otbOuterHoriVert;
  bool vert = lines == otbOuterVert || lines == otbOuterHoriVert;
  TOfficeValue border = TOfficeValue::Struct("com.sun.star.table.TableBorder");
  const bool use[] = {outer, outer, outer, outer, hori, vert};
  for (int i = 0; i < 6; ++i) {
    border.SetMember(kTableLines[i], use[i] ? given : empty);
    // All flags are true here, unlike in WriteLine, so that lines not chosen are overwritten with
    // the empty line instead of keeping their old look. With otbNone this clears all six.
    border.SetMember(kTableLineFlags[i], true);
  }
  border.SetMember("IsDistanceValid", false);
  Write("TableBorder", border);
}

}  // namespace orb

// The office-suite writer wrapper's tables: the table cursor, cells, rows,
// columns, borders, the table and the document's tables.
// (The conventions of the wrapper: reports/open_office.h.)
#pragma once

#include <string>
#include <vector>

#include "reports/open_office_text.h"

namespace orb {

// ---------------------------------------------------------------------------
// Tables.

// A table cursor of the suite over the cells of a table.
class TOOTextTableCursor : public TOOBaseCursor {
 public:
  std::string RangeName() const;
  bool GotoCellByName(const std::string& cellName, bool expand);
  bool MergeRange();
  bool SplitRange(int count, bool horizontal);
};

class TOOBaseCell : public TOOPropertyOwner {
 public:
  void Release() override;
  virtual TOOCharProperties& Font();
  virtual TOOParaProperties& Para();
  ORB_OO_PROPERTY(int, Format)
  TOOBorder& Border();

 protected:
  TOOCharProperties FFont;
  TOOParaProperties FPara;
  TOOBorder FBorder;
};

class TOOWriterBaseCell : public TOOBaseCell {
 public:
  void Release() override;
  TOOCharProperties& Font() override;
  TOOParaProperties& Para() override;
  ORB_OO_PROPERTY(TColor, BackColor)
  ORB_OO_PROPERTY(bool, BackColorTransparent)
  ORB_OO_PROPERTY(TOpenFVO, VertAlignment)
  // The cells' range name ("A1:C1"), their merge and split, through the
  // table cursor over them.
  std::string RangeName() const;
  bool Merge();
  bool Split(int count, bool horizontal);
  void BindCursor(TOfficeObjectPtr cursor) {
    FTTCursor = std::move(cursor);
    FMakeCursor = nullptr;
  }
  // The table cursor is made by Make when first needed.
  void BindCursorWhenNeeded(std::function<TOfficeObjectPtr()> Make) {
    FTTCursor.reset();
    FMakeCursor = std::move(Make);
  }

 protected:
  const TOfficeObjectPtr& Cursor() const;
  // The table cursor, made now when it is made when needed (may be empty).
  const TOfficeObjectPtr& MadeCursor();
  mutable TOfficeObjectPtr FTTCursor;
  std::function<TOfficeObjectPtr()> FMakeCursor;
};

class TOOWriterCell : public TOOWriterBaseCell {
 public:
  TOpenDT DataType() const;
  ORB_OO_PROPERTY(std::string, AsText)
  ORB_OO_PROPERTY(double, AsNumber)
  ORB_OO_PROPERTY(double, AsDate)
  ORB_OO_PROPERTY(std::string, AsFormula)
};

class TOOWriterCellRange : public TOOWriterBaseCell {
 public:
  // The cells' values, a sequence of rows, each a sequence of values.
  TOfficeValue AsArray() const;
  void SetAsArray(const TOfficeValue& value);
};

class TOOWriterTableRow : public TOOPropertyOwner {
 public:
  ORB_OO_PROPERTY(TColor, BackColor)
  ORB_OO_PROPERTY(bool, BackColorTransparent)
  ORB_OO_PROPERTY(int, Height)
  ORB_OO_PROPERTY(bool, AutoHeight)
  // Whether the row may break across pages.
  ORB_OO_PROPERTY(bool, SplitAllowed)
};

// The rows or the columns of a table.
class TOOWriterTableLines : public TOOPropertyOwner {
 public:
  explicit TOOWriterTableLines(const char* getter) : getter_(getter) {}
  int Count() const;
  void Append(int count);
  void Insert(int index, int count);
  void Delete(int index, int count);

 protected:
  TOfficeObjectPtr Lines() const;

 private:
  const char* getter_;
};

class TOOWriterTableRows : public TOOWriterTableLines {
 public:
  TOOWriterTableRows() : TOOWriterTableLines("getRows") {}
  void Release() override;
  // The row wrapper bound to row index.
  TOOWriterTableRow& Row(int index);
  // Whether each of the table's first count rows may break across pages,
  // the rows asked for once.
  void SetSplitAllowed(int count, bool value);

 private:
  TOOWriterTableRow FRow;
};

class TOOWriterTableColumns : public TOOWriterTableLines {
 public:
  TOOWriterTableColumns() : TOOWriterTableLines("getColumns") {}
};

class TOOTableBorder : public TOOPropertyOwner {
 public:
  ORB_OO_PROPERTY(TOpenBorderLine, Left)
  ORB_OO_PROPERTY(TOpenBorderLine, Right)
  ORB_OO_PROPERTY(TOpenBorderLine, Top)
  ORB_OO_PROPERTY(TOpenBorderLine, Bottom)
  ORB_OO_PROPERTY(TOpenBorderLine, Horizontal)
  ORB_OO_PROPERTY(TOpenBorderLine, Vertical)
  void SetAll(const TOpenBorderLine& value, TOpenTB lines);

 private:
  TOpenBorderLine ReadLine(const char* line) const;
  void WriteLine(const char* line, const TOpenBorderLine& value);
};

class TOOTable : public TOOPropertyOwner {
 public:
  void Release() override;
  std::string Name() const;
  void SetName(const std::string& value);
  ORB_OO_PROPERTY(bool, RepeatHeadline)
  ORB_OO_PROPERTY(TColor, BackColor)
  ORB_OO_PROPERTY(bool, BackColorTransparent)
  ORB_OO_PROPERTY(TOpenShadowFormat, ShadowFormat)
  ORB_OO_PROPERTY(TOpenBT, BreakType)
  ORB_OO_PROPERTY(TOpenFHO, HoriOrient)
  ORB_OO_PROPERTY(bool, KeepTogether)
  ORB_OO_PROPERTY(bool, Split)
  ORB_OO_PROPERTY(int, PageNumberOffset)
  ORB_OO_PROPERTY(std::string, PageDescName)
  ORB_OO_PROPERTY(int, HeaderRowCount)
  ORB_OO_PROPERTY(int, Width)
  ORB_OO_PROPERTY(int, RelativeWidth)
  ORB_OO_PROPERTY(bool, IsWidthRelative)
  int ColumnSeparator(int index) const;
  void SetColumnSeparator(int index, int value);
  // All separators in one write (positions left to right; surplus ones are
  // ignored).
  void SetColumnSeparators(const std::vector<int>& positions);
  // The separators of a table just made with positions.size() + 1 columns
  // and no merged cells (each separator visible), written without reading
  // them first.
  void SetNewTableColumnSeparators(const std::vector<int>& positions);
  // The texts of the cells from (left, top), one row of texts per table row,
  // written in one call; the table must not have merged cells yet.
  void SetTexts(int left, int top, const std::vector<std::vector<std::string>>& rows);
  // Merges the cells of the range into one, through the table's own cursor
  // (one table cursor the table keeps for its merges and cell looks).
  bool MergeCells(int left, int top, int right, int bottom);
  // The character and paragraph properties of a range of cells, through the
  // table's own cursor spanning it: one or two calls, where CellRange() asks
  // the suite for two objects. The cells' own properties (background,
  // borders, vertical alignment) are not reached this way.
  TOOWriterBaseCell& CursorRange(int left, int top, int right, int bottom);
  // The range bound without a table cursor: the cells' own properties only.
  TOOWriterCellRange& BoxRange(int left, int top, int right, int bottom);
  TOOWriterTableRows& Rows();
  TOOWriterTableColumns& Columns();
  TOOMargin& Margin();
  TOOTableBorder& TableBorder();
  // The table's cursor, made on A1 anew only when the table was renamed or
  // another table bound since it was made.
  TOOTextTableCursor& TextTableCursor();
  TOOWriterCell& Cell(int col, int row);
  TOOWriterCellRange& CellRange(int left, int top, int right, int bottom);

 private:
  TOOWriterTableRows FRows;
  TOOWriterTableColumns FColumns;
  // The table's own cursor, moved onto the cell given (created there).
  const TOfficeObjectPtr& OwnCursor(int col, int row);
  // The range of cells, asked for again only when another range (or a
  // merge) came between.
  const TOfficeObjectPtr& RangeObject(int left, int top, int right, int bottom);
  TOfficeObjectPtr FRange, FRangeOf;
  std::array<int, 4> FRangeAt{};
  TOOWriterCell FCell;
  TOOWriterBaseCell FCursorCell;
  TOOWriterCellRange FCellRange;
  TOOTableBorder FTableBorder;
  TOOTextTableCursor FTextTableCursor;
  TOOMargin FMargin;
  std::string FOldName;
  TOfficeObjectPtr FMergeCursor, FMergeCursorOf;
};

class TOOTables {
 public:
  void Release();
  // Inserts a table at the cursor; the new table, bound.
  TOOTable& Insert(int cols, int rows, const std::string& tableName, TOOBaseCursor& cursor);
  // Inserts at the cursor a stored document (OpenDocument text) of tables,
  // pictures and paragraphs, with their names: one call to the suite where
  // tables of merged cells and looks made anew take dozens each. Table gives
  // an inserted table by its name.
  void InsertStored(const std::string& fileName, TOOBaseCursor& cursor);
  TOOTable& Table(const std::string& tableName);
  int Count() const;
  bool IsExist(const std::string& tableName) const;
  // Remove a table: "Table index out of bounds." and "Table with specified
  // name not exist." in place of whatever the suite reported.
  void DeleteByIndex(int index);
  void DeleteByName(const std::string& tableName);
  TOfficeObjectPtr FDocument;

 private:
  TOOTable FTable;
  TOfficeObjectPtr FText;  // the document's text, asked for once
  TOfficeObjectPtr FTables, FTablesOf;  // the document's tables, asked for once per document
};

}  // namespace orb

// The grid editor's model: a grid whose storage is by column. Each column is
// one line of the store, "key=" followed by the column's cells as delimited
// text (";" with quote "$"); the whole store is delimited text too ("|" with
// quote "*"). Grid row 0 shows the column keys (or their descriptions); data
// row r of a column is its cell r - 1. The settings dialog edits the table of
// default parameter values with it.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "model/prm_patterns.h"

namespace orb {

// The properties of one column.
struct TColumnProp {
  std::string EditMask;
  TEditStyle EditStyle = esSimple;
  std::vector<std::string> PickList;
  int MaxLength = 0;  // 0: no limit
  bool ReadOnly = false;
  std::string KeyDesc;
  bool HasPickList() const { return !PickList.empty(); }
  // The pick list replaced; a simple column with items becomes a pick-list
  // column and a pick-list column without items a simple one.
  void SetPickList(std::vector<std::string> items);
};

class TGridEditorModel {
 public:
  // One column "Столбец 0", the title row only.
  TGridEditorModel();

  // The keys replaced; columns are added (with as many empty cells as there
  // are data rows) or cut at the end, and every line takes its key again.
  const std::vector<std::string>& ColumnKeys() const { return keys_; }
  void SetColumnKeys(const std::vector<std::string>& keys);
  int GridColCount() const { return static_cast<int>(lines_.size()); }
  // Rows with the title row.
  int GridRowCount() const { return rowCount_; }

  const std::vector<std::string>& Lines() const { return lines_; }
  std::string GridDelimitedText() const;
  // Ignored for an empty text; the keys are kept.
  void SetGridDelimitedText(const std::string& text);

  // Row 0: the column's key; else its cell row - 1 (empty beyond the cells).
  std::string GetCellText(int col, int row) const;
  // Writes an existing cell (a row beyond the column's cells is dropped).
  void SetCellText(int col, int row, const std::string& value);
  // What the title row shows.
  std::string TitleText(int col) const;
  // The cell of the column keyed Key (grid row as above); empty text when no
  // column has the key.
  std::string GetColumnValue(const std::string& key, int row) const;
  // Writes that cell (SetCellText's rules); nothing when no column has the key.
  void SetColumnValue(const std::string& key, int row, const std::string& value);

  void InsertRowAfter(int row);
  void DeleteRow(int row);
  // Cell indices (grid rows minus one).
  void ExchangeRows(int index1, int index2);

  // Raises "Key may not contain equals sign ("=")".
  static void KeyIsValid(const std::string& key);
  // The properties of a column by index, created when missing.
  TColumnProp& GetColumnProp(int index);
  // By key; raises "Key "%s" not found" when no column has it.
  TColumnProp& GetColumnProp(const std::string& key);
  const TColumnProp* FindColumnProp(int index) const;

  // Typing into a cell: never in row 0 nor in a read-only column.
  bool CanType(int col, int row) const;
  // A choice from the pick list is written even in a read-only column.
  bool CanChoose(int col, int row) const { return row > 0 && col >= 0 && col < GridColCount(); }
  TEditStyle EditStyle(int col, int row) const;

 private:
  std::vector<std::string> Cells(int col) const;
  void WriteLine(int col, const std::vector<std::string>& cells);
  int ColumnOf(const std::string& key) const;
  std::vector<std::string> keys_;
  std::vector<std::string> lines_;
  std::vector<std::optional<TColumnProp>> props_;
  int rowCount_ = 1;
};

}  // namespace orb

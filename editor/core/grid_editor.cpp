/*
 * Keeps a table as one text line per column and edits it by parsing a line into cells, changing
 * them and composing the line again. Three lists run in parallel by column index: keys, lines and
 * optional properties; the row count, title row included, is kept beside them. Loading a whole
 * table replaces the lines and properties but not the keys, while every later write to a column
 * puts the stored key back into its line. Lookups by key search the lines, whereas the title row
 * reads the key list.
 */
#include "editor/core/grid_editor.h"

#include <utility>

#include "platform/exception.h"
#include "platform/string_list.h"

namespace orb {

namespace {

std::string CellsText(const std::vector<std::string>& cells) {
  return cells.empty() ? std::string() : ComposeDelimitedText(cells, ';', '$', false);
}

std::string KeyOfLine(const std::string& line) {
  // The first "=" ends the key, so cell texts may contain further ones.
  auto p = line.find('=');
  return p == std::string::npos ? line : line.substr(0, p);
}

}  // namespace

void TColumnProp::SetPickList(std::vector<std::string> items) {
  PickList = std::move(items);
  // At most one of the two changes applies per call, and styles other than these two are left as
  // they are.
  if (EditStyle == esSimple && !PickList.empty()) EditStyle = esPickList;
  if (EditStyle == esPickList && PickList.empty()) EditStyle = esSimple;
}

TGridEditorModel::TGridEditorModel() {
  keys_ = {"Столбец 0"};
  lines_ = {"Столбец 0="};
  props_.resize(1);
}

std::vector<std::string> TGridEditorModel::Cells(int col) const {
  if (col < 0 || col >= GridColCount()) return {};
  const std::string& line = lines_[col];
  auto p = line.find('=');
  return ParseDelimitedText(p == std::string::npos ? std::string_view() : std::string_view(line).substr(p + 1), ';',
                            '$', false);
}

void TGridEditorModel::WriteLine(int col, const std::vector<std::string>& cells) {
  // Both checks run before the assignment, so a refused write leaves the line as it was. The bound
  // is the number of keys, which can differ from the number of lines after SetGridDelimitedText.
  if (col >= static_cast<int>(keys_.size())) throw EListIndexError("List index out of bounds (" + std::to_string(col) + ")");
  KeyIsValid(keys_[col]);
  lines_[col] = keys_[col] + "=" + CellsText(cells);
}

void TGridEditorModel::SetColumnKeys(const std::vector<std::string>& keys) {
  // All keys are checked before anything changes, so one bad key leaves the grid untouched.
  for (const auto& k : keys) KeyIsValid(k);
  keys_ = keys;
  const int rows = rowCount_ - 1;
  while (GridColCount() < static_cast<int>(keys_.size())) {
    // With a row count of 4 a new column gets 3 empty cells. Its key is still blank here; the loop
    // at the end writes it.
    lines_.push_back("=" + CellsText(std::vector<std::string>(rows > 0 ? rows : 0)));
    props_.emplace_back();
  }
  lines_.resize(keys_.size());
  props_.resize(keys_.size());
  // Keys are assigned by position: cells and properties stay at their index and do not follow a
  // key that moved.
  for (int c = 0; c < GridColCount(); ++c) WriteLine(c, Cells(c));
}

std::string TGridEditorModel::GridDelimitedText() const { return ComposeDelimitedText(lines_, '|', '*', false); }

void TGridEditorModel::SetGridDelimitedText(const std::string& text) {
  if (text.empty()) return;
  auto lines = ParseDelimitedText(text, '|', '*', false);
  for (const auto& l : lines) KeyIsValid(KeyOfLine(l));
  lines_ = std::move(lines);
  // The properties of the former columns are dropped, so pick lists and read-only marks have to be
  // set again after a load.
  props_.assign(lines_.size(), std::nullopt);
  if (!lines_.empty()) {
    // The first column alone decides the row count: 3 cells there make 4 grid rows.
    auto cells = Cells(0);
    rowCount_ = static_cast<int>(cells.size()) + 1;
  }
}

std::string TGridEditorModel::GetCellText(int col, int row) const {
  if (row == 0) return col >= 0 && col < static_cast<int>(ColumnKeys().size()) ? ColumnKeys()[col] : std::string();
  auto cells = Cells(col);
  return row > 0 && row <= static_cast<int>(cells.size()) ? cells[row - 1] : std::string();
}

void TGridEditorModel::SetCellText(int col, int row, const std::string& value) {
  if (col < 0 || col >= GridColCount() || row <= 0) return;
  auto cells = Cells(col);
  // Grid row 1 is cell 0. A row past the cells changes nothing, though the line is still composed
  // anew with its stored key.
  if (row - 1 < static_cast<int>(cells.size())) cells[row - 1] = value;
  WriteLine(col, cells);
}

std::string TGridEditorModel::TitleText(int col) const {
  if (const TColumnProp* p = FindColumnProp(col); p && !p->KeyDesc.empty()) return p->KeyDesc;
  return GetCellText(col, 0);
}

int TGridEditorModel::ColumnOf(const std::string& key) const {
  // The comparison is exact and case-sensitive, and with duplicate keys the first column wins.
  for (int c = 0; c < GridColCount(); ++c)
    if (KeyOfLine(lines_[c]) == key) return c;
  return -1;
}

std::string TGridEditorModel::GetColumnValue(const std::string& key, int row) const {
  const int c = ColumnOf(key);
  return c < 0 ? std::string() : GetCellText(c, row);
}

void TGridEditorModel::SetColumnValue(const std::string& key, int row, const std::string& value) {
  const int c = ColumnOf(key);
  if (c >= 0) SetCellText(c, row, value);
}

void TGridEditorModel::InsertRowAfter(int row) {
  ++rowCount_;
  for (int c = 0; c < GridColCount(); ++c) {
    auto cells = Cells(c);
    // A row equal to the cell count is allowed and appends; each column needs at least that many
    // cells.
    if (row < 0 || row > static_cast<int>(cells.size()))
      throw EListIndexError("List index out of bounds (" + std::to_string(row) + ")");
    // The new cell becomes grid row row + 1. For cells a, b, c and row 1 the result is a, empty,
    // b, c; row 0 inserts above the first data row.
    cells.insert(cells.begin() + row, std::string());
    WriteLine(c, cells);
  }
}

void TGridEditorModel::DeleteRow(int row) {
  // The title row cannot be deleted, and the count below never falls under 1 because it includes
  // that row.
  if (row <= 0) return;
  rowCount_ = rowCount_ > 1 ? rowCount_ - 1 : 1;
  for (int c = 0; c < GridColCount(); ++c) {
    auto cells = Cells(c);
    if (row - 1 >= static_cast<int>(cells.size()))
      throw EListIndexError("List index out of bounds (" + std::to_string(row - 1) + ")");
    cells.erase(cells.begin() + (row - 1));
    WriteLine(c, cells);
  }
}

void TGridEditorModel::ExchangeRows(int index1, int index2) {
  for (int c = 0; c < GridColCount(); ++c) {
    auto cells = Cells(c);
    int n = static_cast<int>(cells.size());
    // The indices are checked against each column's own cells, and the message names index1 when
    // both are out of range.
    if (index1 < 0 || index1 >= n || index2 < 0 || index2 >= n)
      throw EListIndexError("List index out of bounds (" + std::to_string(index1 < 0 || index1 >= n ? index1 : index2) +
                            ")");
    std::swap(cells[index1], cells[index2]);
    WriteLine(c, cells);
  }
}

void TGridEditorModel::KeyIsValid(const std::string& key) {
  if (key.find('=') != std::string::npos) throw Exception("Key may not contain equals sign (\"=\")");
}

TColumnProp& TGridEditorModel::GetColumnProp(int index) {
  if (index < 0 || index >= static_cast<int>(props_.size()))
    throw EListIndexError("List index out of bounds (" + std::to_string(index) + ")");
  // The reference points into the property list, so it must not be kept across SetColumnKeys or
  // SetGridDelimitedText, which resize or refill that list.
  if (!props_[index]) props_[index].emplace();
  return *props_[index];
}

TColumnProp& TGridEditorModel::GetColumnProp(const std::string& key) {
  int c = ColumnOf(key);
  if (c < 0) throw Exception("Key \"" + key + "\" not found");
  return GetColumnProp(c);
}

const TColumnProp* TGridEditorModel::FindColumnProp(int index) const {
  // Nothing is created here, so reading a column leaves it without properties; callers treat null
  // as the defaults.
  if (index < 0 || index >= static_cast<int>(props_.size()) || !props_[index]) return nullptr;
  return &*props_[index];
}

bool TGridEditorModel::CanType(int col, int row) const {
  if (row <= 0 || col < 0 || col >= GridColCount()) return false;
  const TColumnProp* p = FindColumnProp(col);
  return !p || !p->ReadOnly;
}

TEditStyle TGridEditorModel::EditStyle(int col, int row) const {
  if (row == 0) return esSimple;
  const TColumnProp* p = FindColumnProp(col);
  if (!p) return esSimple;
  if (p->EditStyle != esSimple) return p->EditStyle;
  // This covers a pick list assigned directly to the field, without SetPickList adjusting the
  // style.
  return p->HasPickList() ? esPickList : esSimple;
}

}  // namespace orb

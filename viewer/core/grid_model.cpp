/*
 * Stores the cells row by row and keeps each row as long as fCols, so the one range check in Cell
 * covers both indexes.
 */
#include "viewer/core/grid_model.h"

#include "platform/exception.h"
#include "platform/format.h"

namespace orb {

void TGridModel::SetSize(int Cols, int Rows) {
  // Negative sizes count as 0.
  fCols = std::max(0, Cols);
  fCells.resize(static_cast<std::size_t>(std::max(0, Rows)));
  for (auto& row : fCells) row.resize(static_cast<std::size_t>(fCols));
  // Only added columns get the width 64; the remaining ones keep theirs.
  ColWidths.resize(static_cast<std::size_t>(fCols), 64);
}

TGridCell& TGridModel::Cell(int Col, int Row) {
  return const_cast<TGridCell&>(static_cast<const TGridModel&>(*this).Cell(Col, Row));
}

const TGridCell& TGridModel::Cell(int Col, int Row) const {
  if (Col < 0 || Col >= fCols || Row < 0 || Row >= RowCount())
    throw EListIndexError("Неверный индекс ячейки (" + IntToStr(Col) + ", " + IntToStr(Row) + ")");
  return fCells[static_cast<std::size_t>(Row)][static_cast<std::size_t>(Col)];
}

void TGridModel::ClearRows(int FirstRow) {
  // A negative FirstRow clears the whole table, one past the end nothing.
  for (int r = std::max(0, FirstRow); r < RowCount(); ++r)
    for (auto& c : fCells[static_cast<std::size_t>(r)]) c = TGridCell{};
}

}  // namespace orb

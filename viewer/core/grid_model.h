// A small table of texts with per-cell display flags: what the viewer's
// result grids hold, filled by core code and shown by one delegate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orb {

struct TGridCell {
  std::string Text;
  bool Bold = false;
  bool Highlight = false;  // light red background
  bool RedFrame = false;   // 2-pixel red frame
  bool LeftAligned = false;  // 5 pixels from the left edge; else centred
  // A 25-pixel box at the right end in this colour (0x00BBGGRR); none when
  // clGridNoBox.
  std::uint32_t Box = 0xFF000000u;
};
inline constexpr std::uint32_t clGridNoBox = 0xFF000000u;

class TGridModel {
 public:
  TGridModel(int Cols = 0, int Rows = 0) { SetSize(Cols, Rows); }
  // Keeps the cells that remain; new cells are empty.
  void SetSize(int Cols, int Rows);
  int ColCount() const { return fCols; }
  int RowCount() const { return static_cast<int>(fCells.size()); }
  void SetRowCount(int Rows) { SetSize(fCols, Rows); }
  // Raises EListIndexError outside the table.
  TGridCell& Cell(int Col, int Row);
  const TGridCell& Cell(int Col, int Row) const;
  const std::string& Text(int Col, int Row) const { return Cell(Col, Row).Text; }
  void SetText(int Col, int Row, std::string Text) { Cell(Col, Row).Text = std::move(Text); }
  // Empties every cell of the rows from FirstRow on (texts and flags).
  void ClearRows(int FirstRow);

  std::vector<int> ColWidths;
  int Row = 0;  // the current row

 private:
  int fCols = 0;
  std::vector<std::vector<TGridCell>> fCells;
};

}  // namespace orb

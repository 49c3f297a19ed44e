// The signal-point dialog's model: one line of values for each member of a
// group about to be created — the ordinates of the signal points of a block
// group or of the translations of a block (two columns: fixed text and
// ordinate), or the name, end ordinate, carrier and modulation of each tonal
// circuit of a block (five columns). It fills itself from the parameter
// editor's setup, fills the tonal columns automatically, and on OK joins the
// columns into blank-separated lists, refusing empty cells. Decimal
// ordinates are shown with the user's comma and handed back with points.
#pragma once
#include <string>
#include <vector>

#include "editor/core/param_editor.h"
#include "platform/prompts.h"

namespace orb {

class TGroupEditorModel {
 public:
  // Column indices of the tonal mode; the ordinate mode has Fixed and Ordinate (1).
  enum : int { ColFixed = 0, ColName = 1, ColTonalOrdinate = 2, ColFreq = 3, ColMod = 4 };

  explicit TGroupEditorModel(TGroupEditorSetup& setup);

  TGroupEditorSetup& Setup() { return setup_; }
  int RowCount() const { return static_cast<int>(cells_.size()); }
  int ColumnCount() const { return setup_.Mode == TGroupEditorMode::Ordins ? 2 : 5; }
  int OrdinateColumn() const { return setup_.Mode == TGroupEditorMode::Ordins ? 1 : ColTonalOrdinate; }
  std::vector<std::string> Titles() const;
  const std::string& Cell(int row, int col) const { return cells_[row][col]; }
  void SetCell(int row, int col, const std::string& value);
  // " Пределы ввода ординат:\r\n от … до …" (the limits are shown, not checked).
  std::string BoundsText() const;
  // The mask's empty text of a km notation ("    км,  пк+  м"), empty for the decimal one.
  std::string EmptyOrdinateText() const;

  // Names, carriers and modulations of the tonal circuits from the first row
  // (or the last circuit of the block before). Nothing in the ordinate mode.
  void AutoFill();
  // OK: the lists written into the setup; false (after the message) when a
  // cell is empty or an ordinate cell holds only the mask's literals.
  bool Accept(IUserPrompts& prompts);

 private:
  TGroupEditorSetup& setup_;
  std::vector<std::vector<std::string>> cells_;
};

}  // namespace orb

// "Настройки": the model of the editor's settings dialog. Three pages: the
// database preferences (the PREFERENCES table through the data module), the
// five editor preferences, and the table of default parameter values (a grid
// of object kind, parameter and value whose cells offer what each row's
// parameter allows). Nothing is stored before Apply.
#pragma once
#include <string>
#include <vector>

#include "editor/core/grid_editor.h"
#include "platform/prompts.h"
#include "platform/string_list.h"

namespace orb {

class TEditorTexts;
class TdtmdlORB;

// One line of a preference page: caption, shown value (a choice by its
// caption, a decimal with the user's comma), type, and the pick list of a
// choice type (empty for typed values).
struct TPrefRow {
  std::string Caption;
  std::string Value;
  int Type = 0;
  std::vector<std::string> Choices;
};

class TToolsModel {
 public:
  // bdPref: CAPTION=VALUE lines with their types; editorPref: the five editor
  // lines; defaults: the default-value table's text.
  TToolsModel(const TStringList& bdPref, const TStringList& editorPref, const std::string& defaults);
  ~TToolsModel();

  std::vector<TPrefRow>& BDRows() { return bd_; }
  std::vector<TPrefRow>& EditorRows() { return editor_; }
  TGridEditorModel& Grid() { return grid_; }

  // The grid: data rows are grid rows 1 .. GridRowCount - 1.
  int DataRows() const { return grid_.GridRowCount() - 1; }
  // The choices of a cell (objects, the object's parameters, the parameter's
  // values); empty for a typed cell.
  std::vector<std::string> Choices(int col, int row) const;
  // A choice in column 0 clears the row's parameter and value, in column 1 its value.
  void Choose(int col, int row, const std::string& value);
  // Typing into the value column of a row whose parameter takes typed values
  // (not a read-only one, nor one chosen from a list).
  bool CanType(int row) const;
  // A text typed into a cell that cannot take it (a cell that takes a choice
  // only, when no choice begins with the text; a cell that takes nothing):
  // the user is told, and the cell keeps its value.
  void RefuseTyped(IUserPrompts& prompts) const;
  // A typed value is kept as stored (decimals with a point, typed with the
  // comma or a point); a cell's text as shown (decimals with the comma).
  void Type(int row, const std::string& value);
  std::string CellText(int col, int row) const;
  // The parameter kind of a row's value (roptHidden when unknown).
  int ValueKind(int row) const;
  // The catalogue's edit mask of a row's value (empty when none).
  std::string ValueMask(int row) const;
  bool AddRow(IUserPrompts& prompts);
  void DeleteRow(int row);
  bool MoveUp(int row);
  bool MoveDown(int row);

  // "По умолчанию": the database defaults and the editor defaults (the grid stays).
  void Defaults(const TStringList& defBDPref);

  // "Применить": false (after the warning) when a grid row is not complete.
  // The stored forms: the database lines, the editor lines, and the table
  // with its coordinates and ordinates in the formats now chosen (old: the
  // ordinate format when the dialog opened; texts formats ordinates).
  bool Apply(IUserPrompts& prompts, TStringList& bdPref, TStringList& editorPref, std::string& defaults,
             int oldOrdinType, const TEditorTexts& texts);

  // The database lines as the dialog read them (what StoreBDPreferences
  // compares the stored ones with).
  TStringList& ReadBDPref() { return readBD_; }

 private:
  bool RowsFilled() const;
  std::vector<TPrefRow> bd_, editor_;
  TGridEditorModel grid_;
  std::vector<int> bdTypes_;
  TStringList readBD_;
};

// The database preferences of "Применить" written over the stored ones: only
// the lines the user changed from `read`, each checked against the value
// stored now. A value another user stored since the dialog read it (and that
// differs from the user's) is shown with the question whether to write over
// it: OK writes, "Отмена" writes nothing and returns false. `read` holds the
// stored values afterwards.
bool StoreBDPreferences(TdtmdlORB& dm, TStringList& read, const TStringList& edited, IUserPrompts& prompts);

}  // namespace orb

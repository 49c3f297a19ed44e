// The grid editor's column store.
#include <gtest/gtest.h>

#include "editor/core/grid_editor.h"
#include "platform/exception.h"

namespace orb {
namespace {

// Each line reads key, equals sign, cells; with nothing after the sign a column has no cells, so
// the table starts with its title row alone.
TGridEditorModel DefaultTable() {
  TGridEditorModel g;
  g.SetColumnKeys({"Объект", "Параметр", "Значение"});
  g.SetGridDelimitedText("Объект=|Параметр=|Значение=");
  return g;
}

TEST(GridEditor, NewGridAndTheEmptyTable) {
  TGridEditorModel g;
  EXPECT_EQ(g.GridColCount(), 1);
  EXPECT_EQ(g.GridRowCount(), 1);
  EXPECT_EQ(g.TitleText(0), "Столбец 0");
  // A line with a blank is quoted: the platform's rule decides.
  EXPECT_EQ(g.GridDelimitedText(), "*Столбец 0=*");
  TGridEditorModel t = DefaultTable();
  EXPECT_EQ(t.GridColCount(), 3);
  EXPECT_EQ(t.GridRowCount(), 1);
  EXPECT_EQ(t.TitleText(2), "Значение");
}

TEST(GridEditor, RowOperations) {
  TGridEditorModel g = DefaultTable();
  // One empty cell is written as a quoted empty string, $$, so that it differs from a column with
  // no cells, which leaves nothing after the equals sign.
  g.InsertRowAfter(0);
  EXPECT_EQ(g.GridDelimitedText(), "Объект=$$|Параметр=$$|Значение=$$");
  EXPECT_EQ(g.GridRowCount(), 2);
  g.DeleteRow(0);  // the title row stays
  EXPECT_EQ(g.GridRowCount(), 2);
  g.DeleteRow(1);
  EXPECT_EQ(g.GridDelimitedText(), "Объект=|Параметр=|Значение=");

  // The inserts go after rows 0, 1 and 2, giving data rows 1 to 3, which are then filled with
  // "column.row".
  for (int r = 0; r < 3; ++r) g.InsertRowAfter(r);
  for (int r = 1; r <= 3; ++r)
    for (int c = 0; c < 3; ++c) g.SetCellText(c, r, std::to_string(c) + "." + std::to_string(r));
  // ExchangeRows counts data rows from 0, while GetCellText counts the title as row 0. Exchanging
  // 0 and 1 therefore swaps grid rows 1 and 2, and cell (0, 1) reads "0.2".
  g.ExchangeRows(0, 1);
  EXPECT_EQ(g.GetCellText(0, 1), "0.2");
  EXPECT_EQ(g.GetCellText(2, 2), "2.1");
  g.DeleteRow(3);
  EXPECT_EQ(g.Lines()[1], "Параметр=1.2;1.1");
  g.SetCellText(1, 7, "dropped");  // beyond the column's cells
  EXPECT_EQ(g.Lines()[1], "Параметр=1.2;1.1");
  // Added columns are given as many empty cells as the others have: two cells make "E=;". Going
  // back to three keys drops the extra columns and leaves the cells of the first three in place.
  g.SetColumnKeys({"A", "B", "C", "D", "E"});
  EXPECT_EQ(g.Lines()[4], "E=;");
  g.SetColumnKeys({"A", "B", "C"});
  EXPECT_EQ(g.Lines(), (std::vector<std::string>{"A=0.2;0.1", "B=1.2;1.1", "C=2.2;2.1"}));
}

TEST(GridEditor, QuotingSurvivesBothLevels) {
  TGridEditorModel g = DefaultTable();
  g.InsertRowAfter(0);
  g.InsertRowAfter(1);
  g.SetCellText(2, 1, "a b");
  g.SetCellText(2, 2, "x$;y");
  std::string text = g.GridDelimitedText();
  // Cells are quoted with $ and whole lines with *. The cell x$;y has its own $ doubled and
  // becomes $x$$;y$, and the blank in "a b" then has the whole line quoted as well.
  EXPECT_EQ(text, "Объект=;|Параметр=;|*Значение=$a b$;$x$$;y$*");
  TGridEditorModel back = DefaultTable();
  back.SetGridDelimitedText(text);
  EXPECT_EQ(back.GridRowCount(), 3);
  EXPECT_EQ(back.GetCellText(2, 1), "a b");
  EXPECT_EQ(back.GetCellText(2, 2), "x$;y");
  // Cells by the column's key; an unknown key reads empty and writes nothing.
  EXPECT_EQ(back.GetColumnValue("Значение", 2), "x$;y");
  EXPECT_EQ(back.GetColumnValue("Нет", 1), "");
  back.SetColumnValue("Параметр", 1, "p");
  back.SetColumnValue("Нет", 1, "q");
  EXPECT_EQ(back.GetCellText(1, 1), "p");
  EXPECT_EQ(back.GridDelimitedText(), "Объект=;|Параметр=p;|*Значение=$a b$;$x$$;y$*");
}

TEST(GridEditor, PermissionsAndProperties) {
  TGridEditorModel g = DefaultTable();
  g.InsertRowAfter(0);
  // This is a reference into the model, so what is set through p below takes effect in g at once.
  TColumnProp& p = g.GetColumnProp("Объект");
  p.ReadOnly = true;
  p.SetPickList({"САУТ", "Станция"});
  p.KeyDesc = "Объект БД";
  EXPECT_EQ(g.EditStyle(0, 1), esPickList);
  EXPECT_EQ(g.EditStyle(0, 0), esSimple);
  // ReadOnly bars typing only; a value can still be chosen from the pick list.
  EXPECT_FALSE(g.CanType(0, 1));
  EXPECT_TRUE(g.CanChoose(0, 1));
  EXPECT_TRUE(g.CanType(1, 1));
  EXPECT_FALSE(g.CanType(1, 0));  // the title row
  EXPECT_EQ(g.TitleText(0), "Объект БД");
  p.SetPickList({});
  EXPECT_EQ(g.EditStyle(0, 1), esSimple);
  EXPECT_THROW(g.GetColumnProp("Нет"), Exception);
  // The equals sign parts the key from the cells in a line, so a key may not contain one.
  EXPECT_THROW(TGridEditorModel::KeyIsValid("a=b"), Exception);
  EXPECT_THROW(g.SetColumnKeys({"a=b"}), Exception);
}

}  // namespace
}  // namespace orb

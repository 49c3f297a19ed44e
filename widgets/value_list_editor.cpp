/*
 * Shows "name=value" lines as table rows and builds the lines again from the cells, so the table
 * items are the only copy of the text. The comma-text methods go through the line methods.
 * filling_ is up while the program itself writes to the table, which keeps OnValueChanged for the
 * user's edits. rowReadOnly_ runs parallel to the rows and is sized by SetStrings.
 */
#include "widgets/value_list_editor.h"

#include <QHeaderView>

#include "platform/string_list.h"

namespace orb {

TValueListEditor::TValueListEditor(QWidget* parent) : QTableWidget(0, 2, parent) {
  setHorizontalHeaderLabels({QString::fromUtf8("Параметр"), QString::fromUtf8("Значение")});
  horizontalHeader()->setStretchLastSection(true);
  verticalHeader()->setVisible(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // itemChanged comes for program writes and flag changes too; calling an empty OnValueChanged
    // would throw.
    if (filling_ || item->column() != 1 || !OnValueChanged) return;
    OnValueChanged(item->row(), Name(item->row()), item->text().toStdString());
  });
}

void TValueListEditor::SetStrings(const std::vector<std::string>& lines) {
  filling_ = true;
  setRowCount(0);
  setRowCount(int(lines.size()));
  // Sized before the loop because ApplyRowFlags indexes it; read-only marks from an earlier
  // filling are dropped.
  rowReadOnly_.assign(lines.size(), false);
  for (int row = 0; row < int(lines.size()); ++row) {
    const std::string& line = lines[row];
    // The first '=' splits: "a=b=c" gives the name "a" and the value "b=c".
    const std::size_t eq = line.find('=');
    setItem(row, 0, new QTableWidgetItem(QString::fromStdString(line.substr(0, eq))));
    // npos + 1 wraps to 0, so without the test a line "abc" would get "abc" as its value too.
    setItem(
        row, 1,
        new QTableWidgetItem(QString::fromStdString(eq == std::string::npos ? std::string() : line.substr(eq + 1))));
    ApplyRowFlags(row);
  }
  filling_ = false;
}

std::vector<std::string> TValueListEditor::Strings() const {
  std::vector<std::string> lines;
  // A line set as "abc" comes back as "abc=".
  for (int row = 0; row < rowCount(); ++row) lines.push_back(Name(row) + "=" + Value(row));
  return lines;
}

void TValueListEditor::SetCommaText(const std::string& text) {
  TStringList list;
  list.SetCommaText(text);
  SetStrings(list.StringsVector());
}

std::string TValueListEditor::CommaText() const {
  TStringList list;
  for (const std::string& line : Strings()) list.Add(line);
  return list.CommaText();
}

std::string TValueListEditor::Name(int row) const {
  const QTableWidgetItem* i = item(row, 0);
  return i ? i->text().toStdString() : std::string();
}

std::string TValueListEditor::Value(int row) const {
  const QTableWidgetItem* i = item(row, 1);
  return i ? i->text().toStdString() : std::string();
}

void TValueListEditor::SetValue(int row, const std::string& value) {
  if (row < 0 || row >= rowCount()) return;
  filling_ = true;
  // Works on a read-only row as well: item flags bind only the user's editing.
  item(row, 1)->setText(QString::fromStdString(value));
  filling_ = false;
}

void TValueListEditor::SetRowReadOnly(int row, bool value) {
  if (row < 0 || row >= rowCount()) return;
  rowReadOnly_[row] = value;
  ApplyRowFlags(row);
}

void TValueListEditor::ApplyRowFlags(int row) {
  // Put back at the end, not cleared: SetStrings calls this in mid-fill, and its later rows must
  // still be written silently.
  const bool wasFilling = filling_;
  filling_ = true;
  if (QTableWidgetItem* name = item(row, 0)) name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  if (QTableWidgetItem* value = item(row, 1)) {
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!rowReadOnly_[row]) flags |= Qt::ItemIsEditable;
    value->setFlags(flags);
  }
  filling_ = wasFilling;
}

}  // namespace orb

// The meta-object code of this file's classes is compiled with it, so that a
// program links only the widgets it uses (and their libraries).
#include "moc_value_list_editor.cpp"

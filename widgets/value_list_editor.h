// The name=value editor: a two-column table ("Параметр", "Значение") of the
// lines of a string list, as the object parameters and settings are shown.
// Names are read-only; values are edited in place unless the row is
// read-only.
//
//   TValueListEditor editor;
//   editor.SetCommaText(obj.ParamStrings().CommaText());
//   editor.OnValueChanged = [&](int row, const std::string& name, const std::string& value) { ... };
#pragma once

#include <QTableWidget>
#include <functional>
#include <string>
#include <vector>

namespace orb {

class TValueListEditor : public QTableWidget {
  Q_OBJECT
 public:
  explicit TValueListEditor(QWidget* parent = nullptr);

  // Lines "name=value" (a line without '=' is a name with an empty value).
  void SetStrings(const std::vector<std::string>& lines);
  std::vector<std::string> Strings() const;
  void SetCommaText(const std::string& text);
  std::string CommaText() const;

  int Count() const { return rowCount(); }
  std::string Name(int row) const;
  std::string Value(int row) const;
  void SetValue(int row, const std::string& value);

  // A read-only row's value is not edited in place.
  void SetRowReadOnly(int row, bool value);

  // The user changed a value (not called for SetStrings / SetValue).
  std::function<void(int row, const std::string& name, const std::string& value)> OnValueChanged;

 private:
  void ApplyRowFlags(int row);
  bool filling_ = false;
  std::vector<bool> rowReadOnly_;
};

}  // namespace orb

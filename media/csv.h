// A small in-memory table of semicolon-separated text lines: line 0 holds the
// column names, every further line one data row. Lines end with CR alone (LF is
// an ordinary character inside a line); a field is quoted when it holds a
// control character or blank, ';' or '"'. The file is code page 1251 text.
// Numbers are written and read with ',' as decimal separator and 15
// significant digits. The table keeps only the text lines and parses or
// rebuilds one line per access.
#pragma once

#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/format.h"
#include "platform/string_list.h"

namespace orb {

// One cell value, with conversions to and from text and numbers in the
// table's number format (CommaFormatSettings: ',' as decimal separator).
struct TCSVCell {
  std::string CellValue;

  TCSVCell() = default;
  TCSVCell(std::string text) : CellValue(std::move(text)) {}
  TCSVCell(const char* text) : CellValue(text) {}
  // The number in the table's format ("0,5", "5,18518518518519E-6").
  TCSVCell(double value);

  operator std::string() const { return CellValue; }
  // Parses the text with ',' as separator; an empty or malformed text (a '.'
  // separator included) raises EConvertError.
  double AsFloat() const;
};

// One value of a new row: an integer (decimal), a Boolean (0 for false, -1
// for true), a character, a floating-point number (the table's format) or a
// text.
class TCSVValue {
 public:
  template <std::integral T>
  TCSVValue(T v) : v_(static_cast<long long>(v)) {}
  TCSVValue(int v) : v_(static_cast<long long>(v)) {}  // and enumerations, as their number
  TCSVValue(bool v) : v_(v) {}
  TCSVValue(char v) : v_(std::string(1, v)) {}
  template <std::floating_point T>
  TCSVValue(T v) : v_(static_cast<double>(v)) {}
  TCSVValue(const char* v) : v_(std::string(v)) {}
  TCSVValue(std::string_view v) : v_(std::string(v)) {}
  TCSVValue(const std::string& v) : v_(v) {}
  TCSVValue(const TCSVCell& v) : v_(v.CellValue) {}

  // The field text of the value.
  std::string Text() const;

 private:
  std::variant<long long, bool, double, std::string> v_;
};

class TCSVTable {
 public:
  // A table whose only line is the header made of the given names.
  explicit TCSVTable(const std::vector<std::string>& Names);

  // Replaces all lines with those of the file. A file that starts with a
  // UTF-8 or UTF-16 byte-order mark is read in that encoding, any other as
  // code page 1251. On failure the lines are unchanged.
  void LoadFromFile(const std::string& FileName);
  // Writes all lines, header first, as code page 1251 text. The file is
  // replaced only once the new text has been written completely, so a failed
  // save leaves the old file as it was.
  void SaveToFile(const std::string& FileName) const;
  // All lines, each followed by CR.
  std::string CSVText() const;
  // Replaces all lines by those of a text (split at CR).
  void SetCSVText(std::string_view text);

  int ColCount() const;
  int RowCount() const;
  // Empty when Col is not a header field or the table has no lines.
  std::string GetColName(int Col) const;
  // First header field equal to ColName without regard to letter case; -1 when none.
  int ColumnIndex(std::string_view ColName) const;

  // The values must be as many as the columns, else ECSVError
  // "Количество данных не соответствует количеству столбцов!" and nothing changes.
  void AddRow(const std::vector<TCSVValue>& Values);
  // Row = RowCount appends; a row outside 0..RowCount raises EListIndexError.
  void InsertRow(int Row, const std::vector<TCSVValue>& Values);
  // A row outside 0..RowCount-1 raises EListIndexError.
  void DeleteRow(int Row);
  // Keeps the header line (a table whose header is an empty text ends empty).
  void ClearRows();

  // An empty cell when Row >= RowCount or the row has no field Col; a negative
  // Col or Row raises EListIndexError.
  TCSVCell GetCell(int Col, int Row) const;
  TCSVCell GetCellByName(std::string_view ColName, int Row) const;
  // Nothing happens when Row >= RowCount or the row has no field Col (a row is
  // never extended); a negative Col or Row raises EListIndexError.
  void SetCell(int Col, int Row, const TCSVCell& Value);
  void SetCellByName(std::string_view ColName, int Row, const TCSVCell& Value);

  // Builds one line from fields by the writing rule. Carriage returns and line
  // feeds inside a field become blanks, so that a line never breaks.
  static std::string JoinLine(const std::vector<std::string>& fields);
  // Splits one line into its fields by the reading rule.
  static std::vector<std::string> SplitLine(std::string_view line);

 private:
  TCSVTable() = default;
  std::string BuildLine(const std::vector<TCSVValue>& Values) const;

  TStringList fStrings;
};

}  // namespace orb

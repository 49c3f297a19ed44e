/*
 * Converts between rows of values and quoted semicolon lines, holding nothing but the lines: data
 * row N is line N + 1, so row methods shift by one. Reading a cell splits its line; writing one
 * splits it, replaces the field and joins it again. Loading decodes bytes to UTF-8 before cutting
 * them at CR, and saving encodes the joined text and puts it in place through a temporary file.
 */
#include "media/csv.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "media/media_errors.h"
#include "platform/cp1251.h"

namespace orb {

namespace {

[[noreturn]] void ThrowListIndex(int i) {
  throw EListIndexError("List index out of bounds (" + std::to_string(i) + ")");
}

// Text of a file's bytes: UTF-8 or UTF-16 by their byte-order mark, else 1251.
std::string DecodeFileText(const std::string& bytes) {
  // Plain char may be signed; without the cast, bytes above 0x7F would fail the mark comparisons
  // and spoil the shifts.
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) return bytes.substr(3);
  if (bytes.size() >= 2 && ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF))) {
    bool le = b(0) == 0xFF;
    std::string out;
    // Starts past the two mark bytes; an odd last byte is dropped.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      char32_t u = le ? (b(i) | (b(i + 1) << 8)) : ((b(i) << 8) | b(i + 1));
      if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
        char32_t lo = le ? (b(i + 2) | (b(i + 3) << 8)) : ((b(i + 2) << 8) | b(i + 3));
        if (lo >= 0xDC00 && lo <= 0xDFFF) {
          // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
          i += 2;
        } else {
          // Only the lone high half is replaced; i stays, so the next unit is decoded by itself.
          u = '?';
        }
      } else if (u >= 0xD800 && u <= 0xDFFF) {
        u = '?';
      }
      Utf8Append(out, u);
    }
    return out;
  }
  return Cp1251ToUtf8(bytes);
}

}  // namespace

TCSVCell::TCSVCell(double value) : CellValue(FloatToStr(value, CommaFormatSettings())) {}

double TCSVCell::AsFloat() const { return StrToFloat(CellValue, CommaFormatSettings()); }

std::string TCSVValue::Text() const {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        // The branches must be constexpr: the final one returns v itself, which would not compile
        // for the numeric types.
        if constexpr (std::is_same_v<T, bool>)
          return v ? "-1" : "0";
        else if constexpr (std::is_same_v<T, long long>)
          return IntToStr(v);
        else if constexpr (std::is_same_v<T, double>)
          return FloatToStr(v, CommaFormatSettings());
        else
          return v;
      },
      v_);
}

TCSVTable::TCSVTable(const std::vector<std::string>& Names) { fStrings.Add(JoinLine(Names)); }

std::string TCSVTable::JoinLine(const std::vector<std::string>& fields) {
  std::vector<std::string> clean = fields;
  for (auto& f : clean)
    for (auto& c : f)
      if (c == '\r' || c == '\n') c = ' ';
  return ComposeDelimitedText(clean, ';', '"', false);
}

std::vector<std::string> TCSVTable::SplitLine(std::string_view line) { return ParseDelimitedText(line, ';', '"', false); }

// Quotes do not protect a CR here. "a\rb\r" gives two lines, as a final CR starts no further one,
// while "a\r\nb" gives "a" and "\nb". The old lines are replaced only after the whole text is
// split.
void TCSVTable::SetCSVText(std::string_view text) {
  TStringList lines;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = text.find('\r', i);
    if (j == std::string_view::npos) j = text.size();
    lines.Add(std::string(text.substr(i, j - i)));
    i = j + 1;
  }
  fStrings = std::move(lines);
}

void TCSVTable::LoadFromFile(const std::string& FileName) {
  std::ifstream in(FileName, std::ios::binary);
  if (!in) throw ECSVError("Cannot open file \"" + FileName + "\"");
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw ECSVError("Cannot read file \"" + FileName + "\"");
  SetCSVText(DecodeFileText(bytes));
}

void TCSVTable::SaveToFile(const std::string& FileName) const {
  namespace fs = std::filesystem;
  std::string data = Utf8ToCp1251(CSVText());
  fs::path target(FileName);
  fs::path dir = target.parent_path();
  // The temporary file sits beside the target because rename cannot cross file systems:
  // "out/t.csv" uses "out/.t.csv.XXXXXX". mkstemp fills in the X's in place, so tmpl then holds
  // the real name for rename and unlink.
  std::string tmpl = ((dir.empty() ? fs::path(".") : dir) / ("." + target.filename().string() + ".XXXXXX")).string();
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) throw ECSVError("Cannot create file \"" + FileName + "\"");
  bool ok = true;
  std::size_t done = 0;
  // A single write may take only part of the data, so done marks where the next one resumes.
  while (ok && done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n <= 0) ok = false;
    else done += static_cast<std::size_t>(n);
  }
  // The new file gets the usual rights of a created file.
  mode_t mask = ::umask(0);
  ::umask(mask);
  // mkstemp creates the file with owner-only rights and fchmod ignores the umask, so it is applied
  // by hand: 022 gives 0644.
  if (ok) ok = ::fchmod(fd, 0666 & ~mask) == 0;
  // The data must reach the disk before the rename, or a crash could leave the target name on
  // incomplete contents.
  if (ok) ok = ::fsync(fd) == 0;
  // Runs after a failure too, so the descriptor is released; an error reported only at close also
  // stops the rename.
  if (::close(fd) != 0) ok = false;
  if (ok) ok = ::rename(tmpl.c_str(), FileName.c_str()) == 0;
  if (!ok) {
    ::unlink(tmpl.c_str());
    throw ECSVError("Cannot write file \"" + FileName + "\"");
  }
}

// A text without a final CR gains one on the way through SetCSVText and back: "a\rb" returns as
// "a\rb\r".
std::string TCSVTable::CSVText() const {
  std::string r;
  for (const auto& it : fStrings) {
    r += it.Str;
    r += '\r';
  }
  return r;
}

int TCSVTable::ColCount() const {
  if (fStrings.Count() == 0) return 0;
  return static_cast<int>(SplitLine(fStrings.Strings(0)).size());
}

// The guard keeps a table without lines at 0 instead of -1.
int TCSVTable::RowCount() const { return fStrings.Count() > 0 ? fStrings.Count() - 1 : 0; }

std::string TCSVTable::GetColName(int Col) const {
  if (fStrings.Count() == 0 || Col < 0) return {};
  auto names = SplitLine(fStrings.Strings(0));
  return Col < static_cast<int>(names.size()) ? names[Col] : std::string();
}

int TCSVTable::ColumnIndex(std::string_view ColName) const {
  if (fStrings.Count() == 0) return -1;
  auto names = SplitLine(fStrings.Strings(0));
  for (std::size_t i = 0; i < names.size(); ++i)
    if (SameText(names[i], ColName)) return static_cast<int>(i);
  return -1;
}

// Changes nothing itself, so AddRow and InsertRow touch the lines only once the count has passed.
std::string TCSVTable::BuildLine(const std::vector<TCSVValue>& Values) const {
  if (static_cast<int>(Values.size()) != ColCount())
    throw ECSVError("Количество данных не соответствует количеству столбцов!");
  std::vector<std::string> fields;
  fields.reserve(Values.size());
  for (const auto& v : Values) fields.push_back(v.Text());
  return JoinLine(fields);
}

void TCSVTable::AddRow(const std::vector<TCSVValue>& Values) { fStrings.Add(BuildLine(Values)); }

void TCSVTable::InsertRow(int Row, const std::vector<TCSVValue>& Values) {
  // With a header and two rows, Row 2 appends and Row 3 raises, reporting line index 4. Without a
  // header even Row 0 raises.
  if (Row < 0 || Row + 1 > fStrings.Count()) ThrowListIndex(Row + 1);
  fStrings.Insert(Row + 1, BuildLine(Values));
}

void TCSVTable::DeleteRow(int Row) {
  // Row + 1 is at least 1 past this check, so the header cannot be deleted.
  if (Row < 0 || Row + 1 >= fStrings.Count()) ThrowListIndex(Row + 1);
  fStrings.Delete(Row + 1);
}

void TCSVTable::ClearRows() {
  if (fStrings.Count() == 0) return;
  // Copied first, because Clear destroys the stored line.
  std::string header = fStrings.Strings(0);
  fStrings.Clear();
  if (!header.empty()) fStrings.Add(std::move(header));
}

TCSVCell TCSVTable::GetCell(int Col, int Row) const {
  if (Col < 0) ThrowListIndex(Col);
  if (Row < 0) ThrowListIndex(Row + 1);
  if (Row >= RowCount()) return {};
  auto fields = SplitLine(fStrings.Strings(Row + 1));
  if (Col >= static_cast<int>(fields.size())) return {};
  return TCSVCell(std::move(fields[Col]));
}

TCSVCell TCSVTable::GetCellByName(std::string_view ColName, int Row) const {
  // An unknown name returns before Row is looked at, so a negative Row raises only for an existing
  // column.
  int col = ColumnIndex(ColName);
  if (col < 0) return {};
  return GetCell(col, Row);
}

void TCSVTable::SetCell(int Col, int Row, const TCSVCell& Value) {
  if (Col < 0) ThrowListIndex(Col);
  if (Row < 0) ThrowListIndex(Row + 1);
  if (Row >= RowCount()) return;
  auto fields = SplitLine(fStrings.Strings(Row + 1));
  if (Col >= static_cast<int>(fields.size())) return;
  fields[Col] = Value.CellValue;
  // The whole line is rebuilt, so a CR or LF in the new value is stored as a blank.
  fStrings.SetStrings(Row + 1, JoinLine(fields));
}

void TCSVTable::SetCellByName(std::string_view ColName, int Row, const TCSVCell& Value) {
  int col = ColumnIndex(ColName);
  if (col < 0) return;
  SetCell(col, Row, Value);
}

}  // namespace orb

/*
 * Picks free file names, turns typed text into numbers and filters key presses for numeric fields.
 * The filters look at one key at a time and let unfinished text through, so EditTextToFloat still
 * checks the whole text when the field is read. Both float filters share FilterDecimal and differ
 * only in whether a minus is allowed.
 */
#include "terminal/core/terminal_helpers.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "platform/format.h"
#include "platform/user_messages.h"

namespace orb {

namespace {
// The error_code overload does not throw on a file system error but returns false, so a name that
// cannot be examined counts as free.
bool FileExists(const std::string& name) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::path(name), ec);
}
}  // namespace

const TFormatSettings& CommaFormat() {
  return CommaFormatSettings();
}

std::string MakeUniqueFileName(const std::string& FileName, const std::string& Ext) {
  if (!FileExists(FileName)) return FileName;
  // The min keeps the length from wrapping below zero when Ext is longer than FileName. "a.txt"
  // with ".txt" gives the base "a", then "a(1).txt".
  const std::string base = FileName.substr(0, FileName.size() - std::min(FileName.size(), Ext.size()));
  for (int n = 1;; ++n) {
    std::string candidate = base + "(" + std::to_string(n) + ")" + Ext;
    if (!FileExists(candidate)) return candidate;
  }
}

double EditTextToFloat(std::string_view Text, bool& Error, const std::string& Caption, IUserPrompts& Prompts,
                       const std::function<void()>& Focus) {
  if (Text.empty()) {
    Error = true;
    return 0;
  }
  const TFormatSettings& fs = CommaFormat();
  double value = 0;
  const std::size_t comma = Text.find(',');
  const bool secondComma = comma != std::string_view::npos && Text.find(',', comma + 1) != std::string_view::npos;
  // Infinity and NaN are refused even if the parser takes them.
  if (!secondComma && TryStrToFloat(Text, value, fs) && std::isfinite(value)) return value;
  Error = true;
  if (Focus) Focus();
  Prompts.MessageBox(Caption, kInvalidFieldValueText, TPromptIcon::Warning, TPromptButtons::Ok);
  return 0;
}

char32_t DiscardKey(char32_t) { return 0; }

char32_t FilterIntKey(char32_t Key) { return (Key == kBackspaceKey || (Key >= U'0' && Key <= U'9')) ? Key : 0; }

// The same keys as those that move the caret in ordinate edits.
char32_t MapDecimalKey(char32_t Key) { return IsOrdinEditKey(Key) ? U',' : Key; }

namespace {
char32_t FilterDecimal(char32_t Key, std::string_view Text, int Caret, bool Signed) {
  // Mapping comes first, so a typed '.' obeys the same single-comma rule as ','.
  Key = MapDecimalKey(Key);
  if (Key == kBackspaceKey || (Key >= U'0' && Key <= U'9')) return Key;
  if (Key == U',') return (Text.find(',') == std::string_view::npos && !Text.empty() && Caret != 0) ? Key : 0;
  if (Signed && Key == U'-') return (Caret == 0 && Text.find('-') == std::string_view::npos) ? Key : 0;
  return 0;
}
}  // namespace

char32_t FilterFloatKey(char32_t Key, std::string_view Text, int Caret) {
  return FilterDecimal(Key, Text, Caret, false);
}

char32_t FilterSignedFloatKey(char32_t Key, std::string_view Text, int Caret) {
  return FilterDecimal(Key, Text, Caret, true);
}

}  // namespace orb

#include "platform/string_list.h"

#include "platform/cp1251.h"

namespace orb {
namespace {

bool IsBlank(char c) {
  auto u = static_cast<unsigned char>(c);
  return u >= 1 && u <= ' ';
}

}  // namespace

std::string AnsiQuotedStr(std::string_view s, char quote) {
  std::string r;
  r.reserve(s.size() + 2);
  r += quote;
  for (char c : s) {
    r += c;
    if (c == quote) r += quote;
  }
  r += quote;
  return r;
}

std::string AnsiExtractQuotedStr(std::string_view s, std::size_t& pos, char quote) {
  if (pos >= s.size() || s[pos] != quote) return {};
  std::string r;
  std::size_t i = pos + 1;
  while (i < s.size()) {
    if (s[i] == quote) {
      if (i + 1 < s.size() && s[i + 1] == quote) {
        r += quote;
        i += 2;
        continue;
      }
      pos = i + 1;
      return r;
    }
    r += s[i++];
  }
  pos = s.size();
  return r;
}

std::string ComposeDelimitedText(const std::vector<std::string>& items, char delimiter, char quoteChar,
                                 bool strictDelimiter) {
  if (items.size() == 1 && items[0].empty()) return std::string(2, quoteChar);
  std::string r;
  bool first = true;
  for (const auto& s : items) {
    if (!first) r += delimiter;
    first = false;
    bool quote = false;
    for (char c : s) {
      if (c == '\0' || c == quoteChar || c == delimiter || (!strictDelimiter && IsBlank(c))) {
        quote = true;
        break;
      }
    }
    r += quote ? AnsiQuotedStr(s, quoteChar) : s;
  }
  return r;
}

std::vector<std::string> ParseDelimitedText(std::string_view text, char delimiter, char quoteChar,
                                            bool strictDelimiter) {
  std::vector<std::string> out;
  // The text ends at a NUL character, as the original's did.
  auto nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  std::size_t p = 0, n = text.size();
  if (!strictDelimiter)
    while (p < n && IsBlank(text[p])) ++p;
  while (p < n) {
    if (text[p] == quoteChar) {
      out.push_back(AnsiExtractQuotedStr(text, p, quoteChar));
    } else {
      std::size_t b = p;
      while (p < n && text[p] != delimiter && (strictDelimiter || static_cast<unsigned char>(text[p]) > ' ')) ++p;
      out.emplace_back(text.substr(b, p - b));
    }
    if (!strictDelimiter)
      while (p < n && IsBlank(text[p])) ++p;
    if (p < n && text[p] == delimiter) {
      if (p + 1 == n) out.emplace_back();
      do {
        ++p;
      } while (!strictDelimiter && p < n && IsBlank(text[p]));
    }
  }
  return out;
}

int ListCompareText(std::string_view a, std::string_view b) { return AnsiCompareText(a, b); }

}  // namespace orb

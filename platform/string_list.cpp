/*
 * Joins texts into one delimited text and splits such a text back, quoting the items that could
 * not otherwise be told apart. Splitting decodes the items into one shared string plus their end
 * offsets, and ParseDelimitedText then cuts that string at the offsets. One helper reads quoted
 * text both for the splitter and for AnsiExtractQuotedStr.
 */
#include "platform/string_list.h"

#include "platform/cp1251.h"

namespace orb {
namespace {

// NUL is not a blank here; ComposeDelimitedText tests for it separately, so a NUL forces quotes
// even with strictDelimiter.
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

namespace {

// The quoted text at pos (a quote character) appended to out, as
// AnsiExtractQuotedStr reads it.
void AppendQuotedStr(std::string_view s, std::size_t& pos, char quote, std::string& out) {
  std::size_t i = pos + 1;
  while (i < s.size()) {
    std::size_t q = s.find(quote, i);
    if (q == std::string_view::npos) break;
    out.append(s.substr(i, q - i));
    // Two quotes in a row are one quote of the text: "a""b" appends a"b, and reading goes on after
    // the pair.
    if (q + 1 < s.size() && s[q + 1] == quote) {
      out += quote;
      i = q + 2;
      continue;
    }
    pos = q + 1;
    return;
  }
  if (i < s.size()) out.append(s.substr(i));
  pos = s.size();
}

}  // namespace

std::string AnsiExtractQuotedStr(std::string_view s, std::size_t& pos, char quote) {
  if (pos >= s.size() || s[pos] != quote) return {};
  std::string r;
  AppendQuotedStr(s, pos, quote, r);
  return r;
}

std::string ComposeDelimitedText(const std::vector<std::string>& items, char delimiter, char quoteChar,
                                 bool strictDelimiter) {
  // Joined plainly, one empty item would give an empty text, which splits into no items at all.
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

void SplitDelimitedText(std::string_view text, char delimiter, char quoteChar, bool strictDelimiter,
                        std::string& Texts, std::vector<std::size_t>& Ends) {
  // The text ends at a NUL character, as the original's did.
  auto nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  std::size_t p = 0, n = text.size();
  if (!strictDelimiter)
    while (p < n && IsBlank(text[p])) ++p;
  while (p < n) {
    if (text[p] == quoteChar) {
      AppendQuotedStr(text, p, quoteChar, Texts);
    } else {
      std::size_t b = p;
      while (p < n && text[p] != delimiter && (strictDelimiter || static_cast<unsigned char>(text[p]) > ' ')) ++p;
      Texts.append(text.substr(b, p - b));
    }
    // The offset counts from the start of Texts, so content already there shifts the ends that
    // follow.
    Ends.push_back(Texts.size());
    if (!strictDelimiter)
      while (p < n && IsBlank(text[p])) ++p;
    // Without a delimiter here the next item simply begins: "a"b yields two items, a and b.
    if (p < n && text[p] == delimiter) {
      // The loop stops at the end of the text, so the empty item after a final delimiter is added
      // now: a, yields a and an empty one.
      if (p + 1 == n) Ends.push_back(Texts.size());
      do {
        ++p;
      } while (!strictDelimiter && p < n && IsBlank(text[p]));
    }
  }
}

std::vector<std::string> ParseDelimitedText(std::string_view text, char delimiter, char quoteChar,
                                            bool strictDelimiter) {
  std::string texts;
  std::vector<std::size_t> ends;
  SplitDelimitedText(text, delimiter, quoteChar, strictDelimiter, texts, ends);
  std::vector<std::string> out;
  out.reserve(ends.size());
  std::size_t begin = 0;
  for (std::size_t end : ends) {
    out.emplace_back(texts, begin, end - begin);
    begin = end;
  }
  return out;
}

int ListCompareText(std::string_view a, std::string_view b) { return AnsiCompareText(a, b); }

}  // namespace orb

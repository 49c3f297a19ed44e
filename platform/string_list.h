// A list of texts, each with an optional object pointer, with the original
// platform's string-list semantics: name=value entries, delimited and comma
// texts with quoting, case-insensitive lookups.
// The list never owns its objects.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/exception.h"

namespace orb {

// Delimited text of a sequence of texts: an item is quoted (inner quotes
// doubled) when it holds the quote character, the delimiter or — unless
// strictDelimiter — a character with a code of 32 or below. A single empty
// item is written as two quote characters.
std::string ComposeDelimitedText(const std::vector<std::string>& items, char delimiter, char quoteChar,
                                 bool strictDelimiter);
// The reverse: leading codes 1..32 are skipped (unless strict), an unquoted
// item ends at the delimiter or (unless strict) at a code of 32 or below, a
// quoted item at its closing quote, and a delimiter at the very end adds an
// empty item.
std::vector<std::string> ParseDelimitedText(std::string_view text, char delimiter, char quoteChar,
                                            bool strictDelimiter);
// The same items appended one after another to Texts, and where each ends
// there (just past its last byte) to Ends.
void SplitDelimitedText(std::string_view text, char delimiter, char quoteChar, bool strictDelimiter,
                        std::string& Texts, std::vector<std::size_t>& Ends);

// S in quotes, inner quote characters doubled.
std::string AnsiQuotedStr(std::string_view s, char quote);
// Reads a quoted text at pos (which must be at a quote character): the text
// without quotes and with doubled quotes made single; pos moves past the
// closing quote, or to the end when there is none. Empty when pos is not at a
// quote.
std::string AnsiExtractQuotedStr(std::string_view s, std::size_t& pos, char quote);

// Case-insensitive (ASCII and Cyrillic) comparison used by the lists.
int ListCompareText(std::string_view a, std::string_view b);

template <class T>
class TStringListOf {
 public:
  struct Item {
    std::string Str;
    T* Obj = nullptr;
  };

  char Delimiter = ',';
  char QuoteChar = '"';
  bool StrictDelimiter = false;
  char NameValueSeparator = '=';

  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }

  const std::string& Strings(int i) const { return items_[Check(i)].Str; }
  void SetStrings(int i, std::string s) { items_[Check(i)].Str = std::move(s); }
  T* Objects(int i) const { return items_[Check(i)].Obj; }

  int Add(std::string s) { return AddObject(std::move(s), nullptr); }
  int AddObject(std::string s, T* obj) {
    items_.push_back({std::move(s), obj});
    return Count() - 1;
  }
  void Insert(int i, std::string s) { InsertObject(i, std::move(s), nullptr); }
  void InsertObject(int i, std::string s, T* obj) {
    if (i < 0 || i > Count()) ThrowBounds(i);
    items_.insert(items_.begin() + i, Item{std::move(s), obj});
  }
  void Delete(int i) { items_.erase(items_.begin() + Check(i)); }
  void Clear() { items_.clear(); }
  void Exchange(int i, int j) { std::swap(items_[Check(i)], items_[Check(j)]); }

  int IndexOf(std::string_view s) const {
    for (int i = 0; i < Count(); ++i)
      if (Compare(items_[i].Str, s) == 0) return i;
    return -1;
  }
  int IndexOfObject(const T* obj) const {
    for (int i = 0; i < Count(); ++i)
      if (items_[i].Obj == obj) return i;
    return -1;
  }
  int IndexOfName(std::string_view name) const {
    for (int i = 0; i < Count(); ++i) {
      auto p = items_[i].Str.find(NameValueSeparator);
      if (p != std::string::npos && Compare(std::string_view(items_[i].Str).substr(0, p), name) == 0) return i;
    }
    return -1;
  }
  // Text before the first separator; empty when there is none.
  std::string Names(int i) const {
    const auto& s = items_[Check(i)].Str;
    auto p = s.find(NameValueSeparator);
    return p == std::string::npos ? std::string() : s.substr(0, p);
  }
  // Text after the first separator of entry i.
  std::string ValueFromIndex(int i) const {
    const auto& s = items_[Check(i)].Str;
    auto p = s.find(NameValueSeparator);
    return p == std::string::npos ? std::string() : s.substr(p + 1);
  }
  // Value of the first entry with this name (case-insensitive); empty when none.
  std::string Values(std::string_view name) const {
    int i = IndexOfName(name);
    return i < 0 ? std::string() : ValueFromIndex(i);
  }
  std::string DelimitedText() const { return ComposeDelimitedText(StringsVector(), Delimiter, QuoteChar, StrictDelimiter); }
  void SetDelimitedText(std::string_view text) {
    Clear();
    std::vector<std::string> parts = ParseDelimitedText(text, Delimiter, QuoteChar, StrictDelimiter);
    items_.reserve(parts.size());
    for (auto& s : parts) Add(std::move(s));
  }
  std::string CommaText() const { return ComposeDelimitedText(StringsVector(), ',', '"', false); }
  void SetCommaText(std::string_view text) {
    Clear();
    for (auto& s : ParseDelimitedText(text, ',', '"', false)) Add(std::move(s));
  }
  // Every entry followed by CR LF.
  std::string Text() const {
    std::string r;
    for (const auto& it : items_) {
      r += it.Str;
      r += "\r\n";
    }
    return r;
  }
  // Splits at CR LF, CR or LF.
  void SetText(std::string_view text) {
    Clear();
    std::size_t i = 0;
    while (i < text.size()) {
      std::size_t j = i;
      while (j < text.size() && text[j] != '\r' && text[j] != '\n') ++j;
      Add(std::string(text.substr(i, j - i)));
      if (j < text.size() && text[j] == '\r') ++j;
      if (j < text.size() && text[j] == '\n') ++j;
      i = j;
    }
  }

  void Assign(const TStringListOf& other) { items_ = other.items_; }
  std::vector<std::string> StringsVector() const {
    std::vector<std::string> v;
    v.reserve(items_.size());
    for (const auto& it : items_) v.push_back(it.Str);
    return v;
  }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  static int Compare(std::string_view a, std::string_view b) { return ListCompareText(a, b); }

 private:
  int Check(int i) const {
    if (i < 0 || i >= Count()) ThrowBounds(i);
    return i;
  }
  [[noreturn]] static void ThrowBounds(int i) {
    throw EListIndexError("List index out of bounds (" + std::to_string(i) + ")");
  }

  std::vector<Item> items_;
};

// A list of texts without objects.
using TStringList = TStringListOf<void>;

}  // namespace orb

#include "editor/core/key_events.h"

#include <string>
#include <string_view>

#include "platform/cp1251.h"
#include "platform/user_messages.h"

namespace orb {

namespace {

bool IsDigit(char32_t key) { return key >= U'0' && key <= U'9'; }

std::u32string Decode(std::string_view text) {
  std::u32string r;
  std::size_t pos = 0;
  while (pos < text.size()) r.push_back(Utf8Next(text, pos));
  return r;
}

// The separator as ".", or 0, by FloatKeyPress's rule.
char32_t PointOnce(std::string_view text, int caret) {
  if (text.empty() || caret <= 0 || text.find('.') != std::string_view::npos) return 0;
  return U'.';
}

}  // namespace

char32_t DigitKeyPress(std::string_view, int, char32_t key) {
  return key == kBackspaceKey || IsDigit(key) ? key : 0;
}

char32_t FloatKeyPress(std::string_view text, int caret, char32_t key) {
  if (key == kBackspaceKey || IsDigit(key)) return key;
  if (IsOrdinEditKey(key)) return PointOnce(text, caret);
  return 0;
}

char32_t SignedFloatKeyPress(std::string_view text, int caret, char32_t key) {
  if (key == U'-') return caret == 0 && text.find('-') == std::string_view::npos ? key : 0;
  return FloatKeyPress(text, caret, key);
}

char32_t FloatListKeyPress(std::string_view text, int caret, char32_t key) {
  if (key == kBackspaceKey || key == U' ' || IsDigit(key)) return key;
  if (!IsOrdinEditKey(key)) return 0;
  std::u32string s = Decode(text);
  if (caret <= 0 || caret > static_cast<int>(s.size()) || s[caret - 1] == U' ') return 0;
  // The number around the caret: back to the blank before it, on to the blank after.
  std::size_t begin = static_cast<std::size_t>(caret);
  while (begin > 0 && s[begin - 1] != U' ') --begin;
  std::size_t end = static_cast<std::size_t>(caret);
  while (end < s.size() && s[end] != U' ') ++end;
  for (std::size_t i = begin; i < end; ++i)
    if (s[i] == U'.') return 0;
  return U'.';
}

namespace {

// The first character of a coordinate is its hemisphere: each list holds the
// keys that give it (the sign, its shifted key, the letter in both cases and
// in both keyboard layouts), the letter third.
char32_t HemisphereKeyPress(int caret, char32_t key, std::u32string_view positive, std::u32string_view negative) {
  if (caret != 0) return key;
  if (positive.find(key) != std::u32string_view::npos) return positive[2];
  if (negative.find(key) != std::u32string_view::npos) return negative[2];
  return 0;
}

}  // namespace

char32_t LatitudeKeyPress(std::string_view, int caret, char32_t key) {
  return HemisphereKeyPress(caret, key, U"+=NnТт", U"-_SsЫы");
}

char32_t LongitudeKeyPress(std::string_view, int caret, char32_t key) {
  return HemisphereKeyPress(caret, key, U"+=EeУу", U"-_WwЦц");
}

}  // namespace orb

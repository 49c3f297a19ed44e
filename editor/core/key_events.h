// Key-press filters of the editor's text inputs. Each takes the input's text
// (UTF-8), its caret (characters before it; 0 = before the first character)
// and the typed character, and gives the character to insert: the key itself,
// a replacement, or 0 when the key is dropped. The separator keys are those of
// IsOrdinEditKey (, . / < > ? and Б Ю б ю of the Russian layout).
#pragma once
#include <string_view>

namespace orb {

inline constexpr char32_t kBackspaceKey = 8;

// Backspace and digits.
char32_t DigitKeyPress(std::string_view text, int caret, char32_t key);
// Backspace, digits, and a separator key as "." once, not in an empty text
// and not at the caret 0.
char32_t FloatKeyPress(std::string_view text, int caret, char32_t key);
// As FloatKeyPress, and "-" at the caret 0 when the text holds none.
char32_t SignedFloatKeyPress(std::string_view text, int caret, char32_t key);
// Blank-separated numbers: backspace, blank, digits, and a separator key as
// "." when the character before the caret belongs to a number that holds no
// "." yet.
char32_t FloatListKeyPress(std::string_view text, int caret, char32_t key);
// At the caret 0 the hemisphere keys become "N"/"S" ("E"/"W") and every other
// key is dropped; elsewhere every key passes.
char32_t LatitudeKeyPress(std::string_view text, int caret, char32_t key);
char32_t LongitudeKeyPress(std::string_view text, int caret, char32_t key);

}  // namespace orb

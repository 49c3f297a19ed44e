// The key-press filters, one table per filter.
#include <gtest/gtest.h>

#include "editor/core/key_events.h"

namespace orb {
namespace {

using TFilter = char32_t (*)(std::string_view, int, char32_t);

// The text as it stands before the key, and the caret as the number of characters to its left.
struct KeyCase {
  const char* text;
  int caret;
  char32_t key;
  char32_t result;  // 0: dropped
};

// The cases share one EXPECT line, so the trace is what tells which of them failed. The key
// appears there as its numeric code, and a failed case does not stop the rest.
void Check(TFilter f, std::initializer_list<KeyCase> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.caret) + " key " + std::to_string(c.key));
    EXPECT_EQ(f(c.text, c.caret, c.key), c.result);
  }
}

TEST(KeyEvents, Digit) {
  // Backspace has to come through the filter unchanged, or the user could not erase.
  Check(DigitKeyPress, {{"", 0, U'5', U'5'}, {"12", 2, kBackspaceKey, kBackspaceKey}, {"12", 1, U'a', 0},
                        {"12", 2, U'.', 0}, {"12", 2, U'-', 0}, {"", 0, U'ж', 0}});
}

TEST(KeyEvents, Float) {
  // On the Russian layout the comma and point keys give б and ю, so these letters count as a
  // decimal separator, and so do the comma and the question mark. All become a point, provided
  // that text stands before the caret and the number has no point yet.
  Check(FloatKeyPress, {{"12", 2, U',', U'.'},
                        {"12", 2, U'б', U'.'},
                        {"12", 1, U'Ю', U'.'},
                        {"12", 2, U'?', U'.'},
                        {"1.2", 3, U',', 0},   // a second separator
                        {"", 0, U'.', 0},      // empty input
                        {"12", 0, U'.', 0},    // caret at the start
                        {"12", 2, U'ж', 0},    // another letter
                        {"12", 2, U'-', 0},
                        {"12", 2, U'7', U'7'}});
}

TEST(KeyEvents, SignedFloat) {
  // A minus passes only at caret 0 and only while the text has none: "5" takes it at 0 but not at
  // 1, and "-5" refuses a second one.
  Check(SignedFloatKeyPress, {{"5", 0, U'-', U'-'},
                              {"5", 1, U'-', 0},
                              {"-5", 0, U'-', 0},
                              {"-5", 2, U'/', U'.'},
                              {"", 0, U'-', U'-'},
                              {"5", 1, U'x', 0}});
}

TEST(KeyEvents, FloatList) {
  // Each number in the list is judged by itself. In "1.5 2" with the caret at 5, the point of 1.5
  // does not count against the 2, while at caret 2 it does bar another one. "12 3" at caret 1 may
  // become "1.2 3".
  Check(FloatListKeyPress, {{"1.5 2", 5, U',', U'.'},
                            {"1.5 2 3", 7, U',', U'.'},
                            {"1.5 ", 4, U',', 0},   // after a blank
                            {"1.5", 3, U',', 0},    // the number has its point
                            {"1.5 2", 0, U',', 0},  // caret at the start
                            {"1.5 2", 2, U'>', 0},  // inside 1.5
                            {"12 3", 1, U'.', U'.'},
                            {"1.5", 3, U' ', U' '},
                            {"1", 1, U'q', 0}});
}

TEST(KeyEvents, Latitude) {
  // At caret 0 only a hemisphere can be entered: т and ы share their keys with N and S, and a
  // digit is dropped. Past the first character these cases return the key as it came, even ы.
  Check(LatitudeKeyPress, {{"", 0, U'т', U'N'}, {"", 0, U'Т', U'N'}, {"", 0, U'+', U'N'}, {"", 0, U'=', U'N'},
                           {"", 0, U'n', U'N'}, {"", 0, U'ы', U'S'}, {"", 0, U'_', U'S'}, {"", 0, U's', U'S'},
                           {"", 0, U'5', 0},      {"N", 1, U'5', U'5'}, {"N5", 1, U'ы', U'ы'}});
}

TEST(KeyEvents, Longitude) {
  // As for latitude, with у and ц sharing their keys with E and W.
  Check(LongitudeKeyPress, {{"", 0, U'у', U'E'}, {"", 0, U'У', U'E'}, {"", 0, U'e', U'E'}, {"", 0, U'ц', U'W'},
                            {"", 0, U'Ц', U'W'}, {"", 0, U'-', U'W'}, {"", 0, U'w', U'W'}, {"", 0, U'N', 0},
                            {"E", 1, U'x', U'x'}});
}

}  // namespace
}  // namespace orb

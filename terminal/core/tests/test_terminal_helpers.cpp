/*
 * Checks the small helpers behind the terminal's fields and charts: free file names, chart scales,
 * the conversion of typed numbers and the filters for single keys. The filters work while a text
 * is typed and the conversion on the finished text, so both have to agree on the decimal comma.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "terminal/core/tab_common.h"
#include "terminal/core/terminal_helpers.h"
#include "testing/scripted_prompts.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

TEST(TerminalHelpers, MakeUniqueFileNameCountsUpBesideTakenNames) {
  testing::TempDir dir("orb-unique");
  const std::string a = dir.Str("a.rtf");
  EXPECT_EQ(MakeUniqueFileName(a, ".rtf"), a);
  dir.Write("a.rtf", "x");
  EXPECT_EQ(MakeUniqueFileName(a, ".rtf"), dir.Str("a(1).rtf"));
  dir.Write("a(1).rtf", "x");
  EXPECT_EQ(MakeUniqueFileName(a, ".rtf"), dir.Str("a(2).rtf"));
}

TEST(TerminalHelpers, RoundUpScale) {
  // The expected values follow one pattern: x is cut toward zero to a step, then one step is
  // added. 0.234 with step 0.1 gives 0.2 + 0.1 = 0.3, and -5.5 with step 1 gives -5 + 1 = -4. A
  // value already on a step still moves up, as 0.05 to 0.06.
  struct Case {
    double x, expected;
  };
  // Negative values go toward zero and the steps jump at 60 → 61, 61 → 70:
  // the scales have always been so.
  for (Case c : std::vector<Case>{{0.234, 0.3},
                                  {0.05, 0.06},
                                  {0.1, 0.11},
                                  {5.5, 6},
                                  {60, 61},
                                  {61, 70},
                                  {-5.5, -4},
                                  {0.005, 0.006},
                                  {0, 0.001}})
    EXPECT_DOUBLE_EQ(RoundUpScale(c.x), c.expected) << c.x;
}

TEST(TerminalHelpers, EditTextToFloatWarnsOnceAndKeepsTheErrorFlag) {
  ScriptedPrompts prompts;
  bool error = false;
  int focused = 0;
  auto focus = [&] { ++focused; };
  EXPECT_DOUBLE_EQ(EditTextToFloat("1,5", error, "Настройка", prompts, focus), 1.5);
  EXPECT_FALSE(error);
  for (const char* bad : {"1.5", "1,5,2", "abc"}) {
    // Reset for each text because the conversion sets the flag but does not clear it. The point in
    // 1.5 is refused here; turning it into a comma is the work of the key filters.
    error = false;
    prompts.Clear();
    EXPECT_EQ(EditTextToFloat(bad, error, "Настройка", prompts, focus), 0) << bad;
    EXPECT_TRUE(error) << bad;
    ASSERT_EQ(prompts.Count(), 1u) << bad;
    EXPECT_EQ(prompts.Last().text, kInvalidFieldValueText);
    EXPECT_EQ(prompts.Last().caption, "Настройка");
    EXPECT_EQ(prompts.Last().icon, TPromptIcon::Warning);
  }
  // One call for each of the three refused texts and none for the good one.
  EXPECT_EQ(focused, 3);
  // Empty: an error without a message; a later good field leaves the flag set.
  prompts.Clear();
  error = false;
  EXPECT_EQ(EditTextToFloat("", error, "x", prompts), 0);
  EXPECT_TRUE(error);
  EXPECT_EQ(prompts.Count(), 0u);
  // The flag stays set, so a caller can convert several fields in a row and test it once at the
  // end.
  EXPECT_DOUBLE_EQ(EditTextToFloat("2", error, "x", prompts), 2);
  EXPECT_TRUE(error);
}

TEST(TerminalHelpers, KeyFilters) {
  // A result of 0 means the key is swallowed. The caret is part of each case because the same key
  // may be allowed at one position and refused at another.
  struct Case {
    char32_t key;
    const char* text;
    int caret;
    char32_t floatResult, signedResult;
  };
  const std::vector<Case> cases = {
      {U'7', "", 0, U'7', U'7'},   {U',', "", 0, 0, 0},    // a field does not start with ','
      {U'.', "12", 2, U',', U','},                         // '.' becomes ','
      {U'ю', "12", 2, U',', U','},                         // the same key in the Russian layout
      {U'?', "12", 2, U',', U','}, {U',', "12", 0, 0, 0},  // not before the digits
      {U',', "1,2", 3, 0, 0},                              // one ',' only
      {U'-', "", 0, 0, U'-'},      {U'-', "5", 0, 0, U'-'},
      {U'-', "5", 1, 0, 0},   // only at the start
      {U'-', "-5", 0, 0, 0},  // only once
      {U'a', "1", 1, 0, 0},        {kBackspaceKey, "1,", 2, kBackspaceKey, kBackspaceKey},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FilterFloatKey(c.key, c.text, c.caret), c.floatResult) << int(c.key) << " in " << c.text;
    EXPECT_EQ(FilterSignedFloatKey(c.key, c.text, c.caret), c.signedResult) << int(c.key) << " in " << c.text;
  }
  // Here even Backspace is swallowed, unlike in the other filters.
  EXPECT_EQ(DiscardKey(U'5'), 0u);  // a read-only field
  EXPECT_EQ(DiscardKey(kBackspaceKey), 0u);
  EXPECT_EQ(FilterIntKey(U'5'), U'5');
  EXPECT_EQ(FilterIntKey(U','), 0u);
  EXPECT_EQ(FilterIntKey(kBackspaceKey), kBackspaceKey);
  // Б shares its key with the comma in the Russian layout. This mapping looks at the key alone,
  // not at the text or the caret.
  EXPECT_EQ(MapDecimalKey(U'Б'), U',');
  EXPECT_EQ(MapDecimalKey(U'x'), U'x');
}

}  // namespace
}  // namespace orb

// The parts of the branch structure commands that need no database: the
// limits of the ordinate shift, the kilometres file's lines and encodings.
#include <gtest/gtest.h>

#include "editor/core/branch_commands.h"
#include "platform/cp1251.h"
#include "testing/scripted_prompts.h"

namespace orb {
namespace {

TEST(BranchOffsetModel, LimitsAndRefusedOffsets) {
  TBranchOffsetModel m;
  m.MinBranchOrdin = 12.5f;
  m.MaxBranchOrdin = 9990.0f;
  m.Show();
  EXPECT_EQ(TBranchOffsetModel::BoxText(m.DecreaseLimit), "12,500");
  EXPECT_EQ(TBranchOffsetModel::BoxText(m.IncreaseLimit), "10,000");
  const struct {
    bool decrease;
    const char* input;
    float offset;
    bool warned;
  } cases[] = {
      {true, "12.5", -12.5f, false},  // the new minimum is 0
      {true, "12.6", 0, true},        {false, "10.001", 0, true}, {false, "10", 10, false},
      {false, "", 0, false},          {false, "x", 0, false},  // unreadable is 0
      {true, "1,5", -1.5f, false},    {false, "10,001", 0, true},  // the user's comma, or a point by habit
  };
  for (const auto& c : cases) {
    ScriptedPrompts prompts;
    m.Decrease = c.decrease;
    m.Apply(c.input, prompts);
    EXPECT_FLOAT_EQ(m.OrdinsOffset, c.offset) << c.input;
    ASSERT_EQ(prompts.Count(), c.warned ? 1u : 0u) << c.input;
    if (c.warned) {
      EXPECT_EQ(prompts.Last().caption, "Некорректное значение смещения ординаты");
      EXPECT_EQ(prompts.Last().text,
                "Смещение должно находиться в пределах от 0 до 12,500 км при уменьшении \r\n и от 0 до 10,000 км при "
                "увеличении ординаты!");
      EXPECT_EQ(prompts.Last().icon, TPromptIcon::Warning);
    }
  }
}

TEST(KilometresFile, LinesThatGiveAKilometre) {
  const struct {
    const char* line;
    bool used;
    int number, length;
  } cases[] = {
      {"12;x;105;987", true, 105, 987},
      {"12;x y;105;987", false, 0, 0},  // the blank ends a field: "y" is third
      {"a;b;105;987;", true, 105, 987},
      {"\"a b\";x;105;987", true, 105, 987},
      {"1;2;105", false, 0, 0},
      {" 1 ; 2 ; 105 ; 987 ", true, 105, 987},  // blanks around ';' are skipped
      {"1;2;10.5;987", false, 0, 0},
      {"1;2;-3;40000", true, -3, 40000},  // the range is the database's business
      {"", false, 0, 0},
  };
  for (const auto& c : cases) {
    int k = 0, l = 0;
    EXPECT_EQ(ReadKilometreLine(c.line, k, l), c.used) << c.line;
    if (c.used) {
      EXPECT_EQ(k, c.number) << c.line;
      EXPECT_EQ(l, c.length) << c.line;
    }
  }
}

TEST(KilometresFile, ByteOrderMarksChooseTheEncoding) {
  const std::string text = "Перегон;x;105;987\r\nЖ;y;106;1000\r\n";
  std::vector<std::string> expected{"Перегон;x;105;987", "Ж;y;106;1000"};
  auto utf16 = [&](bool big) {
    std::string out = big ? "\xFE\xFF" : "\xFF\xFE";
    for (std::size_t p = 0; p < text.size();) {
      char32_t cp = Utf8Next(text, p);
      char hi = static_cast<char>(cp >> 8), lo = static_cast<char>(cp & 0xFF);
      out += big ? hi : lo;
      out += big ? lo : hi;
    }
    return out;
  };
  EXPECT_EQ(TextFileLines("\xEF\xBB\xBF" + text), expected);
  EXPECT_EQ(TextFileLines(utf16(false)), expected);
  EXPECT_EQ(TextFileLines(utf16(true)), expected);
  EXPECT_EQ(TextFileLines(Utf8ToCp1251(text)), expected);
}

}  // namespace
}  // namespace orb

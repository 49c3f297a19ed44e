/*
 * Checks the ALSEN code table for three line types: which codes have rows, what selected rows
 * contain, and the texts derived from them. The row tests read the table directly, while the later
 * ones go through the text functions. Most calls pass the line type explicitly; the last test
 * covers the overloads that take it from a shared default.
 */
#include "processing/alsen_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orb {
namespace {

constexpr TALSENTable kMoscow = TALSENTable::entblMoscowSPB;
constexpr TALSENTable kAlpika = TALSENTable::entblAdlerAlpika;
constexpr TALSENTable kSochi = TALSENTable::entblAdlerSochi;

int NonEmptyRows(TALSENTable table) {
  int n = 0;
  // A row counts as present when its first column has text, so a row filled only in later columns
  // would be missed.
  for (int code = 0; code < 256; ++code) n += ALSENCodeRow(table, code)[0].empty() ? 0 : 1;
  return n;
}

TEST(ALSENCodes, EachLineTypeHasItsRowsAndOnlyThose) {
  EXPECT_EQ(NonEmptyRows(kMoscow), 184);
  EXPECT_EQ(NonEmptyRows(kAlpika), 256);
  EXPECT_EQ(NonEmptyRows(kSochi), 168);
  for (int code = 0; code < 256; ++code) {
    // The Adler lines have one speed text in column 2, so everything from column 3 on must be
    // empty for all 256 codes.
    for (int col = 3; col < kALSENTableColumns; ++col) {
      EXPECT_EQ(ALSENCodeRow(kAlpika, code)[col], "") << code;
      EXPECT_EQ(ALSENCodeRow(kSochi, code)[col], "") << code;
    }
  }
}

// Rows written out as they stand in the table: code, line type and the
// leading columns of the row; the columns after them are empty (the Adler
// lines fill only the first three).
struct RowCase {
  int Code;
  TALSENTable Table;
  // An empty list stands for a code without a row: padding makes every expected column empty.
  std::vector<std::string> Row;
};

TEST(ALSENCodes, RowsOfTheTable) {
  const std::vector<RowCase> cases = {
      {0x65, kMoscow, {"=", "4", "160", "140", "140", "140", "120", "90", "160/140/140/140/120/90"}},
      {0x26, kMoscow, {"<", "1", "20", "20", "20", "20", "20", "20", "20"}},
      {0x01, kMoscow, {"-", "-", "0", "0", "0", "0", "0", "0", "0"}},
      {0x16, kMoscow, {"-", "-", "20", "20", "20", "20", "20", "20", "20"}},
      {0x9A, kMoscow, {"<", "1", "80", "80", "80", "80", "80", "60", "80/80/80/80/80/60"}},
      {0xFD, kMoscow, {"=", "5", "250", "200", "160", "140", "120", "90", "250/200/160/140/120/90"}},
      {0xCC, kMoscow, {"=", "2", "100", "100", "100", "100", "100", "70", "100/100/100/100/100/70"}},
      {0x09, kMoscow, {}},
      {0x06, kMoscow, {}},  // H 0, group C
      {0x13, kMoscow, {}},  // H 1, group A
      {0x65, kAlpika, {"<", "2", "50"}},
      {0x31, kAlpika, {"-", "0", "0"}},
      {0x0F, kAlpika, {"-", "-", "-"}},
      {0xAE, kAlpika, {"<", "1", "50"}},
      {0x01, kSochi, {"=", "0", "-"}},
      {0x14, kSochi, {"=", "-", "-"}},
      {0x35, kSochi, {"<", "1", "V4 при 1 б/у"}},
      {0xFC, kSochi, {"=", "10", "V2 при 10 б/у"}},
      {0xA5, kSochi, {}},
      {0x9D, kSochi, {"<", "3", "V2 при 3 б/у"}},
  };
  for (const auto& c : cases) {
    const TALSENCodeRow& row = ALSENCodeRow(c.Table, c.Code);
    std::vector<std::string> expected = c.Row;
    // Padding to the full width makes the comparison cover the trailing columns too, so stray text
    // there fails the case.
    expected.resize(kALSENTableColumns);
    EXPECT_EQ(std::vector<std::string>(row.begin(), row.end()), expected)
        << "code " << c.Code << " table " << static_cast<int>(c.Table);
  }
  // Codes outside 0..255 must yield an empty row, on both sides of the range.
  EXPECT_EQ(ALSENCodeRow(kMoscow, 256)[0], "");
  EXPECT_EQ(ALSENCodeRow(kMoscow, -3)[0], "");
}

TEST(ALSENCodes, CodeTexts) {
  struct Case {
    int Code;
    const char* High;
    const char* Low;
    bool Valid;
  };
  // Code 0 has digit texts yet is not valid, so having text does not imply validity. Codes -1 and
  // -2 have words of their own, and another negative code gives empty texts.
  for (const Case& c : {Case{0x65, "6", "5", true}, Case{0x2A, "2", "A", true}, Case{0, "0", "0", false},
                        Case{-1, "Нет", "Нет", false}, Case{-2, "Шум", "Шум", false}, Case{-5, "", "", false}}) {
    EXPECT_EQ(ALSENCodeHighText(c.Code), c.High) << c.Code;
    EXPECT_EQ(ALSENCodeLowText(c.Code), c.Low) << c.Code;
    EXPECT_EQ(ALSENCodeValid(c.Code), c.Valid) << c.Code;
  }
  // The negative codes that have high and low texts still have no sign, blocks or speed.
  EXPECT_EQ(ALSENCodeSignText(-2, kMoscow), "");
  EXPECT_EQ(ALSENCodeBlocksText(-1, kAlpika), "");
  EXPECT_EQ(ALSENCodeSpeedText(-1, 1, kMoscow), "");
}

TEST(ALSENCodes, SpeedTextByType) {
  // Types 1 and 6 pick the first and last of the six single speeds, columns 2 and 7 of the row.
  // Types 0 and 7 give the joined text in column 8.
  EXPECT_EQ(ALSENCodeSpeedText(0x65, 1, kMoscow), "160");
  EXPECT_EQ(ALSENCodeSpeedText(0x65, 6, kMoscow), "90");
  EXPECT_EQ(ALSENCodeSpeedText(0x65, 0, kMoscow), "160/140/140/140/120/90");
  EXPECT_EQ(ALSENCodeSpeedText(0x65, 7, kMoscow), "160/140/140/140/120/90");
  // With a single speed column, the Adler lines must return the same text whatever the type,
  // including the values that select the joined text for Moscow.
  for (int type : {0, 1, 4, 7}) {
    EXPECT_EQ(ALSENCodeSpeedText(0x65, type, kAlpika), "50") << type;
    EXPECT_EQ(ALSENCodeSpeedText(0x35, type, kSochi), "V4 при 1 б/у") << type;
  }
}

TEST(ALSENCodes, DefaultLineTypeIsExplicitAndChangeable) {
  EXPECT_EQ(ALSENDefaultTable(), kMoscow);
  SetALSENDefaultTable(kAlpika);
  EXPECT_EQ(ALSENCodeSignText(0x65), "<");
  EXPECT_EQ(ALSENCodeSpeedText(0x65, 3), "50");
  // The default outlives the test, so it is put back; otherwise the first check here would fail on
  // a repeated run in the same process.
  SetALSENDefaultTable(kMoscow);
  EXPECT_EQ(ALSENCodeSignText(0x65), "=");
  EXPECT_EQ(ALSENTableName(kSochi), "Адлер - Сочи");
}

}  // namespace
}  // namespace orb

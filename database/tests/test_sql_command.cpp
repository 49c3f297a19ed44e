// Statements from the named texts: placeholders become bound values, column
// names are checked, script lines quote their texts; the script splitter; the
// filter clause of the listing operations.
#include "database/sql_command.h"

#include <gtest/gtest.h>
#include <locale.h>

#include "database/firebird.h"
#include "database/sqlstrings.h"
#include "database/tests/db_test_support.h"
#include "database/tests/named_sql_texts.h"

namespace orb {
namespace {

// Both halves of the result are compared: the text with each placeholder turned into "?", and the
// values in the order of their placeholders. 3 goes in as an int and is expected as 3LL, so the
// kind of the bound value is checked along with its number.
TEST(SqlFormat, PlaceholdersBecomeBoundValues) {
  struct Case {
    const char* pattern;
    std::vector<SqlArg> args;
    const char* text;
    std::vector<SqlParam> params;
  };
  // A column name such as NAME for sqlOrderBy goes into the text itself and binds nothing, hence
  // its empty params. "%%" takes no argument and leaves one "%".
  const std::vector<Case> cases{
      {sqlInsertDivision, {3, 7}, "insert into DIVISIONS (ROAD_KEY,DIVISION) VALUES(?, ?)", {3LL, 7LL}},
      {sqlCheckUniqStation, {"О'Хара"}, "select STN_KEY from CHECK_UNIQ_STATION_NAME(?)", {std::string("О'Хара")}},
      // A literal with more than the placeholder is one text value.
      {sqlFltrStartFrom, {"01.02.2024"}, "start_time >= ?", {std::string("01.02.2024 00:00:00")}},
      // Literals without a placeholder stay in the text.
      {"select '  (' || NAME || ')' from T where A = %D", {1}, "select '  (' || NAME || ')' from T where A = ?",
       {1LL}},
      {"select %D %% 2 from RDB$DATABASE", {5}, "select ? % 2 from RDB$DATABASE", {5LL}},
      {sqlOrderBy, {"NAME"}, " ORDER BY NAME ", {}},
      {sqlSetBlockTCName, {"ТРЦ", 4}, "update blocks set TC_NAME = ?where block_key = ?", {std::string("ТРЦ"), 4LL}},
  };
  for (const auto& c : cases) {
    SqlCommand cmd = SqlFormat(c.pattern, c.args);
    EXPECT_EQ(cmd.Text(), c.text) << c.pattern;
    EXPECT_EQ(cmd.Params(), c.params) << c.pattern;
  }
}

// Values are rounded to the decimals their pattern asks for before they are bound, and script
// numbers are written with a point.
TEST(SqlFormat, NumbersAreRoundedAsTheirTextWouldBeWhateverTheLocale) {
  // A comma locale must not matter.
  const char* old = setlocale(LC_NUMERIC, nullptr);
  // Copied before the next setlocale call, which may overwrite the string the returned pointer
  // refers to.
  std::string saved = old ? old : "C";
  setlocale(LC_NUMERIC, "ru_RU.UTF-8");
  SqlCommand cmd = SqlFormat(sqlUpdateKilometer, {1000.5, 7});
  EXPECT_EQ(cmd.Text(), "update KILOMETRES set KM_LENGTH = ? where KM_KEY = ?");
  EXPECT_EQ(cmd.Params(), (std::vector<SqlParam>{1000.5, 7LL}));
  // Index 4 is the fifth argument: 12.34567 is bound as 12.346, three decimals.
  EXPECT_EQ(std::get<double>(SqlFormat(sqlCreateSession, {1, "g", "p", 11, 12.34567, 0.0}).Params()[4]), 12.346);
  // Here the pattern keeps seven decimals: 55.123456789 becomes 55.1234568, so the precision
  // belongs to the placeholder and is not one fixed number.
  EXPECT_EQ(std::get<double>(SqlFormat(sqlInsertHaulWay, {1, 1, "x", 1, 1.0, 55.123456789, 0.0, 0.0, 0.0, 0.0, 0, 1})
                                 .Params()[5]),
            55.1234568);
  // With a decimal comma the text would read "12, 0,500", three arguments instead of two.
  EXPECT_EQ(ScriptFormat(sqlBranchOrdinsOffset, {12, 0.5}), "execute procedure BRANCH_ORDINS_OFFSET(12, 0.500);");
  // The locale is process-wide; left changed, it would reach the tests that run after this one.
  setlocale(LC_NUMERIC, saved.c_str());
}

TEST(SqlFormat, BadArgumentsAndNamesAreRefused) {
  EXPECT_THROW(SqlFormat(sqlInsertDivision, {3}), ESqlFormatError);                  // missing
  EXPECT_THROW(SqlFormat(sqlInsertDivision, {3, "7"}), ESqlFormatError);             // text for %D
  EXPECT_THROW(SqlFormat(sqlOrderBy, {"NAME desc"}), ESqlFormatError);               // not a column
  EXPECT_THROW(SqlFormat(sqlOrderBy, {"NO_SUCH_COLUMN"}), ESqlFormatError);          // not ours
  EXPECT_THROW(SqlFormat("select 'open from T", {}), ESqlFormatError);               // no end
  // The column check ignores case, so a lower-case name passes.
  EXPECT_NO_THROW(SqlFormat(sqlOrderBy, {"name"}));
}

// A script line has no bound values, so the texts go inside quotes and an apostrophe is doubled:
// O'Hara becomes O''Hara. Numbers stay bare.
TEST(ScriptFormat, TextsAreQuotedInScripts) {
  EXPECT_EQ(ScriptFormat(sqlConnect, {"/db/O'Hara/orb.fdb"}), "CONNECT '/db/O''Hara/orb.fdb' ;");
  EXPECT_EQ(ScriptFormat(sqlCreateDatabase, {"/db/a.fdb"}),
            "CREATE DATABASE '/db/a.fdb' PAGE_SIZE 16384 DEFAULT CHARACTER SET WIN1251;");
  EXPECT_EQ(ScriptFormat(sqlSetTriggersActive, {1}), "execute procedure SET_TRIGGERS_ACTIVE(1);");
}

// The texts are upper-cased first, so a word is found in whatever case it was written.
TEST(SqlTexts, CarryNoCredentials) {
  for (const auto& t : AllNamedSqlTexts()) {
    std::string up = UpperCase(t.Text);
    EXPECT_EQ(up.find("PASSWORD"), std::string::npos) << t.Name;
    EXPECT_EQ(up.find("PLUMTREES"), std::string::npos) << t.Name;
  }
  // The loop above would pass on an empty list; the exact count rules that out, and has to be
  // changed whenever a named text is added or removed.
  EXPECT_EQ(AllNamedSqlTexts().size(), 112u);
}

TEST(SplitScript, TerminatorsCommentsAndQuotes) {
  auto s = SplitScript(
      "-- head comment; with a terminator\n"
      "SET SQL DIALECT 3;\n"
      "INSERT INTO T VALUES ('a;b', \"X;Y\"); /* c; */\n"
      "SET TERM ^ ;\n"
      "CREATE PROCEDURE P AS\n"
      "BEGIN\n"
      "  EXIT; -- ;\n"
      "END^\n"
      "SET TERM ; ^\n"
      "COMMIT;\n"
      "SELECT 1 FROM RDB$DATABASE");
  // Eleven lines give five statements: the two SET TERM lines only switch the terminator and are
  // not returned.
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s[0].Text, "SET SQL DIALECT 3");
  // Lines count from 1 and point at the statement's own first line, not at the comment before it.
  EXPECT_EQ(s[0].Line, 2);
  EXPECT_EQ(s[1].Text, "INSERT INTO T VALUES ('a;b', \"X;Y\")");
  // While "^" is the terminator a ";" is plain text, and a comment inside the statement stays in
  // it.
  EXPECT_EQ(s[2].Text, "CREATE PROCEDURE P AS\nBEGIN\n  EXIT; -- ;\nEND");
  EXPECT_EQ(s[2].Line, 5);
  EXPECT_EQ(s[3].Text, "COMMIT");
  EXPECT_EQ(s[4].Text, "SELECT 1 FROM RDB$DATABASE");
  // The last statement has no terminator; the end of the script closes it.
  EXPECT_EQ(s[4].Line, 11);
  // The open quote takes in the ";", so the statement never ends.
  EXPECT_THROW(SplitScript("INSERT INTO T VALUES ('open);"), EDatabaseError);
}

class FilterClauseTest : public dbtest::DbTest {};

// The clause of the road, division and name filters; the name is a value,
// so a '%' or an apostrophe in it is only a character.
TEST_F(FilterClauseTest, RoadDivisionAndName) {
  TDataModuleDeps deps;
  deps.Server = std::make_shared<TEmbeddedServerControl>();
  TdtmdlORB dm(TORBPro::orbproBDEditor, deps);
  struct Case {
    int road, division;
    bool structFilter;
    const char* name;
    const char* text;
    std::vector<SqlParam> params;
  };
  // A road or division of 0 sets no condition, and a division without a road is dropped: {0, 2}
  // gives an empty clause. With structFilter off both are ignored while the name still counts.
  const std::vector<Case> cases{
      {3, 0, true, "", " where (ROAD_KEY = ?)", {3LL}},
      {3, 2, true, "Мо",
       " where (ROAD_KEY = ?) and (DIVISION = ?) and (UPPER(NAME) STARTING WITH UPPER(?))",
       {3LL, 2LL, std::string("Мо")}},
      {3, 2, false, "Мо", " where (UPPER(NAME) STARTING WITH UPPER(?))", {std::string("Мо")}},
      {0, 2, true, "", "", {}},
      {3, 0, true, "50%'s", " where (ROAD_KEY = ?) and (UPPER(NAME) STARTING WITH UPPER(?))",
       {3LL, std::string("50%'s")}},
  };
  for (const auto& c : cases) {
    // One module serves all the rows, so each row sets all four filters and nothing is left from
    // the row before.
    dm.SetFltrRoad(c.road);
    dm.SetFltrDivis(c.division);
    dm.SetRailStructFiltr(c.structFilter);
    dm.SetFltrName(c.name);
    SqlCommand where;
    dm.BuildFilterClause(sqlFltrRoad, sqlFltrDivision, where, false, sqlFltrName);
    EXPECT_EQ(where.Text(), c.text) << c.name;
    EXPECT_EQ(where.Params(), c.params) << c.name;
  }
  // The search name instead of the list filter.
  dm.SetFltrRoad(0);
  dm.SetFltrName("A");
  dm.SetFindFltrName("B");
  SqlCommand where;
  // With true as the fourth argument the search name "B" is bound; the list filter "A" is still
  // set and must not show up.
  dm.BuildFilterClause(sqlFltrARoad, sqlFltrADivision, where, true, sqlFltrBName);
  EXPECT_EQ(where.Params(), (std::vector<SqlParam>{std::string("B")}));
}

}  // namespace
}  // namespace orb

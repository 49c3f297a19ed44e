// The descriptions of the stored records: every column they name is a column
// of their table in the database script, of the kind of its member; the
// placeholders of the insert and update texts find their columns; a record
// walks into the same statement as its values spelt out one by one.
#include "database/record_columns.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "database/sqlstrings.h"
#include "model/tests/results_data.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

using records::PlaceholderColumns;

// The columns of every table of the empty database's script: name -> type.
std::map<std::string, std::map<std::string, std::string>> SchemaColumns() {
  std::string script =
      testing::ReadFileBytes(std::filesystem::path(ORB_DATABASE_SQL_DIR) / "create_empty_orbbd.sql");
  std::map<std::string, std::map<std::string, std::string>> tables;
  // The body group takes everything up to the first semicolon after the opening bracket, so inner
  // brackets as in VARCHAR(50) stay inside it. A semicolon within a table's definition would end
  // the match early and lose the table.
  static const std::regex table(R"(CREATE TABLE (\w+) \(([^;]*)\);)");
  // Matches one column at the start of a line: "  NAME VARCHAR(50) NOT NULL," gives NAME and
  // VARCHAR(50), and DOUBLE PRECISION is kept as one type. The script must therefore write each
  // column on a line of its own, with a single space before the type.
  static const std::regex column(R"(^\s*(\w+) ([A-Z]+(?: PRECISION)?(?:\(\d+\))?))");
  // The iterator refers to the script and the pattern without copying them, so both must be named
  // objects that outlive the loop.
  for (std::sregex_iterator t(script.begin(), script.end(), table), end; t != end; ++t) {
    std::istringstream body((*t)[2]);
    for (std::string line; std::getline(body, line);) {
      std::smatch m;
      // A line such as "CONSTRAINT PK_T PRIMARY KEY" also fits the column pattern, with CONSTRAINT
      // as the name, and has to be dropped by that name.
      if (std::regex_search(line, m, column) && m[1] != "CONSTRAINT") tables[(*t)[1]][m[1]] = m[2];
    }
  }
  return tables;
}

// The type a member of this kind is stored in.
template <class T>
std::string StoredType(std::size_t capacity) {
  // Both integer widths expect INTEGER, so a 16-bit member over a SMALLINT column would fail the
  // comparison.
  if constexpr (std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::int32_t>) return "INTEGER";
  if constexpr (std::is_same_v<T, std::int64_t>) return "BIGINT";
  if constexpr (std::is_same_v<T, float>) return "DOUBLE PRECISION";
  if constexpr (std::is_same_v<T, std::string>) return "VARCHAR(" + std::to_string(capacity) + ")";
  // No type read from the script can be a question mark, so a member of a kind not listed above
  // fails its comparison instead of passing unnoticed.
  return "?";
}

// An ASSERT here leaves only this function, so a missing table or column ends the check of its own
// table while the caller goes on to the next one.
template <class P>
void ExpectInSchema(const records::TRecordTable<P>& table,
                    const std::map<std::string, std::map<std::string, std::string>>& schema) {
  auto t = schema.find(table.Table);
  ASSERT_NE(t, schema.end()) << table.Table;
  for (const records::TColumn<P>& c : table.Columns) {
    auto col = t->second.find(c.Name);
    ASSERT_NE(col, t->second.end()) << table.Table << "." << c.Name;
    // The field is a variant of member pointers. The visit calls the lambda with the pointer's
    // real type, and T is the type of the member it leads to, found without creating a record.
    std::visit(
        [&](auto member) {
          using T = std::remove_reference_t<decltype(std::declval<P&>().*member)>;
          std::string type = StoredType<T>(c.Capacity);
          if constexpr (std::is_same_v<T, std::string>) {
            // A text keeps at most what its column holds.
            int width = 0;
            // sscanf gives 1 only when a width was read, so a text member over a column of another
            // type stops here, before the width is used. The return leaves the lambda alone, and
            // the loop goes on with the next column.
            ASSERT_EQ(std::sscanf(col->second.c_str(), "VARCHAR(%d)", &width), 1) << table.Table << "." << c.Name;
            // A capacity of 60 passes for VARCHAR(60) and VARCHAR(80) but not for VARCHAR(50),
            // where a text the record accepts would not fit the column.
            EXPECT_LE(c.Capacity, static_cast<std::size_t>(width)) << table.Table << "." << c.Name;
            EXPECT_GT(c.Capacity, 0u) << table.Table << "." << c.Name;
          } else {
            EXPECT_EQ(col->second, type) << table.Table << "." << c.Name;
          }
        },
        c.Field);
  }
}

TEST(RecordColumns, AreColumnsOfTheirTablesOfTheMembersKind) {
  const auto schema = SchemaColumns();
  // Stops with one clear failure when the patterns no longer fit the script, instead of one
  // failure for each description below.
  ASSERT_GT(schema.size(), 20u);
  ExpectInSchema(records::BranchLines(), schema);
  ExpectInSchema(records::Stations(), schema);
  ExpectInSchema(records::BranchNodes(), schema);
  ExpectInSchema(records::Hauls(), schema);
  ExpectInSchema(records::HaulWays(), schema);
  ExpectInSchema(records::Blocks(), schema);
  ExpectInSchema(records::Translations(), schema);
  ExpectInSchema(records::JTCs(), schema);
  ExpectInSchema(records::SautPoints(), schema);
  ExpectInSchema(records::OtherObjects(), schema);
  ExpectInSchema(records::Directions(), schema);
  ExpectInSchema(records::Kilometres(), schema);
  ExpectInSchema(records::Routes(), schema);
  ExpectInSchema(records::BlockResults(), schema);
  ExpectInSchema(records::ALSNResults(), schema);
  ExpectInSchema(records::ALSENResults(), schema);
  ExpectInSchema(records::JTCResults(), schema);
  ExpectInSchema(records::SautResults(), schema);
  ExpectInSchema(records::Joints(), schema);
  ExpectInSchema(records::KPTChanges(), schema);
  ExpectInSchema(records::OrdinJumps(), schema);
  ExpectInSchema(records::ALSNFalls(), schema);
}

TEST(RecordColumns, PlaceholdersFindTheirColumns) {
  struct Case {
    const char* text;
    std::vector<std::string> columns;
  };
  // Columns are expected in the order of the placeholders in the text, so the branch key comes
  // first in the insert and last in the update, where it stands in the condition. In the made-up
  // texts A.X counts as X, %% is no placeholder, and the %D inside coalesce still belongs to B.
  const std::vector<Case> cases{
      // A value without a placeholder names nothing.
      {sqlInsertBranch, {"BRANCH_KEY", "ROAD_KEY", "DIVISION", "NAME", "EVEN"}},
      {sqlUpdateBranch, {"ROAD_KEY", "DIVISION", "NAME", "EVEN", "BRANCH_KEY"}},
      {sqlUpdateKilometerByValue, {"KM_LENGTH", "DIR_KEY", "KM_VALUE"}},
      // Lower-case names, a quote glued to the next word.
      {sqlSetBlockTCName, {"TC_NAME", "BLOCK_KEY"}},
      {"update T set A.X = %D, Y = Y %% 2 where Z=%.3F", {"X", "Z"}},
      {"insert into T (A, B, C) values (%D, coalesce(%D, 0), 'a, b')", {"A", "B"}},
  };
  for (const Case& c : cases) EXPECT_EQ(PlaceholderColumns(c.text), c.columns) << c.text;
  // Each text leaves a placeholder without one certain column: a select writes none, B + %D is not
  // a plain value, one value faces two columns, and a column list is never closed. Throwing keeps
  // a value from landing in the wrong column.
  for (const char* bad : {"select * from T where A = %D", "update T set A = B + %D", "insert into T (A, B) values (%D)",
                          "insert into T (A values (%D"})
    EXPECT_THROW(PlaceholderColumns(bad), ESqlFormatError) << bad;
}

// Each named text a record is written with finds every placeholder's column
// in the record's description.
template <class P>
void ExpectWritable(const char* text, const records::TRecordTable<P>& table) {
  // An empty record is enough, because only the lookup of the columns is tested and the statement
  // is never sent.
  EXPECT_NO_THROW(records::RecordStatement(text, table, P{})) << text;
}

// The last check uses a text whose placeholders are read without trouble, as the test above shows,
// so its error comes from looking the columns up in the description of the blocks.
TEST(RecordColumns, WriteTextsWalkTheirRecords) {
  ExpectWritable(sqlInsertBranch, records::BranchLines());
  ExpectWritable(sqlUpdateBranch, records::BranchLines());
  ExpectWritable(sqlInsertHaul, records::Hauls());
  ExpectWritable(sqlUpdateHaul, records::Hauls());
  ExpectWritable(sqlUpdateKilometer, records::Kilometres());
  ExpectWritable(sqlUpdateKilometerByValue, records::Kilometres());
  ExpectWritable(sqlInsertHaulWay, records::HaulWays());
  ExpectWritable(sqlUpdateHaulWay, records::HaulWays());
  ExpectWritable(sqlUpdateBlock, records::Blocks());
  ExpectWritable(sqlUpdateTransl, records::Translations());
  ExpectWritable(sqlUpdateJTC, records::JTCs());
  ExpectWritable(sqlInsertSaut, records::SautPoints());
  ExpectWritable(sqlUpdateSaut, records::SautPoints());
  ExpectWritable(sqlInsertOtherObj, records::OtherObjects());
  ExpectWritable(sqlUpdateOtherObj, records::OtherObjects());
  ExpectWritable(sqlUpdateRoute, records::Routes());
  ExpectWritable(sqlInsertBlockResults, records::BlockResults());
  ExpectWritable(sqlInsertALSNResult, records::ALSNResults());
  ExpectWritable(sqlInsertALSENResult, records::ALSENResults());
  ExpectWritable(sqlInsertJTCResult, records::JTCResults());
  ExpectWritable(sqlInsertSautResult, records::SautResults());
  ExpectWritable(sqlInsertJoint, records::Joints());
  ExpectWritable(sqlInsertKPT, records::KPTChanges());
  ExpectWritable(sqlInsertOrdinJump, records::OrdinJumps());
  ExpectWritable(sqlInsertALSNFall, records::ALSNFalls());
  // A column the record does not describe.
  EXPECT_THROW(records::RecordStatement(sqlSetBlockTCName, records::Blocks(), TBlockParams{}), ESqlFormatError);
}

TEST(RecordColumns, ARecordWalksIntoTheStatementOfItsValues) {
  const TALSNResultsParams m = test::SampleALSN(4);
  // The list of values must follow the placeholders of the text, not the order of the members in
  // the record. A new column in the text needs its value at the same place here.
  EXPECT_EQ(records::RecordStatement(sqlInsertALSNResult, records::ALSNResults(), m),
            SqlFormat(sqlInsertALSNResult, {m.BlockResKey, m.ALSNnumber, m.ALSNSignal, m.Imp1, m.Int1, m.Imp2, m.Int2,
                                            m.Imp3, m.Int3, m.Cikl, m.ALSNSample, m.ALSNDistance, m.ALSNOrdinate,
                                            m.ALSNCount, m.ALSNI, m.ALSNIavg}));
  // Members not named keep their defaults and are still compared. The key is the first member set
  // here but the last value below, so walking the record in member order would give a different
  // statement.
  const TSautParams s{.SautKey = 62, .Name = "Маршрутная", .PointOrdinate = 101.0004f, .SignalOffset = 7, .L_I = 25};
  EXPECT_EQ(records::RecordStatement(sqlUpdateSaut, records::SautPoints(), s),
            SqlFormat(sqlUpdateSaut, {s.Name, s.SignalOffset, s.PointOrdinate, s.PointLatitude, s.PointLongitude,
                                      s.HaulCode, s.F_SL1, s.L_SL1, s.F_SL2, s.L_SL2, s.L_I, s.SautKey}));
}

}  // namespace
}  // namespace orb

// The data module on a real embedded database: connection, version, bound
// values, transactions, preferences, scripts, the schema's procedures and
// every named SQL text.
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

#include "database/operation_value.h"
#include "database/sqlstrings.h"
#include "database/tests/db_test_support.h"
#include "database/tests/named_sql_texts.h"
#include "model/rail_objects_types.h"
#include "testing/messages.h"

namespace orb {
namespace {

using dbtest::DbTest;

// Fixture that gives each test a database made by MakeDatabase() and a module already connected to
// it as BDEDITOR. Tests that need other rights reconnect, and tests that need another program's
// module build their own next to dm_ or after releasing it.
class DatabaseTest : public DbTest {
 protected:
  // The order matters: the database is made before the module that opens it, and the module's
  // errors are checked before Connect, because a module that found its lock taken refuses to
  // connect. A failed ASSERT here skips the test body, but TearDown still runs.
  void SetUp() override {
    DbTest::SetUp();
    MakeDatabase();
    dm_ = std::make_unique<TdtmdlORB>(TORBPro::orbproBDEditor);
    ASSERT_TRUE(dm_->ModuleErrors().Empty()) << int(dm_->ModuleErrors().Bits());
    dm_->Connect("BDEDITOR");
  }
  void TearDown() override {
    // The module goes before the base class cleans up, so nothing of it is still in use by then. A
    // test may already have released it, since resetting an empty pointer does nothing.
    dm_.reset();
    DbTest::TearDown();
  }
  // The first field of a one-row select.
  FbField One(const SqlCommand& cmd) {
    // Runs in the transaction the caller has opened; this helper neither starts nor ends one.
    dm_->SendFastSQL(cmd);
    // The field is looked up by whatever name the statement gives its first column, so a select
    // such as count(*) needs no alias.
    return dm_->FastFieldByName(dm_->FastStatement()->Field(0).Name());
  }
  // Opens and ends its own transaction, so call it only when none is open: StartTransaction would
  // otherwise undo the pending work and throw. The table name is pasted into the text unbound, so
  // pass plain names only.
  int Count(const std::string& table) {
    dm_->StartTransaction();
    // The value is taken out as an int before the commit, so nothing is read from the statement
    // after its transaction has ended.
    int n = One(SqlCommand::Raw("select count(*) from " + table)).AsInteger();
    dm_->Commit();
    return n;
  }

  // Held by pointer so that a test can destroy the module before the fixture does, as the version
  // and lock tests do.
  std::unique_ptr<TdtmdlORB> dm_;
};

TEST_F(DatabaseTest, FreshDatabaseHasVersion65ForBothUsers) {
  int v = 0;
  EXPECT_TRUE(dm_->CheckBDVersion(v));
  EXPECT_EQ(v, 65);
  EXPECT_TRUE(dm_->CheckDatabaseTriggers());
  dm_->DisConnect();
  dm_->DisConnect();  // twice is harmless
  EXPECT_FALSE(dm_->Connected());
  // A module without a connection reports version 0, not the last version it read.
  EXPECT_EQ(dm_->ORBBDVersion(), 0);

  // The terminal's user works with the same rights.
  dm_.reset();
  TdtmdlORB term(TORBPro::orbproTerminal);
  term.Connect("TERMINAL");
  EXPECT_EQ(term.ORBBDVersion(), 65);
  term.StartTransaction();
  term.SendFastSQL(SqlFormat(sqlNewObjectKey, {"SESSION"}));
  EXPECT_GT(term.FastFieldByName("OBJ_KEY").AsInteger(), 0);
  // The key statement's result is released before the next statement is sent through the same fast
  // statement.
  term.ResetFastFields();
  term.SendFastSQL(SqlFormat(sqlCreateSession, {-1, "{GUID}", "/trips/1", 11, 1.5, 2.5}));
  EXPECT_GT(term.FastFieldByName("SESSION_KEY").AsInteger(), 0);
  term.Commit();
}

// Every named text, its placeholders filled with sample values, prepares
// against the schema (a wrong column, procedure or argument count fails).
TEST_F(DatabaseTest, EveryNamedTextPrepares) {
  // The alternatives are tried from left to right, and a whole quoted literal comes first: '%S'
  // with its quotes is one match, not a bare %S inside quotes. After it come %.3F style numbers,
  // integers and bare names.
  const std::regex placeholder(R"('[^']*%[Ss][^']*'|%\.\d[Ff]|%[Dd]|%[Ss])");
  // Gives one sample value for each placeholder, in order of appearance, as SqlFormat takes them.
  // For "FORMAT_FLOAT_STR(%.3F, 3), TRIM_RIGHT('%S')" it returns 1.5 and "x".
  auto sampleArgs = [&](const std::string& text) {
    std::vector<SqlArg> args;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder); it != std::sregex_iterator(); ++it) {
      std::string m = it->str();
      // The quote is tested first because the second character of a quoted match can be anything;
      // only for the other forms does m[1] tell the kind. A bare %S stands where a name belongs,
      // so it gets NAME, which SqlFormat accepts as a column name.
      if (m[0] == '\'')
        args.emplace_back(std::string("x"));
      else if (m[1] == '.')
        args.emplace_back(1.5);
      else if (m[1] == 'D' || m[1] == 'd')
        args.emplace_back(1);
      else
        args.emplace_back(std::string("NAME"));
    }
    return args;
  };
  // Pieces that are not statements by themselves, with the statement they
  // are appended to.
  const std::map<std::string, std::string> bases{
      {"sqlFltrRoad", "select * from GET_BRANCHES where "},
      {"sqlFltrDivision", "select * from GET_BRANCHES where "},
      {"sqlFltrName", "select * from GET_BRANCHES where "},
      {"sqlOrderBy", "select * from GET_BRANCHES "},
      {"sqlFltrARoad", std::string(sqlFindStations) + " where "},
      {"sqlFltrADivision", std::string(sqlFindStations) + " where "},
      {"sqlFltrBName", std::string(sqlFindStations) + " where "},
      {"sqlFltrNotBranch", std::string(sqlFindStations) + " where (1 = 1)"},
      {"sqlFltrNotStation", std::string(sqlFindHauls) + " where (1 = 1)"},
      {"sqlFltrNodeStation", std::string(sqlFindNodes) + " where "},
      {"sqlFltrBeginStnName", "select * from ROUTE_VIEW where "},
      {"sqlFltrPrevHaul", "select * from ROUTE_VIEW "},
      {"sqlFltrStartFrom", "select * from GET_SESSIONS(0, 0, 0) where "},
      {"sqlFltrStartTo", "select * from GET_SESSIONS(0, 0, 0) where "},
      {"sqlFltrFinishFrom", "select * from GET_SESSIONS(0, 0, 0) where "},
      {"sqlFltrFinishTo", "select * from GET_SESSIONS(0, 0, 0) where "},
      {"sqlFltrNotClosed", "select * from GET_SESSIONS(0, 0, 0) where "},
  };
  // These texts are neither prepared nor counted, so the total below leaves them out.
  const std::set<std::string> scriptHeads{"sqlSetDialect", "sqlSetNames", "sqlCreateDatabase", "sqlConnect"};
  int prepared = 0;
  dm_->StartTransaction();
  for (const auto& t : AllNamedSqlTexts()) {
    if (scriptHeads.count(t.Name)) continue;
    std::string text = t.Text;
    auto b = bases.find(t.Name);
    // The base goes in front before the samples are collected, so placeholders in either part are
    // filled. A base ending in "where " takes a bare condition, one ending in "(1 = 1)" takes a
    // continuation of a condition, and one without "where" takes a fragment that brings its own
    // clause.
    if (b != bases.end()) text = b->second + text;
    // Drops one terminator, and only if it is the very last character. back() needs a text that is
    // not empty.
    if (text.back() == ';') text.pop_back();
    SCOPED_TRACE(t.Name);
    SqlCommand cmd = SqlFormat(text, sampleArgs(text));
    // Preparing checks names and argument counts without running anything, so even deletes and
    // inserts are tried here. EXPECT lets the loop go on, so one run reports every failing text,
    // each under its traced name.
    EXPECT_NO_THROW(dm_->FastStatement()->Prepare(cmd)) << cmd.Text();
    ++prepared;
  }
  dm_->Rollback();
  // The fixed total shows when texts drop out of the list unnoticed. Adding or removing a named
  // text means changing this number.
  EXPECT_EQ(prepared, 108);
  // The dates of the session filters are bound as texts and read by the database.
  dm_->StartTransaction();
  // Joining commands with + joins their texts and their bound values in the same order. The two
  // dates are written differently, day first with dots and year first with dashes, and the
  // database has to convert both.
  dm_->SendFastSQL(SqlCommand::Raw("select * from GET_SESSIONS(0, 0, 0) where ") +
                   SqlFormat(sqlFltrStartFrom, {"01.02.2024"}) + SqlCommand::Raw(" and ") +
                   SqlFormat(sqlFltrFinishTo, {"2024-03-01"}));
  // No session has been stored, so the result is at its end at once; a date that could not be
  // converted would have thrown on the way here.
  EXPECT_TRUE(dm_->EofFast());
  dm_->Commit();
}

TEST_F(DatabaseTest, TextsRoundTripAsBoundValues) {
  // Cyrillic, an apostrophe, a percent sign and a character the database's
  // code page lacks (stored as '?', as the programs always stored it).
  const std::vector<std::pair<std::string, std::string>> cases{
      {"Москва-Пассажирская", "Москва-Пассажирская"},
      {"О'Хара", "О'Хара"},
      {"1% 'x');drop table STATIONS;--", "1% 'x');drop table STATIONS;--"},
      {"Ёлкино ★", "Ёлкино ?"},
  };
  int key = 100;
  for (const auto& [name, stored] : cases) {
    SCOPED_TRACE(name);
    dm_->StartTransaction();
    dm_->SendFastSQL(SqlFormat(sqlEditStation, {1, key, name, 55.7558, 37.6173}));
    dm_->ResetFastFields();
    // The search uses the original name, not the stored one. The star becomes '?' in the bound
    // search value as well, so the fourth case still finds its row.
    dm_->SendFastSQL(SqlFormat(sqlCheckUniqStation, {name}));
    EXPECT_EQ(dm_->FastFieldByName("STN_KEY").AsInteger(), key);
    dm_->ResetFastFields();
    // The first command has the text with its question mark and the second brings only the value;
    // the sum is one statement with one bound value.
    dm_->SendFastSQL(SqlCommand::Raw("select NAME, AXIS_LATITUDE from STATIONS where STN_KEY = ?") +
                     SqlCommand("", {static_cast<long long>(key)}));
    EXPECT_EQ(dm_->FastFieldByName("NAME").AsString(), stored);
    EXPECT_DOUBLE_EQ(dm_->FastFieldByName("AXIS_LATITUDE").AsDouble(), 55.7558);
    dm_->Commit();
    ++key;
  }
  // One row for each case. The table is still there after the third name, whose "drop table" was
  // stored as data.
  EXPECT_EQ(Count("STATIONS"), 4);
  // A number with 3 decimals is stored as its 3-decimal text says.
  dm_->StartTransaction();
  // RDB$DATABASE is the system table with exactly one row, which makes it a source for evaluating
  // expressions. 1000.4996 rounds to 1000.500 at three decimals, and the bar appended to T shows
  // where the trimmed text ends.
  dm_->SendFastSQL(SqlFormat("select FORMAT_FLOAT_STR(%.3F, 3) as S, TRIM_RIGHT('%S') || '|' as T from RDB$DATABASE",
                             {1000.4996, "Мо  "}));
  EXPECT_EQ(dm_->FastFieldByName("S").AsString(), "1000.500");
  EXPECT_EQ(dm_->FastFieldByName("T").AsString(), "Мо|");
  dm_->Commit();
}

TEST_F(DatabaseTest, FilterClauseNamesAreBound) {
  dm_->StartTransaction();
  // Road, then division, then branches: a branch whose division is not in the road's list is
  // refused by the database.
  dm_->SendFastSQL(SqlCommand::Raw("insert into RAIL_ROADS values (3, 'Северная')"));
  dm_->SendFastSQL(SqlCommand::Raw("insert into DIVISIONS values (3, 2)"));
  for (auto [key, name] : std::vector<std::pair<int, const char*>>{{1, "Мокрая - Сухая"}, {2, "50% О'Хара"}}) {
    dm_->SendFastSQL(SqlFormat(sqlInsertBranch, {key, 3, 2, name, 1}));
  }
  dm_->Commit();
  // Sets the three filters on the module, lets it build the condition from them and returns the
  // matching names in order. The filters are state of the module, so each call sets all three and
  // inherits nothing from the call before.
  auto branches = [&](const std::string& nameFilter) {
    dm_->SetFltrRoad(3);
    dm_->SetFltrDivis(2);
    dm_->SetFltrName(nameFilter);
    SqlCommand where;
    dm_->BuildFilterClause(sqlFltrRoad, sqlFltrDivision, where, false, sqlFltrName);
    std::vector<std::string> names;
    dm_->StartTransaction();
    // Three pieces make one statement: the select, the filter with its bound values, and the
    // ordering, whose column name is text and not a bound value.
    dm_->SendFastSQL(SqlFormat(sqlGetBranches, {}) + where + SqlFormat(sqlOrderBy, {"NAME"}));
    for (; !dm_->EofFast(); dm_->NextRecordFast()) names.push_back(dm_->FastFieldByName("NAME").AsString());
    dm_->Commit();
    return names;
  };
  // A lower case filter finds the capitalised name, so case does not count.
  EXPECT_EQ(branches("мо"), (std::vector<std::string>{"Мокрая - Сухая"}));
  EXPECT_EQ(branches("50% о'"), (std::vector<std::string>{"50% О'Хара"}));
  // An empty name filter restricts nothing, so both branches of the road and division come back;
  // the digit sorts before the Cyrillic letter.
  EXPECT_EQ(branches(""), (std::vector<std::string>{"50% О'Хара", "Мокрая - Сухая"}));
}

TEST_F(DatabaseTest, StaleTransactionIsRolledBackWithAnError) {
  dm_->StartTransaction();
  dm_->SendFastSQL(SqlCommand::Raw("insert into RAIL_ROADS values (5, 'Юг')"));
  // An operation that forgot to end its transaction: the next start undoes it.
  EXPECT_THROW(
      {
        try {
          // The call both rolls back the old work and throws, and it does not open a new
          // transaction. The handler checks the text and rethrows, so that EXPECT_THROW still sees
          // the exception and its type.
          dm_->StartTransaction();
        } catch (const ERailObjError& e) {
          EXPECT_STREQ(e.what(), "Транзакция предыдущей операции не была завершена и отменена!");
          throw;
        }
      },
      ERailObjError);
  EXPECT_FALSE(dm_->InTransaction());
  // Zero rows shows that the insert was undone. Count can start its own transaction here only
  // because none was left open.
  EXPECT_EQ(Count("RAIL_ROADS"), 0);
}

TEST_F(DatabaseTest, PreparedAheadStatementsRunNothingAndAFaultyOneLeavesTheModuleUsable) {
  dm_->PrepareAhead({SqlFormat(sqlGetBDVersion, {}), SqlCommand::Raw("insert into RAIL_ROADS values (5, 'Юг')"),
                     SqlFormat(sqlGetBranchContent, {0})});
  EXPECT_FALSE(dm_->InTransaction());
  EXPECT_EQ(Count("RAIL_ROADS"), 0);  // prepared, never run
  // The first statement is good and the second names a missing table, so the error comes after one
  // successful prepare; even then no transaction may stay open.
  EXPECT_THROW(dm_->PrepareAhead({SqlFormat(sqlSelectRoads, {}), SqlCommand::Raw("select * from NO_SUCH_TABLE")}),
               EDatabaseError);
  EXPECT_FALSE(dm_->InTransaction());
  EXPECT_EQ(Count("RAIL_ROADS"), 0);
}

TEST_F(DatabaseTest, ReadsTogetherShareOneTransactionAndEachAnswersItsOwnFailure) {
  dm_->StartTransaction();
  dm_->SendFastSQL(SqlCommand::Raw("insert into RAIL_ROADS values (1, 'Р')"));
  dm_->Commit();
  // Starts from -1 so that an answer is told apart from no answer, and turns a failure into 0. The
  // column must be called N, the name under which OperationInt looks it up.
  const auto read = [&](const char* text) {
    int value = -1;
    try {
      value = OperationInt(*dm_, SqlCommand::Raw(text), "N");
    } catch (const std::exception&) {
      value = 0;  // a failed read answers 0, as the module's reads do
    }
    return value;
  };
  int first = 0, failed = -1, last = 0;
  bool inOne = true;
  // The flag is gathered after the first read and again after the last, so it also shows that the
  // failed read in the middle did not end the shared operation.
  dm_->ReadTogether([&] {
    first = read("select count(*) as N from RAIL_ROADS");
    inOne = inOne && dm_->InOperation();
    failed = read("select count(*) as N from NO_SUCH_TABLE");
    last = read("select max(ROAD_KEY) as N from RAIL_ROADS");
    inOne = inOne && dm_->InOperation();
  });
  EXPECT_TRUE(inOne);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(last, 1);  // the failed read left the transaction usable
  EXPECT_FALSE(dm_->InTransaction());

  // What the reads raise themselves is raised, and no transaction is left.
  EXPECT_THROW(dm_->ReadTogether([] { throw std::runtime_error("reads"); }), std::runtime_error);
  EXPECT_FALSE(dm_->InTransaction());

  // Without a connection the reads run each on its own (and answer their
  // own failures), as they would alone.
  dm_->DisConnect();
  int runs = 0;
  // The callback still runs exactly once without a connection, and the error stays inside the read
  // that met it, so ReadTogether itself does not throw.
  EXPECT_NO_THROW(dm_->ReadTogether([&] {
    ++runs;
    failed = read("select count(*) as N from RAIL_ROADS");
  }));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(failed, 0);
}

TEST_F(DatabaseTest, FailedStatementLeavesNothingAndKeyStatementCommits) {
  dm_->StartTransaction();
  dm_->SendFastSQL(SqlCommand::Raw("insert into RAIL_ROADS values (1, 'Р')"));
  dm_->SendFastSQL(SqlFormat(sqlInsertDivision, {1, 4}));
  dm_->Commit();
  // Division 4 of road 1 was stored just above, so this insert is a duplicate and fails.
  // ExecKeyStatement puts the key in place of %D and handles its own transaction, which must be
  // gone after the failure.
  EXPECT_THROW(dm_->ExecKeyStatement("insert into DIVISIONS (ROAD_KEY, DIVISION) values (%D, 4)", 1), EDatabaseError);
  EXPECT_FALSE(dm_->InTransaction());
  dm_->ExecKeyStatement("delete from DIVISIONS where ROAD_KEY = %D", 1);
  // A new transaction sees the row gone, so the delete was committed by the call itself.
  EXPECT_EQ(Count("DIVISIONS"), 0);
  // The database's own exception reaches the caller with its name and text.
  dm_->StartTransaction();
  try {
    // Road 1 has no division 9, so the database raises its own exception. The error's full text
    // holds the exception's name on the line before the readable message, and the two cut
    // functions separate them.
    dm_->SendFastSQL(SqlFormat(sqlInsertBranch, {7, 1, 9, "X", 1}));
    FAIL() << "the missing division was accepted";
  } catch (const EDatabaseError& e) {
    std::string m = CutExceptionText(e.Message());
    EXPECT_EQ(m, "Номер ШЧ отсутствует в списке дистанций дороги") << e.Message();
    EXPECT_EQ(CutExceptionTextPrevLine(e.Message()), "DIVISION_IS_ABSENT");
  }
  // The failed statement does not end the transaction opened by hand above, so it is ended here.
  dm_->Rollback();
}

TEST_F(DatabaseTest, PreferencesAreWrittenInOneTransaction) {
  const TStringList& prefs = dm_->BDPref();
  ASSERT_EQ(prefs.Count(), 4);
  EXPECT_EQ(prefs.Strings(3), "Быстрое удаление объектов=0");
  EXPECT_EQ(TdtmdlORB::PreferenceType(prefs, 3), 3);
  EXPECT_EQ(dm_->DefBDPref().Strings(1), "Длина нового блок-участка, м=1000");

  TStringList changed;
  // The list names only two of the four preferences, as name=value items; the names are taken from
  // the stored list so that they match exactly.
  changed.Add(prefs.Names(0) + "=3");
  changed.Add(prefs.Names(3) + "=1");
  dm_->SetBDPref(changed);
  EXPECT_EQ(dm_->BDPref().ValueFromIndex(0), "3");
  EXPECT_EQ(dm_->BDPref().ValueFromIndex(3), "1");

  // A failing second update leaves the first unchanged.
  TStringList bad;
  // The first item is valid and would turn 3 into 7 if it were committed by itself. The second
  // fails, and the value read afterwards must still be 3.
  bad.Add(prefs.Names(0) + "=7");
  bad.Add(prefs.Names(3) + "=" + std::string(200, '9'));  // longer than the column
  EXPECT_THROW(dm_->SetBDPref(bad), EDatabaseError);
  EXPECT_EQ(dm_->BDPref().ValueFromIndex(0), "3");
}

TEST_F(DatabaseTest, KeysAndGroupProcedures) {
  dm_->StartTransaction();
  std::vector<int> keys;
  // Keys are compared only within a kind, since nothing here relates branch keys to station keys.
  // The lower case "station" draws from the same sequence as "STATION".
  for (const char* kind : {"BRANCH", "BRANCH", "STATION", "station"}) {
    dm_->SendFastSQL(SqlFormat(sqlNewObjectKey, {kind}));
    keys.push_back(dm_->FastFieldByName("OBJ_KEY").AsInteger());
    dm_->ResetFastFields();
  }
  EXPECT_LT(keys[0], keys[1]);
  EXPECT_LT(keys[2], keys[3]);
  EXPECT_THROW(dm_->SendFastSQL(SqlFormat(sqlNewObjectKey, {"NOTHING"})), EDatabaseError);
  // The refused kind leaves the transaction open, and it must end before the next
  // StartTransaction.
  dm_->Rollback();

  // A branch with two stations, a haul and an even way from 10.000 to 12.000.
  dm_->StartTransaction();
  dbtest::InsertAlphaBetaLine(*dm_);
  dm_->SendFastSQL(SqlFormat(sqlMakeBranchName, {1}));
  // The ordinates are the inner bounds, so two of them cut the way from 10 to 12 into three block
  // sections: 10 to 10.5, 10.5 to 11.25 and 11.25 to 12. The keys come back as one text separated
  // by spaces.
  dm_->SendFastSQL(SqlFormat(sqlNewBlocksGroup, {1, 1, "10.5 11.25", 25, 0, 0, 0, 0, 0, 0, 0}));
  std::string blockKeys = dm_->FastFieldByName("BLOCKS_KEYS").AsString();
  dm_->Commit();
  std::smatch m;
  // An ASSERT, because the three groups are converted to numbers right after it and would be empty
  // without a match.
  ASSERT_TRUE(std::regex_match(blockKeys, m, std::regex(R"((\d+) (\d+) (\d+))"))) << blockKeys;
  std::vector<int> bk{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3])};
  EXPECT_LT(bk[0], bk[1]);
  EXPECT_LT(bk[1], bk[2]);
  dm_->StartTransaction();
  dm_->SendFastSQL(SqlCommand::Raw(
      "select BLOCK_KEY, BEGIN_ORDINATE, SIGNAL_ORDINATE, BLOCK_LENGTH, EVEN_BLOCK_KEY from BLOCKS order by BLOCK_KEY"));
  // Each section's signal stands where the next one begins. Lengths are in metres and ordinates in
  // kilometres: (11.25 - 10.5) * 1000 = 750.
  const double begins[] = {10.0, 10.5, 11.25}, signals[] = {10.5, 11.25, 12.0};
  const int lengths[] = {500, 750, 750};
  for (int i = 0; i < 3; ++i, dm_->NextRecordFast()) {
    ASSERT_FALSE(dm_->EofFast());
    EXPECT_EQ(dm_->FastFieldByName("BLOCK_KEY").AsInteger(), bk[i]);
    EXPECT_DOUBLE_EQ(dm_->FastFieldByName("BEGIN_ORDINATE").AsDouble(), begins[i]);
    EXPECT_DOUBLE_EQ(dm_->FastFieldByName("SIGNAL_ORDINATE").AsDouble(), signals[i]);
    EXPECT_EQ(dm_->FastFieldByName("BLOCK_LENGTH").AsInteger(), lengths[i]);
    // On this even way each section points to the one after it, and the last has -1 for no next
    // section.
    EXPECT_EQ(dm_->FastFieldByName("EVEN_BLOCK_KEY").AsInteger(), i < 2 ? bk[i + 1] : -1);
  }
  // Exactly three rows: the loop has checked three and nothing may follow.
  EXPECT_TRUE(dm_->EofFast());
  dm_->ResetFastFields();
  // Lists with quoted items; keys come back in item order.
  dm_->SendFastSQL(SqlFormat(sqlNewJTCGroup, {bk[0], 1, 0, "\"ТРЦ 1\" ТРЦ2", "10.1 10.2", "420 480", "8 12"}));
  EXPECT_TRUE(std::regex_match(dm_->FastFieldByName("JTCS_KEYS").AsString(), std::regex(R"(\d+ \d+)")));
  dm_->ResetFastFields();
  dm_->SendFastSQL(SqlCommand::Raw("select NAME, FREQUENCY, JTC_NUMBER from JTCS order by JTC_KEY"));
  EXPECT_EQ(dm_->FastFieldByName("NAME").AsString(), "ТРЦ 1");
  EXPECT_EQ(dm_->FastFieldByName("FREQUENCY").AsInteger(), 420);
  dm_->NextRecordFast();
  EXPECT_EQ(dm_->FastFieldByName("NAME").AsString(), "ТРЦ2");
  EXPECT_EQ(dm_->FastFieldByName("JTC_NUMBER").AsInteger(), 2);
  dm_->ResetFastFields();
  dm_->SendFastSQL(SqlFormat(sqlGetBranches, {}));
  EXPECT_EQ(dm_->FastFieldByName("NAME").AsString(), "Альфа - Бета");
  EXPECT_EQ(dm_->FastFieldByName("CORRECT").AsInteger(), 1);
  dm_->ResetFastFields();
  // A route over the haul, and its reverse.
  dm_->SendFastSQL(SqlFormat(sqlCreateRoute, {5, "1", "Альфа - Бета"}));
  // Route 5 is the source and 6 the key of the new route in the opposite direction, which is why
  // its name comes out as "Бета - Альфа".
  dm_->SendFastSQL(SqlFormat(sqlCreateInvertRoute, {5, 6}));
  dm_->SendFastSQL(SqlFormat(sqlGetRoutes, {1, 0, 0}) + SqlFormat(sqlOrderBy, {"NAME"}));
  EXPECT_EQ(dm_->FastFieldByName("NAME").AsString(), "Альфа - Бета");
  dm_->NextRecordFast();
  EXPECT_EQ(dm_->FastFieldByName("NAME").AsString(), "Бета - Альфа");
  EXPECT_EQ(dm_->FastFieldByName("CORRECT").AsInteger(), 1);
  dm_->Commit();
  // A column name that is not one of the database's is refused before the database sees it.
  EXPECT_THROW(SqlFormat(sqlOrderBy, {"NAME; drop table ROUTES"}), ESqlFormatError);
}

TEST_F(DatabaseTest, ScriptsAreValidatedAndRun) {
  dm_->Connect("SYSDBA");  // definitions need the owner's rights
  TStringList script;
  // Changing the terminator to ^ keeps the procedure's body in one piece although it contains
  // semicolons, one of them inside a comment. The doubled apostrophes in the last statement check
  // that quoted text is read properly too.
  script.SetText(
      "SET SQL DIALECT 3;\n"
      "SET TERM ^ ;\n"
      "CREATE PROCEDURE ORB_TEST_TWICE (X INTEGER) RETURNS (Y INTEGER) AS\n"
      "BEGIN\n"
      "  Y = X * 2; -- a comment; with a terminator\n"
      "  SUSPEND;\n"
      "END^\n"
      "SET TERM ; ^\n"
      ""
      "INSERT INTO RAIL_ROADS VALUES (9, 'Дорога ''9''');\n");
  dm_->ExecScript(script);
  EXPECT_EQ(Count("RAIL_ROADS"), 1);
  dm_->StartTransaction();
  EXPECT_EQ(One(SqlCommand::Raw("select Y from ORB_TEST_TWICE(21)")).AsInteger(), 42);
  EXPECT_EQ(One(SqlCommand::Raw("select NAME from RAIL_ROADS")).AsString(), "Дорога '9'");
  dm_->Commit();

  std::string parseError;
  int parseLine = 0;
  dm_->OnParseError = [&](const std::string& e, int line) {
    parseError = e;
    parseLine = line;
  };
  TStringList bad;
  bad.SetText("INSERT INTO RAIL_ROADS VALUES (10, 'a');\nINSERT INTO NO_SUCH_TABLE VALUES (1);\n");
  EXPECT_THROW(dm_->ExecScript(bad), EDatabaseError);
  // Lines are counted from 1, and the failing insert stands on the second.
  EXPECT_EQ(parseLine, 2);
  EXPECT_NE(parseError.find("NO_SUCH_TABLE"), std::string::npos) << parseError;
  EXPECT_EQ(Count("RAIL_ROADS"), 1);  // validated first: nothing ran

  // Not bound to the module's connection: the script names its database.
  dm_->SetUseCurrentBD(false);
  TStringList other;
  other.SetText("CONNECT '" + db_ + "';\nINSERT INTO RAIL_ROADS VALUES (11, 'Другая');\n");
  dm_->ExecScript(other);
  // The script ran on the connection it named itself, and its row is visible from the module's own
  // connection, so it was committed.
  EXPECT_EQ(Count("RAIL_ROADS"), 2);
  other.SetText("INSERT INTO RAIL_ROADS VALUES (12, 'x');\n");
  // With the current database switched off, a script without CONNECT has nowhere to run and is
  // refused.
  EXPECT_THROW(dm_->ExecScript(other), ERailObjError);
}

TEST_F(DatabaseTest, OlderAndNewerVersionsAreReported) {
  dm_->Connect("SYSDBA");
  TStringList script;
  script.SetText("SET TERM ^ ;\nALTER PROCEDURE GET_BD_VERSION RETURNS (VERSION INTEGER) AS BEGIN VERSION = 64; END^\n");
  dm_->ExecScript(script);
  int v = 0;
  // Only an exact match with 65 passes: 64 here and 66 below both give false. The version found is
  // returned in v in either case, so the caller can tell older from newer.
  EXPECT_FALSE(dm_->CheckBDVersion(v));
  EXPECT_EQ(v, 64);
  script.SetText("SET TERM ^ ;\nALTER PROCEDURE GET_BD_VERSION RETURNS (VERSION INTEGER) AS BEGIN VERSION = 66; END^\n");
  dm_->ExecScript(script);
  EXPECT_FALSE(dm_->CheckBDVersion(v));
  EXPECT_EQ(v, 66);
}

TEST_F(DatabaseTest, MissingDatabaseFileGivesTheClientLibrarysError) {
  dm_->DisConnect();
  dm_->SetDataBaseName((Root() / "none.fdb").string());
  try {
    dm_->Connect("BDEDITOR");
    FAIL() << "a missing database was opened";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message().find("none.fdb"), std::string::npos) << e.Message();
  }
  EXPECT_FALSE(dm_->Connected());
  // The failed attempt keeps the name that was set, so a caller has to set a good one before
  // trying again.
  EXPECT_EQ(dm_->DataBaseName(), (Root() / "none.fdb").string());
  dm_->SetDataBaseName(db_);
  dm_->Connect("BDEDITOR");
  EXPECT_EQ(dm_->ORBBDVersion(), 65);
  dm_->Connect("BDEDITOR");  // a second Connect replaces the connection
  EXPECT_TRUE(dm_->Connected());
}

TEST_F(DatabaseTest, DataModuleLocksAreSeenByRunningPrograms) {
  EXPECT_EQ(GetRunningPrograms(), 1);  // the editor's module of the fixture
  {
    TdtmdlORB term(TdtmdlORB::kOwnerTerminal);
    // The answer is a set of bits, not a count: the editor is 1 and the terminal 2, so both
    // together give 3.
    EXPECT_EQ(GetRunningPrograms(), 3);
    TdtmdlORB second(TdtmdlORB::kOwnerTerminal);
    // Constructing a second terminal module does not throw; it only records the error, and Connect
    // is what refuses later. Check ModuleErrors after construction, as the fixture does.
    EXPECT_TRUE(second.ModuleErrors().Contains(dmerrMutexAlreadyCreated));
    EXPECT_EQ(test::MessageOf<ERailObjError>([&] { second.Connect("TERMINAL"); }),
              "Данное приложение уже подключено к БД!");
    EXPECT_FALSE(second.Connected());
    term.Connect("TERMINAL");  // the first terminal still works
    EXPECT_EQ(term.ORBBDVersion(), 65);
  }
  // Leaving the block destroyed both terminal modules, which frees the terminal's bit and leaves
  // the editor's.
  EXPECT_EQ(GetRunningPrograms(), 1);
  dm_.reset();
  EXPECT_EQ(GetRunningPrograms(), 0);
}

}  // namespace
}  // namespace orb

// Maintenance through the command-line tools: progress texts, the scanner of
// the tool's output, the runner, creating, backing up and restoring,
// upgrading a database of an older structure, the triggers and the ordinate
// shift of a branch line.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <iterator>

#include "database/engine_errors.h"
#include "database/isql_runner.h"
#include "database/sqlstrings.h"
#include "database/tests/db_test_support.h"
#include "model/rail_objects_types.h"
#include "testing/firebird.h"

namespace orb {
namespace {

namespace fs = std::filesystem;
using dbtest::DbTest;
using dbtest::FirstColumn;

// Binary mode keeps CR LF as written, which the exact comparisons with kFailedBlockText depend on.
// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const fs::path& f) {
  std::ifstream in(f, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Log files are looked up by the fixed start of their names, as the rest differs from run to run.
// A folder that does not exist gives an empty list, where directory_iterator would throw. The
// order of the result is unspecified, so check the size before picking an element.
std::vector<fs::path> FilesStartingWith(const fs::path& dir, const std::string& prefix) {
  std::vector<fs::path> r;
  if (!fs::exists(dir)) return r;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind(prefix, 0) == 0) r.push_back(e.path());
  return r;
}

TEST(ScriptProgress, CountdownAndPercentTexts) {
  // The Russian endings follow the last digit, except in the teens: 1 and 21 take the singular, 2
  // and 22 the "few" form, but 11 takes the same form as 5 and 15. The trailing spaces make up for
  // the shorter "секунд", so the noun with its padding is always nine characters wide.
  const std::pair<int, const char*> cases[] = {
      {1, "До завершения осталась 1 секунда  "},   {2, "До завершения осталось 2 секунды  "},
      {5, "До завершения осталось 5 секунд   "},   {11, "До завершения осталось 11 секунд   "},
      {15, "До завершения осталось 15 секунд   "}, {21, "До завершения осталась 21 секунда  "},
      {22, "До завершения осталось 22 секунды  "},
  };
  for (const auto& [s, text] : cases) EXPECT_EQ(ScriptCountdownText(s, ""), text) << s;

  // Keeps each report in order, so that front() is the very first Start and back() the latest one.
  std::vector<std::tuple<TScriptOperationType, int, std::string>> events;
  TScriptProgressProc proc = [&](TScriptOperationType op, int p, const std::string& d) {
    events.emplace_back(op, p, d);
  };
  // The progress object gets the address of proc, so proc is declared first and outlives it.
  TScriptProgress progress(&proc);
  progress.Start("сдвиг ординат ветки.");
  EXPECT_EQ(progress.ThreeDots(), ".  ");
  // Percentages are capped at 99: 150 is reported as 99. This is also the first report counted
  // after Start, so the counter goes from 0 to 1 while the dots still stand at their first
  // picture.
  progress.Percent(150);
  EXPECT_EQ(progress.DotsCounter(), 1);
  EXPECT_EQ(std::get<1>(events.back()), 99);
  EXPECT_EQ(std::get<2>(events.back()), "Выполнено 99%  .  ");
  // Every 30th report turns the dots one step further.
  const char* turns[] = {"     ", ".    ", ". .  ", ". . .", "     "};
  // The dots run through four pictures and then begin again: blank, one, two, three, blank.
  for (const char* expected : turns) {
    // The counter enters each round at 1, and thirty more reports take it past its wrap exactly
    // once and back to 1, hence one new picture per round. The value -5 lies below the range and
    // must still count as a report.
    for (int i = 0; i < 30; ++i) progress.Percent(-5);
    EXPECT_EQ(progress.ThreeDots(), expected);
    EXPECT_EQ(progress.DotsCounter(), 1);  // counts modulo 30
  }
  // A second Start on the same object begins afresh: the counter returns to 0 and the report
  // carries 0 percent, whatever was left by the rounds above.
  progress.Start("again");
  EXPECT_EQ(progress.DotsCounter(), 0);
  EXPECT_EQ(std::get<1>(events.back()), 0);
  // Countdown gets the elapsed and the allowed milliseconds: 15000 - 13500 leaves 1500. It returns
  // false while time remains and true once the limit is reached, as with 15000 of 15000 below.
  EXPECT_FALSE(progress.Countdown(99, 13500, 15000));  // 1.5 s rounds to 2
  // Only the start of the text is compared, since padding and dots may follow it.
  EXPECT_EQ(std::get<2>(events.back()).rfind("До завершения осталось 2 секунды", 0), 0u);
  EXPECT_TRUE(progress.Countdown(99, 15000, 15000));
  progress.Stop();
  EXPECT_EQ(std::get<0>(events.front()), scrptopStart);
  EXPECT_EQ(std::get<2>(events.front()), "сдвиг ординат ветки.");
  EXPECT_EQ(std::get<0>(events.back()), scrptopStop);
}

// A failure as the tool prints it. The path in the last line must equal the script name given to
// the scanner and to RunISQL in the tests, because that line closes the block. In kFailedBlockText
// the length sizeof - 2 leaves out the terminating zero and the last newline, which CR LF then
// replaces.
const char kFailedBlock[] =
    "Statement failed, SQLSTATE = 42S02\n"
    "Dynamic SQL Error\n"
    "-SQL error code = -204\n"
    "-Table unknown\n"
    "-NO_SUCH\n"
    "After line 12 in file /sql/create_empty_orbbd_wcrt.sql\n";

// The block as the error file gets it: up to the script's name, then CR LF.
const std::string kFailedBlockText = std::string(kFailedBlock, sizeof kFailedBlock - 2) + "\r\n";

TEST(IsqlOutputScanner, BlocksAcrossChunks) {
  // One output of the tool, the number of closed blocks expected in it, and whether one of them
  // tells of a lost connection.
  struct Case {
    std::string output;
    int blocks;
    bool lost;
  };
  // Ordinary output before a block; it must not get into the collected errors.
  const std::string head = "CREATE TABLE T (A INTEGER);\n";
  // Both headings of a failure are covered, SQLCODE and SQLSTATE, and two blocks in a row. A lost
  // connection is recognised by the words inside the block, and such a block is counted like the
  // others.
  const std::vector<Case> cases{
      {head, 0, false},
      {head + kFailedBlock + "COMMIT;\n", 1, false},
      {head + "Statement failed, SQLCODE = -607\nunsuccessful metadata update\n"
              "After line 3 in file /sql/create_empty_orbbd_wcrt.sql\n" + kFailedBlock,
       2, false},
      {head + "Statement failed, SQLCODE = -902\nConnection lost\nAfter line 3 in file /sql/create_empty_orbbd_wcrt.sql\n",
       1, true},
      {head + "Statement failed, SQLSTATE = 08006\nError reading data from the connection.\n"
              "After line 9 in file /sql/create_empty_orbbd_wcrt.sql\n",
       1, true},
      // A block whose script name never comes is not counted.
      {head + "Statement failed, SQLSTATE = 42000\n", 0, false},
  };
  for (const auto& c : cases) {
    // Pieces of 5 bytes cut the heading, the message and the script's name apart, so the scanner
    // must carry unfinished text over from one Feed to the next. Pieces of 255 bytes hold the
    // shorter outputs whole.
    for (std::size_t chunk : {std::size_t(5), std::size_t(255)}) {
      TIsqlOutputScanner sc("/sql/create_empty_orbbd_wcrt.sql");
      for (std::size_t i = 0; i < c.output.size(); i += chunk) sc.Feed(c.output.substr(i, chunk));
      EXPECT_EQ(sc.Blocks(), c.blocks) << c.output;
      EXPECT_EQ(sc.ConnectionLost(), c.lost) << c.output;
      // Among the cases only the one with a single kFailedBlock meets this condition. Its text
      // must come out without the head before it and without the COMMIT after it.
      if (c.blocks == 1 && !c.lost) {
        EXPECT_EQ(sc.Errors(), kFailedBlockText);
      }
    }
  }
}

// A statement of a file the script reads in (INPUT) fails: its block ends
// with that file's "After line" line, and the user reads the database's own
// message of it.
TEST(IsqlOutputScanner, BlockOfAFileReadIn) {
  const std::string input =
      "Statement failed, SQLSTATE = HY000\nexception 2\n-DIVISION_IS_ABSENT\n"
      "-Номер ШЧ отсутствует в списке дистанций дороги\n-At trigger 'BLOCKS_BIU0' line: 6, col: 7\n"
      "After line 29 in file ../TBL/merge_data.sql\n";
  for (std::size_t chunk : {std::size_t(5), std::size_t(255)}) {
    // The scanner knows only the main script's name, while the block below ends with the name of
    // another file, so the end must be recognised by the form of the line too.
    TIsqlOutputScanner sc("/sql/bd_aggregation.sql");
    const std::string output = "SET ECHO OFF;\n" + input + "more output\n";
    for (std::size_t i = 0; i < output.size(); i += chunk) sc.Feed(output.substr(i, chunk));
    EXPECT_EQ(sc.Blocks(), 1);
    // The collected block is the input with its last newline exchanged for CR LF; "more output"
    // stays outside.
    EXPECT_EQ(sc.Errors(), input.substr(0, input.size() - 1) + "\r\n");
    // For an exception raised by the database the user's text is the line after the exception's
    // name. The leading dash is removed, and the number, the name and the "At trigger" line are
    // left out.
    EXPECT_EQ(IsqlFailureText(sc.Errors()), "Номер ШЧ отсутствует в списке дистанций дороги");
  }
  // Without such an exception the first line under the "Statement failed" heading is taken.
  EXPECT_EQ(IsqlFailureText(kFailedBlockText), "Dynamic SQL Error");
  EXPECT_EQ(IsqlFailureText(""), "");
}

// The engine's words in the blocks of a failed script of the command-line
// tool (a merge with the server killed, two merges at once, a file a broken
// restore left) reach the user as the cause in Russian, naming the server or
// the file; the words themselves go to the log.
TEST(ToolFailureText, TheEngineWordsOfEachFailureInRussian) {
  const std::string own = "127.0.0.1/3051:/srv/orb.fdb", other = "/home/u/другая.fdb";
  struct Case {
    std::string words, told;
  };
  // The words of the engine choose the message, and the database names passed along fill it in.
  // The network error names only the host, yet the port 3051 is told, so it comes from the name.
  // The deadlock names no file and is told with the first name; the shutdown and the missing file
  // are told with the path the engine gave. Words that match no known cause, as in the last case,
  // get the general text that points to the logs.
  const std::vector<Case> cases = {
      {"Statement failed, SQLSTATE = 08006\nError reading data from the connection.\n",
       "Потеряно соединение с сервером! Сервер БД: 127.0.0.1/3051."},
      {"Statement failed, SQLSTATE = 08006\nUnable to complete network request to host \"127.0.0.1\".\n"
       "-Failed to establish a connection.\n",
       "Нет связи с сервером БД 127.0.0.1/3051."},
      {"Statement failed, SQLSTATE = 40001\ndeadlock\n-update conflicts with concurrent update\n",
       "Файл БД /srv/orb.fdb на сервере 127.0.0.1/3051 занят: данные заняты другим пользователем или файл открыт "
       "другой программой. Повторите действие через несколько секунд."},
      {"Statement failed, SQLSTATE = HY000\ndatabase /home/u/другая.fdb shutdown\n",
       "Файл БД /home/u/другая.fdb закрыт для работы (остановлен): так остаётся файл, восстановление которого из "
       "резервной копии не завершилось, или файл, остановленный администратором БД. Восстановите БД из копии ещё "
       "раз или выберите другой файл."},
      {"Statement failed, SQLSTATE = 08001\nI/O error during \"open\" operation for file \"/home/u/другая.fdb\"\n"
       "-Error while trying to open file\n-No such file or directory\n",
       "Файл БД не найден: /home/u/другая.fdb."},
      {"Statement failed, SQLSTATE = HY000\nexception 2\n-DIVISION_IS_ABSENT\n"
       "-Номер ШЧ отсутствует в списке дистанций дороги\n",
       "Номер ШЧ отсутствует в списке дистанций дороги"},
      {"Statement failed, SQLSTATE = 42000\nDynamic SQL Error\n-SQL error code = -104\n",
       "Ядро БД отказало в выполнении (его ответ записан в журнал программы и в каталог журналов)."},
  };
  std::vector<std::string> logged;
  // The sink writes into a local vector by reference, so it must be taken off again before the
  // test ends.
  SetEngineErrorLog([&](const std::string& line) { logged.push_back(line); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    TIsqlOutputScanner sc("/sql/bd_aggregation.sql");
    // The closing "After line" line is needed here: without it the scanner would not count the
    // block and Errors() would have nothing to translate.
    sc.Feed("SET ECHO OFF;\n" + c.words + "After line 3 in file /sql/bd_aggregation.sql\n");
    // Emptied for each case, so that the single line expected below belongs to this translation
    // alone.
    logged.clear();
    EXPECT_EQ(ScriptFailureText(sc.Errors(), {own, other}), c.told);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find(c.told), std::string::npos) << logged[0];
  }
  SetEngineErrorLog(nullptr);
  EXPECT_EQ(ScriptFailureText("", {own}), "");
}

class RunIsqlTest : public DbTest {};

// Small system programs take the place of the tool, so exit code and output can be combined at
// will: cat ends well and prints any file given to it, false ends with a failure, true ends well
// without a word. RunISQL returns true only for a good exit with output that holds no failed
// block.
TEST_F(RunIsqlTest, ExitCodeAndFailedStatementsDecide) {
  fs::path dir = Dir("run");
  fs::path canned = dir / "out.txt";
  testing::WriteFileBytes(canned, std::string("SET SQL DIALECT 3;\n") + kFailedBlock + "COMMIT;\n");
  fs::path clean = dir / "clean.txt";
  testing::WriteFileBytes(clean, "SET SQL DIALECT 3;\nCOMMIT;\n");
  int progressReports = 0;
  // Start and stop reports are left out of the count; what matters is that reports come while the
  // program runs.
  TScriptProgressProc proc = [&](TScriptOperationType op, int, const std::string&) {
    if (op == scrptopProgress) ++progressReports;
  };
  TScriptProgress progress(&proc);
  auto run = [&](std::vector<std::string> argv) {
    TIsqlRun r;
    r.Argv = std::move(argv);
    // Must match the path in the last line of kFailedBlock, or the canned block would not be
    // closed by it.
    r.ScriptName = "/sql/create_empty_orbbd_wcrt.sql";
    r.LogFile = (dir / "log.txt").string();
    r.ErrFile = (dir / "err.txt").string();
    r.ScriptLength = 20;
    r.WaitLimitMs = 20000;
    // An error file of an earlier run would spoil the check that a successful run leaves none.
    // Removing a file that is not there is no error.
    fs::remove(r.ErrFile);
    return RunISQL(r, progress);
  };
  // A statement failed although the tool ended well: failure, and the block in the error file.
  EXPECT_FALSE(run({"/bin/cat", canned.string()}));
  EXPECT_EQ(ReadFile(dir / "err.txt"), kFailedBlockText);
  // The log holds the whole output byte for byte, while the error file gets only the block.
  EXPECT_EQ(ReadFile(dir / "log.txt"), ReadFile(canned));
  EXPECT_GT(progressReports, 0);
  EXPECT_TRUE(run({"/bin/cat", clean.string()}));
  EXPECT_FALSE(fs::exists(dir / "err.txt"));
  EXPECT_FALSE(run({"/bin/false"}));
  EXPECT_FALSE(run({"/bin/true"}));  // said nothing: did nothing
  // A program that cannot be started is reported as a failed run, not by an exception.
  EXPECT_FALSE(run({(dir / "no-such-tool").string()}));
}

// Gives each test a fresh database and a data module connected to it as SYSDBA. Tests that run a
// command-line tool on the database, or turn the module to another file, disconnect first.
class MaintenanceTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    MakeDatabase();
    dm_ = std::make_unique<TdtmdlORB>(TORBPro::orbproBDEditor);
    // A failed ASSERT leaves SetUp at once, so no connection is tried with a module that did not
    // load properly.
    ASSERT_TRUE(dm_->ModuleErrors().Empty());
    dm_->Connect("SYSDBA");
  }
  void TearDown() override {
    // The module goes first, so that its connection is gone before the base fixture does its own
    // cleaning up.
    dm_.reset();
    DbTest::TearDown();
  }
  void Exec(const std::string& sql) {
    dm_->RunOperation([&] { dm_->SendFastSQL(SqlCommand::Raw(sql)); });
  }
  int Int(const std::string& sql) { return FirstColumn(*dm_, SqlCommand::Raw(sql), &FbField::AsInteger); }
  double Dbl(const std::string& sql) { return FirstColumn(*dm_, SqlCommand::Raw(sql), &FbField::AsDouble); }
  // A branch line Альфа (10.000) - Бета (12.000) with an even way and two block sections.
  void MakeBranch() {
    // All steps form one transaction. The line comes first because the block group, the name and
    // the directions are built upon it; a step that throws never reaches Commit.
    dm_->StartTransaction();
    dbtest::InsertAlphaBetaLine(*dm_);
    dm_->SendFastSQL(SqlFormat(sqlNewBlocksGroup, {1, 1, "11", 25, 0, 0, 0, 0, 0, 0, 0}));
    dm_->ResetFastFields();
    dm_->SendFastSQL(SqlFormat(sqlMakeBranchName, {1}));
    dm_->SendFastSQL(SqlCommand::Raw("execute procedure REFRESH_NODES_DIRECTIONS"));
    dm_->Commit();
  }

  // Owned by the fixture. Tests that point it at another file set db_ again at the end.
  std::unique_ptr<TdtmdlORB> dm_;
};

TEST_F(MaintenanceTest, CreateLeavesNoPasswordAndReportsFailure) {
  dm_->DisConnect();
  {
    // A password is planted in the settings so that the checks below can prove it reaches neither
    // the script nor the log. The inner scope closes the store before the new module is made.
    TRegistryStore reg(Root() / "registry.ini");
    reg.OpenKey(TdtmdlORB::kRegKey, true);
    reg.WriteString("Password", "s3cret-Word");
  }
  std::string sqlDir = Dir("sql"), logDir = Dir("log");
  // CreateBD writes its own script, with the "_wcrt" ending, into the same folder as the source,
  // so the test works on a copy in a temporary folder.
  fs::copy_file(fs::path(dbtest::SqlDir()) / "create_empty_orbbd.sql", fs::path(sqlDir) / "create_empty_orbbd.sql");
  // Cyrillic letters and a space in the name test that the path passes through the script and the
  // tool unchanged.
  std::string db = (Root() / "Новая база.fdb").string();
  TdtmdlORB dm(TORBPro::orbproViewer);
  EXPECT_TRUE(dm.CreateBD(db, "create_empty_orbbd.sql", sqlDir, logDir));
  ASSERT_TRUE(fs::exists(db));
  std::string script = ReadFile(fs::path(sqlDir) / "create_empty_orbbd_wcrt.sql");
  EXPECT_NE(script.find("CREATE DATABASE '" + db + "'"), std::string::npos);
  auto logs = FilesStartingWith(logDir, "CREATE_ORBBD_LOG ");
  ASSERT_EQ(logs.size(), 1u);
  for (const auto& f : {fs::path(sqlDir) / "create_empty_orbbd_wcrt.sql", logs[0]})
    EXPECT_EQ(ReadFile(f).find("s3cret-Word"), std::string::npos) << f;
  // A successful creation must leave no error file; this also makes the single one counted after
  // the second call surely that call's.
  EXPECT_TRUE(FilesStartingWith(logDir, "CREATE_ORBBD_ERR ").empty());
  dm.SetDataBaseName(db);
  dm.Connect("BDEDITOR");
  // The version is read over a new connection, so the script ran through to the end and the file
  // can be opened.
  EXPECT_EQ(dm.ORBBDVersion(), 65);
  dm.DisConnect();
  // A database that exists already is not made again: failure, with the block in the error log.
  EXPECT_FALSE(dm.CreateBD(db, "create_empty_orbbd.sql", sqlDir, logDir));
  auto errs = FilesStartingWith(logDir, "CREATE_ORBBD_ERR ");
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_NE(ReadFile(errs[0]).find("Statement failed"), std::string::npos);
}

// A database whose making fails half-way (here the file may not grow beyond
// 256 KiB, as on a full disk) is removed again with the folders made for it;
// a refused name makes no folder at all.
TEST_F(MaintenanceTest, ACreationThatFailsLeavesNothingBehind) {
  dm_->DisConnect();
  std::string sqlDir = Dir("sql"), logDir = Dir("log");
  fs::copy_file(fs::path(dbtest::SqlDir()) / "create_empty_orbbd.sql", fs::path(sqlDir) / "create_empty_orbbd.sql");
  TdtmdlORB dm(TORBPro::orbproViewer);
  // The apostrophe stands in the folder's name, so the refusal must come before any folder is
  // made.
  const fs::path bad = Root() / "новая'папка";
  EXPECT_THROW(dm.CreateBD((bad / "x.fdb").string(), "create_empty_orbbd.sql", sqlDir, logDir), Exception);
  EXPECT_FALSE(fs::exists(bad));

  // Neither of the two folders exists yet, so both are made for this file and both have to go
  // again, which the last check confirms for the upper one.
  const fs::path made = Root() / "диск" / "БД";
  {
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    struct sigaction ignore {}, was {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &was);  // a write past the limit fails instead (inherited by the tool)
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without special rights.
    small.rlim_cur = 256 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept in a variable and checked after the limit and the signal handling are
    // restored, so the rest of the test program does not run under them.
    const bool created = dm.CreateBD((made / "full.fdb").string(), "create_empty_orbbd.sql", sqlDir, logDir);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::sigaction(SIGXFSZ, &was, nullptr);
    EXPECT_FALSE(created);
  }
  EXPECT_FALSE(fs::exists(made / "full.fdb"));
  EXPECT_FALSE(fs::exists(Root() / "диск"));
}

TEST_F(MaintenanceTest, BackupAndRestoreKeepTheContent) {
  Exec("insert into RAIL_ROADS values (1, 'Октябрьская')");
  Exec("insert into RAIL_ROADS values (2, 'Северная')");
  std::string logDir = Dir("log"), err;
  std::string copy = (Root() / "orb copy.fbk").string();
  // err gets the message for the user; it stays empty on success.
  ASSERT_TRUE(dm_->ReserveBD(copy, logDir, err)) << err;
  EXPECT_TRUE(err.empty());
  std::string restored = (Root() / "restored.fdb").string();
  ASSERT_TRUE(dm_->RestoreBD(copy, restored, logDir, err)) << err;
  // A restore never replaces an existing database.
  EXPECT_FALSE(dm_->RestoreBD(copy, restored, logDir, err));
  // The refusal names the existing file, and the content checks below read that same file after
  // the refused second restore.
  EXPECT_EQ(err, "Файл БД " + restored + " уже есть: БД из копии создаётся только в новом файле.");
  dm_->SetDataBaseName(restored);
  dm_->Connect("BDEDITOR");
  EXPECT_EQ(dm_->ORBBDVersion(), 65);
  EXPECT_EQ(Int("select count(*) from RAIL_ROADS where NAME in ('Октябрьская', 'Северная')"), 2);
  EXPECT_EQ(FilesStartingWith(logDir, "RESERVE_ORBBD_LOG ").size(), 1u);
  EXPECT_FALSE(FilesStartingWith(logDir, "RESTORE_ORBBD_LOG ").empty());

  // The backup made before an upgrade is a real backup beside the database.
  std::string auto_ = dm_->CreateAutoBDBackup("64");
  ASSERT_FALSE(auto_.empty());
  EXPECT_TRUE(fs::exists(auto_));
  EXPECT_EQ(fs::path(auto_).parent_path(), Root());
  // The name is made of the database's own name without its extension, the word BACKUP and the
  // version handed in: "restored.fdb" with "64" gives "restored BACKUP V64 " and a further part
  // that is not compared.
  EXPECT_EQ(fs::path(auto_).filename().string().rfind("restored BACKUP V64 ", 0), 0u) << auto_;

  // The backup of a missing database: gbak's last message in the user's
  // words, naming the file.
  dm_->DisConnect();
  dm_->SetDataBaseName((Root() / "none.fdb").string());
  EXPECT_FALSE(dm_->ReserveBD((Root() / "none.fbk").string(), logDir, err));
  EXPECT_EQ(err, "Файл БД не найден: " + (Root() / "none.fdb").string() + ".");
  // Later steps of the fixture should meet its own database again, not the missing one.
  dm_->SetDataBaseName(db_);
}

// A database file the engine keeps shut down (what a restore that broke off
// leaves): opening it is told in Russian with the file, the engine's words
// ("shutdown") go to the log only.
TEST_F(MaintenanceTest, AShutDownFileIsToldWithItsName) {
  if (!fs::exists("/usr/bin/gfix")) GTEST_SKIP() << "gfix is not installed";
  const std::string shut = (Root() / "закрыта.fdb").string();
  // A copy is shut down, so the template shared with other tests stays open for them.
  fs::copy_file(dbtest::TemplateDatabase(), shut);
  ASSERT_EQ(testing::RunProgram({"/usr/bin/gfix", "-user", "SYSDBA", "-shut", "full", "-force", "0", shut}, {}), 0);
  dm_->DisConnect();
  dm_->SetDataBaseName(shut);
  std::vector<std::string> logged;
  SetEngineErrorLog([&](const std::string& line) { logged.push_back(line); });
  std::string told;
  // If Connect did not throw, told would stay empty and the comparison of its start would fail.
  try {
    dm_->Connect("BDEDITOR");
  } catch (const std::exception& e) {
    told = e.what();
  }
  SetEngineErrorLog(nullptr);
  EXPECT_EQ(told.rfind("Файл БД " + shut + " закрыт для работы (остановлен)", 0), 0u) << told;
  EXPECT_EQ(told.find("shutdown"), std::string::npos) << told;
  // The whole failure makes a single log line, and there the engine's own word must be found.
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("shutdown"), std::string::npos) << logged[0];
  dm_->SetDataBaseName(db_);
}

// A merge whose server is gone (nothing answers at the database's address):
// the cause in Russian naming the server, the engine's words in the log.
TEST_F(MaintenanceTest, AMergeWithoutItsServerNamesTheServer) {
  if (!fs::exists(testing::IsqlPath())) GTEST_SKIP() << testing::IsqlPath() << " is not installed";
  // This second database is a real file, so the failure can only come from the address set for the
  // module.
  const std::string other = (Root() / "другая.fdb").string();
  fs::copy_file(dbtest::TemplateDatabase(), other);
  const std::string sqlDir = Dir("SQL");
  for (const char* script : {"extract_from_bd.sql", "load_to_bd.sql"})
    fs::copy_file(fs::path(dbtest::SqlDir()) / script, fs::path(sqlDir) / script);
  // The folder for the merge's temporary files is made beforehand under the copied script folder.
  fs::create_directories(TdtmdlORB::MergeTempDir(sqlDir));
  dm_->DisConnect();
  dm_->SetDataBaseName("127.0.0.1/1:/srv/orb.fdb");  // no server listens on port 1
  std::vector<std::string> logged;
  SetEngineErrorLog([&](const std::string& line) { logged.push_back(line); });
  EXPECT_FALSE(dm_->LoadFromBD(other, "extract_from_bd.sql", "load_to_bd.sql", sqlDir, Dir("log")));
  // LoadFromBD only returns false; the cause is drawn from the error blocks it kept. Both
  // databases are passed, as either could be the one that failed.
  const std::string told = ScriptFailureText(dm_->LastScriptErrors(), {dm_->DataBaseName(), other});
  SetEngineErrorLog(nullptr);
  EXPECT_EQ(told, "Нет связи с сервером БД 127.0.0.1/1.") << dm_->LastScriptErrors();
  // The sink was set during the merge and the translation, so the two together may write only one
  // line.
  ASSERT_EQ(logged.size(), 1u);
  dm_->SetDataBaseName(db_);
}

TEST(GbakLog, ErrorLine) {
  testing::TempDir dir;
  // A log without errors gives an empty string. The closing "Exiting before completion" line is
  // used only if nothing better is found: in the third case the last "ERROR:" line wins over it
  // and over the earlier one. The carriage return is cut off, the spaces inside are kept.
  const std::pair<std::string, std::string> cases[] = {
      {"gbak:readied database\ngbak:closing file\n", ""},
      {"gbak:Exiting before completion due to errors\n", "gbak:Exiting before completion due to errors"},
      {"gbak: ERROR:a\r\ngbak: ERROR:  b\r\nGBAK:exiting before completion due to errors\r\n", "gbak: ERROR:  b"},
  };
  int i = 0;
  for (const auto& [text, msg] : cases) {
    fs::path f = dir / ("log" + std::to_string(i++) + ".txt");
    testing::WriteFileBytes(f, text);
    EXPECT_EQ(TdtmdlORB::CheckGBAKLog(f.string()), msg) << text;
  }
  // A log that cannot be opened is answered with a message rather than an exception.
  EXPECT_EQ(TdtmdlORB::CheckGBAKLog((dir / "none.txt").string()).find("Не удалось открыть файл"), 0u);
}

TEST(UpdateScript, FilesAndRepairsByOldVersion) {
  // Picks the version numbers out of the header comments of the joined scripts; lines of any other
  // form do not match and are passed over.
  auto versionsOf = [](const std::vector<std::string>& lines) {
    std::vector<int> v;
    for (const auto& l : lines) {
      int n;
      if (std::sscanf(l.c_str(), "/* Structure version %d", &n) == 1) v.push_back(n);
    }
    return v;
  };
  // Only scripts above the old version are taken, in ascending order. The gaps are versions that
  // bring no script of their own, and from 60 on the list is empty.
  EXPECT_EQ(versionsOf(TdtmdlORB::BuildUpdateScriptList(31, dbtest::SqlDir())),
            (std::vector<int>{32, 33, 34, 35, 36, 37, 39, 41, 42, 54, 56, 58, 60}));
  EXPECT_TRUE(TdtmdlORB::BuildUpdateScriptList(60, dbtest::SqlDir()).empty());
  // The older the database, the more repairs: zeroing the block lengths and deleting loose hauls
  // come only for 31, the station, direction and session steps still for 60, and for 64 only the
  // generator check remains. Each step is followed by its own COMMIT.
  EXPECT_EQ(TdtmdlORB::UpdateRepairLines(31),
            (std::vector<std::string>{"update blocks set block_length = 0;", "COMMIT;",
                                      "--УДАЛЕНИЕ НЕСВЯЗАННЫХ СО СТАНЦИЯМИ ПЕРЕГОНОВ, ОСТАВШИХСЯ В БД ИЗ-ЗА ОШИБКИ",
                                      "EXECUTE PROCEDURE DELETE_INCORRECT_HAULS;", "COMMIT;",
                                      "EXECUTE PROCEDURE DELETE_UNUSED_STATIONS;", "COMMIT;",
                                      "--СОЗДАНИЕ НАПРАВЛЕНИЙ ПО ВЕТКАМ", "EXECUTE PROCEDURE REFRESH_NODES_DIRECTIONS;",
                                      "COMMIT;", "--УДАЛЕНИЕ СЕАНСОВ", "DELETE FROM SESSIONS;", "COMMIT;",
                                      "EXECUTE PROCEDURE CHECK_BRANCH_OBJECTS_GENER;", "COMMIT;"}));
  EXPECT_EQ(TdtmdlORB::UpdateRepairLines(60),
            (std::vector<std::string>{"EXECUTE PROCEDURE DELETE_UNUSED_STATIONS;", "COMMIT;",
                                      "--СОЗДАНИЕ НАПРАВЛЕНИЙ ПО ВЕТКАМ", "EXECUTE PROCEDURE REFRESH_NODES_DIRECTIONS;",
                                      "COMMIT;", "--УДАЛЕНИЕ СЕАНСОВ", "DELETE FROM SESSIONS;", "COMMIT;",
                                      "EXECUTE PROCEDURE CHECK_BRANCH_OBJECTS_GENER;", "COMMIT;"}));
  EXPECT_EQ(TdtmdlORB::UpdateRepairLines(64),
            (std::vector<std::string>{"EXECUTE PROCEDURE CHECK_BRANCH_OBJECTS_GENER;", "COMMIT;"}));
  testing::TempDir empty;
  // A folder without the scripts must throw; a list cut short would upgrade the structure only in
  // part.
  EXPECT_THROW(TdtmdlORB::BuildUpdateScriptList(31, empty.Str()), Exception);
}

// A database of structure version 60 (old server code, a session, a branch
// line without direction) is upgraded to 65.
TEST_F(MaintenanceTest, UpgradeFromAnOlderStructure) {
  // A current database is made to look old: each statement below spoils one thing that the upgrade
  // must put right, and the checks at the end look for them one by one.
  MakeBranch();
  Exec("update BRANCH_LINES set DIR_KEY = -1");
  Exec("delete from NODES_DIRECTIONS");
  Exec("execute procedure CREATE_SESSION(-1, 'g', 'p', 11, 0, 1)");
  // The version is what this procedure returns, so altering it is enough to make the database
  // count as 60. The upgrade drops and creates the server code anew, which brings back the true
  // number.
  Exec("alter procedure GET_BD_VERSION returns (VERSION integer) as begin VERSION = 60; end");
  Exec("create exception OLD_ONE 'old'");
  // Set below the key of the existing branch line; the generator check among the repair lines has
  // to raise it again.
  Exec("alter sequence GEN_BRANCH restart with 0");
  // Routes of one name from before the names were kept unique (the other
  // unique index is there already).
  Exec("drop index UX_ROUTES_NAME");
  // Without this trigger the names are stored as typed, so two rows can differ only in letter case
  // and a trailing space. Once they are brought to one form they collide, and the second becomes
  // "АЛЬФА - БЕТА (2)".
  Exec("drop trigger ROUTES_BI0");
  Exec("insert into ROUTES (ROUTE_KEY, NAME) values (1, 'Альфа - Бета')");
  Exec("insert into ROUTES (ROUTE_KEY, NAME) values (2, 'АЛЬФА - БЕТА ')");
  EXPECT_FALSE(dm_->ServerCodeCurrent());
  int v = 0;
  ASSERT_FALSE(dm_->CheckBDVersion(v));
  ASSERT_EQ(v, 60);
  auto drops = dm_->DropServerCodeLines();
  // Gives the place of a line in the list, or the list's size when it is absent; that is why
  // OLD_ONE is compared with the size below to show that it is there.
  auto pos = [&](const std::string& l) { return std::find(drops.begin(), drops.end(), l) - drops.begin(); };
  EXPECT_EQ(drops.front(), "DROP VIEW ROUTE_VIEW;");
  // Whatever uses an object has to be dropped before it, as the engine refuses to drop an object
  // others depend on: caller before called, trigger before the exception it raises.
  EXPECT_LT(pos("DROP PROCEDURE GET_ROUTES;"), pos("DROP PROCEDURE ROUTE_STATE;"));
  EXPECT_LT(pos("DROP PROCEDURE CHECK_TRIGGERS_STATE;"), pos("DROP FUNCTION TRIGGERS_ON;"));
  EXPECT_LT(pos("DROP TRIGGER BRANCH_LINES_BIU0;"), pos("DROP EXCEPTION DIVISION_IS_ABSENT;"));
  EXPECT_LT(pos("DROP EXCEPTION OLD_ONE;"), static_cast<long>(drops.size()));

  std::string logDir = Dir("log");
  std::vector<int> progress;
  dm_->OnScriptProgressProc = [&](TScriptOperationType op, int p, const std::string&) {
    if (op == scrptopProgress) progress.push_back(p);
  };
  // The log is read only if the upgrade fails, because the message after ASSERT_TRUE is evaluated
  // only then.
  ASSERT_TRUE(dm_->UpdateBDVersion(v, "update_server_code.sql", dbtest::SqlDir(), logDir))
      << ReadFile(FilesStartingWith(logDir, "UPDATE_ORBBD_LOG ").at(0));
  EXPECT_FALSE(progress.empty());
  // The module is connected again after the tool's work, so the checks below need no Connect of
  // their own.
  EXPECT_TRUE(dm_->Connected());
  EXPECT_TRUE(dm_->CheckBDVersion(v));
  EXPECT_TRUE(dm_->CheckDatabaseTriggers());
  EXPECT_EQ(Int("select count(*) from SESSIONS"), 0);
  EXPECT_EQ(Int("select count(*) from RDB$EXCEPTIONS where RDB$EXCEPTION_NAME = 'OLD_ONE'"), 0);
  EXPECT_EQ(Int("select count(*) from BRANCH_LINES where NAME = 'Альфа - Бета'"), 1);
  EXPECT_GT(Int("select DIR_KEY from BRANCH_LINES"), 0);
  // Ordinate 10.000 lies at the start of the 11th kilometre and 12.000 at the start of the 13th,
  // so both ends are counted.
  EXPECT_EQ(Int("select count(*) from KILOMETRES"), 3);  // 11, 12, 13
  EXPECT_GE(Int("select gen_id(GEN_BRANCH, 0) from RDB$DATABASE"), 1);
  EXPECT_TRUE(dm_->ServerCodeCurrent());
  EXPECT_EQ(Int("select count(*) from ROUTES where NAME = 'АЛЬФА - БЕТА (2)'"), 1);
  EXPECT_EQ(Int("select count(*) from RDB$INDICES where RDB$INDEX_NAME = 'UX_ROUTES_NAME' and RDB$UNIQUE_FLAG = 1"), 1);
  // The update script carries the structure's own scripts and no password.
  std::string script = ReadFile(fs::path(dbtest::SqlDir()) / "update_server_code_wconn.sql");
  EXPECT_NE(script.find("CREATE PROCEDURE GET_BD_VERSION"), std::string::npos);
  // Raised to capitals first, so that the word is found in any spelling of its letters.
  EXPECT_EQ(UpperCase(script).find("PASSWORD"), std::string::npos);
}

TEST_F(MaintenanceTest, ANameTheToolWouldSplitIsRefusedByEveryScript) {
  dm_->DisConnect();
  std::string sqlDir = Dir("sql"), logDir = Dir("log");
  fs::copy_file(fs::path(dbtest::SqlDir()) / "create_empty_orbbd.sql", fs::path(sqlDir) / "create_empty_orbbd.sql");
  // An apostrophe would end the quoted name in the script early, and a line break would split it
  // into two lines. The second name has both, with a statement of its own after the break.
  for (const std::string& bad : {(Root() / "a'b.fdb").string(), (Root() / "x.fdb' ;\nDROP DATABASE;").string(),
                                 (Root() / "line\nbreak.fdb").string()}) {
    TdtmdlORB dm(TORBPro::orbproViewer);
    EXPECT_THROW(dm.CreateBD(bad, "create_empty_orbbd.sql", sqlDir, logDir), Exception) << bad;
    if (bad.find('\'') == std::string::npos) continue;  // the settings keep one line of a name
    dm.SetDataBaseName(bad);
    // These two take the name from the module's settings, not from an argument, so they must check
    // it themselves before writing their scripts.
    EXPECT_THROW(dm.SetTriggersToActive("set_triggers_to_active.sql", sqlDir, logDir), Exception) << bad;
    EXPECT_THROW(dm.BranchOrdinsOffset("branch_ordins_offset.sql", sqlDir, logDir, 1, 0.5f), Exception) << bad;
  }
  // No script was written and the tool never ran.
  EXPECT_FALSE(fs::exists(fs::path(sqlDir) / "create_empty_orbbd_wcrt.sql"));
  EXPECT_FALSE(fs::exists(fs::path(sqlDir) / "set_triggers_to_active.sql"));
  // An empty log folder shows that the refusal came before the tool was started.
  EXPECT_TRUE(fs::is_empty(logDir));
}

TEST_F(MaintenanceTest, TriggersAreSwitchedOnAgain) {
  // Switches the triggers off inside the database, a state that lasts beyond the connection, so
  // the tool finds it after the module has disconnected.
  Exec("execute procedure SET_TRIGGERS_ACTIVE(0)");
  EXPECT_FALSE(dm_->CheckDatabaseTriggers());
  dm_->DisConnect();
  EXPECT_TRUE(dm_->SetTriggersToActive("set_triggers_to_active.sql", Dir("sql"), Dir("log")));
  EXPECT_EQ(FilesStartingWith(Root() / "log", "TRIGGERS_ACTIVE_ORBBD_LOG ").size(), 1u);
  dm_->Connect("BDEDITOR");
  EXPECT_TRUE(dm_->CheckDatabaseTriggers());
}

TEST_F(MaintenanceTest, OrdinateShiftMovesTheWholeBranch) {
  MakeBranch();
  dm_->DisConnect();
  ASSERT_TRUE(dm_->BranchOrdinsOffset("branch_ordins_offset.sql", Dir("sql"), Dir("log"), 1, 0.5f));
  dm_->Connect("BDEDITOR");
  // Both end nodes move by the same amount, 10 to 10.5 and 12 to 12.5, and the ordinates of the
  // way and of the signals have to follow, or the parts of the line would no longer fit together.
  EXPECT_DOUBLE_EQ(Dbl("select AXIS_ORDINATE from BRANCH_NODES where NODE_KEY = 1"), 10.5);
  EXPECT_DOUBLE_EQ(Dbl("select AXIS_ORDINATE from BRANCH_NODES where NODE_KEY = 2"), 12.5);
  EXPECT_DOUBLE_EQ(Dbl("select ODD_ORDINATE from HAUL_WAYS"), 10.5);
  EXPECT_DOUBLE_EQ(Dbl("select EVEN_ORDINATE from HAUL_WAYS"), 12.5);
  EXPECT_DOUBLE_EQ(Dbl("select min(SIGNAL_ORDINATE) from BLOCKS"), 11.5);
  // Two triggers are inactive after the shift, and CheckDatabaseTriggers must still answer true
  // with them. A higher number would mean that the shift left others switched off.
  EXPECT_EQ(Int("select count(*) from RDB$TRIGGERS where RDB$TRIGGER_INACTIVE = 1"), 2);
  EXPECT_TRUE(dm_->CheckDatabaseTriggers());
  EXPECT_TRUE(FilesStartingWith(Root() / "log", "ORDINS_OFFSET_ORBBD_ERR ").empty());
}

}  // namespace
}  // namespace orb

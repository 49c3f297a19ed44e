// The connection loop, the version rules, the copy before an update and the
// maintenance commands against a fake data module and scripted prompts.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

#include "editor/core/db_connection.h"
#include "platform/exception.h"
#include "testing/scripted_prompts.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

// Stands in for the editor's database: the public fields choose how each call turns out, and calls
// keeps a log in call order for the tests to check. No file or server is touched, so a name such
// as "srv:/d/x.fdb" can be used freely.
class FakeDatabase : public IEditorDatabase {
 public:
  // Plays both the file path and the connection string: a leading slash means a local file, a part
  // before a colon means a server.
  std::string name = "/d/x.fdb";
  int version = 65;
  bool connectFails = false;
  bool updateResult = true;
  // What CreateAutoBDBackup returns. An empty string plays the case where no automatic copy could
  // be made.
  std::string autoBackup = "/d/x BACKUP V40 01.01.26 10-00-00.fdb";
  bool connected = false;
  bool reserveResult = true;
  std::string reserveError;
  // One text per logged call: a verb first, then the arguments a test may want to check.
  // DisConnect and the plain getters leave no entry, so their effect has to be checked through the
  // fields.
  std::vector<std::string> calls;

  std::string DataBaseName() const override { return name; }
  void SetDataBaseName(const std::string& n) override {
    name = n;
    // Only a change made through this method is logged. A test that assigns name directly prepares
    // its state without leaving an entry.
    calls.push_back("name " + n);
  }
  std::string ServerName() const override {
    auto p = name.find(':');
    return name.empty() || name[0] == '/' || p == std::string::npos ? "" : name.substr(0, p);
  }
  // The part after the first colon, or the whole name for a local file. An empty name is fine
  // here: name[0] is then the terminating null, no colon is found and the empty name comes back.
  std::string DataBasePath() const override {
    auto p = name.find(':');
    return name[0] == '/' || p == std::string::npos ? name : name.substr(p + 1);
  }
  bool Connected() const override { return connected; }
  void Connect(const std::string& user) override {
    // Logged before the possible throw, so Count("connect") counts failed attempts as well as
    // successful ones.
    calls.push_back("connect " + user + " " + name);
    if (connectFails) throw Exception("I/O error for file \"" + name + "\"");
    connected = true;
  }
  void DisConnect() override { connected = false; }
  // The version is handed out on a refusal too, because the caller needs the number to tell a
  // newer file from an older one.
  bool CheckBDVersion(int& v) override {
    v = version;
    return v == 65;
  }
  bool UpdateBDVersion(int v, const std::string& script, const std::string&, const std::string&) override {
    calls.push_back("update " + std::to_string(v) + " " + script);
    // A successful update leaves the fake at the current version, so a CheckBDVersion made
    // afterwards passes. With updateResult false the old version stays.
    if (updateResult) version = 65;
    return updateResult;
  }
  std::string CreateAutoBDBackup(const std::string& v) override {
    calls.push_back("autobackup " + v);
    return autoBackup;
  }
  void GetRoads() override { calls.push_back("roads"); }
  void GetBDPreferences() override { calls.push_back("prefs"); }
  // Runs the reads at once, so whatever they log comes right after "together".
  void ReadTogether(const std::function<void()>& reads) override {
    calls.push_back("together");
    reads();
  }
  void SetTraceFlags(int f) override { calls.push_back("trace " + std::to_string(f)); }
  bool CreateBD(const std::string& n, const std::string& s, const std::string&, const std::string&) override {
    calls.push_back("create " + n + " " + s);
    return true;
  }
  bool ReserveBD(const std::string& c, const std::string&, std::string& e) override {
    calls.push_back("reserve " + c);
    // The error text is passed on whatever the result is; a test that wants a clean success leaves
    // reserveError empty.
    e = reserveError;
    return reserveResult;
  }
  bool RestoreBD(const std::string&, const std::string&, const std::string&, std::string&) override { return true; }
  bool LoadFromBD(const std::string& o, const std::string&, const std::string&, const std::string&,
                  const std::string&) override {
    calls.push_back("merge " + o);
    return true;
  }
  std::string LastScriptFailure(const std::string&) const override { return {}; }
  void StartTransaction() override { calls.push_back("start"); }
  void Commit() override { calls.push_back("commit"); }
  void Rollback() override { calls.push_back("rollback"); }
  // Throws for every script, which makes this fake fit for the failure path of RunScript only.
  void ExecScript(const TStringList&) override { throw Exception("bad script"); }
  int Count(const std::string& prefix) const {
    int n = 0;
    // rfind with position 0 matches at the start of the entry only, so "update" counts "update 40
    // update_server_code.sql" but not "autobackup 40". The bool adds 0 or 1 to the sum.
    for (const auto& c : calls) n += c.rfind(prefix, 0) == 0;
    return n;
  }
};

// Answers the file dialogs from a queue and remembers what each was opened with. A queued nullopt
// and an empty queue both act as a cancelled dialog, so a test that queues nothing has the user
// back out.
class FakeDialogs : public IFileDialogs {
 public:
  std::deque<std::optional<std::string>> answers;
  std::vector<std::string> titles;
  std::optional<std::string> Next(const std::string& title) {
    titles.push_back(title);
    if (answers.empty()) return std::nullopt;
    auto a = answers.front();
    answers.pop_front();
    return a;
  }
  std::optional<std::string> SaveFile(const std::string& t, const std::string&, const std::string&,
                                      const std::string& folder, const std::string& name) override {
    folders.push_back(folder);
    names.push_back(name);
    // The folder goes into dirs as well as folders, because dirs covers both kinds of dialog in
    // the order they were opened.
    dirs.push_back(folder);
    return Next(t);
  }
  // The folders and the proposed names of the save dialogs.
  std::vector<std::string> folders, names;
  std::optional<std::string> OpenFile(const std::string& t, const std::string&, const std::string&,
                                      const std::string& dir) override {
    dirs.push_back(dir);
    return Next(t);
  }
  std::vector<std::string> dirs;
};

// Wires a connection flow to the fakes and replaces its callbacks with ones that leave a trace in
// the fixture's fields. A test queues its answers, runs one command and then reads the boxes shown
// and the calls logged.
class ConnectionTest : public ::testing::Test {
 protected:
  ConnectionTest() : flow_(db_, prompts_, dialogs_) {
    flow_.SQLDir = "/sql";
    flow_.LogDir = "/log";
    // Plays the dialog that picks a database: it takes the next queued name and sets it on the
    // database. With nothing queued it returns false, which is a cancel, and the name stays as it
    // was.
    flow_.ChooseDatabase = [this] {
      ++dialogShown_;
      if (dialogAnswers_.empty()) return false;
      std::string n = dialogAnswers_.front();
      dialogAnswers_.pop_front();
      db_.SetDataBaseName(n);
      return true;
    };
    flow_.OnCloseProgram = [this] { closed_ = true; };
    // Keeps two facts in one number: 0 means the callback never ran, 1 that it ran with false, 2
    // that it ran with true.
    flow_.OnIgnored = [this](bool drop) { ignored_ = 1 + drop; };
  }
  // Each box as "caption: text", so one comparison covers both.
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& r : prompts_.Records()) t.push_back(r.caption + ": " + r.text);
    return t;
  }
  FakeDatabase db_;
  ScriptedPrompts prompts_;
  FakeDialogs dialogs_;
  // Has to stay below db_, prompts_ and dialogs_: members are built in the order of declaration,
  // and the flow works on those three objects until it is destroyed.
  TConnectionFlow flow_;
  std::deque<std::string> dialogAnswers_;
  int dialogShown_ = 0;
  bool closed_ = false;
  int ignored_ = 0;
};

// The plain path: the file has version 65, so nothing is asked and the roads and preferences are
// read once. The second connection, in debug mode, is the only one that sets the trace flags.
TEST_F(ConnectionTest, CurrentVersionConnectsWithoutQuestions) {
  EXPECT_TRUE(flow_.ConnectToDB(true));
  EXPECT_TRUE(flow_.BDLoaded());
  EXPECT_EQ(prompts_.Count(), 0u);
  EXPECT_EQ(dialogShown_, 0);  // no dialog at start-up
  EXPECT_EQ(db_.Count("roads"), 1);
  EXPECT_EQ(db_.Count("prefs"), 1);
  EXPECT_EQ(db_.Count("trace"), 0);
  flow_.DebugMode = true;
  EXPECT_TRUE(flow_.ConnectToDB(true));
  EXPECT_EQ(db_.Count("trace 1023"), 1);
}

// A start with no database set: the editor says so and offers a new one in
// the install root's ORBBD, made through "Создать БД" and then in use (its
// name is what the data module keeps); the offer comes once, and Cancel
// leads to the usual retry box.
TEST_F(ConnectionTest, AStartWithNoDatabaseOffersANewOneInTheInstallRoot) {
  const std::string offer =
      "Создание БД: Файл БД не задан (нет значения BDPath в registry.ini).\r\nСоздать новую БД в каталоге "
      "/home/u/.local/share/orb/ORBBD?";
  flow_.ProgramDir = "/home/u/.local/share/orb/";
  flow_.OfferCreateAtStart = true;
  db_.name.clear();
  prompts_.QueueAnswer(TPromptResult::Ok);
  dialogs_.answers.push_back("/home/u/.local/share/orb/ORBBD/orb.fdb");
  EXPECT_TRUE(flow_.ConnectToDB(true));
  EXPECT_EQ(Texts(), (std::vector<std::string>{offer, "Создание БД: Файл БД создан."}));
  EXPECT_EQ(dialogs_.titles, std::vector<std::string>{"Создание БД"});
  EXPECT_EQ(dialogs_.folders, std::vector<std::string>{"/home/u/.local/share/orb/ORBBD"});
  EXPECT_EQ(dialogs_.names, std::vector<std::string>{"orb.fdb"});
  EXPECT_EQ(db_.Count("create /home/u/.local/share/orb/ORBBD/orb.fdb create_empty_orbbd.sql"), 1);
  EXPECT_EQ(db_.name, "/home/u/.local/share/orb/ORBBD/orb.fdb");
  EXPECT_TRUE(flow_.BDLoaded());
  EXPECT_FALSE(closed_);

  // Cancel: the connection the start always makes, which fails without a
  // file, and its retry box.
  prompts_.Clear();
  db_.calls.clear();
  db_.name.clear();
  // The fake would connect even with an empty name, so the failure of a start without a file has
  // to be switched on here.
  db_.connectFails = true;
  // The first round used up the offer of this flow, so it is armed again. The round after this one
  // leaves it alone to show that the offer does not return.
  flow_.OfferCreateAtStart = true;
  prompts_.QueueAnswer(TPromptResult::Cancel);
  prompts_.QueueAnswer(TPromptResult::Ignore);
  EXPECT_TRUE(flow_.ConnectToDB(true));
  auto t = Texts();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0], offer);
  EXPECT_EQ(t[1].rfind("Соединение с БД: Неудачная попытка соединения с БД!", 0), 0u) << t[1];
  EXPECT_EQ(db_.Count("create"), 0);
  EXPECT_FALSE(flow_.BDLoaded());
  // Once per program: a later start-up round asks no more.
  prompts_.Clear();
  // Only the retry box has an answer ready, and the checks below want it to be the single box
  // shown.
  prompts_.QueueAnswer(TPromptResult::Ignore);
  EXPECT_TRUE(flow_.ConnectToDB(true));
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_EQ(Texts()[0].rfind("Соединение с БД: ", 0), 0u);
}

// One version on each side of the supported range: 70 is above the editor's 65, and 8 is just
// below the minimum of 9. Each shows its own box first and the retry box second, which the two
// queued answers follow in that order.
TEST_F(ConnectionTest, RefusedVersionsEndInTheRetryBox) {
  struct Case {
    int version;
    std::string first;   // the version's own box
    std::string retryError;
  } cases[] = {
      {70, "Загрузка файла БД: Версия загружаемого файла БД /d/x.fdb (70) больше чем поддерживаемая версия БД редактора "
           "(65)! \r\nДля работы с этим файлом скачайте более новую версию ПО ОРБ-АЛС.", ""},
      {8, "Загрузка файла БД: Версия загружаемого файла БД /d/x.fdb (8) - не поддерживается редактором!\r\n"
          "Минимальная поддерживаемая версия - 9!", ""},
  };
  for (const auto& c : cases) {
    prompts_.Clear();
    db_.version = c.version;
    prompts_.QueueAnswer(TPromptResult::Ok);
    prompts_.QueueAnswer(TPromptResult::Ignore);
    EXPECT_TRUE(flow_.ConnectToDB(true));
    auto t = Texts();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0], c.first);
    // The error part is blank because Connect itself did not throw; the reason was already given
    // in the version's own box.
    EXPECT_EQ(t[1].rfind("Соединение с БД: Неудачная попытка соединения с БД!\r\nОшибка: \r\n\r\n", 0), 0u);
    EXPECT_NE(t[1].find("для закрытия программы нажмите \"Прервать\""), std::string::npos);
    EXPECT_EQ(prompts_.Records()[1].buttons, TPromptButtons::AbortRetryIgnore);
    EXPECT_FALSE(flow_.BDLoaded());
    // The fake's Connect succeeded and set this flag, so false here proves that the flow
    // disconnected from the refused file.
    EXPECT_FALSE(db_.connected);
    EXPECT_EQ(ignored_, 1);
  }
}

// Pins the order question, copy, update. The version passed to the copy and to the update is the
// old one, 40, and the fake reports 65 once the update has run.
TEST_F(ConnectionTest, OlderLocalVersionIsUpdatedAfterACopy) {
  db_.version = 40;
  prompts_.QueueAnswer(TPromptResult::Ok);  // the question
  EXPECT_TRUE(flow_.ConnectToDB(true));
  EXPECT_TRUE(flow_.BDLoaded());
  auto t = Texts();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0], "Разные версии редактора и БД!: Данная версия редактора работает с файлами БД версии 65.\r\n"
                  "Обновить файл БД /d/x.fdb с версии 40 до версии 65?");
  EXPECT_EQ(t[1], "Создание копии БД: Cоздана копия БД - /d/x BACKUP V40 01.01.26 10-00-00.fdb.\r\n"
                  "Для продолжения нажмите \"ОК\".");
  EXPECT_EQ(t[2], "Обновление версии БД: Обновление завершено успешно.");
  EXPECT_EQ(db_.Count("autobackup 40"), 1);
  EXPECT_EQ(db_.Count("update 40 update_server_code.sql"), 1);
}

// The "srv" before the colon makes the file a remote one. The single box shows that the flow gives
// its reason in the retry box and never asks about an update.
TEST_F(ConnectionTest, OlderVersionOnAnotherComputerIsNotOffered) {
  db_.name = "srv:/d/x.fdb";
  db_.version = 40;
  prompts_.QueueAnswer(TPromptResult::Ignore);
  flow_.ConnectToDB(true);
  auto t = Texts();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_NE(t[0].find("находящийся на другом компьтере!"), std::string::npos);
  EXPECT_EQ(db_.Count("autobackup"), 0);
  EXPECT_EQ(db_.Count("update"), 0);
}

// Both ways to a copy fail: the automatic one returns an empty name, and the save dialog for a
// folder of the user's choice is cancelled. Without a copy the update must not start, since it
// would change the only file there is.
TEST_F(ConnectionTest, NoCopyNoUpdate) {
  db_.version = 40;
  db_.autoBackup = "";
  prompts_.QueueAnswer(TPromptResult::Ok);      // update?
  prompts_.QueueAnswer(TPromptResult::Ok);      // choose a folder yourself?
  prompts_.QueueAnswer(TPromptResult::Ignore);  // the retry box
  dialogs_.answers.push_back(std::nullopt);     // the save dialog cancelled
  flow_.ConnectToDB(true);
  auto t = Texts();
  ASSERT_GE(t.size(), 3u);
  EXPECT_EQ(t[2], "Создание копии БД: Не создана копия БД! Обновление не будет произведено!");
  EXPECT_EQ(db_.Count("update"), 0);
}

// Retry opens the database dialog, which has nothing queued and so counts as cancelled.
// ConnectToDB still returns true: the result says that the program goes on, while BDLoaded says
// whether there is a database.
TEST_F(ConnectionTest, RetryCancelledEndsTheLoop) {
  db_.connectFails = true;
  prompts_.QueueAnswer(TPromptResult::Retry);
  EXPECT_TRUE(flow_.ConnectToDB(true));
  EXPECT_EQ(dialogShown_, 1);
  EXPECT_EQ(prompts_.Count(), 1u);
  EXPECT_NE(prompts_.Last().text.find("I/O error for file"), std::string::npos);
  EXPECT_EQ(db_.Count("connect"), 1);  // no attempt after the cancelled dialog
  EXPECT_FALSE(flow_.BDLoaded());
}

// The counterpart of Ignore, where the result is true: Abort at start-up gives false and calls
// OnCloseProgram.
TEST_F(ConnectionTest, AbortAtStartUpCloses) {
  db_.connectFails = true;
  prompts_.QueueAnswer(TPromptResult::Abort);
  EXPECT_FALSE(flow_.ConnectToDB(true));
  EXPECT_TRUE(closed_);
}

// A database whose Connect fails for "/d/bad.fdb" only.
class PickyDatabase : public FakeDatabase {
 public:
  void Connect(const std::string& user) override {
    // Worked out anew at each attempt from the current name, so the same object refuses the bad
    // file and then accepts the previous one.
    connectFails = name == "/d/bad.fdb";
    FakeDatabase::Connect(user);
  }
};

// The chosen file fails, and Abort puts back the name that was in use before the dialog and
// connects to it. One box in all means that a successful return is not reported. The flow is a
// local one because the fixture's is tied to the plain fake.
TEST_F(ConnectionTest, AbortAfterOpenReconnectsThePrevious) {
  PickyDatabase picky;
  TConnectionFlow flow(picky, prompts_, dialogs_);
  flow.ChooseDatabase = [&] {
    picky.SetDataBaseName("/d/bad.fdb");
    return true;
  };
  prompts_.QueueAnswer(TPromptResult::Abort);
  EXPECT_TRUE(flow.OpenDB());
  EXPECT_NE(prompts_.Last().text.find("для восстановления предыдущего файла БД нажмите \"Прервать\""),
            std::string::npos);
  EXPECT_EQ(prompts_.Count(), 1u);
  EXPECT_EQ(picky.name, "/d/x.fdb");
  EXPECT_TRUE(picky.connected);
  EXPECT_TRUE(flow.BDLoaded());
}

// The previous file fails too when it is restored: said once in a box with
// OK alone, and the window goes on without a database.
TEST_F(ConnectionTest, AbortRestoresThePreviousOnceOnly) {
  bool ignored = false;
  flow_.OnIgnored = [&](bool) { ignored = true; };
  flow_.ChooseDatabase = [&] {
    db_.SetDataBaseName("/d/bad.fdb");
    db_.connectFails = true;  // the previous file's server is gone meanwhile
    return true;
  };
  // Every box gets Abort, so a flow that answered the failed restore with another retry box would
  // go round again; the count of two boxes rules that out.
  prompts_.SetDefaultAnswer(TPromptResult::Abort);
  // Set directly, as if a database were open already, so that no "connect" entry is added to the
  // count below.
  db_.connected = true;
  EXPECT_TRUE(flow_.OpenDB());
  ASSERT_EQ(prompts_.Count(), 2u);
  EXPECT_EQ(prompts_.Records()[0].buttons, TPromptButtons::AbortRetryIgnore);
  EXPECT_EQ(prompts_.Last().buttons, TPromptButtons::Ok);
  EXPECT_EQ(db_.name, "/d/x.fdb");
  // One attempt for the chosen file and one for the previous file, with no third.
  EXPECT_EQ(db_.Count("connect"), 2);
  EXPECT_TRUE(ignored);
  EXPECT_FALSE(flow_.BDLoaded());
}

TEST_F(ConnectionTest, BackupResultTexts) {
  dialogs_.answers.push_back("/d/copy.fbk");
  flow_.BackupDB();
  EXPECT_EQ(Texts().back(), "Создание резервной копии БД: Резервная копия БД создана.");
  db_.reserveResult = false;
  db_.reserveError = "gbak: cannot open";
  dialogs_.answers.push_back("/d/copy.fbk");
  flow_.BackupDB();
  // The error text of the backup is appended after the flow's own message.
  EXPECT_EQ(Texts().back(), "Ошибка при создании резервной копии БД: Файл резервной копии БД не создан! gbak: cannot open");
  EXPECT_EQ(prompts_.Last().icon, TPromptIcon::Warning);
  std::size_t shown = prompts_.Count();
  flow_.BackupDB();  // cancelled dialog: nothing
  EXPECT_EQ(prompts_.Count(), shown);
  // Two chosen files gave two backups; the cancelled third call never reached the database.
  EXPECT_EQ(db_.Count("reserve"), 2);
}

TEST_F(ConnectionTest, SaveAsRefusedForAnotherComputer) {
  db_.name = "srv:/d/x.fdb";
  flow_.SaveDBAs();
  EXPECT_EQ(Texts().back(), "Сохранение БД: Нет возможности сохранить файл БД, находящийся на другом компьютере!");
  // The refusal comes before any dialog, so the user is not asked for a file name in vain.
  EXPECT_TRUE(dialogs_.titles.empty());
}

// "Создать БД" and "Загрузить из БД" open where the databases are: the
// folder of the database in use, else (a database on another computer) the
// install root's database folder.
TEST_F(ConnectionTest, TheDatabaseDialogsOpenWhereTheDatabasesAre) {
  testing::TempDir dir;
  // Points the install root into the temporary folder, which makes the expected fallback folder
  // root/BD_ORB.
  testing::ScopedEnv root("ORB_ROOT", dir.Str("root"));
  std::filesystem::create_directories(dir.Path() / "root" / "BD_ORB");
  std::filesystem::create_directories(dir.Path() / "bases");
  db_.name = dir.Str("bases/orb.fdb");
  flow_.CreateDB();
  flow_.LoadFromDB();
  db_.name = "srv:/d/x.fdb";
  flow_.CreateDB();
  // The first two entries come from the save dialog of CreateDB and the open dialog of LoadFromDB,
  // both with a local database. The third is CreateDB again with the database on "srv", whose
  // folder cannot be opened from here. No answers are queued, so each command ends at its dialog.
  EXPECT_EQ(dialogs_.dirs, (std::vector<std::string>{dir.Str("bases"), dir.Str("bases"), dir.Str("root/BD_ORB")}));
}

// "Загрузить из БД" of the database in use (the only file in the folder the
// dialog opens in) would double every line and route: refused naming the
// file, with nothing touched, however the file is reached; another file, or
// a file of that path on another computer's server, is loaded.
TEST_F(ConnectionTest, TheDatabaseInUseIsNotLoadedIntoItself) {
  testing::TempDir dir;
  const std::string own = dir.Str("orb.fdb");
  testing::WriteFileBytes(own, "x");
  testing::WriteFileBytes(dir.Path() / "other.fdb", "y");
  std::filesystem::create_symlink(own, dir.Path() / "link.fdb");
  struct Case {
    std::string inUse, chosen;
    bool refused;
  };
  // The refused rows reach one file by its plain path, through a local server name with or without
  // a port, through ".." and through a symbolic link. The last row has the same path text, but
  // "srv" is another machine, so it is a different file.
  const std::vector<Case> cases = {
      {own, own, true},
      {"localhost:" + own, own, true},
      {"127.0.0.1/3051:" + own, own, true},
      {own, dir.Str("sub/../orb.fdb"), true},
      {own, dir.Str("link.fdb"), true},
      {"localhost:" + own, "localhost:" + own, true},
      {own, dir.Str("other.fdb"), false},
      {"srv:" + own, own, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inUse + " <- " + c.chosen);
    // The row with "sub/../orb.fdb" needs this folder to exist, or the path could not be followed
    // on disk. Repeating the call for each case does no harm.
    std::filesystem::create_directories(dir.Path() / "sub");
    db_.name = c.inUse;
    db_.connected = true;
    db_.calls.clear();
    prompts_.Clear();
    // Replaces the whole queue, so an answer left over from an earlier case cannot slip into this
    // one.
    dialogs_.answers = {c.chosen};
    flow_.LoadFromDB();
    if (c.refused) {
      ASSERT_EQ(prompts_.Count(), 1u);
      EXPECT_EQ(prompts_.Last().text, "Файл " + c.chosen +
                                          " - это БД, с которой работает редактор: загрузить данные из неё в неё же "
                                          "нельзя.\r\nВыберите другой файл БД.");
      EXPECT_EQ(db_.calls, std::vector<std::string>{});
      // Checked apart from the log because the fake's DisConnect leaves no entry there.
      EXPECT_TRUE(db_.connected);
    } else {
      // The chosen name being set on the database is the sign that the load went past the check.
      EXPECT_EQ(db_.Count("name " + c.chosen), 1);
    }
  }
}

// The fake throws on any script, so the text of the line does not matter. The exception must not
// leave RunScript: the transaction is rolled back, nothing is committed and the message ends up in
// a box.
TEST_F(ConnectionTest, FailingScriptRollsBack) {
  TStringList lines;
  lines.Add("select 1 from rdb$database;");
  flow_.RunScript(lines);
  EXPECT_EQ(db_.Count("rollback"), 1);
  EXPECT_EQ(db_.Count("commit"), 0);
  EXPECT_EQ(Texts().back(), "Ошибка при выполнении скрипта: bad script");
}

}  // namespace
}  // namespace orb

/*
 * Connects the editor to its database and carries out the operations on whole database files:
 * creating, updating, copying, backing up, restoring and merging. A thin adapter passes database
 * calls to the data module, while the connection flow decides the order, asks the user through
 * prompts and dialogs and tells the window through callbacks. Connecting is a loop: the database
 * is opened and its version checked, and a failure lets the user choose another file, go back or
 * go on without one. Operations that change files set the database name first and then enter the
 * same loop. The name held by the data module is therefore shared state, and the merge, which
 * borrows it for the other file, puts it back before reconnecting.
 */
#include "editor/core/db_connection.h"

#include <filesystem>

#include "database/engine_errors.h"
#include "database/udtmdlorb.h"
#include "editor/core/editor_start.h"
#include "platform/exception.h"
#include "platform/file_operations.h"
#include "platform/format.h"
#include "platform/install_paths.h"
#include "platform/registry.h"
#include "platform/user_messages.h"

namespace orb {

namespace fs = std::filesystem;

// The type of the exception decides: a lost connection gets the connection's own title whatever
// command was running, any other failure the title of that command.
std::string FailureTitle(const std::exception& e, const std::string& commandTitle) {
  return dynamic_cast<const ELostConnection*>(&e) ? std::string(kConnectionTitle) : commandTitle;
}

// ---- the data module's side ----

std::string TDataModuleDatabase::DataBaseName() const { return dm_.DataBaseName(); }
void TDataModuleDatabase::SetDataBaseName(const std::string& name) { dm_.SetDataBaseName(name); }
std::string TDataModuleDatabase::ServerName() const { return dm_.ServerName(); }
std::string TDataModuleDatabase::DataBasePath() const { return dm_.DataBasePath(); }
bool TDataModuleDatabase::Connected() const { return dm_.Connected(); }
void TDataModuleDatabase::Connect(const std::string& userName) { dm_.Connect(userName); }
void TDataModuleDatabase::DisConnect() { dm_.DisConnect(); }
bool TDataModuleDatabase::CheckBDVersion(int& version) { return dm_.CheckBDVersion(version); }
bool TDataModuleDatabase::ServerCodeCurrent() { return dm_.ServerCodeCurrent(); }
bool TDataModuleDatabase::UpdateBDVersion(int version, const std::string& script, const std::string& sqlDir,
                                          const std::string& logDir) {
  return dm_.UpdateBDVersion(version, script, sqlDir, logDir);
}
std::string TDataModuleDatabase::CreateAutoBDBackup(const std::string& versionText) {
  return dm_.CreateAutoBDBackup(versionText);
}
void TDataModuleDatabase::GetRoads() { dm_.GetRoads(); }
void TDataModuleDatabase::ReadTogether(const std::function<void()>& reads) { dm_.ReadTogether(reads); }
void TDataModuleDatabase::GetBDPreferences() { dm_.GetBDPreferences(); }
void TDataModuleDatabase::SetTraceFlags(int flags) { dm_.SetTraceFlags(flags); }
bool TDataModuleDatabase::CreateBD(const std::string& name, const std::string& script, const std::string& sqlDir,
                                   const std::string& logDir) {
  return dm_.CreateBD(name, script, sqlDir, logDir);
}
bool TDataModuleDatabase::ReserveBD(const std::string& copy, const std::string& logDir, std::string& error) {
  return dm_.ReserveBD(copy, logDir, error);
}
bool TDataModuleDatabase::RestoreBD(const std::string& copy, const std::string& name, const std::string& logDir,
                                    std::string& error) {
  return dm_.RestoreBD(copy, name, logDir, error);
}
bool TDataModuleDatabase::LoadFromBD(const std::string& other, const std::string& extractScript,
                                     const std::string& loadScript, const std::string& sqlDir,
                                     const std::string& logDir) {
  return dm_.LoadFromBD(other, extractScript, loadScript, sqlDir, logDir);
}
// Built from the errors kept since the last script run, with the names of both databases involved
// passed along: the one in use and the other.
std::string TDataModuleDatabase::LastScriptFailure(const std::string& other) const {
  return ScriptFailureText(dm_.LastScriptErrors(), {dm_.DataBaseName(), other});
}
std::vector<std::string> TDataModuleDatabase::MergeRenames() const { return dm_.MergeRenames(); }
void TDataModuleDatabase::StartTransaction() { dm_.StartTransaction(); }
void TDataModuleDatabase::Commit() { dm_.Commit(); }
void TDataModuleDatabase::Rollback() { dm_.Rollback(); }
void TDataModuleDatabase::ExecScript(const TStringList& lines) { dm_.ExecScript(lines); }

// ---- the connection ----

namespace {
// The database version this editor works with. A file with a higher number is refused, one from
// kOldestBDVersion up to this number can be offered an update.
constexpr int kVersion = 65;
constexpr char kLoadTitle[] = "Загрузка файла БД";
constexpr char kMergeTitle[] = "Загрузка данных из БД";
}  // namespace

// True means the connection can go on with the name now set. With skip that name is kept without
// asking; a window that set no chooser counts as a cancelled choice.
bool TConnectionFlow::SelectDBPath(bool skip) {
  if (skip) return true;
  return ChooseDatabase ? ChooseDatabase() : false;
}

// No server name, or exactly "localhost", means the file can be reached by its path here. Updating
// and copying the file depend on this answer.
bool TConnectionFlow::IsOtherComputer() const {
  std::string server = db_.ServerName();
  return !server.empty() && server != "localhost";
}

std::string TConnectionFlow::InitialDir() const {
  // Where the databases are: the folder of the database in use when it is a
  // file of this computer, else the install root's database folder.
  std::error_code ec;
  // A path on another computer says nothing about the folders of this one, so it is not tried
  // here.
  if (!IsOtherComputer()) {
    const fs::path db = db_.DataBasePath();
    // The error code form makes a folder that cannot be examined count as absent instead of
    // throwing.
    if (!db.empty() && fs::is_directory(db.parent_path(), ec)) return db.parent_path().string();
  }
  const fs::path root = ProgramDir.empty() ? OrbRoot() : fs::path(ProgramDir);
  // BD_ORB wins when both folders exist. When neither does, the ORBBD path is returned all the
  // same, so a caller may get a folder that is not there yet.
  for (const fs::path& dir : {root / "BD_ORB", root / "ORBBD"})
    if (fs::is_directory(dir, ec)) return dir.string();
  return (root / "ORBBD").string();
}

// The result says whether the window goes on, not whether a database is open: Ignore gives true
// without a connection. False comes from a cancelled choice or from Abort at start. bdLoaded_
// tells the real state.
bool TConnectionFlow::ConnectToDB(bool startUp) {
  if (startUp && OfferCreateAtStart) {
    // Cleared before the offer is made, because creating the database comes back into this method
    // through Reconnect; the offer is thus made once.
    OfferCreateAtStart = false;
    // A result without a value means that no database was created, and the usual connection below
    // is tried; otherwise the connection to the new file has already been handled and its result
    // is passed on.
    if (db_.DataBaseName().empty())
      if (std::optional<bool> goesOn = OfferFirstDatabase()) return *goesOn;
  }
  // Taken before the choice, so that Abort can bring back the name that was in use.
  const std::string previous = db_.DataBaseName();
  // A cancelled choice returns before bdLoaded_ and the filters are cleared, so what the window
  // shows stays as it was.
  if (!SelectDBPath(startUp)) return false;
  bdLoaded_ = false;
  if (OnClearFilters) OnClearFilters();
  const std::string closing = startUp ? "для закрытия программы нажмите \"Прервать\""
                                      : "для восстановления предыдущего файла БД нажмите \"Прервать\"";
  // skip makes the next pass succeed without connecting; restoring marks the single attempt to
  // return to the previous file, whose failure ends the loop instead of asking again.
  bool skip = false, restoring = false;
  for (;;) {
    std::string error;
    if (ConnectAndCheckVersion(skip, error)) {
      // Asked of the database rather than set to true: a skipped pass also arrives here, with the
      // connection closed by the failure before it, and then the callbacks and preferences must
      // not run.
      bdLoaded_ = db_.Connected();
      if (bdLoaded_) {
        // The railways' menu and the preferences read together.
        db_.ReadTogether([&] {
          if (OnConnected) OnConnected();
          if (DebugMode) db_.SetTraceFlags(1023);
          db_.GetBDPreferences();
        });
      }
      return true;
    }
    const std::string failure = "Неудачная попытка соединения с БД!\r\nОшибка: " + error;
    if (restoring) {
      // The previous file did not come back: said once, and the window goes
      // on without a database.
      ShowMessageBox(prompts_, "Соединение с БД", failure, true);
      if (OnIgnored) OnIgnored(HasDorvikPath && !db_.Connected());
      return true;
    }
    TPromptResult answer = prompts_.MessageBox(
        "Соединение с БД",
        failure + "\r\n\r\nДля повторной попытки нажмите \"Повтор\",\r\nдля отмены нажмите \"Пропустить\",\r\n" + closing,
        TPromptIcon::None, TPromptButtons::AbortRetryIgnore);
    switch (answer) {
      case TPromptResult::Retry:
        // Retry offers the choice of a file again. Cancelling that choice sets skip, so the loop
        // ends on its next pass without a database.
        skip = !SelectDBPath(false);
        break;
      case TPromptResult::Abort:
        // At start there is no previous file to return to, so Abort closes the program. Reconnect
        // also passes startUp as true and gets the same meaning.
        if (startUp) {
          if (OnCloseProgram) OnCloseProgram();
          return false;
        }
        // The previous file is connected again, once: a failure then never
        // brings the same box round again.
        db_.SetDataBaseName(previous);
        skip = false;
        restoring = true;
        break;
      default:  // Ignore, or the box closed
        if (OnIgnored) OnIgnored(HasDorvikPath && !db_.Connected());
        return true;
    }
  }
}

// True leaves the database open with its railways read, except with skip, which touches nothing.
// False leaves it disconnected; error then holds the text of an exception, or is empty when the
// user declined or was told of the version in a box. ownDatabase is false for the file of a merge,
// whose server code is not checked.
bool TConnectionFlow::ConnectAndCheckVersion(bool skip, std::string& error, bool ownDatabase) {
  error.clear();
  if (skip) return true;
  try {
    db_.Connect(kEditorUser);
    bool ok = false, roadsRead = false;
    if (db_.Connected()) {
      int version = 0;
      // The version and, when it is this editor's, the roads read together. An
      // own database of this version whose server code an earlier build made
      // is offered the update as an older one.
      db_.ReadTogether([&] {
        // The order matters: the version is stored first, for the branches below, and the server
        // code is asked about only when the version fits. An own file of version 65 with old
        // server code leaves roadsRead false, is not above 65, and so reaches the update branch,
        // which offers 65 to 65.
        roadsRead = db_.CheckBDVersion(version) && (!ownDatabase || db_.ServerCodeCurrent());
        if (roadsRead) db_.GetRoads();
      });
      if (roadsRead) {
        ok = true;
      } else if (version > kVersion) {
        ShowMessageBox(prompts_, kLoadTitle,
                       Format("Версия загружаемого файла БД %S (%D) больше чем поддерживаемая версия БД редактора "
                              "(%D)! \r\nДля работы с этим файлом скачайте более новую версию ПО ОРБ-АЛС.",
                              {db_.DataBaseName(), version, kVersion}),
                       false);
      } else if (version >= kOldestBDVersion) {
        // After the update the file is checked again by the same test as before, so success rests
        // on what the database now reports and not only on the update's own result.
        if (OfferBDUpdate(version)) ok = db_.CheckBDVersion(version) && (!ownDatabase || db_.ServerCodeCurrent());
        if (ok)
          ShowMessageBox(prompts_, "Обновление версии БД", "Обновление завершено успешно.", false);
        else
          ShowMessageBox(prompts_, "Обновление версии БД", "Обновление не выполнено!", true);
      } else {
        ShowMessageBox(prompts_, kLoadTitle,
                       Format("Версия загружаемого файла БД %S (%D) - не поддерживается редактором!\r\n"
                              "Минимальная поддерживаемая версия - 9!",
                              {db_.DataBaseName(), version}),
                       false);
      }
    }
    // A database that was refused is not left open, so callers can take Connected as the sign of a
    // usable one.
    if (!ok)
      db_.DisConnect();
    else if (!roadsRead)
      db_.GetRoads();  // of the database just updated
    return ok;
  } catch (const std::exception& e) {
    error = e.what();
    db_.DisConnect();
    return false;
  }
}

// A database on another computer is refused by an exception, which ConnectAndCheckVersion catches
// and turns into its error text. Here the order is question, backup, update: without a copy the
// file is not changed.
bool TConnectionFlow::OfferBDUpdate(int fileVersion) {
  if (IsOtherComputer())
    throw Exception(Format("Разные версии редактора и БД!\r\nДанная версия редактора работает с файлами БД версии "
                           "%D.\r\nНет возможности обновить файл БД %s версии %D, находящийся на другом компьтере!"
                           "\r\nДля обновления БД запустите программу на том компьютере, на котором находится файл БД.",
                           {kVersion, db_.DataBaseName(), fileVersion}));
  if (!AskOkCancel(prompts_, "Разные версии редактора и БД!",
                   Format("Данная версия редактора работает с файлами БД версии %D.\r\nОбновить файл БД %S с версии "
                          "%D до версии %D?",
                          {kVersion, db_.DataBaseName(), fileVersion, kVersion})))
    return false;
  if (!MakeBackupBeforeUpdate(IntToStr(fileVersion))) return false;
  return db_.UpdateBDVersion(fileVersion, "update_server_code.sql", SQLDir, LogDir);
}

bool TConnectionFlow::CopyDatabaseFile(const std::string& target) {
  // A copy of an open database may be torn: the connection is closed meanwhile.
  bool wasConnected = db_.Connected();
  if (wasConnected) db_.DisConnect();
  bool copied = ShellCopyFiles(db_.DataBasePath(), target);
  // Reopened whether or not the copy succeeded, so the caller finds the connection as it left it.
  // A database that was closed before stays closed.
  if (wasConnected) db_.Connect(kEditorUser);
  return copied;
}

// An empty path stands for no copy throughout. The automatic copy comes first, then a place chosen
// by the user; a cancelled dialog or a failed copy leaves the path empty, and the caller must give
// up its operation on false.
bool TConnectionFlow::MakeBackupBeforeUpdate(const std::string& versionText) {
  std::string copy = db_.CreateAutoBDBackup(versionText);
  if (copy.empty() &&
      AskOkCancel(prompts_, "Сохранение копии БД",
                  "Не удалось сохранить копию БД в текущий каталог!\r\nВыбрать каталог для сохранения БД "
                  "самостоятельно ?")) {
    auto chosen = dialogs_.SaveFile("Сохранение копии БД", "fdb", kFdbFilter,
                                    fs::path(db_.DataBasePath()).parent_path().string(), "");
    if (chosen && CopyDatabaseFile(*chosen)) copy = *chosen;
  }
  if (!copy.empty()) {
    ShowMessageBox(prompts_, "Создание копии БД",
                   "Cоздана копия БД - " + copy + ".\r\nДля продолжения нажмите \"ОК\".", false);
    return true;
  }
  ShowMessageBox(prompts_, "Создание копии БД", "Не создана копия БД! Обновление не будет произведено!", true);
  return false;
}

// Passing true means the name already set is used without a chooser. It also gives Abort its
// start-up meaning: the program is asked to close.
bool TConnectionFlow::Reconnect() { return ConnectToDB(true); }

bool TConnectionFlow::ConnectTo(const std::string& name) {
  // Closed while the old name still applies, before the data module is pointed at the new file.
  if (db_.Connected()) db_.DisConnect();
  db_.SetDataBaseName(name);
  return Reconnect();
}

bool TConnectionFlow::OpenDB() { return ConnectToDB(false); }

// No value means the user declined or no file was made, and ConnectToDB carries on as usual; a
// value is the result of connecting to the new database.
std::optional<bool> TConnectionFlow::OfferFirstDatabase() {
  if (!AskOkCancel(prompts_, "Создание БД",
                   "Файл БД не задан (нет значения BDPath в registry.ini).\r\nСоздать новую БД в каталоге " +
                       InitialDir() + "?"))
    return std::nullopt;
  return CreateNewDB(kFirstDatabaseName);
}

// Three outcomes: no value when the dialog was cancelled or creation failed, else true or false
// from ConnectTo. The switch to the new file comes only after it was created.
std::optional<bool> TConnectionFlow::CreateNewDB(const std::string& initialName) {
  auto name = dialogs_.SaveFile("Создание БД", "fdb", kFdbFilter, InitialDir(), initialName);
  if (!name) return std::nullopt;
  if (!db_.CreateBD(*name, "create_empty_orbbd.sql", SQLDir, LogDir)) {
    ShowMessageBox(prompts_, "Ошибка при создании БД", "Файл БД не создан!", true);
    return std::nullopt;
  }
  ShowMessageBox(prompts_, "Создание БД", "Файл БД создан.", false);
  return ConnectTo(*name);
}

bool TConnectionFlow::CreateDB() { return CreateNewDB("").value_or(false); }

// Copies the file itself, which needs a path on this computer. Cancelling and success are both
// silent; only a failed copy is reported.
void TConnectionFlow::SaveDBAs() {
  if (IsOtherComputer()) {
    ShowMessageBox(prompts_, "Сохранение БД", "Нет возможности сохранить файл БД, находящийся на другом компьютере!",
                   true);
    return;
  }
  auto name = dialogs_.SaveFile("Сохранить БД как...", "fdb", kFdbFilter, InitialDir(), "");
  if (name && !CopyDatabaseFile(*name))
    ShowMessageBox(prompts_, "Сохранение БД", "Файл БД не сохранен!", true);
}

void TConnectionFlow::BackupDB() {
  fs::path db = db_.DataBasePath();
  // The dialog starts beside the database with its name less the extension: for "line.fdb" it
  // suggests "line".
  auto name = dialogs_.SaveFile("Создание резервной копии БД", "fbk", kFbkFilter, db.parent_path().string(),
                                db.stem().string());
  if (!name) return;
  std::string error;
  if (db_.ReserveBD(*name, LogDir, error))
    ShowMessageBox(prompts_, "Создание резервной копии БД", "Резервная копия БД создана.", false);
  else
    ShowMessageBox(prompts_, "Ошибка при создании резервной копии БД", "Файл резервной копии БД не создан! " + error,
                   true);
}

// The copy is restored into a file the user names, and the editor then switches to it. Cancelling
// either dialog returns false before anything is restored.
bool TConnectionFlow::RestoreDB() {
  auto copy = dialogs_.OpenFile("Выбор файла копии БД", "fbk", kFbkOpenFilter, InitialDir());
  if (!copy) return false;
  auto name = dialogs_.SaveFile("Создание БД из копии", "fdb", kFdbFilter, fs::path(*copy).parent_path().string(), "");
  if (!name) return false;
  std::string error;
  if (!db_.RestoreBD(*copy, *name, LogDir, error)) {
    ShowMessageBox(prompts_, "Ошибка при создании БД из копии", "Файл БД не восстановлен! " + error, true);
    return false;
  }
  ShowMessageBox(prompts_, "Создание БД из копии", "Файл БД создан из копии.", false);
  return ConnectTo(*name);
}

namespace {

// True when the file `other` chosen in the open dialog is the database
// `own` (a path, or server, ':' and path) itself: the same file, reached here
// directly or through a server on this computer.
bool SameDatabaseFile(const std::string& own, const std::string& other) {
  const std::string server = LowerCase(TdtmdlORB::ExtractServer(own));
  const std::string ownPath = TdtmdlORB::ExtractBDPath(own);
  // When the chosen name has a server of its own, the servers are compared without regard to case
  // and the paths exactly, since the files may not be reachable from here.
  if (!TdtmdlORB::ExtractServer(other).empty())
    return LowerCase(TdtmdlORB::ExtractServer(other)) == server && TdtmdlORB::ExtractBDPath(other) == ownPath;
  // A chosen file without a server is on this computer, so it can only match when the own database
  // is served from here: "LOCALHOST" passes after lower-casing, another machine's name does not.
  const bool here = server.empty() || server == "localhost" || server.rfind("127.", 0) == 0 || server == "::1";
  if (!here) return false;
  std::error_code ec;
  // Asks the file system first, which recognises one file under two paths, such as a link. If it
  // cannot tell, the paths are compared as text after normalising: "/bd/x/../a.fdb" equals
  // "/bd/a.fdb".
  if (fs::equivalent(ownPath, other, ec)) return true;
  return fs::path(ownPath).lexically_normal() == fs::path(other).lexically_normal();
}

}  // namespace

// The other file is checked first, by connecting to it, then a backup is made and the merge run.
// After the checks on the choice, each way out goes through Reconnect, so the result tells about
// the connection and not about whether data was merged.
bool TConnectionFlow::LoadFromDB() {
  auto other = dialogs_.OpenFile(kMergeTitle, "fdb", kFdbFilter, InitialDir());
  if (!other) return false;
  const std::string own = db_.DataBaseName();
  // The database in use loaded into itself would double every line and
  // route: refused, nothing is touched.
  if (SameDatabaseFile(own, *other)) {
    ShowMessageBox(prompts_, kMergeTitle,
                   "Файл " + *other +
                       " - это БД, с которой работает редактор: загрузить данные из неё в неё же нельзя.\r\n"
                       "Выберите другой файл БД.",
                   true);
    return false;
  }
  db_.DisConnect();
  db_.SetDataBaseName(*other);
  std::string error;
  // The other file passes the usual version check, so an older one may be offered an update here.
  // Its server code is not asked about.
  bool fits = ConnectAndCheckVersion(false, error, false);
  db_.DisConnect();
  // Put back before the result is looked at, so that each Reconnect below opens the editor's own
  // database.
  db_.SetDataBaseName(own);
  if (!fits) {
    if (!error.empty()) ShowMessageBox(prompts_, kMergeTitle, error, true);
    // The editor's own database is connected again whatever happened.
    return Reconnect();
  }
  // The merge works in a folder of its own in the user's cache, made for this
  // run and removed after it: the two scripts (copied from SQLDir) and the
  // temporary folder TBL beside them, where the scripts reach it.
  fs::path run;
  try {
    run = MakeRunFolder(OrbCacheDir(), "merge-");
  } catch (const std::exception&) {
  }
  std::error_code ec;
  const fs::path runSQL = run / "SQL";
  const fs::path temp = TdtmdlORB::MergeTempDir(runSQL.string());
  // The empty path is tested first: without it "SQL" would be made relative to the current folder.
  // The run folder is new, so a create call that returns false means failure, not a folder that
  // was already there.
  if (run.empty() || !fs::create_directories(runSQL, ec) || !fs::create_directories(temp, ec)) {
    if (!run.empty()) fs::remove_all(run, ec);
    ShowMessageBox(prompts_, kMergeTitle, "Ошибка при создании временного каталога!", true);
    return Reconnect();
  }
  // Without a backup the merge is skipped; the user has been told by then, and the clean-up and
  // the reconnection below still take place.
  if (MakeBackupBeforeUpdate("")) {
    std::string reason;
    bool merged = false;
    try {
      for (const char* script : {"extract_from_bd.sql", "load_to_bd.sql"}) {
        const fs::path from = fs::path(SQLDir) / script;
        // The exception leads to the catch below, so the merge does not start with a script
        // missing.
        if (!fs::copy_file(from, runSQL / script, ec)) throw Exception("Не удалось открыть файл " + from.string());
      }
      merged = db_.LoadFromBD(*other, "extract_from_bd.sql", "load_to_bd.sql", runSQL.string(), LogDir);
      if (!merged) reason = db_.LastScriptFailure(*other);
    } catch (const std::exception& e) {
      // A script of the installation that cannot be read: the tool never ran.
      reason = CutExceptionText(e.what());
    }
    if (merged) {
      // A loaded line or route of a stored one's name got a name of its own:
      // both stay, neither is taken for the other, and the user reads which.
      std::string text = "Загрузка данных завершена успешно.";
      if (const std::vector<std::string> renamed = db_.MergeRenames(); !renamed.empty()) {
        text += "\r\n\r\nВ БД уже были ветки или маршруты с этими именами, загруженные названы иначе:";
        for (const std::string& r : renamed) text += "\r\n" + r;
      }
      ShowMessageBox(prompts_, kMergeTitle, text, false);
    } else {
      // The failure goes to the program's log too (the engine's words are
      // put there with the reason; a tool that gave none is named so).
      if (reason.empty()) LogEngineError("Ошибка при загрузке данных из " + *other + ".", "инструмент не ответил");
      ShowMessageBox(prompts_, kMergeTitle,
                     reason.empty() ? "Ошибка при загрузке данных!" : "Ошибка при загрузке данных!\r\n" + reason, true);
    }
  }
  // Reached after success, failure or a refused backup, as the exceptions of the merge were caught
  // above. A folder that cannot be removed is passed over through the error code.
  fs::remove_all(run, ec);
  if (db_.Connected()) db_.DisConnect();
  return Reconnect();
}

// The lines run in one transaction: an exception from any of them rolls back those before it, and
// the error is shown rather than passed to the caller. An empty script opens no transaction.
void TConnectionFlow::RunScript(const TStringList& lines) {
  if (lines.Empty()) return;
  try {
    db_.StartTransaction();
    db_.ExecScript(lines);
    db_.Commit();
  } catch (const std::exception& e) {
    db_.Rollback();
    ShowErrorBox(prompts_, FailureTitle(e, "Ошибка при выполнении скрипта"), e);
  }
}

void TConnectionFlow::ParseError(const std::string& error, const std::string& sql, int line) {
  ShowMessageBox(prompts_, "Выполнение скрипта", Format("%S, %S, строка %D", {error, sql, line}), true);
}

void TConnectionFlow::ShowMemory() {
  ShowMessageBox(prompts_, "Занятая память",
                 Format("%D байт", {static_cast<long long>(AllocatedMemory())}), false);
}

}  // namespace orb

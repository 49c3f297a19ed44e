/*
 * Turns database engine errors into a small set of failure kinds and those kinds into Russian
 * sentences for the user. An error arrives either as an exception, judged mainly by its status
 * codes, or as text printed by a tool, judged by phrases alone; both paths meet in one function
 * that builds the sentence from the kind and the database name. The tool and script paths also
 * send the engine's own text to a log sink shared by the process, which a mutex guards and which
 * must be set before anything is recorded.
 */
#include "database/engine_errors.h"

#include <errno.h>
#include <ibase.h>

#include <algorithm>
#include <mutex>

#include "database/isql_runner.h"
#include "database/udtmdlorb.h"

namespace orb {

namespace {

// Guards the function LogSink returns; setting it and copying it both take this lock.
std::mutex logMutex;
constexpr char kContentModule[] = "liborb_content.so";
std::function<void(const std::string&)>& LogSink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}

// The code may stand anywhere in the status vector, not just first: an I/O error wrapped in
// another error still matches. GdsCode is tested too because an exception raised without a status
// vector has no code list.
bool Has(const EDatabaseError& e, long code) {
  const auto& codes = e.Codes();
  return e.GdsCode() == code || std::find(codes.begin(), codes.end(), code) != codes.end();
}

// " на сервере <server>" for a database on a server.
std::string OnServer(const std::string& server) { return server.empty() ? std::string() : " на сервере " + server; }

}  // namespace

// One error can carry several codes, so the tests run in order of precedence and the first match
// wins. Moving a test changes the answer for such mixed errors.
TEngineFailure EngineFailureOf(const EDatabaseError& e) {
  if (Has(e, isc_login)) return TEngineFailure::Login;
  // The engine's own words for an external routine whose module it cannot load.
  if (e.EngineText().find("UDR module not loaded") != std::string::npos) return TEngineFailure::NoContentModule;
  // Each path in this block returns, so an I/O error never reaches the connection tests below,
  // whatever its SQLSTATE.
  if (Has(e, isc_io_error)) {
    // The operation the engine names: "lock" is another engine holding the file.
    if (e.EngineText().find("during \"lock\"") != std::string::npos || e.OsError() == EAGAIN) return TEngineFailure::LockConflict;
    // A server passes the system's error on as its text (in the server's
    // own, English, words).
    const std::string text = e.EngineText();
    // Zero means the error carried no system error number; only then is the English text
    // consulted. With ENOENT the answer is NoFile at once, while with EIO a phrase such as
    // "Permission denied" in the text is ignored.
    const int os = e.OsError();
    if (os == ENOENT || os == ENOTDIR || (os == 0 && text.find("No such file or directory") != std::string::npos))
      return TEngineFailure::NoFile;
    if (os == EACCES || os == EPERM || os == EROFS || (os == 0 && text.find("Permission denied") != std::string::npos))
      return TEngineFailure::NoAccess;
    // A file shorter than its own pages say (a copy that broke off).
    if (Has(e, isc_io_read_err) || text.find("File size is less than expected") != std::string::npos)
      return TEngineFailure::Damaged;
    // An I/O error with no recognised reason, for example ENOSPC without a read error code.
    return TEngineFailure::NotOpened;
  }
  if (Has(e, isc_shutdown) || Has(e, isc_shutinprog)) return TEngineFailure::Shutdown;
  if (Has(e, isc_bad_db_format) || Has(e, isc_wrong_ods)) return TEngineFailure::NotDatabase;
  // Searching backwards from position 0 is a prefix test, so an SQLSTATE such as XX001 counts as
  // damage even without a listed code.
  if (Has(e, isc_db_corrupt) || Has(e, isc_bug_check) || Has(e, isc_bad_checksum) || Has(e, isc_badpage) ||
      Has(e, isc_page_type_err) || Has(e, isc_decrypt_error) || e.SqlState().rfind("XX", 0) == 0)
    return TEngineFailure::Damaged;
  if (Has(e, isc_lock_conflict) || Has(e, isc_deadlock) || Has(e, isc_lock_timeout) || Has(e, isc_update_conflict))
    return TEngineFailure::LockConflict;
  // ConnectionLost accepts the whole SQLSTATE class 08, including connections that were never
  // made. Those two states are taken out here so they fall to the next test: 08006 gives
  // LostConnection, 08001 gives NoServer.
  if (e.ConnectionLost() && e.SqlState() != "08001" && e.SqlState() != "08004") return TEngineFailure::LostConnection;
  if (Has(e, isc_network_error) || Has(e, isc_net_connect_err) || Has(e, isc_net_connect_listen_err) ||
      Has(e, isc_unavailable) || Has(e, isc_connect_reject) || e.SqlState().rfind("08", 0) == 0)
    return TEngineFailure::NoServer;
  return TEngineFailure::Other;
}

// The order matters here as well: the text may hold several lines, and the first phrase group
// found decides.
TEngineFailure EngineFailureOfText(const std::string& t) {
  auto has = [&](const char* words) { return t.find(words) != std::string::npos; };
  if (has("user name and password are not defined") || has("Install incomplete")) return TEngineFailure::Login;
  // "connection shutdown" contains the word "shutdown" but means a broken connection, so it is
  // left for the next test.
  if (has("shutdown") && !has("connection shutdown")) return TEngineFailure::Shutdown;
  if (has("Error reading data from the connection") || has("Error writing data to the connection") ||
      has("connection shutdown") || has("connection lost") || has("Connection lost"))
    return TEngineFailure::LostConnection;
  if (has("Unable to complete network request") || has("Connection refused") || has("Failed to establish"))
    return TEngineFailure::NoServer;
  if (has("deadlock") || has("lock conflict") || has("lock time-out") || has("update conflicts with concurrent"))
    return TEngineFailure::LockConflict;
  if (has("No such file or directory")) return TEngineFailure::NoFile;
  if (has("Permission denied")) return TEngineFailure::NoAccess;
  if (has("not a valid database") || has("unsupported on-disk structure")) return TEngineFailure::NotDatabase;
  if (has("database file appears corrupt") || has("internal Firebird consistency check") || has("checksum error"))
    return TEngineFailure::Damaged;
  // Kept after the specific reasons: an "I/O error" text that also says "No such file or
  // directory" has already returned NoFile.
  if (has("I/O error")) return TEngineFailure::NotOpened;
  return TEngineFailure::Other;
}

namespace {

// Returns an empty string for Other, which callers take to mean that no sentence fits. An empty
// server part means a local database, and the wording then leaves the server out.
std::string FailureText(TEngineFailure failure, const std::string& name, const std::string& userName) {
  const std::string server = TdtmdlORB::ExtractServer(name);
  const std::string path = TdtmdlORB::ExtractBDPath(name);
  switch (failure) {
    case TEngineFailure::Login:
      return "Сервер БД не принял имя пользователя " + userName +
             " или пароль (пароль задают переменная окружения ORB_DB_PASSWORD или значение Password в "
             "registry.ini).";
    case TEngineFailure::NoFile:
      return "Файл БД не найден" + OnServer(server) + ": " + path + ".";
    case TEngineFailure::NoAccess:
      return "Нет доступа к файлу БД" + OnServer(server) + ": " + path + ".";
    case TEngineFailure::NotOpened:
      return "Файл БД не открывается" + OnServer(server) + ": " + path + ".";
    case TEngineFailure::NotDatabase:
      return "Файл " + path + " не является базой данных Firebird этой версии.";
    case TEngineFailure::Damaged:
      return "Файл БД " + path + OnServer(server) +
             " повреждён: ядро БД не может прочитать его данные. Восстановите БД из резервной копии.";
    case TEngineFailure::LockConflict:
      return "Файл БД " + path + OnServer(server) +
             " занят: данные заняты другим пользователем или файл открыт другой программой. Повторите действие "
             "через несколько секунд.";
    case TEngineFailure::NoServer:
      return server.empty() ? std::string("Сервер БД недоступен.") : "Нет связи с сервером БД " + server + ".";
    case TEngineFailure::LostConnection:
      return "Потеряно соединение с сервером!" + (server.empty() ? std::string() : " Сервер БД: " + server + ".");
    case TEngineFailure::NoContentModule:
      return (server.empty() ? std::string("Ядро БД не нашло модуль содержимого БД ")
                             : "Сервер БД " + server + " не нашёл модуль содержимого БД ") +
             kContentModule + ": скопируйте его в каталог plugins/udr " +
             (server.empty() ? "Firebird" : "сервера Firebird") +
             " (или в каталог, который задаёт plugins.conf) и перезапустите " +
             (server.empty() ? "программу." : "сервер.");
    case TEngineFailure::Shutdown:
      return "Файл БД " + path + OnServer(server) +
             " закрыт для работы (остановлен): так остаётся файл, восстановление которого из резервной копии "
             "не завершилось, или файл, остановленный администратором БД. Восстановите БД из копии ещё раз или "
             "выберите другой файл.";
    case TEngineFailure::Other:
      break;
  }
  return {};
}

}  // namespace

// Logs nothing, unlike ToolFailureText and ScriptFailureText.
std::string EngineFailureText(const EDatabaseError& e, const std::string& name, const std::string& userName) {
  return FailureText(EngineFailureOf(e), name, userName);
}

// Empty words give an empty result and no log line; other input always gives a sentence and passes
// one entry to LogEngineError.
std::string ToolFailureText(const std::string& engineWords, const std::vector<std::string>& names) {
  if (engineWords.empty()) return {};
  const TEngineFailure failure = EngineFailureOfText(engineWords);
  // The database the engine's words name: a file named in them, else the
  // first (a connection or a lock is the server's).
  std::string name = names.empty() ? std::string() : names.front();
  // The first listed name whose path occurs in the words wins: if they mention only the second
  // database's path, the second name replaces the default. Empty paths are skipped because an
  // empty string is found in any text.
  for (const std::string& n : names)
    if (!TdtmdlORB::ExtractBDPath(n).empty() && engineWords.find(TdtmdlORB::ExtractBDPath(n)) != std::string::npos) {
      name = n;
      break;
    }
  std::string told = FailureText(failure, name, "");
  // A restore asked to write over a database (the tool never does).
  if (failure == TEngineFailure::Other && engineWords.find("already exists") != std::string::npos)
    told = "Файл БД " + TdtmdlORB::ExtractBDPath(name) + " уже есть: БД из копии создаётся только в новом файле.";
  // The tool's words come without a user name, so this replaces the sentence that would have shown
  // an empty one.
  if (failure == TEngineFailure::Login) told = "Сервер БД не принял имя пользователя или пароль.";
  if (told.empty()) told = "Ядро БД отказало в выполнении (его ответ записан в журнал программы и в каталог журналов).";
  LogEngineError(told, engineWords);
  return told;
}

std::string ScriptFailureText(const std::string& errors, const std::vector<std::string>& names) {
  const std::string first = IsqlFailureText(errors);
  if (first.empty()) return {};
  // The database's own checks speak the user's language (a line in
  // Russian); a file's name in the engine's words may too, so the engine's
  // failures are told apart first.
  if (EngineFailureOfText(errors) == TEngineFailure::Other)
    for (unsigned char c : first)
      if (c >= 0x80) {
        // A byte of 0x80 or more means non-ASCII text in UTF-8; the loop variable is unsigned
        // because a signed char could never reach that value. Logging happens here since this
        // return bypasses ToolFailureText, which does its own.
        LogEngineError(first, errors);
        return first;
      }
  return ToolFailureText(errors, names);
}

// Replaces the previous sink; an empty function turns the log off.
void SetEngineErrorLog(std::function<void(const std::string&)> log) {
  std::lock_guard<std::mutex> lock(logMutex);
  LogSink() = std::move(log);
}

void LogEngineError(const std::string& told, const std::string& engineText) {
  // The sink is copied under the lock and called after it is released, so a sink may call back
  // into these functions without deadlock. It follows that several threads can be inside the sink
  // at once, and that a replaced sink may still finish a call.
  std::function<void(const std::string&)> sink;
  {
    std::lock_guard<std::mutex> lock(logMutex);
    sink = LogSink();
  }
  if (!sink) return;
  std::string text = engineText;
  // Keeps the engine's answer on one log line: each CR LF between status lines becomes two spaces.
  std::replace(text.begin(), text.end(), '\r', ' ');
  std::replace(text.begin(), text.end(), '\n', ' ');
  sink("Ошибка БД: " + told + " Ответ ядра БД: " + text);
}

}  // namespace orb

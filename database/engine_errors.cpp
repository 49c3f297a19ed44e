#include "database/engine_errors.h"

#include <errno.h>
#include <ibase.h>

#include <algorithm>
#include <mutex>

#include "database/udtmdlorb.h"

namespace orb {

namespace {

std::mutex logMutex;
constexpr char kContentModule[] = "liborb_content.so";
std::function<void(const std::string&)>& LogSink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}

bool Has(const EDatabaseError& e, long code) {
  const auto& codes = e.Codes();
  return e.GdsCode() == code || std::find(codes.begin(), codes.end(), code) != codes.end();
}

// " на сервере <server>" for a database on a server.
std::string OnServer(const std::string& server) { return server.empty() ? std::string() : " на сервере " + server; }

}  // namespace

TEngineFailure EngineFailureOf(const EDatabaseError& e) {
  if (Has(e, isc_login)) return TEngineFailure::Login;
  // The engine's own words for an external routine whose module it cannot load.
  if (e.EngineText().find("UDR module not loaded") != std::string::npos) return TEngineFailure::NoContentModule;
  if (Has(e, isc_io_error)) {
    // The operation the engine names: "lock" is another engine holding the file.
    if (e.EngineText().find("during \"lock\"") != std::string::npos || e.OsError() == EAGAIN) return TEngineFailure::LockConflict;
    // A server passes the system's error on as its text (in the server's
    // own, English, words).
    const std::string text = e.EngineText();
    const int os = e.OsError();
    if (os == ENOENT || os == ENOTDIR || (os == 0 && text.find("No such file or directory") != std::string::npos))
      return TEngineFailure::NoFile;
    if (os == EACCES || os == EPERM || os == EROFS || (os == 0 && text.find("Permission denied") != std::string::npos))
      return TEngineFailure::NoAccess;
    // A file shorter than its own pages say (a copy that broke off).
    if (Has(e, isc_io_read_err) || text.find("File size is less than expected") != std::string::npos)
      return TEngineFailure::Damaged;
    return TEngineFailure::NotOpened;
  }
  if (Has(e, isc_bad_db_format) || Has(e, isc_wrong_ods)) return TEngineFailure::NotDatabase;
  if (Has(e, isc_db_corrupt) || Has(e, isc_bug_check) || Has(e, isc_bad_checksum) || Has(e, isc_badpage) ||
      Has(e, isc_page_type_err) || Has(e, isc_decrypt_error) || e.SqlState().rfind("XX", 0) == 0)
    return TEngineFailure::Damaged;
  if (Has(e, isc_lock_conflict) || Has(e, isc_deadlock) || Has(e, isc_lock_timeout) || Has(e, isc_update_conflict))
    return TEngineFailure::LockConflict;
  if (e.ConnectionLost() && e.SqlState() != "08001" && e.SqlState() != "08004") return TEngineFailure::LostConnection;
  if (Has(e, isc_network_error) || Has(e, isc_net_connect_err) || Has(e, isc_net_connect_listen_err) ||
      Has(e, isc_unavailable) || Has(e, isc_connect_reject) || e.SqlState().rfind("08", 0) == 0)
    return TEngineFailure::NoServer;
  return TEngineFailure::Other;
}

std::string EngineFailureText(const EDatabaseError& e, const std::string& name, const std::string& userName) {
  const std::string server = TdtmdlORB::ExtractServer(name);
  const std::string path = TdtmdlORB::ExtractBDPath(name);
  switch (EngineFailureOf(e)) {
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
    case TEngineFailure::Other:
      break;
  }
  return {};
}

void SetEngineErrorLog(std::function<void(const std::string&)> log) {
  std::lock_guard<std::mutex> lock(logMutex);
  LogSink() = std::move(log);
}

void LogEngineError(const std::string& told, const std::string& engineText) {
  std::function<void(const std::string&)> sink;
  {
    std::lock_guard<std::mutex> lock(logMutex);
    sink = LogSink();
  }
  if (!sink) return;
  std::string text = engineText;
  std::replace(text.begin(), text.end(), '\r', ' ');
  std::replace(text.begin(), text.end(), '\n', ' ');
  sink("Ошибка БД: " + told + " Ответ ядра БД: " + text);
}

}  // namespace orb

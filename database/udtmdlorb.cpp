#include "database/udtmdlorb.h"

#include <ibase.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "database/engine_errors.h"
#include "database/operation_value.h"
#include "database/sqlstrings.h"
#include "model/rail_objects_types.h"
#include "platform/cp1251.h"
#include "platform/file_operations.h"
#include "platform/format.h"
#include "platform/install_paths.h"

namespace orb {

namespace fs = std::filesystem;

TdtmdlORB* dtmdlORB = nullptr;

namespace {

constexpr char kStaleTransaction[] = "Транзакция предыдущей операции не была завершена и отменена!";
constexpr char kLostConnection[] = "Потеряно соединение с сервером!";
constexpr char kNotConnected[] = "Нет подключения к базе данных!";
// Seconds to make a connection to a server (setting ConnectTimeout).
constexpr int kConnectTimeout = 5;
// Seconds of an unanswered call before the server is checked (setting CallTimeout).
constexpr int kCallTimeout = 5;
// How long a close waits on a server.
constexpr std::chrono::milliseconds kCloseLimit{700};

constexpr char kOwnRootMark[] = "# Firebird of the ORB programs";
constexpr char kContentModuleFile[] = "liborb_content.so";

// The folder of this installation's own content module: <prefix>/lib/orb
// beside the program's bin/, else (a program run from its build tree) the
// build tree's; empty when neither holds it.
fs::path OwnContentModuleDir() {
  std::error_code ec;
  const fs::path installed = (ProgramFolder().parent_path() / "lib" / "orb").lexically_normal();
  if (fs::is_regular_file(installed / kContentModuleFile, ec)) return installed;
#ifdef ORB_BUILD_CONTENT_MODULE_DIR
  const fs::path built = ORB_BUILD_CONTENT_MODULE_DIR;
  if (fs::is_regular_file(built / kContentModuleFile, ec)) return built;
#endif
  return {};
}

// The engine's plugins of a root the programs made: the UDR engine loads
// the content procedures from this installation's own module, so that no
// installation depends on (or writes) the module in Firebird's system
// folder. Without a module of its own the root keeps the system's plugins.
void WriteOwnPluginsConf(const fs::path& dir, const fs::path& systemDir) {
  const fs::path conf = dir / "plugins.conf";
  const fs::path moduleDir = OwnContentModuleDir();
  std::error_code ec;
  if (moduleDir.empty()) {
    if (!fs::exists(fs::symlink_status(conf, ec)) && fs::exists(systemDir / "plugins.conf", ec))
      fs::create_symlink(systemDir / "plugins.conf", conf, ec);
    return;
  }
  const std::string text = "# The UDR engine of the ORB programs: the content procedures of this installation.\n"
                           "Plugin = UDR {\n\tModule = $(dir_plugins)/udr_engine\n\tConfig = UDR_config\n}\n"
                           "Config = UDR_config {\n\tpath = " + moduleDir.string() + "\n}\n";
  if (!fs::is_symlink(conf, ec) && fs::is_regular_file(conf, ec)) {
    std::ifstream in(conf, std::ios::binary);
    const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (old == text) return;
  }
  const fs::path next = dir / "plugins.conf.new";
  {
    std::ofstream out(next, std::ios::trunc | std::ios::binary);
    out << text;
    if (!out) throw Exception("Не удалось записать " + next.string());
  }
  fs::rename(next, conf, ec);
  if (ec) throw Exception("Не удалось записать " + conf.string());
}

// Makes a Firebird root for the programs at dir when it has none: links to
// the system's plugins and messages, a copy of its character sets, the UDR
// engine's configuration of this installation, and a configuration that lets
// the programs and the tools share a database file. A root the programs made
// earlier gets the plugins of the installation that runs now; any other root
// (a server's, the system's) is left as it is.
void PrepareFirebirdRoot(const fs::path& dir, const fs::path& systemDir) {
  if (fs::exists(dir / "firebird.conf")) {
    std::ifstream in(dir / "firebird.conf");
    std::string first;
    std::getline(in, first);
    if (first.rfind(kOwnRootMark, 0) == 0) WriteOwnPluginsConf(dir, systemDir);
    return;
  }
  if (!fs::exists(systemDir)) throw Exception("Не найден каталог Firebird " + systemDir.string());
  fs::create_directories(dir);
  for (const char* name : {"plugins", "UDF", "firebird.msg"}) {
    std::error_code ec;
    if (fs::exists(systemDir / name) && !fs::exists(fs::symlink_status(dir / name)))
      fs::create_symlink(systemDir / name, dir / name);
  }
  WriteOwnPluginsConf(dir, systemDir);
  if (fs::exists(systemDir / "intl"))
    fs::copy(systemDir / "intl", dir / "intl", fs::copy_options::recursive | fs::copy_options::skip_existing);
  std::ofstream conf(dir / "firebird.conf", std::ios::trunc);
  conf << kOwnRootMark << ": the programs and the tools share database files.\n"
       << "ServerMode = SuperClassic\n";
  if (!conf) throw Exception("Не удалось записать " + (dir / "firebird.conf").string());
}

}  // namespace

std::string TProcessEnvironment::Get(const std::string& name) { return GetEnvVar(name); }

bool TProcessEnvironment::Set(const std::string& name, const std::string& value) {
  return SetMachineEnvVar(name, value, storeFile_);
}

std::string DMErrorMessage(TDMErrors errors, const std::string& ownerName) {
  if (errors.Empty()) return {};
  if (errors.Contains(dmerrUnknownDMForm))
    return Format("Название формы владельца %s несоответствует ни одному из заявленных: %s, %s, %s",
                  {ownerName, TdtmdlORB::kOwnerBDEditor, TdtmdlORB::kOwnerTerminal, TdtmdlORB::kOwnerViewer});
  if (errors.Contains(dmerrMutexNotCreated)) return "Не создан мьютекс подключения к БД!";
  if (errors.Contains(dmerrMutexAlreadyCreated)) return "Данное приложение уже подключено к БД!";
  if (errors.Contains(dmerrNotWorkWithReg)) return "Ошибка доступа к системному реестру!";
  if (errors.Contains(dmerrNotFirebirdVar)) return "Ошибка установки значения системной переменной FIREBIRD!";
  if (errors.Contains(dmerrServerNotFound)) return "Не найдена служба сервера!";
  if (errors.Contains(dmerrServerNotStarted)) return "Не удалось запустить сервер!";
  return "Ошибка при создании модуля данных!";
}

// ------------------------------------------------------------ construction

std::string TdtmdlORB::OwnerNameOf(TORBPro kind) {
  switch (kind) {
    case TORBPro::orbproBDEditor:
      return kOwnerBDEditor;
    case TORBPro::orbproTerminal:
      return kOwnerTerminal;
    case TORBPro::orbproViewer:
      return kOwnerViewer;
  }
  return {};
}

TdtmdlORB::TdtmdlORB(const std::string& ownerName, TDataModuleDeps deps) : ownerName_(ownerName) {
  if (ownerName == kOwnerBDEditor) {
    orbpro_ = TORBPro::orbproBDEditor;
    kindKnown_ = true;
  } else if (ownerName == kOwnerTerminal) {
    orbpro_ = TORBPro::orbproTerminal;
    kindKnown_ = true;
  } else if (ownerName == kOwnerViewer) {
    orbpro_ = TORBPro::orbproViewer;
    kindKnown_ = true;
  } else {
    mdlerrs_.Include(dmerrUnknownDMForm);
  }
  Init(std::move(deps));
}

TdtmdlORB::TdtmdlORB(TORBPro kind, TDataModuleDeps deps) : ownerName_(OwnerNameOf(kind)), orbpro_(kind) {
  kindKnown_ = !ownerName_.empty();
  if (!kindKnown_) mdlerrs_.Include(dmerrUnknownDMForm);
  Init(std::move(deps));
}

void TdtmdlORB::Init(TDataModuleDeps deps) {
  progress_.SetProc(&OnScriptProgressProc);
  env_ = deps.Environment ? deps.Environment : std::make_shared<TProcessEnvironment>(deps.RegistryFile);
  if (deps.Server) {
    server_ = deps.Server;
    serverInjected_ = true;
  }
  lockFolder_ = deps.LockFolder;
  if (kindKnown_) TakeLock();
  try {
    fReg_ = deps.RegistryFile.empty() ? std::make_unique<TRegistryStore>()
                                      : std::make_unique<TRegistryStore>(deps.RegistryFile);
  } catch (const std::exception& e) {
    RegistryFailed(e, deps.RegistryFile.empty() ? OrbRoot() / "registry.ini" : deps.RegistryFile);
  }
  SetupFirebirdVariable();
  SetupRegistryKey();
  if (kindKnown_ && fReg_) {
    try {
      fUseLocalHost_ = fReg_->ReadBool("UseLocalHost");
    } catch (...) {
      try {
        fReg_->WriteBool("UseLocalHost", fUseLocalHost_);
      } catch (...) {
      }
    }
  }
  try {
    if (!fReg_) throw Exception("no store");
    fReg_->ModifyInteger("ClientsCount", [](std::optional<int> v) { return (v && *v >= 0 ? *v : 0) + 1; });
    countIncremented_ = true;
  } catch (const std::exception& e) {
    if (fReg_) RegistryFailed(e, fReg_->FileName());
    else mdlerrs_.Include(dmerrNotWorkWithReg);
  }
  CheckServer();
}

void TdtmdlORB::CheckServer() {
  mdlerrs_.Exclude(dmerrServerNotFound);
  mdlerrs_.Exclude(dmerrServerNotStarted);
  try {
    if (!FindServer())
      mdlerrs_.Include(dmerrServerNotFound);
    else if (!StartServer())
      mdlerrs_.Include(dmerrServerNotStarted);
    else if (!ServerRunning())
      mdlerrs_.Include(dmerrServerNotStarted);
  } catch (...) {
    mdlerrs_.Include(dmerrServerNotFound);
  }
}

std::string TdtmdlORB::StartUpErrorMessage() const {
  const bool serverOnly = !mdlerrs_.Empty() && (mdlerrs_.Bits() & ~(TDMErrors{dmerrServerNotFound, dmerrServerNotStarted}.Bits())) == 0;
  const std::string server = ExtractServer(ConnectionName());
  auto* control = dynamic_cast<TServerControl*>(server_.get());
  // Nothing was to be started: the server of another machine, or one the
  // programs do not manage. The user learns which server and why.
  if (serverOnly && !server.empty() && control && !control->Manageable()) {
    const TDatabaseServerAddress& a = control->Settings().Address;
    std::string reason = mdlerrs_.Contains(dmerrServerNotFound) ? "имя сервера не найдено"
                                                                 : "сервер не принимает соединения на порту " +
                                                                       std::to_string(a.Port) +
                                                                       " (не запущен, или неверен порт)";
    return Format("Нет связи с сервером БД %s/%d: %s", {a.Host, a.Port, reason});
  }
  std::string text = DMErrorMessage(mdlerrs_, ownerName_);
  if (text == DMErrorMessage(TDMErrors{dmerrNotWorkWithReg}, ownerName_) && !regFailure_.empty())
    text += "\r\n" + regFailure_;
  return text;
}

void TdtmdlORB::TakeLock() {
  std::string name = GetDMMutexName(orbpro_);
  try {
    if (TNamedLock::IsHeld(name, lockFolder_)) {
      mdlerrs_.Include(dmerrMutexAlreadyCreated);
      return;
    }
    auto lock = std::make_unique<TNamedLock>(name, lockFolder_);
    if (!lock->TryTake()) {
      mdlerrs_.Include(dmerrMutexAlreadyCreated);
      return;
    }
    lock_ = std::move(lock);
  } catch (...) {
    mdlerrs_.Include(dmerrMutexNotCreated);
  }
}

std::string TdtmdlORB::ReadSetting(const char* name, const std::string& def) const {
  if (!fReg_) return def;
  try {
    if (fReg_->CurrentPath() != TRegistryStore::NormalizeKey(kRegKey) && !fReg_->OpenKey(kRegKey, false))
      return def;
    if (!fReg_->ValueExists(name)) return def;
    return fReg_->ReadString(name);
  } catch (...) {
    return def;
  }
}

bool TdtmdlORB::ReadBoolSetting(const char* name, bool def) const {
  std::string v = Trim(ReadSetting(name, ""));
  if (v.empty()) return def;
  int i;
  if (TryStrToInt(v, i)) return i != 0;
  return SameText(v, "true");
}

void TdtmdlORB::SetupFirebirdVariable() {
  // The engine's temporary files (sorts, temporary tables) go into the
  // user's cache rather than the machine's /tmp, unless FIREBIRD_TMP names a
  // place; the tools the module runs inherit it.
  if (const char* tmp = std::getenv("FIREBIRD_TMP"); !tmp || !*tmp) {
    const fs::path dir = OrbCacheDir() / "firebird";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!ec) ::setenv("FIREBIRD_TMP", dir.c_str(), 1);
  }
  std::string def = (OrbRoot() / "Firebird").string() + "/";
  fServerPath_ = ReadSetting("ServerPath", def);
  AnotherVarFirebird_.clear();
  VarFirebird_ = env_->Get("FIREBIRD");
  if (VarFirebird_ == fServerPath_) return;
  AnotherVarFirebird_ = VarFirebird_;
  try {
    PrepareFirebirdRoot(fServerPath_, ReadSetting("FirebirdSystemDir", "/usr/lib/x86_64-linux-gnu/firebird/3.0"));
    if (env_->Set("FIREBIRD", fServerPath_))
      firebirdChanged_ = true;
    else
      mdlerrs_.Include(dmerrNotFirebirdVar);
  } catch (...) {
    mdlerrs_.Include(dmerrNotFirebirdVar);
  }
}

void TdtmdlORB::SetupRegistryKey() {
  if (!fReg_) return;
  try {
    std::string oldPath;
    if (!fReg_->KeyExists(kRegKey)) {
      if (fReg_->KeyExists(kOldRegKey)) {
        if (fReg_->OpenKey(kOldRegKey, false)) {
          oldPath = fReg_->ReadString("BDPath");
          fReg_->CloseKey();
        }
        fReg_->DeleteKey(kOldRegKey);
      }
      if (!fReg_->OpenKey(kRegKey, true)) throw Exception("key");
    }
    if (!fReg_->OpenKey(kRegKey, false)) throw Exception("key");
    if (!oldPath.empty()) fReg_->WriteString("BDPath", oldPath);
  } catch (const std::exception& e) {
    if (fReg_) RegistryFailed(e, fReg_->FileName());
    else mdlerrs_.Include(dmerrNotWorkWithReg);
  }
}

void TdtmdlORB::RegistryFailed(const std::exception& e, const std::filesystem::path& file) {
  mdlerrs_.Include(dmerrNotWorkWithReg);
  if (!regFailure_.empty()) return;  // the first failure is the cause
  std::string why = e.what();
  std::error_code ec;
  const auto st = std::filesystem::status(file, ec);
  if (!ec && std::filesystem::exists(st) && !std::filesystem::is_regular_file(st))
    why = std::filesystem::is_directory(st) ? "это каталог, а не файл" : "это не обычный файл";
  regFailure_ = "Файл реестра " + file.string() + ": " + why;
}

TdtmdlORB::~TdtmdlORB() {
  if (dtmdlORB == this) dtmdlORB = nullptr;
  // The machine's count of data modules drops before the detach: a program
  // that gives up on a detach its server never answers (and ends) leaves no
  // count raised behind it.
  try {
    if (countIncremented_) DecClientsCount();
  } catch (...) {
  }
  DisConnect();
  if (lock_) lock_->Release();
  lock_.reset();
  try {
    if (fReg_ && GetRunningPrograms() == 0 && GetClientsCount() != 0) SetClientsCount(0);
  } catch (...) {
  }
  try {
    if (fReg_ && GetClientsCount() < 1) StopServer();
  } catch (...) {
  }
  // The variable goes back to what it was only when this module changed it.
  if (firebirdChanged_) {
    try {
      env_->Set("FIREBIRD", AnotherVarFirebird_);
    } catch (...) {
    }
  }
}

// ------------------------------------------------------------------ server

IServerControl& TdtmdlORB::Server() {
  if (serverInjected_) return *server_;
  std::string srv = ExtractServer(ConnectionName());
  if (srv.empty()) {
    if (!server_ || !dynamic_cast<TEmbeddedServerControl*>(server_.get()))
      server_ = std::make_shared<TEmbeddedServerControl>();
    return *server_;
  }
  TServerControlSettings s;
  s.Address = ServerAddressOf(srv);
  s.ManageLocalServer = ReadBoolSetting("ManageLocalServer", false);
  std::string start = ReadSetting("ServerStartCommand", "");
  std::string stop = ReadSetting("ServerStopCommand", "");
  if (!start.empty()) s.StartCommand = SplitCommandLine(start);
  if (!stop.empty()) s.StopCommand = SplitCommandLine(stop);
  server_ = std::make_shared<TServerControl>(s);
  return *server_;
}

bool TdtmdlORB::FindServer() { return Server().FindServer(); }
bool TdtmdlORB::ServerRunning() { return Server().ServerRunning(); }
bool TdtmdlORB::StartServer() { return Server().StartServer(); }
bool TdtmdlORB::StopServer() { return Server().StopServer(); }

// ---------------------------------------------------------------- location

std::string TdtmdlORB::ExtractServer(std::string_view str) {
  auto p = str.find(':');
  if (p == std::string_view::npos || p == 0 || str[0] == '/') return {};
  if (p == 1 && std::isalpha(static_cast<unsigned char>(str[0]))) return {};  // a drive letter
  return std::string(str.substr(0, p));
}

std::string TdtmdlORB::ExtractBDPath(std::string_view str) {
  if (ExtractServer(str).empty()) return std::string(str);
  return std::string(str.substr(str.find(':') + 1));
}

std::string TdtmdlORB::DataBaseName() const {
  if (ibdtbsORB_) return ibdtbsORB_->DatabaseName();
  return ReadSetting("BDPath", "");
}

void TdtmdlORB::SetDataBaseName(const std::string& name) {
  if (!fReg_) throw ERailObjError(DMErrorMessage(TDMErrors{dmerrNotWorkWithReg}, ownerName_));
  fReg_->OpenKey(kRegKey, true);
  fReg_->WriteString("BDPath", name);
  if (ibdtbsORB_) ibdtbsORB_->SetDatabaseName(name);
}

std::string TdtmdlORB::lhDataBaseName() const {
  std::string name = DataBaseName();
  if (!SameText(ExtractServer(name), "localhost") || !fUseLocalHost_) return name;
  return ExtractBDPath(name);
}

std::string TdtmdlORB::ConnectionName() const {
  std::string name = ReadSetting("BDPath", "");
  if (ExtractServer(name).empty() && fUseLocalHost_) name = "localhost:" + name;
  return name;
}

void TdtmdlORB::SetUseLocalHost(bool v) {
  fUseLocalHost_ = v;
  if (fReg_) {
    fReg_->OpenKey(kRegKey, true);
    fReg_->WriteBool("UseLocalHost", v);
  }
}

int TdtmdlORB::GetClientsCount() {
  if (!fReg_) throw ERegistryException("no store");
  fReg_->OpenKey(kRegKey, true);
  return fReg_->ReadInteger("ClientsCount");
}

void TdtmdlORB::SetClientsCount(int v) {
  if (!fReg_) throw ERegistryException("no store");
  fReg_->OpenKey(kRegKey, true);
  fReg_->WriteInteger("ClientsCount", v);
}

void TdtmdlORB::IncClientsCount() {
  if (!fReg_) throw ERegistryException("no store");
  fReg_->OpenKey(kRegKey, true);
  fReg_->ModifyInteger("ClientsCount", [](std::optional<int> v) { return v.value_or(0) + 1; });
}

void TdtmdlORB::DecClientsCount() {
  if (!fReg_) throw ERegistryException("no store");
  fReg_->OpenKey(kRegKey, true);
  fReg_->ModifyInteger("ClientsCount", [](std::optional<int> v) { return v.value_or(0) - 1; });
}

// -------------------------------------------------------------- connection

std::string TdtmdlORB::Password() const {
  std::string env = GetEnvVar("ORB_DB_PASSWORD");
  if (!env.empty()) return env;
  return ReadSetting("Password", kDefaultPassword);
}

std::string TdtmdlORB::IsqlPath() const { return ReadSetting("IsqlPath", "/usr/bin/isql-fb"); }
std::string TdtmdlORB::GbakPath() const { return ReadSetting("GbakPath", "/usr/bin/gbak"); }
std::string TdtmdlORB::AdminUser() const { return ReadSetting("AdminUser", "SYSDBA"); }

std::vector<std::pair<std::string, std::string>> TdtmdlORB::ToolEnvironment() const {
  std::vector<std::pair<std::string, std::string>> env{{"ISC_USER", AdminUser()}};
  std::string pw = Password();
  if (!pw.empty()) env.emplace_back("ISC_PASSWORD", pw);
  env.emplace_back("FIREBIRD", fServerPath_);
  // File names are UTF-8 whatever locale the program was started with.
  env.emplace_back("LC_ALL", "C.UTF-8");
  return env;
}

void TdtmdlORB::Connect(const std::string& userName) {
  // The database may have moved to another server since the module was
  // made (the server dialog of a retry): its server is looked at anew.
  if (kindKnown_) CheckServer();
  // The program of this kind that held the lock may have ended since: a
  // retry takes the lock anew.
  if (kindKnown_ && !lock_ && mdlerrs_.Contains(dmerrMutexAlreadyCreated)) {
    mdlerrs_.Exclude(dmerrMutexAlreadyCreated);
    TakeLock();
  }
  if (!mdlerrs_.Empty()) throw ERailObjError(StartUpErrorMessage());
  if (ibdtbsORB_) DisConnect();
  ibdtbsORB_ = std::make_unique<FbDatabase>();
  ibtrnsctnORB_ = std::make_unique<FbTransaction>(*ibdtbsORB_);
  ibsqlORB_ = std::make_unique<FbStatement>(*ibdtbsORB_, *ibtrnsctnORB_);
  ibqrORB_ = std::make_unique<FbStatement>(*ibdtbsORB_, *ibtrnsctnORB_);
  FbConnectParams p;
  p.UserName = userName;
  p.Password = Password();
  p.CharSet = "UTF8";
  // A server that does not answer is given up after a few seconds, never
  // waited for without end.
  p.ConnectTimeout = StrToIntDef(ReadSetting("ConnectTimeout", std::to_string(kConnectTimeout)), kConnectTimeout);
  ibdtbsORB_->SetParams(p);
  // A call the server leaves unanswered this long makes the module ask the
  // server on a connection of its own; one that does not answer that either
  // is given up (a lost connection), one that does is waited for.
  ibdtbsORB_->CallTimeout = StrToIntDef(ReadSetting("CallTimeout", std::to_string(kCallTimeout)), kCallTimeout);
  ibdtbsORB_->SetDatabaseName(ConnectionName());
  ibdtbsORB_->OnStatement = [this](const std::string& s) {
    if (traceFlags_ != 0 && OnTrace) OnTrace(s);
  };
  try {
    ibdtbsORB_->Open();
  } catch (const EDatabaseError& e) {
    const std::string name = ibdtbsORB_->DatabaseName();
    const std::string reason = ibdtbsORB_->CutReason();
    DisConnect();
    std::string told = ConnectFailureText(e, name, userName, reason);
    if (EngineFailureOf(e) == TEngineFailure::Other && reason.empty() && !OurText(e.Message()))
      told += "\r\n" + e.Message();  // nothing better to tell
    if (!OurText(e.Message())) LogEngineError(told, e.EngineText());
    throw e.Retold(told);
  } catch (...) {
    DisConnect();
    throw;
  }
  userName_ = userName;
}

bool TdtmdlORB::OurText(const std::string& text) {
  // The engine's texts are English; this program's own (a wait the user
  // ended, an empty name) are Russian.
  return !text.empty() && static_cast<unsigned char>(text[0]) >= 0x80;
}

std::string TdtmdlORB::ConnectFailureText(const EDatabaseError& e, const std::string& name,
                                          const std::string& userName, const std::string& reason) {
  if (TrimRight(ExtractBDPath(name)).empty())
    return "Не удалось подключиться к БД: не задан файл БД (значение BDPath в registry.ini).";
  const std::string server = ExtractServer(name);
  if (OurText(e.Message())) {
    // Told already in the user's words (a wait the user ended).
    const std::string head = server.empty() ? std::string() : "Нет связи с сервером БД " + server + ".\r\n";
    return head + e.Message();
  }
  if (!reason.empty())
    return (server.empty() ? std::string("Сервер БД недоступен") : "Нет связи с сервером БД " + server) +
           ": " + reason + ".";
  std::string text = EngineFailureText(e, name, userName);
  if (EngineFailureOf(e) == TEngineFailure::LostConnection)
    text = "Нет связи с сервером БД " + server + ".";  // lost while being made: never reached
  return text.empty() ? "Не удалось подключиться к БД " + name + "." : text;
}

void TdtmdlORB::DisConnect() {
  lost_ = false;
  if (!ibdtbsORB_) return;
  // A close never waits on a server that does not answer: after a moment its
  // connections are cut (the server rolls back what they held).
  std::shared_ptr<void> bound = ibdtbsORB_->BoundCalls(kCloseLimit);
  try {
    if (ibqrORB_) ibqrORB_->Close();
    if (ibsqlORB_) ibsqlORB_->Close();
  } catch (...) {
  }
  ibqrORB_.reset();
  ibsqlORB_.reset();
  ibspORB_.reset();
  opDepth_ = 0;
  try {
    ibdtbsORB_->Close();
  } catch (...) {
  }
  ibtrnsctnORB_.reset();
  bound.reset();  // before the connection it watches goes
  ibdtbsORB_.reset();
}

bool TdtmdlORB::Connected() const { return lost_ || (ibdtbsORB_ && ibdtbsORB_->Connected()); }

void TdtmdlORB::RequireConnected() const {
  if (lost_) throw ELostConnection(kLostConnection);
  if (!ibdtbsORB_ || !ibdtbsORB_->Connected()) throw ERailObjError(kNotConnected);
}

void TdtmdlORB::LostConnection(const std::exception& cause) {
  lost_ = true;
  const std::string text = cause.what();
  const std::string cut = ibdtbsORB_ ? ibdtbsORB_->CutReason() : std::string();
  std::string reason;
  if (text.empty() || text == kLostConnection) {
  } else if (OurText(text)) {
    reason = text;  // told already in the user's words
  } else {
    const std::string server = ExtractServer(ibdtbsORB_ ? ibdtbsORB_->DatabaseName() : DataBaseName());
    reason = !cut.empty() ? "Причина: " + cut + "."
                          : "Причина: сервер БД " + server + " разорвал соединение (остановлен или перезапущен).";
    LogEngineError(std::string(kLostConnection) + " " + reason, text);
  }
  throw ELostConnection(reason.empty() ? std::string(kLostConnection) : std::string(kLostConnection) + "\r\n" + reason);
}

template <class F>
auto TdtmdlORB::OnConnection(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const EDatabaseError& e) {
    if (e.ConnectionLost()) LostConnection(e);
    if (OurText(e.Message())) throw;
    // The engine's usual failures in the user's words (a damaged file, a
    // lock conflict); its own text goes to the log. The error keeps its
    // codes: who asks for a lock conflict still finds it.
    const std::string told = EngineFailureText(e, ibdtbsORB_ ? ibdtbsORB_->DatabaseName() : DataBaseName(), userName_);
    if (told.empty()) throw;
    LogEngineError(told, e.EngineText());
    throw e.Retold(told);
  }
}

void TdtmdlORB::Reconnect() {
  // The broken connection is dropped without a word to the server; the
  // new one is bounded by the connect time-out.
  std::string user = userName_;
  DisConnect();
  lost_ = true;
  try {
    Connect(user);
  } catch (const EDatabaseError& e) {
    userName_ = user;
    LostConnection(e);
  }
  lost_ = false;
  if (OnReconnected) OnReconnected();
}

void TdtmdlORB::ReadAgainAfterRestart(const std::function<void()>& read) {
  const bool lostBefore = lost_;
  try {
    read();
  } catch (const ELostConnection&) {
    if (lostBefore || !lost_ || opDepth_ > 0 || (ibdtbsORB_ && !ibdtbsORB_->CutReason().empty())) throw;
    read();
  }
}

void TdtmdlORB::SetTraceFlags(int flags) { traceFlags_ = flags; }

void TdtmdlORB::StartTransaction() {
  if (lost_ && opDepth_ == 0 && !userName_.empty()) Reconnect();
  RequireConnected();
  if (ibtrnsctnORB_->Active()) {
    // An earlier operation left its transaction open: what it holds is not
    // known to be whole, so it is undone, not committed.
    AbandonTransaction();
    throw ERailObjError(kStaleTransaction);
  }
  try {
    ibtrnsctnORB_->Start();
  } catch (const EDatabaseError& e) {
    bool lost = e.ConnectionLost();
    if (!lost) {
      try {
        lost = !ServerRunning();
      } catch (...) {
        lost = true;
      }
    }
    if (lost) LostConnection(e);
    throw;
  }
}

void TdtmdlORB::Commit() {
  if (!ibtrnsctnORB_ || !ibtrnsctnORB_->Active()) return;
  ResetFastFields();
  ResetFields();
  OnConnection([&] { ibtrnsctnORB_->Commit(); });
}

void TdtmdlORB::Rollback() {
  if (!ibtrnsctnORB_ || !ibtrnsctnORB_->Active()) return;
  ResetFastFields();
  ResetFields();
  ibtrnsctnORB_->Rollback();
}

bool TdtmdlORB::InTransaction() const { return ibtrnsctnORB_ && ibtrnsctnORB_->Active(); }

namespace {

// A statement text without the terminator a script line may carry.
SqlCommand WithoutTerminator(const SqlCommand& cmd) {
  std::string t = TrimRight(cmd.Text());
  if (!t.empty() && t.back() == ';') {
    t.pop_back();
    return SqlCommand(TrimRight(t), cmd.Params());
  }
  return cmd;
}

}  // namespace

void TdtmdlORB::SendFastSQL(const SqlCommand& cmd) {
  RequireConnected();
  OnConnection([&] { ibsqlORB_->ExecQuery(WithoutTerminator(cmd)); });
}

void TdtmdlORB::SendSQL(const SqlCommand& cmd) {
  RequireConnected();
  OnConnection([&] { ibqrORB_->ExecQuery(WithoutTerminator(cmd)); });
}

void TdtmdlORB::ResetFastFields() {
  if (ibsqlORB_) ibsqlORB_->Close();
}

void TdtmdlORB::ResetFields() {
  if (ibqrORB_) ibqrORB_->Close();
}

void TdtmdlORB::NextRecordFast() {
  RequireConnected();
  OnConnection([&] { ibsqlORB_->Next(); });
}

void TdtmdlORB::NextRecord() {
  RequireConnected();
  OnConnection([&] { ibqrORB_->Next(); });
}

bool TdtmdlORB::EofFast() const { return !ibsqlORB_ || ibsqlORB_->Eof(); }
bool TdtmdlORB::Eof() const { return !ibqrORB_ || ibqrORB_->Eof(); }

FbField TdtmdlORB::FastFieldByName(std::string_view name) const {
  RequireConnected();
  return ibsqlORB_->FieldByName(name);
}

FbField TdtmdlORB::QueryFieldByName(std::string_view name) const {
  RequireConnected();
  return ibqrORB_->FieldByName(name);
}

std::unique_ptr<std::istream> TdtmdlORB::FieldToBlobStream(std::string_view name) const {
  RequireConnected();
  return ibqrORB_->FieldToBlobStream(name);
}

void TdtmdlORB::ExecKeyStatement(std::string_view sqlText, int key) {
  RunStatement([&] { SendFastSQL(SqlFormat(sqlText, {key})); });
}

void TdtmdlORB::AbandonTransaction() noexcept {
  try {
    ResetFastFields();
    ResetFields();
    Rollback();
  } catch (...) {
  }
}

void TdtmdlORB::InOwnTransaction(const std::function<void()>& body) {
  StartTransaction();
  try {
    body();
    Commit();
  } catch (...) {
    AbandonTransaction();
    throw;
  }
}

void TdtmdlORB::PrepareAhead(const std::vector<SqlCommand>& commands) {
  InOwnTransaction([&] {
    for (const SqlCommand& cmd : commands)
      OnConnection([&] { FbStatement(*ibdtbsORB_, *ibtrnsctnORB_).Prepare(cmd); });
  });
}

void TdtmdlORB::RunOperation(const std::function<void()>& body) {
  if (opDepth_ == 0) {
    InOwnTransaction([&] {
      ++opDepth_;
      try {
        body();
      } catch (...) {
        --opDepth_;
        throw;
      }
      --opDepth_;
    });
    return;
  }
  // Inside a running operation: a savepoint of this depth.
  RequireConnected();
  std::string name = "ORB_OP_" + std::to_string(opDepth_);
  ResetFastFields();
  OnConnection([&] { ibdtbsORB_->ExecuteImmediate(*ibtrnsctnORB_, "SAVEPOINT " + name); });
  ++opDepth_;
  try {
    body();
    --opDepth_;
  } catch (...) {
    --opDepth_;
    ResetFastFields();
    ResetFields();
    try {
      ibdtbsORB_->ExecuteImmediate(*ibtrnsctnORB_, "ROLLBACK TO SAVEPOINT " + name);
    } catch (...) {
    }
    throw;
  }
  ResetFastFields();
  OnConnection([&] { ibdtbsORB_->ExecuteImmediate(*ibtrnsctnORB_, "RELEASE SAVEPOINT " + name + " ONLY"); });
}

void TdtmdlORB::ReadTogether(const std::function<void()>& reads) {
  if (opDepth_ > 0) {
    reads();
    return;
  }
  bool ran = false, raised = false;
  try {
    RunOperation([&] {
      ran = true;
      try {
        reads();
      } catch (...) {
        raised = true;
        throw;
      }
    });
  } catch (const ELostConnection&) {
    throw;  // as the first read alone would raise it
  } catch (...) {
    if (raised) throw;
    // Not started: each read on its own. Done but not committed: what the
    // reads read stands (nothing was written).
    if (!ran) reads();
  }
}

void TdtmdlORB::RunStatement(const std::function<void()>& body) {
  if (opDepth_ == 0) {
    RunOperation(body);
    return;
  }
  RequireConnected();
  ResetFastFields();
  try {
    body();
  } catch (...) {
    try {
      ResetFastFields();
    } catch (...) {
    }
    throw;
  }
}

int TdtmdlORB::NewObjectKey(const std::string& kind) {
  return OperationInt(*this, SqlFormat(sqlNewObjectKey, {kind}), "OBJ_KEY");
}

std::vector<std::vector<int>> TdtmdlORB::NewObjectKeys(const std::vector<std::pair<std::string, int>>& counts) {
  // One block: the key procedure called as often as each kind needs (its
  // text the same for the same number of kinds).
  std::string decls, body;
  std::vector<SqlParam> params;
  for (std::size_t k = 0; k < counts.size(); ++k) {
    const std::string n = std::to_string(k);
    decls += (k ? ", " : "") + ("K" + n + " VARCHAR(30) CHARACTER SET UTF8 = ?, N" + n + " BIGINT = ?");
    body += "KIND_NO = " + n + "; I = 0;\nWHILE (I < N" + n + ") DO BEGIN SELECT OBJ_KEY FROM NEW_OBJECT_KEY(:K" + n +
            ") INTO :OBJ_KEY; SUSPEND; I = I + 1; END\n";
    params.emplace_back(counts[k].first);
    params.emplace_back(static_cast<long long>(std::max(0, counts[k].second)));
  }
  std::vector<std::vector<int>> keys(counts.size());
  if (counts.empty()) return keys;
  const SqlCommand cmd("EXECUTE BLOCK (" + decls + ") RETURNS (KIND_NO INTEGER, OBJ_KEY INTEGER) AS DECLARE I INTEGER;\nBEGIN\n" +
                           body + "END",
                       std::move(params));
  RunStatement([&] {
    ForEachFastRecord(cmd, [&] {
      keys.at(static_cast<std::size_t>(FastFieldByName("KIND_NO").AsInteger()))
          .push_back(FastFieldByName("OBJ_KEY").AsInteger());
    });
  });
  for (std::size_t k = 0; k < counts.size(); ++k)
    if (static_cast<int>(keys[k].size()) != std::max(0, counts[k].second))
      throw ERailObjError("Ключи объектов выданы не все: " + counts[k].first);
  return keys;
}

// ----------------------------------------------------------------- version

int TdtmdlORB::ORBBDVersion() {
  if (!Connected()) return 0;
  int v = 0;
  RunOperation([&] {
    SendFastSQL(SqlFormat(sqlGetBDVersion, {}));
    v = FastFieldByName("VERSION").AsInteger();
    ResetFastFields();
  });
  return v;
}

bool TdtmdlORB::CheckBDVersion(int& currentBDVersion) {
  currentBDVersion = ORBBDVersion();
  return currentBDVersion == CurrentBDVersion();
}

// ------------------------------------------------------------- preferences

void TdtmdlORB::GetBDPreferences() {
  fBDPref_.Clear();
  fDefBDPref_.Clear();
  RunOperation([&] {
    ForEachFastRecord(SqlFormat(sqlSelectPreferences, {}), [&] {
      std::string caption = FastFieldByName("CAPTION").AsString();
      auto type = reinterpret_cast<void*>(static_cast<std::intptr_t>(FastFieldByName("PREF_TYPE").AsInteger()));
      fBDPref_.AddObject(caption + "=" + FastFieldByName("PREF_VALUE").AsString(), type);
      fDefBDPref_.AddObject(caption + "=" + FastFieldByName("DEF_VALUE").AsString(), type);
    });
  });
}

const TStringList& TdtmdlORB::BDPref() {
  GetBDPreferences();
  return fBDPref_;
}

const TStringList& TdtmdlORB::DefBDPref() {
  GetBDPreferences();
  return fDefBDPref_;
}

int TdtmdlORB::PreferenceType(const TStringList& list, int index) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(list.Objects(index)));
}

void TdtmdlORB::SetBDPref(const TStringList& value) {
  fBDPref_.SetCommaText(value.CommaText());
  InOwnTransaction([&] {
    for (int i = 0; i < fBDPref_.Count(); ++i) {
      SendFastSQL(SqlFormat(sqlUpdatePreference, {fBDPref_.ValueFromIndex(i), fBDPref_.Names(i)}));
      ResetFastFields();
    }
  });
}

// ----------------------------------------------------------------- filters

void TdtmdlORB::BuildFilterClause(std::string_view roadText, std::string_view divisionText, SqlCommand& where,
                                  bool useFindName, std::string_view nameText) const {
  where.Clear();
  if (fFltrRoad_ > 0 && fRailStructFiltr_) {
    if (fFltrDivis_ <= 0) {
      where = SqlCommand::Raw(" where ") + SqlFormat(roadText, {fFltrRoad_});
    } else {
      std::string both = std::string(roadText) + " and " + std::string(divisionText);
      where = SqlCommand::Raw(" where ") + SqlFormat(both, {fFltrRoad_, fFltrDivis_});
    }
  }
  const std::string& name = useFindName ? fFindFltrName_ : fFltrName_;
  if (!name.empty() && !nameText.empty()) {
    // The name is a parameter: whatever it holds ('%', apostrophes) it is
    // never read as part of the statement.
    if (!where.Empty())
      where += SqlCommand::Raw(" and ") + SqlFormat(nameText, {name});
    else
      where = SqlCommand::Raw(" where ") + SqlFormat(nameText, {name});
  }
}

}  // namespace orb

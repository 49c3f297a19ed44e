// The data module of the railway-object database: which program it serves,
// that program kind's data-module lock, where the database is (the settings
// key of the configuration store), the database server, the connection with
// its one transaction, statement and query, scripts, the structure version,
// the preferences table, the filter clauses of the listing operations, and
// the maintenance of the database through the command-line tools.
//
// Settings (configuration store, key \Software\ORB\ORB ALS\ORBBD):
//   BDPath        the database: a file path (the embedded engine opens it in
//                 the program), or server, ":" and path ("host:/db/orb.fdb",
//                 "host/3051:/db/orb.fdb")
//   UseLocalHost  put "localhost:" in front of a path without server (a local
//                 server instead of the embedded engine); false when missing
//   ClientsCount  data modules alive on the machine
//   ServerPath    the Firebird root of the programs (FIREBIRD); default
//                 <install root>/Firebird/, made when missing
//   IsqlPath, GbakPath   the command-line tools (/usr/bin/isql-fb, /usr/bin/gbak)
//   AdminUser     the user of the tools (SYSDBA)
//   Password      the password of the programs' users and of the tools; the
//                 environment variable ORB_DB_PASSWORD takes precedence. The
//                 default is the value the database has always been installed
//                 with; change it together with the server's users.
//   ManageLocalServer, ServerStartCommand, ServerStopCommand   whether and how
//                 the programs start and stop a local server
// Passwords go to the connection and, for the tools, into their environment
// (ISC_USER / ISC_PASSWORD); never onto a command line, into a script or a log.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

#include "database/firebird.h"
#include "database/isql_runner.h"
#include "database/server_control.h"
#include "database/sql_command.h"
#include "platform/named_lock.h"
#include "platform/registry.h"
#include "platform/string_list.h"
#include "platform/user_messages.h"

namespace orb {

enum TDMError : std::uint8_t {
  dmerrUnknownDMForm,
  dmerrMutexNotCreated,
  dmerrMutexAlreadyCreated,
  dmerrNotWorkWithReg,
  dmerrNotFirebirdVar,
  dmerrServerNotFound,
  dmerrServerNotStarted
};

// A set of start-up errors in one byte: bit values 1, 2, 4 … 64 in the order above.
class TDMErrors {
 public:
  constexpr TDMErrors() = default;
  constexpr explicit TDMErrors(std::uint8_t bits) : bits_(bits) {}
  constexpr bool Contains(TDMError e) const { return (bits_ & Bit(e)) != 0; }
  constexpr void Include(TDMError e) { bits_ = static_cast<std::uint8_t>(bits_ | Bit(e)); }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr std::uint8_t Bits() const { return bits_; }
  constexpr bool operator==(const TDMErrors&) const = default;

 private:
  static constexpr std::uint8_t Bit(TDMError e) { return static_cast<std::uint8_t>(1u << e); }
  std::uint8_t bits_ = 0;
};

// The message of the first error of the set in the order of TDMError; "" for
// an empty set. ownerName fills the unknown-owner message.
std::string DMErrorMessage(TDMErrors errors, const std::string& ownerName);

using TChangeLoadedProcent = std::function<void(int loadedProcent)>;

// The process environment as the data module uses it (a fake in tests).
class IDataModuleEnvironment {
 public:
  virtual ~IDataModuleEnvironment() = default;
  virtual std::string Get(const std::string& name) = 0;
  // Sets the variable for this program (and the tools it starts); true when
  // it reads back as set.
  virtual bool Set(const std::string& name, const std::string& value) = 0;
};

class TProcessEnvironment : public IDataModuleEnvironment {
 public:
  std::string Get(const std::string& name) override;
  bool Set(const std::string& name, const std::string& value) override;
};

// What a data module is built on; empty members take the machine's own.
struct TDataModuleDeps {
  // The configuration store file (default: the install root's registry.ini).
  std::filesystem::path RegistryFile;
  std::shared_ptr<IDataModuleEnvironment> Environment;
  // The server control (default: from BDPath and the settings).
  std::shared_ptr<IServerControl> Server;
};

class TdtmdlORB {
 public:
  static constexpr char kOwnerBDEditor[] = "frmBDEditorMain";
  static constexpr char kOwnerTerminal[] = "frmTermMain";
  static constexpr char kOwnerViewer[] = "FormOpenFileORBBD";
  static constexpr char kRegKey[] = "\\Software\\ORB\\ORB ALS\\ORBBD\\";
  static constexpr char kOldRegKey[] = "\\Software\\ORBBD\\";
  static constexpr char kDefaultPassword[] = "plumtrees";

  // The program kind comes from the owner form's name ("frmBDEditorMain",
  // "frmTermMain", "FormOpenFileORBBD", compared exactly). Start-up problems
  // are recorded; Connect raises the first of them.
  explicit TdtmdlORB(const std::string& ownerName, TDataModuleDeps deps = {});
  TdtmdlORB(TORBPro kind, TDataModuleDeps deps = {});
  ~TdtmdlORB();
  TdtmdlORB(const TdtmdlORB&) = delete;
  TdtmdlORB& operator=(const TdtmdlORB&) = delete;

  static std::string OwnerNameOf(TORBPro kind);

  TDMErrors ModuleErrors() const { return mdlerrs_; }
  TORBPro ProgramKind() const { return orbpro_; }
  bool HoldsLock() const { return lock_ && lock_->Held(); }

  // ---- server (embedded: always found and running) ----
  bool FindServer();
  bool ServerRunning();
  bool StartServer();
  bool StopServer();
  const std::string& ServerPath() const { return fServerPath_; }

  // ---- database location ----
  // server part: the text before the first ':' unless the text is a local
  // path (it starts with '/', or the ':' follows a single drive letter);
  // "" when there is none. The path part is the rest (the whole text without
  // a server part).
  static std::string ExtractServer(std::string_view str);
  static std::string ExtractBDPath(std::string_view str);
  // The connection's name when connected, else the stored BDPath.
  std::string DataBaseName() const;
  void SetDataBaseName(const std::string& name);
  std::string lhDataBaseName() const;
  std::string DataBasePath() const { return ExtractBDPath(DataBaseName()); }
  std::string ServerName() const { return ExtractServer(DataBaseName()); }
  // The name a connection opens: BDPath, with "localhost:" in front of a
  // path without server part when UseLocalHost is on.
  std::string ConnectionName() const;
  bool UseLocalHost() const { return fUseLocalHost_; }
  void SetUseLocalHost(bool v);

  int GetClientsCount();
  void SetClientsCount(int v);
  void IncClientsCount();
  void DecClientsCount();

  // ---- connection ----
  // Raises the first start-up error as ERailObjError; otherwise connects as
  // userName (TERMINAL, BDEDITOR). A connection already open is closed
  // first; a failed open leaves the module disconnected.
  void Connect(const std::string& userName);
  // Harmless when not connected; errors of the close are ignored.
  void DisConnect();
  bool Connected() const;
  const std::string& UserName() const { return userName_; }

  // Starts the module's transaction. A transaction still active from an
  // earlier operation is rolled back and the start raises ERailObjError
  // (nothing half-done is ever committed); a server that is gone raises
  // "Потеряно соединение с сервером!".
  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const;

  void SendFastSQL(const SqlCommand& cmd);
  void SendSQL(const SqlCommand& cmd);
  void ResetFastFields();
  void ResetFields();
  void NextRecordFast();
  void NextRecord();
  bool EofFast() const;
  bool Eof() const;
  FbField FastFieldByName(std::string_view name) const;
  FbField QueryFieldByName(std::string_view name) const;
  std::unique_ptr<std::istream> FieldToBlobStream(std::string_view name) const;
  // One statement in its own transaction, its %D filled with key.
  void ExecKeyStatement(std::string_view sqlText, int key);

  // ---- version ----
  int ORBBDVersion();
  static constexpr int CurrentBDVersion() { return 65; }
  // The version of this module's database; true when it is CurrentBDVersion.
  bool CheckBDVersion(int& currentBDVersion);

  // ---- scripts ----
  int TraceFlags() const { return traceFlags_; }
  void SetTraceFlags(int flags);
  // Receives every executed statement while TraceFlags is not 0.
  std::function<void(const std::string&)> OnTrace;
  std::function<void(const std::string& error, int line)> OnParseError;
  bool UseCurrentBD() const { return useCurrentBD_; }
  void SetUseCurrentBD(bool v) { useCurrentBD_ = v; }
  // Validates the lines, then runs them on the module's connection.
  void ExecScript(const TStringList& script);
  // Runs a script file (UTF-8) without validating it.
  void ExecScript(const std::filesystem::path& fileName);
  // Kept for the callers that still name them; they do nothing.
  void CheckUser(const std::string&) {}
  void ExecScriptWithISQL(const std::string&, const TScriptProgressProc&) {}

  // ---- preferences ----
  void GetBDPreferences();
  // CAPTION=PREF_VALUE lines in PREF_KEY order, each line's object the
  // PREF_TYPE (PreferenceType reads it).
  const TStringList& BDPref();
  void SetBDPref(const TStringList& value);
  const TStringList& DefBDPref();
  static int PreferenceType(const TStringList& list, int index);

  // ---- filters ----
  int FltrRoad() const { return fFltrRoad_; }
  void SetFltrRoad(int v) { fFltrRoad_ = v; }
  int FltrDivis() const { return fFltrDivis_; }
  void SetFltrDivis(int v) { fFltrDivis_ = v; }
  const std::string& FltrName() const { return fFltrName_; }
  void SetFltrName(std::string v) { fFltrName_ = std::move(v); }
  const std::string& FindFltrName() const { return fFindFltrName_; }
  void SetFindFltrName(std::string v) { fFindFltrName_ = std::move(v); }
  bool RailStructFiltr() const { return fRailStructFiltr_; }
  void SetRailStructFiltr(bool v) { fRailStructFiltr_ = v; }
  // The where clause of the road, division and name filters (values bound).
  void BuildFilterClause(std::string_view roadText, std::string_view divisionText, SqlCommand& where,
                         bool useFindName, std::string_view nameText) const;

  // ---- events ----
  TChangeLoadedProcent OnChangeLoadedProcent;
  TScriptProgressProc OnScriptProgressProc;

  // ---- maintenance ----
  // Creates the database BDName with the structure of SQLDir/ScriptFile.
  bool CreateBD(const std::string& bdName, const std::string& scriptFile, const std::string& sqlDir,
                const std::string& logDir);
  // Upgrades the connected database from version currentBDVersion to 65.
  bool UpdateBDVersion(int currentBDVersion, const std::string& scriptFile, const std::string& sqlDir,
                       const std::string& logDir);
  // The script lines UpdateBDVersion runs (without the dropping of the old
  // server code, which it reads from the connected database).
  static std::vector<std::string> BuildUpdateScriptList(int currentBDVersion, const std::string& sqlDir);
  static std::vector<std::string> UpdateRepairLines(int currentBDVersion);
  // DROP statements of the view, triggers, procedures, functions and
  // exceptions of the connected database, dependants first.
  std::vector<std::string> DropServerCodeLines();
  // A backup of the database (gbak) beside it before an upgrade; its name,
  // "" when none was made.
  std::string CreateAutoBDBackup(const std::string& bdVersion);
  bool ReserveBD(const std::string& bdCopyName, const std::string& logDir, std::string& errMsg);
  bool RestoreBD(const std::string& bdCopyName, const std::string& bdName, const std::string& logDir,
                 std::string& errMsg);
  static std::string CheckGBAKLog(const std::string& logName);
  bool CheckDatabaseTriggers();
  bool SetTriggersToActive(const std::string& scriptFile, const std::string& sqlDir, const std::string& logDir);
  bool BranchOrdinsOffset(const std::string& scriptFile, const std::string& sqlDir, const std::string& logDir,
                          int branchKey, float ordinsOffset);
  // Called between reads of a tool's output.
  std::function<void()> ProcessMessages;

  // Settings of the tools.
  std::string IsqlPath() const;
  std::string GbakPath() const;
  std::string AdminUser() const;
  // The environment a tool gets: ISC_USER, ISC_PASSWORD (when set), FIREBIRD.
  std::vector<std::pair<std::string, std::string>> ToolEnvironment() const;
  // The password of the programs' users (never shown or logged).
  std::string Password() const;

  // The light statement and the query (the other Parts build on them).
  FbStatement* FastStatement() const { return ibsqlORB_.get(); }
  FbStatement* Query() const { return ibqrORB_.get(); }
  FbDatabase* Database() const { return ibdtbsORB_.get(); }

 private:
  void Init(TDataModuleDeps deps);
  void TakeLock();
  void SetupFirebirdVariable();
  void SetupRegistryKey();
  IServerControl& Server();
  std::string ReadSetting(const char* name, const std::string& def) const;
  bool ReadBoolSetting(const char* name, bool def) const;
  void RequireConnected() const;
  bool RunScriptWithISQL(const std::vector<std::string>& lines, const std::string& scriptPath,
                         const std::string& logPrefix, const std::string& errPrefix, const std::string& logDir,
                         const std::string& description, int waitLimit, int tailLimit);
  std::string RunGbak(const std::vector<std::string>& args, const std::string& resultFile,
                      const std::string& logName);

  std::string ownerName_;
  TDMErrors mdlerrs_;
  TORBPro orbpro_ = TORBPro::orbproBDEditor;
  bool kindKnown_ = false;
  std::unique_ptr<TNamedLock> lock_;
  std::unique_ptr<TRegistryStore> fReg_;
  std::shared_ptr<IDataModuleEnvironment> env_;
  std::shared_ptr<IServerControl> server_;
  bool serverInjected_ = false;
  std::string fServerPath_;
  std::string VarFirebird_;
  std::string AnotherVarFirebird_;
  bool firebirdChanged_ = false;
  bool fUseLocalHost_ = false;
  bool countIncremented_ = false;

  std::unique_ptr<FbDatabase> ibdtbsORB_;
  std::unique_ptr<FbTransaction> ibtrnsctnORB_;
  std::unique_ptr<FbStatement> ibsqlORB_;
  std::unique_ptr<FbStatement> ibqrORB_;
  std::string userName_;
  int traceFlags_ = 0;
  bool useCurrentBD_ = true;

  int fFltrRoad_ = 0;
  int fFltrDivis_ = 0;
  std::string fFltrName_;
  std::string fFindFltrName_;
  bool fRailStructFiltr_ = true;
  TStringList fBDPref_;
  TStringList fDefBDPref_;
  TScriptProgress progress_;
};

// The program's data module, where a program sets one.
extern TdtmdlORB* dtmdlORB;

}  // namespace orb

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
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database/firebird.h"
#include "database/isql_runner.h"
#include "database/rail_divisions.h"
#include "database/server_control.h"
#include "database/sql_batch.h"
#include "database/sql_command.h"
#include "database/trip_files.h"
#include "model/rail_objects_branch.h"
#include "model/rail_objects_block.h"
#include "model/rail_objects_haul.h"
#include "model/rail_objects_node.h"
#include "model/rail_objects_saut.h"
#include "model/rail_objects_station.h"
#include "model/rail_objects_tc.h"
#include "platform/enum_bits.h"
#include "platform/named_lock.h"
#include "platform/registry.h"
#include "platform/string_list.h"
#include "platform/user_messages.h"

namespace orb {

class TORBBranches;
class TBlockResults;

// The connection to the server broke (the server stopped, restarted or
// does not answer); the text is "Потеряно соединение с сервером!" with the
// reason on a line of its own. The module connects again at its next
// operation.
class ELostConnection : public ERailObjError {
 public:
  using ERailObjError::ERailObjError;
};

// A row asked for by its key is not in the database: another user deleted
// the object since it was listed.
class EObjectNotFound : public ERailObjError {
 public:
  using ERailObjError::ERailObjError;
};

// A branch line or a route named as another one is: names are unique in
// the database (a line or a route is chosen by its name).
class ENameTaken : public ERailObjError {
 public:
  ENameTaken(bool route, const std::string& name);
};

// Texts with an integer each (ways with their signed numbers, found objects
// with their keys), in the order the database gave them.
using TKeyedList = std::vector<std::pair<std::string, int>>;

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
using TDMErrors = TEnumSet<TDMError>;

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

// The process environment; a variable set is a machine variable
// (SetMachineEnvVar) kept in the configuration store StoreFile (empty: the
// machine's store).
class TProcessEnvironment : public IDataModuleEnvironment {
 public:
  explicit TProcessEnvironment(std::filesystem::path StoreFile = {}) : storeFile_(std::move(StoreFile)) {}
  std::string Get(const std::string& name) override;
  bool Set(const std::string& name, const std::string& value) override;

 private:
  std::filesystem::path storeFile_;
};

// What a data module is built on; empty members take the machine's own.
struct TDataModuleDeps {
  // The configuration store file (default: the install root's registry.ini).
  std::filesystem::path RegistryFile;
  std::shared_ptr<IDataModuleEnvironment> Environment;
  // The server control (default: from BDPath and the settings).
  std::shared_ptr<IServerControl> Server;
  // Where the program's lock lies (default: the run folder of OrbRoot()); a
  // program on another install root keeps its lock there.
  std::filesystem::path LockFolder;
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
  // Connected, or connected until the connection broke (the next operation
  // connects again).
  bool Connected() const;
  // The connection broke and has not been made again yet.
  bool ConnectionLost() const { return lost_; }
  // Called when an operation has made a broken connection again (the
  // program then reads again what it shows).
  std::function<void()> OnReconnected;
  // Runs a read (outside any operation). When the read finds the connection
  // broken by a server that went away meanwhile (a restart; not a wait this
  // side gave up or the user ended), it is run once more: that run connects
  // again. Only for reads: a write is never repeated unseen.
  void ReadAgainAfterRestart(const std::function<void()>& read);
  const std::string& UserName() const { return userName_; }

  // Starts the module's transaction. A transaction still active from an
  // earlier operation is rolled back and the start raises ERailObjError
  // (nothing half-done is ever committed); a server that is gone raises
  // ELostConnection. After a broken connection the module first connects
  // again (ELostConnection when the server still does not answer).
  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const;
  // Prepares each statement once and lets it go, in a transaction of its own:
  // the engine then holds the metadata (and loads the libraries) the
  // statements need, so that their first real run does not wait for that.
  // Nothing is run; an error is passed on and the module stays usable.
  void PrepareAhead(const std::vector<SqlCommand>& commands);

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
  // Sends a query on the fast statement and calls Row for each record (its
  // fields read with FastFieldByName), then resets the fast fields.
  template <class F>
  void ForEachFastRecord(const SqlCommand& cmd, F Row) {
    SendFastSQL(cmd);
    while (!EofFast()) {
      Row();
      NextRecordFast();
    }
    ResetFastFields();
  }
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
  // Whether the connected database holds this build's server code and the
  // unique indexes of the names of branch lines and routes: a database of
  // the current version made by an earlier build may lack them.
  bool ServerCodeCurrent();
  // The script lines that give the connected database the unique name
  // indexes it lacks, each after the names it covers were made distinct
  // (run once the server code is in place).
  std::vector<std::string> NameIndexLines();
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

  // ---- operations ----
  // Runs body in the module's transaction: when no operation of the module
  // is running, in a transaction of its own that is committed when body
  // returns and rolled back when it raises; inside a running operation, in
  // that operation's transaction behind a savepoint, so that a failing body
  // takes back exactly its own statements and the running operation decides
  // what becomes of the rest. A transaction some earlier operation left open
  // is rolled back and reported (StartTransaction), never committed.
  void RunOperation(const std::function<void()>& body);
  // An operation whose body sends one statement and reads what it answers:
  // inside a running operation without a savepoint of its own (a failing
  // statement takes back its own work; a round trip less each way to a
  // server), else as RunOperation.
  void RunStatement(const std::function<void()>& body);
  bool InOperation() const { return opDepth_ > 0; }
  // Reads that each answer their own failure run in one operation: one
  // transaction in place of one per read. When that operation cannot be
  // started they run each on its own, as they would alone; what the reads
  // raise themselves is raised, and so is a lost connection.
  void ReadTogether(const std::function<void()>& reads);
  // A new key of an object kind (BRANCH, STATION, HAUL ...).
  int NewObjectKey(const std::string& kind);
  // For each kind as many new keys as its count, in one statement: the keys
  // NewObjectKey would give one call after the other, kind by kind.
  std::vector<std::vector<int>> NewObjectKeys(const std::vector<std::pair<std::string, int>>& counts);
  // Runs the statements of a batch in the module's transaction; the values
  // its selects answer, by index.
  std::vector<std::string> RunBatch(const SqlBatch& batch);

  // A branch file's hauls are stored a haul at a time in a few statements
  // (few round trips to a server); off: object by object. The rows stored
  // are the same either way; a haul whose statements fail is stored object
  // by object, each failure asked about.
  bool BatchImport = true;

  // ---- roads, divisions, route hauls (the editor's reference data) ----
  std::vector<std::unique_ptr<TRailDivisions>>& RailDivisionsList() { return fRailDivisionsList_; }
  // Index in RailDivisionsList of the road with that key; -1 when none.
  int FindRailNumberByKey(int RailKey) const;
  int RoadIndexByKey(int RoadKey) const { return FindRailNumberByKey(RoadKey); }
  // Hauls offered for a new route (GetRouteView) and the hauls chosen.
  TRouteHauls& RouteSelHauls() { return fRouteSelHauls_; }
  TRouteHauls& RouteHauls() { return fRouteHauls_; }

  // ---- reading railway objects ----
  // The roads in RailDivisionsList, each with its divisions. A failure leaves
  // the roads read so far.
  void GetRoads();
  void GetRoadDivisions(int aRoadIndex);
  // Branch lines of a road (of all roads for 0); 0 on a failure.
  int GetRoadBranchesCount(int aRoadKey);
  // Lists the database's branch lines (road, division and name filters,
  // ordered by name) into the catalogue's branch list.
  void GetBranches(TORBBranches& BranchLines);
  // Lists the routes (name filter; road, division and, with FilterIncorrect,
  // correctness filtered by the server) into the catalogue's route list.
  void FillRoutes(TORBBranches& Branches, bool FilterIncorrect);
  // The content of the catalogue's current branch, route or session line,
  // read into it; nothing without a current line.
  void GetBranchContent(TORBBranches& Branches);
  void FillRouteContent(TORBBranches& Branches);
  void FillSessionContent(TORBBranches& Branches);
  // sqlText (one of the three content texts) with Key: the content stream the
  // server answers, or, when it answers an empty one, the content assembled
  // from the tables, read into the current line.
  void GetContent(TORBBranches& Branches, std::string_view sqlText, int Key);
  // Ways of a branch: name with +number for an even way, -number for an odd one.
  const TKeyedList& GetBranchWays(int BranchKey);
  int GetDirKey(int BranchKey);
  void GetBranchBoundOrdins(int BranchKey, float& MinOrdin, float& MaxOrdin);
  // Single records by key; ERailObjError when the key has no row.
  void GetStnParams(int aNodeKey, TStationParams& StnPrms);
  void GetBlockParams(int aBlockKey, TBlockParams& BlockPrms);
  void GetTranslParams(int aTranslKey, TTranslationParams& TranslPrms);
  void GetJTCParams(int aJTCKey, TJTCParams& JTCPrms);
  // RouteSelHauls refilled: the hauls that continue the previous haul
  // (PrevEndStnKey >= 0), else those of the filters and the begin-station
  // name. A failure leaves the hauls read so far.
  void GetRouteView(const std::string& FltrNameStr, int PrevBegStnKey, int PrevEndStnKey);
  // Nodes of a station: "ordinate   branch" with the branch key.
  const TKeyedList& FindNodes(int StnKey);
  // Stations (with the branch or node key) or hauls (with the branch key)
  // whose (even-end station) name starts with FindString.
  const TKeyedList& FindStnOrHaul(bool FindStation, bool UseBranchKey, const std::string& FindString,
                                  bool WithoutCurrBranch, int BranchKey, int StnKey);
  // The server names the branch line after its end stations.
  void MakeBranchName(int aBranchKey);
  // Lists the catalogue folder into the catalogue's file lines: branch, route
  // and session files of the kinds asked for, or, without kinds, the trip
  // folders. Listing only reads: a trip folder without a session file is
  // listed by its own name (TTripFiles::RepairSessionFile brings the file
  // back when the user opens the trip).
  static void FillFileLines(TORBBranches& Branches, TBranchTypes ShowTypes, bool ShowRootDirFiles);
  // Merges the data of the database BDName into this one with the tool
  // (SQLDir/bd_aggregation.sql made of the two scripts of SQLDir), which
  // works in SQLDir and keeps what it carries over in MergeTempDir.
  bool LoadFromBD(const std::string& BDName, const std::string& ExtractScriptFile, const std::string& LoadScriptFile,
                  const std::string& SQLDir, const std::string& LogDir);
  // The temporary folder of a merge: TBL beside the SQL folder (ORBBD/TBL
  // beside ORBBD/SQL), where the scripts reach it as ../TBL.
  static std::filesystem::path MergeTempDir(const std::string& SQLDir);
  // The loaded branch lines and routes the last merge renamed, because a
  // stored one (or one loaded before) carried the name, each as the user
  // reads it ("ветка "A - C" загружена как "A - C (2)"").
  const std::vector<std::string>& MergeRenames() const { return mergeRenames_; }
  // The blocks of the statements that failed in the last script the tool ran.
  const std::string& LastScriptErrors() const { return lastScriptErrors_; }

  // ---- writing railway objects ----
  // Questions of the branch import ("continue?"); without prompts a failing
  // item takes the whole import back.
  IUserPrompts* Prompts = nullptr;
  void BranchToBase(TBranchParams& aBranchParams, TStationParams& StnPrms1, TStationParams& StnPrms2,
                    THaulParams& HaulPrms);
  // Two stations and their haul, inside the running operation (in one of its
  // own when none runs). StnKey 0: a new station; above 0: an existing
  // station that the line now passes too; -1: a station with a node on this
  // line already (NodeKey).
  void StnAndHaulToBase(const TBranchParams& BranchPrms, TStationParams& StnPrms1, TStationParams& StnPrms2,
                        THaulParams& HaulPrms);
  void AddStation(const TBranchParams& BranchParams, TStationParams& StnPrms1, TStationParams& StnPrms2,
                  THaulParams& HaulPrms);
  void InsertStationToBase(THaulParams& BfrHaulPrms, THaulParams& AftHaulPrms, TStationParams& StnPrms,
                           int PrevNodeKey);
  void UpdateStation(const TStationParams& aStnParams);
  void UpdateHaul(const THaulParams& aHaulParams);
  void UpdateBranch(const TBranchParams& aBranchParams);
  void DeleteBranch(TORBBranches& Branches);
  void DeleteStation(TORBBranches& Branches);
  void DeleteStation(int BranchKey, int StnKey);
  void SplitBranch(int BranchKey, int NodeKey);
  void JoinStations(int StnKey1, int StnKey2, int MainNmb);
  // The key of the station of that name, 0 when there is none.
  int CheckStationUniq(const std::string& StnName);
  // Adds the division to the road when the database lacks it; ERailObjError
  // for a road that is not in RailDivisionsList.
  void CheckDivision(int RoadKey, int Division);
  void UpdateKilometer(const TKilometerParams& KMParams, bool ByValue);

  void HaulWayToBase(THaulWayParams& aHaulWayParams);
  void UpdateHaulWay(TORBBranches& Branches, const THaulWayParams& aHaulWayParams);
  void UpdateHaulWay(int HaulWayKey, const THaulWayParams& aHaulWayParams);
  void DeleteHaulWay(TORBBranches& Branches);
  // The new block keys, one per signal ordinate and one more.
  std::vector<int> BlocksGroupToBase(const TBlockParams& aBlockParams, const std::vector<std::string>& SignOrdins);
  void UpdateBlock(const TBlockParams& aBlockParams);
  void UpdateBlocksGroup(TORBBranches& Branches, const TBlockParams& aBlockParams);
  void UpdateBlocksGroup(int WayKey, const TBlockParams& aBlockParams);
  void DeleteBlocks(TORBBranches& Branches);
  std::vector<int> TranslGroupToBase(const TTranslationParams& aTranslParams, const std::vector<std::string>& SignOrdins);
  void UpdateTransl(const TTranslationParams& aTranslParams);
  void DeleteTransls(TORBBranches& Branches);
  std::vector<int> JTCSToBase(const TJTCParams& aJTCParams, const std::vector<std::string>& JTCsNames,
                              const std::vector<std::string>& Ordins, const std::vector<std::string>& Freqs,
                              const std::vector<std::string>& Modulations);
  void UpdateJTC(const TJTCParams& aJTCParams);
  void DeleteJTCs(TORBBranches& Branches);
  void UpdateTC(const TTCParams& aTCParams);
  void SautToBase(TSautParams& aSautParams);
  void UpdateSaut(TORBBranches& Branches, const TSautParams& aSautParams);
  void UpdateSaut(int SautKey, const TSautParams& aSautParams);
  void DeleteSaut(TORBBranches& Branches);
  void OtherObjToBase(TOtherObjectParams& aObjParams);
  void UpdateOtherObj(TORBBranches& Branches, const TOtherObjectParams& aObjParams);
  void UpdateOtherObj(int ObjKey, const TOtherObjectParams& aObjParams);
  void DeleteOtherObj(TORBBranches& Branches);
  // A route of the hauls "k1 k2 ..." in travel order; its key.
  int RouteToBase(const std::string& RouteString, const std::string& RouteName);
  int InvertRouteToBase(TORBBranches& Branches);
  int InvertRouteToBase(int RouteKey);
  void UpdateRoute(const TRouteParams& aRouteParams);
  // Inside the running operation: ENameTaken when a branch line (a route
  // when route) other than the one of key `key` carries `name` (letter case
  // and blanks at the ends aside).
  void CheckLineNameFree(bool route, int key, const std::string& name);
  // The engine's refusal of a name another user's transaction took
  // meanwhile (the unique index of the names) as ENameTaken; other errors
  // are left alone.
  static void RethrowNameTaken(const std::exception& e, bool route, const std::string& name);
  // The names of the routes that run over a haul of the branch line of key
  // BranchKey (StnKey > 0: over a haul beside that station on it), the
  // routes its deletion takes along; in the running operation.
  std::vector<std::string> RoutesThrough(int BranchKey, int StnKey);
  void DeleteRoute(TORBBranches& Branches);
  // Stores a whole branch line (of two stations or more) read from a file;
  // the new branch key, -1 when nothing was stored. The import is one
  // transaction: a failure the user is not asked about takes everything
  // back; a failing item the user chooses to skip takes back only its own
  // statements; Cancel keeps what was stored so far.
  int BranchLineToBD(TBranchLine& BranchLine);
  int BranchLineToBDFromFile(const std::string& BranchFileName);

  // ---- sessions and results ----
  // The session's parameters from its row; false (session unchanged) on a failure.
  bool UpdateSessionParams(TBranchLine& Session, int aSnKey);
  bool UpdateSessionPath(int SessionKey, const std::string& Path);
  void EditSession(const TSessionParams& SnPrms);
  bool CloseSession(int SessionKey, float BegOrdin, float EndOrdin);
  bool CloseSession(int SessionKey, int FirstHaulIndex, int LastHaulIndex, float BegDistance);
  bool SetSessionFinishTime(int SessionKey);
  void DeleteSession(TORBBranches& Branches);
  void DeleteSession(int SnKey);
  // A session row on a route (or, with two ordinates, on an empty route); its key.
  int CreateSession(int RouteKey, const std::string& SessionGuid, const std::string& SessionPath);
  int CreateSession(float StartOrdin, float EndOrdin, const std::string& SessionGuid, const std::string& SessionPath);
  void CreateSession(const TSessionParams&) {}
  // One block result with all its measurements, in one transaction; its new key.
  int BlockResultsToBase(const TBlockResults& BlockRes);
  // Lists the database's sessions into the catalogue's session lines (name,
  // start and finish date filters; dates bound as dates). A failure leaves
  // the sessions listed so far.
  void FillSessions(TORBBranches& Branches, bool DataInName, bool FilterIncorrect, bool OnlyNotClosed,
                    TDateTime EndDate, TDateTime BeginDate);
  // Loads the current session line's content, reporting progress; false when
  // the session is gone.
  bool FillSessionItem(TORBBranches& Branches);
  static constexpr int kMaxSessionRounds = 3000;

  // ---- trip files (no connection needed) ----
  static std::string FindORBSN(const std::string& aFolder) { return TTripFiles::FindORBSN(aFolder); }
  static std::string FindORBSNBackup(const std::string& aFolder) { return TTripFiles::FindORBSNBackup(aFolder); }
  static std::string FindORBSNBackup2(const std::string& aFolder) { return TTripFiles::FindORBSNBackup2(aFolder); }
  static bool BackupORBSN(const std::string& TripDir) { return TTripFiles::BackupORBSN(TripDir); }
  static bool RestoreORBSN(const std::string& TripDir) { return TTripFiles::RestoreORBSN(TripDir); }
  static bool RestoreSession(const std::string& TripDir, const std::string& NewName) {
    return TTripFiles::RestoreSession(TripDir, NewName);
  }
  std::string CheckResultsDir(const std::string& TripDir) { return TTripFiles::CheckResultsDir(TripDir); }
  std::string BlockResultsBackUp(TBlockResults& BlockRes, const std::string& TripDir) {
    return TTripFiles::BlockResultsBackUp(BlockRes, TripDir);
  }

  // The light statement and the query (the other Parts build on them).
  FbStatement* FastStatement() const { return ibsqlORB_.get(); }
  FbStatement* Query() const { return ibqrORB_.get(); }
  FbDatabase* Database() const { return ibdtbsORB_.get(); }

 private:
  void Init(TDataModuleDeps deps);
  // The server of the database named now: found, started, running.
  void CheckServer();
  // The first start-up error as the user reads it.
  std::string StartUpErrorMessage() const;
  // A Russian sentence on a failed connection, put before the server's own text.
  static std::string ConnectFailureText(const EDatabaseError& e, const std::string& name,
                                        const std::string& userName, const std::string& reason);
  static bool OurText(const std::string& text);
  void TakeLock();
  void SetupFirebirdVariable();
  void SetupRegistryKey();
  IServerControl& Server();
  std::string ReadSetting(const char* name, const std::string& def) const;
  bool ReadBoolSetting(const char* name, bool def) const;
  void RequireConnected() const;
  // Runs a call of the connection; a broken connection is marked and
  // reported as ELostConnection.
  template <class F>
  auto OnConnection(F&& f) -> decltype(f());
  [[noreturn]] void LostConnection(const std::exception& cause);
  void Reconnect();
  bool lost_ = false;
  // Runs body in a transaction of its own (StartTransaction) and commits it;
  // when body or the commit fails, the transaction is abandoned and the
  // error passed on.
  void InOwnTransaction(const std::function<void()>& body);
  // After a failure: the statements closed and the transaction rolled back;
  // a failing rollback is ignored, so the first error is the one reported.
  void AbandonTransaction() noexcept;
  bool RunScriptWithISQL(const std::vector<std::string>& lines, const std::string& scriptPath,
                         const std::string& logPrefix, const std::string& errPrefix, const std::string& logDir,
                         const std::string& description, int waitLimit, int tailLimit,
                         const std::filesystem::path& workingDir = {});
  std::string RunGbak(const std::vector<std::string>& args, const std::string& resultFile,
                      const std::string& logName);

  std::string ownerName_;
  std::string lastScriptErrors_;
  std::vector<std::string> mergeRenames_;
  TDMErrors mdlerrs_;
  // Why the machine's store (registry.ini) could not be used: its path and
  // the reason, told with "Ошибка доступа к системному реестру!".
  std::string regFailure_;
  void RegistryFailed(const std::exception& e, const std::filesystem::path& file);
  TORBPro orbpro_ = TORBPro::orbproBDEditor;
  bool kindKnown_ = false;
  std::unique_ptr<TNamedLock> lock_;
  std::filesystem::path lockFolder_;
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

  // Operations and their savepoints.
  int opDepth_ = 0;
  std::unique_ptr<FbStatement> ibspORB_;
  // Reference data and result lists of the editor's operations.
  std::vector<std::unique_ptr<TRailDivisions>> fRailDivisionsList_;
  TRouteHauls fRouteSelHauls_;
  TRouteHauls fRouteHauls_;
  TKeyedList strnglstWays_;
  TKeyedList fFindNodes_;
  TKeyedList fFindResults_;

  bool StoreHaulContent(THaul& Haul, int NewHaulKey);
  bool StoreHaulContentAtOnce(THaul& Haul, int NewHaulKey);
  void StoreHaulBatches(THaul& Haul, int NewHaulKey);
  bool StoreHaulObjects(THaul& Haul, int NewHaulKey);
  bool DivisionPresent(int RoadKey, int Division);
  // Road and division pairs of the import under way found in the database.
  std::set<std::pair<int, int>> importDivisions_;
  bool AskContinue(const std::exception& e);
};

// The program's data module, where a program sets one.
extern TdtmdlORB* dtmdlORB;

}  // namespace orb

// The editor's road to its database: the choice of server and file, the
// connection as "BDEDITOR", the version rules (65 is used as it is, 9 to 64
// is offered an update after a copy of the file, and so is a 65 whose server
// code an earlier build made; anything else is refused),
// the retry box, and the maintenance commands: create, open, save as, backup,
// restore, merge another database, and the debug panel's script runner.
//
// The data module is reached through IEditorDatabase (TDataModuleDatabase
// over the real one), the user through IUserPrompts and IFileDialogs.
#pragma once
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/prompts.h"
#include "platform/string_list.h"

namespace orb {

// The title of every box that tells a lost or refused connection to the
// database server.
inline constexpr char kConnectionTitle[] = "Соединение с БД";

// The title of the box that tells the failure e: kConnectionTitle for a
// lost connection, whatever the command; otherwise the command's own.
std::string FailureTitle(const std::exception& e, const std::string& commandTitle);

class TdtmdlORB;

// What the connection and maintenance need of the data module.
class IEditorDatabase {
 public:
  virtual ~IEditorDatabase() = default;
  virtual std::string DataBaseName() const = 0;
  virtual void SetDataBaseName(const std::string& name) = 0;
  virtual std::string ServerName() const = 0;
  virtual std::string DataBasePath() const = 0;
  virtual bool Connected() const = 0;
  virtual void Connect(const std::string& userName) = 0;
  virtual void DisConnect() = 0;
  virtual bool CheckBDVersion(int& version) = 0;
  // Whether the database holds this build's server code (see
  // TdtmdlORB::ServerCodeCurrent).
  virtual bool ServerCodeCurrent() { return true; }
  virtual bool UpdateBDVersion(int version, const std::string& script, const std::string& sqlDir,
                               const std::string& logDir) = 0;
  virtual std::string CreateAutoBDBackup(const std::string& versionText) = 0;
  virtual void GetRoads() = 0;
  virtual void GetBDPreferences() = 0;
  // Reads that each answer their own failure, in one transaction (see
  // TdtmdlORB::ReadTogether).
  virtual void ReadTogether(const std::function<void()>& reads) = 0;
  virtual void SetTraceFlags(int flags) = 0;
  virtual bool CreateBD(const std::string& name, const std::string& script, const std::string& sqlDir,
                        const std::string& logDir) = 0;
  virtual bool ReserveBD(const std::string& copy, const std::string& logDir, std::string& error) = 0;
  virtual bool RestoreBD(const std::string& copy, const std::string& name, const std::string& logDir,
                         std::string& error) = 0;
  virtual bool LoadFromBD(const std::string& other, const std::string& extractScript, const std::string& loadScript,
                          const std::string& sqlDir, const std::string& logDir) = 0;
  // Why the last script of the tool failed, as a user reads it; empty when
  // no statement failed.
  virtual std::string LastScriptFailure(const std::string& other) const = 0;
  // The loaded branch lines and routes the last merge renamed (a stored one
  // carried the name), as the user reads them.
  virtual std::vector<std::string> MergeRenames() const { return {}; }
  virtual void StartTransaction() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  virtual void ExecScript(const TStringList& lines) = 0;
};

class TDataModuleDatabase : public IEditorDatabase {
 public:
  explicit TDataModuleDatabase(TdtmdlORB& dm) : dm_(dm) {}
  std::string DataBaseName() const override;
  void SetDataBaseName(const std::string& name) override;
  std::string ServerName() const override;
  std::string DataBasePath() const override;
  bool Connected() const override;
  void Connect(const std::string& userName) override;
  void DisConnect() override;
  bool CheckBDVersion(int& version) override;
  bool ServerCodeCurrent() override;
  bool UpdateBDVersion(int version, const std::string& script, const std::string& sqlDir,
                       const std::string& logDir) override;
  std::string CreateAutoBDBackup(const std::string& versionText) override;
  void GetRoads() override;
  void GetBDPreferences() override;
  void ReadTogether(const std::function<void()>& reads) override;
  void SetTraceFlags(int flags) override;
  bool CreateBD(const std::string& name, const std::string& script, const std::string& sqlDir,
                const std::string& logDir) override;
  bool ReserveBD(const std::string& copy, const std::string& logDir, std::string& error) override;
  bool RestoreBD(const std::string& copy, const std::string& name, const std::string& logDir,
                 std::string& error) override;
  bool LoadFromBD(const std::string& other, const std::string& extractScript, const std::string& loadScript,
                  const std::string& sqlDir, const std::string& logDir) override;
  std::string LastScriptFailure(const std::string& other) const override;
  std::vector<std::string> MergeRenames() const override;
  void StartTransaction() override;
  void Commit() override;
  void Rollback() override;
  void ExecScript(const TStringList& lines) override;

 private:
  TdtmdlORB& dm_;
};

// Save and open dialogs. A filter is "caption|mask|caption|mask…".
class IFileDialogs {
 public:
  virtual ~IFileDialogs() = default;
  // The chosen file (the default extension appended when none was typed), or
  // nothing when cancelled.
  virtual std::optional<std::string> SaveFile(const std::string& title, const std::string& defaultExt,
                                              const std::string& filter, const std::string& initialDir,
                                              const std::string& initialName) = 0;
  virtual std::optional<std::string> OpenFile(const std::string& title, const std::string& defaultExt,
                                              const std::string& filter, const std::string& initialDir) = 0;
};

inline constexpr char kFdbFilter[] = "БД Firebird (*.fdb)|*.fdb|Все файлы|*.*";
inline constexpr char kFbkFilter[] = "Резервные копии БД (*.fbk)|*.fbk|Все файлы|*.*";
inline constexpr char kFbkOpenFilter[] = "БД Firebird (*.fbk)|*.fbk|Все файлы|*.*";
inline constexpr char kSqlFilter[] = "Cкрипты SQL (*.sql)|*.sql|Все файлы|*.*";  // a Latin "C"
inline constexpr int kOldestBDVersion = 9;
inline constexpr char kEditorUser[] = "BDEDITOR";
// The name proposed for the database of a start with none set.
inline constexpr char kFirstDatabaseName[] = "orb.fdb";

class TConnectionFlow {
 public:
  TConnectionFlow(IEditorDatabase& db, IUserPrompts& prompts, IFileDialogs& dialogs)
      : db_(db), prompts_(prompts), dialogs_(dialogs) {}

  // Folders of the scripts and logs, the program's folder.
  std::string SQLDir, LogDir, ProgramDir;
  bool DebugMode = false;
  // The program's start with no database set (no BDPath): ConnectToDB says
  // so first and offers a new database in ProgramDir/ORBBD through the path
  // of "Создать БД" (once).
  bool OfferCreateAtStart = false;
  // The editor was started with a Dorvik folder (an ignored connection then
  // drops the railway filter).
  bool HasDorvikPath = false;

  // ---- the main window's parts ----
  // The server and file dialog; true for OK (it sets the database name).
  std::function<bool()> ChooseDatabase;
  // Filter menus emptied before a connection round.
  std::function<void()> OnClearFilters;
  // Connected and checked: fill the railway menu.
  std::function<void()> OnConnected;
  // "Пропустить": the catalogue is emptied; the argument tells that the
  // railway filter is to be dropped.
  std::function<void(bool dropRoadFilter)> OnIgnored;
  // "Прервать" at start-up: the window closes as on a normal close.
  std::function<void()> OnCloseProgram;

  bool BDLoaded() const { return bdLoaded_; }

  // The connection loop; false only when the program is to end.
  bool ConnectToDB(bool startUp);
  bool SelectDBPath(bool skip);
  // Connects and checks the version (and, for the editor's own database,
  // the server code: a database merged from is only read).
  bool ConnectAndCheckVersion(bool skip, std::string& error, bool ownDatabase = true);
  bool OfferBDUpdate(int fileVersion);
  bool MakeBackupBeforeUpdate(const std::string& versionText);

  // ---- commands: true when the display is to be refreshed ----
  bool OpenDB();
  bool CreateDB();
  void SaveDBAs();
  void BackupDB();
  bool RestoreDB();
  bool LoadFromDB();

  // ---- debug panel ----
  // Runs the script box's lines in a transaction; an error rolls back and
  // shows "Ошибка при выполнении скрипта".
  void RunScript(const TStringList& lines);
  void ParseError(const std::string& error, const std::string& sql, int line);
  void ShowMemory();

 private:
  bool Reconnect();
  // The start with no database set: the question, then the path of "Создать
  // БД" with the name proposed; empty when no database was made, else
  // whether the program goes on (as ConnectToDB).
  std::optional<bool> OfferFirstDatabase();
  std::optional<bool> CreateNewDB(const std::string& initialName);
  // Leaves the open database for the one named and connects to it.
  bool ConnectTo(const std::string& name);
  // Copies the database file (disconnecting meanwhile); true when the copy exists.
  bool CopyDatabaseFile(const std::string& target);
  bool IsOtherComputer() const;
  std::string InitialDir() const;

  IEditorDatabase& db_;
  IUserPrompts& prompts_;
  IFileDialogs& dialogs_;
  bool bdLoaded_ = false;
};

}  // namespace orb

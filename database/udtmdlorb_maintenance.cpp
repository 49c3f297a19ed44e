// Maintenance of the database through the command-line tools: creating it,
// upgrading its structure, backing it up and restoring it, switching its
// triggers on, shifting the ordinates of a branch line.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <system_error>

#include "database/engine_errors.h"
#include "database/sqlstrings.h"
#include "database/udtmdlorb.h"
#include "model/rail_objects_types.h"
#include "platform/cp1251.h"
#include "platform/datetime.h"
#include "platform/format.h"
#include "platform/process.h"

namespace orb {

namespace fs = std::filesystem;

namespace {

constexpr int kUpdateVersions[] = {13, 16, 24, 26, 31, 32, 33, 34, 35, 36, 37, 39, 41, 42, 54, 56, 58, 60};
constexpr char kGbakExiting[] = "gbak:Exiting before completion due to errors";
constexpr int kGbakTimeoutMs = 300000;

std::string TimeStamp() { return FormatDateTime("dd.mm.yy hh-nn-ss", Now()); }

// The lines of a script file of the SQL folder (UTF-8). A file that cannot be
// read raises.
std::vector<std::string> ReadScriptLines(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw Exception("Не удалось открыть файл " + file.string());
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TStringList l;
  l.SetText(text);
  return l.StringsVector();
}

// Scripts are UTF-8 (SET NAMES UTF8): the tool passes file names as they
// stand, and the database turns the texts into its own code page.
void WriteScript(const fs::path& file, const std::vector<std::string>& lines, long long& length) {
  std::string bytes;
  for (const auto& l : lines) bytes += l + "\n";
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw Exception("Не удалось записать файл " + file.string());
  length = static_cast<long long>(bytes.size());
}

std::string QuoteIdent(const std::string& name) {
  bool simple = !name.empty() && std::isupper(static_cast<unsigned char>(name[0]));
  for (char c : name)
    if (!(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_' ||
          c == '$'))
      simple = false;
  if (simple) return name;
  return "\"" + StringReplaceAll(name, "\"", "\"\"") + "\"";
}

fs::path InDir(const std::string& dir, const std::string& name) { return fs::path(dir) / name; }

// A database name as it stands in the tool's CREATE or CONNECT line, whose
// quoted name ends at the next quote whatever follows: a quote or a line
// break in it would let the rest of the name act as part of the script, so
// such a name is refused.
const std::string& ScriptDatabaseName(const std::string& name) {
  for (unsigned char c : name)
    if (c < 32 || c == '\'' || c == '"') throw Exception("Недопустимое имя файла базы данных: " + name);
  return name;
}

// The opening lines of a maintenance script: its settings and the line that
// creates or opens the database.
std::vector<std::string> ScriptHead(const std::string& openLine) {
  return {"SET AUTODDL ON;", sqlSetDialect, sqlSetNames, openLine};
}

// The line that opens the module's own database (the connected one, else the
// one it would connect to).
std::string ConnectOwnDatabase(const TdtmdlORB& dm) {
  return ScriptFormat(sqlConnect, {ScriptDatabaseName(dm.Connected() ? dm.DataBaseName() : dm.ConnectionName())});
}

}  // namespace

// ------------------------------------------------------------------ isql

bool TdtmdlORB::RunScriptWithISQL(const std::vector<std::string>& lines, const std::string& scriptPath,
                                  const std::string& logPrefix, const std::string& errPrefix,
                                  const std::string& logDir, const std::string& description, int waitLimit,
                                  int tailLimit, const fs::path& workingDir) {
  long long length = 0;
  WriteScript(scriptPath, lines, length);
  std::error_code ec;
  fs::create_directories(logDir, ec);
  std::string stamp = TimeStamp();
  TIsqlRun run;
  run.Argv = {IsqlPath(), "-i", scriptPath, "-q", "-e", "-m", "-b"};
  run.Environment = ToolEnvironment();
  run.WorkingDirectory = workingDir;
  run.ScriptName = scriptPath;
  run.LogFile = InDir(logDir, logPrefix + stamp + ".txt").string();
  run.ErrFile = InDir(logDir, errPrefix + stamp + ".txt").string();
  run.Description = description;
  run.ScriptLength = length;
  run.WaitLimitMs = waitLimit;
  run.TailLimitMs = tailLimit;
  run.ProcessMessages = ProcessMessages;
  lastScriptErrors_.clear();
  run.Errors = &lastScriptErrors_;
  progress_.SetProc(&OnScriptProgressProc);
  return RunISQL(run, progress_);
}

bool TdtmdlORB::CreateBD(const std::string& bdName, const std::string& scriptFile, const std::string& sqlDir,
                         const std::string& logDir) {
  std::vector<std::string> lines = ScriptHead(ScriptFormat(sqlCreateDatabase, {ScriptDatabaseName(bdName)}));
  auto body = ReadScriptLines(InDir(sqlDir, scriptFile));
  lines.insert(lines.end(), body.begin(), body.end());
  lines.push_back("COMMIT;");
  std::string script = InDir(sqlDir, fs::path(scriptFile).stem().string() + "_wcrt.sql").string();
  // A database on a server cannot be looked for here: the tool's result is all.
  if (!ExtractServer(bdName).empty())
    return RunScriptWithISQL(lines, script, "CREATE_ORBBD_LOG ", "CREATE_ORBBD_ERR ", logDir,
                             "cоздание нового файла БД.", 600000, 15000);
  // The database's folder is made once its name is accepted; what a failed
  // creation leaves (a half-built file on a full disk, the folders made for
  // it) is removed again, a database that was there before never.
  std::error_code ec;
  const bool existed = fs::exists(fs::symlink_status(bdName, ec));
  std::vector<fs::path> madeDirs;
  for (fs::path d = fs::path(bdName).parent_path(); !d.empty() && !fs::exists(d, ec); d = d.parent_path()) {
    madeDirs.push_back(d);
    if (d == d.parent_path()) break;
  }
  fs::create_directories(fs::path(bdName).parent_path(), ec);
  auto removeLeftovers = [&] {
    if (existed) return;
    fs::remove(bdName, ec);
    for (const fs::path& d : madeDirs) fs::remove(d, ec);  // innermost first; only when empty
  };
  bool ok = false;
  try {
    ok = RunScriptWithISQL(lines, script, "CREATE_ORBBD_LOG ", "CREATE_ORBBD_ERR ", logDir,
                           "cоздание нового файла БД.", 600000, 15000) &&
         fs::exists(bdName, ec);
  } catch (...) {
    removeLeftovers();
    throw;
  }
  if (!ok) removeLeftovers();
  return ok;
}

std::vector<std::string> TdtmdlORB::BuildUpdateScriptList(int currentBDVersion, const std::string& sqlDir) {
  std::vector<std::string> lines;
  std::string dir = sqlDir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  for (int n : kUpdateVersions) {
    if (currentBDVersion >= n) continue;
    auto l = ReadScriptLines(FormatPoint("%s/update_v%d.sql", {dir, n}));
    lines.insert(lines.end(), l.begin(), l.end());
  }
  return lines;
}

std::vector<std::string> TdtmdlORB::UpdateRepairLines(int v) {
  std::vector<std::string> lines;
  if (v < 32) lines.insert(lines.end(), {"update blocks set block_length = 0;", "COMMIT;"});
  if (v < 60)
    lines.insert(lines.end(), {"--УДАЛЕНИЕ НЕСВЯЗАННЫХ СО СТАНЦИЯМИ ПЕРЕГОНОВ, ОСТАВШИХСЯ В БД ИЗ-ЗА ОШИБКИ",
                               "EXECUTE PROCEDURE DELETE_INCORRECT_HAULS;", "COMMIT;"});
  if (v <= 60) lines.insert(lines.end(), {"EXECUTE PROCEDURE DELETE_UNUSED_STATIONS;", "COMMIT;"});
  if (v < 63)
    lines.insert(lines.end(), {"--СОЗДАНИЕ НАПРАВЛЕНИЙ ПО ВЕТКАМ", "EXECUTE PROCEDURE REFRESH_NODES_DIRECTIONS;",
                               "COMMIT;"});
  if (v < 64) lines.insert(lines.end(), {"--УДАЛЕНИЕ СЕАНСОВ", "DELETE FROM SESSIONS;", "COMMIT;"});
  lines.insert(lines.end(), {"EXECUTE PROCEDURE CHECK_BRANCH_OBJECTS_GENER;", "COMMIT;"});
  return lines;
}

namespace {

// The unique indexes of the names of branch lines and routes (as the tables'
// script makes them) and the kind SET_LINE_NAME takes for each.
struct NameIndex {
  const char* Name;
  const char* Kind;
  const char* Create;
};
constexpr NameIndex kNameIndexes[] = {
    {"UX_BRANCH_LINES_NAME", "BRANCH",
     "CREATE UNIQUE INDEX UX_BRANCH_LINES_NAME ON BRANCH_LINES COMPUTED BY "
     "(IIF(TRIM(NAME) = '', ASCII_CHAR(1) || BRANCH_KEY, UPPER(TRIM(NAME))));"},
    {"UX_ROUTES_NAME", "ROUTE",
     "CREATE UNIQUE INDEX UX_ROUTES_NAME ON ROUTES COMPUTED BY "
     "(IIF(TRIM(NAME) = '', ASCII_CHAR(1) || ROUTE_KEY, UPPER(TRIM(NAME))));"},
};
// Procedures of the server code that earlier builds of the same version
// lacked.
constexpr const char* kNewestProcedures[] = {"SET_LINE_NAME", "LOADED_LINE_NOTE"};

// Whether the system table holds an object of the name (within the running
// operation).
bool SystemObjectExists(TdtmdlORB& dm, const char* table, const char* nameField, const char* name) {
  dm.SendFastSQL(SqlCommand::Raw(std::string("select count(*) as N from ") + table + " where " + nameField + " = '" +
                                 name + "'"));
  const bool exists = dm.FastFieldByName("N").AsInteger() > 0;
  dm.ResetFastFields();
  return exists;
}

}  // namespace

bool TdtmdlORB::ServerCodeCurrent() {
  RequireConnected();
  bool current = true;
  RunOperation([&] {
    for (const char* p : kNewestProcedures)
      if (!SystemObjectExists(*this, "RDB$PROCEDURES", "RDB$PROCEDURE_NAME", p)) current = false;
    for (const NameIndex& i : kNameIndexes)
      if (!SystemObjectExists(*this, "RDB$INDICES", "RDB$INDEX_NAME", i.Name)) current = false;
  });
  return current;
}

std::vector<std::string> TdtmdlORB::NameIndexLines() {
  RequireConnected();
  std::vector<std::string> lines;
  InOwnTransaction([&] {
    for (const NameIndex& i : kNameIndexes)
      if (!SystemObjectExists(*this, "RDB$INDICES", "RDB$INDEX_NAME", i.Name))
        lines.insert(lines.end(), {std::string("EXECUTE PROCEDURE UNIQUE_LINE_NAMES('") + i.Kind + "');", "COMMIT;",
                                   i.Create, "COMMIT;"});
  });
  return lines;
}

std::vector<std::string> TdtmdlORB::DropServerCodeLines() {
  RequireConnected();
  // One object of the server code: kind letter (V view, T trigger, P
  // procedure, F function, E exception) and name.
  struct Obj {
    char Kind;
    std::string Name;
    bool Legacy = false;
  };
  std::vector<Obj> objs;
  std::multimap<std::string, std::string> deps;  // dependant -> depended on (keys "K:NAME")
  auto key = [](char k, const std::string& n) { return std::string(1, k) + ":" + n; };
  auto kindOf = [](int type) -> char {
    switch (type) {
      case 0:
      case 1:
        return 'V';
      case 2:
        return 'T';
      case 5:
        return 'P';
      case 7:
        return 'E';
      case 15:
        return 'F';
      default:
        return 0;
    }
  };
  InOwnTransaction([&] {
    auto readNames = [&](const char* sql, char kind) {
      ForEachFastRecord(SqlCommand::Raw(sql), [&] {
        Obj o{kind, Trim(FastFieldByName("NAME").AsString())};
        if (FastStatement()->HasField("LEGACY")) o.Legacy = FastFieldByName("LEGACY").AsInteger() == 1;
        objs.push_back(o);
      });
    };
    readNames("select RDB$RELATION_NAME as NAME from RDB$RELATIONS where RDB$RELATION_NAME = 'ROUTE_VIEW' "
              "and RDB$VIEW_BLR is not null",
              'V');
    readNames("select RDB$TRIGGER_NAME as NAME from RDB$TRIGGERS where coalesce(RDB$SYSTEM_FLAG, 0) = 0", 'T');
    readNames("select RDB$PROCEDURE_NAME as NAME from RDB$PROCEDURES where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
              "and RDB$PACKAGE_NAME is null",
              'P');
    readNames("select RDB$FUNCTION_NAME as NAME, coalesce(RDB$LEGACY_FLAG, 0) as LEGACY from RDB$FUNCTIONS "
              "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$PACKAGE_NAME is null",
              'F');
    readNames("select RDB$EXCEPTION_NAME as NAME from RDB$EXCEPTIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0", 'E');
    ForEachFastRecord(SqlCommand::Raw("select RDB$DEPENDENT_NAME as DEP_NAME, RDB$DEPENDENT_TYPE as DEP_TYPE, "
                                      "RDB$DEPENDED_ON_NAME as ON_NAME, RDB$DEPENDED_ON_TYPE as ON_TYPE "
                                      "from RDB$DEPENDENCIES"),
                      [&] {
                        char ka = kindOf(FastFieldByName("DEP_TYPE").AsInteger());
                        char kb = kindOf(FastFieldByName("ON_TYPE").AsInteger());
                        if (ka && kb)
                          deps.emplace(key(ka, Trim(FastFieldByName("DEP_NAME").AsString())),
                                       key(kb, Trim(FastFieldByName("ON_NAME").AsString())));
                      });
  });
  // Dependants first: an object is dropped once nothing left depends on it.
  const std::string kindOrder = "VTPFE";
  std::stable_sort(objs.begin(), objs.end(), [&](const Obj& a, const Obj& b) {
    auto ia = kindOrder.find(a.Kind), ib = kindOrder.find(b.Kind);
    return ia != ib ? ia < ib : a.Name < b.Name;
  });
  std::set<std::string> left;
  for (const auto& o : objs) left.insert(key(o.Kind, o.Name));
  std::vector<std::string> lines;
  std::vector<bool> done(objs.size(), false);
  auto dropLine = [](const Obj& o) {
    switch (o.Kind) {
      case 'V':
        return "DROP VIEW " + QuoteIdent(o.Name) + ";";
      case 'T':
        return "DROP TRIGGER " + QuoteIdent(o.Name) + ";";
      case 'P':
        return "DROP PROCEDURE " + QuoteIdent(o.Name) + ";";
      case 'F':
        return std::string(o.Legacy ? "DROP EXTERNAL FUNCTION " : "DROP FUNCTION ") + QuoteIdent(o.Name) + ";";
      default:
        return "DROP EXCEPTION " + QuoteIdent(o.Name) + ";";
    }
  };
  for (std::size_t round = 0; round < objs.size(); ++round) {
    bool progress = false;
    for (std::size_t i = 0; i < objs.size(); ++i) {
      if (done[i]) continue;
      std::string k = key(objs[i].Kind, objs[i].Name);
      bool needed = false;
      for (const auto& [a, b] : deps)
        if (b == k && a != k && left.count(a)) needed = true;
      if (needed) continue;
      lines.push_back(dropLine(objs[i]));
      done[i] = true;
      left.erase(k);
      progress = true;
    }
    if (!progress) break;
  }
  for (std::size_t i = 0; i < objs.size(); ++i)
    if (!done[i]) lines.push_back(dropLine(objs[i]));  // a cycle: dropped in one transaction
  return lines;
}

bool TdtmdlORB::UpdateBDVersion(int currentBDVersion, const std::string& scriptFile, const std::string& sqlDir,
                                const std::string& logDir) {
  RequireConnected();
  std::string dbName = DataBaseName();
  std::vector<std::string> lines{"SET AUTODDL OFF;", sqlSetDialect, sqlSetNames, ScriptFormat(sqlConnect, {ScriptDatabaseName(dbName)})};
  auto drops = DropServerCodeLines();
  lines.insert(lines.end(), drops.begin(), drops.end());
  lines.push_back("COMMIT;");
  auto updates = BuildUpdateScriptList(currentBDVersion, sqlDir);
  lines.insert(lines.end(), updates.begin(), updates.end());
  auto code = ReadScriptLines(InDir(sqlDir, scriptFile));
  lines.insert(lines.end(), code.begin(), code.end());
  lines.push_back("COMMIT;");
  auto repairs = UpdateRepairLines(currentBDVersion);
  lines.insert(lines.end(), repairs.begin(), repairs.end());
  // The unique name indexes last: the code that numbers the names is in
  // place by then, and a failure leaves it there.
  auto indexes = NameIndexLines();
  lines.insert(lines.end(), indexes.begin(), indexes.end());
  std::string script = InDir(sqlDir, fs::path(scriptFile).stem().string() + "_wconn.sql").string();

  // The server code about to be dropped must not be in use by this program's
  // own connection: it is closed for the run and opened again afterwards.
  std::string user = userName_;
  DisConnect();
  bool ok = false;
  try {
    ok = RunScriptWithISQL(lines, script, "UPDATE_ORBBD_LOG ", "UPDATE_ORBBD_ERR ", logDir, "обновление версии БД.",
                           1800000, 15000);
  } catch (...) {
    Connect(user);
    throw;
  }
  Connect(user);
  return ok;
}

// --------------------------------------------------------------- backups

std::string TdtmdlORB::CheckGBAKLog(const std::string& logName) {
  try {
    std::ifstream in(logName, std::ios::binary);
    if (!in) throw Exception("Не удалось открыть файл " + logName);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TStringList lines;
    lines.SetText(text);
    for (int i = 0; i < lines.Count(); ++i) {
      if (SameText(Trim(lines.Strings(i)), kGbakExiting)) return i == 0 ? lines.Strings(i) : lines.Strings(i - 1);
    }
    return {};
  } catch (const std::exception& e) {
    return e.what();
  }
}

std::string TdtmdlORB::RunGbak(const std::vector<std::string>& args, const std::string& resultFile,
                               const std::string& logName) {
  std::vector<std::string> argv{GbakPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  TExecOptions options;
  options.Environment = ToolEnvironment();
  TExecResult r;
  try {
    r = ExecAndWait(argv, logName, kGbakTimeoutMs, options);
  } catch (...) {
    return "Ошибка при выполнении GBAK!";
  }
  if (!r.Started || r.TimedOut || !r.Exited) return "Ошибка при выполнении GBAK!";
  // A tool that failed says why in its log; that goes before the missing file.
  std::string msg = CheckGBAKLog(logName);
  if (!msg.empty()) {
    // The engine's words (English) in the user's, naming the server or the
    // file; they go to the log.
    if (OurText(msg)) return msg;
    std::vector<std::string> names;
    for (const std::string& a : args)
      if (!a.empty() && a[0] != '-') names.push_back(a);
    return ToolFailureText(msg, names);
  }
  if (ExtractServer(resultFile).empty() && !fs::exists(resultFile)) return "Не найден восстановленный файл!";
  if (r.ExitCode != 0) return "Ошибка при выполнении GBAK!";
  return {};
}

bool TdtmdlORB::ReserveBD(const std::string& bdCopyName, const std::string& logDir, std::string& errMsg) {
  errMsg.clear();
  std::error_code ec;
  fs::create_directories(logDir, ec);
  std::string log = InDir(logDir, "RESERVE_ORBBD_LOG " + TimeStamp() + ".txt").string();
  std::string db = Connected() ? DataBaseName() : ConnectionName();
  errMsg = RunGbak({"-b", "-g", "-v", db, bdCopyName}, bdCopyName, log);
  return errMsg.empty();
}

bool TdtmdlORB::RestoreBD(const std::string& bdCopyName, const std::string& bdName, const std::string& logDir,
                          std::string& errMsg) {
  errMsg.clear();
  std::error_code ec;
  fs::create_directories(logDir, ec);
  std::string log = InDir(logDir, "RESTORE_ORBBD_LOG " + TimeStamp() + ".txt").string();
  const bool local = ExtractServer(bdName).empty();
  const bool existed = local && fs::exists(bdName, ec);
  errMsg = RunGbak({"-c", "-v", bdCopyName, bdName}, bdName, log);
  // A restore that broke off leaves a file the engine keeps shut down: the
  // file it made itself goes again (one that was there before is never
  // touched: the tool does not write over a file).
  if (!errMsg.empty() && local && !existed) fs::remove(bdName, ec);
  return errMsg.empty();
}

std::string TdtmdlORB::CreateAutoBDBackup(const std::string& bdVersion) {
  std::string version = bdVersion.empty() ? "65" : bdVersion;
  fs::path p = DataBasePath();
  std::string stamp = TimeStamp();
  std::string name = p.stem().string() + FormatPoint(" BACKUP V%s ", {version}) + stamp + ".fbk";
  // A database on a server is backed up into the install root's backup folder.
  fs::path dir = ServerName().empty() ? p.parent_path() : OrbRoot() / "backup";
  std::error_code ec;
  fs::create_directories(dir, ec);
  std::string copy = (dir / name).string();
  fs::path log = dir / ("RESERVE_ORBBD_LOG " + stamp + ".txt");
  std::string db = Connected() ? DataBaseName() : ConnectionName();
  std::string err = RunGbak({"-b", "-g", "-v", db, copy}, copy, log.string());
  if (!err.empty()) return {};
  // The log of a successful backup is of no further use beside the database.
  fs::remove(log, ec);
  return fs::exists(copy) ? copy : std::string();
}

// -------------------------------------------------------------- triggers

bool TdtmdlORB::CheckDatabaseTriggers() {
  bool active = false;
  InOwnTransaction([&] {
    SendFastSQL(SqlFormat(sqlCheckTriggersState, {}));
    active = FastFieldByName("OUT_ACTIVE").AsInteger() == 1;
    ResetFastFields();
  });
  return active;
}

bool TdtmdlORB::SetTriggersToActive(const std::string& scriptFile, const std::string& sqlDir,
                                    const std::string& logDir) {
  std::vector<std::string> lines = ScriptHead(ConnectOwnDatabase(*this));
  lines.insert(lines.end(), {"COMMIT;", ScriptFormat(sqlSetTriggersActive, {1}), "COMMIT;"});
  std::string script = InDir(sqlDir, scriptFile).string();
  long long length = 0;
  WriteScript(script, lines, length);
  std::error_code ec;
  fs::create_directories(logDir, ec);
  std::string log = InDir(logDir, "TRIGGERS_ACTIVE_ORBBD_LOG " + TimeStamp() + ".txt").string();
  TExecOptions options;
  options.Environment = ToolEnvironment();
  TExecResult r = ExecAndWait({IsqlPath(), "-i", script, "-q", "-e", "-m", "-b"}, log, 60000, options);
  if (!r.Success()) return false;
  std::ifstream in(log, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.find("Statement failed") == std::string::npos;
}

bool TdtmdlORB::BranchOrdinsOffset(const std::string& scriptFile, const std::string& sqlDir,
                                   const std::string& logDir, int branchKey, float ordinsOffset) {
  std::vector<std::string> lines = ScriptHead(ConnectOwnDatabase(*this));
  lines.insert(lines.end(), {"COMMIT;",
                             ScriptFormat(sqlSetTriggersActive, {0}),
                             "COMMIT;",
                             "ALTER TRIGGER BRANCH_NODES_AU0 ACTIVE;",
                             "ALTER TRIGGER KILOMETRES_BI0 ACTIVE;",
                             "COMMIT;",
                             ScriptFormat(sqlBranchOrdinsOffset, {branchKey, static_cast<double>(ordinsOffset)}),
                             "COMMIT;",
                             "ALTER TRIGGER BRANCH_NODES_AU0 INACTIVE;",
                             "ALTER TRIGGER KILOMETRES_BI0 INACTIVE;",
                             "COMMIT;",
                             ScriptFormat(sqlSetTriggersActive, {1}),
                             "COMMIT;"});
  std::string script = InDir(sqlDir, scriptFile).string();
  return RunScriptWithISQL(lines, script, "ORDINS_OFFSET_ORBBD_LOG ", "ORDINS_OFFSET_ORBBD_ERR ", logDir,
                           "сдвиг ординат ветки.", 600000, 3000);
}

// ----------------------------------------------------------------- merge

bool TdtmdlORB::LoadFromBD(const std::string& BDName, const std::string& ExtractScriptFile,
                           const std::string& LoadScriptFile, const std::string& SQLDir, const std::string& LogDir) {
  std::vector<std::string> lines = ScriptHead(ScriptFormat(sqlConnect, {ScriptDatabaseName(BDName)}));
  lines.push_back("COMMIT;");
  auto extract = ReadScriptLines(InDir(SQLDir, ExtractScriptFile));
  lines.insert(lines.end(), extract.begin(), extract.end());
  lines.push_back("COMMIT;");
  lines.push_back(ConnectOwnDatabase(*this));
  lines.push_back("COMMIT;");
  auto load = ReadScriptLines(InDir(SQLDir, LoadScriptFile));
  lines.insert(lines.end(), load.begin(), load.end());
  lines.push_back("COMMIT;");
  // The tool writes what it carries over into the temporary folder (its
  // output relative to the working folder, its input relative to the script,
  // both SQLDir): no name of a file stands in the scripts' text.
  std::error_code ec;
  mergeRenames_.clear();
  const fs::path renamed = MergeTempDir(SQLDir) / "renamed.txt";
  fs::create_directories(MergeTempDir(SQLDir), ec);
  fs::remove(renamed, ec);
  const std::string script = InDir(SQLDir, "bd_aggregation.sql").string();
  if (!RunScriptWithISQL(lines, script, "LOAD_ORBBD_LOG ", "LOAD_ORBBD_ERR ", LogDir, "загрузка данных из БД.", 600000,
                         15000, fs::path(SQLDir))) {
    // The statements of the loaded data write their failures where their
    // output goes (the list of renamings): the cause is taken from there.
    std::ifstream out(renamed, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    TIsqlOutputScanner scanner(script);
    scanner.Feed(text);
    if (scanner.Blocks() > 0) lastScriptErrors_ = scanner.Errors() + lastScriptErrors_;
    return false;
  }
  // The renamings the load wrote, one a line after "> " (the tool pads its
  // rows and may put blank lines between them).
  std::ifstream in(renamed);
  for (std::string line; std::getline(in, line);) {
    line = Trim(line);
    if (line.rfind("> ", 0) == 0) mergeRenames_.push_back(line.substr(2));
  }
  return true;
}

fs::path TdtmdlORB::MergeTempDir(const std::string& SQLDir) {
  fs::path dir = fs::path(SQLDir).lexically_normal();
  if (dir.filename().empty()) dir = dir.parent_path();
  return dir.parent_path() / "TBL";
}

}  // namespace orb

// What the user reads of the database engine's usual failures: a missing
// file, a file without access, a damaged file, a lock conflict, a server
// that does not answer, a refused user or password, a lost connection. Each
// gets a Russian sentence naming the file or the server; the engine's own
// text goes to the program's log (SetEngineErrorLog), never into the box.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "database/firebird.h"

namespace orb {

enum class TEngineFailure {
  Other,           // none of those below: the engine's text is what there is
  NoFile,          // the file is not there
  NoAccess,        // the file is there, the engine may not open it
  NotOpened,       // the file could not be opened for another reason
  NotDatabase,     // not a database of this engine's version
  Damaged,         // the engine finds the file's pages damaged
  LockConflict,    // another user or engine holds what was asked for
  NoServer,        // the server is not reached
  Login,           // the server refused the user or the password
  LostConnection,  // the connection broke
  NoContentModule, // the engine finds no module of the content procedures
  Shutdown,        // the file is shut down (a restore that broke off leaves it so)
};

TEngineFailure EngineFailureOf(const EDatabaseError& e);

// The sentence for a failure of the database `name` (a file path, or
// server, ':' and path) of the user `userName`; empty for Other.
std::string EngineFailureText(const EDatabaseError& e, const std::string& name, const std::string& userName);

// The same for the engine's words as the command-line tool prints them (the
// blocks of its failed statements): the failure they name, by their text.
TEngineFailure EngineFailureOfText(const std::string& engineText);

// What a user reads of the engine's words that a tool (the backup tool, the
// command-line tool) printed about the databases `names` (each a file path,
// or server, ':' and path): the failure in Russian naming the server or the
// file, else that the engine refused. The words go to the log with it.
std::string ToolFailureText(const std::string& engineWords, const std::vector<std::string>& names);

// What a user reads of a failed script of the command-line tool on the
// databases `names` (each a file path, or server, ':' and path; the first is
// the one in use): the message of the database's own checks when the
// blocks hold one, else the failure in Russian naming the server or the
// file, else that the engine refused a statement. The engine's text goes to
// the log with it. Empty without a failed block.
std::string ScriptFailureText(const std::string& errors, const std::vector<std::string>& names);

// Where the engine's own texts go (the program's log); none by default.
void SetEngineErrorLog(std::function<void(const std::string&)> log);
// A line for that log: what the user was told, then the engine's text.
void LogEngineError(const std::string& told, const std::string& engineText);

}  // namespace orb

// What the user reads of the database engine's usual failures: a missing
// file, a file without access, a damaged file, a lock conflict, a server
// that does not answer, a refused user or password, a lost connection. Each
// gets a Russian sentence naming the file or the server; the engine's own
// text goes to the program's log (SetEngineErrorLog), never into the box.
#pragma once

#include <functional>
#include <string>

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
};

TEngineFailure EngineFailureOf(const EDatabaseError& e);

// The sentence for a failure of the database `name` (a file path, or
// server, ':' and path) of the user `userName`; empty for Other.
std::string EngineFailureText(const EDatabaseError& e, const std::string& name, const std::string& userName);

// Where the engine's own texts go (the program's log); none by default.
void SetEngineErrorLog(std::function<void(const std::string&)> log);
// A line for that log: what the user was told, then the engine's text.
void LogEngineError(const std::string& told, const std::string& engineText);

}  // namespace orb

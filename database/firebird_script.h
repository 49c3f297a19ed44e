// Scripts in the command-line tool's syntax on a connection of the client
// layer over Firebird (database/firebird.h includes this).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orb {

class FbDatabase;
class FbTransaction;

// One statement of a script with its position.
struct ScriptStatement {
  std::string Text;  // without the terminator
  int Line = 0;      // 1-based line of its first character
};

// Splits a script in the command-line tool's syntax: statements end with the
// current terminator (";" until SET TERM changes it); "--" comments, "/* */"
// comments, texts in apostrophes and names in double quotes are kept whole.
// The SET TERM statements themselves are consumed; other SET statements are
// returned as they are. An unterminated last statement is returned too.
std::vector<ScriptStatement> SplitScript(std::string_view script);

// Runs scripts on an open connection, as the programs' script object did:
// SET SQL DIALECT, SET NAMES and SET AUTODDL are handled on the client side
// (dialect 3 and the connection's character set are the only ones accepted),
// COMMIT and ROLLBACK act on the runner's transaction, every other statement
// is executed in it; with AUTODDL on (the default) a definition statement is
// committed at once. A failing statement rolls the transaction back and raises
// the error with the statement's line. CONNECT and CREATE DATABASE are refused.
class FbScriptRunner {
 public:
  FbScriptRunner(FbDatabase& db, FbTransaction& tra) : db_(db), tra_(tra) {}
  // Prepares every statement without executing anything; raises the first
  // error (also through OnParseError when it is set).
  void Validate(std::string_view script);
  void Execute(std::string_view script);
  // Called with the error text and the line of a statement that failed to
  // prepare.
  std::function<void(const std::string& error, int line)> OnParseError;
  // CONNECT statements are passed over (the runner is bound to the database
  // they name already).
  bool SkipConnect = false;

 private:
  void Run(std::string_view script, bool execute);
  FbDatabase& db_;
  FbTransaction& tra_;
};

}  // namespace orb

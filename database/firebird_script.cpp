// Scripts in the command-line tool's syntax: split into statements and run on
// an open connection.
#include "database/firebird_script.h"

#include <cctype>
#include <string>

#include "database/firebird.h"
#include "platform/format.h"

namespace orb {

// ------------------------------------------------------------------ script

namespace {

// Tests whether s begins with word, ignoring case and leading blanks. word must be given in upper
// case, since only the characters of s are folded. after is written on success only: "SET TERM ^"
// tested for "SET" gives 3.
bool StartsWithWord(std::string_view s, std::string_view word, std::size_t& after) {
  std::size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  if (s.size() - i < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k)
    if (std::toupper(static_cast<unsigned char>(s[i + k])) != word[k]) return false;
  std::size_t j = i + word.size();
  // The word must end here, so "SETTING" does not pass for "SET".
  if (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_')) return false;
  after = j;
  return true;
}

// The words of a statement in upper case (up to n words).
std::vector<std::string> LeadingWords(std::string_view s, std::size_t n) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (words.size() < n) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i >= s.size()) break;
    std::size_t j = i;
    while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
    // Words are cut at blanks alone, so punctuation stays attached: "SET AUTODDL OFF" gives three
    // words, but "a,b" is one.
    words.push_back(UpperCase(s.substr(i, j - i)));
    i = j;
  }
  return words;
}

// Returns the index of the next character that belongs to a statement, or s.size() at the end.
// line grows by the newlines passed, which keeps the line numbers in error messages right.
std::size_t SkipBlanksAndComments(std::string_view s, std::size_t i, int& line) {
  for (;;) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) {
      if (s[i] == '\n') ++line;
      ++i;
    }
    if (i + 1 < s.size() && s[i] == '-' && s[i + 1] == '-') {
      while (i < s.size() && s[i] != '\n') ++i;
      // The newline that ends the comment is left for the blank loop above, which counts it.
      continue;
    }
    if (i + 1 < s.size() && s[i] == '/' && s[i + 1] == '*') {
      std::size_t e = s.find("*/", i + 2);
      // An unclosed comment takes the rest of the script, so the caller finds no further
      // statement.
      std::size_t end = e == std::string_view::npos ? s.size() : e + 2;
      for (std::size_t k = i; k < end; ++k)
        if (s[k] == '\n') ++line;
      i = end;
      continue;
    }
    return i;
  }
}

}  // namespace

std::vector<ScriptStatement> SplitScript(std::string_view s) {
  std::vector<ScriptStatement> out;
  std::string term = ";";
  int line = 1;
  std::size_t i = 0;
  while (true) {
    // Comments ahead of a statement are dropped, so its text starts with its first word. The SET
    // TERM test below and the word tests in Run rely on this.
    i = SkipBlanksAndComments(s, i, line);
    if (i >= s.size()) break;
    int startLine = line;
    std::size_t start = i;
    bool ended = false;
    // Stands when the script ends without a terminator: the last statement then reaches to the
    // end.
    std::size_t stmtEnd = s.size();
    while (i < s.size()) {
      char c = s[i];
      if (c == '\n') {
        ++line;
        ++i;
        continue;
      }
      if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
        while (i < s.size() && s[i] != '\n') ++i;
        continue;
      }
      if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
        std::size_t e = s.find("*/", i + 2);
        if (e == std::string_view::npos) throw EDatabaseError("Незакрытый комментарий в скрипте, строка " +
                                                                  std::to_string(line), -104, 0, "42000");
        for (std::size_t k = i; k < e; ++k)
          if (s[k] == '\n') ++line;
        i = e + 2;
        continue;
      }
      // A terminator inside quotes must not end the statement, so the whole quoted part is stepped
      // over here, before the terminator test. Comments are passed the same way above.
      if (c == '\'' || c == '"') {
        std::size_t j = i + 1;
        while (true) {
          if (j >= s.size())
            throw EDatabaseError("Незакрытая строка в скрипте, строка " + std::to_string(line), -104, 0, "42000");
          if (s[j] == c) {
            // A doubled quote is a quote character within the text: 'it''s' is one text, not two.
            if (j + 1 < s.size() && s[j + 1] == c) {
              j += 2;
              continue;
            }
            break;
          }
          if (s[j] == '\n') ++line;
          ++j;
        }
        i = j + 1;
        continue;
      }
      // The terminator may be longer than one character. It is compared exactly, case included,
      // and is left out of the statement's text.
      if (s.compare(i, term.size(), term) == 0) {
        stmtEnd = i;
        i += term.size();
        ended = true;
        break;
      }
      ++i;
    }
    std::string text = Trim(s.substr(start, stmtEnd - start));
    if (!ended && text.empty()) break;
    std::size_t after = 0;
    // SET TERM takes effect from the next statement and is itself ended by the old terminator.
    // With ";" in force, "SET TERM ^ ;" leaves the text "SET TERM ^" and makes term "^"; later
    // "SET TERM ; ^" restores ";".
    if (StartsWithWord(text, "SET", after)) {
      std::size_t after2 = 0;
      std::string_view rest = std::string_view(text).substr(after);
      if (StartsWithWord(rest, "TERM", after2)) {
        std::string t = Trim(rest.substr(after2));
        if (t.empty()) throw EDatabaseError("SET TERM без нового ограничителя, строка " + std::to_string(startLine),
                                            -104, 0, "42000");
        term = t;
        continue;
      }
    }
    // Two terminators in a row leave an empty text, which is not a statement.
    if (!text.empty()) out.push_back({text, startLine});
  }
  return out;
}

void FbScriptRunner::Validate(std::string_view script) { Run(script, false); }

void FbScriptRunner::Execute(std::string_view script) { Run(script, true); }

// Both modes share this path. The script is split completely before its first statement is run, so
// an unclosed quote near the end raises with nothing executed.
void FbScriptRunner::Run(std::string_view script, bool execute) {
  std::vector<ScriptStatement> stmts;
  try {
    stmts = SplitScript(script);
  } catch (const EDatabaseError& e) {
    if (!execute && OnParseError) OnParseError(e.Message(), 0);
    throw;
  }
  bool autoDDL = true;
  bool ownTransaction = false;
  // Called before each statement sent to the engine, because a COMMIT, a ROLLBACK or an automatic
  // commit may have ended the transaction. ownTransaction records that one was started here, not
  // by the caller.
  auto ensureTransaction = [&] {
    if (!tra_.Active()) {
      tra_.Start();
      ownTransaction = true;
    }
  };
  bool definitionSeen = false;
  FbStatement stmt(db_, tra_);
  for (const auto& s : stmts) {
    auto words = LeadingWords(s.Text, 3);
    if (words.empty()) continue;
    auto fail = [&](const std::string& why) -> void {
      std::string msg = why + "\r\nСтрока " + std::to_string(s.Line) + ": " + s.Text;
      if (!execute && OnParseError) OnParseError(msg, s.Line);
      throw EDatabaseError(msg, -104, 0, "42000");
    };
    if (words[0] == "SET" && words.size() >= 2) {
      if (words[1] == "SQL" && words.size() >= 3 && words[2] == "DIALECT") {
        // The number is the fourth word, beyond the three kept in words, so it is taken from the
        // text after the last blank.
        std::string d = Trim(std::string_view(s.Text).substr(s.Text.find_last_of(" \t\r\n") + 1));
        if (d != "3") fail("Поддерживается только SQL DIALECT 3");
        continue;
      }
      if (words[1] == "NAMES") continue;  // the connection's character set stays UTF8
      if (words[1] == "AUTODDL" || words[1] == "AUTO") {
        // Anything but OFF as the last of the words, or no word at all, turns the automatic commit
        // on.
        autoDDL = !(words.size() >= 3 && words.back() == "OFF");
        continue;
      }
      // These settings steer the command-line tool's own display and behaviour; the engine is not
      // sent them.
      if (words[1] == "ECHO" || words[1] == "BAIL" || words[1] == "LIST" || words[1] == "COUNT" ||
          words[1] == "PLAN" || words[1] == "STATS" || words[1] == "TIME" || words[1] == "HEADING" ||
          words[1] == "WIDTH" || words[1] == "BLOB" || words[1] == "BLOBDISPLAY" || words[1] == "WARNINGS" ||
          words[1] == "WNG" || words[1] == "ROWCOUNT" || words[1] == "SQLDA_DISPLAY")
        continue;
    }
    if (words[0] == "CONNECT" && SkipConnect) continue;
    if (words[0] == "CONNECT" || (words[0] == "CREATE" && words.size() >= 2 &&
                                  (words[1] == "DATABASE" || words[1] == "SCHEMA")))
      fail("Оператор не выполняется в скрипте на открытой базе данных");
    bool isCommit = words[0] == "COMMIT";
    // ROLLBACK TO names a savepoint and leaves the transaction open, so it goes to the engine as
    // an ordinary statement.
    bool isRollback = words[0] == "ROLLBACK" && !(words.size() >= 2 && (words[1] == "TO"));
    if (isCommit || isRollback) {
      // Validation has executed nothing, so it ends no transaction here.
      if (execute && tra_.Active()) {
        if (isCommit)
          tra_.Commit();
        else
          tra_.Rollback();
      }
      continue;
    }
    bool definition = words[0] == "CREATE" || words[0] == "ALTER" || words[0] == "DROP" ||
                      words[0] == "RECREATE" || words[0] == "GRANT" || words[0] == "REVOKE" ||
                      words[0] == "DECLARE" || words[0] == "COMMENT" ||
                      (words[0] == "SET" && words.size() >= 2 && words[1] == "GENERATOR");
    try {
      ensureTransaction();
      if (execute) {
        stmt.ExecQuery(SqlCommand::Raw(s.Text));
        // The cursor is closed before the transaction it was opened in can be committed.
        stmt.Close();
        // This also commits the data changes made earlier in the same transaction. With AUTODDL
        // off, definitions wait for a COMMIT or the end of the script.
        if (definition && autoDDL) tra_.Commit();
      } else if (!definitionSeen) {
        // A statement after a definition may depend on it: only its syntax
        // has been checked by the split.
        stmt.Prepare(SqlCommand::Raw(s.Text));
      }
    } catch (const EDatabaseError& e) {
      // A failed automatic commit comes here too. An error of the rollback is swallowed so that
      // the statement's own error is the one reported.
      if (tra_.Active()) {
        try {
          tra_.Rollback();
        } catch (...) {
        }
      }
      std::string msg = e.Message() + "\r\nСтрока " + std::to_string(s.Line) + ": " + s.Text;
      if (!execute && OnParseError) OnParseError(msg, s.Line);
      throw EDatabaseError(msg, e.SqlCode(), e.GdsCode(), e.SqlState());
    }
    // Set after the prepare, so validation still prepares the first definition itself; everything
    // after it is passed over.
    if (definition) definitionSeen = true;
  }
  // Executing commits whatever is still open, even a transaction the caller started. Validation
  // rolls back only if it started one itself, and otherwise leaves the caller's open.
  if (tra_.Active()) {
    if (execute)
      tra_.Commit();
    else if (ownTransaction)
      tra_.Rollback();
  }
}

}  // namespace orb

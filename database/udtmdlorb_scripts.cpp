// The data module's scripts: a script run on the module's connection, or on
// the database its CONNECT statement names when the module does not lend its
// own.
#include <cctype>
#include <fstream>
#include <iterator>

#include "database/udtmdlorb.h"
#include "platform/cp1251.h"
#include "platform/format.h"
#include "platform/string_list.h"

namespace orb {

namespace fs = std::filesystem;

namespace {

// The words of a CONNECT statement: the database name and, when given, the
// user and password.
struct ConnectTarget {
  std::string Name, User, Password;
};

std::vector<std::string> Tokens(std::string_view s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i >= s.size()) break;
    if (s[i] == '\'' || s[i] == '"') {
      // A quoted word keeps its opening quote as a mark.
      const char q = s[i];
      out.push_back(std::string(1, q) + AnsiExtractQuotedStr(s, i, q));
    } else {
      std::size_t j = i;
      while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
      out.emplace_back(s.substr(i, j - i));
      i = j;
    }
  }
  return out;
}

std::string Unquote(const std::string& t) {
  if (!t.empty() && (t[0] == '\'' || t[0] == '"')) return t.substr(1);
  return t;
}

bool ParseConnect(const std::string& stmt, ConnectTarget& target) {
  auto t = Tokens(stmt);
  if (t.size() < 2 || UpperCase(t[0]) != "CONNECT") return false;
  target.Name = Unquote(t[1]);
  for (std::size_t i = 2; i + 1 < t.size(); ++i) {
    std::string w = UpperCase(t[i]);
    if (w == "USER") target.User = Unquote(t[++i]);
    else if (w == "PASSWORD") target.Password = Unquote(t[++i]);
  }
  return true;
}

std::string ReadTextFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw Exception("Не удалось открыть файл " + file.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

void TdtmdlORB::ExecScript(const TStringList& script) {
  std::string text;
  for (const auto& item : script) text += item.Str + "\n";
  if (useCurrentBD_) {
    RequireConnected();
    FbScriptRunner runner(*ibdtbsORB_, *ibtrnsctnORB_);
    runner.OnParseError = OnParseError;
    runner.Validate(text);
    runner.Execute(text);
    return;
  }
  // Not bound to the module's connection: the script names its database in
  // a CONNECT statement at its start.
  auto stmts = SplitScript(text);
  ConnectTarget target;
  std::size_t first = 0;
  while (first < stmts.size() && UpperCase(Tokens(stmts[first].Text).front()) == "SET") ++first;
  if (first >= stmts.size() || !ParseConnect(stmts[first].Text, target))
    throw ERailObjError("Скрипт не связан с базой данных: нет оператора CONNECT");
  FbDatabase db;
  FbConnectParams p;
  p.UserName = target.User.empty() ? (userName_.empty() ? AdminUser() : userName_) : target.User;
  p.Password = target.Password.empty() ? Password() : target.Password;
  db.SetParams(p);
  db.SetDatabaseName(target.Name);
  db.Open();
  FbTransaction tra(db);
  FbScriptRunner runner(db, tra);
  runner.OnParseError = OnParseError;
  runner.SkipConnect = true;
  runner.Validate(text);
  runner.Execute(text);
}

void TdtmdlORB::ExecScript(const fs::path& fileName) {
  std::string text = ReadTextFile(fileName);
  if (useCurrentBD_) {
    RequireConnected();
    FbScriptRunner runner(*ibdtbsORB_, *ibtrnsctnORB_);
    runner.OnParseError = OnParseError;
    runner.Execute(text);
    return;
  }
  TStringList lines;
  lines.SetText(text);
  ExecScript(lines);
}

}  // namespace orb

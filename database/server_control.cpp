/*
 * Decides whether the database server is on this machine and may be managed from here, and starts
 * or stops it with the configured commands. Both operations ask for the server's state first, so a
 * command is run only when there is something to change.
 */
#include "database/server_control.h"

#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/format.h"
#include "platform/process.h"

namespace orb {

bool IsLocalHostName(const std::string& host) {
  std::string h = LowerCase(host);
  if (h == "localhost" || h == "127.0.0.1" || h == "::1" || h == "[::1]") return true;
  // One byte is held back and stays zero, since gethostname need not end a name it had to cut
  // short.
  char name[256] = {0};
  if (gethostname(name, sizeof name - 1) == 0 && h == LowerCase(name)) return true;
  return false;
}

TDatabaseServerAddress ServerAddressOf(const std::string& serverPart) {
  TDatabaseServerAddress a;
  a.Embedded = serverPart.empty();
  std::string host = serverPart;
  auto slash = host.rfind('/');
  if (slash != std::string::npos) {
    // "srv/3050" gives host "srv" and port 3050; a port that is no number becomes 0.
    a.Port = StrToIntDef(host.substr(slash + 1), 0);
    host = host.substr(0, slash);
  }
  a.Host = host;
  return a;
}

// Only blanks part the words. A word that opens with a quote runs to its closing quote, or to the
// end of the text without one, and a doubled quote inside stands for one: "a ""b""" gives a "b".
// Quotes further into a bare word are kept as they are.
std::vector<std::string> SplitCommandLine(const std::string& text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size()) break;
    std::string w;
    if (text[i] == '"') {
      ++i;
      while (i < text.size()) {
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            w += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        w += text[i++];
      }
    } else {
      while (i < text.size() && text[i] != ' ') w += text[i++];
    }
    words.push_back(std::move(w));
  }
  return words;
}

bool TServerControl::Manageable() const {
  return s_.ManageLocalServer && IsLocalHostName(s_.Address.Host);
}

bool TServerControl::FindServer() { return IsServiceInstalled(s_.Address); }

bool TServerControl::ServerRunning() { return IsServiceRunning(s_.Address); }

bool TServerControl::StartServer() {
  if (ServerRunning()) return true;
  if (!Manageable() || s_.StartCommand.empty()) return false;
  if (!ExecAndWait(s_.StartCommand, "", s_.CommandTimeoutMs)) return false;
  // The command may end before the server answers, so it is asked every 100 ms, for a
  // CommandTimeoutMs counted anew from here.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(s_.CommandTimeoutMs);
  while (std::chrono::steady_clock::now() < until) {
    if (ServerRunning()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return ServerRunning();
}

bool TServerControl::StopServer() {
  // True here means there is nothing for this object to stop; the server itself may be running.
  if (!Manageable() || s_.StopCommand.empty()) return true;
  if (!ServerRunning()) return true;
  return ExecAndWait(s_.StopCommand, "", s_.CommandTimeoutMs).Success();
}

}  // namespace orb

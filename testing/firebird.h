// Firebird for tests: a private root for the embedded engine of the test
// program, and a private server on 127.0.0.1 that the test program starts
// itself and stops when it ends.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace orb::testing {

// Folder of the system's Firebird installation (plugins, intl, messages).
std::filesystem::path SystemFirebirdDir();

// Makes a Firebird root at dir: links to the system's plugins, UDF and
// firebird.msg, a plugins.conf whose UDR engine loads the database's content
// procedures from the build tree, a copy of intl/, and a firebird.conf made
// of the given lines.
void MakeFirebirdRoot(const std::filesystem::path& dir, const std::vector<std::string>& confLines);

// The test program's Firebird root for the embedded engine, with ServerMode
// SuperClassic so that the command-line tools and several connections can
// share one database file. The first call makes it and points FIREBIRD at it
// (and FIREBIRD_LOCK at a folder of its own when that is not set); call it
// before the first use of the client library. Removed when the program ends.
const std::filesystem::path& FirebirdTestRoot();

// Damages a database file as a failing disk would: every third page of its
// middle half overwritten with bytes of a fixed seed (the header and the
// pages at its start stay whole). False when the file is too small for that.
bool DamageMiddlePages(const std::filesystem::path& file);

// The command-line tools.
std::string IsqlPath();
std::string GbakPath();

// Runs a program with an argument vector (no shell) and extra environment
// variables; standard output and error go to outFile (or /dev/null). The exit
// code, or -1 when it could not start.
int RunProgram(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
               const std::filesystem::path& outFile = {});

// A Firebird server of the test program: own root and security database,
// listening on 127.0.0.1 on a free port; the users SYSDBA, TERMINAL and
// BDEDITOR share one password made for this run.
class PrivateFirebirdServer {
 public:
  // The running server, started at the first call; nullptr when it could not
  // start (StartError says why).
  static PrivateFirebirdServer* Get();
  static const std::string& StartError();

  int Port() const { return port_; }
  // "127.0.0.1/<port>"
  std::string Host() const;
  // "127.0.0.1/<port>:<file>"
  std::string RemoteName(const std::filesystem::path& file) const;
  const std::string& Password() const { return password_; }
  // A folder for the server's database files.
  const std::filesystem::path& DataDir() const { return dataDir_; }
  // Stops the server (also done when the program ends).
  void Stop();
  // Freezes the server process (SIGSTOP) as a hung server: connections and
  // calls are accepted by the system but never answered; Resume (SIGCONT)
  // lets it go on.
  void Pause();
  void Resume();
  // Ends the server process and starts it anew on the same port with the
  // same files (a restart: every connection is dropped). It is back when it
  // listens on the port itself (not when another program that took the port
  // meanwhile answers there). False when it did not come back. After Kill it
  // only starts the server again.
  bool Restart();
  // Kills the server process (SIGKILL) as a crash or a power loss ends it:
  // nothing is closed or written first, every connection breaks. Returns
  // when the process is gone (false when it was not running, or did not end
  // within a bounded wait). Restart starts it again.
  bool Kill();
  // The engine's own check of the database `remote` on this server, whole
  // (gfix -v -full, which wants the file to itself; its output goes to
  // outFile): empty when it finds nothing wrong, else what it said. Empty
  // too where gfix is not installed.
  std::string CheckWhole(const std::string& remote, const std::filesystem::path& outFile) const;
  // The server process is running (not killed or stopped).
  bool Running() const { return pid_ > 0; }
  ~PrivateFirebirdServer();

 private:
  PrivateFirebirdServer() = default;
  bool Start(std::string& error);
  bool Launch(std::string& error);
  void EndProcess();

  std::filesystem::path dir_, root_, dataDir_;
  std::string password_;
  int port_ = 0;
  int pid_ = -1;
};

}  // namespace orb::testing

// The database server as the data module sees it. The embedded engine runs in
// the program itself: it is always "installed" and "running", and starting or
// stopping it does nothing. A server on a named host is found when the host
// name is known, runs when the host answers on its port, and is started or
// stopped (with the configured commands, an argument vector each) only when
// the settings make the local server ours to manage.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/user_messages.h"

namespace orb {

class IServerControl {
 public:
  virtual ~IServerControl() = default;
  // The server is there (installed, or its host known).
  virtual bool FindServer() = 0;
  virtual bool ServerRunning() = 0;
  // True when the server runs afterwards (at once when it ran already).
  virtual bool StartServer() = 0;
  // True when nothing had to be done or the stop command ended in time.
  virtual bool StopServer() = 0;
};

class TEmbeddedServerControl : public IServerControl {
 public:
  bool FindServer() override { return true; }
  bool ServerRunning() override { return true; }
  bool StartServer() override { return true; }
  bool StopServer() override { return true; }
};

struct TServerControlSettings {
  TDatabaseServerAddress Address;
  // The local server may be started and stopped by the programs.
  bool ManageLocalServer = false;
  std::vector<std::string> StartCommand{"systemctl", "start", "firebird3.0"};
  std::vector<std::string> StopCommand{"systemctl", "stop", "firebird3.0"};
  int CommandTimeoutMs = 10000;
};

class TServerControl : public IServerControl {
 public:
  explicit TServerControl(TServerControlSettings settings) : s_(std::move(settings)) {}
  bool FindServer() override;
  bool ServerRunning() override;
  bool StartServer() override;
  bool StopServer() override;
  const TServerControlSettings& Settings() const { return s_; }
  // The programs start and stop this server (a local one, by the settings).
  bool Manageable() const;

 private:
  TServerControlSettings s_;
};

// "localhost", "127.0.0.1", "::1" and the machine's own name.
bool IsLocalHostName(const std::string& host);

// Splits a server part "host" or "host/port" (the port 3050 when none).
TDatabaseServerAddress ServerAddressOf(const std::string& serverPart);

// Words of a command setting, separated by blanks; a word may be enclosed in
// double quotes (inner quotes doubled). No shell is involved.
std::vector<std::string> SplitCommandLine(const std::string& text);

}  // namespace orb

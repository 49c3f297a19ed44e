// The office bridge over UNO: a private headless office suite that this
// process starts, owns and ends.
//
// Each bridge starts its own suite process (soffice.bin) with a private user
// profile in a temporary folder and a pipe name of its own, so it never meets
// the user's office session or another process's suite. A fresh profile's
// first start ends with exit code 81 (the suite wants a restart): the bridge
// starts it once more. The suite must accept the connection within the start
// time-out; every call must return within the call time-out, else a watchdog
// ends the suite and the call fails with a clear error; the next use starts a
// new suite. A suite that died otherwise (killed, crashed) fails the calls on
// its objects; ServiceManager, where every operation begins, asks the
// connection itself and starts a new suite when it is gone, however late the
// death shows in the process table. A suite that is not installed or will
// not start is a clear EOfficeError, never a hang. The watchdog supervises
// the process that answers (the one listening on the bridge's pipe), which
// need not be the one started. The suite is ended by its process id when the
// bridge goes.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/office/office_bridge.h"

namespace orb {

struct TUnoOfficeOptions {
  // The suite's program (soffice.bin); empty: $ORB_OFFICE_PROGRAM, else the
  // suite found at build time.
  std::filesystem::path Program;
  // Longest wait for a started suite to accept the connection.
  int StartTimeoutMs = 60000;
  // Longest time one call may take before the suite is taken for hung.
  int CallTimeoutMs = 60000;
};

class TUnoOfficeBridge : public IOfficeBridge {
 public:
  explicit TUnoOfficeBridge(TUnoOfficeOptions options = {});
  ~TUnoOfficeBridge() override;
  TUnoOfficeBridge(const TUnoOfficeBridge&) = delete;
  TUnoOfficeBridge& operator=(const TUnoOfficeBridge&) = delete;

  TOfficeObjectPtr ServiceManager() override;
  bool StoresFiles() const override { return true; }

  // Drops every reference, ends the suite and removes its profile.
  void Shutdown();
  // The id of the suite's process that answers the calls (the one listening
  // on the bridge's pipe; the started one before the connection), or -1.
  int SuitePid() const;
  // How many suites this bridge has started (restarts after exit code 81 not counted).
  int Starts() const;
  // Remote calls made so far (for the benchmarks).
  long long Calls() const;
  // The calls made so far by what they did ("invoke getText", "set
  // CharHeight", "setPropertyValues", "lookup", "adapter"): how many and
  // their wall time in seconds, for the benchmarks' profiles.
  struct TCallStat {
    long long Count = 0;
    double Seconds = 0;
  };
  std::map<std::string, TCallStat> CallProfile() const;
  void ResetCallProfile();
  // Changes the longest time one call may take.
  void SetCallTimeoutMs(int ms);

  struct TImpl;

 private:
  std::shared_ptr<TImpl> impl_;
};

// The locale variables the suite is started with, given the caller's
// environment (Env: a variable's value, "" when it is unset). None when the C
// library loads every locale category as the caller names it (LC_ALL, else
// LC_<category>, else LANG) and the character type is UTF-8. Else each
// category is named on its own: as the caller had it where the C library
// loads that (LC_NUMERIC among them), else C; LC_CTYPE C.UTF-8 unless the
// caller's loads as UTF-8; LC_ALL emptied. What decides is the locale the C
// library can load, not its name: a name that is not generated on this
// machine ("en_US.UTF-8" where `locale -a` lists only C, C.utf8 and POSIX)
// makes the suite fall back to ASCII, and then it cannot store under a name
// with letters outside ASCII.
std::vector<std::pair<std::string, std::string>> SuiteLocaleEnvironment(
    const std::function<std::string(const std::string& Name)>& Env);

// The suite's program this build found ("" when none).
std::string DefaultOfficeProgram();

}  // namespace orb

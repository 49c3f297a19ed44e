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
// new suite. A suite that is not installed or will not start is a clear
// EOfficeError, never a hang. The watchdog supervises the process that
// answers (the one listening on the bridge's pipe), which need not be the one
// started. The suite is ended by its process id when the bridge goes.
#pragma once

#include <filesystem>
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
// LC_ALL, LC_CTYPE and LANG: none when the caller's character type is UTF-8
// already; else LC_CTYPE C.UTF-8, and a caller's LC_ALL handed to the other
// categories (LC_NUMERIC among them, as the caller had it) and emptied. The
// suite takes file names and URLs in its character type: without UTF-8 it
// cannot store under a name with letters outside ASCII.
std::vector<std::pair<std::string, std::string>> SuiteLocaleEnvironment(const std::string& LcAll,
                                                                        const std::string& LcCtype,
                                                                        const std::string& Lang);

// The suite's program this build found ("" when none).
std::string DefaultOfficeProgram();

}  // namespace orb

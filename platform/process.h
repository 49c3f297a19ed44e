// Running an outside program (the database tools, the help viewer …) and
// waiting for it.
//
// The program gets an argument vector, never a command line for a shell, so
// no text from settings or users can change what is run. Its standard output
// and standard error go to one file (or nowhere), its standard input is empty,
// it inherits no other open file of the caller, and it runs in a session and
// process group of its own, which is killed as a whole when the time-out ends.
// Success means the program ran to its end within the time and said so with
// exit code 0.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/exception.h"

namespace orb {

struct TExecOptions {
  // The child's working folder; empty: the caller's.
  std::filesystem::path WorkingDirectory;
  // Variables set (or replaced) in the child's environment, which is otherwise
  // the caller's: the way to hand a tool a password without putting it on its
  // command line.
  std::vector<std::pair<std::string, std::string>> Environment;
  // Variables taken out of the child's environment (the caller's own settings
  // that are not the child's).
  std::vector<std::string> Unset;
  // A server the caller owns (TChildProcess only): its process group ends with
  // the caller however the caller ends (a crash or SIGKILL included), and the
  // folders of RemoveWithCaller are removed then. A keeper process of its own
  // session waits for that on a pipe only the caller holds.
  bool EndWithCaller = false;
  std::vector<std::filesystem::path> RemoveWithCaller;
};

struct TExecResult {
  bool Started = false;   // the program was found and started
  bool Exited = false;    // it ended by itself (not killed by a signal)
  bool TimedOut = false;  // it was still running when the time was up, and was killed
  int ExitCode = -1;      // its exit code when it exited
  int Signal = 0;         // the signal that ended it, when one did
  std::string Error;      // why it could not be started or waited for

  bool Success() const { return Started && Exited && !TimedOut && ExitCode == 0; }
  explicit operator bool() const { return Success(); }
};

// Runs argv[0] (looked up in PATH when it holds no '/') with the arguments
// argv[1..] and waits up to timeoutMs milliseconds. outputFile, when not
// empty, is created or truncated and receives standard output and standard
// error; otherwise both are discarded. A negative timeoutMs raises
// ERangeError, an empty argv Exception.
TExecResult ExecAndWait(const std::vector<std::string>& argv, const std::string& outputFile, int timeoutMs,
                        const TExecOptions& options = {});

// Kills the process group of every child started with EndWithCaller that has
// not been collected yet; true when there was one. Safe in a signal handler.
bool KillOwnedChildren() noexcept;

// A program that runs beside the caller (a server the caller starts and owns),
// started the same way as ExecAndWait's. The object ends it (its whole process
// group, by its id) when it goes, unless it has ended before.
class TChildProcess {
 public:
  TChildProcess() = default;
  ~TChildProcess() { Kill(); }
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  // Starts the program; false with Error() set when it cannot be started.
  // A running child of this object is killed first.
  bool Start(const std::vector<std::string>& argv, const std::string& outputFile, const TExecOptions& options = {});
  // True while the child runs (started and not yet ended).
  bool Running();
  // Waits up to timeoutMs for the child to end; true when it has ended (its
  // exit code is then in Result()).
  bool Wait(int timeoutMs);
  // Kills the child's process group and the child, and collects it (and its
  // keeper).
  void Kill();
  int Pid() const { return pid_; }
  // How the last child ended (or why it did not start).
  const TExecResult& Result() const { return result_; }

 private:
  void Collect();
  void StopKeeper();

  int pid_ = -1;
  TExecResult result_;
  int keeper_ = -1;      // the keeper of an EndWithCaller child
  int keeperPipe_ = -1;  // the caller's end of its pipe
};

}  // namespace orb

// Running a script through the command-line SQL tool with progress reports:
// the tool's whole output goes to a log file, the blocks of failed statements
// to an error file, and the progress event gets the share of the script done
// and, near the end of the waiting time, a countdown.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orb {

enum TScriptOperationType { scrptopStart, scrptopStop, scrptopProgress };
using TScriptProgressProc = std::function<void(TScriptOperationType operation, int progress,
                                               const std::string& description)>;

// "Выполнено <percent>%  <dots>"
std::string ScriptPercentText(int percent, const std::string& dots);
// "До завершения остал<о|а>сь <seconds> секунд<ending>  <dots>"
std::string ScriptCountdownText(int seconds, const std::string& dots);

// The progress reports of one long operation, with the rotating dots.
class TScriptProgress {
 public:
  explicit TScriptProgress(const TScriptProgressProc* proc = nullptr) : proc_(proc) {}
  void SetProc(const TScriptProgressProc* proc) { proc_ = proc; }

  // Reports the start; the dots become one dot and two blanks.
  void Start(const std::string& description);
  // Reports the percentage (clamped to 0..99) with the dots.
  void Percent(int percent);
  // Reports the seconds left of limitMs after elapsedMs; true when none are.
  bool Countdown(int percent, int elapsedMs, int limitMs);
  void Stop();
  void Do(TScriptOperationType operation, int progress, const std::string& description);

  const std::string& ThreeDots() const { return threeDots_; }
  int DotsCounter() const { return dotsCounter_; }

 private:
  void RotateDots();
  const TScriptProgressProc* proc_;
  std::string threeDots_;
  int dotsCounter_ = 0;
};

// Finds the failed statements in the tool's output as it comes: a block runs
// from "Statement failed" up to and including the script's name (the tool
// ends each block with "After line N in file <script>"), or, for a statement
// of a file the script reads in, up to the end of that "After line" line.
class TIsqlOutputScanner {
 public:
  explicit TIsqlOutputScanner(std::string scriptName) : scriptName_(std::move(scriptName)) {}
  void Feed(const std::string& bytes);
  // The blocks found so far, one after the other.
  const std::string& Errors() const { return errors_; }
  int Blocks() const { return blocks_; }
  // A block said the connection to the database was lost (SQLCODE -902 or
  // an SQLSTATE of class 08).
  bool ConnectionLost() const { return lost_; }

 private:
  std::string scriptName_;
  std::string pending_;
  std::string errors_;
  int blocks_ = 0;
  bool lost_ = false;
};

struct TIsqlRun {
  std::vector<std::string> Argv;                               // the tool and its arguments
  std::vector<std::pair<std::string, std::string>> Environment;  // credentials for the tool
  std::filesystem::path WorkingDirectory;                      // empty: the program's own
  std::string ScriptName;                                      // as the tool prints it
  std::string LogFile;
  std::string ErrFile;
  std::string Description;
  long long ScriptLength = 1;  // bytes of the script
  int WaitLimitMs = 600000;
  int TailLimitMs = 15000;
  // Called between reads (a program keeps its user interface alive here).
  std::function<void()> ProcessMessages;
  // When given: receives the blocks of the failed statements.
  std::string* Errors = nullptr;
};

// What a user reads of the failed statements' blocks: the first line of the
// first block that is in the database's own language (the messages of its
// checks), else that block's first line after its heading; without the
// tool's leading "-". Empty without a block.
std::string IsqlFailureText(const std::string& errors);

// Runs the tool and waits for it. True only when it ran to its end in time
// with exit code 0, printed its statements (it echoes them) and no statement
// failed.
bool RunISQL(const TIsqlRun& run, TScriptProgress& progress);

}  // namespace orb

/*
 * Runs the tool on a worker thread while the calling thread follows its log file as it grows. Each
 * chunk read first moves the percentage, by the bytes so far against the script's length, and then
 * goes to the scanner, which joins failed blocks across chunks. The clock alone drives the
 * countdown. The worker's result is read only after the join, and success needs both that result
 * and a scanner that found no block. IsqlFailureText works apart from the run, on block text
 * already gathered.
 */
#include "database/isql_runner.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/format.h"
#include "platform/process.h"

namespace orb {

namespace {

constexpr char kFailedMark[] = "Statement failed";
constexpr char kAfterLine[] = "After line ";
constexpr std::size_t kReadChunk = 255;

}  // namespace

std::string ScriptPercentText(int percent, const std::string& dots) {
  return FormatPoint("Выполнено %d%%  %s", {percent, dots});
}

// The Russian endings follow the number: 21 takes "осталась" and "секунда", 3 takes "осталось" and
// "секунды", while 10 to 20 keep the defaults, as in "осталось 12 секунд".
std::string ScriptCountdownText(int seconds, const std::string& dots) {
  std::string e1 = "о", e2 = " ";
  if (seconds < 10 || seconds > 20) {
    int r = seconds % 10;
    if (r == 1) {
      e1 = "а";
      e2 = "а";
    } else if (r >= 2 && r <= 4) {
      e1 = "о";
      e2 = "ы";
    }
  }
  return FormatPoint("До завершения остал%sсь %d секунд%s  %s", {e1, seconds, e2, dots});
}

void TScriptProgress::Do(TScriptOperationType operation, int progress, const std::string& description) {
  if (proc_ && *proc_) (*proc_)(operation, progress, description);
}

void TScriptProgress::Start(const std::string& description) {
  Do(scrptopStart, 0, description);
  threeDots_ = ".  ";
  dotsCounter_ = 0;
}

// The dots change on every 30th call only, when the counter wraps to 0.
void TScriptProgress::RotateDots() {
  dotsCounter_ = (dotsCounter_ + 1) % 30;
  if (dotsCounter_ != 0) return;
  if (threeDots_ == "     ")
    threeDots_ = ".    ";
  else if (threeDots_ == ".    ")
    threeDots_ = ". .  ";
  else if (threeDots_ == ". .  ")
    threeDots_ = ". . .";
  else
    threeDots_ = "     ";
}

// The tool's output can be longer than the script, so the computed share may pass 100; the clamp
// holds it at 99.
void TScriptProgress::Percent(int percent) {
  percent = std::clamp(percent, 0, 99);
  RotateDots();
  Do(scrptopProgress, percent, ScriptPercentText(percent, threeDots_));
}

// Rounds half to even and shows at least 1: 2500 ms left gives 2 seconds, 300 ms gives 1. The
// return value uses the unrounded time.
bool TScriptProgress::Countdown(int percent, int elapsedMs, int limitMs) {
  long long s = RoundHalfEven((limitMs - elapsedMs) / 1000.0);
  if (s < 1) s = 1;
  RotateDots();
  Do(scrptopProgress, percent, ScriptCountdownText(static_cast<int>(s), threeDots_));
  return limitMs - elapsedMs <= 0;
}

void TScriptProgress::Stop() { Do(scrptopStop, 0, ""); }

void TIsqlOutputScanner::Feed(const std::string& bytes) {
  pending_ += bytes;
  for (;;) {
    std::size_t s = pending_.find(kFailedMark);
    if (s == std::string::npos) {
      // Keep what could be the start of a mark cut by the chunk boundary.
      std::size_t keep = sizeof kFailedMark - 2;
      // The mark has 16 characters, so its last 15 are the most that can be waiting for the next
      // chunk; older text is dropped and pending_ stays small.
      if (pending_.size() > keep) pending_.erase(0, pending_.size() - keep);
      return;
    }
    // An empty name would be found at once and cut the block to nothing, so it is not searched
    // for.
    std::size_t e = scriptName_.empty() ? std::string::npos : pending_.find(scriptName_, s);
    std::size_t end = e == std::string::npos ? std::string::npos : e + scriptName_.size();
    // A statement of a file the script reads in ends its block with that
    // file's name: the block ends with its "After line" line.
    if (std::size_t a = pending_.find(kAfterLine, s); a != std::string::npos) {
      std::size_t eol = pending_.find('\n', a);
      if (eol != std::string::npos && (end == std::string::npos || eol < end)) {
        end = eol;
        if (end > a && pending_[end - 1] == '\r') --end;
      }
    }
    // The block is not complete yet: it is kept from its mark on until more output arrives.
    if (end == std::string::npos) {
      pending_.erase(0, s);
      return;
    }
    std::string block = pending_.substr(s, end - s);
    pending_.erase(0, end);
    if (block.find("SQLCODE = -902") != std::string::npos || block.find("code = -902") != std::string::npos ||
        block.find("SQLSTATE = 08") != std::string::npos)
      lost_ = true;
    errors_ += block;
    errors_ += "\r\n";
    ++blocks_;
  }
}

bool RunISQL(const TIsqlRun& run, TScriptProgress& progress) {
  // Removed before the worker starts, or the reader could take an earlier run's log for this one.
  std::remove(run.LogFile.c_str());
  std::atomic<bool> done{false};
  TExecResult result;
  TExecOptions options;
  options.Environment = run.Environment;
  options.WorkingDirectory = run.WorkingDirectory;
  progress.Start(run.Description);
  std::thread worker([&] {
    try {
      result = ExecAndWait(run.Argv, run.LogFile, run.WaitLimitMs, options);
    } catch (const std::exception& e) {
      result.Error = e.what();
    }
    // Set after a caught exception as well, or the loop below would not end.
    done = true;
  });

  TIsqlOutputScanner scanner(run.ScriptName);
  long long total = 0;
  int fd = -1;
  bool ok = true;
  auto readAvailable = [&] {
    // The log may not exist yet, so opening is tried again on each pass. Once open, reading goes
    // on from where it stopped.
    if (fd < 0) fd = open(run.LogFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char buf[kReadChunk];
    for (;;) {
      ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) break;
      total += n;
      long long len = std::max<long long>(1, run.ScriptLength);
      progress.Percent(static_cast<int>(RoundHalfEven(total * 100.0 / static_cast<double>(len))));
      scanner.Feed(std::string(buf, static_cast<std::size_t>(n)));
    }
  };
  auto started = std::chrono::steady_clock::now();
  try {
    while (!done) {
      readAvailable();
      int elapsed = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
      // With the default limits of 600000 and 15000 ms the countdown starts once more than 585000
      // ms have passed.
      if (run.WaitLimitMs - elapsed < run.TailLimitMs) progress.Countdown(99, elapsed, run.WaitLimitMs);
      if (run.ProcessMessages) run.ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    worker.join();
    // Once the worker has ended, this picks up output written after the loop's last read.
    readAvailable();
  } catch (...) {
    // The worker uses this function's locals, and destroying a joinable thread ends the program,
    // so it is joined even after an exception.
    if (worker.joinable()) worker.join();
    ok = false;
  }
  if (fd >= 0) close(fd);

  if (run.Errors) *run.Errors = scanner.Errors();
  if (!scanner.Errors().empty() && !run.ErrFile.empty()) {
    std::ofstream err(run.ErrFile, std::ios::binary | std::ios::trunc);
    err << scanner.Errors();
  }
  progress.Stop();
  // The tool echoes every statement it runs: a run that said nothing did nothing.
  return ok && result.Success() && total > 0 && scanner.Blocks() == 0 && !scanner.ConnectionLost();
}

std::string IsqlFailureText(const std::string& errors) {
  std::size_t s = errors.find(kFailedMark);
  if (s == std::string::npos) return {};
  std::size_t end = errors.find(kFailedMark, s + 1);
  std::string block = errors.substr(s, end == std::string::npos ? std::string::npos : end - s);
  std::vector<std::string> lines;
  std::size_t p = block.find('\n');  // past the heading
  while (p != std::string::npos && p < block.size()) {
    std::size_t q = block.find('\n', p + 1);
    std::string line = block.substr(p + 1, q == std::string::npos ? std::string::npos : q - p - 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty() && line[0] == '-') line.erase(0, 1);
    if (!line.empty() && line.rfind(kAfterLine, 0) != 0) lines.push_back(line);
    p = q;
  }
  // A byte from 0x80 up marks a line that is not plain ASCII, taken as the database's own
  // language; unsigned char keeps such bytes from comparing as negative.
  for (const auto& l : lines)
    for (unsigned char c : l)
      if (c >= 0x80) return l;
  return lines.empty() ? std::string() : lines.front();
}

}  // namespace orb

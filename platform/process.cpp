#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace orb {
namespace {

// Owns a file descriptor.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attr);
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
};

std::vector<std::string> ChildEnvironment(const TExecOptions& options) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    std::string_view name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& [k, v] : options.Environment)
      if (k == name) replaced = true;
    for (const auto& k : options.Unset)
      if (k == name) replaced = true;
    if (!replaced) env.emplace_back(entry);
  }
  for (const auto& [k, v] : options.Environment) env.push_back(k + "=" + v);
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> p;
  p.reserve(texts.size() + 1);
  for (auto& t : texts) p.push_back(t.data());
  p.push_back(nullptr);
  return p;
}

// Waits up to timeoutMs for the child to end; true when it did (not yet reaped).
bool WaitForExit(pid_t pid, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    Fd guard(pidfd);
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      struct pollfd p {pidfd, POLLIN, 0};
      int r = ::poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count())));
      if (r > 0) return true;
      if (r == 0) return false;
      if (errno != EINTR) break;  // fall back to looking now and then
    }
  }
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
      return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void Reap(pid_t pid, TExecResult& result) {
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  if (r != pid) {
    result.Error = std::string("The exit status of the program is lost: ") + std::strerror(errno);
    return;
  }
  if (WIFEXITED(status)) {
    result.Exited = true;
    result.ExitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.Signal = WTERMSIG(status);
  }
}

// Starts argv with standard output and error going to outputFile (or nowhere)
// in a session of its own; the child's id, or -1 with result.Error set.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& outputFile, const TExecOptions& options,
            TExecResult& result, int stdinFd = -1) {
  if (argv.empty() || argv[0].empty()) throw Exception("No program to run");
  Fd out(::open(outputFile.empty() ? "/dev/null" : outputFile.c_str(),
                O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666));
  if (out.get() < 0) {
    result.Error = "Cannot create the output file \"" + outputFile + "\": " + std::strerror(errno);
    return -1;
  }

  SpawnSetup s;
  if (stdinFd >= 0)
    ::posix_spawn_file_actions_adddup2(&s.actions, stdinFd, 0);
  else
    ::posix_spawn_file_actions_addopen(&s.actions, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(&s.actions, out.get(), 1);
  ::posix_spawn_file_actions_adddup2(&s.actions, out.get(), 2);
  ::posix_spawn_file_actions_addclosefrom_np(&s.actions, 3);
  if (!options.WorkingDirectory.empty())
    ::posix_spawn_file_actions_addchdir_np(&s.actions, options.WorkingDirectory.c_str());
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  ::posix_spawnattr_setsigmask(&s.attr, &none);
  ::posix_spawnattr_setsigdefault(&s.attr, &all);
  ::posix_spawnattr_setflags(&s.attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> args(argv.begin(), argv.end());
  std::vector<std::string> env = ChildEnvironment(options);
  auto argp = Pointers(args);
  auto envp = Pointers(env);
  pid_t pid = -1;
  int err = ::posix_spawnp(&pid, args[0].c_str(), &s.actions, &s.attr, argp.data(), envp.data());
  if (err != 0) {
    result.Error = "Cannot start \"" + argv[0] + "\": " + std::strerror(err);
    return -1;
  }
  result.Started = true;
  return pid;
}

void KillGroup(pid_t pid) {
  ::kill(-pid, SIGKILL);  // the child leads its own process group
  ::kill(pid, SIGKILL);
}

// The EndWithCaller children not yet collected, for KillOwnedChildren.
std::atomic<int> gOwned[16];

void Own(pid_t pid) {
  for (auto& slot : gOwned) {
    int none = 0;
    if (slot.compare_exchange_strong(none, pid)) return;
  }
}

void Disown(pid_t pid) {
  for (auto& slot : gOwned) {
    int p = pid;
    slot.compare_exchange_strong(p, 0);
  }
}

// The keeper of an owned child: waits until the pipe from the caller ends.
// When the caller ended (the pipe closed without a word) it kills the child's
// process group and removes the folders; told "keep" it ends at once. A shell of its own session, so that a signal to the
// caller's process group does not end it first.
pid_t StartKeeper(pid_t child, const TExecOptions& options, int& callerEnd) {
  int fds[2];  // a socket pair: a word to a keeper that has gone raises no SIGPIPE
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return -1;
  std::vector<std::string> argv = {"/bin/sh", "-c",
                                   "IFS= read -r w; [ \"$w\" = keep ] && exit 0; kill -s KILL -- \"-$1\" \"$1\" 2>/dev/null; shift; "
                                   "rm -rf -- \"$@\"",
                                   "orb-keeper", std::to_string(child)};
  for (const auto& path : options.RemoveWithCaller) argv.push_back(path.string());
  TExecResult result;
  const pid_t keeper = Spawn(argv, "", TExecOptions{}, result, fds[0]);
  ::close(fds[0]);
  if (keeper < 0) {
    ::close(fds[1]);
    return -1;
  }
  callerEnd = fds[1];
  return keeper;
}

}  // namespace

bool KillOwnedChildren() noexcept {
  bool any = false;
  for (auto& slot : gOwned) {
    const int pid = slot.load();
    if (pid <= 0) continue;
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    any = true;
  }
  return any;
}

TExecResult ExecAndWait(const std::vector<std::string>& argv, const std::string& outputFile, int timeoutMs,
                        const TExecOptions& options) {
  if (timeoutMs < 0) throw ERangeError("Range check error");
  TExecResult result;
  pid_t pid = Spawn(argv, outputFile, options, result);
  if (pid < 0) return result;
  if (!WaitForExit(pid, timeoutMs)) {
    result.TimedOut = true;
    KillGroup(pid);
  }
  Reap(pid, result);
  if (result.TimedOut) result.Exited = false;
  return result;
}

bool TChildProcess::Start(const std::vector<std::string>& argv, const std::string& outputFile,
                          const TExecOptions& options) {
  Kill();
  result_ = TExecResult{};
  pid_ = Spawn(argv, outputFile, options, result_);
  if (pid_ >= 0 && options.EndWithCaller) {
    Own(pid_);
    keeper_ = StartKeeper(pid_, options, keeperPipe_);
    if (keeper_ < 0) {
      result_.Error = "Cannot start the keeper of \"" + argv[0] + "\"";
      Kill();
      result_.Started = false;
      return false;
    }
  }
  return pid_ >= 0;
}

bool TChildProcess::Running() { return pid_ >= 0 && !Wait(0); }

bool TChildProcess::Wait(int timeoutMs) {
  if (pid_ < 0) return true;
  if (!WaitForExit(pid_, timeoutMs)) return false;
  Collect();
  return true;
}

void TChildProcess::Kill() {
  if (pid_ < 0) return;
  KillGroup(pid_);
  Collect();
}

// The caller ends the child itself: the keeper is told so and ends first.
void TChildProcess::StopKeeper() {
  if (keeperPipe_ >= 0) {
    static constexpr char kKeep[] = "keep\n";
    while (::send(keeperPipe_, kKeep, sizeof kKeep - 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
    ::close(keeperPipe_);
  }
  keeperPipe_ = -1;
  if (keeper_ < 0) return;
  if (!WaitForExit(keeper_, 5000)) ::kill(keeper_, SIGKILL);
  TExecResult ignored;
  Reap(keeper_, ignored);
  keeper_ = -1;
}

void TChildProcess::Collect() {
  StopKeeper();
  Reap(pid_, result_);
  Disown(pid_);
  pid_ = -1;
}

}  // namespace orb

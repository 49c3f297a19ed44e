// The measuring computer's simulator (orbhostsim, built beside the tests in
// tools/hostsim) as a child process on free ports of 127.0.0.1: started with
// options, its ports read from the first line it prints, ended with SIGTERM.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/net.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the child gets
// the environment of the tests.
extern char** environ;

namespace orb::links_test {

// The constructor does the whole start and returns once the ports are known or the start has
// failed. After a failure Running() is false and WhyNot() tells the reason, so a test asks
// Running() before it uses the ports.
class HostSimProcess {
 public:
  // The program beside this test program's folder: <build>/tools/hostsim/orbhostsim.
  static std::filesystem::path Program() {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return self.parent_path().parent_path() / "tools" / "hostsim" / "orbhostsim";
  }

  explicit HostSimProcess(std::vector<std::string> options) {
    const auto program = Program();
    if (program.empty() || !std::filesystem::exists(program)) {
      why_ = "orbhostsim is not built (" + program.string() + ")";
      return;
    }
    std::vector<std::string> args = {program.string(), "--port", "0", "--udp-port", "0", "--stream-port", "-1"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must not change or go away before the
    // spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    // Close-on-exec keeps both pipe ends out of the child. The dup2 below makes a copy without
    // that flag, which becomes the child's standard output.
    if (::pipe2(out, O_CLOEXEC) != 0) {
      why_ = "pipe failed";
      return;
    }
    UniqueFd readEnd(out[0]);
    UniqueFd writeEnd(out[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int rc = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its write end: otherwise a child that dies early would bring no
    // end of file, and the loop below would wait its full ten seconds.
    writeEnd.Reset();
    if (rc != 0) {
      // A failed spawn leaves the pid unspecified; -1 keeps the destructor from signalling some
      // other process.
      pid_ = -1;
      why_ = "orbhostsim could not be started";
      return;
    }
    // "orbhostsim frames=<port> udp=<port> stream=<port>"
    std::string line;
    auto end = NetClock::now() + std::chrono::seconds(10);
    while (line.find('\n') == std::string::npos) {
      int left = MillisecondsLeft(end);
      // The line may come in pieces. Time-out, end of file and read errors all leave the loop with
      // what has arrived, and the missing port then marks the failure.
      if (left == 0 || !WaitFd(readEnd.Get(), kNetReadable, left)) break;
      char buf[256];
      ssize_t n = ::read(readEnd.Get(), buf, sizeof(buf));
      if (n <= 0) break;
      line.append(buf, static_cast<std::size_t>(n));
    }
    framePort_ = PortAfter(line, "frames=");
    udpPort_ = PortAfter(line, "udp=");
    if (framePort_ == 0) why_ = "orbhostsim did not start: \"" + line + "\"";
  }

  ~HostSimProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  HostSimProcess(const HostSimProcess&) = delete;
  HostSimProcess& operator=(const HostSimProcess&) = delete;

  bool Running() const { return framePort_ != 0; }
  const std::string& WhyNot() const { return why_; }
  std::uint16_t FramePort() const { return framePort_; }
  std::uint16_t UdpPort() const { return udpPort_; }

  // Waits (bounded) for the simulator to end by itself; true when it did.
  bool WaitExit(std::chrono::milliseconds timeout) {
    auto end = NetClock::now() + timeout;
    while (pid_ > 0) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        // The child is reaped, so its pid may be given out again; forgetting it keeps the
        // destructor from signalling a stranger.
        pid_ = -1;
        return true;
      }
      if (NetClock::now() >= end) return false;
      ::usleep(5000);
    }
    return true;
  }

 private:
  static std::uint16_t PortAfter(const std::string& line, const std::string& key) {
    auto p = line.find(key);
    if (p == std::string::npos) return 0;
    unsigned v = 0;
    // Reads digits up to the first other character: "frames=40123 udp=" gives 40123. A missing
    // key, no digits or a value above 65535 gives 0.
    for (p += key.size(); p < line.size() && line[p] >= '0' && line[p] <= '9'; ++p) v = v * 10 + (line[p] - '0');
    return v <= 65535 ? static_cast<std::uint16_t>(v) : 0;
  }

  pid_t pid_ = -1;
  std::uint16_t framePort_ = 0;
  std::uint16_t udpPort_ = 0;
  std::string why_;
};

}  // namespace orb::links_test

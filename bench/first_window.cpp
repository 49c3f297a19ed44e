// The programs' start: orbview and orbatlas started as processes, offscreen,
// timed until each says its first window is shown (ORB_FIRST_WINDOW_PROBE),
// each run taken in turn with a bare Qt window program, the reference.
//   build/bench/bench_first_window [--benchmark_filter=…]
// Target: the first window of each within 0.15 s.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/reference.h"

#if defined(ORBVIEW_PATH) && defined(ORBATLAS_PATH) && defined(BARE_WINDOW_PATH)
namespace {

constexpr int kLimitMs = 30000;  // a program that never shows its window

// Starts Program offscreen with the probe asked and returns the seconds until
// its line arrives; a negative figure when it failed or never said so.
double SecondsToFirstWindow(const char* Program) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_adddup2(&io, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&io, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string var = *e;
    if (var.rfind("QT_QPA_PLATFORM=", 0) != 0 && var.rfind("ORB_FIRST_WINDOW_PROBE=", 0) != 0) env.push_back(var);
  }
  env.push_back("QT_QPA_PLATFORM=offscreen");
  env.push_back("ORB_FIRST_WINDOW_PROBE=1");
  std::vector<char*> envp;
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string path = Program;
  char* argv[] = {path.data(), nullptr};
  pid_t pid = 0;
  const auto start = std::chrono::steady_clock::now();
  const int failed = posix_spawn(&pid, argv[0], &io, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&io);
  ::close(out[1]);
  double seconds = -1;
  if (!failed) {
    std::string got;
    char buf[256];
    pollfd p{out[0], POLLIN, 0};
    while (got.find('\n') == std::string::npos && ::poll(&p, 1, kLimitMs) > 0) {
      const ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    if (got.find("first window shown\n") != std::string::npos)
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    else
      ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  ::close(out[0]);
  return seconds;
}

// Each iteration starts the program, then the reference; the figures are the
// program's median and the reference's median.
void FirstWindow(benchmark::State& state, const char* Program) {
  std::vector<double> own, ref;
  SecondsToFirstWindow(BARE_WINDOW_PATH);  // warm the file cache
  SecondsToFirstWindow(Program);
  for (auto _ : state) {
    const double s = SecondsToFirstWindow(Program);
    if (s < 0) {
      state.SkipWithError("the program did not show its first window");
      return;
    }
    state.SetIterationTime(s);
    own.push_back(s);
    ref.push_back(SecondsToFirstWindow(BARE_WINDOW_PATH));
  }
  const double median = orb::bench::Median(own);
  state.counters["median_ms"] = median * 1e3;
  orb::bench::PutReference(state, "a bare Qt window", orb::bench::Median(ref), median);
}

void BM_OrbviewFirstWindow(benchmark::State& state) { FirstWindow(state, ORBVIEW_PATH); }
void BM_OrbatlasFirstWindow(benchmark::State& state) { FirstWindow(state, ORBATLAS_PATH); }
BENCHMARK(BM_OrbviewFirstWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(11);
BENCHMARK(BM_OrbatlasFirstWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(11);

}  // namespace
#endif

// The programs' start: orbview and orbatlas started as processes, offscreen,
// timed until each says its first window is shown (ORB_FIRST_WINDOW_PROBE),
// each run taken in turn with a bare Qt window program, the reference. And
// the editor until its catalogue is filled from the demo's database
// (ORB_FIRST_WINDOW_PROBE=catalogue), in turn with the database engine's own
// attach and one query of the same file through isql-fb.
//   build/bench/bench_first_window [--benchmark_filter=…]
// Targets: orbview's first window within 0.10 s, orbatlas's within 0.15 s;
// the editor's filled catalogue within 1.3 times the engine's attach and query.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/reference.h"
#include "database/udtmdlorb.h"
#include "platform/registry.h"
#include "testing/firebird.h"
#include "testing/temp_dir.h"

#if defined(ORBVIEW_PATH) && defined(ORBATLAS_PATH) && defined(BARE_WINDOW_PATH)
namespace {

constexpr int kLimitMs = 30000;  // a program that never shows its window

// Starts Program offscreen with the probe asked (Probe: the variable's value)
// and Env beside the benchmark's environment, and returns the seconds until
// the probe's line (Line) arrives; a negative figure when it failed or never
// said so.
double SecondsToProbe(const char* Program, const char* Probe = "1", const char* Line = "first window shown\n",
                      const std::map<std::string, std::string>& Env = {}) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_adddup2(&io, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&io, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::map<std::string, std::string> vars = Env;
  vars["QT_QPA_PLATFORM"] = "offscreen";
  vars["ORB_FIRST_WINDOW_PROBE"] = Probe;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string var = *e;
    if (!vars.count(var.substr(0, var.find('=')))) env.push_back(var);
  }
  for (const auto& [name, value] : vars) env.push_back(name + "=" + value);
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
    if (got.find(Line) != std::string::npos)
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    else
      ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  ::close(out[0]);
  return seconds;
}

// The machine's 1-minute load average (a start on a busy machine is slower,
// the reference's too); -1 when it cannot be read.
double LoadAverage() {
  double load = -1;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = -1;
    std::fclose(f);
  }
  return load;
}

// Each iteration starts the program, then the reference; the figures are the
// program's median and the reference's median.
void FirstWindow(benchmark::State& state, const char* Program) {
  std::vector<double> own, ref;
  SecondsToProbe(BARE_WINDOW_PATH);  // warm the file cache
  SecondsToProbe(Program);
  for (auto _ : state) {
    const double s = SecondsToProbe(Program);
    if (s < 0) {
      state.SkipWithError("the program did not show its first window");
      return;
    }
    state.SetIterationTime(s);
    own.push_back(s);
    ref.push_back(SecondsToProbe(BARE_WINDOW_PATH));
  }
  const double median = orb::bench::Median(own);
  state.counters["median_ms"] = median * 1e3;
  state.counters["load_1min"] = LoadAverage();
  orb::bench::PutReference(state, "a bare Qt window", orb::bench::Median(ref), median);
}

void BM_OrbviewFirstWindow(benchmark::State& state) { FirstWindow(state, ORBVIEW_PATH); }
void BM_OrbatlasFirstWindow(benchmark::State& state) { FirstWindow(state, ORBATLAS_PATH); }
BENCHMARK(BM_OrbviewFirstWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(11);
BENCHMARK(BM_OrbatlasFirstWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(11);

#if defined(ORBDEMODB_PATH) && defined(ORB_SQL_DIR)
// The demo's install root: its database (embedded) made by orbdemodb with the
// demo line and its route, as scripts/demo makes it; removed at the end. The
// embedded engine of all three programs runs from a Firebird root of its own,
// whose UDR engine loads the content procedures of this build.
struct DemoRoot {
  orb::testing::TempDir dir{"orb-bench-catalogue"};
  std::filesystem::path root = dir.Path() / "root", db = root / "BD_ORB" / "orbdemo.fdb";
  std::map<std::string, std::string> env;
  bool made = false;
  DemoRoot() {
    std::filesystem::create_directories(root);
    std::filesystem::create_directories(dir.Path() / "lock");
    orb::testing::MakeFirebirdRoot(dir.Path() / "firebird", {"UdfAccess = None"});
    {
      // The data module's engine root is the one named in the registry.
      orb::TRegistryStore reg(root / "registry.ini");
      reg.OpenKey(orb::TdtmdlORB::kRegKey, true);
      reg.WriteString("ServerPath", (dir.Path() / "firebird").string());
    }
    env = {{"ORB_ROOT", root.string()},
           {"FIREBIRD", (dir.Path() / "firebird").string()},
           {"FIREBIRD_LOCK", (dir.Path() / "lock").string()}};
    std::filesystem::copy(ORB_SQL_DIR, dir.Path() / "SQL", std::filesystem::copy_options::recursive);
    made = orb::testing::RunProgram({ORBDEMODB_PATH, root.string(), (dir.Path() / "SQL").string()}, env,
                                    dir.Path() / "demodb.out") == 0;
  }
};

// The engine's own attach and one query (the branch lines, as the editor's
// catalogue asks first) through isql-fb, in seconds; negative on failure.
double SecondsOfEngineQuery(const DemoRoot& Demo) {
  const std::filesystem::path sql = Demo.dir.Path() / "query.sql";
  if (!std::filesystem::exists(sql)) {
    FILE* f = std::fopen(sql.c_str(), "w");
    if (!f) return -1;
    std::fputs("select count(*) from BRANCH_LINES;\n", f);
    std::fclose(f);
  }
  const auto start = std::chrono::steady_clock::now();
  const int code = orb::testing::RunProgram({orb::testing::IsqlPath(), "-q", "-user", "SYSDBA", "-i", sql.string(),
                                             Demo.db.string()},
                                            Demo.env, Demo.dir.Path() / "query.out");
  return code == 0 ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() : -1;
}

// The editor until its catalogue is shown, in turn with the engine's query.
void BM_OrbatlasCatalogue(benchmark::State& state) {
  static DemoRoot demo;
  if (!demo.made) {
    std::FILE* f = std::fopen((demo.dir.Path() / "demodb.out").c_str(), "r");
    char said[512] = "";
    if (f) {
      said[std::fread(said, 1, sizeof said - 1, f)] = 0;
      std::fclose(f);
    }
    state.SkipWithError((std::string("orbdemodb did not make the demo's database: ") + said).c_str());
    return;
  }
  auto editor = [&] { return SecondsToProbe(ORBATLAS_PATH, "catalogue", "catalogue shown\n", demo.env); };
  editor();  // warm the file cache
  SecondsOfEngineQuery(demo);
  std::vector<double> own, ref;
  for (auto _ : state) {
    const double s = editor(), r = SecondsOfEngineQuery(demo);
    if (s < 0 || r < 0) {
      state.SkipWithError(s < 0 ? "the editor did not show its catalogue" : "isql-fb failed on the demo's database");
      return;
    }
    state.SetIterationTime(s);
    own.push_back(s);
    ref.push_back(r);
  }
  const double median = orb::bench::Median(own);
  state.counters["median_ms"] = median * 1e3;
  state.counters["load_1min"] = LoadAverage();
  orb::bench::PutReference(state, "the engine's attach and query (isql-fb)", orb::bench::Median(ref), median);
}
BENCHMARK(BM_OrbatlasCatalogue)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(11);
#endif

}  // namespace
#endif

// The installation as a new office meets it: `cmake --install` into a
// temporary prefix, and the installed programs run with a fresh home (no
// ORB_ROOT, no settings, no database). The editor's first start says that no
// database is set and creates one in the user's install root through its own
// dialog and boxes (answered by the test's hand inside the program, the Qt
// plugin orbqtdriver), then loads another office's line and route into it
// ("Загрузить из БД"); the terminal records the simulator's run along that
// route headless, and the viewer's engine loads the trip. Every file the
// programs make, open for writing, rename or remove lies in that home, none
// in the prefix or elsewhere (their system calls traced with strace).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform/registry.h"
#include "testing/firebird.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

namespace fs = std::filesystem;

// ---- what the traced programs wrote

// A quoted argument of strace (its escapes undone) starting at s[i] == '"';
// i is left after the closing quote.
std::string Unquote(const std::string& s, std::size_t& i) {
  std::string out;
  for (++i; i < s.size() && s[i] != '"'; ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    if (c >= '0' && c <= '7') {
      int v = 0;
      for (int n = 0; n < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++n, ++i) v = v * 8 + (s[i] - '0');
      --i;
      out += static_cast<char>(v);
    } else if (c == 'n') {
      out += '\n';
    } else if (c == 't') {
      out += '\t';
    } else if (c == 'x' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += c;
    }
  }
  ++i;
  return out;
}

// The paths the calls of a trace wrote (strace -f -y -s 4096), each with its
// call; cwd: the traced program's working folder.
std::vector<std::pair<fs::path, std::string>> WrittenPaths(const fs::path& trace, const fs::path& cwd) {
  std::ifstream in(trace);
  std::map<std::string, std::string> unfinished;
  std::map<std::string, fs::path> cwdOf;
  std::vector<std::pair<fs::path, std::string>> out;
  static const std::regex head(R"(^(\d+)\s+(.*)$)");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, head)) continue;
    const std::string pid = m[1];
    std::string call = m[2];
    if (auto p = call.find(" <unfinished ...>"); p != std::string::npos) {
      unfinished[pid] = call.substr(0, p);
      continue;
    }
    if (call.rfind("<... ", 0) == 0) {
      const auto p = call.find(" resumed>");
      if (p == std::string::npos || !unfinished.count(pid)) continue;
      call = unfinished[pid] + call.substr(p + 9);
      unfinished.erase(pid);
    }
    const auto open = call.find('(');
    const auto eq = call.rfind(") = ");
    if (open == std::string::npos || eq == std::string::npos) continue;
    const std::string name = call.substr(0, open);
    const std::string args = call.substr(open + 1, eq - open - 1);
    const std::string result = call.substr(eq + 4);
    if (result.rfind("-1", 0) == 0 || result.rfind("?", 0) == 0) continue;
    const fs::path here = cwdOf.count(pid) ? cwdOf[pid] : cwd;
    // The string arguments, each with the folder it is relative to (a
    // descriptor's folder as strace -y shows it before it).
    std::vector<std::pair<fs::path, std::string>> strings;
    fs::path base = here;
    for (std::size_t i = 0; i < args.size();) {
      if (args[i] == '"') {
        strings.emplace_back(base, Unquote(args, i));
        base = here;
      } else if (args[i] == '<') {
        const auto end = args.find('>', i);
        if (end == std::string::npos) break;
        base = args.substr(i + 1, end - i - 1);
        i = end + 1;
      } else {
        ++i;
      }
    }
    auto absolute = [](const fs::path& dir, const std::string& p) {
      return (fs::path(p).is_absolute() ? fs::path(p) : dir / p).lexically_normal();
    };
    if (name == "chdir" && !strings.empty()) {
      cwdOf[pid] = absolute(here, strings[0].second);
      continue;
    }
    if (name == "fchdir") {
      if (auto l = args.find('<'); l != std::string::npos) cwdOf[pid] = args.substr(l + 1, args.find('>', l) - l - 1);
      continue;
    }
    std::vector<fs::path> written;
    if (name == "open" || name == "openat" || name == "creat") {
      const bool writes = name == "creat" || args.find("O_WRONLY") != std::string::npos ||
                          args.find("O_RDWR") != std::string::npos || args.find("O_CREAT") != std::string::npos ||
                          args.find("O_TRUNC") != std::string::npos;
      if (!writes) continue;
      // The file it opened, as strace names the new descriptor.
      if (auto l = result.find('<'); l != std::string::npos)
        written.push_back(result.substr(l + 1, result.rfind('>') - l - 1));
      else if (!strings.empty())
        written.push_back(absolute(strings.back().first, strings.back().second));
    } else if (name == "symlink" || name == "symlinkat") {
      if (!strings.empty()) written.push_back(absolute(strings.back().first, strings.back().second));
    } else {
      for (const auto& [dir, p] : strings) written.push_back(absolute(dir, p));
    }
    for (const fs::path& p : written) out.emplace_back(p, line);
  }
  return out;
}

bool Under(const fs::path& p, const fs::path& dir) {
  const std::string a = p.lexically_normal().string(), b = dir.lexically_normal().string();
  return a == b || (a.size() > b.size() && a.compare(0, b.size(), b) == 0 && a[b.size()] == '/');
}

// ---- the installation

class Installation : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(ORB_STRACE)) GTEST_SKIP() << "strace is not installed";
    fs::create_directories(home_);
    fs::create_directories(work_);
    fs::create_directories(home_ / ".run");
    fs::permissions(home_ / ".run", fs::perms::owner_all, fs::perm_options::replace);
  }

  // Runs an installed program (or another one) as the user of the fresh
  // home runs it: a clean environment, the home as its working folder, its
  // system calls traced into work/<name>.trace, its output into
  // work/<name>.out.
  TExecResult Run(const std::string& name, const std::vector<std::string>& argv,
                  const std::vector<std::string>& extraEnv = {}, int timeoutMs = 240000) {
    std::vector<std::string> full{"/usr/bin/env",
                                  "-i",
                                  "HOME=" + home_.string(),
                                  "PATH=" + (prefix_ / "bin").string() + ":/usr/local/bin:/usr/bin:/bin",
                                  "XDG_RUNTIME_DIR=" + (home_ / ".run").string(),
                                  "QT_QPA_PLATFORM=offscreen",
                                  // The engine's lock folder is the machine's (Firebird's
                                  // own setting); the session here keeps it in the home.
                                  "FIREBIRD_LOCK=" + (home_ / ".firebird-lock").string()};
    full.insert(full.end(), extraEnv.begin(), extraEnv.end());
    const fs::path trace = work_ / (name + ".trace");
    traces_.push_back(trace);
    for (const char* a : {ORB_STRACE, "-f", "--seccomp-bpf", "-qq", "-y", "-s", "4096", "-o"}) full.push_back(a);
    full.push_back(trace.string());
    full.push_back("-e");
    full.push_back("trace=open,openat,creat,mkdir,mkdirat,rename,renameat,renameat2,unlink,unlinkat,rmdir,"
                   "symlink,symlinkat,link,linkat,truncate,chdir,fchdir");
    full.insert(full.end(), argv.begin(), argv.end());
    TExecOptions o;
    o.WorkingDirectory = home_;
    TChildProcess p;
    if (!p.Start(full, (work_ / (name + ".out")).string(), o)) return p.Result();
    const bool ended = p.Wait(timeoutMs);
    if (!ended) p.Kill();
    TExecResult r = p.Result();
    r.TimedOut = !ended;
    return r;
  }
  std::string Out(const std::string& name) const { return testing::ReadFileBytes(work_ / (name + ".out")); }
  fs::path Bin(const std::string& program) const { return prefix_ / "bin" / program; }

  testing::TempDir dir_{"orb-installation"};
  const fs::path prefix_ = dir_ / "prefix";
  const fs::path home_ = dir_ / "home";
  const fs::path work_ = dir_ / "work";
  std::vector<fs::path> traces_;
};

TEST_F(Installation, ANewOfficeGoesFromAFreshHomeToARecordedTrip) {
  // ---- cmake --install into the prefix
  ASSERT_EQ(testing::RunProgram({ORB_CMAKE_COMMAND, "--install", ORB_BUILD_DIR, "--prefix", prefix_.string()}, {},
                                work_ / "install.out"),
            0)
      << testing::ReadFileBytes(work_ / "install.out");
  for (const char* file :
       {"bin/orbrecorder", "bin/orbview", "bin/orbatlas", "bin/orbview-summary", "bin/orbtrip-dump", "bin/orbhostsim",
        "sbin/orbcontent-install", "lib/orb/liborb_content.so", "share/orb/ORBBD/SQL/create_empty_orbbd.sql",
        "share/orb/ORBBD/SQL/extract_from_bd.sql", "share/orb/ORBBD/SQL/load_to_bd.sql",
        "share/orb/ORBBD/SQL/update_server_code.sql", "share/applications/orbatlas.desktop",
        "share/applications/orbrecorder.desktop", "share/applications/orbview.desktop",
        "share/icons/hicolor/scalable/apps/orbatlas.svg", "share/icons/hicolor/scalable/apps/orbrecorder.svg",
        "share/icons/hicolor/scalable/apps/orbview.svg", "share/man/man1/orbrecorder.1.gz",
        "share/man/man1/orbview.1.gz", "share/man/man1/orbatlas.1.gz", "share/man/man1/orbview-summary.1.gz",
        "share/man/man1/orbtrip-dump.1.gz", "share/man/man1/orbhostsim.1.gz",
        "share/man/man8/orbcontent-install.8.gz", "share/doc/orb/README.md", "share/doc/orb/copyright"})
    EXPECT_TRUE(fs::exists(prefix_ / file)) << file;
#ifdef ORB_DISTRICT_DB
  for (const char* table : {"DISTRICT.DB", "RAILWAY.DB", "STATION.DB", "TC_STG_B.DB", "ABTSTG_B.DB"})
    EXPECT_TRUE(fs::exists(prefix_ / "share/orb/DORVIK" / table)) << table;
#endif
  // The scripts of the installation only, not what the tools assembled
  // beside them in the build tree.
  for (const auto& e : fs::directory_iterator(prefix_ / "share/orb/ORBBD/SQL"))
    EXPECT_EQ(e.path().filename().string().find("_w"), std::string::npos) << e.path();
  // The content module's command puts it into a Firebird folder given to it.
  const fs::path udr = work_ / "udr";
  ASSERT_EQ(testing::RunProgram({(prefix_ / "sbin/orbcontent-install").string(), udr.string()}, {}), 0);
  EXPECT_EQ(testing::ReadFileBytes(udr / "liborb_content.so"),
            testing::ReadFileBytes(prefix_ / "lib/orb/liborb_content.so"));

  // ---- another office's database with the demo line and its route, which
  // the new office loads into its own
  const fs::path otherRoot = work_ / "other";
  fs::create_directories(otherRoot);
  fs::copy(ORB_SQL_DIR, work_ / "SQL", fs::copy_options::recursive);
  {
    TRegistryStore reg(otherRoot / "registry.ini");
    reg.OpenKey("\\Software\\ORB\\ORB ALS\\ORBBD", true);
    reg.WriteString("ServerPath", testing::FirebirdTestRoot().string());
  }
  ASSERT_EQ(testing::RunProgram({ORBDEMODB_PATH, otherRoot.string(), (work_ / "SQL").string()},
                                {{"ORB_ROOT", otherRoot.string()}}, work_ / "demodb.out"),
            0)
      << testing::ReadFileBytes(work_ / "demodb.out");
  std::string demoDb;
  {
    TRegistryStore reg(otherRoot / "registry.ini");
    reg.OpenKey("\\Software\\ORB\\ORB ALS\\ORBBD", false);
    demoDb = reg.ReadString("BDPath");
  }
  const fs::path lineDb = home_ / "lines" / "demo.fdb";
  fs::create_directories(lineDb.parent_path());
  fs::copy_file(demoDb, lineDb);

  // ---- the editor's first start: no database set
  const fs::path root = home_ / ".local/share/orb";
  const fs::path steps = work_ / "editor.steps";
  const fs::path log = work_ / "editor.log";
  testing::WriteFileBytes(steps, "box BDPath => OK\n"
                                 "file\n"
                                 "box Файл БД создан. => OK\n"
                                 "action Загрузить из БД\n"
                                 "file " + lineDb.string() + "\n"
                                 "box Cоздана копия БД => OK\n"
                                 "box Загрузка данных завершена успешно. => OK\n"
                                 "close\n");
  const TExecResult editor =
      Run("orbatlas", {Bin("orbatlas").string()},
          {"QT_PLUGIN_PATH=" ORB_QT_DRIVER_DIR, "QT_QPA_GENERIC_PLUGINS=orbqtdriver",
           "ORB_QT_DRIVER_SCRIPT=" + steps.string(), "ORB_QT_DRIVER_LOG=" + log.string()});
  const std::string said = testing::ReadFileBytes(log);
  ASSERT_TRUE(editor.Success()) << editor.Error << " exit " << editor.ExitCode << " signal " << editor.Signal << "\n"
                                << said << Out("orbatlas");
  std::vector<std::string> lines;
  {
    std::istringstream in(said);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  ASSERT_EQ(lines.size(), 7u) << said;
  EXPECT_EQ(lines[0], "box Создание БД | Файл БД не задан (нет значения BDPath в registry.ini).\\r\\nСоздать новую БД в "
                      "каталоге " + (root / "ORBBD").string() + "?");
  // The save dialog of "Создание БД" in the install root, with a name proposed.
  EXPECT_EQ(lines[1], "file Создание БД | " + (root / "ORBBD").string() + " | orb.fdb");
  EXPECT_EQ(lines[2], "box Создание БД | Файл БД создан.");
  EXPECT_EQ(lines[3].rfind("file Загрузка данных из БД | " + (root / "ORBBD").string() + " | ", 0), 0u) << lines[3];
  EXPECT_EQ(lines[5], "box Загрузка данных из БД | Загрузка данных завершена успешно.");
  EXPECT_EQ(lines[6], "close");
  // The database is the user's, and registry.ini says so.
  const fs::path db = root / "ORBBD" / "orb.fdb";
  EXPECT_TRUE(fs::exists(db));
  {
    TRegistryStore reg(root / "registry.ini");
    ASSERT_TRUE(reg.OpenKey("\\Software\\ORB\\ORB ALS\\ORBBD", false));
    EXPECT_EQ(reg.ReadString("BDPath"), db.string());
  }
  // The engine of the installed programs loads the installation's own
  // content module: nothing of it is in, or needed from, Firebird's folder.
  {
    const std::string plugins = testing::ReadFileBytes(root / "Firebird" / "plugins.conf");
    EXPECT_FALSE(fs::is_symlink(root / "Firebird" / "plugins.conf"));
    EXPECT_NE(plugins.find("path = " + (prefix_ / "lib/orb").lexically_normal().string() + "\n"), std::string::npos)
        << plugins;
  }
  // The merge's own folder in the user's cache is gone.
  for (const auto& e : fs::directory_iterator(home_ / ".cache/orb"))
    EXPECT_NE(e.path().filename().string().rfind("merge-", 0), 0u) << e.path();

  // ---- the terminal records the simulator's run along the route
  TChildProcess sim;
  ASSERT_TRUE(sim.Start({Bin("orbhostsim").string(), "--bind", "127.0.0.1", "--port", "0", "--udp-port", "0",
                         "--stream-port", "-1", "--scenario", ORB_DEMO_SCENARIO},
                        (work_ / "orbhostsim.out").string()));
  std::string port, udp;
  for (int i = 0; i < 200 && port.empty(); ++i) {
    std::smatch m;
    const std::string first = testing::ReadFileBytes(work_ / "orbhostsim.out");
    static const std::regex ports(R"(frames=(\d+).*udp=(\d+))");
    if (std::regex_search(first, m, ports)) {
      port = m[1];
      udp = m[2];
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ASSERT_FALSE(port.empty()) << testing::ReadFileBytes(work_ / "orbhostsim.out");
  const TExecResult recorder =
      Run("orbrecorder", {Bin("orbrecorder").string(), "--headless", "--quiet", "--host", "127.0.0.1:" + port,
                          "--udp-port", udp, "--route", "db", "--frames", "100000", "--seconds", "60"});
  sim.Kill();
  ASSERT_TRUE(recorder.Success()) << recorder.ExitCode << "\n" << Out("orbrecorder");
  std::smatch m;
  const std::string recorded = Out("orbrecorder");
  ASSERT_TRUE(std::regex_search(recorded, m, std::regex(R"(Каталог поездки: ([^\n]+))"))) << recorded;
  const fs::path trip = m[1].str();
  EXPECT_TRUE(Under(trip, root / "DataFiles")) << trip;

  // ---- the viewer's engine loads it
  const TExecResult summary = Run("orbview-summary", {Bin("orbview-summary").string(), trip.string()});
  EXPECT_TRUE(summary.Success()) << summary.ExitCode << "\n" << Out("orbview-summary");

  // ---- nothing was written outside the home (the prefix included: an
  // installation is read-only and shared by every user)
  std::string outside;
  for (const fs::path& trace : traces_)
    for (const auto& [path, call] : WrittenPaths(trace, home_))
      if (!Under(path, home_) && !Under(path, "/dev") && !Under(path, "/proc") && path != log)
        outside += path.string() + "    (" + call + ")\n";
  EXPECT_EQ(outside, "");
}

}  // namespace
}  // namespace orb

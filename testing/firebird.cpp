/*
 * Gives the tests a Firebird installation of their own in temporary folders, without touching the
 * system's. MakeFirebirdRoot lays out a root from links, copies and written settings;
 * FirebirdTestRoot points this process at one, and PrivateFirebirdServer runs a server on another
 * with its own port, password and security database. Get starts that server once: Start prepares
 * the folders and users, then Launch spawns the process and waits until it listens. Pause, Resume,
 * Kill and Restart act on the process while the data stays, and Stop ends it and removes the
 * folder.
 */
#include "testing/firebird.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "testing/time_scale.h"

// POSIX leaves the declaration of environ to the program.
extern char** environ;

namespace orb::testing {

namespace fs = std::filesystem;

namespace {

// mkdtemp replaces the six X in place, so the template is a writable string and afterwards holds
// the name of the folder made.
fs::path MakeTempFolder(const char* prefix) {
  std::string tmpl = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot create a temporary folder " + tmpl);
  return tmpl;
}

// Removes its folder when the static holding it is destroyed at exit. Errors go to ec because a
// destructor must not throw, and an empty path means nothing was made.
struct RootHolder {
  fs::path dir;
  ~RootHolder() {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
};

bool PortAnswers(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

// The inodes of the sockets listening on port (on any address), from the
// system's tables of TCP sockets.
std::vector<unsigned long> ListeningSockets(int port) {
  std::vector<unsigned long> inodes;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
      // "sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode"
      char local[80] = {0};
      unsigned state = 0;
      unsigned long inode = 0;
      // Fields not needed are skipped with %*; 79 characters leave room for the closing zero in
      // local. A line that does not yield all three values is passed over.
      if (std::sscanf(line.c_str(), " %*d: %79s %*s %x %*s %*s %*s %*u %*u %lu", local, &state, &inode) != 3) continue;
      // The port is the hexadecimal number after the last colon: 0100007F:0BEA is port 3050.
      const char* colon = std::strrchr(local, ':');
      if (state == 0x0A && colon && std::strtol(colon + 1, nullptr, 16) == port) inodes.push_back(inode);  // LISTEN
    }
  }
  return inodes;
}

// Whether the process pid listens on port.
bool ProcessListensOn(int pid, int port) {
  const std::vector<unsigned long> inodes = ListeningSockets(port);
  std::error_code ec;
  // The error code forms keep a process that has already ended from raising an exception: the walk
  // stops and the answer is false.
  for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code linkError;
    // The link of a socket descriptor reads socket:[inode], which ties the process to the inodes
    // found in the TCP tables.
    const std::string target = fs::read_symlink(it->path(), linkError).string();
    for (unsigned long inode : inodes)
      if (target == "socket:[" + std::to_string(inode) + "]") return true;
  }
  return false;
}

int FreePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // Port 0 lets the kernel choose a free one, and getsockname then tells which. 0 is also the
  // result when any step fails.
  a.sin_port = 0;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

// The inherited environment with extra on top. An inherited variable that extra also names is left
// out, so the program sees one value for it: the server gets its own FIREBIRD even after
// FirebirdTestRoot has set another in this process.
std::vector<std::string> Environment(const std::map<std::string, std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    auto eq = kv.find('=');
    if (eq != std::string::npos && extra.count(kv.substr(0, eq))) continue;
    env.push_back(std::move(kv));
  }
  for (const auto& [k, v] : extra) env.push_back(k + "=" + v);
  return env;
}

int Spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& extraEnv,
          const fs::path& outFile) {
  // The pointer arrays below point into these strings and into argv, so both must live until
  // posix_spawn returns. Each array ends with a null pointer, as the call requires.
  std::vector<std::string> env = Environment(extraEnv);
  std::vector<char*> a, e;
  for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  for (const auto& s : env) e.push_back(const_cast<char*>(s.c_str()));
  e.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  std::string out = outFile.empty() ? std::string("/dev/null") : outFile.string();
  // Input comes from /dev/null, so a tool that asks for something gets end of file instead of
  // waiting. Output is opened first and errors are then joined to it, so outFile holds both.
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so argv must begin with a full path. It returns its error
  // number directly.
  int rc = posix_spawn(&pid, a[0], &fa, nullptr, a.data(), e.data());
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

std::string ReadText(const fs::path& f) {
  std::ifstream in(f, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Letters and digits alone, so the password can stand between quotes in the SQL script without
// escaping.
std::string RandomPassword() {
  std::random_device rd;
  const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string p;
  for (int i = 0; i < 14; ++i) p += digits[rd() % 36];
  return p;
}

std::unique_ptr<PrivateFirebirdServer>& ServerSlot() {
  static std::unique_ptr<PrivateFirebirdServer> server;
  return server;
}

std::string& ServerError() {
  static std::string error;
  return error;
}

void StopServerAtExit() {
  if (ServerSlot()) ServerSlot()->Stop();
}

}  // namespace

fs::path SystemFirebirdDir() {
  // A variable that is set but empty counts as not set.
  if (const char* d = getenv("ORB_FIREBIRD_SYSTEM_DIR"); d && *d) return d;
  return "/usr/lib/x86_64-linux-gnu/firebird/3.0";
}

void MakeFirebirdRoot(const fs::path& dir, const std::vector<std::string>& confLines) {
  fs::path sys = SystemFirebirdDir();
  fs::create_directories(dir);
  // Leftovers of an earlier layout go first: create_symlink fails on an existing name, and writing
  // through an old plugins.conf link would change its target. Removing a link leaves its target
  // alone.
  for (const char* name : {"plugins", "UDF", "firebird.msg", "plugins.conf"}) {
    std::error_code ec;
    fs::remove(dir / name, ec);
  }
  for (const char* name : {"plugins", "UDF", "firebird.msg"})
    if (fs::exists(sys / name)) fs::create_symlink(sys / name, dir / name);
  // The UDR engine loads the database's content procedures from the build
  // tree (from their own folder: the engine refuses a module behind a link).
  std::ofstream plugins(dir / "plugins.conf", std::ios::trunc);
  plugins << "Plugin = UDR {\n\tModule = $(dir_plugins)/udr_engine\n\tConfig = UDR_config\n}\n"
          << "Config = UDR_config {\n\tpath = " << fs::path(ORB_CONTENT_UDR_MODULE).parent_path().string() << "\n}\n";
  if (!plugins) throw std::runtime_error("cannot write " + (dir / "plugins.conf").string());
  // The character-set module finds its configuration beside itself: a real copy.
  fs::copy(sys / "intl", dir / "intl", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  std::ofstream conf(dir / "firebird.conf", std::ios::trunc);
  for (const auto& l : confLines) conf << l << "\n";
  if (!conf) throw std::runtime_error("cannot write " + (dir / "firebird.conf").string());
}

const fs::path& FirebirdTestRoot() {
  static RootHolder holder;
  // The folder is noted in holder last, so a call that throws earlier leaves it empty and the next
  // call builds again. Once it is set, later calls return the same root.
  if (holder.dir.empty()) {
    fs::path base = MakeTempFolder("orb-fbroot");
    MakeFirebirdRoot(base / "root", {"ServerMode = SuperClassic"});
    const char* lock = getenv("FIREBIRD_LOCK");
    // A lock folder given from outside is kept. Both variables are set in this process, so the
    // programs it spawns inherit them through Environment.
    if (!lock || !*lock) {
      fs::create_directories(base / "lock");
      setenv("FIREBIRD_LOCK", (base / "lock").c_str(), 1);
    }
    setenv("FIREBIRD", (base / "root").c_str(), 1);
    holder.dir = base;
  }
  static fs::path root = holder.dir / "root";
  return root;
}

bool DamageMiddlePages(const fs::path& file) {
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  unsigned char header[18] = {};
  if (!f.read(reinterpret_cast<char*>(header), sizeof header)) return false;
  // Two bytes, low one first: 0x00 0x20 gives 8192.
  const std::uint32_t pageSize = header[16] | (header[17] << 8);  // the header page's page size
  if (pageSize < 1024) return false;
  const std::uintmax_t pages = fs::file_size(file) / pageSize;
  if (pages <= 20) return false;
  // A fixed seed, so each run writes the same junk into the same pages and the damage can be
  // repeated.
  std::mt19937 random(20261217);
  std::string junk(pageSize, '\0');
  // Every third page of the middle half is overwritten; the header page and the last quarter stay.
  // With 100 pages these are 25, 28 and so on up to 73.
  for (std::uintmax_t p = pages / 4; p < pages * 3 / 4; p += 3) {
    for (char& c : junk) c = static_cast<char>(random());
    f.seekp(static_cast<std::streamoff>(p * pageSize));
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  return static_cast<bool>(f);
}

std::string IsqlPath() { return "/usr/bin/isql-fb"; }
std::string GbakPath() { return "/usr/bin/gbak"; }

int RunProgram(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
               const fs::path& outFile) {
  int pid = Spawn(argv, env, outFile);
  if (pid < 0) return -1;
  int status = 0;
  // A signal may interrupt the wait, which is then taken up again. The result is the exit code, or
  // -1 when the program did not start, could not be waited for or was ended by a signal.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ------------------------------------------------------------------ server

PrivateFirebirdServer* PrivateFirebirdServer::Get() {
  // One attempt per process: after a failure each later call returns null without trying again,
  // and StartError keeps the reason.
  static bool tried = false;
  if (!tried) {
    tried = true;
    auto s = std::unique_ptr<PrivateFirebirdServer>(new PrivateFirebirdServer());
    std::string error;
    if (s->Start(error)) {
      ServerSlot() = std::move(s);
      // Registered after ServerSlot has made its static, so at exit this handler runs before that
      // static is destroyed and still finds the server.
      std::atexit(StopServerAtExit);
    } else {
      ServerError() = error;
    }
  }
  return ServerSlot().get();
}

const std::string& PrivateFirebirdServer::StartError() { return ServerError(); }

std::string PrivateFirebirdServer::Host() const { return "127.0.0.1/" + std::to_string(port_); }

std::string PrivateFirebirdServer::RemoteName(const fs::path& file) const { return Host() + ":" + file.string(); }

// What must be installed is checked before anything is created. Once dir_ is set, a failure needs
// no cleaning here: Get drops the object and its destructor removes the folder.
bool PrivateFirebirdServer::Start(std::string& error) {
  const fs::path server = "/usr/sbin/firebird";
  if (!fs::exists(server)) {
    error = "the Firebird server " + server.string() + " is not installed";
    return false;
  }
  if (!fs::exists(IsqlPath())) {
    error = "the Firebird tool " + IsqlPath() + " is not installed";
    return false;
  }
  const fs::path securitySql = "/usr/share/firebird/3.0/security.sql";
  if (!fs::exists(securitySql)) {
    error = securitySql.string() + " is missing";
    return false;
  }
  dir_ = MakeTempFolder("orb-fbserver");
  root_ = dir_ / "root";
  dataDir_ = dir_ / "data";
  fs::create_directories(dataDir_);
  fs::create_directories(dir_ / "lock");
  port_ = FreePort();
  if (port_ == 0) {
    error = "no free port on 127.0.0.1";
    return false;
  }
  password_ = RandomPassword();
  fs::path security = root_ / "security3.fdb";
  MakeFirebirdRoot(root_, {"RemoteBindAddress = 127.0.0.1", "RemoteServicePort = " + std::to_string(port_),
                           "SecurityDatabase = " + security.string(), "ServerMode = Super"});
  {
    // Written after MakeFirebirdRoot, which creates the folder it lies in.
    std::ofstream dbconf(root_ / "databases.conf", std::ios::trunc);
    dbconf << "security.db = " << security.string() << "\n{\n\tRemoteAccess = false\n}\n";
  }
  // The security database with the three users; the script holds the
  // password only while it runs.
  fs::path script = dir_ / "security.sql";
  {
    std::ofstream s(script, std::ios::trunc);
    // Access is narrowed to the owner before the password is written.
    fs::permissions(script, fs::perms::owner_read | fs::perms::owner_write);
    s << "CREATE DATABASE '" << security.string() << "';\n" << ReadText(securitySql) << "\nCOMMIT;\n";
    for (const char* user : {"SYSDBA", "TERMINAL", "BDEDITOR"})
      s << "CREATE USER " << user << " PASSWORD '" << password_ << "' USING PLUGIN Srp;\n";
    s << "COMMIT;\n";
  }
  // No server runs yet: isql opens the database by its plain path, with the new root as its
  // installation and SYSDBA as the user.
  std::map<std::string, std::string> env{{"FIREBIRD", root_.string()}, {"FIREBIRD_LOCK", (dir_ / "lock").string()},
                                         {"ISC_USER", "SYSDBA"}};
  fs::path log = dir_ / "security.log";
  int rc = RunProgram({IsqlPath(), "-q", "-b", "-i", script.string()}, env, log);
  // Removed before the result is looked at, so the script with the password goes after a failure
  // too.
  fs::remove(script);
  if (rc != 0) {
    error = "the security database could not be made: " + ReadText(log);
    return false;
  }
  return Launch(error);
}

// Starts the process on what Start has prepared. Folder, port and password stay the same, so
// Restart can call this again and the names handed out earlier remain valid.
bool PrivateFirebirdServer::Launch(std::string& error) {
  const fs::path server = "/usr/sbin/firebird";
  std::map<std::string, std::string> env{{"FIREBIRD", root_.string()}, {"FIREBIRD_LOCK", (dir_ / "lock").string()},
                                         {"ISC_USER", "SYSDBA"}};
  pid_ = Spawn({server.string()}, env, dir_ / "server.log");
  if (pid_ < 0) {
    error = "the Firebird server could not be started";
    return false;
  }
  // A wait for the server to be ready: bounded by what its start may take on
  // this machine.
  for (const auto until = std::chrono::steady_clock::now() + Scaled(std::chrono::seconds(10));
       std::chrono::steady_clock::now() < until;) {
    // The port answers for this server only when this server listens on it:
    // while it was down (a restart), another program may have taken it.
    if (PortAnswers(port_) && ProcessListensOn(pid_, port_)) return true;
    // A server that ends during its start is noticed here at once, with its log as the reason,
    // instead of after the full wait. waitpid has collected it, so pid_ must no longer name it.
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      error = "the Firebird server ended at once: " + ReadText(dir_ / "server.log");
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  error = "the Firebird server does not answer on port " + std::to_string(port_);
  // A server that runs but does not answer is ended, so a next Launch does not meet it.
  EndProcess();
  return false;
}

void PrivateFirebirdServer::Pause() {
  // The stopped process keeps its port and connections but does not answer, which looks to a
  // client like a hanging server.
  if (pid_ > 0) kill(pid_, SIGSTOP);
}

void PrivateFirebirdServer::Resume() {
  if (pid_ > 0) kill(pid_, SIGCONT);
}

bool PrivateFirebirdServer::Restart() {
  EndProcess();
  std::string error;
  // The port may take a moment to be free again.
  for (int i = 0; i < 20; ++i) {
    if (Launch(error)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

bool PrivateFirebirdServer::Kill() {
  if (pid_ <= 0) return false;
  // SIGKILL gives the server no chance to close its databases, and it also works on a paused one.
  kill(pid_, SIGKILL);
  // A killed process is gone at once; the wait is bounded all the same.
  int status = 0;
  for (const auto until = std::chrono::steady_clock::now() + Scaled(std::chrono::seconds(5));
       std::chrono::steady_clock::now() < until;) {
    const int r = waitpid(pid_, &status, WNOHANG);
    // An error other than an interruption means there is no such child to wait for, which counts
    // as gone too.
    if (r == pid_ || (r < 0 && errno != EINTR)) {
      pid_ = -1;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Empty means that gfix found nothing or is not installed. It is silent about a sound database, so
// any output counts as a finding even with exit code 0. The password goes through the environment,
// not the command line.
std::string PrivateFirebirdServer::CheckWhole(const std::string& remote, const fs::path& outFile) const {
  const fs::path gfix = "/usr/bin/gfix";
  if (!fs::exists(gfix)) return {};
  const int rc = RunProgram({gfix.string(), "-v", "-full", "-user", "SYSDBA", remote}, {{"ISC_PASSWORD", password_}}, outFile);
  const std::string said = ReadText(outFile);
  if (rc == 0 && said.empty()) return {};
  return "gfix " + std::to_string(rc) + ": " + said;
}

// The process ends before its files are removed. Both steps leave their member cleared, so a
// second call, as from the destructor after the exit handler, does nothing.
void PrivateFirebirdServer::Stop() {
  EndProcess();
  if (!dir_.empty()) {
    std::error_code ec;
    fs::remove_all(dir_, ec);
    dir_.clear();
  }
}

void PrivateFirebirdServer::EndProcess() {
  if (pid_ > 0) {
    // A paused process does not act on SIGTERM until it is continued.
    kill(pid_, SIGCONT);
    kill(pid_, SIGTERM);
    int status;
    bool ended = false;
    // Up to 100 waits of 50 ms, about 5 seconds, for an orderly end; after that SIGKILL, and a
    // blocking wait so that no zombie remains.
    for (int i = 0; i < 100 && !ended; ++i) {
      if (waitpid(pid_, &status, WNOHANG) == pid_)
        ended = true;
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }
}

PrivateFirebirdServer::~PrivateFirebirdServer() { Stop(); }

}  // namespace orb::testing

// The data module as an object: program kind, locks, start-up errors and
// their order, the settings key, the client count, the FIREBIRD variable, the
// database name helpers and the server of a named host.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "database/tests/db_test_support.h"
#include "model/rail_objects_types.h"
#include "platform/file_operations.h"
#include "testing/messages.h"
#include "testing/time_scale.h"

namespace orb {
namespace {

using dbtest::DbTest;
namespace fs = std::filesystem;

class FakeServer : public IServerControl {
 public:
  bool found = true, running = true, startOk = true;
  int starts = 0, stops = 0;
  bool FindServer() override { return found; }
  bool ServerRunning() override { return running; }
  bool StartServer() override {
    ++starts;
    return startOk;
  }
  bool StopServer() override {
    ++stops;
    return true;
  }
};

class FakeEnvironment : public IDataModuleEnvironment {
 public:
  std::map<std::string, std::string> vars;
  std::string Get(const std::string& name) override { return vars.count(name) ? vars[name] : ""; }
  bool Set(const std::string& name, const std::string& value) override {
    vars[name] = value;
    return true;
  }
};

class DataModuleTest : public DbTest {
 protected:
  TRegistryStore Store() { return TRegistryStore(Root() / "registry.ini"); }
  std::optional<int> Count() {
    auto reg = Store();
    if (!reg.OpenKey(TdtmdlORB::kRegKey, false) || !reg.ValueExists("ClientsCount")) return std::nullopt;
    return reg.ReadInteger("ClientsCount");
  }
  void SetCount(int v) {
    auto reg = Store();
    reg.OpenKey(TdtmdlORB::kRegKey, true);
    reg.WriteInteger("ClientsCount", v);
  }
  TDataModuleDeps Deps(std::shared_ptr<FakeServer> server = std::make_shared<FakeServer>()) {
    TDataModuleDeps d;
    d.Server = server;
    return d;
  }
};

TEST(DataModuleErrors, FirstErrorInFixedOrder) {
  struct Case {
    std::uint8_t bits;
    const char* message;
  };
  const Case cases[] = {
      {2, "Не создан мьютекс подключения к БД!"},
      {4 | 8 | 32, "Данное приложение уже подключено к БД!"},
      {8 | 16 | 64, "Ошибка доступа к системному реестру!"},
      {16 | 32, "Ошибка установки значения системной переменной FIREBIRD!"},
      {32 | 64, "Не найдена служба сервера!"},
      {64, "Не удалось запустить сервер!"},
      {128, "Ошибка при создании модуля данных!"},
      {0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DMErrorMessage(TDMErrors::FromBits(c.bits), "x"), c.message) << int(c.bits);
  EXPECT_EQ(DMErrorMessage(TDMErrors::FromBits(1 | 4), "frmMain"),
            "Название формы владельца frmMain несоответствует ни одному из заявленных: frmBDEditorMain, "
            "frmTermMain, FormOpenFileORBBD");
}

TEST_F(DataModuleTest, StartUpErrorsAreRaisedByConnectInOrder) {
  TNamedLock other("ORBTerminalDMMutex");
  ASSERT_TRUE(other.TryTake());
  auto server = std::make_shared<FakeServer>();
  server->found = false;
  TDataModuleDeps deps = Deps(server);
  testing::WriteFileBytes(Root() / "blocker", "");
  deps.RegistryFile = Root() / "blocker" / "registry.ini";  // cannot be read or written
  TdtmdlORB dm(TdtmdlORB::kOwnerTerminal, deps);
  // The store also holds the machine variable FIREBIRD, which cannot be set.
  EXPECT_EQ(dm.ModuleErrors().Bits(), 4 | 8 | 16 | 32);
  EXPECT_EQ(test::MessageOf<ERailObjError>([&] { dm.Connect("TERMINAL"); }), "Данное приложение уже подключено к БД!");
  EXPECT_FALSE(dm.Connected());
  // The editor can still have its module at the same time.
  TdtmdlORB editor(TdtmdlORB::kOwnerBDEditor, Deps());
  EXPECT_TRUE(editor.ModuleErrors().Empty());
}

// A store that cannot be used (a folder where registry.ini goes) is named
// with its path and what it is, not only "Ошибка доступа к системному
// реестру!".
TEST_F(DataModuleTest, AStoreThatIsNoFileIsNamed) {
  TDataModuleDeps deps = Deps();
  deps.RegistryFile = Root() / "store" / "registry.ini";
  std::filesystem::create_directories(deps.RegistryFile);
  TdtmdlORB dm(TdtmdlORB::kOwnerViewer, deps);
  ASSERT_TRUE(dm.ModuleErrors().Contains(dmerrNotWorkWithReg));
  const std::string told = test::MessageOf<ERailObjError>([&] { dm.Connect("VIEWER"); });
  EXPECT_EQ(told.rfind("Ошибка доступа к системному реестру!", 0), 0u) << told;
  EXPECT_NE(told.find(deps.RegistryFile.string() + ": это каталог, а не файл"), std::string::npos) << told;
}

TEST_F(DataModuleTest, UnknownOwnerTakesNoLockAndReadsNoSetting) {
  {
    auto reg = Store();
    reg.OpenKey(TdtmdlORB::kRegKey, true);
    reg.DeleteValue("UseLocalHost");
  }
  TdtmdlORB dm("frmMain", Deps());
  EXPECT_TRUE(dm.ModuleErrors().Contains(dmerrUnknownDMForm));
  // No program's lock is held: the module took none.
  EXPECT_EQ(GetRunningPrograms(), 0);
  auto reg = Store();
  reg.OpenKey(TdtmdlORB::kRegKey, false);
  EXPECT_FALSE(reg.ValueExists("UseLocalHost"));
  EXPECT_EQ(test::MessageOf<ERailObjError>([&] { dm.Connect("BDEDITOR"); }),
            "Название формы владельца frmMain несоответствует ни одному из заявленных: frmBDEditorMain, "
            "frmTermMain, FormOpenFileORBBD");
}

TEST(DataModuleNames, ServerAndPathParts) {
  struct Case {
    const char* name;
    const char* server;
    const char* path;
  };
  const Case cases[] = {
      {"localhost:C:\\base.fdb", "localhost", "C:\\base.fdb"},
      {"C:\\base.fdb", "", "C:\\base.fdb"},
      {"srv:C:\\base.fdb", "srv", "C:\\base.fdb"},
      {"/var/db/orb.fdb", "", "/var/db/orb.fdb"},
      {"host:/var/db/orb.fdb", "host", "/var/db/orb.fdb"},
      {"127.0.0.1/3051:/var/db/orb.fdb", "127.0.0.1/3051", "/var/db/orb.fdb"},
      {"/data/a:b.fdb", "", "/data/a:b.fdb"},
      {"orb.fdb", "", "orb.fdb"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TdtmdlORB::ExtractServer(c.name), c.server) << c.name;
    EXPECT_EQ(TdtmdlORB::ExtractBDPath(c.name), c.path) << c.name;
  }
  auto a = ServerAddressOf("127.0.0.1/3051");
  EXPECT_EQ(a.Host, "127.0.0.1");
  EXPECT_EQ(a.Port, 3051);
  EXPECT_EQ(ServerAddressOf("srv").Port, 3050);
  EXPECT_EQ(SplitCommandLine("systemctl  start \"firebird 3\""),
            (std::vector<std::string>{"systemctl", "start", "firebird 3"}));
}

TEST_F(DataModuleTest, LocalHostNamesAndConnectionName) {
  TdtmdlORB dm(TORBPro::orbproBDEditor, Deps());
  EXPECT_FALSE(dm.UseLocalHost());  // embedded by default
  dm.SetDataBaseName("localhost:C:\\base.fdb");
  EXPECT_EQ(dm.lhDataBaseName(), "localhost:C:\\base.fdb");
  dm.SetUseLocalHost(true);
  EXPECT_EQ(dm.lhDataBaseName(), "C:\\base.fdb");
  dm.SetDataBaseName("C:\\base.fdb");
  EXPECT_EQ(dm.ConnectionName(), "localhost:C:\\base.fdb");
  dm.SetDataBaseName("srv:C:\\base.fdb");
  EXPECT_EQ(dm.ConnectionName(), "srv:C:\\base.fdb");
  EXPECT_EQ(dm.ServerName(), "srv");
  EXPECT_EQ(dm.DataBasePath(), "C:\\base.fdb");
  dm.SetUseLocalHost(false);
  dm.SetDataBaseName("/db/orb.fdb");
  EXPECT_EQ(dm.ConnectionName(), "/db/orb.fdb");
}

TEST_F(DataModuleTest, ClientsCountAndServerStop) {
  auto server = std::make_shared<FakeServer>();
  {
    auto reg = Store();
    reg.OpenKey(TdtmdlORB::kRegKey, true);
    reg.DeleteValue("ClientsCount");
  }
  {
    TdtmdlORB a(TORBPro::orbproBDEditor, Deps(server));
    EXPECT_EQ(Count(), 1);
    {
      TdtmdlORB b(TORBPro::orbproTerminal, Deps(server));
      EXPECT_EQ(Count(), 2);
    }
    EXPECT_EQ(Count(), 1);
    a.IncClientsCount();
    EXPECT_EQ(Count(), 2);
    a.DecClientsCount();
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(server->stops, 0);
  }
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(server->stops, 1);
  EXPECT_EQ(server->starts, 2);

  SetCount(-3);
  {
    TdtmdlORB a(TORBPro::orbproBDEditor, Deps(server));
    EXPECT_EQ(Count(), 1);
  }
  // A count left behind by programs that ended without their module's end is
  // repaired when no program kind holds its lock.
  SetCount(5);
  { TdtmdlORB a(TORBPro::orbproViewer, Deps(server)); }
  EXPECT_EQ(Count(), 0);
}

TEST_F(DataModuleTest, OldKeyIsMovedToTheNewKey) {
  {
    auto reg = Store();
    reg.DeleteKey(TdtmdlORB::kRegKey);
    reg.OpenKey(TdtmdlORB::kOldRegKey, true);
    reg.WriteString("BDPath", "srv:/db/old.fdb");
  }
  TdtmdlORB dm(TORBPro::orbproBDEditor, Deps());
  EXPECT_EQ(dm.DataBaseName(), "srv:/db/old.fdb");
  auto reg = Store();
  EXPECT_FALSE(reg.KeyExists(TdtmdlORB::kOldRegKey));
  ASSERT_TRUE(reg.OpenKey(TdtmdlORB::kRegKey, false));
  EXPECT_EQ(reg.ReadString("BDPath"), "srv:/db/old.fdb");
}

TEST_F(DataModuleTest, FirebirdVariableIsSetAndGivenBack) {
  const std::string serverPath = testing::FirebirdTestRoot().string();
  {
    auto env = std::make_shared<FakeEnvironment>();
    env->vars["FIREBIRD"] = serverPath;
    TDataModuleDeps deps = Deps();
    deps.Environment = env;
    { TdtmdlORB dm(TORBPro::orbproBDEditor, deps); }
    // Already the programs' root: left as it was (never emptied).
    EXPECT_EQ(env->vars["FIREBIRD"], serverPath);
  }
  {
    auto env = std::make_shared<FakeEnvironment>();
    env->vars["FIREBIRD"] = "/opt/fb/";
    TDataModuleDeps deps = Deps();
    deps.Environment = env;
    {
      TdtmdlORB dm(TORBPro::orbproBDEditor, deps);
      EXPECT_TRUE(dm.ModuleErrors().Empty());
      EXPECT_EQ(env->vars["FIREBIRD"], serverPath);
    }
    EXPECT_EQ(env->vars["FIREBIRD"], "/opt/fb/");
  }
  {
    // The process environment: FIREBIRD is a machine variable, kept in the
    // module's configuration store as well.
    testing::ScopedEnv fb("FIREBIRD", "/opt/fb/");
    auto machineValue = [&] {
      auto reg = Store();
      return reg.OpenKey(MachineEnvironmentKey, false) ? reg.ReadString("FIREBIRD") : std::string("<none>");
    };
    {
      TdtmdlORB dm(TORBPro::orbproBDEditor, Deps());
      EXPECT_TRUE(dm.ModuleErrors().Empty());
      EXPECT_EQ(GetEnvVar("FIREBIRD"), serverPath);
      EXPECT_EQ(machineValue(), serverPath);
    }
    EXPECT_EQ(GetEnvVar("FIREBIRD"), "/opt/fb/");
    EXPECT_EQ(machineValue(), "/opt/fb/");
  }
}

// A server on a named host: found when the host is known, running when it
// answers; a local server is started only when the settings allow it.
TEST_F(DataModuleTest, ServerOnANamedHost) {
  // A port on 127.0.0.1 that nobody listens on.
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  int port = ntohs(a.sin_port);
  close(s);

  dbtest::WriteDbSettings(Root(), "127.0.0.1/" + std::to_string(port) + ":/db/orb.fdb");
  {
    TdtmdlORB dm(TORBPro::orbproBDEditor);
    EXPECT_TRUE(dm.FindServer());
    EXPECT_FALSE(dm.ServerRunning());
    EXPECT_TRUE(dm.StopServer());  // not ours to stop
    // Nothing was to be started: the user learns which server and why.
    EXPECT_EQ(test::MessageOf<ERailObjError>([&] { dm.Connect("BDEDITOR"); }),
              "Нет связи с сервером БД 127.0.0.1/" + std::to_string(port) + ": сервер не принимает соединения на порту " +
                  std::to_string(port) + " (не запущен, или неверен порт)");
  }
  dbtest::WriteDbSettings(Root(), "no-such-host.invalid:/db/orb.fdb");
  {
    TdtmdlORB dm(TORBPro::orbproBDEditor);
    EXPECT_TRUE(dm.ModuleErrors().Contains(dmerrServerNotFound));
  }
  // The local server is started with the configured command only when the
  // settings make it ours.
  TServerControlSettings st;
  st.Address = ServerAddressOf("127.0.0.1/" + std::to_string(port));
  st.StartCommand = {"/usr/bin/touch", (Root() / "started").string()};
  st.CommandTimeoutMs = static_cast<int>(testing::Scaled(std::chrono::milliseconds(300)).count());
  EXPECT_FALSE(TServerControl(st).StartServer());
  EXPECT_FALSE(fs::exists(Root() / "started"));
  st.ManageLocalServer = true;
  EXPECT_FALSE(TServerControl(st).StartServer());  // ran, but nothing answers
  EXPECT_TRUE(fs::exists(Root() / "started"));
  st.Address = ServerAddressOf("192.0.2.1");  // not this machine
  st.StartCommand = {"/usr/bin/touch", (Root() / "remote").string()};
  EXPECT_FALSE(TServerControl(st).StartServer());
  EXPECT_FALSE(fs::exists(Root() / "remote"));

  // The embedded engine is always there.
  dbtest::WriteDbSettings(Root(), (Root() / "orb.fdb").string());
  TdtmdlORB dm(TORBPro::orbproBDEditor);
  EXPECT_TRUE(dm.FindServer() && dm.ServerRunning() && dm.StartServer() && dm.StopServer());
}

}  // namespace
}  // namespace orb
